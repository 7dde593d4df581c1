/*
 * Checks the grid-view dialog as constructed, covering its caption, border style, size, grid
 * column widths, the default close menu item and its empty component list. It also checks keyboard
 * handling: Escape closes the dialog both when it is shown modelessly and when it is shown
 * modally, while Shift+Q is not taken as a shortcut.
 */
#include <gtest/gtest.h>

#include "BTL_StringGridViewDialog.h"
#include "ui/script.h"

namespace {

TEST(StringGridViewDialog, FormAsBuilt) {
    TBTL_StringGridViewDialog dlg(nullptr);
    EXPECT_EQ(dlg.Caption(), u"Alle Zellen des Gitters");
    EXPECT_EQ(dlg.BorderStyle(), vcl::TFormBorderStyle::bsSizeToolWin);
    EXPECT_EQ(dlg.ClientWidth(), 465);
    EXPECT_EQ(dlg.ClientHeight(), 90);
    EXPECT_EQ(dlg.fGridPanel->ColumnWidths, (std::vector<int>{260, 600}));
    EXPECT_EQ(dlg.fGridPanel->Align(), vcl::TAlign::alClient);
    EXPECT_EQ(dlg.fCloseMenu->Caption, u"Schlie\u00dfen");
    EXPECT_TRUE(dlg.fCloseMenu->Default);
    EXPECT_EQ(dlg.fValue, 0);
    ASSERT_NE(dlg.fComponents, nullptr);
    EXPECT_EQ(dlg.fComponents->GetCount(), 0);
}

TEST(StringGridViewDialog, EscClosesShiftQDoesNot) {
    ui::User().Reset();
    TBTL_StringGridViewDialog dlg(nullptr);
    dlg.Show();
    EXPECT_FALSE(dlg.IsShortCut(scShift | 'Q'));
    EXPECT_TRUE(dlg.Visible());
    // IsShortCut reports whether it handled the key; Escape hides a dialog that is shown
    // modelessly.
    EXPECT_TRUE(dlg.IsShortCut(kVK_Escape));
    EXPECT_FALSE(dlg.Visible());
    // Shown modally, Esc ends the dialog.
    ui::User().OnModal("TBTL_StringGridViewDialog",
                       {ui::Do("Esc", [](vcl::TForm& f) {
                           static_cast<TBTL_StringGridViewDialog&>(f).IsShortCut(kVK_Escape);
                       })});
    // The scripted Esc runs once the modal loop has started, and it ends the loop with mrCancel.
    EXPECT_EQ(dlg.ShowModal(), vcl::mrCancel);
}

}  // namespace
