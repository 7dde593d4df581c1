// Text utilities shared by the variant values, the ini layer, the edit
// controls' validators and the add-in: lenient and strict text-to-number
// readers that take "." and "," as decimal separator, integer texts,
// small search-and-replace functions, escape sequences and an owned
// narrow text holder.
//
// Narrow text is UTF-8, wide text UTF-16. The number readers come in a
// narrow and a wide form with the same rules; a null pointer is a text that
// fails. Every integer reader reports overflow as failure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace UTL {

// One owned narrow text; null when there is none.
class CSimpleString {
public:
    CSimpleString() = default;
    // A copy of the narrow text (null: empty), as a literal initialises one.
    CSimpleString(const char* text) { *this = text; }
    CSimpleString(const CSimpleString& other) { *this = other.text_; }
    CSimpleString& operator=(const CSimpleString& other) { return *this = other.text_; }
    ~CSimpleString() { Clear(); }

    // A copy of text (null leaves it empty); its own pointer changes nothing.
    CSimpleString& operator=(const char* text);
    // The wide text converted to narrow text, then assigned.
    CSimpleString& operator=(const char16_t* text);

    void Clear();
    const char* Get() const { return text_; }
    bool IsNull() const { return text_ == nullptr; }
    // The text, or the empty text when null.
    std::string_view View() const { return text_ ? std::string_view(text_) : std::string_view(); }
    friend bool operator==(const CSimpleString& a, std::string_view b) { return a.View() == b; }

private:
    char* text_ = nullptr;
};

// ---- text to number -----------------------------------------------------

// Lenient: white space, then a digit or a sign directly followed by a digit,
// then the longest decimal integer; whatever follows is ignored. Fails on
// overflow.
bool TryLeadingInt(const char* text, int32_t& value);
bool TryLeadingInt(std::string_view text, int32_t& value);
bool TryLeadingInt(const char16_t* text, int32_t& value);
bool TryLeadingInt(std::u16string_view text, int32_t& value);
bool TryLeadingInt64(const char* text, int64_t& value);
bool TryLeadingInt64(std::string_view text, int64_t& value);
bool TryLeadingInt64(const char16_t* text, int64_t& value);
bool TryLeadingInt64(std::u16string_view text, int64_t& value);

// Strict: optional leading white space and sign, then decimal digits to the
// very end of the text. Fails on null, empty text and overflow.
bool TryStrToIntW(const char16_t* text, int32_t& value);
bool TryStrToIntW(std::u16string_view text, int32_t& value);

// Hexadecimal: leading blanks, an optional sign and "0x", hex digits in
// either case; anything after the number is ignored. The 32 bits are
// answered as a signed integer; more than 32 bits fail.
bool TryHexToInt(std::u16string_view text, int32_t& value);
int32_t HexToInt(std::u16string_view text);  // 0 when nothing could be read

// The space and the control characters removed at both ends.
std::u16string_view TrimControls(std::u16string_view text);

// Replaces the first "." (or, when there is none, the first ",") by the
// current decimal separator.
std::u16string NormalizeDecimalSeparator(std::u16string_view text);
std::string NormalizeDecimalSeparator(std::string_view text);

// Separator normalisation, blanks removed around, then the strict
// conversion in the current format: "1.5" and "1,5" both read as 1.5.
bool TryStrToFloat(std::u16string_view text, double& value);
bool TryStrToFloat(std::string_view text, double& value);
bool TryStrToFloat(const char16_t* text, double& value);
bool TryStrToFloat(const char* text, double& value);
bool IsFloat(std::u16string_view text);
bool IsFloat(std::string_view text);
double StrToFloatDef(std::u16string_view text, double defaultValue);
double StrToFloatDef(std::string_view text, double defaultValue);
double StrToFloat(std::u16string_view text);  // vcl::EConvertError when it fails
double StrToFloat(std::string_view text);

// ---- number to text -----------------------------------------------------

// n formatted with a float format pattern ("000000000" gives nine digits
// with leading zeros).
std::u16string FormatNumber(std::u16string_view pattern, int64_t n);

// Decimal texts of integers.
std::u16string IntToWStr(int32_t value);
std::u16string IntToWStr(uint32_t value);
std::u16string IntToWStr(int64_t value);
std::string IntToAStr(int32_t value);
std::string IntToAStr(uint32_t value);
std::string IntToAStr(int64_t value);

// ---- text functions (positions 1-based unless said otherwise) -----------

std::u16string LeftStr(std::u16string_view text, int32_t n);   // empty for n <= 0
std::u16string RightStr(std::u16string_view text, int32_t n);  // whole text when n >= length
// vcl::ERangeError when i is below 1 or beyond the length.
char16_t CharAt(std::u16string_view text, int32_t i);
std::u16string RemoveChar(std::u16string_view text, char16_t c);
int32_t CountChar(std::u16string_view text, char16_t c);
// Every occurrence of oldText replaced, case-sensitive; an empty oldText
// changes nothing.
std::u16string ReplaceAll(std::u16string_view text, std::u16string_view oldText, std::u16string_view newText);
std::u16string ReplaceCharByStr(std::u16string_view text, char16_t c, std::u16string_view replacement);
// One pass from left to right: backslash followed by n, r, t or a backslash
// becomes line feed, carriage return, tab or one backslash; any other
// backslash stays as it is.
std::u16string UnescapeControlChars(std::u16string_view text);
// 0-based position of the first c1 or c2 from start on, -1 when none; a
// null text counts as empty. A negative start is reported through the
// assertion routine and then searches from 0.
int32_t FindEitherCharW(char16_t c1, char16_t c2, const char16_t* text, int32_t start);

}  // namespace UTL
