/*
 * Builds the progress window in code as a stack of panels: bar, two text lines, memo and buttons.
 * The window's height is kept equal to the visible panels through ShowPanel. Setup prepares the
 * contents and StartProgress shows the window. Every later move goes through AfterMove, which lets
 * messages run, throws on a pending cancel when asked to and reports reaching the maximum. The
 * show and hide handlers pair the hourglass calls, and the destructor balances them when the
 * window goes while shown.
 */
#include "BTL_ProgressDLG.h"

#include "BTL_AFC_AAuto_FormCreator.h"
#include "BTL_MakeControl.h"

namespace {

vcl::TPanel* MakePanel(TProgressDLG* form, const char16_t* name, vcl::TWinControl* parent, vcl::TAlign align,
                       int height) {
    auto* p = BTL::MakeChild<vcl::TPanel>(form, parent, name);
    p->BevelOuter = vcl::TBevelCut::bvNone;
    p->SetHeight(height);
    // Placing the panel below everything already on the parent before aligning it keeps
    // top-aligned panels in the order they are made.
    p->SetTop(parent->ClientHeight());
    p->SetAlign(align);
    return p;
}

TCTL_Label* MakeLine(TProgressDLG* form, const char16_t* name, vcl::TPanel* panel) {
    auto* l = BTL::MakeChild<TCTL_Label>(form, panel, name);
    l->AutoSize = false;
    l->SetBounds(8, 2, 378, 14);
    l->Anchors = vcl::akLeft | vcl::akTop | vcl::akRight;
    l->SetTextHasAttributes(true);
    l->SetCaption(u"...");
    return l;
}

// The form's variables of the library's two creators; nothing reads them.
TProgressDLG* ProgressDLG = nullptr;
TProgressDLG* ProgressDLG_Display = nullptr;
BTL::GAuto_FormCreator<TProgressDLG> gProgressDLG(&ProgressDLG, false, false);
BTL::GAuto_FormCreator<TProgressDLG> gProgressDLG_Display(&ProgressDLG_Display, false, false);

}  // namespace

TProgressDLG::TProgressDLG(vcl::TComponent* owner) : vcl::TForm(owner) {
    SetName(u"ProgressDLG");
    SetCaption(u"Progress");
    SetBorderStyle(vcl::TFormBorderStyle::bsDialog);
    SetClientSize(394, 162);
    Font.Name = u"Tahoma";
    Font.Height = -11;
    Position = vcl::TPosition::poOwnerFormCenter;

    fPanel1 = MakePanel(this, u"fPanel1", this, vcl::TAlign::alTop, 28);
    fProgressBar = BTL::MakeChild<vcl::TProgressBar>(this, fPanel1, u"fProgressBar");
    fProgressBar->SetBounds(8, 6, 378, 16);
    fProgressBar->Anchors = vcl::akLeft | vcl::akTop | vcl::akRight;
    fPanel2 = MakePanel(this, u"fPanel2", this, vcl::TAlign::alTop, 18);
    fLabel1 = MakeLine(this, u"fLabel1", fPanel2);
    fPanel3 = MakePanel(this, u"fPanel3", this, vcl::TAlign::alTop, 18);
    fLabel2 = MakeLine(this, u"fLabel2", fPanel3);
    fPanel4 = MakePanel(this, u"fPanel4", this, vcl::TAlign::alTop, 48);
    Panel1 = MakePanel(this, u"Panel1", fPanel4, vcl::TAlign::alLeft, 48);
    Panel1->SetWidth(8);
    Panel2 = MakePanel(this, u"Panel2", fPanel4, vcl::TAlign::alRight, 48);
    Panel2->SetWidth(8);
    fMemo = BTL::MakeChild<vcl::TMemo>(this, fPanel4, u"fMemo");
    fMemo->ReadOnly = true;
    fMemo->BorderNone = true;
    fMemo->TabStop = false;
    fMemo->SetAlign(vcl::TAlign::alClient);
    fPanel5 = MakePanel(this, u"fPanel5", this, vcl::TAlign::alBottom, 43);
    Bevel1 = BTL::MakeChild<vcl::TBevel>(this, fPanel5, u"Bevel1");
    Bevel1->SetHeight(2);
    Bevel1->SetAlign(vcl::TAlign::alTop);
    fBtn_Cancel = BTL::MakeChild<vcl::TButton>(this, fPanel5, u"fBtn_Cancel");
    fBtn_Cancel->SetCaption(u"Abbrechen");
    fBtn_Cancel->Cancel = true;
    fBtn_Cancel->ModalResult = vcl::mrCancel;
    fBtn_Cancel->SetBounds(160, 10, 75, 25);
    fBtn_Cancel->OnClick = [this](vcl::TObject* s) { fBtn_CancelClick(s); };
    fBtn_Ok = BTL::MakeChild<vcl::TButton>(this, fPanel5, u"fBtn_Ok");
    fBtn_Ok->SetCaption(u"Beenden");
    fBtn_Ok->ModalResult = vcl::mrOk;
    fBtn_Ok->SetBounds(160, 10, 75, 25);
    fBtn_Ok->SetVisible(false);
    fBtn_Ok->OnClick = [this](vcl::TObject* s) { fBtn_OkClick(s); };
    F_i18n = new TCTL_i18n(this);
    F_i18n->SetName(u"F_i18n");
    fTimer = new vcl::TTimer(this);
    fTimer->SetName(u"fTimer");
    fTimer->SetEnabled(false);
    fTimer->OnTimer = [this](vcl::TObject* s) { fTimerTimer(s); };

    OnShow = [this](vcl::TObject* s) { FormShow(s); };
    OnHide = [this](vcl::TObject* s) { FormHide(s); };
    OnClose = [this](vcl::TObject* s, vcl::TCloseAction& a) { FormClose(s, a); };
    EndLoading();

    // The memo panel starts hidden, and the window without its height.
    fPanel4->SetVisible(false);
    // This matches what ShowPanel would do, so a later ShowPanel(fPanel4, true) adds the height
    // back exactly once.
    SetHeight(Height() - fPanel4->Height());
    fMemo->Color = vcl::clBtnFace;
}

TProgressDLG::~TProgressDLG() {
    // Hiding runs no handler while the form goes: the suppression of the
    // hourglass ends with a shown window.
    if (Visible()) BTL::EnableHourGlass();
    OnHide = nullptr;
}

void TProgressDLG::Pump() {
    // When there is no application object, nothing is pumped.
    if (vcl::TApplication* app = vcl::Application()) app->ProcessMessages();
}

void TProgressDLG::ShowPanel(vcl::TControl* panel, bool visible) {
    // The early return keeps the height sum correct: hiding an already hidden panel would
    // otherwise subtract its height twice.
    if (panel->Visible() == visible) return;
    panel->SetVisible(visible);
    SetHeight(Height() + (visible ? panel->Height() : -panel->Height()));
    ArrangeButtons();
}

void TProgressDLG::ArrangeButtons() {
    // Example: a panel 394 wide gives centre 197. With both buttons, Ok is centred at 98, so its
    // left is 98 - 37 = 61, and Cancel at 294; with one button, it is centred at 197.
    int centre = fPanel5->Width() / 2;
    auto place = [](vcl::TButton* b, int point) { b->SetLeft(point - b->Width() / 2); };
    bool ok = fBtn_Ok->Visible(), cancel = fBtn_Cancel->Visible();
    if (ok && cancel) {
        place(fBtn_Ok, centre / 2);
        place(fBtn_Cancel, 3 * (centre / 2));
    } else if (ok) {
        place(fBtn_Ok, centre);
    } else if (cancel) {
        place(fBtn_Cancel, centre);
    }
}

void TProgressDLG::Setup(int maximum, bool raiseOnCancel, bool showCancel, const std::u16string& caption,
                         const std::u16string& line1, const std::u16string& line2,
                         const vcl::TStringList* memoLines, int width) {
    fProgressBar->SetPosition(0);
    fProgressBar->SetMax(maximum);
    fCancelled = false;
    fRaiseOnCancel = raiseOnCancel;

    SetCaption(caption);
    fLabel1->SetCaption(line1);
    fLabel2->SetCaption(line2);

    fMemo->Lines.Clear();
    if (memoLines) fMemo->Lines.Assign(*memoLines);

    ShowPanel(fPanel1, maximum != 0);
    ShowPanel(fPanel2, !line1.empty());
    ShowPanel(fPanel3, !line2.empty());
    ShowPanel(fPanel4, memoLines != nullptr);
    // Cancel is a button, not a panel, so its visibility is set directly; the button panel then
    // stays shown while either button is visible.
    fBtn_Cancel->SetVisible(showCancel);
    ShowPanel(fPanel5, showCancel || fBtn_Ok->Visible());

    if (width != 0) {
        SetWidth(width);
        // The centre depends on the panel's width, so the buttons are placed again after a width
        // change.
        ArrangeButtons();
    }

    // The tops are reassigned in display order so that the top-aligned panels keep their order
    // after visibility changes.
    fPanel1->SetTop(0);
    int sum = fPanel1->Height();
    for (vcl::TPanel* p : {fPanel2, fPanel3, fPanel4, fPanel5}) {
        if (!p->Visible()) continue;
        p->SetTop(sum);
        sum += p->Height();
    }
    Position = vcl::TPosition::poScreenCenter;
}

void TProgressDLG::StartProgress(int maximum) {
    fCancelled = false;
    fProgressBar->SetPosition(0);
    // A maximum of 0 keeps the previous maximum and leaves the bar's panel as Setup left it.
    if (maximum != 0) {
        fProgressBar->SetMax(maximum);
        ShowPanel(fPanel1, true);
    }
    Show();
    // The buttons are placed after Show because the window's final width is known only then; the
    // pump lets the window paint before the caller's work starts.
    ArrangeButtons();
    Pump();
}

void TProgressDLG::SetPosition(int position) {
    fProgressBar->SetPosition(position);
    AfterMove();
}

void TProgressDLG::StepBy(int amount) {
    fProgressBar->SetPosition(fProgressBar->Position() + amount);
    AfterMove();
}

void TProgressDLG::AfterMove() {
    Pump();
    // The cancel check comes before the finished callback, so a cancelled move never reports
    // completion. Example: with a maximum of 10, the move that brings the position to 10 calls
    // fOnFinished.
    if (fRaiseOnCancel && fCancelled) throw EProgressException(0);
    if (fOnFinished && fProgressBar->Position() >= fProgressBar->Max()) fOnFinished(this);
}

void TProgressDLG::Finish() {
    // The bar is set directly rather than through SetPosition, so Finish neither throws on a
    // cancel nor calls fOnFinished.
    fProgressBar->SetPosition(fProgressBar->Max());
    Pump();
    Hide();
}

void TProgressDLG::SetLine1(const std::u16string& text) {
    // An unchanged text returns at once, so repeated updates do not pump messages.
    if (text == fLabel1->Caption()) return;
    fLabel1->SetCaption(text);
    Pump();
}

void TProgressDLG::SetLine2(const std::u16string& text) {
    if (text == fLabel2->Caption()) return;
    fLabel2->SetCaption(text);
    Pump();
}

int TProgressDLG::GetMax() { return fProgressBar->Max(); }
int TProgressDLG::GetPosition() { return fProgressBar->Position(); }
void TProgressDLG::SetMax(int maximum) { fProgressBar->SetMax(maximum); }

void TProgressDLG::FormShow(vcl::TObject*) { BTL::DisableHourGlass(); }
void TProgressDLG::FormHide(vcl::TObject*) { BTL::EnableHourGlass(); }

void TProgressDLG::FormClose(vcl::TObject*, vcl::TCloseAction& action) {
    // Only closes that hide or free the window count as a cancel; caNone and caMinimize leave the
    // state as it is.
    if (action == vcl::TCloseAction::caHide || action == vcl::TCloseAction::caFree) {
        fCancelled = true;
        fTimer->SetEnabled(false);
    }
}

void TProgressDLG::fBtn_CancelClick(vcl::TObject*) {
    // The flag takes effect at the caller's next move, inside AfterMove.
    fCancelled = true;
    fTimer->SetEnabled(false);
    if (fOnCancel) fOnCancel(this);
}

void TProgressDLG::fBtn_OkClick(vcl::TObject*) {
    fCancelled = true;
    fTimer->SetEnabled(false);
    if (fOnOk) fOnOk(this);
}

// Moves the bar toward fTarget by fStep per tick. Example: from 0 with target 10 and step 4, the
// ticks give 4, 8, then 12 clamped to 10, after which the timer stays off.
void TProgressDLG::fTimerTimer(vcl::TObject*) {
    if (fOnTimer) fOnTimer(this);
    if (fProgressBar->Position() < fTarget) {
        // The timer is stopped during StepBy because its pump could run this handler again; if
        // StepBy throws on a cancel, the timer stays stopped.
        fTimer->SetEnabled(false);
        StepBy(fStep);
        if (fProgressBar->Position() > fTarget) fProgressBar->SetPosition(fTarget);
    }
    fTimer->SetEnabled(fProgressBar->Position() < fTarget);
}
