// Text helpers of the general library: lenient number conversions that take
// "." and "," as decimal separator, escape sequences, the safe formatter for
// texts that come from editable files, and small string functions.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace BTL {

// Blanks (and tabs) removed at both ends.
std::u16string Trim(std::u16string_view text);
// ASCII and Latin-1 letters in lower case.
std::u16string LowerCase(std::u16string_view text);
bool SameText(std::u16string_view a, std::u16string_view b);

// Whole-text decimal integer (blanks around allowed, optional sign; "$" or
// "0x" introduce hexadecimal digits); nothing when the text is no 32/64-bit number.
std::optional<int32_t> TryTextToInt(std::u16string_view text);
std::optional<int64_t> TryTextToInt64(std::u16string_view text);
int32_t TextToIntDef(std::u16string_view text, int32_t defaultValue);
int64_t TextToInt64Def(std::u16string_view text, int64_t defaultValue);
// Hexadecimal number after leading blanks, with an optional "0x"; whatever
// follows the digits is ignored.
std::optional<int32_t> TryHexToInt(std::u16string_view text);
// The first "." (or, when there is none, the first ",") is the decimal
// separator; blanks around are ignored; the whole rest must be a number.
std::optional<double> TryTextToFloat(std::u16string_view text);
double TextToFloatDef(std::u16string_view text, double defaultValue);
// Up to 15 significant digits with the user's decimal separator (1,5).
std::u16string FloatToText(double value);
std::u16string IntToText(int64_t value);

// "\n", "\r", "\t" and "\\" (in this order, each over the whole text)
// become line feed, carriage return, tab and backslash.
std::u16string UnescapeControlChars(std::u16string_view text);

// An id written with a digit pattern such as "000000000": at least as many
// digits as the pattern has zeros, with leading zeros.
std::u16string FormatNumber(std::u16string_view pattern, int64_t n);

// One argument of FormatText: a text or an integer.
struct FormatArg {
    std::u16string text;
    FormatArg(std::u16string t) : text(std::move(t)) {}
    FormatArg(std::u16string_view t) : text(t) {}
    FormatArg(const char16_t* t) : text(t ? t : u"") {}
    FormatArg(int v) : text(IntToText(v)) {}
    FormatArg(long v) : text(IntToText(v)) {}
    FormatArg(long long v) : text(IntToText(v)) {}
    FormatArg(unsigned v) : text(IntToText(v)) {}
};

// Fills a format that may come from an editable text file: "%s" and "%d"
// take the next argument (missing ones are empty), "%%" is one "%", and
// every other "%" stands for itself. Nothing is ever read beyond the
// arguments given, whatever the format holds.
std::u16string FormatText(std::u16string_view format, std::initializer_list<FormatArg> args);

// Replaces, in one pass over the template, the first "%1" by first and the
// first "%2" by second; inserted texts are never scanned again.
std::u16string ReplacePercentPlaceholders(std::u16string_view templ, std::u16string_view first,
                                          std::u16string_view second);

// Every "&" written twice (captions show it as one "&").
std::u16string DoubleAmpersands(std::u16string_view text);

}  // namespace BTL
