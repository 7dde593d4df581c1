/*
 * Builds the refusal messages checked before an import or export touches files. Each function
 * answers an empty string when the input passes, and otherwise a whole sentence naming the input
 * and saying why nothing was read or written. Name bytes that are not printable are shown through
 * Escaped, so each message stays plain text. ExportTargetRefusal checks the given target and then,
 * when it differs, the ".DB" name that TesterFileName says is actually written, using the same
 * link-loop and file-kind tests for both.
 */
#include "HostPaths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "files/files.h"
#include "files/sqlite_path.h"
#include "text/utf.h"

namespace host {

namespace {

// The bytes of a name as a shell's printf would make it again: bytes above
// ASCII and control bytes as \xHH.
std::string Escaped(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        // Printable ASCII passes through except the backslash, which is escaped too, so the output
        // reads back without ambiguity: a tab becomes "\x09" and a backslash "\x5C".
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
            continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += hex;
    }
    return out;
}

// What stands under `name` when it is no regular file, for a message (a
// folder, a device, ...); "" for a regular file or nothing at all (missing:
// the export makes it; unreadable: the export says why).
std::string NotRegular(const std::filesystem::path& name) { return plat::NotRegularKind(name, true); }

}  // namespace

std::string LinkLoopRefusal(const std::filesystem::path& path, const std::string& what) {
    struct stat st {};
    // Only a stat failure with ELOOP yields a message; success or any other error, a missing file
    // included, answers empty and leaves the case to later checks.
    if (::stat(path.c_str(), &st) == 0 || errno != ELOOP) return {};
    return what + " " + path.string() + " is a loop of symbolic links (each names the next, none leads to a file "
           "or folder)";
}

std::string TesterNameRefusal(const std::string& name) {
    // Validity is checked before conversion, so the scan below works on the text as the add-in
    // would store it. The scan refuses C0 controls, DEL and the range 0x80 to 0x9F.
    if (!plat::IsUtf8(name))
        return "the tester's name " + Escaped(name) +
               " (--tester-name) is not UTF-8 text: the add-in would store another name; nothing was imported";
    const std::u16string text = plat::ToUtf16(name);
    for (const char16_t c : text)
        if (c < u' ' || (c >= 0x7F && c <= 0x9F))
            return "the tester's name " + Escaped(name) +
                   " (--tester-name) holds a control character (a line break, a tab, ...), which a tester's name "
                   "cannot hold; nothing was imported";
    return {};
}

std::string ExportTargetRefusal(const std::filesystem::path& file) {
    const std::string name = file.string();
    const std::string nothing = "; nothing was written";
    // An empty name, a trailing slash, or "." or ".." as the last part names a folder, so these
    // are refused before the file system is consulted.
    if (name.empty() || name.back() == '/' || file.filename() == "." || file.filename() == "..")
        return "the export target \"" + name + "\" names no file (its last part is empty or a folder); give the "
               "tester file's name" + nothing;
    if (const std::string why = LinkLoopRefusal(file, "the export target"); !why.empty()) return why + nothing;
    if (const std::string what = NotRegular(file); !what.empty())
        return "the export target " + name + " is " + what + ", not a tester file" +
               (what == "a folder" ? "; give the name of a file in it" : "") + nothing;
    // A name that the add-in writes with ".DB" appended.
    const std::filesystem::path written = TesterFileName(file);
    std::error_code ec;
    // When the target already carries the extension, the written name equals the normalised
    // target, which the checks above have covered. Otherwise the appended name is checked the same
    // way: "out" in /home/u is checked again as /home/u/out.DB.
    if (written == std::filesystem::absolute(file, ec).lexically_normal()) return {};
    if (const std::string why = LinkLoopRefusal(written, "the export target " + name + " is written as");
        !why.empty())
        return why + nothing;
    if (const std::string what = NotRegular(written); !what.empty())
        return "the export target " + name + " is written as " + written.string() + ", which is " + what +
               ", not a tester file" + nothing;
    return {};
}

std::filesystem::path TesterFileName(const std::filesystem::path& file) {
    std::error_code ec;
    std::string target = std::filesystem::absolute(file, ec).lexically_normal().string();
    // The extension is added only when neither ".DB" nor ".db" occurs in the absolute normalised
    // path: "/tmp/tester" becomes "/tmp/tester.DB", while "/tmp/tester.db" stays as given.
    if (target.find(".DB") == std::string::npos && target.find(".db") == std::string::npos) target += ".DB";
    return target;
}

std::string NotUtf8Refusal(const std::vector<std::pair<std::filesystem::path, std::string>>& paths) {
    for (const auto& [path, what] : paths) {
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
        // Falls back to the given path when it cannot be made absolute; the first entry that is
        // not UTF-8 is the one reported.
        const std::string name = (ec ? path : absolute).string();
        if (plat::IsUtf8(name)) continue;
        return what + " " + Escaped(name) +
               " cannot be used: its name is not UTF-8 text, and the add-in, which holds names as Unicode text, "
               "would use another file or folder under it; nothing was read or written";
    }
    return {};
}

std::string TooLongRefusal(const std::vector<std::pair<std::filesystem::path, std::string>>& files) {
    const size_t limit = plat::SqlitePathLimit();
    for (const auto& [file, what] : files) {
        // Lengths are counted in bytes of the full path as SQLite would open it, with links
        // resolved; the first entry over the limit is the one named.
        const std::string full = plat::SqliteFullPath(file).string();
        if (full.size() <= limit) continue;
        return what + " would be " + full + " (" + std::to_string(full.size()) +
               " bytes, links followed), longer than the " + std::to_string(limit) +
               " bytes of the longest path under which SQLite opens a database file; nothing was read or written "
               "(choose a shorter path)";
    }
    return {};
}

}  // namespace host
