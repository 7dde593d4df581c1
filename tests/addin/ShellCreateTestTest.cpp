// The test-procedure composer driven as a person drives it: compose, show
// the composed code read-only, the enabled state by norm and class, the
// name check on OK, cancelling, and the help.
#include <array>

#include "export/QX_Quavistar480_RCD_OXL_CreateTest.h"
#include "ShellFixture.h"
#include "ui/dialogs.h"

namespace {

using G = EProcedureGroup;

// Builds a procedure code from bit positions, e.g. Bits({24, 21}) is 0x1000000 | 0x200000 =
// 0x1200000. A repeated position leaves the code unchanged.
int64_t Bits(std::initializer_list<int> bits) {
    int64_t code = 0;
    // The 64-bit one keeps the shift defined for the positions above 31 (32 to 61) that the cases
    // use.
    for (int b : bits) code |= int64_t{1} << b;
    return code;
}

// The state of every group control: the selected item of a radio group, 0
// for a checked and -1 for an unchecked check box.
using Selection = std::array<int, kProcedureGroupCount>;

// Reads every group control by the name in ProcedureGroups()[g].Control. Any control that is not a
// radio group is read as a check box, so the table must name only these two kinds, and each name
// must exist on the form.
Selection SelectionOf(TDLG_CreateTest& f) {
    Selection s{};
    for (int g = 0; g < kProcedureGroupCount; ++g) {
        auto* c = f.FindComponent(plat::ToUtf16(ProcedureGroups()[g].Control));
        if (auto* rg = dynamic_cast<vcl::TRadioGroup*>(c)) s[g] = rg->ItemIndex();
        else s[g] = static_cast<vcl::TCheckBox*>(c)->Checked() ? 0 : -1;
    }
    return s;
}

// An expected selection: every group not listed is -1, meaning an unselected radio group or an
// unticked box. A later pair for the same group overwrites an earlier one.
Selection Chosen(std::initializer_list<std::pair<G, int>> items) {
    Selection s;
    // The fill is needed because a default-initialised std::array<int, N> holds indeterminate
    // values.
    s.fill(-1);
    for (auto [g, i] : items) s[int(g)] = i;
    return s;
}

// Lists only groups at 0 or above as "Control=index ", so a failure message shows what is selected
// and omits empty groups and unticked boxes.
std::string Describe(const Selection& s) {
    std::string out;
    for (int g = 0; g < kProcedureGroupCount; ++g)
        if (s[g] >= 0) out += std::string(ProcedureGroups()[g].Control) + "=" + std::to_string(s[g]) + " ";
    return out;
}

// The reference dynamic_cast throws std::bad_cast when the scripted modal form is of another
// class, so such a mix-up fails the test instead of misreading the form.
TDLG_CreateTest& Composer(vcl::TForm& f) { return dynamic_cast<TDLG_CreateTest&>(f); }

// Shows the code read-only and answers what the form showed (nullopt when
// it showed nothing). Checks on the way that nothing can be changed.
std::optional<Selection> ShowAndRead(int64_t code, const std::u16string& name) {
    // Stays nullopt when ShowTestProcedure opens no form, and callers assert on that.
    std::optional<Selection> seen;
    // The script has to be registered before ShowTestProcedure, because its steps run when
    // TDLG_CreateTest goes modal inside that call.
    ui::User().OnModal("TDLG_CreateTest",
                       {ui::Do("read the shown code",
                               [&](vcl::TForm& form) {
                                   TDLG_CreateTest& f = Composer(form);
                                   seen = SelectionOf(f);
                                   EXPECT_TRUE(f.mReadOnly);
                                   EXPECT_EQ(f.fEdit_TestName->Text(), name);
                                   EXPECT_FALSE(f.fEdit_TestName->Enabled());
                                   for (int g = 0; g < kProcedureGroupCount; ++g)
                                       EXPECT_FALSE(dynamic_cast<vcl::TControl*>(f.FindComponent(
                                                        plat::ToUtf16(ProcedureGroups()[g].Control)))
                                                        ->Enabled())
                                           << ProcedureGroups()[g].Control;
                                   EXPECT_FALSE(f.fBtn_Cancel->Visible());
                                   EXPECT_FALSE(f.cxBtn_Help->Visible());
                                   EXPECT_FALSE(f.fSpeedButton_Rollback->Enabled());
                                   // In read-only mode, with Cancel and Help hidden, OK is
                                   // expected at Left 257.
                                   EXPECT_EQ(f.fBtn_Ok->Left(), 257);
                               }),
                        ui::CloseBox()});
    ShowTestProcedure(code, name);
    return seen;
}

// The shell must list the class among its forms but leave the global DLG_CreateTest unset, so the
// test builds its own instance from the tables.
TEST_F(ShellTest, ComposerIsRegisteredAndBuiltFromTheCodeTables) {
    auto& classes = H().FormClasses();
    EXPECT_NE(std::find(classes.begin(), classes.end(), "TDLG_CreateTest"), classes.end());
    EXPECT_EQ(DLG_CreateTest, nullptr);

    TDLG_CreateTest f(nullptr);
    // The trailing blank belongs to the expected caption.
    EXPECT_EQ(f.Caption(), u"Prüfablauf erstellen ");
    EXPECT_EQ(f.ClientWidth(), 627);
    EXPECT_EQ(f.ClientHeight(), 815);
    EXPECT_EQ(f.fEdit_TestName->MaxLength, 100);
    EXPECT_FALSE(f.fCB_Ua->Enabled());
    EXPECT_FALSE(f.fRG_IBer_VDE544->Enabled());
    EXPECT_TRUE(f.fBtn_Ok->Enabled());
    EXPECT_EQ(f.fRG_Norm->Items[2], u"Prüfung nach VDE 0544-4");
    EXPECT_EQ(f.fRG_Funkt->Items[1], u" Funkt.  Direktmessung");  // item 1 is bit 50
    EXPECT_EQ(f.fRG_PRCD->Items[0], u" PRCD - AC");                // item 0 is bit 35
    ASSERT_EQ(f.fRG_PRCD_TrippingCurrent->Items.Count(), 5);
    EXPECT_EQ(f.fRG_PRCD_TrippingCurrent->Items[4], u" Aus Grenzwerten");
    EXPECT_EQ(f.fCB_RISO4->Caption(), u" RISO-4 LN-berührbare Teile ohne PE");
    // Without a help file there is no help.
    EXPECT_EQ(f.HelpContext, 0);
    EXPECT_FALSE(f.cxBtn_Help->Enabled());
}

// Each case: what the user does before naming the procedure and pressing
// OK, the code that gives, and what showing that code selects where it
// differs from what the user left selected.
struct ComposeCase {
    // Used by SCOPED_TRACE to tell which case failed.
    const char* name;
    // Run before the loop appends naming, a look at the form and OK.
    std::vector<ui::Step> steps;
    int64_t code;
    // Groups whose shown item differs from what the user left. For example, PRCD AC chosen without
    // a tripping current leaves that group at -1, but the code gains bit 45, so showing it selects
    // item 1.
    std::vector<std::pair<G, int>> shownDiffers;
};

TEST_F(ShellTest, ComposedCodesAndTheirReadOnlyShow) {
    using ui::Check;
    using ui::Select;
    const ComposeCase cases[] = {
        // A class choice ticks visual check, connection test, RISO-1 and the
        // cable and PELV tests where the class allows them.
        {"0701/0702 class I as the class leaves it", {Select("fRG_Norm", 0), Select("fRG_SK", 0)},
         Bits({24, 21, 0, 1, 4, 19, 20}), {}},
        {"0701/0702 class I visual, connection, RISO-1",
         {Select("fRG_Norm", 0), Select("fRG_SK", 0), Check("fCB_KabelTest", false), Check("fCB_PELV", false)},
         Bits({24, 21, 0, 1, 4}), {}},
        {"PRCD AC without a tripping current tests at 30 mA",
         {Select("fRG_Norm", 0), Select("fRG_SK", 0), Select("fRG_PRCD", 0)},
         Bits({24, 21, 0, 1, 4, 19, 20, 35, 45}), {{G::PRCD_TrippingCurrent, 1}}},
        {"PRCD AC with the current from the limits has no current bit",
         {Select("fRG_Norm", 0), Select("fRG_SK", 0), Select("fRG_PRCD", 0), Select("fRG_PRCD_TrippingCurrent", 4)},
         Bits({24, 21, 0, 1, 4, 19, 20, 35}), {{G::PRCD_TrippingCurrent, -1}}},
        {"PRCD S+ at 300 mA",
         {Select("fRG_Norm", 0), Select("fRG_SK", 0), Select("fRG_PRCD", 9), Select("fRG_PRCD_TrippingCurrent", 3)},
         Bits({24, 21, 0, 1, 4, 19, 20, 43, 47}), {}},
        {"0701/0702 class I with the CEE adapter methods (bits above 31)",
         {Select("fRG_Norm", 0), Select("fRG_SK", 0), Select("fRG_RPE", 1), Check("fCB_RISO4", true),
          Check("fCB_RISO_OUT", true), Select("fRG_IPE", 5), Select("fRG_IBer", 5), Select("fRG_Funkt", 4)},
         Bits({24, 21, 0, 1, 4, 19, 20, 3, 51, 48, 58, 59, 61}), {}},
        {"0701/0702 class II three-phase",
         {Select("fRG_Norm", 0), Select("fRG_SK", 1), Select("fRG_IBer", 4), Select("fRG_Funkt", 3),
          Check("fCB_RISO2", true), Check("fCB_RISO3", true)},
         Bits({24, 22, 0, 1, 4, 19, 20, 54, 52, 30, 31}), {}},
        {"0701/0702 class III", {Select("fRG_Norm", 0), Select("fRG_SK", 2)}, Bits({24, 23, 0, 1, 4, 20}), {}},
        {"0751 class I medical",
         {Select("fRG_Norm", 1), Select("fRG_SK", 0), Select("fRG_RPE", 0), Select("fRG_IPAb", 1),
          Select("fRG_IAbl", 5), Select("fRG_Insulationtyp", 0)},
         Bits({25, 21, 0, 1, 4, 19, 2, 27, 60, 57}), {}},
        {"0751 class II",
         {Select("fRG_Norm", 1), Select("fRG_SK", 1), Select("fRG_IAbl", 4), Select("fRG_Funkt", 1),
          Select("fRG_Insulationtyp", 2), Select("fRG_IPAb", 0)},
         Bits({25, 22, 0, 1, 4, 19, 55, 50, 29, 26}), {}},
        // A box ticked and then disabled by another class still counts.
        {"RISO-4 ticked in class I stays in class II",
         {Select("fRG_Norm", 0), Select("fRG_SK", 0), Check("fCB_RISO4", true), Select("fRG_SK", 1)},
         Bits({24, 22, 0, 1, 4, 19, 20, 51}), {}},
        // 0751 class III disables everything; class I again enables OK but
        // leaves visual check and connection test disabled, though ticked.
        {"0751 class III then class I", {Select("fRG_Norm", 1), Select("fRG_SK", 2), Select("fRG_SK", 0)},
         Bits({25, 21, 0, 1, 4, 19}), {}},
        {"changing the norm clears the class and the methods",
         {Select("fRG_Norm", 0), Select("fRG_SK", 0), Select("fRG_IPE", 2), Select("fRG_Norm", 1),
          Select("fRG_SK", 1)},
         Bits({25, 22, 0, 1, 4, 19}), {}},
        {"rollback clears tests and methods but keeps norm and class",
         {Select("fRG_Norm", 0), Select("fRG_SK", 0), Select("fRG_IPE", 2), Check("fCB_RISO4", true),
          ui::Click("fSpeedButton_Rollback"), Select("fRG_SK", 1)},
         Bits({24, 22, 0, 1, 4, 19, 20}), {}},
    };
    for (const ComposeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset clears earlier scripts and records, so the message and modal checks see only this
        // case.
        ui::User().Reset();
        Selection left{};
        std::vector<ui::Step> steps = c.steps;
        // A name with an apostrophe checks that the name comes back exactly as typed.
        steps.push_back(ui::SetText("fEdit_TestName", u"Ablauf O'Neill"));
        // The look runs before OK, so left holds what the user left selected, including boxes
        // ticked and later disabled.
        steps.push_back(ui::Do("look", [&](vcl::TForm& f) { left = SelectionOf(Composer(f)); }));
        steps.push_back(ui::Click("fBtn_Ok"));
        ui::User().OnModal("TDLG_CreateTest", steps);
        // This runs the scripted modal; the steps above only queue.
        const CTestProcedure p = ComposeNewTestProcedure();
        EXPECT_EQ(p.Pruefung_Ablauf, c.code) << std::hex << p.Pruefung_Ablauf << " vs " << c.code;
        EXPECT_EQ(p.Pruefung_Name, u"Ablauf O'Neill");
        // A composed procedure carries the key letter "V"; a cancelled one carries "".
        EXPECT_EQ(p.mKeyLetter, u"V");
        EXPECT_EQ(p.Pruefung_ID, 0);
        EXPECT_EQ(p.Pruefung_Nr, 0);
        EXPECT_FALSE(p.Ungueltig);
        // No message is expected, since a name was given before OK.
        EXPECT_TRUE(ui::Record().messages.empty());

        Selection expected = left;
        for (auto [g, item] : c.shownDiffers) expected[int(g)] = item;
        // The composed code is shown read-only, and its selection must equal what the user left,
        // patched with shownDiffers.
        const auto shown = ShowAndRead(p.Pruefung_Ablauf, p.Pruefung_Name);
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(*shown, expected) << "shown:    " << Describe(*shown) << "\nexpected: " << Describe(expected);
    }
}

// A new form enables OK at once, so a name alone, even one of blanks, is accepted as given with
// code 0.
TEST_F(ShellTest, ComposerAnswersTheNameAsTypedAndCodeZeroBeforeAnyNorm) {
    // OK is enabled on a new form: a name alone is a procedure without tests.
    for (const std::u16string name : {u"Nur Name", u"   "}) {
        ui::User().OnModal("TDLG_CreateTest", {ui::SetText("fEdit_TestName", name), ui::Click("fBtn_Ok")});
        const CTestProcedure p = ComposeNewTestProcedure();
        EXPECT_EQ(p.Pruefung_Name, name);
        EXPECT_EQ(p.Pruefung_Ablauf, 0);
        EXPECT_EQ(p.mKeyLetter, u"V");
    }
    // Showing code 0 shows nothing at all (an unscripted showing would fail).
    const size_t modals = ui::Record().modals.size();
    EXPECT_NO_THROW(ShowTestProcedure(0, u"Nur Name"));
    EXPECT_EQ(ui::Record().modals.size(), modals);

    // At most 100 characters.
    ui::User().OnModal("TDLG_CreateTest", {ui::SetText("fEdit_TestName", std::u16string(120, u'x')),
                                           ui::Click("fBtn_Ok")});
    // 120 typed characters come back cut to the edit's MaxLength of 100.
    EXPECT_EQ(ComposeNewTestProcedure().Pruefung_Name, std::u16string(100, u'x'));
}

TEST_F(ShellTest, ComposerOkWithoutNameAsksForOneAndStaysOpen) {
    bool stillOpen = false;
    ui::User().OnModal("TDLG_CreateTest",
                       {ui::Select("fRG_Norm", 0), ui::Select("fRG_SK", 0), ui::Click("fBtn_Ok"),
                        ui::Do("look", [&](vcl::TForm& f) { stillOpen = f.Modal() && f.ModalResult() == vcl::mrNone; }),
                        ui::SetText("fEdit_TestName", u"Später benannt"), ui::Click("fBtn_Ok")});
    const CTestProcedure p = ComposeNewTestProcedure();
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(ui::Record().messages.size(), 1u);
    EXPECT_EQ(ui::Record().messages[0].text, getText(292));
    EXPECT_EQ(ui::Record().messages[0].kind, ui::DialogKind::Information);
    EXPECT_EQ(ui::Record().messages[0].buttons, std::vector<int>{vcl::mrOk});
    EXPECT_EQ(p.Pruefung_Name, u"Später benannt");
    EXPECT_EQ(p.Pruefung_Ablauf, Bits({24, 21, 0, 1, 4, 19, 20}));

    // Read-only, OK closes even without a name.
    ui::User().Reset();
    // In read-only mode OK closes with mrOk even with an empty name and shows no message.
    ui::User().OnModal("TDLG_CreateTest", {ui::Click("fBtn_Ok")});
    ShowTestProcedure(Bits({24, 21}), u"");
    EXPECT_TRUE(ui::Record().messages.empty());
    ASSERT_EQ(ui::Record().modals.size(), 1u);
    EXPECT_EQ(ui::Record().modals[0].result, vcl::mrOk);
}

// Each way of leaving gives code -1 and an empty name and key letter. This -1 is what tells a
// cancel apart from the code 0 of a name-only procedure.
TEST_F(ShellTest, ComposerCancelEscAndCloseBoxAnswerNoProcedure) {
    const std::vector<std::pair<const char*, ui::Step>> ways = {
        {"Cancel", ui::Click("fBtn_Cancel")}, {"Esc", ui::Esc()}, {"close box", ui::CloseBox()}};
    for (const auto& [way, step] : ways) {
        SCOPED_TRACE(way);
        ui::User().Reset();
        ui::User().OnModal("TDLG_CreateTest", {ui::Select("fRG_Norm", 0), ui::Select("fRG_SK", 0),
                                               ui::SetText("fEdit_TestName", u"Verworfen"), step});
        const CTestProcedure p = ComposeNewTestProcedure();
        EXPECT_EQ(p.Pruefung_Ablauf, -1);
        EXPECT_EQ(p.Pruefung_Name, u"");
        EXPECT_EQ(p.mKeyLetter, u"");
        EXPECT_EQ(p.Pruefung_ID, 0);
        EXPECT_FALSE(p.Ungueltig);
        EXPECT_TRUE(ui::Record().messages.empty());
    }
}

// Norm 2 disables the class group and OK. Going through norm 0 and class II and back to norm 2
// disables them again, so the last Select cannot act and ends the script with EScriptFailure.
TEST_F(ShellTest, ComposerCannotComposeVde0544) {
    bool classDisabled = false, okDisabled = false;
    ui::User().OnModal("TDLG_CreateTest",
                       {ui::Select("fRG_Norm", 2), ui::Do("look", [&](vcl::TForm& form) {
                            classDisabled = !Composer(form).fRG_SK->Enabled();
                            okDisabled = !Composer(form).fBtn_Ok->Enabled();
                        }),
                        ui::Select("fRG_Norm", 0), ui::Select("fRG_SK", 1), ui::Select("fRG_Norm", 2),
                        ui::Select("fRG_SK", 0)});
    EXPECT_THROW(ComposeNewTestProcedure(), ui::EScriptFailure);  // the class group cannot be used
    EXPECT_TRUE(classDisabled);
    EXPECT_TRUE(okDisabled);
}

// Codes of VDE 0544-4 come only from stored procedures; they are shown.
TEST_F(ShellTest, ComposerShowsStoredCodesItCannotCompose) {
    // shown is the selection read from the opened form; okEnabled is OK's state there.
    struct Case {
        const char* name;
        int64_t code;
        Selection shown;
        bool okEnabled;
    };
    // In the class III row, bits 32, 23 and 0 select norm 2, class III and the visual check, and
    // the row expects OK to be disabled.
    const Case cases[] = {
        {"0544-4 class I", Bits({32, 21, 0, 1, 4, 19, 33, 3, 51, 58, 49, 52}),
         Chosen({{G::Norm, 2}, {G::SK, 0}, {G::VT, 0}, {G::AT, 0}, {G::RISO1, 0}, {G::KabelTest, 0}, {G::Ua, 0},
                 {G::RPE, 1}, {G::RISO4, 0}, {G::IPE, 5}, {G::IBer_VDE544, 0}, {G::Funkt, 3}}),
         true},
        {"0544-4 class II", Bits({32, 22, 33, 56, 54}),
         Chosen({{G::Norm, 2}, {G::SK, 1}, {G::Ua, 0}, {G::IBer_VDE544, 1}, {G::IBer, 4}}), true},
        {"0544-4 class III disables OK", Bits({32, 23, 0}), Chosen({{G::Norm, 2}, {G::SK, 2}, {G::VT, 0}}), false},
        {"0751 class III disables OK", Bits({25, 23}), Chosen({{G::Norm, 1}, {G::SK, 2}}), false},
        // Of two bits of one group the later item wins.
        {"two norms: 0751 wins", Bits({24, 25, 21}), Chosen({{G::Norm, 1}, {G::SK, 0}}), true},
        {"methods without norm or class", Bits({9, 35}),
         Chosen({{G::IBer, 0}, {G::PRCD, 0}}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::User().Reset();
        std::optional<Selection> seen;
        bool okEnabled = false;
        // The look records the state before the close box ends the modal without a result.
        ui::User().OnModal("TDLG_CreateTest", {ui::Do("look", [&](vcl::TForm& f) {
                                                   seen = SelectionOf(Composer(f));
                                                   okEnabled = Composer(f).fBtn_Ok->Enabled();
                                               }),
                                               ui::CloseBox()});
        ShowTestProcedure(c.code, u"Gespeichert");
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(*seen, c.shown) << "shown:    " << Describe(*seen) << "\nexpected: " << Describe(c.shown);
        EXPECT_EQ(okEnabled, c.okEnabled);
    }
}

// Each row string has nine flags, indexed norm * 3 + class. For example, norm 1 with class 0 is
// column 3, where fRG_IPAb has '1'.
TEST_F(ShellTest, ComposerEnablesTestsByNormAndClass) {
    // The controls whose state a class choice sets, and per norm and class
    // which of them it enables ('1'); OK with them. VDE 0751 and VDE 0544-4
    // with class III disable everything, rollback and OK included.
    const std::vector<std::pair<const char*, const char16_t*>> rows = {
        {"fRG_RPE", u"110100100"},        {"fCB_RISO4", u"100000100"}, {"fCB_RISO_OUT", u"100000000"},
        {"fRG_IPE", u"100000100"},        {"fRG_IBer", u"110000110"},  {"fRG_Funkt", u"110110110"},
        {"fCB_KabelTest", u"110110110"},  {"fCB_PELV", u"111000000"},  {"fRG_PRCD", u"100000000"},
        {"fRG_PRCD_TrippingCurrent", u"100000000"}, {"fRG_IPAb", u"000110000"}, {"fRG_IAbl", u"000110000"},
        {"fRG_Insulationtyp", u"000110000"}, {"fRG_IBer_VDE544", u"000000110"}, {"fCB_Ua", u"000000110"},
        {"fBtn_Ok", u"111110110"},        {"fCB_RISO1", u"111110110"}, {"fCB_RISO2", u"111110110"},
        {"fCB_RISO3", u"111110110"},      {"fSpeedButton_Rollback", u"111110110"},
        // Visual check and connection test follow the class group, which
        // only VDE 0544-4 disables; class III of VDE 0751 disables them.
        {"fCB_VT", u"111110000"},         {"fCB_AT", u"111110000"},
    };
    for (int norm = 0; norm < 3; ++norm) {
        for (int cls = 0; cls < 3; ++cls) {
            const int column = norm * 3 + cls;
            SCOPED_TRACE("norm " + std::to_string(norm) + " class " + std::to_string(cls));
            // A fresh form for each combination keeps choices from leaking between columns.
            TDLG_CreateTest f(nullptr);
            f.ResetControls();
            f.fRG_Norm->SetItemIndex(norm);
            // Before any class is chosen, the class group is usable except under norm 2, and OK is
            // still disabled.
            EXPECT_EQ(f.fRG_SK->Enabled(), norm != 2);
            EXPECT_FALSE(f.fBtn_Ok->Enabled());
            f.fRG_SK->SetItemIndex(cls);
            for (const auto& [control, on] : rows) {
                auto* c = dynamic_cast<vcl::TControl*>(f.FindComponent(plat::ToUtf16(control)));
                ASSERT_NE(c, nullptr) << control;
                EXPECT_EQ(c->Enabled(), on[column] == u'1') << control;
            }
            // A class choice ticks the tests it enables.
            for (vcl::TCheckBox* cb : {f.fCB_RISO1, f.fCB_KabelTest, f.fCB_PELV, f.fCB_Ua})
                EXPECT_EQ(cb->Checked(), cb->Enabled()) << plat::ToUtf8(cb->Name());
            // The visual check is ticked except for class III under norms 1 and 2; the connection
            // test matches it.
            EXPECT_EQ(f.fCB_VT->Checked(), !(norm > 0 && cls == 2));
            EXPECT_EQ(f.fCB_AT->Checked(), f.fCB_VT->Checked());
        }
    }
}

// This fixture ships a compiled help file, so the composer's help button has something to open.
class ShellComposerWithHelp : public ShellTest {
protected:
    std::vector<std::string> DocsFiles() const override { return {"QX_Quavistar480_RCD_OXL_ger.chm"}; }
};

// Help records one request with context 10007 and the add-in's help file name; Cancel then gives
// code -1.
TEST_F(ShellComposerWithHelp, ComposerHelpShowsItsContext) {
    ui::User().OnModal("TDLG_CreateTest", {ui::Click("cxBtn_Help"), ui::Click("fBtn_Cancel")});
    EXPECT_EQ(ComposeNewTestProcedure().Pruefung_Ablauf, -1);
    ASSERT_EQ(ui::Record().help.size(), 1u);
    EXPECT_EQ(ui::Record().help[0].context, 10007);
    EXPECT_EQ(ui::Record().help[0].file, AddIn().GetHelpFileName());
}

}  // namespace
