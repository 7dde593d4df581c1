// The export with "Create Test" through the addin-host program: devices
// imported into a fresh home, procedures assigned and composed in the
// device list by a script, the assignments stored in the host's device
// records and written into the tester file; a second export shows them
// again; Cancel writes nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "HostRunner.h"
#include "testerfile/QX_Quavistar480_RCD_OXL_ProcedureAssignment.h"
#include "test_paths.h"
#include "text/utf.h"

namespace {

namespace fs = std::filesystem;
using QX_Quavistar480_RCD_OXL::ReadProcedureAssignment;
using testsupport::RunHost;

constexpr int64_t kFixedCode = (1 << 24) | (1 << 21) | (1 << 0) | (1 << 2) | (1 << 4) | (1 << 7);
constexpr const char* kFixedName = "SK I Ersatzableitstrom";  // fixed procedure 1 of the data folder

// A small SQLite helper: statements with bound text and integer values.
class Db {
public:
    explicit Db(const fs::path& file) { sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr); }
    ~Db() { sqlite3_close(db_); }
    using Cell = std::variant<int64_t, std::string>;
    void Run(const std::string& sql, const std::vector<Cell>& values = {}) {
        Query(sql, values, [](sqlite3_stmt*) {});
    }
    template <class F>
    void Query(const std::string& sql, const std::vector<Cell>& values, F row) {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db_) << sql;
        for (size_t i = 0; i < values.size(); ++i) {
            if (auto* n = std::get_if<int64_t>(&values[i]))
                sqlite3_bind_int64(st, int(i) + 1, *n);
            else
                sqlite3_bind_text(st, int(i) + 1, std::get<std::string>(values[i]).c_str(), -1, SQLITE_TRANSIENT);
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) row(st);
        EXPECT_EQ(rc, SQLITE_DONE) << sqlite3_errmsg(db_);
        sqlite3_finalize(st);
    }

private:
    sqlite3* db_ = nullptr;
};

std::string Col(sqlite3_stmt* st, int i) {
    const auto* t = sqlite3_column_text(st, i);
    return t ? reinterpret_cast<const char*>(t) : "";
}

// What a tester file says about its devices: inventory number ->
// (procedure name, procedure index, code).
using DeviceRows = std::map<std::string, std::tuple<std::string, int64_t, int64_t>>;

DeviceRows TesterDevices(const fs::path& file) {
    DeviceRows rows;
    Db db(file);
    db.Query("SELECT Geraete_ID, Geraete_Pruefablauf_Name, Geraete_Pruefablauf_Index, Geraete_Pruefablauf FROM Geraete",
             {}, [&](sqlite3_stmt* st) {
                 rows[Col(st, 0)] = {Col(st, 1), sqlite3_column_int64(st, 2), sqlite3_column_int64(st, 3)};
             });
    return rows;
}

class CliCreateTestExport : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("cli-create-test-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Three devices of one customer; the drills come without procedure.
        const fs::path in = dir_ / "in.db";
        fs::copy_file(fs::path(ADDIN_DATA_DIR) / "TemplateDataBase.db", in);
        Db db(in);
        db.Run("INSERT INTO Kunden (Kunden_Index, Kunden_Nummer, Kunden_Name) VALUES (?1, ?2, ?3)",
               {int64_t{1}, std::string("K-1"), std::string("Stadtwerke")});
        const std::tuple<int64_t, const char*, const char*, int64_t, const char*> devices[] = {
            {10, "A-1", "Bohrmaschine", 0, ""},
            {11, "A-2", "Bohrmaschine", 0, ""},
            {12, "B-1", "Kabeltrommel", kFixedCode, kFixedName}};
        for (const auto& [index, ident, kind, code, name] : devices)
            db.Run(
                "INSERT INTO Geraete (Geraete_Index, Geraete_ID, Geraete_Kunden_Index, Geraete_Bezeichnung, "
                "Geraete_Pruefablauf, Geraete_Pruefablauf_Name, Geraete_Pruefablauf_Index, Geraete_SK) "
                "VALUES (?1, ?2, 1, ?3, ?4, ?5, ?6, 1)",
                {index, std::string(ident), std::string(kind), code, std::string(name), int64_t{*name ? 1 : 0}});
        // The import takes devices with a test result.
        for (const auto& [index, ident, kind, code, name] : devices)
            db.Run(
                "INSERT INTO Ergebnisse (Ergebnisse_Index, Ergebnisse_Geraete_Index, Ergebnisse_Datum, "
                "Ergebnisse_Pruefablauf, Ergebnisse_Pruefablauf_Ok, Ergebnisse_Pruefername, Ergebnisse_Pruefung) "
                "VALUES (?1, ?1, '2026-03-02 09:00:00', ?2, 0, 'M. Berger', 1)",
                {index, code});
        // Committed with notes (exit 3): the drills' results have no procedure.
        const auto r = Host({"import", in.string()});
        ASSERT_EQ(r.exitCode, 3) << r.out << r.err;
    }
    void TearDown() override { fs::remove_all(dir_); }

    testsupport::HostRun Host(std::vector<std::string> args, const std::string& script = "") {
        std::vector<std::string> all{"--home", testsupport::InitialisedHome(dir_ / "home")};
        if (!script.empty()) {
            std::ofstream(dir_ / "script.txt") << script;
            all.push_back("--script");
            all.push_back((dir_ / "script.txt").string());
        }
        all.insert(all.end(), args.begin(), args.end());
        return RunHost(all);
    }
    // DEV_NO -> the decoded assignment of each host device.
    std::map<std::string, std::tuple<std::string, int64_t, int64_t, std::string>> HostAssignments() {
        std::map<std::string, std::tuple<std::string, int64_t, int64_t, std::string>> out;
        const auto r = Host({"dump", "10"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            const auto j = nlohmann::json::parse(line);
            auto text = [&](const char* f) {
                return j[f].is_string() ? plat::ToUtf16(j[f].get<std::string>()) : std::u16string();
            };
            auto a = ReadProcedureAssignment(text("EDBL_S_VALUE_1"), text("EDBL_S_VALUE_2"), text("EDBL_S_KEY"));
            if (a && !a->name.empty())
                out[j["DEV_NO"].get<std::string>()] = {plat::ToUtf8(a->name), a->number, a->code,
                                                       plat::ToUtf8(a->keyLetter)};
        }
        return out;
    }
    fs::path dir_;
};

TEST_F(CliCreateTestExport, AssignedAndComposedProceduresReachTheHostAndTheTesterFile) {
    ASSERT_EQ(HostAssignments().count("A-1"), 0u) << "the drills come without assignment";
    const std::string script =
        "modal TDLG_CreateTest: text fEdit_TestName \"Eigener Ablauf\"; click fBtn_Ok\n"
        "modal TDLG_Filter: selecttext fCB_TestProcedure \"SK I Ersatzableitstrom\"; click fBtn_Ok\n"
        "modal TDLG_Device_List2: filter TableView TableViewDev_Kind \"bohr*\"; click fBtn_TestProcedure; "
        "nofilter TableView; click fBtn_NewTest; pick TableView 2 TableViewTestProcedure \"Eigener Ablauf\"; "
        "click fBtn_startexport\n";
    const auto r = Host({"export", (dir_ / "out.db").string(), "--create-test"}, script);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

    auto stored = HostAssignments();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored["A-1"], std::make_tuple(std::string(kFixedName), int64_t{1}, kFixedCode, std::string("F")));
    EXPECT_EQ(stored["A-2"], stored["A-1"]);
    const auto& [name, number, code, letter] = stored["B-1"];
    EXPECT_EQ(name, "Eigener Ablauf");
    EXPECT_GE(number, 10000);
    EXPECT_EQ(letter, "V");

    // The tester file: the drills refer to the fixed procedure, the drum to
    // the composed procedure's own "Pruefung" row.
    DeviceRows rows = TesterDevices(dir_ / "out.db");
    EXPECT_EQ(rows["A-1"], std::make_tuple(std::string(kFixedName), int64_t{1}, kFixedCode));
    EXPECT_EQ(rows["A-2"], rows["A-1"]);
    int64_t composedId = 0;
    Db(dir_ / "out.db")
        .Query("SELECT Pruefung_ID, Pruefung_Ablauf FROM Pruefung WHERE Pruefung_Name = ?1",
               {std::string("Eigener Ablauf")}, [&](sqlite3_stmt* st) {
                   composedId = sqlite3_column_int64(st, 0);
                   EXPECT_EQ(sqlite3_column_int64(st, 1), code);
               });
    ASSERT_NE(composedId, 0) << "a Pruefung row for the composed procedure";
    EXPECT_EQ(rows["B-1"], std::make_tuple(std::string("Eigener Ablauf"), composedId, code));

    // A second export with "Create Test": the list shows the stored
    // assignments, so Start alone stores and writes them again.
    const auto again = Host({"export", (dir_ / "again.db").string(), "--create-test"},
                            "modal TDLG_Device_List2: click fBtn_startexport\n");
    ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
    EXPECT_EQ(TesterDevices(dir_ / "again.db")["A-1"], rows["A-1"]);
    EXPECT_EQ(std::get<0>(TesterDevices(dir_ / "again.db")["B-1"]), "Eigener Ablauf");
    EXPECT_EQ(HostAssignments(), stored);
}

// Three devices whose procedures the import stored under number 0 (the
// tester's index of many files), each under its own name and code: a
// "Create Test" export in which the plain answer assigns procedures only to
// devices without one keeps each device's own procedure in the tester file
// and in its host record, and no device or procedure row gets code 0.
TEST_F(CliCreateTestExport, ProceduresStoredUnderNumberZeroKeepTheirOwnCodes) {
    const fs::path in = dir_ / "zero.db";
    fs::copy_file(fs::path(ADDIN_DATA_DIR) / "TemplateDataBase.db", in);
    const std::tuple<int64_t, const char*, int64_t, const char*> devices[] = {
        {20, "C-1", 18874455, "Pruefung Alpha"},
        {21, "C-2", 18874368 | (1 << 3), "Pruefung Beta"},
        {22, "C-3", 0x1400000 | (1 << 0), "Pruefung Gamma"}};
    {
        Db db(in);
        db.Run("INSERT INTO Kunden (Kunden_Index, Kunden_Nummer, Kunden_Name) VALUES (2, 'K-2', 'Bäckerei')");
        for (const auto& [index, ident, code, name] : devices) {
            db.Run(
                "INSERT INTO Geraete (Geraete_Index, Geraete_ID, Geraete_Kunden_Index, Geraete_Bezeichnung, "
                "Geraete_Pruefablauf, Geraete_Pruefablauf_Name, Geraete_Pruefablauf_Index, Geraete_SK) "
                "VALUES (?1, ?2, 2, 'Toaster', ?3, ?4, 0, 1)",
                {index, std::string(ident), code, std::string(name)});
            db.Run(
                "INSERT INTO Ergebnisse (Ergebnisse_Index, Ergebnisse_Geraete_Index, Ergebnisse_Datum, "
                "Ergebnisse_Pruefablauf, Ergebnisse_Pruefablauf_Ok, Ergebnisse_Pruefername, Ergebnisse_Pruefung) "
                "VALUES (?1, ?1, '2026-03-02 09:00:00', ?2, 0, 'M. Berger', 1)",
                {index, code});
        }
    }
    const auto imported = Host({"import", in.string()});
    ASSERT_EQ(imported.exitCode, 0) << imported.out << imported.err;
    auto before = HostAssignments();
    for (const auto& [index, ident, code, name] : devices)
        ASSERT_EQ(before[ident], std::make_tuple(std::string(name), int64_t{0}, code, std::string("F"))) << ident;

    const auto r = Host({"export", (dir_ / "out.db").string(), "--create-test"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    DeviceRows rows = TesterDevices(dir_ / "out.db");
    auto after = HostAssignments();
    for (const auto& [index, ident, code, name] : devices) {
        SCOPED_TRACE(ident);
        EXPECT_EQ(rows[ident], std::make_tuple(std::string(name), int64_t{0}, code));
        EXPECT_EQ(after[ident], before[ident]);
    }
    int64_t zeroCodes = -1;
    Db(dir_ / "out.db")
        .Query("SELECT (SELECT count(*) FROM Geraete WHERE Geraete_Pruefablauf = 0) + "
               "(SELECT count(*) FROM Pruefung WHERE Pruefung_Ablauf = 0)",
               {}, [&](sqlite3_stmt* st) { zeroCodes = sqlite3_column_int64(st, 0); });
    EXPECT_EQ(zeroCodes, 0);
}

TEST_F(CliCreateTestExport, LoadListsBothDeviceLists) {
    const auto r = Host({"load"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* form : {"form class: TDLG_Device_List2\n", "form class: TDLG_Device_List\n"})
        EXPECT_NE(r.out.find(form), std::string::npos) << form << r.out;
}

TEST_F(CliCreateTestExport, CancelWritesNothingAndPlainAnswersAssignTheFirstProcedure) {
    const auto before = Host({"dump", "10"}).out;
    const auto cancelled = Host({"export", (dir_ / "cancel.db").string(), "--create-test"},
                                "modal TDLG_Device_List2: click fBtn_Cancel\n");
    EXPECT_EQ(cancelled.exitCode, 1) << cancelled.out << cancelled.err;
    EXPECT_FALSE(fs::exists(dir_ / "cancel.db"));
    EXPECT_EQ(Host({"dump", "10"}).out, before);

    // Without a script: every device without procedure gets the first known one.
    const auto plain = Host({"export", (dir_ / "plain.db").string(), "--create-test"});
    ASSERT_EQ(plain.exitCode, 0) << plain.out << plain.err;
    for (const auto& [ident, row] : TesterDevices(dir_ / "plain.db")) EXPECT_EQ(std::get<0>(row), kFixedName) << ident;
    EXPECT_EQ(HostAssignments().size(), 3u);

    // A plain export clears "Create Test" again: no device list, which no
    // script and no plain answer would close.
    const auto later = Host({"export", (dir_ / "later.db").string()});
    EXPECT_EQ(later.exitCode, 0) << later.out << later.err;
}

// Start export with a host that refuses to change its device records (a
// trigger in host.db): the user sees the host's reason, not text 277 (which
// would send them looking for a device without procedure); nothing is
// stored and nothing is written.
TEST_F(CliCreateTestExport, ARefusedSaveAtStartShowsTheHostsReason) {
    Db(dir_ / "home" / "host.db")
        .Run("CREATE TRIGGER refuse_device_updates BEFORE UPDATE ON Device "
             "BEGIN SELECT RAISE(ABORT, 'Arbeitsmittel sind gesperrt'); END");
    const auto before = Host({"dump", "10"}).out;
    const std::string script =
        "modal TDLG_Filter: selecttext fCB_TestProcedure \"SK I Ersatzableitstrom\"; click fBtn_Ok\n"
        "modal TDLG_Device_List2: filter TableView TableViewDev_Kind \"bohr*\"; click fBtn_TestProcedure; "
        "nofilter TableView; click fBtn_startexport; click fBtn_Cancel\n";
    const auto r = Host({"export", (dir_ / "out.db").string(), "--create-test"}, script);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("Arbeitsmittel sind gesperrt"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Mindestens einem Arbeitsmittel"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "out.db"));
    EXPECT_EQ(Host({"dump", "10"}).out, before);
}

// A procedure name typed in the pick dialog that no procedure has is refused
// with a warning and assigned to nobody: Start then finds the drills without
// procedure (text 277), a known pick lets it through, and neither the host
// nor the tester file ever holds the typed name or a procedure of code 0.
TEST_F(CliCreateTestExport, ATypedUnknownProcedureNameIsRefused) {
    const std::string script =
        "modal TDLG_Filter: text fCB_TestProcedure \"Unbekannt\"; click fBtn_Ok\n"
        "modal TDLG_Filter: selecttext fCB_TestProcedure \"SK I Ersatzableitstrom\"; click fBtn_Ok\n"
        "modal TDLG_Device_List2: filter TableView TableViewDev_Kind \"bohr*\"; click fBtn_TestProcedure; "
        "nofilter TableView; click fBtn_startexport; filter TableView TableViewDev_Kind \"bohr*\"; "
        "click fBtn_TestProcedure; nofilter TableView; click fBtn_startexport\n";
    const auto r = Host({"export", (dir_ / "out.db").string(), "--create-test"}, script);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const size_t refusal = r.err.find("Es gibt keinen Prüfablauf „Unbekannt“");
    EXPECT_NE(refusal, std::string::npos) << r.err;
    EXPECT_GT(r.err.find("Mindestens einem Arbeitsmittel"), refusal) << r.err;

    int64_t unknownRows = -1;
    Db(dir_ / "out.db")
        .Query("SELECT (SELECT count(*) FROM Pruefung WHERE Pruefung_Name = 'Unbekannt' OR Pruefung_Ablauf = 0) + "
               "(SELECT count(*) FROM Geraete WHERE Geraete_Pruefablauf_Name = 'Unbekannt' OR Geraete_Pruefablauf = 0)",
               {}, [&](sqlite3_stmt* st) { unknownRows = sqlite3_column_int64(st, 0); });
    EXPECT_EQ(unknownRows, 0);
    DeviceRows rows = TesterDevices(dir_ / "out.db");
    EXPECT_EQ(rows["A-1"], std::make_tuple(std::string(kFixedName), int64_t{1}, kFixedCode));
    EXPECT_EQ(rows["A-2"], rows["A-1"]);
    for (const auto& [ident, assignment] : HostAssignments()) EXPECT_NE(std::get<0>(assignment), "Unbekannt") << ident;
}

// The device list stores the assignments before the tester file is written.
// When the file then fails, the run says plainly that the host records keep
// them; while an import (or another such export) holds the home's lock, the
// run does not start at all. A plain export needs no lock.
TEST_F(CliCreateTestExport, HostRecordsChangedByTheDeviceListAreReportedAndLocked) {
    const fs::path foreign = dir_ / "notes.db";
    std::ofstream(foreign) << "not a tester file";
    const auto failed = Host({"export", foreign.string(), "--existing", "--create-test"});
    EXPECT_EQ(failed.exitCode, 1) << failed.out << failed.err;
    // The two drills got the first known procedure; the drum kept its own.
    EXPECT_NE(failed.err.find("export failed: the tester file is as it was; the procedure assignments stored in 2 "
                              "host device records by the device list stay stored"),
              std::string::npos)
        << failed.out;
    EXPECT_EQ(HostAssignments().size(), 3u);
    const auto stored = Host({"dump", "10"}).out;

    const int lock = ::open((dir_ / "home" / "import.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    const auto refused = Host({"export", (dir_ / "locked.db").string(), "--create-test"});
    EXPECT_EQ(refused.exitCode, 1) << refused.out << refused.err;
    EXPECT_NE(refused.err.find("this export did not start"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(dir_ / "locked.db"));
    EXPECT_EQ(Host({"dump", "10"}).out, stored);
    const auto plain = Host({"export", (dir_ / "plain.db").string()});
    EXPECT_EQ(plain.exitCode, 0) << plain.out << plain.err;
    ::close(lock);

    const auto again = Host({"export", (dir_ / "again.db").string(), "--create-test"});
    EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
    EXPECT_NE(again.out.find("host device records changed by the device list: 0\n"), std::string::npos) << again.out;
}

}  // namespace
