#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lasterror/lasterror.h"
#include "profile/profile.h"
#include "text/utf.h"

namespace fs = std::filesystem;

namespace {

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("profile-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::u16string File(const char* name) { return plat::ToUtf16((dir_ / name).string()); }
    void Put(const char* name, const std::string& text) { std::ofstream(dir_ / name, std::ios::binary) << text; }
    std::string Get(const char* name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    fs::path dir_;
};

TEST_F(ProfileTest, ReadsWithoutRegardToCaseFirstOccurrenceWinsValuesTrimmed) {
    Put("a.ini",
        "; comment=x\r\n[Main]\r\n  Key One =  first value  \r\nkey one=second\r\nno equals sign\r\n"
        "[main]\r\nOther=in second block\r\n[Zweite]\r\n\xC3\x84nderung=\xC3\xBC\r\n");
    auto f = File("a.ini");
    EXPECT_EQ(plat::ProfileGetString(f, u"MAIN", u"KEY ONE"), u"first value");
    // The first section of a name is the one used; a later block of the same name is not merged.
    EXPECT_EQ(plat::ProfileGetString(f, u"main", u"Other"), std::nullopt);
    EXPECT_EQ(plat::ProfileGetString(f, u"zweite", u"\u00e4nderung"), u"\u00fc");
    EXPECT_EQ(plat::ProfileGetString(f, u"Main", u"no equals sign"), std::nullopt);
    EXPECT_EQ(plat::ProfileGetString(File("missing.ini"), u"Main", u"Key One"), std::nullopt);
    EXPECT_EQ(plat::ProfileSectionNames(f), (std::vector<std::u16string>{u"Main", u"Zweite"}));
    EXPECT_EQ(plat::ProfileKeyNames(f, u"MAIN"), (std::vector<std::u16string>{u"Key One"}));
}

// A whole section read at once gives what the key-by-key reads give: each
// key once under its first spelling and line, values trimmed and unquoted.
TEST_F(ProfileTest, ASectionReadAtOnceMatchesTheReadsKeyByKey) {
    Put("s.ini",
        "[Other]\nA=elsewhere\n[IDS]\n; A=comment\n000000001 = eins \nb='quoted'\n000000001=zweite Zeile\n"
        "B=later spelling\nno equals sign\n\xC3\x84=\xC3\xBC\n  =no key\nE=\n[ids]\nF=second block\n");
    const auto f = File("s.ini");
    const std::vector<std::pair<std::u16string, std::u16string>> expected{
        {u"000000001", u"eins"}, {u"b", u"quoted"}, {u"\u00c4", u"\u00fc"}, {u"E", u""}};
    const auto values = plat::ProfileSectionValues(f, u" ids ");
    EXPECT_EQ(values, expected);
    for (const auto& [key, value] : values) {
        EXPECT_EQ(plat::ProfileGetString(f, u"IDS", key), value) << plat::ToUtf8(key);
        EXPECT_EQ(plat::ProfileGetString(f, u"IDS", plat::ProfileNameKey(key)), value) << plat::ToUtf8(key);
    }
    EXPECT_EQ(plat::ProfileKeyNames(f, u"IDS"), (std::vector<std::u16string>{u"000000001", u"b", u"\u00c4", u"E"}));
    EXPECT_TRUE(plat::ProfileSectionValues(f, u"Missing").empty());
    EXPECT_TRUE(plat::ProfileSectionValues(File("missing.ini"), u"IDS").empty());
}

TEST_F(ProfileTest, EnclosingQuotationMarksAreRemovedWhenRead) {
    Put("q.ini", "[S]\nA=\" leading and trailing \"\nB=' single'\nC=\"only at the start\nD=\"a\" and \"b\"\nE=\"\"\nF=\"\n");
    auto f = File("q.ini");
    struct Case { const char16_t* key; const char16_t* expected; } cases[] = {
        {u"A", u" leading and trailing "}, {u"B", u" single"}, {u"C", u"\"only at the start"},
        {u"D", u"a\" and \"b"}, {u"E", u""}, {u"F", u"\""}};
    for (const auto& c : cases) EXPECT_EQ(plat::ProfileGetString(f, u"S", c.key), c.expected) << plat::ToUtf8(c.key);
}

TEST_F(ProfileTest, IntegerReadAsTheWindowsFunctionDoes) {
    Put("n.ini", "[S]\nA=42x\nB=-7\nC=0x1F\nD=abc\nE=\n");
    auto f = File("n.ini");
    struct Case { const char16_t* key; int32_t expected; } cases[] = {
        {u"A", 42}, {u"B", -7}, {u"C", 31}, {u"D", 0}, {u"E", 0}, {u"Missing", 99}};
    for (const auto& c : cases) EXPECT_EQ(plat::ProfileGetInt(f, u"S", c.key, 99), c.expected) << plat::ToUtf8(c.key);
}

TEST_F(ProfileTest, WriteReplacesInPlaceAppendsToSectionOrFileAndKeepsOtherLines) {
    Put("w.ini", "; keep me\n[A]\nx=1\ny=2\n\n[B]\nz=3\n");
    auto f = File("w.ini");
    ASSERT_TRUE(plat::ProfileWriteString(f, u"a", u"Y", u"20"));
    ASSERT_TRUE(plat::ProfileWriteString(f, u"A", u"new", u"n"));
    ASSERT_TRUE(plat::ProfileWriteString(f, u"C", u"k", u"v"));
    EXPECT_EQ(Get("w.ini"), "; keep me\n[A]\nx=1\nY=20\nnew=n\n\n[B]\nz=3\n[C]\nk=v\n");
    ASSERT_TRUE(plat::ProfileDeleteKey(f, u"A", u"x"));
    ASSERT_TRUE(plat::ProfileDeleteSection(f, u"b"));
    EXPECT_EQ(Get("w.ini"), "; keep me\n[A]\nY=20\nnew=n\n\n[C]\nk=v\n");
}

TEST_F(ProfileTest, NewFileIsCreatedInWindowsFormat) {
    auto f = File("new.ini");
    ASSERT_TRUE(plat::ProfileWriteString(f, u"S", u"k", u"\u00e4"));
    EXPECT_EQ(Get("new.ini"), "[S]\r\nk=\xC3\xA4\r\n");
}

TEST_F(ProfileTest, WriteFailsOnMissingFolderAndOnReadOnlyModeBits) {
    plat::SetLastError(0);
    EXPECT_FALSE(plat::ProfileWriteString(File("nope/x.ini"), u"S", u"k", u"v"));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_PATH_NOT_FOUND);

    Put("ro.ini", "[S]\nk=old\n");
    auto f = File("ro.ini");
    ASSERT_TRUE(plat::ProfileSetReadOnly(f, true));
    EXPECT_EQ(plat::ProfileFileIsReadOnly(f), true);
    // Also as root, where access() would allow the write.
    EXPECT_FALSE(plat::ProfileWriteString(f, u"S", u"k", u"new"));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_ACCESS_DENIED);
    EXPECT_FALSE(plat::ProfileDeleteSection(f, u"S"));
    EXPECT_EQ(Get("ro.ini"), "[S]\nk=old\n");
    ASSERT_TRUE(plat::ProfileSetReadOnly(f, false));
    EXPECT_TRUE(plat::ProfileWriteString(f, u"S", u"k", u"new"));
    EXPECT_EQ(plat::ProfileGetString(f, u"S", u"k"), u"new");
}

// A line break would end the key's line and put what follows into the file
// as keys or sections of their own: such a write is refused and the file
// stays as it was. Every other value reads back byte for byte.
TEST_F(ProfileTest, ALineBreakIsRefusedAndEveryOtherValueReadsBackUnchanged) {
    const std::string before = "[S]\r\nk=old\r\n";
    Put("lb.ini", before);
    auto f = File("lb.ini");
    struct Case { const char16_t* section; const char16_t* key; const char16_t* value; } refused[] = {
        {u"S", u"k", u"/home/a\nb.db"},
        {u"S", u"k", u"a\rb"},
        {u"S", u"k", u"x\r\n[Evil]\r\ny=1"},
        {u"S", u"k\nz", u"v"},
        {u"S\r", u"k", u"v"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(plat::ToUtf8(c.section) + "/" + plat::ToUtf8(c.key) + "=" + plat::ToUtf8(c.value));
        plat::SetLastError(0);
        EXPECT_FALSE(plat::ProfileWriteString(f, c.section, c.key, c.value));
        EXPECT_EQ(plat::GetLastError(), plat::ERROR_INVALID_DATA);
        EXPECT_NE(plat::ProfileWriteRefusal(c.section, c.key, c.value).find(u"Zeilenumbruch"), std::u16string::npos);
        EXPECT_EQ(Get("lb.ini"), before);
    }
    for (const char16_t* value : {u"C:\\new\\x.db", u"a\\nb\\\\c", u"\\\\server\\t", u"\u00e4=\u00f6;#[x]"}) {
        ASSERT_TRUE(plat::ProfileWriteString(f, u"S", u"k", value));
        EXPECT_EQ(plat::ProfileGetString(f, u"S", u"k"), value);
        EXPECT_EQ(plat::ProfileWriteRefusal(u"S", u"k", value), u"");
    }
}

TEST_F(ProfileTest, NameWithoutFolderLivesInProfileFolder) {
    plat::SetProfileFolder(plat::ToUtf16(dir_.string()));
    ASSERT_TRUE(plat::ProfileWriteString(u"bare.ini", u"S", u"k", u"v"));
    EXPECT_TRUE(fs::exists(dir_ / "bare.ini"));
    EXPECT_EQ(plat::ProfileGetString(plat::DefaultProfileFile(), u"S", u"k"), std::nullopt);
    plat::SetProfileFolder(u"");
}

}  // namespace
