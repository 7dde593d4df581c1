// The framework's tagged value: null, boolean, 32-bit and 64-bit integer,
// floating-point number, date-time, narrow text, wide text, or a list of
// such values. Record keys hand arrays of them to the host, so a value is
// exactly the C layout KW_Variant of kw_variant.h: the raw value, the kind
// number the host reads, and the pointer to the shared, stateless
// implementation of its kind, which does everything that depends on the
// kind (copy, release, conversions, text output).
//
// Conversions between kinds never raise: they answer false and leave the
// output unchanged when a value does not convert, also when a number does
// not fit the target.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "UTL_STR_UtilitiesW.h"
#include "kw_variant.h"
#include "vcl/variant.h"

namespace BTL {
class COutStream;
}

namespace UTL {

class CVariant;
class CVariants;

enum EVariantKind : int32_t {
    vkNull = KW_VARIANT_NULL,
    vkBool = KW_VARIANT_BOOL,
    vkInt = KW_VARIANT_INT,
    vkInt64 = KW_VARIANT_INT64,
    vkDouble = KW_VARIANT_DOUBLE,
    vkDateTime = KW_VARIANT_DATETIME,
    vkAString = KW_VARIANT_ASTRING,
    vkWString = KW_VARIANT_WSTRING,
    vkVariants = KW_VARIANT_VARIANTS,
};

// The behaviour of one kind. One object per kind, shared by every value of
// that kind; stateless apart from its kind number.
class AVariantImp {
public:
    int32_t Kind() const { return kind_; }

    // Copies the source's value into the destination's raw value (deep for
    // texts and lists); the destination holds nothing before.
    virtual void Copy(KW_Variant& dst, const KW_Variant& src) const;
    // Frees what the value owns and zeroes it.
    virtual void Release(KW_Variant& value) const;
    virtual int32_t GetCount(const KW_Variant& value) const;
    // Item access of lists; other kinds raise vcl::EVariantError.
    virtual CVariant& GetItem(KW_Variant& value, int32_t index) const;
    virtual void SetItem(KW_Variant& value, int32_t index, const CVariant& item) const;
    virtual bool GetAsBool(const KW_Variant& value, bool& out) const;
    virtual bool GetAsInt(const KW_Variant& value, int32_t& out) const;
    virtual bool GetAsInt64(const KW_Variant& value, int64_t& out) const;
    virtual bool GetAsDouble(const KW_Variant& value, double& out) const;
    virtual bool GetAsDateTime(const KW_Variant& value, double& out) const;
    virtual bool GetAsCString(const KW_Variant& value, CSimpleString& out) const;
    virtual bool GetAsAString(const KW_Variant& value, std::string& out) const;
    virtual bool GetAsWString(const KW_Variant& value, std::u16string& out) const;
    virtual void Write(const KW_Variant& value, BTL::COutStream& stream) const;

protected:
    constexpr explicit AVariantImp(int32_t kind) : kind_(kind) {}
    // The shared objects live for the whole process and are never deleted
    // through this base.
    ~AVariantImp() = default;

private:
    int32_t kind_;
};

// The shared implementation of a kind number; null for a number that is no
// kind (such a number is never used as an index).
const AVariantImp* GetVariantImp(int32_t kind);

class CVariant {
public:
    CVariant();  // Null
    // From the platform variant; vcl::EVariantError "Unsupported Variant
    // Type." for types without a kind.
    explicit CVariant(const vcl::Variant& value);
    CVariant(const CVariant& other);
    CVariant(CVariant&& other) noexcept;
    CVariant& operator=(const CVariant& other);
    CVariant& operator=(CVariant&& other) noexcept;
    ~CVariant();

    // Each setter releases the old value first.
    void SetNull();
    void SetBool(bool value);
    void SetInt(int32_t value);
    void SetInt64(int64_t value);
    void SetDouble(double value);
    void SetDateTime(double value);
    // An empty text gives the text kind with a null pointer and length 0.
    void SetAString(std::string_view text);
    void SetWString(std::u16string_view text);
    // A null pointer gives Null.
    void SetWString(const char16_t* text, int32_t length);
    void SetVariants(const CVariants& items);

    int32_t Kind() const { return raw_.Kind; }
    const AVariantImp* Imp() const { return static_cast<const AVariantImp*>(raw_.Imp); }
    // The C layout handed to the host; arrays of CVariant are arrays of it.
    const KW_Variant* Raw() const { return &raw_; }

    int32_t GetCount() const { return Imp()->GetCount(raw_); }
    CVariant& GetItem(int32_t index) { return Imp()->GetItem(raw_, index); }
    void SetItem(int32_t index, const CVariant& item) { Imp()->SetItem(raw_, index, item); }
    bool GetAsBool(bool& out) const { return Imp()->GetAsBool(raw_, out); }
    bool GetAsInt(int32_t& out) const { return Imp()->GetAsInt(raw_, out); }
    bool GetAsInt64(int64_t& out) const { return Imp()->GetAsInt64(raw_, out); }
    bool GetAsDouble(double& out) const { return Imp()->GetAsDouble(raw_, out); }
    bool GetAsDateTime(double& out) const { return Imp()->GetAsDateTime(raw_, out); }
    bool GetAsCString(CSimpleString& out) const { return Imp()->GetAsCString(raw_, out); }
    bool GetAsAString(std::string& out) const { return Imp()->GetAsAString(raw_, out); }
    bool GetAsWString(std::u16string& out) const { return Imp()->GetAsWString(raw_, out); }
    void Write(BTL::COutStream& stream) const { Imp()->Write(raw_, stream); }

private:
    void Become(int32_t kind);  // releases, then takes the kind with a zero value

    KW_Variant raw_;
};

static_assert(sizeof(CVariant) == sizeof(KW_Variant), "a value is exactly its C layout");
static_assert(std::is_standard_layout_v<CVariant>, "arrays of values are read as arrays of KW_Variant");

// A growable sequence of values: the value of a list.
class CVariants {
public:
    explicit CVariants(int32_t n = 0);
    CVariants(const CVariants&) = default;
    CVariants& operator=(const CVariants&) = default;

    // Empties the sequence, then appends one converted item per element of
    // a platform array, or one converted item for any other platform value.
    void Assign(const vcl::Variant& value);

    int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }
    // A copy of item i; out of range it is reported through the assertion
    // routine and, when the user goes on, answers Null.
    CVariant GetItem(int32_t i) const;
    // The item itself, for the list value's item access; the caller has
    // checked the index.
    CVariant& At(int32_t i) { return items_[static_cast<size_t>(i)]; }
    const CVariant& At(int32_t i) const { return items_[static_cast<size_t>(i)]; }
    void Add(const CVariant& item) { items_.push_back(item); }
    void Reserve(int32_t n) {
        if (n > 0) items_.reserve(static_cast<size_t>(n));
    }
    void Clear() { items_.clear(); }

    // "[", the items separated by ",", "]".
    void Write(BTL::COutStream& stream) const;

private:
    std::vector<CVariant> items_;
};

// The platform variant as a 64-bit integer; false when its type does not
// convert or the value does not fit.
bool TryVariantToInt64(const vcl::Variant& value, int64_t& out);
// The same; vcl::EConvertError "Variant-To-Int64-Convert-Error, invalid
// type." when it does not convert.
int64_t VariantToInt64(const vcl::Variant& value);

}  // namespace UTL
