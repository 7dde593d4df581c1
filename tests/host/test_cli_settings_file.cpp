// The add-in's settings file through addin-host, as commands on one home
// meet it: two commands at once keep every section and key of it (each
// change is made under a lock every process takes, to the file as it is
// then), and a command killed at any moment leaves the old file or the new
// one, never a part of either.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FolderWatch.h"
#include "HostRunner.h"
#include "SampledHome.h"
#include "test_paths.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::HostRun;
using testsupport::RunHostWithin;
using Sampled = testsupport::SampledHome;

fs::path SettingsOf(const fs::path& home) { return home / "UserData" / "Ini" / "QX_Quavistar480_RCD_OXL.ini"; }

// The file's sections with their keys and values, as lines "[section] key=value"
// (a line that is neither, or a section or key twice, is kept as such, so
// that a torn or doubled file never compares equal to a whole one).
std::multiset<std::string> Entries(const std::string& text) {
    std::multiset<std::string> entries;
    std::string section;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        from = end + 1;
        if (!line.empty() && line.front() == '[') {
            section = line;
            entries.insert(line);
        } else {
            entries.insert(section + " " + line);
        }
    }
    return entries;
}

std::string ValueOf(const std::string& text, const std::string& sectionAndKey) {
    for (const std::string& entry : Entries(text))
        if (entry.compare(0, sectionAndKey.size() + 1, sectionAndKey + "=") == 0)
            return entry.substr(sectionAndKey.size() + 1);
    return "(missing)";
}

void PutBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Two commands started at once on one home, pair after pair (two exports,
// an import beside an export), each pair on the settings file as an import
// leaves it, so that each command has keys to write: the exports add the
// keys of their options, the import writes its file's path. After each pair
// the file is, byte for byte, what the commands leave one after the other
// (every section and key once, each one's own changes, the import's path
// too, whichever command wrote last), and the first-use dialog stays refused.
TEST(CliSettingsFile, TwoCommandsAtOnceKeepEverySectionAndKey) {
    Sampled s;
    const fs::path ini = SettingsOf(s.home);
    const std::string imported = testpaths::FileBytes(ini);
    ASSERT_EQ(s.Run({"export", (s.tmp.path() / "first.db").string()}).exitCode, 0);
    const std::string full = testpaths::FileBytes(ini);
    ASSERT_NE(full, imported) << "the export adds keys";
    ASSERT_EQ(ValueOf(full, "[STANDARD] Show first use dialog"), "0");
    ASSERT_EQ(ValueOf(full, "[SPECIFIC] Last export file path"), s.sample.string());
    // The import's own change: the path of the file it imports.
    std::string elsewhere = imported;
    const size_t at = elsewhere.find(s.sample.string());
    ASSERT_NE(at, std::string::npos);
    elsewhere.replace(at, s.sample.string().size(), "/elsewhere/old.db");
    std::string fullElsewhere = full;
    fullElsewhere.replace(fullElsewhere.find(s.sample.string()), s.sample.string().size(), "/elsewhere/old.db");

    const std::vector<std::string> importArgs{"import", s.sample.string(), "--tester-name", "A. Neumann"};
    for (int pair = 0; pair < 12; ++pair) {
        SCOPED_TRACE("pair " + std::to_string(pair));
        const bool withImport = pair % 3 == 2;
        PutBytes(ini, withImport ? elsewhere : imported);
        const fs::path a = s.tmp.path() / ("a" + std::to_string(pair) + ".db");
        const fs::path b = s.tmp.path() / ("b" + std::to_string(pair) + ".db");
        HostRun first, second;
        std::thread other([&] { first = s.Run(withImport ? importArgs : std::vector<std::string>{"export", a.string()}); });
        second = s.Run({"export", b.string()});
        other.join();
        // A command that finds the host database locked by the other one
        // ends before it reads or writes any setting (exit 1).
        const auto ran = [](const HostRun& r) {
            if (r.exitCode == 1 && r.err.find("database is locked") != std::string::npos) return false;
            EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
            return true;
        };
        const bool firstRan = ran(first), secondRan = ran(second);
        // What the commands that ran leave. The export adds the keys of its
        // options that the file lacks and leaves the file's path, which it
        // did not change, to the import.
        std::set<std::string> leave;
        if (!withImport) leave = {firstRan || secondRan ? full : imported};
        else if (firstRan && secondRan) leave = {full};
        else if (secondRan) leave = {fullElsewhere};
        else if (firstRan) leave = {imported};
        else leave = {elsewhere};
        const std::string text = testpaths::FileBytes(ini);
        EXPECT_EQ(leave.count(text), 1u) << text;
        EXPECT_EQ(ValueOf(text, "[STANDARD] Show first use dialog"), "0") << text;
    }
    // No new file of a writer is left beside the settings file.
    for (const auto& entry : fs::directory_iterator(ini.parent_path()))
        EXPECT_TRUE(entry.path() == ini || entry.path().string() == ini.string() + ".lock") << entry.path();
}

// The options dialog (run 205) and an export started together on one home,
// pair after pair, the dialog's switch flipped each time: the dialog's change
// stands after every pair, whichever command wrote the file last, as the
// export writes only keys it changed itself, never one as it read it at its
// start. A command that hangs is killed and fails the test.
TEST(CliSettingsFile, TheOptionsDialogsChangeStandsBesideAnExport) {
    Sampled s;
    const fs::path ini = SettingsOf(s.home);
    const std::string key = "[SPECIFIC] Record the next test-date also if test is negative";
    constexpr std::chrono::seconds kLimit{60};
    int lost = 0;
    constexpr int kPairs = 14;
    for (int pair = 0; pair < kPairs; ++pair) {
        SCOPED_TRACE("pair " + std::to_string(pair));
        const bool on = pair % 2 == 0;
        const fs::path script = s.Script("options.txt", std::string("modal TDLG_AddIn_Options: check fCB_NextDate ") +
                                                            (on ? "on" : "off") + "; click fBtn_OK\n");
        const fs::path target = s.tmp.path() / ("out" + std::to_string(pair) + ".db");
        HostRun exported, options;
        std::thread other(
            [&] { exported = RunHostWithin(kLimit, {"--home", s.home.string(), "export", target.string()}); });
        options = RunHostWithin(kLimit, {"--home", s.home.string(), "--script", script.string(), "run", "205"});
        other.join();
        EXPECT_FALSE(exported.timedOut || options.timedOut);
        EXPECT_EQ(options.exitCode, 0) << options.out << options.err;
        // An export that finds the host database locked ends before it
        // reads any setting.
        if (!(exported.exitCode == 1 && exported.err.find("database is locked") != std::string::npos)) {
            EXPECT_EQ(exported.exitCode, 0) << exported.out << exported.err;
        }
        const std::string text = testpaths::FileBytes(ini);
        if (ValueOf(text, key) != (on ? "1" : "0")) ++lost;
        EXPECT_EQ(ValueOf(text, key), on ? "1" : "0") << text;
        EXPECT_EQ(ValueOf(text, "[STANDARD] Show first use dialog"), "0") << text;
    }
    EXPECT_EQ(lost, 0) << "of " << kPairs << " pairs";
}

// Starts addin-host with its output thrown away; the process id.
pid_t StartHost(const std::vector<std::string>& args) {
    const std::string program = testpaths::HostProgram().string();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// An export killed (SIGKILL) at many moments of its run, from its start to
// past its end: each time the settings file is, byte for byte, the one it
// found or the one a whole export leaves, and the next command reads it.
TEST(CliSettingsFile, AnExportKilledAtAnyMomentLeavesTheOldOrTheNewSettingsFile) {
    Sampled s;
    const fs::path ini = SettingsOf(s.home);
    const fs::path target = s.tmp.path() / "killed.db";
    const std::string old = testpaths::FileBytes(ini);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(s.Run({"export", target.string()}).exitCode, 0);
    const auto whole = std::chrono::steady_clock::now() - start;
    const std::string after = testpaths::FileBytes(ini);
    ASSERT_NE(after, old) << "the first export adds the keys of its options";

    constexpr int kTries = 24;
    for (int i = 0; i < kTries; ++i) {
        SCOPED_TRACE("try " + std::to_string(i));
        PutBytes(ini, old);
        fs::remove(target);
        const pid_t pid = StartHost({"--home", s.home.string(), "export", target.string()});
        ASSERT_GT(pid, 0);
        // From the start to a little past the end of a whole run, more often
        // near its end, where the settings are written.
        std::this_thread::sleep_for(whole * (i < kTries / 3 ? i * 3 : 70 + i * 2) / 100);
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        const std::string now = testpaths::FileBytes(ini);
        EXPECT_TRUE(now == old || now == after) << now;
    }
    // The command after the kills finds its settings whole.
    fs::remove(target);
    const HostRun next = s.Run({"export", target.string()});
    EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
    EXPECT_EQ(testpaths::FileBytes(ini), after);
}

// A settings file that is a symbolic link (to a file in another folder of
// the home) stays one: the command's settings go into the file it names,
// which is replaced in its own folder, its lock beside it there.
TEST(CliSettingsFile, ALinkedSettingsFileStaysALink) {
    Sampled s;
    const fs::path ini = SettingsOf(s.home);
    const fs::path shared = s.home / "shared";
    fs::create_directories(shared);
    const fs::path real = shared / "settings.ini";
    fs::rename(ini, real);
    fs::remove(ini.string() + ".lock");
    fs::create_symlink(real, ini);
    const std::string before = testpaths::FileBytes(real);

    const HostRun r = s.Run({"export", (s.tmp.path() / "out.db").string()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(fs::is_symlink(ini));
    EXPECT_EQ(fs::read_symlink(ini), real);
    const std::string after = testpaths::FileBytes(real);
    EXPECT_NE(after, before);
    EXPECT_EQ(ValueOf(after, "[SPECIFIC] Create Test"), "0") << after;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(shared)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"settings.ini", "settings.ini.lock"}));
}

// A settings file that is a symbolic link to a file outside the home is
// read, but nothing is written through it: a command that changes a setting
// says that the settings were not saved and why (3 when its work stands, 1
// when it changed nothing else), and the file outside, the link and the
// folder the link leads to stay as they were; a reader removes nothing there,
// not even what looks like a killed writer's new file. Relative and absolute
// links, and one that leads nowhere: no file is made outside, so every
// command finds the settings missing, shows the first-use dialog and cannot
// note that it did (1, and the export does not run).
TEST(CliSettingsFile, ALinkOutOfTheHomeIsNeverWrittenThrough) {
    const struct {
        const char* what;
        bool relative;
        bool dangling;
    } cases[] = {{"an absolute link", false, false}, {"a relative link", true, false}, {"a link to nothing", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sampled s;
        const fs::path ini = SettingsOf(s.home);
        const fs::path outside = s.tmp.path() / "outside";
        fs::create_directories(outside);
        const fs::path real = outside / "settings.ini";
        if (c.dangling) {
            fs::remove(ini);
        } else {
            fs::rename(ini, real);
        }
        fs::remove(ini.string() + ".lock");
        const fs::path killed = outside / ".settings.ini.new-999999-0";
        PutBytes(killed, "left by someone else");
        PutBytes(outside / "settings.ini.lock", "");
        fs::create_symlink(c.relative ? fs::relative(real, ini.parent_path()) : real, ini);
        const fs::path linkTo = fs::read_symlink(ini);
        const std::string before = c.dangling ? "" : testpaths::FileBytes(real);

        const HostRun read = s.Run({"run", "201"});
        EXPECT_EQ(read.exitCode, c.dangling ? 1 : 0) << read.out << read.err;
        const fs::path script =
            s.Script("options.txt", "modal TDLG_AddIn_Options: check fCB_NextDate on; click fBtn_OK\n");
        const HostRun options = s.Run({"--script", script.string(), "run", "205"});
        const HostRun exported = s.Run({"export", (s.tmp.path() / "out.db").string()});
        for (const HostRun* r : {&options, &exported}) {
            EXPECT_NE(r->err.find(ini.string() + " is a symbolic link to "), std::string::npos) << r->err;
            EXPECT_NE(r->err.find("nothing is written through it"), std::string::npos) << r->err;
        }
        EXPECT_EQ(options.exitCode, 1) << options.out << options.err;
        EXPECT_EQ(exported.exitCode, c.dangling ? 1 : 3) << exported.out << exported.err;

        EXPECT_TRUE(fs::is_symlink(ini));
        EXPECT_EQ(fs::read_symlink(ini), linkTo);
        EXPECT_EQ(fs::exists(real), !c.dangling);
        if (!c.dangling) {
            EXPECT_EQ(testpaths::FileBytes(real), before);
        }
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(outside)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected{".settings.ini.new-999999-0", "settings.ini.lock"};
        if (!c.dangling) expected.push_back("settings.ini");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
        EXPECT_EQ(testpaths::FileBytes(killed), "left by someone else");
    }
}

// What stands under a name, so that a replaced or changed entry shows: its
// type, inode and device number, and for a symbolic link where it leads and
// what stands there.
std::string EntryAt(const fs::path& name) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0) return "nothing";
    std::string entry = std::to_string(st.st_mode & S_IFMT) + "/" + std::to_string(st.st_ino) + "/" +
                        std::to_string(st.st_rdev);
    if (S_ISLNK(st.st_mode)) {
        std::error_code ec;
        const fs::path to = fs::read_symlink(name, ec);
        if (::stat(name.c_str(), &st) == 0)
            entry += " -> " + to.string() + " " + std::to_string(st.st_mode & S_IFMT) + "/" +
                     std::to_string(st.st_ino) + "/" + std::to_string(st.st_rdev);
    }
    return entry;
}

// The names in a folder.
std::set<std::string> NamesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// One kind of thing that is not a regular file, made under a name: `aside`
// is a folder of the test for what a link leads to; false when it cannot be
// made here (a device node needs root).
struct NonRegular {
    const char* what;    // as the refusal says it
    bool link;           // a symbolic link stands under the name
    const char* linkTo;  // the name in `aside` that the refusal gives as the link's target, or nullptr
    std::function<bool(const fs::path& at, const fs::path& aside)> make;
};

bool MakeSocket(const fs::path& at) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (at.string().size() >= sizeof address.sun_path) return false;
    std::strncpy(address.sun_path, at.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) ::close(fd);  // the socket's name stays, nobody listens
    return bound;
}

const NonRegular kNonRegular[] = {
    {"a FIFO (named pipe)", false, nullptr, [](const fs::path& at, const fs::path&) { return ::mkfifo(at.c_str(), 0644) == 0; }},
    {"a socket", false, nullptr, [](const fs::path& at, const fs::path&) { return MakeSocket(at); }},
    {"a folder", false, nullptr, [](const fs::path& at, const fs::path&) { return fs::create_directory(at); }},
    // A device node of the test's own (the null device's numbers), so that
    // a fault could replace nothing of the system.
    {"a character device", true, "null",
     [](const fs::path& at, const fs::path& aside) {
         return ::mknod((aside / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0 &&
                ::symlink((aside / "null").c_str(), at.c_str()) == 0;
     }},
    {"a FIFO (named pipe)", true, "fifo",
     [](const fs::path& at, const fs::path& aside) {
         return ::mkfifo((aside / "fifo").c_str(), 0644) == 0 && ::symlink((aside / "fifo").c_str(), at.c_str()) == 0;
     }},
    {"a loop of symbolic links", true, nullptr,
     [](const fs::path& at, const fs::path& aside) {
         return ::symlink((aside / "loop").c_str(), at.c_str()) == 0 && ::symlink(at.c_str(), (aside / "loop").c_str()) == 0;
     }},
};

// The settings file (or its lock) is a FIFO, a socket, a folder, a link to a
// device or a FIFO, a loop of links: the options dialog with a change, an
// import and an export each end within their time (nothing opened blocking),
// refuse the settings by name and say what stands there, and leave it as it
// was: nothing replaced, nothing made beside it or beside what a link leads
// to. Every command exits as a failed save of the settings makes it: 1 when
// nothing else stands, 3 when an import or export committed.
void RefusesWhatIsNotARegularFile(bool theLock) {
    Sampled s;
    const fs::path ini = SettingsOf(s.home);
    const fs::path folder = ini.parent_path();
    const fs::path place = theLock ? fs::path(ini.string() + ".lock") : ini;
    // The settings as an import left them (without the keys of the
    // export's options) but for the imported file's path, so that the
    // import and the export have a key to write.
    std::string settings = testpaths::FileBytes(ini);
    const size_t at = settings.find(s.sample.string());
    ASSERT_NE(at, std::string::npos);
    settings.replace(at, s.sample.string().size(), "/elsewhere/old.db");
    ASSERT_EQ(settings.find("Create Test"), std::string::npos);
    const fs::path script = s.Script("options.txt", "modal TDLG_AddIn_Options: check fCB_NextDate on; click fBtn_OK\n");
    // Without its settings file a command takes the home for a new one and
    // shows the first-use dialog: the import and the export do not run then.
    const int ranAndCommitted = theLock ? 3 : 1;
    const struct {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
    } commands[] = {
        {"options", {"--script", script.string(), "run", "205"}, 1},
        {"import", {"import", s.sample.string(), "--tester-name", "A"}, ranAndCommitted},
        {"export", {"export", (s.tmp.path() / "out.db").string()}, ranAndCommitted},
    };
    int n = 0;
    for (const NonRegular& kind : kNonRegular) {
        SCOPED_TRACE(std::string(kind.what) + (kind.linkTo ? " behind a link" : ""));
        const fs::path aside = s.tmp.path() / ("aside" + std::to_string(++n));
        fs::create_directories(aside);
        fs::remove_all(place);
        fs::remove(ini.string() + ".lock");
        if (theLock) PutBytes(ini, settings);
        if (!kind.make(place, aside)) {
            ADD_FAILURE() << "cannot be made here: " << std::strerror(errno);
            continue;
        }
        const std::string entry = EntryAt(place), iniBytes = theLock ? testpaths::FileBytes(ini) : "";
        const std::set<std::string> namesBeside = NamesIn(folder), namesAside = NamesIn(aside);
        for (const auto& c : commands) {
            SCOPED_TRACE(c.name);
            fs::remove(s.tmp.path() / "out.db");
            std::vector<std::string> args{"--home", s.home.string()};
            args.insert(args.end(), c.args.begin(), c.args.end());
            const HostRun r = RunHostWithin(std::chrono::seconds(60), args);
            ASSERT_FALSE(r.timedOut) << "hangs";
            EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
            // The line that says the settings were not saved names the
            // settings file and, as the cause, what stands in the place.
            const std::string said = "addin-host: the add-in's settings were not saved: " + ini.string() + " could not be written (";
            const size_t line = r.err.find(said);
            ASSERT_NE(line, std::string::npos) << r.err;
            const std::string why = r.err.substr(line + said.size(), r.err.find('\n', line) - line - said.size());
            EXPECT_NE(why.find(place.string()), std::string::npos) << why;
            if (kind.linkTo && !theLock) {
                EXPECT_NE(why.find("symbolic link to " + (aside / kind.linkTo).string()), std::string::npos) << why;
            }
            // A link in the lock's place is refused as the link it is.
            const std::string what = theLock && kind.link ? "a symbolic link" : kind.what;
            EXPECT_NE(why.find(what), std::string::npos) << why;
            EXPECT_EQ(EntryAt(place), entry);
            EXPECT_EQ(NamesIn(folder), namesBeside);
            EXPECT_EQ(NamesIn(aside), namesAside);
            if (theLock) {
                EXPECT_EQ(testpaths::FileBytes(ini), iniBytes);
            }
        }
    }
}

TEST(CliSettingsFile, ASettingsFileThatIsNoRegularFileIsRefusedByNameNeverOpenedNorReplaced) {
    if (::geteuid() != 0) GTEST_SKIP() << "a device node of the test's own needs root";
    RefusesWhatIsNotARegularFile(false);
}

TEST(CliSettingsFile, ASettingsLockThatIsNoRegularFileIsRefusedByNameNeverOpenedNorReplaced) {
    if (::geteuid() != 0) GTEST_SKIP() << "a device node of the test's own needs root";
    RefusesWhatIsNotARegularFile(true);
}

// Settings that cannot be saved, for each cause a user meets: the line that
// says so and the error box name the file and why (the folder another
// user's, the file not readable, a read-only file of another user), and the
// file keeps its mode (one of mode 000 is not left 0200 by the attempt).
// Run as "nobody" (for root no folder or file is read-only). The causes
// that hold for root too (a folder or a FIFO as the lock, a loop of links)
// are shown above, the file-size limit with the ini layer (addin-host
// cannot open its host database under a limit smaller than the settings).
TEST(CliSettingsFile, ASaveThatFailsSaysWhy) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the commands as another user";
    constexpr uid_t kNobody = 65534;
    Sampled s;
    fs::permissions(s.tmp.path(), fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
    const fs::path script = s.Script("options.txt", "modal TDLG_AddIn_Options: check fCB_NextDate on; click fBtn_OK\n");
    const auto own = [](const fs::path& home, uid_t user) {
        for (const auto& entry : fs::recursive_directory_iterator(home))
            ASSERT_EQ(::lchown(entry.path().c_str(), user, user), 0);
        ASSERT_EQ(::chown(home.c_str(), user, user), 0);
    };
    const struct Case {
        const char* what;
        std::function<void(const fs::path& home, const fs::path& ini)> prepare;
        std::string cause;  // with % for the settings file, @ for its folder
        unsigned mode;      // the settings file's mode after the run
    } cases[] = {
        {"a folder that only root may write",
         [&](const fs::path& home, const fs::path& ini) {
             own(home, kNobody);
             ASSERT_EQ(::chown(ini.parent_path().c_str(), 0, 0), 0);
             fs::permissions(ini.parent_path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                    fs::perms::others_read | fs::perms::others_exec);
         },
         "no new file can be made in the folder @: Permission denied", 0644},
        {"a file of the user's own of mode 000",
         [&](const fs::path& home, const fs::path& ini) {
             own(home, kNobody);
             fs::permissions(ini, fs::perms::none);
         },
         "% cannot be read: Permission denied", 0},
        {"a read-only file of root's",
         [&](const fs::path& home, const fs::path& ini) {
             own(home, kNobody);
             ASSERT_EQ(::chown(ini.c_str(), 0, 0), 0);
             fs::permissions(ini, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         "% is read-only (mode 0444)", 0444},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path home = s.FreshHome("home-" + std::to_string(++n));
        const fs::path ini = SettingsOf(home);
        ASSERT_EQ(s.Run({"run", "205"}, home).exitCode, 0);  // the settings file as a first run leaves it
        c.prepare(home, ini);
        const std::string before = testpaths::FileBytes(ini);
        const std::vector<std::string> args{"--home", home.string(), "--script", script.string(), "run", "205"};
        const HostRun r = RunHostWithin(std::chrono::seconds(60), args, kNobody);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        std::string cause = c.cause;
        for (const auto& [mark, with] : {std::pair{'%', ini.string()}, std::pair{'@', ini.parent_path().string()}})
            if (const size_t at = cause.find(mark); at != std::string::npos) cause.replace(at, 1, with);
        EXPECT_TRUE(testsupport::HasLine(r.err, "addin-host: the add-in's settings were not saved: " + ini.string() +
                                                    " could not be written (" + cause + ")"))
            << r.err;
        // The error box says it too.
        EXPECT_NE(r.err.find(cause), r.err.rfind(cause)) << r.err;
        struct stat st {};
        ASSERT_EQ(::stat(ini.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(testpaths::FileBytes(ini), before);
    }
}

// A read-only settings file whose save fails keeps its mode and its bytes,
// whoever runs the command: as root with the lock a folder (no save can take
// it), and as "nobody" in a folder that only root may write. The options
// dialog flips a switch that the file holds, so that the save has a key to
// write; the command exits 1 with the cause, and no second save of the
// settings (the object's own when it goes) makes the file writable. Once the
// cause is gone the same change is saved, and the file is left writable as a
// save of the settings leaves it.
TEST(CliSettingsFile, AFailedSaveLeavesAReadOnlySettingsFileAsItWas) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the commands as another user and as root";
    constexpr uid_t kNobody = 65534;
    constexpr std::chrono::seconds kLimit{60};
    Sampled s;
    fs::permissions(s.tmp.path(), fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
    const std::string key = "[SPECIFIC] Record the next test-date also if test is negative";
    const auto options = [&](bool on) {
        return s.Script(on ? "on.txt" : "off.txt", std::string("modal TDLG_AddIn_Options: check fCB_NextDate ") +
                                                       (on ? "on" : "off") + "; click fBtn_OK\n");
    };
    const fs::path on = options(true), off = options(false);
    fs::permissions(on, fs::perms::others_read, fs::perm_options::add);
    fs::permissions(off, fs::perms::others_read, fs::perm_options::add);
    const struct Case {
        bool asNobody;
        unsigned mode;
    } cases[] = {{false, 0444}, {false, 0400}, {false, 0000}, {true, 0444}, {true, 0400}, {true, 0555}};
    int n = 0;
    for (const Case& c : cases) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", c.mode);
        SCOPED_TRACE(std::string(c.asNobody ? "nobody, " : "root, ") + mode);
        const fs::path home = s.FreshHome("ro-" + std::to_string(++n));
        const fs::path ini = SettingsOf(home);
        const fs::path folder = ini.parent_path();
        const fs::path lock = ini.string() + ".lock";
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"run", "205"}, {"--script", on.string(), "run", "205"}}) {
            std::vector<std::string> all{"--home", home.string()};
            all.insert(all.end(), args.begin(), args.end());
            ASSERT_EQ(RunHostWithin(kLimit, all).exitCode, 0);
        }
        ASSERT_EQ(ValueOf(testpaths::FileBytes(ini), key), "1");
        std::optional<uid_t> user;
        std::string cause;
        if (c.asNobody) {
            user = kNobody;
            for (const auto& entry : fs::recursive_directory_iterator(home))
                ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0);
            ASSERT_EQ(::chown(home.c_str(), kNobody, kNobody), 0);
            ASSERT_EQ(::chown(folder.c_str(), 0, 0), 0);
            ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
            cause = "no new file can be made in the folder " + folder.string() + ": Permission denied";
        } else {
            fs::remove(lock);
            fs::create_directory(lock);
            cause = "the lock file " + lock.string() + " is not a regular file: it is a folder";
        }
        ASSERT_EQ(::chmod(ini.c_str(), c.mode), 0);
        struct stat before {};
        ASSERT_EQ(::stat(ini.c_str(), &before), 0);
        const std::string bytes = testpaths::FileBytes(ini);

        const HostRun r =
            RunHostWithin(kLimit, {"--home", home.string(), "--script", off.string(), "run", "205"}, user);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_TRUE(testsupport::HasLine(r.err, "addin-host: the add-in's settings were not saved: " + ini.string() +
                                                    " could not be written (" + cause + ")"))
            << r.err;
        struct stat after {};
        ASSERT_EQ(::stat(ini.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
        EXPECT_EQ(testpaths::FileBytes(ini), bytes);
        EXPECT_EQ(NamesIn(folder), (std::set<std::string>{ini.filename().string(), lock.filename().string()}));

        // The cause gone, the change is saved and the file made writable.
        if (c.asNobody) {
            ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
        } else {
            fs::remove(lock);
        }
        const HostRun saved =
            RunHostWithin(kLimit, {"--home", home.string(), "--script", off.string(), "run", "205"}, user);
        EXPECT_EQ(saved.exitCode, 0) << saved.out << saved.err;
        ASSERT_EQ(::stat(ini.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, c.mode | 0200);
        EXPECT_EQ(ValueOf(testpaths::FileBytes(ini), key), "0");
    }
}

// The hidden new file that replaces the settings file, for a test to watch for.
constexpr const char* kSettingsWorkPrefix = ".QX_Quavistar480_RCD_OXL.ini.new-";

std::set<std::string> SettingsWorkFiles(const fs::path& folder) {
    std::set<std::string> names;
    for (const std::string& name : NamesIn(folder))
        if (name.rfind(kSettingsWorkPrefix, 0) == 0) names.insert(name);
    return names;
}

// Reads creation events from the inotify descriptor until the settings'
// new file appears; false when none came within a minute.
bool WaitForSettingsWorkFile(int watch) {
    return testsupport::WaitForCreatedName(
        watch, [](const std::string& name) { return name.rfind(kSettingsWorkPrefix, 0) == 0; });
}

// SIGTERM, SIGINT and SIGHUP, each sent to an export into an existing file
// the moment the new settings file appears (the test watches the folder):
// the signal takes the new file with it, whenever it comes in the writing,
// and the settings file is whole, the old one or the new one. A run that the
// signal ended exits with 128 + its number; one whose export stood already
// finishes as the success it is.
TEST(CliSettingsFile, ASignalTheMomentTheSettingsWorkFileAppearsTakesItWithIt) {
    Sampled s;
    const fs::path ini = SettingsOf(s.home);
    const fs::path folder = ini.parent_path();
    const fs::path target = s.tmp.path() / "existing.db";
    ASSERT_EQ(RunHostWithin(std::chrono::seconds(60), {"--home", s.home.string(), "export", target.string()}).exitCode, 0);
    // The settings as an export into a new file leaves them: each export
    // into an existing file changes its choice of the two.
    const std::string old = testpaths::FileBytes(ini);
    const std::vector<std::string> args{"--home", s.home.string(), "export", target.string(), "--existing"};
    ASSERT_EQ(RunHostWithin(std::chrono::seconds(60), args).exitCode, 0);
    const std::string saved = testpaths::FileBytes(ini);
    ASSERT_NE(saved, old);

    constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
    constexpr int kTries = 15;
    int left = 0, ended = 0;
    for (int t = 0; t < kTries; ++t) {
        const int signal = kSignals[t % 3];
        SCOPED_TRACE("try " + std::to_string(t) + ", signal " + std::to_string(signal));
        PutBytes(ini, old);
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
        testsupport::StartedProgram run(testpaths::HostProgram().string(), args);
        const bool seen = WaitForSettingsWorkFile(watch);
        if (seen) ::kill(run.Pid(), signal);
        const HostRun r = run.FinishWithin(std::chrono::seconds(60));
        ::close(watch);
        ASSERT_TRUE(seen) << r.out << r.err;
        ASSERT_FALSE(r.timedOut);
        if (!SettingsWorkFiles(folder).empty()) ++left;
        if (r.exitCode == 128 + signal) ++ended;
        else EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        const std::string now = testpaths::FileBytes(ini);
        EXPECT_TRUE(now == old || now == saved) << now;
    }
    EXPECT_EQ(left, 0) << "of " << kTries << " signals left the new settings file behind";
    EXPECT_GT(ended, 0) << "no signal ended a run";
}

// A settings writer killed outright (SIGKILL) while its new file stands
// leaves that file; the next command on the home takes it away, a command
// that only reads the settings (run 201, menu) and one that does not load
// the add-in (dump) alike, and keeps the settings file as it is. A new file
// that a living writer holds (its lock taken, as a writer holds it for as
// long as its new file stands) is kept.
TEST(CliSettingsFile, AKilledWritersWorkFileGoesWithTheNextCommand) {
    Sampled s;
    constexpr std::chrono::seconds kLimit{60};
    const fs::path ini = SettingsOf(s.home);
    const fs::path folder = ini.parent_path();
    const auto run = [&](const std::vector<std::string>& args) {
        std::vector<std::string> all{"--home", s.home.string()};
        all.insert(all.end(), args.begin(), args.end());
        const HostRun r = RunHostWithin(kLimit, all);
        EXPECT_FALSE(r.timedOut);
        return r;
    };
    const std::string key = "[SPECIFIC] Record the next test-date also if test is negative";
    const fs::path on = s.Script("on.txt", "modal TDLG_AddIn_Options: check fCB_NextDate on; click fBtn_OK\n");
    const fs::path off = s.Script("off.txt", "modal TDLG_AddIn_Options: check fCB_NextDate off; click fBtn_OK\n");
    ASSERT_EQ(run({"--script", on.string(), "run", "205"}).exitCode, 0);

    // The options dialog, flipping the switch, killed the moment its save's
    // new file appears, until a kill leaves one (it may come after the rename).
    const auto killedWriter = [&] {
        for (int attempt = 0; attempt < 10; ++attempt) {
            const bool isOn = ValueOf(testpaths::FileBytes(ini), key) == "1";
            const int watch = ::inotify_init1(IN_CLOEXEC);
            if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_CREATE) < 0) return false;
            testsupport::StartedProgram writer(
                testpaths::HostProgram().string(),
                {"--home", s.home.string(), "--script", (isOn ? off : on).string(), "run", "205"});
            if (WaitForSettingsWorkFile(watch)) ::kill(writer.Pid(), SIGKILL);
            writer.FinishWithin(kLimit);
            ::close(watch);
            if (!SettingsWorkFiles(folder).empty()) return true;
        }
        return false;
    };
    const struct {
        const char* what;
        std::vector<std::string> args;
    } commands[] = {
        {"run 201", {"run", "201"}},
        {"menu", {"menu"}},
        {"dump 10", {"dump", "10"}},
    };
    const std::string planted = std::string(kSettingsWorkPrefix) + "999999999-0";
    for (const auto& c : commands) {
        SCOPED_TRACE(c.what);
        for (const bool killed : {false, true}) {
            SCOPED_TRACE(killed ? "a writer killed" : "a left-over put there");
            if (killed) {
                ASSERT_TRUE(killedWriter()) << "no kill left the new settings file";
            } else {
                PutBytes(folder / planted, "[STANDARD]\r\nVersion=");
            }
            ASSERT_FALSE(SettingsWorkFiles(folder).empty());
            const std::string before = testpaths::FileBytes(ini);
            const HostRun r = run(c.args);
            EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
            EXPECT_EQ(SettingsWorkFiles(folder), std::set<std::string>{});
            EXPECT_EQ(testpaths::FileBytes(ini), before);
        }
    }

    // A writer at work: its lock held (here by the test), its new file stays.
    PutBytes(folder / planted, "[STANDARD]\r\nVersion=");
    const int lock = ::open((ini.string() + ".lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    for (const auto& c : commands) {
        SCOPED_TRACE(std::string(c.what) + ", the lock held");
        EXPECT_EQ(run(c.args).exitCode, 0);
        EXPECT_EQ(SettingsWorkFiles(folder), std::set<std::string>{planted});
    }
    ::close(lock);
    EXPECT_EQ(run({"run", "201"}).exitCode, 0);
    EXPECT_EQ(SettingsWorkFiles(folder), std::set<std::string>{});
}

}  // namespace
