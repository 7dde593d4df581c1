/*
 * Writes the log as bytes. Each text goes through Narrow, which gives code-page 1252 bytes for RTF
 * and UTF-8 otherwise, and WriteText drops the CR of every CR LF pair. Line ends are RTF paragraph
 * marks or CR LF. The constructor opens the stream and writes the header block: the RTF preamble,
 * a separator, the header lines and another separator. The destructor closes the RTF group that
 * the preamble opened. Values placed in the header pass through Escape first, so that RTF control
 * characters in them stay text.
 */
#include "AWU_LogFile.h"

#include "AWU_AddIn.h"
#include "AW_HostServices.h"
#include "BTL_Paths.h"
#include "appinfo/appinfo.h"
#include "text/utf.h"

namespace AWU {
namespace {

// Code page 1252 at 0x80..0x9F; 0 where the code page has no character.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The code-page byte of a character, or -1 when the code page has none.
int Cp1252(char16_t c) {
    // Characters below 0x80 and from 0xA0 to 0xFF are their own byte. Any other character is
    // looked up in the table, and entry i yields byte 0x80 + i. A zero entry never matches,
    // because only characters of 0x80 or above reach the loop.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == c) return 0x80 + i;
    return -1;
}

std::u16string DefaultLogFile() {
    AAddIn* addIn = CurrentAddIn();
    // Without a current add-in the log goes to AddIn.log in the log folder.
    return addIn ? addIn->GetUserLogFileName() : BTL::GetLogFolder() + u"AddIn.log";
}

}  // namespace

CFileLogStream::CFileLogStream(int32_t format) : CFileLogStream(format, DefaultLogFile()) {}

CFileLogStream::CFileLogStream(int32_t format, const std::u16string& fileName)
    : format_(format),
      file_(std::make_unique<BTL::CFileStream>(fileName, BTL::fmCreate | BTL::fmShareDenyNone)) {
    WriteFileHeader();
}

CFileLogStream::~CFileLogStream() {
    // Only RTF needs the closing brace. A failed write is swallowed here because the destructor
    // must not throw.
    try {
        if (IsRtf()) file_->Write(std::string_view("}"));
    } catch (...) {
        // A full disk at the end leaves the document open; nothing to report to.
    }
}

std::string CFileLogStream::Narrow(const std::u16string& text) const {
    if (!IsRtf()) return plat::ToUtf8(text);
    std::string out;
    for (char16_t c : text) {
        int b = Cp1252(c);
        out += static_cast<char>(b < 0 ? '?' : b);
    }
    return out;
}

std::u16string CFileLogStream::Escape(const std::u16string& text) const {
    if (!IsRtf()) return text;
    std::u16string out;
    for (char16_t c : text) {
        // Backslash and both braces are RTF control characters, so each gets a backslash in front
        // of it.
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += u'\\';
            out += c;
        } else if (Cp1252(c) < 0) {
            // \uN with N as signed 16-bit number, then the one fallback character (\uc1).
            out += u"\\u" + plat::ToUtf16(std::to_string(static_cast<int16_t>(c))) + u"?";
        } else {
            out += c;
        }
    }
    return out;
}

void CFileLogStream::WriteText(const std::u16string& text) {
    std::string bytes = Narrow(text);
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // A CR directly followed by LF is dropped, so "a\r\nb" becomes "a\nb"; a lone CR stays.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        out += bytes[i];
    }
    file_->Write(out);
}

// Written straight to the stream rather than through WriteText, so this CR LF keeps its CR.
void CFileLogStream::WriteLineEnd() { file_->Write(std::string_view(IsRtf() ? "\\par\r\n" : "\r\n")); }

void CFileLogStream::WriteChars(char16_t c, int count) {
    // A zero or negative count writes nothing, not even the line end.
    if (count <= 0) return;
    WriteText(std::u16string(static_cast<size_t>(count), c));
    WriteLineEnd();
}

void CFileLogStream::WriteSeparator() { WriteChars(u'H', 64); }

void CFileLogStream::WriteFileHeader() {
    if (IsRtf()) {
        WriteText(u"{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil Courier New;}"
                  u"{\\f1\\fnil\\fcharset0 Courier New;}}");
        WriteText(u"{\\colortbl ;\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red0\\green128\\blue0;"
                  u"\\red0\\green0\\blue255;\\red223\\green255\\blue232;\\red182\\green230\\blue252;"
                  u"\\red255\\green0\\blue0;\\red220\\green220\\blue220;}");
        WriteText(u"\\viewkind4\\uc1\\pard\\fs18\\f0");
        // Written directly so that WriteText does not reduce this CR LF to LF.
        file_->Write(std::string_view("\r\n"));
    }
    WriteSeparator();
    WriteHeader();
    WriteSeparator();
}

void CFileLogStream::WriteHeader() {
    // With an add-in, the header names the host application and the add-in with their versions;
    // without one, it names only the executable.
    if (AAddIn* addIn = CurrentAddIn()) {
        WriteText(u"\tKernel:\t" + Escape(AW::CAddIn::GetAppTitle()) + u" / v" +
                  Escape(AW::CAddIn::GetAppVersionNo()));
        WriteLineEnd();
        WriteText(u"\tAddIn:\t\t" + Escape(addIn->GetShortAddInName()) + u" / v" + Escape(addIn->GetFileVersion()));
        WriteLineEnd();
    } else {
        WriteText(u"\tApplication:\t" + Escape(plat::ApplicationExeName()));
        WriteLineEnd();
    }
}

}  // namespace AWU
