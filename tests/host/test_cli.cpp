// The addin-host program as a user runs it.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HostRunner.h"
#include "TesterFileBuilder.h"
#include "test_paths.h"

namespace {

using testsupport::HostRun;
using testsupport::HasLine;
using testsupport::RunHost;
namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}


fs::path HostDatabase(const fs::path& home) { return home / "host.db"; }

std::vector<nlohmann::json> Dump(const fs::path& home, int classNo) {
    HostRun r = RunHost({"--home", testsupport::InitialisedHome(home), "dump", std::to_string(classNo)});
    std::vector<nlohmann::json> rows;
    for (const std::string& line : Lines(r.out)) rows.push_back(nlohmann::json::parse(line));
    return rows;
}

TEST(Cli, InitCreatesTheHomeOnceThenChangesNothing) {
    testpaths::TempDir tmp;
    auto home = tmp.path() / "home";
    HostRun first = RunHost({"--home", home.string(), "init"});
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(first.out.rfind("created ", 0), 0u) << first.out;
    EXPECT_TRUE(fs::exists(home / "host.db"));
    auto stamp = fs::last_write_time(home / "host.db");
    HostRun second = RunHost({"--home", home.string(), "init"});
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.out.rfind("unchanged ", 0), 0u) << second.out;
    EXPECT_EQ(fs::last_write_time(home / "host.db"), stamp);
}

TEST(Cli, LoadPrintsTheHandshakeTheNameAndTheClassesInOrder) {
    testpaths::TempDir tmp;
    HostRun r = RunHost({"--home", testsupport::InitialisedHome(tmp.path()), "load"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.rfind("handshake: accepted\nadd-in: QX_Rorevurerad::Quavistar_480_RCD_OXL\n"
                          "class: QX_Quavistar480_RCD_OXL::CAddIn\n",
                          0),
              0u)
        << r.out;
}

// Every dialog of the add-in reaches the host as a form class at load, the
// add-in's own first, in the link order of their units, then those that the
// add-in base makes for itself.
TEST(Cli, LoadListsEveryFormClassOfTheAddInInLinkOrder) {
    testpaths::TempDir tmp;
    HostRun r = RunHost({"--home", testsupport::InitialisedHome(tmp.path()), "load"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::string> forms;
    std::istringstream lines(r.out);
    const std::string prefix = "form class: ";
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0) forms.push_back(line.substr(prefix.size()));
    const std::vector<std::string> addIn = {"TDLG_MeasureTripleValue", "TDLG_PROGRESSBAR", "TDLG_Export",
                                            "TDLG_CreateTest", "TDLG_Filter", "TDLG_Device_List",
                                            "TDLG_Device_List2", "TDLG_Import_Options"};
    ASSERT_GE(forms.size(), addIn.size()) << r.out;
    EXPECT_EQ(std::vector<std::string>(forms.begin(), forms.begin() + std::ptrdiff_t(addIn.size())), addIn)
        << r.out;
    const std::set<std::string> base(forms.begin() + std::ptrdiff_t(addIn.size()), forms.end());
    EXPECT_EQ(base, (std::set<std::string>{"TDLG_FirstUseInfo", "TDLG_ReadMe", "TINFO_DLG"})) << r.out;
}

TEST(Cli, FailuresExitNonZero) {
    testpaths::TempDir tmp;
    HostRun missing = RunHost({"--home", testsupport::InitialisedHome(tmp.path()), "--addin", (tmp.path() / "none.so").string(), "load"});
    EXPECT_NE(missing.exitCode, 0);
    HostRun unknown = RunHost({"--home", testsupport::InitialisedHome(tmp.path()), "no-such-command"});
    EXPECT_NE(unknown.exitCode, 0);
}

// A file that cannot be read is refused before anything starts: not even the
// home is created.
TEST(CliImport, AFileThatCannotBeReadIsRefusedAndChangesNothing) {
    testpaths::TempDir tmp;
    fs::create_directories(tmp.path() / "folder.db");
    // A pipe without a writer: opening it for reading the usual way waits for ever.
    ASSERT_EQ(::mkfifo((tmp.path() / "pipe.db").c_str(), 0600), 0);
    // Two links that name each other: there is something under the name, but no file.
    fs::create_symlink(tmp.path() / "loop-b.db", tmp.path() / "loop-a.db");
    fs::create_symlink(tmp.path() / "loop-a.db", tmp.path() / "loop-b.db");
    struct Case {
        fs::path file;
        std::string says;
    } cases[] = {{tmp.path() / "missing.db", "does not exist"},
                 {tmp.path() / "folder.db", "is a folder"},
                 {tmp.path() / "pipe.db", "is not a regular file"},
                 {"/dev/null", "is not a regular file"},
                 {tmp.path() / "loop-a.db", "is a loop of symbolic links"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        HostRun r = RunHost({"--home", (tmp.path() / "home").string(), "import", c.file.string()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("addin-host: the tester file " + c.file.string() + " " + c.says), std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(tmp.path() / "home"));
    }
}

// Two customers (or only the first), a device each, one result each; the
// second result was saved without a tester's name when `unnamed`.
void BuildTesterFile(const fs::path& f, bool unnamed = false, int64_t customers = 2) {
    testsupport::TesterFileBuilder b(f);
    const char* names[] = {"Alpha GmbH", "Beta KG"};
    for (int64_t i = 1; i <= customers; ++i)
        b.Insert("Kunden", {{"Kunden_Index", i}, {"Kunden_Name", std::string(names[i - 1])}});
    for (int64_t i = 1; i <= customers; ++i) {
        b.Insert("Geraete", {{"Geraete_Index", 10 + i},
                             {"Geraete_ID", "D-" + std::to_string(i)},
                             {"Geraete_Kunden_Index", i},
                             {"Geraete_Pruefintervall", int64_t{12}}});
        b.Insert("Ergebnisse", {{"Ergebnisse_Index", i},
                                {"Ergebnisse_Geraete_Index", 10 + i},
                                {"Ergebnisse_Datum", "2026-03-0" + std::to_string(i) + " 10:00:00"},
                                {"Ergebnisse_Pruefername", std::string(unnamed && i == 2 ? "" : "M. Berger")},
                                {"Ergebnisse_Pruefablauf", int64_t{1} << 2},  // protective-conductor resistance
                                {"Ergebnisse_RSL_mw_rsl", 0.12},
                                {"Ergebnisse_RSL_gw_rsl", 0.3}});
    }
}

TEST(CliImport, ImportsTheFileWithItsLogAndSummaryAndSkipsWhatIsThereOnTheSecondRun) {
    testpaths::TempDir tmp;
    const fs::path file = tmp.path() / "tester.db", home = tmp.path() / "home";
    BuildTesterFile(file);
    HostRun r = RunHost({"--home", testsupport::InitialisedHome(home), "import", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // Not a terminal: prefixes, no colours, no progress line.
    EXPECT_EQ(r.out.find('\033'), std::string::npos);
    EXPECT_EQ(r.err.find('\r'), std::string::npos);
    EXPECT_TRUE(HasLine(r.out, "Die Daten werden eingelesen...")) << r.out;
    EXPECT_TRUE(HasLine(r.out, "OK: 2 Datensätze wurde aus der Tabelle Kunden ausgelesen.")) << r.out;
    EXPECT_TRUE(HasLine(r.out, "OK: 2 Datensätze wurde aus der Tabelle Ergebnisse ausgelesen.")) << r.out;
    EXPECT_EQ(r.out.find("ERROR:"), std::string::npos) << r.out;
    for (const char* line : {"  customers (class 1): 2 (+2)", "  devices (class 10): 2 (+2)",
                             "  test reports (class 25): 2 (+2)", "import committed"})
        EXPECT_TRUE(HasLine(r.out, line)) << line << "\n" << r.out;
    const auto customers = Dump(home, 1);
    ASSERT_EQ(customers.size(), 2u);
    const auto reports = Dump(home, 25);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0]["TESTER_NAME"], "M. Berger");

    // The same file again: every result finds its report, nothing is added.
    HostRun again = RunHost({"--home", testsupport::InitialisedHome(home), "import", file.string()});
    EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
    EXPECT_TRUE(HasLine(again.out, "  test reports (class 25): 2")) << again.out;
    EXPECT_EQ(Dump(home, 1).size(), 2u);
}

// A line feed is a legal character of a file name: such a file is chosen in
// the file dialog (it cannot be typed) and imported like any other.
// Its rows are imported like any other's; only the settings, which keep the
// last file's path, cannot hold the name: that is said, and the exit code is 3.
TEST(CliImport, AFileNameWithALineFeedImportsLikeAnyOther) {
    testpaths::TempDir tmp;
    const fs::path file = tmp.path() / "tester\nneu.db", home = tmp.path() / "home";
    BuildTesterFile(file);
    HostRun r = RunHost({"--home", testsupport::InitialisedHome(home), "import", file.string()});
    EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
    EXPECT_TRUE(HasLine(r.out, "import committed")) << r.out;
    EXPECT_NE(r.err.find("addin-host: the add-in's settings were not saved"), std::string::npos) << r.err;
    EXPECT_EQ(Dump(home, 10).size(), 2u);
}

// A tester file in WAL mode, its newest rows committed but still in its
// -wal, in a folder the user cannot write: every row is imported, and the
// folder and both files are exactly as they were. Run as "nobody" where the
// tests run as root (for root no folder is read-only).
TEST(CliImport, AWalFileInAReadOnlyFolderImportsWithAllItsRowsAndStaysAsItWas) {
    testpaths::TempDir tmp;
    fs::permissions(tmp.path(), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
    const fs::path folder = tmp.path() / "readonly", home = tmp.path() / "home";
    fs::create_directories(folder);
    fs::create_directories(home);
    const fs::path file = folder / "tester.db";
    BuildTesterFile(file);
    testsupport::TesterFileBuilder::AddRowsLeftInWriteAheadLog(
        file, {{"Kunden", {{"Kunden_Index", int64_t{3}}, {"Kunden_Name", std::string("Gamma OHG")}}},
               {"Geraete", {{"Geraete_Index", int64_t{13}}, {"Geraete_ID", std::string("D-3")},
                            {"Geraete_Kunden_Index", int64_t{3}}}},
               {"Ergebnisse", {{"Ergebnisse_Index", int64_t{3}}, {"Ergebnisse_Geraete_Index", int64_t{13}},
                               {"Ergebnisse_Datum", std::string("2026-03-03 10:00:00")},
                               {"Ergebnisse_Pruefername", std::string("M. Berger")},
                               {"Ergebnisse_Pruefablauf", int64_t{1} << 2},
                               {"Ergebnisse_RSL_mw_rsl", 0.12},
                               {"Ergebnisse_RSL_gw_rsl", 0.3}}}});
    std::optional<uid_t> user;
    if (::geteuid() == 0) {
        user = 65534;  // nobody
        ASSERT_EQ(::chown(home.c_str(), *user, *user), 0);
    }
    for (const auto& e : fs::directory_iterator(folder))
        fs::permissions(e.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const auto snapshot = [&] { return testpaths::Snapshot(folder); };
    const auto before = snapshot();
    ASSERT_EQ(before.size(), 2u);  // the file and its -wal

    ASSERT_EQ(RunHost({"--home", home.string(), "init"}, user).exitCode, 0);
    HostRun r = RunHost({"--home", home.string(), "import", file.string()}, user);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(HasLine(r.out, "  devices (class 10): 3 (+3)")) << r.out;
    EXPECT_TRUE(HasLine(r.out, "  test reports (class 25): 3 (+3)")) << r.out;
    EXPECT_TRUE(snapshot() == before) << "the folder of the tester file changed";
}

// The reading drops a result whose device is not in the file: the log names
// it in red (standard error) and the run says that rows were left out (exit 3).
TEST(CliImport, ARowLeftOutForWantOfItsDeviceIsSaidAndExitsThree) {
    testpaths::TempDir tmp;
    const fs::path file = tmp.path() / "tester.db", home = tmp.path() / "home";
    BuildTesterFile(file);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db,
                               "INSERT INTO Ergebnisse (Ergebnisse_Index, Ergebnisse_Geraete_Index, "
                               "Ergebnisse_Pruefername) VALUES (3, 99, 'M. Berger')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    HostRun r = RunHost({"--home", testsupport::InitialisedHome(home), "import", file.string()});
    EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
    EXPECT_EQ(r.out.find("ERROR:"), std::string::npos) << r.out;  // red lines go to standard error
    EXPECT_TRUE(HasLine(r.err, "ERROR: 1 von 3 Ergebnissen wurde nicht übernommen: Die Datei enthält kein "
                               "Arbeitsmittel dazu (Ergebnisse_Index 3)."))
        << r.err;
    EXPECT_TRUE(HasLine(r.err, "addin-host: 1 of 3 rows of table Ergebnisse not used")) << r.err;
    EXPECT_TRUE(HasLine(r.out, "import committed with warnings: some rows were not imported")) << r.out;
    EXPECT_EQ(Dump(home, 25).size(), 2u);
}

TEST(CliImport, ASaveTheHostRefusesInTheMiddleLeavesTheHostDatabaseAsItWas) {
    testpaths::TempDir tmp;
    const fs::path file = tmp.path() / "tester.db", home = tmp.path() / "home";
    BuildTesterFile(file);
    ASSERT_EQ(RunHost({"--home", home.string(), "init"}).exitCode, 0);
    HostRun r = RunHost({"--home", testsupport::InitialisedHome(home), "import", file.string(), "--refuse-save", "4"});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("ERROR:"), std::string::npos) << r.err;  // red lines go with the failures
    EXPECT_EQ(r.out.find("import committed"), std::string::npos) << r.out;
    for (int cls : {1, 5, 6, 8, 9, 10, 25, 27, 29}) EXPECT_TRUE(Dump(home, cls).empty()) << "class " << cls;
}

// --trace prints every host call as it happens, though the call log is off
// by default: one record creation per row the import wrote, the one
// transaction and its commit.
TEST(CliImport, TracePrintsEveryHostCall) {
    testpaths::TempDir tmp;
    const fs::path file = tmp.path() / "tester.db", home = tmp.path() / "home";
    BuildTesterFile(file);
    HostRun r = RunHost({"--home", testsupport::InitialisedHome(home), "--trace", "import", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    const auto count = [&](const std::string& line) {
        const auto lines = Lines(r.err);
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), "host: " + line));
    };
    EXPECT_EQ(count("_CRoDatabase.StartTransaction"), 1u);
    EXPECT_EQ(count("_CRoDatabase.Commit"), 1u);
    for (int cls : {1, 5, 6, 8, 9, 10, 25, 27, 29}) {
        const size_t rows = Dump(home, cls).size();
        EXPECT_EQ(count("_CRoDatabase.CreateRecord " + std::to_string(cls)), rows) << "class " << cls;
    }
    EXPECT_GE(count("_ARoObject.Save"), Dump(home, 25).size());
}

// The host data that an import of the generated sample tester file writes,
// every field of every record and every reference, is the one recorded in
// data/sample-import.dump (the clock's time stamps of the rows left out):
// the device's newest, second-newest and oldest report among them.
TEST(CliImport, TheSampleFileWritesTheRecordedHostData) {
    testpaths::TempDir tmp;
    const fs::path file = tmp.path() / "sample.db", home = tmp.path() / "home";
    const HostRun made = testsupport::RunProgram(
        (fs::path(ADDIN_BINARY_DIR) / "tools" / "make_sample_tester_file").string(), {file.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    HostRun r = RunHost({"--home", testsupport::InitialisedHome(home), "import", file.string(), "--tester-name", "A. Neumann"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

    const std::regex clock("\"(RA_INSERT_TIMESTAMP|RA_UPDATE_TIMESTAMP)(_ISO)?\":(\"[^\"]*\"|[0-9.e+-]+)");
    std::string dump;
    for (int cls : {1, 5, 6, 8, 9, 10, 25, 27, 29}) {
        dump += "== class " + std::to_string(cls) + "\n";
        const HostRun d = RunHost({"--home", testsupport::InitialisedHome(home), "dump", std::to_string(cls)});
        ASSERT_EQ(d.exitCode, 0) << d.err;
        dump += std::regex_replace(d.out, clock, "\"$1$2\":\"T\"");
    }
    dump += "== host_links\n";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((home / "host.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM host_links ORDER BY owner_class, owner_id, ref_no", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < 5; ++i) dump += (i ? "|" : "") + std::to_string(sqlite3_column_int64(st, i));
        dump += "\n";
    }
    sqlite3_finalize(st);
    sqlite3_close(db);

    std::ifstream in(fs::path(ADDIN_SOURCE_DIR) / "tests/host/data/sample-import.dump", std::ios::binary);
    ASSERT_TRUE(in);
    std::ostringstream recorded;
    recorded << in.rdbuf();
    const auto want = Lines(recorded.str()), got = Lines(dump);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
}

// The sample's measured values reach the items of their steps: the failed
// result's report holds its failing measurement (the insulation of the
// secondary side against PE, 0.6 against at least 1 megaohm) as the one
// result outside its limits, beside the values of the other steps within
// theirs; the tester's results added after an export arrive the same way,
// all within their limits.
TEST(CliImport, TheSamplesMeasurementsReachTheirStepsAndTheFailedOneIsOutsideItsLimit) {
    testpaths::TempDir tmp;
    const fs::path tools = fs::path(ADDIN_BINARY_DIR) / "tools";
    const fs::path file = tmp.path() / "sample.db", out = tmp.path() / "out.db";
    const fs::path home = tmp.path() / "home", second = tmp.path() / "second";
    ASSERT_EQ(testsupport::RunProgram((tools / "make_sample_tester_file").string(), {file.string()}).exitCode, 0);
    HostRun r = RunHost({"--home", testsupport::InitialisedHome(home), "import", file.string(), "--tester-name", "A. Neumann"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

    // Each report's results by its items' descriptions.
    using Results = std::multimap<std::string, nlohmann::json>;
    const auto resultsByReport = [](const fs::path& on) {
        std::map<int64_t, std::pair<int64_t, std::string>> items;  // item -> report, description
        for (const auto& item : Dump(on, 27))
            items[item["K_ID"].get<int64_t>()] = {item["K_REPORT_ID"].get<int64_t>(), item["WS_DSCR"].get<std::string>()};
        std::map<int64_t, Results> byReport;
        for (const auto& result : Dump(on, 29)) {
            const auto& [report, description] = items.at(result["K_TEST_REPORT_ITEM_ID"].get<int64_t>());
            byReport[report].emplace(description, result);
        }
        return byReport;
    };
    const auto outside = [](const Results& results) {
        std::vector<std::string> failed;
        for (const auto& [description, result] : results)
            if (result["TEST_RSLT"] == 3) failed.push_back(description);
        return failed;
    };

    int64_t failedReport = 0;
    for (const auto& report : Dump(home, 25))
        if (report["MEMO"] == "Isolation zu gering") failedReport = report["REPORT_ID"].get<int64_t>();
    ASSERT_NE(failedReport, 0);
    const auto byReport = resultsByReport(home);
    const Results& failed = byReport.at(failedReport);
    EXPECT_EQ(outside(failed), std::vector<std::string>{"Isolationswiderstand Spitzenwert  Sek.-PE"});

    // The failed report's measurements: value, unit, limit (min or max) and
    // verdict as the host stores them (2 within, 3 outside, 1 no limit).
    const struct {
        const char* description;
        double value;
        const char* unit;
        const char* limitField;  // nullptr: no limit
        double limit;
        int verdict;
    } expected[] = {
        {"Schutzleiterwiderstand", 0.12, "\\W", "LIMIT_MAX", 0.3, 2},
        {"Prüfstrom", 0.2, "A", nullptr, 0, 1},
        {"Isolationswiderstand Spitzenwert  Sek.-PE", 0.6, "M\\W", "LIMIT_MIN", 1.0, 3},
        {"Prüfspannung  Sek.-PE", 505.0, "VDC", nullptr, 0, 1},
        {"Ableitstrom Effektivwert Differenzmessung", 0.35, "mA", "LIMIT_MAX", 3.5, 2},
        {"Spannung L1 Differenzmessung", 230.4, "V", nullptr, 0, 1},
        {"Strom L1 Differenzmessung", 1100.0 / (230.4 * 0.9), "A", nullptr, 0, 1},
        {"Wirkleistung Differenzmessung", 1100.0, "W", nullptr, 0, 1},
        {"Scheinleistung Differenzmessung", 1100.0 / 0.9, "VA", nullptr, 0, 1},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.description);
        ASSERT_EQ(failed.count(e.description), 1u);
        const nlohmann::json& result = failed.find(e.description)->second;
        EXPECT_NEAR(result["RSLT_VALUE"].get<double>(), e.value, 0.0005);
        EXPECT_EQ(result["UNIT"], e.unit);
        EXPECT_EQ(result["TEST_RSLT"], e.verdict);
        for (const char* field : {"LIMIT_MIN", "LIMIT_MAX"}) {
            if (e.limitField && std::string(field) == e.limitField)
                EXPECT_EQ(result[field], e.limit) << field;
            else
                EXPECT_TRUE(result[field].is_null()) << field;
        }
    }
    for (const auto& [report, results] : byReport) {
        if (report == failedReport) continue;
        EXPECT_TRUE(outside(results).empty()) << "report " << report;
    }

    // The round trip: the exported devices measured by the tester, imported
    // into a second home, each with its insulation within its limit.
    ASSERT_EQ(RunHost({"--home", home.string(), "export", out.string()}).exitCode, 0);
    const HostRun added = testsupport::RunProgram((tools / "add_tester_results").string(), {out.string(), "2026-05-17"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    r = RunHost({"--home", testsupport::InitialisedHome(second), "import", out.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const auto measured = resultsByReport(second);
    ASSERT_EQ(measured.size(), Dump(second, 25).size());
    for (const auto& [report, results] : measured) {
        SCOPED_TRACE("report " + std::to_string(report));
        EXPECT_TRUE(outside(results).empty());
        const auto insulation = results.find("Isolationswiderstand Spitzenwert  Sek.-PE");
        ASSERT_NE(insulation, results.end());
        EXPECT_GE(insulation->second["RSLT_VALUE"].get<double>(), 250.0);
        EXPECT_EQ(insulation->second["LIMIT_MIN"], 1.0);
        EXPECT_EQ(insulation->second["TEST_RSLT"], 2);
        const auto voltage = results.find("Spannung L1 Differenzmessung");
        ASSERT_NE(voltage, results.end());
        EXPECT_NEAR(voltage->second["RSLT_VALUE"].get<double>(), 230.4, 0.0005);
    }
}

TEST(CliImport, TheTesterNameAnswersThePromptElseUnnamedResultsAreLeftOut) {
    testpaths::TempDir tmp;
    const fs::path file = tmp.path() / "tester.db";
    BuildTesterFile(file, /*unnamed=*/true);
    const fs::path named = tmp.path() / "named", plain = tmp.path() / "plain";
    HostRun withName = RunHost({"--home", testsupport::InitialisedHome(named), "import", file.string(), "--tester-name", "Erika Muster"});
    EXPECT_EQ(withName.exitCode, 0) << withName.out << withName.err;
    std::vector<std::string> names;
    for (const auto& report : Dump(named, 25)) names.push_back(report["TESTER_NAME"]);
    EXPECT_EQ(names, (std::vector<std::string>{"M. Berger", "Erika Muster"}));

    HostRun without = RunHost({"--home", testsupport::InitialisedHome(plain), "import", file.string()});
    // Committed, but a result was left out: exit 3 and a line naming it.
    EXPECT_EQ(without.exitCode, 3) << without.out << without.err;
    EXPECT_EQ(Dump(plain, 25).size(), 1u);
    EXPECT_TRUE(HasLine(without.err, "addin-host: 1 result without a tester's name left out (the tester-name prompt "
                                     "was refused; --tester-name NAME gives one)"))
        << without.err;
    // The refusal for all results is said once, as part of the run's report.
    EXPECT_NE(without.out.find("Prüfberichte ohne Prüfername werden in diesem Import nicht übernommen."),
              std::string::npos)
        << without.out;
}

// A tester's name that is not UTF-8 (it would be stored as another name) or
// holds a control character is refused before the import starts; a name in
// UTF-8 beyond ASCII is taken as it stands.
TEST(CliImport, ATesterNameThatIsNoPlainTextIsRefusedUpFront) {
    testpaths::TempDir tmp;
    const fs::path file = tmp.path() / "tester.db";
    BuildTesterFile(file, /*unnamed=*/true);
    const struct {
        std::string name;
        const char* says;  // nullptr: taken
    } cases[] = {
        {"caf\xe9", "is not UTF-8 text"},
        {"A.\nNeumann", "holds a control character"},
        {"A.\tNeumann", "holds a control character"},
        {"A. Neumann\r", "holds a control character"},
        {"A. \xc2\x85Neumann", "holds a control character"},  // U+0085, a line break too
        {"Zoë Ünal", nullptr},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path home = tmp.path() / ("home-" + std::to_string(++n));
        const HostRun r =
            RunHost({"--home", testsupport::InitialisedHome(home), "import", file.string(), "--tester-name", c.name});
        if (!c.says) {
            EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
            std::vector<std::string> names;
            for (const auto& report : Dump(home, 25)) names.push_back(report["TESTER_NAME"]);
            EXPECT_EQ(names, (std::vector<std::string>{"M. Berger", c.name}));
            continue;
        }
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("(--tester-name) " + std::string(c.says)), std::string::npos) << r.err;
        EXPECT_TRUE(Dump(home, 25).empty());
        EXPECT_TRUE(Dump(home, 10).empty());
    }
}

// A dialog script answers the forms it names; the others keep the answers
// of a plain import. Cancelling the import options ends the run unwritten.
TEST(CliImport, AScriptAnswersTheFormsItNames) {
    testpaths::TempDir tmp;
    const fs::path file = tmp.path() / "tester.db", script = tmp.path() / "answers.txt";
    BuildTesterFile(file);
    std::ofstream(script) << "modal TDLG_Import_Options: click BitBtn1\n";
    HostRun r = RunHost({"--home", testsupport::InitialisedHome((tmp.path() / "home")), "--script", script.string(), "import",
                         file.string()});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(HasLine(r.out, "OK: 2 Datensätze wurde aus der Tabelle Kunden ausgelesen.")) << r.out;
    EXPECT_TRUE(HasLine(r.out, "  customers (class 1): 0")) << r.out;
    EXPECT_TRUE(HasLine(r.out, "import ended before writing: the host database is unchanged")) << r.out;
}

TEST(CliImport, ADamagedOrForeignFileLogsTheErrorAndChangesNothing) {
    testpaths::TempDir tmp;
    const fs::path garbage = tmp.path() / "garbage.db", foreign = tmp.path() / "foreign.db";
    std::ofstream(garbage, std::ios::binary) << std::string(8192, 'x');
    {
        testsupport::TesterFileLayout layout;
        layout.missingTables = {"Thresholds"};
        testsupport::TesterFileBuilder b(foreign, layout);
        b.Insert("Kunden", {{"Kunden_Index", int64_t{1}}, {"Kunden_Name", std::string("Alpha GmbH")}});
    }
    for (const fs::path& file : {garbage, foreign}) {
        SCOPED_TRACE(file.filename().string());
        const fs::path home = tmp.path() / ("home-" + file.stem().string());
        HostRun r = RunHost({"--home", testsupport::InitialisedHome(home), "import", file.string()});
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_NE(r.err.find("ERROR: "), std::string::npos) << r.err;
        EXPECT_TRUE(HasLine(r.out, "  customers (class 1): 0")) << r.out;
        EXPECT_NE(r.out.find("the host database is unchanged"), std::string::npos) << r.out;
    }
}

// Every table of a host database that has rows, row by row in row order, as
// one text: two homes hold the same records exactly when their texts are
// equal. Time stamps of today (day counts, as the host stores dates) are
// masked, so that two imports of one file compare equal.
std::string HostContent(const fs::path& home) {
    const double today = double(std::time(nullptr)) / 86400.0 + 25569.0;
    sqlite3* db = nullptr;
    std::string text;
    if (sqlite3_open_v2(HostDatabase(home).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return "cannot open " + HostDatabase(home).string();
    }
    std::vector<std::string> tables;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const std::string& t : tables) {
        sqlite3_prepare_v2(db, ("SELECT * FROM \"" + t + "\" ORDER BY rowid").c_str(), -1, &st, nullptr);
        for (bool first = true; sqlite3_step(st) == SQLITE_ROW; first = false) {
            if (first) text += "[" + t + "]\n";
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const unsigned char* v = sqlite3_column_text(st, c);
                if (sqlite3_column_type(st, c) == SQLITE_FLOAT && std::fabs(sqlite3_column_double(st, c) - today) < 1)
                    text += "<now>|";
                else
                    text += v ? "'" + std::string(reinterpret_cast<const char*>(v)) + "'|" : "NULL|";
            }
            text += "\n";
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return text;
}

// The sweep over every save of a run: a host that refuses the N-th save
// leaves its database exactly as it was, for every N the run has, and the
// first run that refuses nothing writes all of it. The host already holds an
// earlier import of part of the file, so the runs both add and find records.
TEST(CliImport, EveryRefusedSaveOfARunLeavesTheHostAsItWasAndTheFirstFullRunCompletesIt) {
    testpaths::TempDir tmp;
    const fs::path part = tmp.path() / "part.db", file = tmp.path() / "tester.db";
    BuildTesterFile(part, false, 1);
    BuildTesterFile(file);
    const fs::path home = tmp.path() / "home", reference = tmp.path() / "reference";
    ASSERT_EQ(RunHost({"--home", testsupport::InitialisedHome(home), "import", part.string()}).exitCode, 0);
    fs::copy(home, reference, fs::copy_options::recursive);
    ASSERT_EQ(RunHost({"--home", testsupport::InitialisedHome(reference), "import", file.string()}).exitCode, 0);
    const std::string before = HostContent(home), complete = HostContent(reference);
    ASSERT_NE(before, complete);

    int n = 1;
    for (; n <= 100; ++n) {
        HostRun r = RunHost({"--home", testsupport::InitialisedHome(home), "import", file.string(), "--refuse-save", std::to_string(n)});
        if (r.exitCode == 0) break;
        SCOPED_TRACE("save " + std::to_string(n) + " refused");
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_NE(r.err.find("the host refused to save"), std::string::npos) << r.err;
        ASSERT_EQ(HostContent(home), before);
    }
    // The run makes several saves, all of them refused once above.
    EXPECT_GT(n, 4);
    EXPECT_LE(n, 100) << "no run without a refusal";
    EXPECT_EQ(HostContent(home), complete);
}

// An import in the middle of its transaction, held at a save until the test
// lets it go on: a dump beside it reads the last committed state, a second
// import stops at once and says why, and the held import then completes.
TEST(CliImport, ADumpReadsBesideARunningImportAndASecondImportStopsAtOnce) {
    testpaths::TempDir tmp;
    const fs::path file = tmp.path() / "tester.db", home = tmp.path() / "home", hold = tmp.path() / "held";
    BuildTesterFile(file);
    ASSERT_EQ(RunHost({"--home", home.string(), "init"}).exitCode, 0);

    HostRun first;
    std::thread running([&] {
        first = RunHost({"--home", testsupport::InitialisedHome(home), "import", file.string(), "--hold-save", "3", hold.string()});
    });
    struct LetGo {
        const fs::path& hold;
        std::thread& running;
        ~LetGo() {
            std::error_code ec;
            fs::remove(hold, ec);
            if (running.joinable()) running.join();
        }
    } letGo{hold, running};
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!fs::exists(hold) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(hold)) << "the import did not reach its third save";

    HostRun dump = RunHost({"--home", testsupport::InitialisedHome(home), "dump", "1"});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_EQ(dump.out, "") << "the dump saw uncommitted records";
    // The host database keeps a write-ahead log (header bytes 18 and 19 are 2),
    // so that no reader waits for a writer's lock.
    std::string header(20, '\0');
    std::ifstream(HostDatabase(home), std::ios::binary).read(header.data(), 20);
    EXPECT_EQ(header.substr(18, 2), std::string("\2\2"));

    HostRun second = RunHost({"--home", testsupport::InitialisedHome(home), "import", file.string()});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.err.find("addin-host: another import into this host database is running"), std::string::npos)
        << second.err;
    EXPECT_EQ(second.out, "");

    fs::remove(hold);
    running.join();
    EXPECT_EQ(first.exitCode, 0) << first.out << first.err;
    EXPECT_EQ(Dump(home, 1).size(), 2u);
    EXPECT_EQ(Dump(home, 25).size(), 2u);
}

}  // namespace
