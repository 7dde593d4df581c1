// What the first initialisations leave in a fresh host home, seen from the
// addin-host program: the first-use dialog once, the settings file, the log;
// an init that cannot write its files (a full disk, the file-size limit)
// fails, naming the file, and leaves a home that the next init completes; an
// init ended by a signal, or killed, leaves nothing the next init does not
// tidy; and what stands where the home's copies belong and is no file is
// named and kept.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "HostRunner.h"
#include "SampledHome.h"
#include "files/files.h"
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

// A text-id file of the add-in's that is a pipe is read by no one: the
// add-in's own reader looks at what it opens and does not wait on it (the
// host's look at the home's copies does not cover the add-in's Data folder);
// the add-in names the file as missing and goes on.
TEST(CliInit, ATextIdFileThatIsAPipeIsNotWaitedOn) {
    Home h;
    ASSERT_EQ(h.Load().exitCode, 0);
    fs::create_directories(h.tmp.path() / "AddIn" / "Data");
    const fs::path library = h.tmp.path() / "AddIn" / testpaths::AddInLibrary().filename();
    fs::create_symlink(fs::absolute(testpaths::AddInLibrary()), library);
    const fs::path texts = h.tmp.path() / "AddIn/Data/AddIn_QX_Quavistar_480_RCD_OXL_German.ids";
    ASSERT_EQ(::mkfifo(texts.c_str(), 0644), 0) << std::strerror(errno);
    for (const char* command : {"load", "menu"}) {
        SCOPED_TRACE(command);
        const HostRun r = testsupport::RunProgram(
            "/usr/bin/timeout",
            {"60", testpaths::HostProgram().string(), "--home", h.home.string(), "--addin", library.string(), command});
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_NE(r.err.find("IDS File \n'" + texts.string() + "'\n is missing."), std::string::npos) << r.err;
    }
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

// A small tmpfs mounted at `at` while it lives (only where the test may
// mount one, as root).
class SmallFileSystem {
public:
    SmallFileSystem(const fs::path& at, const std::string& size) : at_(at) {
        mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
        error_ = mounted_ ? 0 : errno;
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount(at_.c_str());
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    // "" when it is mounted, else why not.
    std::string Refusal() const { return mounted_ ? "" : std::string("cannot mount a tmpfs here: ") + std::strerror(error_); }
    // Gives it room; 0 or the errno.
    int Grow() const { return ::mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT, "size=64m") == 0 ? 0 : errno; }

private:
    fs::path at_;
    bool mounted_ = false;
    int error_ = 0;
};

// The same on a file system that fills up.
TEST(CliInit, AnInitOnAFullFileSystemFailsAndTheNextOneWithRoomCompletesTheHome) {
    testpaths::TempDir tmp;
    const fs::path mountPoint = tmp.path() / "small";
    fs::create_directories(mountPoint);
    const SmallFileSystem small(mountPoint, "64k");
    if (!small.Refusal().empty()) GTEST_SKIP() << small.Refusal();
    const fs::path home = mountPoint / "home";
    const HostRun failed = RunHost({"--home", home.string(), "init"});
    EXPECT_EQ(failed.exitCode, 1) << failed.out << failed.err;
    EXPECT_NE(failed.err.find(std::strerror(ENOSPC)), std::string::npos) << failed.err;
    EXPECT_FALSE(fs::exists(home / "host.db"));
    ASSERT_EQ(small.Grow(), 0) << std::strerror(small.Grow());
    const HostRun init = RunHost({"--home", home.string(), "init"});
    EXPECT_EQ(init.exitCode, 0) << init.err;
    ExpectWholeInstallation(home);
    ExpectWorkingHome(home);
}

// ---- what init leaves when it is stopped, and what stands where a copy belongs ----

// What a folder holds, all the way down: each entry's path below it and
// what it is (a regular file with its bytes, a link with its target, a
// folder, or another kind). Only regular files are opened: a pipe would
// hold the test.
std::map<std::string, std::string> Tree(const fs::path& folder) {
    std::map<std::string, std::string> tree;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().lexically_relative(folder).string();
        const fs::file_type type = it->symlink_status().type();
        std::string& what = tree[name];
        if (type == fs::file_type::regular) {
            const std::string bytes = testpaths::FileBytes(it->path());
            what = "file of " + std::to_string(bytes.size()) + " bytes, hash " +
                   std::to_string(std::hash<std::string>()(bytes));
        } else if (type == fs::file_type::symlink) {
            what = "link to " + fs::read_symlink(it->path()).string();
        } else {
            what = type == fs::file_type::directory ? "folder" : "kind " + std::to_string(static_cast<int>(type));
        }
    }
    EXPECT_FALSE(ec) << folder << ": " << ec.message();
    return tree;
}

// The temporaries in the home (the names end in "~").
std::vector<std::string> Temporaries(const fs::path& home) {
    std::vector<std::string> found;
    for (const auto& [name, what] : Tree(home))
        if (!name.empty() && name.back() == '~') found.push_back(name);
    return found;
}

// addin-host with `args`, started through `front` (a program that starts it
// with its arguments: env, prlimit) and given up after 60 s (exit 124), so
// that a command that waits for ever fails the test instead of holding it.
HostRun Bounded(const std::vector<std::string>& front, const std::vector<std::string>& args) {
    std::vector<std::string> all{"60"};
    all.insert(all.end(), front.begin(), front.end());
    all.push_back(testpaths::HostProgram().string());
    all.insert(all.end(), args.begin(), args.end());
    return testsupport::RunProgram("/usr/bin/timeout", all);
}

// A home made by one init, to compare others with.
struct OneGoHome {
    testpaths::TempDir tmp;
    fs::path home = tmp.path() / "home";
    std::map<std::string, std::string> tree;
    OneGoHome() {
        const HostRun init = RunHost({"--home", home.string(), "init"});
        EXPECT_EQ(init.exitCode, 0) << init.err;
        tree = Tree(home);
    }
};

// An init under the file-size limit, run as a shell runs it (the limit's
// signal at its default action, which would end the process without a
// word): every write past the limit fails and is named, init exits 1 and
// leaves no temporary; the next init completes the home. The limits fail
// the first copy of a text-id file (the smallest is 473 bytes), the host
// database early, and the host database at its last byte.
TEST(CliInit, UnderTheFileSizeLimitInitNamesTheFileAndLeavesNoTemporary) {
    const OneGoHome whole;
    const size_t database = fs::file_size(whole.home / "host.db");
    const struct {
        size_t limit;
        std::string named;
    } cases[] = {
        {300, "/ProgramData/IDS/"},
        {4096, "the host database "},
        {database - 1, "the host database "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit));
        testpaths::TempDir tmp;
        const fs::path home = tmp.path() / "home";
        const HostRun limited = Bounded({"/usr/bin/env", "--default-signal=XFSZ", "/usr/bin/prlimit",
                                         "--fsize=" + std::to_string(c.limit), "--"},
                                        {"--home", home.string(), "init"});
        EXPECT_EQ(limited.exitCode, 1) << limited.out << limited.err;
        EXPECT_NE(limited.err.find(c.named), std::string::npos) << limited.err;
        EXPECT_NE(limited.err.find(std::strerror(EFBIG)), std::string::npos) << limited.err;
        EXPECT_EQ(limited.out, "");
        EXPECT_EQ(Temporaries(home), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(home / "host.db"));
        const HostRun init = RunHost({"--home", home.string(), "init"});
        EXPECT_EQ(init.exitCode, 0) << init.err;
        EXPECT_EQ(Tree(home), whole.tree);
    }
}

// A disk that fills at the very end: on a small tmpfs a little larger than
// the host database (only where the test may mount one, as root) init either
// fails to write a file, names it, exits 1 and makes no host database; or
// writes every file whole and then cannot open the host database through
// SQLite (its log and index need room beside it), which it says as such,
// exiting 3 with the home created; or succeeds. Whatever it said, the next
// init with room leaves the home of one made in one go.
TEST(CliInit, OnADiskThatFillsAtTheEndInitSaysWhatReallyFailed) {
    const OneGoHome whole;
    const uintmax_t databaseKiB = fs::file_size(whole.home / "host.db") / 1024;
    testpaths::TempDir tmp;
    const fs::path mountPoint = tmp.path() / "small";
    fs::create_directories(mountPoint);
    std::map<int, int> exits;
    for (uintmax_t kib = databaseKiB; kib <= databaseKiB + 48; kib += 4) {
        SCOPED_TRACE(std::to_string(kib) + " KiB");
        const SmallFileSystem small(mountPoint, std::to_string(kib) + "k");
        if (!small.Refusal().empty()) GTEST_SKIP() << small.Refusal();
        const fs::path home = mountPoint / "home";
        const HostRun r = Bounded({}, {"--home", home.string(), "init"});
        ++exits[r.exitCode];
        switch (r.exitCode) {
            case 1:
                EXPECT_NE(r.err.find(std::strerror(ENOSPC)), std::string::npos) << r.err;
                EXPECT_NE(r.err.find("run init again"), std::string::npos) << r.err;
                EXPECT_FALSE(fs::exists(home / "host.db"));
                break;
            case 3:
                EXPECT_EQ(r.out, "created " + home.string() + "\n");
                EXPECT_NE(r.err.find("has all its files, whole, but SQLite could not open its host database"),
                          std::string::npos)
                    << r.err;
                EXPECT_EQ(r.err.find("did not finish"), std::string::npos) << r.err;
                EXPECT_EQ(testpaths::FileBytes(home / "host.db").size(), fs::file_size(whole.home / "host.db"));
                ExpectWholeInstallation(home);
                break;
            default:
                EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        }
        EXPECT_EQ(Temporaries(home), std::vector<std::string>{});
        ASSERT_EQ(small.Grow(), 0);
        const HostRun again = RunHost({"--home", home.string(), "init"});
        EXPECT_EQ(again.exitCode, 0) << again.err;
        EXPECT_EQ(again.out, std::string(r.exitCode == 1 ? "created " : "unchanged ") + home.string() + "\n");
        EXPECT_EQ(Tree(home), whole.tree);
    }
    // The sizes reach from a disk too small for the host database to one
    // with room for all.
    EXPECT_GT(exits[1], 0);
    EXPECT_GT(exits[3], 0);
    EXPECT_GT(exits[0], 0);
}

// An init ended by a signal at the moments that matter, made certain by a
// hook that raises the signal in the renaming thread (tests/host/preload):
// as a copy's temporary is to be renamed into place (the rename then fails),
// right after a copy was put in place, as the host database's temporary is
// to be linked under its name, and right after that. A terminating signal
// ends init with 128 + its number and takes the temporary with it; SIGKILL
// cannot be caught and leaves it. Either way, one init afterwards leaves
// exactly the files of a home made in one go, byte for byte; so does one
// after a row of killed inits.
TEST(CliInit, AnInitEndedBySignalsOrKilledLeavesWhatTheNextInitMakesWhole) {
    const OneGoHome whole;
    enum Moment { BeforeACopy, AfterACopy, BeforeTheDatabase, AfterTheDatabase };
    const struct {
        const char* what;
        int signal;
        std::vector<Moment> moments;  // one init ended at each, in turn
    } cases[] = {
        {"SIGTERM before a copy", SIGTERM, {BeforeACopy}},
        {"SIGINT after a copy", SIGINT, {AfterACopy}},
        {"SIGHUP before the host database", SIGHUP, {BeforeTheDatabase}},
        {"SIGTERM after the host database", SIGTERM, {AfterTheDatabase}},
        {"SIGKILL before a copy", SIGKILL, {BeforeACopy}},
        {"SIGKILL after a copy", SIGKILL, {AfterACopy}},
        {"SIGKILL before the host database", SIGKILL, {BeforeTheDatabase}},
        {"SIGKILL after the host database", SIGKILL, {AfterTheDatabase}},
        {"SIGKILL at each moment in turn", SIGKILL, {BeforeACopy, AfterACopy, BeforeTheDatabase, AfterTheDatabase}},
    };
    std::string asan = "verify_asan_link_order=0";  // the hook is loaded before the sanitizer's runtime
    if (const char* given = std::getenv("ASAN_OPTIONS"); given && *given) asan = std::string(given) + ":" + asan;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testpaths::TempDir tmp;
        const fs::path home = tmp.path() / "home";
        for (const Moment moment : c.moments) {
            const bool copy = moment == BeforeACopy || moment == AfterACopy;
            const fs::path placed = copy ? home / "ProgramData" / "IDS" / "AWU_German.ids" : home / "host.db";
            std::vector<std::string> front{"/usr/bin/env", "LD_PRELOAD=" RAISE_AFTER_RENAME_LIBRARY,
                                           "QX_TEST_RAISE_AFTER_RENAME_TO=" + placed.string(),
                                           "QX_TEST_RAISE_SIGNAL=" + std::to_string(c.signal), "ASAN_OPTIONS=" + asan};
            if (moment == BeforeACopy || moment == BeforeTheDatabase) front.push_back("QX_TEST_RENAME_FAILS=1");
            const HostRun ended = Bounded(front, {"--home", home.string(), "init"});
            if (c.signal == SIGKILL) {
                // timeout ends itself with the signal that ended the program.
                EXPECT_EQ(ended.exitCode, -1) << "not killed: " << ended.out << ended.err;
                EXPECT_NE(Temporaries(home), std::vector<std::string>{}) << "the killed init left nothing to tidy";
            } else {
                EXPECT_EQ(ended.exitCode, 128 + c.signal) << ended.out << ended.err;
                EXPECT_EQ(Temporaries(home), std::vector<std::string>{});
            }
            EXPECT_EQ(fs::exists(home / "host.db"), moment == AfterTheDatabase);
        }
        const HostRun init = RunHost({"--home", home.string(), "init"});
        EXPECT_EQ(init.exitCode, 0) << init.out << init.err;
        EXPECT_EQ(Tree(home), whole.tree);
    }
}

// The temporaries init removes are only those a killed writer left: named
// as the files it writes with a process id and a counter, and held by no
// one (a live writer holds its temporary locked). One that a running
// process holds stays until that process is done with it, and other names
// stay whatever they look like.
TEST(CliInit, InitRemovesOnlyTemporariesThatNoLiveWriterHolds) {
    const OneGoHome whole;
    const fs::path home = whole.home, ids = home / "ProgramData" / "IDS";
    fs::path live;
    plat::FileHandle held = plat::CreateBeside(home / "host.db", 0644, live);
    ASSERT_TRUE(held) << std::strerror(errno);
    const std::vector<fs::path> leftOvers = {home / "host.db.999999999-3~", ids / "AWU_German.ids.1-1~"};
    const std::vector<fs::path> others = {home / "host.db.bak~", home / "host.db.12-x~", home / "notes.db.1-1~",
                                          ids / "BTL_German.ids.1-1", home / "host.db.1-1~-journal"};
    for (const fs::path& f : leftOvers) std::ofstream(f) << "part";
    for (const fs::path& f : others) std::ofstream(f) << "mine";
    const HostRun init = RunHost({"--home", home.string(), "init"});
    EXPECT_EQ(init.exitCode, 0) << init.err;
    EXPECT_EQ(init.out, "unchanged " + home.string() + "\n");
    for (const fs::path& f : leftOvers) EXPECT_FALSE(fs::exists(f)) << f;
    for (const fs::path& f : others) EXPECT_TRUE(fs::exists(f)) << f;
    EXPECT_TRUE(fs::exists(live)) << "a live writer's temporary was removed";
    held.Close();
    EXPECT_EQ(RunHost({"--home", home.string(), "init"}).exitCode, 0);
    EXPECT_FALSE(fs::exists(live)) << "a temporary that no one holds stayed";
}

// Something that is no file where a copy of the build's ProgramData belongs
// (or where a folder above one belongs) is named, with what it is, by every
// command, init too, and left as it stands: nothing is opened (a pipe would
// hold the command for ever), replaced, removed or made beside it, a folder
// of the user's keeps what it holds. Once it is moved away, init writes the
// copy.
TEST(CliInit, WhatIsNoFileWhereACopyBelongsIsNamedByEveryCommandAndKept) {
    const OneGoHome whole;
    testpaths::TempDir outside;
    const fs::path ids = fs::path("ProgramData") / "IDS";
    const fs::path pipe = outside.path() / "pipe", gone = outside.path() / "gone";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0) << std::strerror(errno);
    const auto link = [](const fs::path& to) { return [to](const fs::path& at) { fs::create_symlink(to, at); }; };
    struct Case {
        const char* what;
        fs::path at;  // below the home
        std::function<void(const fs::path&)> make;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"a pipe", ids / "BTL_German.ids", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); },
         " is a pipe, not a file"},
        {"a folder of the user's", ids / "AWU_German.ids",
         [](const fs::path& at) {
             fs::create_directories(at);
             std::ofstream(at / "notes.txt") << "the user's";
         },
         " is a folder, not a file"},
        {"a socket", ids / "BTL_German.ids",
         [](const fs::path& at) { ASSERT_TRUE(testpaths::MakeSocketFile(at)) << std::strerror(errno); },
         " is a socket, not a file"},
        {"a link to a device", ids / "AWU_German.ids", link("/dev/null"),
         " is a symbolic link to a device, not a file"},
        {"a link to a pipe", ids / "AWU_German.ids", link(pipe),
         " is a symbolic link to a pipe, not a file"},
        {"a link that leads nowhere", ids / "BTL_German.ids", link(gone),
         " is a symbolic link that leads nowhere, not a file"},
        {"a loop of links", ids / "BTL_German.ids", link("BTL_German.ids"), " is a loop of symbolic links, not a file"},
        {"a pipe where the copies' folder belongs", ids,
         [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }, " is a pipe, where a folder belongs"},
        {"a link that leads nowhere where ProgramData belongs", "ProgramData", link(gone),
         " is a symbolic link that leads nowhere, where a folder belongs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testpaths::TempDir tmp;
        const fs::path home = tmp.path() / "home";
        fs::copy(whole.home, home, fs::copy_options::recursive);
        fs::remove_all(home / c.at);
        c.make(home / c.at);
        const std::map<std::string, std::string> before = Tree(home);
        for (const std::vector<std::string>& command :
             std::vector<std::vector<std::string>>{{"load"}, {"run", "201"}, {"init"}}) {
            SCOPED_TRACE(command[0]);
            std::vector<std::string> args{"--home", home.string()};
            args.insert(args.end(), command.begin(), command.end());
            const HostRun r = Bounded({}, args);
            EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
            EXPECT_NE(r.err.find((home / c.at).string() + c.said), std::string::npos) << r.err;
            if (command[0] == "init") {
                EXPECT_NE(r.err.find("init made nothing: move it away and run init again"), std::string::npos) << r.err;
            }
            EXPECT_EQ(Tree(home), before) << "the home changed";
        }
        // Moved away, the place is free for the copy.
        fs::rename(home / c.at, tmp.path() / "moved");
        const HostRun init = Bounded({}, {"--home", home.string(), "init"});
        EXPECT_EQ(init.exitCode, 0) << init.err;
        EXPECT_EQ(init.out, "created " + home.string() + "\n");
        EXPECT_EQ(Tree(home), whole.tree);
    }
}

// What init says when it stops: a file under the host database's name that
// is another one than a host database (empty, another program's) is refused
// before anything is made, and no second init changes that, so the advice
// is to move it away or to choose another home; a file that is no SQLite
// file at all may be a damaged host database, which is named and kept, with
// no advice to move it; an init that stopped half-way (its host database
// could not be written) is completed by the next one, and says so.
TEST(CliInit, InitsAdviceFitsWhyItStopped) {
    enum class Advice { MoveItAway, None, RunInitAgain };
    const auto inHome = [](std::function<void(const fs::path& db)> make) {
        return [make](const fs::path& home) {
            fs::create_directories(home);
            make(home / "host.db");
        };
    };
    const struct {
        const char* what;
        std::function<void(const fs::path& home)> make;  // the home as the init finds it
        Advice advice;
    } cases[] = {
        {"an empty host.db", inHome([](const fs::path& db) { std::ofstream{db}; }), Advice::MoveItAway},
        {"another program's SQLite file",
         inHome([](const fs::path& db) { testsupport::Sql(db, "CREATE TABLE notes(text)"); }), Advice::MoveItAway},
        {"a text file", inHome([](const fs::path& db) { std::ofstream(db) << "notes, not a database\n"; }),
         Advice::None},
        {"an init stopped half-way", [](const fs::path&) {}, Advice::RunInitAgain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testpaths::TempDir tmp;
        const fs::path home = tmp.path() / "home";
        c.make(home);
        const std::map<std::string, std::string> before =
            fs::exists(home) ? Tree(home) : std::map<std::string, std::string>{};
        // The host database does not fit under the limit; the copies do.
        const HostRun r = Bounded({"/usr/bin/prlimit", "--fsize=4096", "--"}, {"--home", home.string(), "init"});
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_EQ(r.out, "");
        const bool again = r.err.find("run init again when the cause is mended: it completes the home") != std::string::npos;
        const bool moveAway = r.err.find("move that file away") != std::string::npos &&
                              r.err.find("or choose another home") != std::string::npos;
        EXPECT_EQ(again, c.advice == Advice::RunInitAgain) << r.err;
        EXPECT_EQ(moveAway, c.advice == Advice::MoveItAway) << r.err;
        if (c.advice == Advice::RunInitAgain) continue;
        EXPECT_NE(r.err.find("init made nothing"), std::string::npos) << r.err;
        EXPECT_EQ(Tree(home), before) << "the home changed";
        // And it holds: a second init says the same.
        const HostRun second = RunHost({"--home", home.string(), "init"});
        EXPECT_EQ(second.exitCode, 1);
        EXPECT_EQ(second.err, r.err);
    }
}

}  // namespace
