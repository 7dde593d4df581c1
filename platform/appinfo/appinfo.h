// Facts about the running program that the application object knows on
// Windows: its executable's full name and its main thread.
#pragma once

#include <string>

namespace plat {

// The executable's full path (from /proc/self/exe unless set).
std::u16string ApplicationExeName();
// Sets the name (the stand-in host places its application folder this way;
// an empty name goes back to the real executable).
void SetApplicationExeName(const std::u16string& path);

// Whether the calling thread is the one that loaded the platform library.
bool IsMainThread();

// The system's version as the Windows system information numbers it
// (major, minor). There is no Windows here: the stand-in answers 10.0
// unless the host or a test sets another pair.
struct SystemVersionInfo {
    int major = 10;
    int minor = 0;
};
SystemVersionInfo SystemVersion();
void SetSystemVersion(SystemVersionInfo version);

}  // namespace plat
