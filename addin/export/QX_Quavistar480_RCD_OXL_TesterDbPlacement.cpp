// One whole write of a tester file: the run's own work file beside a new
// target (created exclusively, locked while the run lives, put in place only
// when the name is still free or still the file the user agreed to replace),
// the companion files SQLite opens by name looked at before it opens them,
// protected files refused, and the left-overs of killed runs removed. The
// rows themselves are written by CTesterDbWriter (…TesterDbWriter.cpp).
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
#include <set>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <variant>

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

// The work file of this run: created exclusively under a fresh name, locked
// for as long as the run holds it, and given the template's content.
struct CWorkFile {
    fs::path path;
    plat::FileHandle handle;
    // Removed with its journal when a signal ends the run.
    plat::WorkFileOnSignal onSignal;
};

CWorkFile CreateWorkFile(const fs::path& folder, const fs::path& templateFile) {
    plat::OpenedFile source = plat::OpenRegularFile(templateFile, O_RDONLY, true);
    if (source.kind != plat::FileKind::Regular)
        Refuse(u"Die Vorlage " + Shown(templateFile) + u" konnte nicht kopiert werden: " +
               plat::ToUtf16(source.Why(templateFile)));
    CWorkFile work;
    for (int attempt = 0; attempt < 20 && !work.handle; ++attempt) {
        std::string name = (folder / kWorkFilePrefix).string() + "XXXXXX";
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
    const mode_t mask = ::umask(0);
    ::umask(mask);
    bool failedRead = false;
    const int error = ::fchmod(work.handle.Get(), 0666 & ~mask) != 0
                          ? errno
                          : plat::CopyContents(source.handle.Get(), work.handle.Get(), failedRead);
    if (error != 0) {
        RemoveWorkFile(work.path, work.handle.Get());
        Refuse(u"Die Vorlage " + Shown(templateFile) + u" konnte nicht nach " + Shown(work.path) +
               u" kopiert werden: " + plat::ToUtf16(std::strerror(error)));
    }
    return work;
}

// Puts the committed work file under the target's name. The last step of
// every export into a folder runs under a lock of that folder, so that of two
// runs for one new name one places its file and the other one fails instead
// of replacing it unasked.
void PutInPlace(const CWorkFile& work, const fs::path& target, const std::optional<plat::FileIdentity>& replaces) {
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

    plat::FileIdentity now;
    const bool exists = plat::IdentityOf(target, false, now);
    if (exists && !(replaces && now == *replaces))
        Refuse(u"Die Datei " + Shown(target) +
               (replaces ? u" wurde während des Exports durch eine andere ersetzt"
                         : u" wurde während des Exports von einem anderen Programm angelegt") +
               u"; sie bleibt, wie sie ist, und dieser Export wird verworfen.");
    // A journal beside the name would be taken for this file's own and played into it.
    if (LogBeside(target))
        Refuse(u"Neben " + Shown(target) +
               u" liegt das Protokoll einer anderen Datenbank, das in die neue Datei übernommen würde; die Datei "
               u"ist in Gebrauch oder wurde nicht sauber geschlossen.");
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
    plat::FileIdentity mine, placed;
    if (!plat::IdentityOf(work.handle.Get(), mine) || !plat::IdentityOf(target, false, placed) || !(mine == placed))
        Refuse(u"Die Datei " + Shown(target) + u" ist nicht die Datei dieses Exports.");
}

}  // namespace

CWriteOutcome writeTesterFile(const CWriteRequest& request, CExportData data, const CExportWriteOptions& options,
                              CExportProgress& progress) {
    const bool newFile = request.mode == EExportTarget::NewFile;
    const fs::path& target = request.target;
    std::vector<CProtectedFile> kept = request.protectedFiles;
    kept.push_back({request.templateFile, u"die Vorlage der Prüfgerätedatenbanken"});
    RefuseProtected(target, kept);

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
        const fs::path folder = FolderOf(target);
        RemoveStaleWorkFiles(folder);
        work = CreateWorkFile(folder, request.templateFile);
    } else {
        plat::OpenedFile existing = plat::OpenRegularFile(target, O_RDONLY, true);
        if (existing.kind == plat::FileKind::Missing)
            Refuse(u"Die Datenbank-Datei " + Shown(target) + u" wurde nicht gefunden.");
        if (existing.kind != plat::FileKind::Regular)
            Refuse(u"Die Datenbank-Datei " + Shown(target) + u" ist keine gewöhnliche Datei: " +
                   plat::ToUtf16(existing.Why(target)));
        // SQLite keeps the companions beside the file that a link names.
        std::error_code ec;
        const fs::path resolved = fs::canonical(target, ec);
        CheckCompanions(ec ? target : resolved);
    }

    CWriteOutcome outcome;
    CTesterDbWriter writer(options, progress);
    try {
        if (newFile) {
            CheckCompanions(work.path);
            writer.connectDatabase(work.path);
            writer.requireNoRows(u"Die Vorlage " + Shown(request.templateFile));
        } else {
            writer.connectDatabase(target);
        }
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
        if (newFile) PutInPlace(work, target, request.replaces);
    } catch (...) {
        writer.rollback();
        writer.disconnect();
        if (newFile) RemoveWorkFile(work.path, work.handle.Get());
        throw;
    }
    outcome.written = target;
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
