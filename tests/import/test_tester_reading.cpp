// Reading tester database files built from the schema: counts and log lines,
// the rejection notes, the failure texts, optional columns, visual checks,
// aborts and the read-only handling of the user's file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <limits>
#include <random>

#include "FakeImportDialog.h"
#include "TesterFileBuilder.h"
#include "import/QX_Quavistar480_RCD_OXL_TesterDbReader.h"

using testsupport::TesterFileBuilder;
using testsupport::TesterFileLayout;
using testsupport::TesterRow;

namespace {

// Drives CTesterDbReader over SQLite tester files that TesterFileBuilder writes into a fresh
// directory per test, with FakeImportDialog in the dialog's place: it records each log line with
// its colour, the progress maximum and the abort, error and count fields of its state, and it can
// be told to abort after a number of checks. Each test builds a file, lets the builder go, calls
// readTesterDatabase and then checks the reader's customer, device and result lists, its lookup
// maps and the dialog's log. The expected logs show the tables read in the order Kunden, Geraete,
// Ergebnisse, each with a start line and a green count line. A problem either leaves a note and
// reading goes on, or it ends the reading with a red line and the abort flag, or it throws, after
// which reportRunFailure adds the run's closing lines.
constexpr auto kText = QX::ELogColour::WindowText;
constexpr auto kRed = QX::ELogColour::Red;
constexpr auto kGreen = QX::ELogColour::Green;

class TesterReading : public ::testing::Test {
protected:
    // This is the per-test scratch directory and the tester file inside it. A test that needs a
    // second file puts it in the same directory, so TearDown removes it too.
    std::filesystem::path dir;
    std::filesystem::path file;

    void SetUp() override {
        // The process id and the test name keep concurrent test processes and different tests out
        // of each other's directory. remove_all then clears anything an earlier run of the same
        // test left behind.
        dir = std::filesystem::temp_directory_path() /
              ("reader_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        file = dir / "tester.db";
    }
    void TearDown() override {
        std::error_code ec;
        // One test leaves the file readable by its owner only, so the owner's rights are given
        // back before removal. The error_code overloads keep TearDown from throwing when the file
        // is no longer there, as after the rename in the long-path test.
        std::filesystem::permissions(file, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir, ec);
    }

    // Kunden_Wohnort is always "Ort " plus the index, which the small-file test checks for
    // customer 2. An empty number is still written as a column value.
    static void AddCustomer(TesterFileBuilder& b, int64_t index, const std::string& name,
                            const std::string& number = "") {
        b.Insert("Kunden", {{"Kunden_Index", index}, {"Kunden_Nummer", number}, {"Kunden_Name", name},
                            {"Kunden_Wohnort", std::string("Ort ") + std::to_string(index)}});
    }
    // Every device gets a description with blanks on both sides, which the reader is expected to
    // trim. It also gets a Pruefablauf value above 32 bits, which must arrive unchanged as a
    // 64-bit value.
    static void AddDevice(TesterFileBuilder& b, int64_t index, const std::string& ident, int64_t customer) {
        b.Insert("Geraete", {{"Geraete_Index", index},
                             {"Geraete_ID", ident},
                             {"Geraete_Kunden_Index", customer},
                             {"Geraete_Bezeichnung", std::string("  Bohrmaschine ")},
                             {"Geraete_Datum_Naechste_Pruefung", std::string("2025-03-01 12:00:00")},
                             {"Geraete_Pruefablauf", int64_t{0x123456789}}});
    }
    // Ergebnisse_RISO_mw_riso is 1.5 + index, so result 102 reads back as 103.5. The two RCD
    // columns carry the fixed values 3 and 7.25.
    static void AddResult(TesterFileBuilder& b, int64_t index, int64_t device) {
        b.Insert("Ergebnisse", {{"Ergebnisse_Index", index},
                                {"Ergebnisse_Geraete_Index", device},
                                {"Ergebnisse_Datum", std::string("2024-03-01 08:30:00")},
                                {"Ergebnisse_RISO_mw_riso", 1.5 + static_cast<double>(index)},
                                {"Ergebnisse_RCD_count", int64_t{3}},
                                {"Ergebnisse_RCD_reserve1", 7.25}});
    }
    // The table is a parameter because admin and customer answers go into separate tables with the
    // same three columns.
    static void AddAnswer(TesterFileBuilder& b, const char* table, int64_t result, int64_t question,
                          int64_t answer) {
        b.Insert(table, {{"testResultId", result}, {"questionId", question}, {"answerId", answer}});
    }

    // A small file: two customers, two devices, three results.
    void BuildSmallFile() {
        // The builder is destroyed when this method returns, before any test reads the file. Tests
        // that build inline put the builder in its own block, so the same order holds there.
        TesterFileBuilder b(file);
        AddCustomer(b, 1, " Alpha GmbH ", "K1");
        AddCustomer(b, 2, "Beta AG", "K2");
        AddDevice(b, 10, "D-1", 1);
        AddDevice(b, 11, "D-2", 2);
        AddResult(b, 100, 10);
        AddResult(b, 101, 11);
        AddResult(b, 102, 10);
    }

    // Returns the device idents in list order, converted to UTF-8 so that gtest prints them
    // readably on a mismatch.
    static std::vector<std::string> Idents(const QX::CDeviceList& devices) {
        std::vector<std::string> out;
        for (const auto& d : devices) out.push_back(plat::ToUtf8(d.Geraete_ID));
        return out;
    }
};

// Repeats the alphabet up to the given length: 40 gives A through Z and then A through N.
std::string Ident(std::size_t length) {
    std::string s;
    for (std::size_t i = 0; i < length; ++i) s += static_cast<char>('A' + i % 26);
    return s;
}

}  // namespace

// Zero takes the plural like two. Only the noun changes between the forms; the rest of the
// sentence is the same for every count.
TEST(CountLine, SingularOnlyForOne) {
    EXPECT_EQ(plat::ToUtf8(QX::CountLine(0, u"Kunden")), "0 Datensätze wurde aus der Tabelle Kunden ausgelesen.");
    EXPECT_EQ(plat::ToUtf8(QX::CountLine(1, u"Geraete")), "1 Datensatz wurde aus der Tabelle Geraete ausgelesen.");
    EXPECT_EQ(plat::ToUtf8(QX::CountLine(2, u"Ergebnisse")),
              "2 Datensätze wurde aus der Tabelle Ergebnisse ausgelesen.");
}

// SQLite opens no file under a path longer than its limit (absolute, links
// followed, room for "-journal" within 512 bytes) and says only "unable to
// open database file": the failure names the file and the limit.
TEST_F(TesterReading, AFileUnderAPathTooLongForSqliteIsNamedWithTheLimit) {
    BuildSmallFile();
    // Appending 200-byte components until the path reaches at least 520 bytes puts it past the
    // 504-byte limit the message names, which is 512 minus the 8 bytes of "-journal".
    std::filesystem::path folder = dir;
    while (folder.string().size() < 520) folder /= std::string(200, 'a');
    std::filesystem::create_directories(folder);
    const std::filesystem::path far = folder / "tester.db";
    // The file is built in the normal place and then moved, so its content is a valid tester file
    // and only the path can make the open fail.
    std::filesystem::rename(file, far);
    FakeImportDialog dlg;
    QX::CTesterDbReader reader(dlg, dlg.state);
    try {
        reader.readTesterDatabase(plat::ToUtf16(far.string()));
        ADD_FAILURE() << "no failure";
    } catch (const vcl::EDatabaseError& e) {
        const std::string message = plat::ToUtf8(e.Message());
        // The message must quote the full path and state the 504-byte limit, on top of SQLite's
        // own text.
        EXPECT_NE(message.find("unable to open database file: '" + far.string() + "'"), std::string::npos) << message;
        EXPECT_NE(message.find("Bytes länger als die 504 Bytes"), std::string::npos) << message;
    }
    // The error flag is set even though the exception leaves readTesterDatabase.
    EXPECT_TRUE(dlg.state.mError);
}

TEST_F(TesterReading, SmallFileGivesCountsLogLinesAndValues) {
    BuildSmallFile();
    FakeImportDialog dlg;
    QX::CTesterDbReader reader(dlg, dlg.state);
    reader.readTesterDatabase(plat::ToUtf16(file.string()));

    // No notes appear between these lines because every device has a known customer and an ident
    // of its own.
    const std::vector<LogLine> expected{
        {"Die Datensätze der Tabelle Kunden werden eingelesen...", kText},
        {"2 Datensätze wurde aus der Tabelle Kunden ausgelesen.", kGreen},
        {"Die Datensätze der Tabelle Geraete werden eingelesen...", kText},
        {"2 Datensätze wurde aus der Tabelle Geraete ausgelesen.", kGreen},
        {"Die Datensätze der Tabelle Ergebnisse werden eingelesen...", kText},
        {"3 Datensätze wurde aus der Tabelle Ergebnisse ausgelesen.", kGreen},
    };
    EXPECT_EQ(dlg.log, expected);
    EXPECT_FALSE(dlg.state.mAbort);
    EXPECT_FALSE(dlg.state.mError);
    EXPECT_EQ(dlg.progressMax, 2 + 3 * 2 + 2 * 3);
    // mCount is the number of rows read across the three tables: 2 customers, 2 devices and 3
    // results.
    EXPECT_EQ(dlg.state.mCount, 2 + 2 + 3);

    ASSERT_EQ(reader.mCustomerList.size(), 2u);
    EXPECT_EQ(reader.mCustomerList[0].Kunden_Name, u"Alpha GmbH");  // trimmed
    EXPECT_EQ(reader.mCustomerList[0].Kunden_Nummer, u"K1");
    EXPECT_EQ(reader.mCustomerList[1].Kunden_Wohnort, u"Ort 2");
    ASSERT_EQ(reader.mDeviceList.size(), 2u);
    // Device 11 belongs to customer 2, so its embedded customer must be the Beta AG record, and
    // its description comes back without the padding that AddDevice gives it.
    const QX::CDevice& d = reader.mDeviceList[1];
    EXPECT_EQ(d.customer.Kunden_Name, u"Beta AG");
    EXPECT_EQ(d.Geraete_Bezeichnung, u"Bohrmaschine");
    EXPECT_EQ(d.Geraete_Pruefablauf, 0x123456789);
    EXPECT_DOUBLE_EQ(d.Geraete_Datum_Naechste_Pruefung, 45717.5);  // 2025-03-01 12:00
    ASSERT_EQ(reader.mResultList.size(), 3u);
    const QX::CResult& r = reader.mResultList[2];
    EXPECT_EQ(r.Ergebnisse_Index, 102);
    // Day counts start at 0 on 1899-12-30, as the date test shows, and 08:30 adds 8.5 of the day's
    // 24 hours.
    EXPECT_DOUBLE_EQ(r.Ergebnisse_Datum, 45352 + 8.5 / 24);  // 2024-03-01 08:30
    // This is 1.5 + 102, from AddResult.
    EXPECT_DOUBLE_EQ(r.Ergebnisse_RISO_mw_riso, 103.5);
    EXPECT_EQ(r.Ergebnisse_RCD_count, 3);
    EXPECT_DOUBLE_EQ(r.Ergebnisse_RCD_reserve1, 7.25);
}

TEST_F(TesterReading, RejectionNotes) {
    // ident40 is accepted, while ident41, one character longer, gets the Text 298 note.
    const std::string ident40 = Ident(40);
    const std::string ident41 = " " + Ident(40);  // the blank counts
    {
        TesterFileBuilder b(file);
        AddCustomer(b, 1, "Alpha", "K1");
        // A customer named "0" is still a customer: device 16, which belongs to it, is kept.
        AddCustomer(b, 2, "0", "N0");
        AddDevice(b, 10, ident40, 1);
        AddDevice(b, 11, ident41, 1);
        // By the expected log, device 12 is kept and listed as D-5. Device 13 is rejected for its
        // trailing blank, and device 14 is rejected as an ident already taken, with the customer
        // name Alpha in the note.
        AddDevice(b, 12, " D-5", 1);
        AddDevice(b, 13, "D-5 ", 1);
        AddDevice(b, 14, "D-5", 1);
        // Customer 99 does not exist, which gives the note about a customer missing from the file.
        AddDevice(b, 15, "D-6", 99);
        AddDevice(b, 16, "D-7", 2);
        // There is one result per device, indexes 110 to 116, so each rejected device leaves one
        // result behind.
        for (int64_t i = 10; i <= 16; ++i) AddResult(b, 100 + i, i);
        // Results of no device of the file: a number no device has, none at all.
        AddResult(b, 120, 99);
        b.Insert("Ergebnisse", {{"Ergebnisse_Index", int64_t{121}}, {"Ergebnisse_Geraete_Index", nullptr}});
    }
    FakeImportDialog dlg;
    QX::CTesterDbReader reader(dlg, dlg.state);
    reader.readTesterDatabase(plat::ToUtf16(file.string()));

    const std::string dashes(48, '-');
    // Each rejection is a red Hinweis line, the reason in window text, the red ident line with the
    // ident quoted as stored (blanks included), and a dashed separator. After the count line come
    // the red summaries: one for rejected devices, one for results whose device index is in no row
    // of the file, and one for results whose device was rejected.
    const std::vector<LogLine> expected{
        {"Die Datensätze der Tabelle Kunden werden eingelesen...", kText},
        {"2 Datensätze wurde aus der Tabelle Kunden ausgelesen.", kGreen},
        {"Die Datensätze der Tabelle Geraete werden eingelesen...", kText},
        {"\nHinweis:", kRed},
        {"Text 298", kText},
        {"Ident-Nr. : \"" + ident41 + "\"", kRed},
        {dashes, kText},
        {"Die Datensätze der Tabelle Geraete werden eingelesen...", kText},  // still one device
        {"\nHinweis:", kRed},
        {"Der Datensatz kann nicht Importiert werden.\nEine Ident-Nr. mit Leerzeichen am Anfang oder Ende ist "
         "nicht erlaubt!",
         kText},
        {"Ident-Nr. : \"D-5 \"", kRed},
        {dashes, kText},
        {"\nHinweis:", kRed},
        {"Der Datensatz kann nicht Importiert werden.Ist schon vergeben!\nKundenname [Alpha]", kText},
        {"Ident-Nr. : \"D-5\"", kRed},
        {dashes, kText},
        {"\nHinweis:", kRed},
        {"Der Datensatz kann nicht Importiert werden.\nFolgende Ident-Nr. ist einer Kunde zugeordnet, die nicht "
         "in der Datenbank des Geräts exsitiert!",
         kText},
        {"Ident-Nr. : \"D-6\"", kRed},
        {dashes, kText},
        {"3 Datensätze wurde aus der Tabelle Geraete ausgelesen.", kGreen},
        {"4 von 7 Arbeitsmitteln wurden nicht übernommen: Die Hinweise oben nennen Ident-Nr. und Grund.", kRed},
        {"Die Datensätze der Tabelle Ergebnisse werden eingelesen...", kText},
        {"3 Datensätze wurde aus der Tabelle Ergebnisse ausgelesen.", kGreen},
        {"2 von 9 Ergebnissen wurden nicht übernommen: Die Datei enthält kein Arbeitsmittel dazu "
         "(Ergebnisse_Index 120, 121).",
         kRed},
        {"4 von 9 Ergebnissen wurden nicht übernommen: Das Arbeitsmittel dazu wurde nicht eingelesen, siehe die "
         "Hinweise oben (Ergebnisse_Index 111, 113, 114, 115).",
         kRed},
    };
    EXPECT_EQ(dlg.log, expected);
    // Ten rows are left out: 4 devices (11, 13, 14, 15), 2 results without any device in the file
    // (120, 121) and 4 results of rejected devices.
    EXPECT_EQ(dlg.state.mRowsLeftOut, 4 + 2 + 4);
    EXPECT_EQ(Idents(reader.mDeviceList), (std::vector<std::string>{ident40, "D-5", "D-7"}));
    EXPECT_FALSE(dlg.state.mError);  // notes are no failure
    std::vector<int64_t> kept;
    for (const auto& r : reader.mResultList) kept.push_back(r.Ergebnisse_Geraete_Index);
    // The kept results belong to devices 10, 12 and 16, the same three devices that are in the
    // list.
    EXPECT_EQ(kept, (std::vector<int64_t>{10, 12, 16}));
}

// The lookups that replace the scans over the lists must accept exactly the
// devices that the scans with the match rules accept.
TEST_F(TesterReading, IndexedMatchingAgreesWithTheRuleScans) {
    // A fixed seed makes every round's random file repeatable, so a failing round can be
    // reproduced.
    std::mt19937 rng(12345);
    // Names and idents mix leading and trailing blanks, "0" and an empty name, so the matching
    // rules meet their edge cases.
    const std::vector<std::string> names{"A", " A", "A ", "0", " 0", "", "B"};
    const std::vector<std::string> numbers{"1", "2", ""};
    const std::vector<std::string> idents{"x", " x", "x ", "y", "z"};
    auto pick = [&](const auto& v) { return v[rng() % v.size()]; };

    for (int round = 0; round < 8; ++round) {
        std::vector<QX::CCustomer> customers;
        std::vector<QX::CDevice> devices;
        {
            TesterFileBuilder b(file);
            for (int64_t i = 1; i <= 6; ++i) {
                QX::CCustomer c;
                c.Kunden_Index = i;
                const std::string name = pick(names), number = pick(numbers);
                // The reference customer holds the trimmed name, as the reader holds it after
                // reading, so the rule functions compare the same text.
                c.Kunden_Name = QX::TrimBlanks(plat::ToUtf16(name));
                c.Kunden_Nummer = plat::ToUtf16(number);
                customers.push_back(c);
                AddCustomer(b, i, name, number);
            }
            for (int64_t i = 1; i <= 60; ++i) {
                QX::CDevice d;
                d.Geraete_Index = i;
                const std::string ident = pick(idents);
                // Customer indexes run from 1 to 6, so a draw of 0 or 7 leaves the device without
                // a customer, and the scan below must reject it.
                const int64_t customer = static_cast<int64_t>(rng() % 8);  // 0 and 7 are no customer
                d.Geraete_ID = plat::ToUtf16(ident);
                for (const auto& c : customers)
                    if (c.Kunden_Index == customer) d.customer = c;
                devices.push_back(d);
                AddDevice(b, i, ident, customer);
            }
            // One result row keeps the result table from being empty, since an empty table ends
            // the reading before any list can be compared.
            AddResult(b, 1, 1);
        }
        // The rules applied as scans over the lists, first match wins.
        std::vector<int64_t> expected;
        std::vector<QX::CDevice> accepted;
        // A device is accepted when no earlier accepted device is the same by isSameDevice and
        // some customer matches it by isCustomerOfDevice. The reader's list must hold exactly
        // these indexes, in the same order.
        for (const auto& d : devices) {
            bool duplicate = false;
            for (const auto& a : accepted) duplicate = duplicate || QX::isSameDevice(a, d);
            bool customer = false;
            for (const auto& c : customers) customer = customer || QX::isCustomerOfDevice(c, d);
            if (!duplicate && customer) {
                accepted.push_back(d);
                expected.push_back(d.Geraete_Index);
            }
        }
        FakeImportDialog dlg;
        QX::CTesterDbReader reader(dlg, dlg.state);
        reader.readTesterDatabase(plat::ToUtf16(file.string()));
        std::vector<int64_t> actual;
        for (const auto& d : reader.mDeviceList) actual.push_back(d.Geraete_Index);
        EXPECT_EQ(actual, expected) << "round " << round;
    }
}

TEST_F(TesterReading, MissingRequiredTableIsIncompatible) {
    // The red line says which tables the file lacks (text 264's first line).
    struct Case {
        const char* name;
        // The layout's first set names the tables the builder leaves out, as the missingTables
        // check below shows.
        TesterFileLayout layout;
        const char* line;
    } cases[] = {
        // "Ergebnisse_ALT" is there, but it does not stand in for "Ergebnisse".
        {"results", {{"Ergebnisse"}, {}, {}}, "Text 264 die Tabelle 'Ergebnisse' fehlt."},
        {"customers", {{"Kunden"}, {}, {"Kunden_Backup"}}, "Text 264 die Tabelle 'Kunden' fehlt."},
        {"questions", {{"ViewQuestions"}, {}, {"ViewQuestionsOld"}}, "Text 264 die Tabelle 'ViewQuestions' fehlt."},
        {"two", {{"Geraete", "Kunden"}, {}, {}}, "Text 264 die Tabellen 'Geraete', 'Kunden' fehlen."},
    };
    // With two tables missing, the line lists both names and switches to the plural form "Tabellen
    // ... fehlen".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            TesterFileBuilder b(file, c.layout);
            // Customers are inserted only when this layout still has the Kunden table.
            if (!c.layout.missingTables.count("Kunden")) AddCustomer(b, 1, "Alpha");
        }
        FakeImportDialog dlg;
        QX::CTesterDbReader reader(dlg, dlg.state);
        reader.readTesterDatabase(plat::ToUtf16(file.string()));
        ASSERT_FALSE(dlg.log.empty());
        // The first log line must be the red incompatibility line; the remaining checks show that
        // no list keeps rows and that the connection is closed.
        EXPECT_EQ(dlg.log.front(), (LogLine{c.line, kRed}));
        EXPECT_TRUE(dlg.state.mAbort);
        EXPECT_TRUE(dlg.state.mError);
        EXPECT_TRUE(reader.mCustomerList.empty());
        EXPECT_TRUE(reader.mDeviceList.empty());
        EXPECT_TRUE(reader.mResultList.empty());
        EXPECT_FALSE(reader.connected());
    }
}

TEST_F(TesterReading, EmptyResultTableEndsTheReading) {
    {
        TesterFileBuilder b(file);
        AddCustomer(b, 1, "Alpha");
        // No result row is inserted, so the Ergebnisse table exists but is empty.
        AddDevice(b, 10, "D-1", 1);
    }
    FakeImportDialog dlg;
    QX::CTesterDbReader reader(dlg, dlg.state);
    reader.readTesterDatabase(plat::ToUtf16(file.string()));
    ASSERT_FALSE(dlg.log.empty());
    // The Text 266 line comes first, and the customer and device lists end up empty even though
    // both tables have rows.
    EXPECT_EQ(dlg.log.front(), (LogLine{"Text 266", kRed}));
    EXPECT_TRUE(dlg.state.mAbort);
    EXPECT_TRUE(reader.mCustomerList.empty());
    EXPECT_TRUE(reader.mDeviceList.empty());
}

TEST_F(TesterReading, OptionalColumnsMayBeMissingOthersMayNot) {
    struct Case {
        const char* table;
        const char* column;
        bool optional;
    } cases[] = {
        {"Kunden", "Kunden_Nummer", true},
        {"Geraete", "Geraete_Typ", true},
        {"Geraete", "AusserBetrieb", true},
        {"Ergebnisse", "Ergebnisse_RCD_count", true},
        {"Kunden", "Kunden_Fax", false},
        {"Geraete", "Geraete_SN", false},
        {"Ergebnisse", "Ergebnisse_RCD_reserve1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        {
            TesterFileLayout layout;
            // In each case, only this one column is left out of its table.
            layout.missingColumns[c.table] = {c.column};
            TesterFileBuilder b(file, layout);
            // The customer row names no Kunden_Nummer, so the case that drops that column needs no
            // change to the inserted values.
            b.Insert("Kunden", {{"Kunden_Index", int64_t{1}}, {"Kunden_Name", std::string("Alpha")}});
            AddDevice(b, 10, "D-1", 1);
            b.Insert("Ergebnisse", {{"Ergebnisse_Index", int64_t{1}}, {"Ergebnisse_Geraete_Index", int64_t{10}}});
        }
        FakeImportDialog dlg;
        QX::CTesterDbReader reader(dlg, dlg.state);
        // A missing optional column must not stop the single result from being read. A missing
        // required column throws EDatabaseError with the message below and sets both flags.
        if (c.optional) {
            reader.readTesterDatabase(plat::ToUtf16(file.string()));
            EXPECT_FALSE(dlg.state.mError);
            EXPECT_EQ(reader.mResultList.size(), 1u);
        } else {
            try {
                reader.readTesterDatabase(plat::ToUtf16(file.string()));
                ADD_FAILURE() << "no failure";
            } catch (const QX::EDatabaseError& e) {
                EXPECT_EQ(plat::ToUtf8(e.Message()), "the field was not found");
            }
            EXPECT_TRUE(dlg.state.mAbort);
            EXPECT_TRUE(dlg.state.mError);
        }
    }
}

TEST_F(TesterReading, DamagedFileGivesTheMalformedHint) {
    {
        TesterFileBuilder b(file);
        AddCustomer(b, 1, "Alpha");
        // Forty devices and four hundred results make the file long enough that overwriting from
        // its middle leaves the file's start intact.
        for (int64_t i = 1; i <= 40; ++i) AddDevice(b, i, "D-" + std::to_string(i), 1);
        for (int64_t i = 1; i <= 400; ++i) AddResult(b, i, 1 + i % 40);
    }
    // Overwrite the second half of the file (the result rows' pages) with garbage.
    const auto size = std::filesystem::file_size(file);
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(size / 2));
        // A quarter of the file's size, starting at its middle, is overwritten with one repeated
        // byte.
        const std::string junk(static_cast<std::size_t>(size / 4), '\xA5');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    FakeImportDialog dlg;
    QX::CTesterDbReader reader(dlg, dlg.state);
    try {
        reader.readTesterDatabase(plat::ToUtf16(file.string()));
        ADD_FAILURE() << "no failure";
    } catch (...) {
        QX::reportRunFailure(dlg, dlg.state);  // the run's report passes nothing on here
    }
    EXPECT_TRUE(dlg.state.mError);
    EXPECT_TRUE(dlg.runEnded);
    ASSERT_GE(dlg.log.size(), 3u);
    const auto n = dlg.log.size();
    // The run's report ends with the SQLite message in red, a green hint to check that the
    // database was closed properly, and the same message again in red.
    EXPECT_EQ(dlg.log[n - 3], (LogLine{"database disk image is malformed", kRed}));
    EXPECT_EQ(dlg.log[n - 2], (LogLine{"Überprüfen Sie, ob die Datenbank korrekt geschlossen wurde.", kGreen}));
    EXPECT_EQ(dlg.log[n - 1], (LogLine{"database disk image is malformed", kRed}));
}

// Two bytes of one page header (the cell count of a leaf page) make SQLite
// read fewer rows of that table without an error; the integrity check when
// the file is opened finds the damage before any row is read.
TEST_F(TesterReading, ADamagedPageIsFoundBeforeAnyRowIsRead) {
    for (const char* damaged : {"Ergebnisse", "Geraete", "Kunden"}) {
        SCOPED_TRACE(damaged);
        int64_t root = 0, pageSize = 0;
        {
            TesterFileBuilder b(file);
            for (int64_t i = 1; i <= 200; ++i) AddCustomer(b, i, "Kunde " + std::to_string(i), "K" + std::to_string(i));
            for (int64_t i = 1; i <= 200; ++i) AddDevice(b, i, "D-" + std::to_string(i), i);
            for (int64_t i = 1; i <= 400; ++i) AddResult(b, i, 1 + i % 200);
        }
        {
            sqlite3* db = nullptr;
            // A read-only connection looks up the table's root page number and the page size, so
            // the damage can be placed by file offset.
            ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
            sqlite3_stmt* st = nullptr;
            const std::string sql = std::string("SELECT rootpage, (SELECT page_size FROM pragma_page_size) "
                                                "FROM sqlite_schema WHERE name = '") + damaged + "'";
            ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK);
            ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
            root = sqlite3_column_int64(st, 0);
            pageSize = sqlite3_column_int64(st, 1);
            sqlite3_finalize(st);
            sqlite3_close(db);
        }
        {
            // The table spans several pages: its root is an interior page whose
            // right-most child is a leaf; that leaf now claims one cell.
            std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
            char header[12];
            // Pages are numbered from 1, so page n starts at (n - 1) * pageSize. Byte 0 of a
            // b-tree page header is its type, 0x05 for an interior table page, and bytes 8 to 11
            // hold the right-most child's page number, big-endian.
            f.seekg((root - 1) * pageSize);
            f.read(header, sizeof header);
            ASSERT_EQ(header[0], 0x05) << "root page " << root << " is no interior page";
            const int64_t leaf = (int64_t(uint8_t(header[8])) << 24) | (int64_t(uint8_t(header[9])) << 16) |
                                 (int64_t(uint8_t(header[10])) << 8) | int64_t(uint8_t(header[11]));
            // Bytes 3 and 4 of a leaf page header hold its cell count, so writing 1 there hides
            // the leaf's other rows from plain reads.
            f.seekp((leaf - 1) * pageSize + 3);
            f.write("\x00\x01", 2);
        }
        FakeImportDialog dlg;
        QX::CTesterDbReader reader(dlg, dlg.state);
        try {
            reader.readTesterDatabase(plat::ToUtf16(file.string()));
            ADD_FAILURE() << "read " << reader.mCustomerList.size() << " customers, " << reader.mDeviceList.size()
                          << " devices and " << reader.mResultList.size() << " results of a damaged file";
        } catch (...) {
            QX::reportRunFailure(dlg, dlg.state);
        }
        EXPECT_TRUE(dlg.state.mError);
        // Even when Ergebnisse or Geraete is the damaged table, the customer list stays empty.
        EXPECT_TRUE(reader.mCustomerList.empty());
        ASSERT_GE(dlg.log.size(), 3u);
        const auto n = dlg.log.size();
        // The line must start with the malformed text followed by the integrity check's details,
        // and the last line repeats it exactly.
        EXPECT_EQ(dlg.log[n - 3].text.rfind("database disk image is malformed (Integritätsprüfung: ", 0), 0u)
            << dlg.log[n - 3].text;
        EXPECT_EQ(dlg.log[n - 2], (LogLine{"Überprüfen Sie, ob die Datenbank korrekt geschlossen wurde.", kGreen}));
        EXPECT_EQ(dlg.log[n - 1], dlg.log[n - 3]);
    }
}

TEST_F(TesterReading, AbortStopsTheReadingAtOnce) {
    {
        TesterFileBuilder b(file);
        for (int64_t i = 1; i <= 5; ++i) AddCustomer(b, i, "C" + std::to_string(i));
        for (int64_t i = 1; i <= 5; ++i) AddDevice(b, i, "D" + std::to_string(i), i);
        for (int64_t i = 1; i <= 5; ++i) AddResult(b, i, i);
    }
    FakeImportDialog dlg;
    dlg.abortAfterChecks = 7;  // the second device row
    QX::CTesterDbReader reader(dlg, dlg.state);
    reader.readTesterDatabase(plat::ToUtf16(file.string()));
    EXPECT_TRUE(dlg.state.mAbort);
    EXPECT_FALSE(dlg.state.mError);
    EXPECT_EQ(reader.mCustomerList.size(), 5u);
    EXPECT_EQ(reader.mDeviceList.size(), 1u);
    EXPECT_TRUE(reader.mResultList.empty());
    // The abort text is the last line: no count line of the devices, nothing of the results.
    EXPECT_EQ(dlg.log.back(), (LogLine{"Text 259", kRed}));
    EXPECT_EQ(dlg.RedLines().size(), 1u);
}

TEST_F(TesterReading, EachRunStartsEmpty) {
    const auto second = dir / "second.db";
    {
        TesterFileBuilder b(file);
        AddCustomer(b, 1, "Alpha");
        AddDevice(b, 10, "D-1", 1);
        AddResult(b, 1, 10);
        // The first file has one answer for result 1 of device 10, so reading it fills
        // mVisualTestByDevice with one entry that the second run must not keep.
        AddAnswer(b, "TestResult2Admin2Answers", 1, 4, 1);
        b.Insert("ViewQuestions", {{"id", int64_t{4}}, {"Question", std::string("Gehäuse")}});
    }
    {
        // Customer 1 is not in this file: its device must not find the customer of the first file.
        TesterFileBuilder b(second);
        AddCustomer(b, 2, "Beta");
        AddDevice(b, 10, "D-1", 1);
        AddDevice(b, 11, "D-2", 2);
        AddResult(b, 1, 11);
    }
    FakeImportDialog dlg;
    QX::CTesterDbReader reader(dlg, dlg.state);
    reader.readTesterDatabase(plat::ToUtf16(file.string()));
    EXPECT_EQ(reader.mVisualTestByDevice.size(), 1u);
    // The log is cleared between the runs, so the red lines counted below come from the second
    // file alone.
    reader.disconnect();
    dlg.log.clear();
    reader.readTesterDatabase(plat::ToUtf16(second.string()));
    EXPECT_EQ(Idents(reader.mDeviceList), (std::vector<std::string>{"D-2"}));
    EXPECT_EQ(reader.mCustomerByIndex.count(1), 0u);
    EXPECT_TRUE(reader.mVisualTestByDevice.empty());
    // The three red lines are the Hinweis line and the ident line of D-1's note, plus the summary
    // of devices left out.
    EXPECT_EQ(dlg.RedLines().size(), 3u);  // the customer note of D-1 and the count of devices left out
    EXPECT_EQ(dlg.state.mRowsLeftOut, 1);
}

TEST_F(TesterReading, VisualChecksBelongToTheirResult) {
    {
        TesterFileBuilder b(file);
        AddCustomer(b, 1, "Alpha");
        AddDevice(b, 10, "D-1", 1);
        AddDevice(b, 11, "D-2", 0);  // no customer: it must not inherit D-1's answers
        AddDevice(b, 12, "D-3", 1);
        AddResult(b, 100, 10);
        AddResult(b, 101, 10);
        AddResult(b, 102, 12);
        // Questions 3, 5 and 7 get the texts "Frage 3", "Frage 5" and "Frage 7", which the maps
        // below must hold.
        for (int64_t q : {3, 5, 7})
            b.Insert("ViewQuestions", {{"id", q}, {"Question", std::string("Frage ") + std::to_string(q)}});
        // Result 100: questions 5, 3 (admin) and 5 again (customer); result 101: question 7.
        AddAnswer(b, "TestResult2Admin2Answers", 100, 5, 1);
        AddAnswer(b, "TestResult2Admin2Answers", 100, 3, 2);
        AddAnswer(b, "TestResult2Customer2Answers", 100, 5, 3);
        AddAnswer(b, "TestResult2Admin2Answers", 101, 7, 1);
    }
    FakeImportDialog dlg;
    QX::CTesterDbReader reader(dlg, dlg.state);
    reader.readTesterDatabase(plat::ToUtf16(file.string()));

    // The device's visual check collects the answers of all its results.
    ASSERT_EQ(reader.mVisualTestByDevice.size(), 1u);
    // Device 10's entry collects questions 3, 5 and 7 across results 100 and 101. Question 5,
    // answered in both tables, counts once.
    const QX::CVisualTest& device = reader.mVisualTestByDevice.at(10);
    EXPECT_EQ(device.mQuestions.size(), 3u);
    EXPECT_EQ(device.Geraete_ID, u"D-1");
    EXPECT_EQ(device.Kunden_Index, 1);

    ASSERT_EQ(reader.mResultList.size(), 3u);
    const QX::CResult& first = reader.mResultList[0];
    ASSERT_EQ(first.mVisualChecks.size(), 1u);
    const QX::CVisualTest& check = first.mVisualChecks.at(10);
    // The map keeps one text per question id, so result 100 holds 3 and 5 even though three answer
    // rows were read for it.
    EXPECT_EQ(check.mQuestions, (std::map<int32_t, std::u16string>{{3, u"Frage 3"}, {5, u"Frage 5"}}));
    EXPECT_EQ(check.QuestionId, 5);  // the last row read: the customer answer
    EXPECT_EQ(check.answerId, 3);
    const QX::CResult& second = reader.mResultList[1];
    EXPECT_EQ(second.mVisualChecks.at(10).mQuestions, (std::map<int32_t, std::u16string>{{7, u"Frage 7"}}));
    EXPECT_TRUE(reader.mResultList[2].mVisualChecks.empty());  // D-3's result has no answers
    const LogLine assigned{"Die Sichtprüfungen wurden den Arbeitsmitteln zugerodent.", kText};
    EXPECT_NE(std::find(dlg.log.begin(), dlg.log.end(), assigned), dlg.log.end());
    EXPECT_EQ(Idents(reader.mDeviceList), (std::vector<std::string>{"D-1", "D-3"}));  // D-2: customer note
}

TEST_F(TesterReading, TheUsersFileIsOnlyRead) {
    BuildSmallFile();
    // The file's bytes and modification time are taken before the read, so they can be compared
    // after it.
    const auto before = std::filesystem::last_write_time(file);
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);  // a read-only file reads too

    FakeImportDialog dlg;
    QX::CTesterDbReader reader(dlg, dlg.state);
    reader.readTesterDatabase(plat::ToUtf16(file.string()));
    EXPECT_EQ(reader.mResultList.size(), 3u);
    reader.disconnect();

    std::ifstream again(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), bytes);
    EXPECT_EQ(std::filesystem::last_write_time(file), before);
    // SQLite keeps its rollback journal and its write-ahead log in files with these suffixes next
    // to the database.
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-journal"));
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
}

TEST_F(TesterReading, DatesAsTextOrDayCount) {
    struct Case {
        testsupport::TesterValue stored;
        double days;
    } cases[] = {
        {std::string("2024-03-01"), 45352},
        {std::string("2024-03-01 08:30:00"), 45352 + 8.5 / 24},
        {std::string("2024-03-01T08:30:00.500"), 45352 + (8.5 * 3600 + 0.5) / 86400},
        {std::string("1899-12-30 00:00:00"), 0},
        {45352.25, 45352.25},
        {int64_t{45352}, 45352},
        {nullptr, 0},
    };
    // Day 45352 is 2024-03-01 in a count where 1899-12-30 is day 0. The case with milliseconds
    // adds (8.5 * 3600 + 0.5) seconds over the 86400 seconds of a day. Real and integer values are
    // taken as day counts as they are, and a null date reads as 0.
    for (const auto& c : cases) {
        {
            TesterFileBuilder b(file);
            AddCustomer(b, 1, "Alpha");
            AddDevice(b, 10, "D-1", 1);
            b.Insert("Ergebnisse", {{"Ergebnisse_Index", int64_t{1}},
                                    {"Ergebnisse_Geraete_Index", int64_t{10}},
                                    {"Ergebnisse_Datum", c.stored}});
        }
        FakeImportDialog dlg;
        QX::CTesterDbReader reader(dlg, dlg.state);
        reader.readTesterDatabase(plat::ToUtf16(file.string()));
        ASSERT_EQ(reader.mResultList.size(), 1u);
        // A tolerance of 1e-9 days, well under a millisecond, absorbs rounding in the fractions.
        EXPECT_NEAR(reader.mResultList[0].Ergebnisse_Datum, c.days, 1e-9);
    }
    // A text that is no date is a clear failure, not a silent 0.
    {
        TesterFileBuilder b(file);
        AddCustomer(b, 1, "Alpha");
        AddDevice(b, 10, "D-1", 1);
        b.Insert("Ergebnisse", {{"Ergebnisse_Index", int64_t{1}},
                                {"Ergebnisse_Geraete_Index", int64_t{10}},
                                {"Ergebnisse_Datum", std::string("gestern")}});
    }
    FakeImportDialog dlg;
    QX::CTesterDbReader reader(dlg, dlg.state);
    EXPECT_THROW(reader.readTesterDatabase(plat::ToUtf16(file.string())), QX::EDatabaseError);
    EXPECT_TRUE(dlg.state.mError);
}

// A value that cannot be what its column holds ends the reading (nothing is
// handed on, the run writes nothing) with one red line that names the table,
// the row and the column; nothing is bent into shape ("1abc" is not device 1).
TEST_F(TesterReading, BadValuesEndTheReadingNamingTableRowAndColumn) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* table;
        const char* column;
        testsupport::TesterValue value;
        const char* where;  // the row as the message names it
    } cases[] = {
        {"Geraete", "Geraete_Kunden_Index", std::string("1abc"), "Geraete, Datensatz 1 (Geraete_Index = '10')"},
        {"Ergebnisse", "Ergebnisse_Geraete_Index", 10.5, "Ergebnisse, Datensatz 1 (Ergebnisse_Index = '1')"},
        {"Geraete", "Geraete_Datum_Naechste_Pruefung", inf, "Geraete, Datensatz 1 (Geraete_Index = '10')"},
        {"Geraete", "AusserBetrieb", std::string("vielleicht"), "Geraete, Datensatz 1 (Geraete_Index = '10')"},
        {"Geraete", "Geraete_Pruefintervall", std::string("12 Monate"), "Geraete, Datensatz 1 (Geraete_Index = '10')"},
        {"Ergebnisse", "Ergebnisse_RISO_mw_riso", std::string("NaN"), "Ergebnisse, Datensatz 1 (Ergebnisse_Index = '1')"},
        {"Ergebnisse", "Ergebnisse_RISO_mw_riso", std::string("1,5 MOhm"), "Ergebnisse, Datensatz 1 (Ergebnisse_Index = '1')"},
        {"Ergebnisse", "Ergebnisse_RISO_mw_riso", -inf, "Ergebnisse, Datensatz 1 (Ergebnisse_Index = '1')"},
        {"Ergebnisse", "Ergebnisse_Datum", 1e300, "Ergebnisse, Datensatz 1 (Ergebnisse_Index = '1')"},
        {"Ergebnisse", "Ergebnisse_Datum", std::string("Infinity"), "Ergebnisse, Datensatz 1 (Ergebnisse_Index = '1')"},
        {"Ergebnisse", "Ergebnisse_RCD_count", int64_t{1} << 40, "Ergebnisse, Datensatz 1 (Ergebnisse_Index = '1')"},
        {"Ergebnisse", "Ergebnisse_Geraete_Index", 1e19, "Ergebnisse, Datensatz 1 (Ergebnisse_Index = '1')"},
    };
    // The cases cover trailing characters after a number, a fraction in an index, infinities, NaN
    // and Infinity as text, a decimal comma, a day count of 1e300, a count of 2^40 and an index of
    // 1e19, which is beyond int64.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        {
            TesterFileBuilder b(file);
            TesterRow customer{{"Kunden_Index", int64_t{1}}, {"Kunden_Name", std::string("Alpha")}};
            TesterRow device{{"Geraete_Index", int64_t{10}}, {"Geraete_ID", std::string("D-1")},
                             {"Geraete_Kunden_Index", int64_t{1}}};
            TesterRow result{{"Ergebnisse_Index", int64_t{1}}, {"Ergebnisse_Geraete_Index", int64_t{10}}};
            // The row of the case's table is picked by reference, so the loop below changes that
            // row in place.
            TesterRow& row = std::string(c.table) == "Kunden" ? customer : std::string(c.table) == "Geraete" ? device : result;
            bool replaced = false;
            // The value replaces the column when the row already has it and is appended otherwise,
            // so each case differs from a valid file in one value only.
            for (auto& [column, value] : row)
                if (column == c.column) value = c.value, replaced = true;
            if (!replaced) row.emplace_back(c.column, c.value);
            b.Insert("Kunden", customer);
            b.Insert("Geraete", device);
            b.Insert("Ergebnisse", result);
        }
        FakeImportDialog dlg;
        QX::CTesterDbReader reader(dlg, dlg.state);
        std::string message;
        try {
            reader.readTesterDatabase(plat::ToUtf16(file.string()));
            ADD_FAILURE() << "read without a failure";
        } catch (const QX::EDatabaseError& e) {
            message = plat::ToUtf8(e.Message());
            QX::reportRunFailure(dlg, dlg.state);  // the run logs it and passes nothing on
        }
        // rfind at position 0 tests that the message starts with the table, the row named by its
        // index value, and the column.
        EXPECT_EQ(message.rfind(std::string("Ungültiger Wert in der Tabelle ") + c.where + ", Feld " + c.column + ": ", 0),
                  0u)
            << message;
        EXPECT_TRUE(dlg.state.mError);
        EXPECT_TRUE(dlg.state.mAbort);
        // The message is the only red line, unlike the malformed-file tests, where the same red
        // text appears twice.
        EXPECT_EQ(dlg.RedLines(), (std::vector<LogLine>{{message, kRed}}));
    }
}

// A text with a NUL character in it is cut at the NUL (the host keeps texts
// NUL-terminated) and each cut is named in a red line; the row is read on.
TEST_F(TesterReading, TextIsCutAtANulCharacterWithARedNote) {
    {
        TesterFileBuilder b(file);
        // The explicit length keeps the NUL inside the 10-byte string; the literal alone would end
        // at it. The result row's value is 12 bytes, and everything after its NUL is cut away.
        b.Insert("Kunden", {{"Kunden_Index", int64_t{1}}, {"Kunden_Name", std::string("Alpha\0GmbH", 10)}});
        b.Insert("Geraete", {{"Geraete_Index", int64_t{10}}, {"Geraete_ID", std::string("D-1")},
                             {"Geraete_Kunden_Index", int64_t{1}},
                             {"Geraete_Bezeichnung", std::string("Bohr\0maschine", 13)}});
        b.Insert("Ergebnisse", {{"Ergebnisse_Index", int64_t{1}}, {"Ergebnisse_Geraete_Index", int64_t{10}},
                                {"Ergebnisse_Pruefername", std::string("M. Berger\0\x01\x02", 12)}});
    }
    FakeImportDialog dlg;
    QX::CTesterDbReader reader(dlg, dlg.state);
    reader.readTesterDatabase(plat::ToUtf16(file.string()));
    // A cut is a note, not a failure: the error flag stays clear and all three rows are read.
    EXPECT_FALSE(dlg.state.mError);
    ASSERT_EQ(reader.mDeviceList.size(), 1u);
    EXPECT_EQ(reader.mDeviceList[0].customer.Kunden_Name, u"Alpha");
    EXPECT_EQ(reader.mDeviceList[0].Geraete_Bezeichnung, u"Bohr");
    ASSERT_EQ(reader.mResultList.size(), 1u);
    EXPECT_EQ(reader.mResultList[0].Ergebnisse_Pruefername, u"M. Berger");
    const std::string cut = ": Der Text enthält ein Nullzeichen und wurde dort abgeschnitten: ";
    // There is one red line per cut, in table order, naming the table, the row, the column and the
    // text that was kept.
    EXPECT_EQ(dlg.RedLines(),
              (std::vector<LogLine>{
                  {"Hinweis: Kunden, Datensatz 1 (Kunden_Index = '1'), Feld Kunden_Name" + cut + "'Alpha'", kRed},
                  {"Hinweis: Geraete, Datensatz 1 (Geraete_Index = '10'), Feld Geraete_Bezeichnung" + cut + "'Bohr'",
                   kRed},
                  {"Hinweis: Ergebnisse, Datensatz 1 (Ergebnisse_Index = '1'), Feld Ergebnisse_Pruefername" + cut +
                       "'M. Berger'",
                   kRed}}));
}
