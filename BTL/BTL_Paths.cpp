/*
 * Decides the library's folders lazily, each on its first request, and keeps each in one
 * process-wide cache until ResetPathCaches empties it. Most folders follow from the executable's
 * folder and its parent. The user-data folder is chosen from the application settings, and its
 * four sub-folders are created on first use.
 */
#include "BTL_Paths.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "BTL_ApplicationIni.h"
#include "BTL_IDSFile.h"
#include "WIN_IniFileW.h"
#include "appinfo/appinfo.h"
#include "shellfolders/shellfolders.h"
#include "text/utf.h"

namespace BTL {
namespace {

struct Caches {
    std::optional<std::u16string> app, base, programData, product, ids, userData, ini, formIni, log, temp;
};

Caches& C() {
    static Caches caches;
    return caches;
}

// False both when stat fails, as on a missing path, and when the path names a file.
bool DirectoryExists(const std::u16string& path) {
    struct stat st {};
    return ::stat(plat::ToUtf8(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The path is cached before the folder is made, so a folder that could not be made, or was removed
// later, is not made again until the caches are reset.
std::u16string SubFolder(std::optional<std::u16string>& cache, const char16_t* name) {
    if (!cache) {
        cache = GetUserDataFolder() + name + u"/";
        std::error_code ec;  // a folder that cannot be made is reported by whoever opens a file in it
        std::filesystem::create_directories(plat::ToUtf8(*cache), ec);
    }
    return *cache;
}

// The last element of a folder path, without delimiters.
std::u16string LastElement(const std::u16string& folder) {
    // Example: "D:/Tools/Suite/" becomes "D:/Tools/Suite" and then "Suite"; a path without a
    // delimiter comes back whole.
    std::u16string f = ExcludeTrailingDelimiter(folder);
    size_t cut = f.find_last_of(u"/\\");
    return cut == std::u16string::npos ? f : f.substr(cut + 1);
}

}  // namespace

std::u16string GetAppFolder() {
    if (!C().app) C().app = FolderOfFile(plat::ApplicationExeName());
    return *C().app;
}

std::u16string GetBaseFolder() {
    // Without its trailing delimiter the application folder is read as a file, so FolderOfFile
    // yields its parent.
    if (!C().base) C().base = FolderOfFile(ExcludeTrailingDelimiter(GetAppFolder()));
    return *C().base;
}

std::u16string GetProgramDataFolder() {
    if (!C().programData) C().programData = GetBaseFolder() + u"ProgramData/";
    return *C().programData;
}

std::u16string GetProductFolder() {
    if (!C().product) C().product = GetProgramDataFolder() + u"Product/";
    return *C().product;
}

std::u16string GetIDSFolder() {
    if (!C().ids) C().ids = GetProgramDataFolder() + u"IDS/";
    return *C().ids;
}

std::u16string GetUserDataFolder() {
    if (C().userData) return *C().userData;
    const CApplicationIni& app = GetApplicationIni();
    // An explicit path counts only when that folder exists. Otherwise the sub-path is tried under
    // a shell special folder; a location of 0 falls back to a fixed number. That candidate is
    // never created: when it is missing, UserData under the base folder is used.
    if (!app.UserDataPath.empty() && DirectoryExists(app.UserDataPath)) {
        C().userData = IncludeTrailingDelimiter(app.UserDataPath);
        return *C().userData;
    }
    std::u16string sub = !app.UserDataSubPath.empty() ? app.UserDataSubPath
                                                      : u"VANTOR/" + LastElement(GetBaseFolder());
    int location = app.UserDataLocation != 0 ? app.UserDataLocation : 46;
    std::u16string special = SpecialFolderPath(location);
    std::u16string candidate = IncludeTrailingDelimiter(special + sub);
    if (!special.empty() && DirectoryExists(candidate)) C().userData = candidate;
    else C().userData = GetBaseFolder() + u"UserData/";
    return *C().userData;
}

std::u16string GetIniFolder() { return SubFolder(C().ini, u"Ini"); }
std::u16string GetFormIniFolder() { return SubFolder(C().formIni, u"FormIni"); }
std::u16string GetLogFolder() { return SubFolder(C().log, u"Log"); }
std::u16string GetTempFolder() { return SubFolder(C().temp, u"Temp"); }

std::u16string SpecialFolderPath(int folderId) { return IncludeTrailingDelimiter(plat::SpecialFolderPath(folderId)); }

void ResetPathCaches() {
    // A fresh Caches empties every optional at once, so each getter decides its folder anew on its
    // next call.
    C() = Caches{};
    ResetApplicationIni();
    ResetLibTexts();
}

}  // namespace BTL
