#include "WIN_Error.h"

#include "WIN_CriticalSection.h"
#include "WIN_Wrappers.h"
#include "lasterror/lasterror.h"
#include "msgbox/msgbox.h"
#include "ui/forms.h"

namespace WIN {

namespace {
// A namespace-scope object of a unit that every build of the library links
// (the last-error check), so that it is made at load as the library's own.
CCriticalSectionObject gLibraryCriticalSection;
}  // namespace

CCriticalSectionObject& LibraryCriticalSection() { return gLibraryCriticalSection; }

std::u16string GetErrorText(uint32_t code) {
    std::u16string text = plat::SystemErrorText(code);
    return text.empty() ? u"The function 'FormatMessage' fails." : text;
}

std::u16string GetLastErrorText() { return GetErrorText(plat::GetLastError()); }

XWinError::XWinError(uint32_t code) : vcl::Exception(GetErrorText(code)), code_(code) {}

XLastError::XLastError() : XWinError(plat::GetLastError()) {}

void CheckLastError() {
    if (plat::GetLastError() == 0) return;
    // While the application shuts down a raise would reach no handler: the
    // text is shown instead.
    vcl::TApplication* app = vcl::Application();
    if (!app || !app->Terminated()) throw XLastError();
    BTL::MessageBox(GetLastErrorText(), u"LastError", plat::MB_ICONERROR);
}

}  // namespace WIN
