// The export through the addin-host program with the real library: a tester
// file imported into a fresh home, exported into a new tester file, measured
// as the tester would, and imported into a second fresh home; and what a
// failing export leaves behind.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "HostRunner.h"
#include "TesterFileBuilder.h"
#include "test_paths.h"

namespace {

using testsupport::HostRun;
using testsupport::RunHost;
using testsupport::TesterFileBuilder;
namespace fs = std::filesystem;

constexpr int64_t Bit(int n) { return int64_t{1} << n; }
// Norm VDE 0701/0702, the protection classes I, II and III, an insulation
// type (which makes the host's device type a medical one), the visual check.
constexpr int64_t kNorm0701 = Bit(24), kClassI = Bit(21), kClassII = Bit(22), kClassIII = Bit(23);
constexpr int64_t kInsulationType = Bit(29), kVisual = Bit(0);

struct FixtureDevice {
    int64_t index;
    std::string ident;
    int64_t customer;  // Kunden_Index
    std::string designation, maker, type, serial, department, next, memo;
    int64_t code, interval, procedureNo;
    std::string procedure;
};

struct FixtureCustomer {
    int64_t index;
    std::string number, name;
};

const std::vector<FixtureCustomer>& Customers() {
    static const std::vector<FixtureCustomer> customers{
        {1, "K-1", "Stadtwerke Lindenau"}, {2, "K-2", "Bäckerei Sommerfeld"}, {3, "K-3", "Praxis Dr. Auer"}};
    return customers;
}

// Inventory numbers of at most 40 characters: the import takes no longer ones.
const std::vector<FixtureDevice>& Devices() {
    static const std::vector<FixtureDevice> devices{
        {10, "INV-1", 1, "Bohrmaschine", "Kraftwerk", "BM 650", "SN-1", "Werkstatt", "2027-03-02", "Griff lose",
         kVisual | kNorm0701 | kClassI, 12, 3, "VDE 0701-0702 SK I"},
        {11, "INV-2", 1, "Leuchte", "Lichtbau", "L 20", "SN-2", "Lager", "2027-05-10", "", kVisual | kNorm0701 | kClassII, 24,
         4, "VDE 0701-0702 SK II"},
        {12, "INV-3", 2, "Knetmaschine", "Kraftwerk", "KM 40", "SN-3", "Backstube", "2026-11-30", "",
         kVisual | kNorm0701 | kClassIII, 6, 10001, "Eigener Ablauf Backstube"},
        {13, std::string(40, 'L'), 2, "Ladegerät", "Lichtbau", "LG 1", "SN-4", "Backstube", "2027-01-15", "",
         kVisual | kNorm0701 | kClassI, 12, 3, "VDE 0701-0702 SK I"},
        {14, "MED-1", 3, "Absauggerät", "Medica", "AS 2", "SN-5", "Behandlung", "2027-02-01", "",
         kVisual | kInsulationType | kClassI, 24, 10002, "Medizinischer Ablauf"},
    };
    return devices;
}

void WriteFixture(const fs::path& file) {
    TesterFileBuilder b(file);
    for (const auto& c : Customers())
        b.Insert("Kunden", {{"Kunden_Index", c.index}, {"Kunden_Nummer", c.number}, {"Kunden_Name", c.name}});
    int64_t result = 1;
    for (const auto& d : Devices()) {
        b.Insert("Geraete", {{"Geraete_Index", d.index},
                             {"Geraete_ID", d.ident},
                             {"Geraete_Kunden_Index", d.customer},
                             {"Geraete_Bezeichnung", d.designation},
                             {"Geraete_Hersteller", d.maker},
                             {"Geraete_Typ", d.type},
                             {"Geraete_SN", d.serial},
                             {"Geraete_Abteilung", d.department},
                             {"Geraete_Bemerkung", d.memo},
                             {"Geraete_Pruefablauf", d.code},
                             {"Geraete_Pruefablauf_Index", d.procedureNo},
                             {"Geraete_Pruefablauf_Name", d.procedure},
                             {"Geraete_Pruefintervall", d.interval},
                             {"Geraete_Datum_Naechste_Pruefung", d.next}});
        b.Insert("Ergebnisse", {{"Ergebnisse_Index", result++},
                                {"Ergebnisse_Geraete_Index", d.index},
                                {"Ergebnisse_Datum", std::string("2026-03-02 09:00:00")},
                                {"Ergebnisse_Pruefablauf", d.code},
                                {"Ergebnisse_Pruefablauf_Ok", int64_t{0}},
                                {"Ergebnisse_Pruefername", std::string("M. Berger")},
                                {"Ergebnisse_Pruefung", int64_t{1}}});
    }
}

// A tester file read with SQLite: rows as column -> text (NULL as "<null>").
class TesterFile {
public:
    explicit TesterFile(const fs::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + file.string());
    }
    ~TesterFile() { sqlite3_close(db_); }
    TesterFile(const TesterFile&) = delete;
    TesterFile& operator=(const TesterFile&) = delete;

    using Row = std::map<std::string, std::string>;
    std::vector<Row> Rows(const std::string& sql) {
        std::vector<Row> rows;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            Row row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const unsigned char* text = sqlite3_column_text(stmt, i);
                row[sqlite3_column_name(stmt, i)] = text ? reinterpret_cast<const char*>(text) : "<null>";
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(stmt);
        return rows;
    }
    int64_t Count(const std::string& table) { return std::stoll(Rows("SELECT count(*) AS n FROM " + table)[0]["n"]); }
    void Exec(const std::string& sql) {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }

private:
    sqlite3* db_ = nullptr;
};

std::vector<nlohmann::json> Dump(const fs::path& home, int classNo) {
    HostRun r = RunHost({"--home", testsupport::InitialisedHome(home), "dump", std::to_string(classNo)});
    std::vector<nlohmann::json> rows;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) rows.push_back(nlohmann::json::parse(line));
    return rows;
}

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every id written into a device or department row names a row of the file.
void ExpectIdsNameRows(TesterFile& file) {
    const auto dangling = [&](const char* sql) { return file.Rows(sql).size(); };
    EXPECT_EQ(dangling("SELECT Geraete_ID FROM Geraete WHERE Geraete_Kunden_Index NOT IN "
                       "(SELECT Kunden_Index FROM Kunden)"),
              0u);
    EXPECT_EQ(dangling("SELECT Geraete_ID FROM Geraete WHERE manufacturerId IS NOT NULL AND manufacturerId <> 0 AND "
                       "manufacturerId NOT IN (SELECT id FROM Manufacturers)"),
              0u);
    EXPECT_EQ(dangling("SELECT Geraete_ID FROM Geraete WHERE departmentId IS NOT NULL AND departmentId <> 0 AND "
                       "departmentId NOT IN (SELECT id FROM Departments)"),
              0u);
    EXPECT_EQ(dangling("SELECT name FROM Departments WHERE customerId NOT IN (SELECT Kunden_Index FROM Kunden)"), 0u);
}

// The tester measures every device once.
void AddResults(TesterFile& file) {
    file.Exec(
        "INSERT INTO Ergebnisse (Ergebnisse_Index, Ergebnisse_Geraete_Index, Ergebnisse_Datum, "
        "Ergebnisse_Pruefablauf, Ergebnisse_Pruefablauf_Ok, Ergebnisse_Pruefername, Ergebnisse_Pruefung) "
        "SELECT Geraete_Index, Geraete_Index, '2026-12-01 10:00:00', Geraete_Pruefablauf, 0, 'A. Neumann', 1 "
        "FROM Geraete");
}

class CliExport : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFixture(Fixture());
        HostRun imported = RunHost({"--home", testsupport::InitialisedHome(Home()), "import", Fixture().string()});
        ASSERT_EQ(imported.exitCode, 0) << imported.out << imported.err;
    }
    fs::path Fixture() const { return tmp_.path() / "fixture.db"; }
    fs::path Home() const { return tmp_.path() / "home"; }
    fs::path Out(const std::string& name = "exported.db") const { return tmp_.path() / name; }
    HostRun Export(const fs::path& file, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--home", Home().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {"export", file.string()});
        return RunHost(args);
    }

    testpaths::TempDir tmp_;
};

TEST_F(CliExport, ExportedDevicesCarryTheirColumnsAndReturnThroughTheTester) {
    HostRun exported = Export(Out());
    ASSERT_EQ(exported.exitCode, 0) << exported.out << exported.err;
    EXPECT_NE(exported.out.find("export committed"), std::string::npos) << exported.out;
    EXPECT_NE(exported.out.find("Geraete: 5 rows"), std::string::npos) << exported.out;

    {
        TesterFile file(Out());
        const auto rows = file.Rows(
            "SELECT g.*, k.Kunden_Name, k.Kunden_Nummer, m.name AS maker, d.name AS department "
            "FROM Geraete g LEFT JOIN Kunden k ON k.Kunden_Index = g.Geraete_Kunden_Index "
            "LEFT JOIN Manufacturers m ON m.id = g.manufacturerId LEFT JOIN Departments d ON d.id = g.departmentId");
        std::map<std::string, TesterFile::Row> byIdent;
        for (const auto& r : rows) byIdent[r.at("Geraete_ID")] = r;
        ASSERT_EQ(byIdent.size(), Devices().size());
        const std::map<std::string, std::string> nextOf{{"2027-03-02", "2028-03-02"}, {"2027-05-10", "2029-05-10"},
                                                        {"2026-11-30", "2027-05-30"}, {"2027-01-15", "2028-01-15"},
                                                        {"2027-02-01", "2029-02-01"}};
        for (const auto& d : Devices()) {
            ASSERT_TRUE(byIdent.count(d.ident)) << d.ident;
            const auto& r = byIdent[d.ident];
            const FixtureCustomer& c = Customers()[static_cast<size_t>(d.customer - 1)];
            EXPECT_EQ(r.at("Geraete_SN"), d.serial) << d.ident;
            EXPECT_EQ(r.at("Geraete_Typ"), d.type) << d.ident;
            EXPECT_EQ(r.at("Geraete_Bezeichnung"), d.designation) << d.ident;
            EXPECT_EQ(r.at("Geraete_Hersteller"), d.maker) << d.ident;
            EXPECT_EQ(r.at("maker"), d.maker) << d.ident;
            EXPECT_EQ(r.at("Geraete_Abteilung"), d.department) << d.ident;
            EXPECT_EQ(r.at("department"), d.department) << d.ident;
            EXPECT_EQ(r.at("Kunden_Name"), c.name) << d.ident;
            EXPECT_EQ(r.at("Kunden_Nummer"), c.number) << d.ident;
            EXPECT_EQ(r.at("Geraete_Bemerkung"), d.memo) << d.ident;
            // The stored procedure comes back with its name and code, and so
            // with the protection class its bits give.
            EXPECT_EQ(r.at("Geraete_Pruefablauf_Name"), d.procedure) << d.ident;
            EXPECT_EQ(std::stoll(r.at("Geraete_Pruefablauf")), d.code) << d.ident;
            EXPECT_EQ(std::stoll(r.at("Geraete_Pruefintervall")), d.interval) << d.ident;
            // The planned date is the host's next test; the next one follows by the interval.
            EXPECT_EQ(r.at("Geraete_Pruefdatum"), d.next + " 00:00:00") << d.ident;
            EXPECT_EQ(r.at("Geraete_Datum_Naechste_Pruefung"), nextOf.at(d.next) + " 00:00:00") << d.ident;
        }
        // The user's own procedures (numbers from 10000) get their row.
        std::set<std::pair<std::string, std::string>> own;
        for (const auto& p : file.Rows("SELECT Pruefung_Name, Pruefung_Ablauf FROM Pruefung"))
            own.emplace(p.at("Pruefung_Name"), p.at("Pruefung_Ablauf"));
        EXPECT_EQ(own, (std::set<std::pair<std::string, std::string>>{
                           {"Eigener Ablauf Backstube", std::to_string(kVisual | kNorm0701 | kClassIII)},
                           {"Medizinischer Ablauf", std::to_string(kVisual | kInsulationType | kClassI)}}));
        EXPECT_EQ(file.Count("Kunden"), 3);
        EXPECT_EQ(file.Count("Manufacturers"), 3);
        EXPECT_EQ(file.Count("Departments"), 4);
        EXPECT_EQ(file.Count("Ergebnisse"), 0);
        ExpectIdsNameRows(file);
        AddResults(file);
    }

    const fs::path second = tmp_.path() / "second";
    HostRun again = RunHost({"--home", testsupport::InitialisedHome(second), "import", Out().string()});
    ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
    const auto customers = [](const fs::path& home) {
        std::set<std::pair<std::string, std::string>> out;
        for (const auto& c : Dump(home, 1)) out.emplace(c["CUST_NO"], c["F_ACRONYM"]);
        return out;
    };
    const auto devices = [](const fs::path& home) {
        std::map<int64_t, std::string> customerNo;
        for (const auto& c : Dump(home, 1)) customerNo[c["CUST_ID"]] = c["CUST_NO"];
        std::set<std::tuple<std::string, std::string, std::string>> out;
        for (const auto& d : Dump(home, 10)) out.emplace(d["DEV_NO"], d["SERIAL_NO"], customerNo[d["CUST_ID"]]);
        return out;
    };
    EXPECT_EQ(customers(second), customers(Home()));
    EXPECT_EQ(devices(second), devices(Home()));
    EXPECT_EQ(devices(second).size(), Devices().size());
    EXPECT_EQ(Dump(second, 25).size(), Devices().size());  // one report per measured device
}

TEST_F(CliExport, OnlyTheDevicesOfTheNamedCustomers) {
    HostRun exported = Export(Out(), {});
    ASSERT_EQ(exported.exitCode, 0);
    HostRun some = RunHost({"--home", testsupport::InitialisedHome(Home()), "export", Out("some.db").string(), "--customer", "K-3",
                            "--customer", "K-1"});
    ASSERT_EQ(some.exitCode, 0) << some.out << some.err;
    TesterFile file(Out("some.db"));
    std::set<std::string> idents;
    for (const auto& r : file.Rows("SELECT Geraete_ID FROM Geraete")) idents.insert(r.at("Geraete_ID"));
    EXPECT_EQ(idents, (std::set<std::string>{"INV-1", "INV-2", "MED-1"}));
    EXPECT_EQ(file.Count("Kunden"), 2);

    HostRun unknown = RunHost({"--home", testsupport::InitialisedHome(Home()), "export", Out("none.db").string(), "--customer", "K-9"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.err.find("K-9"), std::string::npos) << unknown.err;
    EXPECT_FALSE(fs::exists(Out("none.db")));
}

// A failing export exits 1 and leaves an existing file byte for byte as it
// was, and no new file behind.
TEST_F(CliExport, AFailingExportLeavesTheFilesAsTheyWere) {
    ASSERT_EQ(Export(Out("existing.db")).exitCode, 0);
    const std::string before = ReadBytes(Out("existing.db"));
    {
        std::ofstream(Out("foreign.db")) << "";
        TesterFile foreign(Out("foreign.db"));
        foreign.Exec("CREATE TABLE Adressen (Name text)");
    }
    const std::string foreignBefore = ReadBytes(Out("foreign.db"));
    const auto script = [&](const std::string& name, const std::string& text) {
        std::ofstream(tmp_.path() / name) << text;
        return (tmp_.path() / name).string();
    };
    const struct {
        const char* what;
        fs::path file;
        std::vector<std::string> extra;  // options before the command
        std::vector<std::string> after;  // options of the command
        std::string says;                // part of the output
        bool locked = false;             // a second connection holds the existing file locked
    } cases[] = {
        {"file dialog cancelled, new file", Out("new.db"), {"--script", script("cancel.txt", "file cancel\n")}, {}, ""},
        {"file dialog cancelled, existing file", Out("existing.db"),
         {"--script", script("cancel2.txt", "file cancel\n")}, {"--existing"}, ""},
        {"replacing refused", Out("existing.db"),
         {"--script", script("no.txt", "file " + Out("existing.db").string() +
                                           "\nmessage warning \"existing.db\" -> no\nfile cancel\n")},
         {},
         ""},
        {"not a tester file", Out("foreign.db"), {}, {"--existing"}, ""},
        {"existing file missing", Out("missing.db"), {}, {"--existing"}, ""},
        {"target folder missing", tmp_.path() / "no-folder" / "new.db", {}, {}, ""},
        {"existing file locked", Out("existing.db"), {}, {"--existing"}, "", true},
        {"create test set, device list cancelled", Out("new.db"),
         {"--script", script("create.txt", "modal TDLG_AddIn_Options: check fChkBox_CreateTest on; click fBtn_OK\n"
                                           "modal TDLG_Device_List2: click fBtn_Cancel\n")},
         {},
         ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--home", Home().string()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        args.insert(args.end(), {"export", c.file.string()});
        args.insert(args.end(), c.after.begin(), c.after.end());
        std::optional<TesterFile> holder;
        if (c.locked) {
            holder.emplace(Out("existing.db"));
            holder->Exec("BEGIN EXCLUSIVE");
        }
        HostRun r = RunHost(args);
        holder.reset();
        EXPECT_EQ(r.exitCode, 1) << c.what << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find("export failed"), std::string::npos) << c.what << "\n" << r.out << r.err;
        if (!c.says.empty()) {
            EXPECT_NE(r.out.find(c.says), std::string::npos) << c.what << "\n" << r.out;
        }
        EXPECT_EQ(ReadBytes(Out("existing.db")), before) << c.what;
        EXPECT_EQ(ReadBytes(Out("foreign.db")), foreignBefore) << c.what;
        EXPECT_FALSE(fs::exists(Out("new.db"))) << c.what;
        EXPECT_FALSE(fs::exists(Out("missing.db"))) << c.what;
        EXPECT_FALSE(fs::exists(tmp_.path() / "no-folder")) << c.what;
        // Nothing of a half-written file stays beside the target.
        for (const auto& entry : fs::directory_iterator(tmp_.path()))
            EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos)
                << c.what << ": " << entry.path();
    }
}

// Exporting into a file twice adds no second customer, manufacturer or
// department and updates the devices in place.
TEST_F(CliExport, ExportingIntoTheSameFileAgainAddsNoSecondRow) {
    ASSERT_EQ(Export(Out()).exitCode, 0);
    std::map<std::string, int64_t> counts;
    {
        TesterFile file(Out());
        for (const char* t : {"Kunden", "Manufacturers", "Departments", "Geraete", "Pruefung"})
            counts[t] = file.Count(t);
    }
    for (int run = 0; run < 2; ++run) {
        HostRun merged = RunHost({"--home", testsupport::InitialisedHome(Home()), "export", Out().string(), "--existing"});
        ASSERT_EQ(merged.exitCode, 0) << merged.out << merged.err;
        TesterFile file(Out());
        for (const auto& [table, n] : counts) EXPECT_EQ(file.Count(table), n) << table << " after run " << run;
        ExpectIdsNameRows(file);
    }
}

// A file that already holds the tester's own customers, manufacturers,
// departments and devices under the low ids that the host uses too takes the
// export: nothing of it is overwritten and every id written names a row.
TEST_F(CliExport, AFileWithTheTestersOwnRowsTakesTheExport) {
    {
        TesterFileBuilder b(Out());
        for (int64_t i = 1; i <= 5; ++i) {
            const std::string n = std::to_string(i);
            b.Insert("Kunden", {{"Kunden_Index", i}, {"Kunden_Name", "Eigener Kunde " + n}});
            b.Insert("Manufacturers", {{"id", i}, {"name", "Eigener Hersteller " + n}});
            b.Insert("Departments", {{"id", i}, {"customerId", i}, {"name", "Eigene Abteilung " + n}});
            b.Insert("Geraete", {{"Geraete_Index", i}, {"Geraete_ID", "EIGEN-" + n}, {"Geraete_Kunden_Index", i},
                                 {"manufacturerId", i}, {"departmentId", i}});
        }
    }
    HostRun merged = RunHost({"--home", testsupport::InitialisedHome(Home()), "export", Out().string(), "--existing"});
    ASSERT_EQ(merged.exitCode, 0) << merged.out << merged.err;
    TesterFile file(Out());
    EXPECT_EQ(file.Count("Geraete"), 5 + static_cast<int64_t>(Devices().size()));
    EXPECT_EQ(file.Count("Kunden"), 5 + 3);
    // The tester's own rows keep their ids and what they refer to.
    for (const auto& r : file.Rows("SELECT Geraete_Index, Geraete_Kunden_Index, manufacturerId, departmentId FROM "
                                   "Geraete WHERE Geraete_ID LIKE 'EIGEN-%'")) {
        EXPECT_EQ(r.at("Geraete_Kunden_Index"), r.at("Geraete_Index"));
        EXPECT_EQ(r.at("manufacturerId"), r.at("Geraete_Index"));
        EXPECT_EQ(r.at("departmentId"), r.at("Geraete_Index"));
    }
    // The exported devices refer to their own customer, maker and department.
    std::map<std::string, TesterFile::Row> byIdent;
    for (const auto& r : file.Rows("SELECT g.Geraete_ID, k.Kunden_Name, m.name AS maker, d.name AS department "
                                   "FROM Geraete g JOIN Kunden k ON k.Kunden_Index = g.Geraete_Kunden_Index "
                                   "JOIN Manufacturers m ON m.id = g.manufacturerId "
                                   "JOIN Departments d ON d.id = g.departmentId"))
        byIdent[r.at("Geraete_ID")] = r;
    for (const auto& d : Devices()) {
        ASSERT_TRUE(byIdent.count(d.ident)) << d.ident;
        EXPECT_EQ(byIdent[d.ident].at("Kunden_Name"), Customers()[static_cast<size_t>(d.customer - 1)].name);
        EXPECT_EQ(byIdent[d.ident].at("maker"), d.maker);
        EXPECT_EQ(byIdent[d.ident].at("department"), d.department);
    }
    ExpectIdsNameRows(file);
}

}  // namespace
