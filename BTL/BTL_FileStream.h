// A byte-writing stream that owns its file: the component library's file
// stream, opened with its open modes, written through MStream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "WIN_Wrappers.h"
#include "vcl/stream.h"

namespace BTL {

using vcl::EFCreateError;
using vcl::EFileMode;
using vcl::EFOpenError;
using vcl::EWriteError;
using vcl::fmCreate;
using vcl::fmOpenRead;
using vcl::fmOpenReadWrite;
using vcl::fmOpenWrite;
using vcl::fmShareDenyNone;

class CFileStream : public MStream {
public:
    // Opens the file (fmCreate: creates or truncates it). Raises EFCreateError
    // or EFOpenError with the file's name and the system's reason. Every
    // write reaches the file at once (the file stream keeps no buffer).
    CFileStream(const std::u16string& fileName, uint32_t mode);
    ~CFileStream();
    CFileStream(const CFileStream&) = delete;
    CFileStream& operator=(const CFileStream&) = delete;

    const std::u16string& FileName() const { return fileName_; }
    vcl::TFileStream& Stream() { return *file_; }

private:
    std::u16string fileName_;
    std::unique_ptr<vcl::TFileStream> file_;
};

}  // namespace BTL
