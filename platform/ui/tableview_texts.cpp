// The grid's own texts (navigator hints, filter and menu captions): English
// defaults, replaced by the texts of the active localiser's file.
#include <array>

#include "profile/profile.h"
#include "text/utf.h"
#include "ui/tableview.h"

namespace vcl {

using plat::ToUtf16;

namespace {

// Each entry pairs the profile key used in a localiser's file with the English text used when
// nothing is loaded.
struct TextEntry {
    const char* key;
    const char16_t* english;
};

// Entries are indexed by size_t(TGridText), so their order must follow that enumeration.
constexpr TextEntry kTexts[] = {
    {"NavigatorFirst", u"First record"},
    {"NavigatorPriorPage", u"Prior page"},
    {"NavigatorPrior", u"Prior record"},
    {"NavigatorNext", u"Next record"},
    {"NavigatorNextPage", u"Next page"},
    {"NavigatorLast", u"Last record"},
    {"NavigatorInsert", u"Insert record"},
    {"NavigatorAppend", u"Append record"},
    {"NavigatorDelete", u"Delete record"},
    {"NavigatorEdit", u"Edit record"},
    {"NavigatorPost", u"Post edit"},
    {"NavigatorCancel", u"Cancel edit"},
    {"NavigatorRefresh", u"Refresh"},
    {"NavigatorSaveBookmark", u"Save bookmark"},
    {"NavigatorGotoBookmark", u"Goto bookmark"},
    {"NavigatorFilter", u"Customize filter"},
    {"FilterAll", u"(All)"},
    {"FilterCustom", u"(Custom...)"},
    {"FilterBlanks", u"(Blanks)"},
    {"FilterNonBlanks", u"(NonBlanks)"},
    {"FilterBoxCustomize", u"Customize..."},
    {"FilterBoxEmpty", u"<Filter is Empty>"},
    {"NoDataToDisplay", u"<No data to display>"},
    {"MenuSortAscending", u"Sort Ascending"},
    {"MenuSortDescending", u"Sort Descending"},
    {"MenuClearSorting", u"Clear Sorting"},
    {"MenuBestFit", u"Best Fit"},
};
// This catches a wrong number of entries, but not a wrong order.
static_assert(std::size(kTexts) == size_t(TGridText::Count));

std::array<String, size_t(TGridText::Count)>& LoadedTexts() {
    // One table is shared by all localisers. An empty entry means the English default applies.
    static std::array<String, size_t(TGridText::Count)> texts;
    return texts;
}

TLocalizer*& ActiveLocalizer() {
    // At most one localiser is active at a time. Activating another one replaces this pointer
    // without changing the first one's active_ flag.
    static TLocalizer* active = nullptr;
    return active;
}

void RestoreDefaultTexts() {
    for (auto& t : LoadedTexts()) t.clear();
}

}  // namespace

String GridText(TGridText id) {
    const String& loaded = LoadedTexts().at(size_t(id));
    // at() throws std::out_of_range for an id past the table before kTexts is indexed.
    return loaded.empty() ? String(kTexts[size_t(id)].english) : loaded;
}

const char* GridTextKey(TGridText id) { return kTexts[size_t(id)].key; }

// A localiser that is not the current one leaves the loaded texts alone when destroyed.
TLocalizer::~TLocalizer() {
    if (ActiveLocalizer() == this) {
        ActiveLocalizer() = nullptr;
        RestoreDefaultTexts();
    }
}

void TLocalizer::SetActive(bool v) {
    active_ = v;
    if (v) {
        ActiveLocalizer() = this;
        Load();
    } else if (ActiveLocalizer() == this) {
        ActiveLocalizer() = nullptr;
        RestoreDefaultTexts();
    }
}

void TLocalizer::SetLocale(int locale) {
    locale_ = locale;
    // A localiser that was displaced by another still has active_ set, but the pointer check stops
    // it from reloading.
    if (active_ && ActiveLocalizer() == this) Load();
}

void TLocalizer::Load() {
    // Starting from the defaults means keys missing from the new section fall back to English
    // instead of keeping the previous locale's texts.
    RestoreDefaultTexts();
    loaded_ = 0;
    // Without a file name, or with locale 0, the English defaults stay and loaded_ stays 0.
    if (FileName.empty() || locale_ == 0) return;
    // The section is the decimal locale number, so locale 1031 reads section "1031".
    String section = ToUtf16(std::to_string(locale_));
    for (size_t i = 0; i < std::size(kTexts); ++i) {
        auto value = plat::ProfileGetString(FileName, section, ToUtf16(kTexts[i].key));
        // Keys that are empty or absent keep the English text and are not counted in loaded_.
        if (value && !value->empty()) {
            LoadedTexts()[i] = *value;
            ++loaded_;
        }
    }
}

}  // namespace vcl
