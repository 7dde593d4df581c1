/*
 * Holds the rules behind the validators. IsValid lets through texts still being typed, such as a
 * lone sign or a text with mask blanks. Normalize rewrites a text into its final form and reports
 * whether it changed. Integer and float verifiers clamp only when minimum and maximum differ, so
 * equal bounds mean no range. Time and date verifiers split at their separator and judge each part
 * by its position; dates are completed from Today(), whose source SetTodaySource can replace.
 */
#include "BTL_TextVerifier.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "BTL_DateTimeUtilities.h"
#include "BTL_IDSFile.h"
#include "UTL_Assert.h"
#include "UTL_STR_UtilitiesW.h"
#include "vcl/sysutils.h"

namespace BTL {

namespace {

const char* const kSourceName = "..\\BTL\\BTL_TextVerifier";

bool IsSignOnly(const std::u16string& text) { return text == u"+" || text == u"-"; }

// A text holding either mask blank is treated as still being typed, both in time checks and in
// date normalization.
bool HasMaskBlanks(const std::u16string& text) {
    return text.find(u'%') != std::u16string::npos || text.find(u'_') != std::u16string::npos;
}

std::u16string WithoutMaskBlanks(const std::u16string& part) {
    return UTL::RemoveChar(UTL::RemoveChar(part, u'_'), u'%');
}

// A bound written as a whole number: truncated toward zero. Bounds beyond
// the integer range are held at its ends.
std::u16string TruncatedText(double bound) {
    // Example: a bound of -3.7 becomes -3, and 1e12 is held at INT32_MAX.
    double t = std::trunc(bound);
    t = std::clamp(t, double(INT32_MIN), double(INT32_MAX));
    return vcl::FloatToStr(t);
}

std::function<double()>& TodaySource() {
    // Empty until SetTodaySource stores a function; Today then falls back to the system clock.
    static std::function<double()> source;
    return source;
}

}  // namespace

double Today() {
    // The floor drops any time of day a source returns, so 45000.75 gives day 45000.
    if (TodaySource()) return std::floor(TodaySource()());
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return vcl::EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

void SetTodaySource(std::function<double()> source) { TodaySource() = std::move(source); }

// ---- base ---------------------------------------------------------------

bool ATextVerifier::IsValid(const std::u16string&) { return true; }
bool ATextVerifier::Normalize(std::u16string&) { return false; }

// ---- integers -----------------------------------------------------------

bool CNumberTextVerifier::IsValid(const std::u16string& text) {
    int32_t value = 0;
    // A lone sign must pass, or typing "-" as the first key of a negative number would be undone.
    return UTL::TryStrToIntW(text, value) || IsSignOnly(text);
}

bool CNumberTextVerifier::Normalize(std::u16string& text) {
    int32_t value = 0;
    bool read = UTL::TryStrToIntW(text, value);
    bool replaced = false;
    // A lone sign is read as 0 and still goes through the range: with bounds 1..10, "-" ends as
    // "1".
    if (!read && IsSignOnly(text)) {
        value = 0;
        text.assign(1, u'0');  // not `= u"0"`: GCC 12 takes that for an overlapping copy (-Wrestrict)
        read = replaced = true;
    }
    if (read) {
        if (minimum_ != maximum_) {
            if (value < minimum_) {
                text = TruncatedText(minimum_);
                replaced = true;
            } else if (value > maximum_) {
                text = TruncatedText(maximum_);
                replaced = true;
            }
        }
    } else if (!text.empty()) {
        text = TruncatedText(minimum_);
        replaced = true;
    }
    return replaced;
}

// ---- floats -------------------------------------------------------------

CFloatTextVerifier::CFloatTextVerifier(double minimum, double maximum)
    : CNumberTextVerifier(minimum, maximum), separator_(vcl::FormatSettings().DecimalSeparator) {}

CFloatTextVerifier::CFloatTextVerifier(char16_t separator) : CNumberTextVerifier(0, 0), separator_(separator) {}

bool CFloatTextVerifier::IsValid(const std::u16string& text) { return UTL::IsFloat(text) || IsSignOnly(text); }

bool CFloatTextVerifier::Normalize(std::u16string& text) {
    bool replaced = false;
    // A trailing separator left from typing is dropped first: with "," as separator, "12," becomes
    // "12" and is then clamped like any other value.
    if (!text.empty() && text.back() == vcl::FormatSettings().DecimalSeparator) {
        text.pop_back();
        replaced = true;
    }
    double value = 0;
    if (!UTL::TryStrToFloat(text, value)) {
        if (IsSignOnly(text)) {
            text = vcl::FloatToStr(0.0);
            replaced = true;
        }
        return replaced;
    }
    if (minimum_ != maximum_) {
        if (value < minimum_) {
            text = vcl::FloatToStr(minimum_);
            replaced = true;
        } else if (value > maximum_) {
            text = vcl::FloatToStr(maximum_);
            replaced = true;
        }
    }
    return replaced;
}

// ---- units and currency -------------------------------------------------

CUnitTextVerifier::CUnitTextVerifier(std::u16string unit, char16_t separator)
    : CFloatTextVerifier(separator), unit_(std::move(unit)) {}

bool CUnitTextVerifier::IsValid(const std::u16string& text) {
    std::u16string rest = text;
    if (!unit_.empty()) {
        // The first occurrence of the unit is removed wherever it sits; with an empty unit the
        // whole text is checked as a float.
        size_t at = rest.find(unit_);
        if (at != std::u16string::npos) rest.erase(at, unit_.size());
    }
    return CFloatTextVerifier::IsValid(rest);
}

CCurrencyTextVerifier::CCurrencyTextVerifier()
    : CUnitTextVerifier(GetLibText(kLibTextCurrencyUnit), vcl::FormatSettings().DecimalSeparator) {}

// ---- times --------------------------------------------------------------

CTimeTextVerifier::CTimeTextVerifier()
    : ATextVerifierWithSeperator(std::u16string(1, vcl::FormatSettings().TimeSeparator)) {}

CTimeTextVerifier::CTimeTextVerifier(std::u16string separator) : ATextVerifierWithSeperator(std::move(separator)) {}

bool CTimeTextVerifier::IsValid(const std::u16string& text) {
    if (HasMaskBlanks(text)) return true;
    std::u16string rest = text;
    int taken = 0;
    int32_t value = 0;
    // At most two parts are taken before separators, so the last part checked has index 2 at most
    // and IsValidPart's default is not reached from here.
    while (taken < 2 && !separator_.empty()) {
        size_t at = rest.find(separator_);
        if (at == std::u16string::npos || at == 0) break;
        // Example: for "12:75" the part "12" passes as hours; the rest "75" is then checked as
        // index 1 and fails, as minutes run 0..59.
        if (!UTL::TryStrToIntW(std::u16string_view(rest).substr(0, at), value) || !IsValidPart(value, taken))
            return false;
        rest.erase(0, at + separator_.size());
        ++taken;
    }
    // "12:" and "12:30:" are texts being typed.
    if (rest.empty()) return true;
    // Anything left must be one more part; a leading separator is not.
    return UTL::TryStrToIntW(rest, value) && IsValidPart(value, taken);
}

bool CTimeTextVerifier::IsValidPart(int value, int index) {
    switch (index) {
    case 0: return value >= 0 && value <= 23;
    case 1: return value >= 0 && value <= 59;
    case 2: return value >= 0 && value <= 999;
    default: UTL::Assert("", kSourceName, 338); return false;
    }
}

// ---- dates --------------------------------------------------------------

CDateTextVerifier::CDateTextVerifier() : CTimeTextVerifier(std::u16string(1, vcl::FormatSettings().DateSeparator)) {}

bool CDateTextVerifier::IsValid(const std::u16string& text) {
    // More than two date separators cannot be day, month and year, so such a text fails at once.
    if (std::count(text.begin(), text.end(), vcl::FormatSettings().DateSeparator) > 2) return false;
    std::u16string parts[3];
    UTL::SplitDate(text, parts[0], parts[1], parts[2]);
    for (auto& part : parts) {
        std::u16string clean = WithoutMaskBlanks(part);
        // Only readability is checked here, with mask blanks removed; IsValidPart's ranges are not
        // applied to dates being typed.
        if (!clean.empty() && vcl::StrToIntDef(clean, -1) == -1) return false;
    }
    return true;
}

bool CDateTextVerifier::IsValidPart(int value, int index) {
    switch (index) {
    case 0: return value >= 1 && value <= 31;
    case 1: return value >= 1 && value <= 12;
    case 2: return value >= 0 && value <= 9999;
    default: UTL::Assert("", kSourceName, 388); return false;
    }
}

bool CDateTextVerifier::Normalize(std::u16string& text) {
    if (HasMaskBlanks(text)) {
        std::u16string trimmed = UTL::TrimDateSeparators(text);
        // A masked text is only trimmed of separators, and it counts as replaced just when
        // trimming shortened it.
        if (trimmed.size() == text.size()) return false;
        text = trimmed;
        return true;
    }
    int todayYear = 0, todayMonth = 0, todayDay = 0;
    vcl::DecodeDate(Today(), todayYear, todayMonth, todayDay);
    int readYear = 0, readMonth = 0, readDay = 0;
    // The lenient read supplies the month and year the text gives; parts the text leaves empty are
    // taken from today instead.
    vcl::DecodeDate(UTL::StrToDateLenient(text), readYear, readMonth, readDay);
    std::u16string day, month, year;
    UTL::SplitDate(text, day, month, year);
    int y = year.empty() ? todayYear : readYear;
    int m = month.empty() ? todayMonth : readMonth;
    int d = todayDay;
    if (!day.empty()) {
        // The lenient reader limits the day in the year the text gives (year
        // 1 when it gives none); the limit belongs to the year used here.
        d = vcl::StrToIntDef(WithoutMaskBlanks(day), 1);
        // An unreadable day reads as 1, and zero or a negative day is raised to 1.
        if (d <= 0) d = 1;
    }
    // Example: a text giving only day 31 in a month of 30 days takes today's year and month and
    // ends on day 30.
    d = std::min(d, vcl::DaysInAMonth(y, m));
    std::u16string result = vcl::FormatDateTime(vcl::FormatSettings().ShortDateFormat, vcl::EncodeDate(y, m, d));
    // A complete date already in the short date format comes back equal and reports no change.
    bool replaced = result != text;
    text = result;
    return replaced;
}

}  // namespace BTL
