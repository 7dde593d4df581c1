/*
 * Carries out one import or export run. importData checks the database provider, then shows the
 * options dialog limited to the run's page, then calls the run installed through SetImportRun or
 * SetExportRun; without one it calls a fresh importer or exporter. exportData does the same
 * without the provider check. Each failure is sorted by a fragment of its message into a numbered
 * text, a warning with the raw message, or the runtime installer offer. The installed runs sit in
 * one mutex-guarded static record shared by all drivers.
 */
#include "QX_Driver.h"

#include <cmath>
#include <memory>
#include <mutex>

#include "BTL_AFC_AAuto_FormCreator.h"
#include "BTL_DateTimeUtilities.h"
#include "BTL_ProgressDLG.h"
#include "QX_AddIn.h"
#include "QX_AddInOptions.h"
#include "QX_Quavistar480_RCD_OXL_i18n.h"
#include "QX_UnitEntry.h"
#include "UTL_Assert.h"
#include "export/QX_Quavistar480_RCD_OXL_DataExporter.h"
#include "import/QX_Quavistar480_RCD_OXL_DataImporter.h"
#include "comreg/comreg.h"
#include "dataset/dataset.h"
#include "AWU_SystemInfo.h"
#include "text/utf.h"
#include "WIN_Error.h"
#include "WIN_Wrappers.h"
#include "ui/vcl.h"
#include "vcl/exception.h"

namespace QX_Quavistar480_RCD_OXL {
namespace {

// The mutex guards both runs; readers copy a run out under it, so a run installed while another
// executes leaves the executing copy untouched.
struct Seams {
    std::mutex lock;
    CDriver::Run importRun;
    CDriver::Run exportRun;
};

// A function-local static, so the record is built on first use, whatever order the units
// initialise in.
Seams& S() {
    static Seams s;
    return s;
}

// A case-sensitive substring test; the failure mapping below depends on these exact message
// fragments.
bool Contains(const std::u16string& text, const char16_t* part) { return text.find(part) != std::u16string::npos; }

void Show(const std::u16string& text, vcl::TMsgDlgType type) { vcl::MessageDlg(text, type, vcl::mbOK, 0); }
void Information(const std::u16string& text) { Show(text, vcl::TMsgDlgType::mtInformation); }
void Warning(const std::u16string& text) { Show(text, vcl::TMsgDlgType::mtWarning); }

// True only for the Yes button; any other result counts as No.
bool AskYes(const std::u16string& text) {
    return vcl::MessageDlg(text, vcl::TMsgDlgType::mtConfirmation, vcl::mbYesNo, 0) == vcl::mrYes;
}

// Runs one installer and waits until it ends. An installer that cannot be
// started is passed over without a word: the offer goes on as if it had run.
void RunInstaller(const std::vector<std::u16string>& argv) {
    // Only WIN::XLastError is swallowed; any other exception reaches the caller.
    try {
        WIN::ExecuteAndWait(argv);
    } catch (const WIN::XLastError&) {
    }
}

}  // namespace

namespace {

// The unit's statics: its copy of the tester database's names and the
// tester information, built with empty texts and zero numbers; nothing
// writes it.
constinit CTesterDbSchemaUnit unitNames;
constinit GUnitStatic<AW::CTesterInfo> testerInfo;

// FreeUnit undoes these two steps in reverse order.
void InitUnit() {
    unitNames.Init();
    testerInfo.Make();
}

void FreeUnit() {
    testerInfo.Release();
    unitNames.Free();
}

}  // namespace

// A null from Get becomes a vcl::Exception, so callers never get a reference to nothing.
const AW::CTesterInfo& TesterInfo() {
    const AW::CTesterInfo* info = testerInfo.Get();
    if (!info) throw vcl::Exception(u"The driver's unit is not initialised");
    return *info;
}

CDriver::CDriver() = default;
CDriver::~CDriver() = default;

// Applies to the next importData of any driver; an empty Run brings back the built-in importer,
// because importData tests the run for emptiness.
void CDriver::SetImportRun(Run run) {
    std::lock_guard<std::mutex> g(S().lock);
    S().importRun = std::move(run);
}

void CDriver::SetExportRun(Run run) {
    std::lock_guard<std::mutex> g(S().lock);
    S().exportRun = std::move(run);
}

void CDriver::checkSqlCeProvider() { CheckSqlCeProvider(); }

// The file name is appended directly to what GetDataFolder(true) returns; with x64 true the third
// element ends in SSCERuntime_x64-DEU.msi.
std::vector<std::u16string> CDriver::InstallerCommand(bool x64) {
    return {u"msiexec", u"/package",
            TheAddIn().GetDataFolder(true) + (x64 ? u"SSCERuntime_x64-DEU.msi" : u"SSCERuntime_x86-DEU.msi")};
}

void CDriver::installSqlCeRuntime() {
    const std::vector<std::u16string> cmd32 = InstallerCommand(false);
    const std::vector<std::u16string> cmd64 = InstallerCommand(true);
    // A bus width other than x64 or x32 asks nothing and installs nothing.
    const std::u16string width = CSystemInfo().GetBusWidth();
    if (width == u"x64") {
        // Both questions are asked; the 64-bit runtime is installed only
        // after the 32-bit one, when both were answered Yes.
        const bool first = AskYes(getTextWithTestDevice(294) + getText(295));
        if (first) RunInstaller(cmd32);
        if (AskYes(getText(296)) && first) RunInstaller(cmd64);
    } else if (width == u"x32") {
        // On 32-bit only the first question is shown, without text 295.
        if (AskYes(getTextWithTestDevice(294))) RunInstaller(cmd32);
    }
}

bool CDriver::showAddInOptions(int mode) {
    BTL::GAuto_FormPtr<TDLG_AddIn_Options> optionsDlg;
    TDLG_AddIn_Options* dlg = optionsDlg.GetForm();
    if (!dlg) {
        UTL::Assert("Func:CDriver::showAddInOptions(), Err: optionsDlg is NULL", "QX_Quavistar480_RCD_OXL_Driver",
                    241);
        return false;
    }
    // Mode 1 leaves only the import page visible and mode 2 only the export page, the other tab
    // hidden and disabled; any other mode keeps both pages as built.
    if (mode == 1) {
        dlg->fPageControl->SetActivePage(dlg->fTabSheet_Import);
        dlg->fTabSheet_Export->TabVisible = false;
        dlg->fTabSheet_Export->SetEnabled(false);
    } else if (mode == 2) {
        dlg->fPageControl->SetActivePage(dlg->fTabSheet_Export);
        dlg->fTabSheet_Import->TabVisible = false;
        dlg->fTabSheet_Import->SetEnabled(false);
    }
    return dlg->Execute();
}

double CDriver::calcNextTestDate(int16_t months, double date) { return CalcNextTestDate(months, date); }

// Returns an empty string while port_ is null.
std::string CDriver::getPortName() const { return port_ ? *port_ : std::string(); }

// The name is converted to UTF-8 for the lookup, and only its presence counts; the mapped
// E_Measure is not read.
bool CDriver::isFunctionAvailable(const std::u16string& functionName) const {
    return functions_.count(plat::ToUtf8(functionName)) != 0;
}

bool CDriver::setPCMode(bool) {
    // The supported tester exchanges files only: there is no PC mode to
    // switch; the progress window stands for the tester's answer time.
    TDLG_PROGRESSBAR* dialog = progress_.GetForm();
    // Every path finishes the dialog; a cancel code is rethrown to the caller, while other
    // progress codes and vcl failures end here with false.
    try {
        dialog->Start();
        dialog->Step();
        dialog->Step();
        ui::Sleep(200);
        dialog->Finish();
    } catch (const vcl::Exception& e) {
        dialog->Finish();
        Warning(e.Message());
    } catch (EProgressException code) {
        dialog->Finish();
        if (code == epeCancelled) throw;
    }
    return false;
}

// The provider check comes before the dialog, so a missing runtime reaches the vcl::Exception
// clause below, which offers the installer, before any options appear.
bool CDriver::importData() {
    try {
        checkSqlCeProvider();
        if (!showAddInOptions(1)) return false;
        // Copied under the lock and called outside it, so a run may call SetImportRun itself
        // without blocking on the mutex.
        Run run;
        {
            std::lock_guard<std::mutex> g(S().lock);
            run = S().importRun;
        }
        if (!run) {
            CDataImporter importer(this);
            return importer.Execute();
        }
        return run(*this);
    } catch (const EProgressException& e) {
        // A progress code other than epeCancelled ends silently with false.
        if (e == epeCancelled) Information(getText(259));
    } catch (const vcl::EDatabaseError& e) {
        if (Contains(e.Message(), u"the field was not found"))
            Information(getText(264));
        else
            Information(getText(273) + e.Message());
    } catch (const ui::EScriptFailure&) {
        throw;  // the scripted user's failure belongs to the test, not to the user
    } catch (const vcl::Exception& e) {
        const std::u16string& m = e.Message();
        // The fragments are tested in this order, and a message gets the first branch it matches;
        // for example "sqlceoledb35.dll is not registered" leads to the installer offer, not to a
        // message.
        if (Contains(m, u"Result table is empty"))
            Information(getText(266));
        else if (Contains(m, u"sqlceoledb35.dll not found"))
            Warning(getText(269) + TheAddIn().GetDocsFolder(true) + u"DLL");
        else if (Contains(m, u"sqlceoledb35.dll is not registered"))
            installSqlCeRuntime();
        else if (Contains(m, u"incompatible"))
            Information(getText(264));
        else
            Warning(m);
    } catch (const std::exception& e) {
        // Standard exceptions show their what() text converted to UTF-16.
        Warning(plat::ToUtf16(e.what()));
    } catch (...) {
        Warning(u"Der Import wurde durch einen unbekannten Fehler abgebrochen.");
    }
    return false;
}

// The provider is not checked here; a missing runtime shows up only when the export run raises the
// "not registered" message.
bool CDriver::exportData() {
    bool answer = false;
    try {
        if (!showAddInOptions(2)) return false;
        Run run;
        {
            std::lock_guard<std::mutex> g(S().lock);
            run = S().exportRun;
        }
        if (!run) {
            CDataExporter exporter(this);
            answer = exporter.Execute();
        } else {
            answer = run(*this);
        }
        return answer;
    } catch (const vcl::EDatabaseError& e) {
        // Either fragment yields text 264; any other database failure is shown as its raw message.
        if (Contains(e.Message(), u"the field was not found") || Contains(e.Message(), u"incompatible")) {
            Warning(getText(264));
            return false;
        }
        if (!answer) Warning(e.Message());
        return answer;
    } catch (const vcl::Exception& e) {
        // The export run passes its failures on as plain failures with their
        // message: a file that is no tester file reads as text 264, as it
        // does in the import.
        const std::u16string& m = e.Message();
        if (Contains(m, u"sqlceoledb35.dll is not registered"))
            installSqlCeRuntime();
        else if (Contains(m, u"the field was not found") || Contains(m, u"incompatible"))
            Warning(getText(264));
        else
            Warning(m);
        return false;
    }
}

}  // namespace QX_Quavistar480_RCD_OXL

// Hands InitUnit and FreeUnit to the unit-entry macro under this unit's name; TesterInfo throws
// until InitUnit has run.
QX_UNIT_ENTRIES(Qx_quavistar480_rcd_oxl_driver, &QX_Quavistar480_RCD_OXL::InitUnit,
                &QX_Quavistar480_RCD_OXL::FreeUnit)
