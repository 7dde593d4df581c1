/*
 * Implements the progress displays. CDisplay creates the measure dialog on first Show and forwards
 * each start and update to it. CAddInDisplay prepares the library's progress dialog and only makes
 * it visible once a period is long enough and has run a while. Both build the seconds line with
 * RemainingSeconds and read the measurement's texts through TextOf, which accepts a null
 * description. Start and update calls do nothing until Show has created a dialog; CAddInDisplay
 * keeps the description itself, so that can be set earlier.
 */
#include "AWU_Display.h"

#include "AWU_i18n.h"
#include "BTL_MakeControl.h"
#include "BTL_ProgressDLG.h"

namespace AWU {

namespace {

// Fetches and formats the text afresh on each call, with the seconds as its only argument.
std::u16string SecondsText(int32_t id, int seconds) {
    Ci18n texts;
    return FormatAwuText(texts, EIDS(id), {seconds});
}

std::u16string TextOf(const AMeasureDescription* d, int index) { return d ? d->Text(index) : std::u16string(); }

// Runs pending messages so the label repaints and a click on Cancel can set the flag while the
// caller's timing loop keeps running.
void Pump() {
    if (vcl::TApplication* app = vcl::Application()) app->ProcessMessages();
}

}  // namespace

// Examples: length 5000 and elapsed 1200 leave 3800 ms, giving 3 + 1 = 4; 1000 ms left gives 1;
// 2000 ms left gives 3, because the division adds a second even on an exact multiple.
int RemainingSeconds(int64_t length, int64_t elapsed) {
    int64_t d = length - elapsed;
    if (d <= 0) return 0;
    if (d <= 1000) return 1;
    return int(d / 1000 + 1);
}

}  // namespace AWU

// ---- measure dialog -----------------------------------------------------

namespace {
}  // namespace

// Lays out the progress bar and its seconds label on top, the cancel button at the bottom, and the
// large result label in between.
TAWU_DLG_Measure::TAWU_DLG_Measure(vcl::TComponent* owner) : vcl::TForm(owner) {
    SetName(u"AWU_DLG_Measure");
    SetCaption(u"Messen");
    SetBorderStyle(vcl::TFormBorderStyle::bsDialog);
    SetClientSize(513, 128);
    Position = vcl::TPosition::poScreenCenter;
    Font.Name = u"Tahoma";
    Font.Height = -11;

    fP_ProgressBar = BTL::MakeChild<vcl::TPanel>(this, this, u"fP_ProgressBar");
    fP_ProgressBar->SetHeight(41);
    fP_ProgressBar->SetAlign(vcl::TAlign::alTop);
    fProgressBar = BTL::MakeChild<vcl::TProgressBar>(this, fP_ProgressBar, u"fProgressBar");
    fProgressBar->SetBounds(8, 8, 498, 16);
    fProgressBar->Anchors = vcl::akLeft | vcl::akTop | vcl::akRight;
    fL_ProgressBar = BTL::MakeChild<vcl::TLabel>(this, fP_ProgressBar, u"fL_ProgressBar");
    fL_ProgressBar->SetBounds(8, 26, 12, 13);
    fL_ProgressBar->SetCaption(u"...");

    fP_1 = BTL::MakeChild<vcl::TPanel>(this, this, u"fP_1");
    fP_1->SetHeight(41);
    fP_1->SetTop(ClientHeight());
    fP_1->SetAlign(vcl::TAlign::alBottom);
    fBtn_Cancel = BTL::MakeChild<vcl::TButton>(this, fP_1, u"fBtn_Cancel");
    fBtn_Cancel->SetCaption(u"Abbrechen");
    // As the cancel button, it is also clicked by the Escape key.
    fBtn_Cancel->Cancel = true;
    fBtn_Cancel->SetBounds(219, 8, 75, 25);
    // The click only sets fCancelled; the caller learns of it by polling IsCancelled.
    fBtn_Cancel->OnClick = [this](vcl::TObject* s) { fBtn_CancelClick(s); };

    fP_Result = BTL::MakeChild<vcl::TPanel>(this, this, u"fP_Result");
    fP_Result->SetAlign(vcl::TAlign::alClient);
    fL_Result = BTL::MakeChild<TCTL_Label>(this, fP_Result, u"fL_Result");
    fL_Result->Alignment = vcl::TAlignment::taCenter;
    fL_Result->SetAlign(vcl::TAlign::alClient);
    fL_Result->Font.Name = u"Tahoma";
    fL_Result->Font.Height = -32;
    fL_Result->SetTextHasAttributes(true);

    fFormExtension = std::make_unique<BTL::CFormExtension>(this);
}

TAWU_DLG_Measure::~TAWU_DLG_Measure() = default;

// Clears the cancel flag so each new measurement starts uncancelled. The result label shows the
// plain name until a value arrives.
void TAWU_DLG_Measure::SetMeasurement(const AWU::AMeasureDescription* description) {
    fMeasurement = description;
    fCancelled = false;
    SetCaption(AWU::TextOf(description, 1));
    fL_Result->SetCaption(AWU::TextOf(description, 0));
}

void TAWU_DLG_Measure::Start(int32_t length, int32_t formatId) {
    fProgressBar->SetMax(length);
    fProgressBar->SetPosition(0);
    AWU::Ci18n texts;
    // The chosen text is the format for the seconds line; its placeholder receives the remaining
    // seconds.
    fLineFormat = texts.Text(AWU::EIDS(formatId));
}

void TAWU_DLG_Measure::ShowElapsed(int32_t elapsed) {
    fProgressBar->SetPosition(elapsed);
    // Max() is the length given to Start, e.g. 5000 with elapsed 1200 gives 4 seconds.
    fL_ProgressBar->SetCaption(
        BTL::FormatText(fLineFormat, {AWU::RemainingSeconds(fProgressBar->Max(), elapsed)}));
    AWU::Pump();
}

void TAWU_DLG_Measure::ShowValue(const std::u16string& value, int32_t elapsed) {
    // Shows name, value and unit, for instance text 0, then ":   12.5 ", then text 15.
    fL_Result->SetCaption(AWU::TextOf(fMeasurement, 0) + u":   " + value + u" " + AWU::TextOf(fMeasurement, 15));
    ShowElapsed(elapsed);
}

void TAWU_DLG_Measure::fBtn_CancelClick(vcl::TObject*) { fCancelled = true; }

namespace AWU {

// ---- measure-dialog display ---------------------------------------------

CDisplay::~CDisplay() { delete dialog_; }

// Created without an owner, so the destructor above deletes it; Hide keeps it for the next Show.
void CDisplay::Show() {
    if (!dialog_) dialog_ = new TAWU_DLG_Measure(nullptr);
    dialog_->Show();
}

void CDisplay::Hide() {
    if (dialog_) dialog_->Hide();
}

// False before the first Show; once set, the flag stays true until the next SetMeasurement.
bool CDisplay::IsCancelled() { return dialog_ && dialog_->fCancelled; }

void CDisplay::SetMeasurement(const AMeasureDescription* description) {
    if (dialog_) dialog_->SetMeasurement(description);
}

// Waiting and measuring differ only in the text id used for the seconds line.
void CDisplay::StartWait(int32_t length) {
    if (dialog_) dialog_->Start(length, int32_t(EIDS::WaitSeconds));
}

void CDisplay::StartMeasure(int32_t length) {
    if (dialog_) dialog_->Start(length, int32_t(EIDS::MeasureSeconds));
}

// On this dialog waiting and measuring take the same path.
void CDisplay::ShowWait(int32_t elapsed) {
    if (dialog_) dialog_->ShowElapsed(elapsed);
}

void CDisplay::ShowMeasure(int32_t elapsed) {
    if (dialog_) dialog_->ShowElapsed(elapsed);
}

void CDisplay::ShowMeasureValue(const std::u16string& value, int32_t elapsed) {
    if (dialog_) dialog_->ShowValue(value, elapsed);
}

// ---- progress-dialog display --------------------------------------------

CAddInDisplay::~CAddInDisplay() { delete dialog_; }

// Only creates and sizes the dialog; it becomes visible through StartProgress on a later update.
void CAddInDisplay::Show() {
    if (!dialog_) dialog_ = new TProgressDLG(nullptr);
    dialog_->SetWidth(500);
}

void CAddInDisplay::Hide() {
    // The dialog object is kept for reuse after Finish.
    if (dialog_) dialog_->Finish();
}

bool CAddInDisplay::IsCancelled() { return dialog_ && dialog_->fCancelled; }

void CAddInDisplay::SetMeasurement(const AMeasureDescription* description) { measurement_ = description; }

// Before the period starts, the seconds line holds the whole length, e.g. 3000 ms gives 4.
void CAddInDisplay::Setup(int32_t length, int32_t formatId, const std::u16string& line2) {
    if (!dialog_) return;
    dialog_->Setup(length, false, true, TextOf(measurement_, 0) + u": " + TextOf(measurement_, 1),
                   SecondsText(formatId, RemainingSeconds(length, 0)), line2, nullptr, 0);
}

void CAddInDisplay::StartWait(int32_t length) { Setup(length, int32_t(EIDS::WaitSeconds), u""); }

void CAddInDisplay::StartMeasure(int32_t length) { Setup(length, int32_t(EIDS::MeasureSeconds), u" "); }

// Also covers a null dialog, which lets MeasureUpdate use dialog_ without a check. A 2000 ms
// period never shows; a 5000 ms one shows from elapsed 401.
bool CAddInDisplay::TooEarly(int32_t elapsed) const {
    return !dialog_ || dialog_->GetMax() <= 2000 || elapsed <= 400;
}

void CAddInDisplay::ShowWait(int32_t elapsed) {
    if (TooEarly(elapsed)) return;
    int max = dialog_->GetMax();
    // When elapsed equals the maximum the period is over, so the dialog is not opened just to
    // close.
    if (!dialog_->Visible() && max != elapsed) dialog_->StartProgress(0);
    // Example: max 5000 and elapsed 1200 give n = 4 and position 5000 - 3000 = 2000.
    int n = RemainingSeconds(max, elapsed);
    // The bar moves in whole seconds.
    dialog_->SetPosition(max - (n - 1) * 1000);
    dialog_->SetLine1(SecondsText(int32_t(EIDS::WaitSeconds), n));
}

void CAddInDisplay::MeasureUpdate(int32_t elapsed) {
    // Unlike ShowWait, this opens the dialog even when elapsed has reached the maximum.
    if (!dialog_->Visible()) dialog_->StartProgress(0);
    dialog_->SetPosition(elapsed);
    dialog_->SetLine1(SecondsText(int32_t(EIDS::MeasureSeconds), RemainingSeconds(dialog_->GetMax(), elapsed)));
}

void CAddInDisplay::ShowMeasure(int32_t elapsed) {
    if (TooEarly(elapsed)) return;
    MeasureUpdate(elapsed);
}

void CAddInDisplay::ShowMeasureValue(const std::u16string& value, int32_t elapsed) {
    if (TooEarly(elapsed)) return;
    MeasureUpdate(elapsed);
    // The second line shows the value followed by the unit, text 15.
    dialog_->SetLine2(value + u" " + TextOf(measurement_, 15));
}

// The base class overrides nothing, so every call on this display is empty and IsCancelled answers
// false.
ADisplay& NullDisplay() {
    static ADisplay display;
    return display;
}

// Built on the first call and destroyed at static destruction, which also deletes its dialog.
CDisplay& StaticDisplay() {
    static CDisplay display;
    return display;
}

CAddInDisplay& StaticAddInDisplay() {
    static CAddInDisplay display;
    return display;
}

}  // namespace AWU
