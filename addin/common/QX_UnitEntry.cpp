#include "QX_UnitEntry.h"

namespace QX_Quavistar480_RCD_OXL {

void CUnitEntry::Initialize() {
    // A failed initialiser leaves the unit as it was: the next call tries again.
    if (count_ == 0) init_();
    ++count_;
}

void CUnitEntry::Finalize() {
    if (count_ == 0) return;
    if (--count_ == 0) free_();
}

}  // namespace QX_Quavistar480_RCD_OXL
