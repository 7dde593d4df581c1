// The component library's variant type: a value tagged with an OLE-style
// type code, with the library's conversions between types. Arrays have one
// dimension with a low and a high bound.
//
// Conversions follow the library: floating-point, currency and date values
// round to integers half to even; a value out of the target's range raises
// EVariantOverflowError, a type that does not convert EVariantTypeCastError.
// A boolean true converts to the integer -1 (the OLE boolean).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vcl/sysutils.h"

namespace vcl {

enum VarTypeCode : uint16_t {
    varEmpty = 0,
    varNull = 1,
    varSmallint = 2,
    varInteger = 3,
    varSingle = 4,
    varDouble = 5,
    varCurrency = 6,
    varDate = 7,
    varOleStr = 8,
    varDispatch = 9,
    varError = 10,
    varBoolean = 11,
    varVariant = 12,
    varUnknown = 13,
    varDecimal = 14,
    varShortInt = 16,
    varByte = 17,
    varWord = 18,
    varLongWord = 19,
    varInt64 = 20,
    varUInt64 = 21,
    varString = 256,   // narrow text
    varUString = 258,  // wide text
    varTypeMask = 0x0FFF,
    varArray = 0x2000,
    varByRef = 0x4000,
};

// The OLE decimal: a 96-bit magnitude, a scale of 0..28 decimal places and a sign.
struct TDecimal {
    uint32_t Hi32 = 0;
    uint64_t Lo64 = 0;
    uint8_t Scale = 0;
    bool Negative = false;
};

class Variant {
public:
    Variant() = default;  // empty
    Variant(int16_t v) : type_(varSmallint), int_(v) {}
    Variant(int32_t v) : type_(varInteger), int_(v) {}
    Variant(float v) : type_(varSingle), float_(v) {}
    Variant(double v) : type_(varDouble), float_(v) {}
    Variant(bool v) : type_(varBoolean), int_(v ? -1 : 0) {}
    Variant(int8_t v) : type_(varShortInt), int_(v) {}
    Variant(uint8_t v) : type_(varByte), int_(v) {}
    Variant(uint16_t v) : type_(varWord), int_(v) {}
    Variant(uint32_t v) : type_(varLongWord), int_(v) {}
    Variant(int64_t v) : type_(varInt64), int_(v) {}
    Variant(uint64_t v) : type_(varUInt64), uint_(v) {}
    Variant(std::u16string v) : type_(varUString), wide_(std::move(v)) {}
    Variant(const char16_t* v) : Variant(std::u16string(v ? v : u"")) {}

    static Variant Null();
    static Variant Date(double dateTime);
    static Variant Currency(int64_t scaledBy10000);
    static Variant Decimal(const TDecimal& value);
    static Variant OleStr(std::u16string text);
    static Variant AnsiString(std::string utf8);
    // A one-dimensional array of the given element type code (varVariant for
    // mixed items) with the items at lowBound, lowBound + 1, ...
    static Variant Array(int32_t lowBound, std::vector<Variant> items, uint16_t elementType = varVariant);
    // Any type code, for values the add-in does not support (references,
    // dispatch interfaces); holds no value.
    static Variant OfType(uint16_t typeCode);

    uint16_t VarType() const { return type_; }
    bool IsArray() const { return (type_ & varArray) != 0; }
    bool IsEmpty() const { return type_ == varEmpty; }
    bool IsNull() const { return type_ == varNull; }

    // Array access; EVariantError when not an array or the index is outside the bounds.
    int32_t ArrayLowBound() const;
    int32_t ArrayHighBound() const;
    const Variant& ArrayGet(int32_t index) const;

    int32_t AsInteger() const;
    int64_t AsInt64() const;
    double AsDouble() const;
    double AsDateTime() const;
    bool AsBoolean() const;
    std::u16string AsUString() const;

    const TDecimal& DecimalValue() const { return decimal_; }
    int64_t CurrencyValue() const { return int_; }

private:
    [[noreturn]] void CastError(const char* target) const;
    std::u16string TypeName() const;

    uint16_t type_ = varEmpty;
    int64_t int_ = 0;  // integer types, booleans, currency
    uint64_t uint_ = 0;
    double float_ = 0;  // single, double, date
    TDecimal decimal_;
    std::u16string wide_;
    std::string narrow_;
    std::shared_ptr<const std::vector<Variant>> items_;
    int32_t lowBound_ = 0;
};

}  // namespace vcl
