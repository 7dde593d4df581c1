// What addin-host export reports, tried as a careless user and as an
// attacker would: racing runs for one new file, pipes, folders and links
// where SQLite keeps its companion files, left-overs of killed runs, the
// host's own files and their companions as targets, a file whose column
// shadows the rowid, devices left out, long names and the ".DB" rule, the
// write-ahead log of a tester file, signals during the run, names that are
// not UTF-8. Every exit 0 must mean that the target holds this run's rows;
// every exit 1 that nothing changed, the host database included.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FolderWatch.h"
#include "HostRunner.h"
#include "SampledHome.h"
#include "HostSchema.h"
#include "HostStore.h"
#include "TesterFileBuilder.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;
using testsupport::HostRun;
using testsupport::RunHost;
using testsupport::TesterFileBuilder;

constexpr const char* kWorkPrefix = ".qxexport-";

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The inventory numbers of a tester file's devices; empty when the file
// cannot be read as one.
std::set<std::string> DeviceIdents(const fs::path& file) {
    std::set<std::string> idents;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT Geraete_ID FROM Geraete", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) idents.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return idents;
}

using testsupport::Sql;

std::vector<std::string> WorkFilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(kWorkPrefix, 0) == 0) names.push_back(e.path().filename().string());
    return names;
}

// The journal mode of a database file, as a connection that opens it finds
// it ("" when it cannot be read).
std::string JournalMode(const fs::path& file) {
    sqlite3* db = nullptr;
    std::string mode;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            mode = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return mode;
}

std::set<std::string> NamesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// The process id of the addin-host that runs with this argument.
pid_t HostWithArgument(const std::string& argument) {
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(e.path() / "cmdline", std::ios::binary);
        std::vector<std::string> args;
        for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
        if (!args.empty() && args[0] == testpaths::HostProgram().string() &&
            std::find(args.begin(), args.end(), argument) != args.end())
            return static_cast<pid_t>(std::stoi(name));
    }
    return 0;
}

// Reads the folder's creation events from the inotify descriptor until a
// name appears that starts with the work files' prefix and ends in `suffix`
// (a work file itself when it is empty); false when none came within a
// minute (the run failed before it made one).
bool WaitForWorkName(int watch, const std::string& suffix) {
    return testsupport::WaitForCreatedName(watch, [&](const std::string& name) {
        if (name.rfind(kWorkPrefix, 0) != 0) return false;
        const bool workFile = name.size() == std::strlen(kWorkPrefix) + 6;
        return suffix.empty() ? workFile
                              : name.size() > suffix.size() &&
                                    name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    });
}

class CliExportOutcome : public ::testing::Test {
protected:
    // A home that imported devices <prefix>-1 .. <prefix>-n of one customer;
    // a serial number given for a device replaces its short one.
    fs::path MakeHome(const std::string& name, const std::string& prefix, int n,
                      const std::map<int, std::string>& serials = {}) {
        const fs::path in = dir_.path() / (name + "-in.db");
        {
            TesterFileBuilder b(in);
            b.Insert("Kunden", {{"Kunden_Index", int64_t{1}}, {"Kunden_Nummer", std::string("K-1")},
                                {"Kunden_Name", std::string("Kunde " + prefix)}});
            for (int i = 1; i <= n; ++i) {
                const auto serial = serials.find(i);
                b.Insert("Geraete", {{"Geraete_Index", int64_t{i}},
                                     {"Geraete_ID", prefix + "-" + std::to_string(i)},
                                     {"Geraete_Kunden_Index", int64_t{1}},
                                     {"Geraete_SN", serial == serials.end() ? "S-" + std::to_string(i) : serial->second}});
                b.Insert("Ergebnisse", {{"Ergebnisse_Index", int64_t{i}},
                                        {"Ergebnisse_Geraete_Index", int64_t{i}},
                                        {"Ergebnisse_Datum", std::string("2026-03-02 09:00:00")},
                                        {"Ergebnisse_Pruefablauf", int64_t{0}},
                                        {"Ergebnisse_Pruefablauf_Ok", int64_t{0}},
                                        {"Ergebnisse_Pruefername", std::string("M. Berger")},
                                        {"Ergebnisse_Pruefung", int64_t{1}}});
            }
        }
        const fs::path home = dir_.path() / name;
        testsupport::InitialisedHome(home);
        const HostRun r = RunHost({"--home", home.string(), "import", in.string()});
        EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 3) << r.out << r.err;
        return home;
    }
    std::set<std::string> Idents(const std::string& prefix, int n) {
        std::set<std::string> idents;
        for (int i = 1; i <= n; ++i) idents.insert(prefix + "-" + std::to_string(i));
        return idents;
    }
    // addin-host export, given up after `seconds` (exit 124) so that a run
    // that waits for ever fails the test instead of hanging it.
    HostRun Export(const fs::path& home, const fs::path& file, std::vector<std::string> after = {},
                   std::vector<std::string> before = {}, int seconds = 60) {
        std::vector<std::string> args{std::to_string(seconds), testpaths::HostProgram().string(), "--home",
                                      home.string()};
        args.insert(args.end(), before.begin(), before.end());
        args.insert(args.end(), {"export", file.string()});
        args.insert(args.end(), after.begin(), after.end());
        return testsupport::RunProgram("/usr/bin/timeout", args);
    }
    // addin-host export held before its rename: the test holds the lock of
    // the target's folder, which the last step of every export waits for,
    // until the run's work file is committed (larger than `larger` bytes,
    // nothing beside it); then `act` gets the run's process id (0 when the
    // run ended before, or was not found) and does what the case wants.
    HostRun WhileHeld(const fs::path& home, const fs::path& target, const std::vector<std::string>& after,
                      const fs::path& folder, std::uintmax_t larger, const std::function<void(pid_t)>& act) {
        const int lock = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_GE(lock, 0);
        EXPECT_EQ(::flock(lock, LOCK_EX), 0);
        HostRun r;
        std::atomic<bool> ended{false};
        std::thread run([&] {
            r = Export(home, target, after);
            ended = true;
        });
        bool seen = false;
        for (int wait = 0; wait < 6000 && !seen && !ended; ++wait) {
            const std::vector<std::string> work = WorkFilesIn(folder);
            std::error_code ec;
            seen = work.size() == 1 && fs::file_size(folder / work[0], ec) > larger && !ec;
            if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(seen) << "no committed work file appeared";
        act(seen ? HostWithArgument(target.string()) : 0);
        run.join();
        ::close(lock);
        return r;
    }
    // addin-host export with the hook that raises `signal` right after the
    // rename onto `placed` (the name the run renames its file to), or that
    // makes that rename fail with the signal.
    HostRun ExportRaisingAtTheRename(const fs::path& home, const fs::path& target, std::vector<std::string> after,
                                     const fs::path& placed, int signal, bool renameFails) {
        std::string asan = "verify_asan_link_order=0";  // the hook is loaded before the sanitizer's runtime
        if (const char* given = std::getenv("ASAN_OPTIONS"); given && *given) asan = std::string(given) + ":" + asan;
        std::vector<std::string> args{"LD_PRELOAD=" RAISE_AFTER_RENAME_LIBRARY,
                                      "QX_TEST_RAISE_AFTER_RENAME_TO=" + placed.string(),
                                      "QX_TEST_RAISE_SIGNAL=" + std::to_string(signal),
                                      "ASAN_OPTIONS=" + asan,
                                      "/usr/bin/timeout",
                                      "60",
                                      testpaths::HostProgram().string(),
                                      "--home",
                                      home.string(),
                                      "export",
                                      target.string()};
        if (renameFails) args.insert(args.begin(), "QX_TEST_RENAME_FAILS=1");
        args.insert(args.end(), after.begin(), after.end());
        return testsupport::RunProgram("/usr/bin/env", args);
    }
    fs::path Script(const std::string& name, const std::string& text) {
        const fs::path file = dir_.path() / name;
        std::ofstream(file) << text;
        return file;
    }

    testpaths::TempDir dir_;
};

// Two homes with different devices export into one new file at the same
// moment, many times over. With the replace question answered Yes, each run
// that says "committed" wrote the target; the target holds the rows of a
// run that said so, never the empty template. With it answered No, only one
// run can win: the other one fails and leaves the winner's file as it is.
TEST_F(CliExportOutcome, RacingExportsToOneNewFile) {
    const fs::path homeA = MakeHome("a", "A", 3), homeB = MakeHome("b", "B", 4);
    const std::set<std::string> rowsOf[2] = {Idents("A", 3), Idents("B", 4)};
    const struct {
        const char* what;
        bool replace;
    } variants[] = {{"replace answered Yes", true}, {"replace answered No", false}};
    for (const auto& v : variants) {
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(std::string(v.what) + ", round " + std::to_string(round));
            const fs::path folder = dir_.path() / ("race-" + std::to_string(v.replace) + "-" + std::to_string(round));
            fs::create_directories(folder);
            const fs::path target = folder / "shared.db";
            std::vector<std::string> before;
            if (!v.replace)
                before = {"--script", Script("no.txt", "file " + target.string() + "\nmessage warning \"" +
                                                           target.string() + "\" -> no\nfile cancel\n")
                                          .string()};
            HostRun runs[2];
            std::thread other([&] { runs[1] = Export(homeB, target, {}, before); });
            runs[0] = Export(homeA, target, {}, before);
            other.join();

            const std::set<std::string> held = DeviceIdents(target);
            int committed = 0;
            for (int i = 0; i < 2; ++i) {
                ASSERT_TRUE(runs[i].exitCode == 0 || runs[i].exitCode == 1) << runs[i].out << runs[i].err;
                EXPECT_EQ(runs[i].exitCode == 0, runs[i].out.find("export committed: " + target.string() + "\n") != std::string::npos)
                    << runs[i].out;
                if (runs[i].exitCode == 0) ++committed;
                // A run that failed left the target to the other one (or absent).
                if (runs[i].exitCode == 1 && fs::exists(target)) {
                    EXPECT_EQ(held, rowsOf[1 - i]) << runs[i].out;
                }
            }
            if (fs::exists(target)) {
                EXPECT_TRUE(held == rowsOf[0] || held == rowsOf[1]) << "the target holds no run's rows";
                const int holder = held == rowsOf[0] ? 0 : 1;
                EXPECT_EQ(runs[holder].exitCode, 0) << "the run whose rows are in the target failed";
            } else {
                EXPECT_EQ(committed, 0);
            }
            if (!v.replace) {
                EXPECT_LE(committed, 1);
            }
            EXPECT_GE(committed, 1) << runs[0].out << runs[0].err << runs[1].out << runs[1].err;
            EXPECT_TRUE(WorkFilesIn(folder).empty());
        }
    }
}

// A pipe, a folder or a link under the name of a file that SQLite opens
// beside the database: the export stops at once, writes nothing and leaves
// the thing where it is.
TEST_F(CliExportOutcome, CompanionsThatAreNoFilesAreRefused) {
    const fs::path home = MakeHome("home", "D", 2);
    const fs::path existing = dir_.path() / "existing.db";
    ASSERT_EQ(Export(home, existing).exitCode, 0);
    const std::string before = Bytes(existing);
    enum class Kind { Pipe, Folder, Link };
    struct Case {
        std::string what;
        const char* suffix;
        Kind kind;
        bool existingMode;  // else a new file that replaces it
    };
    std::vector<Case> cases;
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        for (const auto& [kind, name] : {std::pair{Kind::Pipe, "pipe"}, {Kind::Folder, "folder"}, {Kind::Link, "link"}})
            for (bool existingMode : {true, false})
                cases.push_back({std::string(name) + " as " + suffix + (existingMode ? ", existing file" : ", new file"),
                                 suffix, kind, existingMode});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path companion(existing.string() + c.suffix);
        switch (c.kind) {
            case Kind::Pipe: ASSERT_EQ(::mkfifo(companion.c_str(), 0600), 0); break;
            case Kind::Folder: fs::create_directory(companion); break;
            case Kind::Link: fs::create_symlink(dir_.path() / "elsewhere", companion); break;
        }
        const auto start = std::chrono::steady_clock::now();
        const HostRun r = Export(home, existing, c.existingMode ? std::vector<std::string>{"--existing"}
                                                                : std::vector<std::string>{},
                                 {}, 20);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_LT(took, std::chrono::seconds(10));
        EXPECT_NE(r.out.find(companion.string()), std::string::npos) << r.out;
        EXPECT_EQ(Bytes(existing), before);
        EXPECT_TRUE(fs::exists(fs::symlink_status(companion)));
        EXPECT_FALSE(fs::exists(dir_.path() / "elsewhere"));
        EXPECT_TRUE(WorkFilesIn(dir_.path()).empty());
        fs::remove(companion);
    }
}

// Work files left by killed runs go with the next export into the folder;
// a work file whose run is alive (it holds the file's lock) stays.
TEST_F(CliExportOutcome, LeftOversOfKilledRunsGoAndLiveWorkFilesStay) {
    const fs::path home = MakeHome("home", "D", 2);
    const fs::path folder = dir_.path() / "out";
    fs::create_directories(folder);
    for (const char* name : {".qxexport-Kil1ed", ".qxexport-Kil1ed-journal", ".qxexport-0rphan-journal"})
        std::ofstream(folder / name) << "left over";
    std::ofstream(folder / ".qxexport-L1ve00") << "in use";
    const int live = ::open((folder / ".qxexport-L1ve00").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);

    const HostRun r = Export(home, folder / "new.db");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(DeviceIdents(folder / "new.db"), Idents("D", 2));
    EXPECT_EQ(WorkFilesIn(folder), std::vector<std::string>{".qxexport-L1ve00"});
    ::close(live);
}

// The host's database and the add-in's template are never export targets,
// under their own name or another: refused, both unchanged.
TEST_F(CliExportOutcome, TheHostsDatabaseAndTheTemplateAreRefused) {
    const fs::path home = MakeHome("home", "D", 2);
    const fs::path hostDb = home / "host.db";
    const fs::path templateFile = testpaths::HostProgram().parent_path() / "Data" / "TemplateDataBase.db";
    ASSERT_TRUE(fs::exists(templateFile));
    const fs::path link = dir_.path() / "looks-harmless.db";
    fs::create_symlink(hostDb, link);
    const std::string dumpBefore = RunHost({"--home", home.string(), "dump", "10"}).out;
    const std::string templateBefore = Bytes(templateFile);
    // The host refuses its database before the add-in runs; the add-in
    // refuses its own files.
    const std::string byHost = "is the host database (" + hostDb.string() + "): an export never writes it";
    const std::string byAddIn = "wird vom Export weder ersetzt noch beschrieben";
    const struct {
        const char* what;
        fs::path target;
        bool existingMode;
        std::string refusal;
    } cases[] = {
        {"host database, new file", hostDb, false, byHost},
        {"host database, existing file", hostDb, true, byHost},
        {"host database under a link", link, false, byHost},
        {"template, new file", templateFile, false, byAddIn},
        {"template, existing file", templateFile, true, byAddIn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const HostRun r =
            Export(home, c.target, c.existingMode ? std::vector<std::string>{"--existing"} : std::vector<std::string>{});
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_NE(r.err.find(c.refusal), std::string::npos) << r.err;
        EXPECT_EQ(RunHost({"--home", home.string(), "dump", "10"}).out, dumpBefore);
        EXPECT_EQ(Bytes(templateFile), templateBefore);
        EXPECT_TRUE(fs::is_symlink(link));
    }
    // A later new file is still empty but for this export's rows.
    const HostRun fresh = Export(home, dir_.path() / "fresh.db");
    EXPECT_EQ(fresh.exitCode, 0) << fresh.out << fresh.err;
    EXPECT_EQ(DeviceIdents(dir_.path() / "fresh.db"), Idents("D", 2));
}

// A tester file whose device and customer tables have a column named like
// the rowid: the export either updates every device or fails and leaves the
// file as it was; it never reports rows it did not write.
TEST_F(CliExportOutcome, AColumnThatShadowsTheRowid) {
    const fs::path home = MakeHome("home", "D", 3);
    const struct {
        const char* what;
        std::vector<std::string> columns;  // added to Geraete and Kunden
        bool written;
    } cases[] = {
        {"a column rowid", {"rowid"}, true},
        {"columns rowid and _rowid_", {"rowid", "_rowid_"}, true},
        {"all three names taken", {"rowid", "_rowid_", "oid"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir_.path() / "shadow.db";
        fs::remove(file);
        ASSERT_EQ(Export(home, file).exitCode, 0);
        for (const char* table : {"Geraete", "Kunden"})
            for (const std::string& column : c.columns)
                Sql(file, std::string("ALTER TABLE ") + table + " ADD COLUMN \"" + column + "\" INTEGER DEFAULT 7");
        Sql(file, "UPDATE Geraete SET Geraete_SN = 'alt', Geraete_Bemerkung = 'alt'");
        const std::string before = Bytes(file);

        const HostRun r = Export(home, file, {"--existing"});
        if (c.written) {
            EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
            sqlite3_stmt* st = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT Geraete_ID, Geraete_SN FROM Geraete ORDER BY Geraete_ID", -1, &st,
                                         nullptr),
                      SQLITE_OK);
            int rows = 0;
            while (sqlite3_step(st) == SQLITE_ROW) {
                ++rows;
                const std::string ident = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), "S-" + ident.substr(2)) << ident;
            }
            sqlite3_finalize(st);
            sqlite3_close(db);
            EXPECT_EQ(rows, 3);
        } else {
            EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
            EXPECT_EQ(Bytes(file), before);
        }
    }
}

// Devices that do not reach the tester file as themselves make the exit 3
// with a line that says how many and why; the others are written.
TEST_F(CliExportOutcome, DevicesLeftOutOrMergedExitThree) {
    const fs::path home = MakeHome("home", "D", 3, {{2, std::string(60, 'S')}});
    const HostRun longSerial = Export(home, dir_.path() / "long.db");
    EXPECT_EQ(longSerial.exitCode, 3) << longSerial.out << longSerial.err;
    EXPECT_NE(longSerial.err.find("1 device left out (inventory or serial number longer than 50 characters)"),
              std::string::npos)
        << longSerial.out;
    EXPECT_EQ(longSerial.out.find("left out"), std::string::npos) << "a reason on the report stream: " << longSerial.out;
    EXPECT_EQ(DeviceIdents(dir_.path() / "long.db"), (std::set<std::string>{"D-1", "D-3"}));

    // A second host device of the same customer with the inventory number
    // D-1: both go into one tester row.
    {
        host::HostStore store(host::Schema::Default(), (home / "host.db").string());
        const host::SchemaClass* device = store.GetSchema().Find(10);
        const std::vector<int64_t> rows = store.Select(10, {}, {});
        ASSERT_FALSE(rows.empty());
        host::RowPtr first = store.LoadRow(*device, rows.front());
        host::RowPtr twin = store.Create(10);
        store.Set(*twin, device->FieldNo("DEV_NO"), store.Get(*first, device->FieldNo("DEV_NO")));
        store.Set(*twin, device->FieldNo("CUST_ID"), store.Get(*first, device->FieldNo("CUST_ID")));
        store.Set(*twin, device->FieldNo("SERIAL_NO"), std::string("S-twin"));
        store.Save(*twin);
    }
    const HostRun merged = Export(home, dir_.path() / "merged.db");
    EXPECT_EQ(merged.exitCode, 3) << merged.out << merged.err;
    EXPECT_NE(merged.err.find("1 device left out (merged into the tester row of another device"), std::string::npos)
        << merged.out;
    EXPECT_NE(merged.err.find("export committed, but 2 of the inventory list's devices"), std::string::npos)
        << merged.out;
}

// Names: a target name of 250 bytes is written; a name without ".db" gets
// ".DB", and the report is about that file; asked again, it is replaced.
TEST_F(CliExportOutcome, LongNamesAndTheDbRule) {
    const fs::path home = MakeHome("home", "D", 2);
    const fs::path longName = dir_.path() / (std::string(247, 'n') + ".db");
    const HostRun longRun = Export(home, longName);
    EXPECT_EQ(longRun.exitCode, 0) << longRun.out << longRun.err;
    EXPECT_EQ(DeviceIdents(longName), Idents("D", 2));
    EXPECT_TRUE(WorkFilesIn(dir_.path()).empty());

    const fs::path notes = dir_.path() / "notes.txt";
    const fs::path written = dir_.path() / "notes.txt.DB";
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const HostRun r = Export(home, notes);
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("the tester file is " + written.string()), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("tester file " + written.string() + ":\n  Kunden: 1 row\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("not readable"), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(notes));
        EXPECT_EQ(DeviceIdents(written), Idents("D", 2));
    }
}

// A target that names no file the export could write is refused before the
// run starts, and nothing is made: not a hidden ".DB" in a folder, not a
// "<name>.DB" beside a folder or a device (the add-in writes a name without
// ".DB" or ".db" under that name with ".DB").
TEST_F(CliExportOutcome, ATargetThatIsNoFileIsRefusedAndNothingIsMade) {
    const fs::path home = MakeHome("home", "D", 2);
    const fs::path out = dir_.path() / "out";
    fs::create_directories(out);
    fs::create_directories(dir_.path() / "named.DB");
    ASSERT_EQ(::mkfifo((dir_.path() / "pipe.db").c_str(), 0600), 0);
    fs::create_symlink(dir_.path() / "loop-b.db", dir_.path() / "loop-a.db");
    fs::create_symlink(dir_.path() / "loop-a.db", dir_.path() / "loop-b.db");
    ASSERT_FALSE(fs::exists("/dev/null.DB")) << "left by an earlier run";
    // Every name beneath the folder with its size (a pipe and a loop of
    // links are listed, not opened).
    const auto names = [&] {
        std::map<std::string, uintmax_t> all;
        for (const auto& e : fs::recursive_directory_iterator(dir_.path()))
            if (e.path().string().rfind(home.string(), 0) != 0)  // the home keeps its log and settings there
                all[e.path().string()] = e.is_symlink() || !e.is_regular_file() ? 0 : e.file_size();
        return all;
    };
    const struct {
        std::string target;
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {out.string() + "/", {}, "names no file (its last part is empty or a folder)"},
        {(dir_.path() / "no-such-folder").string() + "/", {}, "names no file"},
        {out.string(), {}, out.string() + " is a folder, not a tester file"},
        {out.string(), {"--existing"}, out.string() + " is a folder, not a tester file"},
        {(out / "..").string(), {}, "names no file"},
        {"/dev/null", {}, "/dev/null is a device, not a tester file"},
        {(dir_.path() / "pipe.db").string(), {}, "pipe.db is a pipe, not a tester file"},
        {(dir_.path() / "loop-a.db").string(), {}, "loop-a.db is a loop of symbolic links"},
        {(dir_.path() / "named").string(), {},
         "is written as " + (dir_.path() / "named.DB").string() + ", which is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const auto before = names();
        const std::string hostBefore = Bytes(home / "host.db");
        const HostRun r = Export(home, c.target, c.args);
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
        EXPECT_TRUE(names() == before);
        EXPECT_TRUE(Bytes(home / "host.db") == hostBefore);
        EXPECT_FALSE(fs::exists("/dev/null.DB"));
    }
    // The export entry clicked, a name without ".DB" or ".db" chosen in its
    // file dialog: the add-in refuses such a name itself (one with the
    // extension is the writer's, which takes only a regular file's place).
    fs::create_symlink(dir_.path() / "loop-d", dir_.path() / "loop-c");
    fs::create_symlink(dir_.path() / "loop-c", dir_.path() / "loop-d");
    for (const std::string& target : {out.string(), std::string("/dev/null"), (dir_.path() / "loop-c").string()}) {
        SCOPED_TRACE("run 206, " + target);
        const fs::path script = Script("file.txt", "file " + target + "\n");
        const auto before = names();
        const HostRun r = testsupport::RunProgram(
            "/usr/bin/timeout", {"60", testpaths::HostProgram().string(), "--home", home.string(), "--script",
                                 script.string(), "run", "206"});
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_NE(r.err.find("Das Exportziel " + target + " ist keine Datei"), std::string::npos) << r.err;
        EXPECT_TRUE(names() == before);
        EXPECT_FALSE(fs::exists("/dev/null.DB"));
    }
}

// A relative name is judged as the add-in takes it, absolute: in a folder
// whose path holds ".db" the add-in appends no ".DB", so a folder named like
// the name with ".DB" beside it is no reason to refuse the export.
TEST_F(CliExportOutcome, ARelativeTargetIsJudgedByItsAbsolutePath) {
    const fs::path home = MakeHome("home", "D", 2);
    const fs::path folder = dir_.path() / "exports.db.d";
    fs::create_directories(folder / "named.DB");
    const HostRun r = testsupport::RunProgram(
        "/usr/bin/env", {"-C", folder.string(), testpaths::HostProgram().string(), "--home", home.string(), "export",
                         "named"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(testsupport::HasLine(r.out, "export committed: " + (folder / "named").string())) << r.out;
    EXPECT_TRUE(fs::is_regular_file(folder / "named"));
    EXPECT_TRUE(fs::is_empty(folder / "named.DB"));
}

// The companions SQLite keeps beside the host's database and the add-in's
// own files (journal, write-ahead log, shared-memory index) are refused like
// the files themselves: nothing is written under their names and the host
// database stays byte for byte as it was. The host's own companions are
// refused before the device list runs, so that with "Create Test" no
// procedure assignment is stored either.
TEST_F(CliExportOutcome, CompanionsOfProtectedFilesAreRefused) {
    const fs::path home = MakeHome("home", "D", 2);
    const fs::path hostDb = home / "host.db";
    const fs::path data = testpaths::HostProgram().parent_path() / "Data";
    const fs::path workingCopy = home / "UserData" / "Temp" / "QX_Quavistar480_RCD_OXL_DB.DB";
    ASSERT_TRUE(fs::exists(workingCopy));
    const std::string hostRefusal = "an export never writes it; nothing was written";
    const std::string addInRefusal = "und wird vom Export weder ersetzt noch beschrieben";
    const struct {
        std::string what;
        fs::path target;
        std::vector<std::string> args;
        std::string refusal;
    } cases[] = {
        {"host database's journal", hostDb.string() + "-journal", {}, hostRefusal},
        {"host database's log", hostDb.string() + "-wal", {}, hostRefusal},
        {"host database's index", hostDb.string() + "-shm", {}, hostRefusal},
        {"host database's log, Create Test", hostDb.string() + "-wal", {"--create-test"}, hostRefusal},
        {"host database's journal, existing file", hostDb.string() + "-journal", {"--existing"}, hostRefusal},
        {"template's log", (data / "TemplateDataBase.db").string() + "-wal", {}, addInRefusal},
        {"fixed procedures' journal", (data / "Pruefablauf_fest.DB").string() + "-journal", {}, addInRefusal},
        {"import working copy's log", workingCopy.string() + "-wal", {}, addInRefusal},
        {"import working copy's index", workingCopy.string() + "-shm", {}, addInRefusal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string hostBefore = Bytes(hostDb);
        const HostRun r = Export(home, c.target, c.args);
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_NE(r.err.find(c.refusal), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("host device records"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(fs::symlink_status(c.target)));
        EXPECT_TRUE(Bytes(hostDb) == hostBefore);
        const HostRun dump = RunHost({"--home", home.string(), "dump", "10"});
        EXPECT_EQ(dump.exitCode, 0) << dump.err;
    }
}

// A command that fails leaves the host database byte for byte as it was:
// a lookup that would like an index the home does not have reads without it
// (the index is made with the next work that commits). A home without such
// an index exports as before.
TEST_F(CliExportOutcome, FailedExportsLeaveTheHostDatabaseAsItWas) {
    const fs::path home = MakeHome("home", "D", 3);
    const fs::path hostDb = home / "host.db";
    const struct {
        const char* what;
        std::vector<std::string> args;
    } failures[] = {
        {"a customer the host does not have", {"--customer", "K-1", "--customer", "K-9999"}},
        {"an existing file that is missing", {"--existing", "--customer", "K-1"}},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.what);
        const std::string before = Bytes(hostDb);
        const HostRun r = Export(home, dir_.path() / "failed.db", c.args);
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_TRUE(Bytes(hostDb) == before);
        EXPECT_FALSE(fs::exists(hostDb.string() + "-wal"));
    }
    const std::string before = Bytes(hostDb);
    const HostRun r = Export(home, dir_.path() / "one.db", {"--customer", "K-1"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(DeviceIdents(dir_.path() / "one.db"), Idents("D", 3));
    EXPECT_TRUE(Bytes(hostDb) == before) << "a plain export only reads the host database";
}

// A tester file in write-ahead-log mode is left as the tester keeps it: in
// that mode, with no log or index beside it after the export. An empty log
// and index that nobody uses do not keep a later export from replacing the
// file; a log that a connection still uses, or one with frames, does.
TEST_F(CliExportOutcome, TheWriteAheadLogOfATesterFile) {
    const fs::path home = MakeHome("home", "D", 2);
    const fs::path file = dir_.path() / "wal.db";
    const fs::path log = file.string() + "-wal", index = file.string() + "-shm";
    const auto journalMode = [&] { return JournalMode(file); };
    ASSERT_EQ(Export(home, file).exitCode, 0);
    Sql(file, "PRAGMA journal_mode = WAL");
    ASSERT_EQ(journalMode(), "wal");

    const HostRun merged = Export(home, file, {"--existing"});
    EXPECT_EQ(merged.exitCode, 0) << merged.out << merged.err;
    EXPECT_FALSE(fs::exists(log));
    EXPECT_FALSE(fs::exists(index));
    EXPECT_EQ(journalMode(), "wal");

    enum class Beside { IdleEmptyLog, LogInUse, LogWithFrames };
    const struct {
        const char* what;
        Beside beside;
        bool replaced;
    } cases[] = {
        {"an empty log and index nobody uses", Beside::IdleEmptyLog, true},
        {"a log a connection uses", Beside::LogInUse, false},
        {"a log with frames nobody uses", Beside::LogWithFrames, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file);
        ASSERT_EQ(Export(home, file).exitCode, 0);
        Sql(file, "PRAGMA journal_mode = WAL; UPDATE Geraete SET Geraete_SN = 'alt'");
        sqlite3* user = nullptr;
        ASSERT_EQ(sqlite3_open_v2(file.c_str(), &user, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        if (c.beside == Beside::LogWithFrames) {
            // The frames of a write that no checkpoint reached, as a tester
            // that lost its power leaves them.
            ASSERT_EQ(sqlite3_exec(user, "PRAGMA wal_autocheckpoint = 0; UPDATE Geraete SET Geraete_SN = 'neu'",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
        } else {
            ASSERT_EQ(sqlite3_exec(user, "SELECT count(*) FROM Geraete", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        ASSERT_TRUE(fs::exists(log));
        const auto logSize = fs::file_size(log);
        EXPECT_EQ(logSize == 0, c.beside != Beside::LogWithFrames);
        if (c.beside != Beside::LogInUse) {
            // The connection goes, its log stays as it was. (Read only here:
            // a file of the connection's that this process opens and closes
            // again would end the connection's locks on it.)
            const std::string logBytes = Bytes(log), indexBytes = Bytes(index);
            sqlite3_close(user);
            user = nullptr;
            std::ofstream(log, std::ios::binary) << logBytes;
            std::ofstream(index, std::ios::binary) << indexBytes;
        }
        const std::string before = Bytes(file);

        const HostRun r = Export(home, file);
        if (c.replaced) {
            EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
            EXPECT_EQ(DeviceIdents(file), Idents("D", 2));
            EXPECT_FALSE(fs::exists(log));
            EXPECT_FALSE(fs::exists(index));
        } else {
            EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
            EXPECT_NE(r.err.find("in Gebrauch oder wurde nicht sauber geschlossen"), std::string::npos) << r.err;
            EXPECT_TRUE(Bytes(file) == before);
            EXPECT_TRUE(fs::exists(log) && fs::file_size(log) == logSize);
        }
        EXPECT_TRUE(WorkFilesIn(dir_.path()).empty());
        sqlite3_close(user);
        fs::remove(log);
        fs::remove(index);
    }
}

// A signal that ends an export takes the run's work file and its journal
// with it, and the run ends with 128 + the signal's number. The run is held
// after its work file appeared (the last step waits for the folder's lock,
// which the test holds); the file-size limit stops it in the middle of its
// writing, where the journal is there too.
TEST_F(CliExportOutcome, SignalsTakeTheWorkFilesWithThem) {
    const fs::path home = MakeHome("home", "D", 300);
    const fs::path templateFile = testpaths::HostProgram().parent_path() / "Data" / "TemplateDataBase.db";
    const fs::path folder = dir_.path() / "out";
    fs::create_directories(folder);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const fs::path target = folder / ("signal-" + std::to_string(signal) + ".db");
        // Held: the work file is committed (larger than the template, no
        // journal beside it) and waits to be put in place.
        const HostRun r = WhileHeld(home, target, {}, folder, fs::file_size(templateFile), [&](pid_t pid) {
            EXPECT_GT(pid, 0);
            if (pid > 0) ::kill(pid, signal);
        });
        EXPECT_EQ(r.exitCode, 128 + signal) << r.out << r.err;
        EXPECT_TRUE(WorkFilesIn(folder).empty());
        EXPECT_FALSE(fs::exists(target));
    }

    // The template's copy fits under the limit, the rows of 300 devices do not.
    const fs::path target = folder / "limited.db";
    const HostRun limited = testsupport::RunProgram(
        "/usr/bin/prlimit", {"--fsize=" + std::to_string(fs::file_size(templateFile) + 16384), "--",
                             testpaths::HostProgram().string(), "--home", home.string(), "export", target.string()});
    EXPECT_EQ(limited.exitCode, 128 + SIGXFSZ) << limited.out << limited.err;
    EXPECT_TRUE(WorkFilesIn(folder).empty());
    EXPECT_FALSE(fs::exists(target));
    // A later export into the folder works as ever.
    EXPECT_EQ(Export(home, target).exitCode, 0);
}

// An export that the file-size limit ends, as a shell runs it (the limit's
// signal at its default action), takes every work file with it, wherever it
// was writing: the copy of the fixed test procedures in the home's
// UserData/Temp (larger than the first limit), or the tester file's work
// file beside the target (the template's copy fits under the second limit,
// the rows of 300 devices do not). Nothing is left in UserData/Temp but the
// import's working copy and a whole procedure copy, nothing beside the
// target; the next export works as ever.
TEST_F(CliExportOutcome, TheFileSizeLimitLeavesNoWorkFileInTheHomeOrBesideTheTarget) {
    const fs::path data = testpaths::HostProgram().parent_path() / "Data";
    const std::string procedures = Bytes(data / "Pruefablauf_fest.DB");
    ASSERT_GT(procedures.size(), 50000u);
    const std::uintmax_t limits[] = {50000, fs::file_size(data / "TemplateDataBase.db") + 16384};
    int n = 0;
    for (const std::uintmax_t limit : limits) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        const fs::path home = MakeHome("home-" + std::to_string(n), "D", 300);
        const fs::path folder = dir_.path() / ("limited-" + std::to_string(n++));
        fs::create_directories(folder);
        const HostRun r = testsupport::RunHostUnderFileSizeLimit(
            limit, {"--home", home.string(), "export", (folder / "tester.db").string()});
        EXPECT_EQ(r.exitCode, 128 + SIGXFSZ) << r.out << r.err;
        EXPECT_EQ(NamesIn(folder), std::set<std::string>{});
        const fs::path temp = home / "UserData" / "Temp";
        for (const std::string& name : NamesIn(temp)) {
            EXPECT_TRUE(name == "QX_Quavistar480_RCD_OXL_DB.DB" || name == "Pruefablauf_fest.DB") << name;
            if (name == "Pruefablauf_fest.DB") {
                EXPECT_TRUE(Bytes(temp / name) == procedures) << "cut short";
            }
        }
        const HostRun again = Export(home, folder / "tester.db");
        EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
        EXPECT_TRUE(Bytes(temp / "Pruefablauf_fest.DB") == procedures);
    }
}

// A signal that comes the moment the export makes its work file, or that
// file's journal, takes the file with it: the test watches the target's
// folder and sends SIGTERM as soon as the name appears, try after try, so
// that signals come between the making of the file and what the run does
// next. Each run ends with 128 + SIGTERM and leaves nothing beside the
// user's file, which is as it was (or, should the signal come only after
// the rename, finishes as the success it is).
TEST_F(CliExportOutcome, ASignalTheMomentAWorkFileAppearsTakesItWithIt) {
    const fs::path home = MakeHome("home", "D", 3);
    const fs::path user = dir_.path() / "user.db";
    ASSERT_EQ(Export(MakeHome("user", "U", 2), user).exitCode, 0);
    const struct {
        const char* what;
        bool existing;       // --existing into a copy of the user's file (else a new file)
        const char* suffix;  // of the name that the signal follows
    } cases[] = {
        {"new file, the work file", false, ""},
        {"new file, the work file's journal", false, "-journal"},
        {"existing file, the work file", true, ""},
        {"existing file, the work file's journal", true, "-journal"},
    };
    constexpr int kTries = 40;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int leftBehind = 0, ended = 0;
        for (int t = 0; t < kTries; ++t) {
            SCOPED_TRACE("try " + std::to_string(t));
            const fs::path folder = dir_.path() / ("appearing-" + std::to_string(n++));
            fs::create_directories(folder);
            const fs::path file = folder / "tester.db";
            if (c.existing) fs::copy_file(user, file);
            const std::string before = c.existing ? Bytes(file) : "";
            const int watch = ::inotify_init1(IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
            std::vector<std::string> args{"--home", home.string(), "export", file.string()};
            if (c.existing) args.push_back("--existing");
            testsupport::StartedProgram run(testpaths::HostProgram().string(), args);
            const bool seen = WaitForWorkName(watch, c.suffix);
            if (seen) ::kill(run.Pid(), SIGTERM);
            const HostRun r = run.Finish();
            ::close(watch);
            ASSERT_TRUE(seen) << r.out << r.err;
            if (!WorkFilesIn(folder).empty()) ++leftBehind;
            if (r.exitCode == 128 + SIGTERM) {
                ++ended;
                if (c.existing) {
                    EXPECT_TRUE(Bytes(file) == before) << "the user's file changed";
                } else {
                    EXPECT_FALSE(fs::exists(file));
                }
            } else {
                EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
                EXPECT_FALSE(DeviceIdents(file).empty());
            }
        }
        EXPECT_EQ(leftBehind, 0) << "of " << kTries << " tries left a work file behind";
        EXPECT_GT(ended, 0) << "no signal came before the rename";
    }
}

// An export into an existing file merges into a copy beside it, which takes
// the file's place only when all is written: stopped at any point before
// (by the file-size limit in the middle of the writing, by a signal while the
// finished copy waits for its place, by SIGKILL there), the user's file is
// byte for byte as it was and nothing is left beside it; what a killed run
// left goes with the next export into the existing file. A successful merge
// keeps the file's journal mode and permission bits, and a link to the file
// stays a link to the merged file.
TEST_F(CliExportOutcome, AnExistingFileStaysAsItWasUntilItsMergedCopyTakesItsPlace) {
    const fs::path home = MakeHome("home", "D", 300);
    const fs::path userHome = MakeHome("user", "U", 2);
    std::set<std::string> merged = Idents("D", 300);
    for (const std::string& ident : Idents("U", 2)) merged.insert(ident);
    enum class End { Success, FileSizeLimit, SignalWhileHeld, KilledWhileHeldThenExportedAgain };
    const struct {
        const char* what;
        bool wal;   // the user's file in write-ahead-log mode
        bool link;  // the export names a link to the user's file
        End end;
    } cases[] = {
        {"merged", false, false, End::Success},
        {"merged, write-ahead log", true, false, End::Success},
        {"merged through a link", false, true, End::Success},
        {"file-size limit", false, false, End::FileSizeLimit},
        {"file-size limit, write-ahead log", true, false, End::FileSizeLimit},
        {"SIGTERM before the rename", false, false, End::SignalWhileHeld},
        {"SIGTERM before the rename, write-ahead log", true, false, End::SignalWhileHeld},
        {"SIGTERM before the rename, through a link", false, true, End::SignalWhileHeld},
        {"SIGKILL before the rename, then exported again", false, false, End::KilledWhileHeldThenExportedAgain},
        {"SIGKILL before the rename, write-ahead log, then exported again", true, false,
         End::KilledWhileHeldThenExportedAgain},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir_.path() / ("existing-" + std::to_string(n++));
        fs::create_directories(folder);
        const fs::path file = folder / "tester.db";
        ASSERT_EQ(Export(userHome, file).exitCode, 0);
        if (c.wal) Sql(file, "PRAGMA journal_mode = WAL");
        ASSERT_EQ(JournalMode(file), c.wal ? "wal" : "delete");
        ::chmod(file.c_str(), 0640);
        // The link lies in a folder of its own, so that the one beside the
        // file is the user's file's folder.
        fs::path named = file;
        if (c.link) {
            fs::create_directories(folder.string() + "-link");
            named = folder.string() + "-link/link.db";
            fs::create_symlink(file, named);
        }
        const std::string before = Bytes(file);
        const std::set<std::string> alone{"tester.db"};

        HostRun r;
        switch (c.end) {
            case End::Success:
                r = Export(home, named, {"--existing"});
                break;
            case End::FileSizeLimit:
                // The copy of the file fits under the limit, the rows of 300 devices do not.
                r = testsupport::RunProgram("/usr/bin/prlimit",
                                            {"--fsize=" + std::to_string(before.size() + 16384), "--",
                                             testpaths::HostProgram().string(), "--home", home.string(), "export",
                                             named.string(), "--existing"});
                break;
            case End::SignalWhileHeld:
            case End::KilledWhileHeldThenExportedAgain: {
                const int signal = c.end == End::SignalWhileHeld ? SIGTERM : SIGKILL;
                r = WhileHeld(home, named, {"--existing"}, folder, before.size(), [&](pid_t pid) {
                    EXPECT_GT(pid, 0);
                    if (pid > 0) ::kill(pid, signal);
                });
                break;
            }
        }
        // Nothing beside the file (looked at before anything here reads it:
        // a read-only connection leaves a log beside a file in
        // write-ahead-log mode).
        switch (c.end) {
            case End::Success:
                EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
                EXPECT_EQ(NamesIn(folder), alone);
                break;
            case End::FileSizeLimit:
            case End::SignalWhileHeld:
                EXPECT_EQ(r.exitCode, 128 + (c.end == End::FileSizeLimit ? SIGXFSZ : SIGTERM)) << r.out << r.err;
                EXPECT_TRUE(Bytes(file) == before) << "the user's file changed";
                EXPECT_EQ(NamesIn(folder), alone);
                break;
            case End::KilledWhileHeldThenExportedAgain: {
                EXPECT_EQ(r.exitCode, -1) << "not ended by SIGKILL: " << r.out << r.err;
                EXPECT_TRUE(Bytes(file) == before) << "the user's file changed";
                EXPECT_FALSE(WorkFilesIn(folder).empty()) << "the killed run left nothing to clean";
                const HostRun again = Export(home, named, {"--existing"});
                EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
                EXPECT_EQ(NamesIn(folder), alone);
                break;
            }
        }
        // The file keeps its mode and permissions, and a link stays the link
        // it was; a merged file holds both the file's and the export's rows.
        EXPECT_EQ(JournalMode(file), c.wal ? "wal" : "delete");
        EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
        EXPECT_EQ(DeviceIdents(file), c.end == End::Success || c.end == End::KilledWhileHeldThenExportedAgain
                                          ? merged
                                          : Idents("U", 2));
        if (c.link) {
            EXPECT_TRUE(fs::is_symlink(named));
            EXPECT_EQ(fs::read_symlink(named), file);
            EXPECT_EQ(NamesIn(named.parent_path()), std::set<std::string>{"link.db"});
        }
    }
}

// A signal that comes once the export's file was renamed into place no
// longer ends the run: it finishes as the success it is (exit 0, "export
// committed") and says that the signal came; nothing is removed. A signal
// that comes while the rename is under way and the rename fails ends the
// run as before (128 + the signal), the target as it was. The hook raises
// the signal at that very moment.
TEST_F(CliExportOutcome, ASignalAfterTheFileIsInPlaceEndsTheRunAsASuccess) {
    const fs::path home = MakeHome("home", "D", 3);
    const fs::path userHome = MakeHome("user", "U", 2);
    const struct {
        const char* what;
        bool existing;  // --existing (else a new file)
        bool replacing;  // a file lies under the name before
        int signal;
        bool renameFails;
    } cases[] = {
        {"new file, SIGTERM", false, false, SIGTERM, false},
        {"new file replacing one, SIGINT", false, true, SIGINT, false},
        {"existing file, SIGTERM", true, true, SIGTERM, false},
        {"existing file, SIGHUP", true, true, SIGHUP, false},
        {"existing file, SIGXFSZ", true, true, SIGXFSZ, false},
        {"new file, the rename fails, SIGTERM", false, false, SIGTERM, true},
        {"existing file, the rename fails, SIGTERM", true, true, SIGTERM, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = fs::canonical(dir_.path()) / ("placed-" + std::to_string(n++));
        fs::create_directories(folder);
        const fs::path file = folder / "tester.db";
        const bool replacing = c.replacing;
        if (replacing) {
            ASSERT_EQ(Export(userHome, file).exitCode, 0);
        }
        const std::string before = replacing ? Bytes(file) : "";
        const HostRun r = ExportRaisingAtTheRename(home, file, c.existing ? std::vector<std::string>{"--existing"}
                                                                           : std::vector<std::string>{},
                                                   file, c.signal, c.renameFails);
        EXPECT_TRUE(WorkFilesIn(folder).empty());
        if (c.renameFails) {
            EXPECT_EQ(r.exitCode, 128 + c.signal) << r.out << r.err;
            EXPECT_EQ(fs::exists(file), replacing);
            if (replacing) {
                EXPECT_TRUE(Bytes(file) == before);
            }
            continue;
        }
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_TRUE(testsupport::HasLine(r.out, "export committed: " + file.string())) << r.out;
        EXPECT_NE(r.err.find("signal " + std::to_string(c.signal) + " (" + strsignal(c.signal) +
                             ") came after the tester file was in place"),
                  std::string::npos)
            << r.err;
        std::set<std::string> rows = Idents("D", 3);
        if (c.existing) rows.insert({"U-1", "U-2"});
        EXPECT_EQ(DeviceIdents(file), rows);
        EXPECT_EQ(NamesIn(folder), std::set<std::string>{"tester.db"});
    }
}

// Names whose bytes are not UTF-8 are refused before anything is read or
// written, with a line that says why; no file of another name appears.
TEST_F(CliExportOutcome, NamesThatAreNotUtf8AreRefused) {
    const fs::path home = MakeHome("home", "D", 2);
    const fs::path folder = dir_.path() / "names";
    fs::create_directories(folder);
    const fs::path tester = folder / "tester\xff.db";
    ASSERT_EQ(Export(home, folder / "tester.db").exitCode, 0);
    fs::rename(folder / "tester.db", tester);
    const fs::path script = folder / "answers.txt";
    std::ofstream(script) << "file " << (folder / "answer\xfe.db").string() << "\n";
    const std::string hostBefore = Bytes(home / "host.db");
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string refusal;
    } cases[] = {
        {"export target", {"--home", home.string(), "export", (folder / "out\xff.db").string()}, "is not UTF-8 text"},
        {"home of init", {"--home", (folder / "h\xffome").string(), "init"}, "is not UTF-8 text"},
        {"home of export", {"--home", (folder / "h\xffome").string(), "export", (folder / "x.db").string()},
         "is not UTF-8 text"},
        {"imported file", {"--home", home.string(), "import", tester.string()}, "is not UTF-8 text"},
        {"file answer of a script",
         {"--home", home.string(), "--script", script.string(), "export", (folder / "y.db").string()},
         "is not UTF-8 text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = testpaths::Snapshot(folder);
        const HostRun r = RunHost(c.args);
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_NE(r.err.find(c.refusal), std::string::npos) << r.err;
        EXPECT_EQ(testpaths::Snapshot(folder), before);
        EXPECT_TRUE(Bytes(home / "host.db") == hostBefore);
    }
}

}  // namespace
