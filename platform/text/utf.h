// UTF-8 <-> UTF-16 conversion. Narrow text is UTF-8 throughout the system;
// wide text is UTF-16 (std::u16string). Ill-formed input is replaced by
// U+FFFD rather than rejected, so a conversion never fails.
#pragma once

#include <string>
#include <string_view>

namespace plat {

std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);

// Latin-1/ASCII convenience for literals: u"..." works directly, this is for
// narrow literals that must become wide.
inline std::u16string W(std::string_view utf8) { return ToUtf16(utf8); }

}  // namespace plat
