/*
 * Builds the first-use dialog in code: a read-only rich edit fills the form above a bottom panel
 * that holds the "don't show again" box and an OK button. When the form is shown, it pads its
 * caption with blanks so that the add-in's version lands toward the right of the title bar. It
 * then loads the add-in's read-me file as rich text, or writes a placeholder line when there is no
 * such file. Execute skips the dialog when the box is already ticked and answers the box's state
 * afterwards, which the caller can keep.
 */
#include "AWU_DLG_FirstUseInfo.h"

#include <filesystem>

#include "AWU_AddIn.h"
#include "AWU_SystemInfo.h"
#include "AWU_i18n.h"
#include "BTL_AFC_AAuto_FormCreator.h"
#include "text/utf.h"

namespace AWU {

TDLG_FirstUseInfo* DLG_FirstUseInfo = nullptr;

namespace {
AWE::GAuto_FormCreator<TDLG_FirstUseInfo> formCreator(&DLG_FirstUseInfo, false, false);
}  // namespace

TDLG_FirstUseInfo::TDLG_FirstUseInfo(vcl::TComponent* owner) : vcl::TForm(owner) {
    SetName(u"DLG_FirstUseInfo");
    SetCaption(u"DLG_FirstUseInfo");
    SetBorderStyle(vcl::TFormBorderStyle::bsSingle);
    // With no border icons there is no close box, so the OK button, through Enter or Escape, is
    // the way to leave the form.
    BorderIcons = 0;
    SetClientSize(352, 286);
    Font.Name = u"Tahoma";
    Font.Height = -11;
    FormStyle = vcl::TFormStyle::fsStayOnTop;
    Position = vcl::TPosition::poScreenCenter;
    OnShow = [this](vcl::TObject* sender) { FormShow(sender); };

    fREd_Info = new vcl::TRichEdit(this);
    fREd_Info->SetName(u"fREd_Info");
    fREd_Info->SetParent(this);
    fREd_Info->SetAlign(vcl::TAlign::alClient);
    fREd_Info->ReadOnly = true;
    fREd_Info->Color = vcl::clWhite;
    fREd_Info->ScrollBars = vcl::TScrollStyle::ssVertical;
    fREd_Info->Font.Name = u"Tahoma";
    fREd_Info->Font.Height = -12;

    fPnl_Bottom = new vcl::TPanel(this);
    fPnl_Bottom->SetName(u"fPnl_Bottom");
    fPnl_Bottom->SetParent(this);
    fPnl_Bottom->SetHeight(41);
    fPnl_Bottom->SetAlign(vcl::TAlign::alBottom);
    fPnl_Bottom->BevelOuter = vcl::TBevelCut::bvNone;

    fCB_DontShowAgain = new vcl::TCheckBox(this);
    fCB_DontShowAgain->SetName(u"fCB_DontShowAgain");
    fCB_DontShowAgain->SetParent(fPnl_Bottom);
    fCB_DontShowAgain->SetBounds(8, 14, 230, 17);

    fPnl_Buttons = new vcl::TPanel(this);
    fPnl_Buttons->SetName(u"fPnl_Buttons");
    fPnl_Buttons->SetParent(fPnl_Bottom);
    fPnl_Buttons->SetWidth(104);
    fPnl_Buttons->SetAlign(vcl::TAlign::alRight);
    fPnl_Buttons->BevelOuter = vcl::TBevelCut::bvNone;

    fBtn_Ok = new vcl::TButton(this);
    fBtn_Ok->SetName(u"fBtn_Ok");
    fBtn_Ok->SetParent(fPnl_Buttons);
    fBtn_Ok->SetBounds(6, 8, 91, 25);
    fBtn_Ok->Default = true;
    // Default and Cancel both set means Enter and Escape each close the form with mrOk.
    fBtn_Ok->Cancel = true;
    fBtn_Ok->ModalResult = vcl::mrOk;

    // Without a current add-in the caption stays the form's name; LayoutCaption then pads that
    // name with no version suffix.
    AAddIn* addIn = CurrentAddIn();
    if (addIn) SetCaption(addIn->GetCaption());
    Ci18n texts;
    fBtn_Ok->SetCaption(GetAwuText(texts, EIDS::FirstUseOk));
    fCB_DontShowAgain->SetCaption(GetAwuText(texts, EIDS::FirstUseDontShowAgain));
    // The box starts unticked, so Execute on a freshly built form always shows it.
    fCB_DontShowAgain->SetChecked(false);
}

bool TDLG_FirstUseInfo::Execute() {
    if (!fCB_DontShowAgain->Checked()) ShowModal();
    return fCB_DontShowAgain->Checked();
}

// Example: a system reporting 6.1 gives 61 and a margin of 50, 5.1 gives 51 and 35, and any value
// not listed gives 105.
int TDLG_FirstUseInfo::CaptionMargin(int version) {
    switch (version) {
        case 50: case 51: case 52: case 60: return 35;
        case 61: return 50;
        default: return 105;
    }
}

void TDLG_FirstUseInfo::LayoutCaption() {
    AAddIn* addIn = CurrentAddIn();
    std::u16string suffix = addIn ? u"v" + addIn->GetFileVersion() : u"";
    vcl::TCanvas canvas;
    canvas.Font.Name = Font.Name;
    canvas.Font.Height = Font.Height;
    std::u16string text = Caption();
    int width = canvas.TextWidth(text);
    CSystemInfo sys;
    int margin = CaptionMargin(10 * sys.MajorVersion() + sys.MinorVersion());
    std::u16string candidate;
    bool ran = false;
    // Each pass adds one blank to the caption and measures caption plus suffix, until that width
    // plus the margin reaches the form's width. Example: width 200, margin 35, form 360: the loop
    // runs while the width stays below 325.
    while (width + margin < Width()) {
        text += u' ';
        candidate = text + suffix;
        int next = canvas.TextWidth(candidate);
        ran = true;
        // A font whose blank has no width would never fill the bar.
        if (next <= width) break;
        width = next;
    }
    // A caption that already fills the bar on entry is left unchanged, without the version suffix.
    if (ran) SetCaption(candidate);
}

void TDLG_FirstUseInfo::FormShow(vcl::TObject*) {
    // The caption is laid out again on every showing, from the caption as it stands at that
    // moment.
    LayoutCaption();
    AAddIn* addIn = CurrentAddIn();
    std::u16string readMe = addIn ? addIn->GetReadMeFileName() : u"";
    std::error_code ec;
    fREd_Info->ClearLines();
    // The error_code overload makes a missing or unreadable path answer false rather than throw.
    if (!readMe.empty() && std::filesystem::is_regular_file(plat::ToUtf8(readMe), ec)) {
        // Turning PlainText off lets LoadFromFile read the file as rich text instead of literal
        // characters.
        fREd_Info->PlainText = false;
        fREd_Info->LoadFromFile(readMe);
    } else {
        fREd_Info->AddLine(u"\n\n\t\t\tMissing Infofile");
    }
}

}  // namespace AWU
