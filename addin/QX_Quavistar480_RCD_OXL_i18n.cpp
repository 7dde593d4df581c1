/*
 * Maps a text number to its text id from gTextIds; any number outside 0..gTextCount-1 raises an
 * exception naming the allowed range.
 */
#include "QX_Quavistar480_RCD_OXL_i18n.h"

#include <string>

#include "vcl/exception.h"

namespace QX_Quavistar480_RCD_OXL {

int32_t TextId(int number) {
    if (number < 0 || number >= gTextCount)
        throw vcl::Exception("Text number " + std::to_string(number) + " is outside 0.." +
                             std::to_string(gTextCount - 1));
    return gTextIds[static_cast<std::size_t>(number)];
}

}  // namespace QX_Quavistar480_RCD_OXL
