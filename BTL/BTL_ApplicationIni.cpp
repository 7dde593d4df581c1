/*
 * Loads the settings of section "Application" of Application.ini in the product folder into the
 * fields of CApplicationIni. GetApplicationIni creates a single instance on its first call and
 * returns it from then on. ResetApplicationIni drops that instance, so the next GetApplicationIni
 * reads the file again.
 */
#include "BTL_ApplicationIni.h"

#include <memory>

#include "BTL_IniFile.h"
#include "BTL_Paths.h"
#include "WIN_IniFileW.h"

namespace BTL {

std::u16string CApplicationIni::FileName() { return GetProductFolder() + u"Application.ini"; }

CApplicationIni::CApplicationIni() {
    CWIN_IniFile ini(FileName(), u"Application");
    // Text keys overwrite the field, so a missing key leaves it empty; textDef keeps the field's
    // default unless the file gives a non-empty value, e.g. a missing RemoteControlExe stays
    // "RemoteSupport.exe".
    auto text = [&](const char* key, std::u16string& member) {
        member = ini.ReadString(key, "");
        if (member.empty()) return;
    };
    auto textDef = [&](const char* key, std::u16string& member) {
        std::u16string value = ini.ReadString(key, "");
        if (!value.empty()) member = value;
    };
    // The field's current value serves as the default, so a missing MainFormOnTaskBar stays -1.
    auto number = [&](const char* key, int32_t& member) { member = ini.ReadInteger(key, member); };

    text("KernelName", KernelName);
    number("VendorNo", VendorNo);
    text("Vendor", Vendor);
    text("VendorEx", VendorEx);
    text("VendorURL", VendorURL);
    number("AppVersion", AppVersion);
    number("AppNo", AppNo);
    text("AppName", AppName);
    text("AppName_VerNo", AppName_VerNo);
    text("AppFileName", AppFileName);
    text("AppAttributes", AppAttributes);
    number("MainFormOnTaskBar", MainFormOnTaskBar);
    text("Title", Title);
    text("HelpFile", HelpFile);
    textDef("IB_ErrorHelpFile", IB_ErrorHelpFile);
    text("IconFile", IconFile);
    text("DefaultDBFile", DefaultDBFile);
    text("UserDataPath", UserDataPath);
    UserDataLocation = ini.ReadHexInteger("UserDataLocation", 0);
    text("UserDataSubPath", UserDataSubPath);
    text("HomePageURL", HomePageURL);
    text("NewsURL", NewsURL);
    text("ForumURL", ForumURL);
    text("SupportURL", SupportURL);
    text("Extra", Extra);
    text("ExtraURL", ExtraURL);
    text("AutoURL", AutoURL);
    text("ChangeInfoURL", ChangeInfoURL);
    textDef("RemoteControlExe", RemoteControlExe);
    textDef("RemoteControlCaption", RemoteControlCaption);
    text("ExternalAppInstallPath", ExternalAppInstallPath);
    text("ExternalAppExe", ExternalAppExe);
    text("ExternalAppParams", ExternalAppParams);
    text("ExternalAppCaption", ExternalAppCaption);
    // Without its own install path, the folder of the executable is used, separator included:
    // "C:\Tools\run.exe" gives "C:\Tools\"; a bare file name leaves it empty.
    if (ExternalAppInstallPath.empty() && !ExternalAppExe.empty()) {
        size_t cut = ExternalAppExe.find_last_of(u"/\\");
        if (cut != std::u16string::npos) ExternalAppInstallPath = ExternalAppExe.substr(0, cut + 1);
    }
}

namespace {
std::unique_ptr<CApplicationIni>& Instance() {
    static std::unique_ptr<CApplicationIni> instance;
    return instance;
}
}  // namespace

const CApplicationIni& GetApplicationIni() {
    if (!Instance()) Instance() = std::make_unique<CApplicationIni>();
    return *Instance();
}

void ResetApplicationIni() { Instance().reset(); }

}  // namespace BTL
