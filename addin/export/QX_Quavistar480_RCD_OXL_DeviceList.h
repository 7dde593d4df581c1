// The older device list of the export: a string grid of devices whose
// procedure column the user fills from a drop-down list laid over the cell,
// from the filter dialog's pick mode or with newly composed procedures; a
// filter with a history of earlier lists (assignments made under a filter
// reach the lists of the history, so removing the filter keeps them); and a
// Start button that stores each device's assignment in its host device
// record, one host transaction per device.
//
// Nothing in the add-in opens it and nothing hands it a device list: its
// form creator registers the class with the host at load, and a form that is
// opened starts with empty lists.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "export/QX_Quavistar480_RCD_OXL_TestProcedure.h"
#include "testerfile/QX_Quavistar480_RCD_OXL_TesterRecords.h"
#include "ui/stringgrid.h"
#include "ui/vcl.h"

namespace TVRX {
class AwCDatabase;
class AwCDevice;
}  // namespace TVRX

namespace QX_Quavistar480_RCD_OXL {

class TDLG_Device_List : public vcl::TForm {
    VCL_CLASS(TDLG_Device_List, vcl::TForm, "TDLG_Device_List")
public:
    explicit TDLG_Device_List(vcl::TComponent* owner);
    ~TDLG_Device_List() override;

    void FillGrid(const CDeviceList& devices);
    void FillProcedureList();
    void PlaceProcedureBox(bool show);
    // The number of the first procedure with this name, provided the current
    // list holds a device with this inventory number; -1 otherwise.
    int64_t GetTestProcedureNumber(const std::u16string& name, const std::u16string& inventoryNumber) const;
    // The code of that procedure under the same proviso; 0 otherwise.
    int64_t GetTestProcedureCode(const std::u16string& name, const std::u16string& inventoryNumber) const;
    TVRX::AwCDevice* LoadDeviceRecord(const std::u16string& inventoryNumber, int64_t hostCustomerId);
    void ApplyGrid();
    void PropagateToHistory(size_t index);

    void fSG_DeviceListeClick(vcl::TObject* sender);
    void fCB_TestProcedureListeChange(vcl::TObject* sender);
    void TestInfo(vcl::TObject*) {}
    void fBtn_FilterClick(vcl::TObject* sender);
    void fBtn_CancelfilterClick(vcl::TObject* sender);
    void fBtn_TestProcedureClick(vcl::TObject* sender);
    void fBtn_NewTestClick(vcl::TObject* sender);
    void fBtn_startexportClick(vcl::TObject* sender);
    void fBtn_HelpClick(vcl::TObject* sender);

    // The lists (tests and a caller that hands the form its devices).
    CTestProcedureList& Procedures() { return mProcedures; }
    CDeviceList& Devices() { return mDevices; }
    const std::deque<CDeviceList>& History() const { return mHistory; }

    vcl::TPanel *fPnl_Top, *fPnl_Bottom;
    vcl::TLabel* fLbl_Complement;
    vcl::TStringGrid* fSG_DeviceListe;
    vcl::TComboBox* fCB_TestProcedureListe;
    vcl::TButton *fBtn_Filter, *fBtn_Cancelfilter, *fBtn_TestProcedure, *fBtn_NewTest, *fBtn_startexport, *fBtn_Cancel,
        *fBtn_Help;

private:
    const CTestProcedure* procedureFor(const std::u16string& name, const std::u16string& inventoryNumber) const;
    void storeOne(CDevice& device);

    CTestProcedureList mProcedures;
    CDeviceList mDevices;
    std::deque<CDeviceList> mHistory;
    std::unique_ptr<TVRX::AwCDatabase> mDatabase;
};

// The form pointer of the add-in's form creator; nothing opens the form.
extern TDLG_Device_List* DLG_Device_List;

}  // namespace QX_Quavistar480_RCD_OXL
