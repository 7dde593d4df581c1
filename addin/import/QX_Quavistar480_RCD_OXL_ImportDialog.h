// The import dialog: the user chooses the tester's database file and presses
// Start; the dialog makes a working copy, reads the file, shows the import
// options, runs the importer's host import in one host transaction, commits or
// rolls back, and reports everything in a coloured log. The importer's steps
// use the same log, progress bar and abort test; the test-report import also
// uses the window as a small prompt for the tester's name.
#pragma once

#include <cstdint>
#include <string>

#include "import/QX_Quavistar480_RCD_OXL_ImportEnvironment.h"
#include "CTL_Edit.h"
#include "import/QX_Quavistar480_RCD_OXL_TesterDbReader.h"
#include "ui/vcl.h"

namespace QX_Quavistar480_RCD_OXL {

// The name of the working copy in the temporary folder.
inline constexpr const char* kWorkingCopyName = "QX_Quavistar480_RCD_OXL_DB.DB";

// Shown, followed by the path, when Start is pressed on a name that is a
// folder, a pipe, a device or a socket.
inline constexpr const char16_t* kNoRegularFileText =
    u"Die gewählte Datei ist keine gewöhnliche Datei (sondern ein Ordner, eine Pipe, ein Gerät oder ein "
    u"Socket) und kann nicht importiert werden:\n";

class TDLG_Import : public vcl::TForm, public CImportDialogServices {
    VCL_CLASS(TDLG_Import, vcl::TForm, "TDLG_Import")
public:
    TDLG_Import(vcl::TComponent* owner, AImportEnvironment& environment);
    // The form creators' constructor: the environment of the open
    // CImportEnvironmentScope.
    explicit TDLG_Import(vcl::TComponent* owner);
    ~TDLG_Import() override;

    // Keeps the importer and shows the dialog modally; returns when it closes.
    void runDialog(AImportRun& importer);

    // Services of the run (the reading and the importer's steps).
    void writeLog(const std::u16string& text, ELogColour colour) override;
    void stepProgress(int count) override;
    bool checkAbort() override;
    void setProgressMax(int maximum) override;
    void processMessages() override;
    void setWaitCursor(bool wait) override;
    std::u16string getText(int number) override { return mEnvironment.getText(number); }
    void setRunEnded() override;

    // The tester-name prompt: true when the user confirmed; mForAll and
    // mPromptTesterName then hold the answers.
    bool askTesterName(const std::u16string& a, int mode, const std::u16string& b);

    // Event handlers.
    void fBitBtn_ImportStartClick(vcl::TObject* sender);
    void fBitBtn_AbortClick(vcl::TObject* sender);
    void fBitBtn_HelpClick(vcl::TObject* sender);
    void fBtn_OpenFileClick(vcl::TObject* sender);
    void fEdit_ImportFileChange(vcl::TObject* sender);
    void fCB_AllchangeClick(vcl::TObject* sender);
    void fBtn_OK_Click(vcl::TObject* sender);
    void fBtn_OKClick(vcl::TObject* sender) { fBtn_OK_Click(sender); }
    void FormClose(vcl::TObject* sender, vcl::TCloseAction& action);

    CImportRunState& state() { return mState; }
    CTesterDbReader& reader() { return mReader; }

    // Controls.
    vcl::TImage* fImg_TestDev;
    vcl::TMemo* fMemo_Message;
    vcl::TLabel* fLbl_Import;
    TCTL_Edit* fEdit_ImportFile;  // takes a file dropped on it
    vcl::TButton* fBtn_OpenFile;
    vcl::TOpenDialog* fOpenFile;
    vcl::TGroupBox* fGroupBox;
    vcl::TLabel* fLbl;
    vcl::TProgressBar* fProgressBar;
    vcl::TLabel* flbl_Between_Edition;
    vcl::TRichEdit* fRichEdit;
    vcl::TCheckBox* fCheckB_AutoClose;
    vcl::TLabel* fLbl_Version;
    vcl::TBitBtn* fBitBtn_Start;
    vcl::TBitBtn* fBitBtn_Abort;
    vcl::TBitBtn* fBitBtn_Help;
    vcl::TLabel* fLbl_Msl;
    vcl::TCheckBox* fCB_Allchange;
    vcl::TLabel* fLbl_TestPerson;
    vcl::TEdit* fEdit_TestPersonName;
    vcl::TButton* fBtn_OK;
    vcl::TButton* fBtn_Cancel;
    // Further open-file dialogs that no operation uses.
    vcl::TOpenDialog* fOpenDialog_Database;
    vcl::TOpenDialog* fOpenDialog;

    bool mForAll = false;
    std::u16string mPromptTesterName;
    int32_t mPromptMode = 0;

private:
    void initControls();
    void runImport();
    void makeWorkingCopy(const std::u16string& path);
    void importIntoHost();
    void finishRun();
    void showModalChecked();
    void showImportControls(bool importControls);
    vcl::TModalResult showPrompt();
    std::u16string trimmedPath() const;
    void setSystemMenu(bool on);

    AImportEnvironment& mEnvironment;
    CImportRunState mState;
    CTesterDbReader mReader;
    AImportRun* mImporter = nullptr;
    bool mRunStarted = false;

public:
    // Data-access parts of the form on the reader's connection that no
    // operation uses (none is ever opened): a free query, a data source
    // (which shows no data set in a form without data-aware controls) and a
    // query of the results table.
    CTesterDbDataSet UniQuery;
    CTesterDbDataSet* UniDataSource = nullptr;
    CTesterDbDataSet fUniQuery_Create;
};

// The unit's form pointer; the unit's static standard creator (gDLG_Import,
// made by the unit's initialiser) records the class in the library's class
// registry. The importer makes its dialogs through a scoped form pointer of
// its own, never through these.
extern TDLG_Import* DLG_Import;

}  // namespace QX_Quavistar480_RCD_OXL
