/*
 * Shows the newer export list and stores its assignments in the host, and provides helpers that
 * both lists share. The helpers are the host device load by customer and inventory number, the
 * writing of a procedure assignment into a host device record, and the key letter of a procedure
 * number. Execute copies the caller's devices and procedures, indexes procedures by name and
 * devices by inventory number, fills the table view and shows the form modally. The procedure
 * column's drop-down, the pick button and the new-procedure button all end in assign, which sets
 * each device's code before its number. Start writes every device in one host transaction,
 * committed only when every device has a procedure name and every save succeeds.
 */
#include "export/QX_Quavistar480_RCD_OXL_DeviceList2.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "AW_HostServices.h"
#include "AW_RoKey.h"
#include "BTL_AFC_AAuto_FormCreator.h"
#include "QX_UnitEntry.h"
#include "BTL_MakeControl.h"
#include "ClassNumbers.h"
#include "export/QX_Quavistar480_RCD_OXL_CreateTest.h"
#include "export/QX_Quavistar480_RCD_OXL_Filter.h"
#include "QX_Quavistar480_RCD_OXL_i18n.h"
#include "QX_Shell.h"
#include "TVRX_AwCDatabase.h"
#include "TVRX_Classes.h"
#include "UTL_Assert.h"
#include "testerfile/QX_Quavistar480_RCD_OXL_ProcedureAssignment.h"
#include "text/utf.h"

namespace QX_Quavistar480_RCD_OXL {

namespace {

// Source name given to UTL::Assert when the localization file is missing.
constexpr const char* kSource = "U_QX_Quavistar480_RCD_OXL_Device_List2";
// Field numbers of the device record's customer id and device number, which LoadHostDevice names
// together with its two-part key.
constexpr int32_t kDevice_CUST_ID = classtable::AwCDevice::CUST_ID;
constexpr int32_t kDevice_DEV_NO = classtable::AwCDevice::DEV_NO;
// Numbers of the user's own procedures start above this one.
constexpr int64_t kOwnProcedureBase = 10000;

void SetCursor(vcl::TCursor c) { vcl::Screen()->SetCursor(c); }

}  // namespace

// Unlike the older list's letter, −1 (a name with no matching procedure) also gets the own letter.
// Examples: 12 → fixed, −1 → own, 0 → own, 10000 → own, −2 → fixed.
std::u16string DeviceListKeyLetter(int64_t number) {
    return number != 0 && number != -1 && number < kOwnProcedureBase ? kKeyLetterFixed : kKeyLetterOwn;
}

// The key holds the customer id first and the inventory number second, matching the two field
// numbers. The result is null when nothing is loaded or the loaded record is not an AwCDevice.
TVRX::AwCDevice* LoadHostDevice(TVRX::AwCDatabase& database, const std::u16string& inventoryNumber,
                                int64_t hostCustomerId) {
    AW::CRoKey key(hostCustomerId);
    key.Add(inventoryNumber);
    AW::CRoFieldNos fields;
    fields.Add(kDevice_CUST_ID).Add(kDevice_DEV_NO);
    return dynamic_cast<TVRX::AwCDevice*>(database.LoadRecord(TVRX::ecAwCDevice, key, fields));
}

// Save(true) decides the outcome. On failure the exception carries the host's last error message,
// or a German fallback naming the inventory number when the host gives none or an empty one.
void StoreAssignment(TVRX::AwCDevice& record, const CDevice& device) {
    const CProcedureAssignment texts =
        BuildProcedureAssignment(device.Geraete_Pruefablauf_Name, device.Geraete_Pruefablauf_Index,
                                 device.Geraete_Pruefablauf, device.mKeyLetter);
    WriteProcedureAssignment(record, texts);
    if (record.Save(true)) return;
    std::u16string reason;
    if (const char16_t* host = AW::CAddIn::GetLastErrorMessage()) reason = host;
    if (reason.empty())
        reason = u"Der Datensatz des Arbeitsmittels '" + device.Geraete_ID + u"' wurde nicht gespeichert.";
    throw vcl::Exception(reason);
}

TDLG_Device_List2* DLG_Device_List2 = nullptr;

namespace {
// The unit's statics: its names and its form creator, which queues the form
// class for the host.
constinit GFormUnit<TDLG_Device_List2> unit(&DLG_Device_List2);
void InitUnit() { unit.Init(); }
void FreeUnit() { unit.Free(); }
}  // namespace

// Hands this unit's init and free functions to the host's unit entries under its own name.
QX_UNIT_ENTRIES(U_qx_quavistar480_rcd_oxl_device_list2, &InitUnit, &FreeUnit)

TDLG_Device_List2::TDLG_Device_List2(vcl::TComponent* owner) : vcl::TForm(owner) {
    using namespace vcl;
    SetName(u"DLG_Device_List2");
    SetCaption(u"Arbeitmittel exportieren");
    SetClientSize(975, 561);
    MinWidth = 991;
    MinHeight = 600;
    Position = TPosition::poScreenCenter;
    Color = clWindow;
    Font.Name = u"Tahoma";
    Font.Height = -11;

    fLabel = BTL::MakeControl<TLabel>(this, this, u"fLabel", 0, 0, 975, 29);
    fLabel->AutoSize = false;
    fLabel->SetAlign(TAlign::alTop);
    fLabel->SetHeight(29);
    fLabel->Color = 12937777;
    fLabel->Font = TFont{u"Tahoma", -13, clWhite, fsBold};
    fLabel->SetCaption(u"");

    Panel1 = BTL::MakeControl<TPanel>(this, this, u"Panel1", 0, 29, 975, 28);
    Panel1->SetAlign(TAlign::alTop);
    Panel1->SetHeight(28);
    Panel1->Color = clGray;
    Panel1->BorderWidth = 1;
    Panel1->BevelOuter = TBevelCut::bvNone;
    Panel1->SetCaption(u"");
    pnlMaskInfo = BTL::MakeControl<TPanel>(this, Panel1, u"pnlMaskInfo", 1, 1, 973, 26);
    pnlMaskInfo->SetAlign(TAlign::alClient);
    pnlMaskInfo->Color = clInfoBk;
    pnlMaskInfo->SetCaption(u"Ergänzen Sie die eingelesenen Prüfdatensätze um fehlende Angaben");

    Panel2 = BTL::MakeControl<TPanel>(this, this, u"Panel2", 0, 507, 975, 54);
    Panel2->SetAlign(TAlign::alBottom);
    Panel2->SetHeight(54);
    Panel2->SetCaption(u"");

    // The grid fills the height left by the label (29), the info panel (28) and the bottom panel
    // (54): 561 − 57 − 54 = 450.
    Grid = BTL::MakeControl<TGrid>(this, this, u"Grid", 0, 57, 975, 450);
    Grid->SetAlign(TAlign::alClient);
    Grid->NativeStyle = true;
    // The table view is attached to the grid's one level; all columns, values and filters live in
    // that view.
    GridLevel1 = Grid->CreateLevel(u"GridLevel1");
    TableView = new TTableView(this);
    TableView->SetName(u"TableView");
    GridLevel1->SetGridView(TableView);

    // The buttons in one row: assign, new procedure, start export, cancel, help.
    BTL::MakeButtonRow(this, Panel2,
                       {{&fBtn_TestProcedure, u"fBtn_TestProcedure", u"&Prüfablauf zuordnen"},
                        {&fBtn_NewTest, u"fBtn_NewTest", u"&Neuer Prüfablauf"},
                        {&fBtn_startexport, u"fBtn_startexport", u"&Export starten"},
                        {&fBtn_Cancel, u"fBtn_Cancel", u"&Abbrechen"},
                        {&fBtn_Help, u"fBtn_Help", u"&Hilfe"}},
                       12, 14, 150, 25, 10);
    fBtn_startexport->Default = true;
    fBtn_Cancel->Cancel = true;
    fBtn_Cancel->ModalResult = mrCancel;

    cxStyleRepository = new TStyleRepository(this);
    cxStyleRepository->SetName(u"cxStyleRepository");
    cxStyle = cxStyleRepository->CreateStyle(u"cxStyle");
    cxStyle->Color = clWindow;
    cxLocalizer = new TLocalizer(this);
    cxLocalizer->SetName(u"cxLocalizer");
    cxGridPopupMenu = new TGridPopupMenu(this);
    cxGridPopupMenu->SetName(u"cxGridPopupMenu");
    cxGridPopupMenu->Grid = Grid;

    // The table view: navigator for moving and filtering only, filter
    // without regard to case, index column tying each row to its device.
    TTableView& v = *TableView;
    // Hiding and disabling the insert, append, delete, edit, post, cancel and bookmark buttons
    // keeps the data unchangeable through the navigator.
    v.Navigator.Visible = true;
    for (auto k : {TNavigatorButtonKind::Insert, TNavigatorButtonKind::Append, TNavigatorButtonKind::Delete,
                   TNavigatorButtonKind::Edit, TNavigatorButtonKind::Post, TNavigatorButtonKind::Cancel,
                   TNavigatorButtonKind::SaveBookmark, TNavigatorButtonKind::GotoBookmark}) {
        v.Navigator.Button(k).Visible = false;
        v.Navigator.Button(k).Enabled = false;
    }
    v.Navigator.Button(TNavigatorButtonKind::Filter).Hint = u"Filter";
    v.FilterOptions.CaseInsensitive = true;
    v.FilterOptions.MaxDropDownCount = 30;
    v.OptionsView.FilterRowInfoText = u" ";
    v.OptionsView.NoDataToDisplayInfoText = u" ";
    v.OptionsBehavior.BestFitMaxRecordCount = 4;
    v.OptionsCustomize.ColumnsQuickCustomizationReordering = false;
    v.OptionsData.Appending = true;
    v.OptionsData.Deleting = false;
    v.OptionsData.Inserting = false;
    v.OptionsView.CellAutoHeight = true;
    v.OptionsView.ColumnAutoWidth = true;
    v.OptionsView.GroupByBox = false;
    v.OptionsView.Indicator = true;
    v.Background = cxStyle;
    // The index column holds each row's 1-based position in mDevices, which deviceOfRecord reads
    // back.
    TableView_Index = v.CreateColumn(u"TableView_Index");
    TableView_Index->Caption = u" Index";
    TableViewDev_No = v.CreateColumn(u"TableViewDev_No");
    TableViewDev_No->Caption = u" Inventar-Nr.";
    TableViewDev_Kind = v.CreateColumn(u"TableViewDev_Kind");
    TableViewDev_Kind->Caption = u" Bezeichnung";
    TableViewDev_EquiClass = v.CreateColumn(u"TableViewDev_EquiClass");
    TableViewDev_EquiClass->Caption = u" Schutzklasse";
    TableViewTestProcedure = v.CreateColumn(u"TableViewTestProcedure");
    TableViewTestProcedure->Caption = u" Prüfablauf";
    // The procedure column is a list-style drop-down; each change of its value goes to
    // TableViewTestProcedurePropertiesEditValueChanged.
    TComboBoxProperties& combo = TableViewTestProcedure->ComboBox();
    combo.DropDownListStyle = true;
    combo.OnEditValueChanged = [this](TObject* s) { TableViewTestProcedurePropertiesEditValueChanged(s); };
    v.OnFilterChanged = [this](TObject* s) { TableViewDataControllerFilterChanged(s); };
    v.OnCellDblClick = [this](TTableView* s, int row, TTableViewColumn* c, bool& handled) {
        TableViewCellDblClick(s, row, c, handled);
    };

    fBtn_TestProcedure->OnClick = [this](TObject* s) { fBtn_TestProcedureClick(s); };
    fBtn_NewTest->OnClick = [this](TObject* s) { fBtn_NewTestClick(s); };
    fBtn_startexport->OnClick = [this](TObject* s) { fBtn_startexportClick(s); };
    fBtn_Help->OnClick = [this](TObject* s) { fBtn_HelpClick(s); };
    EndLoading();

    mDatabase = std::make_unique<TVRX::AwCDatabase>(0);

    // The grid's German texts.
    cxLocalizer->FileName = ShellAddIn().GetDataFolder(true) + u"CXLOCALIZATION.ini";
    std::error_code ec;
    if (!std::filesystem::exists(plat::ToUtf8(cxLocalizer->FileName), ec))
        UTL::Assert(u"Func:TDLG_Device_List2::TDLG_Device_List2(...)\nError:\nData CXLOCALIZATION.ini does not exist!",
                    kSource, 53);
    cxLocalizer->SetActive(true);
    cxLocalizer->SetLocale(1031);

    // Set without checking that the file exists; the help button stays enabled.
    HelpFile = ShellAddIn().GetHelpFileName();
    HelpContext = 10003;
}

TDLG_Device_List2::~TDLG_Device_List2() {
    mDatabase.reset();
    mDevices.clear();
    mProcedures.clear();
}

// Maps each name to all its positions in mProcedures, ascending, so duplicate names keep every
// entry. It must run again after any change to mProcedures.
void TDLG_Device_List2::indexProcedures() {
    mProceduresByName.clear();
    for (size_t i = 0; i < mProcedures.size(); ++i) mProceduresByName[mProcedures[i].Pruefung_Name].push_back(i);
}

// Works on copies, so the caller's lists stay as they are and the results stay in the form.
// Several devices may share an inventory number, so mDevicesByNumber keeps all their positions.
// The drop-down gets every procedure name, empty ones included. The index cell of device k is k +
// 1, so the third device shows 3. Returns true only for mrOk, which fBtn_startexportClick sets
// after its commit.
bool TDLG_Device_List2::Execute(const CDeviceList& devices, const CTestProcedureList& procedures) {
    using namespace vcl;
    mDevices = devices;
    mProcedures = procedures;
    indexProcedures();
    mDevicesByNumber.clear();
    for (size_t i = 0; i < mDevices.size(); ++i) mDevicesByNumber[mDevices[i].Geraete_ID].push_back(i);

    TTableView& v = *TableView;
    for (int c = 0; c < v.ColumnCount(); ++c) v.Columns(c)->Options.Editing = true;
    v.SetRecordCount(int(mDevices.size()));
    v.BeginUpdate();
    TStringList& items = TableViewTestProcedure->ComboBox().Items;
    items.Clear();
    for (const CTestProcedure& p : mProcedures) items.Add(p.Pruefung_Name);
    for (int k = 0; k < int(mDevices.size()); ++k) {
        const CDevice& d = mDevices[size_t(k)];
        v.SetValue(k, *TableView_Index, int64_t(k + 1));
        v.SetValue(k, *TableViewDev_No, d.Geraete_ID);
        v.SetValue(k, *TableViewDev_Kind, d.Geraete_Bezeichnung);
        v.SetValue(k, *TableViewDev_EquiClass, int64_t(d.Geraete_SK));
        v.SetValue(k, *TableViewTestProcedure, d.Geraete_Pruefablauf_Name);
    }
    v.EndUpdate();
    v.Refresh();

    // Width, editing and filtering per column: only the procedure column is editable, and the
    // index column is not filterable.
    struct Setting {
        TTableViewColumn* column;
        int width;
        bool editing, filtering;
    };
    const Setting settings[] = {{TableView_Index, 15, false, false},
                                {TableViewDev_No, 80, false, true},
                                {TableViewDev_Kind, 100, false, true},
                                {TableViewDev_EquiClass, 30, false, true},
                                {TableViewTestProcedure, 80, true, true}};
    for (const Setting& s : settings) {
        s.column->Width = s.width;
        s.column->Options.Editing = s.editing;
        s.column->Options.Filtering = s.filtering;
    }
    TableView_Index->MinWidth = 6;
    TableView_Index->Options.Sorting = false;
    TableView_Index->Options.Moving = false;
    TableView_Index->Options.IncSearch = false;

    return ShowModal() == mrOk;
}

TVRX::AwCDevice* TDLG_Device_List2::LoadDeviceRecord(const std::u16string& inventoryNumber, int64_t hostCustomerId) {
    return LoadHostDevice(*mDatabase, inventoryNumber, hostCustomerId);
}

// Goes through the procedures with this name in list order. It returns the number of the first one
// whose code is carried by any device with this inventory number, and −1 when the name or number
// is unknown or no code matches. Example: "P" at position 2 (code 16, number 7) and position 5
// (code 32, number 10003), device "A1" carrying 32 → 10003.
int64_t TDLG_Device_List2::GetTestProcedureNumber(const std::u16string& name, const std::u16string& inventoryNumber) {
    SetCursor(vcl::crSQLWait);
    int64_t number = -1;
    auto byName = mProceduresByName.find(name);
    auto byNumber = mDevicesByNumber.find(inventoryNumber);
    if (byName != mProceduresByName.end() && byNumber != mDevicesByNumber.end()) {
        for (size_t p : byName->second) {
            const int64_t code = mProcedures[p].Pruefung_Ablauf;
            if (std::any_of(byNumber->second.begin(), byNumber->second.end(),
                            [&](size_t d) { return mDevices[d].Geraete_Pruefablauf == code; })) {
                number = mProcedures[p].Pruefung_ID;
                break;
            }
        }
    }
    SetCursor(vcl::crArrow);
    return number;
}

// The first procedure with this name gives the code, provided some device has the inventory
// number; otherwise 0.
int64_t TDLG_Device_List2::GetTestProcedureCode(const std::u16string& name, const std::u16string& inventoryNumber) {
    auto byName = mProceduresByName.find(name);
    if (byName == mProceduresByName.end() || !mDevicesByNumber.contains(inventoryNumber)) return 0;
    return mProcedures[byName->second.front()].Pruefung_Ablauf;
}

// Example: an index cell of 3 gives device 2. A cell that holds no integer, or a value outside
// 1..size, gives −1.
int TDLG_Device_List2::deviceOfRecord(int record) const {
    // The index cell ties a record to its device, whatever the sorting or filter.
    const int64_t* k = std::get_if<int64_t>(&TableView->Value(record, *TableView_Index));
    return k && *k >= 1 && *k <= int64_t(mDevices.size()) ? int(*k - 1) : -1;
}

void TDLG_Device_List2::assign(size_t d, const std::u16string& name) {
    CDevice& device = mDevices[d];
    // The code first: the number is looked up by the code the device carries,
    // so the device's number belongs to the procedure just assigned.
    device.Geraete_Pruefablauf_Name = name;
    device.Geraete_Pruefablauf = GetTestProcedureCode(name, device.Geraete_ID);
    device.Geraete_Pruefablauf_Index = GetTestProcedureNumber(name, device.Geraete_ID);
    // A name that no procedure has leaves code 0 and number −1, which DeviceListKeyLetter turns
    // into the own letter.
    device.mKeyLetter = DeviceListKeyLetter(device.Geraete_Pruefablauf_Index);
}

void TDLG_Device_List2::assignRows(const std::vector<int>& rows, const std::u16string& name) {
    vcl::TTableView& v = *TableView;
    // The records first: a changed procedure cell re-sorts or re-filters the
    // rows, so rows taken one by one while cells change would skip or
    // repeat records. The cells change inside one update, which rebuilds
    // the rows once at its end.
    std::vector<int> records;
    records.reserve(rows.size());
    for (int row : rows) records.push_back(v.RowRecord(row));
    v.BeginUpdate();
    for (int record : records) {
        v.SetValue(record, *TableViewTestProcedure, name);
        const int d = deviceOfRecord(record);
        // A record whose index cell leads to no device keeps the new cell text, but no device
        // changes.
        if (d < 0) continue;
        SetCursor(vcl::crSQLWait);
        assign(size_t(d), name);
    }
    SetCursor(vcl::crArrow);
    v.EndUpdate();
}

void TDLG_Device_List2::fBtn_TestProcedureClick(vcl::TObject*) {
    const std::optional<std::u16string> name = PickTestProcedureName(mProcedures);
    if (!name) return;
    // Every row that passes the grid's filter, in display order.
    std::vector<int> rows(size_t(TableView->RowCount()));
    for (int row = 0; row < TableView->RowCount(); ++row) rows[size_t(row)] = row;
    assignRows(rows, *name);
    TableView->Refresh();
}

// Example: 3 procedures before the new one leave mProcedures at 4 entries once it is appended, so
// the search starts at 10005; if a known procedure holds 10005, the result is 10006.
int64_t TDLG_Device_List2::nextComposedNumber() const {
    // N procedures before the new one: number 10000 + N + 2, or the next
    // number above it that no known procedure holds (a procedure read back
    // from the host may hold any number of 10000 and more).
    int64_t number = kOwnProcedureBase + int64_t(mProcedures.size()) + 1;
    auto taken = [this](int64_t n) {
        return std::any_of(mProcedures.begin(), mProcedures.end(),
                           [n](const CTestProcedure& p) { return p.Pruefung_ID == n; });
    };
    while (taken(number)) ++number;
    return number;
}

// An empty name (a cancel) or a name already in the drop-down changes nothing. The number is taken
// after the append, so it counts the new procedure. Every procedure with the composed name gets
// that number, Pruefung_Nr as its offset from 10000 (10005 → 5), and the composed code and letter.
// Re-indexing then keeps the name lookups current.
void TDLG_Device_List2::fBtn_NewTestClick(vcl::TObject*) {
    const CTestProcedure composed = ComposeNewTestProcedure();
    vcl::TStringList& items = TableViewTestProcedure->ComboBox().Items;
    if (composed.Pruefung_Name.empty() || items.IndexOf(composed.Pruefung_Name) >= 0) return;
    mProcedures.push_back(composed);
    const int64_t number = nextComposedNumber();
    for (CTestProcedure& p : mProcedures) {
        if (p.Pruefung_Name != composed.Pruefung_Name) continue;
        p.Pruefung_Nr = int32_t(number - kOwnProcedureBase);
        p.Pruefung_ID = number;
        p.Pruefung_Ablauf = composed.Pruefung_Ablauf;
        p.mKeyLetter = composed.mKeyLetter;
    }
    indexProcedures();
    items.Add(composed.Pruefung_Name);
}

// Text not in the drop-down list is cleared and no row changes. A listed name goes to every
// selected row, not only the edited one.
void TDLG_Device_List2::TableViewTestProcedurePropertiesEditValueChanged(vcl::TObject* sender) {
    auto* editor = dynamic_cast<vcl::TCellEditor*>(sender);
    if (!editor) return;
    std::u16string text = editor->Text();
    if (editor->Items().IndexOf(text) < 0) {
        // Only names of the list can be assigned; the rows keep what they hold.
        editor->SetText(u"");
        editor->Refresh();
        return;
    }
    vcl::TTableView& v = *TableView;
    std::vector<int> rows(size_t(v.SelectedRowCount()));
    for (int i = 0; i < v.SelectedRowCount(); ++i) rows[size_t(i)] = v.SelectedRow(i);
    assignRows(rows, text);
}

// Uses the first selected row. The code is looked up by the cell's name and that row's inventory
// number, so an unknown name shows code 0; an empty name shows nothing.
void TDLG_Device_List2::TableViewCellDblClick(vcl::TTableView* sender, int, vcl::TTableViewColumn*, bool&) {
    vcl::TTableView& v = *sender;
    if (v.SelectedRowCount() == 0) return;
    const int record = v.RowRecord(v.SelectedRow(0));
    const std::u16string name = vcl::CellText(v.Value(record, *TableViewTestProcedure));
    if (name.empty()) return;
    ShowTestProcedure(GetTestProcedureCode(name, vcl::CellText(v.Value(record, *TableViewDev_No))), name);
}

void TDLG_Device_List2::TableViewDataControllerFilterChanged(vcl::TObject*) {
    // Start works only while no filter hides a record, so the user exports with the whole list in
    // view.
    fBtn_startexport->SetEnabled(TableView->FilteredRecordCount() == TableView->RecordCount());
}

void TDLG_Device_List2::fBtn_HelpClick(vcl::TObject*) {
    if (vcl::Application()) vcl::Application()->HelpContext(HelpContext);
}

namespace {
// A device without procedure: the user assigns one and starts again.
struct XNoProcedure {};
}  // namespace

void TDLG_Device_List2::storeAssignments() {
    // Each device as it stands: a device that the user gave a procedure here
    // carries that procedure's number, code and letter since the assignment;
    // every other one keeps the procedure stored with it, whose name need
    // not be one of the list's (looking it up by name would lose its code).
    for (const CDevice& device : mDevices) {
        SetCursor(vcl::crSQLWait);
        // The first device without a name ends the loop. Saves made before it are inside the open
        // transaction, so fBtn_startexportClick rolls them back.
        if (device.Geraete_Pruefablauf_Name.empty()) throw XNoProcedure{};
        TVRX::AwCDevice* record = LoadDeviceRecord(device.Geraete_ID, device.mHostCustomerId);
        // A device without a host record, or with record id 0, is skipped without a message.
        if (!record || record->GetDEV_ID() == 0) continue;
        StoreAssignment(*record, device);
    }
}

void TDLG_Device_List2::fBtn_startexportClick(vcl::TObject*) {
    // An empty list opens no transaction; the form still clears the host's caches and closes with
    // mrOk.
    const bool transaction = !mDevices.empty();
    if (transaction) mDatabase->StartTransaction();
    // Every failure rolls the whole transaction back: the host's device
    // records stay as they were, and the devices keep what was assigned.
    auto rollBack = [&] {
        if (transaction) mDatabase->Rollback();
        SetCursor(vcl::crArrow);
    };
    try {
        storeAssignments();
        if (transaction) mDatabase->Commit();
    } catch (const XNoProcedure&) {
        rollBack();
        vcl::MessageDlg(getText(277), vcl::TMsgDlgType::mtWarning, vcl::mbOK, 0);
        return;
    } catch (...) {
        // A refused host call or record save goes on with its own message
        // (the host's reason); the dialog stays open.
        rollBack();
        throw;
    }
    SetCursor(vcl::crArrow);
    // The host's caches are cleared only after a successful commit, or after a pass with no
    // devices.
    mDatabase->ClearCaches();
    SetModalResult(vcl::mrOk);
}

}  // namespace QX_Quavistar480_RCD_OXL
