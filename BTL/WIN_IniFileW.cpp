/*
 * Implements the ini class and the path, registry, process and text helpers declared beside it.
 * CIniFileW keeps a section and an optional file name together with pointers to their characters.
 * Open sets them and Close clears them. Every read or write first checks those pointers, then
 * works on the named file or, without one, on the default profile. Bracketed and integer access go
 * through the string calls, and RunAndWait splits a command line into arguments before starting
 * the program.
 */
#include "WIN_IniFileW.h"

#include <filesystem>
#include <string>
#include <vector>

#include "BTL_TextUtil.h"
#include "UTL_Assert.h"
#include "UTL_STR_UtilitiesW.h"
#include "WIN_Error.h"
#include "WIN_Wrappers.h"
#include "appinfo/appinfo.h"
#include "launcher/launcher.h"
#include "profile/profile.h"
#include "registry/registry.h"
#include "shellfolders/shellfolders.h"
#include "text/utf.h"

namespace WIN {

CIniFileW::~CIniFileW() { Close(); }

// A name whose last '.' is missing or lies before its last delimiter has no extension. For
// example, "dir.d/ini" asserts, and the open still goes on.
void CIniFileW::Open(const std::u16string& section, const std::u16string& fileName) {
    if (!fileName.empty()) {
        size_t slash = fileName.find_last_of(u"/\\");
        size_t dot = fileName.rfind(u'.');
        if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
            UTL::Assert("", "WIN_IniFileW", 107);
    }
    // Closing first means an empty file name falls back to the default profile instead of keeping
    // the previous file.
    Close();
    section_ = section;
    // The pointers are taken only after the strings are assigned, so they address the object's own
    // characters.
    if (!section_.empty()) sectionText_ = section_.c_str();
    if (!fileName.empty()) {
        file_ = fileName;
        fileText_ = file_.c_str();
    }
}

void CIniFileW::Close() {
    section_.clear();
    file_.clear();
    sectionText_ = fileText_ = nullptr;
}

// A pair is consistent when the string is empty and the pointer null, or when the pointer equals
// the string's current c_str. Any other state asserts, with line for the section and line + 1 for
// the file.
void CIniFileW::CheckTexts(int line) const {
    if ((sectionText_ || !section_.empty()) && sectionText_ != section_.c_str()) UTL::Assert("", "WIN_IniFileW", line);
    if ((fileText_ || !file_.empty()) && fileText_ != file_.c_str()) UTL::Assert("", "WIN_IniFileW", line + 1);
}

std::u16string CIniFileW::Target() const { return fileText_ ? file_ : plat::DefaultProfileFile(); }

int32_t CIniFileW::ReadInteger(const std::u16string& key, int32_t defaultValue) {
    CheckTexts(292);
    return plat::ProfileGetInt(Target(), section_, key, defaultValue);
}

bool CIniFileW::ReadString(const std::u16string& key, std::u16string& out, const std::u16string& defaultValue) {
    CheckTexts(397);
    auto value = plat::ProfileGetString(Target(), section_, key);
    // A missing key yields the default. The result is cut to 32767 characters, and an empty stored
    // value reports false just as an empty default does.
    out = value ? *value : defaultValue;
    if (out.size() > 32767) out.resize(32767);
    return !out.empty();
}

std::u16string CIniFileW::ReadBracketedString(const std::u16string& key, const std::u16string& defaultValue) {
    std::u16string text;
    ReadString(key, text, defaultValue);
    // One pair of brackets is removed only when both ends carry one: "[ab]" gives "ab", "[]" gives
    // empty, and "[ab" stays as it is.
    if (text.size() > 1 && text.front() == u'[' && text.back() == u']') return text.substr(1, text.size() - 2);
    return text;
}

bool CIniFileW::WriteBracketedString(const std::u16string& key, const std::u16string& value) {
    return WriteString(key, u"[" + value + u"]");
}

bool CIniFileW::WriteInteger(const std::u16string& key, int32_t n) { return WriteString(key, BTL::IntToText(n)); }

bool CIniFileW::WriteString(const std::u16string& key, const std::u16string& value) {
    CheckTexts(628);
    if (plat::ProfileWriteString(Target(), section_, key, value)) return true;
    // CheckLastError raises for a non-zero last error. False comes back only when that error is 0,
    // or after the text was shown during termination.
    CheckLastError();
    return false;
}

}  // namespace WIN

namespace BTL {

namespace {
bool IsDelimiter(char16_t c) { return c == u'/' || c == u'\\'; }
}  // namespace

std::u16string IncludeTrailingDelimiter(const std::u16string& path) {
    if (path.empty() || IsDelimiter(path.back())) return path;
    return path + u"/";
}

std::u16string ExcludeTrailingDelimiter(const std::u16string& path) {
    if (!path.empty() && IsDelimiter(path.back())) return path.substr(0, path.size() - 1);
    return path;
}

// Names without a delimiter come back unchanged, so a bare file name is not resolved. Backslashes
// become '/' for std::filesystem, and lexically_normal drops "." and ".." parts. A trailing
// delimiter of the input is restored if it was lost, and any failure returns the input. With the
// current folder /home/u, "data\..\logs\" gives "/home/u/logs/".
std::u16string ExpandFolderPath(const std::u16string& path) {
    if (path.empty() || path.find_first_of(u"/\\") == std::u16string::npos) return path;
    std::string narrow = plat::ToUtf8(path);
    for (auto& c : narrow)
        if (c == '\\') c = '/';
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(narrow, ec);
    if (ec) return path;
    std::string out = full.lexically_normal().string();
    if (IsDelimiter(path.back()) && (out.empty() || out.back() != '/')) out += '/';
    return plat::ToUtf16(out);
}

std::u16string FolderOfFile(const std::u16string& fileName) {
    size_t cut = fileName.find_last_of(u"/\\");
    if (cut == std::u16string::npos) return u"";
    // The delimiter stays in the substring, so the expanded folder keeps a trailing one.
    return ExpandFolderPath(fileName.substr(0, cut + 1));
}

std::u16string GetUserShellFolder(const std::u16string& name) {
    using namespace plat::registry;
    const std::u16string key = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    try {
        if (!KeyExists(Root::CurrentUser, key)) return u"";
        for (const auto& valueName : ValueNames(Root::CurrentUser, key)) {
            if (valueName != name) continue;
            auto text = GetString(Root::CurrentUser, key, valueName);
            if (!text) return u"";
            std::u16string out = *text;
            const std::u16string var = u"%USERPROFILE%";
            const std::u16string profile = plat::UserProfileFolder();
            // pos moves past the inserted folder, so a profile folder containing the variable text
            // is not replaced again.
            for (size_t pos = 0; (pos = out.find(var, pos)) != std::u16string::npos; pos += profile.size())
                out.replace(pos, var.size(), profile);
            return out;
        }
    } catch (const std::exception&) {
        // A registry that cannot be read names no folder; the caller has its
        // own fallback.
    }
    return u"";
}

namespace {

// Splits a command line the way Windows programs split theirs.
std::vector<std::string> SplitCommandLine(const std::u16string& line) {
    std::vector<std::string> args;
    std::u16string current;
    bool inQuotes = false, any = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char16_t c = line[i];
        // Backslashes count only before a double quote. 2n of them give n backslashes and toggle
        // quoting; 2n+1 give n backslashes and a literal quote. For a\\\"b this yields a\"b.
        if (c == u'\\') {
            size_t n = 0;
            while (i < line.size() && line[i] == u'\\') ++n, ++i;
            if (i < line.size() && line[i] == u'"') {
                current.append(n / 2, u'\\');
                if (n % 2) {
                    current += u'"';
                } else {
                    inQuotes = !inQuotes;
                }
                any = true;
            } else {
                current.append(n, u'\\');
                any = true;
                // The inner loop stopped on the first other character, and stepping back keeps the
                // for loop's increment from skipping it.
                --i;
            }
        } else if (c == u'"') {
            inQuotes = !inQuotes;
            // Setting any on a quote lets "" alone produce an empty argument.
            any = true;
        } else if ((c == u' ' || c == u'\t') && !inQuotes) {
            if (any) args.push_back(plat::ToUtf8(current));
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any) args.push_back(plat::ToUtf8(current));
    return args;
}

}  // namespace

bool RunAndWait(const std::u16string& application, const std::u16string& commandLine, int show) {
    std::vector<std::u16string> argv;
    for (const std::string& a : SplitCommandLine(commandLine)) argv.push_back(plat::ToUtf16(a));
    // A named application replaces the first token, or becomes the only one when the command line
    // is empty.
    if (!application.empty()) {
        if (argv.empty()) argv.push_back(application);
        else argv[0] = application;
    }
    return WIN::ExecuteAndWait(argv);
}

bool RunCommandAndWait(const std::u16string& commandLine) { return RunAndWait(u"", commandLine, 1); }

bool IsMainThread() { return plat::IsMainThread(); }

std::u16string MidText(const std::u16string& text, size_t start, size_t count) {
    // A start at or past the end gives empty instead of substr's exception, and substr clips count
    // to the text.
    if (start >= text.size()) return u"";
    return text.substr(start, count);
}

int FindEitherChar(std::u16string_view text, char16_t c1, char16_t c2, int start) {
    // The utilities' search over the text's characters: a negative start is
    // a caller's fault that it asserts.
    const std::u16string characters(text);
    return UTL::FindEitherCharW(c1, c2, characters.c_str(), start);
}

}  // namespace BTL
