// The add-in's numbered texts: text number N (0..301) is the text of the N-th
// key of a fixed key table in the add-in's text-id file
// "Data/AddIn_QX_Quavistar_480_RCD_OXL_German.ids" (section "IDS", keys
// written with nine digits).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "BTL_IDSFile.h"

namespace QX_Quavistar480_RCD_OXL {

// Name of the text-id file, relative to the add-in's folder.
inline constexpr const char16_t* gTextFileName = u"Data/AddIn_QX_Quavistar_480_RCD_OXL_German.ids";

inline constexpr int gTextCount = 302;

namespace detail {
constexpr std::array<int32_t, gTextCount + 1> MakeTextIds() {
    std::array<int32_t, gTextCount + 1> ids{};
    std::size_t n = 0;
    for (int32_t k = 100000001; k <= 100000004; ++k) ids[n++] = k;  // numbers 0..3
    for (int32_t k = 200000000; k <= 200000053; ++k) ids[n++] = k;  // 4..57
    for (int32_t k = 210000000; k <= 210000131; ++k) ids[n++] = k;  // 58..189
    for (int32_t k = 210000133; k <= 210000186; ++k) ids[n++] = k;  // 190..243 (210000132 is not used)
    for (int32_t k = 300000000; k <= 300000057; ++k) ids[n++] = k;  // 244..301
    ids[n] = -1;
    return ids;
}
}  // namespace detail

// The key table in its stored form: 302 ids followed by -1.
inline constexpr std::array<int32_t, gTextCount + 1> gTextIds = detail::MakeTextIds();
static_assert(gTextIds[0] == 100000001 && gTextIds[190] == 210000133 && gTextIds[300] == 300000056 &&
              gTextIds[301] == 300000057 &&
              gTextIds[302] == -1);

// The id of text number N. A number outside 0..301 has no text: throws
// vcl::Exception instead of reading outside the table.
int32_t TextId(int number);

// The reader of the add-in's text-id file. It is built with the file name
// relative to the add-in's folder; the add-in's initialisation puts the folder
// in front (PrependPath with the check), which also drops texts loaded before.
class Ci18n_IDSFile : public BTL::AIDSFile {
public:
    Ci18n_IDSFile();
};

// The one reader of the add-in's texts, built by the texts' unit when the
// library loads; throws vcl::Exception while that unit is not initialised.
Ci18n_IDSFile& AddInTexts();

// The add-in's title (the product name of its version information), put in
// place of "%TESTDEVICE%" by getTextWithTestDevice. The current add-in
// object's title is used when there is one; this is the same text for the
// time before the add-in object exists.
inline constexpr const char16_t* gAddInTitle = u"Quavistar QX480 OXL";

// Text number N (0..301); the texts are loaded on the first lookup. A missing
// key or file gives the library's missing-key text. A number outside 0..301
// throws vcl::Exception.
std::u16string getText(int number);
// getText with every "%TESTDEVICE%" replaced by the add-in's title.
std::u16string getTextWithTestDevice(int number);

}  // namespace QX_Quavistar480_RCD_OXL
