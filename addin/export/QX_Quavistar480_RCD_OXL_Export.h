// The export form: never shown, it holds the two file dialogs and the
// settings of one export, reads the tester's fixed test procedures and runs
// the writing of the tester file (customers, manufacturers, departments,
// devices with the user's own procedures) after the user chose the file.
#pragma once

#include <memory>
#include <string>

#include "QX_IniFile.h"
#include "QX_Quavistar480_RCD_OXL_ProgressBar.h"
#include "export/QX_Quavistar480_RCD_OXL_TestProcedure.h"
#include "export/QX_Quavistar480_RCD_OXL_TesterDbWriter.h"
#include "ui/dialogs.h"
#include "ui/forms.h"

namespace QX_Quavistar480_RCD_OXL {

class TDLG_Export : public vcl::TForm {
    VCL_CLASS(TDLG_Export, vcl::TForm, "TDLG_Export")
public:
    explicit TDLG_Export(vcl::TComponent* owner);
    ~TDLG_Export() override;

    // Lets the user choose the file, then writes everything in one
    // transaction. True when the data were written and committed; false when
    // the user gave up choosing a file or cancelled in the progress window.
    // A database failure about a missing column leaves as "the field was not
    // found", other database failures and plain failures ("incompatible")
    // with their own message.
    bool exportData(CDeviceList devices, CCustomerList customers, TDLG_PROGRESSBAR** progress,
                    CTestProcedureList procedures, CManufacturerMap manufacturers, CDepartmentList departments);
    // The save dialog in new-database mode, the open dialog otherwise.
    bool chooseFile();
    // The fixed procedures of the add-in's data folder (see the export unit).
    CTestProcedureList& readFixedTestProcedures(CTestProcedureList& procedures);

    vcl::TSaveDialog* fSaveDlg_Database;
    vcl::TOpenDialog* fOpenDialog_Database;

    // The lists of the run in progress.
    CCustomerList mCustomers;
    CDeviceList mDevices;
    CDepartmentList mDepartments;
    CManufacturerMap mManufacturers;
    CTestProcedureList mProcedures;

    // The file of the last exportData: the name after the ".DB" rule (empty
    // when no file was chosen), whether that rule changed the name the user
    // gave, and what the writing did (set when it committed).
    const std::u16string& ChosenFile() const { return mChosenFile; }
    bool NameChanged() const { return mNameChanged; }
    const CWriteOutcome& Written() const { return mWritten; }

private:
    bool runExport(TDLG_PROGRESSBAR** progress, TDLG_PROGRESSBAR*& taken);

    std::unique_ptr<CIniFile> mIni;
    bool mNewDatabase = true;
    std::u16string mChosenFile;
    bool mNameChanged = false;
    CWriteOutcome mWritten;
};

// The form pointer of the export unit's form creator.
extern TDLG_Export* DLG_Export;

}  // namespace QX_Quavistar480_RCD_OXL
