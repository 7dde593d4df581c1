/*
 * Renders a procedure code as 62 '0'/'1' characters, most significant bit first, and reads one
 * 1-based position of such a rendering.
 */
#include "testerfile/QX_Quavistar480_RCD_OXL_CodeBits.h"

namespace QX_Quavistar480_RCD_OXL {

std::u16string CodeToBitString(int64_t code) {
    const uint64_t bits = static_cast<uint64_t>(code);  // two's complement: the low bits as stored
    std::u16string text(kCodeBitCount, u'0');
    // Position p holds bit 62 - p, so code 5 sets positions 60 and 62.
    for (int p = 1; p <= kCodeBitCount; ++p)
        if ((bits >> (kCodeBitCount - p)) & 1u) text[static_cast<size_t>(p - 1)] = u'1';
    return text;
}

bool IsPositionSet(const std::u16string& bits, int position) {
    if (position < 1 || position > static_cast<int>(bits.size())) return false;
    return bits[static_cast<size_t>(position - 1)] == u'1';
}

}  // namespace QX_Quavistar480_RCD_OXL
