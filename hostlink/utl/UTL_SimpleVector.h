// A small growable array of plain values (integers, enumerations, floating
// point numbers, pointers). It grows by a fixed increment, never shrinks,
// copies its items by assignment and keeps them contiguous, so that the
// address of the first item can be handed on with the count. Pointers held
// are not owned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace UTL {

class ASimpleVector {
public:
    int32_t GetCount() const { return count_; }
    int32_t GetCapacity() const { return capacity_; }
    int32_t GetIncrement() const { return increment_; }

    // Reports an index that is not below the count (a negative index too)
    // through the assertion routine. Answers whether the index is usable:
    // false when the user chose to go on after the report.
    bool CheckIndex(int32_t index, const char* file, int32_t line) const;

protected:
    ASimpleVector() = default;
    explicit ASimpleVector(int32_t increment) : increment_(increment >= 1 ? increment : 16) {}
    // The capacity after growing a full vector by the increment.
    int32_t GrownCapacity() const;

    int32_t increment_ = 16;
    int32_t capacity_ = 0;
    int32_t count_ = 0;
};

template <class T>
class GSimpleVector : public ASimpleVector {
    static_assert(std::is_scalar_v<T>, "GSimpleVector holds scalars and pointers only");

public:
    GSimpleVector() = default;
    GSimpleVector(int32_t capacity, int32_t increment) : ASimpleVector(increment) {
        if (capacity > 0) Reserve(capacity);
    }
    GSimpleVector(const GSimpleVector& other) : ASimpleVector() { CopyFrom(other); }
    GSimpleVector& operator=(const GSimpleVector& other) {
        if (this != &other) {
            T* fresh = other.capacity_ > 0 ? new T[static_cast<std::size_t>(other.capacity_)] : nullptr;
            for (int32_t i = 0; i < other.count_; ++i) fresh[i] = other.items_[i];
            delete[] items_;
            items_ = fresh;
            increment_ = other.increment_;
            capacity_ = other.capacity_;
            count_ = other.count_;
        }
        return *this;
    }
    ~GSimpleVector() { delete[] items_; }

    void Add(T item) {
        if (count_ == capacity_) Reserve(GrownCapacity());
        items_[count_++] = item;
    }

    // Room for at least n items; never shrinks. On allocation failure the
    // vector keeps its old array, capacity and items.
    void Reserve(int32_t n) {
        if (n <= 0 || n <= capacity_) return;
        T* fresh = new T[static_cast<std::size_t>(n)];
        for (int32_t i = 0; i < count_; ++i) fresh[i] = items_[i];
        delete[] items_;
        items_ = fresh;
        capacity_ = n;
    }

    // Plain access without a check: the caller guarantees 0 <= i < count.
    T& operator[](int32_t i) { return items_[i]; }
    const T& operator[](int32_t i) const { return items_[i]; }

    // Guarded access: an index out of range is reported through the
    // assertion routine; when the user goes on, the answer is a value-
    // initialised T (0 or null) and no item is touched.
    T GetItem(int32_t i) const {
        if (!CheckIndex(i, "UTL_SimpleVector.h", __LINE__)) return T{};
        return items_[i];
    }
    // Guarded store; out of range it stores nothing.
    void SetItem(int32_t i, T item) {
        if (!CheckIndex(i, "UTL_SimpleVector.h", __LINE__)) return;
        items_[i] = item;
    }

    T* begin() { return items_; }
    T* end() { return items_ + count_; }
    const T* begin() const { return items_; }
    const T* end() const { return items_ + count_; }
    // The first item's address (null while nothing was ever reserved).
    T* Data() { return items_; }
    const T* Data() const { return items_; }

    // Keeps the array and its capacity.
    void Clear() { count_ = 0; }

private:
    void CopyFrom(const GSimpleVector& other) {
        increment_ = other.increment_;
        if (other.capacity_ > 0) {
            items_ = new T[static_cast<std::size_t>(other.capacity_)];
            for (int32_t i = 0; i < other.count_; ++i) items_[i] = other.items_[i];
        }
        capacity_ = other.capacity_;
        count_ = other.count_;
    }

    T* items_ = nullptr;
};

}  // namespace UTL
