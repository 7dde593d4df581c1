// The host's wide string type: one allocator pair shared by both sides of the
// boundary, so a string allocated by the host can be released by the add-in
// and the other way round.
#include "kw_boundary.h"

#include <cstdlib>
#include <cstring>

extern "C" {

KW_HostString KW_StrAlloc(const KW_WChar* text, size_t len) {
    if (len == 0) return nullptr;
    auto* block = static_cast<KW_WChar*>(std::malloc((len + 1) * sizeof(KW_WChar)));
    if (!block) return nullptr;
    if (text) std::memcpy(block, text, len * sizeof(KW_WChar));
    else std::memset(block, 0, len * sizeof(KW_WChar));
    block[len] = 0;
    return block;
}

void KW_StrFree(KW_HostString s) { std::free(s); }

size_t KW_StrLen(const KW_WChar* s) {
    if (!s) return 0;
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

void KW_StrAssign(KW_HostString* dst, const KW_WChar* text, size_t len) {
    if (!dst) return;
    KW_HostString copy = KW_StrAlloc(text, len);
    KW_StrFree(*dst);
    *dst = copy;
}

}  // extern "C"
