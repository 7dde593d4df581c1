// The units' exported initialise and finalise entries, in the library as this
// process loaded it: the library's own load has initialised every unit once,
// so a test that takes that load back (one finalise) sees the unit as a host
// that loads the library through the entries would, and gives it back (one
// initialise) before it ends.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AW_AddIn.h"
#include "Host.h"
#include "QX_AddIn.h"
#include "QX_Driver.h"
#include "QX_Quavistar480_RCD_OXL_i18n.h"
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

// The library exports an entry pair for every one of the 26 units of its
// link order, which the host calls, and no entry that the host would not
// call.
TEST_F(UnitEntries, EveryUnitExportsAPairAndTheHostCallsEveryPair) {
    EXPECT_EQ(host::kAddInUnitCount, 26u);
    EXPECT_EQ(std::set<std::string>(std::begin(host::kAddInUnits), std::end(host::kAddInUnits)).size(),
              host::kAddInUnitCount)
        << "a unit named twice";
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

// Taken back to no unit initialised and brought up again unit by unit in
// link order, each unit builds its statics at its own step and none before:
// the texts with the first unit, the tester information with the driver's,
// the add-in object only with its own unit, after every form creator (so the
// forms queue for the host in link order, each unit queuing its own form and
// no other). A second pass through every initialise entry builds nothing
// again, and finalising that pass in reverse leaves everything standing.
TEST_F(UnitEntries, UnitsBuildTheirStaticsOneAfterAnotherInLinkOrder) {
    using namespace QX_Quavistar480_RCD_OXL;
    auto up = [](auto&& probe) {
        try {
            probe();
            return true;
        } catch (const vcl::Exception&) {
            return false;
        }
    };
    struct Probe {
        const char* unit;
        std::function<bool()> isUp;
    };
    const Probe probes[] = {
        {"Qx_quavistar480_rcd_oxl_i18n", [&] { return up([] { AddInTexts(); }); }},
        {"Qx_quavistar480_rcd_oxl_remote", [] { return TesterDbSchemaUnit_remote().Schema() != nullptr; }},
        {"Qx_quavistar480_rcd_oxl_driver", [&] { return up([] { TesterInfo(); }); }},
        {"Qx_quavistar480_rcd_oxl_cdetectionhandler",
         [] { return TesterDbSchemaUnit_cdetectionhandler().Schema() != nullptr; }},
        {"Qx_quavistar480_rcd_oxl_addin", [&] { return up([] { TheAddIn(); }); }},
    };
    // The form each unit queues for the host while no add-in object exists.
    const std::map<std::string, std::string> forms = {
        {"U_qx_quavistar480_rcd_oxl_measuretriplevalue", "TDLG_MeasureTripleValue"},
        {"U_qx_quavistar480_rcd_oxl_progressbar", "TDLG_PROGRESSBAR"},
        {"U_qx_quavistar480_rcd_oxl_export", "TDLG_Export"},
        {"U_qx_quavistar480_rcd_oxl_create_testprocedure", "TDLG_CreateTest"},
        {"U_qx_quavistar480_rcd_oxl_filter", "TDLG_Filter"},
        {"U_qx_quavistar480_rcd_oxl_device_list", "TDLG_Device_List"},
        {"U_qx_quavistar480_rcd_oxl_device_list2", "TDLG_Device_List2"},
        {"U_qx_quavistar480_rcd_oxl_import_options", "TDLG_Import_Options"},
    };
    std::vector<std::pair<Entry, Entry>> units;
    for (const char* unit : host::kAddInUnits) {
        units.emplace_back(Get(unit, "Initialize"), Get(unit, "Finalize"));
        ASSERT_TRUE(units.back().first && units.back().second) << unit;
    }
    auto position = [](const char* unit) {
        for (size_t i = 0; i < host::kAddInUnitCount; ++i)
            if (std::string(host::kAddInUnits[i]) == unit) return i;
        return host::kAddInUnitCount;
    };

    for (auto unit = units.rbegin(); unit != units.rend(); ++unit) unit->second();  // takes back the library's load
    for (const Probe& p : probes) EXPECT_FALSE(p.isUp()) << p.unit << " outlived its unit";
    ASSERT_EQ(AW::TheAddIn(), nullptr);

    for (size_t step = 0; step < host::kAddInUnitCount; ++step) {
        const std::string unit = host::kAddInUnits[step];
        SCOPED_TRACE(unit);
        const size_t queued = AW::QueuedFormClasses().size();
        units[step].first();
        const std::vector<AW::FormClass> now = AW::QueuedFormClasses();
        std::vector<std::string> added(now.begin() + std::ptrdiff_t(std::min(queued, now.size())), now.end());
        const auto form = forms.find(unit);
        EXPECT_EQ(added, form == forms.end() ? std::vector<std::string>{} : std::vector<std::string>{form->second});
        for (const Probe& p : probes) {
            const size_t at = position(p.unit);
            ASSERT_LT(at, host::kAddInUnitCount) << p.unit;
            EXPECT_EQ(p.isUp(), at <= step) << p.unit;
        }
    }
    CAddIn* made = &TheAddIn();
    EXPECT_EQ(AW::TheAddIn(), made);

    const size_t queued = AW::QueuedFormClasses().size();
    for (const auto& unit : units) unit.first();  // a second load through the entries
    EXPECT_EQ(&TheAddIn(), made);
    EXPECT_EQ(AW::TheAddIn(), made) << "a second add-in object was made";
    EXPECT_EQ(AW::QueuedFormClasses().size(), queued) << "a form creator was made twice";
    for (auto unit = units.rbegin(); unit != units.rend(); ++unit) unit->second();
    for (const Probe& p : probes) EXPECT_TRUE(p.isUp()) << p.unit << " went with the finalise that balanced nothing";
    EXPECT_EQ(&TheAddIn(), made);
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
