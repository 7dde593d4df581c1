// The addin-host program as a user runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "test_paths.h"

namespace {

struct HostRun {
    int exitCode;
    std::string out;
};

// Runs addin-host with fixed arguments (built from test paths only) and
// collects standard output; standard error is discarded.
HostRun RunHost(const std::string& args) {
    std::string cmd = "'" + testpaths::HostProgram().string() + "' " + args + " 2>/dev/null </dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    HostRun r{-1, {}};
    if (!p) return r;
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(Cli, InitCreatesTheHomeOnceThenChangesNothing) {
    testpaths::TempDir tmp;
    auto home = tmp.path() / "home";
    HostRun first = RunHost("--home '" + home.string() + "' init");
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(first.out.rfind("created ", 0), 0u) << first.out;
    EXPECT_TRUE(std::filesystem::exists(home / "host.db"));
    auto stamp = std::filesystem::last_write_time(home / "host.db");
    HostRun second = RunHost("--home '" + home.string() + "' init");
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.out.rfind("unchanged ", 0), 0u) << second.out;
    EXPECT_EQ(std::filesystem::last_write_time(home / "host.db"), stamp);
}

TEST(Cli, LoadPrintsTheHandshakeTheNameAndTheClassesInOrder) {
    testpaths::TempDir tmp;
    HostRun r = RunHost("--home '" + tmp.path().string() + "' load");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.rfind("handshake: accepted\nadd-in: QX_Rorevurerad::Quavistar_480_RCD_OXL\n"
                          "class: QX_Quavistar480_RCD_OXL::CAddIn\n",
                          0),
              0u)
        << r.out;
}

TEST(Cli, FailuresExitNonZero) {
    testpaths::TempDir tmp;
    HostRun missing = RunHost("--home '" + tmp.path().string() + "' --addin '" + (tmp.path() / "none.so").string() + "' load");
    EXPECT_NE(missing.exitCode, 0);
    HostRun unknown = RunHost("--home '" + tmp.path().string() + "' no-such-command");
    EXPECT_NE(unknown.exitCode, 0);
}

}  // namespace
