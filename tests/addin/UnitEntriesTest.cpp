// The units' exported initialise and finalise entries, in the library as this
// process loaded it: the library's own load has initialised every unit once,
// so a test that takes that load back (one finalise) sees the unit as a host
// that loads the library through the entries would, and gives it back (one
// initialise) before it ends.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "AW_AddIn.h"
#include "Host.h"
#include "QX_AddIn.h"
#include "QX_Shell.h"
#include "schema/QX_Quavistar480_RCD_OXL_TesterDbSchema.h"
#include "test_paths.h"
#include "vcl/exception.h"

namespace {

using Entry = void (*)();

class UnitEntries : public ::testing::Test {
protected:
    void SetUp() override {
        library_ = dlopen(testpaths::AddInLibrary().c_str(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(library_, nullptr) << dlerror();
    }
    void TearDown() override {
        if (library_) dlclose(library_);
    }
    Entry Get(const std::string& unit, const char* suffix) const {
        return reinterpret_cast<Entry>(dlsym(library_, (unit + suffix).c_str()));
    }

    void* library_ = nullptr;
};

// What `nm -D --defined-only` lists for the library: the entry names.
std::set<std::string> ExportedEntries() {
    std::set<std::string> names;
    const std::string command = "nm -D --defined-only '" + testpaths::AddInLibrary().string() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> nm(popen(command.c_str(), "r"), &pclose);
    if (!nm) return names;
    char line[1024];
    while (std::fgets(line, sizeof line, nm.get())) {
        std::string name(line);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
        name = name.substr(name.find_last_of(' ') + 1);
        for (const std::string suffix : {"Initialize", "Finalize"})
            if (name.size() > suffix.size() && name.ends_with(suffix)) names.insert(name);
    }
    return names;
}

// The library exports an entry pair for every unit that the host calls, and
// no entry that the host would not call.
TEST_F(UnitEntries, EveryUnitExportsAPairAndTheHostCallsEveryPair) {
    std::set<std::string> called;
    for (const char* unit : host::kAddInUnits) {
        SCOPED_TRACE(unit);
        EXPECT_NE(Get(unit, "Initialize"), nullptr);
        EXPECT_NE(Get(unit, "Finalize"), nullptr);
        called.insert(std::string(unit) + "Initialize");
        called.insert(std::string(unit) + "Finalize");
    }
    EXPECT_EQ(ExportedEntries(), called);
}

// Loading twice through the entries makes the one static add-in object once;
// the first finalise leaves it, the balancing one destroys it (and takes it
// from the import's and the export's reach); a finalise with nothing to
// balance does nothing.
TEST_F(UnitEntries, TwoLoadsThroughTheEntriesMakeTheAddInObjectOnceAndTheBalancingFinaliseDestroysIt) {
    using QX_Quavistar480_RCD_OXL::TheAddIn;
    const Entry init = Get("Qx_quavistar480_rcd_oxl_addin", "Initialize");
    const Entry fini = Get("Qx_quavistar480_rcd_oxl_addin", "Finalize");
    ASSERT_TRUE(init && fini);
    QX_Quavistar480_RCD_OXL::CAddIn* atLoad = &TheAddIn();
    EXPECT_EQ(AW::TheAddIn(), atLoad);
    EXPECT_EQ(&QX_Quavistar480_RCD_OXL::ShellAddIn(), atLoad);

    fini();  // takes back the library's own load
    EXPECT_THROW(TheAddIn(), vcl::Exception);
    EXPECT_THROW(QX_Quavistar480_RCD_OXL::Shell(), vcl::Exception);
    EXPECT_NE(AW::TheAddIn(), atLoad);

    init();
    QX_Quavistar480_RCD_OXL::CAddIn* made = &TheAddIn();
    EXPECT_EQ(AW::TheAddIn(), made);
    init();
    EXPECT_EQ(&TheAddIn(), made);
    EXPECT_EQ(AW::TheAddIn(), made) << "a second add-in object was made";

    fini();
    EXPECT_EQ(&TheAddIn(), made);
    fini();
    EXPECT_THROW(TheAddIn(), vcl::Exception);
    EXPECT_NE(AW::TheAddIn(), made);

    fini();  // nothing to balance: must not swallow the next initialise
    init();  // the library's own load again
    EXPECT_NO_THROW(TheAddIn());
    EXPECT_EQ(AW::TheAddIn(), &TheAddIn());
}

// The remote and detection-handler units: their names are set up at load,
// a nested pair only counts, and the finalise that balances the load
// releases them without touching the other unit's.
TEST_F(UnitEntries, SchemaUnitsHoldTheirOwnNamesFromLoadToTheBalancingFinalise) {
    using QX_Quavistar480_RCD_OXL::CTesterDbSchemaUnit;
    struct UnitCase {
        const char* unit;
        CTesterDbSchemaUnit& (*names)() noexcept;
        CTesterDbSchemaUnit& (*other)() noexcept;
    };
    const UnitCase units[] = {
        {"Qx_quavistar480_rcd_oxl_remote", &QX_Quavistar480_RCD_OXL::TesterDbSchemaUnit_remote,
         &QX_Quavistar480_RCD_OXL::TesterDbSchemaUnit_cdetectionhandler},
        {"Qx_quavistar480_rcd_oxl_cdetectionhandler", &QX_Quavistar480_RCD_OXL::TesterDbSchemaUnit_cdetectionhandler,
         &QX_Quavistar480_RCD_OXL::TesterDbSchemaUnit_remote},
    };
    for (const UnitCase& c : units) {
        SCOPED_TRACE(c.unit);
        const Entry init = Get(c.unit, "Initialize");
        const Entry fini = Get(c.unit, "Finalize");
        ASSERT_TRUE(init && fini);
        const auto* names = c.names().Schema();
        ASSERT_NE(names, nullptr) << "set up by the library's load";
        EXPECT_STREQ(names->Geraete[47], "Geraete_Private_Anschaffung");

        init();  // nested: counted only
        fini();
        EXPECT_EQ(c.names().Schema(), names);

        fini();  // balances the library's load
        EXPECT_EQ(c.names().Schema(), nullptr);
        EXPECT_NE(c.other().Schema(), nullptr) << "the other unit keeps its own names";

        fini();  // nothing to balance
        init();
        EXPECT_EQ(c.names().Schema(), names);
    }
}

}  // namespace
