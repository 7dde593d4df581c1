// Message dialogs and file dialogs of the headless component library. They
// are recorded (ui::Record()) and answered by the scripted user
// (ui::User()). A box whose only button is OK needs no script: it is
// answered OK. An unscripted question or file dialog fails fast with
// ui::EScriptFailure naming its text.
#pragma once

#include "ui/classes.h"

namespace vcl {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0, mbNo = 1u << 1, mbOK = 1u << 2, mbCancel = 1u << 3, mbAbort = 1u << 4,
    mbRetry = 1u << 5, mbIgnore = 1u << 6, mbAll = 1u << 7, mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9, mbHelp = 1u << 10, mbClose = 1u << 11,
};
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;

// Shows a message dialog; answers the modal result of the button chosen.
int MessageDlg(const String& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext);
void ShowMessage(const String& msg);

class TOpenDialog : public TComponent {
    VCL_CLASS(TOpenDialog, TComponent, "TOpenDialog")
public:
    explicit TOpenDialog(TComponent* owner) : TComponent(owner) {}
    String Filter;
    int FilterIndex = 1;
    String FileName;
    String InitialDir;
    String DefaultExt;
    String Title;
    unsigned Options = 0;
    // True and FileName set when the scripted user chose a file; false when
    // the user cancelled.
    virtual bool Execute();

protected:
    virtual bool IsSave() const { return false; }
};

class TSaveDialog : public TOpenDialog {
    VCL_CLASS(TSaveDialog, TOpenDialog, "TSaveDialog")
public:
    explicit TSaveDialog(TComponent* owner) : TOpenDialog(owner) {}

protected:
    bool IsSave() const override { return true; }
};

}  // namespace vcl
