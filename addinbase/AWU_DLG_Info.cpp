/*
 * Builds the add-in's About dialog in code, fills it from the current add-in's version block and
 * the host's record, and wires its hidden extras. Ctrl+right-click or the 'y' key opens a menu
 * that shows the settings, log or data file in its folder. Shift+right-click opens a menu for the
 * support mode and the support file. A left press on the mail image opens a mail menu, the web
 * image opens the web address, and holding the top-right icon swaps it and plays a sound. The
 * constructor lays out the controls and menus, calls Fill, then picks one of two colour schemes by
 * the host's version text. soundPlaying_ keeps StartSound and StopSound paired, so hiding or
 * destroying the form stops only a sound that was started.
 */
#include "AWU_DLG_Info.h"

#include <algorithm>
#include <filesystem>

#include "AW_HostServices.h"
#include "AWU_AddIn.h"
#include "AWU_IniFile.h"
#include "AWU_SupportFile.h"
#include "AWU_i18n.h"
#include "BTL_AFC_AAuto_FormCreator.h"
#include "BTL_MakeControl.h"
#include "KW_HostBinding.h"
#include "icons/icons.h"
#include "launcher/launcher.h"
#include "profile/profile.h"
#include "text/utf.h"
#include "vcl/sysutils.h"

TINFO_DLG* INFO_DLG = nullptr;

namespace {

// Registers the dialog's class with the host.
AWE::GAuto_FormCreator<TINFO_DLG> formCreator(&INFO_DLG, false, false);

constexpr vcl::TColor kBlue = 0x00FEE5CB, kBlueName = 0x00FAF5EB;
constexpr vcl::TColor kOrange = 0x0076C8FE, kOrangeName = 0x00B1E4FF;

// Throws instead of answering null; Fill catches the exception, while the file-menu handlers let
// it propagate.
AWU::AAddIn& TheAddIn() {
    AWU::AAddIn* addIn = AWU::CurrentAddIn();
    if (!addIn) throw vcl::Exception(u"No add-in object");
    return *addIn;
}

// Empty when the host gave no record or the record carries no application name.
std::u16string HostAppName() {
    KW_CAddInInit* record = KW::CurrentHostRecord();
    return record && record->HostAppName ? std::u16string(record->HostAppName) : std::u16string();
}

bool IsFile(const std::u16string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(plat::ToUtf8(path), ec);
}

// Exactly these modifier keys held (mouse buttons aside).
bool ExactlyHeld(vcl::TShift shift, vcl::TShift keys) {
    // Mouse-button bits are masked out, so Ctrl with the right button counts as Ctrl alone, while
    // Ctrl+Shift matches neither test in FormMouseDown.
    return (shift & (vcl::ssShift | vcl::ssAlt | vcl::ssCtrl)) == keys;
}

// Items are appended in call order, so the order of these calls is the order of the menu.
vcl::TMenuItem* MakeItem(vcl::TComponent* owner, vcl::TPopupMenu* menu, const char16_t* name, const char16_t* caption) {
    auto* item = new vcl::TMenuItem(owner);
    item->SetName(name);
    item->Caption = caption;
    menu->Items()->Add(item);
    return item;
}

// A negative VCL font height sets the character height in pixels, not counting internal leading.
vcl::TFont ArialFont(int height, vcl::TColor color = vcl::clWindowText, vcl::TFontStyles style = 0) {
    vcl::TFont f;
    f.Name = u"Arial";
    f.Height = -height;
    f.Color = color;
    f.Style = style;
    return f;
}

}  // namespace

// The texts are compared character by character, not as numbers: "8E99" counts as older, while
// "8F04" and "8F10" do not.
bool TINFO_DLG::IsOlderHost(const std::u16string& appVersionNo) { return appVersionNo < u"8F04"; }

TINFO_DLG::TINFO_DLG(vcl::TComponent* owner) : vcl::TForm(owner) {
    SetName(u"INFO_DLG");
    SetCaption(u"\u00dcber ...");
    SetBorderStyle(vcl::TFormBorderStyle::bsSingle);
    BorderIcons = vcl::biSystemMenu;
    SetClientSize(368, 344);
    Color = vcl::clWindow;
    Font.Name = u"Tahoma";
    Font.Height = -13;
    FormStyle = vcl::TFormStyle::fsStayOnTop;
    Position = vcl::TPosition::poScreenCenter;
    // KeyPreview routes key presses to FormKeyPress before the focused control sees them.
    KeyPreview = true;
    OnHide = [this](vcl::TObject* s) { FormHide(s); };
    OnKeyPress = [this](vcl::TObject* s, char16_t& k) { FormKeyPress(s, k); };
    OnMouseDown = [this](vcl::TObject* s, vcl::TMouseButton b, vcl::TShift sh, int x, int y) {
        FormMouseDown(s, b, sh, x, y);
    };

    fPnl_Top = BTL::MakeChild<vcl::TPanel>(this, this, u"fPnl_Top");
    fPnl_Top->SetHeight(38);
    fPnl_Top->SetAlign(vcl::TAlign::alTop);
    fPnl_Top->BevelOuter = vcl::TBevelCut::bvNone;

    fLbl_Vantor_compatible_AddIn = BTL::MakeChild<vcl::TLabel>(this, fPnl_Top, u"fLbl_Vantor_compatible_AddIn");
    fLbl_Vantor_compatible_AddIn->AutoSize = false;
    fLbl_Vantor_compatible_AddIn->SetBounds(0, 2, 368, 16);
    fLbl_Vantor_compatible_AddIn->Alignment = vcl::TAlignment::taCenter;
    fLbl_Vantor_compatible_AddIn->Font = ArialFont(13, vcl::clNavy);
    fLbl_Vantor_compatible_AddIn->Transparent = true;
    fLbl_Vantor_compatible_AddIn->SetCaption(u"VANTOR-kompatibles AddIn");

    fLbl_Top = BTL::MakeChild<vcl::TLabel>(this, fPnl_Top, u"fLbl_Top");
    fLbl_Top->AutoSize = false;
    fLbl_Top->SetBounds(0, 18, 368, 19);
    fLbl_Top->Alignment = vcl::TAlignment::taCenter;
    fLbl_Top->Font = ArialFont(16, vcl::clWindowText, vcl::fsBold);
    fLbl_Top->Transparent = true;
    fLbl_Top->SetCaption(u"plessora - AddIn");

    fImg_Icon_Application = BTL::MakeChild<vcl::TImage>(this, fPnl_Top, u"fImg_Icon_Application");
    fImg_Icon_Application->SetBounds(4, 3, 32, 32);
    fImg_Icon_Application->Hint = u"plessora";
    fImg_Icon_Application->SetVisible(false);

    fImg_Icon_VANTOR = BTL::MakeChild<vcl::TImage>(this, fPnl_Top, u"fImg_Icon_VANTOR");
    fImg_Icon_VANTOR->SetBounds(332, 3, 32, 32);
    fImg_Icon_VANTOR->Stretch = true;
    fImg_Icon_VANTOR->Hint = u"VANTOR";
    fImg_Icon_VANTOR->ShowHint = true;
    fImg_Icon_VANTOR->OnMouseDown = [this](vcl::TObject* s, vcl::TMouseButton b, vcl::TShift sh, int x, int y) {
        fImg_Icon_VANTORMouseDown(s, b, sh, x, y);
    };
    fImg_Icon_VANTOR->OnMouseUp = [this](vcl::TObject* s, vcl::TMouseButton b, vcl::TShift sh, int x, int y) {
        fImg_Icon_VANTORMouseUp(s, b, sh, x, y);
    };

    // Shares the bounds of the icon beside it; the mouse-down and mouse-up handlers swap the two.
    fImg_Icon_Developer_Initials = BTL::MakeChild<vcl::TImage>(this, fPnl_Top, u"fImg_Icon_Developer_Initials");
    fImg_Icon_Developer_Initials->SetBounds(332, 3, 32, 32);
    fImg_Icon_Developer_Initials->SetVisible(false);

    fImg_TestDev = BTL::MakeChild<vcl::TImage>(this, this, u"fImg_TestDev");
    // Fill shrinks the form by this picture's height when no picture can be loaded.
    fImg_TestDev->SetBounds(8, 48, 353, 193);
    fImg_TestDev->Center = true;

    fLbl_AddInFor = BTL::MakeChild<vcl::TLabel>(this, this, u"fLbl_AddInFor");
    fLbl_AddInFor->SetBounds(16, 52, 90, 19);
    fLbl_AddInFor->Font = ArialFont(16, vcl::clWindowText, vcl::fsBold);
    fLbl_AddInFor->Transparent = true;
    fLbl_AddInFor->WordWrap = true;
    fLbl_AddInFor->SetCaption(u"AddIn f\u00fcr:");

    fLbl_TesterName = BTL::MakeChild<vcl::TLabel>(this, this, u"fLbl_TesterName");
    fLbl_TesterName->AutoSize = false;
    fLbl_TesterName->SetBounds(0, 246, 368, 22);
    fLbl_TesterName->Alignment = vcl::TAlignment::taCenter;
    fLbl_TesterName->Font = ArialFont(16, vcl::clNavy, vcl::fsBold);
    fLbl_TesterName->WordWrap = true;
    fLbl_TesterName->SetCaption(u"<ProduktName>");

    fLbl_Manufacturer = BTL::MakeChild<vcl::TLabel>(this, this, u"fLbl_Manufacturer");
    fLbl_Manufacturer->AutoSize = false;
    fLbl_Manufacturer->SetBounds(0, 270, 368, 19);
    fLbl_Manufacturer->Alignment = vcl::TAlignment::taCenter;
    fLbl_Manufacturer->Font = ArialFont(16, vcl::clBlue);
    fLbl_Manufacturer->SetCaption(u"<HerstellerName>");

    fLbl_Version = BTL::MakeChild<vcl::TLabel>(this, this, u"fLbl_Version");
    fLbl_Version->SetLeft(0);
    fLbl_Version->SetTop(294);
    fLbl_Version->Font = ArialFont(13);
    fLbl_Version->Color = vcl::cl3DLight;
    fLbl_Version->Anchors = vcl::akLeft | vcl::akBottom;
    // A placeholder that Fill replaces, unless Fill fails before it reaches this label.
    fLbl_Version->SetCaption(u" Version: 1.0(DEV)  Oktober, 2000 ");

    fLbl_KernelVersion = BTL::MakeChild<vcl::TLabel>(this, this, u"fLbl_KernelVersion");
    fLbl_KernelVersion->AutoSize = false;
    fLbl_KernelVersion->SetBounds(248, 294, 120, 16);
    fLbl_KernelVersion->Alignment = vcl::TAlignment::taRightJustify;
    fLbl_KernelVersion->Anchors = vcl::akRight | vcl::akBottom;
    fLbl_KernelVersion->SetCaption(u"Kernel-Version");

    fPnl_Bottom = BTL::MakeChild<vcl::TPanel>(this, this, u"fPnl_Bottom");
    fPnl_Bottom->SetHeight(31);
    fPnl_Bottom->SetAlign(vcl::TAlign::alBottom);
    fPnl_Bottom->BevelOuter = vcl::TBevelCut::bvLowered;

    fImg_WWW_VANTOR = BTL::MakeChild<vcl::TImage>(this, fPnl_Bottom, u"fImg_WWW_VANTOR");
    fImg_WWW_VANTOR->SetBounds(4, 3, 25, 25);
    fImg_WWW_VANTOR->SetAlign(vcl::TAlign::alLeft);
    fImg_WWW_VANTOR->Cursor = vcl::crHandPoint;
    fImg_WWW_VANTOR->Hint = u"VANTOR im WWW besuchen";
    fImg_WWW_VANTOR->ShowHint = true;
    fImg_WWW_VANTOR->OnClick = [this](vcl::TObject* s) { fImg_WWW_VANTORClick(s); };

    fImg_Email_VANTOR = BTL::MakeChild<vcl::TImage>(this, fPnl_Bottom, u"fImg_Email_VANTOR");
    fImg_Email_VANTOR->SetBounds(339, 3, 25, 25);
    fImg_Email_VANTOR->SetAlign(vcl::TAlign::alRight);
    fImg_Email_VANTOR->Cursor = vcl::crHandPoint;
    fImg_Email_VANTOR->Hint = u"E-Mail an VANTOR schreiben";
    fImg_Email_VANTOR->ShowHint = true;
    fImg_Email_VANTOR->OnClick = [this](vcl::TObject* s) { fImg_Email_VANTORClick(s); };
    fImg_Email_VANTOR->OnMouseDown = [this](vcl::TObject* s, vcl::TMouseButton b, vcl::TShift sh, int x, int y) {
        fImg_Email_VANTORMouseDown(s, b, sh, x, y);
    };

    fLbl_CopyRight = BTL::MakeChild<vcl::TLabel>(this, fPnl_Bottom, u"fLbl_CopyRight");
    fLbl_CopyRight->AutoSize = false;
    fLbl_CopyRight->SetAlign(vcl::TAlign::alClient);
    fLbl_CopyRight->Alignment = vcl::TAlignment::taCenter;
    fLbl_CopyRight->Layout = vcl::TTextLayout::tlCenter;
    fLbl_CopyRight->Font = ArialFont(16, vcl::clBlue);

    // Created last, so that it lies over the middle of the dialog.
    fImg_OverImage = BTL::MakeChild<vcl::TImage>(this, this, u"fImg_OverImage");
    // Only 8 pixels high at first. Fill later aligns it to the client area, where it catches
    // clicks to close the form and passes mouse presses on to FormMouseDown.
    fImg_OverImage->SetBounds(0, 38, 368, 8);
    fImg_OverImage->Transparent = true;
    fImg_OverImage->OnClick = [this](vcl::TObject* s) { fImg_OverImageClick(s); };
    fImg_OverImage->OnMouseDown = [this](vcl::TObject* s, vcl::TMouseButton b, vcl::TShift sh, int x, int y) {
        FormMouseDown(s, b, sh, x, y);
    };

    fPopMenu_Menu1 = new vcl::TPopupMenu(this);
    fPopMenu_Menu1->SetName(u"fPopMenu_Menu1");
    fMenuItem_IniFile1 = MakeItem(this, fPopMenu_Menu1, u"fMenuItem_IniFile1", u"Ini-File");
    fMenuItem_LogFile1 = MakeItem(this, fPopMenu_Menu1, u"fMenuItem_LogFile1", u"Log-File");
    fMenuItem_DatFile1 = MakeItem(this, fPopMenu_Menu1, u"fMenuItem_DatFile1", u"Dat-File");
    fMenuItem_IniFile1->OnClick = [this](vcl::TObject* s) { fMenuItem_IniFile1Click(s); };
    fMenuItem_LogFile1->OnClick = [this](vcl::TObject* s) { fMenuItem_LogFile1Click(s); };
    fMenuItem_DatFile1->OnClick = [this](vcl::TObject* s) { fMenuItem_DatFile1Click(s); };

    fPopMenu_Menu2 = new vcl::TPopupMenu(this);
    fPopMenu_Menu2->SetName(u"fPopMenu_Menu2");
    fMenuItem_Supportmode1 = MakeItem(this, fPopMenu_Menu2, u"fMenuItem_Supportmode1", u"Support mode");
    // PrepareSupportMenu rereads this check mark from the settings before every showing of its
    // menu.
    fMenuItem_Supportmode1->Checked = true;
    fMenuItem_Supportfile1 = MakeItem(this, fPopMenu_Menu2, u"fMenuItem_Supportfile1", u"E-Mail - Support file");
    fMenuItem_Supportmode1->OnClick = [this](vcl::TObject* s) { fMenuItem_Supportmode1Click(s); };
    fMenuItem_Supportfile1->OnClick = [this](vcl::TObject* s) { fMenuItem_Supportfile1Click(s); };

    fPopMenu_Menu3 = new vcl::TPopupMenu(this);
    fPopMenu_Menu3->SetName(u"fPopMenu_Menu3");
    fMenuItem_MailAddInRequest =
        MakeItem(this, fPopMenu_Menu3, u"fMenuItem_MailAddInRequest", u"E-Mail - Addin request");
    fMenuItem_MailSupportData = MakeItem(this, fPopMenu_Menu3, u"fMenuItem_MailSupportData", u"E-Mail - Support data");
    fMenuItem_MailAddInRequest->OnClick = [this](vcl::TObject* s) { fMenuItem_MailAddInRequestClick(s); };
    // The "support data" mail item sends the same support file as the support-mode menu.
    fMenuItem_MailSupportData->OnClick = [this](vcl::TObject* s) { fMenuItem_Supportfile1Click(s); };

    // Fill runs before the colour choice below, so a failure inside Fill still leaves a coloured
    // form.
    Fill();

    if (IsOlderHost(AW::CAddIn::GetAppVersionNo())) {
        fPnl_Top->Color = kBlue;
        fLbl_CopyRight->Color = kBlue;
        fLbl_TesterName->Color = kBlueName;
    } else {
        fPnl_Top->Color = kOrange;
        fLbl_CopyRight->Color = kOrange;
        fLbl_TesterName->Color = kOrangeName;
        // On newer hosts the icon stays hidden, and the mouse-up handler does not show it again.
        fImg_Icon_VANTOR->SetVisible(false);
    }
}

// StopSound does nothing unless a sound was started.
TINFO_DLG::~TINFO_DLG() { StopSound(); }

void TINFO_DLG::Fill() {
    AWU::Ci18n texts;
    try {
        AWU::AAddIn& addIn = TheAddIn();
        HelpFile = addIn.GetWinHelpFileName();
        fLbl_CopyRight->SetCaption(addIn.GetCopyrightText());
        // Example: version "2.1" and a date in March 2004 give " Version: 2.1  (Mar, 2004) ", with
        // the month name taken from the locale. GetFileDate throws when the block has no date,
        // which skips the rest of this block.
        fLbl_Version->SetCaption(u" Version: " + addIn.GetFileVersion() +
                                 vcl::FormatDateTime(u"'  ('mmm', 'yyyy') '", addIn.GetFileDate()));
        fLbl_KernelVersion->SetCaption(u" (TV" + AW::CAddIn::GetAppVersionNo() + u") ");
        std::u16string name = addIn.GetSubTitle();
        // Each ';' becomes ",\n", and the position steps past the two inserted characters.
        // Example: "A;B;C" becomes three lines, "A,", "B," and "C".
        for (size_t pos = 0; (pos = name.find(u';', pos)) != std::u16string::npos; pos += 2)
            name.replace(pos, 1, u",\n");
        const int lines = 1 + int(std::count(name.begin(), name.end(), u'\n'));
        const int height = fLbl_TesterName->Height();
        // The form grows by one label height per extra line, while the label becomes lines ×
        // (height − 3). Example: height 22 with three lines grows the form by 44 and makes the
        // label 57 high.
        SetHeight(Height() + (lines - 1) * height);
        fLbl_TesterName->SetCaption(name);
        fLbl_TesterName->SetHeight(lines * (height - 3));
        fLbl_Manufacturer->SetCaption(addIn.GetCompanyName());
    } catch (const std::exception& e) {
        const std::u16string message =
            dynamic_cast<const vcl::Exception*>(&e) ? static_cast<const vcl::Exception&>(e).Message()
                                                    : plat::ToUtf16(e.what());
        vcl::MessageDlg(texts.Text(AWU::EIDS::AboutFillError) + u" " + message, vcl::TMsgDlgType::mtError,
                        vcl::mbOK, 0);
    }

    fLbl_Top->SetCaption(HostAppName() + u" - AddIn");

    // The form's icon: the add-in's icon; without one the library's
    // "MAINICON"; without that the application's icon. No picture resources
    // ship with the library: the tester's picture comes from the add-in's
    // documents folder when it holds one.
    AWU::AAddIn* addIn = AWU::CurrentAddIn();
    // The icon is set only for single or sizeable borders and only when the form has none yet.
    if ((BorderStyle() == vcl::TFormBorderStyle::bsSingle || BorderStyle() == vcl::TFormBorderStyle::bsSizeable) &&
        Icon.Empty()) {
        intptr_t icon = addIn ? addIn->GetAddInIcon() : 0;
        if (!icon) icon = plat::LoadIcon(AWU::AAddIn::ModulePath(), u"MAINICON");
        if (icon)
            Icon.Handle = icon;
        else if (vcl::TApplication* app = vcl::Application())
            Icon = app->Icon;
    }
    if (fImg_TestDev->Picture.Empty()) {
        const std::u16string image = addIn ? addIn->GetDocsFolder(true) + u"Image.bmp" : u"";
        if (!image.empty() && IsFile(image)) {
            fImg_TestDev->Picture.LoadFromFile(image);
        } else {
            fLbl_AddInFor->SetCaption(u"AddIn:");
            // Example: a 19-pixel label against the 193-pixel picture shrinks the form by 174.
            SetHeight(Height() + fLbl_AddInFor->Height() - fImg_TestDev->Height());
        }
    }

    const std::u16string title = addIn ? addIn->GetTitle() : u"";
    SetCaptionText(texts.Text(AWU::EIDS::AboutCaptionPrefix) + u" " + title + u" - AddIn");
    // Empty arguments make each setter fall back to its translated default.
    SetMailSubject(u"");
    SetHeadline(u"");
    SetAddInForText(u"");
    SetWebHint(u"");
    SetMailHint(u"");
    // Aligned only now, after the heights above are settled; it takes the space left between the
    // top and bottom panels.
    fImg_OverImage->SetAlign(vcl::TAlign::alClient);
}

void TINFO_DLG::SetCaptionText(const std::u16string& text) {
    AWU::Ci18n texts;
    SetCaption(text.empty() ? texts.Text(AWU::EIDS::AboutCaption) : text);
}

void TINFO_DLG::SetHeadline(const std::u16string& text) {
    AWU::Ci18n texts;
    fLbl_Vantor_compatible_AddIn->SetCaption(text.empty() ? texts.Text(AWU::EIDS::AboutHeadline) : text);
}

void TINFO_DLG::SetAddInForText(const std::u16string& text) {
    AWU::Ci18n texts;
    // The colon is appended both to a given text and to the default.
    fLbl_AddInFor->SetCaption((text.empty() ? texts.Text(AWU::EIDS::AboutAddInFor) : text) + u":");
}

void TINFO_DLG::SetWebHint(const std::u16string& text) {
    AWU::Ci18n texts;
    fImg_WWW_VANTOR->Hint = text.empty() ? texts.Text(AWU::EIDS::AboutWebHint) : text;
}

void TINFO_DLG::SetMailHint(const std::u16string& text) {
    AWU::Ci18n texts;
    fImg_Email_VANTOR->Hint = text.empty() ? texts.Text(AWU::EIDS::AboutMailHint) : text;
}

void TINFO_DLG::SetMailSubject(const std::u16string& text) {
    // An empty subject is replaced by the translated default followed by the subject part of the
    // add-in's caption.
    mailSubject_ = text;
    if (mailSubject_.empty()) {
        AWU::Ci18n texts;
        AWU::AAddIn* addIn = AWU::CurrentAddIn();
        const std::u16string caption = addIn ? addIn->GetCaption() : u"";
        mailSubject_ = texts.Text(AWU::EIDS::AboutMailSubject) + u" " + AWU::CaptionSubject(caption);
    }
    // The subject is encoded, so that no character of it can end it early
    // or add a part of its own to the link.
    requestMailLink_ =
        u"mailto:" + std::u16string(AWU::kInfoMailAddress) + u"?subject=" + AWU::EncodeMailLinkText(mailSubject_);
}

// Answers the form's modal result.
int TINFO_DLG::Execute() { return ShowModal(); }

// ---- events ----

void TINFO_DLG::FormHide(vcl::TObject*) { StopSound(); }

void TINFO_DLG::FormKeyPress(vcl::TObject*, char16_t& key) {
    if (key == vcl::vkEscape || key == vcl::vkReturn) {
        Close();
        // Zeroing the key stops it from being processed further once the form is closing.
        key = 0;
    } else if (key == u'y') {
        // Only the lowercase key opens the menu, and it appears at screen position 0,0.
        PopupAt(fPopMenu_Menu1, 0, 0);
    }
}

void TINFO_DLG::FormMouseDown(vcl::TObject*, vcl::TMouseButton button, vcl::TShift shift, int x, int y) {
    if (button != vcl::TMouseButton::mbRight) return;
    if (ExactlyHeld(shift, vcl::ssCtrl)) {
        // Position: the form's left and top plus the event's coordinates, shifted 4 pixels right
        // and down.
        PopupAt(fPopMenu_Menu1, Left() + x + 4, Top() + y + 4);
    } else if (ExactlyHeld(shift, vcl::ssShift)) {
        PrepareSupportMenu();
        PopupAt(fPopMenu_Menu2, Left() + x + 4, Top() + y + 4);
    }
}

void TINFO_DLG::PrepareSupportMenu() {
    AWU::CIniFile settings;
    // The support items are enabled only when this settings entry is found; the support-file item
    // also needs support mode switched on.
    if (plat::ProfileGetString(settings.FileName(), u"COMMUNICATION", u"Support mode on")) {
        settings.Load();
        fMenuItem_Supportmode1->Checked = settings.SupportModeOn();
        fMenuItem_Supportmode1->Enabled = true;
        fMenuItem_Supportfile1->Enabled = fMenuItem_Supportmode1->Checked;
    } else {
        fMenuItem_Supportmode1->Checked = false;
        fMenuItem_Supportmode1->Enabled = false;
        fMenuItem_Supportfile1->Enabled = false;
    }
}

void TINFO_DLG::fImg_OverImageClick(vcl::TObject*) { Close(); }

void TINFO_DLG::fImg_Email_VANTORMouseDown(vcl::TObject*, vcl::TMouseButton button, vcl::TShift, int x, int y) {
    if (button != vcl::TMouseButton::mbLeft) return;
    // The image's position inside the panel, and the panel's inside the form, are added so the
    // menu appears near the pointer.
    PopupAt(fPopMenu_Menu3, Left() + fPnl_Bottom->Left() + fImg_Email_VANTOR->Left() + x + 4,
            Top() + fPnl_Bottom->Top() + fImg_Email_VANTOR->Top() + y + 4);
}

void TINFO_DLG::fImg_Email_VANTORClick(vcl::TObject*) {}

// Opens the web address with show command 1.
void TINFO_DLG::fImg_WWW_VANTORClick(vcl::TObject*) { ui::ShellExecute(u"open", AWU::kWebAddress, u"", u"", 1); }

void TINFO_DLG::fImg_Icon_VANTORMouseDown(vcl::TObject*, vcl::TMouseButton, vcl::TShift, int, int) {
    // Held down, the icon gives way to the initials image and the sound starts; release swaps them
    // back.
    fImg_Icon_VANTOR->SetVisible(false);
    fImg_Icon_Developer_Initials->SetVisible(true);
    StartSound();
}

void TINFO_DLG::fImg_Icon_VANTORMouseUp(vcl::TObject*, vcl::TMouseButton, vcl::TShift, int, int) {
    if (IsOlderHost(AW::CAddIn::GetAppVersionNo())) fImg_Icon_VANTOR->SetVisible(true);
    fImg_Icon_Developer_Initials->SetVisible(false);
}

// Each of the three file items throws through TheAddIn when no add-in is current.
void TINFO_DLG::fMenuItem_IniFile1Click(vcl::TObject*) { plat::ShowInFolder(TheAddIn().GetIniFileName()); }

void TINFO_DLG::fMenuItem_LogFile1Click(vcl::TObject*) { plat::ShowInFolder(TheAddIn().GetUserLogFileName()); }

void TINFO_DLG::fMenuItem_DatFile1Click(vcl::TObject*) { plat::ShowInFolder(TheAddIn().GetDatFileName()); }

void TINFO_DLG::fMenuItem_Supportmode1Click(vcl::TObject*) {
    AWU::CIniFile settings;
    settings.Load();
    // Stores the opposite of the item's current check; the item itself is not updated here, but
    // its menu rereads the setting before the next showing.
    settings.SetSupportMode(!fMenuItem_Supportmode1->Checked);
    settings.Save();
}

void TINFO_DLG::fMenuItem_Supportfile1Click(vcl::TObject*) { AWU::SendSupportFile(); }

void TINFO_DLG::fMenuItem_MailAddInRequestClick(vcl::TObject*) {
    ui::ShellExecute(u"open", requestMailLink_, u"", u"", 1);
}

// ---- sound ----

void TINFO_DLG::StartSound() {
    // The guard keeps a second press from restarting a sound that is already playing.
    if (soundPlaying_) return;
    ui::PlaySound(u"INFOSOUND", kSoundFlags);
    soundPlaying_ = true;
}

void TINFO_DLG::StopSound() {
    // The flag is cleared only after the sound is stopped, so repeated hides make no further
    // calls.
    if (!soundPlaying_) return;
    ui::StopSound();
    soundPlaying_ = false;
}
