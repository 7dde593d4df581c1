// Files that come from outside, opened and judged without waiting on them.
//
// A name may stand for a pipe without a writer, a device or a socket, or be
// swapped for one between a look and an open: opening such a thing for
// reading blocks for ever. Every open here uses O_NONBLOCK and judges the
// object that was opened (fstat), never an earlier look at the name.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class FileKind {
    Missing,   // nothing under the name (or a name too long to exist)
    Regular,   // a regular file
    Other,     // a folder, a pipe, a device, a socket (or, not following links, a symbolic link;
               // opened for writing in place, a file with another name as well)
    Unusable,  // there, but it cannot be opened (no permission, a loop of links, ...)
};

// An open file descriptor, closed when it goes out of scope.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(FileHandle&& other) noexcept : fd_(other.Release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { Close(); }

    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // 0, or the errno of a failed close.
    int Close();

private:
    int fd_ = -1;
};

struct OpenedFile {
    FileKind kind = FileKind::Missing;
    FileHandle handle;  // open (close-on-exec, blocking reads again) only for a regular file
    int error = 0;      // errno of a failed open
    unsigned mode = 0;  // the file type bits (st_mode) of what stood there, where it was seen
    unsigned long links = 0;  // the names of the regular file that was opened (st_nlink)
    // "<name>: <why>" for anything but a regular file; for Other it says
    // what stands there ("is not a regular file: it is a FIFO (named pipe)",
    // or, for a file with another name, kAnotherNameText).
    std::string Why(const std::filesystem::path& name) const;
    // The same without the name.
    std::string Reason() const;
};

// What a regular file with more than one name (a hard link) is said to be:
// a write into it in place would change the file under its other names too.
inline constexpr const char* kAnotherNameText = "is a file with another name as well (a hard link)";

// What a file type (the type bits of st_mode) is, in words: "a folder",
// "a FIFO (named pipe)", "a character device", "a block device", "a socket",
// "a symbolic link", "a regular file"; empty for none of them.
std::string FileTypeText(unsigned mode);

// Opens `file` with `flags` (O_RDONLY or O_RDWR) without waiting on it; with
// `followLink` false a final symbolic link is not followed and counts as
// Other. Only a regular file stays open.
OpenedFile OpenRegularFile(const std::filesystem::path& file, int flags, bool followLink);

// Opens a file of the home for writing: the one way in which the host and
// the add-in open a file of theirs to write into it. A final symbolic link
// is not followed, the open does not wait (a pipe, a device), and only a
// regular file with no other name stays open; anything else (a symbolic
// link, a folder, a pipe, a device, a socket, a file with another name as
// well, see kAnotherNameText) is Other and left as it is: O_TRUNC in
// `flags` cuts the file only once it was judged. `flags`: O_WRONLY or
// O_RDWR, with O_CREAT (a new file gets `mode`, less the umask), O_EXCL,
// O_TRUNC or O_APPEND as wanted. A file replaced whole is written into a
// new file made with O_EXCL (see CreateBeside), whose rename replaces the
// name, a symbolic link or another name of a file included, and nothing
// behind it.
OpenedFile OpenHomeFileForWriting(const std::filesystem::path& file, int flags, unsigned mode = 0644);

// Whether what stands under the name, a final symbolic link not followed, is
// a regular file with another name as well (a hard link): told without
// opening it.
bool HasAnotherName(const std::filesystem::path& file);

// What stands under the name, judged as OpenRegularFile judges it (a file
// without read permission is judged by its kind all the same).
FileKind LookAtFile(const std::filesystem::path& file, bool followLink, std::string* why = nullptr);

// What stands under the name when it is no regular file, for a message: "a
// folder", "a pipe", "a device", "a socket"; not following a final link, "a
// symbolic link to a file" (or to one of those kinds), "a symbolic link that
// leads nowhere", "a loop of symbolic links". "" for a regular file, for
// nothing at all, and for a name that cannot be looked at.
std::string NotRegularKind(const std::filesystem::path& file, bool followLink);

// The system's text for an errno value, the file-size limit said as such:
// "File too large (the file-size limit)".
std::string ErrnoText(int error);

// Copies everything readable from `from` to `to` (both open); 0 or the errno
// of the failed read or write, `failedRead` telling which.
int CopyContents(int from, int to, bool& failedRead);

// Copies everything of the open file `from` (named `fromName`) into the new
// file `to`, made by OpenHomeFileForWriting with O_EXCL and `mode`, and
// closes it: "" or why not ("<name>: <why>", naming the file that failed).
// What was made of `to` stays when the copy fails.
std::string CopyIntoNewFile(int from, const std::filesystem::path& fromName, const std::filesystem::path& to,
                            unsigned mode);

// Writes `content` as `file`, whole: into a new file beside it (made with
// `mode`, less the umask), synced, then renamed into place, and the folder
// synced after, so that the name stands for the old file or the new one at
// every moment, never for a part. With `replace` false a file already there
// is kept and the answer is EEXIST. 0, or the errno of the step that failed;
// nothing is left beside `file` then. The new file is registered for removal
// by a terminating signal (see workfiles.h) for as long as it is there.
int WriteFileWhole(const std::filesystem::path& file, std::string_view content, bool replace, unsigned mode = 0644);

// Creates a new file beside `file` under a name of its own (`temporary`:
// "<file>.<process id>-<counter>~"), open for writing and locked (flock) for
// as long as it is open, so that RemoveLeftOverTemporaries tells it from
// one that a killed process left; an empty handle, with errno, when it
// cannot.
FileHandle CreateBeside(const std::filesystem::path& file, unsigned mode, std::filesystem::path& temporary);

// Removes the temporaries of CreateBeside for `file` that no process holds
// any more (their writer was killed): each regular file beside it named as
// CreateBeside names them that can be locked now. A temporary that a live
// writer holds, of this process or another, is kept; so is anything else.
// Answers how many it removed.
int RemoveLeftOverTemporaries(const std::filesystem::path& file);

// Syncs a folder, so that the names made, renamed or removed in it last; 0 or
// the errno. A file system that cannot sync a folder (EINVAL) keeps its
// names as it keeps any other change: 0.
int SyncFolder(const std::filesystem::path& folder);

// Reads what is left of `fd` to its end, appended to `content`, going on
// after an interruption; 0 or the errno of the read that failed.
int ReadAllFrom(int fd, std::string& content);

// Writes all of `data` to `fd`, going on after an interruption or a short
// write; 0 or the errno of the write that failed.
int WriteAll(int fd, std::string_view data);

// The files beside a command's work that a program could not write (the
// add-in's log), each with what it is and why, in order: whoever notes a
// failed write notes it here, so that whoever runs the program (the stand-in
// host) can say so and end with an exit code that does.
struct FileNotWritten {
    std::string what;  // "the add-in's log"
    std::string why;   // the failure, naming the file
};
void NoteFileNotWritten(const std::string& what, const std::string& why);
std::vector<FileNotWritten> FilesNotWritten();

// Device and inode of a file: two names of one file have the same.
struct FileIdentity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
// The identity of what the name stands for (following links when asked);
// false when there is nothing.
bool IdentityOf(const std::filesystem::path& file, bool followLink, FileIdentity& identity);
bool IdentityOf(int fd, FileIdentity& identity);

// The files SQLite keeps beside a database and opens by name.
inline constexpr const char* kSqliteCompanions[] = {"-journal", "-wal", "-shm"};

// Whether `name` stands for `file` or for one of the companions SQLite keeps
// beside it (beside the file a link names as well): "" for the file itself,
// the companion's suffix ("-wal", ...), nothing when it stands for neither.
// A name counts when it is the same entry (the same folder, the same last
// name), present or not, or another name of the same file.
std::optional<std::string> FileOrCompanion(const std::filesystem::path& name, const std::filesystem::path& file);

}  // namespace plat
