/*
 * Resolves special folder numbers from a process-wide table of entries set by SetSpecialFolder,
 * guarded by one mutex. Numbers without an entry are read from the environment on every call. Set
 * entries win over the environment until ResetSpecialFolders empties the table.
 */
#include "shellfolders/shellfolders.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include "text/utf.h"

namespace plat {
namespace {

std::mutex& Lock() {
    static std::mutex m;
    return m;
}

std::map<int, std::u16string>& Overrides() {
    static std::map<int, std::u16string> table;
    return table;
}

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// An empty path stays empty, so it still means unresolvable; any other path gets one trailing "/".
std::u16string WithSlash(std::string path) {
    if (path.empty()) return u"";
    if (path.back() != '/') path += '/';
    return ToUtf16(path);
}

std::u16string FromEnvironment(int folder) {
    std::string home = Env("HOME");
    // A set, non-empty variable wins. Otherwise HOME plus the folder below it is used:
    // HOME=/home/u gives "/home/u/.config". Without HOME the result is empty.
    auto xdgOr = [&](const char* var, const char* belowHome) -> std::string {
        std::string v = Env(var);
        if (!v.empty()) return v;
        return home.empty() ? "" : home + "/" + belowHome;
    };
    switch (folder) {
        case CSIDL_DESKTOP:
        case CSIDL_DESKTOPDIRECTORY: return WithSlash(xdgOr("XDG_DESKTOP_DIR", "Desktop"));
        case CSIDL_PERSONAL:
        case CSIDL_COMMON_DOCUMENTS: return WithSlash(xdgOr("XDG_DOCUMENTS_DIR", "Documents"));
        case CSIDL_APPDATA: return WithSlash(xdgOr("XDG_CONFIG_HOME", ".config"));
        case CSIDL_LOCAL_APPDATA:
        case CSIDL_COMMON_APPDATA: return WithSlash(xdgOr("XDG_DATA_HOME", ".local/share"));
        case CSIDL_PROFILE: return WithSlash(home);
        default: return u"";
    }
}

}  // namespace

std::u16string SpecialFolderPath(int folder) {
    {
        std::lock_guard g(Lock());
        auto it = Overrides().find(folder);
        if (it != Overrides().end()) return it->second;
    }
    return FromEnvironment(folder);
}

void SetSpecialFolder(int folder, const std::u16string& path) {
    std::lock_guard g(Lock());
    // Stored already slashed, so an empty path stays as an empty entry that hides the
    // environment's answer.
    Overrides()[folder] = WithSlash(ToUtf8(path));
}

void ResetSpecialFolders() {
    std::lock_guard g(Lock());
    Overrides().clear();
}

std::u16string UserProfileFolder() {
    std::string p = Env("USERPROFILE");
    if (p.empty()) p = Env("HOME");
    return ToUtf16(p);
}

}  // namespace plat
