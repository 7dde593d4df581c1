#include "QX_AddIn.h"

#include "AW_RegisteredClasses.h"

namespace QX_Quavistar480_RCD_OXL {

CAddIn::CAddIn(int32_t link) : AW::AAddIn(link, 1) {}
CAddIn::~CAddIn() = default;

std::u16string CAddIn::GetAddInName() { return kName; }
std::u16string CAddIn::GetVersionText() { return u"11.107.2405.17"; }
std::u16string CAddIn::GetCopyrightText() { return u"QX"; }

namespace {

void* Factory(int32_t link) { return static_cast<AW::AAddIn*>(new CAddIn(link)); }

// The add-in's unit: registers the factory, then constructs the one static
// add-in object, each once, before the framework's units register theirs.
struct Unit {
    Unit() { AW::RegisterClass(CAddIn::kTypeName, &Factory); }
} unit;

}  // namespace

CAddIn& TheAddIn() {
    static CAddIn addIn(0);
    return addIn;
}

namespace {
CAddIn& constructed = TheAddIn();
}

}  // namespace QX_Quavistar480_RCD_OXL
