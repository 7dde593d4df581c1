// The add-in's log file: an RTF document (format 1) or plain text, opened
// (and truncated) when it is made, with a header naming the host
// application and the add-in. In RTF, texts are written in code page 1252;
// "\", "{" and "}" in values and characters outside that code page are
// written as RTF escapes. Plain text is UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "BTL_FileStream.h"

namespace AWU {

class CFileLogStream {
public:
    // Opens the add-in's log file (AAddIn::GetUserLogFileName of the current
    // add-in) and writes the file header. Raises BTL::EFCreateError when the
    // file cannot be created.
    explicit CFileLogStream(int32_t format);
    CFileLogStream(int32_t format, const std::u16string& fileName);
    // RTF: writes the closing "}".
    virtual ~CFileLogStream();
    CFileLogStream(const CFileLogStream&) = delete;
    CFileLogStream& operator=(const CFileLogStream&) = delete;

    virtual void WriteChars(char16_t c, int count);
    virtual void WriteFileHeader();
    virtual void WriteSeparator();
    virtual void WriteHeader();

    // Writes the text as it is (control words included), each CR LF as LF.
    void WriteText(const std::u16string& text);
    void WriteLineEnd();
    // A value for the document: escaped for RTF, unchanged for plain text.
    std::u16string Escape(const std::u16string& text) const;

    bool IsRtf() const { return format_ == 1; }
    const std::u16string& FileName() const { return file_->FileName(); }

private:
    std::string Narrow(const std::u16string& text) const;

    int32_t format_;
    std::unique_ptr<BTL::CFileStream> file_;
};

}  // namespace AWU
