// The headless form layer on a sample dialog: modal results, keys, the close
// box, nested forms, questions, file dialogs, message pumps, failures of the
// scripted user, the text dump and the reading order.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/launcher.h"
#include "msgbox/msgbox.h"
#include "ui/vcl.h"

using namespace vcl;

namespace {

// A minimal form whose only button ends it with mrOk; TDLG_Sample opens it from a button to test a
// modal form inside another one.
class TDLG_Inner : public TForm {
    VCL_CLASS(TDLG_Inner, TForm, "TDLG_Inner")
public:
    // The form name DLG_Inner differs from the class name, and the scripts below address this form
    // by the class name.
    explicit TDLG_Inner(TComponent* owner) : TForm(owner) {
        SetName(u"DLG_Inner");
        SetCaption(u"Inner");
        fBtn_OK = new TButton(this);
        fBtn_OK->SetName(u"fBtn_OK");
        fBtn_OK->SetParent(this);
        fBtn_OK->ModalResult = mrOk;
    }
    TButton* fBtn_OK;
};

// The sample dialog: a bottom panel holding OK and Cancel, an edit, a check box, a label, and
// buttons that open a nested form, ask a question, open a file dialog or throw.
class TDLG_Sample : public TForm {
    VCL_CLASS(TDLG_Sample, TForm, "TDLG_Sample")
public:
    explicit TDLG_Sample(TComponent* owner) : TForm(owner) {
        SetName(u"DLG_Sample");
        SetCaption(u"Sample");
        SetBorderStyle(TFormBorderStyle::bsDialog);
        // With a client height of 120 and the bottom panel 40 high, the panel sits at top 80,
        // which the dump test expects as bounds 0,80,300x40.
        SetClientSize(300, 120);
        fPnl_Bottom = Make<TPanel>(u"fPnl_Bottom", this);
        fPnl_Bottom->SetHeight(40);
        fPnl_Bottom->SetAlign(TAlign::alBottom);
        fEdit_Name = Make<TEdit>(u"fEdit_Name", this);
        fCB_Flag = Make<TCheckBox>(u"fCB_Flag", this);
        fCB_Flag->SetCaption(u"Flag");
        fLbl_Answer = Make<TLabel>(u"fLbl_Answer", this);
        // OK and Cancel are parented to the panel, not the form, so hiding the panel makes them
        // impossible to click, as one failure case checks.
        fBtn_OK = Make<TButton>(u"fBtn_OK", fPnl_Bottom);
        fBtn_OK->SetCaption(u"&OK");
        // Default lets Enter click this button, and Cancel further down lets Esc and the close box
        // end the form with mrCancel.
        fBtn_OK->Default = true;
        fBtn_OK->ModalResult = mrOk;
        fBtn_Cancel = Make<TButton>(u"fBtn_Cancel", fPnl_Bottom);
        fBtn_Cancel->SetCaption(u"&Abbrechen");
        fBtn_Cancel->Cancel = true;
        fBtn_Cancel->ModalResult = mrCancel;
        fBtn_Nested = Make<TButton>(u"fBtn_Nested", this);
        // The inner form lives on the stack for the click only; its ShowModal runs the script
        // registered for its own class, and its result is kept for the test.
        fBtn_Nested->OnClick = [this](TObject*) {
            TDLG_Inner inner(nullptr);
            innerResult = inner.ShowModal();
        };
        fBtn_Ask = Make<TButton>(u"fBtn_Ask", this);
        fBtn_Ask->OnClick = [this](TObject*) {
            int r = MessageDlg(u"Datei überschreiben?", TMsgDlgType::mtConfirmation, mbYesNo, 0);
            // Any answer other than mrYes shows "no".
            fLbl_Answer->SetCaption(r == mrYes ? u"yes" : u"no");
        };
        fBtn_Open = Make<TButton>(u"fBtn_Open", this);
        // The dialog is owned by the form; its filter is what the record of file dialogs reports.
        fOpenFile = new TOpenDialog(this);
        fOpenFile->SetName(u"fOpenFile");
        fOpenFile->Filter = u"DB(Sqlite)|*.DB";
        fBtn_Open->OnClick = [this](TObject*) {
            // The edit changes only when Execute succeeds, so a cancelled dialog leaves the old
            // text.
            if (fOpenFile->Execute()) fEdit_Name->SetText(fOpenFile->FileName);
        };
        fBtn_Fail = Make<TButton>(u"fBtn_Fail", this);
        fBtn_Fail->OnClick = [](TObject*) { throw Exception(u"Handler failed"); };
        EndLoading();
    }
    // The form is always the owner, while the parent may be the panel; ownership and placement are
    // kept apart.
    template <class T>
    T* Make(const String& name, TWinControl* parent) {
        T* c = new T(this);
        c->SetName(name);
        c->SetParent(parent);
        return c;
    }
    TPanel* fPnl_Bottom;
    TEdit* fEdit_Name;
    TCheckBox* fCB_Flag;
    TLabel* fLbl_Answer;
    TButton *fBtn_OK, *fBtn_Cancel, *fBtn_Nested, *fBtn_Ask, *fBtn_Open, *fBtn_Fail;
    TOpenDialog* fOpenFile;
    // Stays -1 until the nested button has been clicked.
    int innerResult = -1;
};

class UiForms : public ::testing::Test {
protected:
    // The scripted user is reset before and after each test, so neither scripts nor records leak
    // from one test into another.
    void SetUp() override { ui::User().Reset(); }
    void TearDown() override { ui::User().Reset(); }
};

TEST_F(UiForms, EndingsOfAModalFormGiveTheirModalResults) {
    struct Case {
        const char* what;
        std::vector<ui::Step> steps;
        TModalResult result;
    };
    Case cases[] = {
        {"OK button", {ui::Click("fBtn_OK")}, mrOk},
        {"Cancel button", {ui::Click("fBtn_Cancel")}, mrCancel},
        {"Enter clicks the default button", {ui::Enter()}, mrOk},
        {"Esc clicks the cancel button", {ui::Esc()}, mrCancel},
        {"close box", {ui::CloseBox()}, mrCancel},
        {"work first, then OK", {ui::SetText("fEdit_Name", u"x"), ui::Check("fCB_Flag", true), ui::Click("fBtn_OK")}, mrOk},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds its own dialog and must find exactly one modal record, so the user is
        // reset per case too.
        ui::User().Reset();
        TDLG_Sample dlg(nullptr);
        // The script is registered after the dialog exists and is picked up by the ShowModal call
        // below it.
        ui::User().OnModal("TDLG_Sample", c.steps);
        EXPECT_EQ(dlg.ShowModal(), c.result);
        EXPECT_FALSE(dlg.Visible());
        // An empty list of unused steps shows every scripted step was consumed.
        EXPECT_TRUE(ui::User().Unused().empty());
        ASSERT_EQ(ui::Record().modals.size(), 1u);
        EXPECT_EQ(ui::Record().modals[0].result, c.result);
    }
}

TEST_F(UiForms, ScriptedStepsChangeTheControlsAndFireTheirEvents) {
    TDLG_Sample dlg(nullptr);
    int changes = 0, clicks = 0;
    dlg.fEdit_Name->OnChange = [&](TObject*) { ++changes; };
    dlg.fCB_Flag->OnClick = [&](TObject*) { ++clicks; };
    // Here the form is addressed by its name DLG_Sample, where other tests use the class name.
    ui::User().OnModal("DLG_Sample", {ui::SetText("fEdit_Name", u"Prüfer"), ui::Check("fCB_Flag", true),
                                      ui::Check("fCB_Flag", true), ui::Click("fBtn_OK")});
    EXPECT_EQ(dlg.ShowModal(), mrOk);
    EXPECT_EQ(dlg.fEdit_Name->Text(), u"Prüfer");
    EXPECT_TRUE(dlg.fCB_Flag->Checked());
    // Text is typed key by key, so the six characters of "Prüfer" fire six changes.
    EXPECT_EQ(changes, 6);  // typed key by key: one change per key
    // The second check finds the box checked already and fires no click.
    EXPECT_EQ(clicks, 1);  // the second check found it checked already
}

// A digits-only edit refuses typed letters; a paste is not filtered but
// respects the length limit.
TEST_F(UiForms, DigitsOnlyEditRefusesTypedLettersButTakesAPaste) {
    TDLG_Sample dlg(nullptr);
    dlg.fEdit_Name->NumbersOnly = true;
    dlg.fEdit_Name->MaxLength = 4;
    int changes = 0;
    dlg.fEdit_Name->OnChange = [&](TObject*) { ++changes; };
    ui::User().OnModal("DLG_Sample", {ui::SetText("fEdit_Name", u"1a2-3b45"), ui::Click("fBtn_OK")});
    EXPECT_EQ(dlg.ShowModal(), mrOk);
    // Typing "1a2-3b45", the letters and the minus are refused and the digits 1, 2, 3 and 4 taken;
    // the 5 would exceed MaxLength 4, which leaves "1234".
    EXPECT_EQ(dlg.fEdit_Name->Text(), u"1234");
    changes = 0;
    // The same kind of script given as text; the pasted "zwölf" replaces "1234" whole, is cut to
    // four characters and fires one change.
    ui::LoadScript("modal TDLG_Sample: paste fEdit_Name \"zwölf\"; click fBtn_OK\n");
    EXPECT_EQ(dlg.ShowModal(), mrOk);
    EXPECT_EQ(dlg.fEdit_Name->Text(), u"zwöl");
    EXPECT_EQ(changes, 1);
}

TEST_F(UiForms, CloseQueryAndCloseActionCanKeepAModalFormOpen) {
    TDLG_Sample dlg(nullptr);
    int asked = 0;
    // The first query answers false, since the count becomes 1, so the OK click is refused; the
    // second query allows the close, so the form ends with the Cancel click's mrCancel.
    dlg.OnCloseQuery = [&](TObject*, bool& can) { can = ++asked > 1; };
    ui::User().OnModal("TDLG_Sample", {ui::Click("fBtn_OK"), ui::Click("fBtn_Cancel")});
    EXPECT_EQ(dlg.ShowModal(), mrCancel);
    EXPECT_EQ(asked, 2);
}

// The nested form ends first, so its modal record comes before the outer one.
TEST_F(UiForms, NestedModalFormRunsItsOwnScript) {
    TDLG_Sample dlg(nullptr);
    ui::User().OnModal("TDLG_Sample", {ui::Click("fBtn_Nested"), ui::Click("fBtn_OK")});
    ui::User().OnModal("TDLG_Inner", {ui::Click("fBtn_OK")});
    EXPECT_EQ(dlg.ShowModal(), mrOk);
    EXPECT_EQ(dlg.innerResult, mrOk);
    ASSERT_EQ(ui::Record().modals.size(), 2u);
    EXPECT_EQ(ui::Record().modals[0].className, "TDLG_Inner");
    EXPECT_EQ(ui::Record().modals[1].className, "TDLG_Sample");
}

TEST_F(UiForms, QuestionsAreAnsweredAsScripted) {
    for (int answer : {mrYes, mrNo}) {
        ui::User().Reset();
        TDLG_Sample dlg(nullptr);
        // The pattern text is only part of "Datei überschreiben?", so a message matches when it
        // contains it.
        ui::User().AnswerMessage({ui::DialogKind::Confirmation, u"überschreiben", {}}, answer);
        ui::User().OnModal("TDLG_Sample", {ui::Click("fBtn_Ask"), ui::Click("fBtn_OK")});
        dlg.ShowModal();
        EXPECT_EQ(dlg.fLbl_Answer->Caption(), answer == mrYes ? u"yes" : u"no");
        ASSERT_EQ(ui::Record().messages.size(), 1u);
        EXPECT_EQ(ui::Record().messages[0].text, u"Datei überschreiben?");
        EXPECT_TRUE(ui::Record().messages[0].scripted);
        EXPECT_EQ(ui::Record().messages[0].answer, answer);
    }
}

TEST_F(UiForms, AnAnswerThatIsNoButtonOfTheBoxFails) {
    // The pattern leaves the kind empty, and mrOk is no button of a yes/no box, so the answer
    // itself is refused.
    ui::User().AnswerMessage({{}, u"überschreiben", {}}, mrOk);
    EXPECT_THROW(MessageDlg(u"Datei überschreiben?", TMsgDlgType::mtConfirmation, mbYesNo, 0), ui::EScriptFailure);
}

// An information box with only OK is answered OK without a script and recorded as unscripted; a
// confirmation has no such default and throws with its text in the message. Both are recorded.
TEST_F(UiForms, UnscriptedQuestionFailsFastButAPlainMessageIsAnsweredOk) {
    EXPECT_EQ(MessageDlg(u"Fertig.", TMsgDlgType::mtInformation, mbOK, 0), mrOk);
    try {
        MessageDlg(u"Wirklich löschen?", TMsgDlgType::mtConfirmation, mbYesNo, 0);
        FAIL() << "no failure";
    } catch (const ui::EScriptFailure& e) {
        EXPECT_NE(std::string(e.what()).find("Wirklich löschen?"), std::string::npos) << e.what();
    }
    ASSERT_EQ(ui::Record().messages.size(), 2u);
    EXPECT_EQ(ui::Record().messages[0].answer, mrOk);
    EXPECT_FALSE(ui::Record().messages[0].scripted);
}

TEST_F(UiForms, FileDialogTakesTheScriptedFileOrIsCancelled) {
    TDLG_Sample dlg(nullptr);
    dlg.fEdit_Name->SetText(u"before");
    // File dialog answers are consumed in order: the first Execute is cancelled, the second takes
    // the file.
    ui::User().CancelFileDialog();
    ui::User().AnswerFileDialog(u"/tmp/tester.DB");
    // The last argument lets the same steps serve two ShowModal calls.
    ui::User().OnModal("TDLG_Sample", {ui::Click("fBtn_Open"), ui::Click("fBtn_OK")}, 2);
    dlg.ShowModal();
    EXPECT_EQ(dlg.fEdit_Name->Text(), u"before");
    dlg.ShowModal();
    EXPECT_EQ(dlg.fEdit_Name->Text(), u"/tmp/tester.DB");
    ASSERT_EQ(ui::Record().fileDialogs.size(), 2u);
    EXPECT_FALSE(ui::Record().fileDialogs[0].ok);
    EXPECT_EQ(ui::Record().fileDialogs[0].filter, u"DB(Sqlite)|*.DB");
    EXPECT_TRUE(ui::Record().fileDialogs[1].ok);
}

TEST_F(UiForms, UnscriptedFileDialogFails) {
    TOpenDialog d(nullptr);
    d.Title = u"Datenbank";
    EXPECT_THROW(d.Execute(), ui::EScriptFailure);
}

// The click is scripted for the third pump; the limit of 10 only stops the loop if the click never
// comes.
TEST_F(UiForms, CancelClickedAtAGivenPumpEndsAModelessLoop) {
    TDLG_Sample dlg(nullptr);
    bool cancelled = false;
    dlg.fBtn_Cancel->OnClick = [&](TObject*) { cancelled = true; };
    dlg.Show();
    ui::User().AtPump(3, "TDLG_Sample", {ui::Click("fBtn_Cancel")});
    int pumps = 0;
    while (!cancelled && pumps < 10) {
        ++pumps;
        Application()->ProcessMessages();
    }
    EXPECT_EQ(pumps, 3);
    EXPECT_TRUE(ui::User().Unused().empty());
}

TEST_F(UiForms, PumpActionWithoutItsFormFails) {
    // At pump 1 no TDLG_Sample is shown, so the scripted click has no form to act on.
    ui::User().AtPump(1, "TDLG_Sample", {ui::Click("fBtn_Cancel")});
    EXPECT_THROW(Application()->ProcessMessages(), ui::EScriptFailure);
}

TEST_F(UiForms, UnscriptedModalFormFailsFastNamingTheForm) {
    TDLG_Sample dlg(nullptr);
    try {
        dlg.ShowModal();
        FAIL() << "no failure";
    } catch (const ui::EScriptFailure& e) {
        std::string msg = e.what();
        EXPECT_NE(msg.find("Unscripted modal form 'DLG_Sample' of class TDLG_Sample"), std::string::npos) << msg;
    }
    // Even after the failure the form is hidden and no longer modal.
    EXPECT_FALSE(dlg.Visible());
    EXPECT_FALSE(dlg.Modal());
}

TEST_F(UiForms, ScriptThatLeavesTheFormOpenOrUsesWhatAUserCannotFails) {
    struct Case {
        const char* what;
        std::vector<ui::Step> steps;
        const char* text;
    };
    Case cases[] = {
        {"steps run out", {ui::SetText("fEdit_Name", u"a")}, "still open after its 1 scripted actions"},
        {"disabled button", {ui::Do("disable", [](TForm& f) { ui::FindControl(f, "fBtn_OK").SetEnabled(false); }), ui::Click("fBtn_OK")}, "hidden or disabled"},
        {"button in hidden panel", {ui::Do("hide", [](TForm& f) { ui::FindControl(f, "fPnl_Bottom").Hide(); }), ui::Click("fBtn_OK")}, "hidden or disabled"},
        {"unknown control", {ui::Click("fBtn_Nope")}, "has no control 'fBtn_Nope'"},
        {"no close box", {ui::Do("no icons", [](TForm& f) { f.BorderIcons = 0; }), ui::CloseBox()}, "has no close box"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui::User().Reset();
        TDLG_Sample dlg(nullptr);
        ui::User().OnModal("TDLG_Sample", c.steps);
        try {
            dlg.ShowModal();
            ADD_FAILURE() << "no failure";
        } catch (const ui::EScriptFailure& e) {
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
        }
        EXPECT_FALSE(dlg.Visible());
    }
}

// The exception from the handler does not escape ShowModal: it is recorded as an error message
// with its text, and the later OK click still ends the form with mrOk.
TEST_F(UiForms, FailureInAnEventHandlerIsShownAndTheFormStaysUsable) {
    TDLG_Sample dlg(nullptr);
    Application()->Title = u"Host";
    ui::User().OnModal("TDLG_Sample", {ui::Click("fBtn_Fail"), ui::Click("fBtn_OK")});
    EXPECT_EQ(dlg.ShowModal(), mrOk);
    ASSERT_EQ(ui::Record().messages.size(), 1u);
    EXPECT_EQ(ui::Record().messages[0].text, u"Handler failed");
    EXPECT_EQ(ui::Record().messages[0].kind, ui::DialogKind::Error);
}

TEST_F(UiForms, ApplicationMessageBoxHookRecordsAndKeepsTheNoUserAnswer) {
    // Without a matching answer the default button IDYES is returned, but the record keeps the
    // answer as 0.
    EXPECT_EQ(plat::ApplicationMessageBox(u"Throw Assertion ?", u"Internal error", plat::MB_YESNO, plat::IDYES), plat::IDYES);
    // The third field of the pattern is the caption, which alone selects this box.
    ui::User().AnswerMessage({{}, {}, u"Internal error"}, mrNo);
    EXPECT_EQ(plat::ApplicationMessageBox(u"Throw Assertion ?", u"Internal error", plat::MB_YESNO, plat::IDYES), plat::IDNO);
    ASSERT_EQ(ui::Record().messages.size(), 2u);
    EXPECT_EQ(ui::Record().messages[0].answer, 0);
    EXPECT_EQ(ui::Record().messages[1].answer, plat::IDNO);
    EXPECT_EQ(ui::Record().messages[1].caption, u"Internal error");
}

TEST_F(UiForms, ScriptTextDrivesTheSampleForm) {
    // One line per command: a modal script with steps split by ';', a message pattern with its
    // answer after "->", and a file answer; quoted text may hold ';' and spaces. The Ask click
    // uses the message line, the Open click uses the file line, and Enter clicks OK.
    ui::LoadScript(
        "# sample\n"
        "modal TDLG_Sample: text fEdit_Name \"a; b\"; click fBtn_Ask; check fCB_Flag on; click fBtn_Open; enter\n"
        "message confirmation \"überschreiben\" -> no\n"
        "file \"/data/x y.db\"\n");
    TDLG_Sample dlg(nullptr);
    EXPECT_EQ(dlg.ShowModal(), mrOk);
    EXPECT_EQ(dlg.fLbl_Answer->Caption(), u"no");
    EXPECT_TRUE(dlg.fCB_Flag->Checked());
    // The file path chosen in the Open dialog overwrote the "a; b" typed earlier.
    EXPECT_EQ(dlg.fEdit_Name->Text(), u"/data/x y.db");
    EXPECT_TRUE(ui::User().Unused().empty());
    // Each bad line breaks one rule: a missing colon, an unknown step, an unknown answer, a pump
    // count that is no number, an unknown command.
    for (const char* bad : {"modal X click a", "modal X: push a", "message -> maybe", "pump x TDLG: click a", "frobnicate"})
        EXPECT_THROW(ui::LoadScript(bad), ui::EScriptFailure) << bad;
}

TEST_F(UiForms, DumpShowsTheControlTree) {
    TDLG_Sample dlg(nullptr);
    dlg.fCB_Flag->SetChecked(true);
    std::string dump = dlg.Dump();
    EXPECT_NE(dump.find("TDLG_Sample DLG_Sample caption=\"Sample\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("client=300x120 border=bsDialog"), std::string::npos) << dump;
    // Children are indented two spaces per level below their parent, so the button's line follows
    // the panel's one level deeper.
    EXPECT_NE(dump.find("  TPanel fPnl_Bottom bounds=0,80,300x40 align=alBottom\n"
                        "    TButton fBtn_OK caption=\"&OK\""), std::string::npos) << dump;
    // mrOk is dumped as its number, 1.
    EXPECT_NE(dump.find("default modalresult=1"), std::string::npos) << dump;
    // The check box was never sized, so the dump shows its default bounds 97x17.
    EXPECT_NE(dump.find("TCheckBox fCB_Flag caption=\"Flag\" bounds=0,0,97x17 checked=yes"), std::string::npos) << dump;
}

// Reading order: a control reads as its parent until it is given its own
// (then a change of the parent no longer reaches it), and the dump names the
// order only where it changes.
TEST_F(UiForms, ReadingOrderFollowsTheParentUntilSetAndTheDumpShowsWhereItChanges) {
    TDLG_Sample dlg(nullptr);
    EXPECT_EQ(dlg.BiDiMode(), TBiDiMode::bdLeftToRight);
    // While every control reads left to right, no line of the dump names a reading order.
    EXPECT_EQ(dlg.Dump().find("bidimode"), std::string::npos) << "left to right everywhere is not shown";

    dlg.SetBiDiMode(TBiDiMode::bdRightToLeft);
    dlg.fEdit_Name->SetBiDiMode(TBiDiMode::bdLeftToRight);
    struct Case {
        const char* control;
        TControl* c;
        TBiDiMode expected;
    } cases[] = {
        {"form", &dlg, TBiDiMode::bdRightToLeft},
        {"panel", dlg.fPnl_Bottom, TBiDiMode::bdRightToLeft},
        {"button on the panel", dlg.fBtn_OK, TBiDiMode::bdRightToLeft},
        {"edit with its own", dlg.fEdit_Name, TBiDiMode::bdLeftToRight},
    };
    for (const Case& c : cases) EXPECT_EQ(c.c->BiDiMode(), c.expected) << c.control;
    // The lines of the dump that name a reading order: the form's and the
    // edit's, no other.
    std::istringstream dump(dlg.Dump());
    std::vector<std::string> shown;
    for (std::string line; std::getline(dump, line);)
        if (line.find("bidimode") != std::string::npos) shown.push_back(line.substr(0, line.find(" caption")));
    ASSERT_EQ(shown.size(), 2u) << dlg.Dump();
    EXPECT_EQ(shown[0], "TDLG_Sample DLG_Sample");
    EXPECT_NE(dlg.Dump().find(" bidimode=bdRightToLeft hidden client=300x120"), std::string::npos) << dlg.Dump();
    // rfind at position 0 returning 0 means the line starts with the given text, two spaces deep
    // under the form.
    EXPECT_EQ(shown[1].rfind("  TEdit fEdit_Name bounds=", 0), 0u) << shown[1];
    EXPECT_NE(shown[1].find(" bidimode=bdLeftToRight"), std::string::npos) << shown[1];

    // Back to the parent's: the edit follows the form again.
    dlg.fEdit_Name->ParentBiDiMode = true;
    // Setting ParentBiDiMode back makes the edit read as the form again, dropping its own setting.
    EXPECT_EQ(dlg.fEdit_Name->BiDiMode(), TBiDiMode::bdRightToLeft);
    dlg.SetBiDiMode(TBiDiMode::bdLeftToRight);
    // The button never had its own reading order, so it follows the form through the panel at
    // every change.
    EXPECT_EQ(dlg.fBtn_OK->BiDiMode(), TBiDiMode::bdLeftToRight);
}

TEST_F(UiForms, AlignedPanelsStackInTheClientArea) {
    TForm f(nullptr);
    f.SetClientSize(200, 100);
    auto* top = new TPanel(&f);
    top->SetHeight(20);
    top->SetParent(&f);
    top->SetAlign(TAlign::alTop);
    auto* bottom = new TPanel(&f);
    bottom->SetHeight(30);
    bottom->SetParent(&f);
    bottom->SetAlign(TAlign::alBottom);
    auto* client = new TPanel(&f);
    client->SetParent(&f);
    client->SetAlign(TAlign::alClient);
    // Top takes the first 20 rows and bottom the last 30 (70 to 100); the client panel fills what
    // is left between, rows 20 to 70.
    EXPECT_EQ(top->BoundsRect(), Rect(0, 0, 200, 20));
    EXPECT_EQ(bottom->BoundsRect(), Rect(0, 70, 200, 100));
    EXPECT_EQ(client->BoundsRect(), Rect(0, 20, 200, 70));
    top->Hide();
    // Hiding the top panel frees its rows, and the client panel grows up to 0.
    EXPECT_EQ(client->BoundsRect(), Rect(0, 0, 200, 70));
    f.SetClientSize(300, 100);
    EXPECT_EQ(bottom->Width(), 300);
}

TEST_F(UiForms, TimersRunOnTheVirtualClock) {
    TTimer t(nullptr);
    t.SetInterval(100);
    int ticks = 0;
    t.OnTimer = [&](TObject*) { ++ticks; };
    // On the virtual clock 250 ms at a 100 ms interval give ticks at 100 and 200, so two; no real
    // time passes.
    ui::Sleep(250);
    EXPECT_EQ(ticks, 2);
    t.SetEnabled(false);
    ui::Sleep(1000);
    EXPECT_EQ(ticks, 2);
}

TEST_F(UiForms, ReleasedFormIsDestroyedAtTheNextPump) {
    bool destroyed = false;
    auto* f = new TForm(Application());
    f->OnDestroy = [&](TObject*) { destroyed = true; };
    f->OnClose = [](TObject*, TCloseAction& a) { a = TCloseAction::caFree; };
    f->Show();
    // With caFree the form is not destroyed inside Close but at the next pump.
    f->Close();
    EXPECT_FALSE(destroyed);
    Application()->ProcessMessages();
    EXPECT_TRUE(destroyed);
}

TEST_F(UiForms, FormsCreatedByTheApplicationAreOwnedByIt) {
    TDLG_Inner* var = nullptr;
    Application()->CreateForm(var);
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(var->Owner(), Application());
    delete var;
    // After the delete no form is found under the class name, so deleting the form also drops it
    // from the screen's list.
    EXPECT_EQ(Screen()->FindForm(u"TDLG_Inner"), nullptr);
}

TEST_F(UiForms, RecordersKeepCursorShellHelpAndSound) {
    Screen()->SetCursor(crHourGlass);
    Screen()->SetCursor(crHourGlass);
    Screen()->SetCursor(crDefault);
    // Setting the same cursor twice records it once: only changes are kept.
    EXPECT_EQ(ui::Record().cursors, (std::vector<TCursor>{crHourGlass, crDefault}));
    plat::ClearRecordedLaunches();
    // A result above 32 is success, as with the Windows ShellExecute.
    EXPECT_GT(ui::ShellExecute(u"open", u"/docs/x.chm", u"", u"", 1), 32);
    ASSERT_EQ(plat::RecordedLaunches().size(), 1u);
    EXPECT_EQ(plat::RecordedLaunches()[0].file, u"/docs/x.chm");
    TDLG_Sample dlg(nullptr);
    dlg.HelpFile = u"/docs/help.chm";
    // HelpContext, called while the dialog is modal, uses that dialog's HelpFile, which the help
    // record shows.
    ui::User().OnModal("TDLG_Sample", {ui::Do("help", [](TForm&) { Application()->HelpContext(10008); }), ui::Esc()});
    dlg.ShowModal();
    ASSERT_EQ(ui::Record().help.size(), 1u);
    EXPECT_EQ(ui::Record().help[0].file, u"/docs/help.chm");
    EXPECT_EQ(ui::Record().help[0].context, 10008);
    ui::PlaySound(u"INFOSOUND", 9);
    ui::StopSound();
    // Playing and stopping are each recorded, so two entries.
    EXPECT_EQ(ui::Record().sounds.size(), 2u);
}

}  // namespace
