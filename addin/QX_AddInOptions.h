// The add-in's options dialog: an import page and an export page of check
// boxes and one radio group, each bound to a key of section SPECIFIC of the
// add-in's settings.
#pragma once

#include <memory>

#include "QX_IniFile.h"
#include "ui/vcl.h"

namespace QX_Quavistar480_RCD_OXL {

class TDLG_AddIn_Options : public vcl::TForm {
    VCL_CLASS(TDLG_AddIn_Options, vcl::TForm, "TDLG_AddIn_Options")
public:
    explicit TDLG_AddIn_Options(vcl::TComponent* owner);
    ~TDLG_AddIn_Options() override;

    // Loads the settings, shows the form; on OK stores the settings and
    // answers whether they were saved.
    bool Execute();
    void LoadSettings();
    // Stores the controls into the settings and saves the file; false when
    // the file could not be written.
    bool StoreSettings();

    void fRG_DB_OptionClick(vcl::TObject* sender);
    void fBtn_HelpClick(vcl::TObject* sender);

    CIniFile& Settings() { return *settings_; }

    vcl::TPageControl* fPageControl;
    vcl::TTabSheet* fTabSheet_Import;
    vcl::TCheckBox* fCB_UpdateDevData;
    vcl::TCheckBox* fChkBox_AllMeasureValues;
    vcl::TCheckBox* fCB_NextDate;
    vcl::TCheckBox* fCB_DepartmentImport;
    vcl::TCheckBox* fCheckBoxDeviceKindDscr;
    vcl::TTabSheet* fTabSheet_Export;
    vcl::TRadioGroup* fRG_DB_Option;
    vcl::TLabel* fLbl_Warning;
    vcl::TCheckBox* fCB_LocAsDepartment;
    vcl::TCheckBox* fChkBox_CreateTest;
    vcl::TPanel* fPnl_Bottom;
    vcl::TBitBtn* fBtn_OK;
    vcl::TBitBtn* fBtn_Cancel;
    vcl::TBitBtn* fBtn_Help;

private:
    std::unique_ptr<CIniFile> settings_;
};

// The form pointer of the standard form creator; nothing opens the dialog
// through it.
extern TDLG_AddIn_Options* DLG_AddIn_Options;

}  // namespace QX_Quavistar480_RCD_OXL
