// The add-in library's main unit and its load.
//
// The library's load initialises the add-in's units one after another in
// link order (KW_ADDIN_UNITS), each through its exported initialise entry,
// and its unload finalises them through their finalise entries in the
// reverse order. The order is not left to the order in which the linker or
// the loader run the library's static initialisers (which no rule fixes
// across source files): one load object calls the entries from the one list,
// and it is built before every other static object of the library
// (init_priority), so that each unit finds the units before it initialised
// and nothing of a later unit is there yet. The other statics of the library
// are built after it and destroyed before it; no unit's initialiser or
// finaliser needs them.
#include <iterator>

#include "QX_UnitEntry.h"
#include "kw_units.h"
#include "schema/QX_Quavistar480_RCD_OXL_TesterDbSchema.h"

// The main unit's statics: its copy of the tester database's names.
QX_NAMES_UNIT_ENTRIES(Qx_quavistar480_rcd_oxl)

#define QX_DECLARE_UNIT_ENTRIES(unit) \
    extern "C" void unit##Initialize(); \
    extern "C" void unit##Finalize();
KW_ADDIN_UNITS(QX_DECLARE_UNIT_ENTRIES)
#undef QX_DECLARE_UNIT_ENTRIES

namespace QX_Quavistar480_RCD_OXL {
namespace {

struct CUnitSteps {
    void (*initialize)();
    void (*finalize)();
};

#define QX_UNIT_STEPS(unit) CUnitSteps{&unit##Initialize, &unit##Finalize},
constexpr CUnitSteps kUnits[] = {KW_ADDIN_UNITS(QX_UNIT_STEPS)};
#undef QX_UNIT_STEPS

class CLibraryLoad {
public:
    CLibraryLoad() {
        for (const CUnitSteps& unit : kUnits) unit.initialize();
    }
    ~CLibraryLoad() {
        for (auto unit = std::rbegin(kUnits); unit != std::rend(kUnits); ++unit) unit->finalize();
    }
    CLibraryLoad(const CLibraryLoad&) = delete;
    CLibraryLoad& operator=(const CLibraryLoad&) = delete;
};

// The lowest priority a program may use: before every static object of the
// library without one.
__attribute__((init_priority(101))) CLibraryLoad libraryLoad;

}  // namespace
}  // namespace QX_Quavistar480_RCD_OXL
