#include "QX_AddIn.h"

#include <filesystem>

#include "AW_RegisteredClasses.h"
#include "QX_IniFile.h"
#include "QX_Quavistar480_RCD_OXL_i18n.h"
#include "text/utf.h"
#include "version/version.h"

namespace QX_Quavistar480_RCD_OXL {
namespace {

// The version block of the add-in library, registered under the library's
// file name before the add-in object reads it.
struct VersionUnit {
    VersionUnit() {
        plat::VersionBlock block;
        block.strings = {{"CompanyName", "QX"},
                         {"ProductName", "Quavistar QX480 OXL"},
                         {"FileDescription", "AddIn f\xC3\xBCr den Sicherheitstester QX Quavistar QX480 OXL"},
                         {"FileVersion", "11.107.2405.17"},
                         {"ProductVersion", ""},
                         {"InternalName", "SW-A_QX_Quavistar480_RCD_OXL"},
                         {"OriginalFilename", "AddIn_QX_Quavistar480_RCD_OXL.dll"},
                         {"Dateidatum", "17.05.2024"}};
        std::u16string path = AWU::AAddIn::ModulePath();
        size_t slash = path.find_last_of(u"/\\");
        plat::RegisterVersionBlock(slash == std::u16string::npos ? path : path.substr(slash + 1), block);
    }
} versionUnit;

}  // namespace

CAddIn::CAddIn(int32_t) : AWU::AAddIn(AWU::AAddIn::ModulePath()) {}

CAddIn::~CAddIn() = default;

std::u16string CAddIn::GetAddInName() { return kName; }

std::u16string CAddIn::GetWorkingDatabaseFileName() {
    std::u16string dat = GetDatFileName();
    size_t slash = dat.find_last_of(u"/\\");
    std::u16string folder = slash == std::u16string::npos ? std::u16string() : dat.substr(0, slash + 1);
    return folder + u"QX_Quavistar480_RCD_OXL_DB.DB";
}

int32_t CAddIn::DoCommandLine(const std::u16string&) { return 0; }

void CAddIn::ExecuteOptionsDialog() { cmdReceiver_.OnCommand(CCmdReceiver::kCmdOptions); }

int32_t CAddIn::OnReceiveFrom(intptr_t, const std::u16string& command, intptr_t) {
    if (command == u"Options") {
        cmdReceiver_.OnCommand(CCmdReceiver::kCmdOptions);
        return 1;
    }
    if (command == u"Import") {
        cmdReceiver_.OnCommand(CCmdReceiver::kCmdImport);
        return 1;
    }
    return 0;
}

void CAddIn::DoInit() {
    // 1. The text-id file lies in the add-in's folder; a missing file is
    //    reported by the text service and initialisation goes on. The path
    //    is completed once.
    if (AddInTexts().FileName() == gTextFileName) AddInTexts().PrependPath(AW::CAddIn::GetAddInPath(), true);
    // 2. Menus.
    cmdReceiver_.CreateMenus();
    // 3.-5. The log file, when the settings want one.
    CIniFile settings;
    if (settings.LoggingActive()) OpenLogStream();
}

void CAddIn::BeforeDelete() {
    cmdReceiver_.ReleaseMenus();
    // The text file's path belongs to this host's add-in folder: the next
    // initialisation completes it again (the library may stay loaded).
    AddInTexts().SetFileName(gTextFileName);
}

void CAddIn::GetSupportFiles(std::vector<std::u16string>& files) { files.push_back(GetWorkingDatabaseFileName()); }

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
    // The import and the export reach the add-in object through this.
    static const bool registered = (RegisterShell(addIn), true);
    (void)registered;
    return addIn;
}

namespace {
CAddIn& constructed = TheAddIn();
}

}  // namespace QX_Quavistar480_RCD_OXL
