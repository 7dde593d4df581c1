// The host's menu and run commands through the real library, the refusal of
// a home that does not exist, and the command line's own conventions.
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
using testsupport::HasLine;
using testsupport::RunHost;


// A home after init, its first-use dialog answered once.
struct Home {
    testpaths::TempDir tmp;
    fs::path home = tmp.path() / "home";
    Home() { testsupport::InitialisedHome(home); }
    HostRun Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", home.string()});
        return RunHost(args);
    }
};

TEST(CliMenu, ListsEveryEntryWithItsNumberAndStateAndTheNamedCommands) {
    Home h;
    const HostRun r = h.Run({"menu"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The documents ship with the library: the manual's entries are visible;
    // the compiled help file is not shipped, so its entries stay hidden.
    for (const char* line : {"200  Quavistar QX480 OXL  visible: yes, enabled: yes  (menu 2, position 7)",
                             "  202  Handbuch…  visible: yes, enabled: yes", "  203  Hilfe…  visible: no, enabled: yes",
                             "  201  Info…  visible: yes, enabled: yes",
                             "204  Quavistar QX480 OXL…  visible: yes, enabled: yes  (menu 5, position 3)",
                             "206  Quavistar QX480 OXL…  visible: yes, enabled: yes  (menu 5, position 4)",
                             "named commands: Options Import"})
        EXPECT_TRUE(HasLine(r.out, line)) << line << "\n" << r.out;
}

TEST(CliRun, EachCommandRunsAsAClickAndShowsWhatAPersonSees) {
    struct Case {
        std::string command;
        int exitCode;
        std::vector<std::string> outLines;  // lines that stand in the output
        std::string errPart;                // a part of the error stream ("" none expected)
    };
    const std::string manual = (testpaths::AddInLibrary().parent_path() / "Docs/Manual_ger.pdf").string();
    const std::vector<Case> cases = {
        {"201", 0, {"click: 201 Info…", "  fLbl_TesterName: Quavistar QX480 OXL", "  fLbl_Manufacturer: QX"}, ""},
        {"202", 0, {"click: 202 Handbuch…", "launch: open " + manual}, ""},
        {"200", 0, {"click: 200 Quavistar QX480 OXL"}, ""},
        {"203", 1, {}, "the entry of command 203 is hidden"},
        // The import dialog has no plain answer in a run: it says so, not that a script failed.
        {"204", 1, {"click: 204 Quavistar QX480 OXL…"}, "the plain answers of this command have none here (a --script"},
        {"999", 1, {}, "the add-in's menus have no command 999"},
        {"Nonsense", 1, {}, "unknown command \"Nonsense\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Home h;
        const HostRun r = h.Run({"run", c.command});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        for (const std::string& line : c.outLines) EXPECT_TRUE(HasLine(r.out, line)) << line << "\n" << r.out;
        if (c.errPart.empty())
            EXPECT_EQ(r.err, "");
        else
            EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
    }
}

// The options dialog, reached by its number and by its name: confirmed with a
// change it writes the settings file, and the run says so; confirmed
// unchanged it leaves the file as it was, and the run says that instead.
TEST(CliRun, TheOptionsDialogSaysWhatBecameOfTheSettings) {
    for (const char* command : {"205", "Options"}) {
        SCOPED_TRACE(command);
        Home h;
        const fs::path ini = h.home / "UserData/Ini/QX_Quavistar480_RCD_OXL.ini";
        const fs::path tick = h.tmp.path() / "tick.txt";
        std::ofstream(tick) << "modal TDLG_AddIn_Options: check fCB_NextDate on; click fBtn_OK\n";
        const std::string before = testpaths::FileBytes(ini);
        const HostRun changed = h.Run({"--script", tick.string(), "run", command});
        ASSERT_EQ(changed.exitCode, 0) << changed.out << changed.err;
        EXPECT_NE(changed.out.find("dialog: TDLG_AddIn_Options"), std::string::npos) << changed.out;
        EXPECT_TRUE(HasLine(changed.out, "settings: " + ini.string() + " changed")) << changed.out;
        const std::string written = testpaths::FileBytes(ini);
        EXPECT_NE(written, before);
        EXPECT_NE(written.find("[SPECIFIC]"), std::string::npos) << written;

        const HostRun plain = h.Run({"run", command});
        ASSERT_EQ(plain.exitCode, 0) << plain.out << plain.err;
        EXPECT_TRUE(HasLine(plain.out, "settings: " + ini.string() + " unchanged")) << plain.out;
        EXPECT_EQ(testpaths::FileBytes(ini), written);
    }
}

// The first use shows the shipped read-me's text, not "Missing Infofile".
TEST(CliRun, TheFirstUseDialogShowsTheReadMe) {
    testpaths::TempDir tmp;
    const fs::path home = tmp.path() / "home";
    ASSERT_EQ(RunHost({"--home", home.string(), "init"}).exitCode, 0);
    const HostRun first = RunHost({"menu", "--home", home.string()});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_NE(first.out.find("first-use dialog"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("Import in wenigen Schritten"), std::string::npos) << first.out;
    EXPECT_EQ(first.out.find("Missing Infofile"), std::string::npos) << first.out;
    // Ticked away: the second start shows it no more.
    const HostRun second = RunHost({"menu", "--home", home.string()});
    EXPECT_EQ(second.out.find("first-use dialog"), std::string::npos) << second.out;
}

// Only init creates a home: every other command refuses a missing one and
// creates nothing, whether the option stands before or after the command.
TEST(CliHome, AMissingHomeIsRefusedAndNothingIsCreated) {
    testpaths::TempDir tmp;
    const fs::path typo = tmp.path() / "hmoe";
    const fs::path tester = tmp.path() / "tester.db";
    std::ofstream(tester) << "";
    const std::vector<std::vector<std::string>> commands = {
        {"--home", typo.string(), "load"},         {"--home", typo.string(), "dump", "1"},
        {"dump", "10", "--home", typo.string()},   {"--home", typo.string(), "menu"},
        {"run", "201", "--home", typo.string()},   {"--home", typo.string(), "export", (tmp.path() / "o.db").string()},
        {"import", tester.string(), "--home", typo.string()},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0] + " " + args[2]);
        const HostRun r = RunHost(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("addin-host: there is no host home " + typo.string()), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(typo));
    }
    // A folder without a host database is no home either; a damaged one is named.
    fs::create_directories(typo);
    HostRun r = RunHost({"--home", typo.string(), "menu"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("has no host database host.db"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(typo / "host.db"));
    std::ofstream(typo / "host.db") << "this is not a database at all, just text long enough to be read";
    r = RunHost({"--home", typo.string(), "dump", "1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("the host database " + (typo / "host.db").string() + " cannot be read"), std::string::npos)
        << r.err;
    // Two links that name each other are a loop of links, for init as well.
    const fs::path loop = tmp.path() / "loop-a", other = tmp.path() / "loop-b";
    fs::create_symlink(other, loop);
    fs::create_symlink(loop, other);
    for (const char* command : {"menu", "init"}) {
        SCOPED_TRACE(command);
        r = RunHost({"--home", loop.string(), command});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("addin-host: the host home " + loop.string() + " is a loop of symbolic links"),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(fs::is_symlink(loop) && fs::is_symlink(other));
    }
}

TEST(CliConventions, VersionUsageErrorsHelpAndClasses) {
    const HostRun version = RunHost({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("addin-host ", 0), 0u) << version.out;

    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"no-such-command"}, {"dump", "--no-such-option"}, {"import"}, {}}) {
        const HostRun r = RunHost(args);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(r.err.rfind("addin-host: ", 0), 0u) << r.err;
    }

    const HostRun help = RunHost({"import", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* part : {"--home", "--script", "--tester-name", "Exit codes: 0", "ADDIN_HOST_HOME", "XDG_DATA_HOME"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    for (const char* hidden : {"--refuse-save", "--hold-save"}) EXPECT_EQ(help.out.find(hidden), std::string::npos);
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 100u) << line;

    const HostRun script = RunHost({"--help-script"});
    EXPECT_EQ(script.exitCode, 0);
    EXPECT_NE(script.out.find("modal <class-or-name>"), std::string::npos);

    const HostRun classes = RunHost({"classes"});
    EXPECT_EQ(classes.exitCode, 0);
    EXPECT_TRUE(HasLine(classes.out, "1\tAwCCustomer")) << classes.out.substr(0, 200);
    EXPECT_TRUE(HasLine(classes.out, "10\tAwCDevice"));
    EXPECT_EQ(RunHost({"dump", "--classes"}).out, classes.out);
}

// The data tools take --help as help, refuse unknown options and bad
// arguments, and create no folder and no file the user did not name.
TEST(DataTools, HelpAndArgumentChecks) {
    testpaths::TempDir tmp;
    const auto tool = [](const char* name) { return (fs::path(ADDIN_BINARY_DIR) / "tools" / name).string(); };
    struct Case {
        const char* tool;
        std::vector<std::string> args;
        int exitCode;
        const char* outPart;
        const char* errPart;
    };
    const std::string missingFolder = (tmp.path() / "no" / "such" / "t.db").string();
    const std::string missingFile = (tmp.path() / "none.db").string();
    const std::vector<Case> cases = {
        {"make_sample_tester_file", {"--help"}, 0, "usage: make_sample_tester_file <output.db>", ""},
        {"add_tester_results", {"--help"}, 0, "usage: add_tester_results <tester.db> [YYYY-MM-DD]", ""},
        {"make_tester_db", {"--help"}, 0, "usage: make_tester_db", ""},
        {"make_sample_tester_file", {"--bogus"}, 2, "", "unknown option --bogus"},
        {"make_sample_tester_file", {}, 2, "", "missing arguments"},
        {"make_sample_tester_file", {missingFolder}, 1, "", "does not exist"},
        {"make_tester_db", {missingFolder}, 1, "", "does not exist"},
        {"add_tester_results", {missingFile}, 1, "", "is no tester file"},
        {"add_tester_results", {missingFile, "2024-02-30x"}, 2, "", "no date of the form YYYY-MM-DD"},
        {"add_tester_results", {"a.db", "2024-01-01", "more"}, 2, "", "too many arguments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + (c.args.empty() ? "" : " " + c.args[0]));
        const HostRun r = testsupport::RunProgram(tool(c.tool), c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        EXPECT_NE(r.out.find(c.outPart), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(tmp.path() / "no"));
    EXPECT_FALSE(fs::exists(missingFile));
    EXPECT_FALSE(fs::exists("--help"));
}

}  // namespace
