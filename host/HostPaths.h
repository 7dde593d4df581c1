// Names the add-in is given. The add-in holds every name as UTF-16 text, so
// a path whose bytes are not UTF-8 cannot reach it byte for byte: it would
// arrive as another name, and the add-in would read or write another file or
// folder. Such a path is refused before anything is read or written.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace host {

// "" when each path, made absolute as the add-in gets it, is UTF-8;
// otherwise why the first one that is not cannot be used: what it is
// ("the home folder"), the path with the bytes that are not plain text
// written as \xHH, and the reason.
std::string NotUtf8Refusal(const std::vector<std::pair<std::filesystem::path, std::string>>& paths);

// "<what> <path> is a loop of symbolic links ..." when following `path`
// ends in a loop of links (ELOOP); "" otherwise.
std::string LinkLoopRefusal(const std::filesystem::path& path, const std::string& what);

// "" when `name` can be the tester's name that --tester-name gives the
// add-in; otherwise why not: bytes that are not UTF-8 (the add-in would
// store another name) or a control character (a line break, a tab, ...),
// which a name typed into the prompt's one-line edit cannot hold.
std::string TesterNameRefusal(const std::string& name);

// The file the add-in writes for the export target `file`: its absolute
// path, with ".DB" appended when that path holds neither ".DB" nor ".db"
// (the add-in is given the absolute path and decides on it).
std::filesystem::path TesterFileName(const std::filesystem::path& file);

// "" when `file` can be the target of an export; otherwise why not: a name
// whose last component is empty (it ends in "/") or names a folder, or an
// existing object that is no regular file (a device, a pipe, a socket, a
// loop of symbolic links), also under the name with ".DB" that the add-in
// makes of a name without ".DB" or ".db". Looks only; creates nothing.
std::string ExportTargetRefusal(const std::filesystem::path& file);

// "" when SQLite opens a database file under each path; otherwise why the
// first one that is too long cannot be used: what it is ("the host
// database"), the path as SQLite would open it (absolute, links followed),
// its length and SQLite's limit. SQLite's own answer to such a path is a
// bare "unable to open database file", and only after the home's folders
// or the export's work files were made.
std::string TooLongRefusal(const std::vector<std::pair<std::filesystem::path, std::string>>& files);

}  // namespace host
