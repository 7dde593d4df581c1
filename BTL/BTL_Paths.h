// The library's folders. Each is decided once per process and cached; every
// folder ends with "/". The user-data folder comes from the host
// installation's "Application.ini" (UserDataPath, UserDataLocation,
// UserDataSubPath); its sub-folders Ini, FormIni, Log and Temp are created on
// first use.
#pragma once

#include <string>

namespace BTL {

std::u16string GetAppFolder();          // folder of the host executable
std::u16string GetBaseFolder();         // its parent
std::u16string GetProgramDataFolder();  // base + "ProgramData/"
std::u16string GetProductFolder();      // program data + "Product/"
std::u16string GetIDSFolder();          // program data + "IDS/"
std::u16string GetUserDataFolder();
std::u16string GetIniFolder();          // user data + "Ini/", created
std::u16string GetFormIniFolder();      // user data + "FormIni/", created
std::u16string GetLogFolder();          // user data + "Log/", created
std::u16string GetTempFolder();         // user data + "Temp/", created

// The shell's special folder of that number with a trailing delimiter, or
// empty when it cannot be resolved.
std::u16string SpecialFolderPath(int folderId);

// Forgets every decided folder, the application settings and the library
// texts, so that they are decided anew (the host does this when it moves its
// installation; tests between cases).
void ResetPathCaches();

}  // namespace BTL
