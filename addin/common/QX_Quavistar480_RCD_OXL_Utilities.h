// Small text routines shared by the import and the export.
#pragma once

#include <string>

namespace QX_Quavistar480_RCD_OXL {

// The text with the first occurrence of the pattern (exact, case-sensitive)
// replaced; unchanged when the pattern does not occur or is empty.
std::u16string replaceFirst(const std::u16string& text, const std::u16string& pattern,
                            const std::u16string& replacement);

// The text with every character that equals the one-character text `character`
// replaced by the replacement. A `character` of any other length matches
// nothing. replaceChar(s, u"'", u"''") doubles the quotation marks of a text
// that goes into an SQL string literal.
std::u16string replaceChar(const std::u16string& text, const std::u16string& character,
                           const std::u16string& replacement);

// Display name of an RCD type (" Typ A" ... " Typ S Plus", each with a leading
// blank so that it can follow a function name directly); empty for an index
// outside 0..9.
std::u16string getRcdTypeName(unsigned int index);

}  // namespace QX_Quavistar480_RCD_OXL
