// Month lengths, date order, lenient date parsing and month arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BTL_DateTimeUtilities.h"
#include "UTL_Assert.h"
#include "assert_box.h"
#include "vcl/sysutils.h"

namespace {

// Builds expected values with the library's own encoder, so they share its day count where 45322
// is 2024-01-31, as the ISO cases below confirm.
double D(int y, int m, int d) { return vcl::EncodeDate(y, m, d); }

// Renders a day count as a date plus its time fraction, so a failed comparison reads as a date.
// The fraction goes through fabs because trunc leaves a negative remainder for negative counts:
// -1.25 gives -0.25, shown as +0.250000. A count that will not decode is shown as a raw number.
std::string Show(double dt) {
    int y, m, d;
    if (!vcl::DecodeDate(dt, y, m, d)) return "invalid " + std::to_string(dt);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d +%.6f", y, m, d, std::fabs(dt - std::trunc(dt)));
    return buf;
}

TEST(DaysInMonth, LeapAndCommonYears) {
    struct Case {
        int y, m, days;
    } cases[] = {{2024, 2, 29}, {2023, 2, 28}, {2000, 2, 29}, {1900, 2, 28}, {2024, 1, 31},
                 {2024, 4, 30}, {2024, 12, 31}, {1, 1, 31},   {9999, 12, 31}};
    for (const Case& c : cases) EXPECT_EQ(UTL::DaysInMonth(c.y, c.m), c.days) << c.y << "-" << c.m;
}

// Each bad year or month trips the assertion twice. Answered IDYES, the call must throw XAssert
// naming the file and the line, with years and months checked on different lines. Answered IDNO,
// the call goes on and returns 31.
TEST(DaysInMonth, OutOfRangeIsReportedAndAnswers31) {
    struct Case {
        int y, m, line;
    } cases[] = {{0, 1, 295}, {10000, 1, 295}, {-4, 2, 295}, {2024, 0, 296}, {2024, 13, 296}};
    for (const Case& c : cases) {
        {
            // The box lives only in this block, so its destructor puts back the previous handler
            // before the IDNO box below installs its own.
            AssertBox box(plat::IDYES);
            try {
                UTL::DaysInMonth(c.y, c.m);
                ADD_FAILURE() << "no assertion";
            } catch (const UTL::XAssert& e) {
                EXPECT_EQ(e.File(), "BTL_DateTimeUtilities");
                EXPECT_EQ(e.Line(), c.line);
            }
        }
        AssertBox box(plat::IDNO);
        EXPECT_EQ(UTL::DaysInMonth(c.y, c.m), 31);
    }
}

// The order comes from where d, M and y stand in the short format. The last case gives "dmy"
// although its format writes '/' and the separator is '.', so the literal character in the format
// does not have to match DateSeparator.
TEST(DateOrder, FromTheShortFormat) {
    vcl::CFormatSettingsScope scope;
    struct Case {
        const char16_t* format;
        char16_t separator;
        const char16_t* order;
    } cases[] = {
        {u"dd.MM.yyyy", u'.', u"dmy"},
        {u"M/d/yyyy", u'/', u"mdy"},
        {u"yyyy-MM-dd", u'-', u"ymd"},
        {u"d/M/yy", u'.', u"dmy"},  // "/" stands for the separator
    };
    for (const Case& c : cases) {
        vcl::FormatSettings().ShortDateFormat = c.format;
        vcl::FormatSettings().DateSeparator = c.separator;
        EXPECT_EQ(UTL::DateOrderOfShortFormat(), c.order) << plat::ToUtf8(c.format);
    }
}

TEST(DateTokens, SplitAndTrim) {
    vcl::CFormatSettingsScope scope;  // dd.MM.yyyy, "."
    // Positions are 1-based. After "31" the position is 4, just past the '.', so the next call
    // starts at "01". Once the text is used up, the token is empty.
    int32_t pos = 1;
    EXPECT_EQ(UTL::NextDateToken(u'.', u"31.01.2024", pos), u"31");
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(UTL::NextDateToken(u'.', u"31.01.2024", pos), u"01");
    EXPECT_EQ(UTL::NextDateToken(u'.', u"31.01.2024", pos), u"2024");
    EXPECT_EQ(UTL::NextDateToken(u'.', u"31.01.2024", pos), u"");
    // Only separators and spaces at the two ends are stripped; the '.' between 5 and 13 stays.
    EXPECT_EQ(UTL::TrimDateSeparators(u"  ..5.13.. "), u"5.13");

    std::u16string d, m, y;
    // In the dmy order, two tokens fill day and month, and the year stays empty.
    UTL::SplitDate(u" 5.13 ", d, m, y);
    EXPECT_EQ(d, u"5");
    EXPECT_EQ(m, u"13");
    EXPECT_EQ(y, u"");

    vcl::FormatSettings().ShortDateFormat = u"yyyy-MM-dd";
    vcl::FormatSettings().DateSeparator = u'-';
    // Tokens are assigned by the format's order, so with yyyy-MM-dd the first token goes to y.
    UTL::SplitDate(u"2024-02-29", d, m, y);
    EXPECT_EQ(d, u"29");
    EXPECT_EQ(m, u"02");
    EXPECT_EQ(y, u"2024");
}

// Days past the month's end are cut to its last day. A missing, zero, negative or unreadable part
// falls back to 1, month 13 becomes 12, a five-digit year becomes 9999, and non-digits inside a
// part are dropped, so "1_5" and "0%6" read as 15 and 6.
TEST(StrToDateLenient, IncompleteAndInvalidTexts) {
    vcl::CFormatSettingsScope scope;  // dd.MM.yyyy, "."
    struct Case {
        const char16_t* text;
        int y, m, d;
    } cases[] = {
        {u"31.01.2024", 2024, 1, 31},
        {u"31.02.2023", 2023, 2, 28},  // limited to the month's days
        {u"31.02.2024", 2024, 2, 29},
        {u"29.02.2023", 2023, 2, 28},
        {u"31.04.2024", 2024, 4, 30},
        {u"__.__.____", 1, 1, 1},      // the edit mask's empty text
        {u"5.13", 1, 12, 5},
        {u"0.0.0", 1, 1, 1},
        {u"-3.-2.-7", 1, 1, 1},
        {u"15.06.24", 24, 6, 15},      // two-digit years as written
        {u"15.06.99999", 9999, 6, 15},
        {u"1_5.0%6.2024", 2024, 6, 15},
        {u"", 1, 1, 1},
        {u"  ", 1, 1, 1},
        {u"ab.cd.efgh", 1, 1, 1},
        {u"31.12.9999", 9999, 12, 31},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Show(UTL::StrToDateLenient(c.text)), Show(D(c.y, c.m, c.d))) << plat::ToUtf8(c.text);
}

// Every text is tried under both decimal separators. "45322,5" and "45322.5" give 45322.5 either
// way, so both separators are read whatever the setting. Numbers outside the accepted range
// (1e300, -700000) give 0, as unreadable text does, while 2958465 is still taken.
TEST(StrToDateTimeLenient, NumbersDatesAndNothing) {
    vcl::CFormatSettingsScope scope;
    for (char16_t separator : {u',', u'.'}) {
        vcl::FormatSettings().DecimalSeparator = separator;
        struct Case {
            const char16_t* text;
            double dt;
        } cases[] = {
            {u"45322", 45322},
            {u"45322.5", 45322.5},
            {u"45322,5", 45322.5},
            {u"-1.5", -1.5},
            {u"0", 0},
            {u"31.01.2024", 45322},
            {u"31.01.2024 12:00:00", 45322.5},
            {u"no date", 0},
            {u"", 0},
            {u"   ", 0},
            {u"1e300", 0},       // no day count within the date range
            {u"-700000", 0},
            {u"2958465", 2958465},
        };
        for (const auto& c : cases)
            EXPECT_EQ(UTL::StrToDateTimeLenient(c.text), c.dt) << plat::ToUtf8(c.text) << " with " << char(separator);
    }
}

// A start day beyond the target month's length is cut to its last day, and the shortened day is
// not carried on. 29 February 2024 plus 12 months gives 28 February 2025, but plus 48 months gives
// 29 February 2028.
TEST(IncMonths, MonthEndsAndLeapYears) {
    struct Case {
        double from;
        int n;
        double to;
    } cases[] = {
        {D(2024, 1, 31), 1, D(2024, 2, 29)},
        {D(2024, 1, 31), 12, D(2025, 1, 31)},
        {D(2023, 1, 31), 1, D(2023, 2, 28)},
        {D(2024, 3, 31), -1, D(2024, 2, 29)},
        {D(2024, 3, 31), 1, D(2024, 4, 30)},
        {D(2024, 2, 29), 12, D(2025, 2, 28)},
        {D(2024, 2, 29), 48, D(2028, 2, 29)},
        {D(2024, 12, 15), 1, D(2025, 1, 15)},
        {D(2024, 1, 15), -1, D(2023, 12, 15)},
        {D(2024, 1, 15), -25, D(2021, 12, 15)},
        {D(2024, 5, 10), 0, D(2024, 5, 10)},
        {D(6000, 1, 31), 1, D(6000, 2, 29)},   // beyond the 16-bit month count
        {D(9999, 12, 31), 1, D(9999, 12, 31)}, // kept within the year 9999
        {D(1, 1, 1), -1, D(2000, 12, 1)},      // year 0 counts as 2000
        {D(10, 3, 31), 1, D(2010, 4, 30)},     // years below 50 get 2000 added
    };
    for (const Case& c : cases)
        EXPECT_EQ(Show(UTL::IncMonths(c.from, c.n)), Show(c.to)) << Show(c.from) << " + " << c.n;
}

// The time of day of the start does not carry over: the result is the date
// alone (before 1899-12-30 too, where the day count is negative).
TEST(IncMonths, GivesADateWithoutTimeOfDay) {
    // Before the day count's zero the whole part is the date and the fraction is the time on that
    // same day, as in -1.25 for 29 December 1899 at 6:00. So D(1899, 12, 1) - 0.5 is still 1
    // December at noon, and one month back gives 1 November.
    struct Case {
        double from;
        int n;
        double to;
    } cases[] = {
        {D(2024, 1, 31) + 0.75, 1, D(2024, 2, 29)},
        {D(2024, 5, 10) + 0.999, 0, D(2024, 5, 10)},
        {-1.25, 1, D(1900, 1, 29)},  // 29 December 1899, 6:00
        {D(1899, 12, 1) - 0.5, -1, D(1899, 11, 1)},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(UTL::IncMonths(c.from, c.n), c.to) << c.from << " + " << c.n;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN comes back as NaN rather than as some date.
    EXPECT_TRUE(std::isnan(UTL::IncMonths(nan, 1)));
}

}  // namespace

namespace {

// Only the zero-padded yyyy-MM-dd form is read. A time may follow after a space or 'T', seconds
// are optional, milliseconds follow a '.', and surrounding spaces are ignored. An impossible day,
// month 13, hour 24, an hour without minutes, a zone suffix and the dd.MM.yyyy order all fail.
TEST(IsoDateTimes, TheTesterFilesForm) {
    struct Case {
        const char16_t* text;
        bool ok;
        double dt;
    } cases[] = {
        {u"2024-01-31", true, 45322},
        {u"2024-02-29 12:00:00", true, 45351.5},
        {u"2024-02-29T06:00", true, 45351.25},
        {u" 2024-01-31 12:00:00.500 ", true, 45322.5 + 0.5 / 86400},
        {u"1899-12-29 06:00:00", true, -1.25},
        {u"2023-02-29", false, 0},
        {u"2024-13-01", false, 0},
        {u"2024-01-31 24:00:00", false, 0},
        {u"2024-1-31", false, 0},
        {u"2024-01-31 12", false, 0},
        {u"2024-01-31 12:00:00Z", false, 0},
        {u"31.01.2024", false, 0},
        {u"", false, 0},
    };
    for (const Case& c : cases) {
        // The -7 proves that a failed parse leaves the output untouched.
        double dt = -7;
        EXPECT_EQ(UTL::TryIsoTextToDateTime(c.text, dt), c.ok) << plat::ToUtf8(c.text);
        EXPECT_NEAR(dt, c.ok ? c.dt : -7, 1e-9) << plat::ToUtf8(c.text);
    }
    // The lenient reader takes the ISO form where the current formats fail.
    vcl::CFormatSettingsScope scope;
    // Under dd.MM.yyyy both spellings give the same value, noon on 29 February 2024.
    EXPECT_EQ(UTL::StrToDateTimeLenient(u"2024-02-29 12:00:00"), 45351.5);
    EXPECT_EQ(UTL::StrToDateTimeLenient(u"29.02.2024 12:00:00"), 45351.5);
}

TEST(IsoDateTimes, WrittenAndReadBack) {
    // Seconds are always written. Milliseconds appear only when they are non-zero, as three
    // digits, and NaN gives empty text.
    EXPECT_EQ(UTL::DateTimeToIsoText(45322), u"2024-01-31 00:00:00");
    EXPECT_EQ(UTL::DateTimeToIsoText(45351.75), u"2024-02-29 18:00:00");
    EXPECT_EQ(UTL::DateTimeToIsoText(45322.5 + 0.25 / 86400), u"2024-01-31 12:00:00.250");
    EXPECT_EQ(UTL::DateTimeToIsoText(std::numeric_limits<double>::quiet_NaN()), u"");
    // Writing rounds to milliseconds, so reading back must land within half a millisecond. The
    // values include zero, a negative time of day and both far ends of the range.
    for (double dt : {0.0, -1.25, 45351.123456, 2958465.999, -693593.0}) {
        double back = 0;
        ASSERT_TRUE(UTL::TryIsoTextToDateTime(UTL::DateTimeToIsoText(dt), back)) << dt;
        EXPECT_NEAR(back, dt, 0.0005 / 86400 + 1e-9) << dt;
    }
}

}  // namespace
