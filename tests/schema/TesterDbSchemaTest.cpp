// Column names and fixed words of the tester schema, and the per-unit
// initialise/finalise counter.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "schema/QX_Quavistar480_RCD_OXL_TesterDbSchema.h"

using namespace QX_Quavistar480_RCD_OXL;

namespace {

// Pairs a table's label with its column array and the length the test expects; `Name` feeds
// `SCOPED_TRACE`, so a failing check names its table.
struct NamedArray {
    const char* Name;
    std::span<const char* const> Columns;
    std::size_t Size;
};

// Ten tables whose expected lengths add up to 4+12+5+9+198+48+15+2+2+2 = 297, the total checked at
// the end of the test below.
const NamedArray kArrays[] = {
    {"Departments", gColumns_Departments, 4},
    {"DbInfos", gColumns_DbInfos, 12},
    {"DurchgefuehrteSichtPruefung", gColumns_DurchgefuehrteSichtPruefung, 5},
    {"Pruefung", gColumns_Pruefung, 9},
    {"Ergebnisse", gColumns_Ergebnisse, 198},
    {"Geraete", gColumns_Geraete, 48},
    {"Kunden", gColumns_Kunden, 15},
    {"Geraete2AdminQuestions", gColumns_Geraete2AdminQuestions, 2},
    {"Geraete2CustomerQuestions", gColumns_Geraete2CustomerQuestions, 2},
    {"Manufacturers", gColumns_Manufacturers, 2},
};

}  // namespace

// Duplicates are only checked within one array: the same name in two tables passes, as
// "Aenderungsdatum" stands in both Geraete and Kunden and "id" in both Departments and
// Manufacturers.
TEST(TesterColumnNames, ArraysHaveTheirSizesAndPlainAsciiNamesWithoutDuplicates) {
    std::size_t total = 0;
    for (const NamedArray& a : kArrays) {
        SCOPED_TRACE(a.Name);
        EXPECT_EQ(a.Columns.size(), a.Size);
        total += a.Columns.size();
        std::set<std::string_view> seen;
        for (const char* column : a.Columns) {
            // `ASSERT` ends the test here, so a null entry never reaches the `string_view`
            // constructor.
            ASSERT_NE(column, nullptr);
            const std::string_view name(column);
            EXPECT_FALSE(name.empty());
            // The cast keeps bytes above 127 in the range `std::isalnum` accepts; under the
            // default C locale they are not alphanumeric, so a UTF-8 umlaut in a name fails this
            // check.
            for (char c : name)
                EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_') << name;
            // `insert` returns false in `.second` when the name is already in the set, which flags
            // the second occurrence.
            EXPECT_TRUE(seen.insert(name).second) << "duplicate " << name;
        }
    }
    // Ties the arrays to one overall count, so adding or dropping a column anywhere requires
    // updating both the table size and this sum.
    EXPECT_EQ(total, 297u);
}

// Spot checks at fixed positions, including the last index of each long array (197 of 198, 47 of
// 48), so a shifted or missing name moves a known name off its index.
TEST(TesterColumnNames, NamesStandAtTheirIndices) {
    struct Case {
        std::span<const char* const> Columns;
        std::size_t Index;
        const char* Expected;
    };
    const Case cases[] = {
        {gColumns_Ergebnisse, 0, "Ergebnisse_Index"},
        {gColumns_Ergebnisse, 17, "Ergebnisse_SN_Messgerae"},
        {gColumns_Ergebnisse, 33, "Ergebnisse_Bild"},
        {gColumns_Ergebnisse, 119, "Ergebnisse_FM_test_ok"},
        {gColumns_Ergebnisse, 176, "Ergebnisse_RCD_mw_irms"},
        {gColumns_Ergebnisse, 195, "Ergebnisse_RCD_count"},
        {gColumns_Ergebnisse, 197, "Ergebnisse_RCD_reserve1"},
        {gColumns_Geraete, 1, "Geraete_ID"},
        {gColumns_Geraete, 6, "Geraete_Pruefablauf"},
        {gColumns_Geraete, 17, "Aenderungsdatum"},
        {gColumns_Geraete, 31, "Gebaeude"},
        {gColumns_Geraete, 47, "Geraete_Private_Anschaffung"},
        {gColumns_Kunden, 2, "Kunden_Name"},
        {gColumns_Kunden, 14, "Aenderungsdatum"},
        {gColumns_Pruefung, 2, "Pruefung_Ablauf"},
        {gColumns_Pruefung, 8, "Individuell"},
        {gColumns_DurchgefuehrteSichtPruefung, 1, "Geraete_ID"},
        {gColumns_DbInfos, 5, "Reserver1"},
        {gColumns_DbInfos, 6, "Reserve2"},
        {gColumns_Departments, 0, "id"},
        {gColumns_Departments, 3, "name"},
        {gColumns_Manufacturers, 0, "id"},
        {gColumns_Manufacturers, 1, "name"},
        {gColumns_Geraete2AdminQuestions, 0, "GeraeteId"},
        {gColumns_Geraete2CustomerQuestions, 1, "QuestionId"},
    };
    for (const Case& c : cases) {
        // Stops before indexing when an array is shorter than the case assumes, instead of reading
        // past its end.
        ASSERT_LT(c.Index, c.Columns.size());
        EXPECT_STREQ(c.Columns[c.Index], c.Expected) << "index " << c.Index;
    }
}

TEST(TesterColumnNames, FixedWordsAreTheGermanUiWords) {
    EXPECT_EQ(std::u16string(gText_Abbrechen), u"Abbrechen");
    EXPECT_EQ(std::u16string(gText_Schliessen), u"Schlie\u00DFen");
    EXPECT_EQ(std::u16string(gText_Datensatz), u" Datensatz");
    EXPECT_EQ(std::u16string(gText_Datensaetze), u" Datens\u00E4tze");
}

// The unit counts requests: `Init` increments and builds the schema only on the first request,
// `Free` decrements and releases it only when the count returns to 0, and `Free` at 0 leaves the
// count at 0.
TEST(TesterSchemaUnit, CounterBuildsOnFirstRequestAndReleasesOnLast) {
    CTesterDbSchemaUnit unit;
    EXPECT_EQ(unit.Schema(), nullptr);

    unit.Free();  // without a matching initialise: nothing happens, no negative count
    EXPECT_EQ(unit.RequestCount(), 0);
    EXPECT_EQ(unit.Schema(), nullptr);

    unit.Init();
    // Keeps the pointer so the checks after the second `Init` and the first `Free` can show that
    // the same object is kept, not rebuilt.
    const CTesterDbSchema* built = unit.Schema();
    ASSERT_NE(built, nullptr);
    EXPECT_STREQ(built->Kunden[2], "Kunden_Name");
    EXPECT_EQ(built->Ergebnisse.size(), 198u);
    EXPECT_EQ(std::u16string(built->Datensaetze), u" Datens\u00E4tze");

    unit.Init();  // second request only counts
    EXPECT_EQ(unit.RequestCount(), 2);
    EXPECT_EQ(unit.Schema(), built);

    unit.Free();  // count not back at 0: nothing released
    EXPECT_EQ(unit.Schema(), built);

    unit.Free();
    EXPECT_EQ(unit.RequestCount(), 0);
    EXPECT_EQ(unit.Schema(), nullptr);
}

// Each entry point (remote, cdetectionhandler) works on its own unit with its own counter:
// initialising one leaves the other empty, and freeing one leaves the other's schema in place.
TEST(TesterSchemaUnit, UnitEntriesWorkOnTheirOwnUnit) {
    InitTesterDbSchema_remote();
    EXPECT_NE(TesterDbSchemaUnit_remote().Schema(), nullptr);
    EXPECT_EQ(TesterDbSchemaUnit_cdetectionhandler().Schema(), nullptr);

    InitTesterDbSchema_cdetectionhandler();
    FreeTesterDbSchema_remote();
    EXPECT_EQ(TesterDbSchemaUnit_remote().Schema(), nullptr);
    ASSERT_NE(TesterDbSchemaUnit_cdetectionhandler().Schema(), nullptr);
    EXPECT_STREQ(TesterDbSchemaUnit_cdetectionhandler().Schema()->Geraete[47], "Geraete_Private_Anschaffung");

    FreeTesterDbSchema_cdetectionhandler();
    EXPECT_EQ(TesterDbSchemaUnit_cdetectionhandler().Schema(), nullptr);
}
