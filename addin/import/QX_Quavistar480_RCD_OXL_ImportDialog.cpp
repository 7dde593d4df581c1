/*
 * Builds and drives the import window: the user picks a tester database file, Start copies it into
 * the temporary folder, the reader loads the copy, an options form picks the task kind, and the
 * importer writes the records into the host inside one transaction. During a run the dialog also
 * serves as the run's log, progress bar, abort test and text source, and the shared
 * CImportRunState carries the abort, error, red-line and row counts between the reader, the
 * importer and the button handlers. Failures that leave the Start handler or the modal loop pass
 * through ConvertEscapingFailure. The same window, narrowed and with the import controls hidden,
 * also serves as a scripted tester-name prompt. The one-argument constructor needs an open
 * CImportEnvironmentScope.
 */
#include "import/QX_Quavistar480_RCD_OXL_ImportDialog.h"

#include "BTL_AFC_AAuto_FormCreator.h"

#include <memory>

#include "BTL_MakeControl.h"
#include "QX_UnitEntry.h"
#include "import/QX_Quavistar480_RCD_OXL_ImportOptions.h"
#include "schema/QX_Quavistar480_RCD_OXL_TesterDbSchema.h"
#include "text/utf.h"

namespace QX_Quavistar480_RCD_OXL {

namespace {

// Width of the import layout; at 561 the prompt controls, which are built at x=600 and beyond, lie
// outside the visible form.
constexpr int kImportWidth = 561;
// Width of the prompt layout; askTesterName moves the prompt controls to x 5..256 (the name edit
// ends at 73+183=256), so they fit within it.
constexpr int kPromptWidth = 267;

// Substring test that ConvertEscapingFailure uses to classify exception messages by their text.
bool Contains(const std::u16string& text, std::u16string_view part) {
    return text.find(part) != std::u16string::npos;
}

// Any colour other than Red or Green falls back to the normal window text colour.
vcl::TColor ColourOf(ELogColour colour) {
    switch (colour) {
        case ELogColour::Red: return vcl::clRed;
        case ELogColour::Green: return vcl::clGreen;
        default: return vcl::clWindowText;
    }
}

// True only for an existing regular file. An empty path returns false without touching the file
// system, and the error_code overload turns a missing or unreadable name into false instead of an
// exception.
bool FileExists(const std::u16string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(plat::ToUtf8(path)), ec);
}

// Something is there under the name, but no file that can be read as a
// database: a folder, a pipe, a device or a socket (reading a pipe would wait
// for a writer for ever).
bool IsNoRegularFile(const std::u16string& path) {
    // For a missing name the status is not_found, so exists() is false and so is the result. Only
    // a name that exists as something other than a regular file yields true.
    if (path.empty()) return false;
    std::error_code ec;
    const auto status = std::filesystem::status(std::filesystem::path(plat::ToUtf8(path)), ec);
    return std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}

// What leaves the Start handler and the modal loop: an empty result table
// ends silently, the provider texts and a missing column go on in the form the
// driver knows, everything else as a plain failure with its message.
void ConvertEscapingFailure() {
    // Must be called from inside a catch block: the bare throw below rethrows the exception
    // currently being handled, and without one the program terminates.
    std::u16string message;
    try {
        // Only C strings, vcl::Exception and std::exception are caught here; an exception of any
        // other type leaves this function unchanged.
        throw;
    } catch (const char* text) {
        message = plat::ToUtf16(text);
    } catch (const vcl::Exception& e) {
        message = e.Message();
    } catch (const std::exception& e) {
        message = plat::ToUtf16(e.what());
    }
    // Returning swallows the failure: the caller's catch block ends normally, so the click or the
    // modal loop finishes as if nothing had gone wrong.
    if (Contains(message, u"Result table is empty")) return;
    // The match is on a substring, so the provider's text may sit inside a longer message; it is
    // replaced by the fixed text of the header constant.
    if (Contains(message, u"sqlceoledb35.dll not found")) throw vcl::Exception(std::string_view(kProviderDllNotFound));
    if (Contains(message, u"sqlceoledb35.dll is not registered"))
        throw vcl::Exception(std::string_view(kProviderDllNotRegistered));
    // Both parts must appear. The result is thrown as an EDatabaseError, and runDialog then
    // rethrows it as an EDatabaseError again.
    if (Contains(message, u"Das Feld") && Contains(message, u"wurde nicht gefunden"))
        throw EDatabaseError(u"the field was not found");
    // Anything else, including a std::exception or a bare C string, leaves as a vcl::Exception
    // that carries the same message text.
    throw vcl::Exception(message);
}

}  // namespace

namespace {
// The environment of the innermost open CImportEnvironmentScope; null while no scope is open.
AImportEnvironment* gScopedEnvironment = nullptr;
}  // namespace

// Scopes nest: each one saves the pointer it replaces and its destructor restores it, so an inner
// scope (such as the one runImport opens around the options form) only shadows the outer one for
// its own lifetime.
CImportEnvironmentScope::CImportEnvironmentScope(AImportEnvironment& environment) : previous_(gScopedEnvironment) {
    gScopedEnvironment = &environment;
}

CImportEnvironmentScope::~CImportEnvironmentScope() { gScopedEnvironment = previous_; }

// Throws when no scope is open, so the one-argument constructor fails with a message instead of
// binding a reference through a null pointer.
AImportEnvironment& CImportEnvironmentScope::Current() {
    if (!gScopedEnvironment) throw vcl::Exception(u"an import dialog needs the environment of an import run");
    return *gScopedEnvironment;
}

TDLG_Import* DLG_Import = nullptr;
// The unit's statics: its names and its standard form creator.
constinit GFormUnit<TDLG_Import, BTL::GAuto_FormCreator<TDLG_Import>> gDLG_Import(&DLG_Import);

namespace {
void InitUnit() { gDLG_Import.Init(); }
void FreeUnit() { gDLG_Import.Free(); }
}  // namespace

QX_UNIT_ENTRIES(U_qx_quavistar480_rcd_oxl_import, &InitUnit, &FreeUnit)

TDLG_Import::TDLG_Import(vcl::TComponent* owner) : TDLG_Import(owner, CImportEnvironmentScope::Current()) {}

// Member order matters here: mReader is built from this form and mState, which is declared before
// it, and the two data sets take mReader's connection, so they must stay declared after mReader in
// the class.
TDLG_Import::TDLG_Import(vcl::TComponent* owner, AImportEnvironment& environment)
    : vcl::TForm(owner),
      mEnvironment(environment),
      mReader(*this, mState),
      UniQuery(mReader.connection(), ""),
      fUniQuery_Create(mReader.connection(), "select * from Ergebnisse") {
    SetName(u"DLG_Import");
    SetCaption(u"Datenimport");
    SetBorderStyle(vcl::TFormBorderStyle::bsSingle);
    BorderIcons = vcl::biSystemMenu;
    Position = vcl::TPosition::poScreenCenter;
    Color = vcl::clWindow;
    Font.Name = u"Tahoma";
    Font.Height = -11;  // 8 points
    ShowHint = true;
    // The client width of 896 holds both the import controls and the prompt controls placed at
    // x=600 and beyond; SetWidth(kImportWidth) further down narrows the visible part.
    SetClientSize(896, 642);

    fImg_TestDev = BTL::MakeControl<vcl::TImage>(this, this, u"fImg_TestDev", 8, 8, 120, 105);
    fImg_TestDev->Center = true;
    fImg_TestDev->Transparent = true;
    fImg_TestDev->SetEnabled(false);
    fMemo_Message = BTL::MakeControl<vcl::TMemo>(this, this, u"fMemo_Message", 136, 8, 409, 105);
    fMemo_Message->ReadOnly = true;
    fMemo_Message->BorderNone = true;
    fMemo_Message->Font.Name = u"Tahoma";
    fMemo_Message->Font.Height = -12;  // 9 points
    fMemo_Message->Font.Color = vcl::clBlack;
    fMemo_Message->Lines.Add(u"Wählen Sie die Sqlite Datenbank-Datei (DB-Datei) aus.");
    fMemo_Message->Lines.Add(u"                                        ---");
    fMemo_Message->Lines.Add(u"Diese Datenbank-Datei wird vom Prüfgerät erstellt. ");
    fLbl_Import = BTL::MakeControl<vcl::TLabel>(this, this, u"fLbl_Import", 8, 122, 120, 13);
    fLbl_Import->SetCaption(u"&Datei für den Import:");
    fEdit_ImportFile = BTL::MakeControl<TCTL_Edit>(this, this, u"fEdit_ImportFile", 8, 138, 505, 21);
    fEdit_ImportFile->SetDragAcceptFiles(true);
    // The change handler only ever enables Start and never disables it, which is why the Start
    // click checks the path again.
    fEdit_ImportFile->OnChange = [this](vcl::TObject* s) { fEdit_ImportFileChange(s); };
    fBtn_OpenFile = BTL::MakeControl<vcl::TButton>(this, this, u"fBtn_OpenFile", 519, 137, 26, 23);
    fBtn_OpenFile->SetCaption(u"...");
    fBtn_OpenFile->OnClick = [this](vcl::TObject* s) { fBtn_OpenFileClick(s); };
    fOpenFile = new vcl::TOpenDialog(this);
    fOpenFile->SetName(u"fOpenFile");
    fOpenFile->Filter = u"DB(Sqlite)|*.DB";
    fOpenDialog_Database = new vcl::TOpenDialog(this);
    fOpenDialog_Database->SetName(u"fOpenDialog_Database");
    fOpenDialog_Database->Filter = u"DB_Database|*.db";
    fOpenDialog = new vcl::TOpenDialog(this);
    fOpenDialog->SetName(u"fOpenDialog");
    fGroupBox = BTL::MakeControl<vcl::TGroupBox>(this, this, u"fGroupBox", 8, 168, 537, 400);
    fGroupBox->SetCaption(u" Import ");
    fLbl = BTL::MakeControl<vcl::TLabel>(this, fGroupBox, u"fLbl", 8, 18, 300, 13);
    fLbl->SetCaption(u"Der Vorgang kann einige Zeit in Anspruch nehmen");
    fLbl->Hint = u"Der Vorgang kann einige Minuten dauern ...";
    fProgressBar = BTL::MakeControl<vcl::TProgressBar>(this, fGroupBox, u"fProgressBar", 8, 36, 521, 17);
    fProgressBar->Hint = u"Die Datensätze Übertragungsverlauf...";
    flbl_Between_Edition = BTL::MakeControl<vcl::TLabel>(this, fGroupBox, u"flbl_Between_Edition", 8, 60, 100, 13);
    flbl_Between_Edition->SetCaption(u"Zwischenausgabe:");
    flbl_Between_Edition->Hint = u"Zwischenausgabe...";
    fRichEdit = BTL::MakeControl<vcl::TRichEdit>(this, fGroupBox, u"fRichEdit", 8, 76, 521, 316);
    fRichEdit->ReadOnly = true;
    fRichEdit->ScrollBars = vcl::TScrollStyle::ssVertical;
    fRichEdit->Hint = u"Die Datensätze Übertragungsverlauf...";
    fCheckB_AutoClose = BTL::MakeControl<vcl::TCheckBox>(this, this, u"fCheckB_AutoClose", 8, 576, 400, 17);
    fCheckB_AutoClose->SetCaption(u" Nach erfolgreichem Datenimport automatisch schließen.");
    fLbl_Version = BTL::MakeControl<vcl::TLabel>(this, this, u"fLbl_Version", 420, 576, 125, 13);
    fLbl_Version->Font.Name = u"Arial";
    fLbl_Version->Font.Color = vcl::clSilver;
    fLbl_Version->Font.Style = vcl::fsBold;
    fBitBtn_Start = BTL::MakeControl<vcl::TBitBtn>(this, this, u"fBitBtn_Start", 8, 604, 170, 25);
    fBitBtn_Start->SetCaption(u"&Start");
    fBitBtn_Start->Hint = u"Datenimport starten( Alt+S)  ";
    fBitBtn_Start->OnClick = [this](vcl::TObject* s) { fBitBtn_ImportStartClick(s); };
    fBitBtn_Abort = BTL::MakeControl<vcl::TBitBtn>(this, this, u"fBitBtn_Abort", 192, 604, 170, 25);
    fBitBtn_Abort->SetCaption(gText_Abbrechen);
    fBitBtn_Abort->Hint = u"Datenimport abbrechen";
    fBitBtn_Abort->OnClick = [this](vcl::TObject* s) { fBitBtn_AbortClick(s); };
    fBitBtn_Help = BTL::MakeControl<vcl::TBitBtn>(this, this, u"fBitBtn_Help", 376, 604, 170, 25);
    fBitBtn_Help->SetCaption(u"Hilfe");
    fBitBtn_Help->OnClick = [this](vcl::TObject* s) { fBitBtn_HelpClick(s); };
    // The prompt's controls, placed beyond the import window's width.
    fLbl_Msl = BTL::MakeControl<vcl::TLabel>(this, this, u"fLbl_Msl", 600, 35, 38, 13);
    fCB_Allchange = BTL::MakeControl<vcl::TCheckBox>(this, this, u"fCB_Allchange", 600, 66, 247, 16);
    fCB_Allchange->SetCaption(u"Für alle ");
    fCB_Allchange->OnClick = [this](vcl::TObject* s) { fCB_AllchangeClick(s); };
    fLbl_TestPerson = BTL::MakeControl<vcl::TLabel>(this, this, u"fLbl_TestPerson", 600, 88, 66, 19);
    fLbl_TestPerson->SetCaption(u"Prüfer-Name:");
    fEdit_TestPersonName = BTL::MakeControl<vcl::TEdit>(this, this, u"fEdit_TestPersonName", 665, 88, 183, 19);
    // Enter triggers the OK handler. Escape or Nein sets mrCancel through ModalResult without any
    // handler, and that ends the prompt loop in showPrompt.
    fBtn_OK = BTL::MakeControl<vcl::TButton>(this, this, u"fBtn_OK", 600, 125, 123, 25);
    fBtn_OK->SetCaption(u"&Ja");
    fBtn_OK->Default = true;
    fBtn_OK->OnClick = [this](vcl::TObject* s) { fBtn_OK_Click(s); };
    fBtn_Cancel = BTL::MakeControl<vcl::TButton>(this, this, u"fBtn_Cancel", 726, 125, 122, 25);
    fBtn_Cancel->SetCaption(u"&Nein");
    fBtn_Cancel->Cancel = true;
    fBtn_Cancel->ModalResult = vcl::mrCancel;
    OnClose = [this](vcl::TObject* s, vcl::TCloseAction& a) { FormClose(s, a); };

    // Narrowing happens after every control exists, so the prompt controls at x≥600 end up outside
    // the window.
    SetWidth(kImportWidth);
    // Caption() still holds the caption set above, so a title of "X" gives "QX X [ Datenimport ]".
    SetCaption(u"QX " + mEnvironment.GetTitle() + u" [ " + Caption() + u" ]");
    // fLbl_Msl is not hidden here; it stays outside the visible width instead.
    for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{fCB_Allchange, fEdit_TestPersonName,
                                                                 fLbl_TestPerson, fBtn_OK, fBtn_Cancel})
        c->SetVisible(false);
    initControls();
    if (BorderStyle() == vcl::TFormBorderStyle::bsSingle || BorderStyle() == vcl::TFormBorderStyle::bsSizeable)
        Icon.Handle = mEnvironment.GetAddInIcon();
}

// Closes the reader's connection even when no run ever ended; finishRun also disconnects after
// each run.
TDLG_Import::~TDLG_Import() { mReader.disconnect(); }

// Every path check and message uses the edit's text with the blanks trimmed off.
std::u16string TDLG_Import::trimmedPath() const { return TrimBlanks(fEdit_ImportFile->Text()); }

// runImport and askTesterName turn the system menu off, and finishRun turns it back on.
void TDLG_Import::setSystemMenu(bool on) {
    BorderIcons = on ? (BorderIcons | vcl::biSystemMenu) : (BorderIcons & ~vcl::biSystemMenu);
}

void TDLG_Import::initControls() {
    // The last path is shown only if it still names a regular file; otherwise the edit stays empty
    // and Start stays disabled until a file is typed or chosen.
    const std::u16string last = mEnvironment.ReadLastFilePath();
    if (FileExists(TrimBlanks(last))) {
        fEdit_ImportFile->SetText(last);
        fBitBtn_Start->SetEnabled(true);
        fBtn_OpenFile->SetEnabled(true);
    } else {
        fBitBtn_Start->SetEnabled(false);
    }
    fBitBtn_Abort->SetCaption(gText_Abbrechen);
    fBitBtn_Start->Refresh();
    fBitBtn_Abort->Refresh();
    fBitBtn_Help->Refresh();
    fLbl_Version->SetCaption(mEnvironment.GetVersionText());
    KeyPreview = true;
    fRichEdit->ClearLines();
    std::error_code ec;
    const auto help = mEnvironment.GetHelpFileName();
    // Help is enabled only for a non-empty help path that exists; the error_code overload makes an
    // unreadable path count as missing.
    fBitBtn_Help->SetEnabled(!help.empty() && std::filesystem::exists(help, ec));
}

// ---- services of the run ----------------------------------------------------

void TDLG_Import::writeLog(const std::u16string& text, ELogColour colour) {
    // The colour is set on the selection attributes before the line is added so the new line takes
    // it, and then reset so later text is normal. A red line sets mRedLine, which later chooses
    // the closing text and blocks auto-close. processMessages lets the line appear during a long
    // run.
    setWaitCursor(true);
    fRichEdit->SelAttributes.Color = ColourOf(colour);
    fRichEdit->Update();
    fRichEdit->AddLine(text);
    fRichEdit->SelAttributes.Color = vcl::clWindowText;
    setWaitCursor(false);
    if (colour == ELogColour::Red) mState.mRedLine = true;
    processMessages();
}

// The count is a running total. Below 100 each multiple of 20 adds 20; from 100 on, only multiples
// of 100 add 100. For counts 20, 40, 60, 80, 100, 120, 200 the bar goes 20, 40, 60, 80, 180, 180,
// 280. Only the 100 steps pump messages.
void TDLG_Import::stepProgress(int count) {
    if (count <= 0) return;
    const auto refresh = [this] {
        fProgressBar->Refresh();
        // The form repaints and takes focus only when it is the active form, so it does not pull
        // focus away while another form is in front.
        if (vcl::Screen()->ActiveForm() == this) {
            Refresh();
            SetFocus();
        }
    };
    if (count % 20 == 0 && count < 100) {
        fProgressBar->SetPosition(fProgressBar->Position() + 20);
        refresh();
    } else if (count % 100 == 0) {
        fProgressBar->SetPosition(fProgressBar->Position() + 100);
        refresh();
        processMessages();
    }
}

// An error always implies an abort. The closing line is written once: the first call that sees the
// abort switches the caption away from Abbrechen, and later calls skip the block. Callers stop
// their work when this returns true.
bool TDLG_Import::checkAbort() {
    if (mState.mError) mState.mAbort = true;
    if (mState.mAbort) {
        if (fBitBtn_Abort->Caption() == gText_Abbrechen) {
            fBitBtn_Abort->SetCaption(gText_Schliessen);
            // Text 273 ends in a colon: the file and the cause follow when
            // the reading of the tester file failed.
            std::u16string closing = getText(mState.mError ? 273 : 259);
            // For example, a path /data/t.db with the cause "locked" appends "'/data/t.db':
            // locked" to the text.
            if (mState.mError && !mState.mCause.empty())
                closing += u"'" + trimmedPath() + u"': " + mState.mCause;
            writeLog(closing, ELogColour::Red);
        }
        processMessages();
    }
    return mState.mAbort;
}

void TDLG_Import::setProgressMax(int maximum) { fProgressBar->SetMax(maximum); }

void TDLG_Import::processMessages() {
    // Messages are pumped only when an application object exists.
    if (vcl::Application()) vcl::Application()->ProcessMessages();
}

void TDLG_Import::setWaitCursor(bool wait) { vcl::Screen()->SetCursor(wait ? vcl::crSQLWait : vcl::crArrow); }

// This changes the caption only; because the caption is then no longer Abbrechen, a later
// checkAbort writes no closing line.
void TDLG_Import::setRunEnded() { fBitBtn_Abort->SetCaption(gText_Schliessen); }

// ---- the run ----------------------------------------------------------------

void TDLG_Import::runDialog(AImportRun& importer) {
    // runImport reads mImporter, which is why it is set before the modal loop, where the Start
    // click runs the import. Script failures and C strings pass through unchanged. A
    // vcl::Exception marks both abort and error, is logged in red and is rethrown as a new
    // exception with the same message. A std::exception is logged and becomes a vcl::Exception.
    mImporter = &importer;
    try {
        showModalChecked();
    } catch (const ui::EScriptFailure&) {
        throw;
    } catch (const char*) {
        throw;
    } catch (const vcl::Exception& e) {
        mState.mAbort = true;
        mState.mError = true;
        const std::u16string message = e.Message();
        writeLog(message, ELogColour::Red);
        // An EDatabaseError is rethrown as a new EDatabaseError; every other vcl::Exception is
        // rethrown as a plain one.
        if (dynamic_cast<const EDatabaseError*>(&e)) throw EDatabaseError(message);
        throw vcl::Exception(message);
    } catch (const std::exception& e) {
        writeLog(plat::ToUtf16(e.what()), ELogColour::Red);
        throw vcl::Exception(std::string_view(e.what()));
    }
}

void TDLG_Import::showModalChecked() {
    try {
        // Whatever escapes the modal loop, except a script failure, is classified by
        // ConvertEscapingFailure, which may also end it silently.
        ShowModal();
    } catch (const ui::EScriptFailure&) {
        throw;
    } catch (...) {
        ConvertEscapingFailure();
    }
}

// The path is checked again because Start can stay enabled after the edit's text has changed. The
// two messages separate a name that is something other than a file from a name that does not exist
// at all.
void TDLG_Import::fBitBtn_ImportStartClick(vcl::TObject*) {
    const std::u16string path = trimmedPath();
    if (!FileExists(path)) {
        if (IsNoRegularFile(path))
            vcl::MessageDlg(kNoRegularFileText + path, vcl::TMsgDlgType::mtError, vcl::mbOK, 0);
        else
            vcl::MessageDlg(getText(293) + path, vcl::TMsgDlgType::mtError, vcl::mbOK, 0);
        return;
    }
    try {
        // Whatever runImport lets out is classified here as well, so a "Result table is empty"
        // failure ends the click silently.
        runImport();
    } catch (const ui::EScriptFailure&) {
        throw;
    } catch (...) {
        ConvertEscapingFailure();
    }
}

// Resets the run state and locks the controls. The path is saved as the last file before anything
// is read, so it is remembered even when the run fails.
void TDLG_Import::runImport() {
    fRichEdit->ClearLines();
    mRunStarted = true;
    mState.mAbort = false;
    mState.mError = false;
    mState.mCause.clear();
    // Every run starts from a clean log state and count.
    mState.mRedLine = false;
    mState.mCount = 0;
    mState.mRowsLeftOut = 0;
    setSystemMenu(false);
    // Restores the Abbrechen caption, so checkAbort and the abort click treat the button as an
    // abort button again.
    if (fBitBtn_Abort->Caption() == gText_Schliessen) fBitBtn_Abort->SetCaption(gText_Abbrechen);
    fBitBtn_Abort->Refresh();
    fBitBtn_Start->SetEnabled(false);
    fBitBtn_Help->SetEnabled(false);

    const std::u16string path = trimmedPath();
    mEnvironment.WriteLastFilePath(path);
    mEnvironment.SaveSettings();

    // finish is declared outside the try, so finishRun runs on every exit from this function: a
    // normal end, an abort, or an exception, and only after a catch block below, such as
    // reportRunFailure, has run.
    struct Finish {
        TDLG_Import* dialog;
        ~Finish() { dialog->finishRun(); }
    } finish{this};
    try {
        fBtn_OpenFile->SetEnabled(false);
        fEdit_ImportFile->SetEnabled(false);
        mState.mWorkingDbPath = u"0";
        fRichEdit->AddLine(u"Die Daten werden eingelesen...");
        makeWorkingCopy(path);

        setWaitCursor(true);
        // The reader reads the working copy in the temporary folder, not the user's file.
        const std::u16string copy = mState.mWorkingDbPath;
        mReader.readTesterDatabase(copy);
        setWaitCursor(false);

        // The reading may have set the abort or error flag; checkAbort turns an error into an
        // abort and writes the closing line.
        if (!checkAbort()) {
            // Guards against a Start click when runDialog has not set an importer.
            if (!mImporter) throw vcl::Exception(u"Func:TDLG_Import::runImport(), Err: mImporter is NULL");
            mImporter->OpenHostDatabase();
            // The guard is declared after OpenHostDatabase, so the host database is closed on
            // every exit once it has been opened, but not when opening it failed. The guard is
            // destroyed before finish runs finishRun.
            struct CloseDatabase {
                AImportRun* run;
                ~CloseDatabase() { run->CloseHostDatabase(); }
            } closeDatabase{mImporter};
            // Hands the records the reader has gathered (customers, devices, results) to the
            // importer.
            mImporter->SetRecords(mReader.takeCustomers(), mReader.takeDevices(), mReader.takeResults());
            {
                BTL::GAuto_FormPtr<TDLG_Import_Options> options;
                {
                    // GetForm runs while a scope holds this dialog's environment, so a constructor
                    // that asks CImportEnvironmentScope::Current gets it; the scope closes right
                    // after the form is made.
                    CImportEnvironmentScope scope(mEnvironment);
                    options.GetForm();
                }
                // A false result from loadTaskKinds aborts the run: the following checkAbort
                // writes the closing line and the host import is skipped.
                if (options->loadTaskKinds(mImporter->ChosenTaskKind()))
                    mImporter->SetStandardTaskKind(options->getSelectedTaskKind());
                else
                    mState.mAbort = true;
            }
            if (!checkAbort()) importIntoHost();
        }
    } catch (const ui::EScriptFailure&) {
        throw;
    } catch (const char*) {
        throw;  // a bare text passes through unchanged
    } catch (...) {
        // Every other failure is reported through reportRunFailure with the run state; finishRun
        // follows when the function is left.
        reportRunFailure(*this, mState);
    }
}

void TDLG_Import::makeWorkingCopy(const std::u16string& path) {
    // mWorkingDbPath names the copy before the copy is made, so even a failed copy leaves it
    // pointing at the temporary file.
    const std::filesystem::path copy = mEnvironment.GetTempFolder() / kWorkingCopyName;
    mState.mWorkingDbPath = plat::ToUtf16(copy.string());
    // The reading needs the copy: it holds the rows of the file's write-ahead
    // log too, and the user's file and folder stay untouched. A failed copy
    // therefore ends the run.
    CopyTesterFile(std::filesystem::path(plat::ToUtf8(path)), copy);
}

void TDLG_Import::importIntoHost() {
    // The transaction starts before ImportAll. rollbackUnlessDone skips the rollback when the
    // error flag is set, because those steps have already rolled back, and it swallows a failing
    // rollback so the original exception goes on.
    mImporter->StartTransaction();
    setWaitCursor(true);
    // The importer's writing steps roll back before they raise (and set the
    // error flag); a failure that comes without the flag has left the
    // transaction open, so it is rolled back here.
    const auto rollbackUnlessDone = [this] {
        if (mState.mError) return;
        try {
            mImporter->Rollback();
        } catch (...) {
        }
    };
    try {
        mImporter->ImportAll();
    } catch (const ui::EScriptFailure&) {
        rollbackUnlessDone();
        throw;
    } catch (const vcl::Exception&) {
        rollbackUnlessDone();
        throw;
    } catch (const std::exception& e) {
        // A std::exception is logged in red and becomes a vcl::Exception, which runImport's
        // catch-all hands to reportRunFailure.
        rollbackUnlessDone();
        writeLog(plat::ToUtf16(e.what()), ELogColour::Red);
        throw vcl::Exception(std::string_view(e.what()));
    } catch (...) {
        rollbackUnlessDone();
        throw;
    }
    setWaitCursor(false);
    // The import is committed only when no abort is pending. An abort without an error rolls back
    // here; with an error, the importer's steps have already rolled back.
    if (!checkAbort()) {
        mImporter->Commit();
        mImporter->RefreshHostCaches();
        fBitBtn_Abort->SetCaption(gText_Schliessen);
        // The closing line is the plain success only when every row of the
        // file was taken and nothing was said in red.
        if (mState.mRowsLeftOut > 0)
            writeLog(getText(301), ELogColour::Red);
        else if (mState.mRedLine)
            writeLog(getText(299), ELogColour::Red);
        else
            writeLog(getText(271), ELogColour::Green);
    } else if (!mState.mError) {
        mImporter->Rollback();
    }
}

// Runs from runImport's finish guard. With auto-close, the window closes only when the log has no
// red line, and any closing line written by checkAbort is red. The abort click then ends the form
// with mrCancel when the caption reads Schliessen. Without auto-close, Start stays disabled until
// the path edit changes or Abbrechen is clicked.
void TDLG_Import::finishRun() {
    setWaitCursor(false);
    mReader.disconnect();
    fBtn_OpenFile->SetEnabled(true);
    fEdit_ImportFile->SetEnabled(true);
    if (fCheckB_AutoClose->Checked()) {
        if (mRunStarted && !mState.mError) fBitBtn_Abort->SetCaption(gText_Schliessen);
        if (!mState.mRedLine) fBitBtn_AbortClick(fBitBtn_Abort);
    } else {
        fBitBtn_Help->SetEnabled(true);
        fBitBtn_Start->SetEnabled(false);
        SetActiveControl(fBitBtn_Abort);
        fBitBtn_Abort->Refresh();
    }
    // Resets the progress bar and gives back the system menu that runImport removed.
    fProgressBar->SetPosition(0);
    setSystemMenu(true);
}

// ---- handlers ---------------------------------------------------------------

void TDLG_Import::fBitBtn_AbortClick(vcl::TObject*) {
    // The flag is set on every click, and the reader and importer see it through checkAbort;
    // during a run the click only arrives through processMessages in writeLog, stepProgress or
    // checkAbort. With the Schliessen caption the form closes with mrCancel. With Abbrechen it
    // logs the abort during a run, or closes with mrAbort before any run. Any other caption only
    // sets the flag.
    mState.mAbort = true;
    if (fBitBtn_Abort->Caption() != gText_Abbrechen) {
        if (fBitBtn_Abort->Caption() == gText_Schliessen) SetModalResult(vcl::mrCancel);
        return;
    }
    if (mRunStarted) {
        writeLog(getText(259), ELogColour::Red);
        fBitBtn_Abort->SetCaption(gText_Schliessen);
    } else {
        SetModalResult(vcl::mrAbort);
    }
    // Start becomes usable again after an abort, so the user can run the import again.
    fBitBtn_Start->SetEnabled(true);
    fProgressBar->SetPosition(0);
    processMessages();
    fBitBtn_Abort->Refresh();
    fBitBtn_Help->Refresh();
    fBitBtn_Start->Refresh();
}

void TDLG_Import::fBitBtn_HelpClick(vcl::TObject*) {
    processMessages();
    ui::ShellExecute(u"open", plat::ToUtf16(mEnvironment.GetHelpFileName().string()), u"", u"", 1);
}

void TDLG_Import::fBtn_OpenFileClick(vcl::TObject*) {
    // The filter is set again before each showing of the file dialog.
    fOpenFile->Filter = u"DB(Sqlite)|*.DB";
    if (fOpenFile->Execute()) fEdit_ImportFile->SetText(fOpenFile->FileName);
}

void TDLG_Import::fEdit_ImportFileChange(vcl::TObject*) {
    if (FileExists(trimmedPath())) fBitBtn_Start->SetEnabled(true);
}

// mForAll follows the check box on each click; askTesterName does not reset the box, so the last
// answer carries over to the next prompt.
void TDLG_Import::fCB_AllchangeClick(vcl::TObject*) { mForAll = fCB_Allchange->Checked(); }

void TDLG_Import::fBtn_OK_Click(vcl::TObject*) {
    // Only mode 1 needs a name; a blank name shows a message and keeps the prompt open.
    if (mPromptMode == 1 && TrimBlanks(fEdit_TestPersonName->Text()).empty()) {
        vcl::MessageDlg(getText(290), vcl::TMsgDlgType::mtInformation, vcl::mbOK, 0);
        return;
    }
    SetModalResult(vcl::mrOk);
}

void TDLG_Import::FormClose(vcl::TObject*, vcl::TCloseAction&) {
    // While the prompt is showing, closing the window neither aborts nor disconnects; otherwise
    // closing sets the abort flag and closes the reader's connection.
    if (fCB_Allchange->Visible()) return;
    mState.mAbort = true;
    if (mReader.connected()) mReader.disconnect();
}

// ---- the tester-name prompt -------------------------------------------------

void TDLG_Import::showImportControls(bool importControls) {
    // fLbl_Msl is in neither list, so it stays visible in both layouts.
    for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{
             fImg_TestDev, fMemo_Message, fLbl_Import, fEdit_ImportFile, fBtn_OpenFile, fGroupBox,
             fCheckB_AutoClose, fLbl_Version, fBitBtn_Start, fBitBtn_Abort, fBitBtn_Help})
        c->SetVisible(importControls);
    for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{fCB_Allchange, fLbl_TestPerson,
                                                                 fEdit_TestPersonName, fBtn_OK, fBtn_Cancel})
        c->SetVisible(!importControls);
}

// The window is already shown modally for the import; the prompt runs a
// modal loop of its own on it: the scripted user's next showing of the form.
vcl::TModalResult TDLG_Import::showPrompt() {
    // Takes the scripted steps for this showing of the form and runs them one by one until a step
    // sets a modal result. No steps at all, or steps that run out while the result is still
    // mrNone, raise a script failure with a dump of the form.
    auto steps = ui::User().TakeModal(*this);
    if (!steps) throw ui::EScriptFailure("Unscripted tester-name prompt of TDLG_Import\n" + Dump());
    // Clears any leftover result so the loop cannot end before the first step has run.
    SetModalResult(vcl::mrNone);
    std::size_t next = 0;
    while (ModalResult() == vcl::mrNone) {
        if (next == steps->size())
            throw ui::EScriptFailure("The tester-name prompt is still open after its scripted actions\n" + Dump());
        ui::RunStep((*steps)[next++], *this);
    }
    const vcl::TModalResult result = ModalResult();
    // Cleared again so the outer modal loop of the import window does not see the prompt's mrOk or
    // mrCancel and close.
    SetModalResult(vcl::mrNone);
    ui::Record().modals.push_back(ui::ModalRecord{"TDLG_Import", Name(), Caption(), result});
    return result;
}

// Narrows the window, moves the prompt controls into the narrow area and then stacks them below
// the message. For example, in mode 0 with the message label at top 35 and height 13, the check
// box goes to 63, the buttons to 63+16+25=104 and the client height to 104+25+25=154. In mode 1
// the name row goes to 94, the buttons to 138 and the height to 188.
bool TDLG_Import::askTesterName(const std::u16string& a, int mode, const std::u16string& b) {
    setSystemMenu(false);
    SetWidth(kPromptWidth);
    showImportControls(false);
    fLbl_Msl->SetBounds(8, 35, 38, 13);
    fBtn_Cancel->SetBounds(134, 125, 122, 25);
    fCB_Allchange->SetBounds(8, 66, 247, 16);
    fLbl_TestPerson->SetBounds(8, 88, 66, 19);
    fEdit_TestPersonName->SetBounds(73, 88, 183, 19);
    fBtn_OK->SetBounds(5, 125, 123, 25);
    mPromptMode = mode;

    struct Texts {
        int message, forAll, yes, no;
    };
    bool known = true;
    Texts t{};
    std::u16string message;
    switch (mode) {
        case 0: t = {245, 244, 4, 5}; message = getText(245) + b + getText(246); break;
        case 1: t = {248, 247, 6, 7}; message = getText(248) + a; break;
        case 2: t = {250, 249, 4, 5}; message = getText(250) + b + getText(246); break;
        case 3: t = {268, 267, 4, 5}; message = getText(268) + b + getText(246); break;
        // For an unknown mode the texts and the layout keep their earlier state, but the prompt is
        // still shown and mPromptMode still takes the mode.
        default: known = false;
    }
    if (known) {
        fLbl_Msl->SetCaption(message);
        // The name edit is shown only in mode 1, the same mode in which the OK handler requires a
        // name.
        fEdit_TestPersonName->SetVisible(mode == 1);
        fLbl_TestPerson->SetVisible(mode == 1);
        fCB_Allchange->SetCaption(getText(t.forAll));
        fBtn_OK->SetCaption(getText(t.yes));
        fBtn_Cancel->SetCaption(getText(t.no));
        fCB_Allchange->SetTop(fLbl_Msl->Top() + fLbl_Msl->Height() + 15);
        int buttonsTop;
        if (mode == 1) {
            fLbl_TestPerson->SetTop(fCB_Allchange->Top() + fCB_Allchange->Height() + 15);
            fEdit_TestPersonName->SetTop(fLbl_TestPerson->Top());
            buttonsTop = fEdit_TestPersonName->Top() + fEdit_TestPersonName->Height() + 25;
        } else {
            buttonsTop = fCB_Allchange->Top() + fCB_Allchange->Height() + 25;
        }
        fBtn_OK->SetTop(buttonsTop);
        fBtn_Cancel->SetTop(buttonsTop);
        SetClientHeight(buttonsTop + fBtn_OK->Height() + 25);
    }

    vcl::TModalResult result = vcl::mrNone;
    try {
        result = showPrompt();
    } catch (...) {
        showImportControls(true);
        SetWidth(kImportWidth);
        throw;
    }
    // The name is read only on OK; after a cancel, mPromptTesterName keeps its earlier value, and
    // the result is false.
    if (result == vcl::mrOk) mPromptTesterName = fEdit_TestPersonName->Text();
    showImportControls(true);
    SetWidth(kImportWidth);
    return result == vcl::mrOk;
}

}  // namespace QX_Quavistar480_RCD_OXL
