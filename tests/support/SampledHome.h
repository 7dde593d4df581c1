// What the end-to-end tests of addin-host start from: a home that has
// imported the sample tester file, and SQL run on a file as a user runs it
// with the sqlite3 shell.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HostRunner.h"
#include "test_paths.h"

namespace testsupport {

// Runs the statements of `sql` on the database file.
inline void Sql(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << "\n" << sql;
    sqlite3_free(error);
    sqlite3_close(db);
}

// A folder with the sample tester file and a home that has imported it.
struct SampledHome {
    testpaths::TempDir tmp;
    std::filesystem::path home = tmp.path() / "home";
    std::filesystem::path sample = tmp.path() / "sample.db";

    SampledHome() {
        RunProgram((std::filesystem::path(ADDIN_BINARY_DIR) / "tools" / "make_sample_tester_file").string(),
                   {sample.string()});
        InitialisedHome(home);
        const HostRun imported = Run({"import", sample.string(), "--tester-name", "A. Neumann"});
        EXPECT_EQ(imported.exitCode, 0) << imported.out << imported.err;
    }
    // Runs addin-host on the home, or on the home `on`.
    HostRun Run(std::vector<std::string> args, const std::filesystem::path& on = {}) const {
        args.insert(args.begin(), {"--home", (on.empty() ? home : on).string()});
        return RunHost(args);
    }
    std::filesystem::path Script(const std::string& name, const std::string& text) const {
        const std::filesystem::path file = tmp.path() / name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    std::filesystem::path FreshHome(const std::string& name) const {
        const std::filesystem::path other = tmp.path() / name;
        InitialisedHome(other);
        return other;
    }
    std::string Dump(int classNo) const { return Run({"dump", std::to_string(classNo)}).out; }
};

}  // namespace testsupport
