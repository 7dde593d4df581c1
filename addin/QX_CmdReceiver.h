// The add-in's entries in the host's menus 2 and 5 and the commands they
// send: 200 refresh of the submenus, 201 info, 202 manual, 203 help,
// 204 import, 205 options, 206 export.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "AW_MenuItem.h"

namespace QX_Quavistar480_RCD_OXL {

class CCmdReceiver : public AW::ACommandReceiver {
public:
    enum : int32_t {
        kCmdRefresh = 200,
        kCmdInfo = 201,
        kCmdManual = 202,
        kCmdHelp = 203,
        kCmdImport = 204,
        kCmdOptions = 205,
        kCmdExport = 206,
    };

    // Builds every entry; called once by the add-in's initialisation.
    void CreateMenus();
    // Releases every entry (the sub items before the entries they hang
    // beneath), each pair through its link; a later CreateMenus builds them
    // anew.
    void ReleaseMenus();
    // Runs one command. A failure leaves as a vcl::Exception with its own
    // message, followed by the host's last error text when the host has one.
    void OnCommand(int32_t command) override;

    // The bitmap resource the host's visual item of the entry holds.
    std::u16string BitmapOf(AW::CMenuItem* item) const;

    AW::CMenuItem* fSubMenu2 = nullptr;
    AW::CMenuItem* fOptions2 = nullptr;
    AW::CMenuItem* fInfo2 = nullptr;
    AW::CMenuItem* fManual2 = nullptr;
    AW::CMenuItem* fHelp2 = nullptr;
    AW::CMenuItem* fSubMenu5 = nullptr;
    AW::CMenuItem* fInfo5 = nullptr;
    AW::CMenuItem* fManual5 = nullptr;
    AW::CMenuItem* fHelp5 = nullptr;
    AW::CMenuItem* fImport5 = nullptr;
    AW::CMenuItem* fExport5 = nullptr;
    AW::CMenuItem* fOptions5 = nullptr;

private:
    void RunCommand(int32_t command);
    void LoadBitmap(AW::CMenuItem* item, const char16_t* resource);

};

}  // namespace QX_Quavistar480_RCD_OXL
