// The add-in's side of the import dialog: texts, settings, folders and the
// host's task kinds.
#include "import/QX_Quavistar480_RCD_OXL_DataImporterShared.h"

namespace QX_Quavistar480_RCD_OXL {

using namespace importer;

// ---- the add-in's environment of the import dialog ---------------------------

CAddInImportEnvironment::CAddInImportEnvironment() = default;
// The settings object is made on first use and made again after SaveSettings has released it, so
// each read or write below goes through a live object.
CAddInImportEnvironment::~CAddInImportEnvironment() = default;

std::u16string CAddInImportEnvironment::getText(int number) { return QX_Quavistar480_RCD_OXL::getText(number); }
std::u16string CAddInImportEnvironment::GetTitle() { return ShellAddIn().GetTitle(); }
std::u16string CAddInImportEnvironment::GetVersionText() { return ShellAddIn().GetVersionText(); }
std::filesystem::path CAddInImportEnvironment::GetHelpFileName() {
    return std::filesystem::path(plat::ToUtf8(ShellAddIn().GetHelpFileName()));
}
intptr_t CAddInImportEnvironment::GetAddInIcon() { return ShellAddIn().GetAddInIcon(); }

std::filesystem::path CAddInImportEnvironment::GetTempFolder() {
    return std::filesystem::path(plat::ToUtf8(BTL::GetTempFolder()));
}

CIniFile& CAddInImportEnvironment::Settings() {
    if (!mSettings) mSettings = std::make_unique<CIniFile>();
    return *mSettings;
}
// The dialog's last file path is read from and written to the settings' LastExportFilePath value.
std::u16string CAddInImportEnvironment::ReadLastFilePath() { return Settings().LastExportFilePath(); }
void CAddInImportEnvironment::WriteLastFilePath(const std::u16string& path) { Settings().SetLastExportFilePath(path); }
bool CAddInImportEnvironment::ReadDontUseTaskKinds() { return Settings().DontUseTaskKinds(); }
void CAddInImportEnvironment::WriteDontUseTaskKinds(bool value) { Settings().SetDontUseTaskKinds(value); }
std::u16string CAddInImportEnvironment::ReadLastTaskKind() { return Settings().LastTaskKind(); }
void CAddInImportEnvironment::WriteLastTaskKind(const std::u16string& value) { Settings().SetLastTaskKind(value); }
// Releasing the settings object writes the file when a value changed; the
// next use reads it anew.
void CAddInImportEnvironment::SaveSettings() { mSettings.reset(); }
bool CAddInImportEnvironment::HostHasTaskKinds() { return CIniFile::UsesTaskKinds(); }

std::vector<CHostTaskKind> CAddInImportEnvironment::HostTaskKinds() {
    std::vector<CHostTaskKind> kinds;
    // The task kinds come through a database object of their own (opened with 0), not through the
    // importer's, and are listed in the cursor's order; records that are not task kinds are
    // skipped, and a host without any gives an empty list.
    TVRX::AwCDatabase database(0);
    AW::CRoCursor cursor(database, kTaskKind);
    cursor.Open1(0, false);
    while (!cursor.isEof()) {
        if (auto* kind = dynamic_cast<TVRX::AwATaskKind*>(cursor.getCurRecord()))
            kinds.push_back(CHostTaskKind{kind->GetK_ID(), kind->GetF_DSGN()});
        cursor.Next();
    }
    cursor.Close();
    return kinds;
}

// A null error text from the host becomes an empty string, so callers need not test for null.
std::u16string CAddInImportEnvironment::GetLastErrorMessage() {
    const char16_t* text = AW::CAddIn::GetLastErrorMessage();
    return text ? std::u16string(text) : std::u16string();
}

}  // namespace QX_Quavistar480_RCD_OXL
