// Text-to-number readers (lenient, strict, hex, float), integer texts,
// text functions, unescaping and the owned narrow text.
#include <gtest/gtest.h>

#include <limits>

#include "UTL_Assert.h"
#include "UTL_STR_UtilitiesW.h"
#include "assert_box.h"
#include "vcl/sysutils.h"

namespace {

// One row of an integer-reading table: the input text, whether reading must succeed, and the
// expected value. The value is 64 bits wide so the same row type serves both the 32-bit and the
// 64-bit readers.
struct IntCase {
    const char16_t* text;
    bool ok;
    int64_t value;
};

// Lenient reading skips leading blanks and takes one optional sign, then reads digits up to the
// first non-digit. At least one digit must follow the sign directly, so "- 12" and "+-1" fail.
// Values outside the 32-bit range fail instead of wrapping: "2147483648" is rejected while
// "-2147483648" is accepted.
TEST(TryLeadingInt, LenientReadingWithOverflowDetection) {
    const IntCase cases[] = {
        {u"  -12x", true, -12},
        {u"42", true, 42},
        {u" 42abc", true, 42},
        {u"\t+7", true, 7},
        {u"007", true, 7},
        {u"2147483647", true, INT32_MAX},
        {u"-2147483648", true, INT32_MIN},
        {u"2147483648", false, 0},
        {u"-2147483649", false, 0},
        {u"99999999999999999999", false, 0},
        {u"- 12", false, 0},
        {u"x12", false, 0},
        {u"", false, 0},
        {u"   ", false, 0},
        {u"-", false, 0},
        {u"+-1", false, 0},
    };
    for (const IntCase& c : cases) {
        // Each text is read in its wide form and in its UTF-8 narrow form, so both overloads must
        // agree on every row.
        const std::string narrow = plat::ToUtf8(c.text);
        // Both outputs start at -5 so the check below can see that a failed read leaves its output
        // untouched.
        int32_t wide = -5, nar = -5;
        EXPECT_EQ(UTL::TryLeadingInt(c.text, wide), c.ok) << narrow;
        EXPECT_EQ(UTL::TryLeadingInt(narrow.c_str(), nar), c.ok) << narrow;
        EXPECT_EQ(wide, c.ok ? c.value : -5) << narrow;
        EXPECT_EQ(nar, c.ok ? c.value : -5) << narrow;
    }
    // A null pointer of either width fails, and v keeps its starting value 3.
    int32_t v = 3;
    EXPECT_FALSE(UTL::TryLeadingInt(static_cast<const char*>(nullptr), v));
    EXPECT_FALSE(UTL::TryLeadingInt(static_cast<const char16_t*>(nullptr), v));
    EXPECT_EQ(v, 3);
}

// The same lenient rules apply at 64 bits. " 10000000000 rest" proves that values above the 32-bit
// range are read, with the trailing text ignored. One past INT64_MAX or INT64_MIN fails, and so
// does a value beyond even the unsigned 64-bit range.
TEST(TryLeadingInt64, LenientReadingWithOverflowDetection) {
    const IntCase cases[] = {
        {u"9223372036854775807", true, INT64_MAX},
        {u"-9223372036854775808", true, INT64_MIN},
        {u" 10000000000 rest", true, 10000000000},
        {u"9223372036854775808", false, 0},
        {u"-9223372036854775809", false, 0},
        {u"18446744073709551616", false, 0},
        {u"abc", false, 0},
        {u"", false, 0},
    };
    for (const IntCase& c : cases) {
        const std::string narrow = plat::ToUtf8(c.text);
        int64_t wide = -5, nar = -5;
        EXPECT_EQ(UTL::TryLeadingInt64(c.text, wide), c.ok) << narrow;
        EXPECT_EQ(UTL::TryLeadingInt64(narrow.c_str(), nar), c.ok) << narrow;
        EXPECT_EQ(wide, c.ok ? c.value : -5) << narrow;
        EXPECT_EQ(nar, c.ok ? c.value : -5) << narrow;
    }
}

// Strict reading requires the whole text to be a number. A leading blank is still accepted, but a
// trailing blank, trailing letters or a decimal point make it fail.
TEST(TryStrToIntW, WholeTextMustBeANumber) {
    const IntCase cases[] = {
        {u"-12", true, -12},
        {u" 12", true, 12},
        {u"+12", true, 12},
        {u"2147483647", true, INT32_MAX},
        {u"-2147483648", true, INT32_MIN},
        {u"12x", false, 0},
        {u"12 ", false, 0},
        {u"2147483648", false, 0},  // fits a 64-bit long, not the result
        {u"-2147483649", false, 0},
        {u"", false, 0},
        {u" ", false, 0},
        {u"1.5", false, 0},
    };
    for (const IntCase& c : cases) {
        int32_t v = -5;
        EXPECT_EQ(UTL::TryStrToIntW(c.text, v), c.ok) << plat::ToUtf8(c.text);
        EXPECT_EQ(v, c.ok ? c.value : -5) << plat::ToUtf8(c.text);
    }
    int32_t v = 0;
    // A null wide pointer fails as well.
    EXPECT_FALSE(UTL::TryStrToIntW(static_cast<const char16_t*>(nullptr), v));
}

// Hex reading skips leading blanks, accepts an optional "0x" or "0X" prefix and ignores text after
// the digits. The 32 bits are taken as a bit pattern, so "FFFFFFFF" gives -1 and "80000000" gives
// INT32_MIN. Nine significant digits fail. "0x" alone succeeds with 0, and "-1" succeeds with -1.
TEST(TryHexToInt, HexNumbersOfAtMost32Bits) {
    const IntCase cases[] = {
        {u"ff", true, 255},
        {u"  0x1A", true, 26},
        {u"0XaB rest", true, 171},
        {u"7fffffff", true, INT32_MAX},
        {u"FFFFFFFF", true, -1},
        {u"80000000", true, INT32_MIN},
        {u"-1", true, -1},
        {u"0x", true, 0},
        {u"100000000", false, 0},
        {u"xyz", false, 0},
        {u"", false, 0},
    };
    for (const IntCase& c : cases) {
        int32_t v = -5;
        EXPECT_EQ(UTL::TryHexToInt(c.text, v), c.ok) << plat::ToUtf8(c.text);
        EXPECT_EQ(v, c.ok ? c.value : -5) << plat::ToUtf8(c.text);
    }
    // HexToInt returns 0 for unreadable text, so its result cannot tell "zz" apart from "0". Use
    // TryHexToInt when that difference matters.
    EXPECT_EQ(UTL::HexToInt(u"zz"), 0);
    EXPECT_EQ(UTL::HexToInt(u"10"), 16);
}

// Either '.' or ',' is accepted as the decimal mark, whatever the current setting. A text holding
// both marks, or the same mark twice, fails. Blanks around the number are allowed. Overflow such
// as "1e999", and the words NAN and INF, fail.
TEST(TryStrToFloat, BothDecimalSeparatorsUnderEitherSetting) {
    struct Case {
        const char16_t* text;
        bool ok;
        double value;
    } cases[] = {
        {u" 2,25 ", true, 2.25},
        {u"2.25", true, 2.25},
        {u"-1.5", true, -1.5},
        {u"1,5e3", true, 1500},
        {u"42", true, 42},
        {u"1.000,5", false, 0},  // a point, then a comma
        {u"1,000.5", false, 0},
        {u"1.2.3", false, 0},
        {u"", false, 0},
        {u"   ", false, 0},
        {u"abc", false, 0},
        {u"1e999", false, 0},
        {u"NAN", false, 0},
        {u"-INF", false, 0},
    };
    for (char16_t separator : {u'.', u','}) {
        // The scope restores the format settings when each pass ends, so every pass starts from
        // the same state and only its separator differs.
        vcl::CFormatSettingsScope scope;
        vcl::FormatSettings().DecimalSeparator = separator;
        for (const auto& c : cases) {
            const std::string narrow = plat::ToUtf8(c.text);
            double wide = -9, nar = -9;
            EXPECT_EQ(UTL::TryStrToFloat(c.text, wide), c.ok) << narrow << " with " << char(separator);
            EXPECT_EQ(UTL::TryStrToFloat(narrow.c_str(), nar), c.ok) << narrow << " with " << char(separator);
            EXPECT_EQ(wide, c.ok ? c.value : -9) << narrow;
            EXPECT_EQ(nar, c.ok ? c.value : -9) << narrow;
            // IsFloat and StrToFloatDef accept exactly the texts TryStrToFloat accepts. The
            // default 7.0 comes back only where reading fails.
            EXPECT_EQ(UTL::IsFloat(c.text), c.ok) << narrow;
            EXPECT_EQ(UTL::IsFloat(narrow), c.ok) << narrow;
            EXPECT_EQ(UTL::StrToFloatDef(c.text, 7.0), c.ok ? c.value : 7.0) << narrow;
            EXPECT_EQ(UTL::StrToFloatDef(narrow, 7.0), c.ok ? c.value : 7.0) << narrow;
        }
        // StrToFloat raises EConvertError on unreadable text instead of returning a flag.
        EXPECT_THROW(UTL::StrToFloat(u"x"), vcl::EConvertError);
        EXPECT_THROW(UTL::StrToFloat(std::string_view("x")), vcl::EConvertError);
        EXPECT_EQ(UTL::StrToFloat(std::string_view("0,5")), 0.5);
        // Only the first '.' or ',' is replaced by the current separator and later marks stay. For
        // example, "1,5,2" under '.' becomes "1.5,2".
        EXPECT_EQ(UTL::NormalizeDecimalSeparator(u"1.5,2"), std::u16string(u"1") + separator + u"5,2");
        EXPECT_EQ(UTL::NormalizeDecimalSeparator(u"1,5,2"), std::u16string(u"1") + separator + u"5,2");
    }
}

// IntToAStr takes 32-bit signed, 32-bit unsigned and 64-bit values without truncation.
// FormatNumber pads with zeros to the pattern's width: 42 in a nine-zero pattern gives
// "000000042", and a nine-digit number fills the pattern exactly.
TEST(NumberTexts, IntegersAndPatterns) {
    EXPECT_EQ(UTL::IntToAStr(INT32_MIN), "-2147483648");
    EXPECT_EQ(UTL::IntToAStr(UINT32_MAX), "4294967295");
    EXPECT_EQ(UTL::IntToAStr(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(UTL::IntToWStr(INT64_MAX), u"9223372036854775807");
    EXPECT_EQ(UTL::IntToWStr(int64_t{10000000000}), u"10000000000");
    EXPECT_EQ(UTL::FormatNumber(u"000000000", 42), u"000000042");
    EXPECT_EQ(UTL::FormatNumber(u"000000000", 600000003), u"600000003");
}

TEST(TextFunctions, Table) {
    // LeftStr and RightStr clamp their count. A count above the length gives the whole text, and
    // zero or a negative count gives an empty text.
    EXPECT_EQ(UTL::LeftStr(u"abc", 2), u"ab");
    EXPECT_EQ(UTL::LeftStr(u"abc", 5), u"abc");
    EXPECT_EQ(UTL::LeftStr(u"abc", -1), u"");
    EXPECT_EQ(UTL::RightStr(u"abc", 5), u"abc");
    EXPECT_EQ(UTL::RightStr(u"abc", 2), u"bc");
    EXPECT_EQ(UTL::RightStr(u"abc", 0), u"");
    // CharAt counts from 1 and raises ERangeError outside 1..length, which means every index
    // raises on an empty text.
    EXPECT_EQ(UTL::CharAt(u"abc", 1), u'a');
    EXPECT_EQ(UTL::CharAt(u"abc", 3), u'c');
    EXPECT_THROW(UTL::CharAt(u"abc", 0), vcl::ERangeError);
    EXPECT_THROW(UTL::CharAt(u"abc", 4), vcl::ERangeError);
    EXPECT_THROW(UTL::CharAt(u"", 1), vcl::ERangeError);
    EXPECT_EQ(UTL::RemoveChar(u"__.__.____", u'_'), u"..");
    EXPECT_EQ(UTL::CountChar(u"a,b,,c", u','), 3);
    // ReplaceAll scans left to right and never re-matches replaced text. That is why "aaa" with
    // "aa" becomes "ba". An empty search text leaves the input unchanged.
    EXPECT_EQ(UTL::ReplaceAll(u"aXbXXc", u"X", u"--"), u"a--b----c");
    EXPECT_EQ(UTL::ReplaceAll(u"aaa", u"aa", u"b"), u"ba");
    EXPECT_EQ(UTL::ReplaceAll(u"Abc", u"a", u"x"), u"Abc");  // case-sensitive
    EXPECT_EQ(UTL::ReplaceAll(u"abc", u"", u"x"), u"abc");
    EXPECT_EQ(UTL::ReplaceCharByStr(u"a;b;c", u';', u"; "), u"a; b; c");
    EXPECT_EQ(UTL::ReplaceCharByStr(u"abc", u';', u"; "), u"abc");
}

// Each backslash consumes exactly the next character in a single left-to-right pass. So an escaped
// backslash followed by n yields a backslash and the letter n, not a line feed.
TEST(UnescapeControlChars, OnePassFromLeftToRight) {
    struct Case {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"a\\nb", u"a\nb"},
        {u"\\r\\t", u"\r\t"},
        {u"\\\\n", u"\\n"},       // an escaped backslash, then the letter n
        {u"\\\\\\n", u"\\\n"},    // an escaped backslash, then a line feed
        {u"C:\\\\temp", u"C:\\temp"},
        {u"\\q", u"\\q"},         // unknown escapes stay
        {u"end\\", u"end\\"},     // a lone trailing backslash stays
        {u"", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(UTL::UnescapeControlChars(c.in), c.out) << plat::ToUtf8(c.in);
}

TEST(FindEitherCharW, PositionsAndBounds) {
    // The result is the zero-based index of the first '.' or ',' at or after the start index. A
    // start at or past the end, a null text, or no match gives -1.
    EXPECT_EQ(UTL::FindEitherCharW(u'.', u',', u"12,5.0", 0), 2);
    EXPECT_EQ(UTL::FindEitherCharW(u'.', u',', u"12,5.0", 3), 4);
    EXPECT_EQ(UTL::FindEitherCharW(u'.', u',', u"12,5.0", 6), -1);
    EXPECT_EQ(UTL::FindEitherCharW(u'.', u',', u"12,5.0", 100), -1);
    EXPECT_EQ(UTL::FindEitherCharW(u'.', u',', nullptr, 0), -1);
    EXPECT_EQ(UTL::FindEitherCharW(u'x', u'y', u"abc", 0), -1);
    {
        // With the box answering yes, an assertion raises XAssert. For a negative start, the test
        // checks the module and line the assertion reports and that its message text is empty.
        AssertBox box(plat::IDYES);
        try {
            UTL::FindEitherCharW(u'.', u',', u"1,2", -1);
            ADD_FAILURE() << "no assertion";
        } catch (const UTL::XAssert& e) {
            EXPECT_EQ(e.File(), "UTL_STR_UtilitiesW");
            EXPECT_EQ(e.Line(), 188);
            EXPECT_EQ(e.MessageText(), u"");
        }
    }
    // With the box answering no, the assertion is shown once and execution goes on with the start
    // clamped to 0. "1,2" searched from -5 therefore finds the comma at index 1.
    AssertBox box(plat::IDNO);
    EXPECT_EQ(UTL::FindEitherCharW(u'.', u',', u"1,2", -5), 1);  // searches from 0
    EXPECT_EQ(box.texts.size(), 1u);
}

// The string keeps its own copy. Changing the source afterwards does not affect it, and assigning
// its own pointer keeps the text. A wide assignment is stored as UTF-8. A copy gets a separate
// buffer. Assigning null, or calling Clear, makes it null again, and View then gives "".
TEST(CSimpleString, OwnsACopy) {
    UTL::CSimpleString s;
    EXPECT_TRUE(s.IsNull());
    std::string source = "abc";
    s = source.c_str();
    source[0] = 'X';
    EXPECT_STREQ(s.Get(), "abc");
    s = s.Get();  // its own pointer
    EXPECT_STREQ(s.Get(), "abc");
    s = u"\u00e4\u00f6";
    EXPECT_EQ(s.View(), "\xC3\xA4\xC3\xB6");
    UTL::CSimpleString copy(s);
    EXPECT_NE(copy.Get(), s.Get());
    EXPECT_EQ(copy.View(), s.View());
    s = static_cast<const char*>(nullptr);
    EXPECT_TRUE(s.IsNull());
    EXPECT_EQ(s.View(), "");
    copy.Clear();
    EXPECT_TRUE(copy.IsNull());
}

// A record's text field is set from a literal as it is declared; a record
// copied field by field owns its own copies.
TEST(CSimpleString, MadeFromANarrowLiteral) {
    // Construction from a narrow literal is implicit, and comparison with a literal is by content.
    UTL::CSimpleString s = "Bohrmaschine";
    EXPECT_EQ(s, "Bohrmaschine");
    UTL::CSimpleString none = static_cast<const char*>(nullptr);
    EXPECT_TRUE(none.IsNull());
    // Copying element by element gives each copy its own buffer. Reassigning texts[0] later leaves
    // copies[0] at "a".
    UTL::CSimpleString texts[2] = {"a", "b"};
    UTL::CSimpleString copies[2] = {texts[0], texts[1]};
    texts[0] = "changed";
    EXPECT_EQ(copies[0], "a");
    EXPECT_NE(copies[1].Get(), texts[1].Get());
}

}  // namespace
