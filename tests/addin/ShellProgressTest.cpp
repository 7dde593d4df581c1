// The export's progress window and the driver's device-mode switch that
// shows it.
#include <gtest/gtest.h>

#include "QX_Driver.h"
#include "QX_Quavistar480_RCD_OXL_ProgressBar.h"
#include "QX_Quavistar480_RCD_OXL_i18n.h"
#include "ShellFixture.h"
#include "ui/script.h"

namespace {

// SetupExport titles the window with text 23, sets the export label, hides panels 3 and 4, and
// sets a maximum of 10 steps.
TEST_F(ShellTest, ExportProgressWindowSetsUpStepsAroundAndCancels) {
    TDLG_PROGRESSBAR dlg(nullptr);
    EXPECT_FALSE(dlg.Visible());
    dlg.SetupExport();
    EXPECT_EQ(dlg.Caption(), u"Quavistar QX480 OXL [ " + getText(23) + u" ] ");
    EXPECT_EQ(dlg.fLabel1->Caption(), u"Der Datenexport läuft...");
    EXPECT_FALSE(dlg.fPanel3->Visible());
    EXPECT_FALSE(dlg.fPanel4->Visible());
    EXPECT_EQ(dlg.FLabel3->Caption(), u"");
    EXPECT_EQ(dlg.GetMax(), 10);

    dlg.Start();
    EXPECT_TRUE(dlg.Visible());
    EXPECT_EQ(vcl::Screen()->Cursor(), vcl::crSQLWait);
    for (int i = 0; i < 10; ++i) dlg.Step();
    EXPECT_EQ(dlg.GetPosition(), 10);
    dlg.Step();  // at the maximum the bar starts again
    EXPECT_EQ(dlg.GetPosition(), 0);

    // Cancel does not stop anything immediately. The next Step throws epeCancelled, which the
    // export's loop sees as the user's stop.
    dlg.fBtn_Cancel->Click();
    try {
        dlg.Step();
        ADD_FAILURE() << "a step after Cancel goes on";
    } catch (EProgressException e) {
        EXPECT_EQ(e, epeCancelled);
    }
    // Each Finish fills the bar to its maximum and pauses 70 ms on the test clock, so the two
    // calls add up to 140. It also hides the window and restores the arrow cursor.
    int64_t before = ui::Clock().Now();
    EXPECT_NO_THROW(dlg.Finish());
    EXPECT_NO_THROW(dlg.Finish());  // twice: pauses again, stays hidden
    EXPECT_FALSE(dlg.Visible());
    EXPECT_EQ(dlg.GetPosition(), 10);
    EXPECT_EQ(ui::Clock().Now() - before, 140);
    EXPECT_EQ(vcl::Screen()->Cursor(), vcl::crArrow);
}

// Switching the device mode shows the progress window as it waits. The test clock advances by the
// 200 ms answer time plus the window's 70 ms finish. The window is hidden again, the cursor goes
// wait then arrow, no message is raised, and the switch answers false.
TEST_F(ShellTest, DeviceModeSwitchShowsTheProgressWindowAndAnswersFalse) {
    CDriver driver;
    int64_t before = ui::Clock().Now();
    EXPECT_FALSE(driver.setPCMode(true));
    EXPECT_EQ(ui::Clock().Now() - before, 270);  // 200 ms answer time, 70 ms at the end
    auto* shown = vcl::Screen()->FindForm(u"TDLG_PROGRESSBAR");
    EXPECT_EQ(shown, nullptr);  // hidden again
    const auto& cursors = ui::Record().cursors;
    ASSERT_GE(cursors.size(), 2u);
    EXPECT_EQ(cursors[cursors.size() - 2], vcl::crSQLWait);
    EXPECT_EQ(cursors.back(), vcl::crArrow);
    EXPECT_TRUE(ui::Record().messages.empty());
}

}  // namespace
