// What the generated typed record classes build on: the record-object layer
// and the field-number caches of their accessors.
#pragma once

#include <cstdint>
#include <typeinfo>
#include <vector>

#include "AW_RoRecord.h"
#include "_AW_LinkSupport.h"

namespace TVRX::detail {

// The field number of one accessor of a concrete class: looked up by name on
// the first object the accessor is called for, then kept for the life of
// the library. A lookup that fails leaves it unresolved, so that the next
// call asks again.
class CFieldNo {
public:
    int32_t Resolve(AW::ARoObject& object, const char* fieldName, const char* accessor);

private:
    int32_t no_ = 0;
    bool resolved_ = false;
};

// The field numbers of one accessor of an abstract base, kept per class of
// the object it is called for: the host numbers a base's fields per derived
// class, so a number found on one class is not taken for another.
class CPerClassFieldNo {
public:
    int32_t Resolve(AW::ARoObject& object, const char* fieldName, const char* accessor);

private:
    struct Entry {
        const std::type_info* type;
        int32_t no;
    };
    std::vector<Entry> entries_;
};

// Asks the object's definition for the number of `fieldName`. A name the
// host does not know raises vcl::Exception ("... the field was not found").
int32_t LookUpFieldNo(AW::ARoObject& object, const char* fieldName, const char* accessor);

// Indexed accessors address the eight members of a numbered field group:
// true for an index 0..7. Any other index is reported through the
// assertion routine (which throws unless the user chooses to go on); the
// accessor then neither reads nor writes.
bool CheckGroupIndex(int32_t index, const char* accessor);

}  // namespace TVRX::detail
