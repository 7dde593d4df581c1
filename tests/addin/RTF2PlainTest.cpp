// Memo conversion from rich text to plain text.
#include <gtest/gtest.h>

#include <string>

#include "BTL_RTF2Plain.h"
#include "text/utf.h"

namespace {

// One parameter row for the conversion: the memo as stored, the line break the caller asks for in
// place of each paragraph end, and the exact text ConvertRTF2Plain must return. Name also becomes
// the gtest case name once the generator at the end of the suite replaces its blanks and
// punctuation.
struct RtfCase {
    const char* Name;
    std::u16string Source;
    // For rich text this replaces each \par. For plain text the cases show "\r\n" collapsing to
    // "\n" when LineBreak is "\n" and left alone when it is "\r\n"; a lone "\r" is kept either
    // way.
    std::u16string LineBreak;
    std::u16string Expected;
};

const std::u16string LF = u"\n";

// gtest finds this overload by argument-dependent lookup, so a failing parameter is reported by
// its Name rather than as a dump of its members.
void PrintTo(const RtfCase& c, std::ostream* os) { *os << c.Name; }

class RtfToPlain : public testing::TestWithParam<RtfCase> {};

TEST_P(RtfToPlain, Converts) {
    const RtfCase& c = GetParam();
    // Both sides go through UTF-8 so that a mismatch prints as readable text.
    EXPECT_EQ(plat::ToUtf8(BTL::ConvertRTF2Plain(c.Source, c.LineBreak)), plat::ToUtf8(c.Expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfToPlain,
    testing::Values(
        // Rich text as the host writes memos.
        RtfCase{"font table and paragraphs",
                u"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Hello\\par World\\par}", LF, u"Hello\nWorld\n"},
        RtfCase{"blank before par stays, blank after it is consumed", u"{\\rtf1 Hello \\par}", LF, u"Hello \n"},
        RtfCase{"a lone line break becomes empty", u"{\\rtf1 \\par}", LF, u""},
        RtfCase{"two line breaks stay", u"{\\rtf1 \\par\\par}", LF, u"\n\n"},
        RtfCase{"caller's line break", u"{\\rtf1 a\\par b}", u"\r\n", u"a\r\nb"},
        RtfCase{"text after the document group is dropped", u"{\\rtf1 a}b", LF, u"a"},
        RtfCase{"escaped backslash and braces", u"{\\rtf1 \\\\ \\{ \\}}", LF, u"\\ { }"},
        RtfCase{"missing closing brace", u"{\\rtf1 a\\par", LF, u"a\n"},
        RtfCase{"trailing backslash", u"{\\rtf1 a\\", LF, u"a\\"},
        RtfCase{"raw line ends are dropped", u"{\\rtf1 a\r\nb\nc}", LF, u"abc"},
        RtfCase{"other control words are dropped", u"{\\rtf1\\pard\\plain\\line\\tab x}", LF, u"x"},
        RtfCase{"pard is not par", u"{\\rtf1 a\\pard b}", LF, u"ab"},
        // Hexadecimal escapes, code page 1252.
        RtfCase{"latin-1 escape", u"{\\rtf1 x\\'e4y}", LF, u"x\u00E4y"},
        RtfCase{"upper-case hex digits", u"{\\rtf1 \\'C4\\'D6\\'DC\\'DF}", LF, u"\u00C4\u00D6\u00DC\u00DF"},
        RtfCase{"code page 1252 euro sign", u"{\\rtf1 5 \\'80}", LF, u"5 \u20AC"},
        RtfCase{"code page 1252 quotes and dash", u"{\\rtf1 \\'84a\\'93 \\'96 b}", LF,
                u"\u201Ea\u201C \u2013 b"},
        RtfCase{"cut-off escape is dropped", u"{\\rtf1 x\\'e", LF, u"x"},
        RtfCase{"escape without digits is dropped", u"{\\rtf1 x\\'zz}", LF, u"xzz"},
        RtfCase{"escape with one digit is dropped", u"{\\rtf1 x\\'4z}", LF, u"xz"},
        // Unicode escapes.
        RtfCase{"unicode escape with replacement character", u"{\\rtf1 \\u8364?5}", LF, u"\u20AC5"},
        RtfCase{"unicode escape with hex replacement", u"{\\rtf1 \\u8364\\'80 x}", LF, u"\u20AC x"},
        RtfCase{"negative unicode value", u"{\\rtf1 \\u-4064?}", LF, u"\uF020"},
        RtfCase{"uc0 skips nothing", u"{\\rtf1\\uc0 \\u228 a}", LF, u"\u00E4a"},
        RtfCase{"uc2 skips two replacement characters", u"{\\rtf1\\uc2 \\u228 aab}", LF, u"\u00E4b"},
        RtfCase{"surrogate pair", u"{\\rtf1 \\u-10179?\\u-8704?}", LF, u"\U0001F600"},
        // Control words end after their number and one blank.
        RtfCase{"number ends the word", u"{\\rtf1 \\b0bold text}", LF, u"bold text"},
        RtfCase{"negative number", u"{\\rtf1 \\li-360x}", LF, u"x"},
        RtfCase{"only one blank is consumed", u"{\\rtf1 \\b  x}", LF, u" x"},
        RtfCase{"control symbol takes one character", u"{\\rtf1 a\\~b\\-c}", LF, u"abc"},
        // Groups: formatting groups keep their text, destinations do not.
        RtfCase{"text of a formatting group is kept", u"{\\rtf1 A{\\b B}C}", LF, u"ABC"},
        RtfCase{"nested formatting groups", u"{\\rtf1 {\\i a{\\b b}}c}", LF, u"abc"},
        RtfCase{"ignorable destination is dropped", u"{\\rtf1 a{\\*\\generator Riched20;}b}", LF, u"ab"},
        RtfCase{"colour table and stylesheet are dropped",
                u"{\\rtf1{\\colortbl ;\\red255\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}}x}", LF, u"x"},
        RtfCase{"document information is dropped", u"{\\rtf1{\\info{\\title T}{\\author A}}x}", LF, u"x"},
        RtfCase{"group inside a destination is dropped", u"{\\rtf1{\\*\\x{\\b y}}z}", LF, u"z"},
        RtfCase{"escaped brace inside a destination does not end it", u"{\\rtf1{\\fonttbl \\} f}x}", LF, u"x"},
        RtfCase{"par inside a destination is dropped", u"{\\rtf1{\\*\\x a\\par}b}", LF, u"b"},
        RtfCase{"binary data is skipped", u"{\\rtf1 a\\bin3 {}\\b}", LF, u"ab"},
        // Not rich text.
        RtfCase{"exactly the rtf prefix is no rich text", u"{\\rtf", LF, u"{\\rtf"},
        RtfCase{"upper-case prefix is no rich text", u"{\\RTF1 a}", LF, u"{\\RTF1 a}"},
        RtfCase{"plain text gets single line feeds", u"Zeile 1\r\nZeile 2\r\n", LF, u"Zeile 1\nZeile 2\n"},
        RtfCase{"lone CR of plain text stays", u"a\rb", LF, u"a\rb"},
        RtfCase{"plain text with another line break is unchanged", u"Zeile 1\r\nZeile 2", u"\r\n",
                u"Zeile 1\r\nZeile 2"},
        RtfCase{"empty text", u"", LF, u""}),
    [](const testing::TestParamInfo<RtfCase>& info) {
        // gtest accepts only letters, digits and '_' in parameter names, so every other character
        // becomes '_', e.g. "uc0 skips nothing" turns into "uc0_skips_nothing"; the names must
        // also stay unique.
        std::string name;
        // The cast to unsigned char keeps std::isalnum defined for bytes above 127.
        for (const char* p = info.param.Name; *p; ++p)
            name += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
        return name;
    });

// The object form converts only when asked. IsRTF is decided from the source alone, and
// GetPlainText is expected to give the same text on every call.
TEST(RtfToPlainObject, KeepsTheConvertedTextAndConvertsOnce) {
    BTL::CRTF2Plain converter(u"{\\rtf1 a\\par b}", u"\n");
    EXPECT_TRUE(converter.IsRTF());
    EXPECT_EQ(converter.GetPlainText(), u"a\nb");
    // A second call starts from an empty result again, it does not append.
    EXPECT_EQ(converter.GetPlainText(), u"a\nb");

    // A bare "{\rtf" with nothing after it is not treated as rich text, matching the parameterised
    // case of the same kind.
    BTL::CRTF2Plain notRtf(u"{\\rtf", u"\n");
    EXPECT_FALSE(notRtf.IsRTF());
}

TEST(RtfToPlainObject, MalformedInputNeverThrows) {
    const std::u16string inputs[] = {
        u"{\\rtf1 \\'", u"{\\rtf1 \\'4", u"{\\rtf1 \\u", u"{\\rtf1 \\u-", u"{\\rtf1 \\bin999999 x",
        u"{\\rtf1 }}}}{{{{", u"{\\rtf1 \\uc-5 \\u65 x}", u"{\\rtf1 \\u99999999999999999999 x}",
    };
    for (const std::u16string& input : inputs) {
        EXPECT_NO_THROW(BTL::ConvertRTF2Plain(input, u"\n")) << plat::ToUtf8(input);
    }
    EXPECT_EQ(BTL::ConvertRTF2Plain(u"{\\rtf1 \\uc-5 \\u65 x}", u"\n"), u"Ax");
}

}  // namespace
