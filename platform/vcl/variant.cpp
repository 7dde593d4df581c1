/*
 * Builds tagged values and converts them between types. The factories set type_ and whichever
 * fields that type reads. The As* methods switch on type_ and read those fields, with rounding
 * done by RoundToInteger, ScaleDown and RoundCurrency. AsInteger builds on AsInt64, and AsDateTime
 * on AsDouble. A code with no case in a conversion, which includes every array, reaches CastError;
 * it throws with TypeName's name for the value.
 */
#include "vcl/variant.h"

#include <cmath>
#include <limits>

#include "text/utf.h"

namespace vcl {
namespace {

using int128 = __int128;

// Round half to even, then check the range of T.
template <class T>
bool RoundToInteger(double value, T& out) {
    // NaN and infinities never convert. nearbyint rounds in the current rounding mode, whose
    // default sends ties to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    if (!std::isfinite(value)) return false;
    double r = std::nearbyint(value);
    // The bounds as doubles: min is exact, max + 1 is exact.
    const double lo = static_cast<double>(std::numeric_limits<T>::min());
    // min / 2 is exact, and -2 times it is -min, which is max + 1: for int64_t, -2 * -2^62 = 2^63.
    // Testing r >= 2^63 avoids needing max itself, which a double cannot hold.
    const double hiExclusive = -2.0 * static_cast<double>(std::numeric_limits<T>::min() / 2) ;
    if (r < lo || r >= hiExclusive) return false;
    out = static_cast<T>(r);
    return true;
}

int128 DecimalMagnitude(const TDecimal& d) { return (static_cast<int128>(d.Hi32) << 64) | d.Lo64; }

// Integer quotient of n / 10^scale, rounded half to even, with the sign.
int128 ScaleDown(int128 magnitude, unsigned scale) {
    if (scale == 0) return magnitude;
    int128 divisor = 1;
    // The divisor stops at 10^38 whatever the scale. The magnitude is taken as non-negative, and
    // callers apply the sign afterwards.
    for (unsigned i = 0; i < scale && i < 38; ++i) divisor *= 10;
    int128 q = magnitude / divisor, r = magnitude % divisor;
    int128 twice = r * 2;
    // Ties go to the even quotient. 25 at scale 1 gives q 2, r 5, twice 10 equal to the divisor
    // with q even, so 2. 35 gives q 3, which is odd, so 4.
    if (twice > divisor || (twice == divisor && (q & 1))) ++q;
    return q;
}

// Rounds the magnitude so ties go to even for both signs: -15000 (-1.5) gives m 15000, q 1,
// remainder 5000, a tie with q odd, so 2, then -2. Negating in int128 keeps the int64_t minimum
// from overflowing.
int128 RoundCurrency(int64_t scaled) {
    int128 v = scaled;
    bool neg = v < 0;
    int128 m = neg ? -v : v;
    int128 q = ScaleDown(m, 4);
    return neg ? -q : q;
}

bool AsciiEqualNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        // Only ASCII a..z are folded, so other letters must match exactly.
        if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace

Variant Variant::Null() {
    Variant v;
    v.type_ = varNull;
    return v;
}

Variant Variant::Date(double dateTime) {
    Variant v;
    v.type_ = varDate;
    v.float_ = dateTime;
    return v;
}

Variant Variant::Currency(int64_t scaledBy10000) {
    Variant v;
    v.type_ = varCurrency;
    v.int_ = scaledBy10000;
    return v;
}

Variant Variant::Decimal(const TDecimal& value) {
    Variant v;
    v.type_ = varDecimal;
    v.decimal_ = value;
    return v;
}

Variant Variant::OleStr(std::u16string text) {
    // The wide-text constructor puts the text in wide_, and the tag is then changed from
    // varUString to varOleStr.
    Variant v(std::move(text));
    v.type_ = varOleStr;
    return v;
}

Variant Variant::AnsiString(std::string utf8) {
    Variant v;
    v.type_ = varString;
    v.narrow_ = std::move(utf8);
    return v;
}

Variant Variant::Array(int32_t lowBound, std::vector<Variant> items, uint16_t elementType) {
    Variant v;
    // elementType is masked with varTypeMask before the array flag is added, so any flag bits in
    // it are dropped.
    v.type_ = static_cast<uint16_t>(varArray | (elementType & varTypeMask));
    v.lowBound_ = lowBound;
    // The items sit behind a shared pointer to a const vector, so copies of this Variant share one
    // list that none can change.
    v.items_ = std::make_shared<const std::vector<Variant>>(std::move(items));
    return v;
}

Variant Variant::OfType(uint16_t typeCode) {
    Variant v;
    v.type_ = typeCode;
    return v;
}

int32_t Variant::ArrayLowBound() const {
    if (!IsArray()) throw EVariantError("Variant is not an array");
    return lowBound_;
}

int32_t Variant::ArrayHighBound() const {
    if (!IsArray()) throw EVariantError("Variant is not an array");
    // An empty list gives lowBound - 1.
    return lowBound_ + static_cast<int32_t>(items_ ? items_->size() : 0) - 1;
}

const Variant& Variant::ArrayGet(int32_t index) const {
    if (!IsArray() || !items_) throw EVariantError("Variant is not an array");
    // The offset is computed in 64 bits so index - lowBound cannot overflow: index 5 with low
    // bound 3 reads item 2.
    int64_t pos = static_cast<int64_t>(index) - lowBound_;
    if (pos < 0 || pos >= static_cast<int64_t>(items_->size()))
        throw EVariantError("Variant or safe array index out of bounds");
    return (*items_)[static_cast<size_t>(pos)];
}

std::u16string Variant::TypeName() const {
    // Tested before the switch, since an array's type_ also carries its element code.
    if (IsArray()) return u"Array";
    switch (type_) {
    case varEmpty: return u"Empty";
    case varNull: return u"Null";
    case varSmallint: return u"Smallint";
    case varInteger: return u"Integer";
    case varSingle: return u"Single";
    case varDouble: return u"Double";
    case varCurrency: return u"Currency";
    case varDate: return u"Date";
    case varOleStr: return u"OleStr";
    case varBoolean: return u"Boolean";
    case varDecimal: return u"Decimal";
    case varShortInt: return u"ShortInt";
    case varByte: return u"Byte";
    case varWord: return u"Word";
    case varLongWord: return u"LongWord";
    case varInt64: return u"Int64";
    case varUInt64: return u"UInt64";
    case varString: return u"String";
    case varUString: return u"UnicodeString";
    default: return u"Unknown";
    }
}

void Variant::CastError(const char* target) const {
    throw EVariantTypeCastError(u"Could not convert variant of type (" + TypeName() + u") into type (" +
                                plat::ToUtf16(target) + u")");
}

int64_t Variant::AsInt64() const {
    int64_t out = 0;
    switch (type_) {
    case varEmpty: return 0;
    // Booleans hold -1 for true, so true gives -1.
    case varSmallint: case varInteger: case varBoolean: case varShortInt: case varByte:
    case varWord: case varLongWord: case varInt64:
        return int_;
    case varUInt64:
        if (uint_ > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            throw EVariantOverflowError("Arithmetic overflow converting variant of type (UInt64) into type (Int64)");
        return static_cast<int64_t>(uint_);
    case varSingle: case varDouble: case varDate:
        if (!RoundToInteger(float_, out))
            throw EVariantOverflowError(u"Arithmetic overflow converting variant of type (" + TypeName() +
                                        u") into type (Int64)");
        return out;
    case varCurrency: return static_cast<int64_t>(RoundCurrency(int_));
    case varDecimal: {
        // The magnitude is rounded first and the sign applied after, so ties round the same on
        // both sides: 125 at scale 2 (1.25) gives 1. A 96-bit magnitude beyond the int64_t range
        // throws below.
        int128 q = ScaleDown(DecimalMagnitude(decimal_), decimal_.Scale);
        if (decimal_.Negative) q = -q;
        if (q < std::numeric_limits<int64_t>::min() || q > std::numeric_limits<int64_t>::max())
            throw EVariantOverflowError("Arithmetic overflow converting variant of type (Decimal) into type (Int64)");
        return static_cast<int64_t>(q);
    }
    case varOleStr: case varUString: case varString: {
        // Narrow text is widened first. Whole-number text is tried before float text, and float
        // text is rounded, so "2.5" gives 2. CastError never returns, so no case falls through.
        std::u16string text = type_ == varString ? plat::ToUtf16(narrow_) : wide_;
        if (TryStrToInt64(text, out)) return out;
        double d = 0;
        if (TextToFloat(text, d) && RoundToInteger(d, out)) return out;
        CastError("Int64");
    }
    // Null, arrays and any code without a case throw here.
    default: CastError("Int64");
    }
}

int32_t Variant::AsInteger() const {
    // Rounding and the Int64 range check happen in AsInt64, so only the narrower range is checked
    // here.
    int64_t v = AsInt64();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        throw EVariantOverflowError(u"Arithmetic overflow converting variant of type (" + TypeName() +
                                    u") into type (Integer)");
    return static_cast<int32_t>(v);
}

double Variant::AsDouble() const {
    switch (type_) {
    case varEmpty: return 0;
    case varSmallint: case varInteger: case varBoolean: case varShortInt: case varByte:
    case varWord: case varLongWord: case varInt64:
        return static_cast<double>(int_);
    case varUInt64: return static_cast<double>(uint_);
    case varSingle: case varDouble: case varDate: return float_;
    case varCurrency: return static_cast<double>(int_) / 10000.0;
    case varDecimal: {
        // The magnitude and the power of ten are both doubles, so large magnitudes lose low
        // digits.
        double m = static_cast<double>(DecimalMagnitude(decimal_)) / std::pow(10.0, decimal_.Scale);
        return decimal_.Negative ? -m : m;
    }
    case varOleStr: case varUString: case varString: {
        double d = 0;
        if (TextToFloat(type_ == varString ? plat::ToUtf16(narrow_) : wide_, d)) return d;
        CastError("Double");
    }
    default: CastError("Double");
    }
}

double Variant::AsDateTime() const {
    switch (type_) {
    case varOleStr: case varUString: case varString: {
        double d = 0;
        if (TryStrToDateTime(type_ == varString ? plat::ToUtf16(narrow_) : wide_, d)) return d;
        CastError("Date");
    }
    // Non-text values give their AsDouble value: Integer 2 becomes 2.0, and Null throws naming
    // Double.
    default: return AsDouble();
    }
}

bool Variant::AsBoolean() const {
    switch (type_) {
    case varEmpty: return false;
    case varSmallint: case varInteger: case varBoolean: case varShortInt: case varByte:
    // Currency is tested on its scaled value, so any non-zero amount is true.
    case varWord: case varLongWord: case varInt64: case varCurrency:
        return int_ != 0;
    case varUInt64: return uint_ != 0;
    case varSingle: case varDouble: case varDate: return float_ != 0;
    case varDecimal: return DecimalMagnitude(decimal_) != 0;
    case varOleStr: case varUString: case varString: {
        std::u16string text = type_ == varString ? plat::ToUtf16(narrow_) : wide_;
        // True and False match in any ASCII case; any other text is true when it parses to a
        // non-zero number.
        if (AsciiEqualNoCase(text, u"True")) return true;
        if (AsciiEqualNoCase(text, u"False")) return false;
        double d = 0;
        if (TextToFloat(text, d)) return d != 0;
        CastError("Boolean");
    }
    default: CastError("Boolean");
    }
}

std::u16string Variant::AsUString() const {
    auto fromAscii = [](const std::string& s) { return std::u16string(s.begin(), s.end()); };
    switch (type_) {
    case varEmpty: return u"";
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64:
        return fromAscii(std::to_string(int_));
    case varUInt64: return fromAscii(std::to_string(uint_));
    case varBoolean: return int_ ? u"True" : u"False";
    case varSingle: case varDouble: return FloatToStr(float_);
    case varDate: return DateTimeToStr(float_);
    // Currency and decimal values are printed through their AsDouble value.
    case varCurrency: case varDecimal: return FloatToStr(AsDouble());
    case varOleStr: case varUString: return wide_;
    case varString: return plat::ToUtf16(narrow_);
    default: CastError("UnicodeString");
    }
}

}  // namespace vcl
