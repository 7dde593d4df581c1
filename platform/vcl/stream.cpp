/*
 * Provides byte streams: a size query built on Seek, a growable in-memory stream, and a file
 * stream over a POSIX descriptor. The memory and file streams each keep one position that Read,
 * Write and Seek move. A file opened for writing goes through plat::OpenHomeFileForWriting, while
 * read-only opening uses plain open. Failures to open throw. A failed read, write or seek is
 * reported through the return value, and the descriptor is closed when the stream is destroyed.
 */
#include "vcl/stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/files.h"

namespace vcl {

// The position moves to the end and back, so the stream must be seekable, and a failed restore
// leaves it at the end.
int64_t TStream::GetSize() {
    int64_t position = Seek(0, TSeekOrigin::soCurrent);
    int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(position, TSeekOrigin::soBeginning);
    return size;
}

int32_t TMemoryStream::Read(void* buffer, int32_t count) {
    // Reading at or past the end returns 0. Otherwise the count is cut to the bytes left, so 10
    // bytes at position 6 with count 8 gives 4.
    if (count <= 0 || position_ >= static_cast<int64_t>(data_.size())) return 0;
    int64_t n = std::min<int64_t>(count, static_cast<int64_t>(data_.size()) - position_);
    std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return static_cast<int32_t>(n);
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
    if (count <= 0) return 0;
    // Writing past the end grows the buffer through resize. A write of 2 at position 10 on 4 bytes
    // gives 12 bytes, with bytes 4 to 9 value-initialised.
    size_t end = static_cast<size_t>(position_) + static_cast<size_t>(count);
    if (end > data_.size()) data_.resize(end);
    std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
    position_ = static_cast<int64_t>(end);
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = origin == TSeekOrigin::soBeginning ? 0
                   : origin == TSeekOrigin::soCurrent ? position_
                                                      : static_cast<int64_t>(data_.size());
    int64_t target = base + offset;
    // Only a negative target is clamped, to 0. A position past the end is kept, so a later Read
    // returns 0 and a later Write fills the gap.
    if (target < 0) target = 0;
    position_ = target;
    return position_;
}

TFileStream::TFileStream(const std::string& utf8Path, uint32_t mode) {
    // fmCreate is read from the high byte of the mode, and the open/write/read-write access from
    // its low two bits.
    const bool create = (mode & 0xFF00) == fmCreate;
    const int access = create ? O_RDWR | O_CREAT | O_TRUNC
                       : (mode & 3) == fmOpenWrite ? O_WRONLY
                       : (mode & 3) == fmOpenReadWrite ? O_RDWR
                                                       : O_RDONLY;
    if (access != O_RDONLY) {
        // Written in place: a link is not followed and another name of the
        // file is not written through (see plat::OpenHomeFileForWriting).
        plat::OpenedFile opened = plat::OpenHomeFileForWriting(utf8Path, access, 0666);
        // Anything but a regular file is refused. A kind of Other gives the helper's own reason,
        // and any other kind gives the errno text.
        if (opened.kind != plat::FileKind::Regular) {
            const std::string reason =
                opened.kind == plat::FileKind::Other ? "it " + opened.Reason() : std::strerror(opened.error);
            if (create) throw EFCreateError("Cannot create file \"" + utf8Path + "\": " + reason);
            throw EFOpenError("Cannot open file \"" + utf8Path + "\": " + reason);
        }
        fd_ = opened.handle.Release();
        return;
    }
    // open is retried while a signal interrupts it.
    do {
        fd_ = ::open(utf8Path.c_str(), access | O_CLOEXEC, 0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        const std::string reason = std::strerror(errno);
        throw EFOpenError("Cannot open file \"" + utf8Path + "\". " + reason);
    }
}

TFileStream::~TFileStream() {
    if (fd_ >= 0) ::close(fd_);
}

int32_t TFileStream::Read(void* buffer, int32_t count) {
    if (count <= 0) return 0;
    ssize_t n;
    do {
        // A read error other than EINTR returns 0, which is the same result as end of file.
        n = ::read(fd_, buffer, static_cast<size_t>(count));
    } while (n < 0 && errno == EINTR);
    return n < 0 ? 0 : static_cast<int32_t>(n);
}

int32_t TFileStream::Write(const void* buffer, int32_t count) {
    int32_t done = 0;
    const auto* bytes = static_cast<const char*>(buffer);
    // The loop keeps writing after partial writes. It stops early only on an error or a zero-byte
    // write, so callers must compare the result with count.
    while (done < count) {
        ssize_t n = ::write(fd_, bytes + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET : origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
    // -1 signals a failed lseek, for example on a pipe.
    const off_t at = ::lseek(fd_, static_cast<off_t>(offset), whence);
    return at < 0 ? -1 : static_cast<int64_t>(at);
}

}  // namespace vcl
