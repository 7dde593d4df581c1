#include "WIN_Error.h"

#include "lasterror/lasterror.h"

namespace WIN {

std::u16string GetErrorText(uint32_t code) {
    std::u16string text = plat::SystemErrorText(code);
    return text.empty() ? u"The function 'FormatMessage' fails." : text;
}

std::u16string GetLastErrorText() { return GetErrorText(plat::GetLastError()); }

XWinError::XWinError(uint32_t code) : vcl::Exception(GetErrorText(code)), code_(code) {}

XLastError::XLastError() : XWinError(plat::GetLastError()) {}

void CheckLastError() {
    if (plat::GetLastError() != 0) throw XLastError();
}

}  // namespace WIN
