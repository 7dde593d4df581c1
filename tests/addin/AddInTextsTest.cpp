// Lookup of the add-in's numbered texts in its text-id file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "QX_Quavistar480_RCD_OXL_i18n.h"
#include "text/utf.h"
#include "vcl/exception.h"

namespace fs = std::filesystem;
using namespace QX_Quavistar480_RCD_OXL;

namespace {

// A folder laid out like the add-in's folder, with the text-id file in "Data".
class TextFolder {
public:
    explicit TextFolder(const std::string& ids) {
        dir_ = fs::temp_directory_path() /
               ("addin-texts-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "Data");
        std::ofstream(dir_ / "Data" / "AddIn_QX_Quavistar_480_RCD_OXL_German.ids", std::ios::binary) << ids;
    }
    ~TextFolder() { fs::remove_all(dir_); }
    std::u16string Folder() const { return plat::ToUtf16(dir_.string() + "/"); }

private:
    fs::path dir_;
};

std::string U8(const std::u16string& s) { return plat::ToUtf8(s); }

// Runs a block in another current folder: a relative text file name is
// looked up there, so a run from the build's bin folder, which holds "Data",
// must not find the delivered file.
class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
    ~ScopedCurrentFolder() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

}  // namespace

TEST(AddInTextFile, NumberSelectsTheKeyAndValuesAreUnescaped) {
    TextFolder folder(
        "[IDS]\n"
        "100000001=Erster\n"
        "210000131=Vor der L\xC3\xBC" "cke\n"
        "210000132=nicht in der Tabelle\n"
        "210000133=Nach der L\xC3\xBC" "cke\n"
        "300000056=Letzter\n"
        "200000000=Zeile 1\\nZeile 2\n"
        "200000001=Pfad C:\\\\\n"
        "200000002=\" mit Blank\"\n");
    Ci18n_IDSFile texts;
    texts.PrependPath(folder.Folder(), false);
    EXPECT_EQ(U8(texts.GetText(0)), "Erster");
    EXPECT_EQ(U8(texts.GetText(189)), "Vor der L\xC3\xBC" "cke");
    EXPECT_EQ(U8(texts.GetText(190)), "Nach der L\xC3\xBC" "cke");
    EXPECT_EQ(U8(texts.GetText(300)), "Letzter");
    EXPECT_EQ(U8(texts.GetText(4)), "Zeile 1\nZeile 2");
    EXPECT_EQ(U8(texts.GetText(5)), "Pfad C:\\");
    EXPECT_EQ(U8(texts.GetText(6)), " mit Blank");
    // A key that the file lacks gives the missing-key text naming key and file.
    const std::string missing = U8(texts.GetText(7));
    EXPECT_NE(missing.find("200000003"), std::string::npos) << missing;
    EXPECT_NE(missing.find("AddIn_QX_Quavistar_480_RCD_OXL_German.ids"), std::string::npos) << missing;
}

TEST(AddInTextFile, DeliveredFileHasATextForEveryNumber) {
    Ci18n_IDSFile texts;
    texts.PrependPath(plat::ToUtf16(fs::path(ADDIN_DATA_DIR).parent_path().string() + "/"), false);
    for (int n = 0; n < gTextCount; ++n) {
        const std::string text = U8(texts.GetText(n));
        EXPECT_FALSE(text.empty()) << n;
        EXPECT_EQ(text.find(std::to_string(TextId(n))), std::string::npos) << "text " << n << " is missing: " << text;
    }
    // Texts appended directly to others keep their leading blank.
    EXPECT_EQ(U8(texts.GetText(95)), " Differenzmessung");
    EXPECT_EQ(U8(texts.GetText(32)), " Wiederholungspr\xC3\xBC" "fung");
    EXPECT_EQ(U8(texts.GetText(0)), "Info");
}

// The one global reader, as the add-in uses it: looked up before and after
// its initialisation completes the path.
TEST(AddInTexts, LookupFollowsThePathAndReplacesTheDeviceName) {
    TextFolder folder(
        "[IDS]\n"
        "100000001=Info\n"
        "300000050=%TESTDEVICE%: Laufzeit fehlt. Jetzt f\xC3\xBC" "r %TESTDEVICE% installieren?\n"
        "300000051=Ohne Platzhalter\n");

    // Before the add-in's folder is known the relative file is not found
    // (looked up from a folder that has no "Data" of its own).
    std::string before;
    {
        ScopedCurrentFolder empty(fs::path(U8(folder.Folder())) / "Data");
        before = U8(getText(0));
    }
    EXPECT_NE(before.find("100000001"), std::string::npos) << before;

    // The one reader outlives this test: it gets its file name back, so that
    // later tests of this program find the add-in's own texts again.
    struct Restore {
        std::u16string name = AddInTexts().FileName();
        ~Restore() { AddInTexts().SetFileName(name); }
    } restore;
    EXPECT_TRUE(AddInTexts().PrependPath(folder.Folder(), true));
    EXPECT_EQ(U8(getText(0)), "Info");  // the texts loaded before were dropped
    EXPECT_EQ(U8(getTextWithTestDevice(294)),
              "Quavistar QX480 OXL: Laufzeit fehlt. Jetzt f\xC3\xBC" "r Quavistar QX480 OXL installieren?");
    EXPECT_EQ(U8(getTextWithTestDevice(295)), "Ohne Platzhalter");

    for (int n : {-1, 302, 1000}) {
        EXPECT_THROW(getText(n), vcl::Exception) << n;
        EXPECT_THROW(getTextWithTestDevice(n), vcl::Exception) << n;
    }
}
