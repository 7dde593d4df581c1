/*
 * Wraps the host's "CAddIn" functions: each looks up the named host function and calls it with the
 * host context, and any returned character pointer is copied into an owned string. Host failures
 * surface through CheckLastError, which reads the host's last error code and throws a CException
 * carrying the host's message. The add-in path uses the host's answer only once the add-in has a
 * host handle; before that it falls back to the folder of this library file, found through dladdr.
 */
#include "AW_HostServices.h"

#include <dlfcn.h>

#include <filesystem>

#include "AW_AddIn.h"
#include "KW_HostBinding.h"
#include "text/utf.h"

namespace AW {
namespace {

using TextFn = const char16_t*(int32_t hostContext);

// A null pointer from the host becomes an empty string instead of being passed to the string
// constructor.
std::u16string Copy(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

}  // namespace

namespace CAddIn {

int32_t GetAppVersionInfo(CAppVersionInfo* info) {
    // Resets the record to its defaults (size 3, everything else zero) before the host fills it,
    // so fields the host leaves untouched read as zero.
    if (info) *info = CAppVersionInfo{};
    return KW_HOST("CAddIn", "GetAppVersionInfo", int32_t(int32_t, CAppVersionInfo*))(KW::HostContext(), info);
}

std::u16string GetAppTitle() { return Copy(KW_HOST("CAddIn", "GetAppTitle", TextFn)(KW::HostContext())); }
std::u16string GetAppVersionNo() { return Copy(KW_HOST("CAddIn", "GetAppVersionNo", TextFn)(KW::HostContext())); }
std::u16string GetEmployeeNo() { return Copy(KW_HOST("CAddIn", "GetEmployeeNo", TextFn)(KW::HostContext())); }

std::u16string GetAddInFileName() {
    // KW_HOST_OPT yields no function when the host lacks this entry; the answer is then empty and
    // nothing is called.
    auto fn = KW_HOST_OPT("CAddIn", "GetAddInFileName", TextFn);
    return fn ? Copy(fn(KW::HostContext())) : std::u16string();
}

std::u16string GetAddInFileNameWithoutExt() {
    auto fn = KW_HOST_OPT("CAddIn", "GetAddInFileNameWithoutExt", TextFn);
    return fn ? Copy(fn(KW::HostContext())) : std::u16string();
}

std::u16string GetAddInPath() {
    AAddIn* addIn = TheAddIn();
    // With no add-in yet, or a host handle of 0, the host is not asked and the library's own
    // folder is used.
    if (addIn && addIn->HostHandle() != 0)
        return Copy(KW_HOST("CAddIn", "GetAddInPath", TextFn)(KW::HostContext()));
    return LibraryFolder();
}

std::u16string GetLogPath() { return Copy(KW_HOST("CAddIn", "GetLogPath", TextFn)(KW::HostContext())); }

int32_t GetLastError() { return KW_HOST("CAddIn", "GetLastError", int32_t(int32_t))(KW::HostContext()); }

const char16_t* GetLastErrorMessage() {
    return KW_HOST("CAddIn", "GetLastErrorMessage", TextFn)(KW::HostContext());
}

}  // namespace CAddIn

void AAddIn::CheckLastError() {
    int32_t code = CAddIn::GetLastError();
    // A code of 0 means no failure and returns quietly.
    if (code != 0) throw CException(code, Copy(CAddIn::GetLastErrorMessage()));
}

std::u16string LibraryFolder() {
    Dl_info info{};
    // dladdr on one of this library's own functions yields the path of the file it was loaded
    // from; a failed lookup or an empty path gives an empty result.
    if (!dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) || !info.dli_fname || !*info.dli_fname)
        return {};
    std::error_code ec;
    std::filesystem::path file = std::filesystem::absolute(info.dli_fname, ec);
    if (ec) return {};
    std::string folder = file.parent_path().string();
    // For "/opt/x/lib.so" the parent is "/opt/x" and a '/' is appended, giving "/opt/x/"; a parent
    // of "/" already ends in '/' and stays as it is.
    if (folder.empty() || folder.back() != '/') folder += '/';
    return plat::ToUtf16(folder);
}

}  // namespace AW
