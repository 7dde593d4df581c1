// The export's progress window: a bar, the line "Der Datenexport läuft..."
// and a Cancel button, always on top. The export run, the tester database
// writer and the driver's device-mode switch move it.
#pragma once

#include <string>

#include "BTL_ProgressDLG.h"

namespace QX_Quavistar480_RCD_OXL {

class TDLG_PROGRESSBAR : public TProgressDLG {
    VCL_CLASS(TDLG_PROGRESSBAR, TProgressDLG, "TDLG_PROGRESSBAR")
public:
    explicit TDLG_PROGRESSBAR(vcl::TComponent* owner);

    // Caption "<title> [ <text 23> ] ", maximum 10, abortable, Cancel shown,
    // the first line only.
    void SetupExport();
    // SQL-wait cursor, a cancel left from before cleared, position 0, shown.
    void Start();
    // One step on; at the maximum the bar starts again at 0. Raises
    // EProgressException 0 after a cancel.
    void Step();
    void Fill();
    // Position at the maximum, a short pause, arrow cursor, hidden; never raises.
    void Finish();

    void FormHide(vcl::TObject* sender) override;
    void FormClose(vcl::TObject* sender, vcl::TCloseAction& action) override;

    TCTL_Label* FLabel3;
    std::string fCaptionText;  // narrow, as the set-up builds it
};

// The form pointer of the progress unit's form creator.
extern TDLG_PROGRESSBAR* DLG_PROGRESSBAR;

}  // namespace QX_Quavistar480_RCD_OXL
