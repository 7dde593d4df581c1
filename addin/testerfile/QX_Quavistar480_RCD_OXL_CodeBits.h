// The 62-character rendering of a test-procedure code: '0' and '1', most
// significant bit first. The character at position p (1 = leftmost) is bit
// 62 - p, so position 1 is bit 61 and position 62 is bit 0. Bits 62 and 63
// are not rendered.
#pragma once

#include <cstdint>
#include <string>

namespace QX_Quavistar480_RCD_OXL {

inline constexpr int kCodeBitCount = 62;

// The low 62 bits of the code as text. A negative code (a failure mask of
// -1, a damaged file) renders its low 62 bits as well, never other digits.
std::u16string CodeToBitString(int64_t code);

// Whether the rendering has '1' at position (1..62); false outside that range.
bool IsPositionSet(const std::u16string& bits, int position);

}  // namespace QX_Quavistar480_RCD_OXL
