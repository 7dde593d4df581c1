#pragma once

namespace AW {
// Registers every unit of the framework once, in unit order.
void RegisterFrameworkUnits();
}  // namespace AW
