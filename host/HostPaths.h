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

}  // namespace host
