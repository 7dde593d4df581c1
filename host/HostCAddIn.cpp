// Host class "CAddIn": facts about the host and the add-in's installation,
// the host's last error, and form-class registration.
#include <filesystem>

#include "Host.h"
#include "HostFunctions.h"
#include "text/utf.h"

namespace host {
namespace {

Host& H() { return *Host::Current(); }

// Appends '/' unless the path is empty or already ends in one, so "/opt/addin" becomes
// "/opt/addin/" while "" stays "".
std::u16string Folder(const std::filesystem::path& p) {
    std::string s = p.string();
    if (!s.empty() && s.back() != '/') s += '/';
    return plat::ToUtf16(s);
}

// The getter below fills only values[0], values[1] and flags[12]; every other member, size
// included, keeps what the caller passed in.
struct AppVersionInfo {
    int32_t size;
    int32_t values[5];
    uint8_t flags[17];
    uint8_t pad[3];
    int32_t last;
};

// Answers 0 and writes nothing for a null info, else 1.
int32_t GetAppVersionInfo(int32_t ctx, AppVersionInfo* info) {
    H().Log("CAddIn.GetAppVersionInfo");
    if (!info) return 0;
    info->values[0] = 11;
    info->values[1] = 0;
    // The offerTaskKinds option appears to the add-in as 1 or 0 in this flag.
    info->flags[12] = H().Options().offerTaskKinds ? 1 : 0;
    return 1;
}

const char16_t* GetAppTitle(int32_t) {
    H().Log("CAddIn.GetAppTitle");
    return H().Answer("GetAppTitle", H().Options().appName);
}
const char16_t* GetAppVersionNo(int32_t) {
    H().Log("CAddIn.GetAppVersionNo");
    return H().Answer("GetAppVersionNo", u"11.0.0");
}
const char16_t* GetEmployeeNo(int32_t) {
    H().Log("CAddIn.GetEmployeeNo");
    return H().Answer("GetEmployeeNo", u"1");
}
const char16_t* GetAddInFileName(int32_t) {
    H().Log("CAddIn.GetAddInFileName");
    return H().Answer("GetAddInFileName", plat::ToUtf16(H().Options().library.filename().string()));
}
const char16_t* GetAddInFileNameWithoutExt(int32_t) {
    H().Log("CAddIn.GetAddInFileNameWithoutExt");
    return H().Answer("GetAddInFileNameWithoutExt", plat::ToUtf16(H().Options().library.stem().string()));
}
const char16_t* GetAddInPath(int32_t) {
    H().Log("CAddIn.GetAddInPath");
    // The library path is made absolute before its folder is taken, so a relative "lib/addin.so"
    // run from "/w" answers "/w/lib/".
    return H().Answer("GetAddInPath", Folder(std::filesystem::absolute(H().Options().library).parent_path()));
}
const char16_t* GetLogPath(int32_t) {
    H().Log("CAddIn.GetLogPath");
    return H().Answer("GetLogPath", Folder(H().LogFolder()));
}
int32_t GetLastError(int32_t) {
    H().Log("CAddIn.GetLastError");
    return H().LastErrorCode();
}
const char16_t* GetLastErrorMessage(int32_t) {
    H().Log("CAddIn.GetLastErrorMessage");
    return H().LastErrorMessage().c_str();
}
void RegisterFormClass(int32_t, const char* formClass) {
    // A null class name is logged and stored as an empty name; nothing checks for duplicates, so
    // registering a name twice stores it twice.
    std::string name = formClass ? formClass : "";
    H().Log("CAddIn.RegisterFormClass " + name);
    H().FormClasses().push_back(name);
}

}  // namespace

// Makes the eleven getters and RegisterFormClass above callable by the add-in under the class name
// "CAddIn".
void InstallCAddIn(Host& h) {
    h.Add("CAddIn", "GetAppVersionInfo", &GetAppVersionInfo);
    h.Add("CAddIn", "GetAppTitle", &GetAppTitle);
    h.Add("CAddIn", "GetAppVersionNo", &GetAppVersionNo);
    h.Add("CAddIn", "GetEmployeeNo", &GetEmployeeNo);
    h.Add("CAddIn", "GetAddInFileName", &GetAddInFileName);
    h.Add("CAddIn", "GetAddInFileNameWithoutExt", &GetAddInFileNameWithoutExt);
    h.Add("CAddIn", "GetAddInPath", &GetAddInPath);
    h.Add("CAddIn", "GetLogPath", &GetLogPath);
    h.Add("CAddIn", "GetLastError", &GetLastError);
    h.Add("CAddIn", "GetLastErrorMessage", &GetLastErrorMessage);
    h.Add("CAddIn", "RegisterFormClass", &RegisterFormClass);
}

}  // namespace host
