// Byte writing over a file stream that owns its file (the component
// library's TFileStream and its open modes).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "vcl/exception.h"

namespace BTL {

// Open modes of the component library's file stream.
enum EFileMode : uint32_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareDenyNone = 0x0040,
    fmCreate = 0xFF00,
};

class EFCreateError : public vcl::Exception {
public:
    using vcl::Exception::Exception;
};
class EFOpenError : public vcl::Exception {
public:
    using vcl::Exception::Exception;
};
class EWriteError : public vcl::Exception {
public:
    using vcl::Exception::Exception;
};

class CFileStream {
public:
    // Opens the file (fmCreate: creates or truncates it). Raises EFCreateError
    // or EFOpenError with the file's name and the system's reason.
    CFileStream(const std::u16string& fileName, uint32_t mode);
    ~CFileStream();
    CFileStream(const CFileStream&) = delete;
    CFileStream& operator=(const CFileStream&) = delete;

    void Write(unsigned char byte);
    // The text's bytes, without terminator. Raises EWriteError when the file
    // does not take them all.
    void Write(std::string_view bytes);
    const std::u16string& FileName() const { return fileName_; }

private:
    std::u16string fileName_;
    std::FILE* file_ = nullptr;
};

}  // namespace BTL
