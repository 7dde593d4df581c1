// What the first initialisations leave in a fresh host home, seen from the
// addin-host program: the first-use dialog once, the settings file, the log;
// and an init that cannot write its files (a full disk) fails, naming the
// file, and leaves a home that the next init completes.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <csignal>
#include <cerrno>
#include <cstring>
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

// The build's ProgramData, which init copies into the home.
fs::path BuildProgramData() { return testpaths::HostProgram().parent_path().parent_path() / "ProgramData"; }

// Whether every file of the build's ProgramData is in the home, whole.
void ExpectWholeInstallation(const fs::path& home) {
    for (const auto& e : fs::recursive_directory_iterator(BuildProgramData())) {
        if (!e.is_regular_file()) continue;
        const fs::path copy = home / "ProgramData" / e.path().lexically_relative(BuildProgramData());
        EXPECT_EQ(testpaths::FileBytes(copy), testpaths::FileBytes(e.path())) << copy;
    }
}

// A home that works: the add-in loads and its about dialog has the texts of
// the copied text-id files.
void ExpectWorkingHome(const fs::path& home) {
    const HostRun load = RunHost({"--home", home.string(), "load"});
    EXPECT_EQ(load.exitCode, 0) << load.out << load.err;
    const HostRun about = RunHost({"--home", home.string(), "run", "201"});
    EXPECT_EQ(about.exitCode, 0) << about.out << about.err;
    for (const char* text : {"info dialog \"Über ", "fLbl_AddInFor: AddIn für:"})
        EXPECT_NE(about.out.find(text), std::string::npos) << about.out;
}

// Runs init with every file it writes limited to `bytes`; SIGXFSZ is ignored
// (and so in the child too), so that a write past the limit fails with
// EFBIG as a write on a full disk fails with ENOSPC.
HostRun InitWithFileSizeLimit(const fs::path& home, size_t bytes) {
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &before);
    const HostRun r = testsupport::RunProgram(
        "/usr/bin/prlimit",
        {"--fsize=" + std::to_string(bytes), "--", testpaths::HostProgram().string(), "--home", home.string(), "init"});
    sigaction(SIGXFSZ, &before, nullptr);
    return r;
}

// An init whose writes fail names the file that could not be written and
// why, exits 1, and writes no host database, so that the other commands take
// the home for none; the next init, with room, completes it. The limits
// fail the copy of the text-id files (the smallest is 473 bytes) and the
// host database.
TEST(CliInit, AnInitWhoseWritesFailNamesTheFileAndTheNextInitCompletesTheHome) {
    const struct {
        const char* what;
        size_t limit;
        std::string named;
    } cases[] = {
        {"the text-id files", 300, "/ProgramData/IDS/"},
        {"the host database", 4096, "the host database "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testpaths::TempDir tmp;
        const fs::path home = tmp.path() / "home";
        const HostRun failed = InitWithFileSizeLimit(home, c.limit);
        EXPECT_EQ(failed.exitCode, 1) << failed.out << failed.err;
        EXPECT_NE(failed.err.find(c.named), std::string::npos) << failed.err;
        EXPECT_NE(failed.err.find(std::strerror(EFBIG)), std::string::npos) << failed.err;
        EXPECT_NE(failed.err.find("run init again"), std::string::npos) << failed.err;
        EXPECT_EQ(failed.out, "");
        EXPECT_FALSE(fs::exists(home / "host.db"));
        for (const auto& e : fs::recursive_directory_iterator(home))
            EXPECT_EQ(e.path().filename().string().find('~'), std::string::npos) << "left behind: " << e.path();
        const HostRun dump = RunHost({"--home", home.string(), "dump", "10"});
        EXPECT_EQ(dump.exitCode, 1);
        EXPECT_NE(dump.err.find("no host database"), std::string::npos) << dump.err;

        const HostRun init = RunHost({"--home", home.string(), "init"});
        EXPECT_EQ(init.exitCode, 0) << init.err;
        EXPECT_EQ(init.out, "created " + home.string() + "\n");
        ExpectWholeInstallation(home);
        ExpectWorkingHome(home);
    }
}

// A home whose copies are short or missing (the builds before wrote them in
// place and kept a copy that a full disk cut short) is refused by the other
// commands, which name the file, and completed by init. A copy that the user
// changed is the user's and stays.
TEST(CliInit, CopiesCutShortOrMissingAreCompletedByInitAndRefusedBeforehand) {
    const fs::path ids = fs::path("ProgramData") / "IDS" / "AWU_German.ids";
    const std::string source = testpaths::FileBytes(BuildProgramData() / "IDS" / "AWU_German.ids");
    const struct {
        const char* what;
        std::string held;  // the copy's bytes; "-" for no copy
        bool refused;
    } cases[] = {
        {"empty", "", true},
        {"cut short", source.substr(0, source.size() / 2), true},
        {"missing", "-", true},
        {"changed by the user", source + "600099999=eigener Text\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testpaths::TempDir tmp;
        const fs::path home = tmp.path() / "home";
        ASSERT_EQ(RunHost({"--home", home.string(), "init"}).exitCode, 0);
        fs::remove(home / ids);
        if (c.held != "-") std::ofstream(home / ids, std::ios::binary) << c.held;
        const HostRun load = RunHost({"--home", home.string(), "load"});
        EXPECT_EQ(load.exitCode, c.refused ? 1 : 0) << load.out << load.err;
        if (c.refused) {
            EXPECT_NE(load.err.find((home / ids).string()), std::string::npos) << load.err;
            EXPECT_NE(load.err.find("init\" completes it"), std::string::npos) << load.err;
        }
        const HostRun init = RunHost({"--home", home.string(), "init"});
        EXPECT_EQ(init.exitCode, 0) << init.err;
        EXPECT_EQ(init.out, (c.refused ? "created " : "unchanged ") + home.string() + "\n");
        if (c.refused) ExpectWholeInstallation(home);
        else EXPECT_EQ(testpaths::FileBytes(home / ids), c.held);
        ExpectWorkingHome(home);
    }
}

// The same on a file system that fills up (a small tmpfs; only where the
// test may mount one, as root).
TEST(CliInit, AnInitOnAFullFileSystemFailsAndTheNextOneWithRoomCompletesTheHome) {
    testpaths::TempDir tmp;
    const fs::path mountPoint = tmp.path() / "small";
    fs::create_directories(mountPoint);
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount(at.c_str()); }
    } unmount{mountPoint};
    const fs::path home = mountPoint / "home";
    const HostRun failed = RunHost({"--home", home.string(), "init"});
    EXPECT_EQ(failed.exitCode, 1) << failed.out << failed.err;
    EXPECT_NE(failed.err.find(std::strerror(ENOSPC)), std::string::npos) << failed.err;
    EXPECT_FALSE(fs::exists(home / "host.db"));
    ASSERT_EQ(::mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_REMOUNT, "size=64m"), 0) << std::strerror(errno);
    const HostRun init = RunHost({"--home", home.string(), "init"});
    EXPECT_EQ(init.exitCode, 0) << init.err;
    ExpectWholeInstallation(home);
    ExpectWorkingHome(home);
}

}  // namespace
