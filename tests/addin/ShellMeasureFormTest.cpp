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

    // The parameters' values are the library's validated edits: floating
    // point, the first at most 2.
    EXPECT_EQ(form->fCE_Par1Value->ValueType(), kEVT_Float);
    EXPECT_EQ(form->fCE_Par1Value->MaxValue(), 2.0);
    EXPECT_EQ(form->fCE_Par2Value->ValueType(), kEVT_Float);
    EXPECT_EQ(form->fCE_Par2Value->MaxValue(), 0.0);

    // Backspace or Delete pressed down on the form resets maximum and
    // minimum and clears both host result lists; other keys do not.
    EXPECT_FALSE(form->WasReset());
    const std::pair<uint16_t, bool> keys[] = {
        {u'A', false}, {vcl::vkBack, true}, {vcl::vkReturn, false}, {vcl::vkDelete, true}};
    size_t clears = 0;
    for (const auto& [key, resets] : keys) {
        form->fLbl_ValueMax->SetCaption(u"12,3");
        form->fLbl_ValueMin->SetCaption(u"1,2");
        form->KeyDown(key);
        clears += resets ? 2 : 0;
        EXPECT_EQ(form->fLbl_ValueMax->Caption().empty(), resets) << key;
        EXPECT_EQ(form->fLbl_ValueMin->Caption().empty(), resets) << key;
        EXPECT_EQ(H().CountCalls("CResults.Clear"), clears) << key;
    }
    EXPECT_TRUE(form->WasReset());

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
