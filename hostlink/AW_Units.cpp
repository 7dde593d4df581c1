// Registration of the framework's named functions and proxy classes, in the
// framework's fixed unit order (which is also the order in which its classes
// reach the host). Runs once while the library is loaded, after the add-in's
// own units.
#include "AW_AddIn.h"
#include "AW_Devices.h"
#include "AW_Lists.h"
#include "AW_MenuItem.h"
#include "AW_Modules.h"
#include "AW_StdStreams.h"
#include "AW_Units.h"

namespace AW {

void RegisterFrameworkUnits() {
    static bool done = false;
    if (done) return;
    done = true;
    // Units in order; each registers its functions, then its class.
    RegisterAM_TesterFunctions();
    RegisterCLST_MachineUnit();
    RegisterAM_DeviceFunctions();
    RegisterCMenuItemUnit();
    RegisterCEvalItemsUnit();
    RegisterAddInFunctions();
    RegisterCResultsUnit();
    RegisterCStdTransferInStreamUnit();
    RegisterADeviceFunctions();
    RegisterCTransfersUnit();
    RegisterAModuleFunctions();
    RegisterAM_FunctionTesterFunctions();
    RegisterATesterFunctions();
    RegisterASafetyTesterFunctions();
    RegisterCValuesUnit();
    RegisterCLSTUnit();
    RegisterAObjectFunctions();
    RegisterCLST_InventoryUnit();
    RegisterCScriptUnit();
}

namespace {
const bool registered = (RegisterFrameworkUnits(), true);
}

}  // namespace AW
