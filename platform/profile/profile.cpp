#include "profile/profile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_set>

#include "lasterror/lasterror.h"
#include "text/utf.h"
#include "vcl/sysutils.h"

namespace plat {
namespace {

std::mutex& Lock() {
    static std::mutex m;
    return m;
}

std::u16string& FolderOverride() {
    static std::u16string folder;
    return folder;
}

constexpr auto Fold = FoldCase;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimNarrow(std::string_view s) {
    while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// One ini file as lines of UTF-8 bytes; untouched lines are written back as
// they were read.
struct IniText {
    bool exists = false;
    std::string bom;
    std::vector<std::string> lines;  // without line ends
    std::string eol = "\r\n";
    bool finalEol = true;
};

IniText Load(const std::string& path) {
    IniText t;
    std::ifstream in(path, std::ios::binary);
    if (!in) return t;
    t.exists = true;
    std::stringstream ss;
    ss << in.rdbuf();
    std::string all = ss.str();
    if (all.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        t.bom = all.substr(0, 3);
        all.erase(0, 3);
    }
    size_t crlf = all.find("\r\n"), lf = all.find('\n');
    if (lf != std::string::npos && (crlf == std::string::npos || crlf > lf)) t.eol = "\n";
    size_t pos = 0;
    while (pos < all.size()) {
        size_t end = all.find('\n', pos);
        if (end == std::string::npos) {
            t.lines.push_back(all.substr(pos));
            t.finalEol = false;
            break;
        }
        std::string line = all.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        t.lines.push_back(std::move(line));
        pos = end + 1;
    }
    return t;
}

// A section header: the trimmed name, else nothing.
std::optional<std::u16string> SectionOf(const std::string& line) {
    std::string_view s = TrimNarrow(line);
    if (s.empty() || s.front() != '[') return std::nullopt;
    size_t close = s.find(']');
    std::string_view name = close == std::string_view::npos ? s.substr(1) : s.substr(1, close - 1);
    return ProfileTrim(ToUtf16(name));
}

// A key line: the trimmed key and the trimmed value, else nothing.
std::optional<std::pair<std::u16string, std::u16string>> KeyOf(const std::string& line) {
    std::string_view s = TrimNarrow(line);
    if (s.empty() || s.front() == ';' || s.front() == '[') return std::nullopt;
    size_t eq = s.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::u16string key = ProfileTrim(ToUtf16(s.substr(0, eq)));
    if (key.empty()) return std::nullopt;
    return std::make_pair(std::move(key), ProfileTrim(ToUtf16(s.substr(eq + 1))));
}

// Line range [begin, end) of the first section of that name (begin is the
// header); nothing when there is none.
std::optional<std::pair<size_t, size_t>> FindSection(const IniText& t, std::u16string_view section) {
    for (size_t i = 0; i < t.lines.size(); ++i) {
        auto name = SectionOf(t.lines[i]);
        if (!name || !ProfileNamesEqual(*name, section)) continue;
        size_t end = i + 1;
        while (end < t.lines.size() && !SectionOf(t.lines[end])) ++end;
        return std::make_pair(i, end);
    }
    return std::nullopt;
}

// As the Windows function reads a value: one enclosed in double or single
// quotation marks without them, so that a value can keep blanks at its start
// or end.
std::u16string Unquoted(std::u16string value) {
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

std::optional<size_t> FindKey(const IniText& t, std::pair<size_t, size_t> range, std::u16string_view key) {
    for (size_t i = range.first + 1; i < range.second; ++i) {
        auto kv = KeyOf(t.lines[i]);
        if (kv && ProfileNamesEqual(kv->first, key)) return i;
    }
    return std::nullopt;
}

std::string ParentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Whether the file may be written; sets the last error when not.
bool CheckWritable(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        return true;
    }
    struct stat dir {};
    if (::stat(ParentOf(path).c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return true;
}

bool Store(const std::string& path, const IniText& t) {
    std::string out = t.bom;
    for (size_t i = 0; i < t.lines.size(); ++i) {
        out += t.lines[i];
        if (i + 1 < t.lines.size() || t.finalEol) out += t.eol;
    }
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) {
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
        return false;
    }
    f << out;
    f.flush();
    if (!f) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    return true;
}

}  // namespace

std::u16string ProfileFolder() {
    std::lock_guard g(Lock());
    if (!FolderOverride().empty()) return FolderOverride();
    std::string base;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) base = x;
    else if (const char* h = std::getenv("HOME"); h && *h) base = std::string(h) + "/.config";
    else base = "/tmp";
    return ToUtf16(base + "/addin-profile/");
}

void SetProfileFolder(const std::u16string& folder) {
    std::lock_guard g(Lock());
    FolderOverride() = folder;
    if (!folder.empty() && folder.back() != u'/' && folder.back() != u'\\') FolderOverride() += u'/';
}

std::u16string DefaultProfileFile() { return ProfileFolder() + u"win.ini"; }

std::string ProfileFilePath(const std::u16string& file) {
    std::u16string name = file;
    for (auto& c : name)
        if (c == u'\\') c = u'/';
    if (name.find(u'/') == std::u16string::npos) name = ProfileFolder() + name;
    return ToUtf8(name);
}

std::u16string ProfileTrim(std::u16string_view text) { return std::u16string(vcl::TrimBlanks(text)); }

bool ProfileNamesEqual(std::u16string_view a, std::u16string_view b) {
    std::u16string ta = ProfileTrim(a), tb = ProfileTrim(b);
    if (ta.size() != tb.size()) return false;
    for (size_t i = 0; i < ta.size(); ++i)
        if (Fold(ta[i]) != Fold(tb[i])) return false;
    return true;
}

std::u16string ProfileNameKey(std::u16string_view name) {
    std::u16string key = ProfileTrim(name);
    for (char16_t& c : key) c = Fold(c);
    return key;
}

std::optional<std::u16string> ProfileGetString(const std::u16string& file, std::u16string_view section,
                                               std::u16string_view key) {
    std::string path = ProfileFilePath(file);
    std::lock_guard g(Lock());
    IniText t = Load(path);
    auto range = FindSection(t, section);
    if (!range) return std::nullopt;
    auto line = FindKey(t, *range, key);
    if (!line) return std::nullopt;
    return Unquoted(KeyOf(t.lines[*line])->second);
}

int32_t ProfileGetInt(const std::u16string& file, std::u16string_view section, std::u16string_view key,
                      int32_t defaultValue) {
    auto value = ProfileGetString(file, section, key);
    if (!value) return defaultValue;
    std::string s = ToUtf8(*value);
    const char* p = s.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    uint32_t n = 0;
    for (;; ++p) {
        int digit;
        if (*p >= '0' && *p <= '9') digit = *p - '0';
        else if (base == 16 && *p >= 'a' && *p <= 'f') digit = *p - 'a' + 10;
        else if (base == 16 && *p >= 'A' && *p <= 'F') digit = *p - 'A' + 10;
        else break;
        n = n * base + digit;  // wraps like the Windows function, no overflow check
    }
    return static_cast<int32_t>(negative ? 0u - n : n);
}

std::vector<std::u16string> ProfileSectionNames(const std::u16string& file) {
    std::string path = ProfileFilePath(file);
    std::lock_guard g(Lock());
    IniText t = Load(path);
    std::vector<std::u16string> names;
    for (const auto& line : t.lines) {
        auto name = SectionOf(line);
        if (!name) continue;
        bool seen = false;
        for (const auto& n : names) seen = seen || ProfileNamesEqual(n, *name);
        if (!seen) names.push_back(*name);
    }
    return names;
}

std::vector<std::u16string> ProfileKeyNames(const std::u16string& file, std::u16string_view section) {
    std::vector<std::u16string> names;
    for (auto& [key, value] : ProfileSectionValues(file, section)) names.push_back(std::move(key));
    return names;
}

std::vector<std::pair<std::u16string, std::u16string>> ProfileSectionValues(const std::u16string& file,
                                                                           std::u16string_view section) {
    std::string path = ProfileFilePath(file);
    std::lock_guard g(Lock());
    IniText t = Load(path);
    std::vector<std::pair<std::u16string, std::u16string>> values;
    auto range = FindSection(t, section);
    if (!range) return values;
    std::unordered_set<std::u16string> seen;  // the first line of a key counts
    for (size_t i = range->first + 1; i < range->second; ++i) {
        auto kv = KeyOf(t.lines[i]);
        if (kv && seen.insert(ProfileNameKey(kv->first)).second)
            values.emplace_back(std::move(kv->first), Unquoted(std::move(kv->second)));
    }
    return values;
}

std::u16string ProfileWriteRefusal(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    const auto breaks = [](std::u16string_view text) { return text.find_first_of(u"\r\n") != text.npos; };
    const char16_t* what = breaks(value) ? u"Der Wert" : breaks(key) ? u"Der Schl\u00fcssel" : breaks(section) ? u"Der Abschnitt" : nullptr;
    if (!what) return {};
    return std::u16string(what) + u" von \"" + std::u16string(key) + u"\" in [" + std::u16string(section) +
           u"] enth\u00e4lt einen Zeilenumbruch; eine Ini-Datei kann ihn nicht speichern.";
}

bool ProfileWriteString(const std::u16string& file, std::u16string_view section, std::u16string_view key,
                        std::u16string_view value) {
    if (ProfileTrim(section).empty() || ProfileTrim(key).empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (!ProfileWriteRefusal(section, key, value).empty()) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    std::string path = ProfileFilePath(file);
    std::lock_guard g(Lock());
    if (!CheckWritable(path)) return false;
    IniText t = Load(path);
    std::string line = ToUtf8(ProfileTrim(key)) + "=" + ToUtf8(value);
    auto range = FindSection(t, section);
    if (!range) {
        if (!t.lines.empty() && !t.finalEol) t.finalEol = true;
        t.lines.push_back("[" + ToUtf8(ProfileTrim(section)) + "]");
        t.lines.push_back(line);
        t.finalEol = true;
    } else if (auto at = FindKey(t, *range, key)) {
        t.lines[*at] = line;
    } else {
        // After the section's last non-empty line, so that a blank line
        // before the next section stays where it is.
        size_t insert = range->second;
        while (insert > range->first + 1 && TrimNarrow(t.lines[insert - 1]).empty()) --insert;
        t.lines.insert(t.lines.begin() + insert, line);
        if (insert == t.lines.size() - 1) t.finalEol = true;
    }
    if (!Store(path, t)) return false;
    SetLastError(ERROR_SUCCESS);
    return true;
}

bool ProfileDeleteKey(const std::u16string& file, std::u16string_view section, std::u16string_view key) {
    std::string path = ProfileFilePath(file);
    std::lock_guard g(Lock());
    if (!CheckWritable(path)) return false;
    IniText t = Load(path);
    auto range = FindSection(t, section);
    if (!range) return true;
    auto at = FindKey(t, *range, key);
    if (!at) return true;
    t.lines.erase(t.lines.begin() + *at);
    return Store(path, t);
}

bool ProfileDeleteSection(const std::u16string& file, std::u16string_view section) {
    std::string path = ProfileFilePath(file);
    std::lock_guard g(Lock());
    if (!CheckWritable(path)) return false;
    IniText t = Load(path);
    auto range = FindSection(t, section);
    if (!range) return true;
    t.lines.erase(t.lines.begin() + range->first, t.lines.begin() + range->second);
    return Store(path, t);
}

bool ProfileFlush(const std::u16string&) { return true; }

bool ProfileFileExists(const std::u16string& file) {
    struct stat st {};
    return ::stat(ProfileFilePath(file).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {
std::vector<std::u16string>& NotSaved() {
    static std::vector<std::u16string> files;
    return files;
}
}  // namespace

void NoteProfileNotSaved(const std::u16string& file) {
    std::lock_guard g(Lock());
    NotSaved().push_back(file);
}

std::vector<std::u16string> ProfilesNotSaved() {
    std::lock_guard g(Lock());
    return NotSaved();
}

std::optional<bool> ProfileFileIsReadOnly(const std::u16string& file) {
    struct stat st {};
    if (::stat(ProfileFilePath(file).c_str(), &st) != 0) return std::nullopt;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool ProfileSetReadOnly(const std::u16string& file, bool readOnly) {
    std::string path = ProfileFilePath(file);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    mode_t mode = st.st_mode & 07777;
    mode = readOnly ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    if (::chmod(path.c_str(), mode) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

}  // namespace plat
