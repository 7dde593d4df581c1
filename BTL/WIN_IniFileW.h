// The simple ini class (single keys of one section of one file, or of the
// default profile when no file is named), the folder-name functions and a
// few small system functions beside them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "ui/classes.h"

namespace WIN {

class CIniFileW {
public:
    CIniFileW() = default;
    virtual ~CIniFileW();
    // The texts point into the object's own strings.
    CIniFileW(const CIniFileW&) = delete;
    CIniFileW& operator=(const CIniFileW&) = delete;

    // Asserts when fileName is not empty and has no extension. An empty file
    // name works on the default profile.
    void Open(const std::u16string& section, const std::u16string& fileName);
    void Close();

    int32_t ReadInteger(const std::u16string& key, int32_t defaultValue);
    // True when at least one character was delivered.
    bool ReadString(const std::u16string& key, std::u16string& out, const std::u16string& defaultValue);
    std::u16string ReadBracketedString(const std::u16string& key, const std::u16string& defaultValue);
    bool WriteBracketedString(const std::u16string& key, const std::u16string& value);
    bool WriteInteger(const std::u16string& key, int32_t n);
    // Raises WIN::XLastError when the write fails.
    bool WriteString(const std::u16string& key, const std::u16string& value);

    const std::u16string& Section() const { return section_; }
    const std::u16string& File() const { return file_; }

private:
    std::u16string Target() const;
    // Asserts (source line and line + 1) when a text does not point at its
    // own string's characters: the object's state is broken.
    void CheckTexts(int line) const;

    std::u16string section_;
    std::u16string file_;
    // The section's characters when it is not empty, else null; the file's
    // characters when a file is named, else null (the default profile).
    const char16_t* sectionText_ = nullptr;
    const char16_t* fileText_ = nullptr;
};

}  // namespace WIN

namespace BTL {

// The path with "/" appended when it is not empty and does not end with a
// delimiter ("/" or "\").
std::u16string IncludeTrailingDelimiter(const std::u16string& path);
std::u16string ExcludeTrailingDelimiter(const std::u16string& path);
// A path with a folder part made absolute (relative to the current folder);
// other paths unchanged.
std::u16string ExpandFolderPath(const std::u16string& path);
// The folder part of the name (with its delimiter), made absolute; empty for a bare name.
std::u16string FolderOfFile(const std::u16string& fileName);

// The current user's shell folder of that value name ("Desktop"), with
// "%USERPROFILE%" expanded; empty when the registry does not name it or
// cannot be read.
std::u16string GetUserShellFolder(const std::u16string& name);

// Starts the program and waits for it. The command line is split into an
// argument vector as Windows programs split it (blanks separate, double
// quotes group, \" is a quote); no shell is involved. With an application
// name, it is the program and the command line's first element is its name.
// A start that fails raises WIN::XLastError through the last-error check, as
// WIN::ExecuteAndWait does (false during shutdown); false when waiting failed.
bool RunAndWait(const std::u16string& application, const std::u16string& commandLine, int show);
bool RunCommandAndWait(const std::u16string& commandLine);

bool IsMainThread();
// count characters from the 0-based position start.
std::u16string MidText(const std::u16string& text, size_t start, size_t count);
// 0-based position of the first c1 or c2 from start on; -1 when none (the
// text ends at its first NUL). A negative start raises the utilities'
// assertion (UTL::FindEitherCharW); answered No, the search starts at 0.
int FindEitherChar(std::u16string_view text, char16_t c1, char16_t c2, int start);

// Holds a bulk update of a string list (when there is one) for its lifetime.
class CStringsUpdate {
public:
    explicit CStringsUpdate(vcl::TStringList* list) : list_(list) {
        if (list_) list_->BeginUpdate();
    }
    ~CStringsUpdate() {
        if (list_) list_->EndUpdate();
    }
    CStringsUpdate(const CStringsUpdate&) = delete;
    CStringsUpdate& operator=(const CStringsUpdate&) = delete;

private:
    vcl::TStringList* list_;
};

// One owned wide text.
class CUnicodeString {
public:
    CUnicodeString() = default;
    explicit CUnicodeString(std::u16string text) : text_(std::move(text)) {}
    const std::u16string& Get() const { return text_; }
    const char16_t* c_str() const { return text_.c_str(); }

private:
    std::u16string text_;
};

}  // namespace BTL
