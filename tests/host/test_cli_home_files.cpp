// The home's own files through addin-host: a host database that is another
// program's file, a rollback journal beside it that cannot be played back,
// an import lock that is not the home's own file, and paths longer than
// SQLite opens a database under. Each is refused with a message that names
// it, and every file stays as it was. A journal that a killed write left is
// played back as SQLite does. No file of the home is written through a
// link: the add-in's log, written in place, is refused where a link or a
// pipe stands, and the working copies, replaced whole, replace such a name.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "HostRunner.h"
#include "SampledHome.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;
using testsupport::HostRun;
using testsupport::RunHost;

// The names in a folder.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// How many lines the output has (a dump's records).
size_t Lines(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

using Sampled = testsupport::SampledHome;
using testsupport::Sql;

// addin-host on the home, given up after a minute (exit 124), so that a
// command that waits for ever fails the test instead of holding it.
HostRun Bounded(const fs::path& home, const std::vector<std::string>& args) {
    std::vector<std::string> all{"60", testpaths::HostProgram().string(), "--home", home.string()};
    all.insert(all.end(), args.begin(), args.end());
    return testsupport::RunProgram("/usr/bin/timeout", all);
}

// What stands under a name, told without opening it (a pipe would hold the
// reader): a file's bytes, a link's target, else the kind and the inode.
std::string Entry(const fs::path& name) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0) return "nothing";
    if (S_ISREG(st.st_mode)) return "file " + testpaths::FileBytes(name);
    if (S_ISLNK(st.st_mode)) return "link to " + fs::read_symlink(name).string();
    return "kind " + std::to_string(st.st_mode & S_IFMT) + ", inode " + std::to_string(st.st_ino);
}

// The names in the home, each with what stands under it.
std::vector<std::string> HomeState(const fs::path& home) {
    std::vector<std::string> state;
    for (const std::string& name : Names(home)) state.push_back(name + ": " + Entry(home / name));
    return state;
}

// Every command that opens the host database, on a home made by `Sampled`.
std::vector<std::vector<std::string>> EveryCommand(const Sampled& s, const fs::path& target) {
    return {{"init"},
            {"dump", "10"},
            {"run", "201"},
            {"load"},
            {"menu"},
            {"import", s.sample.string(), "--tester-name", "A. Neumann"},
            {"export", target.string()}};
}

// Runs `sql` on the database file in a transaction that never ends, as a
// process killed in the middle of a write leaves it: the pages it changed
// are written into the file (a small cache spills them) and the journal
// beside it holds them as they were.
void KilledWrite(const fs::path& db, const std::string& sql) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3* raw = nullptr;
        if (sqlite3_open(db.c_str(), &raw) != SQLITE_OK) _exit(2);
        const std::string all = "PRAGMA cache_size=4; BEGIN; " + sql;
        _exit(sqlite3_exec(raw, all.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 3);  // no COMMIT
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_TRUE(fs::exists(db.string() + "-journal"));
}

// The hot journal of a killed write into another database (a table of 300
// rows, which the write rewrites), made in `folder`; with `firstPage` the
// write also makes a table, which changes the first page.
fs::path OtherJournal(const fs::path& folder, bool firstPage) {
    const fs::path other = folder / "other.db";
    fs::remove(other);
    fs::remove(other.string() + "-journal");
    Sql(other, "CREATE TABLE t(x); INSERT INTO t WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
               "WHERE i<300) SELECT randomblob(1000) FROM n");
    KilledWrite(other, std::string(firstPage ? "CREATE TABLE u(y); " : "") + "UPDATE t SET x = randomblob(1000)");
    return other.string() + "-journal";
}

// A query's one text value.
std::string Text(const fs::path& db, const std::string& sql) {
    sqlite3* raw = nullptr;
    std::string text = "(no database)";
    if (sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        text = "(no row)";
        if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            text = sqlite3_column_text(st, 0) ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "(null)";
        sqlite3_finalize(st);
    }
    sqlite3_close(raw);
    return text;
}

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

// A rollback journal beside the host database that SQLite cannot play back
// (damaged, or no file at all) makes every command, init too, refuse the
// home, naming the journal and what to do, with host.db and the journal
// left as they are.
TEST(CliHostDatabase, AJournalThatCannotBeRolledBackIsNamedAndKept) {
    Sampled s;
    const fs::path journal = s.home / "host.db-journal";
    const struct {
        const char* what;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"a damaged journal", [&] { std::ofstream(journal, std::ios::binary) << "not the header of a journal"; },
         "does not begin as SQLite's rollback journals do"},
        {"a folder", [&] { fs::create_directory(journal); }, "is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(journal);
        c.make();
        const std::vector<std::string> before = HomeState(s.home);
        for (const std::vector<std::string>& args :
             std::vector<std::vector<std::string>>{{"init"}, {"dump", "10"}, {"menu"}, {"run", "201"}}) {
            SCOPED_TRACE(args[0]);
            const HostRun r = Bounded(s.home, args);
            EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
            EXPECT_NE(r.err.find("the host database " + (s.home / "host.db").string() +
                                 " cannot be read: its rollback journal " + journal.string()),
                      std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("move the journal away and run the command again"), std::string::npos) << r.err;
            EXPECT_TRUE(HomeState(s.home) == before) << "the home changed";
        }
    }
    // Moved away, the home serves again.
    fs::remove_all(journal);
    EXPECT_EQ(Lines(s.Run({"dump", "10"}).out), 5u);
}

// A journal that is no file of its own (a pipe, a socket, a device, a link)
// is named with what it is by every command, init too, before SQLite opens
// it: no command waits on a pipe, and nothing under the name or behind a
// link is opened, replaced or made. The same holds for the log and its index.
TEST(CliHostDatabase, AJournalThatIsNoFileIsNamedByEveryCommandWithoutWaitingOnIt) {
    Sampled s;
    const fs::path journal = s.home / "host.db-journal", pipe = s.tmp.path() / "pipe", file = s.tmp.path() / "file";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    std::ofstream(file, std::ios::binary) << "a file of the user's";
    const auto socketAt = [](const fs::path& name) {
        ASSERT_TRUE(testpaths::MakeSocketFile(name)) << name << ": " << std::strerror(errno);
    };
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* kind;
    };
    const std::vector<Case> cases = {
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(journal.c_str(), 0644), 0); }, "is a pipe"},
        {"a socket", [&] { socketAt(journal); }, "is a socket"},
        {"a device", [&] { ASSERT_EQ(::mknod(journal.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0); }, "is a device"},
        {"a link to a device", [&] { fs::create_symlink("/dev/null", journal); }, "is a symbolic link to a device"},
        {"a link to a pipe", [&] { fs::create_symlink(pipe, journal); }, "is a symbolic link to a pipe"},
        {"a link to a folder", [&] { fs::create_symlink(s.tmp.path(), journal); }, "is a symbolic link to a folder"},
        {"a link to a file", [&] { fs::create_symlink(file, journal); }, "is a symbolic link to a file"},
        {"a link that leads nowhere", [&] { fs::create_symlink(s.tmp.path() / "nowhere", journal); },
         "is a symbolic link that leads nowhere"},
        {"a loop of links",
         [&] {
             fs::create_symlink(s.home / "loop", journal);
             fs::create_symlink(journal, s.home / "loop");
         },
         "is a loop of symbolic links"},
    };
    const fs::path target = s.tmp.path() / "out.db";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(journal);
        fs::remove(s.home / "loop");
        c.make();
        if (!fs::exists(fs::symlink_status(journal))) continue;  // no device made without the right to
        const std::vector<std::string> before = HomeState(s.home);
        const std::string aside = Entry(pipe) + Entry(file);
        // What an open could wait on (a pipe, a device) is tried with every
        // command; the rest with init and two commands that check the home.
        std::vector<std::vector<std::string>> commands = EveryCommand(s, target);
        if (c.what != std::string("a pipe") && c.what != std::string("a link to a pipe") &&
            c.what != std::string("a device"))
            commands.resize(3);
        for (const std::vector<std::string>& args : commands) {
            SCOPED_TRACE(args[0]);
            const HostRun r = Bounded(s.home, args);
            EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
            EXPECT_NE(r.err.find("its rollback journal " + journal.string() + " " + c.kind + ", not a journal file"),
                      std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find("move the journal away"), std::string::npos) << r.err;
            EXPECT_TRUE(HomeState(s.home) == before) << "the home changed";
            EXPECT_EQ(Entry(pipe) + Entry(file), aside);
            EXPECT_FALSE(fs::exists(s.tmp.path() / "nowhere"));
            EXPECT_FALSE(fs::exists(target));
        }
    }
    fs::remove(journal);
    // So are the write-ahead log and its index, which SQLite opens by name
    // too, and removes when it is done.
    for (const auto& [suffix, what] : {std::pair{"-wal", "write-ahead log"}, std::pair{"-shm", "log's index"}}) {
        SCOPED_TRACE(suffix);
        const fs::path companion = s.home / ("host.db" + std::string(suffix));
        ASSERT_EQ(::mkfifo(companion.c_str(), 0644), 0);
        const std::vector<std::string> before = HomeState(s.home);
        for (const std::vector<std::string>& args : EveryCommand(s, target)) {
            SCOPED_TRACE(args[0]);
            const HostRun r = Bounded(s.home, args);
            EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
            EXPECT_NE(r.err.find(std::string("its ") + what + " " + companion.string() + " is a pipe"),
                      std::string::npos)
                << r.err;
            EXPECT_TRUE(HomeState(s.home) == before) << "the home changed";
        }
        fs::remove(companion);
    }
    // Where init makes the host database, a journal there would be played
    // into it: init refuses it and makes nothing.
    for (const bool isPipe : {true, false}) {
        SCOPED_TRACE(isPipe ? "a new home, a pipe" : "a new home, a journal of another database");
        const fs::path fresh = s.tmp.path() / (isPipe ? "fresh-pipe" : "fresh-file");
        fs::create_directories(fresh);
        if (isPipe) ASSERT_EQ(::mkfifo((fresh / "host.db-journal").c_str(), 0644), 0);
        else fs::copy_file(OtherJournal(s.tmp.path(), true), fresh / "host.db-journal");
        const std::vector<std::string> before = HomeState(fresh);
        const HostRun r = Bounded(fresh, {"init"});
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_NE(r.err.find("there is no host database " + (fresh / "host.db").string() +
                             " yet, but its rollback journal " + (fresh / "host.db-journal").string()),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(HomeState(fresh) == before) << "the home changed";
    }
}

// A journal, write-ahead log or log's index with another name as well (a
// hard link to a file outside the home) would have SQLite write into that
// file: every command, init too, refuses it before SQLite opens host.db,
// names it and says that it has another name, and the file outside, the
// home and the export's target stay as they were.
TEST(CliHostDatabase, ACompanionWithAnotherNameIsRefusedByEveryCommand) {
    Sampled s;
    const fs::path outside = s.tmp.path() / "outside.bin", target = s.tmp.path() / "out.db";
    std::string bytes;
    for (int i = 0; i < 200; ++i) bytes += "a file of the user's, line " + std::to_string(i) + "\n";
    const struct {
        const char* suffix;
        const char* what;
    } cases[] = {{"-journal", "rollback journal"}, {"-wal", "write-ahead log"}, {"-shm", "log's index"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suffix);
        const fs::path companion = s.home / ("host.db" + std::string(c.suffix));
        ASSERT_FALSE(fs::exists(companion));
        std::ofstream(outside, std::ios::binary | std::ios::trunc) << bytes;
        fs::create_hard_link(outside, companion);
        const std::vector<std::string> before = HomeState(s.home);
        for (const std::vector<std::string>& args : EveryCommand(s, target)) {
            SCOPED_TRACE(args[0]);
            const HostRun r = Bounded(s.home, args);
            EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
            EXPECT_NE(r.err.find(std::string("its ") + c.what + " " + companion.string() +
                                 " is a file with another name as well (a hard link), which SQLite would write into"),
                      std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find("If no command is running on this home, move"), std::string::npos) << r.err;
            EXPECT_EQ(testpaths::FileBytes(outside), bytes);
            EXPECT_EQ(fs::hard_link_count(outside), 2u);
            EXPECT_TRUE(HomeState(s.home) == before) << "the home changed";
            EXPECT_FALSE(fs::exists(target));
        }
        fs::remove(companion);
        EXPECT_EQ(Lines(s.Run({"dump", "10"}).out), 5u);
    }
}

// The journal of a write that a killed process left (its changed pages
// already in host.db) is played back by the next command, as SQLite does:
// the database holds what it held before that write.
TEST(CliHostDatabase, AJournalOfAKilledWriteIsRolledBack) {
    Sampled s;
    const fs::path db = s.home / "host.db";
    Sql(db, "PRAGMA journal_mode=DELETE; INSERT INTO host_info VALUES('probe', 'before')");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A small cache: the changed pages go into host.db before the end.
        sqlite3* raw = nullptr;
        if (sqlite3_open(db.c_str(), &raw) != SQLITE_OK) _exit(2);
        const int rc = sqlite3_exec(raw,
                                    "PRAGMA cache_size=4; BEGIN; UPDATE host_info SET value='after-the-killed-write' "
                                    "WHERE key='probe'; CREATE TABLE filler(x); INSERT INTO filler "
                                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<200) "
                                    "SELECT randomblob(4000) FROM n",
                                    nullptr, nullptr, nullptr);
        _exit(rc == SQLITE_OK ? 0 : 3);  // ends without COMMIT, as a killed process does
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_TRUE(fs::exists(s.home / "host.db-journal"));
    ASSERT_NE(testpaths::FileBytes(db).find("after-the-killed-write"), std::string::npos)
        << "the write did not reach host.db";

    // A journal that the user cannot write: SQLite cannot play it back, and
    // it is named, with host.db and the journal left as they are.
    if (::geteuid() == 0) {
        constexpr uid_t kNobody = 65534;
        fs::permissions(s.tmp.path(), fs::perms::others_exec, fs::perm_options::add);
        for (const auto& entry : fs::recursive_directory_iterator(s.home)) {
            if (entry.path().filename() != "host.db-journal") {
                ASSERT_EQ(::chown(entry.path().c_str(), kNobody, kNobody), 0);
            }
        }
        ASSERT_EQ(::chown(s.home.c_str(), kNobody, kNobody), 0);
        const std::string dbBefore = testpaths::FileBytes(db);
        const std::string journalBefore = testpaths::FileBytes(s.home / "host.db-journal");
        const HostRun refused = testsupport::RunHost({"--home", s.home.string(), "dump", "10"}, kNobody);
        EXPECT_EQ(refused.exitCode, 1) << refused.out << refused.err;
        EXPECT_NE(refused.err.find("its rollback journal " + (s.home / "host.db-journal").string() +
                                   " holds a write transaction that did not end, and SQLite failed to roll the "
                                   "database back with it"),
                  std::string::npos)
            << refused.err;
        EXPECT_NE(refused.err.find("make them writable"), std::string::npos) << refused.err;
        EXPECT_EQ(testpaths::FileBytes(db), dbBefore);
        EXPECT_EQ(testpaths::FileBytes(s.home / "host.db-journal"), journalBefore);
    }

    const HostRun dump = s.Run({"dump", "10"});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_EQ(Lines(dump.out), 5u);
    EXPECT_FALSE(fs::exists(s.home / "host.db-journal"));
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw,
                                 "SELECT (SELECT value FROM host_info WHERE key='probe'), "
                                 "(SELECT count(*) FROM sqlite_master WHERE name='filler')",
                                 -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))), "before");
    EXPECT_EQ(sqlite3_column_int(st, 1), 0);
    sqlite3_finalize(st);
    sqlite3_close(raw);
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
        const std::string host = testpaths::FileBytes(s.home / "host.db"), other = testpaths::FileBytes(elsewhere);
        const std::string lockBytes = fs::is_regular_file(fs::symlink_status(lock)) ? testpaths::FileBytes(lock) : "";
        const fs::path target = s.tmp.path() / "out.db";
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"import", s.sample.string(), "--tester-name", "B. Kurz"}, {"export", target.string(), "--create-test"}}) {
            SCOPED_TRACE(args[0]);
            const HostRun r = s.Run(args);
            EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
            EXPECT_NE(r.err.find("the import lock " + lock.string() + " "), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("nothing was changed"), std::string::npos) << r.err;
            EXPECT_EQ(testpaths::FileBytes(s.home / "host.db"), host);
            EXPECT_EQ(testpaths::FileBytes(elsewhere), other);
            EXPECT_FALSE(fs::exists(s.tmp.path() / "nowhere.db"));
            EXPECT_FALSE(fs::exists(target));
            if (!lockBytes.empty()) {
                EXPECT_EQ(testpaths::FileBytes(lock), lockBytes);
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
    EXPECT_EQ(testpaths::FileBytes(s.home / "import.lock").find("device-list export"), std::string::npos);
}

// A path of `length` bytes under `base`: folders of 200 letters, then a last
// name of `letter`s that fills it up to the length.
fs::path LongPath(const fs::path& base, size_t length, char letter) {
    fs::path p = base;
    while (length - p.string().size() > 201) p /= std::string(200, 'a');
    return p / std::string(length - p.string().size() - 1, letter);
}

// Paths under which SQLite opens no database file (it makes them absolute,
// follows links, and keeps room for the journal's name within 512 bytes):
// a home, or an export's tester file or work file, that would lead there is
// refused before anything is made, the limit and the path named.
TEST(CliLongPaths, AHomeOrExportTargetTooLongForSqliteIsRefusedBeforeAnythingIsMade) {
    Sampled s;
    const fs::path base = s.tmp.path() / "long";
    // A home too long for its host database: init makes nothing.
    const fs::path tooLong = LongPath(base, 530, 'h');
    fs::create_directories(tooLong.parent_path());
    HostRun r = s.Run({"init"}, tooLong);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("the host database would be " + (tooLong / "host.db").string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("longer than the 504 bytes"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(tooLong));

    // The same under a short link to a long folder.
    const fs::path longFolder = LongPath(base, 500, 'k');
    fs::create_directories(longFolder);
    fs::create_symlink(longFolder, s.tmp.path() / "short");
    r = s.Run({"init"}, s.tmp.path() / "short" / "home");
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("the host database would be " + (longFolder / "home" / "host.db").string()),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_empty(longFolder));

    // A home whose host database fits but not the import's working copy
    // (one that an earlier build made, moved there): what only reads the
    // host database serves; the rest is refused, the home as it was.
    const fs::path moved = LongPath(base, 480, 'm');
    fs::create_directories(moved.parent_path());
    fs::rename(s.home, moved);
    const std::string host = testpaths::FileBytes(moved / "host.db");
    EXPECT_EQ(Lines(s.Run({"dump", "10"}, moved).out), 5u);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"import", s.sample.string(), "--tester-name", "A. Neumann"}, {"init"}, {"menu"}}) {
        SCOPED_TRACE(args[0]);
        r = s.Run(args, moved);
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_NE(r.err.find("the import's working copy in the home would be " +
                             (moved / "UserData/Temp/QX_Quavistar480_RCD_OXL_DB.DB").string()),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("longer than the 504 bytes"), std::string::npos) << r.err;
        EXPECT_EQ(testpaths::FileBytes(moved / "host.db"), host);
    }
    fs::rename(moved, s.home);

    // Export targets: the tester file itself, and a short name in a folder
    // too long for the work file beside it.
    const fs::path folder = LongPath(base, 490, 'f');
    fs::create_directories(folder);
    struct Target {
        fs::path file;
        std::string named;
    };
    const fs::path longTarget = LongPath(base, 505, 't');
    fs::create_directories(longTarget.parent_path());
    for (const Target& t : {Target{longTarget, "the tester file would be " + longTarget.string() + ".DB"},
                            Target{folder / "t.db", "the export's work file beside it would be " +
                                                        (folder / ".qxexport-XXXXXX").string()}}) {
        SCOPED_TRACE(t.named);
        const std::vector<std::string> before = Names(t.file.parent_path());
        r = s.Run({"export", t.file.string()});
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_NE(r.err.find(t.named), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("longer than the 504 bytes"), std::string::npos) << r.err;
        EXPECT_EQ(Names(t.file.parent_path()), before);
    }
    // One that fits is written.
    r = s.Run({"export", LongPath(base, 480, 'e').string() + ".db"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

// A rollback journal that does not belong to the home: the hot journal of
// another database, put beside host.db (in write-ahead-log mode, as every
// home's is), is refused by every command, init too, with host.db and the
// journal byte for byte as they were; SQLite would play it into host.db,
// and where it holds the other database's first page host.db would be that
// database's from then on.
TEST(CliHostDatabase, AJournalOfAnotherDatabaseIsRefusedAndBothFilesKept) {
    Sampled s;
    const fs::path db = s.home / "host.db", journal = s.home / "host.db-journal", target = s.tmp.path() / "out.db";
    ASSERT_EQ(Text(db, "PRAGMA journal_mode"), "wal");
    const struct {
        bool firstPage;
        const char* reason;
    } cases[] = {
        {true, "holds the first page of another database (one without an application id, where this home's host "
               "database has its mark)"},
        {false, "holds no first page, while host.db is in write-ahead-log mode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstPage ? "with its first page" : "without its first page");
        fs::copy_file(OtherJournal(s.tmp.path(), c.firstPage), journal, fs::copy_options::overwrite_existing);
        const std::vector<std::string> before = HomeState(s.home);
        for (const std::vector<std::string>& args : EveryCommand(s, target)) {
            SCOPED_TRACE(args[0]);
            const HostRun r = Bounded(s.home, args);
            EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
            EXPECT_NE(r.err.find("its rollback journal " + journal.string() + " " + c.reason), std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find("host.db and the journal were left as they are"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("move the journal away and run the command again"), std::string::npos) << r.err;
            EXPECT_TRUE(HomeState(s.home) == before) << "the home changed";
            EXPECT_FALSE(fs::exists(target));
        }
    }
    fs::remove(journal);
    EXPECT_EQ(Lines(Bounded(s.home, {"dump", "10"}).out), 5u);
}

// The home's own journal cut short: a killed write that made a table, filled
// it and emptied five of the host's tables, its pages already in host.db
// (in rollback-journal mode), and its journal then cut to 5,000 bytes.
// SQLite would play back what is left and leave a damaged host.db without
// the journal; tried on copies first, the playback is refused instead, by
// every command, with host.db and the journal byte for byte as they were
// and nothing left beside them.
TEST(CliHostDatabase, AJournalWhosePlaybackWouldDamageHostDbIsRefusedAndBothFilesKept) {
    Sampled s;
    const fs::path db = s.home / "host.db", journal = s.home / "host.db-journal", target = s.tmp.path() / "out.db";
    Sql(db, "PRAGMA journal_mode=DELETE");
    const std::string emptying =
        Text(db, "SELECT group_concat('DELETE FROM \"' || name || '\"', '; ') FROM (SELECT name FROM sqlite_master "
                 "WHERE type = 'table' AND name <> 'host_info' ORDER BY name LIMIT 5)");
    KilledWrite(db, "CREATE TABLE filler(x); INSERT INTO filler WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
                    "i+1 FROM n WHERE i<200) SELECT randomblob(4000) FROM n; " + emptying);
    fs::resize_file(journal, 5000);
    const std::vector<std::string> before = HomeState(s.home);
    for (const std::vector<std::string>& args : EveryCommand(s, target)) {
        SCOPED_TRACE(args[0]);
        const HostRun r = Bounded(s.home, args);
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_NE(r.err.find("its rollback journal " + journal.string() +
                             " holds a write transaction that did not end, and rolling host.db back with it does "
                             "not give a sound host database: tried on a copy, "),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("pages that its headers count: it was cut short"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("host.db and the journal were left as they are"), std::string::npos) << r.err;
        EXPECT_TRUE(HomeState(s.home) == before) << "the home changed";
        EXPECT_FALSE(fs::exists(target));
    }
}

// The journal of this home's switch into write-ahead-log mode, left by a
// killed command after the first page reached host.db, holds the first
// page with the host's mark: it is played back, and the database holds what
// it held before the write (here a killed write of host records whose
// host.db already has the header of that mode).
TEST(CliHostDatabase, AJournalOfTheHomeBesideHostDbInWriteAheadLogModeIsRolledBack) {
    Sampled s;
    const fs::path db = s.home / "host.db";
    Sql(db, "PRAGMA journal_mode=DELETE; INSERT INTO host_info VALUES('probe', 'before')");
    KilledWrite(db, "UPDATE host_info SET value='after-the-killed-write' WHERE key='probe'; CREATE TABLE filler(x)");
    {
        std::fstream header(db, std::ios::in | std::ios::out | std::ios::binary);
        header.seekp(18);
        header.put(2).put(2);
    }
    const HostRun dump = Bounded(s.home, {"dump", "10"});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_EQ(Lines(dump.out), 5u);
    EXPECT_FALSE(fs::exists(s.home / "host.db-journal"));
    EXPECT_EQ(Text(db, "SELECT value FROM host_info WHERE key='probe'"), "before");
    EXPECT_EQ(Text(db, "SELECT count(*) FROM sqlite_master WHERE name='filler'"), "0");
    EXPECT_EQ(Text(db, "PRAGMA journal_mode"), "wal");
    for (const std::string& name : Names(s.home)) EXPECT_EQ(name.find(".replay-"), std::string::npos) << name;
}

}  // namespace

namespace {

// The hidden copies on which a command tries a playback, left by one that
// was killed while it tried, are removed by the next command; those of a
// command that is still running are its own and stay.
TEST(CliHostDatabase, TheCopiesOfAKilledPlaybackTrialAreRemovedByTheNextCommand) {
    Sampled s;
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string left = ".host.db.replay-" + std::to_string(gone), running = ".host.db.replay-" +
                                                                                   std::to_string(::getpid());
    for (const std::string& name : {left, left + "-journal", running, running + "-journal"})
        std::ofstream(s.home / name, std::ios::binary) << "a copy";
    const HostRun dump = Bounded(s.home, {"dump", "10"});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_FALSE(fs::exists(s.home / left));
    EXPECT_FALSE(fs::exists(s.home / (left + "-journal")));
    EXPECT_TRUE(fs::exists(s.home / running));
    EXPECT_TRUE(fs::exists(s.home / (running + "-journal")));
}

// A file outside the home that a link in the home leads to.
struct Outside {
    fs::path file;
    std::string bytes;
    explicit Outside(const fs::path& at) : file(at) {
        for (int i = 0; i < 100; ++i) bytes += "the user's own notes, line " + std::to_string(i) + "\n";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }
};

// What stands in place of a file of the home, made by `make` at `name`.
struct LinkCase {
    const char* what;
    std::function<void(const fs::path& name, const fs::path& outside)> make;
};

const std::vector<LinkCase>& LinkCases() {
    static const std::vector<LinkCase> cases = {
        {"a symbolic link to a file outside the home",
         [](const fs::path& name, const fs::path& outside) { fs::create_symlink(outside, name); }},
        {"a hard link to a file outside the home",
         [](const fs::path& name, const fs::path& outside) { fs::create_hard_link(outside, name); }},
        {"a symbolic link to a name outside the home where nothing is",
         [](const fs::path& name, const fs::path& outside) { fs::create_symlink(outside.string() + ".new", name); }},
    };
    return cases;
}

// The log in place of which a symbolic link, a hard link, a link that
// leads nowhere or a pipe stands: an import does its work and exits 3, a
// command that changes nothing else (menu) exits 1; each says on standard
// error that the log was not written and why, and leaves it as it is.
TEST(CliAddInLog, ALogThatIsALinkOrAPipeIsNamedLeftAsItIsAndTheExitCodeSaysSo) {
    Sampled s;
    Outside outside(s.tmp.path() / "notes.txt");
    std::vector<LinkCase> cases = LinkCases();
    cases.push_back({"a pipe", [](const fs::path& name, const fs::path&) { ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0); }});
    const char* const reasons[] = {"is not a regular file: it is a symbolic link",
                                   "is a file with another name as well (a hard link)",
                                   "is not a regular file: it is a symbolic link", "is not a regular file: it is a FIFO"};
    int n = 0;
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path home = s.FreshHome("home" + std::to_string(n));
        const fs::path log = home / "UserData/Log/QX_Quavistar480_RCD_OXL.log";
        fs::create_directories(log.parent_path());
        fs::remove(log);
        c.make(log, outside.file);
        const std::string entry = Entry(log);
        const struct {
            std::vector<std::string> args;
            int exitCode;
        } runs[] = {{{"import", s.sample.string(), "--tester-name", "A. Neumann"}, 3}, {{"menu"}, 1}};
        for (const auto& run : runs) {
            SCOPED_TRACE(run.args[0]);
            const HostRun r = Bounded(home, run.args);
            EXPECT_EQ(r.exitCode, run.exitCode) << r.out << r.err;
            EXPECT_NE(r.err.find("addin-host: the add-in's log was not written (Cannot create file \"" + log.string() +
                                 "\": it " + reasons[n]),
                      std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find("; it was left as it is"), std::string::npos) << r.err;
            EXPECT_EQ(Entry(log), entry);
            EXPECT_EQ(testpaths::FileBytes(outside.file), outside.bytes);
            EXPECT_FALSE(fs::exists(outside.file.string() + ".new"));
        }
        // The import's work stands: the sample's five devices.
        const HostRun dump = s.Run({"dump", "10"}, home);
        EXPECT_EQ(Lines(dump.out), 5u) << dump.out << dump.err;
        ++n;
    }
}

// The import's working copy and the export's copy of the fixed procedures
// are made anew: a symbolic or hard link in their place is replaced by the
// new file, and the file it led to stays as it was. The passing name that an
// earlier build copied the procedures under is no longer written at all.
TEST(CliWorkingCopies, ALinkInPlaceOfAWorkingCopyIsReplacedAndWhatItLeadsToKept) {
    Sampled s;
    Outside outside(s.tmp.path() / "notes.txt");
    const fs::path temp = s.home / "UserData/Temp";
    const fs::path target = s.tmp.path() / "out.db";
    const std::vector<std::string> import{"import", s.sample.string(), "--tester-name", "A. Neumann"},
        exportTo{"export", target.string()};
    const struct {
        const char* what;
        fs::path name;
        std::vector<std::string> args;
        bool replaced;  // else left as it is
    } files[] = {
        {"the import's working copy", temp / "QX_Quavistar480_RCD_OXL_DB.DB", import, true},
        {"its write-ahead log", temp / "QX_Quavistar480_RCD_OXL_DB.DB-wal", import, true},
        {"its rollback journal", temp / "QX_Quavistar480_RCD_OXL_DB.DB-journal", import, true},
        {"the copy of the fixed procedures", temp / "Pruefablauf_fest.DB", exportTo, true},
        {"the passing name of an earlier build's copy", temp / "Pruefablauf_fest.DB.part", exportTo, false},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        for (const LinkCase& c : LinkCases()) {
            SCOPED_TRACE(c.what);
            fs::remove(f.name);
            fs::remove(temp / "Pruefablauf_fest.DB");  // copied anew by the export
            fs::remove(target);
            c.make(f.name, outside.file);
            const std::string entry = Entry(f.name);
            const HostRun r = Bounded(s.home, f.args);
            EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
            EXPECT_EQ(testpaths::FileBytes(outside.file), outside.bytes);
            EXPECT_FALSE(fs::exists(outside.file.string() + ".new"));
            if (!f.replaced) {
                EXPECT_EQ(Entry(f.name), entry);
                continue;
            }
            // Whatever stands there now is the run's own file, or nothing.
            EXPECT_EQ(fs::hard_link_count(outside.file), 1u);
            const fs::file_status now = fs::symlink_status(f.name);
            EXPECT_TRUE(!fs::exists(now) || (fs::is_regular_file(now) && fs::hard_link_count(f.name) == 1u))
                << Entry(f.name);
        }
    }
}

}  // namespace
