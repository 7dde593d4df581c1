#include "QX_STester.h"

#include "AW_MetaModule.h"
#include "AW_RegisteredClasses.h"

namespace QX_Quavistar480_RCD_OXL {
namespace {

// The module's unit: its creator registers the module class.
AW::GMetaModule<CSTester_Modul> metaModule;

// The tester's unit: the host creates testers through the registry.
void* TesterFactory(int32_t link) { return static_cast<void*>(static_cast<AW::ADevice*>(new CSTester(link))); }
struct TesterUnit {
    TesterUnit() { AW::RegisterClass(CSTester::kTypeName, &TesterFactory); }
} testerUnit;

}  // namespace
}  // namespace QX_Quavistar480_RCD_OXL
