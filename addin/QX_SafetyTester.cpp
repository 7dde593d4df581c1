// The safety-tester unit: the tester class that the host creates through the
// class registry.
#include "QX_STester.h"

#include "AW_HostServices.h"
#include "AW_Lists.h"
#include "AW_RegisteredClasses.h"
#include "AW_RoKey.h"
#include "ClassNumbers.h"
#include "QX_Driver.h"
#include "QX_IniFile.h"
#include "QX_Quavistar480_RCD_OXL_i18n.h"
#include "QX_UnitEntry.h"
#include "TVRX_AwCDatabase.h"
#include "TVRX_Classes.h"
#include "schema/QX_Quavistar480_RCD_OXL_TesterDbSchema.h"
#include "text/utf.h"
#include "ui/vcl.h"

namespace QX_Quavistar480_RCD_OXL {
namespace {

// The tester's factory: the host creates testers through the registry.
void* TesterFactory(int32_t link) { return static_cast<void*>(static_cast<AW::ADevice*>(new CSTester(link))); }

// The unit's statics: its copy of the tester database's names and the
// tester factory's registration (once for the library's life).
constinit CTesterDbSchemaUnit unitNames;
// Set by the first InitUnit and never cleared, so a later initialise of the unit does not register
// the factory a second time; FreeUnit leaves the registration in place.
constinit bool testerFactoryRegistered = false;

void InitUnit() {
    unitNames.Init();
    if (!testerFactoryRegistered) {
        AW::RegisterClass(CSTester::kTypeName, &TesterFactory);
        testerFactoryRegistered = true;
    }
}

void FreeUnit() { unitNames.Free(); }

// A failure of a host step, as the host's caller sees it: its own message,
// followed by the host's last error text when the host has one.
[[noreturn]] void RaiseWithHostError(const std::u16string& own) {
    // A null host text counts as none. Example: own "Open failed" and host "Disk full" give "Open
    // failed\nDisk full"; a host text equal to the own one is not repeated, and an empty own
    // message yields the host text alone.
    const char16_t* hostText = AW::CAddIn::GetLastErrorMessage();
    std::u16string host = hostText ? hostText : u"";
    std::u16string message = own;
    if (!host.empty() && host != own) message += (message.empty() ? u"" : u"\n") + host;
    throw vcl::Exception(message);
}

// Runs a step whose failures the host's last error explains.
template <class Fn>
auto WithHostError(Fn&& step) -> decltype(step()) {
    // Returns the step's own result, void steps included. vcl and standard exceptions are raised
    // again with the host's last error appended. A script failure is caught first, so it passes
    // through unchanged even if it is also a vcl exception, and any other exception type is not
    // caught.
    try {
        return step();
    } catch (const ui::EScriptFailure&) {
        throw;
    } catch (const vcl::Exception& e) {
        RaiseWithHostError(e.Message());
    } catch (const std::exception& e) {
        RaiseWithHostError(plat::ToUtf16(e.what()));
    }
}

}  // namespace

CSTester::CSTester(int32_t link) : AW::ASafetyTester(link, AW::lmNew) {}
CSTester::~CSTester() = default;

// The caption is the second tester text with " (SM)" appended.
std::u16string CSTester::GetCaption() { return TesterInfo().Texts[1] + u" (SM)"; }

// Text 54 labels the third tester text; two blanks follow, then text 55 labels the fourth.
std::u16string CSTester::GetVersionText() {
    const AW::CTesterInfo& info = TesterInfo();
    return getText(54) + u": " + info.Texts[2] + u"  " + getText(55) + u": " + info.Texts[3];
}

std::u16string CSTester::GetPortName() { return driver_ ? plat::ToUtf16(driver_->getPortName()) : u""; }

// Copies only the first three tester texts and answers true even when info is null.
bool CSTester::GetTesterInfo(AW::CTesterInfo* info) {
    if (info) {
        const AW::CTesterInfo& mine = TesterInfo();
        for (int i = 0; i < 3; ++i) info->Texts[i] = mine.Texts[i];
    }
    return true;
}

bool CSTester::SetPCMode(bool on) { return driver_ ? driver_->setPCMode(on) : false; }

// The driver's multimeter flag is on only while the dialog runs: it is cleared both when the
// dialog returns and when it raises.
bool CSTester::ExecuteMultimeterDialog() {
    if (driver_) driver_->SetMultimeter(true);
    bool answer = false;
    try {
        answer = AW::ATester::ExecuteMultimeterDialog();
    } catch (...) {
        if (driver_) driver_->SetMultimeter(false);
        throw;
    }
    if (driver_) driver_->SetMultimeter(false);
    return answer;
}

// A null info is ignored. Otherwise the copy kept here is what DeviceInfo answers, and an attached
// driver gets the same copy.
void CSTester::SetDeviceInfo(const AW::CDeviceInfo* info) {
    if (!info) return;
    deviceInfo_ = *info;
    if (driver_) driver_->SetDeviceInfo(deviceInfo_);
}

bool CSTester::IsFunctionAvailable(const std::u16string& function) {
    return driver_ ? driver_->isFunctionAvailable(function) : false;
}

bool CSTester::Measure(const std::u16string& function, intptr_t, intptr_t, intptr_t) {
    CIniFile settings;
    AW::CFuncElecSafety value;
    GetFuncInfo(function, &value);
    // A function that the host's own lookup leaves unnamed, or names "0", is described from the
    // host's database instead.
    if (value.Name.empty() || value.Name == u"0") value = LoadFunctionDescription(function);
    // The supported tester measures nothing live.
    return false;
}

AW::CFuncElecSafety CSTester::LoadFunctionDescription(const std::u16string& functionKey) {
    namespace func = classtable::AwCFuncElecSafety;
    AW::CFuncElecSafety value;
    // Database failures are raised with the host's last error appended. A missing record, or one
    // with FUNC_ID 0, leaves every field of the default description.
    WithHostError([&] {
        TVRX::AwCDatabase database;
        auto* record = dynamic_cast<TVRX::AwCFuncElecSafety*>(
            database.LoadRecord(func::kClass, AW::CRoKey(functionKey), AW::CRoFieldNos(func::FUNC_KEY)));
        if (record && record->GetFUNC_ID() != 0) {
            value.Name = record->GetFUNC_NAME();
            value.FuncId = int32_t(record->GetFUNC_ID());
            value.MeasureNo = record->GetF_M_NO();
            value.Unit = record->GetUNIT();
            value.Description = record->GetDSCR();
            value.Measure = int32_t(record->GetMEASURE());
            value.FaultCond = record->GetFAULT_COND();
            value.CurrentKind = record->GetCURRENT_KIND();
            value.Phase = record->GetPHASE();
            value.LineOn = record->GetLINE_ON();
            value.DoSetup = record->GetDO_SETUP();
            value.AppPart = record->GetAPP_PART();
        }
    });
    return value;
}

// Only an open value of 0 marks the driver opened.
void CSTester::OnOpen(intptr_t value) {
    if (value == 0 && driver_) driver_->SetOpened(true);
}

void CSTester::OnEnd() {
    if (driver_) driver_->SetThirdFlag(false);
}

bool CSTester::RunMeasureCommand(const std::u16string& command) {
    return WithHostError([&] {
        AW::CValues values(0, AW::lmNew);
        AW::CResults results(0, AW::lmNew);
        AW::CEvalItems evalItems(0, AW::lmNew);
        // The values list holds 1.0 then -1.0 when the dialog starts; results and evaluation items
        // start empty.
        values.Add(1.0);
        values.Add(-1.0);
        return ExecuteMeasureDialog(command, &values, &results, &evalItems);
    });
}

// Switching off does nothing and answers false. Switching on wraps the command in PC mode and
// answers the dialog's result.
bool CSTester::Power(bool on) {
    if (!on) return false;
    SetPCMode(true);
    bool answer = RunMeasureCommand(u"GMS4 1001002");
    SetPCMode(false);
    return answer;
}

bool CSTester::ExecutePESearch() {
    SetPCMode(true);
    RunMeasureCommand(u"GMS4 0101000");
    // The answer is that of leaving PC mode, not the dialog's; without a driver it is false.
    return SetPCMode(false);
}

}  // namespace QX_Quavistar480_RCD_OXL

// Exports this unit's initialise and finalise entries, which the library load calls in the units'
// list order.
QX_UNIT_ENTRIES(Qx_quavistar480_rcd_oxl_safetytester, &QX_Quavistar480_RCD_OXL::InitUnit,
                &QX_Quavistar480_RCD_OXL::FreeUnit)
