// The component library's process-wide format settings and its number and
// date-time conversions, as the add-in's code uses them: floating-point
// text in the general format, strict text-to-float, float format patterns,
// date encoding and decoding, date-time text and its parser.
//
// Date-times are day counts since 30 December 1899 with the time of day as
// the fraction. Negative values lie before that day; their time of day is
// the absolute value of the fraction, as the component library has it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "vcl/exception.h"

namespace vcl {

// The conversion errors of the component library.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};
class ERangeError : public Exception {
public:
    using Exception::Exception;
};
class EVariantError : public Exception {
public:
    using Exception::Exception;
};
class EVariantTypeCastError : public EVariantError {
public:
    using EVariantError::EVariantError;
};
class EVariantOverflowError : public EVariantError {
public:
    using EVariantError::EVariantError;
};

// The user's number and date formats. One process-wide object; the defaults
// are the German ones of the host's users.
struct TFormatSettings {
    char16_t DecimalSeparator = u',';
    char16_t ThousandSeparator = u'.';
    char16_t DateSeparator = u'.';
    char16_t TimeSeparator = u':';
    std::u16string ShortDateFormat = u"dd.MM.yyyy";
    std::u16string LongDateFormat = u"dddd, d. MMMM yyyy";
    std::u16string ShortTimeFormat = u"hh:mm";
    std::u16string LongTimeFormat = u"hh:mm:ss";
    std::u16string TimeAMString = u"";
    std::u16string TimePMString = u"";
    std::array<std::u16string, 12> ShortMonthNames{u"Jan", u"Feb", u"Mrz", u"Apr", u"Mai", u"Jun",
                                                   u"Jul", u"Aug", u"Sep", u"Okt", u"Nov", u"Dez"};
    std::array<std::u16string, 12> LongMonthNames{u"Januar", u"Februar", u"M\u00e4rz", u"April",
                                                  u"Mai",    u"Juni",    u"Juli",      u"August",
                                                  u"September", u"Oktober", u"November", u"Dezember"};
    // Sunday first, as the component library counts.
    std::array<std::u16string, 7> ShortDayNames{u"So", u"Mo", u"Di", u"Mi", u"Do", u"Fr", u"Sa"};
    std::array<std::u16string, 7> LongDayNames{u"Sonntag",    u"Montag",  u"Dienstag", u"Mittwoch",
                                               u"Donnerstag", u"Freitag", u"Samstag"};
};

// The process-wide settings (the component library's global format variables).
TFormatSettings& FormatSettings();

// Restores the process-wide settings it saw at construction when it ends;
// tests use it to change formats for one case.
class CFormatSettingsScope {
public:
    CFormatSettingsScope() : saved_(FormatSettings()) {}
    ~CFormatSettingsScope() { FormatSettings() = saved_; }
    CFormatSettingsScope(const CFormatSettingsScope&) = delete;
    CFormatSettingsScope& operator=(const CFormatSettingsScope&) = delete;

private:
    TFormatSettings saved_;
};

// ---- numbers ------------------------------------------------------------

// General format with up to 15 significant digits: fixed notation while the
// number has at most 15 integer digits and is at least 0.0001 in magnitude,
// otherwise d.dddE[-]x; trailing zeros removed. "NAN", "INF", "-INF".
std::u16string FloatToStr(double value);
std::u16string FloatToStr(double value, const TFormatSettings& settings);

// Strict text to float: optional blanks around, an optional sign, digits
// with at most one decimal separator (the settings' one), an optional
// exponent. Nothing else; infinite results fail.
bool TextToFloat(std::u16string_view text, double& value);
bool TextToFloat(std::u16string_view text, double& value, const TFormatSettings& settings);

// Float format patterns: "0" digit, "#" optional digit, "." decimal
// separator, "," thousands separators, quoted texts, up to three sections
// separated by ";" (positive; negative; zero).
std::u16string FormatFloat(std::u16string_view format, double value);

// Integer text (the component library's Val): leading blanks, an optional
// sign, decimal digits or "$"/"0x" hexadecimal digits, nothing after.
// Fails on overflow.
bool TryStrToInt(std::u16string_view text, int32_t& value);
int32_t StrToIntDef(std::u16string_view text, int32_t defaultValue);
// The same, failing with EConvertError "'<text>' is not a valid integer value".
int32_t StrToInt(std::u16string_view text);
bool TryStrToInt64(std::u16string_view text, int64_t& value);

// ---- texts --------------------------------------------------------------

// Blanks (spaces and tabs) removed at both ends.
std::u16string_view TrimBlanks(std::u16string_view text);
// ASCII letters a-z in upper case, every other character as it is (the
// component library's UpperCase).
std::u16string UpperCase(std::u16string_view text);
std::string UpperCase(std::string_view text);

// ---- dates --------------------------------------------------------------

// Day counts of 1 January of the year 1 and of 1 January 10000.
inline constexpr double kMinDateTime = -693593.0;
inline constexpr double kMaxDateTime = 2958466.0;  // exclusive

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);  // 0 when year or month is out of range
bool TryEncodeDate(int year, int month, int day, double& date);
double EncodeDate(int year, int month, int day);  // EConvertError when invalid
bool TryEncodeTime(int hour, int minute, int second, int millisecond, double& time);
// False (and zeros) for values outside 1 January 1 .. 31 December 9999 or not finite.
bool DecodeDate(double dateTime, int& year, int& month, int& day);
// The time of day, rounded to the millisecond.
void DecodeTime(double dateTime, int& hour, int& minute, int& second, int& millisecond);
// 1 for Sunday .. 7 for Saturday.
int DayOfWeek(double dateTime);

// Date-time format patterns: c, d..dddddd, m..mmmm (minutes right after an
// hour), yy, yyyy, h, hh, n, nn, s, ss, z, zzz, t, tt, am/pm, a/p, "/" the
// date separator, ":" the time separator, quoted texts.
std::u16string FormatDateTime(std::u16string_view format, double dateTime);
std::u16string FormatDateTime(std::u16string_view format, double dateTime,
                              const TFormatSettings& settings);
// The short date, followed by a blank and the long time unless the time of
// day is midnight. Empty for values outside the date range.
std::u16string DateTimeToStr(double dateTime);

// The date-time parser of the current formats: a date whose one, two or
// three numbers are separated by the date separator and stand in the order
// of the short date format (a missing year is the current one, two-digit
// years lie in 1950..2049), or a time h:n[:s[.z]] with an optional AM/PM,
// or a date followed by blanks and a time.
bool TryStrToDateTime(std::u16string_view text, double& dateTime);
bool TryStrToDateTime(std::u16string_view text, double& dateTime, const TFormatSettings& settings);
double StrToDateTime(std::u16string_view text);  // EConvertError when invalid

}  // namespace vcl
