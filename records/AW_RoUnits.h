#pragma once

namespace AW {
// Registers the record-object units once, in their fixed order: each unit's
// named functions, then its class. Runs from a static initialiser of the
// records library, after the framework's units.
void RegisterRecordUnits();

void RegisterCRoObjectDefUnit();
void RegisterARoObjectUnit();
void RegisterCRoContainerUnit();
void RegisterCRoRecordUnit();
}  // namespace AW
