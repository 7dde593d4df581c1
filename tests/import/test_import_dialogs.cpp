// The import dialog and the import options on the headless form layer, with
// the scripted user in the role of the person at the screen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>

#include "FakeImportRun.h"
#include "TesterFileBuilder.h"
#include "test_paths.h"
#include "import/QX_Quavistar480_RCD_OXL_ImportDialog.h"
#include "import/QX_Quavistar480_RCD_OXL_ImportOptions.h"
#include "BTL_AFC_AAuto_FormCreator.h"

using testsupport::TesterFileBuilder;
using testsupport::TesterFileLayout;

namespace {

// One line of the dialog's log, as text and colour. Equality compares both, so the right text in
// the wrong colour fails.
struct Line {
    std::string text;
    vcl::TColor colour;
    bool operator==(const Line&) const = default;
};
// Lets gtest print a Line in its failure messages, with the colour first and then the text.
std::ostream& operator<<(std::ostream& os, const Line& l) { return os << "[" << l.colour << "] " << l.text; }

// Fixture for the import dialog: each test gets its own folder, a fresh environment and a fresh
// run. The scripted user is checked after every test.
class ImportDialog : public ::testing::Test {
protected:
    std::filesystem::path dir, file;
    FakeEnvironment env;
    FakeRun run;

    void SetUp() override {
        ui::User().Reset();
        // The folder name holds the process id and the test's name, so parallel test processes and
        // separate tests never share files.
        dir = std::filesystem::temp_directory_path() /
              ("import_dlg_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears whatever an interrupted earlier run with the same name left behind.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "Temp");
        // The dialog makes its working copy in this folder; tests that need the copy to fail point
        // this field somewhere else.
        env.tempFolder = dir / "Temp";
        file = dir / "tester.db";
    }
    void TearDown() override {
        // Every scripted step must have been used. A step left over means the dialog never showed
        // the window or control that the step was written for.
        EXPECT_EQ(ui::User().Unused(), std::vector<std::string>{});
        ui::User().Reset();
        // The error_code form keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Two customers, two devices (the second rejected when `withRejected`), two results.
    void BuildFile(const std::filesystem::path& f, bool withRejected = false, const TesterFileLayout& layout = {}) {
        TesterFileBuilder b(f, layout);
        b.Insert("Kunden", {{"Kunden_Index", int64_t{1}}, {"Kunden_Name", std::string("Alpha")}});
        b.Insert("Geraete", {{"Geraete_Index", int64_t{10}}, {"Geraete_ID", std::string("D-1")},
                             {"Geraete_Kunden_Index", int64_t{1}}});
        // With withRejected, the second device names customer 9, which the file does not have;
        // otherwise both devices belong to customer 1.
        b.Insert("Geraete", {{"Geraete_Index", int64_t{11}}, {"Geraete_ID", std::string("D-2")},
                             {"Geraete_Kunden_Index", int64_t{withRejected ? 9 : 1}}});
        // A layout that leaves out Ergebnisse gets no results, since there is no table to insert
        // them into.
        if (!layout.missingTables.count("Ergebnisse")) {
            b.Insert("Ergebnisse", {{"Ergebnisse_Index", int64_t{1}}, {"Ergebnisse_Geraete_Index", int64_t{10}}});
            b.Insert("Ergebnisse", {{"Ergebnisse_Index", int64_t{2}}, {"Ergebnisse_Geraete_Index", int64_t{11}}});
        }
    }

    std::u16string Path(const std::filesystem::path& p) const { return plat::ToUtf16(p.string()); }

    // Reads every line of the dialog's rich edit and converts it to UTF-8, so it compares with the
    // narrow expected strings.
    static std::vector<Line> Log(const QX::TDLG_Import& d) {
        std::vector<Line> out;
        for (int i = 0; i < d.fRichEdit->LineCount(); ++i)
            out.push_back({plat::ToUtf8(d.fRichEdit->Line(i)), d.fRichEdit->LineColor(i)});
        return out;
    }
    static int Count(const std::vector<Line>& log, const Line& line) {
        return static_cast<int>(std::count(log.begin(), log.end(), line));
    }
};

// Expected closing lines of a run; their "Text N" form comes from FakeEnvironment::getText.
const Line kDone{"Text 271", vcl::clGreen};
const Line kWarning{"Text 299", vcl::clRed};
const Line kNotAll{"Text 301", vcl::clRed};
const Line kAborted{"Text 259", vcl::clRed};

}  // namespace

TEST_F(ImportDialog, SuccessfulRunCommitsAndClosesByItself) {
    BuildFile(file);
    // Puts an older file under the working copy's name, so the comparison at the end proves that
    // the run replaced it.
    std::ofstream(env.tempFolder / QX::kWorkingCopyName) << "stale copy of an earlier run";
    // The path is typed with a blank on each side, and the dialog must trim it, as the remembered
    // path shows. Auto close lets runDialog return without any click on Abort.
    ui::User().OnModal("TDLG_Import", {ui::SetText("fEdit_ImportFile", u" " + Path(file) + u" "),
                                       ui::Check("fCheckB_AutoClose", true), ui::Click("fBitBtn_Start")});
    ui::User().OnModal("TDLG_Import_Options", {ui::Click("fBtn_OK")});
    QX::TDLG_Import dlg(nullptr, env);
    EXPECT_EQ(dlg.Caption(), u"QX Quavistar QX480 OXL [ Datenimport ]");
    dlg.runDialog(run);  // returns only when the dialog closed itself

    EXPECT_EQ(run.calls, (std::vector<std::string>{"OpenHostDatabase", "SetRecords", "StartTransaction", "ImportAll",
                                                   "Commit", "RefreshHostCaches", "CloseHostDatabase"}));
    EXPECT_EQ(run.devices.size(), 2u);
    EXPECT_EQ(run.results.size(), 2u);
    // The fake host reports no task kinds, so both the chosen and the standard kind end at -2.
    EXPECT_EQ(run.chosenTaskKind, -2);
    EXPECT_EQ(run.standardTaskKind, -2);
    const auto log = Log(dlg);
    EXPECT_EQ(log.front(), (Line{"Die Daten werden eingelesen...", vcl::clWindowText}));
    EXPECT_EQ(log.back(), kDone);
    EXPECT_EQ(env.lastFilePath, Path(file));  // trimmed
    // The working copy is this file, not the stale one.
    std::ifstream a(file, std::ios::binary), b(env.tempFolder / QX::kWorkingCopyName, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), std::string(std::istreambuf_iterator<char>(b), {}));
}

TEST_F(ImportDialog, RejectedDeviceStillCommitsButWarnsAndStaysOpen) {
    BuildFile(file, /*withRejected=*/true);
    env.lastFilePath = Path(file);
    // Auto close is ticked, yet the closing Abort click is still needed: a run that leaves a row
    // out stays open. TearDown would flag the click if the dialog had closed by itself.
    ui::User().OnModal("TDLG_Import", {ui::Check("fCheckB_AutoClose", true), ui::Click("fBitBtn_Start"),
                                       ui::Click("fBitBtn_Abort")});
    ui::User().OnModal("TDLG_Import_Options", {ui::Click("fBtn_OK")});
    QX::TDLG_Import dlg(nullptr, env);
    dlg.runDialog(run);
    EXPECT_NE(std::find(run.calls.begin(), run.calls.end(), "Commit"), run.calls.end());
    EXPECT_EQ(Log(dlg).back(), kNotAll);
    // Only the device whose customer exists reaches SetRecords.
    EXPECT_EQ(run.devices.size(), 1u);
}

// The run's closing line: rows left out (by the reading or by the import)
// give the line that says so, whatever else was red; a red note without a
// row left out gives the warning; only a run without either ends in success.
TEST_F(ImportDialog, TheClosingLineSaysWhetherEveryRowWasTaken) {
    const struct {
        const char* name;
        bool noteInRed;        // a device's description cut at a NUL character
        bool importLeavesOut;  // the import leaves a result out
        Line closing;
    } cases[] = {
        {"nothing said", false, false, kDone},
        {"a red note", true, false, kWarning},
        {"a result left out by the import", false, true, kNotAll},
        {"both", true, true, kNotAll},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BuildFile(file);
        if (c.noteInRed) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
            // SQL's char(0) puts a NUL byte inside the text. The reader cuts the description there
            // and notes this in red.
            EXPECT_EQ(sqlite3_exec(db,
                                   "UPDATE Geraete SET Geraete_Bezeichnung = 'Bohr' || char(0) || 'maschine' "
                                   "WHERE Geraete_Index = 11",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
            sqlite3_close(db);
        }
        env.lastFilePath = Path(file);
        // A fresh run for each case, so the call list and the records never carry over from the
        // case before.
        FakeRun thisRun;
        ui::User().OnModal("TDLG_Import", {ui::Click("fBitBtn_Start"), ui::Click("fBitBtn_Abort")});
        ui::User().OnModal("TDLG_Import_Options", {ui::Click("fBtn_OK")});
        QX::TDLG_Import dlg(nullptr, env);
        // The hook raises the dialog's own count of rows left out, as an import that skips a
        // result would.
        if (c.importLeavesOut) thisRun.importAll = [&dlg] { ++dlg.state().mRowsLeftOut; };
        dlg.runDialog(thisRun);
        EXPECT_NE(std::find(thisRun.calls.begin(), thisRun.calls.end(), "Commit"), thisRun.calls.end());
        const auto log = Log(dlg);
        EXPECT_EQ(log.back(), c.closing);
        // Each closing line must appear exactly once when it is the expected one, and not at all
        // otherwise, so no other closing line stands before the last.
        for (const Line& other : {kDone, kWarning, kNotAll}) EXPECT_EQ(Count(log, other), other == c.closing ? 1 : 0);
    }
}

TEST_F(ImportDialog, AbortDuringReadingWritesNothing) {
    BuildFile(file);
    env.lastFilePath = Path(file);
    // The first pump comes with the first log line of the reading.
    ui::User().AtPump(1, "TDLG_Import", {ui::Click("fBitBtn_Abort")});
    // Start begins the reading, which the pump step aborts; the final Abort click then closes the
    // dialog.
    ui::User().OnModal("TDLG_Import", {ui::Click("fBitBtn_Start"), ui::Click("fBitBtn_Abort")});
    QX::TDLG_Import dlg(nullptr, env);
    dlg.runDialog(run);
    // gtest builds the message only when the expectation fails, so front() is only read when the
    // list has an entry.
    EXPECT_TRUE(run.calls.empty()) << run.calls.front();
    const auto log = Log(dlg);
    EXPECT_EQ(Count(log, kAborted), 1);
    // The customers' reader ends its table; nothing of the devices or results is read.
    for (const auto& l : log) EXPECT_EQ(l.text.find("Geraete"), std::string::npos) << l.text;
    EXPECT_TRUE(dlg.reader().mDeviceList.empty());
}

TEST_F(ImportDialog, CancelledOptionsAbortWithoutTransaction) {
    BuildFile(file);
    env.lastFilePath = Path(file);
    ui::User().OnModal("TDLG_Import", {ui::Click("fBitBtn_Start"), ui::Click("fBitBtn_Abort")});
    // BitBtn1 is the cancel button of the options, as the false answer in the options tests shows.
    ui::User().OnModal("TDLG_Import_Options", {ui::Click("BitBtn1")});
    QX::TDLG_Import dlg(nullptr, env);
    dlg.runDialog(run);
    // The host database is opened and given the records, but a cancelled choice starts no
    // transaction, and the database is still closed.
    EXPECT_EQ(run.calls, (std::vector<std::string>{"OpenHostDatabase", "SetRecords", "CloseHostDatabase"}));
    EXPECT_EQ(Count(Log(dlg), kAborted), 1);
    // After a run has ended, the Abort button carries the caption for closing the dialog.
    EXPECT_EQ(dlg.fBitBtn_Abort->Caption(), u"Schließen");
}

TEST_F(ImportDialog, FailuresOfTheFileEndTheRunWithoutTransaction) {
    // The expected tails are built together with the array; the path in them is the fixture's
    // file, which SetUp has already set.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> build;
        std::vector<Line> tail;
    } cases[] = {
        {"missing table",
         [](const std::filesystem::path& f) {
             // SQLite's own table goes with the automatic numbers: every table without them.
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(f.c_str(), &db), SQLITE_OK);
             for (const auto& t : QX::TesterDbTables()) {
                 std::string sql = QX::TesterDbCreateTableSql(t);
                 // Removing " autoincrement" (14 characters with its leading blank) keeps SQLite
                 // from creating sqlite_sequence, so that table is the only one the file lacks.
                 for (auto p = sql.find(" autoincrement"); p != std::string::npos; p = sql.find(" autoincrement"))
                     sql.erase(p, 14);
                 ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
             }
             sqlite3_exec(db, "insert into Kunden (Kunden_Index, Kunden_Name) values (1, 'Alpha')", nullptr, nullptr,
                          nullptr);
             sqlite3_close(db);
         },
         // The table that the file lacks, then the closing line with the
         // file and the cause.
         {{"Text 264 die Tabelle 'sqlite_sequence' fehlt.", vcl::clRed},
          {"Text 273'" + file.string() + "': Text 264 die Tabelle 'sqlite_sequence' fehlt.", vcl::clRed}}},
        {"damaged file",
         [&](const std::filesystem::path& f) {
             {
                 TesterFileBuilder b(f);
                 b.Insert("Kunden", {{"Kunden_Index", int64_t{1}}, {"Kunden_Name", std::string("Alpha")}});
                 // Four hundred results give the file enough pages that junk written from its
                 // middle damages stored data.
                 for (int64_t i = 1; i <= 400; ++i)
                     b.Insert("Ergebnisse", {{"Ergebnisse_Index", i}, {"Ergebnisse_Geraete_Index", int64_t{1}}});
             }
             const auto size = std::filesystem::file_size(f);
             std::fstream s(f, std::ios::in | std::ios::out | std::ios::binary);
             // Writes over a quarter of the file's length, starting at its middle. For example, a
             // 40000-byte file gets 10000 junk bytes from offset 20000.
             s.seekp(static_cast<std::streamoff>(size / 2));
             const std::string junk(static_cast<std::size_t>(size / 4), '\x5A');
             s.write(junk.data(), static_cast<std::streamsize>(junk.size()));
         },
         {{"database disk image is malformed", vcl::clRed},
          {"Überprüfen Sie, ob die Datenbank korrekt geschlossen wurde.", vcl::clGreen},
          {"database disk image is malformed", vcl::clRed}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, because every case registers its own modal script on the shared
        // scripted user.
        ui::User().Reset();
        run.calls.clear();
        std::error_code ec;
        // Removes the file of the case before, so the builder starts from nothing; a missing file
        // is not an error here.
        std::filesystem::remove(file, ec);
        c.build(file);
        env.lastFilePath = Path(file);
        ui::User().OnModal("TDLG_Import", {ui::Click("fBitBtn_Start"), ui::Click("fBitBtn_Abort")});
        QX::TDLG_Import dlg(nullptr, env);
        dlg.runDialog(run);
        // A file that fails while it is read never opens the host database.
        EXPECT_TRUE(run.calls.empty());
        const auto log = Log(dlg);
        // The ASSERT comes first, so the slice below never starts before the beginning of the log.
        ASSERT_GE(log.size(), c.tail.size());
        EXPECT_EQ(std::vector<Line>(log.end() - static_cast<std::ptrdiff_t>(c.tail.size()), log.end()), c.tail);
        EXPECT_TRUE(dlg.state().mError);
    }
}

TEST_F(ImportDialog, FailingHostImportIsNotRolledBackTwice) {
    BuildFile(file);
    env.lastFilePath = Path(file);
    QX::TDLG_Import dlg(nullptr, env);
    // A writing step of the importer rolls back itself, sets the error flag,
    // logs its message and raises it.
    run.importAll = [&] {
        // The hook records its Rollback through the fake, as the importer does itself.
        run.Rollback();
        dlg.state().mError = true;
        dlg.writeLog(u"Schreibfehler", QX::ELogColour::Red);
        throw vcl::Exception(u"Schreibfehler");
    };
    ui::User().OnModal("TDLG_Import", {ui::Click("fBitBtn_Start"), ui::Click("fBitBtn_Abort")});
    ui::User().OnModal("TDLG_Import_Options", {ui::Click("fBtn_OK")});
    dlg.runDialog(run);
    // Exactly one Rollback, the importer's own: the dialog adds none, but it still closes the host
    // database.
    EXPECT_EQ(run.calls, (std::vector<std::string>{"OpenHostDatabase", "SetRecords", "StartTransaction", "ImportAll",
                                                   "Rollback", "CloseHostDatabase"}));
    const auto log = Log(dlg);
    EXPECT_EQ(log.back(), (Line{"Schreibfehler", vcl::clRed}));
    EXPECT_EQ(Count(log, kDone), 0);
}

TEST_F(ImportDialog, FailureOutsideTheWritingStepsStillRollsBack) {
    BuildFile(file);
    env.lastFilePath = Path(file);
    // The exception is not a vcl::Exception, and it comes without any rollback by the importer.
    run.importAll = [] { throw std::runtime_error("bad_alloc in the device pass"); };
    ui::User().OnModal("TDLG_Import", {ui::Click("fBitBtn_Start"), ui::Click("fBitBtn_Abort")});
    ui::User().OnModal("TDLG_Import_Options", {ui::Click("fBtn_OK")});
    QX::TDLG_Import dlg(nullptr, env);
    dlg.runDialog(run);
    // Here the Rollback is the dialog's own, made after ImportAll threw.
    EXPECT_EQ(run.calls, (std::vector<std::string>{"OpenHostDatabase", "SetRecords", "StartTransaction", "ImportAll",
                                                   "Rollback", "CloseHostDatabase"}));
    // The what() text of the exception ends the log in red.
    EXPECT_EQ(Log(dlg).back(), (Line{"bad_alloc in the device pass", vcl::clRed}));
}

TEST_F(ImportDialog, ProgressStepsByTwentyThenByHundred) {
    QX::TDLG_Import dlg(nullptr, env);
    // A maximum far above the positions reached, so the bar never hits its end during the test.
    dlg.setProgressMax(10000);
    // Counts 1 to 20 bring the bar to 20.
    for (int count = 1; count <= 20; ++count) dlg.stepProgress(count);
    EXPECT_EQ(dlg.fProgressBar->Position(), 20);
    // The 80 counts from 21 to 100 move the bar 160 further, to 180.
    for (int count = 21; count <= 100; ++count) dlg.stepProgress(count);
    EXPECT_EQ(dlg.fProgressBar->Position(), 180);
    // The 200 counts from 101 to 300 move the bar 200 further, to 380.
    for (int count = 101; count <= 300; ++count) dlg.stepProgress(count);
    EXPECT_EQ(dlg.fProgressBar->Position(), 380);
}

TEST_F(ImportDialog, FileChoiceAndStartButton) {
    BuildFile(file);
    const auto gone = dir / "gone.db";
    BuildFile(gone);
    // The next file dialog that the scripted user meets answers with this path; the click on
    // fBtn_OpenFile below uses it.
    ui::User().AnswerFileDialog(Path(file));
    // Start stays disabled while no path is remembered. A path typed for a file removed before
    // Start gives message 293, and nothing starts; Open File then puts the chosen file into the
    // edit.
    ui::User().OnModal(
        "TDLG_Import",
        {ui::Do("Start is disabled without a remembered file",
                [](vcl::TForm& f) { EXPECT_FALSE(static_cast<QX::TDLG_Import&>(f).fBitBtn_Start->Enabled()); }),
         ui::SetText("fEdit_ImportFile", Path(gone)),
         ui::Do("the file disappears", [&](vcl::TForm&) { std::filesystem::remove(gone); }),
         ui::Click("fBitBtn_Start"),  // text 293, nothing starts
         ui::Click("fBtn_OpenFile"),
         // A pipe in place of the file is named as what it is and nothing
         // reads it (reading a pipe without a writer would wait for ever).
         ui::Do("the file becomes a pipe",
                [&](vcl::TForm&) {
                    // Keeps the real file aside, so it can come back before Abort.
                    std::filesystem::rename(file, dir / "kept.db");
                    // A FIFO is not a regular file, so the Start click after this shows
                    // kNoRegularFileText with the path instead of reading it.
                    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
                }),
         ui::Click("fBitBtn_Start"),
         ui::Do("the file is back", [&](vcl::TForm&) {
             std::filesystem::remove(file);
             std::filesystem::rename(dir / "kept.db", file);
         }),
         ui::Do("the chosen file is in the edit",
                [&](vcl::TForm& f) { EXPECT_EQ(static_cast<QX::TDLG_Import&>(f).fEdit_ImportFile->Text(), Path(file)); }),
         ui::Click("fBitBtn_Abort")});
    QX::TDLG_Import dlg(nullptr, env);
    dlg.runDialog(run);
    EXPECT_EQ(dlg.ModalResult(), vcl::mrAbort);  // closed before any run
    EXPECT_TRUE(run.calls.empty());
    // Two error messages: one for the vanished file, one for the pipe.
    ASSERT_EQ(ui::Record().messages.size(), 2u);
    EXPECT_EQ(ui::Record().messages[0].text, u"Text 293" + Path(gone));
    EXPECT_EQ(ui::Record().messages[0].kind, ui::DialogKind::Error);
    EXPECT_EQ(ui::Record().messages[1].text, QX::kNoRegularFileText + Path(file));
    EXPECT_EQ(ui::Record().messages[1].kind, ui::DialogKind::Error);
}

// Files dragged from the file manager onto the file edit: one file becomes
// the path (and enables Start), several leave the edit as it was; only the
// file edit takes dropped files.
TEST_F(ImportDialog, AFileDroppedOnTheFileEditIsImported) {
    BuildFile(file);
    const auto other = dir / "other.db";
    BuildFile(other, /*withRejected=*/true);
    // Reads whether Start is enabled on the form shown at that step.
    const auto start = [](vcl::TForm& f) { return static_cast<QX::TDLG_Import&>(f).fBitBtn_Start->Enabled(); };
    // The first showing only drops files and then closes with Abort, without any run.
    ui::User().OnModal(
        "TDLG_Import",
        {ui::Drop("fEdit_ImportFile", {Path(other), Path(file)}),
         ui::Do("two files leave the edit empty and Start disabled",
                [&](vcl::TForm& f) {
                    EXPECT_EQ(static_cast<QX::TDLG_Import&>(f).fEdit_ImportFile->Text(), u"");
                    EXPECT_FALSE(start(f));
                }),
         ui::Do("the memo takes no files",
                [](vcl::TForm& f) { EXPECT_THROW(ui::Drop("fMemo_Message", {u"/x.db"}).run(f), ui::EScriptFailure); }),
         ui::Click("fBitBtn_Abort")});
    // The rest as a script says it, with a blank in the folder's name.
    const auto spaced = dir / "mit Leerzeichen" / "tester 2.db";
    std::filesystem::create_directories(spaced.parent_path());
    std::filesystem::copy_file(file, spaced);
    // The quotes keep the path with its blanks as one argument of the drop step. The script adds a
    // second showing of the import dialog and one showing of the options.
    ui::LoadScript("modal TDLG_Import: drop fEdit_ImportFile \"" + spaced.string() +
                   "\"; click fBitBtn_Start; click fBitBtn_Abort\nmodal TDLG_Import_Options: click fBtn_OK\n");
    QX::TDLG_Import dlg(nullptr, env);
    dlg.runDialog(run);  // the first showing: the drops only
    EXPECT_TRUE(run.calls.empty());
    QX::TDLG_Import second(nullptr, env);
    second.runDialog(run);
    EXPECT_EQ(env.lastFilePath, Path(spaced));
    // other was built with a rejected device and would give only one, so two devices show that the
    // spaced copy of file was imported.
    EXPECT_EQ(run.devices.size(), 2u);  // the dropped file, not the other one
    EXPECT_EQ(Log(second).back(), kDone);
}

TEST_F(ImportDialog, EachRunStartsWithoutTheRedLineOfTheRunBefore) {
    const auto clean = dir / "clean.db";
    BuildFile(file, /*withRejected=*/true);
    BuildFile(clean);
    env.lastFilePath = Path(file);
    // The first Start runs the file with a rejected device; the second Start runs the clean file
    // in the same dialog.
    ui::User().OnModal("TDLG_Import", {ui::Click("fBitBtn_Start"), ui::SetText("fEdit_ImportFile", Path(clean)),
                                       ui::Click("fBitBtn_Start"), ui::Click("fBitBtn_Abort")});
    // The options step is used twice, once for each run.
    ui::User().OnModal("TDLG_Import_Options", {ui::Click("fBtn_OK")}, 2);
    QX::TDLG_Import dlg(nullptr, env);
    dlg.runDialog(run);
    // A red line kept from the first run would turn the closing line into a warning, so kDone
    // shows that the second run started afresh.
    EXPECT_EQ(Log(dlg).back(), kDone);
    // SetRecords replaces the lists, so these are the two devices of the clean file.
    EXPECT_EQ(run.devices.size(), 2u);  // the second file's devices only
}

// The reading reads the working copy, so a copy that cannot be made ends the
// run before anything is read or written.
TEST_F(ImportDialog, FailedWorkingCopyEndsTheRun) {
    BuildFile(file);
    // A folder that does not exist, so the working copy cannot be made in it.
    env.tempFolder = dir / "no such folder";
    env.lastFilePath = Path(file);
    ui::User().OnModal("TDLG_Import", {ui::Click("fBitBtn_Start"), ui::Click("fBitBtn_Abort")});
    QX::TDLG_Import dlg(nullptr, env);
    dlg.runDialog(run);
    EXPECT_TRUE(run.calls.empty());
    EXPECT_TRUE(dlg.state().mError);
    const auto log = Log(dlg);
    ASSERT_GE(log.size(), 2u);
    // The line after the opening line is the red note about the copy that could not be made.
    EXPECT_EQ(log[1].colour, vcl::clRed);
    EXPECT_NE(log[1].text.find("konnte nicht angelegt werden"), std::string::npos) << log[1].text;
    EXPECT_EQ(Count(log, kDone), 0);
}

// The user's file and its folder stay exactly as they were, whatever journal
// the file keeps: nothing is created beside it (no journal, no -wal, no
// -shm), and committed rows that still sit in its write-ahead log are read.
// The folder is read-only as well (this holds only where the tests do not run
// as root; the listing shows it either way).
TEST_F(ImportDialog, TheUsersFileAndFolderStayAsTheyWereWhateverItsJournal) {
    namespace fs = std::filesystem;
    const fs::path folder = dir / "readonly";
    struct Case {
        const char* name;
        bool rowsInWal;
    } cases[] = {{"rollback journal", false}, {"write-ahead log with committed rows", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // Gives the owner back the write access the previous case took away, so remove_all can
        // clear the folder. The error_code covers the first pass, when the folder does not exist
        // yet.
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path f = folder / "tester.db";
        BuildFile(f);
        // Adds a device and a result that stay committed in the file's write-ahead log, not in the
        // main file.
        if (c.rowsInWal)
            TesterFileBuilder::AddRowsLeftInWriteAheadLog(
                f, {{"Geraete", {{"Geraete_Index", int64_t{12}}, {"Geraete_ID", std::string("D-3")},
                                 {"Geraete_Kunden_Index", int64_t{1}}}},
                    {"Ergebnisse", {{"Ergebnisse_Index", int64_t{3}}, {"Ergebnisse_Geraete_Index", int64_t{12}}}}});
        const auto snapshot = [&] { return testpaths::Snapshot(folder); };
        const auto before = snapshot();
        // One entry for the file alone, and one more when rows still sit in the log.
        ASSERT_EQ(before.size(), c.rowsInWal ? 2u : 1u);
        // Read and enter for everyone, write for no one, so nothing can be created in the folder.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

        // A fresh run for each case, so calls and records start empty.
        run = FakeRun{};
        ui::User().Reset();
        env.lastFilePath = Path(f);
        ui::User().OnModal("TDLG_Import", {ui::Click("fBitBtn_Start"), ui::Click("fBitBtn_Abort")});
        ui::User().OnModal("TDLG_Import_Options", {ui::Click("fBtn_OK")});
        {
            // Scoped, so the dialog is destroyed before the folders are looked at.
            QX::TDLG_Import dlg(nullptr, env);
            dlg.runDialog(run);
            EXPECT_EQ(Log(dlg).back(), kDone);
        }
        // Three devices and three results show that the rows of the write-ahead log were read as
        // well.
        EXPECT_EQ(run.devices.size(), c.rowsInWal ? 3u : 2u);
        EXPECT_EQ(run.results.size(), c.rowsInWal ? 3u : 2u);
        EXPECT_TRUE(snapshot() == before) << "the folder of the tester file changed";
        // The working copy stands alone: its log is folded in.
        std::vector<std::string> temp;
        for (const auto& e : fs::directory_iterator(env.tempFolder)) temp.push_back(e.path().filename().string());
        // Only the working copy lies in the temporary folder, with no journal, -wal or -shm beside
        // it.
        EXPECT_EQ(temp, std::vector<std::string>{QX::kWorkingCopyName});
    }
    // Restores write access, so TearDown can remove the test folder.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
}

TEST_F(ImportDialog, TesterNamePrompt) {
    BuildFile(file);
    env.lastFilePath = Path(file);
    QX::TDLG_Import dlg(nullptr, env);
    bool confirmed = false;
    // askTesterName runs inside the import, so the prompt is a second modal showing of the import
    // dialog, scripted by the third OnModal below.
    run.importAll = [&] { confirmed = dlg.askTesterName(u"D-1", 1, u"0"); };
    ui::User().OnModal("TDLG_Import", {ui::Click("fBitBtn_Start"), ui::Click("fBitBtn_Abort")});
    ui::User().OnModal("TDLG_Import_Options", {ui::Click("fBtn_OK")});
    ui::User().OnModal("TDLG_Import",
                       {ui::Do("the prompt shows its own controls",
                               [](vcl::TForm& f) {
                                   auto& d = static_cast<QX::TDLG_Import&>(f);
                                   // In prompt mode the dialog narrows to 267 and hides Start; its
                                   // label joins text 248 with the device ID.
                                   EXPECT_EQ(d.Width(), 267);
                                   EXPECT_FALSE(d.fBitBtn_Start->Visible());
                                   EXPECT_EQ(d.fLbl_Msl->Caption(), u"Text 248D-1");
                               }),
                        ui::SetText("fEdit_TestPersonName", u"   "), ui::Click("fBtn_OK"),  // text 290, stays
                        ui::Check("fCB_Allchange", true), ui::SetText("fEdit_TestPersonName", u"Meier "),
                        ui::Click("fBtn_OK")});
    dlg.runDialog(run);
    EXPECT_TRUE(confirmed);
    // The name is kept as typed, trailing blank included; the blank-only name before it was
    // refused with message 290.
    EXPECT_EQ(dlg.mPromptTesterName, u"Meier ");
    EXPECT_TRUE(dlg.mForAll);
    // After the prompt, the dialog is back at width 561 with Start visible.
    EXPECT_EQ(dlg.Width(), 561);
    EXPECT_TRUE(dlg.fBitBtn_Start->Visible());
    ASSERT_EQ(ui::Record().messages.size(), 1u);
    EXPECT_EQ(ui::Record().messages[0].text, u"Text 290");
    EXPECT_EQ(Log(dlg).back(), kDone);
}

// Both import windows take the add-in's icon; the import window shows its
// hints and its instruction in black Tahoma 9.
TEST_F(ImportDialog, BothImportWindowsTakeTheAddInsIcon) {
    QX::TDLG_Import dlg(nullptr, env);
    QX::TDLG_Import_Options options(nullptr, env);
    for (const vcl::TForm* form : {static_cast<vcl::TForm*>(&dlg), static_cast<vcl::TForm*>(&options)})
        EXPECT_EQ(form->Icon.Handle, env.icon) << plat::ToUtf8(form->Name());
    EXPECT_TRUE(dlg.ShowHint);
    // A negative height gives the character height in pixels, which is how the Tahoma 9 of the
    // comment above is stated here.
    EXPECT_EQ(dlg.fMemo_Message->Font, (vcl::TFont{u"Tahoma", -12, vcl::clBlack, 0}));
}

// ---- import options -----------------------------------------------------------

class ImportOptions : public ::testing::Test {
protected:
    FakeEnvironment env;
    void SetUp() override { ui::User().Reset(); }
    void TearDown() override {
        EXPECT_EQ(ui::User().Unused(), std::vector<std::string>{});
        ui::User().Reset();
    }
    // Shows the options with the steps; answers (confirmed, place).
    std::pair<bool, int64_t> Show(std::vector<ui::Step> steps) {
        ui::User().OnModal("TDLG_Import_Options", std::move(steps));
        QX::TDLG_Import_Options dlg(nullptr, env);
        EXPECT_EQ(dlg.Caption(), u"[Quavistar QX480 OXL] Importoptionen");
        // Starts at 77, so a cancelled dialog is seen to leave the place untouched.
        int64_t place = 77;
        const bool ok = dlg.loadTaskKinds(place);
        if (ok) {
            // On a confirmed dialog, the answer written to place must equal what the dialog
            // reports as selected.
            EXPECT_EQ(dlg.getSelectedTaskKind(), place);
        }
        return {ok, place};
    }
};

TEST_F(ImportOptions, HostWithoutTaskKinds) {
    env.lastTaskKind = u"Prüfung A";
    auto expectHidden = ui::Do("only the buttons are visible", [](vcl::TForm& f) {
        auto& d = static_cast<QX::TDLG_Import_Options&>(f);
        EXPECT_FALSE(d.fCB_NotUseTaskKind->Visible());
        EXPECT_FALSE(d.fCB_TaskKind->Visible());
    });
    // With no task kinds on the host, OK answers -2, and neither the remembered kind nor the
    // settings are written.
    EXPECT_EQ(Show({expectHidden, ui::Click("fBtn_OK")}), (std::pair<bool, int64_t>{true, -2}));
    EXPECT_EQ(env.lastTaskKind, u"Prüfung A");
    EXPECT_EQ(env.saves, 0);
    // Cancel answers false and leaves place at its starting 77.
    EXPECT_EQ(Show({ui::Click("BitBtn1")}), (std::pair<bool, int64_t>{false, 77}));
}

TEST_F(ImportOptions, TaskKindsAreOfferedAndChosen) {
    env.hasTaskKinds = true;
    // The entry with id 0 is not offered, while the blanks in the other names stay in the list
    // shown.
    env.taskKinds = {{0, u"versteckt"}, {11, u"Prüfung A "}, {12, u" standard "}, {13, u"Prüfung B"}};
    struct Case {
        const char* name;
        std::u16string remembered;
        std::vector<ui::Step> steps;
        int preselected;
        int64_t answer;
        std::u16string rememberedAfter;
        bool dontUseAfter;
    } cases[] = {
        {"remembered kind preselected", u"Prüfung A", {ui::Click("fBtn_OK")}, 1, 11, u"Prüfung A", false},
        {"unknown name gives *Standard*", u"weg", {ui::Click("fBtn_OK")}, 0, -2, u"*Standard*", false},
        {"the host's STANDARD answers -2", u"", {ui::Select("fCB_TaskKind", 2), ui::Click("fBtn_OK")}, 0, -2,
         u"standard", false},
        {"the box selects *Standard*", u"Prüfung B",
         {ui::Check("fCB_NotUseTaskKind", true), ui::Click("fBtn_OK")}, 3, -2, u"*Standard*", true},
    };
    // The remembered "Prüfung A" matches "Prüfung A " despite its blank, which gives 11. An
    // unknown name falls back to *Standard*. Choosing " standard " answers -2 and remembers the
    // name trimmed. Ticking the box answers -2 and remembers *Standard*.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        env.lastTaskKind = c.remembered;
        // Reset, so the ticked box of one case does not carry into the next.
        env.dontUseTaskKinds = false;
        std::vector<ui::Step> steps{ui::Do("offered entries", [&](vcl::TForm& f) {
            auto& d = static_cast<QX::TDLG_Import_Options&>(f);
            EXPECT_EQ(d.fCB_TaskKind->Items.Lines(),
                      (std::vector<std::u16string>{u"*Standard*", u"Prüfung A ", u" standard ", u"Prüfung B"}));
            EXPECT_EQ(d.fCB_TaskKind->ItemIndex(), c.preselected);
        })};
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        EXPECT_EQ(Show(std::move(steps)), (std::pair<bool, int64_t>{true, c.answer}));
        EXPECT_EQ(env.lastTaskKind, c.rememberedAfter);
        EXPECT_EQ(env.dontUseTaskKinds, c.dontUseAfter);
    }
    // The ticked box comes back ticked, with the combo box disabled.
    EXPECT_EQ(Show({ui::Do("box ticked",
                           [](vcl::TForm& f) {
                               auto& d = static_cast<QX::TDLG_Import_Options&>(f);
                               EXPECT_TRUE(d.fCB_NotUseTaskKind->Checked());
                               EXPECT_FALSE(d.fCB_TaskKind->Enabled());
                               // The last case left the box ticked and *Standard* remembered, so
                               // index 0 is selected; after unticking, OK still answers -2 from
                               // that entry.
                               EXPECT_EQ(d.fCB_TaskKind->ItemIndex(), 0);
                           }),
                    ui::Check("fCB_NotUseTaskKind", false), ui::Click("fBtn_OK")}),
              (std::pair<bool, int64_t>{true, -2}));
}

// The help button is enabled whether or not the help file is there; with the
// file it asks for the options' topic in it, without it for the application's.
TEST_F(ImportOptions, TheHelpButtonAsksForATopicWithOrWithoutTheHelpFile) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qx-import-help-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path chm = dir / "help.chm";
    // Any content will do; this case only needs the file to exist.
    std::ofstream(chm) << "help";
    struct Case {
        const char* name;
        std::filesystem::path helpFile;
        std::u16string file;
        int context;
    };
    const Case cases[] = {
        {"no help file named", {}, u"", 0},
        {"the help file is missing", dir / "missing.chm", u"", 0},
        {"the help file is there", chm, plat::ToUtf16(chm.string()), 10002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.helpFile = c.helpFile;
        ui::Record().Clear();
        auto enabled = ui::Do("the help button is enabled", [](vcl::TForm& f) {
            EXPECT_TRUE(static_cast<QX::TDLG_Import_Options&>(f).fBtn_Help->Enabled());
        });
        // Cancel closes the options after the help request, so Show answers false here.
        Show({enabled, ui::Click("fBtn_Help"), ui::Click("BitBtn1")});
        ASSERT_EQ(ui::Record().help.size(), 1u);
        EXPECT_EQ(ui::Record().help[0].command, "context");
        // Without an existing help file, context 0 and an empty file name are requested; with the
        // file, context 10002 in that file.
        EXPECT_EQ(ui::Record().help[0].context, c.context);
        EXPECT_EQ(ui::Record().help[0].file, c.file);
    }
    std::filesystem::remove_all(dir);
}

TEST_F(ImportOptions, FailingHostGivesItsLastError) {
    env.hasTaskKinds = true;
    env.taskKindsFail = true;
    QX::TDLG_Import_Options dlg(nullptr, env);
    int64_t place = 5;
    try {
        // HostTaskKinds throws "cursor failed", and the dialog raises the environment's last error
        // message in its place; place keeps its 5.
        dlg.loadTaskKinds(place);
        ADD_FAILURE() << "no failure";
    } catch (const vcl::Exception& e) {
        EXPECT_EQ(e.Message(), u"Host: kein Zugriff auf die Tätigkeiten");
    }
    EXPECT_EQ(place, 5);
}

// The dialogs made through form creators (which pass only an owner) take the
// environment of the innermost scope that asks for them; outside an import
// run a creator cannot make one. The import dialog's static standard creator
// records its class in the library's class registry.
TEST(ImportFormCreators, ScopedPointersMakeTheDialogsWithTheScopesEnvironment) {
    // Overrides only the title, which appears in the options' caption and tells the two
    // environments apart.
    struct Titled : FakeEnvironment {
        std::u16string title;
        explicit Titled(std::u16string t) : title(std::move(t)) {}
        std::u16string GetTitle() override { return title; }
    };
    ui::User().Reset();
    Titled outer(u"Outer"), inner(u"Inner");
    {
        BTL::GAuto_FormPtr<QX::TDLG_Import_Options> options;
        // Outside any scope the creator cannot make a form, and it leaves none behind.
        EXPECT_THROW(options.GetForm(), vcl::Exception);
        EXPECT_FALSE(options.HasForm());
        BTL::GAuto_FormPtr<QX::TDLG_Import> dialog;
        {
            QX::CImportEnvironmentScope a(outer);
            {
                QX::CImportEnvironmentScope b(inner);
                // Made while inner is the innermost scope, so its caption takes "Inner".
                ASSERT_NE(options.GetForm(), nullptr);
            }
            // Made when only the outer scope is left, after the inner one has ended.
            ASSERT_NE(dialog.GetForm(), nullptr);
        }
        EXPECT_EQ(options->Caption(), u"[Inner] Importoptionen");
        // A second GetForm gives the same form, with no scope needed.
        EXPECT_EQ(options.GetForm(), options.GetForm());
        EXPECT_EQ(dialog->Name(), u"DLG_Import");
        // The static creators make nothing themselves.
        EXPECT_EQ(QX::DLG_Import, nullptr);
        EXPECT_EQ(QX::DLG_Import_Options, nullptr);
    }
    // The scopes have ended: none is current any more.
    EXPECT_THROW(QX::CImportEnvironmentScope::Current(), vcl::Exception);

    bool recorded = false;
    // Searches every module of the registry for the class name; one hit is enough.
    for (const auto& [file, module] : BTL::GetClassModules().Items())
        if (module->Classes().Find(u"TDLG_Import")) recorded = true;
    EXPECT_TRUE(recorded);
}
