// Text verifiers: rules about one text of an edit field. A verifier tells
// whether a text is acceptable for a value of its kind (integer, float,
// number with a unit, currency amount, time, date) and puts a text into its
// final form (clamped to a range, completed with today's date).
//
// Verifiers are small value objects, built on the stack for one check.
#pragma once

#include <functional>
#include <string>

namespace BTL {

class ATextVerifier {
public:
    virtual bool IsValid(const std::u16string& text);
    // Puts the text into its final form; true when it was replaced.
    virtual bool Normalize(std::u16string& text);

protected:
    ATextVerifier() = default;
    ~ATextVerifier() = default;
};

// Whole decimal numbers; "+" or "-" alone is a number being typed.
class CNumberTextVerifier : public ATextVerifier {
public:
    CNumberTextVerifier(double minimum, double maximum) : minimum_(minimum), maximum_(maximum) {}
    bool IsValid(const std::u16string& text) override;
    bool Normalize(std::u16string& text) override;

protected:
    double minimum_;
    double maximum_;
};

// Floating-point numbers with "." or "," as decimal separator.
class CFloatTextVerifier : public CNumberTextVerifier {
public:
    CFloatTextVerifier(double minimum, double maximum);
    explicit CFloatTextVerifier(char16_t separator);
    bool IsValid(const std::u16string& text) override;
    bool Normalize(std::u16string& text) override;

protected:
    // Kept for callers that pass one; both operations use the current
    // format settings' separator.
    char16_t separator_;
};

// A float optionally followed by its unit ("12,5 V" or "12,5").
class CUnitTextVerifier : public CFloatTextVerifier {
public:
    CUnitTextVerifier(std::u16string unit, char16_t separator);
    bool IsValid(const std::u16string& text) override;

protected:
    std::u16string unit_;
};

// An amount in the library's currency unit.
class CCurrencyTextVerifier : public CUnitTextVerifier {
public:
    CCurrencyTextVerifier();
};

class ATextVerifierWithSeperator : public ATextVerifier {
public:
    virtual bool IsValidPart(int value, int index) = 0;

protected:
    explicit ATextVerifierWithSeperator(std::u16string separator) : separator_(std::move(separator)) {}
    ~ATextVerifierWithSeperator() = default;
    std::u16string separator_;
};

// Hours, minutes and a third part (0..999) separated by the time separator.
class CTimeTextVerifier : public ATextVerifierWithSeperator {
public:
    CTimeTextVerifier();
    explicit CTimeTextVerifier(std::u16string separator);
    bool IsValid(const std::u16string& text) override;
    bool IsValidPart(int value, int index) override;
};

// Day, month and year in the order of the short date format.
class CDateTextVerifier : public CTimeTextVerifier {
public:
    CDateTextVerifier();
    bool IsValid(const std::u16string& text) override;
    bool IsValidPart(int value, int index) override;
    // A text with edit-mask blanks is trimmed; any other text becomes a
    // complete date in the short date format, missing parts taken from today.
    bool Normalize(std::u16string& text) override;
};

// Today's date (whole day count) as the date verifier completes dates.
double Today();
// Replaces the source of today's date (tests); an empty function restores
// the system clock.
void SetTodaySource(std::function<double()> source);

}  // namespace BTL
