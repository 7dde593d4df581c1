// Date utilities: month lengths, the order of day, month and year in the
// user's short date format, lenient parsing of (possibly incomplete) date
// texts as edit masks leave them, and month arithmetic.
//
// A date-time is a day count since 30 December 1899 with the time of day as
// the fraction. The separators and the short date format are the process-
// wide format settings (vcl::FormatSettings).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace UTL {

// Days of the month (29 for February of a leap year). A year outside
// 1..9999 or a month outside 1..12 is reported through the assertion
// routine; when the user goes on the answer is 31.
int32_t DaysInMonth(int32_t year, int32_t month);

// The letters d, m and y in the order of the short date format
// ("dd.MM.yyyy" gives "dmy", "M/d/yyyy" gives "mdy").
std::u16string DateOrderOfShortFormat();

// The characters from `position` (1-based) up to the next separator or the
// end; position then stands after that separator.
std::u16string NextDateToken(char16_t separator, std::u16string_view text, int32_t& position);

// The text without blanks around, then without date separators around.
std::u16string TrimDateSeparators(std::u16string_view text);

// Day, month and year parts of a date text, in the order of the short
// date format; missing parts are empty.
void SplitDate(std::u16string_view text, std::u16string& day, std::u16string& month, std::u16string& year);

// A date from a possibly incomplete text: edit-mask placeholders "_" and
// "%" are removed, a missing or invalid year is 1, month and day 1; the
// month is clamped to 1..12, the day to the month's length. Two-digit years
// are taken as written.
double StrToDateLenient(std::u16string_view text);

// A non-zero number within the date range is the day count itself;
// otherwise the text is parsed as a date-time in the current formats, then
// as ISO 8601 text (the tester file's form); 0 when nothing fits.
double StrToDateTimeLenient(std::u16string_view text);

// ISO 8601 date-times as the tester file keeps them: "YYYY-MM-DD", then
// optionally " " or "T" and "HH:MM", ":SS" and a fraction of a second
// (rounded to milliseconds); blanks around are allowed.
bool TryIsoTextToDateTime(std::u16string_view text, double& dateTime);
// "YYYY-MM-DD HH:MM:SS", with ".zzz" when the milliseconds are not 0;
// empty for values outside the date range.
std::u16string DateTimeToIsoText(double dateTime);

// The date n months later (n may be negative), the day limited to the new
// month's length; the result is a date without time of day. A resulting year
// below 50 gets 2000 added; results are kept within the years 1 to 9999.
double IncMonths(double date, int32_t n);

}  // namespace UTL
