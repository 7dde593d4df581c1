// The read-me dialog: shows an RTF document of the add-in inside itself and
// hands any other document to the shell.
#pragma once

#include <string>

#include "ui/vcl.h"

namespace AWU {

class TDLG_ReadMe : public vcl::TForm {
    VCL_CLASS(TDLG_ReadMe, vcl::TForm, "TDLG_ReadMe")
public:
    explicit TDLG_ReadMe(vcl::TComponent* owner);

    // A missing file: error box naming it, false. A name containing ".rtf"
    // or ".RTF": shown in the dialog, true when it closed with OK. Any other
    // file: opened through the shell, true.
    bool ShowFile(const std::u16string& fileName);

    vcl::TRichEdit* F_RichEdit;

private:
    std::u16string fileName_;
};

// The form variable of the add-in's form creator, which hands the form class
// to the host; the help request makes its own dialog through a scoped pointer.
extern TDLG_ReadMe* DLG_ReadMe;

}  // namespace AWU
