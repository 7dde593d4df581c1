// The device list of the export: when "Create Test" is set, the export run
// shows the gathered devices here before anything is written. The user
// assigns test procedures to them (picked from the known ones or composed
// anew) in a table view with a procedure column, and starts the export.
//
// What it promises:
// - The host is changed only by Start export, which stores every device's
//   assignment in its host device record in one host transaction. Any
//   failure inside it (a device without procedure, a host call, a refused
//   save) rolls the whole transaction back, so every host device record
//   stays as it was; the dialog stays open. A device without procedure
//   shows add-in text 277; any other failure goes on with its own message
//   (the host's reason), which the application shows.
// - The devices handed back carry the procedure's name, number, code and
//   key letter, so that the tester writer writes the row of a composed
//   procedure ("V") and keeps the tester's own numbers of fixed ones ("F").
//   A device that the user leaves alone keeps the procedure stored with it
//   (name, number, code and letter) unchanged, also when its name is not
//   among the list's procedures.
// - An assignment to the selected or the visible rows takes their records
//   first and changes them inside one update of the view, so that re-sorting
//   and re-filtering cannot skip or repeat a row; the device of a row comes
//   from its index cell, so the work is linear in the rows.
// - Procedure numbers are 64-bit. A composed procedure gets the number
//   10000 + N + 2 (N procedures known before), or the next free number
//   above it when a known procedure holds that number already.
// - Cancel stores nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "export/QX_Quavistar480_RCD_OXL_TestProcedure.h"
#include "testerfile/QX_Quavistar480_RCD_OXL_TesterRecords.h"
#include "ui/tableview.h"
#include "ui/vcl.h"

namespace TVRX {
class AwCDatabase;
class AwCDevice;
}  // namespace TVRX

namespace QX_Quavistar480_RCD_OXL {

// The key letter of a procedure number as this device list stores it: "F"
// for the tester's fixed procedures (1 to 9999), "V" for everything else
// (the user's own from 10000 on, and 0 or -1 when no procedure has the name).
std::u16string DeviceListKeyLetter(int64_t number);

// The host device record (class 10) of this host customer id and inventory
// number, or null.
TVRX::AwCDevice* LoadHostDevice(TVRX::AwCDatabase& database, const std::u16string& inventoryNumber,
                                int64_t hostCustomerId);
// Writes the device's assignment (procedure name, number, code and key
// letter) into the record's three text fields and saves it. A save that the
// host refuses throws vcl::Exception with the host's reason.
void StoreAssignment(TVRX::AwCDevice& record, const CDevice& device);

class TDLG_Device_List2 : public vcl::TForm {
    VCL_CLASS(TDLG_Device_List2, vcl::TForm, "TDLG_Device_List2")
public:
    explicit TDLG_Device_List2(vcl::TComponent* owner);
    ~TDLG_Device_List2() override;

    // Fills the grid from copies of the lists and shows the dialog; true
    // when it closed with OK (after Start export stored the assignments).
    bool Execute(const CDeviceList& devices, const CTestProcedureList& procedures);

    // The dialog's lists: the devices with the assignments made here, the
    // procedures extended by the composed ones.
    const CDeviceList& Devices() const { return mDevices; }
    // The devices with the assignments, moved out: the run takes them back
    // without a copy (the dialog's list is empty afterwards).
    CDeviceList TakeDevices() { return std::move(mDevices); }
    const CTestProcedureList& Procedures() const { return mProcedures; }

    // The host device record of this inventory number and host customer id, or null.
    TVRX::AwCDevice* LoadDeviceRecord(const std::u16string& inventoryNumber, int64_t hostCustomerId);
    // The number of the first procedure with this name whose code a device
    // with this inventory number currently carries; -1 when there is none.
    int64_t GetTestProcedureNumber(const std::u16string& name, const std::u16string& inventoryNumber);
    // The code of the first procedure with this name, provided that a device
    // has this inventory number; 0 otherwise.
    int64_t GetTestProcedureCode(const std::u16string& name, const std::u16string& inventoryNumber);

    void fBtn_TestProcedureClick(vcl::TObject* sender);
    void fBtn_NewTestClick(vcl::TObject* sender);
    void fBtn_startexportClick(vcl::TObject* sender);
    void fBtn_HelpClick(vcl::TObject* sender);
    void TableViewTestProcedurePropertiesEditValueChanged(vcl::TObject* sender);
    void TableViewCellDblClick(vcl::TTableView* sender, int row, vcl::TTableViewColumn* column, bool& handled);
    void TableViewDataControllerFilterChanged(vcl::TObject* sender);

    vcl::TLabel* fLabel;
    vcl::TPanel *Panel1, *pnlMaskInfo, *Panel2;
    vcl::TGrid* Grid;
    vcl::TGridLevel* GridLevel1;
    vcl::TTableView* TableView;
    vcl::TTableViewColumn *TableView_Index, *TableViewDev_No, *TableViewDev_Kind, *TableViewDev_EquiClass,
        *TableViewTestProcedure;
    vcl::TButton *fBtn_TestProcedure, *fBtn_NewTest, *fBtn_startexport, *fBtn_Cancel, *fBtn_Help;
    vcl::TStyleRepository* cxStyleRepository;
    vcl::TGridStyle* cxStyle;
    vcl::TLocalizer* cxLocalizer;
    vcl::TGridPopupMenu* cxGridPopupMenu;

private:
    // The device a record stands for (its index cell minus 1), -1 for none.
    int deviceOfRecord(int record) const;
    // Sets a device's procedure: name, then code and number as the lookups
    // give them, and the key letter of that number.
    void assign(size_t device, const std::u16string& name);
    // Gives these rows (places in the view) and their devices the procedure.
    void assignRows(const std::vector<int>& rows, const std::u16string& name);
    // Stores every device's assignment; throws on a failure of the host.
    void storeAssignments();
    void indexProcedures();
    int64_t nextComposedNumber() const;

    CDeviceList mDevices;
    CTestProcedureList mProcedures;
    std::unique_ptr<TVRX::AwCDatabase> mDatabase;
    // Procedure positions by name, in list order; device positions by inventory number.
    std::unordered_map<std::u16string, std::vector<size_t>> mProceduresByName;
    std::unordered_map<std::u16string, std::vector<size_t>> mDevicesByNumber;
};

// The form pointer of the add-in's form creator; the export run creates
// its own dialog for each use.
extern TDLG_Device_List2* DLG_Device_List2;

}  // namespace QX_Quavistar480_RCD_OXL
