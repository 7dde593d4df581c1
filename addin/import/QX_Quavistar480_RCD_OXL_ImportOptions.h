// The import options: the host task kind under which the due dates of the
// imported test reports are recorded, or none (the standard test, -2).
#pragma once

#include <cstdint>
#include <vector>

#include "import/QX_Quavistar480_RCD_OXL_ImportEnvironment.h"
#include "ui/vcl.h"

namespace QX_Quavistar480_RCD_OXL {

class TDLG_Import_Options : public vcl::TForm {
    VCL_CLASS(TDLG_Import_Options, vcl::TForm, "TDLG_Import_Options")
public:
    // The id of "*Standard*" and the answer for no task kind.
    static constexpr int64_t kStandardTaskKind = -2;

    TDLG_Import_Options(vcl::TComponent* owner, AImportEnvironment& environment);
    // The form creators' constructor: the environment of the open
    // CImportEnvironmentScope.
    explicit TDLG_Import_Options(vcl::TComponent* owner);
    ~TDLG_Import_Options() override;

    // Fills the window, shows it and stores the choice in the place when the
    // user confirms; true when confirmed.
    bool loadTaskKinds(int64_t& place);
    int64_t getSelectedTaskKind() const { return mSelectedTaskKind; }

    void fCB_NotUseTaskKindClick(vcl::TObject* sender);
    void fBtn_OKClick(vcl::TObject* sender);
    void fBtn_HelpClick(vcl::TObject* sender);

    vcl::TCheckBox* fCB_NotUseTaskKind;
    vcl::TComboBox* fCB_TaskKind;
    vcl::TPanel* Panel2;
    vcl::TButton* fBtn_OK;
    vcl::TButton* BitBtn1;
    vcl::TButton* fBtn_Help;

private:
    AImportEnvironment& mEnvironment;
    int64_t mSelectedTaskKind = -1;
    std::vector<int64_t> mTaskKindIds;
    int64_t mStandardTaskKind = -1;
};

// The unit's form pointer, bound to its static add-in form creator, which
// registers the form class with the host; nothing opens the window through it.
extern TDLG_Import_Options* DLG_Import_Options;

}  // namespace QX_Quavistar480_RCD_OXL
