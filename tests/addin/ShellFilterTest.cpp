// The filter dialog driven as a person drives it: filter mode over a small
// device list for every criterion, and pick mode choosing, typing and
// looking at a procedure.
#include "export/QX_Quavistar480_RCD_OXL_CreateTest.h"
#include "export/QX_Quavistar480_RCD_OXL_Filter.h"
#include "ShellFixture.h"
#include "vcl/sysutils.h"

namespace {

// Sets only the designation, id, procedure name and protection class; the tests identify each
// device by Geraete_ID, which differs across the list.
CDevice Device(const char16_t* designation, const char16_t* id, const char16_t* procedure, int32_t sk) {
    CDevice d;
    d.Geraete_Bezeichnung = designation;
    d.Geraete_ID = id;
    d.Geraete_Pruefablauf_Name = procedure;
    d.Geraete_SK = sk;
    return d;
}

// Near misses of each other: case, trailing blank, prefix, apostrophes.
const CDeviceList kDevices = {
    Device(u"Wasserkocher", u"A1", u"Standard", 1),
    Device(u"wasserkocher", u"a1", u"O'Brien's Ablauf", 2),
    Device(u"Wasserkocher ", u"A10", u"", 2),
    Device(u"Bohrmaschine", u"B'7", u"Standard", 3),
};

// Keeps list order, so comparing the returned vector checks both which devices matched and their
// order.
std::vector<std::u16string> Ids(const CDeviceList& devices) {
    std::vector<std::u16string> ids;
    for (const CDevice& d : devices) ids.push_back(d.Geraete_ID);
    return ids;
}

// Every procedure gets the same key letter, so the name and the code are the only things that tell
// procedures apart.
CTestProcedure Procedure(const char16_t* name, int64_t code) {
    CTestProcedure p;
    p.Pruefung_Name = name;
    p.Pruefung_Ablauf = code;
    p.mKeyLetter = u"V";
    return p;
}

// VDE 0701/0702 class I with PRCD S+ at 30 mA and the CEE function test:
// bits 24, 21, 43, 45 and 61.
constexpr int64_t kHighCode = (int64_t{1} << 24) | (int64_t{1} << 21) | (int64_t{1} << 43) |
                              (int64_t{1} << 45) | (int64_t{1} << 61);
// "Standard" appears twice and one name is empty; the code look-up at the end expects 0x1200000
// for "Standard", so the first namesake wins.
const CTestProcedureList kProcedures = {
    Procedure(u"Standard", 0x1200000),
    Procedure(u"O'Brien's Ablauf", kHighCode),
    Procedure(u"", 0),
    Procedure(u"Standard", 0x2200000),  // a later namesake is never found
};

// Checks that the host knows the filter form class and that no global DLG_Filter instance is left
// behind; then Help records exactly one help request with context 0, since the fixture places no
// Docs files, and Cancel makes FilterDevices answer no result.
TEST_F(ShellTest, FilterDialogIsRegisteredAndHelpHasNoContextWithoutAFile) {
    auto& classes = H().FormClasses();
    EXPECT_NE(std::find(classes.begin(), classes.end(), "TDLG_Filter"), classes.end());
    EXPECT_EQ(DLG_Filter, nullptr);

    // The script is queued before FilterDevices, because the dialog runs modally inside that call
    // and takes its steps from the queue.
    ui::User().OnModal("TDLG_Filter", {ui::Click("fBtn_Help"), ui::Click("fBtn_Cancel")});
    EXPECT_FALSE(FilterDevices(kDevices, kProcedures).has_value());
    ASSERT_EQ(ui::Record().help.size(), 1u);
    EXPECT_EQ(ui::Record().help[0].context, 0);
}

// Each case ticks one criterion, types a value and confirms with OK; the expected ids follow
// kDevices order.
TEST_F(ShellTest, FilterModeAnswersTheDevicesWhoseFieldEqualsTheValue) {
    using ui::Check;
    using ui::SetText;
    // steps are the user's input before OK; ids is the exact, ordered result expected.
    struct Case {
        const char* name;
        std::vector<ui::Step> steps;
        std::vector<std::u16string> ids;
    };
    // Example of exact matching: "Wasserkocher" selects only A1, because a1 differs in case and
    // A10 carries a trailing blank.
    const Case cases[] = {
        {"designation: exact, case and blanks count",
         {Check("fCB_Kind_Filter", true), SetText("fEdit_Kind", u"Wasserkocher")}, {u"A1"}},
        {"inventory number A1 is neither a1 nor A10",
         {Check("fCB_InventarNo_Filter", true), SetText("fEdit_InventaryNo", u"A1")}, {u"A1"}},
        {"inventory number with an apostrophe is text",
         {Check("fCB_InventarNo_Filter", true), SetText("fEdit_InventaryNo", u"B'7")}, {u"B'7"}},
        {"an apostrophe matches nothing else", {Check("fCB_InventarNo_Filter", true),
                                                SetText("fEdit_InventaryNo", u"' OR '1'='1")}, {}},
        {"procedure name, in list order",
         {Check("fCB_TestProcedure_Filter", true), SetText("fEdit_TestProcedure", u"Standard")}, {u"A1", u"B'7"}},
        {"procedure name with apostrophes",
         {Check("fCB_TestProcedure_Filter", true), SetText("fEdit_TestProcedure", u"O'Brien's Ablauf")}, {u"a1"}},
        {"empty procedure name selects devices without one", {Check("fCB_TestProcedure_Filter", true)}, {u"A10"}},
        {"protection class 2", {Check("fCB_SK", true), SetText("fE_SK", u"2")}, {u"a1", u"A10"}},
        {"protection class 02 is 2", {Check("fCB_SK", true), SetText("fE_SK", u"02")}, {u"a1", u"A10"}},
        // The digits-only edit refuses the typed letter.
        {"typed letters do not reach the class", {Check("fCB_SK", true), SetText("fE_SK", u"3x")}, {u"B'7"}},
        {"no match is an empty result",
         {Check("fCB_InventarNo_Filter", true), SetText("fEdit_InventaryNo", u"Z9")}, {}},
        // Only one criterion can be ticked; clearing it makes all usable again.
        {"second criterion after clearing the first",
         {Check("fCB_Kind_Filter", true), SetText("fEdit_Kind", u"Bohrmaschine"), Check("fCB_Kind_Filter", false),
          Check("fCB_SK", true), SetText("fE_SK", u"1")},
         {u"A1"}},
    };
    // Each case starts from a reset script and record, so the message and modal counts below cover
    // only that case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::User().Reset();
        // OK is appended to a copy of the steps, so the table lists only what differs between
        // cases.
        std::vector<ui::Step> steps = c.steps;
        steps.push_back(ui::Click("fBtn_Ok"));
        ui::User().OnModal("TDLG_Filter", steps);
        const auto result = FilterDevices(kDevices, kProcedures);
        // Confirming always yields a value, even when no device matches; an empty vector is a
        // valid result here.
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(Ids(*result), c.ids);
        EXPECT_TRUE(ui::Record().messages.empty());
        ASSERT_EQ(ui::Record().modals.size(), 1u);
        // The caption in filter mode is text 24; pick mode shows text 25 instead.
        EXPECT_EQ(ui::Record().modals[0].caption, getText(24));
    }
}

// Each case ends with FilterDevices answering nothing; an empty message means no message box may
// appear.
TEST_F(ShellTest, FilterModeWithoutResult) {
    struct Case {
        const char* name;
        std::vector<ui::Step> steps;
        std::u16string message;  // the box shown, if any
    };
    // Cancel and OK with nothing ticked are silent, an empty designation shows text 281, and a
    // failed class conversion shows the conversion's own text; 4294967298 is 2^32 + 2, far above
    // the int32_t range of Geraete_SK.
    const Case cases[] = {
        {"no criterion ticked", {ui::SetText("fE_SK", u"2"), ui::Click("fBtn_Ok")}, u""},
        {"designation left empty", {ui::Check("fCB_Kind_Filter", true), ui::Click("fBtn_Ok")}, getText(281)},
        {"cancelled", {ui::Check("fCB_SK", true), ui::SetText("fE_SK", u"2"), ui::Click("fBtn_Cancel")}, u""},
        // The class edit takes only digits from the keyboard, but a paste or
        // an empty field reaches the conversion, which fails visibly.
        {"pasted class that is no number",
         {ui::Check("fCB_SK", true), ui::Paste("fE_SK", u"II"), ui::Click("fBtn_Ok")},
         u"'II' is not a valid integer value"},
        {"empty class", {ui::Check("fCB_SK", true), ui::Click("fBtn_Ok")}, u"'' is not a valid integer value"},
        {"class too large for an integer",
         {ui::Check("fCB_SK", true), ui::SetText("fE_SK", u"4294967298"), ui::Click("fBtn_Ok")},
         u"'4294967298' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::User().Reset();
        ui::User().OnModal("TDLG_Filter", c.steps);
        EXPECT_FALSE(FilterDevices(kDevices, kProcedures).has_value());
        // The empty string selects the silent branch rather than matching an empty message text.
        if (c.message.empty()) {
            EXPECT_TRUE(ui::Record().messages.empty());
        } else {
            ASSERT_EQ(ui::Record().messages.size(), 1u);
            EXPECT_EQ(ui::Record().messages[0].text, c.message);
        }
    }
}

// One dialog object runs twice: class 3 first selects only B'7; the second script does not tick
// fCB_SK again, so the expected throw relies on the tick kept from the first run, and the earlier
// result must survive the exception.
TEST_F(ShellTest, FilterConversionFailureLeavesTheResultAsItWas) {
    TDLG_Filter f(nullptr);
    ui::User().OnModal("TDLG_Filter", {ui::Check("fCB_SK", true), ui::SetText("fE_SK", u"3"), ui::Click("fBtn_Ok")});
    // The third argument true selects filter mode; the pick-mode test passes false.
    ASSERT_TRUE(f.Execute(kDevices, kProcedures, true));
    EXPECT_EQ(Ids(f.GetFilteredDevices()), std::vector<std::u16string>{u"B'7"});

    ui::User().OnModal("TDLG_Filter", {ui::Paste("fE_SK", u"drei"), ui::Click("fBtn_Ok")});
    // The conversion error leaves Execute as an exception instead of being shown as a box.
    EXPECT_THROW(f.Execute(kDevices, kProcedures, true), vcl::EConvertError);
    EXPECT_EQ(Ids(f.GetFilteredDevices()), std::vector<std::u16string>{u"B'7"});
}

// Ticking a box enables its own edit and disables the other three boxes; unticking enables all
// boxes again and disables every edit, including the one just used.
TEST_F(ShellTest, FilterCriteriaExcludeEachOther) {
    TDLG_Filter f(nullptr);
    f.fCB_InventarNo_Filter->SetChecked(true);
    EXPECT_TRUE(f.fEdit_InventaryNo->Enabled());
    for (vcl::TCheckBox* other : {f.fCB_Kind_Filter, f.fCB_TestProcedure_Filter, f.fCB_SK})
        EXPECT_FALSE(other->Enabled()) << plat::ToUtf8(other->Name());
    f.fCB_InventarNo_Filter->SetChecked(false);
    for (vcl::TCheckBox* box : {f.fCB_Kind_Filter, f.fCB_InventarNo_Filter, f.fCB_TestProcedure_Filter, f.fCB_SK})
        EXPECT_TRUE(box->Enabled()) << plat::ToUtf8(box->Name());
    for (vcl::TEdit* edit : {f.fEdit_Kind, f.fEdit_InventaryNo, f.fEdit_TestProcedure, f.fE_SK})
        EXPECT_FALSE(edit->Enabled()) << plat::ToUtf8(edit->Name());
}

// Pick mode answers a listed name or an empty one; a typed name that no
// procedure has (also a listed one with a blank added) is refused with a
// warning that names it, as is Cancel without one.
TEST_F(ShellTest, PickModeAnswersTheChosenNameAndRefusesAnUnknownOne) {
    // ok tells whether the case confirms with OK; picked is the expected answer, nullopt for both
    // a refusal and a cancel.
    struct Case {
        const char* name;
        CTestProcedureList procedures;
        std::vector<ui::Step> steps;
        bool ok;
        std::optional<std::u16string> picked;
    };
    // Neither a new name ("  Neu's ") nor a listed name with an added blank ("Standard ") is
    // accepted, because the answer is not trimmed; with an empty list and nothing typed the empty
    // name is accepted.
    const Case cases[] = {
        {"a listed name", kProcedures, {ui::SelectText("fCB_TestProcedure", u"O'Brien's Ablauf")}, true,
         u"O'Brien's Ablauf"},
        {"a new name", kProcedures, {ui::SetText("fCB_TestProcedure", u"  Neu's ")}, true, std::nullopt},
        {"a listed name with a blank", kProcedures, {ui::SetText("fCB_TestProcedure", u"Standard ")}, true,
         std::nullopt},
        {"empty list, nothing typed", {}, {}, true, u""},
        {"cancelled", kProcedures, {ui::SelectText("fCB_TestProcedure", u"Standard"), ui::Click("fBtn_Cancel")}, false,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::User().Reset();
        std::vector<ui::Step> steps = c.steps;
        std::vector<std::u16string> items;
        bool filterHidden = false;
        int top = 0;
        std::u16string typed;
        // The look step is put first, so it sees the list and layout as the dialog opens, before
        // any user input changes the text.
        steps.insert(steps.begin(), ui::Do("look", [&](vcl::TForm& form) {
                         auto& f = dynamic_cast<TDLG_Filter&>(form);
                         for (int i = 0; i < f.fCB_TestProcedure->Items.Count(); ++i)
                             items.push_back(f.fCB_TestProcedure->Items[i]);
                         // Pick mode counts as set up only when both the filter group and the Help
                         // button are hidden.
                         filterHidden = !f.fGB_Filter->Visible() && !f.fBtn_Help->Visible();
                         top = f.fCB_TestProcedure->Top();
                     }));
        // The text is read just before OK, so the warning can be checked against what the user
        // actually left in the box.
        if (c.ok)
            steps.push_back(ui::Do("typed", [&](vcl::TForm& form) {
                typed = dynamic_cast<TDLG_Filter&>(form).fCB_TestProcedure->Text();
            }));
        // A cancelled case gets no OK, since its own steps already end with Cancel.
        if (c.ok) steps.push_back(ui::Click("fBtn_Ok"));
        ui::User().OnModal("TDLG_Filter", steps);
        EXPECT_EQ(PickTestProcedureName(c.procedures), c.picked);
        // A refusal is a confirmed case without an answer; it must show exactly one box, while
        // accepted and cancelled cases show none.
        const bool refused = c.ok && !c.picked;
        ASSERT_EQ(ui::Record().messages.size(), refused ? 1u : 0u);
        if (refused) {
            EXPECT_EQ(ui::Record().messages[0].kind, ui::DialogKind::Warning);
            // The warning quotes the text as typed, blanks included, between „ and “, for example
            // „  Neu's “.
            EXPECT_NE(ui::Record().messages[0].text.find(u"„" + typed + u"“"), std::u16string::npos)
                << plat::ToUtf8(ui::Record().messages[0].text);
        }
        std::vector<std::u16string> names;
        // The combo lists every procedure name in list order, duplicate and empty names included:
        // four items for kProcedures.
        for (const CTestProcedure& p : c.procedures) names.push_back(p.Pruefung_Name);
        EXPECT_EQ(items, names);
        EXPECT_TRUE(filterHidden);
        EXPECT_EQ(top, 44);
        ASSERT_EQ(ui::Record().modals.size(), 1u);
        EXPECT_EQ(ui::Record().modals[0].caption, getText(25));
    }
}

// A scripted create-test dialog records what it shows and is closed with OK; the filter script
// then double-clicks twice on the procedure box.
TEST_F(ShellTest, PickModeDoubleClickShowsTheProcedureReadOnly) {
    std::u16string shownName;
    // -2 lies outside the item indices a radio group reports, including -1 for no selection, so a
    // look step that never ran shows up as a mismatch.
    int prcd = -2, current = -2, funkt = -2;
    bool readOnly = false;
    ui::User().OnModal("TDLG_CreateTest", {ui::Do("look", [&](vcl::TForm& form) {
                                               auto& c = dynamic_cast<TDLG_CreateTest&>(form);
                                               shownName = c.fEdit_TestName->Text();
                                               prcd = c.fRG_PRCD->ItemIndex();
                                               current = c.fRG_PRCD_TrippingCurrent->ItemIndex();
                                               funkt = c.fRG_Funkt->ItemIndex();
                                               // Read-only requires both the form's flag and a
                                               // disabled fRG_Norm.
                                               readOnly = c.mReadOnly && !c.fRG_Norm->Enabled();
                                           }),
                                           ui::Click("fBtn_Ok")});
    // The typed text is trimmed for the look-up; a name that is not listed
    // has code 0 and shows nothing (an unscripted composer would fail).
    ui::User().OnModal("TDLG_Filter",
                       {ui::SetText("fCB_TestProcedure", u" O'Brien's Ablauf  "), ui::DblClick("fCB_TestProcedure"),
                        ui::SetText("fCB_TestProcedure", u"Unbekannt"), ui::DblClick("fCB_TestProcedure"),
                        ui::Click("fBtn_Ok")});
    // The dialog is created after its scripts are queued; an empty device list and false run it in
    // pick mode.
    TDLG_Filter f(nullptr);
    ASSERT_TRUE(f.Execute({}, kProcedures, false));
    // Execute confirms and reports the unlisted name as it stands at OK; turning such a name into
    // no answer happens in PickTestProcedureName.
    EXPECT_EQ(f.GetTestProcedureName(), u"Unbekannt");
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(shownName, u"O'Brien's Ablauf");
    EXPECT_EQ(prcd, 9);     // PRCD S+ (bit 43)
    EXPECT_EQ(current, 1);  // 30 mA (bit 45)
    EXPECT_EQ(funkt, 4);    // CEE adapter (bit 61)
    // The code look-up is case-sensitive ("standard" gives 0) and takes the first "Standard",
    // 0x1200000 rather than 0x2200000.
    EXPECT_EQ(f.GetTestProcedureCode(u"O'Brien's Ablauf"), kHighCode);
    EXPECT_EQ(f.GetTestProcedureCode(u"Standard"), 0x1200000);
    EXPECT_EQ(f.GetTestProcedureCode(u"standard"), 0);
    // No unused steps means the create-test dialog's script ran, so exactly one double-click
    // opened it.
    EXPECT_TRUE(ui::User().Unused().empty());
}

}  // namespace
