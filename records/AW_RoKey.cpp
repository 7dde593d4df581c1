/*
 * Implements the fixed-capacity key and the growable field-number list. A key fills up to sixteen
 * variant slots in order and ignores any further values. A field-number list keeps its numbers in
 * a CIntVector, whose storage the host reads through Items.
 */
#include "AW_RoKey.h"

#include "UTL_TextStreams.h"

namespace AW {

CRoKey::CRoKey(int64_t value) { Add(value); }

CRoKey::CRoKey(const std::u16string& value) { Add(value); }

// All sixteen slots are copied, not only the first count_, so the unused slots match as well.
CRoKey::CRoKey(const CRoKey& other) : count_(other.count_) {
    for (int32_t i = 0; i < kMaxValues; ++i) values_[i] = other.values_[i];
}

CRoKey& CRoKey::operator=(const CRoKey& other) {
    if (this != &other) {
        count_ = other.count_;
        for (int32_t i = 0; i < kMaxValues; ++i) values_[i] = other.values_[i];
    }
    return *this;
}

CRoKey& CRoKey::Add(int64_t value) {
    if (count_ < kMaxValues) values_[count_++].SetInt64(value);
    return *this;
}

CRoKey& CRoKey::Add(const std::u16string& value) {
    if (count_ < kMaxValues) values_[count_++].SetWString(std::u16string_view(value));
    return *this;
}

// For example, a two-value key prints "[", the first value in its own Write form, ",", the second
// value, then "]".
void CRoKey::Print(BTL::COutStream& stream) const {
    if (count_ == 0) return;
    stream << "[";
    for (int32_t i = 0; i < count_; ++i) {
        if (i > 0) stream << ",";
        values_[i].Write(stream);
    }
    stream << "]";
}

CRoFieldNos::CRoFieldNos() : items_(16) {}

CRoFieldNos::CRoFieldNos(int32_t fieldNo) : items_(1) { items_.Add(fieldNo); }

CRoFieldNos::CRoFieldNos(const int32_t* array, int32_t count) { Set(array, count); }

void CRoFieldNos::Set(const int32_t* array, int32_t count) {
    items_.Clear();
    // Clear has already run, so a null array or a bad count also drops the numbers held before.
    if (!array || count <= 0) return;
    items_.Reserve(count);
    for (int32_t i = 0; i < count; ++i) items_.Add(array[i]);
}

CRoFieldNos& CRoFieldNos::Add(int32_t fieldNo) {
    items_.Add(fieldNo);
    return *this;
}

int32_t CRoFieldNos::GetItem(int32_t index) const {
    if (index < 0 || index >= items_.GetCount()) return -1;
    return items_[index];
}

}  // namespace AW
