// "addin-host run" as a real click of the import and export entries, the
// outcomes of edge cases told by their counts and messages (what is left out,
// which file, which table, what holds the home), and write errors on the
// output streams.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HostRunner.h"
#include "SampledHome.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;
using testsupport::HostRun;
using testsupport::HasLine;
using testsupport::RunHost;


// The rows of one column of a tester file, in order; empty when unreadable.
std::vector<std::string> Column(const fs::path& file, const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) {
                const unsigned char* text = sqlite3_column_text(st, 0);
                rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

using Sampled = testsupport::SampledHome;
using testsupport::Sql;

// The import dialog answered by a script: the file typed in, Start, closed.
std::string ImportScript(const fs::path& file) {
    return "modal TDLG_Import: text fEdit_ImportFile \"" + file.string() +
           "\"; click fBitBtn_Start; click fBitBtn_Abort\nmodal TDLG_Import_Options: click fBtn_OK\n";
}

// The host fills its inventory list before the click: the export entry
// exports the home's devices as the export command does, and reports the
// same way.
TEST(CliRunClick, TheExportEntryExportsTheHomesDevicesLikeTheExportCommand) {
    Sampled s;
    const fs::path clicked = s.tmp.path() / "clicked.db", exported = s.tmp.path() / "exported.db";
    const HostRun run = s.Run({"--script", s.Script("file.txt", "file " + clicked.string() + "\n").string(), "run", "206"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    for (const std::string& line : {std::string("click: 206 Quavistar QX480 OXL…"), std::string("inventory list: 5 devices"),
                                    "export committed: " + clicked.string()})
        EXPECT_TRUE(HasLine(run.out, line)) << line << "\n" << run.out;

    const HostRun command = s.Run({"export", exported.string()});
    ASSERT_EQ(command.exitCode, 0) << command.out << command.err;
    for (const char* sql : {"SELECT Geraete_ID FROM Geraete ORDER BY 1", "SELECT Kunden_Name FROM Kunden ORDER BY 1",
                            "SELECT count(*) FROM Departments", "SELECT count(*) FROM Manufacturers"}) {
        SCOPED_TRACE(sql);
        EXPECT_FALSE(Column(clicked, sql).empty());
        EXPECT_EQ(Column(clicked, sql), Column(exported, sql));
    }
    EXPECT_EQ(Column(clicked, "SELECT count(*) FROM Geraete"), std::vector<std::string>{"5"});

    // A home without devices: the add-in's warning on the error stream, and
    // the run that wrote nothing exits 1.
    const fs::path empty = s.FreshHome("empty");
    const fs::path nothing = s.tmp.path() / "nothing.db";
    const HostRun none = s.Run({"--script", s.Script("none.txt", "file " + nothing.string() + "\n").string(), "run", "206"}, empty);
    EXPECT_EQ(none.exitCode, 1) << none.out << none.err;
    EXPECT_NE(none.err.find("[warning] Die Inventarliste enthält keine Arbeitsmittel"), std::string::npos) << none.err;
    EXPECT_NE(none.err.find("export failed: nothing was written"), std::string::npos) << none.err;
    EXPECT_EQ(none.out.find("[warning]"), std::string::npos) << none.out;
    EXPECT_FALSE(fs::exists(nothing));
}

// The import entry (by number and by name) reports as the import command:
// its log, red lines and their reasons on the error stream, the exit code of
// the outcome.
TEST(CliRunClick, TheImportEntryReportsLikeTheImportCommand) {
    Sampled s;
    const fs::path text = s.tmp.path() / "notes.txt";
    std::ofstream(text) << "these are notes, no tester file\n";
    struct Case {
        std::string command;
        fs::path file;
        bool freshHome;
        int exitCode;
        std::vector<std::string> outLines;
        std::vector<std::string> errLines;
    };
    const std::vector<Case> cases = {
        {"204", text, false, 1, {"import ended before writing: the host database is unchanged"},
         {"ERROR: file is not a database", "ERROR: Beim Zugriff auf die Datenbank ist ein Fehler aufgetreten:",
          "ERROR: '" + text.string() + "': file is not a database"}},
        {"Import", text, false, 1, {"named command: Import"}, {"ERROR: '" + text.string() + "': file is not a database"}},
        {"204", s.sample, true, 0, {"click: 204 Quavistar QX480 OXL…", "  customers (class 1): 3 (+3)", "import committed"}, {}},
        {"Import", s.sample, true, 0, {"named command: Import", "  test reports (class 25): 6 (+6)", "import committed"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + " " + c.file.filename().string());
        const fs::path home = c.freshHome ? s.FreshHome("fresh-" + c.command) : s.home;
        const std::string before = s.Run({"dump", "25"}, home).out;
        // The sample has a result without a tester's name: its prompt is answered.
        const std::string prompt =
            "modal TDLG_Import: text fEdit_TestPersonName \"A. Neumann\"; check fCB_Allchange on; click fBtn_OK\n";
        const HostRun r =
            s.Run({"--script", s.Script("import.txt", ImportScript(c.file) + prompt).string(), "run", c.command}, home);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        for (const std::string& line : c.outLines) EXPECT_TRUE(HasLine(r.out, line)) << line << "\n" << r.out;
        for (const std::string& line : c.errLines) EXPECT_TRUE(HasLine(r.err, line)) << line << "\n" << r.err;
        if (c.errLines.empty()) {
            EXPECT_EQ(r.err, "");
        }
        EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out;
        if (c.exitCode == 1) {
            EXPECT_EQ(s.Run({"dump", "25"}, home).out, before);
        }
    }
}

// Counts and messages: what was left out is counted as it was, a refusal
// says why and what holds the home, a failure names the file, the table and
// the cause, and a success line names the file written.
TEST(CliOutcomes, CountsAndMessagesSayWhatHappened) {
    Sampled s;
    const fs::path p = s.tmp.path();
    // Three results without a tester's name (the first named at its prompt,
    // the other two refused one by one).
    const fs::path unnamed = p / "unnamed.db";
    fs::copy_file(s.sample, unnamed);
    Sql(unnamed, "UPDATE Ergebnisse SET Ergebnisse_Pruefername = '' WHERE Ergebnisse_Index IN (1, 3, 5)");
    const fs::path noCustomers = p / "nocustomers.db";
    fs::copy_file(s.sample, noCustomers);
    Sql(noCustomers, "DROP TABLE Kunden");
    const fs::path text = p / "notes.txt";
    std::ofstream(text) << "notes\n";
    fs::copy_file(s.sample, p / "blank.db ");  // its trimmed name names no file
    fs::copy_file(s.sample, p / "twin.db ");
    fs::copy_file(s.sample, p / "twin.db");  // its trimmed name names another file
    fs::create_symlink(p / "nowhere" / "x.db", p / "dangling.db");
    fs::create_directories(p / "folder");

    struct Case {
        std::string name;
        std::function<std::vector<std::string>()> args;
        int exitCode;
        std::vector<std::string> outParts, errParts;
        std::function<void()> check = {};
        bool freshHome = false;  // on a home of its own (the sample home has the sample's results)
    };
    const std::vector<Case> cases = {
        {"name given at one prompt, refused at two",
         [&] {
             return std::vector<std::string>{
                 "--script",
                 s.Script("names.txt", ImportScript(unnamed) +
                                           "modal TDLG_Import: text fEdit_TestPersonName \"P. Ruf\"; click fBtn_OK\n"
                                           "modal TDLG_Import: click fBtn_Cancel\nmodal TDLG_Import: click fBtn_Cancel\n")
                     .string(),
                 "import", unnamed.string()};
         },
         3, {"import committed with warnings", "  test reports (class 25): 4 (+4)"},
         {"addin-host: 2 results without a tester's name left out"}, {}, true},
        {"empty tester name", [&] { return std::vector<std::string>{"import", s.sample.string(), "--tester-name", ""}; },
         1, {}, {"--tester-name needs a name"}},
        {"tester name of blanks",
         [&] { return std::vector<std::string>{"import", s.sample.string(), "--tester-name", "   "}; }, 1, {},
         {"--tester-name needs a name"}},
        {"file name ending in a blank",
         [&] { return std::vector<std::string>{"import", (p / "blank.db ").string()}; }, 1, {},
         {"ends in a blank", "the file " + (p / "blank.db").string() + " does not exist"}},
        {"file name ending in a blank beside a file without it",
         [&] { return std::vector<std::string>{"import", (p / "twin.db ").string()}; }, 1, {},
         {"it would import " + (p / "twin.db").string() + " instead"}},
        {"text file", [&] { return std::vector<std::string>{"import", text.string()}; }, 1, {},
         {"ERROR: '" + text.string() + "': file is not a database"}},
        {"tester file without its customers",
         [&] { return std::vector<std::string>{"import", noCustomers.string()}; }, 1, {},
         {"ERROR: Die Datenbank des Prüfgeräts ist nicht kompatibel: die Tabelle 'Kunden' fehlt.",
          "ERROR: '" + noCustomers.string() + "': Die Datenbank des Prüfgeräts ist nicht kompatibel"}},
        {"export to a dangling link",
         [&] { return std::vector<std::string>{"export", (p / "dangling.db").string()}; }, 1,
         {"a symbolic link to " + (p / "nowhere" / "x.db").string() + ", which does not exist"},
         {"steht eine Verknüpfung auf '" + (p / "nowhere" / "x.db").string() + "', die es nicht gibt"},
         [&] { EXPECT_TRUE(fs::is_symlink(p / "dangling.db")); }},
        {"script answering the file dialog with another file",
         [&] {
             return std::vector<std::string>{"--script", s.Script("other.txt", "file " + (p / "other.db").string() + "\n").string(),
                                             "export", (p / "named.db").string()};
         },
         0, {"export committed: " + (p / "other.db").string()}, {},
         [&] { EXPECT_FALSE(fs::exists(p / "named.db")); }},
        {"script choosing a name without .db",
         [&] {
             return std::vector<std::string>{"--script", s.Script("plain.txt", "file " + (p / "plain").string() + "\n").string(),
                                             "export", (p / "named.db").string()};
         },
         0,
         {"the add-in appended \".DB\" to the name chosen: the tester file is " + (p / "plain.DB").string(),
          "export committed: " + (p / "plain.DB").string()},
         {}},
        {"script with a byte-order mark",
         [&] {
             return std::vector<std::string>{"--script", s.Script("bom.txt", "\xEF\xBB\xBFmodal TINFO_DLG: close\n").string(),
                                             "run", "201"};
         },
         0, {"dialog: TINFO_DLG"}, {}},
        {"repeat count x0",
         [&] {
             return std::vector<std::string>{"--script", s.Script("x0.txt", "modal TINFO_DLG x0: close\n").string(), "run",
                                             "201"};
         },
         1, {}, {"'x0' is no repeat count in line 1"}},
        {"repeat count x-1",
         [&] {
             return std::vector<std::string>{"--script", s.Script("xm.txt", "message -> ok x-1\n").string(), "run", "201"};
         },
         1, {}, {"'x-1' is no repeat count in line 1"}},
        {"script of an empty name", [&] { return std::vector<std::string>{"--script", "", "run", "201"}; }, 1, {},
         {"the dialog script has an empty name"}},
        {"script that is a folder",
         [&] { return std::vector<std::string>{"--script", (p / "folder").string(), "run", "201"}; }, 1, {},
         {"cannot read the dialog script " + (p / "folder").string() + ": is not a regular file"}},
        {"dump of an empty class", [&] { return std::vector<std::string>{"dump", ""}; }, 1, {},
         {"dump needs a CLASS number, not \"\""}},
    };
    const std::string reports = s.Dump(25), devices = s.Dump(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HostRun r = s.Run(c.args(), c.freshHome ? s.FreshHome("fresh") : fs::path());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        for (const std::string& part : c.outParts) EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
        for (const std::string& part : c.errParts) EXPECT_NE(r.err.find(part), std::string::npos) << part << "\n" << r.err;
        if (c.exitCode == 1) {
            EXPECT_EQ(s.Dump(25), reports);
            EXPECT_EQ(s.Dump(10), devices);
        }
        if (c.check) c.check();
    }
}

// A script may come through a pipe (`--script <(...)`): it is read, not
// refused as a file that is not regular.
TEST(CliOutcomes, AScriptThroughAPipeIsRead) {
    Sampled s;
    const fs::path fifo = s.tmp.path() / "answers.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The writer's open waits until the host opens the pipe to read it, however
    // long the host takes to get there.
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return;
        const std::string text = "modal TINFO_DLG: close\n";
        EXPECT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
        ::close(fd);
    });
    const HostRun r = s.Run({"--script", fifo.string(), "run", "201"});
    // A host that never read the pipe leaves the writer waiting: a reader of
    // our own lets it go.
    const int release = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer.join();
    if (release >= 0) ::close(release);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("dialog: TINFO_DLG"), std::string::npos) << r.out;
}

// While an export with the device list holds the home, an import says so.
TEST(CliOutcomes, ARefusedImportNamesWhatHoldsTheHome) {
    Sampled s;
    const int lock = ::open((s.home / "import.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    const std::string holder = "4242\ndevice-list export\n";
    ASSERT_EQ(::pwrite(lock, holder.data(), holder.size(), 0), ssize_t(holder.size()));
    const HostRun refused = s.Run({"import", s.sample.string()});
    ::close(lock);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("an export with the device list is storing procedure assignments in this host "
                               "database (process 4242); this import did not start and changed nothing"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.out, "");
}

// A home whose folder cannot be written: every command says why it needs the
// folder writable, and nothing changes.
TEST(CliOutcomes, AHomeThatCannotBeWrittenIsRefusedWithTheReason) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the commands as another user";
    Sampled s;
    constexpr uid_t kNobody = 65534;
    fs::permissions(s.tmp.path(), fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
    for (const auto& entry : fs::recursive_directory_iterator(s.home))
        ASSERT_EQ(::chown(entry.path().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(s.home.c_str(), kNobody, kNobody), 0);
    fs::permissions(s.home, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // Every file beneath the home with its size and time of last change.
    const auto snapshot = [&] {
        std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> files;
        for (const auto& e : fs::recursive_directory_iterator(s.home))
            if (e.is_regular_file()) files[e.path().string()] = {e.file_size(), e.last_write_time()};
        return files;
    };
    const auto before = snapshot();
    for (const std::vector<std::string>& args : {std::vector<std::string>{"dump", "1"},
                                                 {"export", (s.tmp.path() / "out.db").string()},
                                                 {"menu"},
                                                 {"init"}}) {
        SCOPED_TRACE(args[0]);
        std::vector<std::string> all{"--home", s.home.string()};
        all.insert(all.end(), args.begin(), args.end());
        const HostRun r = RunHost(all, kNobody);
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_NE(r.err.find("the host home " + s.home.string() + " is a folder that cannot be written"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("host.db-wal"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(snapshot() == before);
    fs::permissions(s.home, fs::perms::owner_all, fs::perm_options::add);
}

// How often `part` stands in `text`.
size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// Settings the add-in cannot save: its error box once per run (not at each
// of the places that save them), a line that says they were not saved and
// why, and no exit 0: 3 when an import committed, 1 when nothing changed. A settings
// file replaced by a folder fails for root too; so does a value that an ini
// file cannot hold (the last file's path with a line break in it).
TEST(CliOutcomes, SettingsThatCannotBeSavedAreSaidOnceAndNeverExitZero) {
    const std::string box = "[Fehler] Die Einstellungen konnten nicht in der Datei";
    const auto iniOf = [](const fs::path& home) { return home / "UserData" / "Ini" / "QX_Quavistar480_RCD_OXL.ini"; };
    const auto folderForIni = [&](const fs::path& home) {
        fs::remove(iniOf(home));
        fs::create_directories(iniOf(home));
    };
    Sampled s;
    const fs::path lineBreak = s.tmp.path() / "tester\nneu.db";
    fs::copy_file(s.sample, lineBreak);
    const struct {
        const char* what;
        std::function<void(const fs::path&)> prepare;
        std::vector<std::string> args;
        int exitCode;
        std::vector<std::string> outParts;  // with the ini file's path for %
        std::string why;                    // the cause the line gives, with the ini file's path for %
    } cases[] = {
        {"options, the settings file a folder", folderForIni, {"run", "205"}, 1, {"settings: % not saved"},
         "% is not a regular file: it is a folder"},
        {"import, the settings file a folder", folderForIni,
         {"import", s.sample.string(), "--tester-name", "A"}, 1,
         {"import did not run: the host database is unchanged"}, "% is not a regular file: it is a folder"},
        {"export, the settings file a folder", folderForIni,
         {"export", (s.tmp.path() / "never.db").string()}, 1, {}, "% is not a regular file: it is a folder"},
        {"import that commits, a path an ini file cannot hold", nullptr,
         {"import", lineBreak.string(), "--tester-name", "A"}, 3, {"import committed"},
         "Der Wert von \"Last export file path\" in [SPECIFIC] enth\u00e4lt einen Zeilenumbruch; eine Ini-Datei kann "
         "ihn nicht speichern."},
        // The lock beside the settings file cannot be taken (for root too).
        {"import that commits, a folder under the settings' lock name",
         [&](const fs::path& home) {
             const fs::path lock = iniOf(home).string() + ".lock";
             fs::remove(lock);
             fs::create_directories(lock);
         },
         {"import", s.sample.string(), "--tester-name", "A"}, 3, {"import committed"},
         "the lock file %.lock is not a regular file: it is a folder"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path home = s.FreshHome("home-" + std::to_string(++n));
        ASSERT_EQ(s.Run({"run", "205"}, home).exitCode, 0);  // the settings file as a first run leaves it
        if (c.prepare) c.prepare(home);
        const std::string hostBefore = s.Run({"dump", "25"}, home).out;
        const HostRun r = s.Run(c.args, home);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        EXPECT_EQ(Occurrences(r.err, box), 1u) << r.err;
        std::string why = c.why;
        if (const size_t at = why.find('%'); at != std::string::npos) why.replace(at, 1, iniOf(home).string());
        EXPECT_TRUE(HasLine(r.err, "addin-host: the add-in's settings were not saved: " + iniOf(home).string() +
                                       " could not be written (" + why + ")"))
            << r.err;
        for (std::string part : c.outParts) {
            if (const size_t at = part.find('%'); at != std::string::npos) part.replace(at, 1, iniOf(home).string());
            EXPECT_TRUE(HasLine(r.out, part)) << part << "\n" << r.out;
        }
        EXPECT_EQ(r.out.find("QX_Quavistar480_RCD_OXL.ini unchanged"), std::string::npos) << r.out;
        if (c.exitCode == 1) {
            EXPECT_EQ(s.Run({"dump", "25"}, home).out, hostBefore);
            EXPECT_FALSE(fs::exists(s.tmp.path() / "never.db"));
            EXPECT_FALSE(fs::exists(s.tmp.path() / "never.db.DB"));
        }
    }
}

// A user who may not write the Ini folder nor the settings file in it (both
// another user's): an import and an export commit, and their settings, which
// they cannot save, are said once and make the exit code 3. Run as "nobody"
// where the tests run as root (for root no file is read-only).
TEST(CliOutcomes, SettingsAnotherUserOwnsMakeACommittedRunExitThree) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the commands as another user";
    constexpr uid_t kNobody = 65534;
    Sampled s;
    const fs::path ini = s.home / "UserData" / "Ini" / "QX_Quavistar480_RCD_OXL.ini";
    const fs::path out = s.tmp.path() / "out";
    fs::create_directories(out);
    fs::permissions(s.tmp.path(), fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
    for (const auto& entry : fs::recursive_directory_iterator(s.home))
        ASSERT_EQ(::chown(entry.path().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(s.home.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(out.c_str(), kNobody, kNobody), 0);
    // The settings as a first run leaves them (the options unchanged, so
    // that the options dialog has nothing to write), the folder and the file
    // root's and read-only for others.
    std::ofstream(ini, std::ios::binary | std::ios::trunc)
        << "[STANDARD]\nVersion=11.107.2405.17\nAddIn name=Quavistar_480_RCD_OXL\nShow first use dialog=0\n"
           "AddIn is active=1\n";
    ASSERT_EQ(::chown(ini.parent_path().c_str(), 0, 0), 0);
    ASSERT_EQ(::chown(ini.c_str(), 0, 0), 0);
    fs::permissions(ini.parent_path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    const std::string settingsBefore = testpaths::FileBytes(ini);
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* committed;
    } cases[] = {
        {"import", {"import", s.sample.string(), "--tester-name", "A"}, "import committed"},
        {"export", {"export", (out / "t.db").string()}, "export committed: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args{"--home", s.home.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const HostRun r = RunHost(args, kNobody);
        EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
        EXPECT_NE(r.out.find(c.committed), std::string::npos) << r.out;
        EXPECT_EQ(Occurrences(r.err, "[Fehler] Die Einstellungen konnten nicht in der Datei"), 1u) << r.err;
        EXPECT_TRUE(HasLine(r.err, "addin-host: the add-in's settings were not saved: " + ini.string() +
                                       " could not be written (no new file can be made in the folder " +
                                       ini.parent_path().string() + ": Permission denied)"))
            << r.err;
    }
    EXPECT_EQ(testpaths::FileBytes(ini), settingsBefore);
}

// Standard output that cannot be written: the command says so on the error
// stream and does not exit 0; 3 when what it did stands (it changed the
// home or wrote a file), else 1.
TEST(CliWriteErrors, AFullStandardOutputIsAFailure) {
    Sampled s;
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string errPart;
    };
    const std::vector<Case> cases = {
        {{"dump", "10"}, 1, "the output is incomplete"},
        {{"classes"}, 1, "the output is incomplete"},
        {{"menu"}, 1, "the output is incomplete"},
        {{"--help"}, 1, "the output is incomplete"},
        {{"export", (s.tmp.path() / "full.db").string()}, 3, "but what the command did stands"},
        {{"--home", (s.tmp.path() / "second").string(), "import", s.sample.string(), "--tester-name", "A"},
         3,
         "but what the command did stands"},
        // init's one line is its outcome: the error stream says it instead, once.
        {{"--home", (s.tmp.path() / "third").string(), "init"},
         3,
         "(No space left on device): the host home " + (s.tmp.path() / "third").string() + " was created\n"},
        {{"--home", (s.tmp.path() / "third").string(), "init"},
         1,
         "(No space left on device): the host home " + (s.tmp.path() / "third").string() +
             " was there already and is unchanged\n"},
    };
    testsupport::InitialisedHome(s.tmp.path() / "second");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> args = c.args;
        if (args[0] != "--home") args.insert(args.begin(), {"--home", s.home.string()});
        const HostRun r = RunHost(args, std::nullopt, "/dev/full");
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find("addin-host: writing to standard output failed (No space left on device)"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
    }
    EXPECT_TRUE(fs::exists(s.tmp.path() / "full.db"));
    // The same commands with a standard output that takes everything succeed.
    EXPECT_EQ(RunHost({"--home", s.home.string(), "dump", "10"}, std::nullopt, "/dev/null").exitCode, 0);
}

// A closed standard output (`addin-host import F >&-`): what the run prints
// goes nowhere, never into a file that the run opened under its number (the
// home's lock file, the tester file), and the run says that its output failed.
TEST(CliWriteErrors, AClosedStandardOutputTakesNoFileOfTheRun) {
    Sampled s;
    const fs::path second = s.FreshHome("second");
    const fs::path lock = second / "import.lock";
    struct Case {
        const char* what;
        std::vector<std::string> args;
    } cases[] = {
        {"import", {"--home", second.string(), "import", s.sample.string(), "--tester-name", "A"}},
        {"export", {"--home", s.home.string(), "export", (s.tmp.path() / "closed.db").string()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HostRun r = RunHost(c.args, std::nullopt, "");
        EXPECT_EQ(r.exitCode, 3) << r.err;
        EXPECT_NE(r.err.find("addin-host: writing to standard output failed (Bad file descriptor)"), std::string::npos)
            << r.err;
    }
    // The lock file holds its record and nothing of the report.
    const std::string record = testpaths::FileBytes(lock);
    EXPECT_EQ(record.find("dialog"), std::string::npos) << record;
    EXPECT_LE(record.size(), 64u) << record;
    const std::string reports = s.Run({"dump", "25"}, second).out;  // the second home imported the sample whole
    EXPECT_EQ(std::count(reports.begin(), reports.end(), '\n'), 6);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((s.tmp.path() / "closed.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::string verdict;
    sqlite3_exec(
        db, "pragma integrity_check",
        [](void* into, int, char** values, char**) {
            *static_cast<std::string*>(into) += values[0] ? values[0] : "";
            return 0;
        },
        &verdict, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(verdict, "ok");
}

// A reader that has gone away (`addin-host dump 10 | head -0`) is a write
// error like a full disk, not a death by SIGPIPE.
TEST(CliWriteErrors, AClosedPipeIsAFailureNotASignal) {
    Sampled s;
    const fs::path fifo = s.tmp.path() / "reader.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader opens the pipe (which lets the host's open go on) and closes
    // it at once, long before the host has loaded its add-in and written.
    std::thread reader([&] {
        const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        if (fd >= 0) ::close(fd);
    });
    const HostRun r = RunHost({"--home", s.home.string(), "dump", "10"}, std::nullopt, fifo.string());
    reader.join();
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("addin-host: writing to standard output failed (Broken pipe)"), std::string::npos) << r.err;
}

}  // namespace
