// The remote and detection-handler units' exported entries: found by name in
// the library's export table, each pair on its own unit's names.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "QX_UnitEntries.h"
#include "schema/QX_Quavistar480_RCD_OXL_TesterDbSchema.h"
#include "test_paths.h"

namespace {

using QX_Quavistar480_RCD_OXL::CTesterDbSchemaUnit;
using Entry = void (*)();

struct UnitCase {
    const char* initialize;
    const char* finalize;
    Entry init;
    Entry free;
    CTesterDbSchemaUnit& (*unit)() noexcept;
    CTesterDbSchemaUnit& (*other)() noexcept;
};

const UnitCase kUnits[] = {
    {"Qx_quavistar480_rcd_oxl_remoteInitialize", "Qx_quavistar480_rcd_oxl_remoteFinalize",
     &Qx_quavistar480_rcd_oxl_remoteInitialize, &Qx_quavistar480_rcd_oxl_remoteFinalize,
     &QX_Quavistar480_RCD_OXL::TesterDbSchemaUnit_remote, &QX_Quavistar480_RCD_OXL::TesterDbSchemaUnit_cdetectionhandler},
    {"Qx_quavistar480_rcd_oxl_cdetectionhandlerInitialize", "Qx_quavistar480_rcd_oxl_cdetectionhandlerFinalize",
     &Qx_quavistar480_rcd_oxl_cdetectionhandlerInitialize, &Qx_quavistar480_rcd_oxl_cdetectionhandlerFinalize,
     &QX_Quavistar480_RCD_OXL::TesterDbSchemaUnit_cdetectionhandler, &QX_Quavistar480_RCD_OXL::TesterDbSchemaUnit_remote},
};

TEST(UnitEntries, TheLibraryExportsThemByTheirUnitNames) {
    void* library = dlopen(testpaths::AddInLibrary().c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const UnitCase& c : kUnits) {
        EXPECT_EQ(reinterpret_cast<Entry>(dlsym(library, c.initialize)), c.init) << c.initialize;
        EXPECT_EQ(reinterpret_cast<Entry>(dlsym(library, c.finalize)), c.free) << c.finalize;
    }
    dlclose(library);
}

TEST(UnitEntries, BalancedPairsSetUpAndReleaseTheirOwnUnitOnce) {
    for (const UnitCase& c : kUnits) {
        SCOPED_TRACE(c.initialize);
        ASSERT_EQ(c.unit().Schema(), nullptr);
        c.init();
        const auto* names = c.unit().Schema();
        ASSERT_NE(names, nullptr);
        EXPECT_STREQ(names->Geraete[47], "Geraete_Private_Anschaffung");
        EXPECT_EQ(c.other().Schema(), nullptr);  // the other unit keeps its own state

        c.init();  // nested: counted only
        c.free();
        EXPECT_EQ(c.unit().Schema(), names);
        c.free();
        EXPECT_EQ(c.unit().Schema(), nullptr);

        // A finalise with nothing to balance must not swallow the next initialise.
        c.free();
        c.init();
        EXPECT_NE(c.unit().Schema(), nullptr);
        c.free();
        EXPECT_EQ(c.unit().Schema(), nullptr);
    }
}

}  // namespace
