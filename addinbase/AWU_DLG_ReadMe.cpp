/*
 * Builds the read-me dialog as one read-only rich edit filling the client area, titled with the
 * current add-in's product name or left untitled when there is none. ShowFile then decides per
 * file whether to load it into that rich edit and show the dialog modally, or to pass it to the
 * shell.
 */
#include "AWU_DLG_ReadMe.h"

#include <filesystem>

#include "AWU_AddIn.h"
#include "AWU_i18n.h"
#include "BTL_AFC_AAuto_FormCreator.h"
#include "text/utf.h"

namespace AWU {

// The form creator below receives the address of this variable.
TDLG_ReadMe* DLG_ReadMe = nullptr;

namespace {
AWE::GAuto_FormCreator<TDLG_ReadMe> formCreator(&DLG_ReadMe, false, false);
}  // namespace

TDLG_ReadMe::TDLG_ReadMe(vcl::TComponent* owner) : vcl::TForm(owner) {
    SetName(u"DLG_ReadMe");
    SetClientSize(436, 317);
    BorderIcons = vcl::biSystemMenu;
    Position = vcl::TPosition::poScreenCenter;
    Font.Name = u"Tahoma";
    Font.Height = -11;  // 8 pt
    AAddIn* addIn = CurrentAddIn();
    SetCaption(addIn ? addIn->GetProductName() : u"");

    F_RichEdit = new vcl::TRichEdit(this);
    F_RichEdit->SetName(u"F_RichEdit");
    F_RichEdit->SetParent(this);
    F_RichEdit->SetAlign(vcl::TAlign::alClient);
    F_RichEdit->Font.Name = u"Tahoma";
    F_RichEdit->Font.Height = -12;  // 9 pt
    F_RichEdit->ReadOnly = true;
    F_RichEdit->ScrollBars = vcl::TScrollStyle::ssVertical;
    F_RichEdit->PlainText = false;
}

bool TDLG_ReadMe::ShowFile(const std::u16string& fileName) {
    fileName_ = fileName;
    std::error_code ec;
    // The name is converted to UTF-8 for the filesystem check; with the error code a failing check
    // throws nothing and just counts as a missing file.
    if (!std::filesystem::is_regular_file(plat::ToUtf8(fileName), ec)) {
        Ci18n texts;
        vcl::MessageDlg(FormatAwuText(texts, EIDS::FileNotFound, {fileName}), vcl::TMsgDlgType::mtError, vcl::mbOK, 0);
        return false;
    }
    // A substring match anywhere in the name, so "notes.rtf.txt" loads into the rich edit while
    // "notes.Rtf" goes to the shell.
    if (fileName.find(u".rtf") != std::u16string::npos || fileName.find(u".RTF") != std::u16string::npos) {
        F_RichEdit->LoadFromFile(fileName);
        return ShowModal() == vcl::mrOk;
    }
    // The shell's result is not checked, so every existing non-RTF file answers true.
    ui::ShellExecute(u"open", fileName, u"", u"", 1);
    return true;
}

}  // namespace AWU
