// The about dialog: who the add-in is for and which version it is, and,
// behind mouse and key combinations, the support tools (the add-in's files
// in the file manager, the support mode, support mails with the support
// archive).
#pragma once

#include <string>

#include "ui/vcl.h"

class TINFO_DLG : public vcl::TForm {
    VCL_CLASS(TINFO_DLG, vcl::TForm, "TINFO_DLG")
public:
    explicit TINFO_DLG(vcl::TComponent* owner);
    ~TINFO_DLG() override;

    virtual void Fill();
    // Each setter takes a text; an empty one selects the default text.
    virtual void SetCaptionText(const std::u16string& text);
    virtual void SetHeadline(const std::u16string& text);
    virtual void SetAddInForText(const std::u16string& text);
    virtual void SetWebHint(const std::u16string& text);
    virtual void SetMailHint(const std::u16string& text);
    virtual void SetMailSubject(const std::u16string& text);
    // Shows the form modally; answers its modal result.
    virtual int Execute();

    const std::u16string& MailSubject() const { return mailSubject_; }
    const std::u16string& RequestMailLink() const { return requestMailLink_; }
    bool SoundPlaying() const { return soundPlaying_; }

    // Events.
    void FormHide(vcl::TObject* sender);
    void FormKeyPress(vcl::TObject* sender, char16_t& key);
    void FormMouseDown(vcl::TObject* sender, vcl::TMouseButton button, vcl::TShift shift, int x, int y);
    void fImg_OverImageClick(vcl::TObject* sender);
    void fImg_Email_VANTORMouseDown(vcl::TObject* sender, vcl::TMouseButton button, vcl::TShift shift, int x, int y);
    void fImg_Email_VANTORClick(vcl::TObject* sender);
    void fImg_WWW_VANTORClick(vcl::TObject* sender);
    void fImg_Icon_VANTORMouseDown(vcl::TObject* sender, vcl::TMouseButton button, vcl::TShift shift, int x, int y);
    void fImg_Icon_VANTORMouseUp(vcl::TObject* sender, vcl::TMouseButton button, vcl::TShift shift, int x, int y);
    void fMenuItem_IniFile1Click(vcl::TObject* sender);
    void fMenuItem_LogFile1Click(vcl::TObject* sender);
    void fMenuItem_DatFile1Click(vcl::TObject* sender);
    void fMenuItem_Supportmode1Click(vcl::TObject* sender);
    void fMenuItem_Supportfile1Click(vcl::TObject* sender);
    void fMenuItem_MailAddInRequestClick(vcl::TObject* sender);

    // Sets the check mark and the enabled states of menu 2 from the settings file.
    void PrepareSupportMenu();

    vcl::TPanel* fPnl_Top;
    vcl::TLabel* fLbl_Vantor_compatible_AddIn;
    vcl::TLabel* fLbl_Top;
    vcl::TImage* fImg_Icon_Application;
    vcl::TImage* fImg_Icon_VANTOR;
    vcl::TImage* fImg_Icon_Developer_Initials;
    vcl::TImage* fImg_OverImage;
    vcl::TImage* fImg_TestDev;
    vcl::TLabel* fLbl_AddInFor;
    vcl::TLabel* fLbl_TesterName;
    vcl::TLabel* fLbl_Manufacturer;
    vcl::TLabel* fLbl_Version;
    vcl::TLabel* fLbl_KernelVersion;
    vcl::TPanel* fPnl_Bottom;
    vcl::TLabel* fLbl_CopyRight;
    vcl::TImage* fImg_WWW_VANTOR;
    vcl::TImage* fImg_Email_VANTOR;
    vcl::TPopupMenu* fPopMenu_Menu1;
    vcl::TMenuItem* fMenuItem_IniFile1;
    vcl::TMenuItem* fMenuItem_LogFile1;
    vcl::TMenuItem* fMenuItem_DatFile1;
    vcl::TPopupMenu* fPopMenu_Menu2;
    vcl::TMenuItem* fMenuItem_Supportmode1;
    vcl::TMenuItem* fMenuItem_Supportfile1;
    vcl::TPopupMenu* fPopMenu_Menu3;
    vcl::TMenuItem* fMenuItem_MailAddInRequest;
    vcl::TMenuItem* fMenuItem_MailSupportData;

    // Whether the host's version number text chooses the older colour
    // scheme with the maker's logo (it sorts before "8F04").
    static bool IsOlderHost(const std::u16string& appVersionNo);

    // The sound flags: a resource, looped, asynchronous.
    static constexpr unsigned kSoundFlags = 0x00040004u | 0x0008u | 0x0001u;

private:
    void StartSound();
    void StopSound();
    void PopupAt(vcl::TPopupMenu* menu, int x, int y) { menu->Popup(x, y); }

    std::u16string mailSubject_;
    std::u16string requestMailLink_;
    bool soundPlaying_ = false;
};

// The form variable of the add-in's form creator.
extern TINFO_DLG* INFO_DLG;
