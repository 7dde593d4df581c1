/*
 * Builds the export's progress window in code on top of TProgressDLG and moves it through set-up,
 * start, steps and finish. SetupExport fixes the caption and the first line, Start sets the
 * SQL-wait cursor and begins at position 0, each Step advances one and wraps to 0 at the maximum
 * while letting the window redraw, and Finish fills the bar, pauses, restores the arrow cursor and
 * hands over to the base class. The window is reached through DLG_PROGRESSBAR, which the unit's
 * form creator is bound to when the library's load calls the unit's initialise entry.
 */
#include "QX_Quavistar480_RCD_OXL_ProgressBar.h"

#include "BTL_AFC_AAuto_FormCreator.h"
#include "QX_Quavistar480_RCD_OXL_i18n.h"
#include "QX_UnitEntry.h"
#include "text/utf.h"
#include "ui/script.h"

namespace QX_Quavistar480_RCD_OXL {

// Null until InitUnit builds the form creator that is bound to this pointer.
TDLG_PROGRESSBAR* DLG_PROGRESSBAR = nullptr;

namespace {
// The unit's statics: its names and its form creator, which registers the
// form class with the host; the export and the driver use scoped pointers of
// their own.
constinit GFormUnit<TDLG_PROGRESSBAR> unit(&DLG_PROGRESSBAR);
// Init makes the names copy and then the creator; Free releases them in the reverse order, creator
// first.
void InitUnit() { unit.Init(); }
void FreeUnit() { unit.Free(); }
}  // namespace

// The form ends construction hidden; the bar is set to span the 335-wide client area with an
// 8-pixel margin on each side.
TDLG_PROGRESSBAR::TDLG_PROGRESSBAR(vcl::TComponent* owner) : TProgressDLG(owner) {
    SetName(u"DLG_PROGRESSBAR");
    SetCaption(u"DLG_PROGRESSBAR");
    BorderIcons = vcl::biMinimize | vcl::biMaximize;
    Color = vcl::clWindow;
    FormStyle = vcl::TFormStyle::fsStayOnTop;
    Position = vcl::TPosition::poScreenCenter;
    SetClientSize(335, 170);
    fProgressBar->SetBounds(8, 8, 319, 12);

    FLabel3 = new TCTL_Label(this);
    FLabel3->SetName(u"FLabel3");
    FLabel3->SetParent(fPanel3);
    FLabel3->Alignment = vcl::TAlignment::taRightJustify;
    FLabel3->Anchors = vcl::akTop | vcl::akRight;
    FLabel3->Font.Name = u"Tahoma";
    FLabel3->Font.Height = -12;
    FLabel3->Font.Color = vcl::clBackground;
    FLabel3->SetCaption(u"...");
    // Left is the panel width minus a 4-pixel margin and the label's 40-pixel width, so for a
    // 300-wide panel the label starts at 256; the right anchor keeps it at that edge when the
    // panel resizes.
    FLabel3->SetBounds(fPanel3->Width() - 4 - 40, 0, 40, 14);

    // Both handlers only pass on to the TProgressDLG versions through the overrides.
    OnHide = [this](vcl::TObject* sender) { FormHide(sender); };
    OnClose = [this](vcl::TObject* sender, vcl::TCloseAction& action) { FormClose(sender, action); };
    Hide();
}

void TDLG_PROGRESSBAR::SetupExport() {
    // Built narrow through UTF-8 and kept in fCaptionText, then widened again for Setup.
    fCaptionText = "Quavistar QX480 OXL [ " + plat::ToUtf8(getText(23)) + " ] ";
    Setup(10, true, true, plat::ToUtf16(fCaptionText), u"Der Datenexport läuft...", u"", nullptr, 0);
    // Setup's third text is empty and the label's "..." is cleared, so only the first line shows.
    FLabel3->SetCaption(u"");
}

void TDLG_PROGRESSBAR::Start() {
    vcl::Screen()->SetCursor(vcl::crSQLWait);
    StartProgress(0);
}

void TDLG_PROGRESSBAR::Step() {
    // With a maximum of 10, the step after position 10 returns to 0 instead of stopping, so the
    // bar keeps moving however many steps an export takes.
    if (GetPosition() == GetMax()) SetPosition(0);
    else StepBy(1);
    Repaint();
    // Repaint and ProcessMessages let the window redraw and take input between the export's steps
    // on the same thread.
    vcl::Application()->ProcessMessages();
}

// Sets the inner bar directly, so the wrap in Step never applies here.
void TDLG_PROGRESSBAR::Fill() { fProgressBar->SetPosition(fProgressBar->Max()); }

void TDLG_PROGRESSBAR::Finish() {
    Fill();
    // A 70 ms pause keeps the full bar visible before the base Finish runs.
    ui::Sleep(70);
    vcl::Screen()->SetCursor(vcl::crArrow);
    TProgressDLG::Finish();
}

void TDLG_PROGRESSBAR::FormHide(vcl::TObject* sender) { TProgressDLG::FormHide(sender); }

void TDLG_PROGRESSBAR::FormClose(vcl::TObject* sender, vcl::TCloseAction& action) {
    TProgressDLG::FormClose(sender, action);
}

}  // namespace QX_Quavistar480_RCD_OXL

// Exports the unit's Initialize and Finalize entries around InitUnit and FreeUnit.
QX_UNIT_ENTRIES(U_qx_quavistar480_rcd_oxl_progressbar, &QX_Quavistar480_RCD_OXL::InitUnit,
                &QX_Quavistar480_RCD_OXL::FreeUnit)
