// What the first initialisations leave in a fresh host home, seen from the
// addin-host program: the first-use dialog once, the settings file, the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HostRunner.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;
using testsupport::HostRun;
using testsupport::RunHost;

// The keys of one section, in file order.
std::vector<std::string> KeysOf(const std::string& text, const std::string& section) {
    std::vector<std::string> keys;
    size_t at = text.find("[" + section + "]");
    if (at == std::string::npos) return keys;
    std::istringstream in(text.substr(at));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line) && !line.empty() && line[0] != '[') {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        keys.push_back(line.substr(0, line.find('=')));
    }
    return keys;
}

struct Home {
    testpaths::TempDir tmp;
    fs::path home = tmp.path() / "home";
    fs::path script = tmp.path() / "answers.txt";
    fs::path ini = home / "UserData/Ini/QX_Quavistar480_RCD_OXL.ini";
    fs::path log = home / "UserData/Log/QX_Quavistar480_RCD_OXL.log";
    Home() { std::ofstream(script) << "modal TDLG_FirstUseInfo: check fCB_DontShowAgain on; click fBtn_Ok\n"; }
    HostRun Load() { return RunHost({"--home", testsupport::InitialisedHome(home), "--script", script.string(), "load"}); }
};

TEST(CliInit, FirstInitShowsTheFirstUseDialogOnceAndWritesSettingsAndLog) {
    Home h;
    HostRun first = h.Load();
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_NE(first.out.find("dialog: TDLG_FirstUseInfo"), std::string::npos) << first.out;
    std::string settings = testpaths::FileBytes(h.ini);
    EXPECT_EQ(KeysOf(settings, "STANDARD"),
              (std::vector<std::string>{"Version", "AddIn name", "Show first use dialog", "AddIn is active"}))
        << settings;
    EXPECT_NE(settings.find("AddIn name=Quavistar_480_RCD_OXL"), std::string::npos);
    EXPECT_NE(settings.find("Show first use dialog=0"), std::string::npos);
    // Logging is on by default: the header of the log, nothing more.
    std::string log = testpaths::FileBytes(h.log);
    EXPECT_EQ(log.rfind("{\\rtf1", 0), 0u) << log;
    EXPECT_NE(log.find("Kernel:"), std::string::npos);
    EXPECT_NE(log.find("AddIn:\t\tQuavistar_480_RCD_OXL"), std::string::npos) << log;

    HostRun second = h.Load();
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.out.find("dialog:"), std::string::npos) << second.out;
}

TEST(CliInit, LoggingOffCreatesNoLogAndAMissingTextFileIsNamed) {
    Home h;
    ASSERT_EQ(h.Load().exitCode, 0);
    fs::remove(h.log);
    std::ofstream(h.ini, std::ios::app) << "[COMMUNICATION]\r\nLogging active=0\r\n";
    // The library in a folder of its own, without its Data folder.
    fs::create_directories(h.tmp.path() / "AddIn");
    fs::path library = h.tmp.path() / "AddIn" / testpaths::AddInLibrary().filename();
    fs::create_symlink(fs::absolute(testpaths::AddInLibrary()), library);
    HostRun r = RunHost({"--home", testsupport::InitialisedHome(h.home), "--addin", library.string(), "load"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(fs::exists(h.log));
    EXPECT_NE(r.err.find("IDS File \n'" + (h.tmp.path() / "AddIn/Data/AddIn_QX_Quavistar_480_RCD_OXL_German.ids").string() +
                         "'\n is missing."),
              std::string::npos)
        << r.err;
    // Initialisation went on: the menus are there.
    EXPECT_NE(r.out.find("menu: menu 2 position 7"), std::string::npos) << r.out;
}

}  // namespace
