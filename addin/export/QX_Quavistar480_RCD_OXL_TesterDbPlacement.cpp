// One whole write of a tester file: the run's own work file beside the
// target (created exclusively, locked while the run lives; a copy of the
// template for a new file, of the user's file for an existing one), renamed
// into place only when all is committed and the name is still free or still
// the file the user agreed to replace or chose to merge into; the companion
// files SQLite opens by name looked at before it opens them, protected files
// refused, and the left-overs of killed runs removed. The rows themselves
// are written by CTesterDbWriter (…TesterDbWriter.cpp).
#include "export/QX_Quavistar480_RCD_OXL_TesterDbWriter.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <set>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "files/files.h"
#include "files/workfiles.h"
#include "text/utf.h"
#include "vcl/exception.h"

namespace QX_Quavistar480_RCD_OXL {

namespace {

namespace fs = std::filesystem;

constexpr const auto& kCompanions = plat::kSqliteCompanions;

fs::path Beside(const fs::path& file, const char* suffix) { return fs::path(file.string() + suffix); }

std::u16string Shown(const fs::path& file) { return u"'" + plat::ToUtf16(file.string()) + u"'"; }

fs::path FolderOf(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

[[noreturn]] void Refuse(const std::u16string& text) { throw EDatabaseError(text); }

// A companion that is no regular file would make SQLite wait for ever (a
// pipe) or write where the name points (a link); it is refused. Answers
// whether a regular journal or write-ahead log lies beside the file.
bool CheckCompanions(const fs::path& database) {
    bool log = false;
    for (const char* suffix : kCompanions) {
        const fs::path companion = Beside(database, suffix);
        std::string why;
        switch (plat::LookAtFile(companion, false, &why)) {
            case plat::FileKind::Missing:
                break;
            case plat::FileKind::Regular:
                if (std::string_view(suffix) != "-shm") log = true;
                break;
            case plat::FileKind::Other:
                Refuse(u"Neben der Datenbank liegt " + Shown(companion) +
                       u", das keine gewöhnliche Datei ist (ein Ordner, eine Pipe, ein Gerät oder eine "
                       u"Verknüpfung); die Datenbank wird nicht geöffnet.");
            case plat::FileKind::Unusable:
                Refuse(u"Neben der Datenbank liegt " + Shown(companion) +
                       u", das nicht geprüft werden kann: " + plat::ToUtf16(why));
        }
    }
    return log;
}

// Whether some process holds a lock in this byte range of the file (the
// locks SQLite takes on a database and its shared-memory index); a file that
// cannot be looked at counts as locked.
bool LockedByAnyone(const fs::path& file, off_t start, off_t length) {
    plat::OpenedFile f = plat::OpenRegularFile(file, O_RDONLY, false);
    if (f.kind != plat::FileKind::Regular) return true;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = start;
    probe.l_len = length;
    return ::fcntl(f.handle.Get(), F_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
}

// An empty write-ahead log, with its index, that no connection uses is what
// a reader that could not remove them left behind: it holds nothing of the
// database, and it goes. A log with frames, a journal, or a log that a
// connection still uses (every connection keeps a lock on the index's lock
// bytes, one in exclusive mode a lock on the database) stays, and refuses.
void RemoveIdleEmptyLog(const fs::path& database) {
    constexpr off_t kIndexLocks = 120, kIndexLockBytes = 9;          // the eight locks and the "in use" byte
    constexpr off_t kDatabaseLocks = 0x40000000, kDatabaseLockBytes = 512;  // pending, reserved and shared
    const fs::path log = Beside(database, "-wal"), index = Beside(database, "-shm");
    if (plat::LookAtFile(Beside(database, "-journal"), false) != plat::FileKind::Missing) return;
    plat::OpenedFile opened = plat::OpenRegularFile(log, O_RDONLY, false);
    struct stat st {};
    if (opened.kind != plat::FileKind::Regular || ::fstat(opened.handle.Get(), &st) != 0 || st.st_size != 0) return;
    opened.handle.Close();
    const plat::FileKind indexKind = plat::LookAtFile(index, false);
    if (indexKind != plat::FileKind::Missing && indexKind != plat::FileKind::Regular) return;
    if (indexKind == plat::FileKind::Regular && LockedByAnyone(index, kIndexLocks, kIndexLockBytes)) return;
    if (LockedByAnyone(database, kDatabaseLocks, kDatabaseLockBytes)) return;
    ::unlink(log.c_str());
    if (indexKind == plat::FileKind::Regular) ::unlink(index.c_str());
}

// Whether a journal or a log lies beside the database that a new file under
// its name would take for its own (an idle empty log removed first).
bool LogBeside(const fs::path& database) {
    CheckCompanions(database);
    RemoveIdleEmptyLog(database);
    return CheckCompanions(database);
}

// The protected files and the companions SQLite keeps beside them: a
// journal or log written under such a name would be played into the
// protected file (or make it unreadable) at its next open.
void RefuseProtected(const fs::path& target, const std::vector<CProtectedFile>& files) {
    for (const CProtectedFile& p : files) {
        const std::optional<std::string> which = plat::FileOrCompanion(target, p.file);
        if (!which) continue;
        if (which->empty())
            Refuse(u"Die Datei " + Shown(target) + u" ist " + p.what +
                   u" und wird vom Export weder ersetzt noch beschrieben.");
        Refuse(u"Die Datei " + Shown(target) + u" gehört als \"" + plat::ToUtf16(*which) + u"\" zu " +
               Shown(p.file) + u" (" + p.what + u") und wird vom Export weder ersetzt noch beschrieben.");
    }
}

// Removes a file of this export's own naming when it is still the file held
// open; with its companions (regular files only).
void RemoveWorkFile(const fs::path& work, int held) {
    plat::FileIdentity mine, named;
    if (plat::IdentityOf(held, mine) && plat::IdentityOf(work, false, named) && mine == named) ::unlink(work.c_str());
    for (const char* suffix : kCompanions) {
        const fs::path companion = Beside(work, suffix);
        if (plat::LookAtFile(companion, false) == plat::FileKind::Regular) ::unlink(companion.c_str());
    }
}

// Work files of earlier runs that were killed: a work file is locked while its
// run lives, so one that can be locked now is left over; it and its
// companions go. A companion whose work file is gone is left over too.
void RemoveStaleWorkFiles(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kWorkFilePrefix, 0) == 0) names.push_back(name);
    }
    const auto companionOf = [](const std::string& name) -> std::optional<std::string> {
        for (const char* suffix : kCompanions) {
            const std::string_view s(suffix);
            if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0)
                return name.substr(0, name.size() - s.size());
        }
        return std::nullopt;
    };
    for (const std::string& name : names) {
        if (companionOf(name)) continue;
        const fs::path work = folder / name;
        plat::OpenedFile file = plat::OpenRegularFile(work, O_RDWR, false);
        if (file.kind != plat::FileKind::Regular) continue;
        if (::flock(file.handle.Get(), LOCK_EX | LOCK_NB) != 0) continue;  // its run is alive
        RemoveWorkFile(work, file.handle.Get());
    }
    for (const std::string& name : names) {
        const auto base = companionOf(name);
        if (!base || plat::LookAtFile(folder / *base, false) != plat::FileKind::Missing) continue;
        if (plat::LookAtFile(folder / name, false) == plat::FileKind::Regular) ::unlink((folder / name).c_str());
    }
}

// The work file of this run: created exclusively under a fresh name beside
// the file it becomes, and locked for as long as the run holds it. Signals
// are held back from its creation until it is registered for removal: one
// that came in between would leave it behind. (Its journal needs no such
// hold: its name is registered with it, before SQLite makes it.)
struct CWorkFile {
    fs::path path;
    plat::FileHandle handle;
    // Removed with its journal when a signal ends the run.
    plat::WorkFileOnSignal onSignal;
};

CWorkFile CreateWorkFile(const fs::path& folder) {
    CWorkFile work;
    for (int attempt = 0; attempt < 20 && !work.handle; ++attempt) {
        std::string name = (folder / kWorkFilePrefix).string() + "XXXXXX";
        const plat::SignalsHeldBack untilRegistered;
        plat::FileHandle fd(::mkostemp(name.data(), O_CLOEXEC));
        if (!fd)
            Refuse(u"Im Ordner " + Shown(folder) + u" kann keine Datei angelegt werden: " +
                   plat::ToUtf16(std::strerror(errno)));
        // Locked, then checked to be still under its name: the clean-up of
        // another run may have taken it for a left-over in between.
        plat::FileIdentity mine, named;
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 || !plat::IdentityOf(fd.Get(), mine) ||
            !plat::IdentityOf(name, false, named) || !(mine == named))
            continue;
        work.path = name;
        work.handle = std::move(fd);
        work.onSignal = plat::WorkFileOnSignal(work.path, work.handle.Get());
    }
    if (!work.handle) Refuse(u"Im Ordner " + Shown(folder) + u" kann keine Arbeitsdatei angelegt werden.");
    return work;
}

// Gives the work file its content (`copy` writes it into the descriptor and
// answers 0 or an errno) and the permissions of the file it replaces: the
// owner's, the group's and the others' (and, where this user may give them,
// owner and group), or for a new file those the user's file-creation mask
// allows.
template <class Copy>
void FillWorkFile(const CWorkFile& work, const Copy& copy, const std::u16string& what, const struct stat* replaced) {
    int error = 0;
    if (replaced) {
        // Only root may give a file away; a group of the user's own any user may.
        if (::fchown(work.handle.Get(), replaced->st_uid, replaced->st_gid) != 0)
            (void)::fchown(work.handle.Get(), static_cast<uid_t>(-1), replaced->st_gid);
        if (::fchmod(work.handle.Get(), replaced->st_mode & 0777) != 0) error = errno;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::fchmod(work.handle.Get(), 0666 & ~mask) != 0) error = errno;
    }
    if (error == 0) error = copy(work.handle.Get());
    if (error != 0) {
        RemoveWorkFile(work.path, work.handle.Get());
        Refuse(what + u" konnte nicht nach " + Shown(work.path) + u" kopiert werden: " +
               plat::ToUtf16(std::strerror(error)));
    }
}

// The user's file while an export merges into its copy, held as SQLite's
// writers hold a database, so that every other connection keeps to it (one
// of this process too): from the copy on no one else writes it, and at the
// end, while the copy takes its place, no one reads it either. The locks are
// taken through SQLite's own file of a connection that reads nothing, so that
// nothing is made beside the file (no log of a file in write-ahead-log mode).
// While the locks are held, the file is read only through that file of
// SQLite's: closing another descriptor of it would give the locks back.
class CHeldDatabase {
public:
    CHeldDatabase(const fs::path& file, int busyTimeoutMs) : mName(file), mTimeoutMs(busyTimeoutMs) {
        try {
            const int rc = sqlite3_open_v2(file.c_str(), &mDb, SQLITE_OPEN_READWRITE, nullptr);
            if (rc != SQLITE_OK)
                Refuse(u"Die Datenbank-Datei " + Shown(file) + u" kann nicht geöffnet werden: " +
                       plat::ToUtf16(mDb ? sqlite3_errmsg(mDb) : sqlite3_errstr(rc)));
            if (sqlite3_db_readonly(mDb, "main") == 1)
                Refuse(u"Die Datenbank-Datei " + Shown(file) +
                       u" ist schreibgeschützt (attempt to write a readonly database); der Export schreibt sie nicht.");
            if (sqlite3_file_control(mDb, "main", SQLITE_FCNTL_FILE_POINTER, &mFile) != SQLITE_OK || !mFile ||
                !mFile->pMethods) {
                mFile = nullptr;
                Refuse(u"Die Datenbank-Datei " + Shown(file) + u" kann nicht gesperrt werden.");
            }
            Lock(SQLITE_LOCK_SHARED);
            Lock(SQLITE_LOCK_RESERVED);
        } catch (...) {
            Release();
            throw;
        }
    }
    CHeldDatabase(const CHeldDatabase&) = delete;
    CHeldDatabase& operator=(const CHeldDatabase&) = delete;
    ~CHeldDatabase() { Release(); }
    // Writes the file's bytes into `to`: 0 or an errno.
    int CopyTo(int to) const {
        sqlite3_int64 size = 0;
        if (mFile->pMethods->xFileSize(mFile, &size) != SQLITE_OK) return EIO;
        std::vector<char> buffer(1 << 16);
        for (sqlite3_int64 at = 0; at < size;) {
            const int n = static_cast<int>(std::min<sqlite3_int64>(static_cast<sqlite3_int64>(buffer.size()), size - at));
            if (mFile->pMethods->xRead(mFile, buffer.data(), n, at) != SQLITE_OK) return EIO;
            if (const int error = plat::WriteAll(to, std::string_view(buffer.data(), static_cast<std::size_t>(n))))
                return error;
            at += n;
        }
        return 0;
    }
    // Waits, as long as a writer would, until no one reads the file.
    void Exclusive() { Lock(SQLITE_LOCK_EXCLUSIVE); }

private:
    void Release() noexcept {
        if (mFile) mFile->pMethods->xUnlock(mFile, SQLITE_LOCK_NONE);
        mFile = nullptr;
        sqlite3_close(mDb);
        mDb = nullptr;
    }
    void Lock(int level) {
        for (int waited = 0;; waited += 10) {
            const int rc = mFile->pMethods->xLock(mFile, level);
            if (rc == SQLITE_OK) return;
            if (rc != SQLITE_BUSY || waited >= mTimeoutMs)
                Refuse(u"Die Datenbank-Datei " + Shown(mName) + u" ist in Gebrauch (" +
                       plat::ToUtf16(sqlite3_errstr(rc)) +
                       u"): ein anderes Programm liest oder schreibt sie; der Export schreibt nichts.");
            ::usleep(10000);
        }
    }

    fs::path mName;
    int mTimeoutMs;
    sqlite3* mDb = nullptr;
    sqlite3_file* mFile = nullptr;
};

// Puts the committed work file under the target's name. The last step of
// every export into a folder runs under a lock of that folder, so that of two
// runs for one new name one places its file and the other one fails instead
// of replacing it unasked. An existing file (`held`) is replaced only while
// no one reads it, and only by a copy that all of its journal went into.
// Once the rename is done the run's result stands: a signal no longer ends it.
void PutInPlace(CWorkFile& work, const fs::path& target, const std::optional<plat::FileIdentity>& replaces,
                CHeldDatabase* held) {
    const fs::path folder = FolderOf(target);
    plat::FileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) Refuse(u"Der Ordner " + Shown(folder) + u" kann nicht geöffnet werden: " +
                     plat::ToUtf16(std::strerror(errno)));
    bool locked = false;
    for (int wait = 0; wait < 1000 && !locked; ++wait) {
        locked = ::flock(dir.Get(), LOCK_EX | LOCK_NB) == 0;
        if (!locked) ::usleep(10000);
    }
    if (!locked) Refuse(u"Der Ordner " + Shown(folder) + u" ist von einem anderen Export belegt.");
    if (held) held->Exclusive();

    plat::FileIdentity now;
    const bool exists = plat::IdentityOf(target, false, now);
    if (held && !exists)
        Refuse(u"Die Datei " + Shown(target) + u" wurde während des Exports entfernt; dieser Export wird verworfen.");
    if (exists && !(replaces && now == *replaces))
        Refuse(u"Die Datei " + Shown(target) +
               (replaces ? u" wurde während des Exports durch eine andere ersetzt"
                         : u" wurde während des Exports von einem anderen Programm angelegt") +
               u"; sie bleibt, wie sie ist, und dieser Export wird verworfen.");
    // A journal beside the name would be taken for this file's own and played
    // into it. Beside a held file one is a writer's that came in between (the
    // file is held, so nothing of it may be opened to look: that would give
    // the locks back).
    if (held ? CheckCompanions(target) : LogBeside(target))
        Refuse(u"Neben " + Shown(target) +
               u" liegt das Protokoll einer anderen Datenbank, das in die neue Datei übernommen würde; die Datei "
               u"ist in Gebrauch oder wurde nicht sauber geschlossen.");
    // What SQLite left of the work file's own log would be lost with the rename.
    if (CheckCompanions(work.path))
        Refuse(u"Neben der Arbeitsdatei " + Shown(work.path) +
               u" ist ein Protokoll geblieben; die Datei wird nicht an ihren Platz gestellt.");
    plat::ResultStep step;
    int rc = 0;
    if (exists) {
        rc = ::rename(work.path.c_str(), target.c_str());
    } else {
        rc = ::renameat2(AT_FDCWD, work.path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the exclusive rename: a new link fails
            // just as well when the name was taken meanwhile.
            rc = ::link(work.path.c_str(), target.c_str());
            if (rc == 0) ::unlink(work.path.c_str());
        }
    }
    if (rc != 0)
        Refuse(u"Die Datei " + Shown(target) + u" konnte nicht geschrieben werden: " +
               plat::ToUtf16(std::strerror(errno)));
    // In place: nothing may remove it now, and a signal no longer ends the run.
    work.onSignal.Release();
    step.Stands();
    plat::FileIdentity mine, placed;
    if (!plat::IdentityOf(work.handle.Get(), mine) || !plat::IdentityOf(target, false, placed) || !(mine == placed))
        Refuse(u"Die Datei " + Shown(target) + u" ist nicht die Datei dieses Exports.");
}

}  // namespace

CWriteOutcome writeTesterFile(const CWriteRequest& request, CExportData data, const CExportWriteOptions& options,
                              CExportProgress& progress) {
    const bool newFile = request.mode == EExportTarget::NewFile;
    std::vector<CProtectedFile> kept = request.protectedFiles;
    kept.push_back({request.templateFile, u"die Vorlage der Prüfgerätedatenbanken"});
    RefuseProtected(request.target, kept);

    // Both kinds of export build their file in a work file beside the file
    // it becomes and rename it into place when all is written: a new file
    // from the template, an existing one from a copy of it, so that the
    // user's file stays as it was until the rename.
    fs::path target = request.target;
    std::optional<plat::FileIdentity> replaces = request.replaces;
    std::optional<CHeldDatabase> held;
    CWorkFile work;
    if (newFile) {
        std::string why;
        const plat::FileKind there = plat::LookAtFile(target, false, &why);
        if (there == plat::FileKind::Other) {
            // Only a regular file (or a link) under the name is replaced.
            std::error_code ec;
            if (!fs::is_symlink(target, ec))
                Refuse(u"Unter dem Namen " + Shown(target) + u" steht keine Datei; sie wird nicht ersetzt.");
            // A link that points nowhere is no file the user agreed to
            // replace, and the file it names cannot be written in its place.
            if (!fs::exists(target, ec))
                Refuse(u"Unter dem Namen " + Shown(target) + u" steht eine Verknüpfung auf " +
                       Shown(fs::read_symlink(target, ec)) +
                       u", die es nicht gibt; die Verknüpfung wird nicht ersetzt und nichts geschrieben.");
        }
        if (LogBeside(target))
            Refuse(u"Neben " + Shown(target) +
                   u" liegt das Protokoll einer Datenbank, das in die neue Datei übernommen würde; die Datei ist in "
                   u"Gebrauch oder wurde nicht sauber geschlossen.");
        plat::OpenedFile source = plat::OpenRegularFile(request.templateFile, O_RDONLY, true);
        if (source.kind != plat::FileKind::Regular)
            Refuse(u"Die Vorlage " + Shown(request.templateFile) + u" konnte nicht kopiert werden: " +
                   plat::ToUtf16(source.Why(request.templateFile)));
        const fs::path folder = FolderOf(target);
        RemoveStaleWorkFiles(folder);
        work = CreateWorkFile(folder);
        FillWorkFile(
            work,
            [&](int to) {
                bool failedRead = false;
                return plat::CopyContents(source.handle.Get(), to, failedRead);
            },
            u"Die Vorlage " + Shown(request.templateFile), nullptr);
    } else {
        plat::OpenedFile existing = plat::OpenRegularFile(target, O_RDONLY, true);
        if (existing.kind == plat::FileKind::Missing)
            Refuse(u"Die Datenbank-Datei " + Shown(target) + u" wurde nicht gefunden.");
        if (existing.kind != plat::FileKind::Regular)
            Refuse(u"Die Datenbank-Datei " + Shown(target) + u" ist keine gewöhnliche Datei: " +
                   plat::ToUtf16(existing.Why(target)));
        // A link stays a link: the file it names is the one replaced, in
        // its own folder, where SQLite keeps its companions too.
        std::error_code ec;
        const fs::path resolved = fs::canonical(target, ec);
        if (!ec) target = resolved;
        struct stat st {};
        plat::FileIdentity identity;
        if (::fstat(existing.handle.Get(), &st) != 0 || !plat::IdentityOf(existing.handle.Get(), identity))
            Refuse(u"Die Datenbank-Datei " + Shown(target) + u" kann nicht geprüft werden: " +
                   plat::ToUtf16(std::strerror(errno)));
        replaces = identity;
        existing.handle.Close();  // before the locks: closing it later would give them back
        // The file alone must be the whole database: a journal or a log
        // beside it belongs to it and would be lost by (or played into) the
        // copy that replaces it. An empty log nobody uses goes.
        const std::u16string inUse = u"; die Datei ist in Gebrauch oder wurde nicht sauber geschlossen. Bitte "
                                     u"öffnen und schließen Sie sie mit dem Prüfgerät oder SQLite, bevor Sie "
                                     u"exportieren; der Export schreibt nichts.";
        if (LogBeside(target)) Refuse(u"Neben " + Shown(target) + u" liegt ein Protokoll der Datenbank" + inUse);
        const fs::path folder = FolderOf(target);
        RemoveStaleWorkFiles(folder);
        held.emplace(target, options.busyTimeoutMs);
        // A writer that came between the look and the lock.
        if (CheckCompanions(target)) Refuse(u"Neben " + Shown(target) + u" liegt ein Protokoll der Datenbank" + inUse);
        work = CreateWorkFile(folder);
        FillWorkFile(work, [&](int to) { return held->CopyTo(to); }, u"Die Datenbank-Datei " + Shown(target), &st);
    }

    CWriteOutcome outcome;
    CTesterDbWriter writer(options, progress);
    try {
        CheckCompanions(work.path);
        writer.connectDatabase(work.path);
        if (newFile) writer.requireNoRows(u"Die Vorlage " + Shown(request.templateFile));
        const std::size_t items = data.customers.size() + data.manufacturers.size() + data.departments.size() +
                                  data.devices.size() + 50;
        progress.SetMax(static_cast<int>(std::min<std::size_t>(items, INT32_MAX)));
        writer.beginTransaction();
        writer.exportCustomers(data.customers, data.devices);
        writer.exportManufacturers(data.manufacturers);
        writer.exportDepartments(data.departments);
        writer.exportDevices(data.devices);
        writer.commit();
        writer.disconnect();
        PutInPlace(work, target, replaces, held ? &*held : nullptr);
    } catch (...) {
        writer.rollback();
        writer.disconnect();
        RemoveWorkFile(work.path, work.handle.Get());
        throw;
    }
    outcome.written = request.target;
    outcome.mergedDevices = writer.mergedDevices();
    return outcome;
}

CWriteOutcome writeTesterFile(const fs::path& target, EExportTarget mode, const fs::path& templateFile,
                              CExportData data, const CExportWriteOptions& options, CExportProgress& progress) {
    CWriteRequest request;
    request.target = target;
    request.mode = mode;
    request.templateFile = templateFile;
    plat::FileIdentity there;
    if (plat::IdentityOf(target, false, there)) request.replaces = there;
    return writeTesterFile(request, std::move(data), options, progress);
}

}  // namespace QX_Quavistar480_RCD_OXL
