#include "QX_AddIn.h"

#include <filesystem>

#include "AW_RegisteredClasses.h"
#include "QX_AddInIcon.h"
#include "QX_IniFile.h"
#include "QX_Quavistar480_RCD_OXL_i18n.h"
#include "QX_UnitEntry.h"
#include "schema/QX_Quavistar480_RCD_OXL_TesterDbSchema.h"
#include "text/utf.h"
#include "vcl/exception.h"
#include "version/version.h"

namespace QX_Quavistar480_RCD_OXL {
namespace {

// The version block and the icon of the add-in library, registered under the
// library's file name before the add-in object reads them.
void RegisterVersionBlock() {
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
    RegisterAddInIcon(path);
}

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

// The unit's statics: its copy of the tester database's names, the factory's
// registration (once for the library's life) and the one static add-in
// object, which the handshake hands to the host.
constinit CTesterDbSchemaUnit unitNames;
constinit bool factoryRegistered = false;
constinit GUnitStatic<CAddIn> addInObject;

void InitUnit() {
    unitNames.Init();
    if (!factoryRegistered) {
        AW::RegisterClass(CAddIn::kTypeName, &Factory);
        factoryRegistered = true;
    }
    if (!addInObject.Get()) {
        RegisterVersionBlock();
        // The import and the export reach the add-in object through this.
        RegisterShell(addInObject.Make(0));
    }
}

// Destroying the object closes its log file. The icon goes with the object
// that registered it: the platform's registry must not answer it for a
// library that is about to be unloaded.
void FreeUnit() {
    if (CAddIn* addIn = addInObject.Get()) {
        UnregisterShell(*addIn);
        addInObject.Release();
        UnregisterAddInIcon(AWU::AAddIn::ModulePath());
    }
    unitNames.Free();
}

}  // namespace

CAddIn& TheAddIn() {
    CAddIn* addIn = addInObject.Get();
    if (!addIn) throw vcl::Exception(u"The add-in's unit is not initialised");
    return *addIn;
}

}  // namespace QX_Quavistar480_RCD_OXL

QX_UNIT_ENTRIES(Qx_quavistar480_rcd_oxl_addin, &QX_Quavistar480_RCD_OXL::InitUnit, &QX_Quavistar480_RCD_OXL::FreeUnit)
