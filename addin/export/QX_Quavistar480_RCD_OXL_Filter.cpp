/*
 * Builds the export's filter dialog in code and runs it in one of two modes. The constructor lays
 * out four criterion check boxes with their edits, a procedure combo box and the buttons, and
 * wires the handlers. Execute then shows either the criterion group (filter mode) or the combo box
 * (pick mode). Every check box click goes through CriterionClicked, which keeps the user to one
 * ticked criterion at a time. PickTestProcedureName and FilterDevices each create a fresh form for
 * one call, run Execute and read the result through the getters.
 */
#include "export/QX_Quavistar480_RCD_OXL_Filter.h"

#include <algorithm>

#include "BTL_AFC_AAuto_FormCreator.h"
#include "QX_UnitEntry.h"
#include "BTL_MakeControl.h"
#include "BTL_TextUtil.h"
#include "export/QX_Quavistar480_RCD_OXL_CreateTest.h"
#include "QX_Quavistar480_RCD_OXL_i18n.h"
#include "QX_Shell.h"
#include "text/utf.h"
#include "ui/dialogs.h"
#include "vcl/sysutils.h"

namespace QX_Quavistar480_RCD_OXL {

TDLG_Filter* DLG_Filter = nullptr;

namespace {

// The unit's statics: its names and its form creator, which queues the form
// class for the host.
constinit GFormUnit<TDLG_Filter> unit(&DLG_Filter);
// InitUnit and FreeUnit are handed to the host through QX_UNIT_ENTRIES below.
void InitUnit() { unit.Init(); }
void FreeUnit() { unit.Free(); }

constexpr int kHelpContext = 10005;
constexpr int kTextCaptionFilter = 24;
constexpr int kTextCaptionPick = 25;
constexpr int kTextNoDesignation = 281;
// In pick mode the group box is hidden, so the label and combo box move up from their
// filter-layout tops (120 and 116) to this row.
constexpr int kPickTop = 44;

using BTL::MakeControl;

// The devices whose field equals the value, in list order.
template <class Field>
CDeviceList Matching(const CDeviceList& devices, Field field) {
    // Devices are copied in list order; an empty input or no match gives an empty list.
    CDeviceList out;
    for (const CDevice& d : devices)
        if (field(d)) out.push_back(d);
    return out;
}

}  // namespace

QX_UNIT_ENTRIES(U_qx_quavistar480_rcd_oxl_filter, &InitUnit, &FreeUnit)

TDLG_Filter::TDLG_Filter(vcl::TComponent* owner) : vcl::TForm(owner) {
    using namespace vcl;
    SetName(u"DLG_Filter");
    SetBorderStyle(TFormBorderStyle::bsSingle);
    BorderIcons = biSystemMenu;
    Position = TPosition::poScreenCenter;
    Color = clWindow;
    SetClientSize(345, 225);

    fGB_Filter = MakeControl<TGroupBox>(this, this, u"fGB_Filter", 8, 8, 329, 169, u"Filter");
    fCB_Kind_Filter = MakeControl<TCheckBox>(this, fGB_Filter, u"fCB_Kind_Filter", 12, 22, 160, 17,
                                      u"nach Arbeitsmittelart filtern:");
    fEdit_Kind = MakeControl<TEdit>(this, fGB_Filter, u"fEdit_Kind", 176, 20, 141, 21);
    fCB_InventarNo_Filter = MakeControl<TCheckBox>(this, fGB_Filter, u"fCB_InventarNo_Filter", 12, 58, 160, 17,
                                            u"nach Inventar Nr. filtern:");
    fEdit_InventaryNo = MakeControl<TEdit>(this, fGB_Filter, u"fEdit_InventaryNo", 176, 56, 141, 21);
    fCB_TestProcedure_Filter = MakeControl<TCheckBox>(this, fGB_Filter, u"fCB_TestProcedure_Filter", 12, 94, 160, 17,
                                               u"nach Prüfablauf filtern:");
    fEdit_TestProcedure = MakeControl<TEdit>(this, fGB_Filter, u"fEdit_TestProcedure", 176, 92, 141, 21);
    fCB_SK = MakeControl<TCheckBox>(this, fGB_Filter, u"fCB_SK", 12, 130, 160, 17, u"nach Schutzklasse filtern:");
    fE_SK = MakeControl<TEdit>(this, fGB_Filter, u"fE_SK", 176, 128, 141, 21);
    // NumbersOnly limits what can be typed, but Execute still converts the text with StrToInt,
    // which can fail; FilterDevices catches that failure.
    fE_SK->NumbersOnly = true;

    fLbl_TestProcedure = MakeControl<TLabel>(this, this, u"fLbl_TestProcedure", 16, 120, 60, 13, u"Prüfablauf:");
    fCB_TestProcedure = MakeControl<TComboBox>(this, this, u"fCB_TestProcedure", 84, 116, 253, 21);
    // Both stay hidden unless Execute runs in pick mode.
    fLbl_TestProcedure->SetVisible(false);
    fCB_TestProcedure->SetVisible(false);

    fBtn_Ok = MakeControl<TButton>(this, this, u"fBtn_Ok", 8, 189, 105, 25, u"&OK");
    fBtn_Ok->Default = true;
    // With ModalResult set, OK and Cancel close the modal loop on their own; Execute checks only
    // for mrOk.
    fBtn_Ok->ModalResult = mrOk;
    fBtn_Cancel = MakeControl<TButton>(this, this, u"fBtn_Cancel", 120, 189, 105, 25, u"&Abbrechen");
    fBtn_Cancel->Cancel = true;
    fBtn_Cancel->ModalResult = mrCancel;
    fBtn_Help = MakeControl<TButton>(this, this, u"fBtn_Help", 232, 189, 105, 25, u"&Hilfe");

    fCB_Kind_Filter->OnClick = [this](TObject* s) { fCB_Kind_FilterClick(s); };
    fCB_InventarNo_Filter->OnClick = [this](TObject* s) { fCB_InventarNo_FilterClick(s); };
    fCB_TestProcedure_Filter->OnClick = [this](TObject* s) { fCB_TestProcedure_FilterClick(s); };
    fCB_SK->OnClick = [this](TObject* s) { fCB_SKClick(s); };
    fCB_TestProcedure->OnDblClick = [this](TObject* s) { fCB_TestProcedureDbClick(s); };
    fBtn_Help->OnClick = [this](TObject* s) { fBtn_Help_Click(s); };
    EndLoading();

    // The border style was set to bsSingle above, so the add-in icon is always applied here.
    if (BorderStyle() == TFormBorderStyle::bsSingle || BorderStyle() == TFormBorderStyle::bsSizeable)
        Icon.Handle = ShellAddIn().GetAddInIcon();
    UseAddInHelp(*this, kHelpContext);
    fBtn_Help->SetEnabled(true);
}

bool TDLG_Filter::Execute(const CDeviceList& devices, const CTestProcedureList& procedures, bool filterMode) {
    // Each edit starts disabled; it becomes usable only when its check box is ticked (see
    // CriterionClicked).
    for (vcl::TEdit* e : {fEdit_InventaryNo, fEdit_Kind, fEdit_TestProcedure}) e->SetEnabled(false);
    // The copy outlives the caller's list, so the double-click handler can look up codes through
    // GetTestProcedureCode.
    mProcedures = procedures;
    if (filterMode) {
        SetCaption(getText(kTextCaptionFilter));
        fGB_Filter->SetVisible(true);
        fBtn_Help->SetVisible(true);
        fLbl_TestProcedure->SetVisible(false);
        fCB_TestProcedure->SetVisible(false);
    } else {
        SetCaption(getText(kTextCaptionPick));
        fBtn_Help->SetVisible(false);
        fGB_Filter->SetVisible(false);
        fLbl_TestProcedure->SetVisible(true);
        fCB_TestProcedure->SetVisible(true);
        fLbl_TestProcedure->SetTop(kPickTop);
        fCB_TestProcedure->SetTop(kPickTop);
        // Cleared before filling, so running Execute again on this form does not list names twice.
        fCB_TestProcedure->Items.Clear();
        for (const CTestProcedure& p : mProcedures) fCB_TestProcedure->Items.Add(p.Pruefung_Name);
    }

    if (ShowModal() != vcl::mrOk) return false;

    if (!filterMode) {
        // This is the combo box text, so it may be a name the user typed that is in no procedure.
        mTestProcedureName = fCB_TestProcedure->Text();
        return true;
    }
    // The first ticked criterion counts; values are compared as whole texts.
    if (fCB_Kind_Filter->Checked()) {
        const std::u16string value = fEdit_Kind->Text();
        // Only the designation is refused when empty. An empty inventory number or procedure name
        // still matches devices whose field is empty.
        if (value.empty()) {
            vcl::MessageDlg(getText(kTextNoDesignation), vcl::TMsgDlgType::mtWarning, vcl::mbOK, 0);
            return false;
        }
        // mDevices is replaced only on success; every false return leaves the previous result
        // untouched.
        mDevices = Matching(devices, [&](const CDevice& d) { return d.Geraete_Bezeichnung == value; });
    } else if (fCB_InventarNo_Filter->Checked()) {
        const std::u16string value = fEdit_InventaryNo->Text();
        mDevices = Matching(devices, [&](const CDevice& d) { return d.Geraete_ID == value; });
    } else if (fCB_TestProcedure_Filter->Checked()) {
        const std::u16string value = fEdit_TestProcedure->Text();
        mDevices = Matching(devices, [&](const CDevice& d) { return d.Geraete_Pruefablauf_Name == value; });
    } else if (fCB_SK->Checked()) {
        // If the text is no integer, StrToInt throws here, before mDevices is touched, and the
        // exception leaves Execute.
        const int32_t value = vcl::StrToInt(fE_SK->Text());
        mDevices = Matching(devices, [&](const CDevice& d) { return d.Geraete_SK == value; });
    } else {
        // With nothing ticked, OK gives the same false result as Cancel.
        return false;
    }
    return true;
}

int64_t TDLG_Filter::GetTestProcedureCode(const std::u16string& name) const {
    // With duplicate names, the first procedure in list order wins. An unknown name gives 0.
    for (const CTestProcedure& p : mProcedures)
        if (p.Pruefung_Name == name) return p.Pruefung_Ablauf;
    return 0;
}

void TDLG_Filter::CriterionClicked(vcl::TCheckBox* box, vcl::TEdit* edit) {
    const std::pair<vcl::TCheckBox*, vcl::TEdit*> criteria[] = {{fCB_Kind_Filter, fEdit_Kind},
                                                                {fCB_InventarNo_Filter, fEdit_InventaryNo},
                                                                {fCB_TestProcedure_Filter, fEdit_TestProcedure},
                                                                {fCB_SK, fE_SK}};
    if (box->Checked()) {
        // The ticked box stays enabled and the other three are disabled, so a second criterion
        // cannot be ticked until this one is cleared.
        for (const auto& [b, e] : criteria) b->SetEnabled(b == box);
        edit->SetEnabled(true);
    } else {
        // Clearing disables every edit, including the cleared box's own.
        for (const auto& [b, e] : criteria) {
            b->SetEnabled(true);
            e->SetEnabled(false);
        }
    }
}

void TDLG_Filter::fCB_Kind_FilterClick(vcl::TObject*) { CriterionClicked(fCB_Kind_Filter, fEdit_Kind); }
void TDLG_Filter::fCB_InventarNo_FilterClick(vcl::TObject*) {
    CriterionClicked(fCB_InventarNo_Filter, fEdit_InventaryNo);
}
void TDLG_Filter::fCB_TestProcedure_FilterClick(vcl::TObject*) {
    CriterionClicked(fCB_TestProcedure_Filter, fEdit_TestProcedure);
}
void TDLG_Filter::fCB_SKClick(vcl::TObject*) { CriterionClicked(fCB_SK, fE_SK); }

void TDLG_Filter::fCB_TestProcedureDbClick(vcl::TObject*) {
    // The name is trimmed here, whereas PickTestProcedureName compares the untrimmed text.
    const std::u16string name = BTL::Trim(fCB_TestProcedure->Text());
    ShowTestProcedure(GetTestProcedureCode(name), name);
}

void TDLG_Filter::fBtn_Help_Click(vcl::TObject*) {
    // Without an application object, the click does nothing.
    if (vcl::Application()) vcl::Application()->HelpContext(HelpContext);
}

std::optional<std::u16string> PickTestProcedureName(const CTestProcedureList& procedures) {
    BTL::GAuto_FormPtr<TDLG_Filter> form;
    // Pick mode needs no devices, so an empty list is passed.
    if (!form->Execute({}, procedures, false)) return std::nullopt;
    std::u16string name = form->GetTestProcedureName();
    const bool known = std::any_of(procedures.begin(), procedures.end(),
                                   [&](const CTestProcedure& p) { return p.Pruefung_Name == name; });
    // An empty name passes this check and is returned as an empty string.
    if (!name.empty() && !known) {
        vcl::MessageDlg(u"Es gibt keinen Prüfablauf „" + name +
                            u"“. Wählen Sie einen Prüfablauf aus der Liste oder legen Sie ihn mit "
                            u"„Neuer Prüfablauf“ an.",
                        vcl::TMsgDlgType::mtWarning, vcl::mbOK, 0);
        return std::nullopt;
    }
    return name;
}

std::optional<CDeviceList> FilterDevices(const CDeviceList& devices, const CTestProcedureList& procedures) {
    BTL::GAuto_FormPtr<TDLG_Filter> form;
    try {
        // Only Execute is inside the try block, so only failures of the dialog itself, such as the
        // protection-class conversion, are caught.
        if (!form->Execute(devices, procedures, true)) return std::nullopt;
    } catch (const vcl::EConvertError& e) {
        // A protection class that is no integer: shown as the library shows
        // a failed conversion, and the caller keeps its list.
        if (vcl::Application()) vcl::Application()->HandleException(form.GetForm(), e);
        else vcl::MessageDlg(e.Message(), vcl::TMsgDlgType::mtError, vcl::mbOK, 0);
        return std::nullopt;
    }
    // The optional is built from the form's list by copying it, which is needed because the form
    // is destroyed when this function returns.
    return form->GetFilteredDevices();
}

}  // namespace QX_Quavistar480_RCD_OXL
