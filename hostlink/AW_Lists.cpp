/*
 * Supplies the host link classes of the list family and of the value containers, the few host
 * calls those proxies make, and each unit's registration with the host. Each LinkClass is a
 * function-local static, so its CLinkClass is built on first use. List constructors chain down the
 * hierarchy so that the most derived level makes the final link step. Registration binds the
 * new/delete exports first, then any named functions, and the class factory last.
 */
#include "AW_Lists.h"

#include "AW_RegisteredClasses.h"
#include "KW_HostBinding.h"

namespace AW {

CLinkClass& CLST::LinkClass() {
    static CLinkClass cls("CLST");
    return cls;
}
CLinkClass& ALST_Base::LinkClass() {
    static CLinkClass cls("ALST_Base");
    return cls;
}
CLinkClass& CLST_Machine::LinkClass() {
    static CLinkClass cls("CLST_Machine");
    return cls;
}
CLinkClass& CLST_Inventory::LinkClass() {
    static CLinkClass cls("CLST_Inventory");
    return cls;
}

// Each level takes the handle over from the level above it unchanged (mode
// 0) and then runs its own link step: the most derived level decides.
CLST::CLST(int32_t link, int32_t mode) : link_(LinkClass().Link(link, mode, this)) {}
// The derived list levels declare no destructors, so the handle stored by the most derived
// constructor is released here, exactly once.
CLST::~CLST() { LinkClass().Release(link_); }

ALST_Base::ALST_Base(int32_t link, int32_t mode) : CLST(link, lmTakeOver) {
    link_ = LinkClass().Link(link, mode, this);
}
// Worked example: CLST_Machine(0, lmNew) builds CLST and ALST_Base with lmTakeOver on handle 0,
// then links here under "CLST_Machine" with lmNew and overwrites link_.
CLST_Machine::CLST_Machine(int32_t link, int32_t mode) : ALST_Base(link, lmTakeOver) {
    link_ = LinkClass().Link(link, mode, this);
}
CLST_Inventory::CLST_Inventory(int32_t link, int32_t mode) : ALST_Base(link, lmTakeOver) {
    link_ = LinkClass().Link(link, mode, this);
}

vcl::TDataSet* CLST::GetDataSet() {
    return KW_HOST("CLST", "GetDataSet", vcl::TDataSet*(int32_t))(link_);
}

void CResults::Clear() { KW_HOST("CResults", "Clear", void(int32_t))(link_); }

void CValues::Add(double value) { KW_HOST("CValues", "Add", void(int32_t, double))(link_, value); }

namespace {

// Version numbers reported to the host for these classes: 0 for CEvalItems, 1 for CResults.
int32_t EvalItemsGetVersion(void*) { return 0; }
int32_t ResultsGetVersion(void*) { return 1; }
// Answers the link handle of the results object the host passes back, or 0 when that pointer is
// null.
int32_t ResultsGetTransferBuffer(intptr_t, void* results) {
    return results ? static_cast<CResults*>(results)->GetLink() : 0;
}

// Shared registration for units that have no named functions: new/delete exports under the host
// class name, then the factory under X's type name.
template <class X>
void RegisterPlainUnit(const char* exportClass) {
    GLinkExports<X>::RegisterNewDel(exportClass);
    RegisterClass(X::kTypeName, &GLinkExports<X>::Factory);
}

}  // namespace

void RegisterCLST_MachineUnit() { RegisterPlainUnit<CLST_Machine>("CLST_Machine"); }

void RegisterCEvalItemsUnit() {
    GLinkExports<CEvalItems>::RegisterNewDel("CEvalItems");
    KW::RegisterExport(&EvalItemsGetVersion, "CEvalItems", "GetVersion");
    RegisterClass(CEvalItems::kTypeName, &GLinkExports<CEvalItems>::Factory);
}

void RegisterCResultsUnit() {
    GLinkExports<CResults>::RegisterNewDel("CResults");
    KW::RegisterExport(&ResultsGetVersion, "CResults", "GetVersion");
    KW::RegisterExport(&ResultsGetTransferBuffer, "CResults", "GetTransferBuffer");
    RegisterClass(CResults::kTypeName, &GLinkExports<CResults>::Factory);
}

void RegisterCTransfersUnit() { RegisterPlainUnit<CTransfers>("CTransfers"); }
void RegisterCValuesUnit() { RegisterPlainUnit<CValues>("CValues"); }

void RegisterCLSTUnit() {
    GLinkExports<CLST>::RegisterNewDel("CLST");
    // CLST has no kTypeName member, so its type name is written out here.
    RegisterClass("AW::CLST", &GLinkExports<CLST>::Factory);
}

void RegisterCLST_InventoryUnit() { RegisterPlainUnit<CLST_Inventory>("CLST_Inventory"); }
void RegisterCScriptUnit() { RegisterPlainUnit<CScript>("CScript"); }

}  // namespace AW
