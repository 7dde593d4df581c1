/*
 * Checks where the library's folder getters point inside the install fixture: the fixed folders
 * derived from the base, the user-data folder chosen from Application.ini and from which folders
 * exist, and the sub-folders below user data. Each expected value goes through WPath, so it is
 * relative to the fixture's root_. The getters keep their first answer, so a test that changes the
 * ini or the disk must call ResetPathCaches before asking again. Application settings are read
 * from the same ini through GetApplicationIni.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "BTL_ApplicationIni.h"
#include "BTL_Paths.h"
#include "btl_fixture.h"

namespace {

namespace fs = std::filesystem;
using Folders = InstallFixture;

TEST_F(Folders, LibraryFoldersUnderTheBase) {
    EXPECT_EQ(BTL::GetAppFolder(), WPath("Host/Bin/"));
    EXPECT_EQ(BTL::GetBaseFolder(), WPath("Host/"));
    EXPECT_EQ(BTL::GetProgramDataFolder(), WPath("Host/ProgramData/"));
    EXPECT_EQ(BTL::GetProductFolder(), WPath("Host/ProgramData/Product/"));
    EXPECT_EQ(BTL::GetIDSFolder(), WPath("Host/ProgramData/IDS/"));
    // Resolving these paths only computes strings: the ProgramData folder was asked for above, yet
    // nothing was made on disk.
    EXPECT_FALSE(fs::exists(root_ / "Host/ProgramData"));  // never created
}

// Which user-data folder Application.ini leads to. "existing" folders are
// created before the first question; the special folder 46 is <root>/Shared.
TEST_F(Folders, UserDataFolderChoice) {
    // UserDataLocation values are hex: 1c is 28 and 2e is 46. Zero, empty, non-hex text and a
    // value wider than 32 bits all fall back to 46. A location with no folder behind it, such as
    // 77 here, ends at the fallback under the base.
    struct Case {
        const char* name;
        std::string ini;                 // section [Application] contents
        std::vector<std::string> existing;
        std::string expected;            // relative to root
    } cases[] = {
        {"path exists, no delimiter", "UserDataPath=" + Path("Mine"), {"Mine"}, "Mine/"},
        {"path missing is ignored", "UserDataPath=" + Path("Gone"), {"Shared/VANTOR/Host"}, "Shared/VANTOR/Host/"},
        {"default sub-path below shared documents", "", {"Shared/VANTOR/Host"}, "Shared/VANTOR/Host/"},
        {"own sub-path", "UserDataSubPath=Firma/Daten", {"Shared/Firma/Daten"}, "Shared/Firma/Daten/"},
        {"candidate missing: fallback under base", "", {}, "Host/UserData/"},
        {"location 1c selects folder 28", "UserDataLocation=1c", {"Local/VANTOR/Host"}, "Local/VANTOR/Host/"},
        {"location 2e is 46", "UserDataLocation=2e", {"Shared/VANTOR/Host"}, "Shared/VANTOR/Host/"},
        {"location 0 is 46", "UserDataLocation=0", {"Shared/VANTOR/Host"}, "Shared/VANTOR/Host/"},
        {"location empty is 46", "UserDataLocation=", {"Shared/VANTOR/Host"}, "Shared/VANTOR/Host/"},
        {"location not hex is 46", "UserDataLocation=zz", {"Shared/VANTOR/Host"}, "Shared/VANTOR/Host/"},
        {"location beyond 32 bits is 46", "UserDataLocation=1FFFFFFFF", {"Shared/VANTOR/Host"}, "Shared/VANTOR/Host/"},
        {"unresolvable location: fallback", "UserDataLocation=77", {"Shared/VANTOR/Host"}, "Host/UserData/"},
    };
    // Each case starts from a clean disk: the candidate roots and the fallback are removed, so
    // folders made by an earlier case cannot decide a later one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root_ / "Mine");
        fs::remove_all(root_ / "Shared");
        fs::remove_all(root_ / "Local");
        fs::remove_all(root_ / "Host/UserData");
        // Special folder 0x1C (28) is mapped to <root>/Local so that the "location 1c" case has a
        // folder to find.
        plat::SetSpecialFolder(0x1C, WPath("Local"));
        Put("Host/ProgramData/Product/Application.ini", "[Application]\n" + c.ini + "\n");
        for (const auto& d : c.existing) fs::create_directories(root_ / d);
        // Without this reset, the first case's cached answer would be returned for every later
        // case.
        BTL::ResetPathCaches();
        EXPECT_EQ(BTL::GetUserDataFolder(), WPath(c.expected));
    }
}

TEST_F(Folders, SubFoldersAreCreatedWithParentsAndCached) {
    EXPECT_EQ(BTL::GetUserDataFolder(), WPath("Host/UserData/"));
    // Asking for the user-data folder does not create it. Only the sub-folder getters below create
    // their folder, together with its missing parents, as the Ini and FormIni checks show.
    EXPECT_FALSE(fs::exists(root_ / "Host/UserData"));
    EXPECT_EQ(BTL::GetIniFolder(), WPath("Host/UserData/Ini/"));
    EXPECT_TRUE(fs::is_directory(root_ / "Host/UserData/Ini"));
    EXPECT_EQ(BTL::GetLogFolder(), WPath("Host/UserData/Log/"));
    EXPECT_EQ(BTL::GetTempFolder(), WPath("Host/UserData/Temp/"));
    EXPECT_EQ(BTL::GetFormIniFolder(), WPath("Host/UserData/FormIni/"));
    EXPECT_TRUE(fs::is_directory(root_ / "Host/UserData/FormIni"));
    // The decision is kept: a folder created later is not seen.
    fs::create_directories(root_ / "Shared/VANTOR/Host");
    fs::remove_all(root_ / "Host/UserData");
    // Shared/VANTOR/Host would win a fresh decision, but the cached fallback is still returned.
    EXPECT_EQ(BTL::GetUserDataFolder(), WPath("Host/UserData/"));
    EXPECT_EQ(BTL::GetIniFolder(), WPath("Host/UserData/Ini/"));
    // The Ini path is cached as well, so the getter does not re-create the directory that
    // remove_all just deleted.
    EXPECT_FALSE(fs::exists(root_ / "Host/UserData/Ini"));
}

TEST_F(Folders, ApplicationSettingsDefaultsAndValues) {
    {
        const auto& app = BTL::GetApplicationIni();
        EXPECT_EQ(app.MainFormOnTaskBar, -1);
        EXPECT_EQ(app.IB_ErrorHelpFile, u"IB_Error.chm");
        EXPECT_EQ(app.UserDataLocation, 0);
    }
    // The value " 2e" has a leading space and is still read as hex 2e, giving 46. Title is stored
    // as UTF-8 bytes.
    Put("Host/ProgramData/Product/Application.ini",
        "[Application]\nTitle=Pr\xC3\xBC" "fmanager\nAppVersion=11\nMainFormOnTaskBar=0\nUserDataLocation= 2e\n"
        "ExternalAppExe=/opt/ext/run.sh\n");
    // The reset also drops the cached settings; without it, the defaults read above would be
    // returned again.
    BTL::ResetPathCaches();
    const auto& app = BTL::GetApplicationIni();
    EXPECT_EQ(app.Title, u"Pr\u00fcfmanager");
    EXPECT_EQ(app.AppVersion, 11);
    EXPECT_EQ(app.MainFormOnTaskBar, 0);
    EXPECT_EQ(app.UserDataLocation, 46);
    // ExternalAppInstallPath keeps the folder part of ExternalAppExe with its trailing slash:
    // /opt/ext/run.sh gives /opt/ext/.
    EXPECT_EQ(app.ExternalAppInstallPath, u"/opt/ext/");
}

}  // namespace
