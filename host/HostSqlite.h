// Owning handles of SQLite connections and statements for the stand-in host:
// a connection is closed and a statement finalised when its owner ends, on
// every path, so no failure path has to remember it.
#pragma once

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "files/files.h"

namespace host {

struct CloseSqlite {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct FinalizeSqlite {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using SqliteConnection = std::unique_ptr<sqlite3, CloseSqlite>;

// How long a connection of the host waits for another connection's lock.
inline constexpr int kSqliteBusyMilliseconds = 2000;
using SqliteStatement = std::unique_ptr<sqlite3_stmt, FinalizeSqlite>;

// Opens a database file. The connection is owned even when the open failed,
// so that its error message can be read; it is null only when SQLite had no
// memory for it. `rc` receives SQLite's answer. Like the host's own store,
// the connection waits a while for another command's lock (a reader while a
// writer checkpoints or recovers the log) before it answers "database is
// locked".
inline SqliteConnection OpenSqlite(const std::string& path, int flags, int& rc) {
    sqlite3* db = nullptr;
    rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (db) sqlite3_busy_timeout(db, kSqliteBusyMilliseconds);
    return SqliteConnection(db);
}

// Opens a database file only to read it, leaving nothing beside it: a
// read-only connection to a file in write-ahead-log mode makes the log and
// its index and cannot remove them when it closes. A file with no journal,
// log or index beside it (beside the file a link names, where SQLite keeps
// them) has nothing that a writable connection would play back, so it is
// opened writable, and the connection's close removes what its reading
// made; a file with companions, or one that cannot be written, is opened
// read-only.
inline SqliteConnection OpenToRead(const std::string& path, int& rc) {
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::canonical(path, ec);
    bool companions = false;
    for (const char* suffix : plat::kSqliteCompanions)
        companions = companions || plat::LookAtFile((ec ? std::filesystem::path(path) : resolved).string() + suffix,
                                                    false) != plat::FileKind::Missing;
    if (!companions) {
        SqliteConnection db = OpenSqlite(path, SQLITE_OPEN_READWRITE, rc);
        if (rc == SQLITE_OK) return db;
    }
    return OpenSqlite(path, SQLITE_OPEN_READONLY, rc);
}

// SQLite's message of the last failure, with the system's reason when there is one.
inline std::string SqliteFailure(sqlite3* db) {
    std::string text = sqlite3_errmsg(db);
    if (const int error = sqlite3_system_errno(db); error != 0) text += std::string(" (") + std::strerror(error) + ")";
    return text;
}

// The one integer that a query answers (a count, a maximum), or nothing when
// the query cannot be prepared or answers no row.
inline std::optional<long long> QueryInteger(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr);
    SqliteStatement st(raw);
    if (rc != SQLITE_OK || sqlite3_step(st.get()) != SQLITE_ROW) return std::nullopt;
    return sqlite3_column_int64(st.get(), 0);
}

}  // namespace host
