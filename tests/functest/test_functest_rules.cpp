// The rules of the function-test conversion that need no host: the bit
// rendering of codes, the verdict, the rounding of values and which handler a
// position leads to.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "testerfile/QX_Quavistar480_RCD_OXL_CodeBits.h"
#include "import/QX_Quavistar480_RCD_OXL_FunctionTest.h"
#include "text/utf.h"
#include "vcl/exception.h"
#include "vcl/sysutils.h"

namespace QX = QX_Quavistar480_RCD_OXL;

namespace {

std::string SetPositions(const std::u16string& bits) {
    std::string out;
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == u'1') out += std::to_string(i + 1) + " ";
    return out;
}

}  // namespace

TEST(FunctionTestCodeBits, PositionsOfCodes) {
    struct Case {
        int64_t code;
        const char* positions;
    };
    const Case cases[] = {
        {0, ""},
        {1, "62 "},
        {0x2200000, "37 41 "},
        {int64_t(1) << 61, "1 "},
        {int64_t(1) << 62, ""},  // bits 62 and 63 are not rendered
        {(int64_t(1) << 45) | (int64_t(1) << 35), "17 27 "},
        // negative codes: their low 62 bits, never other characters
        {-2, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 34 35 36 37 "
             "38 39 40 41 42 43 44 45 46 47 48 49 50 51 52 53 54 55 56 57 58 59 60 61 "},
        {std::numeric_limits<int64_t>::min() + 5, "60 62 "},
    };
    for (const Case& c : cases) {
        const std::u16string bits = QX::CodeToBitString(c.code);
        ASSERT_EQ(bits.size(), 62u) << c.code;
        EXPECT_EQ(bits.find_first_not_of(u"01"), std::u16string::npos) << c.code;
        EXPECT_EQ(SetPositions(bits), c.positions) << c.code;
    }
    EXPECT_EQ(QX::CodeToBitString(-1), std::u16string(62, u'1'));
    const std::u16string bits = QX::CodeToBitString(1);
    EXPECT_TRUE(QX::IsPositionSet(bits, 62));
    EXPECT_FALSE(QX::IsPositionSet(bits, 63));
    EXPECT_FALSE(QX::IsPositionSet(bits, 0));
    EXPECT_FALSE(QX::IsPositionSet(u"0", 62));
}

TEST(FunctionTestVerdict, LimitsMaskAndValue) {
    struct Case {
        double value, minimum, maximum;
        int64_t mask;
        int32_t verdict;
    };
    const Case cases[] = {
        // no limit: 1 whatever the value and the mask
        {5.0, 0, 0, 0, 1},
        {5.0, 0, 0, 7, 1},
        {-5.0, 0, 0, -1, 1},
        // no failed step: within, also above the maximum or below the minimum
        {9.0, 0, 0.5, 0, 2},
        {0.1, 1.0, 0, 0, 2},
        // failed steps: the maximum decides
        {0.5, 0, 0.5, 1, 2},
        {0.5001, 0, 0.5, 1, 3},
        {-3.0, 0, 0.5, 1, 2},
        // ... then a positive minimum
        {1.0, 1.0, 0, 1, 2},
        {0.9, 1.0, 0, 1, 3},
        // a negative minimum is outside, a negative maximum without minimum no limit
        {5.0, -1.0, 0, 1, 3},
        {5.0, 0, -1.0, 1, 1},
        // both limits: the maximum decides
        {0.1, 1.0, 0.5, 1, 2},
        {0.7, 1.0, 0.5, 1, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QX::JudgeValue(c.value, c.minimum, c.maximum, c.mask), c.verdict)
            << c.value << " min " << c.minimum << " max " << c.maximum << " mask " << c.mask;
}

TEST(FunctionTestRounding, ValueTexts) {
    struct Case {
        const char16_t* text;
        double expected;
    };
    const Case cases[] = {
        {u"12.3456", 12.346},
        {u"0.0005", 0.001},  // halves away from zero
        {u"0.0004999", 0.0},
        {u"-1.5", -1.5},     // the sign is kept
        {u"-0.0005", -0.001},
        {u"-2.71828", -2.718},
        {u"1,25", 1.25},     // either decimal separator
        {u" 7.5 ", 7.5},
        {u"1E-5", 0.0},      // an exponent is part of the number, not digits of it
        {u"1.5E-3", 0.002},
        {u"1.23456E+3", 1234.56},
        {u"-2.5E2", -250.0},
        {u"", 0.0},
        {u"abc", 0.0},
        {u"-", 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(QX::CFunctionTest::roundValue(c.text), c.expected) << plat::ToUtf8(c.text);
    EXPECT_THROW(QX::CFunctionTest::roundValue(u"12x3"), vcl::Exception);
    EXPECT_THROW(QX::CFunctionTest::roundValue(u"1.2.3"), vcl::Exception);
}

TEST(FunctionTestRounding, ValuesThroughTheirText) {
    // The value's own text, as the item writer forms it, rounds to the value
    // rounded to three decimals; small and large values use an exponent.
    struct Case {
        double value;
        double expected;
    };
    const Case cases[] = {
        {12.3456, 12.346}, {-0.25, -0.25},     {1e-5, 0.0},          {-4.2e-4, 0.0},
        {6.5e-4, 0.001},   {1.5e20, 1.5e20},   {-3.25e17, -3.25e17}, {1234567.8915, 1234567.892},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(QX::CFunctionTest::roundValue(QX::CFunctionTest::ValueText(c.value)), c.expected)
            << plat::ToUtf8(QX::CFunctionTest::ValueText(c.value));
    EXPECT_EQ(QX::CFunctionTest::roundValue(QX::CFunctionTest::ValueText(-42)), -42.0);
}

// The item writer rounds a value without forming its text; it must give the
// number that the text gives, bit for bit (the sign of zero included), and
// fail where the text fails, for every double: measured-looking values and
// their halves, both signs, exponents, huge, tiny and subnormal values, ties
// in the 16th digit, values whose 15-digit text reads as infinity, and random
// bit patterns, under either decimal separator.
TEST(FunctionTestRounding, RoundedValueIsTheValueThroughItsText) {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.0005,
                                  -0.0005,
                                  2.0005,
                                  1000000000000000.5,
                                  1000000000000001.5,
                                  -999999999999999.5,
                                  0.30000000000000004,
                                  123456789012345.67,
                                  4503599627370.4965,
                                  4503599627370496.0,
                                  1e15,
                                  1e16,
                                  9.999999999999995e-4,
                                  1.7976931348623157e308,
                                  -1.7976931348623157e308,
                                  1.7976931348623e308,
                                  1.797693134862315e308,
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::denorm_min(),
                                  -std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  2147483647.0,
                                  -2147483648.0};
    std::mt19937_64 random(30);
    for (int i = 0; i < 100000; ++i) {
        // Measured-looking values: a few digits at a decimal scale, and the
        // halves between their thousandths.
        const double scale = std::pow(10.0, static_cast<int>(random() % 24) - 12);
        const double digits = static_cast<double>(random() % 10000000);
        values.push_back(digits * scale);
        values.push_back(-(digits + 0.5) / 1000.0);
        values.push_back((digits + 0.5) * scale);
        // Any double at all.
        values.push_back(std::bit_cast<double>(random()));
    }
    for (const char16_t separator : {u',', u'.'}) {
        const char16_t before = vcl::FormatSettings().DecimalSeparator;
        vcl::FormatSettings().DecimalSeparator = separator;
        int differences = 0;
        for (const double value : values) {
            std::optional<double> throughText, direct;
            try {
                throughText = QX::CFunctionTest::roundValue(QX::CFunctionTest::ValueText(value));
            } catch (const vcl::Exception&) {
            }
            try {
                direct = QX::CFunctionTest::RoundedValue(value);
            } catch (const vcl::Exception&) {
            }
            const bool same = throughText.has_value() == direct.has_value() &&
                              (!direct || std::bit_cast<uint64_t>(*direct) == std::bit_cast<uint64_t>(*throughText));
            if (!same && ++differences <= 10)
                ADD_FAILURE() << "value " << std::hexfloat << value << " (" << plat::ToUtf8(QX::CFunctionTest::ValueText(value))
                              << "): through the text " << (throughText ? std::to_string(*throughText) : "fails")
                              << ", direct " << (direct ? std::to_string(*direct) : "fails");
        }
        vcl::FormatSettings().DecimalSeparator = before;
        EXPECT_EQ(differences, 0) << "separator " << static_cast<char>(separator);
    }
    // The largest doubles have a 15-digit text beyond the range: both fail.
    EXPECT_THROW(QX::CFunctionTest::RoundedValue(1.7976931348623157e308), vcl::Exception);
    EXPECT_EQ(QX::CFunctionTest::RoundedValue(2.0005), 2.001);
    EXPECT_EQ(QX::CFunctionTest::RoundedValue(-2.0005), -2.001);
}

namespace {

// Whether the value is finite and its rounding (through its 15-digit text
// where the digits do not tell it) gives a number. The rounding reads a value
// that is no number, infinite or NaN, from a text without digits, as 0; the
// reader refuses such a value anyway.
bool RoundingTakes(double value) {
    if (!std::isfinite(value)) return false;
    try {
        QX::CFunctionTest::RoundedValue(value);
        return true;
    } catch (const vcl::Exception&) {
        return false;
    }
}

}  // namespace

// The reader asks CanRound of every measured value, and refuses the value
// where it says no. It must take exactly the finite values that the rounding
// takes: those whose 15 significant digits read back as a finite number. The
// table holds the edges (ordinary values, subnormal ones, the last value
// taken and the first refused near the largest double, either sign,
// infinities and NaN); around them and for random doubles the rounding
// itself answers.
TEST(FunctionTestRounding, CanRoundTakesExactlyTheValuesThatTheRoundingTakes) {
    using limits = std::numeric_limits<double>;
    const double lastTaken = 1.7976931348623149e308, firstRefused = 1.7976931348623151e308;
    ASSERT_EQ(std::nextafter(lastTaken, limits::infinity()), firstRefused);
    const struct {
        double value;
        bool takes;
    } cases[] = {
        {0.0, true},
        {-0.0, true},
        {0.12, true},
        {-230.5, true},
        {2.0005, true},
        {4503599627370496.0, true},
        {limits::denorm_min(), true},
        {-limits::denorm_min(), true},
        {limits::min() / 3, true},
        {limits::min(), true},
        {std::nextafter(1e308, 0.0), true},
        {1e308, true},
        {-1e308, true},
        {std::nextafter(1e308, limits::infinity()), true},
        {1.79e308, true},
        {-1.79e308, true},
        {1.797693134862314e308, true},
        {lastTaken, true},
        {-lastTaken, true},
        {firstRefused, false},
        {-firstRefused, false},
        {limits::max(), false},
        {-limits::max(), false},
        {limits::infinity(), false},
        {-limits::infinity(), false},
        {limits::quiet_NaN(), false},
        {-limits::quiet_NaN(), false},
        {limits::signaling_NaN(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hexfloat << c.value);
        EXPECT_EQ(QX::CFunctionTest::CanRound(c.value), c.takes);
        EXPECT_EQ(RoundingTakes(c.value), c.takes);
    }
    // A thousand doubles on either side of 1e308 and of the first value
    // refused, either sign, and random bit patterns and magnitudes.
    std::vector<double> values;
    for (const double edge : {1e308, firstRefused})
        for (const double toward : {0.0, limits::infinity()})
            for (double v = edge, n = 0; n < 1000; ++n, v = std::nextafter(v, toward)) {
                values.push_back(v);
                values.push_back(-v);
            }
    std::mt19937_64 random(48);
    for (int i = 0; i < 100000; ++i) {
        values.push_back(std::bit_cast<double>(random()));
        const double digits = static_cast<double>(random() % 1000000) + 0.5;
        values.push_back(std::ldexp(digits, static_cast<int>(random() % 2100) - 1060));
    }
    int differences = 0;
    for (const double value : values)
        if (QX::CFunctionTest::CanRound(value) != RoundingTakes(value) && ++differences <= 10)
            ADD_FAILURE() << std::hexfloat << value << ": CanRound " << QX::CFunctionTest::CanRound(value);
    EXPECT_EQ(differences, 0);
}

TEST(FunctionTestDispatch, HandlerOfEveryPosition) {
    using H = QX::EFuncHandler;
    H expected[63];
    for (H& h : expected) h = H::None;
    auto set = [&](std::initializer_list<int> positions, H h) {
        for (int p : positions) expected[p] = h;
    };
    set({1, 10, 12, 44, 45}, H::FUNKT_DIFF);
    set({2, 7, 46, 47, 48, 49}, H::IABL);
    set({4, 9, 54, 55, 56, 57}, H::IPE);
    set({3, 8, 50, 51, 52, 53}, H::IB);
    set({6, 13}, H::AusgIBer);
    set({11, 14, 31, 32, 58}, H::RISO);
    set({19, 20, 21, 22, 23, 24, 25, 26, 27, 28}, H::RCD);
    set({29, 42}, H::PELV);
    set({35, 36}, H::PABL);
    set({43}, H::KABEL);
    set({59, 60}, H::RSL);
    set({62}, H::SICHK);
    for (int p = 0; p <= 62; ++p) EXPECT_EQ(QX::HandlerOfPosition(p), expected[p]) << "position " << p;
    for (int p : {-1, 63, 64, 1000}) EXPECT_EQ(QX::HandlerOfPosition(p), H::None) << "position " << p;
}

TEST(FunctionTestDispatch, GroupsRunInOrderAndPassTheirRepresentative) {
    using H = QX::EFuncHandler;
    const H order[] = {H::SICHK, H::RSL,        H::RISO,  H::IPE, H::IB,       H::IABL,
                       H::PABL,  H::FUNKT_DIFF, H::KABEL, H::RCD, H::AusgIBer, H::PELV};
    const auto& groups = QX::FunctionGroups();
    ASSERT_EQ(groups.size(), std::size(order));
    bool seen[63] = {};
    for (size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(groups[i].handler, order[i]) << i;
        // the representative leads to the group's handler, and so does every
        // position of the group; no position belongs to two groups
        EXPECT_EQ(QX::HandlerOfPosition(groups[i].representative), order[i]) << i;
        for (int p : groups[i].positions) {
            EXPECT_EQ(QX::HandlerOfPosition(p), order[i]) << "position " << p;
            EXPECT_FALSE(seen[p]) << "position " << p;
            seen[p] = true;
        }
    }
    // Every position with a handler belongs to a group.
    for (int p = 1; p <= 62; ++p) {
        if (QX::HandlerOfPosition(p) != H::None) {
            EXPECT_TRUE(seen[p]) << "position " << p;
        }
    }
}
