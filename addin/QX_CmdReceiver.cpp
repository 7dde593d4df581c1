/*
 * Receives the add-in's menu commands and runs them. CreateMenus builds two groups of host menu
 * items from the same texts (a submenu with manual, help and info entries, plus options, import
 * and export) and keeps raw pointers to them until ReleaseMenus deletes them. OnCommand wraps
 * RunCommand: a script failure passes through unchanged, and every other failure becomes a
 * vcl::Exception whose message ends with the host's last error text. The items call back into this
 * object, so CreateMenus has to run before any command arrives, and ReleaseMenus has to run before
 * the host goes away.
 */
#include "QX_CmdReceiver.h"

#include <filesystem>
#include <memory>

#include "AW_HostServices.h"
#include "AW_Lists.h"
#include "AWU_DLG_Info.h"
#include "AWU_IniFile.h"
#include "BTL_ProgressDLG.h"
#include "BTL_AFC_AAuto_FormCreator.h"
#include "QX_AddIn.h"
#include "QX_AddInOptions.h"
#include "QX_Driver.h"
#include "QX_Quavistar480_RCD_OXL_i18n.h"
#include "dataset/dataset.h"
#include "text/utf.h"
#include "ui/vcl.h"
#include "QX_UnitEntry.h"

namespace QX_Quavistar480_RCD_OXL {
namespace {

constexpr const char16_t* kEllipsis = u"\u2026";

bool FileExists(const std::u16string& path) {
    std::error_code ec;
    // The error_code overload keeps a filesystem error from throwing; such a path counts as
    // missing.
    return std::filesystem::exists(plat::ToUtf8(path), ec);
}

std::u16string HostErrorText() {
    const char16_t* text = AW::CAddIn::GetLastErrorMessage();
    // A null text from the host becomes an empty string.
    return text ? std::u16string(text) : std::u16string();
}

// The failure as it reaches the host: its own message, then the host's
// last error text when the host has one.
[[noreturn]] void RaiseWithHostError(const std::u16string& own) {
    std::u16string host = HostErrorText();
    std::u16string message = own;
    // The host text is not added twice: own "A\nB" with host "B" stays as it is, own "A" gives
    // "A\nB", and an empty own message gives just "B".
    bool hasHost = !host.empty() && own.size() >= host.size() &&
                   own.compare(own.size() - host.size(), host.size(), host) == 0;
    if (!host.empty() && !hasHost) message += (message.empty() ? u"" : u"\n") + host;
    throw vcl::Exception(message);
}

}  // namespace

void CCmdReceiver::CreateMenus() {
    // The entries exist once; a second initialisation keeps them.
    if (fSubMenu2) return;
    // TheAddIn throws while the add-in unit is not initialised.
    const std::u16string product = TheAddIn().GetProductName();
    const std::u16string info = getText(0) + kEllipsis;
    const std::u16string manual = getText(1) + kEllipsis;
    const std::u16string help = getText(2) + kEllipsis;
    const std::u16string options = product + u" - " + getText(3) + kEllipsis;
    const std::u16string run = product + kEllipsis;

    // The submenus carry kCmdRefresh, whose command checks again whether the manual and the help
    // files exist.
    fSubMenu2 = AW::CMenuItem::Create(this, kCmdRefresh, product, 2, 7);
    fOptions2 = AW::CMenuItem::Create(this, kCmdOptions, options, 2, 5);
    fSubMenu5 = AW::CMenuItem::Create(this, kCmdRefresh, product, 5, 7);
    fImport5 = AW::CMenuItem::Create(this, kCmdImport, run, 5, 3);
    fExport5 = AW::CMenuItem::Create(this, kCmdExport, run, 5, 4);
    fOptions5 = AW::CMenuItem::Create(this, kCmdOptions, options, 5, 5);

    fManual2 = fSubMenu2->AddItem(this, kCmdManual, manual);
    fHelp2 = fSubMenu2->AddItem(this, kCmdHelp, help);
    fInfo2 = fSubMenu2->AddItem(this, kCmdInfo, info);
    fManual5 = fSubMenu5->AddItem(this, kCmdManual, manual);
    fHelp5 = fSubMenu5->AddItem(this, kCmdHelp, help);
    fInfo5 = fSubMenu5->AddItem(this, kCmdInfo, info);

    // Visibility is decided here only; a later refresh enables or disables these items but never
    // shows them again.
    if (!FileExists(TheAddIn().GetManualFileName())) {
        fManual2->SetVisible(false);
        fManual5->SetVisible(false);
    }
    if (!FileExists(TheAddIn().GetHelpFileName())) {
        fHelp2->SetVisible(false);
        fHelp5->SetVisible(false);
    }

    // An item that has no visual item in the host gets no bitmap.
    LoadBitmap(fInfo2, u"BMP_INFO");
    LoadBitmap(fInfo5, u"BMP_INFO");
    LoadBitmap(fManual2, u"BMP_MANUAL");
    LoadBitmap(fManual5, u"BMP_MANUAL");
    LoadBitmap(fHelp2, u"BMP_HELP");
    LoadBitmap(fHelp5, u"BMP_HELP");
}

void CCmdReceiver::ReleaseMenus() {
    // Child items are deleted before their submenus; each pointer is set to null, so a later
    // CreateMenus builds everything anew and a second release deletes nothing.
    for (AW::CMenuItem** item : {&fManual2, &fHelp2, &fInfo2, &fManual5, &fHelp5, &fInfo5, &fOptions2, &fImport5,
                                 &fExport5, &fOptions5, &fSubMenu2, &fSubMenu5}) {
        delete *item;
        *item = nullptr;
    }
}

void CCmdReceiver::LoadBitmap(AW::CMenuItem* item, const char16_t* resource) {
    // The host's visual item takes the add-in's bitmap resource.
    if (vcl::TMenuItem* visual = item->GetMenuItem()) visual->Bitmap.LoadFromResourceName(resource);
}

std::u16string CCmdReceiver::BitmapOf(AW::CMenuItem* item) const {
    // A null item or an item without a visual item answers an empty name.
    vcl::TMenuItem* visual = item ? item->GetMenuItem() : nullptr;
    return visual ? visual->Bitmap.Source : std::u16string();
}

void CCmdReceiver::OnCommand(int32_t command) {
    // A settings file that cannot be written is shown once per command (the
    // load's saves count with the first one), not at each of its saves.
    struct ShowAgainAfter {
        // The destructor runs whether RunCommand returns or throws.
        ~ShowAgainAfter() { AWU::CIniFile::ShowSaveFailuresAgain(); }
    } showAgain;
    try {
        RunCommand(command);
    } catch (const ui::EScriptFailure&) {
        throw;  // a missing script is the test's failure, not the user's
    } catch (const vcl::Exception& e) {
        RaiseWithHostError(e.Message());
    } catch (const std::exception& e) {
        RaiseWithHostError(plat::ToUtf16(e.what()));
    } catch (const EProgressException& e) {
        // The progress code appears in the message as a number, so a code of 3 gives "Abbruch
        // (3)".
        RaiseWithHostError(u"Abbruch (" + plat::ToUtf16(std::to_string(static_cast<int>(e))) + u")");
    } catch (...) {
        // For an unknown exception the message holds only the host's text, or nothing at all.
        RaiseWithHostError(u"");
    }
}

void CCmdReceiver::RunCommand(int32_t command) {
    switch (command) {
        case kCmdRefresh: {
            bool manual = FileExists(TheAddIn().GetManualFileName());
            bool help = FileExists(TheAddIn().GetHelpFileName());
            if (fManual2) fManual2->SetEnabled(manual);
            if (fManual5) fManual5->SetEnabled(manual);
            if (fHelp2) fHelp2->SetEnabled(help);
            if (fHelp5) fHelp5->SetEnabled(help);
            break;
        }
        case kCmdInfo: {
            // The scoped form pointer creates the form and frees it when this block ends.
            BTL::GAuto_FormPtr<TINFO_DLG> dlg;
            dlg->Execute();
            break;
        }
        case kCmdManual:
            ui::ShellExecute(u"open", TheAddIn().GetManualFileName(), u"", u"", 1);
            break;
        case kCmdHelp:
            ui::ShellExecute(u"open", TheAddIn().GetHelpFileName(), u"", u"", 1);
            break;
        case kCmdImport: {
            // Each import gets a fresh driver, which is destroyed when the case ends.
            auto driver = std::make_unique<CDriver>();
            driver->importData();
            break;
        }
        case kCmdOptions: {
            BTL::GAuto_FormPtr<TDLG_AddIn_Options> dlg;
            dlg->Execute();
            break;
        }
        case kCmdExport: {
            auto list = std::make_unique<AW::CLST_Inventory>(0, AW::lmNew);
            vcl::TDataSet* data = list->GetDataSet();
            // A missing dataset or an empty inventory shows a warning and starts no export.
            if (!data || data->RecordCount() == 0) {
                vcl::MessageDlg(getText(300), vcl::TMsgDlgType::mtWarning, vcl::mbOK, 0);
                break;
            }
            auto driver = std::make_unique<CDriver>();
            try {
                driver->exportData();
            } catch (const vcl::Exception&) {
                throw;
            } catch (const ui::EScriptFailure&) {
                throw;
            } catch (...) {
                // Not a library failure: it reaches the host when the host
                // reports an error too, else the user sees it (a cancel
                // by the user shows nothing).
                std::u16string own;
                bool userCancel = false;
                // Rethrowing inside a nested try sorts the current exception into its kind so that
                // a message can be built.
                try {
                    throw;
                } catch (const EProgressException& e) {
                    userCancel = e == epeCancelled;
                    own = u"Der Export wurde abgebrochen (" + plat::ToUtf16(std::to_string(static_cast<int>(e))) + u").";
                } catch (const std::exception& e) {
                    own = plat::ToUtf16(e.what());
                } catch (...) {
                    own = u"Der Export wurde durch einen unbekannten Fehler abgebrochen.";
                }
                // When the host reports an error, RaiseWithHostError throws and the box below is
                // never reached; otherwise a user's cancel ends quietly and any other failure
                // shows a warning, after which the command ends normally.
                if (AW::CAddIn::GetLastError() != 0) RaiseWithHostError(own);
                if (!userCancel) vcl::MessageDlg(own, vcl::TMsgDlgType::mtWarning, vcl::mbOK, 0);
            }
            break;
        }
        // Unknown command numbers are ignored.
        default:
            break;
    }
}

}  // namespace QX_Quavistar480_RCD_OXL

// The unit's statics: its copy of the tester database's names.
QX_NAMES_UNIT_ENTRIES(Qx_quavistar480_rcd_oxl_cmdreceiver)
