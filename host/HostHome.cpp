#include "HostHome.h"

#include <sqlite3.h>

#include <cstdlib>
#include <stdexcept>

namespace host {

std::filesystem::path DefaultHome() {
    if (const char* h = std::getenv("ADDIN_HOST_HOME"); h && *h) return h;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::filesystem::path(x) / "addin-host";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local/share/addin-host";
    return std::filesystem::current_path() / "addin-host-home";
}

std::filesystem::path HostDatabasePath(const std::filesystem::path& home) { return home / "host.db"; }

bool InitHome(const std::filesystem::path& home) {
    bool created = false;
    for (const char* sub : {"", "Log", "UserData", "Texts"}) {
        std::filesystem::path dir = home / sub;
        if (!std::filesystem::exists(dir)) {
            std::filesystem::create_directories(dir);
            created = true;
        }
    }
    std::filesystem::path db = HostDatabasePath(home);
    if (!std::filesystem::exists(db)) {
        sqlite3* handle = nullptr;
        int rc = sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(handle,
                              "CREATE TABLE IF NOT EXISTS host_info(key TEXT PRIMARY KEY, value TEXT);"
                              "INSERT OR IGNORE INTO host_info VALUES('schema', '1');",
                              nullptr, nullptr, nullptr);
        std::string err = handle ? sqlite3_errmsg(handle) : "out of memory";
        sqlite3_close(handle);
        if (rc != SQLITE_OK) throw std::runtime_error("cannot create the host database " + db.string() + ": " + err);
        created = true;
    }
    return created;
}

}  // namespace host
