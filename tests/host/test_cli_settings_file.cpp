// The add-in's settings file through addin-host, as commands on one home
// meet it: two commands at once keep every section and key of it (each
// change is made under a lock every process takes, to the file as it is
// then), and a command killed at any moment leaves the old file or the new
// one, never a part of either.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "HostRunner.h"
#include "SampledHome.h"
#include "test_paths.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::HostRun;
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
// (every section and key once, each one's own changes), and the first-use
// dialog stays refused.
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
        // What the commands that ran leave. The export writes back every key
        // of its options as it read them, the file's path too: of that one
        // key, the later write holds.
        std::set<std::string> leave;
        if (!withImport) leave = {firstRan || secondRan ? full : imported};
        else if (firstRan && secondRan) leave = {full, fullElsewhere};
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

// A settings file that is a symbolic link (to a file in another folder)
// stays one: the command's settings go into the file it names, which is
// replaced in its own folder, its lock beside it there.
TEST(CliSettingsFile, ALinkedSettingsFileStaysALink) {
    Sampled s;
    const fs::path ini = SettingsOf(s.home);
    const fs::path shared = s.tmp.path() / "shared";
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

}  // namespace
