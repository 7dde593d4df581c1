/*
 * Builds the options dialog in code and moves its settings between the controls and a CIniFile
 * that the form owns. The constructor lays out both pages, wires the handlers, calls EndLoading,
 * and only then creates the settings object and adjusts the caption and the help button. Execute
 * loads the settings into the controls, shows the form modally and stores them only on OK. The
 * unit's entries register the form class with the library's standard creator.
 */
#include "QX_AddInOptions.h"

#include "BTL_AFC_AAuto_FormCreator.h"
#include "BTL_MakeControl.h"
#include "QX_AddIn.h"
#include "QX_UnitEntry.h"

namespace QX_Quavistar480_RCD_OXL {

using BTL::MakeControl;

// Stays null as long as no form is created through this pointer.
TDLG_AddIn_Options* DLG_AddIn_Options = nullptr;

namespace {
// The unit's statics: its names and the library's standard creator, bound to
// the form pointer, which records the form class in the library's class
// registry. It owns no form: the add-in opens the dialog through scoped
// form pointers only.
constinit GFormUnit<TDLG_AddIn_Options, BTL::GAuto_FormCreator<TDLG_AddIn_Options>> unit(&DLG_AddIn_Options);
void InitUnit() { unit.Init(); }
void FreeUnit() { unit.Free(); }
}  // namespace

TDLG_AddIn_Options::TDLG_AddIn_Options(vcl::TComponent* owner) : vcl::TForm(owner) {
    using namespace vcl;
    SetName(u"DLG_AddIn_Options");
    SetCaption(u"Optionen");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    Position = TPosition::poScreenCenter;
    Color = clWindow;
    // The client area is 426 by 238: the bottom panel starts at 188 and is 50 high, and the page
    // control takes the remaining 188 through alClient.
    SetClientSize(426, 238);

    fPnl_Bottom = MakeControl<TPanel>(this, this, u"fPnl_Bottom", 0, 188, 426, 50);
    fPnl_Bottom->SetAlign(TAlign::alBottom);
    fPnl_Bottom->BevelOuter = TBevelCut::bvLowered;
    fPageControl = MakeControl<TPageControl>(this, this, u"fPageControl", 0, 0, 426, 188);
    fPageControl->SetAlign(TAlign::alClient);

    // The sheets are owned by the form (owner this) and placed on the page control only through
    // SetPageControl.
    fTabSheet_Import = new TTabSheet(this);
    fTabSheet_Import->SetName(u"fTabSheet_Import");
    fTabSheet_Import->SetPageControl(fPageControl);
    fTabSheet_Import->SetCaption(u"Import");
    fCB_UpdateDevData = MakeControl<TCheckBox>(this, fTabSheet_Import, u"fCB_UpdateDevData", 16, 7, 365, 17,
                              u"Arbeitsmittel- und Arbeitsmitteltyp-Daten aktualisieren");
    fChkBox_AllMeasureValues = MakeControl<TCheckBox>(this, fTabSheet_Import, u"fChkBox_AllMeasureValues", 16, 32, 441, 17,
                                     u"Alle Messwerte (Haupt- / Nebenmesswerte) importieren");
    // Made 26 high with word wrap so that the long caption fits on two lines.
    fCB_NextDate = MakeControl<TCheckBox>(this, fTabSheet_Import, u"fCB_NextDate", 16, 55, 345, 26,
                         u"Nächstes Prüfdatum im Prüfbericht eintragen auch bei negativer Bewertung  der Prüfung");
    fCB_NextDate->WordWrap = true;
    fCB_DepartmentImport = MakeControl<TCheckBox>(this, fTabSheet_Import, u"fCB_DepartmentImport", 16, 87, 350, 17,
                                 u"Abteilung als Standort importieren");
    // Hidden while the form is being built; it is made visible again after EndLoading.
    fCB_DepartmentImport->SetVisible(false);
    fCheckBoxDeviceKindDscr =
        MakeControl<TCheckBox>(this, fTabSheet_Import, u"fCheckBoxDeviceKindDscr", 16, 110, 385, 23,
              u"Das Feld 'Gerätebezeichnung' enthält Arbeitsmittelart (z. B. 'Wasserkocher') ");

    fTabSheet_Export = new TTabSheet(this);
    fTabSheet_Export->SetName(u"fTabSheet_Export");
    fTabSheet_Export->SetPageControl(fPageControl);
    fTabSheet_Export->SetCaption(u"Export");
    fRG_DB_Option = MakeControl<TRadioGroup>(this, fTabSheet_Export, u"fRG_DB_Option", 16, 3, 383, 76);
    fRG_DB_Option->SetCaption(u" Datenbank-Option: ");
    fRG_DB_Option->Items.Add(u"Daten in eine neue Datenbank exportieren");
    fRG_DB_Option->Items.Add(u"Daten in eine vorhandene Datenbank exportieren");
    // Index 0 is the new-database option; LoadSettings replaces this default every time the dialog
    // is run.
    fRG_DB_Option->SetItemIndex(0);
    fLbl_Warning = MakeControl<TLabel>(this, fTabSheet_Export, u"fLbl_Warning", 16, 85, 362, 13);
    fLbl_Warning->SetCaption(u"Hinweis: Sichern Sie Ihre Datenbank, bevor Sie den Export in diese starten!");
    fLbl_Warning->Font.Color = clRed;
    fLbl_Warning->SetEnabled(false);
    // The warning starts hidden and disabled; only the existing-database option (index 1) shows
    // it.
    fLbl_Warning->SetVisible(false);
    fCB_LocAsDepartment = MakeControl<TCheckBox>(this, fTabSheet_Export, u"fCB_LocAsDepartment", 16, 104, 295, 17,
                                u"Standort als Abteilung exportieren");
    fCB_LocAsDepartment->SetVisible(false);
    fChkBox_CreateTest =
        MakeControl<TCheckBox>(this, fTabSheet_Export, u"fChkBox_CreateTest", 16, 127, 295, 17, u"Neue Prüfabläufe erstellen");
    // The Import page is the one shown first.
    fPageControl->SetActivePage(fTabSheet_Import);

    fBtn_OK = MakeControl<TBitBtn>(this, fPnl_Bottom, u"fBtn_OK", 20, 14, 123, 25);
    fBtn_OK->SetCaption(u"&OK");
    fBtn_OK->Default = true;
    // Pressing OK closes the modal form with mrOk, which is the only result that Execute stores.
    fBtn_OK->ModalResult = mrOk;
    fBtn_Cancel = MakeControl<TBitBtn>(this, fPnl_Bottom, u"fBtn_Cancel", 150, 14, 124, 25);
    fBtn_Cancel->SetCaption(u"&Abbrechen");
    fBtn_Cancel->Cancel = true;
    fBtn_Cancel->ModalResult = mrCancel;
    fBtn_Help = MakeControl<TBitBtn>(this, fPnl_Bottom, u"fBtn_Help", 281, 14, 124, 25);
    fBtn_Help->SetCaption(u"&Hilfe");
    // Stays disabled unless UseAddInHelp allows it at the end of the constructor.
    fBtn_Help->SetEnabled(false);

    // The lambdas capture this, so the handlers call the members of this very form.
    fRG_DB_Option->OnClick = [this](TObject* s) { fRG_DB_OptionClick(s); };
    fBtn_Help->OnClick = [this](TObject* s) { fBtn_HelpClick(s); };
    EndLoading();

    // LoadSettings and StoreSettings dereference settings_, so they may be called only after the
    // constructor has finished.
    settings_ = std::make_unique<CIniFile>();
    fCB_DepartmentImport->SetVisible(true);
    fCB_LocAsDepartment->SetVisible(true);
    // The caption becomes "[ " + the add-in's title + " ] " followed by the caption set above.
    SetCaption(u"[ " + TheAddIn().GetTitle() + u" ] " + Caption());
    fBtn_Help->SetEnabled(UseAddInHelp(*this, 10008));
}

// Releases the settings before the base form's destructor runs.
TDLG_AddIn_Options::~TDLG_AddIn_Options() { settings_.reset(); }

void TDLG_AddIn_Options::LoadSettings() {
    CIniFile& s = *settings_;
    // The file is read again on each call, so the dialog always starts from the stored values and
    // not from earlier unsaved edits.
    s.ReadAll();
    fChkBox_AllMeasureValues->SetChecked(s.ImportAllMeasureValue());
    fLbl_Warning->SetVisible(false);
    // True selects index 0 and leaves the warning hidden; false selects index 1 and makes the
    // warning enabled and visible.
    if (s.DataExportInNewDb()) {
        fRG_DB_Option->SetItemIndex(0);
    } else {
        fRG_DB_Option->SetItemIndex(1);
        fLbl_Warning->SetEnabled(true);
        fLbl_Warning->SetVisible(true);
    }
    fChkBox_CreateTest->SetChecked(s.CreateTest());
    fCB_NextDate->SetChecked(s.RecordNextTestDateIfNegative());
    fCB_UpdateDevData->SetChecked(s.UpdateDeviceAndTypeData());
    fCB_DepartmentImport->SetChecked(s.ImportDepartmentAsLocation());
    fCB_LocAsDepartment->SetChecked(s.ExportLocationAsDepartment());
    fCheckBoxDeviceKindDscr->SetChecked(s.DeviceDesignationIsDeviceKindDscr());
}

bool TDLG_AddIn_Options::StoreSettings() {
    CIniFile& s = *settings_;
    s.SetImportAllMeasureValue(fChkBox_AllMeasureValues->Checked());
    // Any index other than 0 counts as the existing database, and the two flags are always written
    // as opposites.
    if (fRG_DB_Option->ItemIndex() != 0) {
        s.SetDataExportInNewDb(false);
        s.SetDataExportInExistingDb(true);
    } else {
        s.SetDataExportInExistingDb(false);
        s.SetDataExportInNewDb(true);
    }
    s.SetCreateTest(fChkBox_CreateTest->Checked());
    s.SetRecordNextTestDateIfNegative(fCB_NextDate->Checked());
    s.SetUpdateDeviceAndTypeData(fCB_UpdateDevData->Checked());
    s.SetImportDepartmentAsLocation(fCB_DepartmentImport->Checked());
    s.SetExportLocationAsDepartment(fCB_LocAsDepartment->Checked());
    s.SetDeviceDesignationIsDeviceKindDscr(fCheckBoxDeviceKindDscr->Checked());
    // The answer is that of Save alone; the setters above report nothing.
    return s.Save();
}

bool TDLG_AddIn_Options::Execute() {
    LoadSettings();
    // A cancel leaves the file untouched and answers false; whatever the controls hold is replaced
    // by the next LoadSettings.
    if (ShowModal() != vcl::mrOk) return false;
    return StoreSettings();
}

void TDLG_AddIn_Options::fRG_DB_OptionClick(vcl::TObject*) {
    // Keeps the warning in step with the selection in the same way that LoadSettings does.
    bool existing = fRG_DB_Option->ItemIndex() != 0;
    fLbl_Warning->SetEnabled(existing);
    fLbl_Warning->SetVisible(existing);
}

void TDLG_AddIn_Options::fBtn_HelpClick(vcl::TObject*) {
    // Without an application object the click does nothing.
    if (vcl::Application()) vcl::Application()->HelpContext(HelpContext);
}

}  // namespace QX_Quavistar480_RCD_OXL

// Registers this unit's initialiser and finaliser with the library's unit entries.
QX_UNIT_ENTRIES(U_qx_quavistar480_rcd_oxl_addin_options, &QX_Quavistar480_RCD_OXL::InitUnit,
                &QX_Quavistar480_RCD_OXL::FreeUnit)
