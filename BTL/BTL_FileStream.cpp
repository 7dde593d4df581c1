#include "BTL_FileStream.h"

#include <cerrno>
#include <cstring>

#include "text/utf.h"

namespace BTL {

CFileStream::CFileStream(const std::u16string& fileName, uint32_t mode) : fileName_(fileName) {
    std::string path = plat::ToUtf8(fileName);
    for (auto& c : path)
        if (c == '\\') c = '/';
    const bool create = (mode & 0xFF00) == fmCreate;
    const char* how = create ? "wb" : (mode & 3) == fmOpenRead ? "rb" : "r+b";
    file_ = std::fopen(path.c_str(), how);
    if (!file_) {
        std::string reason = std::strerror(errno);
        if (create)
            throw EFCreateError("Cannot create file \"" + path + "\". " + reason);
        throw EFOpenError("Cannot open file \"" + path + "\". " + reason);
    }
}

CFileStream::~CFileStream() {
    if (file_) std::fclose(file_);
}

void CFileStream::Write(unsigned char byte) {
    if (std::fputc(byte, file_) == EOF) throw EWriteError(u"Stream write error");
}

void CFileStream::Write(std::string_view bytes) {
    if (bytes.empty()) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || std::fflush(file_) != 0)
        throw EWriteError(u"Stream write error");
}

}  // namespace BTL
