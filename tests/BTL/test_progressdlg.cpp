// The progress window: its geometry rules, the moves of the bar, and Cancel
// ending the caller's loop.
#include <gtest/gtest.h>

#include "BTL_AFC_AAuto_FormCreator.h"
#include "BTL_ProgressDLG.h"
#include "ui/vcl.h"

namespace {

// Resetting the scripted user before and after each test keeps clicks queued by one test from
// firing in another. Pumps counts how often the application's message loop has run, and the
// scripted actions are scheduled against that count.
class ProgressDialog : public ::testing::Test {
protected:
    void SetUp() override { ui::User().Reset(); }
    void TearDown() override { ui::User().Reset(); }
    int64_t Pumps() { return vcl::Application()->PumpCount(); }
    TProgressDLG dlg{nullptr};
};

TEST_F(ProgressDialog, StartsWithTheMemoPanelHiddenAndTheWindowShorterByIt) {
    // The designed height of 162, less the 48 of the memo panel fPanel4, which starts hidden.
    EXPECT_EQ(dlg.ClientHeight(), 162 - 48);
    EXPECT_FALSE(dlg.fPanel4->Visible());
    EXPECT_FALSE(dlg.Visible());
    EXPECT_FALSE(dlg.fBtn_Ok->Visible());
    EXPECT_EQ(dlg.fMemo->Color, vcl::clBtnFace);
}

TEST_F(ProgressDialog, SetupShowsOnlyWhatItIsGivenAndResizesBySteps) {
    struct Case {
        const char* what;
        int maximum;
        const char16_t *line1, *line2;
        bool memo, cancel;
        bool p1, p2, p3, p4, p5;
        int heightChange;
    };
    // heightChange is measured from the constructed window, whose memo panel is already hidden.
    // Showing the memo adds 48; hiding the bar panel removes its 28; hiding both label panels and
    // the button panel removes 18 + 18 + 43.
    const Case cases[] = {
        {"everything", 10, u"a", u"b", true, true, true, true, true, true, true, +48},
        {"maximum 0 hides the bar", 0, u"a", u"b", false, true, false, true, true, false, true, -28},
        {"bar only", 10, u"", u"", false, false, true, false, false, false, false, -(18 + 18 + 43)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TProgressDLG d(nullptr);
        int before = d.Height();
        vcl::TStringList memo;
        memo.Add(u"line");
        // Setup only lays out the window: it stays hidden until StartProgress, whatever it is
        // given.
        d.Setup(c.maximum, false, c.cancel, u"Export", c.line1, c.line2, c.memo ? &memo : nullptr, 0);
        EXPECT_EQ(d.fPanel1->Visible(), c.p1);
        EXPECT_EQ(d.fPanel2->Visible(), c.p2);
        EXPECT_EQ(d.fPanel3->Visible(), c.p3);
        EXPECT_EQ(d.fPanel4->Visible(), c.p4);
        EXPECT_EQ(d.fPanel5->Visible(), c.p5);
        EXPECT_EQ(d.Height() - before, c.heightChange);
        EXPECT_EQ(d.Caption(), u"Export");
        EXPECT_EQ(d.Position, vcl::TPosition::poScreenCenter);
        EXPECT_FALSE(d.Visible());
    }
}

TEST_F(ProgressDialog, VisiblePanelsStackInOrderAndButtonsAreCentred) {
    vcl::TStringList memo;
    memo.Add(u"x");
    dlg.Setup(5, false, true, u"C", u"one", u"two", &memo, 500);
    EXPECT_EQ(dlg.Width(), 500);
    // Visible panels stack from the top, each starting where the one above ends: 0, then 28, 28 +
    // 18 = 46 and 46 + 18 = 64. The button panel fills the bottom.
    EXPECT_EQ(dlg.fPanel1->Top(), 0);
    EXPECT_EQ(dlg.fPanel2->Top(), 28);
    EXPECT_EQ(dlg.fPanel3->Top(), 46);
    EXPECT_EQ(dlg.fPanel4->Top(), 64);
    EXPECT_EQ(dlg.fPanel5->Top() + dlg.fPanel5->Height(), dlg.ClientHeight());
    EXPECT_EQ(dlg.fMemo->Lines.Text(), u"x\r\n");
    EXPECT_EQ(dlg.fLabel1->Caption(), u"one");
    int centre = dlg.fPanel5->Width() / 2;
    // With only Cancel visible, it is centred in the button panel.
    EXPECT_EQ(dlg.fBtn_Cancel->Left(), centre - 75 / 2);
    dlg.fBtn_Ok->Show();
    // StartProgress lays out the buttons again and picks up the Ok button shown just before.
    dlg.StartProgress(0);
    // With both buttons shown, the panel is split into quarters: Ok is placed around centre/2 and
    // Cancel around 3 * (centre / 2), each shifted left by 37.
    EXPECT_EQ(dlg.fBtn_Ok->Left(), centre / 2 - 37);
    EXPECT_EQ(dlg.fBtn_Cancel->Left(), 3 * (centre / 2) - 37);
}

TEST_F(ProgressDialog, StartProgressKeepsAZeroMaximumAndClearsAnOldCancel) {
    dlg.Setup(40, false, true, u"C", u"l", u"", nullptr, 0);
    // A cancel left over from an earlier run must not end the new one, so StartProgress clears it.
    dlg.fCancelled = true;
    dlg.StartProgress(0);
    // StartProgress(0) keeps the maximum given to Setup; a non-zero argument such as 7 replaces
    // it.
    EXPECT_EQ(dlg.GetMax(), 40);
    EXPECT_EQ(dlg.GetPosition(), 0);
    EXPECT_FALSE(dlg.fCancelled);
    EXPECT_TRUE(dlg.Visible());
    dlg.StartProgress(7);
    EXPECT_EQ(dlg.GetMax(), 7);
    dlg.SetMax(3);
    EXPECT_EQ(dlg.GetMax(), 3);
    dlg.Finish();
    // Finish moves the bar to its maximum before hiding the window.
    EXPECT_EQ(dlg.GetPosition(), 3);
    EXPECT_FALSE(dlg.Visible());
}

TEST_F(ProgressDialog, CancelWithRaiseEndsTheLoopAtTheNextStepWithValueZero) {
    dlg.Setup(100, true, true, u"C", u"Export", u"", nullptr, 0);
    dlg.StartProgress(0);
    // The click is set four pumps past the current count, measured from the scripted user's base.
    // Each StepBy lets messages run once, so the click lands during the fourth step.
    ui::User().AtPump(Pumps() - ui::User().PumpBase() + 4, "TProgressDLG", {ui::Click("fBtn_Cancel")});
    int steps = 0;
    try {
        for (; steps < 50; ++steps) dlg.StepBy(1);
        FAIL() << "no cancel";
    } catch (EProgressException e) {
        EXPECT_EQ(e, 0);
    }
    EXPECT_EQ(steps, 3);               // the fourth step was cut short
    EXPECT_EQ(dlg.GetPosition(), 4);  // after the bar had moved
    EXPECT_TRUE(dlg.Visible());       // the caller decides what a cancel ends
    dlg.Finish();                     // never raises
    EXPECT_FALSE(dlg.Visible());
}

// When the dialog is set not to raise, a cancel only sets fCancelled and later steps still move
// the bar: 10 + 5 = 15.
TEST_F(ProgressDialog, CancelWithoutRaiseOnlySetsTheFlag) {
    dlg.Setup(100, false, true, u"C", u"", u"", nullptr, 0);
    dlg.StartProgress(0);
    ui::User().AtPump(Pumps() - ui::User().PumpBase() + 1, "TProgressDLG", {ui::Click("fBtn_Cancel")});
    dlg.SetPosition(10);
    EXPECT_TRUE(dlg.fCancelled);
    dlg.StepBy(5);
    EXPECT_EQ(dlg.GetPosition(), 15);
}

TEST_F(ProgressDialog, ClosingTheWindowCountsAsACancel) {
    dlg.Setup(10, true, true, u"C", u"", u"", nullptr, 0);
    dlg.StartProgress(0);
    ui::User().AtPump(Pumps() - ui::User().PumpBase() + 1, "TProgressDLG", {ui::CloseBox()});
    // Closing the window by its close box is handled like Cancel: the next step raises, and the
    // window is already hidden.
    EXPECT_THROW(dlg.StepBy(1), EProgressException);
    EXPECT_FALSE(dlg.Visible());
}

TEST_F(ProgressDialog, SameLineTextLetsNoMessagesRun) {
    dlg.Setup(10, false, true, u"C", u"Zeile", u"", nullptr, 0);
    int64_t before = Pumps();
    dlg.SetLine1(u"Zeile");
    EXPECT_EQ(Pumps(), before);
    dlg.SetLine1(u"#sbNeu");
    EXPECT_EQ(Pumps(), before + 1);
    dlg.SetLine2(u"Zwei");
    EXPECT_EQ(Pumps(), before + 2);
    EXPECT_EQ(dlg.fLabel2->Caption(), u"Zwei");
}

TEST_F(ProgressDialog, FinishedHookRunsWhenTheBarReachesItsMaximum) {
    int finished = 0;
    dlg.fOnFinished = [&](TProgressDLG*) { ++finished; };
    dlg.Setup(3, false, true, u"C", u"", u"", nullptr, 0);
    dlg.StartProgress(0);
    dlg.StepBy(2);
    EXPECT_EQ(finished, 0);
    // 3 + 2 would pass the maximum, so the position is clamped to 3. fOnFinished runs once, only
    // on the step that reaches the maximum.
    dlg.StepBy(2);  // the bar keeps its range: 3
    EXPECT_EQ(dlg.GetPosition(), 3);
    EXPECT_EQ(finished, 1);
}

TEST_F(ProgressDialog, ShownWindowSuppressesTheHourglass) {
    EXPECT_EQ(BTL::HourGlassSuppression(), 0);
    dlg.Setup(3, false, true, u"C", u"", u"", nullptr, 0);
    dlg.StartProgress(0);
    // Showing the window raises the hourglass suppression count by one, and Finish lowers it
    // again.
    EXPECT_EQ(BTL::HourGlassSuppression(), 1);
    dlg.Finish();
    EXPECT_EQ(BTL::HourGlassSuppression(), 0);
}

// Each tick moves the bar by fStep towards fTarget without passing it (10, 20, then 25). Once the
// target is reached, the timer turns itself off. The ticks run during ui::Sleep.
TEST_F(ProgressDialog, TimerAdvancesTheBarTowardsItsTarget) {
    dlg.Setup(100, false, true, u"C", u"", u"", nullptr, 0);
    dlg.fTarget = 25;
    dlg.fStep = 10;
    dlg.fTimer->SetEnabled(true);
    ui::Sleep(5000);
    EXPECT_EQ(dlg.GetPosition(), 25);
    EXPECT_FALSE(dlg.fTimer->Enabled());
}

TEST_F(ProgressDialog, DumpShowsTheWindow) {
    dlg.Setup(10, false, true, u"Export", u"Der Datenexport läuft...", u"", nullptr, 0);
    std::string dump = dlg.Dump();
    EXPECT_NE(dump.find("TProgressDLG ProgressDLG caption=\"Export\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("TCTL_Label fLabel1 caption=\"Der Datenexport läuft...\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("TPanel fPanel3 bounds=0,46,394x18 align=alTop hidden"), std::string::npos) << dump;
}

}  // namespace
