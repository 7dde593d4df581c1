// Text helpers of the general library: the safe formatter for texts that
// come from editable files and small string functions. Texts are read as
// numbers and unescaped by the one set of readers of the utilities
// (UTL_STR_UtilitiesW.h) and the component library (vcl/sysutils.h).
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

// Up to 15 significant digits with the user's decimal separator (1,5).
std::u16string FloatToText(double value);
std::u16string IntToText(int64_t value);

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
