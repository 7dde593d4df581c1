/*
 * Registers the embedded icon bytes under the fixed resource name "ADDINICON" for a library path,
 * and removes them again under that same path.
 */
#include "QX_AddInIcon.h"

#include <span>

#include "icons/icons.h"

namespace QX_Quavistar480_RCD_OXL {

void RegisterAddInIcon(const std::u16string& libraryPath) {
    plat::RegisterIconResource(libraryPath, u"ADDINICON",
                               std::span<const unsigned char>(kAddInIconFile, kAddInIconFileSize));
}

void UnregisterAddInIcon(const std::u16string& libraryPath) { plat::UnregisterIconResource(libraryPath, u"ADDINICON"); }

}  // namespace QX_Quavistar480_RCD_OXL
