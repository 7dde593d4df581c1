/*
 * Implements CVariant, a tagged value over the raw record KW_Variant, which holds a kind number, a
 * pointer to that kind's shared implementation and a value union. Each kind's behaviour (copy,
 * release, item access, conversions and text output) lives in one constant AVariantImp subclass,
 * found by kind number in a registry built at compile time. CVariant changes kind through Become,
 * which releases the old value with the old implementation before installing the new one; text
 * kinds own a NUL-terminated heap copy and the list kind owns a CVariants. The file also converts
 * platform vcl::Variant values into CVariant and into 64-bit integers.
 */
#include "UTL_Variant.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

#include "BTL_DateTimeUtilities.h"
#include "UTL_Assert.h"
#include "UTL_TextStreams.h"
#include "text/utf.h"
#include "vcl/sysutils.h"

namespace UTL {
namespace {

const char* const kSource = "UTL_Variant";

// Zeroing the whole record leaves null text and list pointers, so releasing a fresh null record
// does nothing.
KW_Variant NullRaw() {
    KW_Variant raw;
    std::memset(&raw, 0, sizeof raw);
    raw.Kind = KW_VARIANT_NULL;
    raw.Imp = GetVariantImp(KW_VARIANT_NULL);
    return raw;
}

// Truncation toward zero into T; false for NaN, infinities and values
// outside T's range.
template <class T>
bool TruncateTo(double value, T& out) {
    if (!std::isfinite(value)) return false;
    double t = std::trunc(value);
    // min is minus a power of two and exactly representable; the exclusive upper bound -min avoids
    // max, which for int64_t cannot be held exactly in a double. For int32_t, 3.9 gives 3, -3.9
    // gives -3 and 2147483648.0 fails.
    const double lo = static_cast<double>(std::numeric_limits<T>::min());  // exact power of two
    const double hiExclusive = -lo;                                         // exact power of two
    if (t < lo || t >= hiExclusive) return false;
    out = static_cast<T>(t);
    return true;
}

// Text lengths are stored as int32_t; longer texts raise before anything is stored.
int32_t CheckedLength(size_t n) {
    if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw std::length_error("text too long for a variant value");
    return static_cast<int32_t>(n);
}

// A null text pointer reads as empty; otherwise the stored length, not a NUL, ends the text.
std::string_view AText(const KW_Variant& v) {
    return v.Value.AString.Text ? std::string_view(v.Value.AString.Text, static_cast<size_t>(v.Value.AString.Length))
                                : std::string_view();
}

std::u16string_view WText(const KW_Variant& v) {
    return v.Value.WString.Text
               ? std::u16string_view(v.Value.WString.Text, static_cast<size_t>(v.Value.WString.Length))
               : std::u16string_view();
}

CVariants* List(const KW_Variant& v) { return static_cast<CVariants*>(v.Value.Variants); }

// A stand-in answered by item access after an out-of-range report that the
// user chose to pass over; nothing of the list is touched.
CVariant& DetachedItem() {
    // One shared object reset to null on each call, so a reference kept from an earlier call sees
    // the reset, and writes to it reach no list.
    static CVariant item;
    item.SetNull();
    return item;
}

// Text rules shared by the two text kinds.
bool TextToBool(std::u16string_view text, bool& out) {
    // Only exactly "1" and "0" convert; "true" or " 1" fail and leave out unchanged.
    if (text == u"1") { out = true; return true; }
    if (text == u"0") { out = false; return true; }
    return false;
}

}  // namespace

// ---- base ---------------------------------------------------------------

void AVariantImp::Copy(KW_Variant& dst, const KW_Variant& src) const { dst.Value = src.Value; }
// The plain kinds own nothing: the base copies the value union bit for bit and releases nothing,
// and each conversion fails until a kind overrides it.
void AVariantImp::Release(KW_Variant&) const {}
int32_t AVariantImp::GetCount(const KW_Variant&) const { return 0; }
// Item access exists only for the list kind; any other kind raises.
CVariant& AVariantImp::GetItem(KW_Variant&, int32_t) const {
    throw vcl::EVariantError("Invalid AVariantImp::GetItem call");
}
void AVariantImp::SetItem(KW_Variant&, int32_t, const CVariant&) const {
    throw vcl::EVariantError("Invalid AVariantImp::SetItem call");
}
bool AVariantImp::GetAsBool(const KW_Variant&, bool&) const { return false; }
bool AVariantImp::GetAsInt(const KW_Variant&, int32_t&) const { return false; }
bool AVariantImp::GetAsInt64(const KW_Variant&, int64_t&) const { return false; }
bool AVariantImp::GetAsDouble(const KW_Variant&, double&) const { return false; }
bool AVariantImp::GetAsDateTime(const KW_Variant&, double&) const { return false; }
bool AVariantImp::GetAsCString(const KW_Variant&, CSimpleString&) const { return false; }
bool AVariantImp::GetAsAString(const KW_Variant&, std::string&) const { return false; }
bool AVariantImp::GetAsWString(const KW_Variant&, std::u16string&) const { return false; }
void AVariantImp::Write(const KW_Variant&, BTL::COutStream&) const {}

// ---- the nine kinds -----------------------------------------------------

class CVariantImp_Null final : public AVariantImp {
public:
    constexpr CVariantImp_Null() : AVariantImp(KW_VARIANT_NULL) {}
    // Every conversion of the null kind succeeds with zero or empty text.
    bool GetAsBool(const KW_Variant&, bool& out) const override { out = false; return true; }
    bool GetAsInt(const KW_Variant&, int32_t& out) const override { out = 0; return true; }
    bool GetAsInt64(const KW_Variant&, int64_t& out) const override { out = 0; return true; }
    bool GetAsDouble(const KW_Variant&, double& out) const override { out = 0; return true; }
    bool GetAsDateTime(const KW_Variant&, double& out) const override { out = 0; return true; }
    bool GetAsCString(const KW_Variant&, CSimpleString& out) const override { out.Clear(); return true; }
    bool GetAsAString(const KW_Variant&, std::string& out) const override { out.clear(); return true; }
    bool GetAsWString(const KW_Variant&, std::u16string& out) const override { out.clear(); return true; }
    void Write(const KW_Variant&, BTL::COutStream& s) const override { s << "NULL"; }
};

class CVariantImp_Bool final : public AVariantImp {
public:
    constexpr CVariantImp_Bool() : AVariantImp(KW_VARIANT_BOOL) {}
    // Any non-zero stored value reads as true. The date-time conversion is not overridden, so it
    // fails for this kind.
    static bool Get(const KW_Variant& v) { return v.Value.Bool != 0; }
    bool GetAsBool(const KW_Variant& v, bool& out) const override { out = Get(v); return true; }
    bool GetAsInt(const KW_Variant& v, int32_t& out) const override { out = Get(v); return true; }
    bool GetAsInt64(const KW_Variant& v, int64_t& out) const override { out = Get(v); return true; }
    bool GetAsDouble(const KW_Variant& v, double& out) const override { out = Get(v) ? 1.0 : 0.0; return true; }
    bool GetAsCString(const KW_Variant& v, CSimpleString& out) const override { out = Get(v) ? "1" : "0"; return true; }
    bool GetAsAString(const KW_Variant& v, std::string& out) const override { out = Get(v) ? "1" : "0"; return true; }
    bool GetAsWString(const KW_Variant& v, std::u16string& out) const override { out = Get(v) ? u"1" : u"0"; return true; }
    void Write(const KW_Variant& v, BTL::COutStream& s) const override { s << (Get(v) ? "1" : "0"); }
};

class CVariantImp_Int final : public AVariantImp {
public:
    constexpr CVariantImp_Int() : AVariantImp(KW_VARIANT_INT) {}
    bool GetAsBool(const KW_Variant& v, bool& out) const override { out = v.Value.Int != 0; return true; }
    // Every conversion of the int kind succeeds; an int32_t fits exactly in a double.
    bool GetAsInt(const KW_Variant& v, int32_t& out) const override { out = v.Value.Int; return true; }
    bool GetAsInt64(const KW_Variant& v, int64_t& out) const override { out = v.Value.Int; return true; }
    bool GetAsDouble(const KW_Variant& v, double& out) const override { out = v.Value.Int; return true; }
    bool GetAsDateTime(const KW_Variant& v, double& out) const override { out = v.Value.Int; return true; }
    bool GetAsCString(const KW_Variant& v, CSimpleString& out) const override {
        out = IntToAStr(v.Value.Int).c_str();
        return true;
    }
    bool GetAsAString(const KW_Variant& v, std::string& out) const override { out = IntToAStr(v.Value.Int); return true; }
    bool GetAsWString(const KW_Variant& v, std::u16string& out) const override { out = IntToWStr(v.Value.Int); return true; }
    void Write(const KW_Variant& v, BTL::COutStream& s) const override { s << v.Value.Int; }
};

class CVariantImp_Int64 final : public AVariantImp {
public:
    constexpr CVariantImp_Int64() : AVariantImp(KW_VARIANT_INT64) {}
    bool GetAsBool(const KW_Variant& v, bool& out) const override { out = v.Value.Int64 != 0; return true; }
    bool GetAsInt(const KW_Variant& v, int32_t& out) const override {
        const int64_t x = v.Value.Int64;
        // Values outside the int32_t range fail instead of being cut; the double conversions are
        // exact only up to 2^53 in magnitude.
        if (x < std::numeric_limits<int32_t>::min() || x > std::numeric_limits<int32_t>::max()) return false;
        out = static_cast<int32_t>(x);
        return true;
    }
    bool GetAsInt64(const KW_Variant& v, int64_t& out) const override { out = v.Value.Int64; return true; }
    bool GetAsDouble(const KW_Variant& v, double& out) const override {
        out = static_cast<double>(v.Value.Int64);
        return true;
    }
    bool GetAsDateTime(const KW_Variant& v, double& out) const override {
        out = static_cast<double>(v.Value.Int64);
        return true;
    }
    bool GetAsCString(const KW_Variant& v, CSimpleString& out) const override {
        out = IntToAStr(v.Value.Int64).c_str();
        return true;
    }
    bool GetAsAString(const KW_Variant& v, std::string& out) const override { out = IntToAStr(v.Value.Int64); return true; }
    bool GetAsWString(const KW_Variant& v, std::u16string& out) const override { out = IntToWStr(v.Value.Int64); return true; }
    void Write(const KW_Variant& v, BTL::COutStream& s) const override { s << v.Value.Int64; }
};

// Double and DateTime share the numeric conversions; they differ in text.
class ANumberImp : public AVariantImp {
public:
    using AVariantImp::AVariantImp;
    bool GetAsBool(const KW_Variant& v, bool& out) const override { out = v.Value.Double != 0; return true; }
    // Truncates toward zero and fails for NaN, infinities and out-of-range values (see
    // TruncateTo).
    bool GetAsInt(const KW_Variant& v, int32_t& out) const override { return TruncateTo(v.Value.Double, out); }
    bool GetAsInt64(const KW_Variant& v, int64_t& out) const override { return TruncateTo(v.Value.Double, out); }
    bool GetAsDouble(const KW_Variant& v, double& out) const override { out = v.Value.Double; return true; }
    bool GetAsDateTime(const KW_Variant& v, double& out) const override { out = v.Value.Double; return true; }
    bool GetAsCString(const KW_Variant& v, CSimpleString& out) const override {
        out = plat::ToUtf8(Text(v)).c_str();
        return true;
    }
    bool GetAsAString(const KW_Variant& v, std::string& out) const override { out = plat::ToUtf8(Text(v)); return true; }
    bool GetAsWString(const KW_Variant& v, std::u16string& out) const override { out = Text(v); return true; }

protected:
    ~ANumberImp() = default;
    // The kind's text, shared by the three string conversions.
    virtual std::u16string Text(const KW_Variant& v) const = 0;
};

class CVariantImp_Double final : public ANumberImp {
public:
    constexpr CVariantImp_Double() : ANumberImp(KW_VARIANT_DOUBLE) {}
    // The stream always writes "." as separator, while GetAsWString follows the current settings,
    // so the two texts can differ, for example "1.5" against "1,5".
    void Write(const KW_Variant& v, BTL::COutStream& s) const override { s << v.Value.Double; }

protected:
    std::u16string Text(const KW_Variant& v) const override { return vcl::FloatToStr(v.Value.Double); }
};

class CVariantImp_DateTime final : public ANumberImp {
public:
    constexpr CVariantImp_DateTime() : ANumberImp(KW_VARIANT_DATETIME) {}
    // The date-time text is written unquoted, in the current date format.
    void Write(const KW_Variant& v, BTL::COutStream& s) const override { s << Text(v); }

protected:
    std::u16string Text(const KW_Variant& v) const override { return vcl::DateTimeToStr(v.Value.Double); }
};

class CVariantImp_AString final : public AVariantImp {
public:
    constexpr CVariantImp_AString() : AVariantImp(KW_VARIANT_ASTRING) {}
    void Copy(KW_Variant& dst, const KW_Variant& src) const override {
        std::string_view text = AText(src);
        dst.Value.AString.Text = nullptr;
        dst.Value.AString.Length = 0;
        // An empty source leaves the copy with a null text and length 0, so a copy of "" reads as
        // empty text, not as a null kind.
        if (text.empty()) return;
        char* copy = new char[text.size() + 1];
        std::memcpy(copy, text.data(), text.size());
        // The terminating NUL lets GetAsCString hand the text on as a C string.
        copy[text.size()] = 0;
        dst.Value.AString.Text = copy;
        dst.Value.AString.Length = CheckedLength(text.size());
    }
    void Release(KW_Variant& v) const override {
        delete[] v.Value.AString.Text;
        // Resetting the fields makes a second release harmless.
        v.Value.AString.Text = nullptr;
        v.Value.AString.Length = 0;
    }
    bool GetAsBool(const KW_Variant& v, bool& out) const override { return TextToBool(plat::ToUtf16(AText(v)), out); }
    // Lenient: "12abc" reads 12, while "abc" fails.
    bool GetAsInt(const KW_Variant& v, int32_t& out) const override { return TryLeadingInt(AText(v), out); }
    bool GetAsInt64(const KW_Variant& v, int64_t& out) const override { return TryLeadingInt64(AText(v), out); }
    bool GetAsDouble(const KW_Variant& v, double& out) const override { return TryStrToFloat(AText(v), out); }
    // Always reports success, whatever StrToDateTimeLenient makes of the text.
    bool GetAsDateTime(const KW_Variant& v, double& out) const override {
        out = StrToDateTimeLenient(plat::ToUtf16(AText(v)));
        return true;
    }
    bool GetAsCString(const KW_Variant& v, CSimpleString& out) const override {
        // A null stored text leaves the holder null rather than empty.
        out = v.Value.AString.Text;
        return true;
    }
    bool GetAsAString(const KW_Variant& v, std::string& out) const override { out = AText(v); return true; }
    bool GetAsWString(const KW_Variant& v, std::u16string& out) const override { out = plat::ToUtf16(AText(v)); return true; }
    // The text goes out between double quotes as it is, without escaping.
    void Write(const KW_Variant& v, BTL::COutStream& s) const override { s << "\"" << AText(v) << "\""; }
};

class CVariantImp_WString final : public AVariantImp {
public:
    constexpr CVariantImp_WString() : AVariantImp(KW_VARIANT_WSTRING) {}
    void Copy(KW_Variant& dst, const KW_Variant& src) const override {
        std::u16string_view text = WText(src);
        dst.Value.WString.Text = nullptr;
        dst.Value.WString.Length = 0;
        if (text.empty()) return;
        auto* copy = new char16_t[text.size() + 1];
        std::memcpy(copy, text.data(), text.size() * sizeof(char16_t));
        copy[text.size()] = 0;
        dst.Value.WString.Text = copy;
        dst.Value.WString.Length = CheckedLength(text.size());
    }
    void Release(KW_Variant& v) const override {
        delete[] v.Value.WString.Text;
        v.Value.WString.Text = nullptr;
        v.Value.WString.Length = 0;
    }
    bool GetAsBool(const KW_Variant& v, bool& out) const override { return TextToBool(WText(v), out); }
    bool GetAsInt(const KW_Variant& v, int32_t& out) const override { return TryLeadingInt(WText(v), out); }
    bool GetAsInt64(const KW_Variant& v, int64_t& out) const override { return TryLeadingInt64(WText(v), out); }
    bool GetAsDouble(const KW_Variant& v, double& out) const override { return TryStrToFloat(WText(v), out); }
    bool GetAsDateTime(const KW_Variant& v, double& out) const override {
        out = StrToDateTimeLenient(WText(v));
        return true;
    }
    bool GetAsCString(const KW_Variant& v, CSimpleString& out) const override {
        // A null stored text clears the holder, as the narrow text kind does.
        if (v.Value.WString.Text) out = plat::ToUtf8(WText(v)).c_str();
        else out.Clear();
        return true;
    }
    bool GetAsAString(const KW_Variant& v, std::string& out) const override { out = plat::ToUtf8(WText(v)); return true; }
    bool GetAsWString(const KW_Variant& v, std::u16string& out) const override { out = WText(v); return true; }
    void Write(const KW_Variant& v, BTL::COutStream& s) const override { s << "\"" << WText(v) << "\""; }
};

class CVariantImp_Variants final : public AVariantImp {
public:
    constexpr CVariantImp_Variants() : AVariantImp(KW_VARIANT_VARIANTS) {}
    void Copy(KW_Variant& dst, const KW_Variant& src) const override {
        const CVariants* from = List(src);
        // A copy always owns a list: a null source list becomes a new empty one.
        dst.Value.Variants = from ? new CVariants(*from) : new CVariants();
    }
    void Release(KW_Variant& v) const override {
        delete List(v);
        v.Value.Variants = nullptr;
    }
    int32_t GetCount(const KW_Variant& v) const override { return List(v) ? List(v)->GetCount() : 0; }
    CVariant& GetItem(KW_Variant& v, int32_t index) const override {
        // An index out of range is reported, and when the user goes on, the detached null item is
        // answered.
        if (!InRange(v, index)) return DetachedItem();
        return List(v)->At(index);
    }
    void SetItem(KW_Variant& v, int32_t index, const CVariant& item) const override {
        if (!InRange(v, index)) return;
        List(v)->At(index) = item;
    }
    bool GetAsBool(const KW_Variant& v, bool& out) const override {
        // The scalar conversions of a list work only when it holds exactly one item, and then
        // follow that item's rules; the date-time conversion is not overridden and fails.
        return Single(v) && List(v)->At(0).GetAsBool(out);
    }
    bool GetAsInt(const KW_Variant& v, int32_t& out) const override {
        return Single(v) && List(v)->At(0).GetAsInt(out);
    }
    bool GetAsInt64(const KW_Variant& v, int64_t& out) const override {
        return Single(v) && List(v)->At(0).GetAsInt64(out);
    }
    bool GetAsDouble(const KW_Variant& v, double& out) const override {
        return Single(v) && List(v)->At(0).GetAsDouble(out);
    }
    bool GetAsCString(const KW_Variant& v, CSimpleString& out) const override {
        return Single(v) && List(v)->At(0).GetAsCString(out);
    }
    bool GetAsAString(const KW_Variant& v, std::string& out) const override {
        return Single(v) && List(v)->At(0).GetAsAString(out);
    }
    bool GetAsWString(const KW_Variant& v, std::u16string& out) const override {
        return Single(v) && List(v)->At(0).GetAsWString(out);
    }
    void Write(const KW_Variant& v, BTL::COutStream& s) const override {
        // The list writes its own brackets, so items 1 and 2 come out as "[[1,2]]" and a null list
        // as "[[]]".
        s << "[";
        if (List(v)) List(v)->Write(s);
        else s << "[]";
        s << "]";
    }

private:
    static bool Single(const KW_Variant& v) { return List(v) && List(v)->GetCount() == 1; }
    static bool InRange(const KW_Variant& v, int32_t index) {
        const int32_t count = List(v) ? List(v)->GetCount() : 0;
        // The unsigned cast rejects negative indexes in the same comparison.
        if (static_cast<uint32_t>(index) < static_cast<uint32_t>(count)) return true;
        Assert("", kSource, __LINE__);
        return false;
    }
};

// ---- registry -----------------------------------------------------------

// The registry of the shared implementations: one object of each kind,
// reached by kind number. It is constant-initialised (built before any
// value of a unit's static initialiser and destroyed after the last one),
// and its index is checked: a kind number from the host that is no kind
// reads nothing beyond the table.
class CVariantImps {
public:
    constexpr CVariantImps() = default;
    const AVariantImp* Get(int32_t kind) const {
        // A kind number outside the table answers null instead of reading past it.
        if (kind < 0 || kind >= KW_VARIANT_KIND_COUNT) return nullptr;
        return imps_[kind];
    }

private:
    CVariantImp_Null null_;
    CVariantImp_Bool bool_;
    CVariantImp_Int int_;
    CVariantImp_Int64 int64_;
    CVariantImp_Double double_;
    CVariantImp_DateTime dateTime_;
    CVariantImp_AString aString_;
    CVariantImp_WString wString_;
    CVariantImp_Variants variants_;
    // Get indexes this table by kind number, so each entry must sit at its kind's number.
    const AVariantImp* const imps_[KW_VARIANT_KIND_COUNT] = {&null_,     &bool_,    &int_,     &int64_,   &double_,
                                                             &dateTime_, &aString_, &wString_, &variants_};
};

namespace {
constinit const CVariantImps gVariantImps;
}  // namespace

// Null for a kind number that is no kind.
const AVariantImp* GetVariantImp(int32_t kind) { return gVariantImps.Get(kind); }

// ---- CVariant -----------------------------------------------------------

CVariant::CVariant() : raw_(NullRaw()) {}

CVariant::CVariant(const vcl::Variant& value) : raw_(NullRaw()) {
    const uint16_t type = value.VarType();
    if (type & vcl::varArray) {
        // The list is filled before the kind changes, so a failing element conversion frees the
        // list and leaves this value null.
        auto list = std::make_unique<CVariants>();
        list->Assign(value);
        Become(KW_VARIANT_VARIANTS);
        raw_.Value.Variants = list.release();
        return;
    }
    switch (type) {
    case vcl::varEmpty:
    case vcl::varNull:
        return;
    case vcl::varSmallint:
    case vcl::varInteger:
    case vcl::varSingle:
        SetInt(value.AsInteger());
        return;
    case vcl::varDouble:
    case vcl::varCurrency:
        SetDouble(value.AsDouble());
        return;
    case vcl::varDate:
        SetDateTime(value.AsDateTime());
        return;
    case vcl::varOleStr:
    case vcl::varString:
    case vcl::varUString:
        SetWString(value.AsUString());
        return;
    case vcl::varBoolean:
        SetBool(value.AsBoolean());
        return;
    case vcl::varDecimal:
    case vcl::varInt64:
        // VariantToInt64 raises EConvertError when the value cannot be read.
        SetInt64(VariantToInt64(value));
        return;
    default:
        // Any other platform type raises.
        throw vcl::EVariantError("Unsupported Variant Type.");
    }
}

CVariant::CVariant(const CVariant& other) : raw_(NullRaw()) {
    // The copy is made into a local record, and Kind and Imp are set only after Copy succeeds, so
    // a raising Copy leaves raw_ null.
    KW_Variant copy = NullRaw();
    other.Imp()->Copy(copy, other.raw_);
    copy.Kind = other.raw_.Kind;
    copy.Imp = other.raw_.Imp;
    raw_ = copy;
}

// The source is left null, so its destructor releases nothing.
CVariant::CVariant(CVariant&& other) noexcept : raw_(other.raw_) { other.raw_ = NullRaw(); }

CVariant& CVariant::operator=(const CVariant& other) {
    if (this != &other) {
        // Copy, then swap: the old value is released by the local's destructor, and a failing copy
        // leaves this value unchanged.
        CVariant copy(other);
        std::swap(raw_, copy.raw_);
    }
    return *this;
}

CVariant& CVariant::operator=(CVariant&& other) noexcept {
    // The old value moves into other and is released when other is destroyed.
    if (this != &other) std::swap(raw_, other.raw_);
    return *this;
}

CVariant::~CVariant() { Imp()->Release(raw_); }

void CVariant::Become(int32_t kind) {
    // The old value is released through its own kind's implementation before the record is zeroed;
    // callers then fill Value for the new kind.
    Imp()->Release(raw_);
    std::memset(&raw_, 0, sizeof raw_);
    raw_.Kind = kind;
    raw_.Imp = GetVariantImp(kind);
}

void CVariant::SetNull() { Become(KW_VARIANT_NULL); }

void CVariant::SetBool(bool value) {
    Become(KW_VARIANT_BOOL);
    raw_.Value.Bool = value ? 1 : 0;
}

void CVariant::SetInt(int32_t value) {
    Become(KW_VARIANT_INT);
    raw_.Value.Int = value;
}

void CVariant::SetInt64(int64_t value) {
    Become(KW_VARIANT_INT64);
    raw_.Value.Int64 = value;
}

void CVariant::SetDouble(double value) {
    Become(KW_VARIANT_DOUBLE);
    raw_.Value.Double = value;
}

void CVariant::SetDateTime(double value) {
    Become(KW_VARIANT_DATETIME);
    raw_.Value.Double = value;
}

void CVariant::SetAString(std::string_view text) {
    KW_Variant source = NullRaw();
    // The source record only borrows text for Copy to read; nothing is written through it.
    source.Value.AString.Text = const_cast<char*>(text.data());
    source.Value.AString.Length = CheckedLength(text.size());
    KW_Variant copy = NullRaw();
    // Because the copy is made before Become releases the old text, text may also view this
    // variant's own text.
    GetVariantImp(KW_VARIANT_ASTRING)->Copy(copy, source);  // allocate before releasing the old value
    Become(KW_VARIANT_ASTRING);
    // Only Value is taken from the copy; Become has already set Kind and Imp.
    raw_.Value = copy.Value;
}

void CVariant::SetWString(std::u16string_view text) {
    KW_Variant source = NullRaw();
    source.Value.WString.Text = const_cast<char16_t*>(text.data());
    source.Value.WString.Length = CheckedLength(text.size());
    KW_Variant copy = NullRaw();
    GetVariantImp(KW_VARIANT_WSTRING)->Copy(copy, source);
    Become(KW_VARIANT_WSTRING);
    raw_.Value = copy.Value;
}

void CVariant::SetWString(const char16_t* text, int32_t length) {
    if (!text) {
        SetNull();
        return;
    }
    // A non-null text with a zero or negative length becomes an empty text, not the null kind.
    SetWString(std::u16string_view(text, length > 0 ? static_cast<size_t>(length) : 0));
}

void CVariant::SetVariants(const CVariants& items) {
    // Copied before Become, so items may also be this variant's own list.
    auto copy = std::make_unique<CVariants>(items);
    Become(KW_VARIANT_VARIANTS);
    raw_.Value.Variants = copy.release();
}

// ---- CVariants ----------------------------------------------------------

CVariants::CVariants(int32_t n) { Reserve(n); }

void CVariants::Assign(const vcl::Variant& value) {
    // A value that is not an array becomes a list of one item.
    items_.clear();
    if (!value.IsArray()) {
        items_.emplace_back(value);
        return;
    }
    const int32_t low = value.ArrayLowBound(), high = value.ArrayHighBound();
    // The bounds are inclusive, and the 64-bit counter keeps high equal to the int32_t maximum
    // from overflowing; each element goes through the CVariant converter, so nested arrays become
    // nested lists.
    for (int64_t i = low; i <= high; ++i) items_.emplace_back(value.ArrayGet(static_cast<int32_t>(i)));
}

CVariant CVariants::GetItem(int32_t i) const {
    // Answers a copy; an index out of range is reported and then answers a null value.
    if (static_cast<uint32_t>(i) >= static_cast<uint32_t>(items_.size())) {
        Assert("", kSource, __LINE__);
        return CVariant();
    }
    return items_[static_cast<size_t>(i)];
}

void CVariants::Write(BTL::COutStream& stream) const {
    stream << "[";
    for (size_t i = 0; i < items_.size(); ++i) {
        // Items are separated by a comma without spaces, for example [1,"a"].
        if (i > 0) stream << ",";
        items_[i].Write(stream);
    }
    stream << "]";
}

// ---- platform variants --------------------------------------------------

bool TryVariantToInt64(const vcl::Variant& value, int64_t& out) {
    // Arrays and by-reference values fail; numeric types use the platform conversion, text types
    // the lenient integer reader ("42abc" reads 42), and a platform variant error becomes failure
    // while other exceptions go on.
    const uint16_t type = value.VarType();
    if (type & (vcl::varArray | vcl::varByRef)) return false;
    try {
        switch (type & vcl::varTypeMask) {
        case vcl::varEmpty:
        case vcl::varNull:
            out = 0;
            return true;
        case vcl::varSmallint:
        case vcl::varInteger:
        case vcl::varSingle:
        case vcl::varDouble:
        case vcl::varCurrency:
        case vcl::varBoolean:
        case vcl::varByte:
        case vcl::varLongWord:
        case vcl::varDecimal:
        case vcl::varInt64:
        case vcl::varUInt64:
            // The platform's conversion, rounding and range-checked.
            out = value.AsInt64();
            return true;
        case vcl::varOleStr:
        case vcl::varString:
        case vcl::varUString:
            return TryLeadingInt64(value.AsUString(), out);
        default:
            return false;
        }
    } catch (const vcl::EVariantError&) {
        return false;
    }
}

int64_t VariantToInt64(const vcl::Variant& value) {
    int64_t out = 0;
    // The message speaks of an invalid type, but unreadable or out-of-range values raise it too.
    if (!TryVariantToInt64(value, out)) throw vcl::EConvertError("Variant-To-Int64-Convert-Error, invalid type.");
    return out;
}

}  // namespace UTL
