/*
 * Provides the module hierarchy's link classes and constructors, the detection handler's calls
 * into a host-given table, and the functions exported to the host for the module classes. Each
 * export receives the AObject address the host holds and casts it with dynamic_cast to the level
 * it needs. When the object is null or lacks that level, the export does nothing, or answers 0,
 * false or an empty string. Strings go back into host string records through AssignHostString, and
 * host streams are wrapped in CVclOutStream or CVclInStream. The Register functions bind each
 * export to a host class name and function name.
 */
#include "AW_Modules.h"

#include "AW_Devices.h"
#include "KW_FunctionExportMap.h"
#include "KW_HostBinding.h"
#include "UTL_TextStreams.h"

namespace AW {

CLinkClass& AObject::LinkClass() {
    static CLinkClass cls("AObject");
    return cls;
}
CLinkClass& AM_Device::LinkClass() {
    static CLinkClass cls("CM_Device");
    return cls;
}
CLinkClass& AM_Tester::LinkClass() {
    static CLinkClass cls("AM_Tester");
    return cls;
}
CLinkClass& AM_SafetyTester::LinkClass() {
    static CLinkClass cls("CM_SafetyTester");
    return cls;
}

// The module levels' destructors are defaulted, so the handle stored by the most derived
// constructor is released here, exactly once.
AObject::~AObject() { LinkClass().Release(link_); }
AModule::~AModule() = default;

// Each level takes the handle over from its base and runs its own link
// step: a module made new gets its link from its most derived level.
AM_Device::AM_Device(int32_t link, int32_t mode) : AModule(link, lmTakeOver) {
    // Passes the AObject part as the linked object, because that is the address the host later
    // hands back to the exports.
    link_ = LinkClass().Link(link, mode, static_cast<AObject*>(this));
}
AM_Device::~AM_Device() = default;

AM_Tester::AM_Tester(int32_t link, int32_t mode) : AM_Device(link, lmTakeOver) {
    link_ = LinkClass().Link(link, mode, static_cast<AObject*>(this));
}
AM_Tester::~AM_Tester() = default;

// Worked example: AM_SafetyTester(0, lmNew) builds AModule, AM_Device and AM_Tester with
// lmTakeOver, then links under "CM_SafetyTester" with lmNew; that final handle is the one kept in
// link_.
AM_SafetyTester::AM_SafetyTester(int32_t link, int32_t mode) : AM_Tester(link, lmTakeOver) {
    link_ = LinkClass().Link(link, mode, static_cast<AObject*>(this));
}
AM_SafetyTester::~AM_SafetyTester() = default;

void CDetectionHandler::ReportValues(intptr_t a, intptr_t b) {
    // Every table entry is optional; a null table or a null entry makes the report a no-op.
    if (table_ && table_->ReportValues) table_->ReportValues(a, b);
}
void CDetectionHandler::ReportDevice(ADevice* device) {
    if (!device) return;
    // The host receives the device's link handle, not the C++ object, and a null device reports
    // nothing.
    if (table_ && table_->ReportDevice) table_->ReportDevice(device->GetLink());
}
// Answers 0 when the table or its QueryHost entry is missing.
int32_t CDetectionHandler::QueryHost() { return table_ && table_->QueryHost ? table_->QueryHost() : 0; }

namespace CM_SafetyTester {
int32_t GetFuncInfo(AObject* module, const char16_t* key, void* value) {
    // A null module is passed to the host as link 0; the host fills value.
    return KW_HOST("CM_SafetyTester", "GetFuncInfo", int32_t(int32_t, const char16_t*, void*))(
        module ? module->GetLink() : 0, key, value);
}
}  // namespace CM_SafetyTester

KW_HostString* AssignHostString(KW_HostString* result, const std::u16string& text) {
    // A null result is returned unchanged and nothing is written.
    if (result) KW_StrAssign(result, text.data(), text.size());
    return result;
}

namespace {

// The host hands back module objects as the addresses it received, which
// are the AObject parts. A key for a level the module does not have answers
// 0 and calls nothing.
AObject* Obj(void* self) { return static_cast<AObject*>(self); }
// dynamic_cast yields null when the module is not of the requested level, which the callers treat
// as "answer 0 and call nothing".
AModule* Mod(void* self) { return self ? dynamic_cast<AModule*>(Obj(self)) : nullptr; }
AM_Device* Dev(void* self) { return self ? dynamic_cast<AM_Device*>(Obj(self)) : nullptr; }
AM_Tester* Tst(void* self) { return self ? dynamic_cast<AM_Tester*>(Obj(self)) : nullptr; }
AM_FunctionTester* Fn(void* self) { return self ? dynamic_cast<AM_FunctionTester*>(Obj(self)) : nullptr; }

using HStr = KW_HostString*;

// "AObject"
void ObjectDelObject(void* self) { DelObjectOf<AObject>(self); }
int32_t ObjectGetAddInCID(void* self) {
    KW_CAddInInit* record = KW::CurrentHostRecord();
    // The class id comes from the host, keyed by the object's type name; without a host record or
    // its GetClassId entry the answer is 0.
    if (!self || !record || !record->HostFunctions || !record->HostFunctions->GetClassId) return 0;
    return record->HostFunctions->GetClassId(record, Obj(self)->GetTypeName());
}
void ObjectWrite(void* self, vcl::TStream* stream) {
    if (!self) return;
    // The wrapper exists only for this call, so the host's stream is used only while Write runs.
    CVclOutStream out(stream);
    Obj(self)->Write(out);
}
void ObjectRead(void* self, vcl::TStream* stream) {
    if (!self) return;
    CVclInStream in(stream);
    Obj(self)->Read(in);
}

// "AModule"
void ModuleDelObject(void* self) { DelObjectOf<AObject>(self); }
void ModuleUserCancel(void* self) {
    if (auto* m = Mod(self)) m->UserCancel();
}
HStr ModuleGetCaption(HStr result, void* self) {
    auto* m = Mod(self);
    return AssignHostString(result, m ? m->GetCaption() : std::u16string());
}
HStr ModuleGetVersionText(HStr result, void* self) {
    auto* m = Mod(self);
    return AssignHostString(result, m ? m->GetVersionText() : std::u16string());
}
void ModuleInit(void* self) {
    if (auto* m = Mod(self)) {
        // Init is always followed by ReAddFunctions, in this order, whenever the host calls Init.
        m->Init();
        m->ReAddFunctions();
    }
}
void ModuleReAddFunctions(void* self) {
    if (auto* m = Mod(self)) m->ReAddFunctions();
}
// Open, Close and IsActive all answer true for any self, including null.
bool ModuleTrue(void*) { return true; }
bool ModuleHasHelp(void* self) { return Mod(self) ? Mod(self)->HasHelp() : false; }
void ModuleExecuteHelp(void* self, intptr_t a) {
    if (auto* m = Mod(self)) m->ExecuteHelp(a);
}
bool ModuleHasOptionsDialog(void* self) { return Mod(self) ? Mod(self)->HasOptionsDialog() : false; }
void ModuleExecuteOptionsDialog(void* self) {
    if (auto* m = Mod(self)) m->ExecuteOptionsDialog();
}

// "AM_Device"
int32_t DeviceDetectDevices(void* self, const KW_CDetectionHandlerTable* table) {
    auto* m = Dev(self);
    if (!m) return 0;
    // The handler wraps the host's table only for the duration of DetectDevices and is gone once
    // it returns.
    CDetectionHandler handler(table);
    return m->DetectDevices(handler);
}

// "AM_Tester"
int32_t TesterHasWorkStepDialog(void* self, intptr_t a) { return Tst(self) ? Tst(self)->HasWorkStepDialog(a) : 0; }
int32_t TesterExecuteWorkStepDialog(void* self, intptr_t a, intptr_t b) {
    return Tst(self) ? Tst(self)->ExecuteWorkStepDialog(a, b) : 0;
}
void TesterGetMemo(void* self, intptr_t a, vcl::TStream* stream) {
    auto* m = Tst(self);
    if (!m) return;
    CVclOutStream out(stream);
    m->GetMemo(a, out);
}
void TesterGetImage(void* self, intptr_t a, vcl::TStream* stream) {
    auto* m = Tst(self);
    if (!m) return;
    CVclOutStream out(stream);
    m->GetImage(a, out);
}
int32_t TesterDetectTester(void* self, const KW_CDetectionHandlerTable* table) {
    auto* m = Tst(self);
    if (!m) return 0;
    // Tester detection uses CTesterDetectionHandler over the same kind of host table.
    CTesterDetectionHandler handler(table);
    return m->DetectTester(handler);
}

// "AM_FunctionTester": only modules that are function testers answer.
int32_t FnIsResultDrawable(void* self, intptr_t a) { return Fn(self) ? Fn(self)->IsResultDrawable(a) : 0; }
int32_t FnExecuteResultDialog(void* self, intptr_t a, intptr_t b, intptr_t c) {
    return Fn(self) ? Fn(self)->ExecuteResultDialog(a, b, c) : 0;
}
int32_t FnDrawResult(void* self, intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e) {
    return Fn(self) ? Fn(self)->DrawResult(a, b, c, d, e) : 0;
}
int32_t FnIsConvertibleToChart(void* self, intptr_t a) { return Fn(self) ? Fn(self)->IsConvertibleToChart(a) : 0; }
int32_t FnConvertToChart(void* self, intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
    return Fn(self) ? Fn(self)->ConvertToChart(a, b, c, d) : 0;
}

}  // namespace

void RegisterAM_TesterFunctions() {
    // The host class name is given once in c, and every export below is registered under it.
    const char* c = "AM_Tester";
    KW::RegisterExport(&TesterHasWorkStepDialog, c, "HasWorkStepDialog");
    KW::RegisterExport(&TesterExecuteWorkStepDialog, c, "ExecuteWorkStepDialog");
    KW::RegisterExport(&TesterGetMemo, c, "GetMemo");
    KW::RegisterExport(&TesterGetImage, c, "GetImage");
    KW::RegisterExport(&TesterDetectTester, c, "DetectTester");
}

void RegisterAM_DeviceFunctions() { KW::RegisterExport(&DeviceDetectDevices, "AM_Device", "DetectDevices"); }

void RegisterAModuleFunctions() {
    const char* c = "AModule";
    KW::RegisterExport(&ModuleDelObject, c, "DelObject");
    KW::RegisterExport(&ModuleUserCancel, c, "UserCancel");
    KW::RegisterExport(&ModuleGetCaption, c, "GetCaption");
    KW::RegisterExport(&ModuleGetVersionText, c, "GetVersionText");
    KW::RegisterExport(&ModuleInit, c, "Init");
    KW::RegisterExport(&ModuleReAddFunctions, c, "ReAddFunctions");
    // One function serves three host names, so changing it changes Open, Close and IsActive
    // together.
    KW::RegisterExport(&ModuleTrue, c, "Open");
    KW::RegisterExport(&ModuleTrue, c, "Close");
    KW::RegisterExport(&ModuleTrue, c, "IsActive");
    KW::RegisterExport(&ModuleHasHelp, c, "HasHelp");
    KW::RegisterExport(&ModuleExecuteHelp, c, "ExecuteHelp");
    KW::RegisterExport(&ModuleHasOptionsDialog, c, "HasOptionsDialog");
    KW::RegisterExport(&ModuleExecuteOptionsDialog, c, "ExecuteOptionsDialog");
}

void RegisterAM_FunctionTesterFunctions() {
    const char* c = "AM_FunctionTester";
    KW::RegisterExport(&FnIsResultDrawable, c, "IsResultDrawable");
    KW::RegisterExport(&FnExecuteResultDialog, c, "ExecuteResultDialog");
    KW::RegisterExport(&FnDrawResult, c, "DrawResult");
    KW::RegisterExport(&FnIsConvertibleToChart, c, "IsConvertibleToChart");
    KW::RegisterExport(&FnConvertToChart, c, "ConvertToChart");
}

void RegisterAObjectFunctions() {
    const char* c = "AObject";
    // AObject and AModule each register their own DelObject export; both delete through the
    // AObject part.
    KW::RegisterExport(&ObjectDelObject, c, "DelObject");
    KW::RegisterExport(&ObjectGetAddInCID, c, "GetAddInCID");
    KW::RegisterExport(&ObjectWrite, c, "Write");
    KW::RegisterExport(&ObjectRead, c, "Read");
}

}  // namespace AW
