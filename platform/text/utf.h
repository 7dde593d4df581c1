// UTF-8 <-> UTF-16 conversion. Narrow text is UTF-8 throughout the system;
// wide text is UTF-16 (std::u16string). Ill-formed input is replaced by
// U+FFFD rather than rejected, so a conversion never fails.
#pragma once

#include <string>
#include <string_view>

namespace plat {

std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);
// The same into `out`, replacing its text and keeping its capacity, so that
// a buffer used again for text after text allocates only to grow.
void ToUtf8(std::u16string_view utf16, std::string& out);
// Whether the text is well-formed UTF-8: whether it crosses into UTF-16 and
// back unchanged (a name of bytes that are not UTF-8 would come back as
// another name).
bool IsUtf8(std::string_view text);

// Latin-1/ASCII convenience for literals: u"..." works directly, this is for
// narrow literals that must become wide.
inline std::u16string W(std::string_view utf8) { return ToUtf16(utf8); }

// The lower-case letter of an ASCII or Latin-1 capital, else the character
// itself: the case folding of names, ini keys and grid filters.
constexpr char16_t FoldCase(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return char16_t(c + 32);
    return c;
}

}  // namespace plat
