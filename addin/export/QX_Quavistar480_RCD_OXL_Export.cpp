#include "export/QX_Quavistar480_RCD_OXL_Export.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <vector>

#include "AW_AddIn.h"
#include "AW_HostServices.h"
#include "BTL_AFC_AAuto_FormCreator.h"
#include "BTL_Paths.h"
#include "TVRX_AwCDatabase.h"
#include "files/files.h"
#include "export/QX_Quavistar480_RCD_OXL_ExportProgress.h"
#include "QX_Quavistar480_RCD_OXL_i18n.h"
#include "QX_Shell.h"
#include "QX_UnitEntry.h"
#include "text/utf.h"

namespace QX_Quavistar480_RCD_OXL {

TDLG_Export* DLG_Export = nullptr;

namespace {

// The unit's statics: its names and its form creator, which registers the
// form class with the host; the export run uses a scoped pointer of its own.
constinit GFormUnit<TDLG_Export> unit(&DLG_Export);
void InitUnit() { unit.Init(); }
void FreeUnit() { unit.Free(); }

std::filesystem::path ToPath(const std::u16string& text) { return std::filesystem::path(plat::ToUtf8(text)); }

bool Exists(const std::u16string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(ToPath(path), ec);
}

// The host's database and the add-in's own files: an export never writes
// into them, whatever name they are chosen under.
std::vector<CProtectedFile> ProtectedFiles() {
    const std::u16string data = ShellAddIn().GetDataFolder(true);
    const std::u16string temp = BTL::GetTempFolder();
    const std::u16string fixed = plat::ToUtf16(kFixedProceduresFile);
    std::vector<CProtectedFile> files{
        {ToPath(data + fixed), u"die Datei der festen Prüfabläufe"},
        {ToPath(temp + fixed), u"die Arbeitskopie der festen Prüfabläufe"},
        // The import's working copy of a tester file.
        {ToPath(temp + u"QX_Quavistar480_RCD_OXL_DB.DB"), u"die Arbeitskopie des Imports"},
        {ToPath(Shell().GetWorkingDatabaseFileName()), u"die Arbeitsdatenbank des Add-ins"},
    };
    try {
        TVRX::AwCDatabase host(0);
        files.push_back({ToPath(host.GetPath()), u"die Datenbank des Hostprogramms"});
    } catch (...) {
        // No host database to keep: nothing to add.
    }
    return files;
}

void GiveUp() { vcl::MessageDlg(getText(275), vcl::TMsgDlgType::mtWarning, vcl::mbOK, 0); }

// A chosen name without ".DB" or ".db" under which no tester file can stand:
// it ends in a separator, or something that is no regular file is there (a
// folder, a device, a pipe, a socket, a loop of symbolic links). The ".DB"
// rule would make a file beside it that nobody chose (a folder's name +
// ".DB", "/dev/null.DB"); a name with the extension goes to the writer,
// which takes only a regular file's place.
bool NamesNoFile(const std::u16string& path) {
    if (path.empty() || path.back() == u'/' || path.back() == u'\\') return true;
    std::error_code ec;
    const auto status = std::filesystem::status(ToPath(path), ec);
    if (ec) return ec.value() == ELOOP;
    return std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}

}  // namespace

TDLG_Export::TDLG_Export(vcl::TComponent* owner) : vcl::TForm(owner) {
    SetName(u"DLG_Export");
    SetCaption(u"[" + ShellAddIn().GetTitle() + u"] " + u"Datenexport");
    fSaveDlg_Database = new vcl::TSaveDialog(this);
    fSaveDlg_Database->SetName(u"fSaveDlg_Database");
    fSaveDlg_Database->Filter = u"DB_Database|*.db";
    fOpenDialog_Database = new vcl::TOpenDialog(this);
    fOpenDialog_Database->SetName(u"fOpenDialog_Database");
    fOpenDialog_Database->Filter = u"DB_Database|*.db";
    mIni = std::make_unique<CIniFile>();
    mNewDatabase = mIni->DataExportInNewDb();
}

TDLG_Export::~TDLG_Export() = default;

bool TDLG_Export::chooseFile() {
    return mNewDatabase ? fSaveDlg_Database->Execute() : fOpenDialog_Database->Execute();
}

CTestProcedureList& TDLG_Export::readFixedTestProcedures(CTestProcedureList& procedures) {
    try {
        return QX_Quavistar480_RCD_OXL::readFixedTestProcedures(procedures, ToPath(ShellAddIn().GetDataFolder(true)),
                                                                ToPath(BTL::GetTempFolder()));
    } catch (const vcl::Exception&) {
        throw;
    } catch (...) {
        AW::AAddIn::CheckLastError();
        procedures.clear();
        return procedures;
    }
}

bool TDLG_Export::exportData(CDeviceList devices, CCustomerList customers, TDLG_PROGRESSBAR** progress,
                             CTestProcedureList procedures, CManufacturerMap manufacturers,
                             CDepartmentList departments) {
    mDevices = std::move(devices);
    mCustomers = std::move(customers);
    mProcedures = std::move(procedures);
    mManufacturers = std::move(manufacturers);
    mDepartments = std::move(departments);
    TDLG_PROGRESSBAR* taken = nullptr;
    bool result = false;
    mChosenFile.clear();
    mNameChanged = false;
    mWritten = CWriteOutcome{};
    auto close = [&] {
        vcl::Screen()->SetCursor(vcl::crArrow);
        if (taken) taken->Finish();
    };
    try {
        result = runExport(progress, taken);
    } catch (const vcl::EDatabaseError& e) {
        close();
        const std::u16string& m = e.Message();
        if (m.find(u"Das Feld") != std::u16string::npos && m.find(u"wurde nicht gefunden") != std::u16string::npos)
            throw vcl::EDatabaseError(u"the field was not found");
        throw vcl::EDatabaseError(m);
    } catch (const vcl::Exception& e) {
        close();
        throw vcl::Exception(e.Message());
    } catch (...) {
        // The progress window's cancel signal and anything else: no message
        // of this form, the host's last error when there is one.
        close();
        AW::AAddIn::CheckLastError();
        return false;
    }
    close();
    return result;
}

bool TDLG_Export::runExport(TDLG_PROGRESSBAR** progress, TDLG_PROGRESSBAR*& taken) {
    if (!chooseFile()) {
        GiveUp();
        return false;
    }
    taken = progress ? *progress : nullptr;
    vcl::TOpenDialog* dialog = mNewDatabase ? fSaveDlg_Database : fOpenDialog_Database;
    std::u16string path = dialog->FileName;
    mNameChanged = path.find(u".DB") == std::u16string::npos && path.find(u".db") == std::u16string::npos;
    if (mNameChanged && NamesNoFile(path)) {
        vcl::MessageDlg(u"Das Exportziel " + path +
                            u" ist keine Datei (ein Ordner, ein Gerät, eine Pipe oder eine Schleife symbolischer "
                            u"Verknüpfungen); dorthin wird nicht exportiert.",
                        vcl::TMsgDlgType::mtWarning, vcl::mbOK, 0);
        GiveUp();
        return false;
    }
    if (mNameChanged) path += u".DB";
    std::optional<plat::FileIdentity> replaces;

    // An existing file that the user agrees to replace stays in place until
    // the new one is complete and takes its place; a failed export keeps it.
    if (mNewDatabase) {
        while (Exists(path)) {
            if (vcl::MessageDlg(path + getText(265), vcl::TMsgDlgType::mtWarning, vcl::mbYesNo, 0) == vcl::mrYes) {
                // The file as it is now is the one the user agreed to
                // replace; another one put there meanwhile is not.
                plat::FileIdentity agreed;
                if (plat::IdentityOf(ToPath(path), false, agreed)) replaces = agreed;
                break;
            }
            dialog->FileName.clear();
            if (!dialog->Execute()) {
                GiveUp();
                return false;
            }
            path = dialog->FileName;
            mNameChanged = false;
        }
    } else {
        while (!Exists(path)) {
            if (vcl::MessageDlg(path + u" ist nicht vorhanden!\nMöchten Sie ein andere Datenbank auswählen?",
                                vcl::TMsgDlgType::mtWarning, vcl::mbYesNo, 0) == vcl::mrNo) {
                GiveUp();
                return false;
            }
            dialog->FileName.clear();
            if (!dialog->Execute()) {
                GiveUp();
                return false;
            }
            path = dialog->FileName;
            mNameChanged = false;
        }
    }
    mChosenFile = path;

    if (!taken) throw vcl::Exception(u"Func:TDLG_Export::exportData(), Err: progress is NULL");
    taken->SetupExport();
    taken->Start();
    CProgressBarExportProgress bar(*taken);
    CExportWriteOptions options;
    options.exportLocationAsDepartment = mIni->ExportLocationAsDepartment();
    options.placeholderProcedureName = getText(242);
    CExportData data{std::move(mCustomers), std::move(mDevices), std::move(mDepartments), std::move(mManufacturers)};
    mCustomers.clear();
    mDevices.clear();
    mDepartments.clear();
    mManufacturers.clear();
    CWriteRequest request;
    request.target = ToPath(path);
    request.mode = mNewDatabase ? EExportTarget::NewFile : EExportTarget::ExistingFile;
    request.templateFile = ToPath(ShellAddIn().GetDataFolder(true) + u"TemplateDataBase.db");
    request.replaces = replaces;
    request.protectedFiles = ProtectedFiles();
    mWritten = writeTesterFile(request, std::move(data), options, bar);
    // Only a file that is committed (and, when new, in its place) is reported
    // as written; a failed commit leaves above with its own message.
    taken->Fill();
    taken->Finish();
    vcl::MessageDlg(getText(297), vcl::TMsgDlgType::mtInformation, vcl::mbOK, 0);
    return true;
}

}  // namespace QX_Quavistar480_RCD_OXL

QX_UNIT_ENTRIES(U_qx_quavistar480_rcd_oxl_export, &QX_Quavistar480_RCD_OXL::InitUnit,
                &QX_Quavistar480_RCD_OXL::FreeUnit)
