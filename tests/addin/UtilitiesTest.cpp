// Shared text routines of the add-in.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "QX_Quavistar480_RCD_OXL_Utilities.h"
#include "text/utf.h"

using namespace QX_Quavistar480_RCD_OXL;

// Only the first match is replaced, with case-sensitive comparison. An empty pattern, a missing
// pattern or a pattern longer than the text returns the text unchanged.
TEST(ReplaceFirst, ReplacesOnlyTheFirstExactOccurrence) {
    struct Case {
        std::u16string Text, Pattern, Replacement, Expected;
    };
    const Case cases[] = {
        {u"a-b-c", u"-", u"+", u"a+b-c"},
        {u"XXXX-YYYY", u"XXXX", u"12", u"12-YYYY"},
        {u"XXXX-YYYY", u"YYYY", u"1", u"XXXX-1"},
        {u"abc", u"x", u"+", u"abc"},        // pattern does not occur
        {u"abc", u"", u"+", u"abc"},         // empty pattern
        {u"abc", u"B", u"+", u"abc"},        // case-sensitive
        {u"abcabc", u"bc", u"", u"aabc"},    // empty replacement deletes
        {u"", u"a", u"b", u""},
        {u"ab", u"abc", u"x", u"ab"},        // pattern longer than the text
    };
    // Both sides are converted to UTF-8 so that a failure prints readable text rather than UTF-16
    // code units.
    for (const Case& c : cases)
        EXPECT_EQ(plat::ToUtf8(replaceFirst(c.Text, c.Pattern, c.Replacement)), plat::ToUtf8(c.Expected))
            << plat::ToUtf8(c.Text) << " / " << plat::ToUtf8(c.Pattern);
}

// Every occurrence of a single character is replaced. For example, each quotation mark in
// "O'Brien's" becomes two, giving "O''Brien''s". A "character" of any length other than one
// matches nothing.
TEST(ReplaceChar, DoublesQuotationMarksForSqlLiterals) {
    struct Case {
        std::u16string Text, Character, Replacement, Expected;
    };
    const Case cases[] = {
        {u"O'Brien's", u"'", u"''", u"O''Brien''s"},
        {u"''", u"'", u"''", u"''''"},
        {u"", u"'", u"''", u""},
        {u"no quotes", u"'", u"''", u"no quotes"},
        {u"a'b", u"''", u"x", u"a'b"},   // a two-character "character" matches nothing
        {u"a'b", u"", u"x", u"a'b"},     // so does an empty one
        {u"M\u00FCller", u"\u00FC", u"ue", u"Mueller"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::ToUtf8(replaceChar(c.Text, c.Character, c.Replacement)), plat::ToUtf8(c.Expected))
            << plat::ToUtf8(c.Text);
}

TEST(RcdTypeName, NamesTheTenTypesAndNothingElse) {
    // Each name starts with a blank, so it can be appended directly to another text.
    const std::u16string names[] = {u" Typ A", u" Typ AC",      u" Typ B",      u" Typ B+", u" Typ F",
                                     u" Typ 2-polig", u" Typ 3-polig", u" Typ K", u" Typ S",  u" Typ S Plus"};
    for (unsigned i = 0; i < 10; ++i) EXPECT_EQ(getRcdTypeName(i), names[i]) << i;
    EXPECT_EQ(getRcdTypeName(10), u"");
    // Casting -1 to unsigned gives UINT_MAX, so these two lines check the same out-of-range value
    // from both spellings; anything from 10 up yields an empty name.
    EXPECT_EQ(getRcdTypeName(static_cast<unsigned>(-1)), u"");
    EXPECT_EQ(getRcdTypeName(UINT_MAX), u"");
}
