/*
 * Resolves field numbers for the generated accessors by passing the field name to the object as
 * UTF-16. The result is cached either once per accessor or once per dynamic class. Group indexes
 * are checked against 0..7.
 */
#include "TVRX_Support.h"

#include <string>

#include "UTL_Assert.h"
#include "text/utf.h"
#include "vcl/exception.h"

namespace TVRX::detail {

int32_t LookUpFieldNo(AW::ARoObject& object, const char* fieldName, const char* accessor) {
    const int32_t no = object.GetFieldNo(plat::ToUtf16(fieldName));
    if (no < 0)
        throw vcl::Exception(std::string(accessor) + ": \"" + fieldName + "\": the field was not found");
    return no;
}

int32_t CFieldNo::Resolve(AW::ARoObject& object, const char* fieldName, const char* accessor) {
    if (!resolved_) {
        no_ = LookUpFieldNo(object, fieldName, accessor);
        resolved_ = true;  // only once the lookup has returned
    }
    return no_;
}

int32_t CPerClassFieldNo::Resolve(AW::ARoObject& object, const char* fieldName, const char* accessor) {
    // typeid on a reference to a polymorphic object yields its dynamic class, so each derived
    // class gets its own entry.
    const std::type_info& type = typeid(object);
    for (const Entry& e : entries_)
        if (*e.type == type) return e.no;
    const int32_t no = LookUpFieldNo(object, fieldName, accessor);
    // A failed lookup throws before this line, so no entry is kept for it and the next call asks
    // again.
    entries_.push_back({&type, no});
    return no;
}

bool CheckGroupIndex(int32_t index, const char* accessor) {
    if (index >= 0 && index <= 7) return true;
    const std::string text = std::string(accessor) + ": index " + std::to_string(index) + " outside 0..7";
    // Example: index 8 reports "<accessor>: index 8 outside 0..7". If the assertion returns, the
    // caller still gets false.
    UTL::Assert(text.c_str(), "TVRX_Support", __LINE__);
    return false;
}

}  // namespace TVRX::detail
