// Exceptions that carry a system error code with its system text, and the
// check of the calling thread's last error.
#pragma once

#include <cstdint>
#include <string>

#include "vcl/exception.h"

namespace WIN {

// The system text of an error code (ending with a line break); a fixed text
// when the system has none.
std::u16string GetErrorText(uint32_t code);
std::u16string GetLastErrorText();

class XWinError : public vcl::Exception {
public:
    explicit XWinError(uint32_t code);
    uint32_t Code() const { return code_; }

private:
    std::u16string text_;
    uint32_t code_;
};

class XLastError : public XWinError {
public:
    XLastError();
};

// Raises XLastError when the calling thread's last error is not 0; while the
// application is terminating, shows the error's text in a box instead.
void CheckLastError();

}  // namespace WIN
