/*
 * Shows the older export list and stores procedure assignments from it. The constructor builds the
 * panels, the four-column string grid, a hidden drop-down and the button row, then opens its own
 * host database. A name reaches the grid's procedure cells through the drop-down, the filter
 * dialog's pick mode or a newly composed procedure. ApplyGrid then copies each row's cell into the
 * matching devices, resolving number, code and key letter, and carries them into every list of the
 * filter history. Start goes through the current list and commits each device's assignment in a
 * host transaction of its own.
 */
#include "export/QX_Quavistar480_RCD_OXL_DeviceList.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "BTL_AFC_AAuto_FormCreator.h"
#include "QX_UnitEntry.h"
#include "BTL_MakeControl.h"
#include "export/QX_Quavistar480_RCD_OXL_CreateTest.h"
#include "export/QX_Quavistar480_RCD_OXL_DeviceList2.h"
#include "export/QX_Quavistar480_RCD_OXL_Filter.h"
#include "QX_Quavistar480_RCD_OXL_i18n.h"
#include "QX_Shell.h"
#include "TVRX_AwCDatabase.h"
#include "TVRX_Classes.h"
#include "text/utf.h"

namespace QX_Quavistar480_RCD_OXL {

namespace {

// Columns relative to the grid's current column.
constexpr int kNumberColumn = 0, kKindColumn = 1, kProcedureColumn = 3;

// The older list's key letter: "F" for every number below 10000 but 0, so
// also for -1 (a name that no procedure has: code 0, which must not become a
// procedure row of the user's own in the tester file); "V" for 0 and for the
// user's own numbers from 10000 on.
std::u16string KeyLetter(int64_t number) {
    return number != 0 && number < 10000 ? kKeyLetterFixed : kKeyLetterOwn;
}

// Only identity fields are compared, not names or procedure fields, so a device in a filtered copy
// still matches its entry in a history list after its procedure has changed.
bool SameDevice(const CDevice& a, const CDevice& b) {
    return a.Geraete_ID == b.Geraete_ID && a.mHostDeviceId == b.mHostDeviceId && a.mHostTypeId == b.mHostTypeId &&
           a.mHostCustomerId == b.mHostCustomerId;
}

}  // namespace

TDLG_Device_List* DLG_Device_List = nullptr;

namespace {
// The unit's statics: its names and its form creator, which queues the form
// class for the host.
constinit GFormUnit<TDLG_Device_List> unit(&DLG_Device_List);
void InitUnit() { unit.Init(); }
void FreeUnit() { unit.Free(); }
}  // namespace

// Hands InitUnit and FreeUnit to the host's unit entries under this unit's name, so the form
// creator is set up and released with the unit.
QX_UNIT_ENTRIES(U_qx_quavistar480_rcd_oxl_device_list, &InitUnit, &FreeUnit)

TDLG_Device_List::TDLG_Device_List(vcl::TComponent* owner) : vcl::TForm(owner) {
    using namespace vcl;
    SetName(u"DLG_Device_List");
    SetCaption(u"Arbeitmittel exportieren");
    SetBorderStyle(TFormBorderStyle::bsSingle);
    BorderIcons = biSystemMenu;
    Position = TPosition::poScreenCenter;
    Color = clWindow;
    // The form reads right to left; the grid and the procedure box keep
    // left to right (their own setting, so that they do not follow the form).
    SetBiDiMode(TBiDiMode::bdRightToLeft);
    SetClientSize(960, 560);

    fPnl_Top = BTL::MakeControl<TPanel>(this, this, u"fPnl_Top", 0, 0, 960, 33, u"");
    fPnl_Top->SetAlign(TAlign::alTop);
    fPnl_Top->SetHeight(33);
    fLbl_Complement = BTL::MakeControl<TLabel>(this, fPnl_Top, u"fLbl_Complement", 8, 10, 900, 13);
    fPnl_Bottom = BTL::MakeControl<TPanel>(this, this, u"fPnl_Bottom", 0, 512, 960, 48, u"");
    fPnl_Bottom->SetAlign(TAlign::alBottom);
    fPnl_Bottom->SetHeight(48);
    // The grid takes what the two panels leave: 560 − 33 − 48 = 479 pixels high. alClient keeps it
    // that way after a resize.
    fSG_DeviceListe = BTL::MakeControl<TStringGrid>(this, this, u"fSG_DeviceListe", 0, 33, 960, 479);
    fSG_DeviceListe->SetAlign(TAlign::alClient);
    // Four columns in FillGrid's order: number, kind, protection class, procedure. The offsets
    // kNumberColumn, kKindColumn and kProcedureColumn address them from the current column.
    fSG_DeviceListe->SetColCount(4);
    fSG_DeviceListe->FixedCols = 0;
    // Range selection lets fBtn_TestProcedureClick fill several rows at once. fSG_DeviceListeClick
    // hides the drop-down whenever the selection spans more than one row.
    fSG_DeviceListe->Options = goRowSelect | goRangeSelect;
    fSG_DeviceListe->ScrollBars = TScrollStyle::ssVertical;
    const int widths[] = {190, 292, 60, 394};
    for (int c = 0; c < 4; ++c) fSG_DeviceListe->SetColWidths(c, widths[c]);
    fSG_DeviceListe->SetBiDiMode(TBiDiMode::bdLeftToRight);
    // The drop-down starts hidden at the origin. It has the procedure column's width of 394, and
    // PlaceProcedureBox moves it over the current row's procedure cell.
    fCB_TestProcedureListe = BTL::MakeControl<TComboBox>(this, this, u"fCB_TestProcedureListe", 0, 0, 394, 24);
    fCB_TestProcedureListe->SetVisible(false);
    fCB_TestProcedureListe->SetBiDiMode(TBiDiMode::bdLeftToRight);

    BTL::MakeButtonRow(this, fPnl_Bottom,
                       {{&fBtn_Filter, u"fBtn_Filter", u"&Filter"},
                        {&fBtn_Cancelfilter, u"fBtn_Cancelfilter", u"F&ilter entfernen"},
                        {&fBtn_TestProcedure, u"fBtn_TestProcedure", u"&Prüfablauf zuordnen"},
                        {&fBtn_NewTest, u"fBtn_NewTest", u"&Neuer Prüfablauf"},
                        {&fBtn_startexport, u"fBtn_startexport", u"&Export starten"},
                        {&fBtn_Cancel, u"fBtn_Cancel", u"&Abbrechen"},
                        {&fBtn_Help, u"fBtn_Help", u"&Hilfe"}},
                       8, 12, 128, 25, 6);
    // Stays disabled until a filter puts a list into mHistory.
    fBtn_Cancelfilter->SetEnabled(false);
    fBtn_startexport->Default = true;
    fBtn_Cancel->Cancel = true;
    fBtn_Cancel->ModalResult = mrCancel;
    // Enabled only when the constructor finds the help file.
    fBtn_Help->SetEnabled(false);

    fSG_DeviceListe->OnClick = [this](TObject* s) { fSG_DeviceListeClick(s); };
    fCB_TestProcedureListe->OnChange = [this](TObject* s) { fCB_TestProcedureListeChange(s); };
    fCB_TestProcedureListe->OnDblClick = [this](TObject* s) { TestInfo(s); };
    fBtn_Filter->OnClick = [this](TObject* s) { fBtn_FilterClick(s); };
    fBtn_Cancelfilter->OnClick = [this](TObject* s) { fBtn_CancelfilterClick(s); };
    fBtn_TestProcedure->OnClick = [this](TObject* s) { fBtn_TestProcedureClick(s); };
    fBtn_NewTest->OnClick = [this](TObject* s) { fBtn_NewTestClick(s); };
    fBtn_startexport->OnClick = [this](TObject* s) { fBtn_startexportClick(s); };
    fBtn_Help->OnClick = [this](TObject* s) { fBtn_HelpClick(s); };
    EndLoading();

    // The form's own host connection, used by LoadDeviceRecord and by the per-device transactions
    // of storeOne.
    mDatabase = std::make_unique<TVRX::AwCDatabase>(0);
    fLbl_Complement->SetCaption(getText(274));
    if (BorderStyle() == TFormBorderStyle::bsSingle || BorderStyle() == TFormBorderStyle::bsSizeable)
        Icon.Handle = ShellAddIn().GetAddInIcon();
    const std::u16string help = ShellAddIn().GetHelpFileName();
    std::error_code ec;
    // The error_code overload keeps a missing or unreadable path from throwing; help then stays
    // disabled.
    if (std::filesystem::exists(plat::ToUtf8(help), ec)) {
        HelpFile = help;
        HelpContext = 10004;
        fBtn_Help->SetEnabled(true);
    }
    // The device list is still empty here, so the grid gets only its header row.
    FillGrid(mDevices);
}

TDLG_Device_List::~TDLG_Device_List() {
    mDatabase.reset();
    mHistory.clear();
    mDevices.clear();
    mProcedures.clear();
}

// Sets one row per device plus the header row. Each row's text joins its four cells with CRLF, in
// column order. For example, a device "A1", "Bohrer", class 2, procedure "P" gives
// "A1\r\nBohrer\r\n2\r\nP". The drop-down is hidden first because the rows under it may change.
void TDLG_Device_List::FillGrid(const CDeviceList& devices) {
    fCB_TestProcedureListe->SetVisible(false);
    vcl::TStringGrid& g = *fSG_DeviceListe;
    g.SetRowCount(int(devices.size()) + 1);
    g.SetRowText(0, getText(26) + u"\r\n" + getText(36) + u"\r\nSK\r\n" + getText(28));
    for (size_t k = 0; k < devices.size(); ++k) {
        const CDevice& d = devices[k];
        g.SetRowText(int(k) + 1, d.Geraete_ID + u"\r\n" + d.Geraete_Bezeichnung + u"\r\n" +
                                     plat::ToUtf16(std::to_string(d.Geraete_SK)) + u"\r\n" +
                                     d.Geraete_Pruefablauf_Name);
    }
    g.Refresh();
}

// Fills the drop-down from mProcedures, leaving out empty names, so a cancelled composition never
// shows up as a choice.
void TDLG_Device_List::FillProcedureList() {
    vcl::TStringList& items = fCB_TestProcedureListe->Items;
    items.Clear();
    for (const CTestProcedure& p : mProcedures)
        if (!p.Pruefung_Name.empty()) items.Add(p.Pruefung_Name);
}

// The target cell is current column + 3. With column 0 that is cell 3; with column 1 it is 4, past
// the four columns, so the box is neither moved nor filled, but its visibility is still set.
// SetItemIndex may get −1 for a name not in the list; SetText still shows the cell's text.
void TDLG_Device_List::PlaceProcedureBox(bool show) {
    vcl::TStringGrid& g = *fSG_DeviceListe;
    vcl::TComboBox& box = *fCB_TestProcedureListe;
    const int col = g.Col() + kProcedureColumn;
    if (col < g.ColCount()) {
        const vcl::TRect r = g.CellRect(col, g.Row());
        box.SetBounds(g.Left() + r.Left + g.GridLineWidth + 1, g.Top() + 2 + r.Top + g.GridLineWidth,
                      r.Right - r.Left + 1, r.Bottom - r.Top + 1);
        box.SetText(u"");
        const std::u16string& text = g.Cells(col, g.Row());
        if (!text.empty()) {
            box.SetItemIndex(box.Items.IndexOf(text));
            box.SetText(text);
        }
    }
    box.SetVisible(show);
}

// The inventory number only gates the result: it must belong to a device in the current (possibly
// filtered) list. Which procedure is returned depends only on the name, and the first one in list
// order wins.
const CTestProcedure* TDLG_Device_List::procedureFor(const std::u16string& name,
                                                     const std::u16string& inventoryNumber) const {
    if (std::none_of(mDevices.begin(), mDevices.end(),
                     [&](const CDevice& d) { return d.Geraete_ID == inventoryNumber; }))
        return nullptr;
    auto p = std::find_if(mProcedures.begin(), mProcedures.end(),
                          [&](const CTestProcedure& t) { return t.Pruefung_Name == name; });
    return p == mProcedures.end() ? nullptr : &*p;
}

int64_t TDLG_Device_List::GetTestProcedureNumber(const std::u16string& name,
                                                 const std::u16string& inventoryNumber) const {
    const CTestProcedure* p = procedureFor(name, inventoryNumber);
    return p ? p->Pruefung_ID : -1;
}

int64_t TDLG_Device_List::GetTestProcedureCode(const std::u16string& name,
                                               const std::u16string& inventoryNumber) const {
    const CTestProcedure* p = procedureFor(name, inventoryNumber);
    return p ? p->Pruefung_Ablauf : 0;
}

TVRX::AwCDevice* TDLG_Device_List::LoadDeviceRecord(const std::u16string& inventoryNumber, int64_t hostCustomerId) {
    return LoadHostDevice(*mDatabase, inventoryNumber, hostCustomerId);
}

// For each grid row, every device with the row's number and kind takes the cell's name. It then
// gets that name's number and code and the letter derived from the number, and PropagateToHistory
// carries the change on. A name that no procedure has gives number −1, code 0 and the fixed
// letter. Work grows as rows times devices.
void TDLG_Device_List::ApplyGrid() {
    vcl::TStringGrid& g = *fSG_DeviceListe;
    const int c = g.Col();
    if (c + kProcedureColumn >= g.ColCount()) return;
    for (int row = 1; row < g.RowCount(); ++row) {
        vcl::Screen()->SetCursor(vcl::crHourGlass);
        const std::u16string& number = g.Cells(c + kNumberColumn, row);
        const std::u16string& kind = g.Cells(c + kKindColumn, row);
        const std::u16string name = g.Cells(c + kProcedureColumn, row);
        for (size_t i = 0; i < mDevices.size(); ++i) {
            CDevice& d = mDevices[i];
            if (d.Geraete_ID != number || d.Geraete_Bezeichnung != kind) continue;
            d.Geraete_Pruefablauf_Index = GetTestProcedureNumber(name, number);
            d.Geraete_Pruefablauf = GetTestProcedureCode(name, number);
            d.Geraete_Pruefablauf_Name = name;
            d.mKeyLetter = KeyLetter(d.Geraete_Pruefablauf_Index);
            PropagateToHistory(i);
        }
        vcl::Screen()->SetCursor(vcl::crDefault);
    }
}

// Copies the four procedure fields of mDevices[index] into every matching device of every history
// list. at() throws std::out_of_range for an index past the list.
void TDLG_Device_List::PropagateToHistory(size_t index) {
    const CDevice& source = mDevices.at(index);
    for (CDeviceList& list : mHistory)
        for (CDevice& d : list)
            if (SameDevice(d, source)) {
                d.Geraete_Pruefablauf_Index = source.Geraete_Pruefablauf_Index;
                d.Geraete_Pruefablauf = source.Geraete_Pruefablauf;
                d.Geraete_Pruefablauf_Name = source.Geraete_Pruefablauf_Name;
                d.mKeyLetter = source.mKeyLetter;
            }
}

// The item index is set again after placing the box. A multi-row selection hides the box, leaving
// the pick button for assigning to several rows.
void TDLG_Device_List::fSG_DeviceListeClick(vcl::TObject*) {
    PlaceProcedureBox(true);
    vcl::TStringGrid& g = *fSG_DeviceListe;
    const int col = g.Col() + kProcedureColumn;
    if (col < g.ColCount())
        fCB_TestProcedureListe->SetItemIndex(fCB_TestProcedureListe->Items.IndexOf(g.Cells(col, g.Row())));
    if (g.Selection().Bottom > g.Selection().Top) fCB_TestProcedureListe->SetVisible(false);
}

// Ignores a change with no selected item. Otherwise it writes the chosen name into the current
// row's cell, and ApplyGrid then reapplies every row, not only this one.
void TDLG_Device_List::fCB_TestProcedureListeChange(vcl::TObject*) {
    vcl::TStringGrid& g = *fSG_DeviceListe;
    vcl::TComboBox& box = *fCB_TestProcedureListe;
    const int col = g.Col() + kProcedureColumn;
    if (box.ItemIndex() < 0 || col >= g.ColCount()) return;
    g.SetCells(col, g.Row(), box.Items[box.ItemIndex()]);
    ApplyGrid();
}

// FilterDevices gets an empty procedure list. The current list is pushed onto mHistory and the
// filtered one replaces it, so each filter adds one level.
void TDLG_Device_List::fBtn_FilterClick(vcl::TObject*) {
    // A protection class that is no integer is shown by the filter's entry;
    // the list stays as it is.
    std::optional<CDeviceList> filtered = FilterDevices(mDevices, CTestProcedureList{});
    if (!filtered) return;
    fBtn_Cancelfilter->SetEnabled(true);
    mHistory.push_back(std::move(mDevices));
    mDevices = std::move(*filtered);
    FillGrid(mDevices);
}

// Removes one filter level. Assignments made under the filter already reached this list through
// PropagateToHistory.
void TDLG_Device_List::fBtn_CancelfilterClick(vcl::TObject*) {
    if (mHistory.empty()) return;
    mDevices = std::move(mHistory.back());
    mHistory.pop_back();
    if (mHistory.empty()) fBtn_Cancelfilter->SetEnabled(false);
    FillGrid(mDevices);
}

// Writes the picked name into the procedure cell of every selected row from Top to Bottom,
// skipping header row 0. ApplyGrid then carries the cells into the devices.
void TDLG_Device_List::fBtn_TestProcedureClick(vcl::TObject*) {
    const std::optional<std::u16string> picked = PickTestProcedureName(mProcedures);
    if (!picked) return;
    const std::u16string& name = *picked;
    vcl::TStringGrid& g = *fSG_DeviceListe;
    const int col = g.Col() + kProcedureColumn;
    if (col < g.ColCount())
        for (int row = g.Selection().Top; row <= g.Selection().Bottom; ++row)
            if (row >= 1) g.SetCells(col, row, name);
    fCB_TestProcedureListe->SetText(name);
    ApplyGrid();
    g.Refresh();
}

void TDLG_Device_List::fBtn_NewTestClick(vcl::TObject*) {
    // Also the answer of a cancel (an empty name) is kept; the list of
    // the drop-down leaves empty names out.
    mProcedures.push_back(ComposeNewTestProcedure());
    FillProcedureList();
}

void TDLG_Device_List::fBtn_HelpClick(vcl::TObject*) {
    if (vcl::Application()) vcl::Application()->HelpContext(HelpContext);
}

// A device without a host record, or with record id 0, is skipped. Number, code and letter are
// worked out again from the stored name against the current list just before the save. Each device
// commits on its own; a failure rolls back only its own transaction and rethrows.
void TDLG_Device_List::storeOne(CDevice& device) {
    TVRX::AwCDevice* record = LoadDeviceRecord(device.Geraete_ID, device.mHostCustomerId);
    if (!record || record->GetDEV_ID() == 0) return;
    mDatabase->StartTransaction();
    try {
        device.Geraete_Pruefablauf_Index = GetTestProcedureNumber(device.Geraete_Pruefablauf_Name, device.Geraete_ID);
        device.Geraete_Pruefablauf = GetTestProcedureCode(device.Geraete_Pruefablauf_Name, device.Geraete_ID);
        device.mKeyLetter = KeyLetter(device.Geraete_Pruefablauf_Index);
        StoreAssignment(*record, device);
        mDatabase->Commit();
    } catch (...) {
        // The device's own transaction ends here; those before stay stored.
        mDatabase->Rollback();
        throw;
    }
}

// Under an active filter the user confirms first; after Yes only the filtered list is stored. The
// first device without a procedure name stops the loop with a warning, and the devices before it
// are already committed. An exception restores the cursor and leaves the form open; only a full
// pass closes it with mrOk.
void TDLG_Device_List::fBtn_startexportClick(vcl::TObject*) {
    using namespace vcl;
    if (fBtn_Cancelfilter->Enabled() && MessageDlg(getText(276), TMsgDlgType::mtConfirmation, mbYes | mbNo, 0) == mrNo)
        return;
    for (CDevice& device : mDevices) {
        Screen()->SetCursor(crHourGlass);
        if (device.Geraete_Pruefablauf_Name.empty()) {
            MessageDlg(getText(277), TMsgDlgType::mtWarning, mbOK, 0);
            Screen()->SetCursor(crDefault);
            return;
        }
        try {
            storeOne(device);
        } catch (...) {
            Screen()->SetCursor(crDefault);
            throw;
        }
    }
    SetModalResult(mrOk);
    Screen()->SetCursor(crDefault);
}

}  // namespace QX_Quavistar480_RCD_OXL
