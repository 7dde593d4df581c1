// The filter dialog of the export's device lists, in one of two modes:
// - filter mode: the user ticks one criterion (designation, inventory
//   number, procedure name or protection class) and gives a value; the
//   dialog answers the devices of the given list whose field equals it;
// - pick mode: the user chooses a procedure name from the known procedures
//   or types one; a double click on the name shows that procedure read-only
//   in the composer.
// Values and names are compared as whole texts (case-sensitive, untrimmed);
// they never become part of a query or filter expression, so an apostrophe
// or any other character in them is just text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "export/QX_Quavistar480_RCD_OXL_TestProcedure.h"
#include "testerfile/QX_Quavistar480_RCD_OXL_TesterRecords.h"
#include "ui/vcl.h"

namespace QX_Quavistar480_RCD_OXL {

class TDLG_Filter : public vcl::TForm {
    VCL_CLASS(TDLG_Filter, vcl::TForm, "TDLG_Filter")
public:
    explicit TDLG_Filter(vcl::TComponent* owner);

    // Shows the dialog in filter mode (true) or pick mode over a copy of the
    // procedures; true when it produced a result, which the getters below
    // then hold. A protection-class value that is no integer fails with
    // vcl::EConvertError and leaves the result as it was.
    bool Execute(const CDeviceList& devices, const CTestProcedureList& procedures, bool filterMode);
    CDeviceList& GetFilteredDevices() { return mDevices; }
    std::u16string GetTestProcedureName() const { return mTestProcedureName; }
    // The code of the first of the dialog's procedures with exactly this
    // name; 0 when there is none.
    int64_t GetTestProcedureCode(const std::u16string& name) const;

    void fCB_Kind_FilterClick(vcl::TObject* sender);
    void fCB_InventarNo_FilterClick(vcl::TObject* sender);
    void fCB_TestProcedure_FilterClick(vcl::TObject* sender);
    void fCB_SKClick(vcl::TObject* sender);
    void fCB_TestProcedureDbClick(vcl::TObject* sender);
    void fBtn_Help_Click(vcl::TObject* sender);

    vcl::TGroupBox* fGB_Filter;
    vcl::TCheckBox* fCB_Kind_Filter;
    vcl::TEdit* fEdit_Kind;
    vcl::TCheckBox* fCB_InventarNo_Filter;
    vcl::TEdit* fEdit_InventaryNo;
    vcl::TCheckBox* fCB_TestProcedure_Filter;
    vcl::TEdit* fEdit_TestProcedure;
    vcl::TCheckBox* fCB_SK;
    vcl::TEdit* fE_SK;
    vcl::TLabel* fLbl_TestProcedure;
    vcl::TComboBox* fCB_TestProcedure;
    vcl::TButton* fBtn_Ok;
    vcl::TButton* fBtn_Cancel;
    vcl::TButton* fBtn_Help;

private:
    // A criterion's check box was clicked: ticked, it alone stays usable
    // with its edit; cleared, every check box is usable and no edit.
    void CriterionClicked(vcl::TCheckBox* box, vcl::TEdit* edit);

    CDeviceList mDevices;
    std::u16string mTestProcedureName;
    CTestProcedureList mProcedures;
};

// The form pointer of the add-in's form creator; nothing opens the dialog
// through it.
extern TDLG_Filter* DLG_Filter;

// Entries for the device lists. Each creates the dialog for this one use.
// Pick mode: the chosen or typed name (untrimmed, possibly empty), or
// nothing when the user cancelled. A typed name that no procedure has is
// refused with a warning (nothing then): assigned, it would give its devices
// no procedure number and code 0, and the tester file a device that refers
// to no procedure.
std::optional<std::u16string> PickTestProcedureName(const CTestProcedureList& procedures);
// Filter mode: the matching devices in list order (possibly none), or
// nothing when the user cancelled, ticked no criterion, gave no designation
// (after the warning) or gave a protection class that is no integer (after
// the conversion error has been shown).
std::optional<CDeviceList> FilterDevices(const CDeviceList& devices, const CTestProcedureList& procedures);

}  // namespace QX_Quavistar480_RCD_OXL
