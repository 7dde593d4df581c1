/*
 * Registers the record-object layer with the host, once per process. Each unit function first
 * publishes its named exports through KW::RegisterExport and then its class factory through
 * RegisterClass. Each of these two steps has its own static flag, so a repeated call does nothing.
 * RegisterRecordUnits runs the framework units first and then the record units in a fixed order. A
 * static initialiser in the anonymous namespace calls it when the library loads.
 */
#include "AW_RoUnits.h"

#include "AW_RegisteredClasses.h"
#include "AW_RoCursor.h"
#include "AW_RoDatabase.h"
#include "AW_RoDbToDbDataCopier.h"
#include "AW_RoObjectDef.h"
#include "AW_RoRecord.h"
#include "AW_Units.h"
#include "KW_FunctionExportMap.h"

namespace AW {

void RegisterCRoObjectDefUnit() {
    // Each flag is set before its work, so a nested call made during registration skips that step
    // instead of repeating it.
    static bool functions = false;
    if (!functions) {
        functions = true;
        GLinkExports<CRoObjectDef>::RegisterNewDel("CRoObjectDef");
    }
    static bool cls = false;
    if (!cls) {
        cls = true;
        RegisterClass("AW::CRoObjectDef", &GLinkExports<CRoObjectDef>::Factory);
    }
}

void RegisterARoObjectUnit() {
    static bool functions = false;
    if (functions) return;
    functions = true;
    // ARoObject gets only a delete export and no class entry, unlike the three concrete units.
    KW::RegisterExport(&DelObjectOf<ARoObject>, "ARoObject", "DelObject");
}

void RegisterCRoContainerUnit() {
    static bool functions = false;
    if (!functions) {
        functions = true;
        KW::RegisterExport(&GLinkExports<CRoContainer>::NewObject, "CRoContainer", "NewObject");
    }
    static bool cls = false;
    if (!cls) {
        cls = true;
        RegisterClass(CRoContainer::kTypeName, &GLinkExports<CRoContainer>::Factory);
    }
}

void RegisterCRoRecordUnit() {
    static bool functions = false;
    if (!functions) {
        functions = true;
        KW::RegisterExport(&GLinkExports<CRoRecord>::NewObject, "CRoRecord", "NewObject");
    }
    static bool cls = false;
    if (!cls) {
        cls = true;
        RegisterClass(CRoRecord::kTypeName, &GLinkExports<CRoRecord>::Factory);
    }
}

void RegisterRecordUnits() {
    static bool done = false;
    if (done) return;
    // The flag is set before any unit runs, so a unit that calls back into this function returns
    // at once.
    done = true;
    // The framework's classes reach the host first.
    RegisterFrameworkUnits();
    RegisterCRoDbToDbDataCopierUnit();
    RegisterCRoCursorUnit();
    RegisterCRoDatabaseUnit();
    RegisterCRoObjectDefUnit();
    RegisterARoObjectUnit();
    RegisterCRoContainerUnit();
    RegisterCRoRecordUnit();
    // The typed record family (TVRX::AwCDatabase) registers next.
}

namespace {
// The comma expression runs the registration during static initialisation; the constant only gives
// it a place to run.
const bool registered = (RegisterRecordUnits(), true);
}

}  // namespace AW
