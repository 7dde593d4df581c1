// The seam through which the import and the export reach the add-in: the
// shell registers its one add-in object while the library loads.
#include "ShellFixture.h"

namespace {

TEST_F(ShellTest, TheImportAndTheExportReachTheShellsAddInObject) {
    EXPECT_EQ(&ShellAddIn(), static_cast<AWU::AAddIn*>(&TheAddIn()));
}

}  // namespace
