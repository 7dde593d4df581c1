// The calling thread's last error, as the Windows functions keep it. The
// platform stand-ins set it when they fail, with the Windows codes that the
// add-in's code checks for.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

enum WinError : uint32_t {
    ERROR_SUCCESS = 0,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_DATA = 13,
    ERROR_WRITE_FAULT = 29,
    ERROR_READ_FAULT = 30,
    ERROR_INVALID_PARAMETER = 87,
};

uint32_t GetLastError();
void SetLastError(uint32_t code);

// The system text of an error code, ending with a line break as the Windows
// texts do; empty for a code that has no text.
std::u16string SystemErrorText(uint32_t code);

}  // namespace plat
