// The first-use dialog: the add-in's read-me document, shown once after
// installation or a version change, with a box that stops further showings.
#pragma once

#include "ui/vcl.h"

namespace AWU {

class TDLG_FirstUseInfo : public vcl::TForm {
    VCL_CLASS(TDLG_FirstUseInfo, vcl::TForm, "TDLG_FirstUseInfo")
public:
    explicit TDLG_FirstUseInfo(vcl::TComponent* owner);

    // Shows the form modally unless the box is already ticked; answers
    // whether the box is ticked afterwards.
    bool Execute();
    // Pushes the add-in's version to the right end of the title bar with blanks.
    void LayoutCaption();
    void FormShow(vcl::TObject* sender);

    vcl::TRichEdit* fREd_Info;
    vcl::TPanel* fPnl_Bottom;
    vcl::TCheckBox* fCB_DontShowAgain;
    vcl::TPanel* fPnl_Buttons;
    vcl::TButton* fBtn_Ok;

    // Pixels kept free at the right of the title bar for a system version
    // (10 x major + minor).
    static int CaptionMargin(int version);
};

// The form variable of the add-in's form creator, which hands the form class
// to the host; the initialisation makes its own dialog through a scoped pointer.
extern TDLG_FirstUseInfo* DLG_FirstUseInfo;

}  // namespace AWU
