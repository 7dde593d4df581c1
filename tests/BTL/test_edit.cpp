/*
 * Drives the edit control through a real form. The fixture builds a form that holds the control
 * under test and a plain edit that can take the focus away. Tests then type keys, click buttons,
 * drop files and repaint through the ui script helpers. Each test sets the value type and limits,
 * acts, and checks the text twice: while typing, and again after the focus leaves, because limits
 * and completions are applied only on exit. The change handler, set last in SetUp, records every
 * text the control reports. Library texts, the today source and the format settings are reset
 * around each test.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "BTL_IDSFile.h"
#include "BTL_TextVerifier.h"
#include "CTL_Edit.h"
#include "btl_fixture.h"
#include "text/utf.h"
#include "ui/forms.h"
#include "ui/script.h"
#include "vcl/sysutils.h"

namespace {

using plat::ToUtf8;

// A form with the edit under test and a second edit to move the focus to.
class EditForm : public InstallFixture {
protected:
    void SetUp() override {
        InstallFixture::SetUp();
        // The German library text file is put into the install tree before ResetLibTexts runs, so
        // the reset finds it in place.
        std::filesystem::create_directories(root_ / "Host/ProgramData/IDS");
        std::filesystem::copy_file(std::filesystem::path(ADDIN_SOURCE_DIR) / "data/ids/BTL_German.ids",
                                   root_ / "Host/ProgramData/IDS/BTL_German.ids");
        BTL::ResetLibTexts();
        // These are the default format settings, and the float cases rely on their comma as the
        // decimal separator: SetFloatValue(2.5) shows "2,5".
        vcl::FormatSettings() = vcl::TFormatSettings{};
        form_ = new vcl::TForm(nullptr);
        form_->SetName(u"TestForm");
        // The control is owned by the form, so deleting the form in TearDown also destroys it and
        // any buttons it created.
        edit_ = new TCTL_Edit(form_);
        edit_->SetName(u"fEdit_Value");
        edit_->SetParent(form_);
        // Left 10, top 20, width 100 and height 21 are the base for the button positions checked
        // later: the right edge is 110.
        edit_->SetBounds(10, 20, 100, 21);
        other_ = new vcl::TEdit(form_);
        other_->SetName(u"fEdit_Other");
        other_->SetParent(form_);
        form_->EndLoading();
        form_->Show();
        // The handler is set after all setup steps, so changes_ only receives texts produced by
        // the tests themselves.
        edit_->OnChange = [this](vcl::TObject*) { changes_.push_back(edit_->Text()); };
    }
    void TearDown() override {
        delete form_;
        // Some tests fix today's date. Clearing the source keeps that fixed date from reaching the
        // next test.
        BTL::SetTodaySource({});
        BTL::ResetLibTexts();
        InstallFixture::TearDown();
    }
    void Type(const std::u16string& keys) { ui::Type("fEdit_Value", keys).run(*form_); }
    // Moving the focus to the other edit is what triggers the exit handling, such as clamping and
    // date completion.
    void Leave() { ui::Focus("fEdit_Other").run(*form_); }
    void IntField(double min, double max, bool required) {
        edit_->SetValueType(kEVT_Int);
        edit_->SetMinValue(min);
        edit_->SetMaxValue(max);
        edit_->SetRequired(required);
    }

    vcl::TForm* form_ = nullptr;
    TCTL_Edit* edit_ = nullptr;
    vcl::TEdit* other_ = nullptr;
    // Every text the control's change event reported, oldest first.
    std::vector<std::u16string> changes_;
    vcl::CFormatSettingsScope formats_;
};

// One row sets the value type, the limits and the required flag, types the keys, and gives the
// text expected after typing and after leaving.
struct TypedCase {
    const char* what;
    EEditValueType type;
    double min, max;
    bool required;
    const char16_t* keys;       // typed into an empty field; '\b' is backspace
    const char16_t* typed;      // the text after typing
    const char16_t* left;       // the text after leaving the field
};

TEST_F(EditForm, TypedTextIsKeptValidAndFinishedOnExit) {
    // A fixed today gives date completions a known year and an empty date-time field a known
    // value.
    BTL::SetTodaySource([] { return vcl::EncodeDate(2026, 5, 15); });
    const TypedCase cases[] = {
        {"int 1..10: ranges wait for the exit", kEVT_Int, 1, 10, false, u"15", u"15", u"10"},
        {"int 1..10: below the minimum", kEVT_Int, 1, 10, false, u"0", u"0", u"1"},
        {"int 1..10: a letter is undone", kEVT_Int, 1, 10, false, u"1a", u"1", u"1"},
        {"int without range: sign alone", kEVT_Int, 0, 0, false, u"-", u"-", u"0"},
        {"int not required: may be emptied", kEVT_Int, 1, 10, false, u"12\b\b", u"", u""},
        {"int required: last character stays", kEVT_Int, 1, 10, true, u"12\b\b", u"1", u"1"},
        {"bool: range of the control, not 0..1", kEVT_Bool, 0, 5, false, u"7", u"7", u"5"},
        {"float: comma at the end dropped", kEVT_Float, 0, 0, false, u"12,", u"12,", u"12"},
        {"float: point accepted", kEVT_Float, 0, 0, false, u"1.5", u"1.5", u"1.5"},
        {"float: second separator undone", kEVT_Float, 0, 100, false, u"1,5,x", u"1,5", u"1,5"},
        {"float: clamped on exit", kEVT_Float, 0, 100, false, u"250", u"250", u"100"},
        {"currency: may not be emptied", kEVT_Currency, 0, 0, false, u"5\b", u"5", u"5"},
        // The unit counts only when whole: typing it letter by letter is refused.
        {"currency: unit typed key by key", kEVT_Currency, 0, 0, false, u"5 EUR", u"5 ", u"5 "},
        {"time: 25 hours refused", kEVT_Time, 0, 0, false, u"25", u"2", u"2"},
        {"time: minute 60 refused", kEVT_Time, 0, 0, false, u"23:60", u"23:6", u"23:6"},
        {"time: third part to 999", kEVT_Time, 0, 0, false, u"23:59:999", u"23:59:999", u"23:59:999"},
        {"date: completed with the year", kEVT_Date, 0, 0, false, u"24.12", u"24.12", u"24.12.2026"},
        {"date: 31.02 limited", kEVT_Date, 0, 0, false, u"31.02", u"31.02", u"28.02.2026"},
        {"date: three separators refused", kEVT_Date, 0, 0, false, u"1.2.3.4", u"1.2.34", u"01.02.0034"},
        {"date: empty becomes today", kEVT_DateTime, 0, 0, false, u"", u"", u"15.05.2026"},
        {"text: anything goes", kEVT_String, 0, 0, false, u"a1,:", u"a1,:", u"a1,:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The focus goes to the other edit first, so each row's typing is a fresh entry into the
        // field.
        other_->SetFocus();
        edit_->SetValueType(c.type);
        edit_->SetMinValue(c.min);
        edit_->SetMaxValue(c.max);
        edit_->SetRequired(c.required);
        // The text is cleared after the settings and before typing, so the keys build the text
        // from empty and changes_ holds only this row's events.
        edit_->SetText(u"");
        changes_.clear();
        Type(c.keys);
        EXPECT_EQ(ToUtf8(edit_->Text()), ToUtf8(c.typed));
        Leave();
        EXPECT_EQ(ToUtf8(edit_->Text()), ToUtf8(c.left));
    }
}

TEST_F(EditForm, RefusedKeyKeepsTheCaret) {
    IntField(1, 10, false);
    Type(u"12");
    // The caret goes between 1 and 2; a letter there is undone and the
    // caret stays where it was.
    edit_->SetSelStart(1);
    // The letter goes to the caret between 1 and 2, which makes "1x2" before the validator undoes
    // it.
    ui::Key(u'x').run(*form_);
    EXPECT_EQ(edit_->Text(), u"12");
    // The control's own change event sees only the text the validator left.
    for (const auto& seen : changes_) EXPECT_NE(seen, u"1x2");
    EXPECT_EQ(changes_.back(), u"12");
    EXPECT_EQ(edit_->SelStart(), 1);
    EXPECT_EQ(edit_->SelLength(), 0);
    // A digit at the same caret is accepted: 1, 5, 2, with the caret now after the 5.
    ui::Key(u'5').run(*form_);
    EXPECT_EQ(edit_->Text(), u"152");
    EXPECT_EQ(edit_->SelStart(), 2);
    // A selection replaced by a refused key comes back selected.
    edit_->SetSelStart(0);
    edit_->SetSelLength(2);
    // Replacing the selected "15" with a sign is allowed, because "-2" is a valid partial integer.
    ui::Key(u'-').run(*form_);
    EXPECT_EQ(edit_->Text(), u"-2");
    edit_->SetSelStart(0);
    edit_->SetSelLength(1);
    // Replacing the "-" with a letter is refused, so both the text and the one-character selection
    // return.
    ui::Key(u'a').run(*form_);
    EXPECT_EQ(edit_->Text(), u"-2");
    EXPECT_EQ(edit_->SelStart(), 0);
    EXPECT_EQ(edit_->SelLength(), 1);
}

TEST_F(EditForm, TextSetByProgramThatIsNoNumberEmptiesTheField) {
    IntField(0, 0, false);
    Type(u"7");
    // Only a key stroke saves a text to go back to.
    edit_->SetText(u"abc");
    // Because the text came from the program, there is no saved key-stroke text to return to, and
    // the field is emptied instead of going back to "7".
    EXPECT_EQ(edit_->Text(), u"");
    edit_->SetText(u"42");
    EXPECT_EQ(edit_->IntValue(), 42);
    // A float text is no integer either.
    edit_->SetFloatValue(2.5);
    EXPECT_EQ(edit_->Text(), u"");
    edit_->SetValueType(kEVT_Float);
    edit_->SetFloatValue(2.5);
    // The value is shown with the comma from the default format settings.
    EXPECT_EQ(edit_->Text(), u"2,5");
    EXPECT_EQ(edit_->FloatValue(), 2.5);
}

TEST_F(EditForm, NewControlTakesAnyText) {
    EXPECT_EQ(edit_->ValueType(), kEVT_String);
    // A string field has no validator at all, so every key is taken.
    EXPECT_EQ(edit_->Extension().ChooseValidator(), nullptr);
    edit_->SetText(u"x");
    Type(u"yz!");
    EXPECT_EQ(edit_->Text(), u"xyz!");
}

TEST_F(EditForm, TwoFieldsShareOneValidator) {
    // The second field is owned by the form, so TearDown deletes it together with the form.
    auto* second = new TCTL_Edit(form_);
    second->SetName(u"fEdit_Second");
    second->SetParent(form_);
    second->SetValueType(kEVT_Int);
    IntField(1, 10, false);
    Type(u"5");
    // Typing in the other field forgets the first field's saved text; each
    // field still gets its own limits.
    ui::Type("fEdit_Second", u"3a").run(*form_);
    EXPECT_EQ(second->Text(), u"3");
    // The new key is appended to the "5" typed earlier, giving "59". On leaving, 59 is clamped to
    // this field's own maximum of 10.
    Type(u"9");
    EXPECT_EQ(edit_->Text(), u"59");
    Leave();
    EXPECT_EQ(edit_->Text(), u"10");
}

struct DropCase {
    const char* what;
    bool multi;
    std::vector<std::u16string> files;
    const char16_t* text;
};

TEST_F(EditForm, DroppedFiles) {
    // Quotes appear only in multi mode, and only around a name that contains a blank. In single
    // mode two names keep the old text, yet both handlers are still called.
    const DropCase cases[] = {
        {"one name, single mode: bare", false, {u"/data/my tester.db"}, u"/data/my tester.db"},
        {"one name, multi mode: quoted", true, {u"/data/my tester.db"}, u"\"/data/my tester.db\""},
        {"one name without blank", true, {u"/data/t.db"}, u"/data/t.db"},
        {"two names, single mode: text kept", false, {u"/a.db", u"/b c.db"}, u"before"},
        {"two names, multi mode: comma text", true, {u"/a.db", u"/b c.db"}, u"/a.db,\"/b c.db\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        edit_->SetDragAcceptFiles(true);
        edit_->SetDragAcceptMultiFiles(c.multi);
        // Switching multi files off also switches dropping off, as the next test shows, so
        // dropping is switched on again after the mode is set.
        edit_->SetDragAcceptFiles(true);
        edit_->SetText(u"before");
        std::vector<std::string> calls;
        // The before handler runs while the text is still "before" and sees the full count of
        // names.
        edit_->BeforeDropFiles() = [&](vcl::TObject* s, vcl::TStringList& files) {
            EXPECT_EQ(s, edit_);
            calls.push_back("before " + std::to_string(files.Count()) + " " + ToUtf8(edit_->Text()));
        };
        edit_->AfterDropFiles() = [&](vcl::TObject*, vcl::TStringList& files) {
            calls.push_back("after " + std::to_string(files.Count()));
        };
        edit_->DropFiles(c.files);
        EXPECT_EQ(ToUtf8(edit_->Text()), ToUtf8(c.text));
        std::string n = std::to_string(c.files.size());
        // Each drop calls the before handler once and then the after handler once, with the same
        // list count.
        EXPECT_EQ(calls, (std::vector<std::string>{"before " + n + " before", "after " + n}));
    }
}

TEST_F(EditForm, DropHandlerMayChangeTheListAndDroppingCanEnd) {
    edit_->SetDragAcceptFiles(true);
    // The before handler removes the second name, and the text is built from the list as the
    // handler leaves it.
    edit_->BeforeDropFiles() = [](vcl::TObject*, vcl::TStringList& files) { files.Delete(1); };
    edit_->DropFiles({u"/a.db", u"/b.db"});
    EXPECT_EQ(edit_->Text(), u"/a.db");
    // Switching several files off ends dropping as a whole.
    edit_->SetDragAcceptMultiFiles(false);
    EXPECT_FALSE(edit_->DragAcceptFiles());
    EXPECT_FALSE(edit_->DropTarget());
    // With dropping off, a drop leaves the text alone.
    edit_->DropFiles({u"/c.db"});
    EXPECT_EQ(edit_->Text(), u"/a.db");
}

TEST_F(EditForm, ButtonsStandInARowRightOfTheControl) {
    edit_->TabOrder = 4;
    // The first button is placed one pixel right of the control's right edge 110, so at 111. It is
    // 21 wide and 21 high, giving 111..132 and 20..41.
    edit_->SetVisibleButtons(ButtonBit(kCB_Ellipsis));
    vcl::TBitBtn* b0 = edit_->Buttons().Button(kCB_Ellipsis);
    ASSERT_NE(b0, nullptr);
    // Each button is named after the control plus _B and the button's number. That is the same
    // number OnButtonClick reports: 0 for ellipsis, 1 for clear.
    EXPECT_EQ(b0->Name(), u"fEdit_Value_B0");
    EXPECT_EQ(b0->Caption(), u"...");
    EXPECT_EQ(b0->Parent(), form_);
    EXPECT_EQ(b0->BoundsRect(), (vcl::TRect{111, 20, 132, 41}));

    edit_->SetVisibleButtons(ButtonBit(kCB_Ellipsis) | ButtonBit(kCB_Clear) | ButtonBit(kCB_Refresh));
    edit_->Buttons().Update();
    vcl::TBitBtn* b1 = edit_->Buttons().Button(kCB_Clear);
    vcl::TBitBtn* b6 = edit_->Buttons().Button(kCB_Refresh);
    ASSERT_TRUE(b1 && b6);
    // The ellipsis button that already exists is kept, not built again.
    EXPECT_EQ(edit_->Buttons().Button(kCB_Ellipsis), b0);
    EXPECT_EQ(b1->Name(), u"fEdit_Value_B1");
    EXPECT_EQ(b6->Name(), u"fEdit_Value_B6");
    // No glyph resources are linked: glyph buttons show "?".
    EXPECT_EQ(b1->Caption(), u"?");
    // The buttons follow one another without a gap, in ascending button order: 132 = 111 + 21 and
    // 153 = 132 + 21.
    EXPECT_EQ(b1->Left(), 132);
    EXPECT_EQ(b6->Left(), 153);
    // The buttons' tab order follows the control's 4, in the same order.
    EXPECT_EQ(b0->TabOrder, 5);
    EXPECT_EQ(b1->TabOrder, 6);
    EXPECT_EQ(b6->TabOrder, 7);
    // Moving the control moves its buttons.
    edit_->SetBounds(0, 50, 80, 21);
    // With the new right edge 80, the first button spans 81..102 and the third starts at 81 + 2·21
    // = 123.
    EXPECT_EQ(b0->BoundsRect(), (vcl::TRect{81, 50, 102, 71}));
    EXPECT_EQ(b6->Left(), 123);
    // Without border: gap 2 and the buttons centred on a low control.
    edit_->BorderStyle = vcl::TBorderStyle::bsNone;
    edit_->SetBounds(0, 50, 80, 17);
    // The gap is 2, so the left is 82. A 21-high button on a 17-high control is centred: 50 − (21
    // − 17)/2 = 48.
    EXPECT_EQ(b0->BoundsRect(), (vcl::TRect{82, 48, 103, 69}));
    // Taken out of the set, a button is destroyed.
    edit_->SetVisibleButtons(ButtonBit(kCB_Refresh));
    EXPECT_EQ(edit_->Buttons().Button(kCB_Ellipsis), nullptr);
    EXPECT_EQ(form_->FindComponentDeep(u"fEdit_Value_B0"), nullptr);
    // The remaining button moves up to the first slot at 82.
    EXPECT_EQ(b6->Left(), 82);
}

TEST_F(EditForm, ButtonsFollowTheControlAndDispatchClicks) {
    edit_->SetVisibleButtons(ButtonBit(kCB_Ellipsis) | ButtonBit(kCB_Clear));
    edit_->SetText(u"abc");
    // The default action of the clear button empties the text.
    ui::Click("fEdit_Value_B1").run(*form_);
    EXPECT_EQ(edit_->Text(), u"");

    std::vector<std::string> seen;
    // Setting doDefault to false stops the default action. The clear click therefore keeps "abc",
    // and the ellipsis click never reaches OnEllipsisButtonClick.
    edit_->OnButtonClick() = [&](vcl::TObject* s, EControlButton b, bool& doDefault) {
        EXPECT_EQ(s, edit_);
        seen.push_back("button " + std::to_string(int(b)));
        doDefault = false;
    };
    edit_->OnEllipsisButtonClick() = [&](vcl::TObject*) { seen.push_back("ellipsis"); };
    edit_->SetText(u"abc");
    ui::Click("fEdit_Value_B1").run(*form_);
    ui::Click("fEdit_Value_B0").run(*form_);
    EXPECT_EQ(edit_->Text(), u"abc");
    EXPECT_EQ(seen, (std::vector<std::string>{"button 1", "button 0"}));
    edit_->OnButtonClick() = nullptr;
    // Without the general handler, the ellipsis click goes to its own event.
    ui::Click("fEdit_Value_B0").run(*form_);
    EXPECT_EQ(seen.back(), "ellipsis");

    // The control's enabled and visible states pass on to each of its buttons.
    edit_->SetEnabled(false);
    EXPECT_FALSE(edit_->Buttons().Button(kCB_Clear)->Enabled());
    edit_->SetEnabled(true);
    EXPECT_TRUE(edit_->Buttons().Button(kCB_Clear)->Enabled());
    edit_->SetVisible(false);
    EXPECT_FALSE(edit_->Buttons().Button(kCB_Ellipsis)->Visible());
    EXPECT_FALSE(edit_->Buttons().Button(kCB_Clear)->Visible());
}

TEST_F(EditForm, AttributedTextPaintedOnlyWithoutFocus) {
    edit_->SetTextHasAttributes(true);
    edit_->SetAlignment(vcl::TAlignment::taRightJustify);
    // Attributed text with right alignment sets both ES_RIGHT and ES_MULTILINE. Left alignment
    // later brings the style back to 0.
    EXPECT_EQ(edit_->Style(), ES_RIGHT | ES_MULTILINE);
    edit_->SetText(u"#crRot");
    other_->SetFocus();
    edit_->Repaint();
    std::vector<vcl::TCanvasOp> texts;
    // Fill operations only paint the background, so the test compares text operations alone.
    for (const auto& op : edit_->Canvas().Ops())
        if (op.kind != vcl::TCanvasOp::FillRect) texts.push_back(op);
    ASSERT_EQ(texts.size(), 1u);
    // Without the focus, the painted text is "Rot" in the colour 0x0000FF, while Text() still
    // holds "#crRot".
    EXPECT_EQ(texts[0].text, u"Rot");
    EXPECT_EQ(texts[0].font.Color, vcl::TColor(0x0000FF));
    // Attributed painting starts at the left whatever the alignment.
    EXPECT_EQ(texts[0].x, 1);

    edit_->SetFocus();
    edit_->Repaint();
    texts.clear();
    for (const auto& op : edit_->Canvas().Ops())
        if (op.kind != vcl::TCanvasOp::FillRect) texts.push_back(op);
    ASSERT_EQ(texts.size(), 1u);
    // With the focus, the raw text is painted as stored and right-aligned, so it starts well
    // inside the 100-pixel-wide control.
    EXPECT_EQ(texts[0].text, u"#crRot");
    EXPECT_GT(texts[0].x, 40);

    edit_->SetAlignment(vcl::TAlignment::taCenter);
    EXPECT_EQ(edit_->Style(), ES_CENTER | ES_MULTILINE);
    edit_->SetAlignment(vcl::TAlignment::taLeftJustify);
    EXPECT_EQ(edit_->Style(), 0u);
}

}  // namespace
