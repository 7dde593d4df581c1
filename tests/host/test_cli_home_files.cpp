// The home's own files through addin-host: an import lock that is not the
// home's own file. It is refused with a message that names it, and every
// file stays as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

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

using Sampled = testsupport::SampledHome;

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
