// Writing the tester file: a new file from the template read back by the
// import's reader, merging into an existing file, the user's own procedures,
// the department rule, the progress blocks, and failures that leave the
// user's file exactly as it was.
#include <gtest/gtest.h>
#include <memory>
#include <chrono>
#include <thread>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <iterator>

#include "FakeImportDialog.h"
#include "BTL_DateTimeUtilities.h"
#include "BTL_ProgressDLG.h"
#include "TesterFileBuilder.h"
#include "export/QX_Quavistar480_RCD_OXL_TesterDbWriter.h"
#include "import/QX_Quavistar480_RCD_OXL_TesterDbReader.h"

using namespace QX_Quavistar480_RCD_OXL;
using testsupport::TesterFileBuilder;
using testsupport::TesterFileLayout;

namespace {

const std::filesystem::path kTemplate = std::filesystem::path(ADDIN_DATA_DIR) / "TemplateDataBase.db";
constexpr const char16_t* kPlaceholder = u"<kein Prüfablauf>";

class FakeProgress : public CExportProgress {
public:
    int max = -1;
    int steps = 0;
    std::vector<int> blocks;
    int cancelAtCall = -1;  // the n-th Step or StepBy (from 1) raises the cancel signal
    void SetMax(int m) override { max = m; }
    void Step() override {
        ++steps;
        Call();
    }
    void StepBy(int n) override {
        blocks.push_back(n);
        Call();
    }

private:
    int calls = 0;
    void Call() {
        if (++calls == cancelAtCall) throw epeCancelled;
    }
};

// Reads one value of a query as text ("NULL" for none), for checks on raw rows.
std::string Query(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    std::string out = "ERROR";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
        out.clear();
        while (sqlite3_step(s) == SQLITE_ROW) {
            if (!out.empty()) out += "|";
            const unsigned char* t = sqlite3_column_text(s, 0);
            out += t ? reinterpret_cast<const char*>(t) : "NULL";
        }
    } else {
        out += std::string(": ") + sqlite3_errmsg(db);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A second connection to a file that holds a lock while it lives: after
// "BEGIN; SELECT ..." a read lock (a writer can begin but not commit), after
// "BEGIN IMMEDIATE" a write lock (no other writer can begin).
class SecondConnection {
public:
    SecondConnection(const std::filesystem::path& file, const char* sql) {
        sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) ADD_FAILURE() << "the second connection could not lock: " << (error ? error : "?");
        sqlite3_free(error);
    }
    ~SecondConnection() {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    SecondConnection(const SecondConnection&) = delete;
    SecondConnection& operator=(const SecondConnection&) = delete;

private:
    sqlite3* db_ = nullptr;
};

CCustomer Customer(int64_t hostId, const std::u16string& name) {
    CCustomer c;
    c.Kunden_Index = hostId;
    c.Kunden_Name = name;
    c.Kunden_Nummer = u"K" + plat::ToUtf16(std::to_string(hostId));
    c.Kunden_Wohnort = u"Ort";
    c.Ansprechpartner_Email = u"a@b.de";
    return c;
}

CDevice Device(int64_t index, const std::u16string& ident, int64_t hostCustomer) {
    CDevice d;
    d.Geraete_Index = index;
    d.Geraete_ID = ident;
    d.mHostCustomerId = hostCustomer;
    d.Geraete_Bezeichnung = u"Bohrmaschine";
    d.Geraete_Pruefablauf = 0x1200000;
    d.Geraete_Pruefablauf_Name = u"Standard";
    d.Geraete_Pruefdatum = 45000.5;                  // 2023-03-15 12:00:00
    d.Geraete_Datum_Naechste_Pruefung = 45365.25;    // a year later, 06:00
    d.Geraete_Pruefintervall = 12;
    d.Geraete_SN = u"SN-1";
    d.Geraete_Hersteller = u"Hersteller";
    d.manufacturerId = 4;
    d.Geraete_Pruefablauf_Index = 3;
    d.mKeyLetter = u"F";
    return d;
}

class TesterWriting : public ::testing::Test {
protected:
    std::filesystem::path dir, file;
    FakeProgress progress;
    CExportWriteOptions options;

    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("writer_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        file = dir / "tester.db";
        options.placeholderProcedureName = kPlaceholder;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    void Write(CExportData data, EExportTarget mode = EExportTarget::ExistingFile) {
        writeTesterFile(file, mode, kTemplate, std::move(data), options, progress);
    }
    std::string Q(const std::string& sql) const { return Query(file, sql); }
    // No leftovers of a new file beside the target.
    void ExpectNoPartialFile() const {
        for (const auto& e : std::filesystem::directory_iterator(dir))
            EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
    }
};

}  // namespace

TEST_F(TesterWriting, NewFileReadsBackThroughTheImportReader) {
    CExportData data;
    data.customers = {Customer(501, u"O'Brien & Söhne"), Customer(502, u"Beta\"; DROP TABLE Kunden; --")};
    data.devices = {Device(9001, u"D-1", 501), Device(9002, u"D-2", 502)};
    data.devices[1].Geraete_Pruefablauf = 0x2200000;
    data.devices[1].Geraete_Pruefablauf_Name = u"Medizin";
    data.manufacturers = {{4, u"Hersteller"}};
    data.departments = {CDepartment{7, 0, 501, u"Werkstatt"}};
    writeTesterFile(file, EExportTarget::NewFile, kTemplate, data, options, progress);
    ExpectNoPartialFile();
    EXPECT_EQ(progress.max, 2 + 2 + 1 + 1 + 50);
    EXPECT_EQ(progress.steps, 4);  // customers, manufacturer, department

    // Date-times are ISO text in the file.
    EXPECT_EQ(Q("SELECT Geraete_Pruefdatum FROM Geraete WHERE Geraete_ID = 'D-1'"), "2023-03-15 12:00:00");
    EXPECT_EQ(Q("SELECT typeof(Geraete_Datum_Naechste_Pruefung) FROM Geraete WHERE Geraete_ID = 'D-1'"), "text");

    // The import needs a result to read a file at all.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        sqlite3_exec(db,
                     "INSERT INTO Ergebnisse (Ergebnisse_Index, Ergebnisse_Geraete_Index, Ergebnisse_Datum) "
                     "VALUES (1, 9001, '2024-01-01 08:00:00')",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    FakeImportDialog dlg;
    CTesterDbReader reader(dlg, dlg.state);
    reader.readTesterDatabase(plat::ToUtf16(file.string()));
    ASSERT_FALSE(dlg.state.mError) << (dlg.log.empty() ? "" : dlg.log.back().text);
    const CCustomerList customers = reader.getCustomers();
    ASSERT_EQ(customers.size(), 2u);
    EXPECT_EQ(customers[0].Kunden_Index, 501);
    EXPECT_EQ(customers[0].Kunden_Name, u"O'Brien & Söhne");
    EXPECT_EQ(customers[0].Kunden_Nummer, u"K501");
    EXPECT_EQ(customers[0].Ansprechpartner_Email, u"a@b.de");
    EXPECT_EQ(customers[1].Kunden_Name, u"Beta\"; DROP TABLE Kunden; --");
    const CDeviceList devices = reader.getDevices();
    ASSERT_EQ(devices.size(), 2u);
    const CDevice& d = devices[0];
    EXPECT_EQ(d.Geraete_Index, 9001);
    EXPECT_EQ(d.Geraete_ID, u"D-1");
    EXPECT_EQ(d.Geraete_Kunden_Index, 501);
    EXPECT_EQ(d.customer.Kunden_Name, u"O'Brien & Söhne");
    EXPECT_EQ(d.Geraete_Pruefablauf, 0x1200000);
    EXPECT_EQ(d.Geraete_Pruefablauf_Name, u"Standard");
    EXPECT_DOUBLE_EQ(d.Geraete_Pruefdatum, 45000.5);
    EXPECT_DOUBLE_EQ(d.Geraete_Datum_Naechste_Pruefung, 45365.25);
    EXPECT_EQ(d.Geraete_Pruefintervall, 12);
    EXPECT_EQ(d.manufacturerId, 4);
    EXPECT_EQ(d.Geraete_Pruefablauf_Index, 3);
    EXPECT_EQ(devices[1].Geraete_Pruefablauf, 0x2200000);
    EXPECT_EQ(devices[1].Geraete_Kunden_Index, 502);
    EXPECT_EQ(Q("SELECT id || ',' || parentId || ',' || customerId || ',' || name FROM Departments"),
              "7,0,501,Werkstatt");
    EXPECT_EQ(Q("SELECT id || ',' || name FROM Manufacturers"), "4,Hersteller");
}

TEST_F(TesterWriting, MergesIntoAnExistingFile) {
    {
        TesterFileBuilder b(file);
        b.Insert("Kunden", {{"Kunden_Index", int64_t{1}}, {"Kunden_Name", std::string("Alpha")},
                            {"Kunden_Strasse", std::string("Alte Straße")}});
        b.Insert("Kunden", {{"Kunden_Index", int64_t{2}}, {"Kunden_Name", std::string("alpha")}});
        b.Insert("Geraete", {{"Geraete_Index", int64_t{10}}, {"Geraete_ID", std::string("D-1")},
                             {"Geraete_Kunden_Index", int64_t{1}}, {"Geraete_Bezeichnung", std::string("alt")},
                             {"Geraete_Pruefablauf_Name", std::string("Alter Name")},
                             {"Geraete_SK", int64_t{2}}});
        b.Insert("Manufacturers", {{"id", int64_t{99}}, {"name", std::string("Hersteller")}});
        b.Insert("Departments", {{"id", int64_t{5}}, {"parentId", int64_t{3}}, {"customerId", int64_t{1}},
                                 {"name", std::string("Lager")}});
    }
    CExportData data;
    // Two host customers of one name: both end up on the file's row 1.
    data.customers = {Customer(700, u"Alpha"), Customer(701, u"Alpha"), Customer(702, u"Gamma")};
    data.devices = {Device(20, u"D-1", 700), Device(21, u"D-1", 702), Device(22, u"D-2", 701)};
    data.devices[0].Geraete_Pruefablauf_Name = kPlaceholder;  // a found row keeps its name
    data.devices[0].departmentId = 8;
    data.devices[0].mDepartmentName = u"Lager";
    data.devices[1].departmentId = 9;
    data.devices[1].mDepartmentName = u"Büro";
    data.devices[2].manufacturerId = 6;
    data.manufacturers = {{4, u"Hersteller"}, {6, u"Neu"}};
    data.departments = {CDepartment{8, 0, 700, u"Lager"}, CDepartment{9, 0, 702, u"Büro"}};
    Write(data);

    // Customers: the file's "Alpha" updated (columns from the number on), its index kept.
    EXPECT_EQ(Q("SELECT Kunden_Index || ',' || Kunden_Name || ',' || ifnull(Kunden_Nummer, 'NULL') || ',' || "
                "ifnull(Kunden_Strasse, 'NULL') FROM Kunden ORDER BY Kunden_Index"),
              "1,Alpha,K701,|2,alpha,NULL,NULL|702,Gamma,K702,");
    // Devices: D-1 of the file's customer 1 updated in place, D-1 of Gamma new,
    // D-2 of the second host "Alpha" on the file's index 1.
    EXPECT_EQ(Q("SELECT Geraete_Index || ',' || Geraete_ID || ',' || Geraete_Kunden_Index || ',' || "
                "Geraete_Bezeichnung || ',' || Geraete_Pruefablauf_Name || ',' || ifnull(Geraete_SK, '') "
                "FROM Geraete ORDER BY Geraete_Index"),
              "10,D-1,1,Bohrmaschine,Alter Name,2|21,D-1,702,Bohrmaschine,Standard,|22,D-2,1,Bohrmaschine,Standard,");
    // A manufacturer known by name is not written again under another id.
    EXPECT_EQ(Q("SELECT id || ',' || name FROM Manufacturers ORDER BY id"), "6,Neu|99,Hersteller");
    // A department known by name gets the new customer (as the file numbers
    // it); id and parent stay.
    EXPECT_EQ(Q("SELECT id || ',' || parentId || ',' || customerId || ',' || name FROM Departments ORDER BY id"),
              "5,3,1,Lager|9,0,702,Büro");
    // The devices refer to the file's rows, never to host ids that name none.
    EXPECT_EQ(Q("SELECT Geraete_Index || ',' || manufacturerId || ',' || ifnull(departmentId, 'NULL') FROM Geraete "
                "ORDER BY Geraete_Index"),
              "10,99,5|21,99,9|22,6,NULL");
}

TEST_F(TesterWriting, OwnProceduresGetRowsOfTheirOwn) {
    struct Case {
        const char* name;
        std::vector<std::pair<int64_t, int64_t>> existing;  // id, code
        int64_t expectedFirstId;
    };
    const Case cases[] = {
        {"empty table", {}, 1000001},
        {"ids below the first own id", {{3, 11}, {999999, 12}}, 1000001},
        {"an id above it", {{1000500, 13}}, 1000501},
        {"an id beyond 32 bits", {{int64_t{5000000000}, 14}}, int64_t{5000000001}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            TesterFileBuilder b(file);
            for (auto [id, code] : c.existing)
                b.Insert("Pruefung", {{"Pruefung_ID", id}, {"Pruefung_Name", std::string("fest")},
                                      {"Pruefung_Ablauf", code}});
        }
        CExportData data;
        data.customers = {Customer(1, u"Kunde")};
        CDevice a = Device(1, u"A", 1), b = Device(2, u"B", 1), fixed = Device(3, u"C", 1);
        a.mKeyLetter = b.mKeyLetter = u"V";
        a.Geraete_Pruefablauf = b.Geraete_Pruefablauf = 0x1200001;
        a.Geraete_Pruefablauf_Name = u"Erster";
        b.Geraete_Pruefablauf_Name = u"Zweiter";
        a.Geraete_SK = 0;
        fixed.Geraete_Pruefablauf = 0x1200003;  // key letter "F": "Pruefung" untouched
        CDevice known = Device(4, u"D", 1);
        known.mKeyLetter = u"V";
        known.Geraete_Pruefablauf = c.existing.empty() ? 0x1200005 : c.existing.back().second;
        known.Geraete_SK = 2;
        data.devices = {a, b, fixed, known};
        Write(data);
        const std::string first = std::to_string(c.expectedFirstId);
        const std::string second = std::to_string(c.expectedFirstId + 1);
        // One new row for the shared code, named after the first device, class 0 stored as 1.
        EXPECT_EQ(Q("SELECT Pruefung_Name || ',' || Pruefung_SK || ',' || Individuell || ',' || Ungueltig || ',' || "
                    "Pruefung_Nr FROM Pruefung WHERE Pruefung_ID = " + first),
                  "Erster,1,1,0,0");
        EXPECT_EQ(Q("SELECT Geraete_Pruefablauf_Index || ',' || Geraete_Pruefablauf_Name FROM Geraete "
                    "ORDER BY Geraete_Index"),
                  first + ",Erster|" + first + ",Zweiter|3,Standard|" +
                      (c.existing.empty() ? second : std::to_string(c.existing.back().first)) + ",Standard");
        EXPECT_EQ(Q("SELECT count(*) FROM Pruefung"), std::to_string(c.existing.size() + (c.existing.empty() ? 2 : 1)));
        if (c.existing.empty()) {
            EXPECT_EQ(Q("SELECT Pruefung_SK FROM Pruefung WHERE Pruefung_ID = " + second), "2");
        }
    }
}

TEST_F(TesterWriting, DepartmentRuleNameAndConductors) {
    struct Case {
        const char* name;
        bool locationAsDepartment;
        int64_t departmentId;
        bool handedOver;  // the run's department list holds the id
        std::u16string location, departmentName;
        const char* expected;  // departmentId, Geraete_Abteilung, Gebaeude
    };
    const Case cases[] = {
        {"location as department", true, 7, true, u"Halle 3", u"Technik", "7,Halle 3,NULL"},
        {"location without id falls back", true, 0, false, u"Halle 3", u"Technik", "0,Technik,Halle 3"},
        {"department name, no location", false, 7, true, u"", u"Technik", "7,Technik,"},
        {"a department id that names no row of the run", false, 7, false, u"", u"Technik", "0,Technik,"},
        {"nothing to write", false, 7, true, u"Halle 3", u"", "NULL,NULL,NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        { TesterFileBuilder b(file); }
        options.exportLocationAsDepartment = c.locationAsDepartment;
        CExportData data;
        data.customers = {Customer(1, u"Kunde")};
        CDevice d = Device(1, u"A", 1);
        d.departmentId = c.departmentId;
        d.Geraete_Abteilung = c.location;
        d.mDepartmentName = c.departmentName;
        d.Geraete_Anz_Leiter = 2.9;
        d.Geraete_Pruefablauf_Name = kPlaceholder;
        data.devices = {d};
        if (c.handedOver) data.departments = {CDepartment{c.departmentId, 0, 1, u"Abteilung"}};
        Write(data);
        EXPECT_EQ(Q("SELECT ifnull(departmentId, 'NULL') || ',' || ifnull(Geraete_Abteilung, 'NULL') || ',' || "
                    "ifnull(Gebaeude, 'NULL') FROM Geraete"),
                  c.expected);
        EXPECT_EQ(Q("SELECT Geraete_Anz_Leiter FROM Geraete"), "2.0");
        EXPECT_EQ(Q("SELECT ifnull(Geraete_Pruefablauf_Name, 'NULL') FROM Geraete"), "NULL");
    }
}

TEST_F(TesterWriting, DevicesMoveTheBarInBlocks) {
    struct Case {
        int devices;
        std::vector<int> blocks;
    };
    const Case cases[] = {{99, {}},
                          {999, {100, 100, 100, 100, 100, 100, 100, 100, 100}},
                          {1000, {}},
                          {2500, {1000, 1000}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.devices);
        { TesterFileBuilder b(file); }
        FakeProgress p;
        CTesterDbWriter writer(options, p);
        writer.connectDatabase(file);
        writer.beginTransaction();
        CDeviceList devices;
        for (int i = 0; i < c.devices; ++i) devices.push_back(Device(i + 1, u"D" + plat::ToUtf16(std::to_string(i)), 1));
        writer.exportDevices(devices);
        writer.commit();
        EXPECT_TRUE(devices.empty());
        EXPECT_EQ(p.blocks, c.blocks);
        writer.disconnect();
        EXPECT_EQ(Q("SELECT count(*) FROM Geraete"), std::to_string(c.devices));
    }
}

TEST_F(TesterWriting, FailuresLeaveTheUsersFileAsItWas) {
    struct Case {
        const char* name;
        TesterFileLayout layout;
        int cancelAt;          // progress call that cancels, -1 none
        bool uniqueSerials;    // the file keeps serial numbers unique (the devices share one)
        const char* message;   // expected in the failure's text; null: the cancel signal
    };
    TesterFileLayout noSequences;
    noSequences.missingTables = {"Sequences"};
    TesterFileLayout noName;
    noName.missingColumns["Geraete"] = {"Geraete_Pruefablauf_Name"};
    const Case cases[] = {
        {"a table missing", noSequences, -1, false, "incompatible"},
        {"a column missing", noName, -1, false, "Das Feld 'Geraete_Pruefablauf_Name' wurde nicht gefunden"},
        {"cancel while customers are written", {}, 2, false, nullptr},
        {"cancel at the first device block", {}, 3, false, nullptr},
        {"a row the file refuses", {}, -1, true, "UNIQUE constraint failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            TesterFileBuilder b(file, c.layout);
            b.Insert("Kunden", {{"Kunden_Index", int64_t{1}}, {"Kunden_Name", std::string("Bestand")}});
            if (c.uniqueSerials) b.Exec("CREATE UNIQUE INDEX serials ON Geraete (Geraete_SN)");
        }
        const std::string before = Bytes(file);
        CExportData data;
        data.customers = {Customer(2, u"Neu"), Customer(3, u"Neu 2")};
        for (int i = 0; i < 150; ++i) data.devices.push_back(Device(i + 1, u"D" + plat::ToUtf16(std::to_string(i)), 2));
        progress = FakeProgress{};
        progress.cancelAtCall = c.cancelAt;
        try {
            Write(data);
            ADD_FAILURE() << "no failure";
        } catch (const vcl::Exception& e) {
            ASSERT_NE(c.message, nullptr) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            if (std::string(c.message) == "incompatible") {
                EXPECT_EQ(std::string(e.what()), "incompatible");
            }
        } catch (EProgressException) {
            EXPECT_EQ(c.message, nullptr);
        }
        EXPECT_EQ(Bytes(file), before);
        EXPECT_FALSE(std::filesystem::exists(dir / "tester.db-journal"));
    }
}

TEST_F(TesterWriting, AFailedNewFileLeavesNothingBehind) {
    // An existing file at the target stays as it was; no partial file remains.
    { std::ofstream(file) << "the user's old file"; }
    CExportData data;
    data.customers = {Customer(1, u"Kunde")};
    data.devices = {Device(1, u"A", 1)};
    progress.cancelAtCall = 1;
    EXPECT_THROW(Write(data, EExportTarget::NewFile), EProgressException);
    EXPECT_EQ(Bytes(file), "the user's old file");
    ExpectNoPartialFile();

    // A missing template: a clear failure, nothing created.
    std::filesystem::remove(file);
    progress = FakeProgress{};
    EXPECT_THROW(writeTesterFile(file, EExportTarget::NewFile, dir / "missing.db", data, options, progress),
                 vcl::EDatabaseError);
    EXPECT_FALSE(std::filesystem::exists(file));
    ExpectNoPartialFile();

    // A successful new file replaces the old one.
    { std::ofstream(file) << "the user's old file"; }
    Write(data, EExportTarget::NewFile);
    EXPECT_EQ(Q("SELECT Geraete_ID FROM Geraete"), "A");
    ExpectNoPartialFile();
}

TEST_F(TesterWriting, DeviceSearchFindsTheFirstExactMatchAndRowsOfThisRun) {
    {
        TesterFileBuilder b(file);
        auto row = [&](int64_t index, const char* ident, testsupport::TesterValue customer) {
            b.Insert("Geraete", {{"Geraete_Index", index}, {"Geraete_ID", std::string(ident)},
                                 {"Geraete_Kunden_Index", customer}, {"Geraete_Bezeichnung", std::string("alt")}});
        };
        row(10, "D-9", int64_t{1});
        row(11, "D-9", int64_t{1});  // a second row of the same device: the first is the one found
        row(12, "D-8", 1.5);         // no whole customer index: no device of customer 1
        row(13, "d-7", int64_t{1});  // another identification (case matters)
    }
    CExportData data;
    data.customers = {Customer(1, u"Kunde")};
    int64_t next = 100;
    for (const char16_t* ident : {u"D-9", u"D-9", u"D-8", u"D-7", u"D-7"}) {
        CDevice d = Device(next++, ident, 1);
        d.Geraete_Bezeichnung = u"neu " + plat::ToUtf16(std::to_string(next - 1));
        data.devices.push_back(d);
    }
    // The file's customer row comes first, so the devices are written for index 1.
    {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, "INSERT INTO Kunden (Kunden_Index, Kunden_Name) VALUES (1, 'Kunde')", nullptr, nullptr,
                     nullptr);
        sqlite3_close(db);
    }
    Write(data);
    EXPECT_EQ(Q("SELECT Geraete_Index || ',' || Geraete_ID || ',' || Geraete_Kunden_Index || ',' || "
                "Geraete_Bezeichnung FROM Geraete ORDER BY Geraete_Index"),
              "10,D-9,1,neu 101|11,D-9,1,alt|12,D-8,1.5,alt|13,d-7,1,alt|102,D-8,1,neu 102|103,D-7,1,neu 104");
}

// Every way the write can fail once the user chose the file: the failure
// passes on, the file that was there stays byte for byte, and nothing new
// is left beside it (no new file, no hidden copy, no journal).
TEST_F(TesterWriting, FailedWritesLeaveTheFolderAsItWas) {
    enum class Before { TesterFile, TextFile, Folder, Nothing };
    struct Case {
        const char* name;
        EExportTarget mode;
        Before before;
        const char* lock;              // SQL of a second connection on the file, or null
        std::string target;            // relative to the test folder
        const char* message;           // part of the failure's text
    };
    const Case cases[] = {
        {"commit refused: another connection is reading", EExportTarget::ExistingFile, Before::TesterFile,
         "BEGIN; SELECT count(*) FROM Kunden", "tester.db", "locked"},
        {"file locked by another writer", EExportTarget::ExistingFile, Before::TesterFile, "BEGIN IMMEDIATE",
         "tester.db", "locked"},
        {"not a tester file", EExportTarget::ExistingFile, Before::TextFile, nullptr, "tester.db", "not a database"},
        {"existing file missing", EExportTarget::ExistingFile, Before::Nothing, nullptr, "tester.db",
         "nicht gefunden"},
        {"new file in a missing folder", EExportTarget::NewFile, Before::Nothing, nullptr, "missing/tester.db",
         "/missing'"},
        {"new file where a folder stands", EExportTarget::NewFile, Before::Folder, nullptr, "tester.db",
         "tester.db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        file = dir / c.target;
        switch (c.before) {
            case Before::TesterFile: {
                TesterFileBuilder b(file);
                b.Insert("Kunden", {{"Kunden_Index", int64_t{1}}, {"Kunden_Name", std::string("Bestand")}});
                break;
            }
            case Before::TextFile:
                std::ofstream(file) << "the user's notes";
                break;
            case Before::Folder:
                std::filesystem::create_directories(file);
                std::ofstream(file / "inside.txt") << "kept";
                break;
            case Before::Nothing:
                break;
        }
        const std::string before = std::filesystem::is_regular_file(file) ? Bytes(file) : "";
        CExportData data;
        data.customers = {Customer(2, u"Neu")};
        data.devices = {Device(1, u"D-1", 2)};
        data.manufacturers = {{4, u"Hersteller"}};
        progress = FakeProgress{};
        try {
            std::optional<SecondConnection> lock;
            if (c.lock) lock.emplace(file, c.lock);
            Write(data, c.mode);
            ADD_FAILURE() << "no failure";
        } catch (const vcl::Exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        switch (c.before) {
            case Before::TesterFile:
            case Before::TextFile:
                EXPECT_EQ(Bytes(file), before);
                break;
            case Before::Folder:
                EXPECT_EQ(Bytes(file / "inside.txt"), "kept");
                break;
            case Before::Nothing:
                EXPECT_FALSE(std::filesystem::exists(file));
                break;
        }
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
            names.push_back(std::filesystem::relative(e.path(), dir).string());
        std::sort(names.begin(), names.end());
        const std::vector<std::string> expected =
            c.before == Before::Nothing ? std::vector<std::string>{}
            : c.before == Before::Folder ? std::vector<std::string>{"tester.db", "tester.db/inside.txt"}
                                         : std::vector<std::string>{"tester.db"};
        EXPECT_EQ(names, expected);
    }
}

namespace {

// The references of the file that name no row of it: devices to customers,
// manufacturers and departments, departments to customers. "0" when every
// id names a row.
const char* const kDanglingIds =
    "SELECT (SELECT count(*) FROM Geraete WHERE Geraete_Kunden_Index NOT IN (SELECT Kunden_Index FROM Kunden)) + "
    "(SELECT count(*) FROM Geraete WHERE manufacturerId NOT IN (SELECT id FROM Manufacturers)) + "
    "(SELECT count(*) FROM Geraete WHERE departmentId NOT IN (SELECT id FROM Departments)) + "
    "(SELECT count(*) FROM Departments WHERE customerId NOT IN (SELECT Kunden_Index FROM Kunden))";

// Host data with ids from 1: customers, two devices each, one manufacturer
// and one department per customer.
CExportData HostData(int customers, const std::u16string& designation = u"Bohrmaschine") {
    CExportData data;
    int64_t device = 1;
    for (int64_t c = 1; c <= customers; ++c) {
        const std::u16string n = plat::ToUtf16(std::to_string(c));
        data.customers.push_back(Customer(c, u"Host-Kunde " + n));
        data.manufacturers[c] = u"Host-Hersteller " + n;
        data.departments.push_back(CDepartment{c, 0, c, u"Host-Abteilung " + n});
        for (int k = 0; k < 2; ++k) {
            CDevice d = Device(device, u"H-" + plat::ToUtf16(std::to_string(device)), c);
            ++device;
            d.manufacturerId = c;
            d.departmentId = c;
            d.mDepartmentName = u"Host-Abteilung " + n;
            d.Geraete_Bezeichnung = designation;
            data.devices.push_back(d);
        }
    }
    return data;
}

}  // namespace

// A file that already holds the tester's own rows under the ids 1..N takes an
// export whose host ids are 1..N too: the new rows get ids of their own, the
// tester's rows stay as they were, and every reference names the right row.
TEST_F(TesterWriting, NewRowsNeverTakeAnIdTheFileUses) {
    {
        TesterFileBuilder b(file);
        for (int64_t i = 1; i <= 3; ++i) {
            const std::string n = std::to_string(i);
            b.Insert("Kunden", {{"Kunden_Index", i}, {"Kunden_Name", "Tester-Kunde " + n}});
            b.Insert("Manufacturers", {{"id", i}, {"name", "Tester-Hersteller " + n}});
            b.Insert("Departments", {{"id", i}, {"parentId", int64_t{0}}, {"customerId", i},
                                     {"name", "Tester-Abteilung " + n}});
        }
        for (int64_t i = 1; i <= 6; ++i)
            b.Insert("Geraete", {{"Geraete_Index", i}, {"Geraete_ID", "T-" + std::to_string(i)},
                                 {"Geraete_Kunden_Index", 1 + (i - 1) / 2}, {"manufacturerId", int64_t{1}},
                                 {"departmentId", int64_t{1}}, {"Geraete_Bezeichnung", std::string("Tester")}});
    }
    const std::string testersRows =
        "SELECT group_concat(Geraete_Index || ',' || Geraete_ID || ',' || Geraete_Kunden_Index || ',' || "
        "manufacturerId || ',' || departmentId, ';') FROM (SELECT * FROM Geraete WHERE Geraete_ID LIKE 'T-%' "
        "ORDER BY Geraete_Index)";
    const std::string before = Q(testersRows);
    CExportData data = HostData(4);  // ids 1..4, devices 1..8
    Write(data);

    EXPECT_EQ(Q(testersRows), before);
    EXPECT_EQ(Q(kDanglingIds), "0");
    // The ids 1..3 are the tester's, so the host's customers follow the
    // largest; host id 4 is taken by then, so that customer follows as well.
    EXPECT_EQ(Q("SELECT group_concat(Kunden_Index || '=' || Kunden_Name, ';') FROM (SELECT * FROM Kunden WHERE "
                "Kunden_Name LIKE 'Host%' ORDER BY Kunden_Index)"),
              "4=Host-Kunde 1;5=Host-Kunde 2;6=Host-Kunde 3;7=Host-Kunde 4");
    // Each host device sits with its customer's, manufacturer's and department's rows of the same number.
    EXPECT_EQ(Q("SELECT count(*) FROM Geraete g JOIN Kunden k ON k.Kunden_Index = g.Geraete_Kunden_Index "
                "JOIN Manufacturers m ON m.id = g.manufacturerId JOIN Departments d ON d.id = g.departmentId "
                "WHERE g.Geraete_ID LIKE 'H-%' AND substr(k.Kunden_Name, 12) = substr(m.name, 17) "
                "AND substr(m.name, 17) = substr(d.name, 16) "
                "AND d.customerId = k.Kunden_Index"),
              "8");
    EXPECT_EQ(Q("SELECT count(*) FROM Geraete"), "14");
    EXPECT_EQ(Q("SELECT count(DISTINCT Geraete_Index) FROM Geraete"), "14");
}

// Exporting the same data into a file twice adds no second row of anything
// and updates the devices; the ids in the device rows name the file's rows.
TEST_F(TesterWriting, ExportingTwiceUpdatesAndAddsNoSecondRow) {
    {
        TesterFileBuilder b(file);
        b.Insert("Kunden", {{"Kunden_Index", int64_t{1}}, {"Kunden_Name", std::string("Tester-Kunde")}});
        b.Insert("Geraete", {{"Geraete_Index", int64_t{1}}, {"Geraete_ID", std::string("T-1")},
                             {"Geraete_Kunden_Index", int64_t{1}}});
    }
    const std::string counts =
        "SELECT (SELECT count(*) FROM Kunden) || ',' || (SELECT count(*) FROM Manufacturers) || ',' || "
        "(SELECT count(*) FROM Departments) || ',' || (SELECT count(*) FROM Geraete)";
    Write(HostData(3));
    EXPECT_EQ(Q(counts), "4,3,3,7");
    EXPECT_EQ(Q(kDanglingIds), "0");
    const std::string deviceIds =
        "SELECT group_concat(Geraete_Index || ',' || Geraete_Kunden_Index || ',' || ifnull(manufacturerId, '-') || "
        "',' || ifnull(departmentId, '-'), ';') FROM (SELECT * FROM Geraete ORDER BY Geraete_Index)";
    const std::string ids = Q(deviceIds);

    Write(HostData(3, u"Schleifer"));
    EXPECT_EQ(Q(counts), "4,3,3,7");
    EXPECT_EQ(Q(kDanglingIds), "0");
    EXPECT_EQ(Q(deviceIds), ids);
    EXPECT_EQ(Q("SELECT group_concat(DISTINCT Geraete_Bezeichnung) FROM Geraete WHERE Geraete_ID LIKE 'H-%'"),
              "Schleifer");
}

// A read-only folder: neither a new file nor a change to an existing one can
// be written there; the failure is clear and nothing changes. (The super
// user writes into read-only folders, so the test needs an ordinary user.)
TEST_F(TesterWriting, AReadOnlyFolderFailsAndKeepsItsFiles) {
    {
        TesterFileBuilder b(file);
        b.Insert("Kunden", {{"Kunden_Index", int64_t{1}}, {"Kunden_Name", std::string("Bestand")}});
    }
    const std::string before = Bytes(file);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (::access(dir.c_str(), W_OK) == 0) {
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
        GTEST_SKIP() << "this user may write into a read-only folder";
    }
    CExportData data;
    data.customers = {Customer(2, u"Neu")};
    data.devices = {Device(1, u"D-1", 2)};
    EXPECT_THROW(Write(data, EExportTarget::ExistingFile), vcl::Exception);
    const std::filesystem::path other = dir / "neu.db";
    EXPECT_THROW(writeTesterFile(other, EExportTarget::NewFile, kTemplate, data, options, progress), vcl::Exception);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    EXPECT_EQ(Bytes(file), before);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"tester.db"});
}

// A template that holds rows (someone exported into it) would carry them
// into every new file: it is not used, and nothing is left behind.
TEST_F(TesterWriting, ATemplateWithRowsIsNotUsed) {
    const std::filesystem::path filled = dir / "filled-template.db";
    {
        TesterFileBuilder b(filled);
        b.Insert("Kunden", {{"Kunden_Index", int64_t{1}}, {"Kunden_Name", std::string("Fremd")}});
    }
    CExportData data;
    data.customers = {Customer(2, u"Neu")};
    data.devices = {Device(1, u"D-1", 2)};
    try {
        writeTesterFile(dir / "new.db", EExportTarget::NewFile, filled, data, options, progress);
        ADD_FAILURE() << "no failure";
    } catch (const vcl::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("enthält schon Daten (Tabelle Kunden)"), std::string::npos) << e.what();
    }
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"filled-template.db"});
}

// A reader that holds the file for a moment (the tester's own program, a
// backup) does not make the export fail: the writer waits for it.
TEST_F(TesterWriting, AFileHeldForAMomentIsWaitedFor) {
    {
        TesterFileBuilder b(file);
        b.Insert("Kunden", {{"Kunden_Index", int64_t{1}}, {"Kunden_Name", std::string("Bestand")}});
    }
    const struct {
        const char* hold;
        const char16_t* device;
    } cases[] = {{"BEGIN; SELECT count(*) FROM Kunden", u"D-1"}, {"BEGIN IMMEDIATE", u"D-2"}};
    for (const auto& [hold, device] : cases) {
        SCOPED_TRACE(hold);
        CExportData data;
        data.customers = {Customer(2, u"Neu")};
        data.devices = {Device(1, device, 2)};
        auto holder = std::make_unique<SecondConnection>(file, hold);
        std::thread release([&holder] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            holder.reset();
        });
        EXPECT_NO_THROW(Write(data));
        release.join();
    }
    EXPECT_EQ(Q("SELECT count(*) FROM Geraete"), "2");
}

// The writer keeps every text whole: an inventory or serial number of the
// 50 characters that the export accepts is written and found again as it is.
TEST_F(TesterWriting, FiftyCharacterNumbersAreWrittenWhole) {
    const std::u16string inventory(50, u'I'), serial = std::u16string(49, u'S') + u"ß";
    CExportData data;
    data.customers = {Customer(1, u"Kunde")};
    data.devices = {Device(1, inventory, 1)};
    data.devices[0].Geraete_SN = serial;
    Write(data, EExportTarget::NewFile);
    data.customers = {Customer(1, u"Kunde")};
    data.devices = {Device(1, inventory, 1)};
    data.devices[0].Geraete_SN = serial;
    data.devices[0].Geraete_Bezeichnung = u"zweimal";
    Write(data);
    EXPECT_EQ(Q("SELECT length(Geraete_ID) || ',' || length(Geraete_SN) || ',' || Geraete_Bezeichnung FROM Geraete"),
              "50,50,zweimal");
    EXPECT_EQ(Q("SELECT Geraete_SN FROM Geraete"), plat::ToUtf8(serial));
}
