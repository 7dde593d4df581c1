// The format settings and number/date conversions that the utilities stand
// on: general float text, strict float reading, float patterns, day-count
// encoding, date-time text and parsing, and the platform variant's
// conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vcl/sysutils.h"
#include "vcl/variant.h"

namespace {

// Tests for the vcl conversion layer, where each case table pairs an input with the exact text,
// number or failure expected. Tests that change the shared FormatSettings first open a
// CFormatSettingsScope, which the date-time test notes starts from German defaults. Reading
// functions are given a sentinel output, so the tests can see whether a failed call writes to it.
// Day counts are checked two ways: against known dates, and as decode-then-encode round trips
// sampled across the whole valid range. The Variant tests check rounding, range and type-cast
// errors for scalars, decimals and arrays.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Sets the shared decimal separator to a point, so the expected texts below, which are written
// with '.', hold whatever separator the scope's default has.
void UsePoint() {
    vcl::FormatSettings().DecimalSeparator = u'.';
}

// General format keeps 15 significant digits and switches to exponent form once the exponent
// reaches 15 or the value falls below 1e-4. For example, 123456789012345 stays plain but 1e15
// becomes 1E15, 0.0001 stays plain but 0.00001 becomes 1E-5, and 1234567890123456 rounds to
// 1.23456789012346E15. Negative zero prints without a sign.
TEST(FloatToStr, GeneralFormatWithFifteenDigits) {
    vcl::CFormatSettingsScope scope;
    UsePoint();
    struct Case {
        double value;
        const char16_t* text;
    } cases[] = {
        {0.0, u"0"},
        {-0.0, u"0"},
        {1.5, u"1.5"},
        {-2.25, u"-2.25"},
        {100.0, u"100"},
        {0.1, u"0.1"},
        {1.0 / 3.0, u"0.333333333333333"},
        {2.0 / 3.0, u"0.666666666666667"},
        {123456789012345.0, u"123456789012345"},
        {1e15, u"1E15"},
        {1234567890123456.0, u"1.23456789012346E15"},
        {0.0001, u"0.0001"},
        {0.00001, u"1E-5"},
        {1.5e-7, u"1.5E-7"},
        {1e20, u"1E20"},
        {-1e20, u"-1E20"},
        {2147483647.0, u"2147483647"},
        {-2147483648.0, u"-2147483648"},
        {9223372036854775807.0, u"9.22337203685478E18"},
        {std::numeric_limits<double>::max(), u"1.79769313486232E308"},
        {std::numeric_limits<double>::denorm_min(), u"4.94065645841247E-324"},
        {kNaN, u"NAN"},
        {kInf, u"INF"},
        {-kInf, u"-INF"},
    };
    // Streaming the value puts the failing input into the failure message.
    for (const Case& c : cases) EXPECT_EQ(vcl::FloatToStr(c.value), c.text) << c.value;
}

// The current separator is used in exponent form as well as in plain form.
TEST(FloatToStr, UsesTheCurrentDecimalSeparator) {
    vcl::CFormatSettingsScope scope;
    vcl::FormatSettings().DecimalSeparator = u',';
    EXPECT_EQ(vcl::FloatToStr(0.5), u"0,5");
    EXPECT_EQ(vcl::FloatToStr(1.5e-7), u"1,5E-7");
}

// Reading is strict. Blanks around the number are allowed but blanks inside it are not, and only
// the current separator is accepted. Underflow reads as zero while overflow fails, and NAN, INF
// and hex text are rejected even though FloatToStr writes NAN and INF.
TEST(TextToFloat, StrictInTheCurrentFormat) {
    vcl::CFormatSettingsScope scope;
    vcl::FormatSettings().DecimalSeparator = u',';
    struct Case {
        const char16_t* text;
        bool ok;
        double value;
    } cases[] = {
        {u"1,5", true, 1.5},
        {u"1.5", false, 0},  // not the current separator
        {u" 2 ", true, 2},
        {u"-0,25", true, -0.25},
        {u"+3", true, 3},
        {u",5", true, 0.5},
        {u"5,", true, 5},
        {u"1e3", true, 1000},
        {u"1,5E-2", true, 0.015},
        {u"1e-400", true, 0},  // underflow reads as zero
        {u"", false, 0},
        {u"   ", false, 0},
        {u"-", false, 0},
        {u",", false, 0},
        {u"1e", false, 0},
        {u"1E400", false, 0},  // overflow
        {u"1,000,5", false, 0},
        {u"1 000", false, 0},
        {u"12x", false, 0},
        {u"NAN", false, 0},
        {u"INF", false, 0},
        {u"0x10", false, 0},
    };
    for (const Case& c : cases) {
        // The sentinel -99 lets the failure branch prove that a failed read leaves the output
        // untouched.
        double v = -99;
        EXPECT_EQ(vcl::TextToFloat(c.text, v), c.ok) << plat::ToUtf8(c.text);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << plat::ToUtf8(c.text);
        } else {
            EXPECT_EQ(v, -99) << "output changed on failure: " << plat::ToUtf8(c.text);
        }
    }
}

TEST(StrToInt, WholeTextOrTheConversionError) {
    // Leading zeros and leading blanks are accepted, and a '$' prefix reads hex, so "$1F" gives
    // 31.
    const std::pair<const char16_t*, int32_t> good[] = {{u"2", 2}, {u"02", 2}, {u" -7", -7}, {u"$1F", 31}};
    for (auto [text, value] : good) EXPECT_EQ(vcl::StrToInt(text), value) << plat::ToUtf8(text);
    // A trailing blank fails, unlike in TextToFloat, and 4294967298 fails because it lies outside
    // the 32-bit range.
    for (const char16_t* bad : {u"", u"II", u"2 ", u"4294967298"}) {
        try {
            vcl::StrToInt(bad);
            // Reached only when no exception was thrown.
            ADD_FAILURE() << plat::ToUtf8(bad);
        } catch (const vcl::EConvertError& e) {
            EXPECT_EQ(e.Message(), u"'" + std::u16string(bad) + u"' is not a valid integer value");
        }
    }
}

// In a pattern, '0' pads with zeros and '#' drops unneeded digits. The pattern's '.' and ','
// become the current decimal and thousand separators, so "#,##0" turns 1234567 into 1.234.567. ';'
// splits off the negative and zero sections, and quoted text is copied as it is.
TEST(FormatFloat, Patterns) {
    vcl::CFormatSettingsScope scope;
    vcl::FormatSettings().DecimalSeparator = u',';
    vcl::FormatSettings().ThousandSeparator = u'.';
    struct Case {
        const char16_t* format;
        double value;
        const char16_t* text;
    } cases[] = {
        {u"000000000", 42, u"000000042"},
        {u"000000000", 600000003, u"600000003"},
        {u"000000000", 0, u"000000000"},
        {u"0", -3, u"-3"},
        {u"0.00", 2.5, u"2,50"},
        {u"0.##", 2.5, u"2,5"},
        {u"0.##", 2, u"2"},
        {u"#,##0", 1234567, u"1.234.567"},
        {u"0;(0)", -5, u"(5)"},
        {u"0;-0;'zero'", 0, u"zero"},
        {u"'No. '0", 7, u"No. 7"},
        {u"0", 1e20, u"100000000000000000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(vcl::FormatFloat(c.format, c.value), c.text) << plat::ToUtf8(c.format);
    // The largest double with many decimal places is written in full.
    std::u16string many = u"0." + std::u16string(120, u'0');
    std::u16string text = vcl::FormatFloat(many, std::numeric_limits<double>::max());
    EXPECT_EQ(text.size(), 309u + 1u + 120u);
    EXPECT_EQ(text.substr(0, 5), u"17976");
}

// TrimBlanks strips only spaces and tabs from the ends. UpperCase changes only ASCII a-z, so 'ä',
// '{', '`', '@' and '[' stay as they are.
TEST(TextFunctions, TrimBlanksAndUpperCaseTouchOnlyWhatTheySay) {
    struct Case {
        std::u16string_view text, trimmed, upper;
    } cases[] = {
        {u"", u"", u""},
        {u" \t abc \t", u"abc", u" \t ABC \t"},
        {u"a b", u"a b", u"A B"},
        {u"\r x\n", u"\r x\n", u"\r X\n"},               // only spaces and tabs are blanks
        {u"\u00e4ndern z", u"\u00e4ndern z", u"\u00e4NDERN Z"},  // only a-z change case
        {u"Zz{`@[", u"Zz{`@[", u"ZZ{`@["},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vcl::TrimBlanks(c.text), c.trimmed);
        EXPECT_EQ(vcl::UpperCase(c.text), c.upper);
    }
    // The narrow overload likewise leaves the UTF-8 bytes of 'ä' unchanged.
    EXPECT_EQ(vcl::UpperCase(std::string_view("com\xc3\xa4 port1")), "COM\xc3\xa4 PORT1");
}

// Day counts start at 1899-12-30 = 0, so 1900-01-01 = 2 and the day before the epoch is -1. The
// valid range runs from 0001-01-01 = -693593 to 9999-12-31 = 2958465.
TEST(DayCounts, EncodeKnownDates) {
    struct Case {
        int y, m, d;
        double dayCount;
    } cases[] = {
        {1899, 12, 30, 0},   {1900, 1, 1, 2},         {2024, 1, 31, 45322},  {2024, 2, 29, 45351},
        {2025, 1, 31, 45688}, {1, 1, 1, -693593},      {9999, 12, 31, 2958465}, {1899, 12, 29, -1},
    };
    for (const Case& c : cases) {
        double d = 0;
        ASSERT_TRUE(vcl::TryEncodeDate(c.y, c.m, c.d, d)) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(d, c.dayCount) << c.y << "-" << c.m << "-" << c.d;
        int y, m, dd;
        // Each known count must also decode back to its date.
        ASSERT_TRUE(vcl::DecodeDate(c.dayCount, y, m, dd));
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(dd, c.d);
    }
}

// The cases cover years outside 1..9999, months outside 1..12, days past the end of their month,
// and 29 February in years that are not leap. 1900 and 2100 are century years that are not leap,
// while 2000 is.
TEST(DayCounts, InvalidDatesDoNotEncode) {
    struct Case {
        int y, m, d;
    } cases[] = {{2023, 2, 29}, {1900, 2, 29}, {2100, 2, 29}, {0, 1, 1},  {10000, 1, 1},
                 {2024, 0, 1},  {2024, 13, 1}, {2024, 4, 31}, {2024, 1, 0}, {2024, 1, 32}};
    for (const Case& c : cases) {
        double d = 123;
        EXPECT_FALSE(vcl::TryEncodeDate(c.y, c.m, c.d, d)) << c.y << "-" << c.m << "-" << c.d;
        // A rejected date must leave the output at its sentinel.
        EXPECT_EQ(d, 123);
    }
    EXPECT_TRUE(vcl::IsLeapYear(2000));
    EXPECT_TRUE(vcl::IsLeapYear(2024));
    EXPECT_FALSE(vcl::IsLeapYear(1900));
    EXPECT_FALSE(vcl::IsLeapYear(2023));
}

TEST(DayCounts, DecodeThenEncodeIsIdentityAcrossTheWholeRange) {
    // A step of 997 samples a few thousand days spread over the whole range without visiting every
    // day.
    for (double day = vcl::kMinDateTime; day < vcl::kMaxDateTime; day += 997) {
        int y, m, d;
        ASSERT_TRUE(vcl::DecodeDate(day, y, m, d)) << day;
        EXPECT_EQ(vcl::EncodeDate(y, m, d), day);
    }
    int y, m, d;
    // kMaxDateTime itself fails to decode, so the valid range is [kMinDateTime, kMaxDateTime).
    EXPECT_FALSE(vcl::DecodeDate(vcl::kMinDateTime - 1, y, m, d));
    EXPECT_FALSE(vcl::DecodeDate(vcl::kMaxDateTime, y, m, d));
    EXPECT_FALSE(vcl::DecodeDate(kNaN, y, m, d));
    EXPECT_FALSE(vcl::DecodeDate(kInf, y, m, d));
}

// The time is left out when the fraction is zero. For a negative value, the integer part picks the
// day and the fraction's size gives the time, so -1.5 gives day -1 at 12:00. NaN and out-of-range
// values give empty text.
TEST(DateTimeText, ShortDateAndLongTime) {
    vcl::CFormatSettingsScope scope;  // German defaults
    struct Case {
        double dt;
        const char16_t* text;
    } cases[] = {
        {45322, u"31.01.2024"},
        {45322.5, u"31.01.2024 12:00:00"},
        {45351 + (13 * 3600 + 5 * 60 + 9) / 86400.0, u"29.02.2024 13:05:09"},
        {0, u"30.12.1899"},
        {-0.25, u"30.12.1899 06:00:00"},  // before the epoch the time counts from the day's start
        {-1.5, u"29.12.1899 12:00:00"},
        {kNaN, u""},
        {1e12, u""},
    };
    for (const Case& c : cases) EXPECT_EQ(vcl::DateTimeToStr(c.dt), c.text) << c.dt;

    vcl::FormatSettings().ShortDateFormat = u"M/d/yyyy";
    vcl::FormatSettings().DateSeparator = u'/';
    // "AM/PM" switches to a 12-hour clock: 45322.75 is 18:00 and prints as 6:00:00 PM.
    vcl::FormatSettings().LongTimeFormat = u"h:nn:ss AM/PM";
    EXPECT_EQ(vcl::DateTimeToStr(45322.75), u"1/31/2024 6:00:00 PM");
}

// Parsing trims blanks, accepts a one-digit month and fractional seconds, and reads a time on its
// own as day 0. Two-digit years map 24 to 2024 and 99 to 1999 (36191). Impossible dates, hour 25,
// trailing text and formats other than the current one fail.
TEST(DateTimeText, ParseInCurrentFormats) {
    vcl::CFormatSettingsScope scope;
    const double hour = 1.0 / 24;
    struct Case {
        const char16_t* text;
        bool ok;
        double dt;
    } cases[] = {
        {u"31.01.2024", true, 45322},
        {u" 31.1.2024 ", true, 45322},
        {u"31.01.2024 12:30", true, 45322 + 12.5 * hour},
        {u"31.01.2024 12:30:36.5", true, 45322 + 12.5 * hour + 36.5 / 86400},
        {u"12:30", true, 12.5 * hour},
        {u"29.02.2024", true, 45351},
        {u"31.01.24", true, 45322},
        {u"31.01.99", true, 36191},
        {u"29.02.2023", false, 0},
        {u"31.02.2024", false, 0},
        {u"31.01.2024 25:00", false, 0},
        {u"31.01.2024 x", false, 0},
        {u"2024-01-31", false, 0},
        {u"abc", false, 0},
        {u"", false, 0},
        {u"  ", false, 0},
    };
    for (const Case& c : cases) {
        // Only successful results are checked. The output after a failure is not compared.
        double dt = -7;
        EXPECT_EQ(vcl::TryStrToDateTime(c.text, dt), c.ok) << plat::ToUtf8(c.text);
        if (c.ok) {
            EXPECT_NEAR(dt, c.dt, 1e-9) << plat::ToUtf8(c.text);
        }
    }
    // The throwing form raises EConvertError where the Try form returns false.
    EXPECT_THROW(vcl::StrToDateTime(u"abc"), vcl::EConvertError);

    vcl::FormatSettings().ShortDateFormat = u"M/d/yyyy";
    vcl::FormatSettings().DateSeparator = u'/';
    double dt = 0;
    // 2:30 PM adds 14.5 hours, and 12:00 AM is midnight, so only the date count remains.
    ASSERT_TRUE(vcl::TryStrToDateTime(u"1/31/2024 2:30 PM", dt));
    EXPECT_NEAR(dt, 45322 + 14.5 * hour, 1e-9);
    ASSERT_TRUE(vcl::TryStrToDateTime(u"1/31/2024 12:00 AM", dt));
    EXPECT_NEAR(dt, 45322, 1e-9);
}

// Rounding goes half to even: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. True converts to -1.
// Currency is scaled by 10000, so 25000 is 2.5 and gives 2. The value 3e9 fits AsInt64 but
// overflows AsInteger, NaN counts as overflow, and Null or non-numeric text raises a type-cast
// error.
TEST(PlatformVariant, IntegerConversionsRoundHalfToEvenAndCheckRange) {
    EXPECT_EQ(vcl::Variant(2.5f).AsInteger(), 2);
    EXPECT_EQ(vcl::Variant(3.5f).AsInteger(), 4);
    EXPECT_EQ(vcl::Variant(-2.5).AsInteger(), -2);
    EXPECT_EQ(vcl::Variant(-2.7).AsInteger(), -3);
    EXPECT_EQ(vcl::Variant(true).AsInteger(), -1);
    EXPECT_EQ(vcl::Variant::Currency(25000).AsInt64(), 2);   // 2.5
    EXPECT_EQ(vcl::Variant::Currency(-35000).AsInt64(), -4); // -3.5
    EXPECT_EQ(vcl::Variant(3e9).AsInt64(), 3000000000);
    EXPECT_THROW(vcl::Variant(3e9).AsInteger(), vcl::EVariantOverflowError);
    EXPECT_THROW(vcl::Variant(1e19).AsInt64(), vcl::EVariantOverflowError);
    EXPECT_THROW(vcl::Variant(kNaN).AsInt64(), vcl::EVariantOverflowError);
    EXPECT_THROW(vcl::Variant(std::numeric_limits<uint64_t>::max()).AsInt64(), vcl::EVariantOverflowError);
    EXPECT_THROW(vcl::Variant::Null().AsInteger(), vcl::EVariantTypeCastError);
    EXPECT_THROW(vcl::Variant(u"abc").AsInteger(), vcl::EVariantTypeCastError);
    EXPECT_EQ(vcl::Variant(u"42").AsInteger(), 42);
}

TEST(PlatformVariant, DecimalKeepsSignAndScale) {
    struct Case {
        vcl::TDecimal d;
        bool ok;
        int64_t value;
    } cases[] = {
        {{0, 12345, 2, true}, true, -123},                        // -123.45
        {{0, 125, 1, false}, true, 12},                           // 12.5 rounds to even
        {{0, 135, 1, false}, true, 14},                           // 13.5 rounds to even
        {{0, 9223372036854775807ull, 0, false}, true, INT64_MAX},
        {{0, 9223372036854775808ull, 0, true}, true, INT64_MIN},
        {{0, 9223372036854775808ull, 0, false}, false, 0},
        {{1, 0, 0, false}, false, 0},                             // 2^64
        {{1, 0, 1, false}, true, 1844674407370955162},            // 2^64 / 10
    };
    for (const Case& c : cases) {
        vcl::Variant v = vcl::Variant::Decimal(c.d);
        if (c.ok) {
            EXPECT_EQ(v.AsInt64(), c.value);
        } else {
            EXPECT_THROW(v.AsInt64(), vcl::EVariantOverflowError);
        }
    }
}

TEST(PlatformVariant, Arrays) {
    // Builds an array with low bound 1 and elements of type varInteger. VarType then carries the
    // varArray flag combined with the element type.
    vcl::Variant a = vcl::Variant::Array(1, {vcl::Variant(1), vcl::Variant(2)}, vcl::varInteger);
    EXPECT_TRUE(a.IsArray());
    EXPECT_EQ(a.VarType(), vcl::varArray | vcl::varInteger);
    EXPECT_EQ(a.ArrayLowBound(), 1);
    // Both bounds are inclusive, so valid indexes are 1 and 2, and 0 or 3 throws.
    EXPECT_EQ(a.ArrayHighBound(), 2);
    EXPECT_EQ(a.ArrayGet(2).AsInteger(), 2);
    EXPECT_THROW(a.ArrayGet(0), vcl::EVariantError);
    EXPECT_THROW(a.ArrayGet(3), vcl::EVariantError);
    // Indexing a value that is not an array also throws EVariantError.
    EXPECT_THROW(vcl::Variant(1).ArrayGet(0), vcl::EVariantError);
}

}  // namespace
