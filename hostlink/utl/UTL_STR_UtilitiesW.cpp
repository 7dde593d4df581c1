/*
 * Integer, hexadecimal and floating-point readers, integer-to-text helpers and small UTF-16 text
 * functions, plus the owned narrow text holder CSimpleString. The decimal integer readers share
 * one digit loop, ReadDecimal, which checks the range digit by digit; the lenient and strict
 * readers differ only in whether text may follow the digits. Floating-point reading first puts the
 * current decimal separator in place of the first "." or ",", then trims, then hands the text to
 * vcl::TextToFloat. Narrow overloads convert to UTF-16 or call the same templates, so both widths
 * follow the same rules, and a failing reader leaves its output argument unchanged.
 */
#include "UTL_STR_UtilitiesW.h"

#include <cstring>
#include <limits>

#include "UTL_Assert.h"
#include "text/utf.h"
#include "vcl/sysutils.h"

namespace UTL {
namespace {

// Only the six ASCII white-space characters count; other Unicode spaces are not skipped before a
// number.
template <class Ch>
bool IsSpace(Ch c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
// ASCII digits only; other Unicode digits are not numbers here.
template <class Ch>
bool IsDigit(Ch c) {
    return c >= '0' && c <= '9';
}

// Reads an optionally signed decimal integer at text[i..]; fails when no
// digit follows the sign or the value leaves [min, max]. With `whole` the
// digits must run to the end of the text.
template <class T, class Ch>
bool ReadDecimal(std::basic_string_view<Ch> text, size_t i, bool whole, T& value) {
    bool negative = false;
    // A sign is consumed only when something follows; "-" alone then fails at the digit test
    // below.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // A sign must be directly followed by a digit, so "- 5", "+x" and an empty rest all fail.
    if (i >= text.size() || !IsDigit(text[i])) return false;
    using U = std::make_unsigned_t<T>;
    // The largest magnitude allowed: for int32_t that is 2147483647, or 2147483648 when negative,
    // computed in the unsigned type so that max + 1 cannot overflow.
    const U limit = negative ? static_cast<U>(static_cast<U>(std::numeric_limits<T>::max()) + 1)
                             : static_cast<U>(std::numeric_limits<T>::max());
    U magnitude = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        U digit = static_cast<U>(text[i] - '0');
        // Fails before magnitude * 10 + digit can exceed limit. For "2147483648": magnitude
        // 214748364, digit 8, (2147483647 - 8) / 10 = 214748363, which is smaller, so it fails;
        // for "-2147483648" the bound is (2147483648 - 8) / 10 = 214748364 and the value is
        // accepted.
        if (magnitude > (limit - digit) / 10) return false;
        magnitude = static_cast<U>(magnitude * 10 + digit);
    }
    if (whole && i != text.size()) return false;
    // Negation is done in the unsigned type, so 2147483648 becomes INT32_MIN without a signed
    // overflow.
    value = negative ? static_cast<T>(U(0) - magnitude) : static_cast<T>(magnitude);
    return true;
}

// Reads into a local first, so value is changed only when a number was read.
template <class T, class Ch>
bool LeadingInt(std::basic_string_view<Ch> text, T& value) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    T v{};
    if (!ReadDecimal<T, Ch>(text, i, false, v)) return false;
    value = v;
    return true;
}

// Removes every code unit up to 0x20 (space, NUL and all C0 controls) at both ends; DEL and
// characters above 0x7F stay.
template <class Ch>
std::basic_string_view<Ch> TrimCtl(std::basic_string_view<Ch> s) {
    while (!s.empty() && static_cast<uint32_t>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<uint32_t>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

// The answer views the caller's text and must not outlive it.
std::u16string_view TrimControls(std::u16string_view text) { return TrimCtl(text); }

// ---- CSimpleString ------------------------------------------------------

CSimpleString& CSimpleString::operator=(const char* text) {
    // Assigning its own pointer would otherwise delete the text before copying it.
    if (text == text_) return *this;
    // The copy is made before the old text is deleted, so a failing allocation leaves the old text
    // in place.
    char* copy = nullptr;
    if (text) {
        size_t n = std::strlen(text);
        copy = new char[n + 1];
        std::memcpy(copy, text, n + 1);
    }
    delete[] text_;
    text_ = copy;
    return *this;
}

CSimpleString& CSimpleString::operator=(const char16_t* text) {
    // A null wide text takes the narrow path and leaves the holder null.
    if (!text) return *this = static_cast<const char*>(nullptr);
    std::string narrow = plat::ToUtf8(text);
    return *this = narrow.c_str();
}

void CSimpleString::Clear() {
    delete[] text_;
    text_ = nullptr;
}

// ---- text to number -----------------------------------------------------

bool TryLeadingInt(std::string_view text, int32_t& value) { return LeadingInt<int32_t, char>(text, value); }
// A null pointer fails and leaves value unchanged.
bool TryLeadingInt(const char* text, int32_t& value) {
    return text && TryLeadingInt(std::string_view(text), value);
}
bool TryLeadingInt(std::u16string_view text, int32_t& value) {
    return LeadingInt<int32_t, char16_t>(text, value);
}
bool TryLeadingInt(const char16_t* text, int32_t& value) {
    return text && TryLeadingInt(std::u16string_view(text), value);
}
bool TryLeadingInt64(std::string_view text, int64_t& value) { return LeadingInt<int64_t, char>(text, value); }
bool TryLeadingInt64(const char* text, int64_t& value) {
    return text && TryLeadingInt64(std::string_view(text), value);
}
bool TryLeadingInt64(std::u16string_view text, int64_t& value) {
    return LeadingInt<int64_t, char16_t>(text, value);
}
bool TryLeadingInt64(const char16_t* text, int64_t& value) {
    return text && TryLeadingInt64(std::u16string_view(text), value);
}

// Trailing text of any kind fails: " 42" reads 42, but "42 " and "4 2" fail. White space alone
// fails too, since no digit follows.
bool TryStrToIntW(std::u16string_view text, int32_t& value) {
    if (text.empty()) return false;
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    int32_t v = 0;
    if (!ReadDecimal<int32_t, char16_t>(text, i, true, v)) return false;
    value = v;
    return true;
}
bool TryStrToIntW(const char16_t* text, int32_t& value) {
    return text && TryStrToIntW(std::u16string_view(text), value);
}

bool TryHexToInt(std::u16string_view text, int32_t& value) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    auto hexDigit = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c >= u'a' && c <= u'f') return c - u'a' + 10;
        if (c >= u'A' && c <= u'F') return c - u'A' + 10;
        return -1;
    };
    // "0x" is a prefix only when a hex digit follows; otherwise the 0 is the number.
    if (i + 2 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') &&
        hexDigit(text[i + 2]) >= 0)
        i += 2;
    // No digit at this point fails, for example "", "-" or "x1"; "0x" alone has no digit after the
    // x, so it reads as 0.
    if (i >= text.size() || hexDigit(text[i]) < 0) return false;
    uint64_t magnitude = 0;
    for (; i < text.size() && hexDigit(text[i]) >= 0; ++i) {
        magnitude = magnitude * 16 + static_cast<uint64_t>(hexDigit(text[i]));
        // Checked after every digit, so the 64-bit magnitude never exceeds 0xFFFFFFFF * 16 + 15;
        // nine significant hex digits such as "100000000" fail.
        if (magnitude > 0xFFFFFFFFull) return false;
    }
    uint32_t bits = static_cast<uint32_t>(magnitude);
    // Two's complement in 32 bits: "FFFFFFFF" and "-1" both give -1, and "80000000" gives
    // INT32_MIN.
    if (negative) bits = 0u - bits;
    value = static_cast<int32_t>(bits);
    return true;
}

// A failure and the text "0" both give 0.
int32_t HexToInt(std::u16string_view text) {
    int32_t v = 0;
    return TryHexToInt(text, v) ? v : 0;
}

// Only one separator is replaced: with "," as the current separator, "1,234.5" becomes "1,234,5"
// and "1.5" becomes "1,5"; a text with neither character is returned as it is.
std::u16string NormalizeDecimalSeparator(std::u16string_view text) {
    std::u16string out(text);
    size_t pos = out.find(u'.');
    if (pos == std::u16string::npos) pos = out.find(u',');
    // The separator is read from the current global format settings, which CSetDecimalSeparator
    // can change for a scope.
    if (pos != std::u16string::npos) out[pos] = vcl::FormatSettings().DecimalSeparator;
    return out;
}

// Goes through UTF-16 and back, so the narrow text follows the same rules as the wide one.
std::string NormalizeDecimalSeparator(std::string_view text) {
    return plat::ToUtf8(NormalizeDecimalSeparator(plat::ToUtf16(text)));
}

// Normalises first, then trims, so blanks and controls around the separator-replaced text do not
// reach TextToFloat; value is written only on success.
bool TryStrToFloat(std::u16string_view text, double& value) {
    std::u16string normal = NormalizeDecimalSeparator(text);
    double v = 0;
    if (!vcl::TextToFloat(TrimCtl(std::u16string_view(normal)), v)) return false;
    value = v;
    return true;
}
bool TryStrToFloat(std::string_view text, double& value) { return TryStrToFloat(plat::ToUtf16(text), value); }
bool TryStrToFloat(const char16_t* text, double& value) {
    return text && TryStrToFloat(std::u16string_view(text), value);
}
bool TryStrToFloat(const char* text, double& value) { return text && TryStrToFloat(std::string_view(text), value); }

bool IsFloat(std::u16string_view text) {
    double v = 0;
    return TryStrToFloat(text, v);
}

double StrToFloatDef(std::u16string_view text, double defaultValue) {
    double v = 0;
    return TryStrToFloat(text, v) ? v : defaultValue;
}

double StrToFloat(std::u16string_view text) {
    double v = 0;
    // The message quotes the original text, not the normalised one.
    if (!TryStrToFloat(text, v))
        throw vcl::EConvertError(u"'" + std::u16string(text) + u"' is not a valid floating point value");
    return v;
}

bool IsFloat(std::string_view text) { return IsFloat(plat::ToUtf16(text)); }
double StrToFloatDef(std::string_view text, double defaultValue) {
    return StrToFloatDef(plat::ToUtf16(text), defaultValue);
}
double StrToFloat(std::string_view text) { return StrToFloat(plat::ToUtf16(text)); }

// ---- number to text -----------------------------------------------------

std::u16string FormatNumber(std::u16string_view pattern, int64_t n) {
    // Goes through double, which holds integers exactly only up to 2^53 in magnitude.
    return vcl::FormatFloat(pattern, static_cast<double>(n));
}

std::string IntToAStr(int32_t value) { return std::to_string(value); }
std::string IntToAStr(uint32_t value) { return std::to_string(value); }
std::string IntToAStr(int64_t value) { return std::to_string(value); }
// The decimal digits are ASCII, so the UTF-8 to UTF-16 step keeps them one for one.
std::u16string IntToWStr(int32_t value) { return plat::ToUtf16(IntToAStr(value)); }
std::u16string IntToWStr(uint32_t value) { return plat::ToUtf16(IntToAStr(value)); }
std::u16string IntToWStr(int64_t value) { return plat::ToUtf16(IntToAStr(value)); }

// ---- text functions -----------------------------------------------------

std::u16string LeftStr(std::u16string_view text, int32_t n) {
    if (n <= 0) return {};
    // substr clamps the count, so n beyond the length answers the whole text.
    return std::u16string(text.substr(0, static_cast<size_t>(n)));
}

std::u16string RightStr(std::u16string_view text, int32_t n) {
    if (n <= 0) return {};
    if (static_cast<size_t>(n) >= text.size()) return std::u16string(text);
    // For "abcdef" and n = 2 this starts at 6 - 2 = 4 and answers "ef".
    return std::u16string(text.substr(text.size() - static_cast<size_t>(n)));
}

char16_t CharAt(std::u16string_view text, int32_t i) {
    // Position 1 is the first character: for "abc", 1 gives 'a', while 0 and 4 raise.
    if (i < 1 || static_cast<size_t>(i) > text.size()) throw vcl::ERangeError("Range check error");
    return text[static_cast<size_t>(i) - 1];
}

std::u16string RemoveChar(std::u16string_view text, char16_t c) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t x : text)
        if (x != c) out += x;
    return out;
}

int32_t CountChar(std::u16string_view text, char16_t c) {
    int32_t n = 0;
    for (char16_t x : text)
        if (x == c) ++n;
    return n;
}

std::u16string ReplaceAll(std::u16string_view text, std::u16string_view oldText, std::u16string_view newText) {
    // Without this guard, find would match the empty text at the same place forever.
    if (oldText.empty()) return std::u16string(text);
    std::u16string out;
    size_t start = 0;
    while (true) {
        // Matches are found left to right without overlap and replaced text is not searched again:
        // "aaa" with "aa" replaced by "b" gives "ba".
        size_t pos = text.find(oldText, start);
        if (pos == std::u16string_view::npos) break;
        out.append(text.substr(start, pos - start));
        out.append(newText);
        start = pos + oldText.size();
    }
    out.append(text.substr(start));
    return out;
}

std::u16string ReplaceCharByStr(std::u16string_view text, char16_t c, std::u16string_view replacement) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t x : text) {
        if (x == c) out.append(replacement);
        else out += x;
    }
    return out;
}

std::u16string UnescapeControlChars(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        // A backslash as the last character has no partner and is copied as it is.
        if (c == u'\\' && i + 1 < text.size()) {
            char16_t next = text[i + 1];
            char16_t replacement = next == u'n'    ? u'\n'
                                   : next == u'r'  ? u'\r'
                                   : next == u't'  ? u'\t'
                                   : next == u'\\' ? u'\\'
                                                   : 0;
            // Zero marks an unknown escape; the backslash is then copied and the next character is
            // handled on its own pass.
            if (replacement) {
                out += replacement;
                // Skips the escaped character, so "\\\\n" (two backslashes, then n) gives one
                // backslash followed by a plain n.
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

int32_t FindEitherCharW(char16_t c1, char16_t c2, const char16_t* text, int32_t start) {
    if (start < 0) {
        // Reported with an empty message and a fixed source name and number.
        Assert("", "UTL_STR_UtilitiesW", 188);
        start = 0;
    }
    if (!text) return -1;
    // The text must end with a NUL; the scan runs from 0 and ignores hits before start, so a start
    // beyond the end answers -1.
    for (int32_t i = 0; text[i]; ++i) {
        if (i >= start && (text[i] == c1 || text[i] == c2)) return i;
    }
    return -1;
}

}  // namespace UTL
