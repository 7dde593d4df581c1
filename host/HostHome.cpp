#include "HostHome.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "HostJournal.h"
#include "HostPaths.h"
#include "HostSqlite.h"
#include "HostStore.h"
#include "appinfo/appinfo.h"
#include "text/utf.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace host {

std::filesystem::path DefaultHome() {
    if (const char* h = std::getenv("ADDIN_HOST_HOME"); h && *h) return h;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::filesystem::path(x) / "addin-host";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local/share/addin-host";
    return std::filesystem::current_path() / "addin-host-home";
}

std::filesystem::path HostDatabasePath(const std::filesystem::path& home) { return home / "host.db"; }

std::string UnwritableHomeRefusal(const std::filesystem::path& home) {
    std::error_code ec;
    if (!std::filesystem::is_directory(home, ec)) return {};
    // The host database keeps its write-ahead log and its index beside it
    // (host.db-wal, host.db-shm); SQLite creates them even to read it.
    if (::access(home.c_str(), W_OK) == 0) return {};
    return "the host home " + home.string() + " is a folder that cannot be written (" + std::strerror(errno) +
           "): the host database host.db keeps its write-ahead log beside it (host.db-wal and host.db-shm), which "
           "SQLite must create even to read the database, so every command needs the folder writable (chmod u+w " +
           home.string() + ")";
}

std::filesystem::path ImportWorkingCopy(const std::filesystem::path& home) {
    return home / "UserData" / "Temp" / "QX_Quavistar480_RCD_OXL_DB.DB";
}

std::filesystem::path SettingsFilePath(const std::filesystem::path& home) {
    return home / "UserData" / "Ini" / "QX_Quavistar480_RCD_OXL.ini";
}

namespace {

// The header of an SQLite database file: its first 100 bytes, which begin
// with this text and hold the application id at byte 68 (big-endian).
constexpr size_t kSqliteHeaderSize = 100;
constexpr char kSqliteMagic[] = "SQLite format 3";  // with its terminating zero: 16 bytes

// The columns of the host's own tables, which every host database has had
// since the first build; no other program's file has both.
bool HasHostTables(sqlite3* db) {
    const auto columns = [db](const char* table) {
        std::string names;
        sqlite3_stmt* raw = nullptr;
        const std::string sql = std::string("SELECT name FROM pragma_table_info('") + table + "') ORDER BY cid";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) return names;
        SqliteStatement st(raw);
        while (sqlite3_step(st.get()) == SQLITE_ROW) {
            const unsigned char* name = sqlite3_column_text(st.get(), 0);
            names += std::string(name ? reinterpret_cast<const char*>(name) : "") + ",";
        }
        return names;
    };
    return columns("host_info") == "key,value," &&
           columns("host_links") == "owner_class,owner_id,ref_no,target_class,target_id,";
}

constexpr const char* kBeginReading = "BEGIN; SELECT count(*) FROM sqlite_master";

// The start of HostDatabaseRefusal's answer for a file that is another one
// than a host database.
std::string ForeignFile(const std::filesystem::path& db) {
    return "the file " + db.string() + " is no host database that init made: ";
}

}  // namespace

std::string HostDatabaseRefusal(const std::filesystem::path& db) {
    const std::string cannot = "the host database " + db.string() + " cannot be read: ";
    const std::string foreign = ForeignFile(db);
    const std::string untouched = "; it was left as it is and nothing was changed";
    // The header first, read as a plain file: SQLite would make a log beside
    // a database in write-ahead-log mode even to read it.
    plat::OpenedFile opened = plat::OpenRegularFile(db, O_RDONLY, true);
    if (opened.kind != plat::FileKind::Regular) return cannot + opened.Why(db);
    unsigned char header[kSqliteHeaderSize];
    size_t got = 0;
    while (got < sizeof header) {
        const ssize_t n = ::read(opened.handle.Get(), header + got, sizeof header - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return cannot + std::strerror(errno);
        if (n == 0) break;
        got += size_t(n);
    }
    if (got == 0) return foreign + "it is empty" + untouched;
    if (got < sizeof header || std::memcmp(header, kSqliteMagic, sizeof kSqliteMagic) != 0)
        return cannot + "it is not an SQLite database file" + untouched;
    const uint32_t headerId = uint32_t(header[68]) << 24 | uint32_t(header[69]) << 16 | uint32_t(header[70]) << 8 |
                              uint32_t(header[71]);
    const auto otherProgram = [&](uint32_t id) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", id);
        return foreign + "it is an SQLite database of another program (application id " + hex + ")" + untouched;
    };
    if (headerId != 0 && headerId != kHostApplicationId) return otherProgram(headerId);
    RemoveTrialLeftovers(db);
    // The journal before any connection opens host.db: SQLite opens it by
    // name (a pipe there would hold the command for ever) and plays it in.
    if (std::string why = JournalRefusal(db, header); !why.empty()) return cannot + why;
    // Then what SQLite reads, the log included, in one read transaction.
    int rc = 0;
    SqliteConnection handle = OpenToRead(db.string(), rc);
    if (rc == SQLITE_OK && sqlite3_exec(handle.get(), kBeginReading, nullptr, nullptr, nullptr) != SQLITE_OK)
        rc = sqlite3_extended_errcode(handle.get());
    if (rc != SQLITE_OK && handle) {
        const std::string failure = SqliteFailure(handle.get());
        handle.reset();
        // A hot journal, which a connection that only reads cannot play back.
        if (rc == SQLITE_READONLY_ROLLBACK)
            if (std::string why = RollBackJournal(db, handle); !why.empty()) return cannot + why;
        if (!handle) return cannot + failure;
    }
    if (!handle) return cannot + "out of memory";
    const std::optional<long long> id = QueryInteger(handle.get(), "PRAGMA application_id");
    std::string why;
    if (!id) why = cannot + sqlite3_errmsg(handle.get());
    else if (*id != 0 && uint32_t(*id) != kHostApplicationId) why = otherProgram(uint32_t(*id));
    // A home of a build before the mark is told by the host's own tables.
    else if (*id == 0 && !HasHostTables(handle.get()))
        why = foreign + "it is an SQLite database without the host's tables (host_info, host_links)" + untouched;
    sqlite3_exec(handle.get(), "COMMIT", nullptr, nullptr, nullptr);
    return why;
}

std::string CheckHome(const std::filesystem::path& home) {
    std::error_code ec;
    const std::filesystem::path db = HostDatabasePath(home);
    const std::string create = " (only \"addin-host --home " + home.string() + " init\" creates one)";
    if (std::string why = LinkLoopRefusal(home, "the host home"); !why.empty()) return why;
    if (!std::filesystem::is_directory(home, ec)) return "there is no host home " + home.string() + create;
    if (!std::filesystem::is_regular_file(db, ec))
        return "the folder " + home.string() + " is no host home: it has no host database host.db" + create;
    if (std::string why = UnwritableHomeRefusal(home); !why.empty()) return why;
    // A command that stops after this look leaves no log beside the database.
    return HostDatabaseRefusal(db);
}

namespace {

// A file of the build's ProgramData and its copy in the home.
struct InstalledFile {
    std::filesystem::path source, copy;
    std::string content;  // the source's
    // Whole: the copy is there (also the user's own, see InstalledFiles).
    // Missing: nothing stands where it belongs, init writes it there.
    // Short: a regular file that holds only a beginning of the source, which
    // init replaces. Taken: something else stands at `taken` (the copy's name
    // or a folder above it), which is neither opened nor replaced.
    enum class State { Whole, Missing, Short, Taken } state = State::Whole;
    std::filesystem::path taken;
    std::string what;  // what stands at `taken`
};

// What stands at `name`, for a message, where a regular file (or, with
// `folder`, a folder) belongs: "" when that is what stands there (a link to
// one counts as one) or nothing at all; else what it is ("a pipe", "a
// symbolic link that leads nowhere", "a file" where a folder belongs, ...).
// Looked at without opening anything.
std::string WhatStands(const std::filesystem::path& name, bool folder) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0)
        return errno == ENOENT ? std::string()
                               : "something that cannot be looked at (" + std::string(std::strerror(errno)) + ")";
    std::error_code ec;
    if (folder && std::filesystem::is_directory(name, ec)) return {};
    const std::string kind = plat::NotRegularKind(name, false);
    if (kind.empty()) return folder ? "a file" : "";
    return kind;
}

// How the copy of `f` stands. Nothing is opened before it was looked at, and
// only a regular file is opened (without waiting, see plat::OpenRegularFile):
// a pipe, a device or a socket where the copy belongs would hold the add-in
// for ever, a folder or a link that leads nowhere leaves it without its texts.
void LookAtCopy(const std::filesystem::path& top, InstalledFile& f) {
    // The folders from ProgramData down to the copy's: each one a folder (or
    // a link to one) or missing, and then everything below it too.
    std::filesystem::path folder = top.parent_path();
    for (const std::filesystem::path& part : f.copy.parent_path().lexically_relative(top.parent_path())) {
        folder /= part;
        struct stat st {};
        if (::lstat(folder.c_str(), &st) != 0 && errno == ENOENT) {
            f.state = InstalledFile::State::Missing;
            return;
        }
        if (std::string what = WhatStands(folder, true); !what.empty()) {
            f.state = InstalledFile::State::Taken;
            f.taken = folder;
            f.what = what + ", where a folder belongs";
            return;
        }
    }
    f.taken = f.copy;
    struct stat st {};
    const bool named = ::lstat(f.copy.c_str(), &st) == 0;
    if (!named && errno == ENOENT) {
        f.state = InstalledFile::State::Missing;
        return;
    }
    const bool link = named && S_ISLNK(st.st_mode);
    // A link that leads to a regular file is the user's way to the copy, and
    // is read as that file; anything else is named.
    if (named && !S_ISREG(st.st_mode) && !link) {
        f.state = InstalledFile::State::Taken;
        f.what = WhatStands(f.copy, false);
        return;
    }
    plat::OpenedFile opened = plat::OpenRegularFile(f.copy, O_RDONLY, link);
    if (opened.kind != plat::FileKind::Regular) {
        f.state = InstalledFile::State::Taken;
        f.what = WhatStands(f.copy, false);
        if (f.what.empty() || f.what == "a symbolic link to a file")
            f.what = (link ? "a symbolic link to a file that" : "a file that") + std::string(" cannot be read (") +
                     std::strerror(opened.error ? opened.error : EINVAL) + ")";
        return;
    }
    std::string held;
    if (const int error = plat::ReadAllFrom(opened.handle.Get(), held)) {
        f.state = InstalledFile::State::Taken;
        f.what = std::string("a file that cannot be read (") + std::strerror(error) + ")";
        return;
    }
    if (held.size() >= f.content.size() || f.content.compare(0, held.size(), held) != 0) return;
    if (!link) {
        f.state = InstalledFile::State::Short;
        return;
    }
    // Completed, it would be written through the link into a folder of the user's.
    f.state = InstalledFile::State::Taken;
    f.what = "a symbolic link to a file that holds only the beginning of the copy (cut short)";
}

// The files that the home's ProgramData holds as copies of the build's, and
// how each copy stands. A copy that is there and is no beginning of its
// source (also one that is longer) is the user's own and counts as whole;
// a missing one, or one that holds only a beginning of its source (a copy
// that a full disk cut short), is to be completed; anything but a regular
// file (or a link to one) is taken (see InstalledFile).
std::vector<InstalledFile> InstalledFiles(const std::filesystem::path& home, const std::filesystem::path& programData) {
    namespace fs = std::filesystem;
    std::vector<InstalledFile> files;
    std::error_code ec;
    if (programData.empty() || !fs::is_directory(programData, ec)) return files;
    for (fs::recursive_directory_iterator it(programData, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (!it->is_regular_file(kind)) continue;
        InstalledFile f;
        f.source = it->path();
        f.copy = home / "ProgramData" / f.source.lexically_relative(programData);
        plat::OpenedFile source = plat::OpenRegularFile(f.source, O_RDONLY, true);
        const int error = source.kind == plat::FileKind::Regular ? plat::ReadAllFrom(source.handle.Get(), f.content)
                                                                  : (source.error ? source.error : EINVAL);
        if (error) throw std::runtime_error("cannot read the build's file " + f.source.string() + ": " + std::strerror(error));
        LookAtCopy(home / "ProgramData", f);
        files.push_back(std::move(f));
    }
    if (ec) throw std::runtime_error("cannot read the build's folder " + programData.string() + ": " + ec.message());
    return files;
}

// The copy that stands for nothing init can write, for a message: its name,
// and what stands where it belongs.
std::string TakenCopy(const InstalledFile& f) {
    if (f.taken == f.copy)
        return "where the home's copy of " + f.source.string() + " belongs, " + f.copy.string() + " is " + f.what +
               ", not a file";
    return "the home's copy " + f.copy.string() + " of " + f.source.string() + " has no folder: " + f.taken.string() +
           " is " + f.what;
}

[[noreturn]] void RefuseTaken(const InstalledFile& f) {
    throw InitRefused(TakenCopy(f) + "; init neither opens nor replaces it",
                      "move it away and run init again: it then writes the copy");
}

// Writes the copies that are missing or short, each one whole; true when it
// wrote one. Where something else stands (a pipe, a device, a folder, a link
// that leads nowhere, ...), nothing is written and it is named: it is left
// as it is, neither opened nor replaced. Throws std::runtime_error naming
// the file that could not be written and why; the copies written until then
// stay, whole.
bool CompleteInstallation(const std::filesystem::path& top, const std::vector<InstalledFile>& files) {
    for (const InstalledFile& f : files)
        if (f.state == InstalledFile::State::Taken) RefuseTaken(f);
    bool wrote = false;
    for (const InstalledFile& f : files) {
        if (f.state == InstalledFile::State::Whole) continue;
        std::error_code ec;
        std::filesystem::create_directories(f.copy.parent_path(), ec);
        if (ec) throw std::runtime_error("cannot make the folder " + f.copy.parent_path().string() + ": " + ec.message());
        // A missing copy is written only where the place is still free; a
        // short one, a regular file, is replaced.
        int error = plat::WriteFileWhole(f.copy, f.content, f.state == InstalledFile::State::Short);
        if (error == EEXIST) {
            // Something came there meanwhile (another init's copy): as good
            // when it is whole.
            InstalledFile again = f;
            again.state = InstalledFile::State::Whole;
            LookAtCopy(top, again);
            if (again.state == InstalledFile::State::Whole) continue;
            if (again.state == InstalledFile::State::Taken) RefuseTaken(again);
        }
        if (error) throw std::runtime_error("cannot write " + f.copy.string() + ": " + std::strerror(error));
        wrote = true;
    }
    return wrote;
}

// Makes a new host database with the host's tables and mark in memory, and
// writes it as `db` in one step (see plat::WriteFileWhole): whatever stops
// init, host.db is then either not there or a whole host database. False
// when another init put one there first.
bool CreateHostDatabase(const std::filesystem::path& db) {
    HostStore memory(Schema::Default(), ":memory:");
    // The mark that tells the file as a host database.
    const std::string mark = "BEGIN; PRAGMA application_id = " + std::to_string(int32_t(kHostApplicationId)) +
                             "; INSERT OR IGNORE INTO host_info VALUES('schema', '1'); COMMIT";
    if (sqlite3_exec(memory.Handle(), mark.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot make the host database " + db.string() + ": " +
                                 sqlite3_errmsg(memory.Handle()));
    sqlite3_int64 size = 0;
    const std::unique_ptr<unsigned char, void (*)(void*)> image(sqlite3_serialize(memory.Handle(), "main", &size, 0),
                                                                sqlite3_free);
    if (!image) throw std::runtime_error("cannot make the host database " + db.string() + ": out of memory");
    const int error =
        plat::WriteFileWhole(db, std::string_view(reinterpret_cast<const char*>(image.get()), size_t(size)), false);
    if (error == EEXIST) return false;
    if (error) throw std::runtime_error("cannot write the host database " + db.string() + ": " + std::strerror(error));
    return true;
}

}  // namespace

bool InitHome(const std::filesystem::path& home, const std::filesystem::path& programData) {
    std::filesystem::path db = HostDatabasePath(home);
    // A file under the host database's name (or a link, also one that leads
    // nowhere) must be a host database before anything is made or written.
    std::error_code ec;
    bool fresh = std::filesystem::symlink_status(db, ec).type() == std::filesystem::file_type::not_found;
    // SQLite would play a journal there into the database that init makes.
    if (fresh)
        if (const std::string why = JournalRefusal(db, nullptr); !why.empty())
            throw std::runtime_error("there is no host database " + db.string() + " yet, but " + why);
    if (!fresh)
        if (const std::string why = HostDatabaseRefusal(db); !why.empty())
            throw InitRefused(why, std::string("it makes a host database only where the home has no host.db, and "
                                               "never writes into another file") +
                                       (why.rfind(ForeignFile(db), 0) == 0
                                            ? "; move that file away (init then makes the host database there), "
                                              "or choose another home (--home DIR)"
                                            : ""));
    // So must the places of the copies: something that stands where one
    // belongs stops init before it makes anything.
    const std::filesystem::path top = home / "ProgramData";
    const std::vector<InstalledFile> files = InstalledFiles(home, programData);
    for (const InstalledFile& f : files)
        if (f.state == InstalledFile::State::Taken) RefuseTaken(f);
    // What an init that was killed left beside the files it writes (an init
    // ended otherwise removes its temporaries itself).
    plat::RemoveLeftOverTemporaries(db);
    for (const InstalledFile& f : files) plat::RemoveLeftOverTemporaries(f.copy);
    bool created = false;
    for (const char* sub : {"", "Log", "UserData", "Texts"}) {
        std::filesystem::path dir = home / sub;
        if (!std::filesystem::is_directory(dir, ec)) {
            std::filesystem::create_directories(dir, ec);
            if (ec) throw std::runtime_error("cannot make the folder " + dir.string() + ": " + ec.message());
            created = true;
        }
    }
    // The host database comes last: a home that has one has all the rest.
    if (CompleteInstallation(top, files)) created = true;
    if (fresh) fresh = CreateHostDatabase(db);
    // Opening the store sets the database's journal mode and creates the
    // tables of the host's schema that are missing (those that a later build
    // added, in the home of an earlier one).
    try {
        HostStore store(Schema::Default(), db.string());
    } catch (const StoreError& e) {
        throw HomeNotOpened("the host home " + home.string() + " has all its files, whole, but SQLite could not open "
                            "its host database to set it up (" + e.what() + "); every command opens it so: mend "
                            "the cause (on a full disk, room for the log and index that SQLite keeps beside "
                            "host.db, host.db-wal and host.db-shm)",
                            created || fresh);
    }
    return created || fresh;
}

std::string InstallationRefusal(const std::filesystem::path& home, const std::filesystem::path& programData) {
    const std::string init = "\"addin-host --home " + home.string() + " init\"";
    for (const InstalledFile& f : InstalledFiles(home, programData)) {
        const std::string incomplete = "the host home " + home.string() + " is not complete: ";
        switch (f.state) {
            case InstalledFile::State::Whole: continue;
            case InstalledFile::State::Missing:
            case InstalledFile::State::Short:
                return incomplete + "its copy " + f.copy.string() + " of " + f.source.string() +
                       (f.state == InstalledFile::State::Missing ? " is missing"
                                                                 : " holds only the beginning of it (a copy cut short)") +
                       "; " + init + " completes it";
            case InstalledFile::State::Taken:
                return incomplete + TakenCopy(f) + "; it was left as it is (move it away: " + init +
                       " then writes the copy)";
        }
    }
    return {};
}

void UseHomeAsInstallation(const std::filesystem::path& home, const std::filesystem::path& programData) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A home of a build before the copy (nothing under the name ProgramData)
    // gets it now; in one that has its ProgramData, a copy that is not
    // whole is init's to complete.
    if (fs::symlink_status(home / "ProgramData", ec).type() == fs::file_type::not_found) {
        CompleteInstallation(home / "ProgramData", InstalledFiles(home, programData));
    } else if (const std::string why = InstallationRefusal(home, programData); !why.empty()) {
        throw std::runtime_error(why);
    }
    plat::SetApplicationExeName(plat::ToUtf16((home / "Bin" / "addin-host").string()));
}

namespace {

// The lock file's second line: what kind of run holds the lock.
constexpr const char* kHolderNames[] = {"import", "device-list export"};

// The lock file holds one record: the holder's process id and kind, a line
// each, padded with newlines to this size. A record is written over the one
// before it, never after truncating the file: the record of an earlier run
// (also one of an older build, which wrote them unpadded and shorter) is
// covered whole.
constexpr size_t kLockRecordSize = 64;

// The process id and kind in the lock file's record; false when the text is
// no such record (an empty file is one without either).
bool ReadLockRecord(const std::string& text, std::string& pid, std::string& holder) {
    pid.clear();
    holder.clear();
    if (text.empty()) return true;
    const size_t first = text.find('\n');
    if (first == std::string::npos) return false;
    const size_t second = text.find('\n', first + 1);
    if (second == std::string::npos) return false;
    const std::string id = text.substr(0, first), kind = text.substr(first + 1, second - first - 1);
    const bool digits = !id.empty() && id.size() < 12 && id.find_first_not_of("0123456789") == std::string::npos;
    const bool known = kind == kHolderNames[0] || kind == kHolderNames[1];
    if (!digits || !known || text.find_first_not_of('\n', second) != std::string::npos) return false;
    pid = id;
    holder = kind;
    return true;
}

// Up to `limit` bytes of the open file from its start.
std::string ReadStart(int fd, size_t limit) {
    std::string text(limit, '\0');
    size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::pread(fd, text.data() + got, limit - got, off_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    text.resize(got);
    return text;
}

}  // namespace

ImportLock::ImportLock(const std::filesystem::path& home, Holder holder) : file_(home / "import.lock") {
    std::filesystem::create_directories(home);
    // The lock file is the home's own: a symbolic link in its place is not
    // followed (the lock's record would be written into the file it names),
    // nor is another name of a file (a hard link), and the open does not
    // wait on a pipe or make a terminal the process's.
    const std::string unchanged = "; nothing was changed (remove it: the next run creates the lock file anew)";
    plat::OpenedFile opened = plat::OpenHomeFileForWriting(file_, O_RDWR | O_CREAT, 0644);
    if (opened.kind == plat::FileKind::Other) {
        if (opened.mode == S_IFLNK)
            throw std::runtime_error("the import lock " + file_.string() +
                                     " is a symbolic link, not the home's own lock file" + unchanged);
        if (opened.links > 1)
            throw std::runtime_error("the import lock " + file_.string() + " " + plat::kAnotherNameText +
                                     ", which the lock's record would change" + unchanged);
        throw std::runtime_error("the import lock " + file_.string() +
                                 " is not a regular file (a folder, a pipe, a device or a socket)" + unchanged);
    }
    if (opened.kind != plat::FileKind::Regular)
        throw std::runtime_error("cannot open the import lock " + file_.string() + ": " + std::strerror(opened.error));
    fd_ = std::move(opened.handle);
    struct stat st {};
    if (::fstat(fd_.Get(), &st) != 0)
        throw std::runtime_error("cannot open the import lock " + file_.string() + ": " + std::strerror(errno));
    taken_ = ::flock(fd_.Get(), LOCK_EX | LOCK_NB) == 0;
    if (!taken_) return;
    std::string pid, kind;
    if (st.st_size > off_t(kLockRecordSize) || !ReadLockRecord(ReadStart(fd_.Get(), kLockRecordSize), pid, kind))
        throw std::runtime_error("the import lock " + file_.string() +
                                 " holds something else than the lock's record (a process id and the kind of run); "
                                 "it is left as it is and nothing was changed (move it elsewhere: the next run "
                                 "creates the lock file anew)");
    std::string owner = std::to_string(::getpid()) + "\n" + kHolderNames[static_cast<int>(holder)] + "\n";
    owner.resize(std::max(owner.size(), kLockRecordSize), '\n');
    const bool written = ::pwrite(fd_.Get(), owner.data(), owner.size(), 0) == ssize_t(owner.size());
    (void)written;  // the owner serves only the message of a refused run
}

ImportLock::~ImportLock() = default;

std::string ImportLock::Refusal(const std::string& what) const {
    std::string pid, holder;
    ReadLockRecord(ReadStart(fd_.Get(), kLockRecordSize), pid, holder);
    const std::string process = pid.empty() ? "" : " (process " + pid + ")";
    std::string who;
    if (holder == kHolderNames[static_cast<int>(Holder::Import)])
        who = "another import into this host database is running" + process;
    else if (holder == kHolderNames[static_cast<int>(Holder::DeviceListExport)])
        who = "an export with the device list is storing procedure assignments in this host database" + process;
    else
        who = "another program holds the lock " + file_.string() + " of this host database" + process;
    return who + "; this " + what + " did not start and changed nothing. Run it again when the other one has " +
           "finished.";
}

}  // namespace host
