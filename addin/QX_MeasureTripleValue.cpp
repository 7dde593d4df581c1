/*
 * Builds the measurement form in code and wires its events. The constructor creates each panel,
 * label, edit and button as a named child, hides the parameter rows and the second current-value
 * row, blanks the captions that will show values and creates the two result lists. At run time the
 * timer counts ticks in its Tag and drives the status line and progress bar against timeLimit_. OK
 * and Cancel stop the timer and set the stop flag, and Reset clears maximum, minimum and both
 * result lists. Activation in auto-run mode and a manual close both reach StartStop, whose body is
 * empty. The unit entries pass the form creator, tied to the global form pointer, to the host.
 */
#include "QX_MeasureTripleValue.h"

#include <cstdio>

#include "BTL_AFC_AAuto_FormCreator.h"
#include "QX_UnitEntry.h"
#include "BTL_MakeControl.h"
#include "text/utf.h"

namespace QX_Quavistar480_RCD_OXL {
namespace {

// Writes one or two ints into a 128-byte buffer; snprintf cuts off longer output, and a pattern
// with a single %d just ignores b.
std::string Format(const char* pattern, int a, int b = 0) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, pattern, a, b);
    return buffer;
}

}  // namespace

TDLG_MeasureTripleValue* DLG_MeasureTripleValue = nullptr;

namespace {
// The unit's statics: its names and its form creator, which queues the form
// class for the host.
constinit GFormUnit<TDLG_MeasureTripleValue> unit(&DLG_MeasureTripleValue);
void InitUnit() { unit.Init(); }
void FreeUnit() { unit.Free(); }
}  // namespace

QX_UNIT_ENTRIES(U_qx_quavistar480_rcd_oxl_measuretriplevalue, &InitUnit, &FreeUnit)

TDLG_MeasureTripleValue::TDLG_MeasureTripleValue(vcl::TComponent* owner) : vcl::TForm(owner) {
    using namespace vcl;
    SetName(u"DLG_MeasureTripleValue");
    SetCaption(u"Messung");
    SetClientSize(385, 474);
    Position = TPosition::poScreenCenter;
    Color = clWindow;
    KeyPreview = true;

    // Every control's caption is its name until it is filled: the placeholder
    // text, as designed.
    fPnl_General = BTL::MakeChild<TPanel>(this, this, u"fPnl_General", u"fPnl_General", TAlign::alTop);
    fPnl_FuncName = BTL::MakeChild<TPanel>(this, fPnl_General, u"fPnl_FuncName", u"fPnl_FuncName", TAlign::alTop);
    fLbl_FuncName = BTL::MakeChild<TLabel>(this, fPnl_FuncName, u"fLbl_FuncName", u"fLbl_FuncName");
    fLbl_FuncName->Font.Style = fsBold;
    fPnl_FuncDscr = BTL::MakeChild<TPanel>(this, fPnl_General, u"fPnl_FuncDscr", u"fPnl_FuncDscr", TAlign::alTop);
    fRE_FuncDscr = BTL::MakeChild<TRichEdit>(this, fPnl_FuncDscr, u"fRE_FuncDscr", u"fRE_FuncDscr", TAlign::alClient);
    fRE_FuncDscr->ReadOnly = true;
    fRE_FuncDscr->SetEnabled(false);
    fRE_FuncDscr->Font.Style = fsBold;
    fRE_FuncDscr->Font.Height = -17;
    fPnl_Parameters = BTL::MakeChild<TPanel>(this, fPnl_General, u"fPnl_Parameters", u"fPnl_Parameters", TAlign::alTop);
    fGrpBox_Parameter =
        BTL::MakeChild<TGroupBox>(this, fPnl_Parameters, u"fGrpBox_Parameter", u"fGrpBox_Parameter", TAlign::alClient);
    fGrpBox_Parameter->SetCaption(u"Parameter");
    fLbl_Par1Dscr = BTL::MakeChild<TLabel>(this, fGrpBox_Parameter, u"fLbl_Par1Dscr", u"fLbl_Par1Dscr");
    fCbox_Par1Val = BTL::MakeChild<TComboBox>(this, fGrpBox_Parameter, u"fCbox_Par1Val", u"fCbox_Par1Val");
    fCE_Par1Value = BTL::MakeChild<TCTL_Edit>(this, fGrpBox_Parameter, u"fCE_Par1Value", u"fCE_Par1Value");
    fCE_Par1Value->SetValueType(kEVT_Float);
    fCE_Par1Value->SetMaxValue(2);
    fLbl_Par1Unit = BTL::MakeChild<TLabel>(this, fGrpBox_Parameter, u"fLbl_Par1Unit", u"fLbl_Par1Unit");
    fLbl_Par2Dscr = BTL::MakeChild<TLabel>(this, fGrpBox_Parameter, u"fLbl_Par2Dscr", u"fLbl_Par2Dscr");
    fCbox_Par2Val = BTL::MakeChild<TComboBox>(this, fGrpBox_Parameter, u"fCbox_Par2Val", u"fCbox_Par2Val");
    fCE_Par2Value = BTL::MakeChild<TCTL_Edit>(this, fGrpBox_Parameter, u"fCE_Par2Value", u"fCE_Par2Value");
    fCE_Par2Value->SetValueType(kEVT_Float);
    fLbl_Par2Unit = BTL::MakeChild<TLabel>(this, fGrpBox_Parameter, u"fLbl_Par2Unit", u"fLbl_Par2Unit");
    // Both parameter rows start hidden; no operation of this form shows them again.
    for (TControl* c : std::initializer_list<TControl*>{fLbl_Par1Dscr, fCbox_Par1Val, fCE_Par1Value, fLbl_Par1Unit,
                                                        fLbl_Par2Dscr, fCbox_Par2Val, fCE_Par2Value, fLbl_Par2Unit})
        c->SetVisible(false);
    fPnl_Limit = BTL::MakeChild<TPanel>(this, fPnl_General, u"fPnl_Limit", u"fPnl_Limit", TAlign::alTop);
    fGrpBox_Limit = BTL::MakeChild<TGroupBox>(this, fPnl_Limit, u"fGrpBox_Limit", u"fGrpBox_Limit", TAlign::alClient);
    fGrpBox_Limit->SetCaption(u"Grenzwert");
    fLbl_LimitValue = BTL::MakeChild<TLabel>(this, fGrpBox_Limit, u"fLbl_LimitValue", u"fLbl_LimitValue");

    fPnl_Results = BTL::MakeChild<TPanel>(this, this, u"fPnl_Results", u"fPnl_Results", TAlign::alClient);
    fPnl_MeasValuesLabel =
        BTL::MakeChild<TPanel>(this, fPnl_Results, u"fPnl_MeasValuesLabel", u"fPnl_MeasValuesLabel", TAlign::alTop);
    fLbl_MeasValues = BTL::MakeChild<TLabel>(this, fPnl_MeasValuesLabel, u"fLbl_MeasValues", u"fLbl_MeasValues");
    fLbl_MeasValues->SetCaption(u"Messwerte:");
    fSB_Reset = BTL::MakeChild<TSpeedButton>(this, fPnl_MeasValuesLabel, u"fSB_Reset", u"fSB_Reset");
    fSB_Reset->SetCaption(u"Zurücksetzen");
    fPnl_ValueCur = BTL::MakeChild<TPanel>(this, fPnl_Results, u"fPnl_ValueCur", u"fPnl_ValueCur", TAlign::alTop);
    fLbl_ValueCur_ = BTL::MakeChild<TLabel>(this, fPnl_ValueCur, u"fLbl_ValueCur_", u"fLbl_ValueCur_");
    fLbl_ValueCur_->SetCaption(u"Aktuell:");
    fLbl_ValueCur = BTL::MakeChild<TLabel>(this, fPnl_ValueCur, u"fLbl_ValueCur", u"fLbl_ValueCur");
    fLbl_ValueCur->Font.Height = -28;
    fLbl_UnitCur = BTL::MakeChild<TLabel>(this, fPnl_ValueCur, u"fLbl_UnitCur", u"fLbl_UnitCur");
    fBvl_ValueCur2 = BTL::MakeChild<TBevel>(this, fPnl_ValueCur, u"fBvl_ValueCur2", u"fBvl_ValueCur2");
    fLbl_ValueCur2 = BTL::MakeChild<TLabel>(this, fPnl_ValueCur, u"fLbl_ValueCur2", u"fLbl_ValueCur2");
    fLbl_UnitCur2 = BTL::MakeChild<TLabel>(this, fPnl_ValueCur, u"fLbl_UnitCur2", u"fLbl_UnitCur2");
    // The second current-value row starts hidden too.
    for (TControl* c : std::initializer_list<TControl*>{fBvl_ValueCur2, fLbl_ValueCur2, fLbl_UnitCur2})
        c->SetVisible(false);
    fPnl_ValueMax = BTL::MakeChild<TPanel>(this, fPnl_Results, u"fPnl_ValueMax", u"fPnl_ValueMax", TAlign::alTop);
    fLbl_ValueMax_ = BTL::MakeChild<TLabel>(this, fPnl_ValueMax, u"fLbl_ValueMax_", u"fLbl_ValueMax_");
    fLbl_ValueMax_->SetCaption(u"Maximal:");
    fLbl_ValueMax = BTL::MakeChild<TLabel>(this, fPnl_ValueMax, u"fLbl_ValueMax", u"fLbl_ValueMax");
    fLbl_UnitMax = BTL::MakeChild<TLabel>(this, fPnl_ValueMax, u"fLbl_UnitMax", u"fLbl_UnitMax");
    fPnl_ValueMin = BTL::MakeChild<TPanel>(this, fPnl_Results, u"fPnl_ValueMin", u"fPnl_ValueMin", TAlign::alTop);
    fLbl_ValueMin_ = BTL::MakeChild<TLabel>(this, fPnl_ValueMin, u"fLbl_ValueMin_", u"fLbl_ValueMin_");
    fLbl_ValueMin_->SetCaption(u"Minimal:");
    fLbl_ValueMin = BTL::MakeChild<TLabel>(this, fPnl_ValueMin, u"fLbl_ValueMin", u"fLbl_ValueMin");
    fLbl_UnitMin = BTL::MakeChild<TLabel>(this, fPnl_ValueMin, u"fLbl_UnitMin", u"fLbl_UnitMin");
    fPnl_State = BTL::MakeChild<TPanel>(this, fPnl_Results, u"fPnl_State", u"fPnl_State", TAlign::alBottom);
    fLbl_State = BTL::MakeChild<TLabel>(this, fPnl_State, u"fLbl_State", u"fLbl_State");
    fLbl_State->Font.Color = clBlue;
    // The bar starts hidden; fTimerTimer still advances it on every tick.
    fPrgBar_State = BTL::MakeChild<TProgressBar>(this, fPnl_State, u"fPrgBar_State", u"fPrgBar_State");
    fPrgBar_State->SetVisible(false);

    fBtn_StartStop = BTL::MakeChild<TButton>(this, this, u"fBtn_StartStop", u"fBtn_StartStop");
    // Enter presses Start/Stop, and Escape presses Abbrechen, whose mrCancel result closes a modal
    // form.
    fBtn_StartStop->Default = true;
    fBtn_OK = BTL::MakeChild<TButton>(this, this, u"fBtn_OK", u"fBtn_OK");
    fBtn_OK->SetCaption(u"&OK");
    fBtn_OK->ModalResult = mrOk;
    fBtn_Cancel = BTL::MakeChild<TButton>(this, this, u"fBtn_Cancel", u"fBtn_Cancel");
    fBtn_Cancel->SetCaption(u"&Abbrechen");
    fBtn_Cancel->Cancel = true;
    fBtn_Cancel->ModalResult = mrCancel;
    fBtn_Help = BTL::MakeChild<TButton>(this, this, u"fBtn_Help", u"fBtn_Help");
    fBtn_Help->SetCaption(u"&Hilfe");
    fBtn_Help->SetEnabled(false);
    // The form owns the timer, which starts disabled. Its Tag is the elapsed counter, counted as
    // one second per tick, and OK and Cancel set it back to 0.
    fTimer = new TTimer(this);
    fTimer->SetName(u"fTimer");
    fTimer->SetEnabled(false);

    // The handlers are lambdas capturing this; the key handler drops the shift state and passes
    // only the key code.
    OnActivate = [this](TObject* s) { FormActivate(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnKeyDown = [this](TObject* s, uint16_t& key, TShift) { FormKeyDown(s, key); };
    fTimer->OnTimer = [this](TObject* s) { fTimerTimer(s); };
    fBtn_StartStop->OnClick = [this](TObject* s) { fBtn_StartStopClick(s); };
    fBtn_OK->OnClick = [this](TObject* s) { fBtn_OKClick(s); };
    fBtn_Cancel->OnClick = [this](TObject* s) { fBtn_CancelClick(s); };
    fSB_Reset->OnClick = [this](TObject* s) { fSB_ResetClick(s); };
    EndLoading();

    // Both result lists exist from construction on, so fSB_ResetClick clears them without a null
    // check.
    results1_ = std::make_unique<AW::CResults>(0, AW::lmNew);
    results2_ = std::make_unique<AW::CResults>(0, AW::lmNew);

    // These panels and value labels were created with their names as captions; they are blanked
    // here, while the fixed captions set above stay.
    for (TControl* c : std::initializer_list<TControl*>{fPnl_General, fPnl_FuncName, fPnl_Results, fPnl_State,
                                                        fPnl_FuncDscr, fPnl_Parameters, fPnl_Limit, fLbl_LimitValue,
                                                        fPnl_ValueCur})
        c->SetCaption(u"");
    // Every label among the form's components is made opaque.
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* l = dynamic_cast<TLabel*>(Components(i))) l->Transparent = false;
    for (TControl* c : std::initializer_list<TControl*>{
             fLbl_Par1Dscr, fLbl_Par1Unit, fCE_Par1Value, fLbl_Par2Dscr, fLbl_Par2Unit, fCE_Par2Value, fLbl_ValueCur,
             fLbl_UnitCur, fLbl_ValueCur2, fLbl_UnitCur2, fLbl_ValueMax, fLbl_UnitMax, fLbl_ValueMin, fLbl_UnitMin})
        c->SetCaption(u"");
}

TDLG_MeasureTripleValue::~TDLG_MeasureTripleValue() = default;

// The text is converted from UTF-8 before it reaches the label.
void TDLG_MeasureTripleValue::SetStatusText(const std::string& text) { fLbl_State->SetCaption(plat::ToUtf16(text)); }

void TDLG_MeasureTripleValue::FormActivate(vcl::TObject*) {
    // activated_ lets this body run on the first activation only; OK stays disabled from then on,
    // as nothing in this form enables it.
    if (!activated_) {
        activated_ = true;
        fBtn_OK->SetEnabled(false);
        if (autoRun_) {
            // In auto-run mode, pending messages are handled before StartStop is called.
            if (vcl::Application()) vcl::Application()->ProcessMessages();
            StartStop();
        }
    }
    // A form whose result is already decided closes by that result; no key
    // is sent to any window.
}

void TDLG_MeasureTripleValue::fTimerTimer(vcl::TObject*) {
    // A cancel result set elsewhere is handled on the next tick: the Cancel handler's cleanup
    // runs, and the cancel result is set again.
    if (ModalResult() == vcl::mrCancel) {
        fBtn_CancelClick(this);
        SetModalResult(vcl::mrCancel);
        return;
    }
    // Example: with timeLimit_ 10, the tenth tick shows "Messzeit: 10 von 10 sec" and enters the
    // end-of-time branch. With timeLimit_ 0 the counter still grows, but nothing is shown.
    fTimer->Tag += 1;
    const int elapsed = fTimer->Tag;
    if (timeLimit_ < 0) {
        SetStatusText(Format("Bisherige Messdauer: %d sec (unbegrenzt)...", elapsed));
    } else if (timeLimit_ > 0) {
        // The bar moves one Step per tick, whether it is visible or not.
        fPrgBar_State->SetPosition(fPrgBar_State->Position() + fPrgBar_State->Step);
        char buffer[160];
        // The 160-byte buffer bounds the line, and snprintf cuts off anything longer.
        std::snprintf(buffer, sizeof buffer, "%s: %d %s %d %s", "Messzeit", elapsed, "von", timeLimit_, "sec");
        SetStatusText(buffer);
        // Only the tick that equals the limit takes this branch; later ticks keep counting past
        // the limit while the timer stays enabled.
        if (elapsed == timeLimit_) {
            StartStop();
            // StartStop does nothing here: the stop flag is already set
            // unless a measurement ran, and none does.
            for (int guard = 0; !stop_ && guard < 1000 && vcl::Application(); ++guard)
                vcl::Application()->ProcessMessages();
            // Only an auto-run form closes itself with OK at the limit, and only when it has not
            // been cancelled.
            if (ModalResult() != vcl::mrCancel && autoRun_) {
                SetModalResult(vcl::mrOk);
                if (vcl::Application()) vcl::Application()->ProcessMessages();
            }
        }
    }
}

void TDLG_MeasureTripleValue::fBtn_OKClick(vcl::TObject*) {
    // Stops the count and marks the form stopped and closed by a button; the form itself closes
    // through the mrOk result given to fBtn_OK in the constructor.
    fTimer->SetEnabled(false);
    fTimer->Tag = 0;
    stop_ = true;
    closedByButton_ = true;
}

void TDLG_MeasureTripleValue::fBtn_CancelClick(vcl::TObject*) {
    // Does the same as the OK handler and differs only in the result the button carries;
    // fTimerTimer also calls it when a cancel result is already set.
    fTimer->SetEnabled(false);
    fTimer->Tag = 0;
    stop_ = true;
    closedByButton_ = true;
}

void TDLG_MeasureTripleValue::fSB_ResetClick(vcl::TObject*) {
    // Only maximum and minimum are blanked, and the current value stays shown; reset_ remains true
    // once set, as nothing in this form clears it.
    fLbl_ValueMax->SetCaption(u"");
    fLbl_ValueMin->SetCaption(u"");
    results1_->Clear();
    results2_->Clear();
    reset_ = true;
}

void TDLG_MeasureTripleValue::FormKeyDown(vcl::TObject*, int key) {
    if (key == 8 || key == 46) fSB_ResetClick(this);
}

void TDLG_MeasureTripleValue::FormClose(vcl::TObject*, vcl::TCloseAction&) {
    // For a form not in auto-run mode, closing clears stop_ and goes through the Start/Stop
    // handler, which changes nothing since StartStop is empty; stop_ therefore ends false even
    // after OK or Cancel set it.
    if (!autoRun_) {
        stop_ = false;
        fBtn_StartStopClick(this);
    }
}

}  // namespace QX_Quavistar480_RCD_OXL
