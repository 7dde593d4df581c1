// The simple ini class (single keys of one section of one file, or of the
// default profile when no file is named), the folder-name functions and a
// few small system functions beside them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace WIN {

class CIniFileW {
public:
    CIniFileW() = default;
    virtual ~CIniFileW();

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

    std::u16string section_;
    std::u16string file_;
    bool hasSection_ = false;
    bool hasFile_ = false;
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
// False when it cannot start, with the reason left as the last error and
// nothing raised, as WIN::ExecuteAndWait answers: a caller can then offer
// what to do instead of ending in an exception.
bool RunAndWait(const std::u16string& application, const std::u16string& commandLine, int show);
bool RunCommandAndWait(const std::u16string& commandLine);

bool IsMainThread();
// count characters from the 0-based position start.
std::u16string MidText(const std::u16string& text, size_t start, size_t count);
// 0-based position of the first c1 or c2 from start on; -1 when none.
int FindEitherChar(std::u16string_view text, char16_t c1, char16_t c2, int start);

}  // namespace BTL
