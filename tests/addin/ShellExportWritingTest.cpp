// The tester-file writer moved by the export's progress window: the maximum,
// the steps, and a Cancel in the window that rolls the whole write back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "export/QX_Quavistar480_RCD_OXL_Export.h"
#include "export/QX_Quavistar480_RCD_OXL_ExportProgress.h"
#include "QX_Quavistar480_RCD_OXL_i18n.h"
#include "ui/script.h"
#include <sqlite3.h>
#include "ShellFixture.h"
#include "TesterFileBuilder.h"

namespace {

// The whole file as bytes, used to prove a rolled-back write left the file unchanged; a missing
// file reads as empty.
std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A Cancel pressed before the write makes its first progress step throw and undoes everything; a
// second write after Start runs to the end.
TEST_F(ShellTest, TesterFileWriterMovesTheProgressWindowAndCancelRollsBack) {
    // The folder carries the process id so test runs at the same time do not share files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("shell_export_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "tester.db";
    { testsupport::TesterFileBuilder b(file); }
    const std::string before = Bytes(file);

    CExportData data;
    // Twelve customers, each a progress step of the write.
    for (int i = 0; i < 12; ++i) {
        CCustomer c;
        c.Kunden_Index = 100 + i;
        c.Kunden_Name = u"Kunde " + plat::ToUtf16(std::to_string(i));
        data.customers.push_back(c);
    }
    CExportWriteOptions options;
    // Text 242 is the placeholder procedure name the writer uses.
    options.placeholderProcedureName = getText(242);

    TDLG_PROGRESSBAR dlg(nullptr);
    dlg.SetupExport();
    dlg.Start();
    CProgressBarExportProgress progress(dlg);
    // Cancel is pressed before the write begins, so the first check of the progress throws
    // EProgressException.
    dlg.fBtn_Cancel->Click();
    EXPECT_THROW(writeTesterFile(file, EExportTarget::ExistingFile, std::filesystem::path(ADDIN_DATA_DIR) /
                                     "TemplateDataBase.db", data, options, progress),
                 EProgressException);
    EXPECT_EQ(Bytes(file), before);

    // Start clears the cancel, so the same window and progress object drive a complete write.
    dlg.Start();  // clears the cancel
    writeTesterFile(file, EExportTarget::ExistingFile, std::filesystem::path(ADDIN_DATA_DIR) / "TemplateDataBase.db",
                    data, options, progress);
    // The maximum is the twelve customers plus 50 more steps; after the write the position stands
    // at 12, one step per customer.
    EXPECT_EQ(dlg.GetMax(), 12 + 50);
    EXPECT_EQ(dlg.GetPosition(), 12);
    EXPECT_NE(Bytes(file), before);
    dlg.Finish();
    std::filesystem::remove_all(dir);
}


// A message whose text holds this.
ui::MessageMatch Containing(const std::u16string& text) {
    // Matches any message whose text contains the given text, whatever its kind.
    ui::MessageMatch match;
    match.textContains = text;
    return match;
}

// A value of a query on a tester file, as text.
std::string Query(const fs::path& file, const std::string& sql) {
    // Only the first column is read; rows are joined with '|', a NULL value reads as "NULL", no
    // rows give an empty text and a statement that cannot be prepared gives "ERROR".
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    std::string out = "ERROR";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
        out.clear();
        while (sqlite3_step(s) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(s, 0);
            out += (out.empty() ? "" : "|") + std::string(t ? reinterpret_cast<const char*>(t) : "NULL");
        }
    }
    // Finalize and close accept the null handles left when open or prepare failed.
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

// Runs the export form with one customer and one device that belongs to it, in new-file mode
// unless a test switches to an existing file.
class ExportFormTest : public ShellTest {
protected:
    fs::path dir;
    CCustomerList customers;
    CDeviceList devices;
    TDLG_PROGRESSBAR* progress = nullptr;

    // The device refers to customer 41 through mHostCustomerId, and its procedure name is the
    // placeholder text 242.
    void SetUp() override {
        ShellTest::SetUp();
        dir = root_ / "Export";
        fs::create_directories(dir);
        CCustomer c;
        c.Kunden_Index = 41;
        c.Kunden_Name = u"Kunde";
        customers = {c};
        CDevice d;
        d.Geraete_Index = 7;
        d.Geraete_ID = u"INV-7";
        d.mHostCustomerId = 41;
        d.Geraete_Pruefablauf = 0x1200000;
        d.Geraete_Pruefablauf_Name = getText(242);
        devices = {d};
        // The progress window is owned by the fixture and passed to exportData by address, so its
        // visibility can be checked after each run.
        progress = new TDLG_PROGRESSBAR(nullptr);
    }
    void TearDown() override {
        delete progress;
        ShellTest::TearDown();
    }
    // The mode is saved when ini is destroyed at the end of the function, before Run reads it.
    static void ExistingMode() {
        CIniFile ini;
        ini.SetDataExportInNewDb(false);
    }
    bool Run() {
        TDLG_Export form(nullptr);
        // Only the manufacturer list holds data, one manufacturer with index 3.
        return form.exportData(devices, customers, &progress, {}, {{3, u"Hersteller"}}, {});
    }
    // The message texts alone, in the order shown.
    std::vector<std::u16string> Messages() const {
        std::vector<std::u16string> out;
        for (const auto& m : ui::Record().messages) out.push_back(m.text);
        return out;
    }
};

// A typed name without extension gets .DB; the device row has its customer index, and its
// placeholder procedure name is written as NULL.
TEST_F(ExportFormTest, NewFileGetsItsExtensionAndSuccessIsShownOnceItIsWritten) {
    ui::User().AnswerFileDialog(plat::ToUtf16((dir / "export").string()));
    EXPECT_TRUE(Run());
    const fs::path file = dir / "export.DB";
    EXPECT_EQ(Query(file, "SELECT Geraete_ID || ',' || Geraete_Kunden_Index || ',' || "
                          "ifnull(Geraete_Pruefablauf_Name, 'NULL') FROM Geraete"),
              "INV-7,41,NULL");
    EXPECT_EQ(Query(file, "SELECT name FROM Manufacturers"), "Hersteller");
    // The success text 297 is the only message, and the progress window is hidden and the cursor
    // restored afterwards.
    EXPECT_EQ(Messages(), std::vector<std::u16string>{getText(297)});
    EXPECT_FALSE(progress->Visible());
    EXPECT_EQ(vcl::Screen()->Cursor(), vcl::crArrow);
}

// The success message comes only after the commit (and, for a new file,
// after it took its place): a failure there is raised, never reported as
// success, and the user's file stays as it was.
TEST_F(ExportFormTest, AFailedCommitOrPlacementShowsNoSuccess) {
    // Two ways the write fails after it began: a commit blocked by another reader, and a new file
    // that cannot replace a folder of the same name.
    struct Case {
        const char* name;
        bool newFile;
    };
    for (const Case c : {Case{"commit refused by a reading connection", false},
                         Case{"new file cannot take the place of a folder", true}}) {
        SCOPED_TRACE(c.name);
        ui::User().Reset();
        const fs::path file = dir / "tester.db";
        fs::remove_all(file);
        if (!c.newFile) {
            ExistingMode();
            testsupport::TesterFileBuilder b(file);
            b.Insert("Kunden", {{"Kunden_Index", int64_t{1}}, {"Kunden_Name", std::string("Bestand")}});
        } else {
            // A folder with a file inside takes the target's name, and the overwrite question,
            // text 265, is answered Yes.
            fs::create_directories(file);
            Put("Export/tester.db/inside.txt", "kept");
            ui::User().AnswerMessage(Containing(getText(265)), vcl::mrYes);
        }
        const std::string before = c.newFile ? "" : Bytes(file);
        ui::User().AnswerFileDialog(plat::ToUtf16(file.string()));

        sqlite3* reader = nullptr;
        if (!c.newFile) {
            // A read transaction of another program: the writer may begin,
            // but its commit finds the file locked.
            ASSERT_EQ(sqlite3_open_v2(file.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM Kunden", nullptr, nullptr, nullptr),
                      SQLITE_OK);
        }
        std::string failure;
        try {
            Run();
        } catch (const vcl::Exception& e) {
            failure = e.what();
        }
        // The reader is closed only after Run; when no reader was opened this closes a null
        // handle.
        sqlite3_close(reader);
        EXPECT_FALSE(failure.empty()) << "the failure is raised to the caller";
        // Whatever messages were shown, none is the success text 297.
        for (const std::u16string& m : Messages()) EXPECT_NE(m, getText(297));
        EXPECT_FALSE(progress->Visible());
        if (c.newFile) {
            EXPECT_TRUE(fs::is_directory(file));
        } else {
            EXPECT_EQ(Bytes(file), before);
            EXPECT_NE(failure.find("locked"), std::string::npos) << failure;
        }
        // No temporary file is left next to the target: the folder holds tester.db alone.
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"tester.db"});
        fs::remove_all(file);
        // New-file mode is saved again so the next case starts from it.
        CIniFile ini;
        ini.SetDataExportInNewDb(true);
    }
}

TEST_F(ExportFormTest, ReplacingAnExistingFileAsksAndKeepsItUntilTheNewOneIsComplete) {
    const fs::path file = dir / "old.db";
    Put("Export/old.db", "the user's old file");
    // No: the dialog again, a name without extension is used as typed.
    ui::User().AnswerFileDialog(plat::ToUtf16(file.string()));
    // No to the overwrite question opens the file dialog again, and the old file is not touched.
    ui::User().AnswerMessage(Containing(getText(265)), vcl::mrNo);
    ui::User().AnswerFileDialog(plat::ToUtf16((dir / "other").string()));
    EXPECT_TRUE(Run());
    EXPECT_EQ(Query(dir / "other", "SELECT Geraete_ID FROM Geraete"), "INV-7");
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's old file");

    // Yes, then Cancel in the progress window: the old file is still there.
    ui::User().Reset();
    ui::User().AnswerFileDialog(plat::ToUtf16(file.string()));
    ui::User().AnswerMessage(Containing(getText(265)), vcl::mrYes);
    // Cancel is pressed at the progress window's first pump, after Yes was given but before the
    // new file is complete.
    ui::User().AtPump(1, "TDLG_PROGRESSBAR", {ui::Click("fBtn_Cancel")});
    // The cancelled export returns false and the old file still holds its text.
    EXPECT_FALSE(Run());
    std::ifstream again(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), "the user's old file");
}

TEST_F(ExportFormTest, GivingUpTheFileChoiceWritesNothing) {
    // Cancelling the file dialog shows text 275, writes nothing and leaves the progress window
    // hidden.
    ui::User().CancelFileDialog();
    EXPECT_FALSE(Run());
    EXPECT_EQ(Messages(), std::vector<std::u16string>{getText(275)});
    EXPECT_FALSE(progress->Visible());

    ExistingMode();
    ui::Record().Clear();
    ui::User().AnswerFileDialog(plat::ToUtf16((dir / "missing.db").string()));
    // In existing mode a missing file asks whether another database should be chosen; No also ends
    // with text 275 and leaves the folder empty.
    ui::User().AnswerMessage(Containing(u" ist nicht vorhanden!\nMöchten Sie ein andere Datenbank auswählen?"),
                             vcl::mrNo);
    EXPECT_FALSE(Run());
    EXPECT_EQ(Messages().back(), getText(275));
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(ExportFormTest, ExistingFileIsMergedAndAForeignFileIsRefused) {
    ExistingMode();
    const fs::path file = dir / "tester.db";
    { testsupport::TesterFileBuilder b(file); }
    ui::User().AnswerFileDialog(plat::ToUtf16(file.string()));
    EXPECT_TRUE(Run());
    // Merging into an existing tester file adds the one device.
    EXPECT_EQ(Query(file, "SELECT count(*) FROM Geraete"), "1");

    // A file without the Sequences table is refused as incompatible before anything is written.
    testsupport::TesterFileLayout noSequences;
    noSequences.missingTables = {"Sequences"};
    { testsupport::TesterFileBuilder b(file, noSequences); }
    const std::string before = Bytes(file);
    ui::User().AnswerFileDialog(plat::ToUtf16(file.string()));
    try {
        Run();
        ADD_FAILURE() << "no failure";
    } catch (const vcl::EDatabaseError& e) {
        ADD_FAILURE() << "a database failure: " << e.what();
    } catch (const vcl::Exception& e) {
        EXPECT_STREQ(e.what(), "incompatible");
    }
    EXPECT_EQ(Bytes(file), before);

    testsupport::TesterFileLayout noColumn;
    // A missing column of Kunden surfaces as a database error with the missing-field text.
    noColumn.missingColumns["Kunden"] = {"Kunden_Fax"};
    { testsupport::TesterFileBuilder b(file, noColumn); }
    ui::User().AnswerFileDialog(plat::ToUtf16(file.string()));
    try {
        Run();
        ADD_FAILURE() << "no failure";
    } catch (const vcl::EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "the field was not found");
    }
}

// The caption carries the device name, and the fixed procedures read from the data folder begin
// with key letter F.
TEST_F(ExportFormTest, ReadsTheFixedProceduresOfTheDataFolder) {
    TDLG_Export form(nullptr);
    EXPECT_EQ(form.Caption(), u"[Quavistar QX480 OXL] Datenexport");
    CTestProcedureList list;
    form.readFixedTestProcedures(list);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front().mKeyLetter, u"F");
}

}  // namespace
