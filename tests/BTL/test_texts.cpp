/*
 * Covers the library's text helpers. FormatText honours only %s, %d and %%. %1/%2 replacement is
 * done in a single pass, and ampersands are doubled for display. The IDS text files are read from
 * the IDS folder, with their escapes and their missing-key messages. File version info is read
 * into a CVersionTable. The IdsFiles fixture copies the shipped German text files from the source
 * tree so that library texts resolve, and the message boxes the code shows are collected in
 * boxes_.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "BTL_IDSFile.h"
#include "BTL_IniFile.h"
#include "BTL_TextUtil.h"
#include "BTL_VersionInfo.h"
#include "btl_fixture.h"
#include "profile/profile.h"
#include "version/version.h"
#include "vcl/exception.h"

namespace {

using BTL::FormatText;

TEST(FormatText, OnlyPercentSDAndDoublePercentTakeEffect) {
    // Arguments are consumed in order whatever the conversion, so a %d can take "a.ini". A
    // placeholder left without an argument becomes empty. Unsupported conversions and a lone %
    // stay as written.
    struct Case { const char16_t* format; const char16_t* expected; } cases[] = {
        {u"File '%s' line %d", u"File 'a.ini' line 7"},
        {u"100%% of %s", u"100% of a.ini"},
        // Formats from an editable file may hold anything: no argument is read beyond those given.
        {u"%s %s %s %n %x %08.3f %", u"a.ini 7  %n %x %08.3f %"},
        {u"%d", u"a.ini"},
        {u"", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatText(c.format, {u"a.ini", 7}), c.expected) << plat::ToUtf8(c.format);
}

TEST(FormatText, PercentPlaceholdersAreReplacedInOnePass) {
    // The file name holds "%2": it must not receive the message.
    EXPECT_EQ(BTL::ReplacePercentPlaceholders(u"File %1: %2 (%1)", u"C:/x%2y.ini", u"denied"),
              u"File C:/x%2y.ini: denied (%1)");
    // A text without placeholders comes back unchanged.
    EXPECT_EQ(BTL::ReplacePercentPlaceholders(u"no marks", u"a", u"b"), u"no marks");
}

// Every & is doubled and nothing else is touched: one single and one double pair become two and
// four.
TEST(TextConversions, AmpersandsAreDoubled) { EXPECT_EQ(BTL::DoubleAmpersands(u"A&B && C"), u"A&&B &&&& C"); }

class IdsFiles : public InstallFixture {
protected:
    // Installs the library's shipped text files into the fixture's text-id folder.
    void InstallShippedIds() {
        // copy_file creates no parent folders, so the IDS folder is made first.
        std::filesystem::create_directories(root_ / "Host/ProgramData/IDS");
        for (const char* f : {"AWU_German.ids", "BTL_German.ids"})
            std::filesystem::copy_file(std::filesystem::path(ADDIN_SOURCE_DIR) / "data/ids" / f,
                                       root_ / "Host/ProgramData/IDS" / f);
    }
};

TEST_F(IdsFiles, IniReaderUsesPatternAndUnescapes) {
    Put("Host/ProgramData/IDS/X_German.ids", "[IDS]\n000000005=a\\nb\\\\c\n000000007=C:\\\\new\n100001001=Datei\n");
    BTL::Ci18nIniFile texts(u"X");
    // The file name is built from the prefix: X gives X_German.ids in the IDS folder.
    EXPECT_EQ(BTL::Ci18nIniFile::FileNameFor(u"X"), WPath("Host/ProgramData/IDS/X_German.ids"));
    EXPECT_EQ(texts.GetText(5), u"a\nb\\c");
    // One pass: the doubled backslash is one backslash, the "n" after it a letter.
    EXPECT_EQ(texts.GetText(7), u"C:\\new");
    EXPECT_EQ(texts.GetText(100001001), u"Datei");
    // A missing key gives an empty text, while GetTextDef returns the default it was given.
    EXPECT_EQ(texts.GetText(6), u"");
    EXPECT_EQ(texts.GetTextDef(6, u"def"), u"def");
}

TEST_F(IdsFiles, LibraryTableIndexesAndShippedTexts) {
    InstallShippedIds();
    // The library table has 39 entries and index 13 holds id 100001001. Index 39 is therefore past
    // the end, and GetLibText throws for it.
    EXPECT_EQ(BTL::LibTexts().TableSize(), 39);
    EXPECT_EQ(BTL::kLibTextIds[13], 100001001);
    EXPECT_EQ(BTL::GetLibText(BTL::kLibTextMissingFile), u"IDS File \n'%s'\n is missing.");
    EXPECT_EQ(BTL::GetLibText(BTL::kLibTextCurrencyUnit), u"EUR");
    // An id the shipped file does not hold gives the filled-in missing-key text.
    EXPECT_EQ(BTL::GetLibText(3), u"IDS-Key '100000210' is missing in File \n'" +
                                      WPath("Host/ProgramData/IDS/BTL_German.ids") + u"'.");
    EXPECT_EQ(BTL::GetLibTextDef(3, u"fallback"), u"fallback");
    EXPECT_THROW(BTL::GetLibText(39), vcl::Exception);
    // The ini write error names the file.
    Put("Ro/ro.ini", "[S]\n");
    // The ini is made read-only so that WriteString fails. The failure surfaces as a
    // vcl::Exception whose message embeds the full file path.
    ASSERT_TRUE(plat::ProfileSetReadOnly(WPath("Ro/ro.ini"), true));
    BTL::CWIN_IniFile ini(WPath("Ro/ro.ini"), u"S");
    try {
        ini.Imp().WriteString(u"k", u"v");
        FAIL();
    } catch (const vcl::Exception& e) {
        EXPECT_EQ(e.Message(), u"Die Ini-Datei \n'" + WPath("Ro/ro.ini") +
                                   u"'\nkann nicht geschrieben werden.\nBitte pr\u00fcfen Sie, ob der Ordner "
                                   u"besteht und die Datei nicht schreibgesch\u00fctzt ist.");
    }
}

TEST_F(IdsFiles, MissingFileGivesMissingKeyTextsAndTheCheckShowsTheMessage) {
    InstallShippedIds();
    // Each table ends with -1. Here index 0 is id 600000003 and index 1 is id 5.
    static const int32_t table[] = {600000003, 5, -1};
    BTL::AIDSFile file(0, u"AddIn_Y_German.ids", table);
    // The name was given without a folder, so the message quotes it as given.
    EXPECT_EQ(file.GetText(1), u"IDS-Key '000000005' is missing in File \n'AddIn_Y_German.ids'.");
    // PrependPath with the check requested shows one error box for the missing file and returns
    // false.
    EXPECT_FALSE(file.PrependPath(WPath("Data/"), true));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, u"IDS File \n'" + WPath("Data/AddIn_Y_German.ids") + u"'\n is missing.");
    EXPECT_EQ(boxes_[0].flags, plat::MB_OK | plat::MB_ICONERROR);
    EXPECT_EQ(boxes_[0].caption, u"host");

    // Once the file is there, the next GetText loads again from the new path.
    Put("Data/AddIn_Y_German.ids", "[IDS]\n600000003=Ja\n000000005=F\\u00fcnf %s\n");
    // The file now exists at the path set by PrependPath, so the check passes and no new box
    // appears.
    EXPECT_TRUE(file.CheckFileExists());
    EXPECT_EQ(file.GetText(0), u"Ja");
    EXPECT_EQ(file.GetTextByIndex(1, u"d"), u"d");  // plain decimal key "5" is not "000000005"
    // FormatIdsText formats the text of index 0. "Ja" has no placeholder, so the argument is not
    // used.
    EXPECT_EQ(BTL::FormatIdsText(file, 0, {u"x"}), u"Ja");
}

TEST_F(IdsFiles, WithoutLibraryFileTheBuiltInDefaultsAreUsed) {
    // A folder name with a backslash and n stays as it is in the messages.
    std::filesystem::create_directories(root_ / "Host/Bin/x\\new");
    static const int32_t table[] = {7, -1};
    BTL::AIDSFile odd(2, u"x\\new/T.ids", table);
    // The backslash and n in the folder name stay in the missing-key message as written; only the
    // values in the file are unescaped.
    EXPECT_EQ(odd.GetText(0), u"IDS-Key '000000007' is missing in File \n'" + WPath("Host/Bin/x\\new/T.ids") + u"'.");
    BTL::CIDSIniFile ini(WPath("Host/Bin/x\\new/T.ids"), u"IDS");
    // A default given to GetTextDef is returned as given, without unescaping.
    EXPECT_EQ(ini.GetTextDef(7, u"a\\nb"), u"a\\nb");
    BTL::AIDSFile file(2, u"T.ids", table);
    // Given a bare name with 2 as its first argument, the file resolves to the app folder
    // Host/Bin.
    EXPECT_EQ(file.FileName(), WPath("Host/Bin/T.ids"));
    EXPECT_EQ(file.GetText(0), u"IDS-Key '000000007' is missing in File \n'" + WPath("Host/Bin/T.ids") + u"'.");
    // The check fails and shows one box naming the full path.
    EXPECT_FALSE(file.CheckFileExists());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, u"IDS File \n'" + WPath("Host/Bin/T.ids") + u"'\n is missing.");
}

TEST(VersionInfo, ReadsEntriesDoublesAmpersandsAndKeepsTableWithoutBlock) {
    plat::VersionBlock block;
    block.strings = {{"ProductName", "[Alpha 100] f\xC3\xBCr Pr\xC3\xBC" "fer"},
                     {"CompanyName", "Acme & Co"},
                     {"FileVersion", "11.107.2405.17"},
                     {"Dateidatum", "17.05.2024"},
                     {"LegalCopyright", "(c) A&B"}};
    plat::RegisterVersionBlock(u"libV.so", block);
    BTL::CVersionTable t;
    // The block registered for libV.so is found through a path that ends in that name. The 4
    // passed in is stored as t.value.
    ASSERT_TRUE(BTL::ReadFileVersionInfo(u"/lib/x/libV.so", t, 4));
    EXPECT_EQ(t[BTL::kVerProductName], u"[Alpha 100] f\u00fcr Pr\u00fcfer");
    // Ampersands in the version strings are doubled.
    EXPECT_EQ(t[BTL::kVerCompanyName], u"Acme && Co");
    EXPECT_EQ(t[BTL::kVerLegalCopyright], u"(c) A&&B");
    EXPECT_EQ(t[BTL::kVerFileVersion], u"11.107.2405.17");
    EXPECT_EQ(t[BTL::kVerLegalTrademarks], u"Not available!");
    EXPECT_EQ(t[BTL::kVerComments], u"");
    EXPECT_EQ(t[BTL::kVerFilePath], u"/lib/x/libV.so");
    EXPECT_EQ(t.value, 4);

    BTL::CVersionTable none;
    none[BTL::kVerCompanyName] = u"kept";
    // Without a registered block, the call returns false. The table keeps its earlier entries, and
    // the file path is not filled in.
    EXPECT_FALSE(BTL::ReadFileVersionInfo(u"/lib/x/libNone.so", none));
    EXPECT_EQ(none[BTL::kVerCompanyName], u"kept");
    EXPECT_EQ(none[BTL::kVerFilePath], u"");

    std::vector<std::u16string> shown;
    // The handler records each message text and answers OK; the previous handler is put back
    // afterwards.
    auto prev = plat::SetMessageBoxHandler([&](const plat::MessageBoxRequest& r) -> std::optional<int> {
        shown.push_back(r.text);
        return plat::IDOK;
    });
    block.readable = false;
    plat::RegisterVersionBlock(u"libV.so", block);
    BTL::CVersionTable broken;
    // An unreadable block also gives false and shows one message.
    EXPECT_FALSE(BTL::ReadFileVersionInfo(u"libV.so", broken));
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"Failed to retrieve file version info"}));
    plat::SetMessageBoxHandler(prev);
    plat::UnregisterVersionBlock(u"libV.so");
}

}  // namespace
