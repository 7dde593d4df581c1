// The generated arrays behind ClassTable.h (ClassTableData.cpp); private to
// the class_table library.
#pragma once

#include "ClassTable.h"

namespace classtable::data {
extern const ClassDef kClasses[];
extern const size_t kClassDefCount;
extern const ClassDef kAbstract[];
extern const size_t kAbstractCount;
extern const int16_t kIndexByNo[kClassCount];
extern const char* const kFieldNames[];
extern const size_t kFieldNameCount;
}  // namespace classtable::data
