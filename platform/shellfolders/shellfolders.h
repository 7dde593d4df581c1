// The shell's special folders, by their Windows folder numbers, from the
// environment: XDG_* variables where set, else the usual folders under HOME.
// A test or the host may set any entry. Paths end with "/"; an empty text
// means the number cannot be resolved (unknown number, or no HOME).
#pragma once

#include <string>

namespace plat {

enum SpecialFolder : int {
    CSIDL_DESKTOP = 0x00,
    CSIDL_PERSONAL = 0x05,          // the user's documents
    CSIDL_DESKTOPDIRECTORY = 0x10,
    CSIDL_APPDATA = 0x1A,
    CSIDL_LOCAL_APPDATA = 0x1C,
    CSIDL_COMMON_APPDATA = 0x23,
    CSIDL_PROFILE = 0x28,
    CSIDL_COMMON_DOCUMENTS = 0x2E,  // documents shared by all users
};

// The folder's path with a trailing "/", or empty.
std::u16string SpecialFolderPath(int folder);
// Sets one entry (an empty path makes the number unresolvable).
void SetSpecialFolder(int folder, const std::u16string& path);
// Drops every entry set, so that the environment is read again.
void ResetSpecialFolders();

// The user's profile folder, what "%userprofile%" expands to: USERPROFILE
// when set, else HOME; empty when neither is.
std::u16string UserProfileFolder();

}  // namespace plat
