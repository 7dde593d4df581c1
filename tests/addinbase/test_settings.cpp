#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AWU_IniFile.h"
#include "awu_fixture.h"
#include "profile/profile.h"
#include "text/utf.h"

namespace {

using Settings = AddInFixture;

TEST_F(Settings, MissingFileReadsDefaults) {
    AWU::CIniFile ini(false, WPath("none.ini"));
    ini.Load();
    EXPECT_TRUE(ini.AddInActive());
    EXPECT_EQ(ini.ShowFirstUseDialogText(), u"1");
    EXPECT_TRUE(ini.DetectionActive());
    EXPECT_EQ(ini.UsedPort(), -1);
    EXPECT_EQ(ini.MaxPortsNumber(), 20);
    EXPECT_FALSE(ini.UseInvalidPorts());
    EXPECT_EQ(ini.SupportedPortTypes(), u",Serial");
    EXPECT_TRUE(ini.LoggingActive());
    EXPECT_FALSE(ini.DetectionSoundOn());
    EXPECT_TRUE(ini.SupportModeOn());
    EXPECT_EQ(ini.DataFileMode(), 2);
    EXPECT_EQ(ini.GetUsedPortText(), u"");
    EXPECT_EQ(ini.CurrentSection(), u"NONE");
    EXPECT_FALSE(ini.IsModified());  // no add-in object: no change checks
}

TEST_F(Settings, ReadLimits) {
    struct Case { const char* key; const char* value; int32_t port, maxPorts, mode; } cases[] = {
        {"Max. ports number", "0", -1, 20, 2},
        {"Max. ports number", "256", -1, 256, 2},
        {"Max. ports number", "257", -1, 20, 2},
        {"Max. ports number", "-3", -1, 20, 2},
        {"Used port", "255", 255, 20, 2},
        {"Used port", "256", -1, 20, 2},
        {"Used port", "-5", -1, 20, 2},  // below "none" is none
        {"Used port", "abc", -1, 20, 2},
        {"Data file mode", "Into", -1, 20, 4},
        {"Data file mode", "via and log", -1, 20, 1},
        {"Data file mode", "other", -1, 20, 0},
        {"Data file mode", "", -1, 20, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        std::string section = std::string(c.key) == "Data file mode" ? "IMPORT" : "COMMUNICATION";
        Put("s.ini", "[" + section + "]\n" + c.key + "=" + c.value + "\n");
        AWU::CIniFile ini(false, WPath("s.ini"));
        ini.Load();
        EXPECT_EQ(ini.UsedPort(), c.port);
        EXPECT_EQ(ini.MaxPortsNumber(), c.maxPorts);
        EXPECT_EQ(ini.DataFileMode(), c.mode);
    }
}

TEST_F(Settings, WritePassWritesEverySectionInOrderOnlyWhenChanged) {
    AWU::CIniFile ini(false, WPath("w.ini"));
    ini.Load();
    ini.Save();
    EXPECT_FALSE(Exists("w.ini"));  // nothing changed, nothing written
    ini.SetUsedPort(2);
    EXPECT_EQ(ini.GetUsedPortText(), u"COM 3");
    ini.SetDataFileMode(7);  // outside the table: ignored
    EXPECT_EQ(ini.DataFileMode(), 2);
    EXPECT_TRUE(ini.Save());
    EXPECT_EQ(Get("w.ini"),
              "[STANDARD]\r\nVersion=\r\nAddIn name=\r\nShow first use dialog=1\r\nAddIn is active=1\r\n"
              "[COMMUNICATION]\r\nDetection active=1\r\nUsed port=2\r\nMax. ports number=20\r\n"
              "Use invalid ports=0\r\nSupported port types=,Serial\r\nUsed port type=\r\nLogging active=1\r\n"
              "Detection sound on=0\r\nSupport mode on=1\r\n[IMPORT]\r\nData file mode=via\r\n");
    EXPECT_FALSE(ini.IsModified());

    ini.SetSupportMode(false);
    ini.Save();
    AWU::CIniFile again(false, WPath("w.ini"));
    again.Load();
    EXPECT_FALSE(again.SupportModeOn());
    EXPECT_FALSE(again.LoggingActive());
    EXPECT_EQ(again.DataFileMode(), 0);
    EXPECT_NE(Get("w.ini").find("Data file mode=none"), std::string::npos);
}

TEST_F(Settings, StandardOnlyWritesNothingElse) {
    AWU::CIniFile ini(true, WPath("std.ini"));
    ini.Load();
    ini.SetUsedPort(4);
    ini.SetLoggingActive(false);
    ini.SetAddInActive(false);
    ini.Save();
    EXPECT_EQ(Get("std.ini"),
              "[STANDARD]\r\nVersion=\r\nAddIn name=\r\nShow first use dialog=1\r\nAddIn is active=0\r\n");
}

TEST_F(Settings, AddInChecksStoreNameAndVersion) {
    MakeAddIn();
    Put("Host/UserData/Ini/AddIn_X.ini", "[STANDARD]\nVersion=4.8.0.12\nAddIn name=Old\nShow first use dialog=0\n");
    AWU::CIniFile ini;  // the add-in's own settings file
    EXPECT_EQ(ini.FileName(), WPath("Host/UserData/Ini/AddIn_X.ini"));
    ini.Load();
    EXPECT_TRUE(ini.IsModified());
    EXPECT_EQ(ini.AddInName(), u"Alpha_100");
    EXPECT_EQ(ini.ShowFirstUseDialogText(), u"0");  // same version: not re-armed
}

// Two settings objects on one file, each read before the other saved (two
// commands at once): each save writes only what its object changed, so the
// other's change stays; a key missing when read is filled in with the
// default only where the file still lacks it; where both change one key,
// the later save's value stands.
TEST_F(Settings, ASaveWritesOnlyWhatItsObjectChanged) {
    AWU::CIniFile first(false, WPath("two.ini")), second(false, WPath("two.ini"));
    first.Load();
    second.Load();
    second.SetUsedPort(3);
    second.SetLoggingActive(false);
    ASSERT_TRUE(second.Save());
    first.SetDetectionSoundOn(true);
    first.SetLoggingActive(false);  // the value the file holds now: nothing to write
    ASSERT_TRUE(first.Save());
    AWU::CIniFile read(false, WPath("two.ini"));
    read.Load();
    EXPECT_EQ(read.UsedPort(), 3);  // not the default that `first` read in its place
    EXPECT_TRUE(read.DetectionSoundOn());
    EXPECT_FALSE(read.LoggingActive());

    second.SetUsedPort(7);
    first.SetUsedPort(5);
    ASSERT_TRUE(second.Save());
    ASSERT_TRUE(first.Save());
    read.Load();
    EXPECT_EQ(read.UsedPort(), 5);
    EXPECT_TRUE(read.DetectionSoundOn());
    // Written once, a value is this object's: setting it back writes it.
    first.SetUsedPort(3);
    ASSERT_TRUE(first.Save());
    read.Load();
    EXPECT_EQ(read.UsedPort(), 3);
}

// A read-only file with nothing to write stays read-only.
TEST_F(Settings, ASaveWithNothingToWriteLeavesAReadOnlyFileAlone) {
    Put("ro.ini", "[STANDARD]\nVersion=1\n");
    ASSERT_TRUE(plat::ProfileSetReadOnly(WPath("ro.ini"), true));
    AWU::CIniFile ini(true, WPath("ro.ini"));
    ini.Load();
    EXPECT_TRUE(ini.Save());
    EXPECT_EQ(plat::ProfileFileIsReadOnly(WPath("ro.ini")), true);
}

TEST_F(Settings, ReadOnlyFileIsMadeWritableBeforeSaving) {
    Put("ro.ini", "[STANDARD]\nVersion=1\n");
    ASSERT_TRUE(plat::ProfileSetReadOnly(WPath("ro.ini"), true));
    AWU::CIniFile ini(true, WPath("ro.ini"));
    ini.Load();
    ini.SetVersion(u"2");
    EXPECT_TRUE(ini.Save());
    EXPECT_TRUE(boxes_.empty());
    EXPECT_NE(Get("ro.ini").find("Version=2"), std::string::npos);
    EXPECT_EQ(plat::ProfileFileIsReadOnly(WPath("ro.ini")), false);
}

// A save of a read-only file that fails (the lock a folder) leaves its mode
// and bytes as they were, and so does every save after it that fails too:
// the object stays modified, and no later save counts as a success what it
// did not write. Once the cause is gone the change is saved.
TEST_F(Settings, AFailedSaveOfAReadOnlyFileLeavesItAsItWasAndIsTriedAgain) {
    InstallShippedIds();
    const std::string text = "[STANDARD]\nVersion=1\n";
    Put("ro.ini", text);
    ASSERT_TRUE(plat::ProfileSetReadOnly(WPath("ro.ini"), true));
    const std::string path = plat::ToUtf8(WPath("ro.ini"));
    ASSERT_TRUE(std::filesystem::create_directory(path + ".lock"));
    AWU::CIniFile ini(true, WPath("ro.ini"));
    ini.Load();
    ini.SetVersion(u"2");
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE("save " + std::to_string(save));
        EXPECT_FALSE(ini.Save());
        EXPECT_TRUE(ini.IsModified());
        EXPECT_EQ(plat::ProfileFileIsReadOnly(WPath("ro.ini")), true);
        EXPECT_EQ(Get("ro.ini"), text);
    }
    EXPECT_EQ(boxes_.size(), 1u);  // shown once
    std::filesystem::remove(path + ".lock");
    EXPECT_TRUE(ini.Save());
    EXPECT_FALSE(ini.IsModified());
    EXPECT_EQ(Get("ro.ini").rfind("[STANDARD]\nVersion=2\n", 0), 0u) << Get("ro.ini");
    EXPECT_EQ(plat::ProfileFileIsReadOnly(WPath("ro.ini")), false);
}

TEST_F(Settings, FailedSaveShowsTheFileAndReasonInOnePass) {
    InstallShippedIds();
    // A folder named "%2" must not receive the reason text.
    std::u16string file = WPath("no%2dir/x.ini");
    AWU::CIniFile ini(true, file);
    ini.Load();
    ini.SetVersion(u"9");
    EXPECT_FALSE(ini.Save());
    ASSERT_EQ(boxes_.size(), 1u);
    const std::u16string folder = file.substr(0, file.rfind(u'/'));
    EXPECT_EQ(boxes_[0].text, u"Die Einstellungen konnten nicht in der Datei \n'" + file +
                                  u"'\ngespeichert werden.\n\nUnable to write to " + file + u"\nthe folder " +
                                  folder + u" of " + file + u": No such file or directory");
    EXPECT_EQ(boxes_[0].flags, plat::MB_OK | plat::MB_ICONERROR);
    EXPECT_TRUE(ini.IsModified());  // the write pass did not finish
    EXPECT_EQ(ini.CurrentSection(), u"NONE");
}

// The settings hold a value with a line break: the save is refused with the
// reason in its box, and the file gets no line of it.
TEST_F(Settings, AValueWithALineBreakIsRefusedAndNothingIsWritten) {
    InstallShippedIds();
    AWU::CIniFile ini(true, WPath("lb.ini"));
    ini.Load();
    ini.SetVersion(u"9\r\n[IMPORT]\r\nx=1");
    EXPECT_FALSE(ini.Save());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].text.find(u"Zeilenumbruch"), std::u16string::npos) << plat::ToUtf8(boxes_[0].text);
    EXPECT_FALSE(Exists("lb.ini"));
}

TEST_F(Settings, SpecificHooksUseTheTypedAccessors) {
    struct Own : AWU::CIniFile {
        using AWU::CIniFile::CIniFile;
        std::u16string last;
        void ReadSpecific() override { last = ReadString(u"LastFile", u"-"); }
        void WriteSpecific() override { WriteString(u"LastFile", last); }
    };
    Own ini(false, WPath("own.ini"));
    ini.Load();
    EXPECT_EQ(ini.last, u"-");
    ini.last = u"C:/x.db";
    ini.SetDetectionSoundOn(true);
    ini.Save();
    Own again(false, WPath("own.ini"));
    again.Load();
    EXPECT_EQ(again.last, u"C:/x.db");
    // Outside a pass the accessors use the section "NONE".
    again.WriteInteger(u"k", 5);
    EXPECT_EQ(plat::ProfileGetString(WPath("own.ini"), u"NONE", u"k"), u"5");
}

}  // namespace
