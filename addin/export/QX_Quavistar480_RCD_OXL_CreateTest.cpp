/*
 * Builds the "Prüfablauf erstellen" dialog in code, used both to compose a new test procedure and
 * to show a stored one read-only. Each procedure group's control is created under the group's
 * Control name and then found again by that name into mGroupControls, indexed by EProcedureGroup;
 * CodeOfControls and ShowProcedure translate between that array and a CProcedureChoices. Choosing
 * a norm disables and clears the methods and the class; choosing a class enables the methods
 * through a norm-and-class table and only then enables OK. ComposeNewTestProcedure and
 * ShowTestProcedure each own a fresh form for one modal run.
 */
#include "export/QX_Quavistar480_RCD_OXL_CreateTest.h"

#include "BTL_AFC_AAuto_FormCreator.h"
#include "BTL_MakeControl.h"
#include "QX_Quavistar480_RCD_OXL_i18n.h"
#include "QX_Shell.h"
#include "QX_UnitEntry.h"
#include "text/utf.h"
#include "ui/dialogs.h"

namespace QX_Quavistar480_RCD_OXL {

// Null until InitUnit binds the form creator to it.
TDLG_CreateTest* DLG_CreateTest = nullptr;

namespace {

// The unit's statics: its names and its form creator, which registers the
// form class with the host (queued until the add-in is initialised). The
// creator owns no form; the callers use scoped pointers of their own.
constinit GFormUnit<TDLG_CreateTest> unit(&DLG_CreateTest);
void InitUnit() { unit.Init(); }
void FreeUnit() { unit.Free(); }

using G = EProcedureGroup;

// Help topic handed to UseAddInHelp for this form.
constexpr int kHelpContext = 10007;
// Left of OK in the read-only view, where Cancel and Help are hidden.
constexpr int kReadOnlyOkLeft = 257;
// Caption of the item whose bit is negative.
constexpr const char16_t* kFromLimits = u" Aus Grenzwerten";

using BTL::MakeControl;

// The caption of an item of a group: the bit's caption from the code table,
// or the tripping-current choice that has no bit.
std::u16string ItemCaption(int bit) {
    // A negative bit stands for the tripping-current choice; any other bit indexes ProcedureBits
    // and must lie inside that table.
    return bit < 0 ? std::u16string(kFromLimits) : std::u16string(ProcedureBits()[std::size_t(bit)].Caption);
}

// The check box takes the group's Control name, which is how the constructor finds it again, and
// the caption of the group's first item bit.
vcl::TCheckBox* MakeTest(vcl::TComponent* owner, vcl::TWinControl* parent, G group, int top) {
    const CProcedureGroup& g = ProcedureGroup(group);
    auto* c = MakeControl<vcl::TCheckBox>(owner, parent, plat::ToUtf16(g.Control).c_str(), 16, top, 200, 17);
    c->SetCaption(ItemCaption(g.ItemBits[0]));
    return c;
}

// Items are added in ItemBits order, so item index i of the group stands for ItemBits[i];
// ItemIndex values read and set elsewhere rely on that order.
vcl::TRadioGroup* MakeGroup(vcl::TComponent* owner, vcl::TWinControl* parent, G group, const char16_t* caption,
                            int left, int top, int width, int height) {
    const CProcedureGroup& g = ProcedureGroup(group);
    auto* rg = MakeControl<vcl::TRadioGroup>(owner, parent, plat::ToUtf16(g.Control).c_str(), left, top, width, height);
    rg->SetCaption(caption);
    for (int bit : g.ItemBits) rg->Items.Add(ItemCaption(bit));
    return rg;
}

// Which controls a protection-class choice enables, by norm and class.
// Columns: VDE 0701/0702 class I, II, III; VDE 0751 class I, II; VDE 0544-4
// class I, II. VDE 0751 and VDE 0544-4 with class III disable everything
// instead; OK is enabled in every column.
struct CEnableRow {
    G group;
    // Seven characters, one per table column.
    const char* on;  // '1' enabled, per column
};
constexpr CEnableRow kEnableTable[] = {
    {G::RPE, "1101010"},           {G::RISO4, "1000010"},        {G::RISO_OUT, "1000000"},
    {G::IPE, "1000010"},           {G::IBer, "1100011"},         {G::Funkt, "1101111"},
    {G::KabelTest, "1101111"},     {G::PELV, "1110000"},         {G::PRCD, "1000000"},
    {G::PRCD_TrippingCurrent, "1000000"}, {G::IPAb, "0001100"}, {G::IAbl, "0001100"},
    {G::Insulationtyp, "0001100"}, {G::IBer_VDE544, "0000011"}, {G::Ua, "0000011"},
};

// The column of the enable table, or -1 when the choice disables everything,
// or -2 when no norm or class is chosen.
int EnableColumn(int norm, int protectionClass) {
    // ItemIndex is -1 while a radio group has nothing chosen, which gives -2.
    if (norm < 0 || protectionClass < 0) return -2;
    // Norm 0 uses the class index itself as column 0..2.
    if (norm == 0) return protectionClass;
    // Any other norm with class index 2 (class III) disables everything.
    if (protectionClass == 2) return -1;
    // Norm 1 gives 3 + class and any other norm 5 + class; e.g. norm 1, class 1 gives column 4.
    return (norm == 1 ? 3 : 5) + protectionClass;
}

}  // namespace

TDLG_CreateTest::TDLG_CreateTest(vcl::TComponent* owner) : vcl::TForm(owner) {
    using namespace vcl;
    SetName(u"DLG_CreateTest");
    SetCaption(u"Prüfablauf erstellen ");
    SetBorderStyle(TFormBorderStyle::bsSingle);
    BorderIcons = biSystemMenu;
    Position = TPosition::poScreenCenter;
    Color = clWindow;
    SetClientSize(627, 815);

    fPanel_TestName = MakeControl<TPanel>(this, this, u"fPanel_TestName", 0, 0, 627, 49);
    fPanel_TestName->SetAlign(TAlign::alTop);
    fLb_TestNamel = MakeControl<TLabel>(this, fPanel_TestName, u"fLb_TestNamel", 8, 14, 80, 13);
    fLb_TestNamel->SetCaption(u"Prüfablaufname:");
    fEdit_TestName = MakeControl<TEdit>(this, fPanel_TestName, u"fEdit_TestName", 94, 11, 243, 21);
    // Stored names are limited to 100 characters here.
    fEdit_TestName->MaxLength = 100;

    fRG_Norm = MakeGroup(this, this, G::Norm, u" Norm  ", 0, 49, 627, 98);
    fRG_Norm->SetAlign(TAlign::alTop);

    Panel2 = MakeControl<TPanel>(this, this, u"Panel2", 0, 147, 627, 619);
    Panel2->SetAlign(TAlign::alClient);
    Panel2->BevelInner = TBevelCut::bvLowered;
    Panel2->BevelOuter = TBevelCut::bvLowered;
    fRG_SK = MakeGroup(this, Panel2, G::SK, u" Schutzklasse  ", 10, 16, 214, 73);
    fCB_VT = MakeTest(this, Panel2, G::VT, 95);
    fCB_AT = MakeTest(this, Panel2, G::AT, 118);
    fCB_RISO1 = MakeTest(this, Panel2, G::RISO1, 141);
    fCB_RISO2 = MakeTest(this, Panel2, G::RISO2, 164);
    fCB_RISO3 = MakeTest(this, Panel2, G::RISO3, 187);
    fCB_RISO4 = MakeTest(this, Panel2, G::RISO4, 210);
    fCB_RISO_OUT = MakeTest(this, Panel2, G::RISO_OUT, 233);
    fCB_KabelTest = MakeTest(this, Panel2, G::KabelTest, 256);
    fCB_Ua = MakeTest(this, Panel2, G::Ua, 279);
    // Ua and the VDE 0544 contact group start disabled; the table enables them only in columns 5
    // and 6.
    fCB_Ua->SetEnabled(false);
    fCB_PELV = MakeTest(this, Panel2, G::PELV, 300);
    fRG_RPE = MakeGroup(this, Panel2, G::RPE, u" Schutzleiterwiderstand  ", 16, 331, 208, 81);
    fRG_IPAb = MakeGroup(this, Panel2, G::IPAb, u" Patientenableitstrom  ", 16, 418, 208, 80);
    fRG_Insulationtyp = MakeGroup(this, Panel2, G::Insulationtyp, u" Isolationstyp  ", 16, 504, 208, 81);
    fRG_IAbl = MakeGroup(this, Panel2, G::IAbl, u" Ableitstrommessung  ", 240, 16, 169, 129);
    fRG_IPE = MakeGroup(this, Panel2, G::IPE, u" Schutzleiterstrommessung  ", 240, 151, 169, 138);
    fRG_IBer = MakeGroup(this, Panel2, G::IBer, u" Berührungsstrommessung  ", 240, 295, 169, 148);
    fRG_Funkt = MakeGroup(this, Panel2, G::Funkt, u" Funktionstest  ", 240, 449, 169, 136);
    fRG_PRCD = MakeGroup(this, Panel2, G::PRCD, u" PRCD-Test  ", 424, 16, 185, 217);
    fRG_PRCD_TrippingCurrent =
        MakeGroup(this, Panel2, G::PRCD_TrippingCurrent, u" PRCD-Auslösestrom  ", 424, 239, 185, 122);
    fRG_IBer_VDE544 = MakeGroup(this, Panel2, G::IBer_VDE544, u" Berührungsstr. Schwweißkreis  ", 424, 367, 185, 76);
    fRG_IBer_VDE544->SetEnabled(false);
    fSpeedButton_Rollback = MakeControl<TSpeedButton>(this, Panel2, u"fSpeedButton_Rollback", 424, 561, 185, 24);
    fSpeedButton_Rollback->SetCaption(u"Alle Einstellungen zurücksetzen");
    fSpeedButton_Rollback->Hint = u"Alle einstellungen zurücksetzen";
    fSpeedButton_Rollback->ShowHint = false;

    Panel3 = MakeControl<TPanel>(this, this, u"Panel3", 0, 766, 627, 49);
    Panel3->SetAlign(TAlign::alBottom);
    fBtn_Ok = MakeControl<TButton>(this, Panel3, u"fBtn_Ok", 120, 14, 124, 25);
    fBtn_Ok->SetCaption(u"&OK");
    fBtn_Ok->Default = true;
    fBtn_Cancel = MakeControl<TButton>(this, Panel3, u"fBtn_Cancel", 250, 14, 124, 25);
    fBtn_Cancel->SetCaption(u"&Abbrechen");
    fBtn_Cancel->Cancel = true;
    fBtn_Cancel->ModalResult = mrCancel;
    cxBtn_Help = MakeControl<TButton>(this, Panel3, u"cxBtn_Help", 380, 14, 124, 25);
    cxBtn_Help->SetCaption(u"&Hilfe");
    for (TPanel* p : {fPanel_TestName, Panel2, Panel3}) p->Color = clWindow;

    // Every group needs a component named by its Control text, since later loops use
    // mGroupControls without a null check; the cast assumes each found component is a windowed
    // control.
    for (int g = 0; g < kProcedureGroupCount; ++g) {
        const std::u16string name = plat::ToUtf16(ProcedureGroups()[std::size_t(g)].Control);
        mGroupControls[std::size_t(g)] = static_cast<TWinControl*>(FindComponent(name));
    }

    fRG_Norm->OnClick = [this](TObject* s) { fRG_NormClick(s); };
    fRG_SK->OnClick = [this](TObject* s) { fRG_SKClick(s); };
    fSpeedButton_Rollback->OnClick = [this](TObject* s) { fSpeedButton_RollbackClick(s); };
    fBtn_Ok->OnClick = [this](TObject* s) { fBtn_OkClick(s); };
    cxBtn_Help->OnClick = [this](TObject* s) { fBtn_HelpClick(s); };
    EndLoading();

    // With the bsSingle style set above this holds, so the form always takes the add-in's icon.
    if (BorderStyle() == TFormBorderStyle::bsSingle || BorderStyle() == TFormBorderStyle::bsSizeable)
        Icon.Handle = ShellAddIn().GetAddInIcon();
    // Help stays disabled when the add-in's help file does not exist.
    cxBtn_Help->SetEnabled(UseAddInHelp(*this, kHelpContext));
}

// Puts the form in composing state: no norm chosen and every group but the norm disabled, so a
// norm must be picked first; Cancel and Help are shown again.
void TDLG_CreateTest::ResetControls() {
    fSpeedButton_Rollback->SetEnabled(true);
    fRG_Norm->SetItemIndex(-1);
    cxBtn_Help->SetVisible(true);
    fBtn_Cancel->SetVisible(true);
    fEdit_TestName->SetEnabled(true);
    for (int g = 0; g < kProcedureGroupCount; ++g)
        if (static_cast<G>(g) != G::Norm) mGroupControls[std::size_t(g)]->SetEnabled(false);
}

CTestProcedure TDLG_CreateTest::ComposeProcedure() {
    ResetControls();
    CTestProcedure procedure;
    mReadOnly = false;
    // Any result other than OK, including closing the window, returns the kNoProcedure marker with
    // an empty name.
    if (ShowModal() != vcl::mrOk) {
        procedure.Pruefung_Ablauf = kNoProcedure;
        return procedure;
    }
    procedure.Pruefung_Name = fEdit_TestName->Text();
    procedure.Pruefung_Ablauf = CodeOfControls();
    procedure.mKeyLetter = kKeyLetterOwn;
    return procedure;
}

// Radio groups give their ItemIndex (-1 for none); a checked box gives item 0 and an unchecked one
// leaves the choice as constructed. The enabled state is not consulted, so disabled controls count
// only if the click handlers left them set.
int64_t TDLG_CreateTest::CodeOfControls() const {
    CProcedureChoices choices;
    for (int g = 0; g < kProcedureGroupCount; ++g) {
        vcl::TWinControl* c = mGroupControls[std::size_t(g)];
        // Any control that is not a radio group is taken to be a check box.
        if (auto* rg = dynamic_cast<vcl::TRadioGroup*>(c)) choices.Items[std::size_t(g)] = rg->ItemIndex();
        else if (static_cast<vcl::TCheckBox*>(c)->Checked()) choices.Items[std::size_t(g)] = 0;
    }
    return QX_Quavistar480_RCD_OXL::ComposeProcedure(choices);
}

void TDLG_CreateTest::ShowProcedure(int64_t& code, const std::u16string& name) {
    // Code 0 returns without opening the form.
    if (code == 0) return;
    fSpeedButton_Rollback->SetEnabled(false);
    fBtn_Ok->SetLeft(kReadOnlyOkLeft);
    cxBtn_Help->SetVisible(false);
    fBtn_Cancel->SetVisible(false);
    mReadOnly = true;

    // The norm first, then the class: their handlers set the enabled state
    // and clear the method selections that the code then fills in.
    const CProcedureChoices shown = DecodeProcedure(code);
    // Setting the norm and then the class runs their click handlers, which set the enabled states
    // and clear the methods before the loop below fills them.
    for (G g : {G::Norm, G::SK})
        if (shown[g] >= 0) static_cast<vcl::TRadioGroup*>(mGroupControls[std::size_t(g)])->SetItemIndex(shown[g]);
    for (int g = 0; g < kProcedureGroupCount; ++g) {
        if (static_cast<G>(g) == G::Norm || static_cast<G>(g) == G::SK) continue;
        vcl::TWinControl* c = mGroupControls[std::size_t(g)];
        const int item = shown.Items[std::size_t(g)];
        if (auto* rg = dynamic_cast<vcl::TRadioGroup*>(c)) {
            if (item >= 0) rg->SetItemIndex(item);
        } else {
            // A box is checked only when its group's item is 0; any other value unchecks it.
            static_cast<vcl::TCheckBox*>(c)->SetChecked(item == 0);
        }
    }
    fEdit_TestName->SetText(name);
    // All group controls and the name are disabled after filling, so the shown procedure cannot be
    // edited; mReadOnly lets OK close even with an empty name.
    for (vcl::TWinControl* c : mGroupControls) c->SetEnabled(false);
    fEdit_TestName->SetEnabled(false);
    // The modal result is ignored; nothing is returned from the view.
    ShowModal();
}

// Only radio groups are cleared here; the check boxes are set by the handlers themselves.
void TDLG_CreateTest::ClearMethods() {
    for (vcl::TRadioGroup* rg : {fRG_IPE, fRG_RPE, fRG_IBer, fRG_Funkt, fRG_IPAb, fRG_IAbl, fRG_IBer_VDE544, fRG_PRCD,
                                 fRG_Insulationtyp, fRG_PRCD_TrippingCurrent})
        rg->SetItemIndex(-1);
}

// Used for norm 1 or 2 with class III: VT and AT are unchecked and every group except norm and
// class is disabled, together with reset and OK, so this choice cannot be confirmed.
void TDLG_CreateTest::DisableAll() {
    fCB_VT->SetChecked(false);
    fCB_AT->SetChecked(false);
    for (int g = 0; g < kProcedureGroupCount; ++g)
        if (static_cast<G>(g) != G::Norm && static_cast<G>(g) != G::SK) mGroupControls[std::size_t(g)]->SetEnabled(false);
    fSpeedButton_Rollback->SetEnabled(false);
    fBtn_Ok->SetEnabled(false);
}

void TDLG_CreateTest::fRG_NormClick(vcl::TObject*) {
    // Norm item 2 disables the class group, and VT and AT follow its enabled state.
    fRG_SK->SetEnabled(fRG_Norm->ItemIndex() != 2);
    fBtn_Ok->SetEnabled(false);
    fEdit_TestName->SetEnabled(true);
    fCB_VT->SetEnabled(fRG_SK->Enabled());
    fCB_AT->SetEnabled(fRG_SK->Enabled());
    // The class is cleared on every norm change, so a class must be clicked again before OK is
    // enabled.
    fRG_SK->SetItemIndex(-1);
    for (vcl::TWinControl* c : std::initializer_list<vcl::TWinControl*>{
             fRG_RPE, fCB_RISO1, fCB_RISO2, fCB_RISO3, fCB_RISO4, fCB_RISO_OUT, fRG_IPE,
          fRG_IBer, fRG_Funkt, fCB_KabelTest, fCB_PELV, fRG_PRCD, fRG_PRCD_TrippingCurrent, fRG_IPAb, fRG_IAbl,
          fRG_Insulationtyp, fRG_IBer_VDE544, fCB_Ua})
        c->SetEnabled(false);
    ClearMethods();
}

void TDLG_CreateTest::fRG_SKClick(vcl::TObject*) {
    fCB_VT->SetChecked(true);
    fCB_AT->SetChecked(true);
    for (vcl::TCheckBox* cb : {fCB_RISO1, fCB_RISO2, fCB_RISO3}) cb->SetEnabled(true);
    fBtn_Ok->SetEnabled(false);
    fEdit_TestName->SetEnabled(true);

    // VT, AT and RISO1..3 are checked or enabled above whatever the column turns out to be.
    const int column = EnableColumn(fRG_Norm->ItemIndex(), fRG_SK->ItemIndex());
    if (column == -1) {
        DisableAll();
    } else if (column >= 0) {
        for (const CEnableRow& row : kEnableTable)
            mGroupControls[std::size_t(row.group)]->SetEnabled(row.on[column] == '1');
        fBtn_Ok->SetEnabled(true);
    }

    ClearMethods();
    // These boxes are checked exactly when they end enabled; e.g. VDE 0701/0702 class III (column
    // 2) enables PELV ("1110000") so it is checked, while cable test ("1101111") and Ua
    // ("0000011") are not.
    for (vcl::TCheckBox* cb : {fCB_Ua, fCB_RISO1, fCB_KabelTest, fCB_PELV}) cb->SetChecked(cb->Enabled());
}

// Unchecks and clears the methods but keeps the norm and class choices and the other groups'
// enabled state; OK stays disabled until a class is clicked again.
void TDLG_CreateTest::fSpeedButton_RollbackClick(vcl::TObject*) {
    fCB_VT->SetChecked(false);
    fCB_AT->SetChecked(false);
    for (vcl::TCheckBox* cb : {fCB_RISO1, fCB_RISO2, fCB_RISO3, fCB_RISO4, fCB_RISO_OUT}) cb->SetEnabled(false);
    fBtn_Ok->SetEnabled(false);
    fEdit_TestName->SetEnabled(true);
    ClearMethods();
    for (vcl::TCheckBox* cb :
         {fCB_Ua, fCB_RISO1, fCB_RISO2, fCB_RISO3, fCB_RISO4, fCB_RISO_OUT, fCB_KabelTest, fCB_PELV})
        cb->SetChecked(false);
}

// Text 292 is shown and the form stays open when the name is empty.
void TDLG_CreateTest::fBtn_OkClick(vcl::TObject*) {
    // Blanks count as a name; only an empty field is refused, and only
    // while composing.
    if (fEdit_TestName->Text().empty() && !mReadOnly) {
        vcl::MessageDlg(getText(292), vcl::TMsgDlgType::mtInformation, vcl::mbOK, 0);
        return;
    }
    SetModalResult(vcl::mrOk);
}

void TDLG_CreateTest::fBtn_HelpClick(vcl::TObject*) {
    // Shows the topic set by UseAddInHelp through the application's help.
    if (vcl::Application()) vcl::Application()->HelpContext(HelpContext);
}

// The scoped pointer owns the form for this one call and destroys it on return.
CTestProcedure ComposeNewTestProcedure() {
    BTL::GAuto_FormPtr<TDLG_CreateTest> form;
    return form->ComposeProcedure();
}

void ShowTestProcedure(int64_t code, const std::u16string& name) {
    BTL::GAuto_FormPtr<TDLG_CreateTest> form;
    form->ShowProcedure(code, name);
}

}  // namespace QX_Quavistar480_RCD_OXL

// Exports the unit's Initialize and Finalize entries around InitUnit and FreeUnit.
QX_UNIT_ENTRIES(U_qx_quavistar480_rcd_oxl_create_testprocedure, &QX_Quavistar480_RCD_OXL::InitUnit,
                &QX_Quavistar480_RCD_OXL::FreeUnit)
