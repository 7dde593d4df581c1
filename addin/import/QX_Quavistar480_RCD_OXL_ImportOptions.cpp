/*
 * Builds the task-kind options window in code and runs it. The constructor lays out a check box, a
 * combo box and a bottom panel with OK, Cancel and Help, then takes the caption prefix, icon and
 * help file from the environment. loadTaskKinds fills the combo box with "*Standard*" followed by
 * the host's task kinds, restores the saved settings and shows the window modally. On OK it writes
 * the chosen id into the caller's place and back into the settings. mTaskKindIds is kept parallel
 * to the combo box's items, so an item index maps straight to a host task-kind id.
 */
#include "import/QX_Quavistar480_RCD_OXL_ImportOptions.h"

#include "BTL_AFC_AAuto_FormCreator.h"
#include "BTL_MakeControl.h"
#include "QX_UnitEntry.h"
#include "testerfile/QX_Quavistar480_RCD_OXL_TesterRecords.h"
#include "vcl/sysutils.h"

namespace QX_Quavistar480_RCD_OXL {

TDLG_Import_Options* DLG_Import_Options = nullptr;

namespace {
// The unit's statics: its names and its add-in form creator, which queues the
// form class for the host.
constinit GFormUnit<TDLG_Import_Options> unit(&DLG_Import_Options);
void InitUnit() { unit.Init(); }
void FreeUnit() { unit.Free(); }
}  // namespace

// Hooks InitUnit and FreeUnit into the unit's start and end, which set up and release the unit's
// form creator.
QX_UNIT_ENTRIES(U_qx_quavistar480_rcd_oxl_import_options, &InitUnit, &FreeUnit)

TDLG_Import_Options::TDLG_Import_Options(vcl::TComponent* owner)
    : TDLG_Import_Options(owner, CImportEnvironmentScope::Current()) {}

TDLG_Import_Options::TDLG_Import_Options(vcl::TComponent* owner, AImportEnvironment& environment)
    : vcl::TForm(owner), mEnvironment(environment) {
    SetName(u"DLG_Import_Options");
    SetCaption(u"Importoptionen");
    SetBorderStyle(vcl::TFormBorderStyle::bsSingle);
    BorderIcons = vcl::biSystemMenu;
    Position = vcl::TPosition::poScreenCenter;
    Color = vcl::clWindow;
    SetClientSize(397, 131);

    // Positions are left, top, width and height in client pixels. The panel is aligned to the
    // bottom, so the three buttons stay with the lower edge of the window.
    fCB_NotUseTaskKind = BTL::MakeControl<vcl::TCheckBox>(this, this, u"fCB_NotUseTaskKind", 8, 8, 381, 17);
    fCB_NotUseTaskKind->SetCaption(u"Keine Tätigkeiten verwenden (= '*Standard*')");
    fCB_NotUseTaskKind->OnClick = [this](vcl::TObject* s) { fCB_NotUseTaskKindClick(s); };
    fCB_TaskKind = BTL::MakeControl<vcl::TComboBox>(this, this, u"fCB_TaskKind", 8, 31, 381, 21);
    Panel2 = BTL::MakeControl<vcl::TPanel>(this, this, u"Panel2", 0, 70, 397, 61);
    Panel2->SetAlign(vcl::TAlign::alBottom);
    Panel2->BevelOuter = vcl::TBevelCut::bvNone;
    Panel2->BevelInner = vcl::TBevelCut::bvLowered;
    Panel2->Color = vcl::clWindow;
    fBtn_OK = BTL::MakeControl<vcl::TButton>(this, Panel2, u"fBtn_OK", 8, 22, 123, 25);
    fBtn_OK->SetCaption(u"&OK");
    fBtn_OK->Default = true;
    fBtn_OK->OnClick = [this](vcl::TObject* s) { fBtn_OKClick(s); };
    BitBtn1 = BTL::MakeControl<vcl::TButton>(this, Panel2, u"BitBtn1", 137, 22, 122, 25);
    BitBtn1->SetCaption(u"&Abbrechen");
    BitBtn1->Cancel = true;
    BitBtn1->ModalResult = vcl::mrCancel;
    fBtn_Help = BTL::MakeControl<vcl::TButton>(this, Panel2, u"fBtn_Help", 265, 22, 124, 25);
    fBtn_Help->SetCaption(u"&Hilfe");
    fBtn_Help->OnClick = [this](vcl::TObject* s) { fBtn_HelpClick(s); };

    // The add-in title goes in front of the caption, giving "[<title>] Importoptionen".
    SetCaption(u"[" + mEnvironment.GetTitle() + u"] " + Caption());
    // BorderStyle was set to bsSingle above, so this test holds here and the add-in's icon is
    // always taken.
    if (BorderStyle() == vcl::TFormBorderStyle::bsSingle || BorderStyle() == vcl::TFormBorderStyle::bsSizeable)
        Icon.Handle = mEnvironment.GetAddInIcon();
    std::error_code ec;
    const auto help = mEnvironment.GetHelpFileName();
    // The help button is switched on only when a help file exists. With the error_code overload, a
    // path that cannot be checked counts as missing instead of throwing.
    if (!help.empty() && std::filesystem::exists(help, ec)) {
        HelpFile = plat::ToUtf16(help.string());
        HelpContext = 10002;
        fBtn_Help->SetEnabled(true);
    }
}

TDLG_Import_Options::~TDLG_Import_Options() = default;

// Items and mTaskKindIds are only appended to and never cleared, so this is meant to run once per
// window; a second call would duplicate every entry.
bool TDLG_Import_Options::loadTaskKinds(int64_t& place) {
    const bool hasTaskKinds = mEnvironment.HostHasTaskKinds();
    fCB_NotUseTaskKind->SetVisible(hasTaskKinds);
    fCB_TaskKind->SetVisible(hasTaskKinds);

    // The saved "Don't use task kinds" flag decides both the check box and whether the combo box
    // can be used.
    const bool dontUse = mEnvironment.ReadDontUseTaskKinds();
    {
        // The box's state is set without its click handler running.
        auto handler = std::move(fCB_NotUseTaskKind->OnClick);
        fCB_NotUseTaskKind->OnClick = nullptr;
        fCB_NotUseTaskKind->SetChecked(dontUse);
        fCB_NotUseTaskKind->OnClick = std::move(handler);
    }
    fCB_TaskKind->SetEnabled(!dontUse);

    // "*Standard*" is always item 0 with id -2. Every later Add is paired with a push_back, which
    // keeps item indexes and ids in step.
    fCB_TaskKind->Items.Add(u"*Standard*");
    mTaskKindIds.push_back(kStandardTaskKind);

    if (hasTaskKinds) {
        std::vector<CHostTaskKind> kinds;
        try {
            kinds = mEnvironment.HostTaskKinds();
        } catch (const vcl::Exception&) {
            throw vcl::Exception(mEnvironment.GetLastErrorMessage());
        }
        const std::u16string lastTaskKind = mEnvironment.ReadLastTaskKind();
        for (const CHostTaskKind& kind : kinds) {
            // Records with K_ID 0 are left out of the list.
            if (kind.K_ID == 0) continue;
            fCB_TaskKind->Items.Add(kind.F_DSGN);
            mTaskKindIds.push_back(kind.K_ID);
            const std::u16string trimmed = TrimBlanks(kind.F_DSGN);
            // A host kind named "Standard" (any case, blanks trimmed) is remembered. An answer
            // with its id is later turned into -2, so both standard choices give one result.
            if (vcl::UpperCase(trimmed) == u"STANDARD") mStandardTaskKind = kind.K_ID;
            // The saved last task kind is matched against the trimmed name. If several names
            // match, the last one wins.
            if (trimmed == lastTaskKind) fCB_TaskKind->SetItemIndex(fCB_TaskKind->Items.Count() - 1);
        }
        // When nothing matched the saved name, "*Standard*" is selected.
        if (fCB_TaskKind->ItemIndex() < 0) fCB_TaskKind->SetItemIndex(0);
    }

    const vcl::TModalResult result = ShowModal();
    if (result != vcl::mrOk) return false;
    // Without host task kinds the answer is always -2, and no setting is written.
    int64_t answer = kStandardTaskKind;
    if (hasTaskKinds) {
        const int selected = fCB_TaskKind->ItemIndex();
        // The saved text is the box's text, which may be typed rather than chosen.
        mEnvironment.WriteLastTaskKind(TrimBlanks(fCB_TaskKind->Text()));
        // A text typed into the box that is no entry selects nothing: the
        // standard test then.
        if (selected >= 0 && selected < static_cast<int>(mTaskKindIds.size())) answer = mTaskKindIds[selected];
        mEnvironment.WriteDontUseTaskKinds(fCB_NotUseTaskKind->Checked());
        // For example, a host kind " Standard " with id 17 chosen at index 3 gives answer 17,
        // which becomes -2 here.
        if (answer == mStandardTaskKind) answer = kStandardTaskKind;
        mEnvironment.SaveSettings();
    }
    // The place is written only on OK. On Cancel it keeps its value and mSelectedTaskKind stays
    // -1.
    place = answer;
    mSelectedTaskKind = answer;
    return true;
}

// Any click on the check box also resets the selection to "*Standard*".
void TDLG_Import_Options::fCB_NotUseTaskKindClick(vcl::TObject*) {
    fCB_TaskKind->SetEnabled(!fCB_NotUseTaskKind->Checked());
    fCB_TaskKind->SetItemIndex(0);
}

void TDLG_Import_Options::fBtn_OKClick(vcl::TObject*) { SetModalResult(vcl::mrOk); }

void TDLG_Import_Options::fBtn_HelpClick(vcl::TObject*) {
    // Opens the help at HelpContext, which is 10002 once a help file was found.
    if (vcl::Application()) vcl::Application()->HelpContext(HelpContext);
}

}  // namespace QX_Quavistar480_RCD_OXL
