// The export's progress window as the tester-file writer moves it: the
// maximum, one step per customer, manufacturer and department (starting
// again at 0 at the maximum), and blocks of devices. A Cancel in the window
// makes the next step raise EProgressException 0, which ends the write with
// a rollback.
#pragma once

#include "QX_Quavistar480_RCD_OXL_ProgressBar.h"
#include "export/QX_Quavistar480_RCD_OXL_TesterDbWriter.h"

namespace QX_Quavistar480_RCD_OXL {

class CProgressBarExportProgress : public CExportProgress {
public:
    explicit CProgressBarExportProgress(TDLG_PROGRESSBAR& dialog) : mDialog(dialog) {}
    void SetMax(int maximum) override { mDialog.SetMax(maximum); }
    void Step() override { mDialog.Step(); }
    void StepBy(int amount) override { mDialog.StepBy(amount); }

private:
    TDLG_PROGRESSBAR& mDialog;
};

}  // namespace QX_Quavistar480_RCD_OXL
