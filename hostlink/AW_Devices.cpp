/*
 * Binds device objects to the host classes "CDevice" and "CSafetyTester" through link classes, and
 * forwards a few tester operations to host functions looked up by class and function name. It also
 * defines the thunks the host calls back through, registered under "ADevice", "ATester" and
 * "ASafetyTester". The host holds each object as the address of its ADevice part. The thunks cast
 * back from that address, and tester thunks go through dynamic_cast, so an object of the wrong
 * kind or a null self answers false, an empty text or does nothing.
 */
#include "AW_Devices.h"

#include "AW_Lists.h"
#include "AW_Modules.h"
#include "KW_FunctionExportMap.h"
#include "KW_HostBinding.h"

namespace AW {

// A function-local static, so each link class is constructed at its first use rather than
// depending on static initialisation order across units.
CLinkClass& ADevice::LinkClass() {
    static CLinkClass cls("CDevice");
    return cls;
}
CLinkClass& ASafetyTester::LinkClass() {
    static CLinkClass cls("CSafetyTester");
    return cls;
}

// The link is made with this as an ADevice pointer; that is the address the host later hands back
// and D casts from.
ADevice::ADevice(int32_t link, int32_t mode) : link_(LinkClass().Link(link, mode, this)) {}
// The host releases a device's host side itself.
ADevice::~ADevice() = default;
ATester::~ATester() = default;

// The ATester base is built with lmTakeOver instead of the caller's mode. The caller's link and
// mode are then used to re-link under the CSafetyTester class, and link_ is overwritten. The
// ADevice part's address is passed so the thunks' cast still holds.
ASafetyTester::ASafetyTester(int32_t link, int32_t mode) : ATester(link, lmTakeOver) {
    link_ = LinkClass().Link(link, mode, static_cast<ADevice*>(this));
}
ASafetyTester::~ASafetyTester() = default;

// Any nonzero host answer counts as true.
bool ATester::ExecuteMultimeterDialog() {
    return KW_HOST("ATester", "ExecuteMultimeterDialog", int32_t(int32_t))(link_) != 0;
}

// The owner is asked from the host once and then cached. A null answer is not cached, so the next
// call asks the host again.
AObject* ATester::GetOwner() {
    if (!owner_) owner_ = static_cast<AObject*>(KW_HOST("ATester", "GetOwner", void*(int32_t))(link_));
    return owner_;
}

bool ASafetyTester::ExecuteMeasureDialog(const std::u16string& function, CValues* values, CResults* results,
                                         CEvalItems* evalItems) {
    // Absent values, results or evalItems go to the host as link 0. The function text is passed as
    // its characters, which stay valid for the duration of the call.
    int32_t answer = KW_HOST("CSafetyTester", "ExecuteMeasureDialog",
                             int32_t(int32_t, const char16_t*, int32_t, int32_t, int32_t))(
        link_, function.c_str(), values ? values->GetLink() : 0, results ? results->GetLink() : 0,
        evalItems ? evalItems->GetLink() : 0);
    return answer != 0;
}

// A value of -1 leaves the power as it is, 1 switches it on, and any other value switches it off.
// For example, Complete(0) calls Power(false), and the "Complete" thunk below passes 1.
void ASafetyTester::Complete(int32_t value) {
    if (value != -1) Power(value == 1);
}

bool ASafetyTester::ExecutePESearch() {
    return KW_HOST("CSafetyTester", "ExecutePESearch", int32_t(int32_t))(link_) != 0;
}

// Answers 0 when there is no owner; otherwise the key goes to CM_SafetyTester as its characters.
int32_t ASafetyTester::GetFuncInfo(const std::u16string& key, CFuncElecSafety* value) {
    AObject* owner = GetOwner();
    if (!owner) return 0;
    return CM_SafetyTester::GetFuncInfo(owner, key.c_str(), value);
}

// The record is written only when GetTesterInfo answers true and a record was given. The answer is
// returned even when the record is null. Three texts and four values are copied, each text with
// its explicit size.
bool FillTesterRecord(ATester* tester, KW_CTesterRecord* record) {
    if (!tester) return false;
    CTesterInfo info;
    bool answer = tester->GetTesterInfo(&info);
    if (answer && record) {
        for (int i = 0; i < 3; ++i) KW_StrAssign(&record->Strings[i], info.Texts[i].data(), info.Texts[i].size());
        for (int i = 0; i < 4; ++i) record->Values[i] = info.Values[i];
    }
    return answer;
}

namespace {

using HStr = KW_HostString*;
using WStr = const char16_t*;

// The host hands back device objects as the addresses it received, which
// are the ADevice parts.
ADevice* D(void* self) { return static_cast<ADevice*>(self); }
// Null stays null. dynamic_cast from the ADevice part yields null for a device that is not a
// tester (or, for S, not a safety tester), which the thunks turn into false or no action.
ATester* T(void* self) { return self ? dynamic_cast<ATester*>(D(self)) : nullptr; }
ASafetyTester* S(void* self) { return self ? dynamic_cast<ASafetyTester*>(D(self)) : nullptr; }

// "ADevice"
void DeviceDelObject(void* self) { DelObjectOf<ADevice>(self); }
// AssignHostString writes the text into the host's result and returns it. A null self gives an
// empty text.
HStr DeviceGetCaption(HStr result, void* self) {
    return AssignHostString(result, self ? D(self)->GetCaption() : std::u16string());
}
HStr DeviceGetVersionText(HStr result, void* self) {
    return AssignHostString(result, self ? D(self)->GetVersionText() : std::u16string());
}
HStr DeviceGetPortName(HStr result, void* self) {
    return AssignHostString(result, self ? D(self)->GetPortName() : std::u16string());
}

// "ATester"
HStr TesterGetLineName(HStr result, void* self) {
    return AssignHostString(result, T(self) ? T(self)->GetLineName() : std::u16string());
}
bool TesterGetTesterInfo(void* self, KW_CTesterRecord* record) { return FillTesterRecord(T(self), record); }
bool TesterSetPCMode(void* self, bool on) { return T(self) ? T(self)->SetPCMode(on) : false; }
bool TesterExecuteMultimeterDialog(void* self) { return T(self) ? T(self)->ExecuteMultimeterDialog() : false; }
void TesterUserCancel(void* self) {
    if (auto* t = T(self)) t->UserCancel();
}
void TesterSetDeviceInfo(void* self, const CDeviceInfo* info) {
    if (auto* t = T(self)) t->SetDeviceInfo(info);
}
bool TesterHasOptionsDialog(void* self, intptr_t a) { return T(self) ? T(self)->HasOptionsDialog(a) : false; }
void TesterExecuteOptionsDialog(void* self, intptr_t a) {
    if (auto* t = T(self)) t->ExecuteOptionsDialog(a);
}
bool TesterHasHelp(void* self, intptr_t a) { return T(self) ? T(self)->HasHelp(a) : false; }
void TesterExecuteHelp(void* self, intptr_t a, intptr_t b) {
    if (auto* t = T(self)) t->ExecuteHelp(a, b);
}
bool TesterIsFunctionAvailable(void* self, WStr function) {
    // A null function text becomes an empty string, so IsFunctionAvailable never receives null.
    return T(self) ? T(self)->IsFunctionAvailable(function ? function : u"") : false;
}
bool TesterExecuteMeasureDialog(void* self, WStr function, void* values, void* results, void* evalItems) {
    auto* t = T(self);
    return t ? t->ExecuteMeasureDialog(function ? function : u"", static_cast<CValues*>(values), static_cast<CResults*>(results),
                                       static_cast<CEvalItems*>(evalItems))
             : false;
}
bool TesterMeasure(void* self, WStr function, intptr_t a, intptr_t b, intptr_t c) {
    return T(self) ? T(self)->Measure(function ? function : u"", a, b, c) : false;
}
bool TesterIsSequenceSupported(void* self, intptr_t a, intptr_t b) {
    return T(self) ? T(self)->IsSequenceSupported(a, b) : false;
}
bool TesterMeasureSequence(void* self, intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e) {
    return T(self) ? T(self)->MeasureSequence(a, b, c, d, e) : false;
}
void TesterOnOpen(void* self, intptr_t a) {
    if (auto* t = T(self)) t->OnOpen(a);
}
void TesterOnClose(void* self, intptr_t a) {
    if (auto* t = T(self)) t->OnClose(a);
}
void TesterOnBegin(void* self) {
    if (auto* t = T(self)) t->OnBegin();
}
void TesterOnEnd(void* self) {
    if (auto* t = T(self)) t->OnEnd();
}
void TesterOnStart(void* self) {
    if (auto* t = T(self)) t->OnStart();
}
void TesterOnStop(void* self) {
    if (auto* t = T(self)) t->OnStop();
}
void TesterOnLimitError(void* self) {
    if (auto* t = T(self)) t->OnLimitError();
}
// The host's "Complete" carries no value and counts as value 1; for a safety tester this switches
// the power on.
void TesterComplete(void* self) {
    if (auto* t = T(self)) t->Complete(1);
}
void TesterComplete2(void* self, int32_t value) {
    if (auto* t = T(self)) t->Complete(value);
}

// "ASafetyTester"
bool SafetyIsPowerOnOffAvailable(void* self) { return S(self) ? S(self)->IsPowerOnOffAvailable() : false; }
bool SafetyIsPowerOn(void* self) { return S(self) ? S(self)->IsPowerOn() : false; }
bool SafetyPower(void* self, bool on) { return S(self) ? S(self)->Power(on) : false; }
bool SafetyIsPESearchAvailable(void* self) { return S(self) ? S(self)->IsPESearchAvailable() : false; }
bool SafetyExecutePESearch(void* self) { return S(self) ? S(self)->ExecutePESearch() : false; }

}  // namespace

// Each name string is the key the host looks up, so renaming one breaks the host's call to it.
void RegisterADeviceFunctions() {
    const char* c = "ADevice";
    KW::RegisterExport(&DeviceDelObject, c, "DelObject");
    KW::RegisterExport(&DeviceGetCaption, c, "GetCaption");
    KW::RegisterExport(&DeviceGetVersionText, c, "GetVersionText");
    KW::RegisterExport(&DeviceGetPortName, c, "GetPortName");
}

// These registrations reuse the ADevice thunks for DelObject, GetCaption, GetVersionText and
// GetPortName, since D works for any device, and add the tester operations under the "ATester"
// class name.
void RegisterATesterFunctions() {
    const char* c = "ATester";
    KW::RegisterExport(&DeviceDelObject, c, "DelObject");
    KW::RegisterExport(&DeviceGetCaption, c, "GetCaption");
    KW::RegisterExport(&DeviceGetVersionText, c, "GetVersionText");
    KW::RegisterExport(&TesterGetLineName, c, "GetLineName");
    KW::RegisterExport(&DeviceGetPortName, c, "GetPortName");
    KW::RegisterExport(&TesterGetTesterInfo, c, "GetTesterInfo");
    KW::RegisterExport(&TesterSetPCMode, c, "SetPCMode");
    KW::RegisterExport(&TesterExecuteMultimeterDialog, c, "ExecuteMultimeterDialog");
    KW::RegisterExport(&TesterUserCancel, c, "UserCancel");
    KW::RegisterExport(&TesterSetDeviceInfo, c, "SetDeviceInfo");
    KW::RegisterExport(&TesterHasOptionsDialog, c, "HasOptionsDialog");
    KW::RegisterExport(&TesterExecuteOptionsDialog, c, "ExecuteOptionsDialog");
    KW::RegisterExport(&TesterHasHelp, c, "HasHelp");
    KW::RegisterExport(&TesterExecuteHelp, c, "ExecuteHelp");
    KW::RegisterExport(&TesterIsFunctionAvailable, c, "IsFunctionAvailable");
    KW::RegisterExport(&TesterExecuteMeasureDialog, c, "ExecuteMeasureDialog");
    KW::RegisterExport(&TesterMeasure, c, "Measure");
    KW::RegisterExport(&TesterIsSequenceSupported, c, "IsSequenceSupported");
    KW::RegisterExport(&TesterMeasureSequence, c, "MeasureSequence");
    KW::RegisterExport(&TesterOnOpen, c, "OnOpen");
    KW::RegisterExport(&TesterOnClose, c, "OnClose");
    KW::RegisterExport(&TesterOnBegin, c, "OnBegin");
    KW::RegisterExport(&TesterOnEnd, c, "OnEnd");
    KW::RegisterExport(&TesterOnStart, c, "OnStart");
    KW::RegisterExport(&TesterOnStop, c, "OnStop");
    KW::RegisterExport(&TesterOnLimitError, c, "OnLimitError");
    KW::RegisterExport(&TesterComplete, c, "Complete");
    KW::RegisterExport(&TesterComplete2, c, "Complete2");
}

// Only the five power and PE-search operations are registered under "ASafetyTester". Each thunk
// answers false unless the object is an ASafetyTester.
void RegisterASafetyTesterFunctions() {
    const char* c = "ASafetyTester";
    KW::RegisterExport(&SafetyIsPowerOnOffAvailable, c, "IsPowerOnOffAvailable");
    KW::RegisterExport(&SafetyIsPowerOn, c, "IsPowerOn");
    KW::RegisterExport(&SafetyPower, c, "Power");
    KW::RegisterExport(&SafetyIsPESearchAvailable, c, "IsPESearchAvailable");
    KW::RegisterExport(&SafetyExecutePESearch, c, "ExecutePESearch");
}

}  // namespace AW
