#include "BTL_FileStream.h"

#include "text/utf.h"

namespace BTL {

namespace {
std::string NativePath(const std::u16string& fileName) {
    std::string path = plat::ToUtf8(fileName);
    for (auto& c : path)
        if (c == '\\') c = '/';
    return path;
}
}  // namespace

CFileStream::CFileStream(const std::u16string& fileName, uint32_t mode)
    : fileName_(fileName), file_(std::make_unique<vcl::TFileStream>(NativePath(fileName), mode)) {
    SetStream(file_.get());
}

// The stream goes before MStream's pointer to it; MStream never reads it then.
CFileStream::~CFileStream() { SetStream(nullptr); }

}  // namespace BTL
