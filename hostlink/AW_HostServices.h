// What the host tells about itself and about the add-in's installation
// (host class "CAddIn"), its version record, and host failures.
#pragma once

#include <cstdint>
#include <string>

#include "vcl/exception.h"

namespace AW {

// The version record the host fills. Only the task-kinds flag is read.
struct CAppVersionInfo {
    int32_t size = 3;  // set before every call
    int32_t values[5] = {};
    uint8_t flags[17] = {};  // flags[12] (byte 36): the host offers task kinds
    uint8_t pad[3] = {};
    int32_t last = 0;

    bool HasTaskKinds() const { return flags[12] != 0; }
};
static_assert(sizeof(CAppVersionInfo) == 48, "version record layout");

// A failure reported by the host: its error code and message.
class CException : public vcl::Exception {
public:
    CException(int32_t code, std::u16string message) : vcl::Exception(std::move(message)), code_(code) {}
    int32_t Code() const { return code_; }

private:
    int32_t code_;
};

// Host functions of class "CAddIn", each called with the host context.
namespace CAddIn {
int32_t GetAppVersionInfo(CAppVersionInfo* info);
std::u16string GetAppTitle();
std::u16string GetAppVersionNo();
std::u16string GetEmployeeNo();
std::u16string GetAddInFileName();            // empty when the host lacks it
std::u16string GetAddInFileNameWithoutExt();  // empty when the host lacks it
// The add-in's folder: the host's answer once the add-in is registered,
// otherwise the folder of the library file (with trailing separator).
std::u16string GetAddInPath();
std::u16string GetLogPath();
int32_t GetLastError();
const char16_t* GetLastErrorMessage();  // the host's characters, as they are
}  // namespace CAddIn

// Folder of this library's file, with trailing '/', absolute; empty if unknown.
std::u16string LibraryFolder();

}  // namespace AW
