// The length of path that SQLite opens a database under. Its file layer
// makes a name absolute and follows symbolic links before it opens the file,
// and it opens no database whose path leaves no room for the 8 bytes of the
// rollback journal's "-journal" within its longest path (512 bytes in the
// system's SQLite, which cannot be built otherwise here). A longer one fails
// with a bare "unable to open database file"; these let a caller say why, or
// refuse before anything is made.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <filesystem>
#include <system_error>

namespace plat {

// The longest path, in bytes, of a database file that SQLite opens.
inline size_t SqlitePathLimit() {
    constexpr int kJournalSuffix = 8;  // "-journal"
    const sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    return vfs && vfs->mxPathname > kJournalSuffix ? size_t(vfs->mxPathname - kJournalSuffix) : 0;
}

// The path as SQLite makes it before it opens it: absolute, with the links
// of the part that exists followed.
inline std::filesystem::path SqliteFullPath(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::path full = std::filesystem::weakly_canonical(std::filesystem::absolute(file, ec), ec);
    if (ec) full = std::filesystem::absolute(file, ec).lexically_normal();
    return full;
}

// Whether SQLite cannot open a database under this path for its length.
inline bool SqlitePathTooLong(const std::filesystem::path& file) {
    return SqliteFullPath(file).string().size() > SqlitePathLimit();
}

}  // namespace plat
