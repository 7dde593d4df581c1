#pragma once

#include "kw_boundary.h"

namespace AW {
// The work of the entry export PLESO.
void AddInEntry(KW_CAddInInit* record);
}  // namespace AW

extern "C" void PLESO(KW_CAddInInit* record);
