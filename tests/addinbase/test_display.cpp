/*
 * Tests of the displays that report waits and measurements: the RemainingSeconds arithmetic, the
 * do-nothing base display, the progress display CAddInDisplay, and the measure dialog of CDisplay.
 * The Voltage description feeds symbol, name and unit texts by index, and ui::Sleep moves
 * ui::Clock forward so the countdowns can be traced step by step. The Displays fixture installs
 * the German text file so that labels resolve to the German sentences checked here.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "../BTL/btl_fixture.h"
#include "AWU_Display.h"
#include "BTL_ProgressDLG.h"
#include "ui/forms.h"
#include "ui/script.h"

namespace {

// Seconds left of a period of `length` ms after `elapsed` ms.
TEST(Display, RemainingSeconds) {
    // The cases pin the rounding: 1000 ms left gives 1 but 1001 gives 2, 5000 after 1200 gives 4,
    // and no time left or an overrun gives 0.
    struct Case { int64_t length, elapsed; int seconds; } cases[] = {
        {5000, 1200, 4}, {1500, 0, 2}, {2000, 0, 3}, {1000, 0, 1}, {1001, 0, 2},
        {1000, 999, 1}, {1000, 1000, 0}, {1000, 1500, 0}, {0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AWU::RemainingSeconds(c.length, c.elapsed), c.seconds) << c.length << " after " << c.elapsed;
}

TEST(Display, TheBaseDisplayDoesNothing) {
    // Every call of the shared null display has no effect, and it never reports a cancel.
    AWU::ADisplay& d = AWU::NullDisplay();
    d.Show();
    d.StartWait(5000);
    d.ShowWait(3000);
    EXPECT_FALSE(d.IsCancelled());
}

struct Voltage : AWU::AMeasureDescription {
    // Index 0 is the symbol, 1 the name and 15 the unit; any other index gives "?".
    std::u16string Text(int index) const override {
        switch (index) {
        case 0: return u"U";
        case 1: return u"Spannung";
        case 15: return u"V";
        default: return u"?";
        }
    }
};

class Displays : public InstallFixture {
protected:
    void SetUp() override {
        InstallFixture::SetUp();
        // Copies the German text file so the displays' labels resolve.
        std::filesystem::create_directories(root_ / "Host/ProgramData/IDS");
        std::filesystem::copy_file(std::filesystem::path(ADDIN_SOURCE_DIR) / "data/ids/AWU_German.ids",
                                   root_ / "Host/ProgramData/IDS/AWU_German.ids");
        ui::User().Reset();
    }
    Voltage voltage_;
};

TEST_F(Displays, ProgressDisplayCountsDownInWholeSeconds) {
    AWU::CAddInDisplay display;
    display.SetMeasurement(&voltage_);
    // Show creates the progress dialog 500 pixels wide, but it stays hidden until a wait or
    // measurement has run long enough.
    display.Show();
    TProgressDLG* dlg = display.Dialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->Width(), 500);
    EXPECT_FALSE(dlg->Visible());

    // A caller that waits 5 s on the clock and reports every 300 ms.
    display.StartWait(5000);
    EXPECT_EQ(dlg->Caption(), u"U: Spannung");
    // At the start of a 5000 ms wait the label announces 6 seconds.
    EXPECT_EQ(dlg->fLabel1->Caption(), u"Bitte warten Sie noch 6 Sekunden.");
    int64_t start = ui::Clock().Now();
    std::vector<int> positions;
    // Four steps of 300 ms on the clock: the dialog becomes visible only once more than 400 ms
    // have passed, that is from 600 ms on.
    while (ui::Clock().Now() - start < 1200) {
        ui::Sleep(300);
        int elapsed = int(ui::Clock().Now() - start);
        display.ShowWait(elapsed);
        EXPECT_EQ(dlg->Visible(), elapsed > 400) << elapsed;
        positions.push_back(dlg->GetPosition());
    }
    // 300 ms: nothing yet; 600 and 900 ms: 5 s left; 1200 ms: 4 s left.
    EXPECT_EQ(positions, (std::vector<int>{0, 1000, 1000, 2000}));
    EXPECT_EQ(dlg->fLabel1->Caption(), u"Bitte warten Sie noch 4 Sekunden.");
    display.Hide();
    EXPECT_FALSE(dlg->Visible());
}

TEST_F(Displays, ShortPeriodsNeverShowTheProgressDisplay) {
    AWU::CAddInDisplay display;
    display.SetMeasurement(&voltage_);
    display.Show();
    // A 2000 ms measurement is never shown, even at 1500 ms elapsed; at 2001 ms the 400 ms
    // threshold applies as for waits.
    display.StartMeasure(2000);
    display.ShowMeasure(1500);
    EXPECT_FALSE(display.Dialog()->Visible());
    display.StartMeasure(2001);
    EXPECT_EQ(display.Dialog()->fLabel2->Caption(), u" ");
    display.ShowMeasure(400);
    EXPECT_FALSE(display.Dialog()->Visible());
    // At 401 ms the dialog appears; a measurement sets the bar to the raw elapsed time, and the
    // value gets the unit appended.
    display.ShowMeasureValue(u"229,5", 401);
    EXPECT_TRUE(display.Dialog()->Visible());
    EXPECT_EQ(display.Dialog()->GetPosition(), 401);
    EXPECT_EQ(display.Dialog()->fLabel1->Caption(), u"Die Messung l\u00e4uft noch 2 Sekunden.");
    EXPECT_EQ(display.Dialog()->fLabel2->Caption(), u"229,5 V");
    // Cancel on the progress dialog reaches the caller.
    EXPECT_FALSE(display.IsCancelled());
    // Pressing the dialog's cancel button is what IsCancelled reports to the caller.
    ui::Click("fBtn_Cancel").run(*display.Dialog());
    EXPECT_TRUE(display.IsCancelled());
}

TEST_F(Displays, MeasureDialogShowsValueAndCountdown) {
    AWU::CDisplay display;
    // Nothing but Show creates the dialog.
    display.SetMeasurement(&voltage_);
    // StartMeasure before Show leaves the dialog uncreated; Show creates it and makes it visible.
    display.StartMeasure(3000);
    EXPECT_EQ(display.Dialog(), nullptr);
    display.Show();
    TAWU_DLG_Measure* dlg = display.Dialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->Visible());
    EXPECT_EQ(dlg->ClientWidth(), 513);
    EXPECT_EQ(dlg->ClientHeight(), 128);
    EXPECT_TRUE(dlg->fL_Result->TextHasAttributes());

    // Setting the measurement again takes the caption from the name and the result label from the
    // symbol.
    display.SetMeasurement(&voltage_);
    EXPECT_EQ(dlg->Caption(), u"Spannung");
    EXPECT_EQ(dlg->fL_Result->Caption(), u"U");
    display.StartMeasure(3000);
    EXPECT_EQ(dlg->fProgressBar->Max(), 3000);
    display.ShowMeasureValue(u"230", 1500);
    // The result is the symbol, a colon, three blanks, the value and the unit.
    EXPECT_EQ(dlg->fL_Result->Caption(), u"U:   230 V");
    EXPECT_EQ(dlg->fProgressBar->Position(), 1500);
    EXPECT_EQ(dlg->fL_ProgressBar->Caption(), u"Die Messung l\u00e4uft noch 2 Sekunden.");
    display.StartWait(1000);
    display.ShowWait(200);
    // A wait reuses the same progress label for its countdown.
    EXPECT_EQ(dlg->fL_ProgressBar->Caption(), u"Bitte warten Sie noch 1 Sekunden.");

    ui::Click("fBtn_Cancel").run(*dlg);
    EXPECT_TRUE(display.IsCancelled());
    // Setting the measurement again clears an earlier cancel.
    display.SetMeasurement(&voltage_);
    EXPECT_FALSE(display.IsCancelled());
    display.Hide();
    EXPECT_FALSE(dlg->Visible());
}

}  // namespace
