// A display form for a live measurement of one test function: name and
// description, up to two parameters, the limit, the current, maximum and
// minimum values and a status line with a measuring-time counter. Nothing
// in the add-in opens it; its form creator registers the class with the
// host at load.
#pragma once

#include <memory>
#include <string>

#include "AW_Devices.h"
#include "AW_Lists.h"
#include "CTL_Edit.h"
#include "ui/vcl.h"

namespace QX_Quavistar480_RCD_OXL {

class TDLG_MeasureTripleValue : public vcl::TForm {
    VCL_CLASS(TDLG_MeasureTripleValue, vcl::TForm, "TDLG_MeasureTripleValue")
public:
    explicit TDLG_MeasureTripleValue(vcl::TComponent* owner);
    ~TDLG_MeasureTripleValue() override;

    void StartStop() {}
    void SetStatusText(const std::string& text);

    void FormActivate(vcl::TObject* sender);
    void fTimerTimer(vcl::TObject* sender);
    void fBtn_StartStopClick(vcl::TObject* sender) { StartStop(); }
    void fBtn_OKClick(vcl::TObject* sender);
    void fBtn_CancelClick(vcl::TObject* sender);
    void fSB_ResetClick(vcl::TObject* sender);
    // Backspace (8) or Delete (46) pressed down on the form (it sees keys
    // before its controls) resets maximum and minimum.
    void FormKeyDown(vcl::TObject* sender, int key);
    void FormClose(vcl::TObject* sender, vcl::TCloseAction& action);
    void fCbox_Par2ValChange(vcl::TObject*) {}

    vcl::TPanel *fPnl_General, *fPnl_FuncName, *fPnl_FuncDscr, *fPnl_Parameters, *fPnl_Limit, *fPnl_Results;
    vcl::TPanel *fPnl_MeasValuesLabel, *fPnl_ValueCur, *fPnl_ValueMax, *fPnl_ValueMin, *fPnl_State;
    vcl::TLabel* fLbl_FuncName;
    vcl::TRichEdit* fRE_FuncDscr;
    vcl::TGroupBox* fGrpBox_Parameter;
    vcl::TLabel *fLbl_Par1Dscr, *fLbl_Par1Unit, *fLbl_Par2Dscr, *fLbl_Par2Unit;
    vcl::TComboBox *fCbox_Par1Val, *fCbox_Par2Val;
    // The parameters' values: floating point, the first at most 2.
    TCTL_Edit *fCE_Par1Value, *fCE_Par2Value;
    vcl::TGroupBox* fGrpBox_Limit;
    vcl::TLabel* fLbl_LimitValue;
    vcl::TLabel* fLbl_MeasValues;
    vcl::TSpeedButton* fSB_Reset;
    vcl::TLabel *fLbl_ValueCur_, *fLbl_ValueCur, *fLbl_UnitCur;
    vcl::TBevel* fBvl_ValueCur2;
    vcl::TLabel *fLbl_ValueCur2, *fLbl_UnitCur2;
    vcl::TLabel *fLbl_ValueMax_, *fLbl_ValueMax, *fLbl_UnitMax;
    vcl::TLabel *fLbl_ValueMin_, *fLbl_ValueMin, *fLbl_UnitMin;
    vcl::TLabel* fLbl_State;
    vcl::TProgressBar* fPrgBar_State;
    vcl::TButton *fBtn_StartStop, *fBtn_OK, *fBtn_Cancel, *fBtn_Help;
    vcl::TTimer* fTimer;

    // State the form's own operations use.
    bool Stopped() const { return stop_; }
    bool Activated() const { return activated_; }
    bool WasReset() const { return reset_; }
    bool ClosedByButton() const { return closedByButton_; }
    void SetTimeLimit(int seconds) { timeLimit_ = seconds; }
    void SetAutoRun(bool on) { autoRun_ = on; }

private:
    int reserved1_ = 0;
    AW::CMeasureValue value1_, value2_;
    bool stop_ = true;
    int timeLimit_ = 0;  // below 0 unlimited, 0 no time display, above 0 limited
    bool reserved2_ = false;
    bool autoRun_ = false;
    int reserved3_ = 0, reserved4_ = 0;
    bool activated_ = false;
    std::unique_ptr<AW::CResults> results1_, results2_;
    AW::CMeasureValue value3_;
    bool reset_ = false;
    AW::CFuncElecSafety function_{u"", 0};
    std::string reserved5_;
    bool reserved6_ = false, closedByButton_ = false, reserved7_ = false;
    std::u16string reserved8_;
};

// The form pointer of the add-in's form creator; nothing opens the form.
extern TDLG_MeasureTripleValue* DLG_MeasureTripleValue;

}  // namespace QX_Quavistar480_RCD_OXL
