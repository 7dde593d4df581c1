// The host's home folder: its database file and the folders it offers the
// add-in (log, user data, texts).
#pragma once

#include <filesystem>

namespace host {

// The default home: $ADDIN_HOST_HOME, else $XDG_DATA_HOME/addin-host, else
// ~/.local/share/addin-host.
std::filesystem::path DefaultHome();

std::filesystem::path HostDatabasePath(const std::filesystem::path& home);

// Creates the folder layout and the host database file when missing.
// Running it again changes nothing. Answers true when something was created.
bool InitHome(const std::filesystem::path& home);

}  // namespace host
