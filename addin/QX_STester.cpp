// The safety-tester module's unit: the module class that the host creates
// through its meta-module.
#include "QX_STester.h"

#include "AW_MetaModule.h"
#include "BTL_AFC_AAuto_FormCreator.h"
#include "QX_AddIn.h"
#include "QX_AddInOptions.h"
#include "QX_UnitEntry.h"
#include "schema/QX_Quavistar480_RCD_OXL_TesterDbSchema.h"
#include "ui/vcl.h"
#include "vcl/exception.h"

namespace QX_Quavistar480_RCD_OXL {
namespace {

// The title, built on the first request and kept until the unit's finaliser.
struct TitleCache {
    bool built = false;
    std::u16string text;
};

// The unit's statics: its copy of the tester database's names, the title
// cache and the static meta-module, whose construction registers the
// module's factory.
constinit CTesterDbSchemaUnit unitNames;
constinit GUnitStatic<TitleCache> title;
constinit GUnitStatic<AW::GMetaModule<CSTester_Modul>> metaModule;

void InitUnit() {
    unitNames.Init();
    title.Make();
    metaModule.Make();
}

void FreeUnit() {
    metaModule.Release();
    title.Release();
    unitNames.Free();
}

TitleCache& Title() {
    TitleCache* cache = title.Get();
    if (!cache) throw vcl::Exception(u"The safety-tester module's unit is not initialised");
    return *cache;
}

}  // namespace

bool CSTester_Modul::Created() { return AW::GMetaModule<CSTester_Modul>::Created(); }

std::u16string CSTester_Modul::GetCaption() {
    TitleCache& c = Title();
    if (!c.built) {
        c.text = TheAddIn().GetCompanyName() + u" - " + TheAddIn().GetProductName();
        c.built = true;
    }
    return c.text;
}

void CSTester_Modul::ExecuteHelp(intptr_t) { ui::ShellExecute(u"open", TheAddIn().GetHelpFileName(), u"", u"", 1); }

void CSTester_Modul::ExecuteOptionsDialog() {
    BTL::GAuto_FormPtr<TDLG_AddIn_Options> dlg;
    dlg->Execute();
}

}  // namespace QX_Quavistar480_RCD_OXL

QX_UNIT_ENTRIES(Qx_quavistar480_rcd_oxl_stester_modul, &QX_Quavistar480_RCD_OXL::InitUnit,
                &QX_Quavistar480_RCD_OXL::FreeUnit)
