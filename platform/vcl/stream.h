// The component library's byte streams, as far as the add-in uses them: an
// abstract stream with read, write and seek, a stream in memory and a file
// stream (which writes straight to the file, without a buffer of its own).
// A stream may transfer fewer bytes than asked; callers compare the counts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vcl/exception.h"

namespace vcl {

enum class TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream {
public:
    virtual ~TStream() = default;

    // Number of bytes read or written.
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    // The new position.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    int64_t GetPosition() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
    int64_t GetSize();
};

// A growable stream in memory.
class TMemoryStream : public TStream {
public:
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;

    const std::vector<uint8_t>& Bytes() const { return data_; }
    std::string Text() const { return std::string(data_.begin(), data_.end()); }
    void Clear() { data_.clear(); position_ = 0; }

private:
    std::vector<uint8_t> data_;
    int64_t position_ = 0;
};

// Open modes of the file stream (the low bits the access, 0xFF00 create).
enum EFileMode : uint32_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareDenyNone = 0x0040,
    fmCreate = 0xFF00,
};

class EFCreateError : public Exception {
public:
    using Exception::Exception;
};
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};
// "Stream write error": a stream took fewer bytes than it was given.
class EWriteError : public Exception {
public:
    using Exception::Exception;
};

// A file opened with a mode (fmCreate creates or truncates it; sharing flags
// have no meaning here). Raises EFCreateError or EFOpenError with the file's
// name and the system's reason when it cannot be opened.
class TFileStream : public TStream {
public:
    TFileStream(const std::string& utf8Path, uint32_t mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;

private:
    int fd_ = -1;
};

}  // namespace vcl
