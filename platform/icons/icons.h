// Icon resources: the stand-in of the icons that Windows modules carry. A
// module compiles its icon file (the bytes of an ".ico") in and registers it
// under its file's bare name and the resource's name; the icon loader
// answers a handle for it, as LoadIcon does for a module's icon resource,
// and the handle gives the icon file back to whoever draws it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace plat {

// Registers (or replaces) the icon resource of a module, by the module
// file's bare name and the resource name (both matched without regard to
// case, as Windows resource names are). The registry keeps a copy of the
// bytes, so that they may be a library's compiled-in data: the library can
// be unloaded without leaving the registry pointing into it. Answers false,
// registering nothing, when the bytes are no icon file (no header of type 1
// with at least one image whose data lies inside the bytes).
bool RegisterIconResource(const std::u16string& moduleFileName, const std::u16string& resourceName,
                          std::span<const unsigned char> iconFile);
// Takes the icon back, as a module's icons go when it is unloaded: LoadIcon
// answers 0 for it and its handle answers no icon file until the module
// registers it again, when the same handle answers again.
void UnregisterIconResource(const std::u16string& moduleFileName, const std::u16string& resourceName);

// The handle of the icon resource of the module at that path (0 when the
// module carries no icon of that name). The icon is shared: every call for
// the same resource answers the same handle.
intptr_t LoadIcon(const std::u16string& modulePath, const std::u16string& resourceName);

// The icon file behind a handle that LoadIcon answered; empty for any other
// handle and for the handle of an icon that was unregistered. The bytes
// answered stay readable for the process's life, also after the icon was
// unregistered or replaced.
std::span<const unsigned char> IconFile(intptr_t handle);

// The width and height of the icon file's first image (256 for an entry
// that holds 0), or 0 and 0 when the bytes are no icon file.
struct IconSize {
    int width = 0;
    int height = 0;
};
IconSize IconFileSize(std::span<const unsigned char> iconFile);

}  // namespace plat
