// The framework's instances of the simple vector.
#pragma once

#include "UTL_SimpleVector.h"

namespace AW {

// Integers, such as the field numbers of a record-object field list. Its
// sized constructor always grows by 16.
class CIntVector : public UTL::GSimpleVector<int> {
public:
    CIntVector() = default;
    explicit CIntVector(int32_t capacity) : UTL::GSimpleVector<int>(capacity, 16) {}
};

class CDoubleVector : public UTL::GSimpleVector<double> {
public:
    CDoubleVector() = default;
    explicit CDoubleVector(int32_t capacity) : UTL::GSimpleVector<double>(capacity, 16) {}
};

}  // namespace AW
