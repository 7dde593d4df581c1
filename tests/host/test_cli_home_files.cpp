// The home's own files through addin-host: a host database that is another
// program's file, and an import lock that is not the home's own file. Each is
// refused with a message that names it, and every file stays as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "HostRunner.h"
#include "SampledHome.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;
using testsupport::HostRun;
using testsupport::RunHost;

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// How many lines the output has (a dump's records).
size_t Lines(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

using Sampled = testsupport::SampledHome;
using testsupport::Sql;

// A file under the host database's name that is not one: every command,
// init too, refuses the home, names the file, and leaves the home as it was,
// the file byte for byte and nothing made beside it.
TEST(CliHostDatabase, AFileThatIsNoHostDatabaseIsRefusedByEveryCommandAndKept) {
    Sampled s;
    struct Case {
        const char* what;
        std::function<void(const fs::path& db)> make;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a tester file", [&](const fs::path& db) { fs::copy_file(s.sample, db); }, "without the host's tables"},
        {"a tester file in write-ahead-log mode",
         [&](const fs::path& db) {
             fs::copy_file(s.sample, db);
             Sql(db, "PRAGMA journal_mode=WAL");
         },
         "without the host's tables"},
        {"an empty file", [](const fs::path& db) { std::ofstream(db, std::ios::binary); }, "it is empty"},
        // Another program's mark counts, whatever tables the file has.
        {"another program's file with tables like the host's",
         [](const fs::path& db) {
             Sql(db, "PRAGMA application_id = 305419896; CREATE TABLE host_info(key TEXT PRIMARY KEY, value TEXT);"
                     "CREATE TABLE host_links(owner_class, owner_id, ref_no, target_class, target_id)");
         },
         "another program (application id 0x12345678)"},
        {"an SQLite file of one table", [](const fs::path& db) { Sql(db, "CREATE TABLE notes(text)"); },
         "without the host's tables"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path home = s.tmp.path() / "foreign";
        fs::remove_all(home);
        fs::create_directories(home);
        const fs::path db = home / "host.db";
        c.make(db);
        const testpaths::FolderSnapshot before = testpaths::Snapshot(home);
        const fs::path target = s.tmp.path() / "out.db";
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"init"}, {"dump", "10"}, {"import", s.sample.string(), "--tester-name", "A. Neumann"},
                 {"export", target.string()}, {"menu"}, {"run", "201"}}) {
            SCOPED_TRACE(args[0]);
            const HostRun r = s.Run(args, home);
            EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
            EXPECT_NE(r.err.find("the file " + db.string() + " is no host database that init made: "),
                      std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
            EXPECT_EQ(r.out.find("committed"), std::string::npos) << r.out;
            EXPECT_TRUE(testpaths::Snapshot(home) == before) << "the home changed";
            EXPECT_FALSE(fs::exists(target));
        }
    }
}

// A home that a build before the host database's mark made (no application
// id) is still a home, told by the host's own tables: it is read, imported
// into and initialised as before.
TEST(CliHostDatabase, AHomeOfAnEarlierBuildIsStillAHome) {
    Sampled s;
    Sql(s.home / "host.db", "PRAGMA application_id = 0");
    const size_t devices = Lines(s.Run({"dump", "10"}).out);
    EXPECT_EQ(devices, 5u);
    const HostRun again = s.Run({"import", s.sample.string(), "--tester-name", "A. Neumann"});
    EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
    const HostRun init = s.Run({"init"});
    EXPECT_EQ(init.exitCode, 0) << init.err;
    EXPECT_EQ(init.out, "unchanged " + s.home.string() + "\n");
    EXPECT_EQ(Lines(s.Run({"dump", "10"}).out), devices);
}

// The import lock is the home's own file: a link, a folder, another name of
// a file or a file that holds something else in its place is refused by
// the runs that take the lock, and nothing is written into what it leads to.
TEST(CliImportLock, ALockFileThatIsNotTheHomesOwnIsRefusedAndLeftAsItIs) {
    Sampled s;
    const fs::path lock = s.home / "import.lock";
    const fs::path elsewhere = s.tmp.path() / "elsewhere.db";
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a link to the host database", [&] { fs::create_symlink("host.db", lock); }, "is a symbolic link"},
        {"a link to a tester file elsewhere", [&] { fs::create_symlink(elsewhere, lock); }, "is a symbolic link"},
        {"a link that leads nowhere", [&] { fs::create_symlink(s.tmp.path() / "nowhere.db", lock); },
         "is a symbolic link"},
        {"a folder", [&] { fs::create_directory(lock); }, "is not a regular file"},
        {"another name of a tester file elsewhere", [&] { fs::create_hard_link(elsewhere, lock); },
         "another name as well (a hard link)"},
        {"a file of something else", [&] { std::ofstream(lock, std::ios::binary) << "notes of the day\n"; },
         "holds something else than the lock's record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(lock);
        fs::remove(elsewhere);
        fs::copy_file(s.sample, elsewhere);
        c.make();
        const std::string host = Bytes(s.home / "host.db"), other = Bytes(elsewhere);
        const std::string lockBytes = fs::is_regular_file(fs::symlink_status(lock)) ? Bytes(lock) : "";
        const fs::path target = s.tmp.path() / "out.db";
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"import", s.sample.string(), "--tester-name", "B. Kurz"}, {"export", target.string(), "--create-test"}}) {
            SCOPED_TRACE(args[0]);
            const HostRun r = s.Run(args);
            EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
            EXPECT_NE(r.err.find("the import lock " + lock.string() + " "), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("nothing was changed"), std::string::npos) << r.err;
            EXPECT_EQ(Bytes(s.home / "host.db"), host);
            EXPECT_EQ(Bytes(elsewhere), other);
            EXPECT_FALSE(fs::exists(s.tmp.path() / "nowhere.db"));
            EXPECT_FALSE(fs::exists(target));
            if (!lockBytes.empty()) {
                EXPECT_EQ(Bytes(lock), lockBytes);
            }
        }
    }
}

// The lock's record is written over the one before it, never after cutting
// the file: a longer record of an earlier run is covered whole, so that the
// runs after it still find a record of their own there.
TEST(CliImportLock, ARecordOfAnEarlierRunIsWrittenOver) {
    Sampled s;
    std::ofstream(s.home / "import.lock", std::ios::binary) << "4194303\ndevice-list export\n";
    for (int run = 0; run < 2; ++run) {
        const HostRun r = s.Run({"import", s.sample.string(), "--tester-name", "A. Neumann"});
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    }
    EXPECT_EQ(Bytes(s.home / "import.lock").find("device-list export"), std::string::npos);
}

}  // namespace
