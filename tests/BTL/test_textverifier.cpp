/*
 * Exercises the text verifiers for typed input. IsValid says whether a possibly partial text may
 * stand while typing. Normalize rewrites a text in place into its final form and returns whether
 * it changed anything. Integer, float, unit, currency, time and date verifiers are covered. The
 * date verifier fills missing parts from a today source that tests can replace. The Verifiers
 * fixture resets the format settings for each test and clears the today source afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "BTL_IDSFile.h"
#include "BTL_TextVerifier.h"
#include "UTL_Assert.h"
#include "btl_fixture.h"
#include "text/utf.h"
#include "vcl/sysutils.h"

namespace {

using plat::ToUtf8;

struct ValidCase {
    const char16_t* text;
    bool valid;
};
struct NormalCase {
    const char16_t* text;
    bool replaced;
    const char16_t* result;
};

template <typename V>
void CheckValid(V&& verifier, std::initializer_list<ValidCase> cases) {
    // Failing texts are printed as UTF-8 so that the case can be found.
    for (const auto& c : cases) EXPECT_EQ(verifier.IsValid(c.text), c.valid) << "\"" << ToUtf8(c.text) << "\"";
}

template <typename V>
void CheckNormalize(V&& verifier, std::initializer_list<NormalCase> cases) {
    for (const auto& c : cases) {
        // Normalize edits its argument, so each case works on its own copy.
        std::u16string text = c.text;
        EXPECT_EQ(verifier.Normalize(text), c.replaced) << "\"" << ToUtf8(c.text) << "\"";
        EXPECT_EQ(text, c.result) << "\"" << ToUtf8(c.text) << "\"";
    }
}

// German formats ("," decimal, "." date, "dd.MM.yyyy") unless a test changes them.
class Verifiers : public ::testing::Test {
protected:
    // Fresh settings for each test, so that a separator or date format changed by one test cannot
    // carry into the next.
    void SetUp() override { vcl::FormatSettings() = vcl::TFormatSettings{}; }
    void TearDown() override { BTL::SetTodaySource({}); }
    void SetToday(int y, int m, int d) {
        double today = vcl::EncodeDate(y, m, d);
        // Adding 0.75 of a day gives today a time part; the completed date must not be shifted by
        // it.
        BTL::SetTodaySource([today] { return today + 0.75; });
    }
    vcl::CFormatSettingsScope scope_;
};

TEST_F(Verifiers, IntegerTexts) {
    // A lone sign is valid while typing. 2147483648, one past the largest 32-bit int, is rejected.
    CheckValid(BTL::CNumberTextVerifier(1, 10),
               {{u"15", true}, {u"-3", true}, {u"+", true}, {u"-", true}, {u"0", true},
                {u"", false}, {u"1a", false}, {u"1,5", false}, {u"+-", false}, {u"2147483648", false}});
    // Values out of range are clamped (15 to 10, 0 to 1). Texts that cannot be read, such as "-"
    // or "x", become the lower bound. Empty text stays empty and counts as unchanged.
    CheckNormalize(BTL::CNumberTextVerifier(1, 10),
                   {{u"5", false, u"5"}, {u"15", true, u"10"}, {u"0", true, u"1"}, {u"-", true, u"1"},
                    {u"x", true, u"1"}, {u"", false, u""}});
    // Equal bounds: no range; bounds are truncated toward zero.
    CheckNormalize(BTL::CNumberTextVerifier(0, 0), {{u"-", true, u"0"}, {u"-500", false, u"-500"}});
    // -2.7 and 3.9 truncate to -2 and 3, so -9 clamps to -2 and 9 clamps to 3.
    CheckNormalize(BTL::CNumberTextVerifier(-2.7, 3.9), {{u"-9", true, u"-2"}, {u"9", true, u"3"}});
}

TEST_F(Verifiers, FloatTextsWithEitherSeparator) {
    // While typing, both "." and "," are accepted as separators. Surrounding spaces and one
    // trailing separator are allowed, but "1,5," is not.
    CheckValid(BTL::CFloatTextVerifier(0, 0),
               {{u"1.5", true}, {u"1,5", true}, {u" 2,25 ", true}, {u"-", true}, {u"12,", true},
                {u"", false}, {u"1,5,", false}, {u"1e", false}, {u"abc", false}});
    // A trailing separator is dropped, and -0,5 clamps to 0. Unlike the integer verifier,
    // unreadable text such as "abc" is left untouched.
    CheckNormalize(BTL::CFloatTextVerifier(0, 100),
                   {{u"12,", true, u"12"}, {u"1.5", false, u"1.5"}, {u"150", true, u"100"},
                    {u"-0,5", true, u"0"}, {u"+", true, u"0"}, {u"abc", false, u"abc"}});
    // The trailing separator removed is the locale's one.
    vcl::FormatSettings().DecimalSeparator = u'.';
    CheckNormalize(BTL::CFloatTextVerifier(0, 0), {{u"12.", true, u"12"}, {u"12,", false, u"12,"}});
    // With "." as separator, 3 clamps to 2.5 and "0,1" ends at the lower bound 0.5, written with
    // ".".
    CheckNormalize(BTL::CFloatTextVerifier(0.5, 2.5), {{u"3", true, u"2.5"}, {u"0,1", true, u"0.5"}});
}

TEST_F(Verifiers, UnitTextAcceptsNumberWithOrWithoutItsUnit) {
    // The unit is optional, with or without a space before it. A different unit, or the unit
    // alone, is invalid.
    CheckValid(BTL::CUnitTextVerifier(u"V", u','),
               {{u"230 V", true}, {u"230", true}, {u"230V", true}, {u"1,5 V", true}, {u"V", false},
                {u"230 A", false}, {u"", false}});
    // The unit is removed only for the check, not by the normalisation.
    CheckNormalize(BTL::CUnitTextVerifier(u"V", u','), {{u"230 V", false, u"230 V"}, {u"12,", true, u"12"}});
}

class CurrencyVerifier : public InstallFixture {};

TEST_F(CurrencyVerifier, UsesTheLibraryCurrencyUnit) {
    std::filesystem::create_directories(root_ / "Host/ProgramData/IDS");
    std::filesystem::copy_file(std::filesystem::path(ADDIN_SOURCE_DIR) / "data/ids/BTL_German.ids",
                               root_ / "Host/ProgramData/IDS/BTL_German.ids");
    // The currency unit comes from the library texts. Resetting them before and after makes the
    // table load from the copied file, and later tests do not keep it.
    BTL::ResetLibTexts();
    CheckValid(BTL::CCurrencyTextVerifier(),
               {{u"12,50 EUR", true}, {u"12.50", true}, {u"EUR", false}, {u"", false}, {u"12 USD", false}});
    BTL::ResetLibTexts();
}

TEST_F(Verifiers, TimeTexts) {
    // Hours run 0 to 23, minutes 0 to 59 and the third part up to 999. Empty text, mask blanks,
    // "%" and a trailing colon are allowed, but a leading colon is not.
    CheckValid(BTL::CTimeTextVerifier(),
               {{u"", true}, {u"12", true}, {u"12:", true}, {u"12:30", true}, {u"12:30:", true},
                {u"23:59:999", true}, {u"0:0:0", true}, {u"__:__", true}, {u"%", true},
                {u"25", false}, {u"23:60", false}, {u"23:59:1000", false}, {u":30", false},
                {u"1:2:3:4", false}, {u"-1", false}, {u"a:10", false}});
    // Normalisation leaves times alone.
    CheckNormalize(BTL::CTimeTextVerifier(), {{u"7:5", false, u"7:5"}});
    // A separator passed to the constructor replaces the colon.
    CheckValid(BTL::CTimeTextVerifier(u"h"), {{u"12h30", true}, {u"12:30", false}});
}

TEST_F(Verifiers, TimePartsAndTheirRanges) {
    BTL::CTimeTextVerifier time;
    // Part 0 is the hour, part 1 the minute and part 2 the third time part.
    EXPECT_TRUE(time.IsValidPart(23, 0));
    EXPECT_FALSE(time.IsValidPart(24, 0));
    EXPECT_TRUE(time.IsValidPart(59, 1));
    EXPECT_FALSE(time.IsValidPart(60, 1));
    EXPECT_TRUE(time.IsValidPart(999, 2));
    BTL::CDateTextVerifier date;
    // For dates, part 0 is the day (1 to 31), part 1 the month (up to 12) and part 2 the year (0
    // to 9999).
    EXPECT_FALSE(date.IsValidPart(0, 0));
    EXPECT_TRUE(date.IsValidPart(31, 0));
    EXPECT_FALSE(date.IsValidPart(13, 1));
    EXPECT_TRUE(date.IsValidPart(0, 2));
    EXPECT_FALSE(date.IsValidPart(10000, 2));
}

TEST_F(Verifiers, PartIndexOutsideTheThreePartsAsserts) {
    // Nobody answers the assertion box: the assertion throws.
    plat::SetMessageBoxHandler([](const plat::MessageBoxRequest&) -> std::optional<int> { return std::nullopt; });
    BTL::CTimeTextVerifier time;
    BTL::CDateTextVerifier date;
    try {
        time.IsValidPart(1, 3);
        FAIL() << "no assertion";
    } catch (const UTL::XAssert& e) {
        EXPECT_EQ(e.Line(), 338);
    }
    try {
        date.IsValidPart(1, -1);
        FAIL() << "no assertion";
    } catch (const UTL::XAssert& e) {
        EXPECT_EQ(e.Line(), 388);
    }
    // The empty handler is restored so that later tests see no installed handler.
    plat::SetMessageBoxHandler({});
}

TEST_F(Verifiers, DateTextsWhileTyping) {
    // While typing, only the shape is checked (the number of parts, digits and mask blanks), so
    // 31.02 and even 99.99.99 pass. A sign is not allowed.
    CheckValid(BTL::CDateTextVerifier(),
               {{u"", true}, {u"31.02", true}, {u"24.12.2026", true}, {u"24.", true}, {u"__.__.____", true},
                {u"1_.0_", true}, {u"99.99.99", true}, {u"1.2.3.4", false}, {u"a.1", false}, {u"1.-1", false}});
}

TEST_F(Verifiers, DateCompletedWithTodayInTheYearUsed) {
    struct Case {
        int year;
        const char16_t* text;
        const char16_t* result;
    } cases[] = {
        {2026, u"24.12", u"24.12.2026"},
        {2026, u"", u"15.05.2026"},
        {2026, u"3", u"03.05.2026"},
        {2026, u"31.02", u"28.02.2026"},
        {2026, u"29.02", u"28.02.2026"},
        // In a leap year the day is limited in that year: 29 February exists.
        {2028, u"29.02", u"29.02.2028"},
        {2028, u"31.02", u"29.02.2028"},
        {2026, u"31.02.2024", u"29.02.2024"},
        {2026, u"1.1.99", u"01.01.0099"},
        {2026, u"15.05.2026", u"15.05.2026"},
    };
    for (const auto& c : cases) {
        // Today is 15 May of the case's year. Missing day, month or year are taken from it, and
        // the day is limited to the month's length in the year used. "1.1.99" keeps year 99 as
        // 0099, and the result is zero-padded to dd.MM.yyyy.
        SetToday(c.year, 5, 15);
        std::u16string text = c.text;
        bool replaced = BTL::CDateTextVerifier().Normalize(text);
        EXPECT_EQ(text, c.result) << ToUtf8(c.text) << " in " << c.year;
        // replaced must be true exactly when the text changed.
        EXPECT_EQ(replaced, text != c.text) << ToUtf8(c.text);
    }
}

TEST_F(Verifiers, DateWithMaskBlanksIsOnlyTrimmed) {
    // A text that holds mask blanks is only trimmed: " 1.2._ " loses its spaces and counts as
    // changed.
    CheckNormalize(BTL::CDateTextVerifier(),
                   {{u"12.__.____", false, u"12.__.____"}, {u" 1.2._ ", true, u"1.2._"}});
}

TEST_F(Verifiers, DateInMonthFirstOrder) {
    vcl::FormatSettings().ShortDateFormat = u"M/d/yyyy";
    vcl::FormatSettings().DateSeparator = u'/';
    SetToday(2028, 3, 9);
    CheckValid(BTL::CDateTextVerifier(), {{u"2/29", true}, {u"2/29/1/1", false}});
    // In month-first order, 2/31 in 2028 becomes 2/29/2028. The output follows M/d/yyyy, without
    // zero padding.
    CheckNormalize(BTL::CDateTextVerifier(), {{u"2/31", true, u"2/29/2028"}, {u"12/24", true, u"12/24/2028"}});
    // Only the month typed and today is the 31st: the day taken from today
    // is limited to the month's length.
    SetToday(2028, 3, 31);
    // With only month 4 typed, day 31 taken from today is limited to 30; May keeps 31.
    CheckNormalize(BTL::CDateTextVerifier(), {{u"4", true, u"4/30/2028"}, {u"5", true, u"5/31/2028"}});
}

}  // namespace
