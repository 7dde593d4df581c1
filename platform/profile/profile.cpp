#include "profile/profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <unordered_set>

#include "files/files.h"
#include "files/workfiles.h"
#include "lasterror/lasterror.h"
#include "text/utf.h"
#include "vcl/sysutils.h"

namespace plat {
namespace {

// Guards the profile folder's name and the list of files not saved; the
// files themselves are guarded by their write lock (CWriteLock).
std::mutex& Lock() {
    static std::mutex m;
    return m;
}

std::u16string& FolderOverride() {
    static std::u16string folder;
    return folder;
}

std::string& KeptWithin() {
    static std::string folder;
    return folder;
}

std::string KeptWithinName() {
    const std::lock_guard<std::mutex> guard(Lock());
    return KeptWithin();
}

constexpr auto Fold = FoldCase;

// Why the calling thread's last write of a file failed, naming the file.
thread_local std::string tFailure;

// The last error for a failed system call on the way to the file.
void SetLastErrorFrom(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR: SetLastError(ERROR_PATH_NOT_FOUND); break;
        case EACCES:
        case EPERM:
        case EROFS:
        case ELOOP: SetLastError(ERROR_ACCESS_DENIED); break;
        default: SetLastError(ERROR_WRITE_FAULT); break;
    }
}

// A failed write: the last error and why, in words; false.
bool Fail(uint32_t lastError, std::string why) {
    SetLastError(lastError);
    tFailure = std::move(why);
    return false;
}

// A system call that failed with `error` on the way: "<what>: <the system's text>".
bool FailFrom(int error, const std::string& what) {
    SetLastErrorFrom(error);
    tFailure = what + ": " + ErrnoText(error);
    return false;
}

// "<name> is not a regular file: it is a FIFO (named pipe)", or empty when
// the type bits are those of a regular file.
std::string NotRegular(const std::string& name, unsigned mode) {
    if (S_ISREG(mode)) return {};
    const std::string what = FileTypeText(mode);
    return name + " is not a regular file: it is " + (what.empty() ? "of an unknown type" : what);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimNarrow(std::string_view s) {
    while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// One ini file as lines of UTF-8 bytes; untouched lines are written back as
// they were read.
struct IniText {
    bool exists = false;
    std::string bom;
    std::vector<std::string> lines;  // without line ends
    std::string eol = "\r\n";
    bool finalEol = true;
};

// Reads the file whole into `t`; false when it is there but cannot be read,
// with errno set and `why` (when given) saying so under the name `shown`. A
// missing file is an empty one that does not exist. What is not a regular
// file (a FIFO, a device, a folder, a socket) is never opened blocking nor
// read: it cannot be read.
bool Read(const std::string& path, IniText& t, std::string* why = nullptr, const std::string& shown = {}) {
    const std::string& name = shown.empty() ? path : shown;
    OpenedFile opened = OpenRegularFile(path, O_RDONLY, true);
    if (opened.kind == FileKind::Missing) return true;
    if (opened.kind == FileKind::Other) {
        if (why) *why = NotRegular(name, opened.mode);
        errno = EINVAL;
        return false;
    }
    if (opened.kind == FileKind::Unusable) {
        if (why) *why = name + " cannot be read: " + ErrnoText(opened.error);
        errno = opened.error;
        return false;
    }
    std::string all;
    if (const int error = ReadAllFrom(opened.handle.Get(), all)) {
        if (why) *why = name + " cannot be read: " + ErrnoText(error);
        errno = error;
        return false;
    }
    opened.handle.Close();
    t.exists = true;
    if (all.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        t.bom = all.substr(0, 3);
        all.erase(0, 3);
    }
    size_t crlf = all.find("\r\n"), lf = all.find('\n');
    if (lf != std::string::npos && (crlf == std::string::npos || crlf > lf)) t.eol = "\n";
    size_t pos = 0;
    while (pos < all.size()) {
        size_t end = all.find('\n', pos);
        if (end == std::string::npos) {
            t.lines.push_back(all.substr(pos));
            t.finalEol = false;
            break;
        }
        std::string line = all.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        t.lines.push_back(std::move(line));
        pos = end + 1;
    }
    return true;
}

void RemoveKilledWritersLeftOvers(const std::string& named);

// The file as the reads see it: one that cannot be read counts as missing.
// What a killed writer left beside it goes first (see
// RemoveKilledWritersLeftOvers), so that every command that reads the
// settings clears it.
IniText Load(const std::string& path) {
    RemoveKilledWritersLeftOvers(path);
    IniText t;
    if (!Read(path, t)) return IniText{};
    return t;
}

std::string Text(const IniText& t) {
    std::string out = t.bom;
    for (size_t i = 0; i < t.lines.size(); ++i) {
        out += t.lines[i];
        if (i + 1 < t.lines.size() || t.finalEol) out += t.eol;
    }
    return out;
}

// A section header: the trimmed name, else nothing.
std::optional<std::u16string> SectionOf(const std::string& line) {
    std::string_view s = TrimNarrow(line);
    if (s.empty() || s.front() != '[') return std::nullopt;
    size_t close = s.find(']');
    std::string_view name = close == std::string_view::npos ? s.substr(1) : s.substr(1, close - 1);
    return ProfileTrim(ToUtf16(name));
}

// A key line: the trimmed key and the trimmed value, else nothing.
std::optional<std::pair<std::u16string, std::u16string>> KeyOf(const std::string& line) {
    std::string_view s = TrimNarrow(line);
    if (s.empty() || s.front() == ';' || s.front() == '[') return std::nullopt;
    size_t eq = s.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::u16string key = ProfileTrim(ToUtf16(s.substr(0, eq)));
    if (key.empty()) return std::nullopt;
    return std::make_pair(std::move(key), ProfileTrim(ToUtf16(s.substr(eq + 1))));
}

// Line range [begin, end) of the first section of that name (begin is the
// header); nothing when there is none.
std::optional<std::pair<size_t, size_t>> FindSection(const IniText& t, std::u16string_view section) {
    for (size_t i = 0; i < t.lines.size(); ++i) {
        auto name = SectionOf(t.lines[i]);
        if (!name || !ProfileNamesEqual(*name, section)) continue;
        size_t end = i + 1;
        while (end < t.lines.size() && !SectionOf(t.lines[end])) ++end;
        return std::make_pair(i, end);
    }
    return std::nullopt;
}

// As the Windows function reads a value: one enclosed in double or single
// quotation marks without them, so that a value can keep blanks at its start
// or end.
std::u16string Unquoted(std::u16string value) {
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

std::optional<size_t> FindKey(const IniText& t, std::pair<size_t, size_t> range, std::u16string_view key) {
    for (size_t i = range.first + 1; i < range.second; ++i) {
        auto kv = KeyOf(t.lines[i]);
        if (kv && ProfileNamesEqual(kv->first, key)) return i;
    }
    return std::nullopt;
}

std::string ParentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Whether a file of this mode allows no writing by its bits (checked by the
// bits, not by access(), so that it holds for root too).
bool ReadOnlyBits(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// Whether a read-only file of this status is written all the same by a
// write that asks for it: only where this process could make it writable
// itself (its owner, or root).
bool MayMakeWritable(const struct stat& st, ProfileReadOnly readOnly) {
    return readOnly == ProfileReadOnly::WrittenWritable && (::geteuid() == 0 || ::geteuid() == st.st_uid);
}

// Whether the file (`path`, no symbolic link; `shown` its name in messages)
// may be written: a regular file with a write bit in its mode (or, asked so,
// a read-only one that this process may make writable), or nothing in a
// folder that is there. Anything else under the name (a FIFO, a device, a
// socket, a folder) is never opened nor replaced. Sets the failure when not.
bool CheckWritable(const std::string& path, const std::string& shown, ProfileReadOnly readOnly) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return Fail(ERROR_ACCESS_DENIED, NotRegular(shown, st.st_mode));
        if (ReadOnlyBits(st.st_mode) && !MayMakeWritable(st, readOnly)) {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
            return Fail(ERROR_ACCESS_DENIED, shown + " is read-only (mode " + mode + ")");
        }
        return true;
    }
    if (errno != ENOENT) return FailFrom(errno, shown + " cannot be looked at");
    const std::string folder = ParentOf(path);
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0) return FailFrom(errno, "the folder " + folder + " of " + shown);
    if (!S_ISDIR(dir.st_mode)) return Fail(ERROR_PATH_NOT_FOUND, "the folder " + folder + " of " + shown + " is not a folder");
    return true;
}

// The file that a write changes: a symbolic link is followed to the file it
// names (present or not), so that the link stays a link and its file is
// replaced in that file's own folder. Nothing for a loop of links.
std::optional<std::string> FollowLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::error_code ec;
        const std::filesystem::path to = std::filesystem::read_symlink(path, ec);
        if (ec) return path;
        path = to.is_absolute() ? to.string() : (std::filesystem::path(ParentOf(path)) / to).string();
    }
    return std::nullopt;
}

// The folder, its links resolved as far as it exists.
std::filesystem::path Resolved(const std::string& path) {
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
    return ec ? std::filesystem::path(path).lexically_normal() : resolved;
}

bool Beneath(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const auto [end, rest] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return end == folder.end();
}

// Whether the link `named`, which leads to `target`, takes a write out of
// the folder that writes are kept within.
bool LeadsOut(const std::string& named, const std::string& target) {
    const std::string folder = KeptWithinName();
    if (folder.empty() || named == target) return false;
    const std::filesystem::path root = Resolved(folder);
    return Beneath(Resolved(ParentOf(named)), root) && !Beneath(Resolved(target), root);
}

// As FollowLinks, with the failure set for a loop of links.
std::optional<std::string> LinkTarget(const std::string& path) {
    std::optional<std::string> target = FollowLinks(path);
    if (!target) Fail(ERROR_ACCESS_DENIED, path + " is a loop of symbolic links: " + ErrnoText(ELOOP));
    return target;
}

// A write of `named` (whose links lead to `path`) that stays within the
// folder that writes are kept within; else false with the failure set.
bool KeptWithinFolder(const std::string& named, const std::string& path) {
    if (!LeadsOut(named, path)) return true;
    return Fail(ERROR_ACCESS_DENIED, named + " is a symbolic link to " + path + ", which lies outside " +
                                         KeptWithinName() + ": nothing is written through it");
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The prefix of the names of the new files that replace `path`: hidden, in
// its folder, so that the rename stays within one file system.
std::string WorkPrefix(const std::string& path) { return "." + NameOf(path) + ".new-"; }

// The lock that every process (and every thread) writing the file takes: an
// exclusive advisory lock on "<file>.lock" beside it, held for the whole
// read, change and replace. The lock file is made when missing and never
// truncated or removed: a process may be waiting on it, and a new file under
// the name would let a third process in beside the one holding the old one.
// Readers take no lock: they read the old file or the renamed new one.
class CWriteLock {
public:
    explicit CWriteLock(const std::string& path) {
        const std::string name = path + ".lock";
        // Only a regular file (or none, then made) is the lock: anything
        // else under its name (a FIFO, a device, a folder, a symbolic link)
        // is looked at, never opened, and refused. The open does not wait
        // either (a FIFO put there after the look) and is judged by what it
        // opened.
        struct stat st {};
        if (::lstat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            Fail(ERROR_ACCESS_DENIED, NotRegular("the lock file " + name, st.st_mode));
            return;
        }
        // Opened for reading (a lock needs no more), not following a link.
        fd_ = ::open(name.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666);
        if (fd_ < 0) {
            FailFrom(errno, "the lock file " + name + " cannot be made or opened");
            return;
        }
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            Fail(ERROR_ACCESS_DENIED, NotRegular("the lock file " + name, st.st_mode));
            Release();
            return;
        }
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            FailFrom(errno, "the lock file " + name + " cannot be locked");
            Release();
            return;
        }
    }
    ~CWriteLock() {
        if (fd_ >= 0) ::close(fd_);  // gives the lock back
    }
    CWriteLock(const CWriteLock&) = delete;
    CWriteLock& operator=(const CWriteLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    void Release() {
        ::close(fd_);
        fd_ = -1;
    }

    int fd_ = -1;
};

// Removes the new files that a writer killed before its rename left beside
// the file. Called under the write lock: no other writer of the file is at
// work (a writer makes its new file only under the lock, and it is gone,
// renamed or removed, before the writer lets the lock go), so every such
// file is a left-over.
void RemoveLeftOvers(const std::string& path) {
    const std::string folder = ParentOf(path), prefix = WorkPrefix(path);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;  // the new file cannot be made there either, and says so
    while (const dirent* entry = ::readdir(dir)) {
        if (std::string_view(entry->d_name).substr(0, prefix.size()) == prefix)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);  // one that stays is removed by a later write
    }
    ::closedir(dir);
}

// What a reader does about the new files of killed writers (`named`: the
// file as the reader names it, a link followed as a write follows it): when
// no writer is at work on the file now (its write lock, taken without
// waiting, is free), they are removed; a new file that a living writer holds
// is never touched, as that writer holds the lock. A lock file that is
// missing (no writer ever made one) or no regular file is neither made nor
// opened, and the reader goes on.
void RemoveKilledWritersLeftOvers(const std::string& named) {
    const std::optional<std::string> path = FollowLinks(named);
    if (!path || LeadsOut(named, *path)) return;
    const std::string name = *path + ".lock";
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    OpenedFile lock = OpenRegularFile(name, O_RDONLY, false);
    if (lock.kind != FileKind::Regular || ::flock(lock.handle.Get(), LOCK_EX | LOCK_NB) != 0) return;
    RemoveLeftOvers(*path);
}

// Puts `content` in place of the file whole: a new file beside it, written,
// synced and given the old file's mode (and owner, where that may be given),
// renamed over the file, the folder synced so that the rename lasts too. Any
// reader at any moment sees the old file or the new one; on failure the
// file stays as it was and the failure is set (`shown`: the file's name in it).
// The new file is one of the run's work files (workfiles.h): a terminating
// signal that ends the run before the rename takes it away. `mode`: the
// mode the new file gets when it replaces a file (`old`).
bool ReplaceWhole(const std::string& path, const std::string& shown, const std::string& content,
                  const struct stat* old, mode_t mode) {
    static std::atomic<unsigned> counter{0};
    const std::string folder = ParentOf(path);
    std::string work;
    FileHandle file;
    WorkFileOnSignal onSignal;
    {
        // A signal between the making of the new file and its registration
        // would leave it behind.
        const SignalsHeldBack untilRegistered;
        while (!file) {
            work = folder + "/" + WorkPrefix(path) + std::to_string(::getpid()) + "-" + std::to_string(counter++);
            // Made as the file would be (0666 less the umask) when it is new.
            file = FileHandle(::open(work.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
            if (!file && errno != EEXIST) return FailFrom(errno, "no new file can be made in the folder " + folder);
        }
        onSignal = WorkFileOnSignal(work, file.Get());
    }
    const int fd = file.Get();
    // Each step says what failed: the writing (a full disk, the file-size
    // limit), the new file's mode or owner, the sync, the rename.
    const char* step = "writing";
    int failure = WriteAll(fd, content);
    if (!failure && old) {
        step = "giving its mode to";
        if (::fchmod(fd, mode & 07777) != 0) failure = errno;
        // Another user's file stays theirs where this process may give it
        // (root); else it becomes this user's, as any file saved anew does.
        if (!failure && (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) &&
            ::fchown(fd, old->st_uid, old->st_gid) != 0 && errno != EPERM) {
            step = "giving its owner to";
            failure = errno;
        }
    }
    if (!failure && ::fsync(fd) != 0) {
        step = "syncing";
        failure = errno;
    }
    if (!failure && ::rename(work.c_str(), path.c_str()) != 0) {
        step = "renaming into place";
        failure = errno;
    }
    if (failure) ::unlink(work.c_str());
    // Held open until here, so that a signal's handler knows the new file as
    // this run's own until its name is gone.
    onSignal.Release();
    (void)file.Close();  // the contents were synced before the rename: a close cannot lose them
    if (failure) return FailFrom(failure, std::string(step) + " the new " + shown + " failed");
    if (const int failed = SyncFolder(folder)) return FailFrom(failed, "syncing the folder " + folder + " failed");
    return true;
}

// Makes one change to the file as it is on disk at this moment, under the
// write lock: reads it, lets `change` edit it, and replaces it whole when its
// text changed. False with the last error set when it cannot be written.
bool Change(const std::u16string& file, const std::function<void(IniText&)>& change,
            ProfileReadOnly readOnly = ProfileReadOnly::Refused) {
    tFailure.clear();
    const std::string named = ProfileFilePath(file);
    const std::optional<std::string> path = LinkTarget(named);
    if (!path) return false;
    // The file as messages name it: the name given, and where a link leads.
    const std::string shown = *path == named ? named : named + " (a symbolic link to " + *path + ")";
    if (!CheckWritable(*path, shown, readOnly) || !KeptWithinFolder(named, *path)) return false;
    {
        // A change that the file holds already is done without the lock
        // (the file was read whole, old or new).
        IniText now;
        if (Read(*path, now)) {
            const std::string text = Text(now);
            change(now);
            if (Text(now) == text) {
                SetLastError(ERROR_SUCCESS);
                return true;
            }
        }
    }
    CWriteLock lock(*path);
    if (!lock.Held()) return false;
    // Checked again under the lock: another process may have changed it.
    if (!CheckWritable(*path, shown, readOnly)) return false;
    IniText t;
    if (std::string why; !Read(*path, t, &why, shown)) {
        SetLastErrorFrom(errno);  // a file that cannot be read is never overwritten
        tFailure = why;
        return false;
    }
    const std::string before = Text(t);
    change(t);
    const std::string after = Text(t);
    if (after == before) {  // nothing to write (a missing file stays missing)
        SetLastError(ERROR_SUCCESS);
        return true;
    }
    struct stat old {};
    const bool hasOld = t.exists && ::stat(path->c_str(), &old) == 0;
    // A read-only file written all the same is replaced by a writable one;
    // its own mode is never changed, so that a write that fails leaves it
    // as it was.
    mode_t mode = old.st_mode;
    if (hasOld && ReadOnlyBits(mode) && MayMakeWritable(old, readOnly)) mode |= S_IWUSR;
    RemoveLeftOvers(*path);
    if (!ReplaceWhole(*path, shown, after, hasOld ? &old : nullptr, mode)) return false;
    SetLastError(ERROR_SUCCESS);
    return true;
}

// Writes one key into the lines: replaced in place, appended to its
// section, or appended with a new section at the end.
void Put(IniText& t, std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    std::string line = ToUtf8(ProfileTrim(key)) + "=" + ToUtf8(value);
    auto range = FindSection(t, section);
    if (!range) {
        t.lines.push_back("[" + ToUtf8(ProfileTrim(section)) + "]");
        t.lines.push_back(line);
        t.finalEol = true;
    } else if (auto at = FindKey(t, *range, key)) {
        t.lines[*at] = line;
    } else {
        // After the section's last non-empty line, so that a blank line
        // before the next section stays where it is.
        size_t insert = range->second;
        while (insert > range->first + 1 && TrimNarrow(t.lines[insert - 1]).empty()) --insert;
        t.lines.insert(t.lines.begin() + insert, line);
        if (insert == t.lines.size() - 1) t.finalEol = true;
    }
}

}  // namespace

std::u16string ProfileFolder() {
    std::lock_guard g(Lock());
    if (!FolderOverride().empty()) return FolderOverride();
    std::string base;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) base = x;
    else if (const char* h = std::getenv("HOME"); h && *h) base = std::string(h) + "/.config";
    else base = "/tmp";
    return ToUtf16(base + "/addin-profile/");
}

void SetProfileFolder(const std::u16string& folder) {
    std::lock_guard g(Lock());
    FolderOverride() = folder;
    if (!folder.empty() && folder.back() != u'/' && folder.back() != u'\\') FolderOverride() += u'/';
}

std::u16string DefaultProfileFile() { return ProfileFolder() + u"win.ini"; }

void ProfileKeepWithin(const std::u16string& folder) {
    const std::lock_guard<std::mutex> guard(Lock());
    KeptWithin() = ToUtf8(folder);
}

std::string ProfileFilePath(const std::u16string& file) {
    std::u16string name = file;
    for (auto& c : name)
        if (c == u'\\') c = u'/';
    if (name.find(u'/') == std::u16string::npos) name = ProfileFolder() + name;
    return ToUtf8(name);
}

std::u16string ProfileTrim(std::u16string_view text) { return std::u16string(vcl::TrimBlanks(text)); }

bool ProfileNamesEqual(std::u16string_view a, std::u16string_view b) {
    std::u16string ta = ProfileTrim(a), tb = ProfileTrim(b);
    if (ta.size() != tb.size()) return false;
    for (size_t i = 0; i < ta.size(); ++i)
        if (Fold(ta[i]) != Fold(tb[i])) return false;
    return true;
}

std::u16string ProfileNameKey(std::u16string_view name) {
    std::u16string key = ProfileTrim(name);
    for (char16_t& c : key) c = Fold(c);
    return key;
}

std::optional<std::u16string> ProfileGetString(const std::u16string& file, std::u16string_view section,
                                               std::u16string_view key) {
    IniText t = Load(ProfileFilePath(file));
    auto range = FindSection(t, section);
    if (!range) return std::nullopt;
    auto line = FindKey(t, *range, key);
    if (!line) return std::nullopt;
    return Unquoted(KeyOf(t.lines[*line])->second);
}

int32_t ProfileGetInt(const std::u16string& file, std::u16string_view section, std::u16string_view key,
                      int32_t defaultValue) {
    auto value = ProfileGetString(file, section, key);
    if (!value) return defaultValue;
    std::string s = ToUtf8(*value);
    const char* p = s.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    uint32_t n = 0;
    for (;; ++p) {
        int digit;
        if (*p >= '0' && *p <= '9') digit = *p - '0';
        else if (base == 16 && *p >= 'a' && *p <= 'f') digit = *p - 'a' + 10;
        else if (base == 16 && *p >= 'A' && *p <= 'F') digit = *p - 'A' + 10;
        else break;
        n = n * base + digit;  // wraps like the Windows function, no overflow check
    }
    return static_cast<int32_t>(negative ? 0u - n : n);
}

std::vector<std::u16string> ProfileSectionNames(const std::u16string& file) {
    IniText t = Load(ProfileFilePath(file));
    std::vector<std::u16string> names;
    for (const auto& line : t.lines) {
        auto name = SectionOf(line);
        if (!name) continue;
        bool seen = false;
        for (const auto& n : names) seen = seen || ProfileNamesEqual(n, *name);
        if (!seen) names.push_back(*name);
    }
    return names;
}

std::vector<std::u16string> ProfileKeyNames(const std::u16string& file, std::u16string_view section) {
    std::vector<std::u16string> names;
    for (auto& [key, value] : ProfileSectionValues(file, section)) names.push_back(std::move(key));
    return names;
}

std::vector<std::pair<std::u16string, std::u16string>> ProfileSectionValues(const std::u16string& file,
                                                                           std::u16string_view section) {
    IniText t = Load(ProfileFilePath(file));
    std::vector<std::pair<std::u16string, std::u16string>> values;
    auto range = FindSection(t, section);
    if (!range) return values;
    std::unordered_set<std::u16string> seen;  // the first line of a key counts
    for (size_t i = range->first + 1; i < range->second; ++i) {
        auto kv = KeyOf(t.lines[i]);
        if (kv && seen.insert(ProfileNameKey(kv->first)).second)
            values.emplace_back(std::move(kv->first), Unquoted(std::move(kv->second)));
    }
    return values;
}

std::u16string ProfileWriteRefusal(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    const auto breaks = [](std::u16string_view text) { return text.find_first_of(u"\r\n") != text.npos; };
    const char16_t* what = breaks(value) ? u"Der Wert" : breaks(key) ? u"Der Schl\u00fcssel" : breaks(section) ? u"Der Abschnitt" : nullptr;
    if (!what) return {};
    return std::u16string(what) + u" von \"" + std::u16string(key) + u"\" in [" + std::u16string(section) +
           u"] enth\u00e4lt einen Zeilenumbruch; eine Ini-Datei kann ihn nicht speichern.";
}

bool ProfileWriteString(const std::u16string& file, std::u16string_view section, std::u16string_view key,
                        std::u16string_view value) {
    return ProfileWriteStrings(file, {{std::u16string(section), std::u16string(key), std::u16string(value)}});
}

bool ProfileWriteStrings(const std::u16string& file, const std::vector<ProfileValue>& values,
                         ProfileReadOnly readOnly) {
    for (const ProfileValue& v : values) {
        if (ProfileTrim(v.section).empty() || ProfileTrim(v.key).empty())
            return Fail(ERROR_INVALID_PARAMETER, "an empty section or key name cannot be written");
        if (const std::u16string refusal = ProfileWriteRefusal(v.section, v.key, v.value); !refusal.empty())
            return Fail(ERROR_INVALID_DATA, ToUtf8(refusal));
    }
    return Change(file, [&](IniText& t) {
        for (const ProfileValue& v : values) {
            if (v.onlyIfMissing)
                if (auto range = FindSection(t, v.section); range && FindKey(t, *range, v.key)) continue;
            Put(t, v.section, v.key, v.value);
        }
    }, readOnly);
}

bool ProfileDeleteKey(const std::u16string& file, std::u16string_view section, std::u16string_view key) {
    return Change(file, [&](IniText& t) {
        auto range = FindSection(t, section);
        if (!range) return;
        if (auto at = FindKey(t, *range, key)) t.lines.erase(t.lines.begin() + *at);
    });
}

bool ProfileDeleteSection(const std::u16string& file, std::u16string_view section) {
    return Change(file, [&](IniText& t) {
        if (auto range = FindSection(t, section))
            t.lines.erase(t.lines.begin() + range->first, t.lines.begin() + range->second);
    });
}

void ProfileRemoveLeftOvers(const std::u16string& file) { RemoveKilledWritersLeftOvers(ProfileFilePath(file)); }

bool ProfileFlush(const std::u16string&) { return true; }

bool ProfileFileExists(const std::u16string& file) {
    struct stat st {};
    return ::stat(ProfileFilePath(file).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::u16string ProfileWriteFailure() { return ToUtf16(tFailure); }

namespace {
// The files not saved, in order, each with why.
std::vector<std::pair<std::u16string, std::u16string>>& NotSaved() {
    static std::vector<std::pair<std::u16string, std::u16string>> files;
    return files;
}
}  // namespace

void NoteProfileNotSaved(const std::u16string& file, const std::u16string& why) {
    std::lock_guard g(Lock());
    NotSaved().emplace_back(file, why);
}

std::vector<std::u16string> ProfilesNotSaved() {
    std::lock_guard g(Lock());
    std::vector<std::u16string> files;
    for (const auto& [file, why] : NotSaved()) files.push_back(file);
    return files;
}

std::u16string ProfileNotSavedWhy(const std::u16string& file) {
    std::lock_guard g(Lock());
    for (auto at = NotSaved().rbegin(); at != NotSaved().rend(); ++at)
        if (at->first == file) return at->second;
    return {};
}

std::optional<bool> ProfileFileIsReadOnly(const std::u16string& file) {
    struct stat st {};
    if (::stat(ProfileFilePath(file).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool ProfileSetReadOnly(const std::u16string& file, bool readOnly) {
    std::string path = ProfileFilePath(file);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    // A device's or a folder's mode is not the settings' to change, nor the
    // mode of a file that also stands under another name or outside the
    // folder that writes are kept within.
    const std::optional<std::string> target = FollowLinks(path);
    if (!S_ISREG(st.st_mode) || st.st_nlink > 1 || !target || LeadsOut(path, *target)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    mode_t mode = st.st_mode & 07777;
    mode = readOnly ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    if (::chmod(path.c_str(), mode) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

}  // namespace plat
