#include "files/files.h"

#include "files/workfiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace plat {

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.Release();
    }
    return *this;
}

std::string ErrnoText(int error) {
    if (error == EFBIG) return std::string(std::strerror(error)) + " (the file-size limit)";
    return std::strerror(error);
}

int FileHandle::Close() {
    if (fd_ < 0) return 0;
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 ? 0 : errno;
}

std::string OpenedFile::Why(const std::filesystem::path& name) const {
    return kind == FileKind::Regular ? std::string() : name.string() + ": " + Reason();
}

std::string OpenedFile::Reason() const {
    switch (kind) {
        case FileKind::Regular: return {};
        case FileKind::Missing: return "does not exist";
        case FileKind::Other:
            if (S_ISREG(mode) && links > 1) return kAnotherNameText;
            if (const std::string what = FileTypeText(mode); !what.empty()) return "is not a regular file: it is " + what;
            return "is not a regular file (a folder, a pipe, a device, a socket or a link)";
        case FileKind::Unusable: break;
    }
    return std::strerror(error);
}

std::string FileTypeText(unsigned mode) {
    switch (mode & S_IFMT) {
        case S_IFREG: return "a regular file";
        case S_IFDIR: return "a folder";
        case S_IFIFO: return "a FIFO (named pipe)";
        case S_IFCHR: return "a character device";
        case S_IFBLK: return "a block device";
        case S_IFSOCK: return "a socket";
        case S_IFLNK: return "a symbolic link";
        default: return {};
    }
}

namespace {

// OpenRegularFile with the mode of a file that O_CREAT makes.
OpenedFile OpenJudged(const std::filesystem::path& file, int flags, bool followLink, unsigned mode) {
    OpenedFile opened;
    const int fd = ::open(file.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (followLink ? 0 : O_NOFOLLOW), mode);
    if (fd < 0) {
        opened.error = errno;
        struct stat st {};
        const bool seen = (followLink ? ::stat(file.c_str(), &st) : ::lstat(file.c_str(), &st)) == 0;
        if (seen) opened.mode = st.st_mode & S_IFMT;
        if (opened.error == ENOENT || opened.error == ENOTDIR || opened.error == ENAMETOOLONG)
            opened.kind = FileKind::Missing;
        else if (opened.error == ELOOP && !followLink)
            opened.kind = FileKind::Other;  // the name is a symbolic link
        else if (opened.error == EISDIR || opened.error == ENXIO)
            opened.kind = FileKind::Other;  // a folder opened for writing, a socket or a pipe without reader
        else if (seen && !S_ISREG(st.st_mode))
            opened.kind = FileKind::Other;
        else
            opened.kind = FileKind::Unusable;
        return opened;
    }
    FileHandle handle(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        opened.error = errno;
        opened.kind = FileKind::Unusable;
        return opened;
    }
    opened.mode = st.st_mode & S_IFMT;
    if (!S_ISREG(st.st_mode)) {
        opened.kind = FileKind::Other;
        return opened;
    }
    // A regular file: reads and writes may wait as usual.
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    opened.kind = FileKind::Regular;
    opened.links = static_cast<unsigned long>(st.st_nlink);
    opened.handle = std::move(handle);
    return opened;
}

}  // namespace

OpenedFile OpenRegularFile(const std::filesystem::path& file, int flags, bool followLink) {
    return OpenJudged(file, flags, followLink, 0);
}

OpenedFile OpenHomeFileForWriting(const std::filesystem::path& file, int flags, unsigned mode) {
    OpenedFile opened = OpenJudged(file, flags & ~O_TRUNC, false, mode);
    if (opened.kind != FileKind::Regular) return opened;
    if (opened.links > 1) {
        // Another name of the file (a hard link), which a write would change too.
        opened.kind = FileKind::Other;
        opened.handle = FileHandle();
        return opened;
    }
    if ((flags & O_TRUNC) && ::ftruncate(opened.handle.Get(), 0) != 0) {
        opened.error = errno;
        opened.kind = FileKind::Unusable;
        opened.handle = FileHandle();
    }
    return opened;
}

bool HasAnotherName(const std::filesystem::path& file) {
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1;
}

FileKind LookAtFile(const std::filesystem::path& file, bool followLink, std::string* why) {
    OpenedFile opened = OpenRegularFile(file, O_RDONLY, followLink);
    if (opened.kind == FileKind::Unusable && opened.error == EACCES) {
        // No permission to read: its kind still tells whether it is a file.
        struct stat st {};
        if ((followLink ? ::stat(file.c_str(), &st) : ::lstat(file.c_str(), &st)) == 0)
            opened.kind = S_ISREG(st.st_mode) ? FileKind::Regular : FileKind::Other;
    }
    if (why) *why = opened.kind == FileKind::Regular ? std::string() : opened.Why(file);
    return opened.kind;
}

namespace {

std::string KindOf(mode_t mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "no regular file";
}

}  // namespace

std::string NotRegularKind(const std::filesystem::path& file, bool followLink) {
    struct stat st {};
    if (followLink) return ::stat(file.c_str(), &st) == 0 ? KindOf(st.st_mode) : std::string();
    if (::lstat(file.c_str(), &st) != 0) return {};
    if (!S_ISLNK(st.st_mode)) return KindOf(st.st_mode);
    if (::stat(file.c_str(), &st) == 0) {
        const std::string target = KindOf(st.st_mode);
        return "a symbolic link to " + (target.empty() ? std::string("a file") : target);
    }
    return errno == ELOOP ? "a loop of symbolic links" : "a symbolic link that leads nowhere";
}

int CopyContents(int from, int to, bool& failedRead) {
    // The kernel copies between the files where it can, without taking the
    // bytes through this process. What it does not do (files it does not
    // copy between, or a fault) the loop below does from where it stopped;
    // a fault then shows there again, as a failed read or write.
    for (;;) {
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, std::size_t{1} << 30, 0);
        if (n > 0 || (n < 0 && errno == EINTR)) continue;
        break;
    }
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failedRead = true;
            return errno;
        }
        if (n == 0) return 0;
        if (const int error = WriteAll(to, std::string_view(buffer.data(), static_cast<std::size_t>(n)))) {
            failedRead = false;
            return error;
        }
    }
}

std::string CopyIntoNewFile(int from, const std::filesystem::path& fromName, const std::filesystem::path& to,
                            unsigned mode) {
    OpenedFile target = OpenHomeFileForWriting(to, O_WRONLY | O_CREAT | O_EXCL, mode);
    if (target.kind != FileKind::Regular) return target.Why(to);
    bool failedRead = false;
    if (const int error = CopyContents(from, target.handle.Get(), failedRead))
        return (failedRead ? fromName : to).string() + ": " + std::strerror(error);
    if (const int error = target.handle.Close()) return to.string() + ": " + std::strerror(error);
    return {};
}

int SyncFolder(const std::filesystem::path& folder) {
    FileHandle dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return errno;
    if (::fsync(dir.Get()) != 0 && errno != EINVAL) return errno;
    return dir.Close();
}

int ReadAllFrom(int fd, std::string& content) {
    char buffer[1 << 14];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        content.append(buffer, size_t(n));
    }
}

int WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        data.remove_prefix(size_t(n));
    }
    return 0;
}

FileHandle CreateBeside(const std::filesystem::path& file, unsigned mode, std::filesystem::path& temporary) {
    // A name of its own: the process id and a counter tell it from the new
    // file of another process or of an earlier call.
    static std::atomic<unsigned long long> counter{0};
    for (int tries = 0;; ++tries) {
        temporary = file.string() + "." + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "~";
        OpenedFile made = OpenHomeFileForWriting(temporary, O_WRONLY | O_CREAT | O_EXCL, mode);
        if (made.kind != FileKind::Regular) {
            errno = made.error ? made.error : EEXIST;
            if (errno != EEXIST || tries > 100) return FileHandle();
            continue;
        }
        FileHandle out = std::move(made.handle);
        // Locked, then checked to be still under its name: another process's
        // RemoveLeftOverTemporaries may have taken it for a left-over between
        // the two (it then removes it, and a new name is tried).
        FileIdentity mine, named;
        if (::flock(out.Get(), LOCK_EX | LOCK_NB) == 0 && IdentityOf(out.Get(), mine) &&
            IdentityOf(temporary, false, named) && mine == named)
            return out;
        if (tries > 100) {
            errno = EAGAIN;
            return FileHandle();
        }
    }
}

namespace {

// Whether `name` is one that CreateBeside gives a temporary of the file
// named `base`: "<base>.<digits>-<digits>~".
bool IsTemporaryName(std::string_view name, std::string_view base) {
    if (name.size() <= base.size() + 1 || name.substr(0, base.size()) != base || name[base.size()] != '.' ||
        name.back() != '~')
        return false;
    const std::string_view numbers = name.substr(base.size() + 1, name.size() - base.size() - 2);
    const size_t dash = numbers.find('-');
    const auto digits = [](std::string_view s) {
        return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    return dash != std::string_view::npos && digits(numbers.substr(0, dash)) && digits(numbers.substr(dash + 1));
}

}  // namespace

int RemoveLeftOverTemporaries(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    const std::string base = file.filename().string();
    std::vector<std::filesystem::path> candidates;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (IsTemporaryName(it->path().filename().string(), base)) candidates.push_back(it->path());
    int removed = 0;
    for (const std::filesystem::path& candidate : candidates) {
        OpenedFile opened = OpenRegularFile(candidate, O_RDONLY, false);
        if (opened.kind != FileKind::Regular) continue;
        // Its writer holds the lock for as long as it lives.
        if (::flock(opened.handle.Get(), LOCK_EX | LOCK_NB) != 0) continue;
        FileIdentity mine, named;
        if (IdentityOf(opened.handle.Get(), mine) && IdentityOf(candidate, false, named) && mine == named &&
            ::unlink(candidate.c_str()) == 0)
            ++removed;
    }
    return removed;
}

int WriteFileWhole(const std::filesystem::path& file, std::string_view content, bool replace, unsigned mode) {
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    std::filesystem::path temporary;
    FileHandle out;
    WorkFileOnSignal onSignal;
    {
        // A signal between the making of the new file and its registration
        // would leave it behind.
        const SignalsHeldBack untilRegistered;
        out = CreateBeside(file, mode, temporary);
        if (!out) {
            const int error = errno;
            return error;
        }
        onSignal = WorkFileOnSignal(temporary, out.Get());
    }
    int error = WriteAll(out.Get(), content);
    if (!error && ::fsync(out.Get()) != 0) error = errno;
    if (!error) {
        // Without replacing: a second name for the new file, which fails on
        // a name that is taken; the temporary name goes below.
        if (replace ? ::rename(temporary.c_str(), file.c_str()) != 0 : ::link(temporary.c_str(), file.c_str()) != 0)
            error = errno;
    }
    if (error || !replace) ::unlink(temporary.c_str());
    // Held open (and locked) until here, so that a signal's handler knows the
    // temporary as this run's own until its name is gone.
    onSignal.Release();
    (void)out.Close();  // the contents were synced before the rename: a close cannot lose them
    if (!error) error = SyncFolder(folder);
    return error;
}

namespace {
std::mutex gNotWrittenLock;
std::vector<FileNotWritten> gNotWritten;
}  // namespace

void NoteFileNotWritten(const std::string& what, const std::string& why) {
    const std::lock_guard hold(gNotWrittenLock);
    gNotWritten.push_back({what, why});
}

std::vector<FileNotWritten> FilesNotWritten() {
    const std::lock_guard hold(gNotWrittenLock);
    return gNotWritten;
}

bool IdentityOf(const std::filesystem::path& file, bool followLink, FileIdentity& identity) {
    struct stat st {};
    if ((followLink ? ::stat(file.c_str(), &st) : ::lstat(file.c_str(), &st)) != 0) return false;
    identity = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
    return true;
}

bool IdentityOf(int fd, FileIdentity& identity) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    identity = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
    return true;
}

namespace {

std::filesystem::path FolderOf(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

// One folder entry under two names: the folders are one, the last names equal.
bool SameEntry(const std::filesystem::path& a, const std::filesystem::path& b) {
    if (a.filename().empty() || a.filename() != b.filename()) return false;
    FileIdentity folderA, folderB;
    return IdentityOf(FolderOf(a), true, folderA) && IdentityOf(FolderOf(b), true, folderB) && folderA == folderB;
}

}  // namespace

std::optional<std::string> FileOrCompanion(const std::filesystem::path& name, const std::filesystem::path& file) {
    if (file.empty() || name.empty()) return std::nullopt;
    std::vector<std::filesystem::path> forms{file};
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::canonical(file, ec);
    if (!ec && resolved != file) forms.push_back(resolved);
    FileIdentity named;
    const bool exists = IdentityOf(name, true, named);
    for (const char* suffix : {"", kSqliteCompanions[0], kSqliteCompanions[1], kSqliteCompanions[2]}) {
        for (const std::filesystem::path& form : forms) {
            const std::filesystem::path candidate(form.string() + suffix);
            FileIdentity id;
            if ((exists && IdentityOf(candidate, true, id) && id == named) || SameEntry(name, candidate)) return suffix;
        }
    }
    return std::nullopt;
}

}  // namespace plat
