// Form geometry files: what a save writes, what a restore takes back, and
// the column widths of draw grids.
#include <gtest/gtest.h>

#include "BTL_ComponentList.h"
#include "BTL_FormIni.h"
#include "btl_fixture.h"
#include "ui/vcl.h"

namespace {

using FormIni = InstallFixture;

// A named form with a grid of three columns on a panel.
struct GridForm {
    vcl::TForm form{nullptr};
    vcl::TDrawGrid* grid;
    explicit GridForm(int columns = 3) {
        // The form name DLG_Devices gives the file name DLG_Devices.ini, and the grid's name
        // becomes its section. Columns keep the default width 64 unless a test sets one.
        form.SetName(u"DLG_Devices");
        form.SetBounds(100, 50, 400, 300);
        auto* panel = new vcl::TPanel(&form);
        panel->SetParent(&form);
        grid = new vcl::TDrawGrid(&form);
        grid->SetName(u"fGrid_Devices");
        grid->SetParent(panel);
        grid->SetColCount(columns);
    }
};

TEST_F(FormIni, SaveWritesStateBoundsAndGridWidthsWhateverTheBorder) {
    GridForm f;
    f.form.SetBorderStyle(vcl::TFormBorderStyle::bsDialog);
    f.form.SetBounds(100, 50, 400, 300);
    // Only column 1 is changed, so the others are written as 64. The [Form] keys are written with
    // CRLF line ends, in this order, even for a fixed dialog border.
    f.grid->SetColWidths(1, 120);
    BTL::CFormIni(&f.form, true).Save();
    EXPECT_EQ(Get("Host/UserData/FormIni/DLG_Devices.ini"),
              "[Form]\r\nVersion=0\r\nWindowState=0\r\nLeft=100\r\nTop=50\r\nHeight=300\r\nWidth=400\r\n"
              "[fGrid_Devices]\r\nColWidths=64,120,64\r\n");
    // Without the grid flag the grid is left out.
    std::filesystem::remove(root_ / "Host/UserData/FormIni/DLG_Devices.ini");
    // Saving with false leaves every grid section out.
    BTL::CFormIni(&f.form, false).Save();
    EXPECT_EQ(Get("Host/UserData/FormIni/DLG_Devices.ini").find("ColWidths"), std::string::npos);
}

TEST_F(FormIni, RestoreFollowsBorderStateAndScreen) {
    // Sizeable: stored 10,20 with 500x350 gives right 510 and bottom 370. With only Left and Top
    // stored, the size 400x300 stays. Left 2500 lies past the test desktop's right edge of 1920,
    // so the form is pushed back to 1920 − 400 = 1520, and Top −900 becomes 0. State 7 is no
    // state: the state stays normal while Left is still taken.
    struct Case {
        const char* name;
        vcl::TFormBorderStyle border;
        std::string form;                 // contents of [Form]
        vcl::TWindowState state;          // expected
        vcl::TRect bounds;                // expected
    } cases[] = {
        {"sizeable takes the stored bounds", vcl::TFormBorderStyle::bsSizeable,
         "WindowState=0\nLeft=10\nTop=20\nWidth=500\nHeight=350", vcl::TWindowState::wsNormal, {10, 20, 510, 370}},
        {"sizeable tool window too", vcl::TFormBorderStyle::bsSizeToolWin,
         "Left=10\nTop=20", vcl::TWindowState::wsNormal, {10, 20, 410, 320}},
        {"fixed border restores nothing", vcl::TFormBorderStyle::bsDialog,
         "WindowState=2\nLeft=10\nTop=20\nWidth=500\nHeight=350", vcl::TWindowState::wsNormal, {100, 50, 500, 350}},
        {"maximised keeps the designed bounds", vcl::TFormBorderStyle::bsSizeable,
         "WindowState=2\nLeft=10\nTop=20\nWidth=500\nHeight=350", vcl::TWindowState::wsMaximized, {100, 50, 500, 350}},
        {"a detached monitor's position comes back on the desktop", vcl::TFormBorderStyle::bsSizeable,
         "Left=2500\nTop=-900\nWidth=400\nHeight=300", vcl::TWindowState::wsNormal, {1520, 0, 1920, 300}},
        {"a state that is none keeps the current one", vcl::TFormBorderStyle::bsSizeable,
         "WindowState=7\nLeft=10", vcl::TWindowState::wsNormal, {10, 50, 410, 350}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GridForm f;
        f.form.SetBorderStyle(c.border);
        f.form.SetBounds(100, 50, 400, 300);
        // The form is screen-centred by design, so the test can see whether a restore switches it
        // to poDesigned.
        f.form.Position = vcl::TPosition::poScreenCenter;
        Put("Host/UserData/FormIni/DLG_Devices.ini", "[Form]\n" + c.form + "\n");
        BTL::CFormIni(&f.form, false).Restore();
        EXPECT_EQ(f.form.WindowState, c.state);
        EXPECT_EQ(f.form.BoundsRect().Left, c.bounds.Left);
        EXPECT_EQ(f.form.BoundsRect().Top, c.bounds.Top);
        EXPECT_EQ(f.form.BoundsRect().Right, c.bounds.Right);
        EXPECT_EQ(f.form.BoundsRect().Bottom, c.bounds.Bottom);
        // Position becomes poDesigned exactly when bounds were taken, which needs a non-dialog
        // border and a normal state.
        bool tookBounds = c.border != vcl::TFormBorderStyle::bsDialog && c.state == vcl::TWindowState::wsNormal;
        EXPECT_EQ(f.form.Position, tookBounds ? vcl::TPosition::poDesigned : vcl::TPosition::poScreenCenter);
    }
}

TEST_F(FormIni, GridWidthsAreTakenOnlyWhenTheColumnCountMatches) {
    // With columns at the default 64: a count mismatch keeps every width, a non-number item keeps
    // only its own column, and an empty list changes nothing.
    struct Case {
        const char* name;
        int columns;
        std::string stored;
        std::string expected;  // widths after the restore
    } cases[] = {
        {"three columns", 3, "64,120,80", "64,120,80"},
        {"four columns keep theirs", 4, "64,120,80", "64,64,64,64"},
        {"an item that is no number keeps its width", 3, "30,x,90", "30,64,90"},
        {"empty list", 3, "", "64,64,64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put("Host/UserData/FormIni/DLG_Devices.ini", "[fGrid_Devices]\nColWidths=" + c.stored + "\n");
        GridForm f(c.columns);
        BTL::CFormIni(&f.form, true).Restore();  // no [Form]: geometry untouched, grids still restored
        std::string widths;
        for (int i = 0; i < f.grid->ColCount(); ++i) widths += (i ? "," : "") + std::to_string(f.grid->ColWidths(i));
        EXPECT_EQ(widths, c.expected);
        // Without a [Form] section, the form keeps its Left of 100.
        EXPECT_EQ(f.form.Left(), 100);
    }
    // Grids stay as designed without the flag, until RestoreGrids sets it.
    Put("Host/UserData/FormIni/DLG_Devices.ini", "[fGrid_Devices]\nColWidths=1,2,3\n");
    GridForm f;
    BTL::CFormIni ini(&f.form, false);
    ini.Restore();
    // Restore with false leaves the grid at 64. RestoreGrids then applies the stored 3.
    EXPECT_EQ(f.grid->ColWidths(2), 64);
    ini.RestoreGrids();
    EXPECT_EQ(f.grid->ColWidths(2), 3);
}

TEST_F(FormIni, TheFormExtensionSavesAndRestoresThroughTheFormFile) {
    {
        GridForm f;
        f.form.SetBounds(7, 8, 333, 222);
        f.grid->SetColWidths(0, 99);
        // Saves bounds and grid widths into the same file the next form of that name reads.
        BTL::CFormExtension(&f.form).SaveGeometry(true);
    }
    GridForm f;
    BTL::CFormExtension ext(&f.form);
    // RestoreGeometry(false) brings back the bounds but not the grid widths. RestoreGrids later
    // sets column 0 to 99.
    ext.RestoreGeometry(false);
    EXPECT_EQ(f.form.Left(), 7);
    EXPECT_EQ(f.form.Width(), 333);
    EXPECT_EQ(f.grid->ColWidths(0), 64);
    ext.RestoreGrids();
    EXPECT_EQ(f.grid->ColWidths(0), 99);
    // An unnamed form has no file of its own.
    vcl::TForm unnamed(nullptr);
    BTL::CFormExtension(&unnamed).SaveGeometry(true);
    // An unnamed form writes nothing, not even a file named only ".ini".
    EXPECT_FALSE(std::filesystem::exists(root_ / "Host/UserData/FormIni/.ini"));
}

}  // namespace
