// A host wide string that a host function fills as its result: passed by
// address first, copied out, released by the destructor.
#pragma once

#include <string>

#include "kw_boundary.h"

namespace AW {

class CHostText {
public:
    CHostText() = default;
    ~CHostText() { KW_StrFree(text_); }
    CHostText(const CHostText&) = delete;
    CHostText& operator=(const CHostText&) = delete;

    KW_HostString* Out() { return &text_; }
    std::u16string Take() const { return text_ ? std::u16string(text_, KW_StrLen(text_)) : std::u16string(); }

private:
    KW_HostString text_ = nullptr;
};

}  // namespace AW
