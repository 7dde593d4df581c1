/*
 * Text helpers that build new UTF-16 strings and leave their inputs untouched, plus a fixed table
 * of RCD type names looked up by index.
 */
#include "QX_Quavistar480_RCD_OXL_Utilities.h"

#include <array>

#include "QX_UnitEntry.h"

namespace QX_Quavistar480_RCD_OXL {

std::u16string replaceFirst(const std::u16string& text, const std::u16string& pattern,
                            const std::u16string& replacement) {
    // An empty pattern would be found at 0 and make the replacement a prefix; it returns the text
    // instead.
    if (pattern.empty()) return text;
    const std::size_t at = text.find(pattern);
    if (at == std::u16string::npos) return text;
    std::u16string result = text;
    result.replace(at, pattern.size(), replacement);
    return result;
}

std::u16string replaceChar(const std::u16string& text, const std::u16string& character,
                           const std::u16string& replacement) {
    // A one-character rule: a `character` of length 0 or 2+ returns the text as is;
    // replaceChar(u"O'Neil", u"'", u"''") gives u"O''Neil".
    if (character.size() != 1) return text;
    const char16_t c = character[0];
    std::u16string result;
    // Sized for the common case; a longer replacement only makes the result grow past this.
    result.reserve(text.size());
    for (char16_t t : text) {
        if (t == c)
            result += replacement;
        else
            result += t;
    }
    return result;
}

std::u16string getRcdTypeName(unsigned int index) {
    static constexpr std::array<const char16_t*, 10> kNames{
        u" Typ A", u" Typ AC", u" Typ B", u" Typ B+", u" Typ F",
        u" Typ 2-polig", u" Typ 3-polig", u" Typ K", u" Typ S", u" Typ S Plus",
    };
    // An index of 10 or more gives an empty text rather than reading past the table.
    return index < kNames.size() ? std::u16string(kNames[index]) : std::u16string();
}

}  // namespace QX_Quavistar480_RCD_OXL

// The unit's statics: its copy of the tester database's names.
QX_NAMES_UNIT_ENTRIES(Qx_quavistar480_rcd_oxl_utilities)
