// The add-in's icon: an icon file compiled into the library (generated from
// resources/addin_icon.ico by the build), registered as the library's icon
// resource "ADDINICON", which the add-in object answers and the forms put on
// their title bars.
#pragma once

#include <cstddef>
#include <string>

namespace QX_Quavistar480_RCD_OXL {

extern const unsigned char kAddInIconFile[];
extern const std::size_t kAddInIconFileSize;

// Registers the icon as the resource "ADDINICON" of the library file.
void RegisterAddInIcon(const std::u16string& libraryPath);
// Takes it back when the library is finalised: a handle handed out before
// then answers no icon (and a later load registers it again).
void UnregisterAddInIcon(const std::u16string& libraryPath);

}  // namespace QX_Quavistar480_RCD_OXL
