// The import through addin-host at its edges: results that share a device
// and a time stamp, the import's own working copy named as the file, dates
// kept as numbers, texts that are not UTF-8, results without a tester's name
// already held, the log of rows left out, signals around the commit, and the
// file-size limit where the host database closes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <string.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "HostRunner.h"
#include "SampledHome.h"
#include "TesterFileBuilder.h"
#include "test_paths.h"

namespace {

using testsupport::HostRun;
using testsupport::RunHost;
using testsupport::TesterValue;
namespace fs = std::filesystem;

constexpr int64_t kFailedStep = int64_t{1} << 30;  // a failure mask with one failed step

// One result of the device "D-1": its row number, date cell, failure mask,
// measured protective-conductor resistance, remark and tester's name.
struct Row {
    int64_t index;
    TesterValue date;
    int64_t mask = 0;
    double value = 0.12;
    std::string remark = "";
    std::string tester = "M. Berger";
};

// One customer with one device and the given results (protective-conductor
// resistance).
void BuildFile(const fs::path& file, const std::vector<Row>& rows) {
    testsupport::TesterFileBuilder b(file);
    b.Insert("Kunden", {{"Kunden_Index", int64_t{1}}, {"Kunden_Name", std::string("Alpha GmbH")}});
    b.Insert("Geraete", {{"Geraete_Index", int64_t{11}},
                         {"Geraete_ID", std::string("D-1")},
                         {"Geraete_Kunden_Index", int64_t{1}},
                         {"Geraete_Pruefintervall", int64_t{12}}});
    for (const Row& r : rows)
        b.Insert("Ergebnisse", {{"Ergebnisse_Index", r.index},
                                {"Ergebnisse_Geraete_Index", int64_t{11}},
                                {"Ergebnisse_Datum", r.date},
                                {"Ergebnisse_Pruefername", r.tester},
                                {"Ergebnisse_Bemerkung", r.remark},
                                {"Ergebnisse_Pruefablauf", int64_t{1} << 2},
                                {"Ergebnisse_Pruefablauf_Ok", r.mask},
                                {"Ergebnisse_RSL_mw_rsl", r.value},
                                {"Ergebnisse_RSL_gw_rsl", 0.3}});
}

// Runs each statement of `sql` on the file, `text` bound to the parameter of
// those that have one (all of its bytes).
void Change(const fs::path& file, const std::string& sql, const std::string& text = "") {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    for (const char *at = sql.c_str(), *end = at + sql.size(); at < end;) {
        sqlite3_stmt* st = nullptr;
        const char* tail = end;
        EXPECT_EQ(sqlite3_prepare_v2(db, at, int(end - at), &st, &tail), SQLITE_OK) << sqlite3_errmsg(db);
        at = tail;
        if (!st) continue;
        if (sqlite3_bind_parameter_count(st) > 0)
            sqlite3_bind_text(st, 1, text.data(), int(text.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_sql(st);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
}

std::vector<nlohmann::json> Reports(const fs::path& home) {
    const HostRun r = RunHost({"--home", home.string(), "dump", "25"});
    std::vector<nlohmann::json> reports;
    size_t from = 0;
    for (size_t end; (end = r.out.find('\n', from)) != std::string::npos; from = end + 1)
        reports.push_back(nlohmann::json::parse(r.out.substr(from, end - from)));
    return reports;
}

HostRun Import(const fs::path& home, const fs::path& file) {
    return RunHost({"--home", testsupport::InitialisedHome(home), "import", file.string(), "--tester-name", "A. Neumann"});
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The records of a dump without the time stamps of their making and last
// change (RA_...), which tell two homes' imports of one file apart.
std::vector<nlohmann::json> WithoutTimeStamps(const std::string& dump) {
    std::vector<nlohmann::json> records;
    size_t from = 0;
    for (size_t end; (end = dump.find('\n', from)) != std::string::npos; from = end + 1) {
        nlohmann::json record = nlohmann::json::parse(dump.substr(from, end - from));
        for (const char* stamp : {"RA_INSERT_TIMESTAMP", "RA_INSERT_TIMESTAMP_ISO", "RA_UPDATE_TIMESTAMP",
                                  "RA_UPDATE_TIMESTAMP_ISO"})
            record.erase(stamp);
        records.push_back(std::move(record));
    }
    return records;
}

// The first column of the first row that `sql` answers on the file, opened
// only to read ("" when there is none).
std::string FirstCell(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string cell;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
            sqlite3_column_text(st, 0))
            cell = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return cell;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t from = 0, end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(text.substr(from, end - from));
    return lines;
}

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr const char* kSameRow = "1 Ergebnis wurde nicht übernommen: Es gleicht einem anderen Ergebnis der Datei";

// Every different result of a device becomes a report of its own, also where
// the file has several of one time stamp (a failed test and its repeat in the
// same second, a tester whose clock was reset, no date at all); a second
// import of the file adds nothing. Rows alike in everything but their row
// number cannot be told apart: one report, and the run says so.
TEST(CliImportSharedStamps, EachDifferentResultIsAReportOnceAndRowsAlikeAreSaid) {
    const std::string second = "2026-03-02 10:00:00";
    const struct {
        const char* name;
        std::vector<Row> rows;
        size_t reports;
        int exitCode;
        const char* says;
    } cases[] = {
        {"a failed test and its repeat", {{1, second, kFailedStep, 0.9}, {2, second, 0, 0.12}}, 2, 0, nullptr},
        {"a reset clock", {{1, second, 0, 0.10}, {2, second, 0, 0.11}, {3, second, 0, 0.12}}, 3, 0, nullptr},
        {"no date", {{1, nullptr, 0, 0.10}, {2, nullptr, 0, 0.11}}, 2, 0, nullptr},
        {"empty dates", {{1, std::string(""), 0, 0.10, "erste"}, {2, std::string(""), 0, 0.10, "zweite"}}, 2, 0, nullptr},
        {"rows alike", {{1, second}, {2, second}, {3, std::string("2026-03-03 10:00:00")}}, 2, 3, kSameRow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testpaths::TempDir tmp;
        const fs::path file = tmp.path() / "tester.db", home = tmp.path() / "home";
        BuildFile(file, c.rows);
        for (int run = 1; run <= 2; ++run) {
            const HostRun r = Import(home, file);
            EXPECT_EQ(r.exitCode, c.exitCode) << "run " << run << "\n" << r.out << r.err;
            EXPECT_EQ(Reports(home).size(), c.reports) << "run " << run;
            if (c.says) {
                EXPECT_TRUE(Has(r.err, c.says)) << r.err;
                EXPECT_TRUE(Has(r.err, "(Ergebnisse_Index 2)")) << r.err;
            } else {
                EXPECT_EQ(r.err, "") << "run " << run;
            }
        }
    }
}

// A result counts as imported only when a report of its device and time
// stamp holds what the tester wrote of it (verdict, measured values,
// instrument), each report held for one result of the file; what a user
// changes in the host (remark, tester's name) or in the import's settings
// does not make a result new. Each case: a first file imported, the host
// perhaps changed, then a second file imported twice, adding its new results
// once and saying nothing, and the first file again, adding nothing.
TEST(CliImportSharedStamps, AResultIsImportedUnlessAHeldReportOfItsStampHoldsIt) {
    const std::string second = "2026-03-02 10:00:00", later = "2026-03-09 08:30:00";
    const Row held{1, second}, failed{2, second, kFailedStep, 0.9};
    const struct {
        const char* name;
        std::vector<Row> first;
        std::vector<Row> again;
        size_t reports;             // after the second file
        const char* both = "";      // SQL run on both tester files
        const char* host = "";      // SQL run on the host database after the first import
        const char* settings = "";  // a line added to the add-in's settings after the first import
    } cases[] = {
        {"an undated result, then its failed repeat, undated",
         {{1, nullptr}},
         {{1, nullptr, kFailedStep, 0.12, "Runde 2", "S. Kaya"}},
         2},
        {"a result, then its failed repeat at the same time",
         {{1, second}},
         {{1, second, kFailedStep, 0.12, "Runde 2", "S. Kaya"}},
         2},
        {"a failed repeat beside a held result", {held}, {held, failed}, 2},
        {"a result with another remark beside a held one", {held}, {held, {2, second, 0, 0.12, "Stecker getauscht"}}, 2},
        {"a result with another value beside a held one", {held}, {held, {2, second, 0, 0.13}}, 2},
        {"a pass and a fail held, the file brings the pass and another pass",
         {held, failed},
         {held, {2, second, 0, 0.13}},
         3},
        {"a pass and a fail held, the file brings the pass and one alike but for its remark",
         {held, failed},
         {held, {2, second, 0, 0.12, "Stecker getauscht"}},
         3},
        {"remarks and testers' names changed in the host",
         {{1, second, 0, 0.12, "Stecker"}, {2, second, kFailedStep, 0.9, "Kabel"}},
         {{1, second, 0, 0.12, "Stecker"}, {2, second, kFailedStep, 0.9, "Kabel"}},
         2,
         "",
         "UPDATE TestReport SET MEMO = 'geprüft', TESTER_NAME = 'J. Roth'"},
        {"two results differing only in their picture",
         {{1, second}, {2, second}},
         {{1, second}, {2, second}},
         2,
         "UPDATE Ergebnisse SET Ergebnisse_Bild = x'89504e47' WHERE Ergebnisse_Index = 2"},
        {"a normal file", {{1, second}, {2, later}}, {{1, second}, {2, later}}, 2},
        {"the setting of all measured values turned off since",
         {{1, second}},
         {{1, second}},
         1,
         "",
         "",
         "Import all measure value=0"},
        {"a result without a test procedure",
         {{1, second}},
         {{1, second}},
         1,
         "UPDATE Ergebnisse SET Ergebnisse_Pruefablauf = 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testpaths::TempDir tmp;
        const fs::path first = tmp.path() / "first.db", again = tmp.path() / "again.db", home = tmp.path() / "home";
        BuildFile(first, c.first);
        BuildFile(again, c.again);
        Change(first, c.both);
        Change(again, c.both);
        const HostRun made = Import(home, first);
        ASSERT_NE(made.exitCode, 1) << made.out << made.err;
        ASSERT_EQ(Reports(home).size(), c.first.size());
        Change(home / "host.db", c.host);
        if (*c.settings) {
            const fs::path ini = home / "UserData" / "Ini" / "QX_Quavistar480_RCD_OXL.ini";
            std::string text = Bytes(ini);
            const size_t at = text.find("[SPECIFIC]");
            ASSERT_NE(at, std::string::npos) << text;
            text.insert(text.find('\n', at) + 1, std::string(c.settings) + "\r\n");
            std::ofstream(ini, std::ios::binary) << text;
        }
        for (int run = 1; run <= 2; ++run) {
            const HostRun r = Import(home, again);
            EXPECT_EQ(r.exitCode, 0) << "run " << run << "\n" << r.out << r.err;
            EXPECT_EQ(r.err, "") << "run " << run;
            EXPECT_EQ(Reports(home).size(), c.reports) << "run " << run;
        }
        const HostRun r = Import(home, first);
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(Reports(home).size(), c.reports);
    }
}

// Many results of one device at one time stamp, listed by a file in the order
// that the host holds them, reversed or shuffled: every order finds each
// result among the held reports and imports nothing again; a held report
// whose verdict was changed in the host is taken by no result, so that its
// result is imported again beside it (once); and a row alike another one of
// the file is still left out and said.
TEST(CliImportSharedStamps, AnyOrderOfResultsAtOneStampFindsTheHeldReports) {
    const std::string second = "2026-03-02 10:00:00";
    // The n-th result: its own resistance, every third one failed.
    const auto result = [&](int64_t index, int n) {
        return Row{index, second, n % 3 == 0 ? kFailedStep : 0, 0.01 * n};
    };
    const auto inOrder = [&](const std::vector<int>& order) {
        std::vector<Row> rows;
        for (int n : order) rows.push_back(result(int64_t(rows.size()) + 1, n));
        return rows;
    };
    const std::vector<int> held = {1, 2, 3, 4, 5, 6, 7, 8};
    const size_t failed = 2;  // 3 and 6
    // The reports held that passed and that failed.
    const auto verdicts = [](const fs::path& home) {
        std::pair<size_t, size_t> passedFailed;
        for (const auto& report : Reports(home)) {
            const int64_t verdict = report.at("FINAL_RSLT").get<int64_t>();
            if (verdict == 0) ++passedFailed.first;
            if (verdict == 3) ++passedFailed.second;
        }
        return passedFailed;
    };
    const struct {
        const char* name;
        std::vector<int> order;
    } cases[] = {
        {"the host's order", held},
        {"reversed", {8, 7, 6, 5, 4, 3, 2, 1}},
        {"shuffled", {5, 2, 8, 1, 7, 3, 6, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testpaths::TempDir tmp;
        const fs::path first = tmp.path() / "first.db", again = tmp.path() / "again.db", alike = tmp.path() / "alike.db",
                       home = tmp.path() / "home";
        BuildFile(first, inOrder(held));
        BuildFile(again, inOrder(c.order));
        std::vector<Row> withAlike = inOrder(c.order);
        withAlike.push_back(result(int64_t(withAlike.size()) + 1, c.order[2]));
        BuildFile(alike, withAlike);
        const HostRun made = Import(home, first);
        ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
        ASSERT_EQ(Reports(home).size(), held.size());

        const HostRun unchanged = Import(home, again);
        EXPECT_EQ(unchanged.exitCode, 0) << unchanged.out << unchanged.err;
        EXPECT_EQ(unchanged.err, "");
        EXPECT_EQ(Reports(home).size(), held.size());

        // The fourth report held, a pass, made a failure in the host.
        Change(home / "host.db",
               "UPDATE TestReport SET FINAL_RSLT = 3 WHERE REPORT_ID = (SELECT min(REPORT_ID) + 3 FROM TestReport)");
        ASSERT_EQ(verdicts(home), std::make_pair(held.size() - failed - 1, failed + 1));
        for (int run = 1; run <= 2; ++run) {
            const HostRun r = Import(home, again);
            EXPECT_EQ(r.exitCode, 0) << "run " << run << "\n" << r.out << r.err;
            EXPECT_EQ(r.err, "") << "run " << run;
            EXPECT_EQ(Reports(home).size(), held.size() + 1) << "run " << run;
            EXPECT_EQ(verdicts(home), std::make_pair(held.size() - failed, failed + 1)) << "run " << run;
        }

        const HostRun r = Import(home, alike);
        EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
        EXPECT_TRUE(Has(r.err, kSameRow)) << r.err;
        EXPECT_TRUE(Has(r.err, "(Ergebnisse_Index " + std::to_string(withAlike.size()) + ")")) << r.err;
        EXPECT_EQ(Reports(home).size(), held.size() + 1);
    }
}

// The sample file with a second result of one device in the same second
// (the first one's failed repeat); its export, the tester's new results (each
// of them with a failed repeat in the same second), import: each new result
// once, and neither that file nor the first one adds anything when imported
// again.
TEST(CliImportSharedStamps, ARoundTripThroughTheTesterAddsEachResultOnce) {
    testpaths::TempDir tmp;
    const fs::path first = tmp.path() / "sample.db", out = tmp.path() / "out.db", home = tmp.path() / "home";
    const fs::path tools = fs::path(ADDIN_BINARY_DIR) / "tools";
    ASSERT_EQ(testsupport::RunProgram((tools / "make_sample_tester_file").string(), {first.string()}).exitCode, 0);
    const std::string repeat = "CREATE TEMP TABLE t AS SELECT * FROM Ergebnisse WHERE Ergebnisse_Index IN (%);"
                               "UPDATE t SET Ergebnisse_Index = Ergebnisse_Index + 1000, Ergebnisse_Pruefablauf_Ok = " +
                               std::to_string(kFailedStep) + "; INSERT INTO Ergebnisse SELECT * FROM t;";
    const auto repeated = [&](const std::string& which) {
        std::string sql = repeat;
        return sql.replace(sql.find('%'), 1, which);
    };
    Change(first, repeated("1"));
    ASSERT_EQ(Import(home, first).exitCode, 0);
    ASSERT_EQ(Reports(home).size(), 7u);
    ASSERT_EQ(RunHost({"--home", home.string(), "export", out.string()}).exitCode, 0);
    const HostRun added = testsupport::RunProgram((tools / "add_tester_results").string(), {out.string(), "2026-05-17"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    Change(out, repeated("SELECT Ergebnisse_Index FROM Ergebnisse"));
    for (const fs::path& file : {out, out, first}) {
        const HostRun r = Import(home, file);
        EXPECT_EQ(r.exitCode, 0) << file << "\n" << r.out << r.err;
        EXPECT_EQ(Reports(home).size(), 17u) << file;
    }
}

// A held result is found by what it holds, not by the texts of the tester's
// question list: three results of one device, two with visual-check answers,
// imported; then the same results from a file in which a question is worded
// anew add nothing and say nothing. A result whose answers or measured value
// really differ is imported again, once.
TEST(CliImportSharedStamps, AQuestionWordedAnewBringsNoHeldResultInAgain) {
    const std::vector<Row> rows = {{1, std::string("2026-03-02 10:00:00")},
                                   {2, std::string("2026-03-03 10:00:00")},
                                   {3, std::string("2026-03-04 10:00:00")}};
    // Results 1 and 2 ran the visual check as well: 1 answered both
    // questions, 2 the first one.
    const std::string answers =
        "UPDATE Ergebnisse SET Ergebnisse_Pruefablauf = Ergebnisse_Pruefablauf | 1 WHERE Ergebnisse_Index < 3;"
        "INSERT INTO ViewQuestions (id, Question) VALUES (1, 'Gehäuse unbeschädigt'), (2, 'Stecker unbeschädigt');"
        "INSERT INTO TestResult2Admin2Answers (testResultId, questionId, answerId) VALUES (1, 1, 1), (1, 2, 1), (2, 1, 1);";
    const struct {
        const char* name;
        const char* change;  // SQL run on the second file
        size_t reports;      // after its import
    } cases[] = {
        {"a question worded anew", "UPDATE ViewQuestions SET Question = 'Gehäuse unbeschädigt!' WHERE id = 1", 3},
        {"every question worded anew", "UPDATE ViewQuestions SET Question = 'Frage ' || id", 3},
        {"a question answered more",
         "INSERT INTO TestResult2Admin2Answers (testResultId, questionId, answerId) VALUES (2, 2, 1)", 4},
        {"the visual check failed", "UPDATE Ergebnisse SET Ergebnisse_Pruefablauf_Ok = 1 WHERE Ergebnisse_Index = 1", 4},
        {"another measured value", "UPDATE Ergebnisse SET Ergebnisse_RSL_mw_rsl = 0.2 WHERE Ergebnisse_Index = 2", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testpaths::TempDir tmp;
        const fs::path first = tmp.path() / "first.db", again = tmp.path() / "again.db", home = tmp.path() / "home";
        for (const fs::path& file : {first, again}) {
            BuildFile(file, rows);
            Change(file, answers);
        }
        Change(again, c.change);
        const HostRun made = Import(home, first);
        ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
        ASSERT_EQ(Reports(home).size(), rows.size());
        const HostRun r = Import(home, again);
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(Reports(home).size(), c.reports);
    }
}

// The working copy of the import (where the first-use text says it lies), by
// any path or symbolic link, is refused before anything is replaced: it stays
// as it was and the host database too. A hard link to it is a file of its own
// that keeps its contents when the copy is replaced: it is imported.
TEST(CliImport, TheWorkingCopyNamedAsTheFileIsRefusedAndKept) {
    testpaths::TempDir tmp;
    const fs::path file = tmp.path() / "tester.db", home = tmp.path() / "home";
    BuildFile(file, {{1, std::string("2026-03-02 10:00:00")}});
    ASSERT_EQ(Import(home, file).exitCode, 0);
    const fs::path copy = home / "UserData" / "Temp" / "QX_Quavistar480_RCD_OXL_DB.DB";
    ASSERT_TRUE(fs::exists(copy));
    const std::string bytes = Bytes(copy), host = Bytes(home / "host.db");
    fs::create_symlink(copy, tmp.path() / "symlink.db");
    fs::create_hard_link(copy, tmp.path() / "hardlink.db");
    for (const fs::path& named : {copy, home / "UserData" / "Temp" / ".." / "Temp" / copy.filename(),
                                  tmp.path() / "symlink.db"}) {
        SCOPED_TRACE(named.string());
        const HostRun r = Import(home, named);
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_TRUE(Has(r.err, "ist die Arbeitskopie des Imports")) << r.err;
        EXPECT_EQ(Bytes(copy), bytes);
        EXPECT_EQ(Bytes(home / "host.db"), host);
    }
    const HostRun linked = Import(home, tmp.path() / "hardlink.db");
    EXPECT_EQ(linked.exitCode, 0) << linked.out << linked.err;
    EXPECT_EQ(Bytes(tmp.path() / "hardlink.db"), bytes);
    EXPECT_EQ(Reports(home).size(), 1u);
}

// A date kept as a number: a julian day (SQLite's own number for a date,
// from 2415018.5 = 1899-12-30 on) as that day, a smaller number as a day
// count since 1899-12-30; a number read as a date past the year 2200 (no
// date a tester writes: a julian day just below 2415018.5 is a day count of
// the year 8512) is refused, naming the value, as one past 9999 is.
TEST(CliImport, ADateKeptAsANumberIsReadAsWhatItIs) {
    const struct {
        const char* name;
        TesterValue date;
        double testDate;  // 0: refused
        const char* shown = "";  // the value as the refusal names it
    } cases[] = {
        {"julian day", 2461000.5, 45982.0},                      // 2025-11-21 00:00
        {"julian day at noon, as an integer", int64_t{2461001}, 45982.5},
        {"julian day as text", std::string("2461000.75"), 45982.25},
        {"day count", 45982.25, 45982.25},
        {"day count as text with an exponent (2173-10-14)", std::string("1e5"), 100000.0},
        {"last day of 2200 as a day count", 109939.5, 109939.5},
        {"julian day past 9999", 5373485.5, 0, "'5373485.5'"},
        {"day count of the year 8512", 2415018.4, 0, "'2415018.4'"},
        {"first day of 2201 as a day count", int64_t{109940}, 0, "'109940'"},
        {"first day of 2201 as a julian day", 2524958.5, 0, "'2524958.5'"},
        {"day count of 2201 as text", std::string("110000"), 0, "'110000'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testpaths::TempDir tmp;
        const fs::path file = tmp.path() / "tester.db", home = tmp.path() / "home";
        BuildFile(file, {{1, c.date}});
        const HostRun r = Import(home, file);
        const auto reports = Reports(home);
        if (c.testDate == 0) {
            EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
            EXPECT_TRUE(Has(r.err, std::string("Feld Ergebnisse_Datum: ") + c.shown + " ist kein gültiges Datum")) << r.err;
            EXPECT_TRUE(reports.empty());
            continue;
        }
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_DOUBLE_EQ(reports[0]["TEST_DATE"].get<double>(), c.testDate);
    }
}

// A text that is not UTF-8 is noted like one cut at a NUL: a line naming the
// table, row and column, and the run ends with exit 3; the result is kept.
TEST(CliImport, ATextThatIsNotUtf8IsNotedWithItsColumn) {
    const struct {
        const char* table;
        const char* column;
        const char* key;
        std::string bytes;
        const char* says;  // nullptr: nothing to note
    } cases[] = {
        {"Ergebnisse", "Ergebnisse_Bemerkung", "Ergebnisse_Index", "Kabel \xff gebrochen", "ist kein gültiges UTF-8"},
        {"Ergebnisse", "Ergebnisse_Pruefername", "Ergebnisse_Index", "M. \xc3", "ist kein gültiges UTF-8"},
        {"Ergebnisse", "Ergebnisse_Messgeraet", "Ergebnisse_Index", std::string("QX\0" "480", 6), "enthält ein Nullzeichen"},
        {"Geraete", "Geraete_Bemerkung", "Geraete_Index", "\xed\xa0\x80", "ist kein gültiges UTF-8"},
        {"Kunden", "Kunden_Strasse", "Kunden_Index", "Hauptstra\xdf" "e 1", "ist kein gültiges UTF-8"},
        {"Kunden", "Kunden_Strasse", "Kunden_Index", "Hauptstraße 1", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = " + c.bytes);
        testpaths::TempDir tmp;
        const fs::path file = tmp.path() / "tester.db", home = tmp.path() / "home";
        BuildFile(file, {{1, std::string("2026-03-02 10:00:00")}});
        Change(file, std::string("UPDATE ") + c.table + " SET " + c.column + " = ?", c.bytes);
        const HostRun r = Import(home, file);
        EXPECT_EQ(Reports(home).size(), 1u);
        if (!c.says) {
            EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
            EXPECT_EQ(r.err, "");
            continue;
        }
        EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
        const std::string where = std::string(c.table) + ", Datensatz 1 (" + c.key + " = '";
        EXPECT_TRUE(Has(r.err, where)) << r.err;
        EXPECT_TRUE(Has(r.err, std::string("Feld ") + c.column + ": Der Text " + c.says)) << r.err;
    }
}

// A measured value is stored rounded to 15 significant digits: one whose
// rounding leaves the range of numbers (the largest double, either sign) is
// refused as an infinite one is, its table, row and column named and its
// value shown as the file holds it, and nothing is imported; one just below
// that, and other large ones, are stored rounded.
TEST(CliImport, AMeasuredValueThatCannotBeRoundedIsRefusedWithItsColumn) {
    const struct {
        const char* what;
        double value;
        double stored;         // 0: refused
        const char* refusal;   // with the value as the file shows it
    } cases[] = {
        {"the largest double", DBL_MAX, 0, "'1.79769313486232e+308' ist auf 15 Stellen gerundet keine endliche Zahl mehr"},
        {"the largest double, negative", -DBL_MAX, 0,
         "'-1.79769313486232e+308' ist auf 15 Stellen gerundet keine endliche Zahl mehr"},
        {"infinity", HUGE_VAL, 0, "'Inf' ist keine endliche Zahl"},
        {"just below the overflow", 1.797693134862314e308, 1.79769313486231e308, nullptr},
        {"1e308", 1e308, 1e308, nullptr},
        {"-1.79e308", -1.79e308, -1.79e308, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testpaths::TempDir tmp;
        const fs::path file = tmp.path() / "tester.db", home = tmp.path() / "home";
        BuildFile(file, {{1, std::string("2026-03-02 10:00:00"), 0, c.value}});
        const HostRun r = Import(home, file);
        if (c.refusal) {
            EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
            EXPECT_TRUE(Has(r.err, std::string("Ergebnisse, Datensatz 1 (Ergebnisse_Index = '1'), Feld "
                                               "Ergebnisse_RSL_mw_rsl: ") + c.refusal))
                << r.err;
            EXPECT_FALSE(Has(r.err, "is not a valid floating point value")) << r.err;
            EXPECT_TRUE(Reports(home).empty());
            continue;
        }
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        ASSERT_EQ(Reports(home).size(), 1u);
        const HostRun values = RunHost({"--home", home.string(), "dump", "29"});
        bool found = false;
        for (size_t from = 0, end; (end = values.out.find('\n', from)) != std::string::npos; from = end + 1) {
            const auto v = nlohmann::json::parse(values.out.substr(from, end - from));
            if (v["RSLT_VALUE"].is_number() && v["RSLT_VALUE"].get<double>() == c.stored) found = true;
        }
        EXPECT_TRUE(found) << values.out;
    }
}

// Results without a tester's name, the prompt refused for all: what is left
// out is counted, not a nameless result that the host holds already (it was
// imported before with a name given), and a second run of the same file
// counts the same again.
TEST(CliImport, ResultsLeftOutForWantOfANameAreCountedWithoutThoseHeld) {
    testpaths::TempDir tmp;
    const fs::path held = tmp.path() / "held.db", file = tmp.path() / "tester.db", home = tmp.path() / "home";
    BuildFile(held, {{1, std::string("2026-03-02 10:00:00"), 0, 0.12, "", ""}});
    ASSERT_EQ(Import(home, held).exitCode, 0);
    ASSERT_EQ(Reports(home).size(), 1u);
    BuildFile(file, {{1, std::string("2026-03-02 10:00:00"), 0, 0.12, "", ""},
                     {2, std::string("2026-03-03 10:00:00"), 0, 0.13, "", ""},
                     {3, std::string("2026-03-04 10:00:00"), 0, 0.14, "", ""},
                     {4, std::string("2026-03-05 10:00:00"), 0, 0.15, "", ""}});
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const HostRun r = RunHost({"--home", home.string(), "import", file.string()});
        EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
        EXPECT_TRUE(testsupport::HasLine(r.err, "addin-host: 3 results without a tester's name left out (the "
                                                "tester-name prompt was refused; --tester-name NAME gives one)"))
            << r.err;
        EXPECT_EQ(Reports(home).size(), 1u);
    }
}

// Every row of the file that the import leaves out is named in the dialog's
// log (a red line with the count and why, or the count of nameless results),
// and the log's last line is then no plain success but says that not all rows
// were taken; addin-host says the same on standard error and exits 3. A file
// of one device with eight results (each of another day), changed by each
// case; the prompt for a tester's name is refused.
TEST(CliImport, TheLogNamesTheRowsLeftOutAndDoesNotEndInAPlainSuccess) {
    const std::string success = "Der Datenimport wurde erfolgreich abgeschlossen.";
    const std::string notAll =
        "ERROR: Der Datenimport wurde abgeschlossen, aber nicht alle Datensätze wurden übernommen (siehe die Zeilen "
        "oben).";
    const struct {
        const char* name;
        std::string sql;
        std::vector<std::string> redLines;   // of the log, before its last line (on standard error)
        std::vector<std::string> textLines;  // of the log, without a colour
        std::vector<std::string> hostLines;  // of addin-host
        size_t reports;
    } cases[] = {
        {"results of no device: none, and a number no device has",
         "UPDATE Ergebnisse SET Ergebnisse_Geraete_Index = NULL WHERE Ergebnisse_Index = 7;"
         "UPDATE Ergebnisse SET Ergebnisse_Geraete_Index = 99 WHERE Ergebnisse_Index = 8;",
         {"ERROR: 2 von 8 Ergebnissen wurden nicht übernommen: Die Datei enthält kein Arbeitsmittel dazu "
          "(Ergebnisse_Index 7, 8)."},
         {},
         {"addin-host: 2 of 8 rows of table Ergebnisse not used"},
         6},
        {"one result of no device",
         "UPDATE Ergebnisse SET Ergebnisse_Geraete_Index = 0 WHERE Ergebnisse_Index = 4;",
         {"ERROR: 1 von 8 Ergebnissen wurde nicht übernommen: Die Datei enthält kein Arbeitsmittel dazu "
          "(Ergebnisse_Index 4)."},
         {},
         {"addin-host: 1 of 8 rows of table Ergebnisse not used"},
         7},
        {"results of a device the reading does not take (its customer is not in the file)",
         "INSERT INTO Geraete (Geraete_Index, Geraete_ID, Geraete_Kunden_Index) VALUES (12, 'D-2', 5);"
         "UPDATE Ergebnisse SET Ergebnisse_Geraete_Index = 12 WHERE Ergebnisse_Index IN (5, 2);",
         {"ERROR: Hinweis:", "ERROR: Ident-Nr. : \"D-2\"",
          "ERROR: 1 von 2 Arbeitsmitteln wurde nicht übernommen: Die Hinweise oben nennen Ident-Nr. und Grund.",
          "ERROR: 2 von 8 Ergebnissen wurden nicht übernommen: Das Arbeitsmittel dazu wurde nicht eingelesen, "
          "siehe die Hinweise oben (Ergebnisse_Index 2, 5)."},
         {},
         {"addin-host: 2 of 8 rows of table Ergebnisse not used", "addin-host: 1 of 2 rows of table Geraete not used"},
         6},
        {"a result alike another but for its row number",
         "UPDATE Ergebnisse SET Ergebnisse_Datum = '2026-03-01 10:00:00' WHERE Ergebnisse_Index = 2;",
         {"ERROR: 1 Ergebnis wurde nicht übernommen: Es gleicht einem anderen Ergebnis der Datei in Arbeitsmittel, "
          "Prüfzeit und allen Werten (Ergebnisse_Index 2)."},
         {},
         {},
         7},
        {"a result without a tester's name",
         "UPDATE Ergebnisse SET Ergebnisse_Pruefername = '' WHERE Ergebnisse_Index = 3;",
         {},
         {"1 Ergebnis ohne Prüfername wurde nicht übernommen."},
         {"addin-host: 1 result without a tester's name left out (the tester-name prompt was refused; "
          "--tester-name NAME gives one)"},
         7},
        {"nothing left out", "", {}, {}, {}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testpaths::TempDir tmp;
        const fs::path file = tmp.path() / "tester.db", home = tmp.path() / "home";
        std::vector<Row> rows;
        for (int64_t day = 1; day <= 8; ++day) rows.push_back({day, "2026-03-0" + std::to_string(day) + " 10:00:00"});
        BuildFile(file, rows);
        if (!c.sql.empty()) Change(file, c.sql);
        const HostRun r = RunHost({"--home", testsupport::InitialisedHome(home), "import", file.string()});
        EXPECT_EQ(Reports(home).size(), c.reports);
        const bool leftOut = c.reports < rows.size();
        EXPECT_EQ(r.exitCode, leftOut ? 3 : 0) << r.out << r.err;
        // The red lines of the log come in order on standard error, the
        // others on standard output.
        std::vector<std::string> red, host;
        for (const std::string& line : Lines(r.err)) {
            if (line.rfind("ERROR: ", 0) == 0) red.push_back(line);
            if (line.rfind("addin-host: ", 0) == 0) host.push_back(line);
        }
        const std::vector<std::string> out = Lines(r.out);
        const auto summary = std::find(out.begin(), out.end(), "host database " + (home / "host.db").string() + ":");
        ASSERT_NE(summary, out.end()) << r.out;
        ASSERT_GE(summary - out.begin(), 2) << r.out;
        const std::string lastText = *(summary - 2);  // the last line on standard output, before a blank line
        for (const std::string& line : c.textLines) EXPECT_TRUE(testsupport::HasLine(r.out, line)) << r.out;
        EXPECT_EQ(host, c.hostLines) << r.err;
        if (leftOut) {
            // The lines that name what was left out (and the note of a device
            // not taken) are red, and the log's last line after them.
            std::vector<std::string> expected = c.redLines;
            expected.push_back(notAll);
            EXPECT_EQ(red, expected) << r.err;
            EXPECT_NE(lastText, "OK: " + success) << r.out;
            EXPECT_FALSE(testsupport::HasLine(r.out, "OK: " + success)) << r.out;
        } else {
            EXPECT_EQ(lastText, "OK: " + success) << r.out;
            EXPECT_EQ(r.err, "");
        }
    }
}

// A signal that comes once the import committed no longer ends the run: it
// finishes as it would have (0, or 3 with a row left out), one line on
// standard error says that the signal came and that the import stands, and
// the reports are held. The run is held right after its commit (a file it
// makes, which the test removes once the signal is sent), so that the signal
// comes after the commit and before the run's end, every time. A signal that
// comes before the commit (the test holds the host database's write lock, so
// that the run cannot get there, and sends it after the run's reading) ends
// the run with 128 + its number and the host database as it was; the next
// import works as ever. A signal that comes after the import said its last
// line (the run held once the host database is closed) is said all the same,
// as the program ends.
TEST(CliImportSignals, ASignalAfterTheCommitLetsTheRunFinishOneBeforeRollsBack) {
    const std::string second = "2026-03-02 10:00:00", later = "2026-03-03 10:00:00";
    const std::string read = "OK: 2 Datensätze wurde aus der Tabelle Ergebnisse ausgelesen.";
    const struct {
        const char* what;
        int signal;
        std::vector<Row> rows;
        bool beforeCommit;  // the write lock held, the signal sent after the reading's line
        int exitCode;
        size_t reports;
        const char* hold = "--hold-committed";  // where the run waits for the signal (but before the commit)
    } cases[] = {
        {"SIGTERM after the commit", SIGTERM, {{1, second}, {2, later, 0, 0.2}}, false, 0, 2},
        {"SIGINT after the commit", SIGINT, {{1, second}, {2, later, 0, 0.2}}, false, 0, 2},
        {"SIGHUP after the commit, a row left out", SIGHUP, {{1, second}, {2, second}}, false, 3, 1},
        {"SIGTERM before the commit", SIGTERM, {{1, second}, {2, later, 0, 0.2}}, true, 128 + SIGTERM, 0},
        {"SIGHUP before the commit", SIGHUP, {{1, second}, {2, later, 0, 0.2}}, true, 128 + SIGHUP, 0},
        {"SIGTERM after the import's last line", SIGTERM, {{1, second}, {2, later, 0, 0.2}}, false, 0, 2,
         "--hold-reported"},
        {"SIGHUP after the import's last line, a row left out", SIGHUP, {{1, second}, {2, second}}, false, 3, 1,
         "--hold-reported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testpaths::TempDir tmp;
        const fs::path file = tmp.path() / "tester.db", home = tmp.path() / "home", held = tmp.path() / "committed";
        BuildFile(file, c.rows);
        testsupport::InitialisedHome(home);
        sqlite3* writer = nullptr;
        std::vector<std::string> args{"--home", home.string(), "import", file.string(), "--tester-name", "A. Neumann"};
        if (c.beforeCommit) {
            ASSERT_EQ(sqlite3_open((home / "host.db").c_str(), &writer), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        } else {
            args.insert(args.end(), {c.hold, held.string()});
        }
        testsupport::StartedProgram run(testpaths::HostProgram().string(), args);
        bool seen = false;
        if (c.beforeCommit) {
            seen = run.ReadUntilLine(read);
        } else {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (!(seen = fs::exists(held)) && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (seen) ::kill(run.Pid(), c.signal);
        std::error_code ec;
        fs::remove(held, ec);
        const HostRun r = run.Finish();
        if (writer) {
            sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(writer);
        }
        ASSERT_TRUE(seen) << r.out << r.err;
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        EXPECT_EQ(Reports(home).size(), c.reports);
        const std::string said = "addin-host: signal " + std::to_string(c.signal) + " (" + ::strsignal(c.signal) +
                                 ") came after the import was committed: the import stands, and the run finished as "
                                 "it would have";
        EXPECT_EQ(testsupport::HasLine(r.err, said), !c.beforeCommit) << r.err;
        if (!c.beforeCommit) {
            EXPECT_TRUE(Has(r.out, "import committed")) << r.out;
            continue;
        }
        const HostRun again = Import(home, file);
        EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
        EXPECT_EQ(Reports(home).size(), 2u);
    }
}


// The file-size limit where a command closes the host database, as a shell
// runs it (the limit's signal at its default action): SQLite's copying of
// the write-ahead log back into host.db meets the limit (one between the
// size of a new home's host.db and the one the sample's import gives it), so
// host.db stays at the limit and the pages stay in host.db-wal. The import,
// a dump and an export each finish their work and their report, say on
// standard error that host.db could not take the log's pages back, why, and
// that nothing is lost, and exit 3 where their work stands (the import, the
// export), 1 where they changed nothing (the dump); never 0, never ended by
// the signal. Without the limit the next command copies the pages back: the
// home holds every row of the import, its dumps as they were under the limit,
// and host.db is sound.
TEST(CliImportSignals, TheFileSizeLimitWhereTheHostDatabaseClosesIsSaidAndLosesNothing) {
    const testsupport::SampledHome reference;
    const fs::path home = reference.FreshHome("limited");
    const std::uintmax_t fresh = fs::file_size(home / "host.db"), imported = fs::file_size(reference.home / "host.db");
    ASSERT_GT(imported, fresh + 8192);
    const std::uintmax_t limit = fresh + (imported - fresh) / 2;
    const fs::path exported = reference.tmp.path() / "exported.db";
    const std::string said = " could not take back the pages of its write-ahead log " + (home / "host.db").string() +
                             "-wal (" + std::strerror(EFBIG) + " (the file-size limit)): nothing is lost";
    const struct {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        std::string reports;  // a line of what the command reports on standard output
    } cases[] = {
        {"import", {"import", reference.sample.string(), "--tester-name", "A. Neumann"}, 3, "import committed"},
        {"dump of the devices", {"dump", "10"}, 1, ""},
        {"dump of the test reports", {"dump", "25"}, 1, ""},
        {"export", {"export", exported.string()}, 3, "export committed"},
    };
    std::map<std::string, std::string> limitedDumps;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args{"--home", home.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const HostRun r = testsupport::RunHostUnderFileSizeLimit(limit, args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        EXPECT_TRUE(Has(r.err, "addin-host: the host database " + (home / "host.db").string() + said)) << r.err;
        if (!c.reports.empty()) {
            EXPECT_TRUE(Has(r.out, c.reports)) << r.out;
        }
        if (c.args[0] == "dump") limitedDumps[c.args[1]] = r.out;
        EXPECT_LE(fs::file_size(home / "host.db"), limit);
        EXPECT_GT(fs::file_size(home / "host.db-wal"), 0u);
    }
    EXPECT_EQ(FirstCell(exported, "SELECT count(*) FROM Geraete"), "5") << "the export's tester file";

    for (const auto& [classNo, limited] : limitedDumps) {
        SCOPED_TRACE("class " + classNo);
        const HostRun r = RunHost({"--home", home.string(), "dump", classNo});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, limited);
        EXPECT_EQ(WithoutTimeStamps(r.out), WithoutTimeStamps(reference.Dump(std::stoi(classNo))));
    }
    EXPECT_FALSE(fs::exists(home / "host.db-wal"));
    EXPECT_EQ(FirstCell(home / "host.db", "PRAGMA integrity_check"), "ok");
}

}  // namespace
