// The application's modal message box, as the add-in's code calls it.
// On Linux there is no screen: a box goes to the installed handler. By
// default that is the headless user interface (platform/ui), which records
// the box and answers it as the scripted user was told to, a box with only
// OK with OK. When the handler has no answer for the box (or a test removed
// it), nobody is at the screen and the caller's `noUserAnswer` is taken.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace plat {

// Button sets and answers with the values of the Windows message box.
enum MessageBoxFlags : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};
enum MessageBoxAnswer : int {
    IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7,
};

struct MessageBoxRequest {
    std::u16string text;
    std::u16string caption;
    unsigned flags = MB_OK;
};

// Answers a box, or nothing when no answer is scripted for it.
using MessageBoxHandler = std::function<std::optional<int>(const MessageBoxRequest&)>;

// Installs the handler (an empty function removes it); answers the previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// Shows a box and answers the button pressed (IDYES, IDNO, ...).
int ApplicationMessageBox(const std::u16string& text, const std::u16string& caption,
                          unsigned flags, int noUserAnswer);

}  // namespace plat
