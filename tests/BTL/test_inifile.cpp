/*
 * Checks the ini layer against files in the fixture folder. It covers typed reads and writes of
 * one section through CWIN_IniFile and its implementation object, and the number readers with
 * their fallbacks. It also covers the refusal of values with line breaks, bulk section writes, and
 * read-only or missing files. Finally it tests unescaping, the wide ini file with bracketed values
 * and the default profile, and the folder and string helpers. Put writes a file's raw bytes and
 * Get reads them back, so each expectation is the exact text on disk. The defaults passed in, such
 * as 7.0, 5 or 3, differ from every parsed value, so a failed read shows up.
 */
#include <gtest/gtest.h>

#include <limits>

#include "BTL_IniFile.h"
#include "BTL_StringList.h"
#include "UTL_Assert.h"
#include "WIN_Error.h"
#include "WIN_IniFileW.h"
#include "btl_fixture.h"
#include "vcl/sysutils.h"
#include "profile/profile.h"

namespace {

using IniLayer = InstallFixture;

TEST_F(IniLayer, TypedReads) {
    Put("t.ini",
        "[S]\nbig=+oo\nsmall=-oo\ncomma=2,5\npoint= 2.5 \nletters=abc\nyes=true\ntwo=2\nminus=-1\nzero=0\n"
        "empty=\nchar=xyz\nlong=9000000000\nhex=0x10\n");
    // S is the current section, so reads take bare keys.
    BTL::CWIN_IniFile ini(WPath("t.ini"), u"S");
    auto& imp = ini.Imp();
    const double kMax = std::numeric_limits<double>::max();
    // "+oo" and "-oo" read as the largest double and its negative. Comma and point are both
    // accepted, and the blanks around " 2.5 " are ignored. Letters, an empty value and a missing
    // key all give the default 7.
    struct FloatCase { const char16_t* key; double expected; } floats[] = {
        {u"big", kMax}, {u"small", -kMax}, {u"comma", 2.5}, {u"point", 2.5},
        {u"letters", 7.0}, {u"empty", 7.0}, {u"missing", 7.0},
    };
    for (const auto& c : floats) EXPECT_EQ(imp.ReadFloat(c.key, 7.0), c.expected) << plat::ToUtf8(c.key);

    // Any non-zero number is true and 0 is false. Anything else, including an empty value, falls
    // back to the default.
    struct BoolCase { const char16_t* key; bool def; bool expected; } bools[] = {
        {u"yes", true, true}, {u"yes", false, false},  // "true" is no number: the default
        {u"two", false, true}, {u"minus", false, true}, {u"zero", true, false},
        {u"empty", true, true}, {u"missing", false, false},
    };
    for (const auto& c : bools) EXPECT_EQ(imp.ReadBool(c.key, c.def), c.expected) << plat::ToUtf8(c.key);

    EXPECT_EQ(imp.ReadChar(u"missing", 'x'), 'x');
    // A present but empty value gives the character 0, not the default. The wide read takes the
    // first character of "xyz".
    EXPECT_EQ(imp.ReadChar(u"empty", 'x'), 0);
    EXPECT_EQ(imp.ReadWideChar(u"char", u'q'), u'x');
    EXPECT_EQ(imp.ReadInt64(u"long", 0), 9000000000LL);
    // The Windows integer read takes the leading number; the base conversion needs the whole text.
    EXPECT_EQ(imp.ReadInteger(u"letters", 5), 0);
    EXPECT_EQ(imp.AIniImp::ReadInteger(u"letters", 5), 5);
    // The base reader accepts the 0x prefix. ReadHexInteger also reads "abc" as 0xabc, and falls
    // back to the default for "true", which is no hexadecimal number.
    EXPECT_EQ(imp.AIniImp::ReadInteger(u"hex", 5), 16);
    EXPECT_EQ(ini.ReadHexInteger("hex", 3), 16);
    EXPECT_EQ(ini.ReadHexInteger("letters", 3), 0xabc);
    EXPECT_EQ(ini.ReadHexInteger("yes", 3), 3);
}

// The ini layer reads numbers with the one set of readers: the component
// library's integer conversion, the utilities' float and hexadecimal readers.
TEST_F(IniLayer, NumbersAreReadWithTheSharedReaders) {
    Put("n.ini",
        "[S]\nf1=2,25\nf2=1.000,5\nf3=-1e3\nf4=inf\ni1=-12\ni2=12x\ni3=2147483648\ni4=-2147483648\ni5=$1F\n"
        "l1=9223372036854775808\nl2=-9223372036854775808\nh1=2e\nh2=1C zz\nh3=FFFFFFFF\nh4=1FFFFFFFF\nh5=-0x10\n");
    BTL::CWIN_IniFile ini(WPath("n.ini"), u"S");
    auto& imp = ini.Imp();
    struct FloatCase { const char16_t* key; double expected; } floats[] = {
        {u"f1", 2.25}, {u"f2", 7.0}, {u"f3", -1000.0}, {u"f4", 7.0}};
    for (const auto& c : floats) EXPECT_EQ(imp.ReadFloat(c.key, 7.0), c.expected) << plat::ToUtf8(c.key);
    struct IntCase { const char16_t* key; int32_t expected; } ints[] = {
        {u"i1", -12}, {u"i2", 5}, {u"i3", 5}, {u"i4", INT32_MIN}, {u"i5", 31}};
    for (const auto& c : ints) EXPECT_EQ(imp.AIniImp::ReadInteger(c.key, 5), c.expected) << plat::ToUtf8(c.key);
    // One above the 64-bit maximum gives the default, while the minimum reads as itself.
    EXPECT_EQ(imp.ReadInt64(u"l1", 5), 5);
    EXPECT_EQ(imp.ReadInt64(u"l2", 5), INT64_MIN);
    // More than 32 bits of hexadecimal digits are no number (not -1).
    struct HexCase { const char* key; int32_t expected; } hex[] = {
        {"h1", 46}, {"h2", 28}, {"h3", -1}, {"h4", 3}, {"h5", -16}, {"f4", 3}};
    for (const auto& c : hex) EXPECT_EQ(ini.ReadHexInteger(c.key, 3), c.expected) << c.key;
}

// Both ini writers refuse a value with a line break, say why, and leave the
// file as it was; a Windows path with backslashes goes in and out unchanged.
TEST_F(IniLayer, AValueWithALineBreakIsRefusedWithItsReason) {
    const std::string before = "[S]\r\nPath=C:\\old\r\n";
    Put("lb.ini", before);
    BTL::CWIN_IniFile ini(WPath("lb.ini"), u"S");
    try {
        ini.Imp().WriteString(u"Path", u"/home/a\nb.db");
        ADD_FAILURE() << "no exception";
    } catch (const vcl::Exception& e) {
        EXPECT_NE(e.Message().find(u"Zeilenumbruch"), std::u16string::npos) << plat::ToUtf8(e.Message());
        EXPECT_NE(e.Message().find(u"lb.ini"), std::u16string::npos) << plat::ToUtf8(e.Message());
    }
    // The refusal comes before anything is written, so the file keeps its bytes.
    EXPECT_EQ(Get("lb.ini"), before);
    WIN::CIniFileW wide;
    wide.Open(u"S", WPath("lb.ini"));
    // The wide ini file also refuses a CR LF that would start a new section.
    EXPECT_ANY_THROW(wide.WriteString(u"Path", u"x\r\n[Evil]"));
    EXPECT_EQ(Get("lb.ini"), before);

    ini.Imp().WriteString(u"Path", u"C:\\new\\x.db");
    EXPECT_EQ(ini.ReadString("Path"), u"C:\\new\\x.db");
    // The backslashes are written and read back as they are, and the file keeps its CRLF line
    // ends.
    EXPECT_EQ(Get("lb.ini"), "[S]\r\nPath=C:\\new\\x.db\r\n");
}

TEST_F(IniLayer, TypedWritesRoundTrip) {
    vcl::CFormatSettingsScope formats;
    // Floats are written with whatever decimal separator the format settings hold at that moment.
    vcl::FormatSettings().DecimalSeparator = u',';
    BTL::CWIN_IniFile ini(WPath("w.ini"), u"S");
    auto& imp = ini.Imp();
    imp.WriteFloat(u"f", 1.5);
    imp.WriteBool(u"b", true);
    imp.WriteInt64(u"n", -9000000000LL);
    imp.WriteWideChar(u"c", u'\u00e4');
    // The float is written with the comma, the bool as 1, and the wide character as its UTF-8
    // bytes.
    EXPECT_EQ(Get("w.ini"), "[S]\r\nf=1,5\r\nb=1\r\nn=-9000000000\r\nc=\xC3\xA4\r\n");
    EXPECT_EQ(imp.ReadFloat(u"f", 0), 1.5);
    vcl::FormatSettings().DecimalSeparator = u'.';
    // Once the separator is changed to a point, the next write uses it.
    imp.WriteFloat(u"f", 0.1);
    EXPECT_EQ(imp.ReadString(u"f", u""), u"0.1");
}

// Builds a string list of lines for the section writers.
vcl::TStringList Lines(std::initializer_list<std::u16string> lines) {
    vcl::TStringList list;
    for (const auto& line : lines) list.Add(line);
    return list;
}

TEST_F(IniLayer, WriteMissingValuesWritesOnlyKeysTheSectionLacks) {
    Put("m.ini", "[S]\na=9\nZeta=1\nmid=4\n");
    BTL::CWIN_IniFile ini(WPath("m.ini"), u"Other");
    // Keys are matched without regard to case and with blanks trimmed, so A, ZETA and Mid find
    // existing keys and are left alone. "c" has no '=' and is skipped. Of the two b lines, the
    // file ends up with b=7.
    ini.Imp().WriteMissingValues(u"S", Lines({u"A = 1", u"b=2", u"c", u"ZETA=5", u"Mid=3", u"b=7"}));
    EXPECT_EQ(Get("m.ini"), "[S]\na=9\nZeta=1\nmid=4\nb=7\n");
    // Writing into section S does not change the current section, Other.
    EXPECT_EQ(ini.Imp().Section(), u"Other");
    // The existing a becomes the trimmed 10 and the other keys stay. Reading with "s" finds S, and
    // the key "c" is not added.
    ini.Imp().WriteSectionValues(u"S", Lines({u" a = 10 ", u"c"}));
    vcl::TStringList keys, values;
    ini.Imp().ReadKeysAndValues(u"s", keys, values);
    EXPECT_EQ(keys.Lines(), (std::vector<std::u16string>{u"a", u"Zeta", u"mid", u"b"}));
    EXPECT_EQ(values.Lines(), (std::vector<std::u16string>{u"10", u"1", u"4", u"7"}));
}

// The lists held for one operation: a sorted one keeps its lines in order
// without regard to case and treats a line it holds as its setting says.
TEST(StringLists, SortedListsFindWithoutRegardToCaseAndTreatDuplicatesAsSet) {
    struct Case {
        vcl::TDuplicates duplicates;
        std::vector<std::u16string> lines;  // after adding b, A, c, B
        bool refuses;
    } cases[] = {
        {vcl::TDuplicates::dupIgnore, {u"A", u"b", u"c"}, false},
        {vcl::TDuplicates::dupAccept, {u"A", u"b", u"B", u"c"}, false},
        {vcl::TDuplicates::dupError, {u"A", u"b", u"c"}, true},
    };
    for (const Case& c : cases) {
        BTL::CSortedStringList list(c.duplicates);
        for (const char16_t* line : {u"b", u"A", u"c"}) list->Add(line);
        if (c.refuses)
            EXPECT_THROW(list->Add(u"B"), vcl::EStringListError);
        else
            list->Add(u"B");
        EXPECT_EQ(list->Lines(), c.lines);
        int at = -1;
        EXPECT_TRUE(list->Find(u"C", at));
        EXPECT_EQ(at, list->Count() - 1);
        EXPECT_FALSE(list->Find(u"bb", at));
        EXPECT_EQ(at, c.duplicates == vcl::TDuplicates::dupAccept ? 3 : 2);  // where it would go
        EXPECT_EQ(list->IndexOf(u"a"), 0);
        EXPECT_THROW(list->Insert(0, u"z"), vcl::EStringListError);  // would break the order
    }
    BTL::CStringList plain;
    for (const char16_t* line : {u"b", u"A", u"b"}) plain->Add(line);
    EXPECT_EQ(plain->Lines(), (std::vector<std::u16string>{u"b", u"A", u"b"}));
    int at = 0;
    EXPECT_FALSE(plain->Find(u"b", at));  // only a sorted list is searched by halves
    // SetSorted sorts at once, without regard to case, and keeps both b lines.
    plain->SetSorted(true);
    EXPECT_EQ(plain->Lines(), (std::vector<std::u16string>{u"A", u"b", u"b"}));
}

TEST_F(IniLayer, SectionScopeRestoresAlsoOnException) {
    BTL::CWIN_IniFile ini(WPath("s.ini"), u"Before");
    try {
        // The scope switches the current section for its lifetime and switches back when it ends,
        // including during unwinding.
        BTL::CIniImpSection scope(ini.Imp(), u"Inside");
        EXPECT_EQ(ini.Imp().Section(), u"Inside");
        throw std::runtime_error("leave");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(ini.Imp().Section(), u"Before");
}

TEST_F(IniLayer, EmptyValueCountsAsMissingOnlyForTheWindowsImplementation) {
    struct BaseExists : BTL::CWIN_IniFileImp {
        // Routes the check to the base implementation, which counts an empty value as present.
        bool ValueExists(const std::u16string& s, const std::u16string& k) override {
            return AIniImp::ValueExists(s, k);
        }
    };
    Put("v.ini", "[S]\nempty=\nfull=1\n");
    BTL::CWIN_IniFileImp win;
    win.SetFileName(WPath("v.ini"));
    BaseExists base;
    base.SetFileName(WPath("v.ini"));
    EXPECT_FALSE(win.ValueExists(u"S", u"empty"));
    // Key and section names are matched without regard to case.
    EXPECT_TRUE(win.ValueExists(u"S", u"FULL"));
    EXPECT_TRUE(base.ValueExists(u"S", u"EMPTY"));
    EXPECT_FALSE(base.ValueExists(u"S", u"none"));
    EXPECT_TRUE(win.SectionExists(u"s"));
    EXPECT_FALSE(win.SectionExists(u"T"));
}

TEST_F(IniLayer, WriteIntoReadOnlyFileRaisesAndMakeWritableHelps) {
    Put("Product/ro.ini", "[S]\nk=old\n");
    BTL::CWIN_IniFile ini(WPath("Product/ro.ini"), u"S");
    ASSERT_TRUE(plat::ProfileSetReadOnly(WPath("Product/ro.ini"), true));
    EXPECT_TRUE(ini.Imp().IsReadOnly());
    try {
        ini.Imp().WriteString(u"k", u"new");
        FAIL() << "no write error";
    } catch (const vcl::Exception& e) {
        // The library text (or its missing-key stand-in when the library file is absent).
        EXPECT_FALSE(e.Message().empty());
    }
    EXPECT_EQ(Get("Product/ro.ini"), "[S]\nk=old\n");
    // A result of 0 means the attribute was cleared and the file flushed, after which writes
    // succeed.
    EXPECT_EQ(ini.Imp().MakeWritableAndFlush(), 0u);
    EXPECT_FALSE(ini.Imp().IsReadOnly());
    ini.Imp().WriteString(u"k", u"new");
    EXPECT_EQ(ini.Imp().ReadString(u"k", u""), u"new");
    // A missing file cannot have its attributes changed.
    BTL::CWIN_IniFile missing(WPath("none.ini"));
    EXPECT_NE(missing.Imp().MakeWritableAndFlush(), 0u);
    // A missing folder is a write error too.
    BTL::CWIN_IniFile nofolder(WPath("no/such/x.ini"), u"S");
    EXPECT_THROW(nofolder.Imp().WriteString(u"k", u"v"), vcl::Exception);
    EXPECT_THROW(nofolder.Imp().EraseSection(u"S"), vcl::Exception);
    // For a missing folder, DeleteKey reports failure by returning false instead of throwing.
    EXPECT_FALSE(nofolder.Imp().DeleteKey(u"k"));
}

TEST_F(IniLayer, FrontEndNamesAndUnescaping) {
    Put("Docs/f.ini", "[S]\nt=a\\nb\\\\n\np=C:\\\\new\n");
    BTL::CWIN_IniFile ini(u"");
    // Open takes the section, the file name and the folder. GetFileName returns the name as given,
    // and the folder is kept separately.
    ini.Open(u"S", u"f.ini", WPath("Docs/"));
    EXPECT_EQ(ini.GetFileName(), u"f.ini");
    EXPECT_EQ(ini.Imp().Folder(), WPath("Docs/"));
    EXPECT_TRUE(ini.FileExists());
    // One pass from left to right: a doubled backslash is one backslash, and
    // the letter after it stays a letter.
    EXPECT_EQ(ini.ReadUnescapedString("t"), u"a\nb\\n");
    EXPECT_EQ(ini.ReadUnescapedString("p"), u"C:\\new");
    // The default is given as UTF-8 text and comes back as the same character in UTF-16.
    EXPECT_EQ(ini.ReadString("none", "d\xC3\xA4"), u"d\u00e4");
}

TEST_F(IniLayer, WideIniFileBracketsAndProfile) {
    WIN::CIniFileW f;
    f.Open(u"Form", WPath("g.ini"));
    // The brackets keep the leading and trailing blanks of " a ". A lone "[" without its closing
    // bracket is read back as it stands.
    EXPECT_TRUE(f.WriteBracketedString(u"Name", u" a "));
    EXPECT_EQ(Get("g.ini"), "[Form]\r\nName=[ a ]\r\n");
    EXPECT_EQ(f.ReadBracketedString(u"Name", u""), u" a ");
    EXPECT_TRUE(f.WriteString(u"Open", u"["));
    EXPECT_EQ(f.ReadBracketedString(u"Open", u""), u"[");
    EXPECT_TRUE(f.WriteInteger(u"Left", -5));
    EXPECT_EQ(f.ReadInteger(u"Left", 0), -5);
    std::u16string out;
    // A missing key makes ReadString return false.
    EXPECT_FALSE(f.ReadString(u"None", out, u""));

    // No file: the default profile.
    plat::SetProfileFolder(WPath("profile"));
    std::filesystem::create_directories(root_ / "profile");
    // An empty file name writes into win.ini in the profile folder. The folder setting is cleared
    // afterwards so later tests do not write there.
    f.Open(u"Sec", u"");
    EXPECT_TRUE(f.WriteString(u"k", u"v"));
    EXPECT_EQ(Get("profile/win.ini"), "[Sec]\r\nk=v\r\n");
    plat::SetProfileFolder(u"");

    // A file name without extension is a misuse.
    EXPECT_THROW(f.Open(u"S", u"x"), UTL::XAssert);
    f.Open(u"S", WPath("missing/dir.ini"));
    // Opening a file in a missing folder succeeds, but the write then fails with the system's last
    // error.
    EXPECT_THROW(f.WriteString(u"k", u"v"), WIN::XLastError);
}

TEST_F(IniLayer, FolderFunctions) {
    // An existing slash or backslash is kept, and an empty folder stays empty.
    EXPECT_EQ(BTL::IncludeTrailingDelimiter(u"/a/b"), u"/a/b/");
    EXPECT_EQ(BTL::IncludeTrailingDelimiter(u"/a/b/"), u"/a/b/");
    EXPECT_EQ(BTL::IncludeTrailingDelimiter(u"C:\\x\\"), u"C:\\x\\");
    EXPECT_EQ(BTL::IncludeTrailingDelimiter(u""), u"");
    EXPECT_EQ(BTL::ExcludeTrailingDelimiter(u"/a/"), u"/a");
    EXPECT_EQ(BTL::FolderOfFile(u"bare.ini"), u"");
    auto cwd = plat::ToUtf16(std::filesystem::current_path().string());
    // A relative path is resolved against the working folder, and ".." is removed.
    EXPECT_EQ(BTL::FolderOfFile(u"sub/x.ini"), cwd + u"/sub/");
    EXPECT_EQ(BTL::FolderOfFile(u"/a/b/../c/x.ini"), u"/a/c/");
    // Returns the first index of either character from the start position. A start at the end of
    // the text finds nothing and gives −1.
    EXPECT_EQ(BTL::FindEitherChar(u"abc", u'x', u'c', 0), 2);
    EXPECT_EQ(BTL::FindEitherChar(u"abc", u'a', u'c', 3), -1);
    // A negative start is the caller's fault: the utilities' assertion.
    try {
        BTL::FindEitherChar(u"abc", u'a', u'c', -1);
        ADD_FAILURE() << "no assertion";
    } catch (const UTL::XAssert& e) {
        // The assertion names the utilities' source file.
        EXPECT_EQ(e.File(), "UTL_STR_UtilitiesW");
        EXPECT_EQ(e.Line(), 188);
    }
    // The start counts from 0, so index 2 is c and three characters give "cde".
    EXPECT_EQ(BTL::MidText(u"abcdef", 2, 3), u"cde");
}

}  // namespace
