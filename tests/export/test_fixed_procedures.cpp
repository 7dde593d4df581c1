// Reading the fixed test procedures: the working copy, the table test, the
// rows read and the failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "TesterFileBuilder.h"
#include "export/QX_Quavistar480_RCD_OXL_TestProcedure.h"
#include "vcl/exception.h"

using namespace QX_Quavistar480_RCD_OXL;
using testsupport::TesterFileBuilder;
using testsupport::TesterFileLayout;

namespace {

// Each test gets its own root, named after the process id and the test name, and the root is
// removed both before and after the test. `data` holds the delivered file; the `temp` folder for
// the working copy is left uncreated unless a test makes it.
class FixedProcedures : public ::testing::Test {
protected:
    std::filesystem::path root, data, temp;

    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               ("fixedproc_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        data = root / "Data";
        temp = root / "UserData" / "Temp";
        std::filesystem::create_directories(data);
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    // Writes a tester file with one row in table Pruefung for each tuple (id, name, procedure
    // code, number, invalid flag); the layout can leave out tables or columns.
    static void Build(const std::filesystem::path& file, std::initializer_list<std::tuple<int64_t, const char*, int64_t, int64_t, int64_t>> rows,
                      const TesterFileLayout& layout = {}) {
        TesterFileBuilder b(file, layout);
        for (auto [id, name, code, nr, invalid] : rows)
            b.Insert("Pruefung", {{"Pruefung_ID", id},
                                  {"Pruefung_Name", std::string(name)},
                                  {"Pruefung_Ablauf", code},
                                  {"Pruefung_Nr", nr},
                                  {"Ungueltig", invalid}});
    }
};

}  // namespace

TEST_F(FixedProcedures, ReadsEveryRowThroughAWorkingCopy) {
    Build(data / kFixedProceduresFile, {{3, "Schutzklasse I", 0x1200000, 1, 0}, {7, "Ungültig", 0x2200000, 2, 1}});
    // The list starts with one element so the test can show that the read replaces the contents.
    CTestProcedureList list{CTestProcedure{}};  // replaced, not appended to
    readFixedTestProcedures(list, data, temp);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Pruefung_ID, 3);
    EXPECT_EQ(list[0].Pruefung_Name, u"Schutzklasse I");
    EXPECT_EQ(list[0].Pruefung_Ablauf, 0x1200000);
    EXPECT_EQ(list[0].Pruefung_Nr, 1);
    EXPECT_FALSE(list[0].Ungueltig);
    EXPECT_EQ(list[1].Pruefung_Name, u"Ungültig");
    EXPECT_TRUE(list[1].Ungueltig);
    // Every procedure read from the file gets the key letter "F".
    for (const auto& p : list) EXPECT_EQ(p.mKeyLetter, u"F");
    // The read goes through a copy placed in `temp`, and that copy stays after the read.
    EXPECT_TRUE(std::filesystem::exists(temp / kFixedProceduresFile));
}

// The working copy is written whole beside its name and renamed into place:
// what a killed copy left there (a temporary that no process holds) goes
// with the next copy, and only the working copy stays.
TEST_F(FixedProcedures, AKilledCopysTemporaryGoesWithTheNextCopy) {
    Build(data / kFixedProceduresFile, {{1, "neu", 1, 1, 0}});
    std::filesystem::create_directories(temp);
    // A leftover temporary, named after the working copy with a suffix ending in '~', is present
    // before the read.
    std::ofstream(temp / (std::string(kFixedProceduresFile) + ".999999-1~")) << "cut short";
    CTestProcedureList list;
    readFixedTestProcedures(list, data, temp);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Pruefung_Name, u"neu");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(temp)) names.push_back(e.path().filename().string());
    // After the read, the only entry left in `temp` is the working copy itself.
    EXPECT_EQ(names, std::vector<std::string>{kFixedProceduresFile});
}

TEST_F(FixedProcedures, AnExistingWorkingCopyIsReusedUnchanged) {
    Build(data / kFixedProceduresFile, {{1, "neu", 1, 1, 0}});
    std::filesystem::create_directories(temp);
    // The working copy in `temp` differs from the delivered file, and its two rows are the ones
    // read.
    Build(temp / kFixedProceduresFile, {{2, "alt", 2, 2, 0}, {3, "alt2", 3, 3, 0}});
    CTestProcedureList list;
    readFixedTestProcedures(list, data, temp);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Pruefung_Name, u"alt");
}

// A missing file or a missing Grenzwerte table gives an empty list without an exception; with no
// file, no working copy is made either.
TEST_F(FixedProcedures, GivesAnEmptyListWithoutTheFileOrItsTables) {
    CTestProcedureList list{CTestProcedure{}};
    readFixedTestProcedures(list, data, temp);  // nothing delivered
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(std::filesystem::exists(temp / kFixedProceduresFile));

    TesterFileLayout noLimits;
    noLimits.missingTables = {"Grenzwerte"};
    Build(data / kFixedProceduresFile, {{1, "a", 1, 1, 0}}, noLimits);
    list.assign(1, CTestProcedure{});
    readFixedTestProcedures(list, data, temp);
    EXPECT_TRUE(list.empty());
}

// A missing column raises vcl::Exception whose message names the column, and the list keeps its
// earlier contents.
TEST_F(FixedProcedures, ADamagedFileRaisesAndKeepsTheList) {
    TesterFileLayout noNumber;
    noNumber.missingColumns["Pruefung"] = {"Pruefung_Nr"};
    Build(data / kFixedProceduresFile, {}, noNumber);
    CTestProcedureList list{CTestProcedure{}};
    list[0].Pruefung_Name = u"vorher";
    try {
        readFixedTestProcedures(list, data, temp);
        FAIL() << "no failure";
    } catch (const vcl::Exception& e) {
        EXPECT_NE(plat::ToUtf8(e.Message()).find("Pruefung_Nr"), std::string::npos) << e.what();
    }
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Pruefung_Name, u"vorher");

    // Not a database at all.
    std::filesystem::remove_all(temp);
    { std::ofstream(data / kFixedProceduresFile) << "not a database, just some text that is long enough"; }
    EXPECT_THROW(readFixedTestProcedures(list, data, temp), vcl::Exception);
    EXPECT_EQ(list.size(), 1u);
}

// ADDIN_DATA_DIR is the data folder defined by the build; each procedure code stored in its file
// must lie in [0, 2^62).
TEST_F(FixedProcedures, TheDeliveredFileOfTheBuildReads) {
    CTestProcedureList list;
    readFixedTestProcedures(list, ADDIN_DATA_DIR, temp);
    ASSERT_FALSE(list.empty());
    for (const auto& p : list) {
        EXPECT_GE(p.Pruefung_Ablauf, 0);
        EXPECT_LT(p.Pruefung_Ablauf, int64_t{1} << 62);
    }
}
