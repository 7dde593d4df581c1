/*
 * Checks the reference count at release and at destruction, and reports deletes that leave
 * references and counts that go negative.
 */
#include "UTL_AutoPtr.h"

#include "UTL_Assert.h"

namespace UTL {

AAutoObj::~AAutoObj() {
    if (refCount_ != 0) Assert("Unexpected AutoObj delete", "..\\BTL\\UTL_AutoPtr", 30);
}

void AAutoObj::Release() {
    if (refCount_ < 0) Assert("Unexpected AutoObj release", "..\\BTL\\UTL_AutoPtr", 35);
    if (--refCount_ == 0) delete this;
}

}  // namespace UTL
