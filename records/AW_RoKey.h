// Keys and field-number lists of record requests: a key holds up to sixteen
// values, each compared with one field of a record class; a field-number
// list names those fields. Both are small value objects built on the stack
// for one request; their values and numbers lie contiguously so that the
// host can read them by address.
#pragma once

#include <cstdint>
#include <string>

#include "AW_Vectors.h"
#include "UTL_Variant.h"
#include "kw_variant.h"

namespace BTL {
class COutStream;
}

namespace AW {

class CRoKey {
public:
    static constexpr int32_t kMaxValues = 16;

    CRoKey() = default;
    explicit CRoKey(int64_t value);
    explicit CRoKey(const std::u16string& value);
    CRoKey(const CRoKey& other);
    CRoKey& operator=(const CRoKey& other);

    // Append one value while fewer than sixteen are held (otherwise nothing
    // happens); return the key, so that calls can be chained.
    CRoKey& Add(int64_t value);
    CRoKey& Add(const std::u16string& value);

    int32_t GetCount() const { return count_; }
    const UTL::CVariant& GetValue(int32_t index) const { return values_[index]; }
    // The first value slot; the slots lie one after another.
    const KW_Variant* Values() const { return values_[0].Raw(); }

    // "[" values separated by "," "]"; nothing at all for an empty key.
    void Print(BTL::COutStream& stream) const;

private:
    int32_t count_ = 0;
    UTL::CVariant values_[kMaxValues];
};

class CRoFieldNos {
public:
    CRoFieldNos();                            // empty, capacity 16
    explicit CRoFieldNos(int32_t fieldNo);    // one number, capacity 1
    CRoFieldNos(const int32_t* array, int32_t count);

    // Empties the list, then takes `count` numbers from `array` (none for a
    // null array or a count below 1).
    void Set(const int32_t* array, int32_t count);
    CRoFieldNos& Add(int32_t fieldNo);

    int32_t GetCount() const { return items_.GetCount(); }
    // The number at the index, or -1 when the index is out of range.
    int32_t GetItem(int32_t index) const;
    // The first number's address (null while the list never held one).
    const int32_t* Items() const { return items_.Data(); }

private:
    CIntVector items_;
};

}  // namespace AW
