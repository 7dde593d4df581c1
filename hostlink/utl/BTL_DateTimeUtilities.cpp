/*
 * Implements the date helpers behind the lenient date parsing, the ISO text form and month
 * arithmetic. StrToDateLenient calls SplitDate, which trims the text with TrimDateSeparators, gets
 * the part order from DateOrderOfShortFormat and cuts the parts with NextDateToken. Every helper
 * reads the process-wide format settings again on each call, so a change of the settings takes
 * effect at once. StrToDateTimeLenient falls back on TryIsoTextToDateTime, and DateTimeToIsoText
 * writes the same form back.
 */
#include "BTL_DateTimeUtilities.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "UTL_Assert.h"
#include "UTL_STR_UtilitiesW.h"
#include "vcl/sysutils.h"

namespace UTL {
namespace {

const char* const kSource = "BTL_DateTimeUtilities";

// Only ASCII A to Z are lowered; every other code unit is returned unchanged.
char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c; }

}  // namespace

// For an out-of-range year or month, Assert either throws XAssert or returns; on return 31 is
// given as the neutral answer. The numbers passed are only the line argument of the assertion
// text.
int32_t DaysInMonth(int32_t year, int32_t month) {
    if (year <= 0 || year > 9999) {
        Assert("", kSource, 295);
        return 31;
    }
    if (month <= 0 || month > 12) {
        Assert("", kSource, 296);
        return 31;
    }
    return vcl::DaysInAMonth(year, month);
}

// Consecutive repeats collapse and separators are skipped: "dd.MM.yyyy" adds d, skips d and '.',
// adds m, and so on, giving "dmy". An empty format gives an empty order, and SplitDate then leaves
// all three parts empty.
std::u16string DateOrderOfShortFormat() {
    const vcl::TFormatSettings& fs = vcl::FormatSettings();
    const std::u16string& format = fs.ShortDateFormat;
    std::u16string order;
    if (format.empty()) return order;
    char16_t last = format[0];
    order += Lower(last);
    for (size_t i = 1; i < format.size(); ++i) {
        char16_t c = format[i];
        // "/" in a format stands for the date separator.
        if (c == fs.DateSeparator || c == u'/' || c == last) continue;
        last = c;
        order += Lower(c);
    }
    return order;
}

// Position is 1-based, and anything below 1 counts as 1. For "12.05.2024" with '.', the first call
// returns "12" and sets position to 4, because end+2 skips the separator and converts to 1-based.
// The last call returns "2024" with position 11 (size+1). A further call returns empty and leaves
// position unchanged.
std::u16string NextDateToken(char16_t separator, std::u16string_view text, int32_t& position) {
    if (position < 1) position = 1;
    size_t start = static_cast<size_t>(position) - 1;
    if (start >= text.size()) return {};
    size_t end = text.find(separator, start);
    if (end == std::u16string_view::npos) {
        position = static_cast<int32_t>(text.size()) + 1;
        return std::u16string(text.substr(start));
    }
    position = static_cast<int32_t>(end) + 2;
    return std::u16string(text.substr(start, end - start));
}

// A blank is any code unit up to space. Blanks go first, so " .12.05. " becomes ".12.05." and then
// "12.05"; blanks inside the text stay.
std::u16string TrimDateSeparators(std::u16string_view text) {
    const char16_t sep = vcl::FormatSettings().DateSeparator;
    auto blank = [](char16_t c) { return c <= u' '; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    while (!text.empty() && text.front() == sep) text.remove_prefix(1);
    while (!text.empty() && text.back() == sep) text.remove_suffix(1);
    return std::u16string(text);
}

// The parts are cleared first, so a letter missing from the format leaves its part empty. Any
// other letter still uses up one token.
void SplitDate(std::u16string_view text, std::u16string& day, std::u16string& month, std::u16string& year) {
    const std::u16string trimmed = TrimDateSeparators(text);
    const char16_t sep = vcl::FormatSettings().DateSeparator;
    day.clear();
    month.clear();
    year.clear();
    int32_t position = 1;
    for (char16_t letter : DateOrderOfShortFormat()) {
        std::u16string token = NextDateToken(sep, trimmed, position);
        if (letter == u'd') day = token;
        else if (letter == u'm') month = token;
        else if (letter == u'y') year = token;
    }
}

// With order "dmy", "__.05.2024" gives day "__", cleaned to "" and defaulting to 1, so the result
// is 1 May 2024. Year and month are clamped before DaysInMonth is called, so its assertions cannot
// fire. Day 31 with February 2023 becomes 28, and a day of 0 or below becomes 1.
double StrToDateLenient(std::u16string_view text) {
    std::u16string d, m, y;
    SplitDate(text, d, m, y);
    auto clean = [](const std::u16string& part) { return RemoveChar(RemoveChar(part, u'_'), u'%'); };
    int32_t year = vcl::StrToIntDef(clean(y), 0);
    int32_t month = vcl::StrToIntDef(clean(m), 1);
    int32_t day = vcl::StrToIntDef(clean(d), 1);
    year = std::clamp(year, 1, 9999);
    month = std::clamp(month, 1, 12);
    if (day > 0) day = std::min(day, DaysInMonth(year, month));
    else day = 1;
    return vcl::EncodeDate(year, month, day);
}

double StrToDateTimeLenient(std::u16string_view text) {
    // Zero doubles as "not a number", so a text reading exactly zero goes on to the date parsers.
    // A non-zero number out of range returns 0 without trying them.
    double number = StrToFloatDef(text, 0.0);
    if (number != 0.0) {
        // A number outside the date range is no day count.
        if (number >= vcl::kMinDateTime && number < vcl::kMaxDateTime) return number;
        return 0.0;
    }
    double dt = 0.0;
    if (vcl::TryStrToDateTime(text, dt)) return dt;
    return TryIsoTextToDateTime(text, dt) ? dt : 0.0;
}

bool TryIsoTextToDateTime(std::u16string_view text, double& dateTime) {
    while (!text.empty() && text.front() <= u' ') text.remove_prefix(1);
    while (!text.empty() && text.back() <= u' ') text.remove_suffix(1);
    size_t i = 0;
    // Exactly `digits` decimal digits.
    auto number = [&](size_t digits, int& value) {
        // i never passes text.size(), so the subtraction cannot wrap.
        if (text.size() - i < digits) return false;
        value = 0;
        for (size_t k = 0; k < digits; ++k) {
            char16_t c = text[i + k];
            if (c < u'0' || c > u'9') return false;
            value = value * 10 + (c - u'0');
        }
        i += digits;
        return true;
    };
    auto expect = [&](char16_t c) {
        if (i < text.size() && text[i] == c) {
            ++i;
            return true;
        }
        return false;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    double fraction = 0;
    if (!number(4, year) || !expect(u'-') || !number(2, month) || !expect(u'-') || !number(2, day)) return false;
    if (i < text.size()) {
        // After the date only a space or 'T' may follow, and hours and minutes are then required.
        if (!expect(u' ') && !expect(u'T')) return false;
        if (!number(2, hour) || !expect(u':') || !number(2, minute)) return false;
        if (expect(u':')) {
            if (!number(2, second)) return false;
            if (expect(u'.')) {
                double scale = 0.1;
                size_t start = i;
                // At most nine fraction digits are read; a tenth digit is left unconsumed and
                // fails the full-length check below.
                while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && i - start < 9) {
                    fraction += (text[i] - u'0') * scale;
                    scale /= 10;
                    ++i;
                }
                if (i == start) return false;
            }
        }
    }
    if (i != text.size()) return false;
    double date = 0, time = 0;
    // Rounding 0.9996 gives 1000 ms, which is held at 999 so the value stays within 0..999.
    int ms = static_cast<int>(std::lround(fraction * 1000));
    if (ms == 1000) ms = 999;
    if (!vcl::TryEncodeDate(year, month, day, date) || !vcl::TryEncodeTime(hour, minute, second, ms, time))
        return false;
    // Dates before the epoch are negative day counts, so the time is subtracted to push the
    // fraction away from zero as well.
    dateTime = date < 0 ? date - time : date + time;
    return true;
}

std::u16string DateTimeToIsoText(double dateTime) {
    int year, month, day, hour, minute, second, ms;
    if (!vcl::DecodeDate(dateTime, year, month, day)) return u"";
    vcl::DecodeTime(dateTime, hour, minute, second, ms);
    // The longest text, "9999-12-31 23:59:59.999", is 23 characters, well within the buffer. Its
    // ASCII bytes widen one to one into char16_t.
    char buf[40];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    if (ms != 0) std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), ".%03d", ms);
    return std::u16string(buf, buf + std::strlen(buf));
}

// Years and months are joined into one month count to avoid carry logic. 31 January 2023 plus 1
// gives count 24277, which is February 2023; the day is limited to 28. Any time of day is dropped.
// The clamp allows year 0, which the below-50 rule turns into 2000.
double IncMonths(double date, int32_t n) {
    int year = 0, month = 0, day = 0;
    if (!vcl::DecodeDate(date, year, month, day)) return date;
    if (month > 12) month = 12;
    int64_t m = static_cast<int64_t>(year) * 12 + month - 1 + n;
    m = std::clamp<int64_t>(m, 0, int64_t(9999) * 12 + 11);
    int32_t newYear = static_cast<int32_t>(m / 12);
    int32_t newMonth = static_cast<int32_t>(m % 12) + 1;
    if (newYear < 50) newYear += 2000;
    int32_t newDay = std::min<int32_t>(day, vcl::DaysInAMonth(newYear, newMonth));
    return vcl::EncodeDate(newYear, newMonth, newDay);
}

}  // namespace UTL
