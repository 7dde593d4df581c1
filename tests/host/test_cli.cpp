// The addin-host program as a user runs it.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "HostRunner.h"
#include "TesterFileBuilder.h"
#include "test_paths.h"

namespace {

using testsupport::HostRun;
using testsupport::RunHost;
namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

bool HasLine(const std::string& text, const std::string& line) {
    const auto lines = Lines(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<nlohmann::json> Dump(const fs::path& home, int classNo) {
    HostRun r = RunHost({"--home", home.string(), "dump", std::to_string(classNo)});
    std::vector<nlohmann::json> rows;
    for (const std::string& line : Lines(r.out)) rows.push_back(nlohmann::json::parse(line));
    return rows;
}

TEST(Cli, InitCreatesTheHomeOnceThenChangesNothing) {
    testpaths::TempDir tmp;
    auto home = tmp.path() / "home";
    HostRun first = RunHost({"--home", home.string(), "init"});
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(first.out.rfind("created ", 0), 0u) << first.out;
    EXPECT_TRUE(fs::exists(home / "host.db"));
    auto stamp = fs::last_write_time(home / "host.db");
    HostRun second = RunHost({"--home", home.string(), "init"});
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.out.rfind("unchanged ", 0), 0u) << second.out;
    EXPECT_EQ(fs::last_write_time(home / "host.db"), stamp);
}

TEST(Cli, LoadPrintsTheHandshakeTheNameAndTheClassesInOrder) {
    testpaths::TempDir tmp;
    HostRun r = RunHost({"--home", tmp.path().string(), "load"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.rfind("handshake: accepted\nadd-in: QX_Rorevurerad::Quavistar_480_RCD_OXL\n"
                          "class: QX_Quavistar480_RCD_OXL::CAddIn\n",
                          0),
              0u)
        << r.out;
}

TEST(Cli, FailuresExitNonZero) {
    testpaths::TempDir tmp;
    HostRun missing = RunHost({"--home", tmp.path().string(), "--addin", (tmp.path() / "none.so").string(), "load"});
    EXPECT_NE(missing.exitCode, 0);
    HostRun unknown = RunHost({"--home", tmp.path().string(), "no-such-command"});
    EXPECT_NE(unknown.exitCode, 0);
}

// A file that cannot be read is refused before anything starts: not even the
// home is created.
TEST(CliImport, AFileThatCannotBeReadIsRefusedAndChangesNothing) {
    testpaths::TempDir tmp;
    fs::create_directories(tmp.path() / "folder.db");
    struct Case {
        fs::path file;
        std::string says;
    } cases[] = {{tmp.path() / "missing.db", "does not exist"}, {tmp.path() / "folder.db", "is a folder"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        HostRun r = RunHost({"--home", (tmp.path() / "home").string(), "import", c.file.string()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("addin-host: the tester file " + c.file.string() + " " + c.says), std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(tmp.path() / "home"));
    }
}

}  // namespace
