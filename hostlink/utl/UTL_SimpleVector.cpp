/*
 * Holds the two checks of the simple vector that are not inline: index validation reported through
 * the assertion routine, and the next capacity with its upper limit.
 */
#include "UTL_SimpleVector.h"

#include <cstdio>
#include <limits>
#include <stdexcept>

#include "UTL_Assert.h"

namespace UTL {

bool ASimpleVector::CheckIndex(int32_t index, const char* file, int32_t line) const {
    // The unsigned cast turns a negative index into a huge one, so a single comparison rejects
    // both ends.
    if (static_cast<uint32_t>(index) < static_cast<uint32_t>(count_)) return true;
    char message[96];
    std::snprintf(message, sizeof message, "SimpleVector out of range. Index = %d, Size = %d", index, count_);
    Assert(message, file, line);
    return false;
}

int32_t ASimpleVector::GrownCapacity() const {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    if (capacity_ == kMax) throw std::length_error("SimpleVector is full");
    // Clamps at the int32_t maximum: capacity 2147483640 with increment 16 grows to 2147483647;
    // one more growth raises length_error.
    return capacity_ > kMax - increment_ ? kMax : capacity_ + increment_;
}

}  // namespace UTL
