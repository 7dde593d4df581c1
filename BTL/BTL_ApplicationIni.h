// The host installation's application settings ("Application.ini" in the
// product folder, section "Application"), read once per process; the library
// never writes it.
#pragma once

#include <cstdint>
#include <string>

namespace BTL {

class CApplicationIni {
public:
    // Reads the whole file (a missing file gives every default).
    CApplicationIni();

    std::u16string KernelName;
    int32_t VendorNo = 0;
    std::u16string Vendor, VendorEx, VendorURL;
    int32_t AppVersion = 0;
    int32_t AppNo = 0;
    std::u16string AppName, AppName_VerNo, AppFileName, AppAttributes;
    int32_t MainFormOnTaskBar = -1;
    std::u16string Title, HelpFile;
    std::u16string IB_ErrorHelpFile = u"IB_Error.chm";
    std::u16string IconFile, DefaultDBFile, UserDataPath;
    int32_t UserDataLocation = 0;  // written in hexadecimal
    std::u16string UserDataSubPath;
    std::u16string HomePageURL, NewsURL, ForumURL, SupportURL;
    std::u16string Extra, ExtraURL, AutoURL, ChangeInfoURL;
    std::u16string RemoteControlExe = u"RemoteSupport.exe";
    std::u16string RemoteControlCaption = u"Fernwartung";
    std::u16string ExternalAppInstallPath, ExternalAppExe, ExternalAppParams, ExternalAppCaption;

    static std::u16string FileName();  // product folder + "Application.ini"
};

const CApplicationIni& GetApplicationIni();
void ResetApplicationIni();

}  // namespace BTL
