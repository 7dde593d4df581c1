/*
 * Implements the number and date-time conversions against one process-wide TFormatSettings, which
 * every overload without a settings argument reads through FormatSettings(). Numbers go from
 * double to text through a rounded digit string (FloatToStr) or through a layout read from a
 * ";"-separated pattern (FormatFloat, FormatSection), and back through a grammar check followed by
 * locale-independent strtod_l. Dates are day counts that TryEncodeDate builds from calendar fields
 * and DecodeDate splits again by 400-, 100-, 4- and 1-year cycles. FormatDateTime decodes once and
 * lets AppendFormat walk the pattern, recursing into the settings' own formats. TryStrToDateTime
 * scans a date, then a time, or a time alone.
 */
#include "vcl/sysutils.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <ctime>
#include <locale.h>
#include <limits>
#include <locale>
#include <sstream>
#include <vector>

#include "text/utf.h"

namespace vcl {
namespace {

// A time of day is its milliseconds divided by this, so 12:00 is 43200000 / 86400000 = 0.5.
constexpr double kMSecsPerDay = 86400000.0;
constexpr int64_t kDateDelta = 693594;  // days from 1 January 1 (day 1) to 30 December 1899

// Each byte becomes one UTF-16 unit unchanged, which is right only for ASCII text such as the
// digits from snprintf and to_string.
std::u16string Widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Only ASCII a-z change; all other characters, umlauts included, stay as they are.
char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - u'a' + u'A') : c; }

// Shared by the char and char16_t overloads of UpperCase; it changes the same range as Upper.
template <class Ch>
std::basic_string<Ch> UpperCaseOf(std::basic_string_view<Ch> text) {
    std::basic_string<Ch> out(text);
    for (auto& c : out)
        if (c >= Ch('a') && c <= Ch('z')) c = static_cast<Ch>(c - Ch('a') + Ch('A'));
    return out;
}

bool StartsWithNoCase(std::u16string_view s, size_t at, std::u16string_view what) {
    // An empty pattern never matches, so callers that pass an empty marker string get false rather
    // than a match at every position.
    if (what.empty() || s.size() - at < what.size() || at > s.size()) return false;
    for (size_t i = 0; i < what.size(); ++i)
        if (Upper(s[at + i]) != Upper(what[i])) return false;
    return true;
}

// The 15 significant digits (trailing zeros removed) and the decimal
// exponent E of |value| = 0.d1d2d3... x 10^E; value must be finite and not 0.
void SignificantDigits(double value, int precision, std::string& digits, int& exponent) {
    char buf[64];
    // "%.*e" with precision-1 digits after the point gives precision significant digits, rounded;
    // 1234.5 becomes "1.23450000000000e+03", so digits ends as "12345" after trimming and exp10 is
    // 3.
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(value));
    // buf: d.ddddde[+-]xx
    digits.clear();
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits.push_back(*p);
    int exp10 = (*p == 'e') ? std::atoi(p + 1) : 0;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // Adding 1 turns d.ddd x 10^exp10 into 0.ddd x 10^exponent, so 1234.5 gives exponent 4.
    exponent = exp10 + 1;
}

}  // namespace

// The result is a view into the caller's text, so that text must outlive it.
std::u16string_view TrimBlanks(std::u16string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::u16string UpperCase(std::u16string_view text) { return UpperCaseOf(text); }
std::string UpperCase(std::string_view text) { return UpperCaseOf(text); }

TFormatSettings& FormatSettings() {
    // A function-local static, built on the first call and shared by every overload without a
    // settings argument; CFormatSettingsScope saves and assigns this object.
    static TFormatSettings settings;
    return settings;
}

// ---- numbers ------------------------------------------------------------

std::u16string FloatToStr(double value) { return FloatToStr(value, FormatSettings()); }

std::u16string FloatToStr(double value, const TFormatSettings& settings) {
    if (std::isnan(value)) return u"NAN";
    if (std::isinf(value)) return value > 0 ? u"INF" : u"-INF";
    if (value == 0.0) return u"0";
    constexpr int kPrecision = 15;
    std::string digits;
    int e = 0;
    SignificantDigits(value, kPrecision, digits, e);
    std::u16string out;
    if (value < 0) out += u'-';
    const int n = static_cast<int>(digits.size());
    // Scientific notation only beyond 15 integer digits or below 0.0001: 1e15 has e = 16 and
    // prints "1E15", 0.0001 has e = -3 and stays fixed, 0.00001 has e = -4 and prints "1E-5".
    if (e > kPrecision || e < -3) {
        out += char16_t(digits[0]);
        if (n > 1) {
            out += settings.DecimalSeparator;
            for (int i = 1; i < n; ++i) out += char16_t(digits[i]);
        }
        out += u'E';
        // e - 1 turns the 0.ddd exponent back into the d.ddd one; it has no plus sign and no
        // padding.
        out += Widen(std::to_string(e - 1));
        return out;
    }
    // For e <= 0, -e zeros follow the separator: 0.05 has digits "5" and e = -1, giving "0,05".
    if (e <= 0) {
        out += u'0';
        out += settings.DecimalSeparator;
        out.append(static_cast<size_t>(-e), u'0');
        for (char d : digits) out += char16_t(d);
        return out;
    }
    // Positions past the significant digits are filled with zeros: 1200 has digits "12" and e = 4,
    // giving "1200"; 12.5 has digits "125" and e = 2, giving "12,5".
    for (int i = 0; i < e; ++i) out += i < n ? char16_t(digits[i]) : u'0';
    if (n > e) {
        out += settings.DecimalSeparator;
        for (int i = e; i < n; ++i) out += char16_t(digits[i]);
    }
    return out;
}

bool TextToFloat(std::u16string_view text, double& value) {
    return TextToFloat(text, value, FormatSettings());
}

// Copies the accepted characters into an ASCII string with '.' in place of the settings'
// separator, so strtod_l sees one fixed syntax whatever the separator is.
bool TextToFloat(std::u16string_view text, double& value, const TFormatSettings& settings) {
    std::u16string_view s = TrimBlanks(text);
    std::string ascii;
    size_t i = 0;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ascii += char(s[i++]);
    size_t mantissaDigits = 0;
    while (i < s.size() && IsDigit(s[i])) { ascii += char(s[i++]); ++mantissaDigits; }
    // Only one separator is consumed, so a second one, or a thousands separator, is left over and
    // fails the check against the end of the text.
    if (i < s.size() && s[i] == settings.DecimalSeparator) {
        ascii += '.';
        ++i;
        while (i < s.size() && IsDigit(s[i])) { ascii += char(s[i++]); ++mantissaDigits; }
    }
    // At least one digit must come before or after the separator: ",5" and "5," pass, "," and "-"
    // fail.
    if (mantissaDigits == 0) return false;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        ascii += 'e';
        ++i;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ascii += char(s[i++]);
        size_t expDigits = 0;
        while (i < s.size() && IsDigit(s[i])) { ascii += char(s[i++]); ++expDigits; }
        // An exponent marker needs digits, so "1e" and "1e+" fail.
        if (expDigits == 0) return false;
    }
    if (i != s.size()) return false;
    // The grammar is checked above; the C locale reads the point.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    double result = strtod_l(ascii.c_str(), nullptr, cLocale);
    // A value too large for a double comes back as infinity and fails instead of being stored.
    if (std::isinf(result) || std::isnan(result)) return false;
    value = result;
    return true;
}

namespace {

// Splits a float format into its sections at ";" outside quotes.
std::vector<std::u16string_view> SplitSections(std::u16string_view format) {
    // A ";" inside "..." or '...' is kept in its section, and a quote left open runs to the end;
    // the result always holds at least one section, even for an empty format.
    std::vector<std::u16string_view> sections;
    size_t start = 0;
    char16_t quote = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        char16_t c = format[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            sections.push_back(format.substr(start, i - start));
            start = i + 1;
        }
    }
    sections.push_back(format.substr(start));
    return sections;
}

// Two passes over the section: the first reads the placeholder layout, the second writes the
// literal text and puts the formatted digits where the placeholders stand.
std::u16string FormatSection(std::u16string_view section, double absValue, bool minus,
                             const TFormatSettings& settings) {
    // Layout of the placeholders.
    int intPlaces = 0, intZeros = -1, fracPlaces = 0, fracLastZero = 0;
    bool point = false, thousands = false;
    char16_t quote = 0;
    for (size_t i = 0; i < section.size(); ++i) {
        char16_t c = section[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == u'"' || c == u'\'') { quote = c; continue; }
        if (c == u'0' || c == u'#') {
            if (point) {
                ++fracPlaces;
                // fracLastZero is the position of the last '0' after the point, so the decimals
                // beyond it are optional: "0.0#" gives fracPlaces 2 and fracLastZero 1.
                if (c == u'0') fracLastZero = fracPlaces;
            } else {
                // intZeros is the index of the first integer '0'; every integer placeholder from
                // there on is a required digit, so "#,##0" gives minIntDigits 1 and "000" gives 3.
                if (c == u'0' && intZeros < 0) intZeros = intPlaces;
                ++intPlaces;
            }
        } else if (c == u'.' && !point) {
            // Only the first '.' counts; a later one is copied as a literal in the second pass.
            point = true;
        } else if (c == u',' && !point) {
            // A ',' only sets the grouping flag, and only before the point; after the point the
            // second pass copies it as a literal.
            thousands = true;
        }
    }
    const int minIntDigits = intZeros < 0 ? 0 : intPlaces - intZeros;

    std::u16string intDigits, fracDigits;
    // Both digit strings stay empty and minus is kept, so a section of pure text comes out as that
    // text, with '-' in front for a negative value.
    if (intPlaces == 0 && fracPlaces == 0) {
        // A section without placeholders is a literal text.
    } else {
        // Fixed notation with the section's decimals, as "%.*f" writes it.
        std::ostringstream out;
        // The classic locale makes the stream write '.' and no grouping, which the split at '.'
        // below relies on.
        out.imbue(std::locale::classic());
        // Rounds to the section's decimal places: 1234.567 with two places gives "1234.57"; with
        // none there is no '.' and the whole text is the integer part.
        out << std::fixed << std::setprecision(fracPlaces) << absValue;
        const std::string buf = out.str();
        std::string_view all(buf);
        size_t dot = all.find('.');
        std::string_view ip = all.substr(0, dot);
        std::string_view fp = dot == std::string_view::npos ? std::string_view() : all.substr(dot + 1);
        intDigits = Widen(ip);
        fracDigits = Widen(fp);
        // Trailing zeros past the last required place are dropped: 2.5 with "0.0#" keeps "5", and
        // 2 with "0.##" keeps nothing, so the separator is left out as well.
        while (static_cast<int>(fracDigits.size()) > fracLastZero && !fracDigits.empty() &&
               fracDigits.back() == u'0')
            fracDigits.pop_back();
        // With no '0' before the point a zero integer part disappears, so 0.5 with "#.00" gives
        // ",50".
        if (intDigits == u"0" && minIntDigits == 0) intDigits.clear();
        while (static_cast<int>(intDigits.size()) < minIntDigits) intDigits.insert(intDigits.begin(), u'0');
        // Inserts the separator before each group of three digits counted from the right:
        // "1234567" becomes "1.234.567" with the German separator.
        if (thousands && intDigits.size() > 3) {
            std::u16string grouped;
            size_t n = intDigits.size();
            for (size_t i = 0; i < n; ++i) {
                grouped += intDigits[i];
                size_t left = n - i - 1;
                if (left > 0 && left % 3 == 0) grouped += settings.ThousandSeparator;
            }
            intDigits = grouped;
        }
        bool allZero = true;
        for (char16_t c : intDigits + fracDigits)
            if (c >= u'1' && c <= u'9') allZero = false;
        // A negative value that rounds to all zeros loses its sign: -0.001 with "0.00" gives
        // "0,00".
        if (allZero) minus = false;
    }

    std::u16string out;
    if (minus) out += u'-';
    bool intWritten = false, pointSeen = false, fracWritten = false;
    quote = 0;
    for (size_t i = 0; i < section.size(); ++i) {
        char16_t c = section[i];
        if (quote) {
            if (c == quote) quote = 0;
            else out += c;
            continue;
        }
        if (c == u'"' || c == u'\'') { quote = c; continue; }
        if (c == u'0' || c == u'#') {
            if (!pointSeen) {
                // The whole integer part is written at the first integer placeholder and the later
                // ones write nothing, so 12345 with "#0" still gives "12345".
                if (!intWritten) { out += intDigits; intWritten = true; }
            } else if (!fracWritten) {
                out += fracDigits;
                fracWritten = true;
            }
        } else if (c == u'.' && !pointSeen) {
            pointSeen = true;
            // A point with no integer placeholder before it still writes the integer part there.
            if (!intWritten) { out += intDigits; intWritten = true; }
            // The separator is written only when decimals remain after the trimming.
            if (!fracDigits.empty()) out += settings.DecimalSeparator;
        } else if (c == u',' && !pointSeen) {
            // thousands flag only
        } else {
            // Every other character is copied as it stands, a minus included.
            out += c;
        }
    }
    return out;
}

}  // namespace

std::u16string FormatFloat(std::u16string_view format, double value) {
    const TFormatSettings& settings = FormatSettings();
    if (std::isnan(value)) return u"NAN";
    if (std::isinf(value)) return value > 0 ? u"INF" : u"-INF";
    // An empty format falls back to the general format of FloatToStr.
    if (format.empty()) return FloatToStr(value, settings);
    auto sections = SplitSections(format);
    // The negative section gets the magnitude and no minus, so its own text supplies any sign: -5
    // with "0;(0)" gives "(5)".
    if (value < 0 && sections.size() >= 2 && !sections[1].empty())
        return FormatSection(sections[1], -value, false, settings);
    // Only an exact zero, -0.0 included, picks the zero section; 0.001 with "0.00;;zero" goes to
    // the first section and gives "0,00".
    if (value == 0 && sections.size() >= 3 && !sections[2].empty())
        return FormatSection(sections[2], 0.0, false, settings);
    // A negative value falls through to here when the second section is missing or empty, and then
    // gets a '-' in front.
    return FormatSection(sections[0], std::fabs(value), value < 0, settings);
}

bool TryStrToInt64(std::u16string_view text, int64_t& value) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    // The sign comes before the "$" or "0x" prefix, so "-$10" is -16.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    unsigned base = 10;
    if (i < text.size() && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with no digits after it, as in "-", "$" or "0x", fails.
    if (i == text.size()) return false;
    // The negative limit is one larger so that -9223372036854775808 can be read.
    const uint64_t limit = negative ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
    uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        char16_t c = text[i];
        unsigned digit;
        if (IsDigit(c)) digit = c - u'0';
        else if (base == 16 && Upper(c) >= u'A' && Upper(c) <= u'F') digit = Upper(c) - u'A' + 10;
        else return false;
        // Checks magnitude * base + digit <= limit without overflowing: with limit
        // 9223372036854775807, magnitude 922337203685477580 and digit 8 give (limit - 8) / 10 =
        // 922337203685477579, which is smaller, so it fails, while digit 7 still passes.
        if (magnitude > (limit - digit) / base) return false;
        magnitude = magnitude * base + digit;
    }
    // The unsigned negation wraps modulo 2^64, so the cast yields the negative value; a magnitude
    // of 2^63 becomes the smallest int64_t.
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

bool TryStrToInt(std::u16string_view text, int32_t& value) {
    int64_t v = 0;
    if (!TryStrToInt64(text, v)) return false;
    // Values beyond 32 bits fail instead of wrapping: "2147483648" and "$FFFFFFFF" are both
    // rejected.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
    value = static_cast<int32_t>(v);
    return true;
}

int32_t StrToIntDef(std::u16string_view text, int32_t defaultValue) {
    int32_t v = 0;
    return TryStrToInt(text, v) ? v : defaultValue;
}

int32_t StrToInt(std::u16string_view text) {
    int32_t v = 0;
    if (!TryStrToInt(text, v)) throw EConvertError(u"'" + std::u16string(text) + u"' is not a valid integer value");
    return v;
}

// ---- dates --------------------------------------------------------------

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInAMonth(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The 0 for an invalid year or month is the signal TryEncodeDate and the parsers use for an
    // invalid date.
    if (year < 1 || year > 9999 || month < 1 || month > 12) return 0;
    return (month == 2 && IsLeapYear(year)) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, double& date) {
    int dim = DaysInAMonth(year, month);
    if (dim == 0 || day < 1 || day > dim) return false;
    // dayNo counts days with 1 January 1 as day 1: the day, the days of the earlier months and the
    // days of the earlier years under the Gregorian leap rule.
    int64_t dayNo = day;
    for (int m = 1; m < month; ++m) dayNo += DaysInAMonth(year, m);
    int64_t y = year - 1;
    dayNo += y * 365 + y / 4 - y / 100 + y / 400;
    // For 1 January 1900, 1 + 1899 * 365 + 474 - 18 + 4 = 693596, minus 693594 gives 2.
    date = static_cast<double>(dayNo - kDateDelta);
    return true;
}

double EncodeDate(int year, int month, int day) {
    double d = 0;
    if (!TryEncodeDate(year, month, day, d)) throw EConvertError("Invalid argument to date encode");
    return d;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, double& time) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        millisecond < 0 || millisecond > 999)
        return false;
    // 18:30 gives (64800000 + 1800000) / 86400000 = 0.7708...
    time = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + millisecond) / kMSecsPerDay;
    return true;
}

bool DecodeDate(double dateTime, int& year, int& month, int& day) {
    year = month = day = 0;
    if (!std::isfinite(dateTime) || dateTime < kMinDateTime || dateTime >= kMaxDateTime) return false;
    // trunc goes toward zero, so -1.25 belongs to day -1, 29 December 1899, as the negative
    // convention of the header needs.
    int64_t t = static_cast<int64_t>(std::trunc(dateTime)) + kDateDelta;  // 1 = 1 January 1
    if (t <= 0) return false;
    // D4 = 1461, D100 = 36524 and D400 = 146097 are the days in 4, 100 and 400 years.
    constexpr int64_t D1 = 365, D4 = D1 * 4 + 1, D100 = D4 * 25 - 1, D400 = D100 * 4 + 1;
    --t;
    int64_t y = 1;
    y += (t / D400) * 400;
    t %= D400;
    int64_t i = t / D100, d = t % D100;
    // The last day of a 400-year cycle would give i = 4; it is kept as day 36524 of the fourth
    // century, 31 December of the leap year.
    if (i == 4) { --i; d += D100; }
    y += i * 100;
    i = d / D4;
    d %= D4;
    y += i * 4;
    i = d / D1;
    d %= D1;
    // The same for the fourth year of a 4-year block: its 366th day stays in that year instead of
    // starting a fifth one.
    if (i == 4) { --i; d += D1; }
    y += i;
    int m = 1;
    // d is now the zero-based day of the year; for 0, t = 693593 leaves year 1899 and d = 363,
    // which the loop turns into December, day 30.
    while (true) {
        int dim = DaysInAMonth(static_cast<int>(y), m);
        if (d < dim) break;
        d -= dim;
        ++m;
    }
    year = static_cast<int>(y);
    month = m;
    day = static_cast<int>(d) + 1;
    return true;
}

void DecodeTime(double dateTime, int& hour, int& minute, int& second, int& millisecond) {
    hour = minute = second = millisecond = 0;
    if (!std::isfinite(dateTime)) return;
    // The fraction is taken as an absolute value, so -1.25 gives 06:00 like 1.25.
    double frac = std::fabs(dateTime - std::trunc(dateTime));
    int64_t ms = static_cast<int64_t>(std::llround(frac * kMSecsPerDay));
    // A fraction that rounds to a full day would give hour 24; it is held at 23:59:59.999 instead
    // of rolling into the next day.
    if (ms >= 86400000) ms = 86399999;
    hour = static_cast<int>(ms / 3600000);
    minute = static_cast<int>(ms / 60000 % 60);
    second = static_cast<int>(ms / 1000 % 60);
    millisecond = static_cast<int>(ms % 1000);
}

int DayOfWeek(double dateTime) {
    // For 0, t = 693594 and 693594 % 7 = 6, so it returns 7, Saturday.
    int64_t t = static_cast<int64_t>(std::trunc(dateTime)) + kDateDelta;  // 1 January 1 was a Monday
    int64_t r = t % 7;
    // C++ % keeps the sign of t, so a negative remainder is moved into 0..6.
    if (r < 0) r += 7;
    return static_cast<int>(r + 1);
}

namespace {

// Zeros only fill up to the width; longer numbers are not cut.
std::u16string Pad(int value, int width) {
    std::u16string s = Widen(std::to_string(value));
    while (static_cast<int>(s.size()) < width) s.insert(s.begin(), u'0');
    return s;
}

void AppendFormat(std::u16string& out, std::u16string_view fmt, double dt, const TFormatSettings& fs,
                  int depth) {
    // Caps the recursion through c, ddddd, dddddd and t at three levels, so a settings format that
    // names one of these again ends instead of recursing without end.
    if (depth > 2) return;
    int year, month, day, hour, minute, second, ms;
    DecodeDate(dt, year, month, day);
    DecodeTime(dt, hour, minute, second, ms);
    bool useAmPm = false;
    // Whether the format has an am/pm marker (12-hour clock for h and hh).
    for (size_t k = 0; k < fmt.size(); ++k)
        if (StartsWithNoCase(fmt, k, u"am/pm") || StartsWithNoCase(fmt, k, u"a/p") ||
            StartsWithNoCase(fmt, k, u"ampm"))
            useAmPm = true;
    // Set by an hour placeholder and cleared only by other placeholders, so in "hh:mm" the ':'
    // between keeps it and "mm" means minutes.
    bool lastWasHour = false;
    size_t i = 0;
    auto run = [&](char16_t c) {
        size_t n = 0;
        while (i + n < fmt.size() && Upper(fmt[i + n]) == c) ++n;
        return n;
    };
    while (i < fmt.size()) {
        char16_t c = fmt[i];
        char16_t u = Upper(c);
        if (c == u'"' || c == u'\'') {
            // Quoted text is copied without the quotes; an unclosed quote copies the rest of the
            // format.
            size_t end = fmt.find(c, i + 1);
            if (end == std::u16string_view::npos) end = fmt.size();
            out.append(fmt.substr(i + 1, end - i - 1));
            i = end == fmt.size() ? end : end + 1;
            continue;
        }
        if (u == u'A') {
            bool pm = hour >= 12;
            if (StartsWithNoCase(fmt, i, u"am/pm")) {
                // The output takes the case of the format's letters, checked separately for the a
                // and the p: "am/pm" writes "pm", "AM/PM" writes "PM".
                out += pm ? (fmt[i + 3] == u'P' ? u"PM" : u"pm") : (fmt[i] == u'A' ? u"AM" : u"am");
                i += 5;
                continue;
            }
            if (StartsWithNoCase(fmt, i, u"a/p")) {
                out += pm ? (fmt[i + 2] == u'P' ? u"P" : u"p") : (fmt[i] == u'A' ? u"A" : u"a");
                i += 3;
                continue;
            }
            if (StartsWithNoCase(fmt, i, u"ampm")) {
                out += pm ? fs.TimePMString : fs.TimeAMString;
                i += 4;
                continue;
            }
        }
        switch (u) {
        case u'C': {
            ++i;
            AppendFormat(out, fs.ShortDateFormat, dt, fs, depth + 1);
            // The time is added only when the hour, minute or second is not zero; milliseconds
            // alone do not count.
            if (hour || minute || second) {
                out += u' ';
                AppendFormat(out, fs.LongTimeFormat, dt, fs, depth + 1);
            }
            lastWasHour = false;
            continue;
        }
        case u'D': {
            size_t n = run(u'D');
            i += n;
            if (n == 1) out += Pad(day, 1);
            else if (n == 2) out += Pad(day, 2);
            else if (n == 3) out += fs.ShortDayNames[DayOfWeek(dt) - 1];
            else if (n == 4) out += fs.LongDayNames[DayOfWeek(dt) - 1];
            else if (n == 5) AppendFormat(out, fs.ShortDateFormat, dt, fs, depth + 1);
            else AppendFormat(out, fs.LongDateFormat, dt, fs, depth + 1);
            lastWasHour = false;
            continue;
        }
        case u'M': {
            size_t n = run(u'M');
            i += n;
            // One or two m right after an hour mean minutes; "mmm" there is still a month name.
            if (lastWasHour && n <= 2) {
                out += Pad(minute, static_cast<int>(n));
            } else if (n == 1) out += Pad(month, 1);
            else if (n == 2) out += Pad(month, 2);
            else if (month >= 1 && n == 3) out += fs.ShortMonthNames[month - 1];
            else if (month >= 1) out += fs.LongMonthNames[month - 1];
            lastWasHour = false;
            continue;
        }
        case u'Y': {
            size_t n = run(u'Y');
            i += n;
            // One or two y give two digits of year % 100; three or more give at least four digits.
            out += n <= 2 ? Pad(year % 100, 2) : Pad(year, 4);
            lastWasHour = false;
            continue;
        }
        case u'H': {
            size_t n = run(u'H');
            i += n;
            int h = hour;
            // Any am/pm marker anywhere in the format switches to the 12-hour clock: hour 0
            // becomes 12 and hour 13 becomes 1.
            if (useAmPm) {
                h = hour % 12;
                if (h == 0) h = 12;
            }
            out += Pad(h, n >= 2 ? 2 : 1);
            lastWasHour = true;
            continue;
        }
        case u'N': {
            size_t n = run(u'N');
            i += n;
            out += Pad(minute, n >= 2 ? 2 : 1);
            lastWasHour = false;
            continue;
        }
        case u'S': {
            size_t n = run(u'S');
            i += n;
            out += Pad(second, n >= 2 ? 2 : 1);
            lastWasHour = false;
            continue;
        }
        case u'Z': {
            size_t n = run(u'Z');
            i += n;
            // "z" and "zz" write milliseconds without padding; "zzz" and longer write three
            // digits.
            out += Pad(ms, n >= 3 ? 3 : 1);
            lastWasHour = false;
            continue;
        }
        case u'T': {
            size_t n = run(u'T');
            i += n;
            AppendFormat(out, n == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, dt, fs, depth + 1);
            lastWasHour = false;
            continue;
        }
        default:
            break;
        }
        // Letters without a case above, such as a lone "a", fall through to here and are copied as
        // they are.
        if (c == u'/') out += fs.DateSeparator;
        else if (c == u':') out += fs.TimeSeparator;
        else out += c;
        ++i;
    }
}

}  // namespace

std::u16string FormatDateTime(std::u16string_view format, double dateTime) {
    return FormatDateTime(format, dateTime, FormatSettings());
}

std::u16string FormatDateTime(std::u16string_view format, double dateTime, const TFormatSettings& settings) {
    int y, m, d;
    // Checks the range first, so a value outside it gives an empty text instead of the zeros
    // DecodeDate would leave.
    if (!DecodeDate(dateTime, y, m, d)) return u"";
    std::u16string out;
    AppendFormat(out, format, dateTime, settings, 0);
    return out;
}

std::u16string DateTimeToStr(double dateTime) { return FormatDateTime(u"c", dateTime); }

namespace {

// The order of day, month and year in a short date format ("dmy", "mdy", "ymd").
std::string DateOrder(std::u16string_view format) {
    std::string order;
    for (char16_t c : format) {
        char16_t u = Upper(c);
        // Records each of d, m and y at its first appearance, in either case; "dd.MM.yyyy" gives
        // "dmy".
        char letter = u == u'D' ? 'd' : u == u'M' ? 'm' : u == u'Y' ? 'y' : 0;
        if (letter && order.find(letter) == std::string::npos) order += letter;
    }
    // A format that lacks one of the three letters falls back to day, month, year.
    return order.size() == 3 ? order : "dmy";
}

bool ScanNumber(std::u16string_view s, size_t& i, int& value, int& digits) {
    digits = 0;
    int64_t v = 0;
    while (i < s.size() && IsDigit(s[i])) {
        v = v * 10 + (s[i] - u'0');
        // Stops long digit runs before the int overflows; such input fails the whole parse.
        if (v > 1000000) return false;
        ++i;
        ++digits;
    }
    value = static_cast<int>(v);
    // False when no digit stands at i, which leaves i where it was.
    return digits > 0;
}

void SkipBlanks(std::u16string_view s, size_t& i) {
    while (i < s.size() && IsBlank(s[i])) ++i;
}

int CurrentYear() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm.tm_year + 1900;
}

bool ScanDate(std::u16string_view s, size_t& i, double& date, const TFormatSettings& fs) {
    int n[3] = {0, 0, 0}, digits[3] = {0, 0, 0};
    int count = 0;
    SkipBlanks(s, i);
    while (count < 3) {
        if (!ScanNumber(s, i, n[count], digits[count])) return false;
        ++count;
        if (count < 3 && i < s.size() && s[i] == fs.DateSeparator) {
            ++i;
            continue;
        }
        break;
    }
    // A single number is not a date, so "12:30" fails here and is read again as a time from the
    // start.
    if (count < 2) return false;
    // A trailing date separator is allowed ("1.2.").
    if (i < s.size() && s[i] == fs.DateSeparator) ++i;
    std::string order = DateOrder(fs.ShortDateFormat);
    int year = 0, month = 0, day = 0, yearDigits = 4;
    if (count == 3) {
        // Assigns the numbers by the short date format's order: "3.4.24" with "dd.MM.yyyy" gives
        // day 3, month 4, year 24.
        for (int k = 0; k < 3; ++k) {
            if (order[k] == 'd') day = n[k];
            else if (order[k] == 'm') month = n[k];
            else { year = n[k]; yearDigits = digits[k]; }
        }
    } else {
        // Two numbers: day and month in the order of the format, this year.
        std::string dm;
        for (char c : order)
            if (c != 'y') dm += c;
        day = dm[0] == 'd' ? n[0] : n[1];
        month = dm[0] == 'm' ? n[0] : n[1];
        year = CurrentYear();
    }
    // Only a year written with at most two digits is moved into 1950..2049: 49 becomes 2049, 50
    // becomes 1950, and "0024" stays the year 24.
    if (yearDigits <= 2 && year < 100) year += year < 50 ? 2000 : 1900;
    // Impossible dates such as 31.2. fail here.
    return TryEncodeDate(year, month, day, date);
}

bool ScanTime(std::u16string_view s, size_t& i, double& time, const TFormatSettings& fs) {
    SkipBlanks(s, i);
    int h = 0, m = 0, sec = 0, ms = 0, digits = 0;
    if (!ScanNumber(s, i, h, digits)) return false;
    if (i >= s.size() || s[i] != fs.TimeSeparator) return false;
    ++i;
    if (!ScanNumber(s, i, m, digits)) return false;
    if (i < s.size() && s[i] == fs.TimeSeparator) {
        ++i;
        if (!ScanNumber(s, i, sec, digits)) return false;
        if (i < s.size() && (s[i] == u'.' || s[i] == fs.DecimalSeparator)) {
            ++i;
            size_t start = i;
            if (!ScanNumber(s, i, ms, digits)) return false;
            size_t len = i - start;
            // More than three fractional digits fail; fewer are scaled to milliseconds, so ".5"
            // gives 500 and ".05" gives 50.
            if (len > 3) return false;
            while (len++ < 3) ms *= 10;
        }
    }
    SkipBlanks(s, i);
    auto marker = [&](std::u16string_view am, std::u16string_view pm) -> int {
        if (StartsWithNoCase(s, i, am)) { i += am.size(); return 1; }
        if (StartsWithNoCase(s, i, pm)) { i += pm.size(); return 2; }
        return 0;
    };
    int ampm = marker(u"AM", u"PM");
    // The settings' strings are tried only after the English ones; an empty one never matches,
    // since StartsWithNoCase rejects an empty pattern.
    if (!ampm) ampm = marker(fs.TimeAMString, fs.TimePMString);
    if (ampm) {
        // With a marker the hour must be 1..12: 12 AM becomes 0, 1 PM becomes 13; without one
        // TryEncodeTime still refuses hours above 23.
        if (h < 1 || h > 12) return false;
        if (ampm == 1 && h == 12) h = 0;
        if (ampm == 2 && h != 12) h += 12;
    }
    return TryEncodeTime(h, m, sec, ms, time);
}

}  // namespace

bool TryStrToDateTime(std::u16string_view text, double& dateTime) {
    return TryStrToDateTime(text, dateTime, FormatSettings());
}

bool TryStrToDateTime(std::u16string_view text, double& dateTime, const TFormatSettings& fs) {
    std::u16string_view s = TrimBlanks(text);
    if (s.empty()) return false;
    size_t i = 0;
    double date = 0, time = 0;
    if (ScanDate(s, i, date, fs)) {
        SkipBlanks(s, i);
        if (i < s.size()) {
            // Text after a date must be a complete time, or the whole parse fails.
            if (!ScanTime(s, i, time, fs)) return false;
            SkipBlanks(s, i);
        }
    } else {
        i = 0;
        // Without a date the value is the time alone, a fraction of day 0.
        if (!ScanTime(s, i, time, fs)) return false;
        SkipBlanks(s, i);
    }
    if (i != s.size()) return false;
    // Before 30 December 1899 the time of day counts away from zero.
    dateTime = date < 0 ? date - time : date + time;
    return true;
}

double StrToDateTime(std::u16string_view text) {
    double dt = 0;
    if (!TryStrToDateTime(text, dt))
        throw EConvertError(u"'" + std::u16string(text) + u"' is not a valid date and time");
    return dt;
}

}  // namespace vcl
