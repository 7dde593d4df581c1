// The measuring form: registered with the host at initialisation, built
// with its controls, and its own operations.
#include "QX_MeasureTripleValue.h"
#include "ShellFixture.h"

namespace {

TEST_F(ShellTest, MeasuringFormIsRegisteredAndBuiltButOpenedByNothing) {
    auto& classes = H().FormClasses();
    EXPECT_NE(std::find(classes.begin(), classes.end(), "TDLG_MeasureTripleValue"), classes.end());
    EXPECT_EQ(DLG_MeasureTripleValue, nullptr);

    auto form = std::make_unique<TDLG_MeasureTripleValue>(nullptr);
    EXPECT_EQ(form->ClientWidth(), 385);
    EXPECT_EQ(form->ClientHeight(), 474);
    EXPECT_TRUE(form->KeyPreview);
    EXPECT_EQ(form->fLbl_FuncName->Caption(), u"fLbl_FuncName");  // placeholder kept
    EXPECT_EQ(form->fLbl_LimitValue->Caption(), u"");
    EXPECT_EQ(form->fLbl_ValueMax->Caption(), u"");
    EXPECT_EQ(form->fGrpBox_Limit->Caption(), u"Grenzwert");
    EXPECT_FALSE(form->fCbox_Par1Val->Visible());
    EXPECT_FALSE(form->fLbl_ValueCur2->Visible());
    EXPECT_FALSE(form->fBtn_Help->Enabled());
    EXPECT_FALSE(form->fTimer->Enabled());
    EXPECT_TRUE(form->Stopped());

    // Backspace resets maximum and minimum and clears both host result lists.
    form->fLbl_ValueMax->SetCaption(u"12,3");
    form->KeyPress(8);
    EXPECT_EQ(form->fLbl_ValueMax->Caption(), u"");
    EXPECT_TRUE(form->WasReset());
    EXPECT_EQ(H().CountCalls("CResults.Clear"), 2u);

    // The time counter of a limited measurement.
    form->SetTimeLimit(3);
    form->fTimer->SetEnabled(true);
    form->fTimerTimer(form.get());
    EXPECT_EQ(plat::ToUtf8(form->fLbl_State->Caption()), "Messzeit: 1 von 3 sec");
    form->SetTimeLimit(-1);
    form->fTimerTimer(form.get());
    EXPECT_EQ(plat::ToUtf8(form->fLbl_State->Caption()), "Bisherige Messdauer: 2 sec (unbegrenzt)...");

    // The first activation disables OK.
    form->FormActivate(form.get());
    EXPECT_TRUE(form->Activated());
    EXPECT_FALSE(form->fBtn_OK->Enabled());
    // The user closes it: the timer stops.
    ui::User().OnModal("TDLG_MeasureTripleValue", {ui::Click("fBtn_Cancel")});
    EXPECT_EQ(form->ShowModal(), vcl::mrCancel);
    EXPECT_TRUE(form->ClosedByButton());
    EXPECT_FALSE(form->fTimer->Enabled());
    EXPECT_EQ(form->fTimer->Tag, 0);
}

}  // namespace
