#include "HostJournal.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "HostHome.h"
#include "files/files.h"

namespace host {

namespace {

// The start of the header of SQLite's rollback journal.
constexpr unsigned char kJournalMagic[] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

constexpr const char* kKept = "; host.db and the journal were left as they are";
constexpr const char* kMoveAway =
    ". If no command is running on this home, move the journal away and run the command again";
constexpr const char* kBeginReading = "BEGIN; SELECT count(*) FROM sqlite_master";

uint32_t BigEndian32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

std::string Hex(uint32_t value) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", value);
    return hex;
}

// All of `size` bytes at `offset`; false at the end of the file or on a fault.
bool ReadAt(int fd, unsigned char* into, size_t size, uint64_t offset) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, into + got, size - got, off_t(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += size_t(n);
    }
    return true;
}

// What a rollback journal holds, read as SQLite reads it when it plays it
// back: a header (the magic, the count of records, the checksum's nonce,
// the database's size in pages before the write, the sector size and the
// page size) at the start of each sector-aligned segment, then the records,
// each a page number, the page as it was and a checksum. Playback ends at
// the first record that is not there whole or whose checksum fails.
struct JournalContent {
    bool firstPage = false;      // a record of page 1 that playback reaches
    uint32_t firstPageMark = 0;  // the application id in that page
    uint64_t counted = 0;        // the records that the headers count
    uint64_t held = 0;           // the records there whole, with their checksums right
};

JournalContent ReadJournal(int fd) {
    JournalContent content;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return content;
    const uint64_t size = uint64_t(st.st_size);
    constexpr size_t kHeader = 28;
    uint32_t sector = 0, pageSize = 0, pages = 0;
    std::vector<unsigned char> record;
    bool ended = false;
    for (uint64_t at = 0; !ended;) {
        unsigned char header[kHeader];
        if (!ReadAt(fd, header, kHeader, at) || std::memcmp(header, kJournalMagic, sizeof kJournalMagic) != 0) break;
        uint64_t records = BigEndian32(header + 8);
        const uint32_t nonce = BigEndian32(header + 12);
        if (at == 0) {
            pages = BigEndian32(header + 16);
            sector = BigEndian32(header + 20);
            pageSize = BigEndian32(header + 24);
            const auto powerOfTwo = [](uint32_t v) { return v != 0 && (v & (v - 1)) == 0; };
            if (!powerOfTwo(sector) || sector < 32 || sector > 65536 || !powerOfTwo(pageSize) || pageSize < 512 ||
                pageSize > 65536)
                break;
            record.resize(pageSize + 8);
        }
        at += sector;
        // A journal written without syncs counts its records by its size.
        if (records == 0xffffffff) records = (size - std::min(size, uint64_t(sector))) / record.size();
        else content.counted += records;
        for (uint64_t i = 0; i < records; ++i, at += record.size()) {
            if (!ReadAt(fd, record.data(), record.size(), at)) {
                ended = true;
                break;
            }
            const uint32_t page = BigEndian32(record.data());
            uint32_t sum = nonce;
            for (uint32_t j = pageSize - 200; j > 0 && j < pageSize; j -= 200) sum += record[4 + j];
            if (page == 0 || sum != BigEndian32(record.data() + 4 + pageSize)) {
                ended = true;
                break;
            }
            ++content.held;
            // Pages beyond the database's size before the write are not put back.
            if (page == 1 && pages >= 1 && !content.firstPage) {
                content.firstPage = true;
                content.firstPageMark = BigEndian32(record.data() + 4 + 68);
            }
        }
        at = (at + sector - 1) / sector * sector;
    }
    return content;
}

// The beginning of the names of the hidden copies beside the database file
// `db` on which a playback is tried: ".<name>.replay-<pid>", with the
// journal, log and index names that SQLite gives them.
std::string TrialPrefix(const std::filesystem::path& db) { return "." + db.filename().string() + ".replay-"; }

// The copies of a trial, made by TryOnCopies; all removed at the end.
class TrialCopies {
public:
    explicit TrialCopies(const std::filesystem::path& db)
        : copy_(db.parent_path() / (TrialPrefix(db) + std::to_string(::getpid()))) {
        Remove();
    }
    ~TrialCopies() { Remove(); }
    TrialCopies(const TrialCopies&) = delete;
    TrialCopies& operator=(const TrialCopies&) = delete;

    const std::filesystem::path& Path() const { return copy_; }
    void Remove() const {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) ::unlink((copy_.string() + suffix).c_str());
    }

private:
    std::filesystem::path copy_;
};

// Copies the regular file `from` to the new file `to`; "" or why not.
std::string CopyFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    plat::OpenedFile source = plat::OpenRegularFile(from, O_RDONLY, false);
    if (source.kind != plat::FileKind::Regular) return source.Why(from);
    return plat::CopyIntoNewFile(source.handle.Get(), from, to, 0600);
}

// Opens the copy as a command does (SQLite plays a journal beside it back)
// and checks what it then holds: "" for a sound host database, else what
// SQLite found.
std::string CheckCopy(const std::filesystem::path& copy) {
    int rc = 0;
    SqliteConnection handle = OpenSqlite(copy.string(), SQLITE_OPEN_READWRITE, rc);
    if (!handle) return "out of memory";
    if (rc != SQLITE_OK || sqlite3_exec(handle.get(), kBeginReading, nullptr, nullptr, nullptr) != SQLITE_OK)
        return SqliteFailure(handle.get());
    // The full check, which also finds indexes that do not match their
    // tables: it runs only after a killed write, and takes well under a
    // second for a home of thousands of devices.
    std::string problems;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(handle.get(), "PRAGMA integrity_check(3)", -1, &raw, nullptr) != SQLITE_OK)
        return SqliteFailure(handle.get());
    SqliteStatement st(raw);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(st.get())) == SQLITE_ROW) {
        const unsigned char* line = sqlite3_column_text(st.get(), 0);
        const std::string text = line ? reinterpret_cast<const char*>(line) : "";
        if (text != "ok") problems += (problems.empty() ? "" : "; ") + text;
    }
    if (step != SQLITE_DONE) return SqliteFailure(handle.get());
    if (!problems.empty()) return "its integrity check found: " + problems;
    const std::optional<long long> mark = QueryInteger(handle.get(), "PRAGMA application_id");
    if (!mark) return SqliteFailure(handle.get());
    if (uint32_t(*mark) != kHostApplicationId) return "it has no host mark (application id " + Hex(uint32_t(*mark)) + ")";
    return {};
}

struct Trial {
    std::string copying;  // why the copies could not be made
    std::string found;    // what the check of the copy found
};

// Copies host.db (with its log, when there is one) and, with `journal`, its
// journal to the trial copies, and checks the copy.
Trial TryOnCopies(const TrialCopies& copies, const std::filesystem::path& db, bool journal) {
    copies.Remove();
    const std::string copy = copies.Path().string();
    Trial trial;
    trial.copying = CopyFile(db, copy);
    if (trial.copying.empty() && journal) trial.copying = CopyFile(db.string() + "-journal", copy + "-journal");
    if (trial.copying.empty() && plat::LookAtFile(db.string() + "-wal", false) == plat::FileKind::Regular)
        trial.copying = CopyFile(db.string() + "-wal", copy + "-wal");
    if (trial.copying.empty()) trial.found = CheckCopy(copies.Path());
    copies.Remove();
    return trial;
}

}  // namespace

namespace {

// The database file that `db` names, where SQLite keeps its companions.
std::filesystem::path Resolved(const std::filesystem::path& db) {
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::canonical(db, ec);
    return ec ? db : resolved;
}

}  // namespace

std::filesystem::path JournalOf(const std::filesystem::path& db) { return Resolved(db).string() + "-journal"; }

void RemoveTrialLeftovers(const std::filesystem::path& db) {
    const std::filesystem::path resolved = Resolved(db);
    const std::string prefix = TrialPrefix(resolved);
    std::error_code ec;
    for (std::filesystem::directory_iterator it(resolved.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        const size_t digits = std::min(rest.find_first_not_of("0123456789"), rest.size());
        if (digits == 0 || digits > 9 || (digits < rest.size() && rest[digits] != '-')) continue;
        // Those of a command that is still running are its own.
        const pid_t pid = pid_t(std::stol(rest.substr(0, digits)));
        if (pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH) ::unlink(it->path().c_str());
    }
}

std::string JournalRefusal(const std::filesystem::path& db, const unsigned char* header) {
    // The log and its index, which SQLite opens by name as well, and
    // removes when the last connection closes.
    for (const auto& [suffix, what] : {std::pair{"-wal", "write-ahead log"}, std::pair{"-shm", "log's index"}}) {
        const std::filesystem::path companion = Resolved(db).string() + suffix;
        const std::string kind = plat::NotRegularKind(companion, false);
        if (!kind.empty() || plat::HasAnotherName(companion))
            return std::string("its ") + what + " " + companion.string() + " " +
                   (kind.empty() ? plat::kAnotherNameText + std::string(", which SQLite would write into")
                                 : "is " + kind + ", not a file of its own, which SQLite would open and remove") +
                   "; host.db and it were left as they are. If no command is running on this home, move it away "
                   "and run the command again";
    }
    const std::filesystem::path journal = JournalOf(db);
    const std::string named = "its rollback journal " + journal.string();
    // Looked at before it is opened: a pipe or a device is never opened.
    std::string kind = plat::NotRegularKind(journal, false);
    // Another name of the journal (a hard link) would see SQLite's writes.
    if (kind.empty() && plat::HasAnotherName(journal))
        return named + " " + plat::kAnotherNameText + ", which SQLite would write into and remove" + kKept + kMoveAway;
    plat::OpenedFile opened;
    if (kind.empty()) {
        opened = plat::OpenRegularFile(journal, O_RDONLY, false);
        if (opened.kind == plat::FileKind::Missing) return {};
        if (opened.kind == plat::FileKind::Other) kind = plat::NotRegularKind(journal, false);
    }
    if (!kind.empty() || opened.kind == plat::FileKind::Other)
        return named + " is " + (kind.empty() ? std::string("no regular file") : kind) +
               ", not a journal file of its own, so the database is not rolled back with it" + kKept + kMoveAway;
    if (opened.kind != plat::FileKind::Regular)
        return named + " cannot be read (" + std::strerror(opened.error) + "), so SQLite cannot roll the database "
               "back with it" + kKept + ". Make it readable and writable for this user and run the command again: "
               "SQLite then rolls the database back";
    unsigned char start[sizeof kJournalMagic] = {};
    ssize_t got = 0;
    do got = ::pread(opened.handle.Get(), start, sizeof start, 0);
    while (got < 0 && errno == EINTR);
    // SQLite takes a journal that is empty or begins with a zero for none.
    if (got <= 0 || start[0] == 0) return {};
    if (size_t(got) < sizeof start || std::memcmp(start, kJournalMagic, sizeof start) != 0)
        return named + " does not begin as SQLite's rollback journals do (it is damaged, or another program's "
                       "file), so the database is not rolled back with it" + kKept + kMoveAway;
    if (!header)
        return named + " holds a write transaction that did not end, and SQLite would play it into the database "
                       "that init makes; the journal was left as it is. It is no journal of this home: move it away "
                       "and run init again";
    if (BigEndian32(header + 68) != kHostApplicationId)
        return named + " holds a write transaction that did not end, and the database has no host mark (see init), "
                       "so it is not rolled back here" + kKept + ". The program whose file it is rolls it back when "
                       "it opens it";
    // Every first page that a host database has had carries the mark.
    const JournalContent content = ReadJournal(opened.handle.Get());
    if (content.firstPage && content.firstPageMark != kHostApplicationId)
        return named + " holds the first page of another database (" +
               (content.firstPageMark == 0 ? std::string("one without an application id")
                                           : "application id " + Hex(content.firstPageMark)) +
               ", where this home's host database has its mark), so SQLite would make host.db that database's: it "
               "is no journal of this home and is not rolled back with it" + kKept + kMoveAway;
    // A database in write-ahead-log mode writes no rollback journal; the one
    // of its switch into that mode holds the first page, whose header it changes.
    if (header[18] == 2 && header[19] == 2 && !content.firstPage)
        return named + " holds no first page, while host.db is in write-ahead-log mode: the only rollback journal "
                       "that belongs beside it is the one of its switch into that mode, which holds the first "
                       "page. It is another database's journal, or one cut short, and is not rolled back with it" +
               kKept + kMoveAway;
    return {};
}

std::string RollBackJournal(const std::filesystem::path& db, SqliteConnection& handle) {
    handle.reset();
    const std::filesystem::path resolved = Resolved(db), journal = JournalOf(db);
    const std::string named = "its rollback journal " + journal.string();
    {
        // First on copies: a playback that fails or leaves a damaged
        // database changes neither host.db nor the journal.
        const TrialCopies copies(resolved);
        const Trial trial = TryOnCopies(copies, resolved, true);
        if (!trial.copying.empty())
            return named + " holds a write transaction that did not end, which is played back on a copy of host.db "
                           "first, and the copy could not be made (" + trial.copying + ")" + kKept + ". Make room "
                           "for a copy of host.db beside it and run the command again";
        if (!trial.found.empty()) {
            std::string why = named + " holds a write transaction that did not end, and rolling host.db back with "
                                      "it does not give a sound host database: tried on a copy, " + trial.found;
            if (plat::OpenedFile opened = plat::OpenRegularFile(journal, O_RDONLY, false);
                opened.kind == plat::FileKind::Regular) {
                const JournalContent content = ReadJournal(opened.handle.Get());
                if (content.held < content.counted)
                    why += ". The journal holds " + std::to_string(content.held) + " of the " +
                           std::to_string(content.counted) + " pages that its headers count: it was cut short";
            }
            why += kKept;
            // What host.db is without the journal tells what can be done.
            const Trial asLeft = TryOnCopies(copies, resolved, false);
            if (!asLeft.copying.empty()) return why + ". Put a copy of host.db from a backup in its place, then move the journal away";
            if (asLeft.found.empty())
                return why + ". Without the journal host.db is sound, holding what the unfinished write put there: "
                             "if no command is running on this home, move the journal away and run the command "
                             "again to keep that, or put a copy of host.db from a backup in its place and then "
                             "move the journal away";
            return why + ". Without the journal host.db is damaged as well (" + asLeft.found + "): put a copy of host.db "
                         "from a backup in its place, then move the journal away";
        }
    }
    // Then SQLite plays the same journal into host.db, under its own locks.
    struct stat before {};
    const bool looked = ::stat(resolved.c_str(), &before) == 0;
    int opening = 0;
    handle = OpenSqlite(db.string(), SQLITE_OPEN_READWRITE, opening);
    if (opening == SQLITE_OK && sqlite3_exec(handle.get(), kBeginReading, nullptr, nullptr, nullptr) == SQLITE_OK)
        return {};
    const std::string failure = handle ? SqliteFailure(handle.get()) : std::string("out of memory");
    handle.reset();
    struct stat after {};
    const bool unchanged = looked && ::stat(resolved.c_str(), &after) == 0 && after.st_size == before.st_size &&
                           after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
                           after.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
    return named + " holds a write transaction that did not end, and SQLite failed to roll the database back with "
                   "it (" + failure + ")" +
           (unchanged ? kKept : "; host.db was rolled back in part, and the journal kept for the rest") +
           ". If the journal or host.db cannot be written by this user, make them writable and run the command "
           "again: SQLite then rolls the database back";
}

}  // namespace host
