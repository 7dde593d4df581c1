// The tester databases of the add-in's data folder, built at build time:
// the empty template and the fixed test procedures.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "schema/QX_Quavistar480_RCD_OXL_TesterDbSchema.h"
#include "schema/QX_Quavistar480_RCD_OXL_TesterDbTables.h"

using namespace QX_Quavistar480_RCD_OXL;

namespace {

// Every test below opens its database files from this folder.
const std::filesystem::path kDataDir = ADDIN_DATA_DIR;

// Lower-cases byte by byte; the cast to unsigned char keeps tolower defined for bytes above 127.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct ColumnInfo {
    std::string Name;
    std::string Type;  // lower case (SQLite reports some types in upper case)
    // PrimaryKey is true for any nonzero pk, so every column of a composite key is marked.
    bool NotNull;
    bool PrimaryKey;
    std::string Default;  // empty when there is none
};

// A read-only connection with the few queries the tests need.
class Db {
public:
    // On failure the handle is closed and set to null, so Open() returns false; sqlite3_close
    // accepts null, so the destructor needs no check.
    explicit Db(const std::filesystem::path& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "cannot open " << path << ": " << sqlite3_errmsg(db_);
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }
    // Copying is deleted because the destructor closes the handle, and two copies would close it
    // twice.
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    ~Db() { sqlite3_close(db_); }
    bool Open() const { return db_ != nullptr; }

    // Every row of a query, each column as text ("" for NULL).
    std::vector<std::vector<std::string>> Rows(const std::string& sql) const {
        std::vector<std::vector<std::string>> rows;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
            return rows;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const unsigned char* t = sqlite3_column_text(st, i);
                // NULL and empty text both become "", so callers cannot tell them apart.
                row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(st);
        return rows;
    }

    // sqlite_master also lists tables SQLite makes for itself, such as sqlite_sequence for an
    // autoincrement table.
    std::set<std::string> Tables() const {
        std::set<std::string> names;
        for (auto& row : Rows("select name from sqlite_master where type = 'table'")) names.insert(row[0]);
        return names;
    }

    // The query selects name, type, notnull, dflt_value, pk, and the initializer reorders them to
    // ColumnInfo's field order: r[4] becomes PrimaryKey and r[3] becomes Default.
    std::vector<ColumnInfo> Columns(const std::string& table) const {
        std::vector<ColumnInfo> columns;
        for (auto& r : Rows("select name, type, \"notnull\", dflt_value, pk from pragma_table_info('" + table + "')"))
            columns.push_back({r[0], Lower(r[1]), r[2] == "1", r[4] != "0", r[3]});
        return columns;
    }

private:
    sqlite3* db_ = nullptr;
};

// Exact, case-sensitive search; null when no column has that name.
const ColumnInfo* FindColumn(const std::vector<ColumnInfo>& columns, const std::string& name) {
    for (const ColumnInfo& c : columns)
        if (c.Name == name) return &c;
    return nullptr;
}

}  // namespace

// ---- TemplateDataBase.db -----------------------------------------------------

TEST(TemplateDatabase, HoldsExactlyTheTwentyThreeTesterTables) {
    Db db(kDataDir / "TemplateDataBase.db");
    ASSERT_TRUE(db.Open());
    // The required list must itself name 23 tables, and the file must hold exactly those, no more
    // and no fewer.
    const std::set<std::string> expected(gTesterDbRequiredTables.begin(), gTesterDbRequiredTables.end());
    EXPECT_EQ(expected.size(), 23u);
    EXPECT_EQ(db.Tables(), expected);
}

TEST(TemplateDatabase, EveryNamedColumnExistsInItsTable) {
    Db db(kDataDir / "TemplateDataBase.db");
    ASSERT_TRUE(db.Open());
    // Each table name is paired with its column-name array; std::span lets arrays of different
    // lengths share one list.
    const std::pair<const char*, std::span<const char* const>> arrays[] = {
        {"Departments", gColumns_Departments},
        {"DbInfos", gColumns_DbInfos},
        {"DurchgefuehrteSichtPruefung", gColumns_DurchgefuehrteSichtPruefung},
        {"Pruefung", gColumns_Pruefung},
        {"Ergebnisse", gColumns_Ergebnisse},
        {"Geraete", gColumns_Geraete},
        {"Kunden", gColumns_Kunden},
        {"Geraete2AdminQuestions", gColumns_Geraete2AdminQuestions},
        {"Geraete2CustomerQuestions", gColumns_Geraete2CustomerQuestions},
        {"Manufacturers", gColumns_Manufacturers},
    };
    std::size_t checked = 0;
    for (const auto& [table, names] : arrays) {
        const std::vector<ColumnInfo> columns = db.Columns(table);
        // The size check catches extra columns in the file, and the lookup below catches names the
        // file lacks.
        EXPECT_EQ(columns.size(), names.size()) << table;
        for (const char* name : names) {
            EXPECT_NE(FindColumn(columns, name), nullptr) << table << "." << name;
            ++checked;
        }
    }
    // 297 is the sum of the ten arrays' lengths, so adding or dropping a name in any array changes
    // this total.
    EXPECT_EQ(checked, 297u);
    // The old results keep the columns of the results.
    EXPECT_EQ(db.Columns("Ergebnisse_ALT").size(), gColumns_Ergebnisse.size());
}

TEST(TemplateDatabase, PruefungAndGrenzwerteHaveTheTestersDeclaredTypes) {
    Db db(kDataDir / "TemplateDataBase.db");
    ASSERT_TRUE(db.Open());

    const std::vector<ColumnInfo> pruefung = db.Columns("Pruefung");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Pruefung_Name", "nvarchar(50)"}, {"Pruefung_Ablauf", "bigint"}, {"Ungueltig", "bit"},
        {"Pruefung_SK", "integer"},        {"Pruefung_ID", "integer"},    {"Pruefung_Nr", "int"},
        {"Fest", "bit"},                   {"Grenzwerte_Index", "integer"}, {"Individuell", "bool"},
    };
    // Types are compared as declared text in lower case, so int, integer and bigint stay distinct.
    ASSERT_EQ(pruefung.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(pruefung[i].Name, expected[i].first) << "definition order, column " << i;
        EXPECT_EQ(pruefung[i].Type, expected[i].second) << expected[i].first;
    }
    // Indexes follow the expected list: 0 is Pruefung_Name, 2 Ungueltig, 4 Pruefung_ID and 8
    // Individuell.
    EXPECT_TRUE(pruefung[0].NotNull);
    EXPECT_TRUE(pruefung[4].PrimaryKey && pruefung[4].NotNull);
    EXPECT_EQ(pruefung[2].Default, "0");
    EXPECT_EQ(pruefung[8].Default, "0");

    const std::vector<ColumnInfo> grenzwerte = db.Columns("Grenzwerte");
    ASSERT_EQ(grenzwerte.size(), 111u);
    EXPECT_EQ(grenzwerte[0].Name, "Grenzwerte_Index");
    EXPECT_TRUE(grenzwerte[0].PrimaryKey);
    EXPECT_EQ(grenzwerte[1].Name, "Hash");
    int reals = 0, integers = 0;
    // Counting starts at 2 to skip the index and Hash columns; 93 real plus 16 integer makes 109,
    // which with those two fills all 111 columns.
    for (std::size_t i = 2; i < grenzwerte.size(); ++i) {
        if (grenzwerte[i].Type == "real") ++reals;
        if (grenzwerte[i].Type == "integer") ++integers;
    }
    EXPECT_EQ(reals, 93);
    EXPECT_EQ(integers, 16);
    EXPECT_EQ(grenzwerte[95].Name, "GW_Testzeit_rsl");
    EXPECT_EQ(grenzwerte[110].Name, "GW_Testzeit_reserve4");
    // The automatic increment is what gives the file its "sqlite_sequence".
    auto sql = db.Rows("select sql from sqlite_master where name = 'Grenzwerte'");
    ASSERT_EQ(sql.size(), 1u);
    // The search is case-sensitive, so the stored create statement must spell the word in lower
    // case.
    EXPECT_NE(sql[0][0].find("autoincrement"), std::string::npos);
}

TEST(TemplateDatabase, NewDeviceRowsGetTheTestersDefaults) {
    Db db(kDataDir / "TemplateDataBase.db");
    ASSERT_TRUE(db.Open());
    const std::vector<ColumnInfo> geraete = db.Columns("Geraete");
    const ColumnInfo* fragen = FindColumn(geraete, "Geraete_Fragen");
    const ColumnInfo* sicht = FindColumn(geraete, "Geraete_Sichtpruefung");
    ASSERT_TRUE(fragen && sicht);
    // SQLite returns a default as written in the create statement, so a quoted text default keeps
    // its quotes while a number has none.
    EXPECT_EQ(fragen->Default, "'0'");
    EXPECT_EQ(sicht->Default, "1");
    // Date-times are ISO-8601 text in "datetime" columns.
    for (const char* date : {"Geraete_Pruefdatum", "Geraete_Datum_Naechste_Pruefung", "Aenderungsdatum"})
        EXPECT_EQ(FindColumn(geraete, date)->Type, "datetime") << date;
}

TEST(TemplateDatabase, IsEmpty) {
    Db db(kDataDir / "TemplateDataBase.db");
    ASSERT_TRUE(db.Open());
    for (const std::string& table : db.Tables()) {
        // The name is double-quoted so that keywords and mixed-case names still work; Rows returns
        // the count as text.
        auto count = db.Rows("select count(*) from \"" + table + "\"");
        ASSERT_EQ(count.size(), 1u);
        EXPECT_EQ(count[0][0], "0") << table;
    }
}

// ---- Pruefablauf_fest.DB -------------------------------------------------------

namespace {

// Exclusive groups of the test-procedure code: at most one bit of each.
const std::map<std::string, std::vector<int>> kExclusiveGroups = {
    {"norm", {24, 25, 32}},
    {"protection class", {21, 22, 23}},
    {"RPE", {2, 3}},
    {"IPAbl", {26, 27}},
    {"IAbl", {13, 14, 15, 16, 55, 60}},
    {"IPE", {5, 6, 7, 8, 53, 58}},
    {"IBer", {9, 10, 11, 12, 54, 59}},
    {"Funkt", {17, 50, 18, 52, 61}},
    {"PRCD type", {35, 34, 36, 37, 38, 39, 40, 41, 42, 43}},
    {"PRCD current", {44, 45, 46, 47}},
    {"IBer welding", {49, 56}},
    {"applied part", {57, 28, 29}},
};

// Counts how many of the listed bit positions are set in code; a code with bits 2 and 3 set gives
// 2 for the RPE group. Every listed position is at most 61, so the shift stays within int64_t.
int BitsOf(std::int64_t code, const std::vector<int>& bits) {
    int n = 0;
    for (int b : bits)
        if (code & (std::int64_t{1} << b)) ++n;
    return n;
}

}  // namespace

TEST(FixedTestProcedures, FileHoldsValidFixedProcedures) {
    Db db(kDataDir / "Pruefablauf_fest.DB");
    ASSERT_TRUE(db.Open());
    const std::set<std::string> tables = db.Tables();
    EXPECT_TRUE(tables.count("Pruefung") && tables.count("Grenzwerte"));

    std::set<std::string> limitLists;
    // Indexes are kept as text so they compare directly with the text of each Pruefung row's
    // Grenzwerte_Index.
    for (auto& r : db.Rows("select Grenzwerte_Index from Grenzwerte")) limitLists.insert(r[0]);
    EXPECT_FALSE(limitLists.empty());

    const auto rows = db.Rows(
        "select Pruefung_ID, Pruefung_Name, Pruefung_Ablauf, Pruefung_Nr, Ungueltig, Pruefung_SK, Fest, "
        "Grenzwerte_Index from Pruefung order by Pruefung_ID");
    ASSERT_GE(rows.size(), 5u);
    std::set<std::string> names;
    int valid = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r[1]);
        EXPECT_LT(std::stoll(r[0]), 1000000) << "ids above 1000000 belong to the user's own procedures";
        EXPECT_FALSE(r[1].empty());
        EXPECT_TRUE(names.insert(r[1]).second) << "duplicate name";
        EXPECT_FALSE(r[3].empty());
        EXPECT_EQ(r[6], "1") << "Fest";
        EXPECT_TRUE(limitLists.count(r[7])) << "limit list " << r[7];

        // Pruefung_Ablauf holds the procedure code as bits; the checks below read it only through
        // the groups above.
        const std::int64_t code = std::stoll(r[2]);
        EXPECT_GT(code, 0);
        EXPECT_LT(code, std::int64_t{1} << 62) << "bits 62 and 63 are never set";
        EXPECT_EQ(BitsOf(code, kExclusiveGroups.at("norm")), 1);
        ASSERT_EQ(BitsOf(code, kExclusiveGroups.at("protection class")), 1);
        // Bit 21 gives 1, otherwise bit 22 gives 2, otherwise 3; a code whose only class bit is 23
        // must have Pruefung_SK "3".
        const int sk = (code >> 21 & 1) ? 1 : (code >> 22 & 1) ? 2 : 3;
        EXPECT_EQ(r[5], std::to_string(sk)) << "Pruefung_SK matches the class bit";
        // Every group allows at most one bit, and norm and protection class need exactly one.
        for (const auto& [group, bits] : kExclusiveGroups) EXPECT_LE(BitsOf(code, bits), 1) << group;
        if (BitsOf(code, kExclusiveGroups.at("PRCD type")) == 1) {
            EXPECT_EQ(BitsOf(code, kExclusiveGroups.at("PRCD current")), 1) << "PRCD without tripping current";
        }
        // Rows with Ungueltig equal to "0" are counted; at least five are required.
        if (r[4] == "0") ++valid;
    }
    EXPECT_GE(valid, 5);
}

// ---- the create statements themselves ------------------------------------------

TEST(TesterDbCreateSql, BuildsEveryTableInAFreshDatabase) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    char* error = nullptr;
    // The whole create script runs in one exec on an in-memory database; any error text is shown
    // in the failure and then freed with sqlite3_free.
    const int rc = sqlite3_exec(db, TesterDbCreateSql().c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "select count(*) from sqlite_master where type = 'table'", -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // A fresh database gets the same count of 23 as the template file.
    EXPECT_EQ(sqlite3_column_int(st, 0), 23);
    sqlite3_finalize(st);
    sqlite3_close(db);

    // The lookup is case-sensitive and knows only the schema's own tables, not SQLite's
    // sqlite_sequence.
    EXPECT_NE(FindTesterDbTable("Kunden"), nullptr);
    EXPECT_EQ(FindTesterDbTable("kunden"), nullptr);
    EXPECT_EQ(FindTesterDbTable("sqlite_sequence"), nullptr);
}
