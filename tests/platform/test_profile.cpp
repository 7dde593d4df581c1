#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "lasterror/lasterror.h"
#include "profile/profile.h"
#include "text/utf.h"

namespace fs = std::filesystem;

namespace {

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("profile-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::u16string File(const char* name) { return plat::ToUtf16((dir_ / name).string()); }
    void Put(const char* name, const std::string& text) { std::ofstream(dir_ / name, std::ios::binary) << text; }
    std::string Get(const char* name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    fs::path dir_;
};

TEST_F(ProfileTest, ReadsWithoutRegardToCaseFirstOccurrenceWinsValuesTrimmed) {
    Put("a.ini",
        "; comment=x\r\n[Main]\r\n  Key One =  first value  \r\nkey one=second\r\nno equals sign\r\n"
        "[main]\r\nOther=in second block\r\n[Zweite]\r\n\xC3\x84nderung=\xC3\xBC\r\n");
    auto f = File("a.ini");
    EXPECT_EQ(plat::ProfileGetString(f, u"MAIN", u"KEY ONE"), u"first value");
    // The first section of a name is the one used; a later block of the same name is not merged.
    EXPECT_EQ(plat::ProfileGetString(f, u"main", u"Other"), std::nullopt);
    EXPECT_EQ(plat::ProfileGetString(f, u"zweite", u"\u00e4nderung"), u"\u00fc");
    EXPECT_EQ(plat::ProfileGetString(f, u"Main", u"no equals sign"), std::nullopt);
    EXPECT_EQ(plat::ProfileGetString(File("missing.ini"), u"Main", u"Key One"), std::nullopt);
    EXPECT_EQ(plat::ProfileSectionNames(f), (std::vector<std::u16string>{u"Main", u"Zweite"}));
    EXPECT_EQ(plat::ProfileKeyNames(f, u"MAIN"), (std::vector<std::u16string>{u"Key One"}));
}

// A whole section read at once gives what the key-by-key reads give: each
// key once under its first spelling and line, values trimmed and unquoted.
TEST_F(ProfileTest, ASectionReadAtOnceMatchesTheReadsKeyByKey) {
    Put("s.ini",
        "[Other]\nA=elsewhere\n[IDS]\n; A=comment\n000000001 = eins \nb='quoted'\n000000001=zweite Zeile\n"
        "B=later spelling\nno equals sign\n\xC3\x84=\xC3\xBC\n  =no key\nE=\n[ids]\nF=second block\n");
    const auto f = File("s.ini");
    const std::vector<std::pair<std::u16string, std::u16string>> expected{
        {u"000000001", u"eins"}, {u"b", u"quoted"}, {u"\u00c4", u"\u00fc"}, {u"E", u""}};
    const auto values = plat::ProfileSectionValues(f, u" ids ");
    EXPECT_EQ(values, expected);
    for (const auto& [key, value] : values) {
        EXPECT_EQ(plat::ProfileGetString(f, u"IDS", key), value) << plat::ToUtf8(key);
        EXPECT_EQ(plat::ProfileGetString(f, u"IDS", plat::ProfileNameKey(key)), value) << plat::ToUtf8(key);
    }
    EXPECT_EQ(plat::ProfileKeyNames(f, u"IDS"), (std::vector<std::u16string>{u"000000001", u"b", u"\u00c4", u"E"}));
    EXPECT_TRUE(plat::ProfileSectionValues(f, u"Missing").empty());
    EXPECT_TRUE(plat::ProfileSectionValues(File("missing.ini"), u"IDS").empty());
}

TEST_F(ProfileTest, EnclosingQuotationMarksAreRemovedWhenRead) {
    Put("q.ini", "[S]\nA=\" leading and trailing \"\nB=' single'\nC=\"only at the start\nD=\"a\" and \"b\"\nE=\"\"\nF=\"\n");
    auto f = File("q.ini");
    struct Case { const char16_t* key; const char16_t* expected; } cases[] = {
        {u"A", u" leading and trailing "}, {u"B", u" single"}, {u"C", u"\"only at the start"},
        {u"D", u"a\" and \"b"}, {u"E", u""}, {u"F", u"\""}};
    for (const auto& c : cases) EXPECT_EQ(plat::ProfileGetString(f, u"S", c.key), c.expected) << plat::ToUtf8(c.key);
}

TEST_F(ProfileTest, IntegerReadAsTheWindowsFunctionDoes) {
    Put("n.ini", "[S]\nA=42x\nB=-7\nC=0x1F\nD=abc\nE=\n");
    auto f = File("n.ini");
    struct Case { const char16_t* key; int32_t expected; } cases[] = {
        {u"A", 42}, {u"B", -7}, {u"C", 31}, {u"D", 0}, {u"E", 0}, {u"Missing", 99}};
    for (const auto& c : cases) EXPECT_EQ(plat::ProfileGetInt(f, u"S", c.key, 99), c.expected) << plat::ToUtf8(c.key);
}

TEST_F(ProfileTest, WriteReplacesInPlaceAppendsToSectionOrFileAndKeepsOtherLines) {
    Put("w.ini", "; keep me\n[A]\nx=1\ny=2\n\n[B]\nz=3\n");
    auto f = File("w.ini");
    ASSERT_TRUE(plat::ProfileWriteString(f, u"a", u"Y", u"20"));
    ASSERT_TRUE(plat::ProfileWriteString(f, u"A", u"new", u"n"));
    ASSERT_TRUE(plat::ProfileWriteString(f, u"C", u"k", u"v"));
    EXPECT_EQ(Get("w.ini"), "; keep me\n[A]\nx=1\nY=20\nnew=n\n\n[B]\nz=3\n[C]\nk=v\n");
    ASSERT_TRUE(plat::ProfileDeleteKey(f, u"A", u"x"));
    ASSERT_TRUE(plat::ProfileDeleteSection(f, u"b"));
    EXPECT_EQ(Get("w.ini"), "; keep me\n[A]\nY=20\nnew=n\n\n[C]\nk=v\n");
}

TEST_F(ProfileTest, NewFileIsCreatedInWindowsFormat) {
    auto f = File("new.ini");
    ASSERT_TRUE(plat::ProfileWriteString(f, u"S", u"k", u"\u00e4"));
    EXPECT_EQ(Get("new.ini"), "[S]\r\nk=\xC3\xA4\r\n");
}

TEST_F(ProfileTest, WriteFailsOnMissingFolderAndOnReadOnlyModeBits) {
    plat::SetLastError(0);
    EXPECT_FALSE(plat::ProfileWriteString(File("nope/x.ini"), u"S", u"k", u"v"));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_PATH_NOT_FOUND);

    Put("ro.ini", "[S]\nk=old\n");
    auto f = File("ro.ini");
    ASSERT_TRUE(plat::ProfileSetReadOnly(f, true));
    EXPECT_EQ(plat::ProfileFileIsReadOnly(f), true);
    // Also as root, where access() would allow the write.
    EXPECT_FALSE(plat::ProfileWriteString(f, u"S", u"k", u"new"));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_ACCESS_DENIED);
    EXPECT_FALSE(plat::ProfileDeleteSection(f, u"S"));
    EXPECT_EQ(Get("ro.ini"), "[S]\nk=old\n");
    ASSERT_TRUE(plat::ProfileSetReadOnly(f, false));
    EXPECT_TRUE(plat::ProfileWriteString(f, u"S", u"k", u"new"));
    EXPECT_EQ(plat::ProfileGetString(f, u"S", u"k"), u"new");
}

// A line break would end the key's line and put what follows into the file
// as keys or sections of their own: such a write is refused and the file
// stays as it was. Every other value reads back byte for byte.
TEST_F(ProfileTest, ALineBreakIsRefusedAndEveryOtherValueReadsBackUnchanged) {
    const std::string before = "[S]\r\nk=old\r\n";
    Put("lb.ini", before);
    auto f = File("lb.ini");
    struct Case { const char16_t* section; const char16_t* key; const char16_t* value; } refused[] = {
        {u"S", u"k", u"/home/a\nb.db"},
        {u"S", u"k", u"a\rb"},
        {u"S", u"k", u"x\r\n[Evil]\r\ny=1"},
        {u"S", u"k\nz", u"v"},
        {u"S\r", u"k", u"v"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(plat::ToUtf8(c.section) + "/" + plat::ToUtf8(c.key) + "=" + plat::ToUtf8(c.value));
        plat::SetLastError(0);
        EXPECT_FALSE(plat::ProfileWriteString(f, c.section, c.key, c.value));
        EXPECT_EQ(plat::GetLastError(), plat::ERROR_INVALID_DATA);
        EXPECT_NE(plat::ProfileWriteRefusal(c.section, c.key, c.value).find(u"Zeilenumbruch"), std::u16string::npos);
        EXPECT_EQ(Get("lb.ini"), before);
    }
    for (const char16_t* value : {u"C:\\new\\x.db", u"a\\nb\\\\c", u"\\\\server\\t", u"\u00e4=\u00f6;#[x]"}) {
        ASSERT_TRUE(plat::ProfileWriteString(f, u"S", u"k", value));
        EXPECT_EQ(plat::ProfileGetString(f, u"S", u"k"), value);
        EXPECT_EQ(plat::ProfileWriteRefusal(u"S", u"k", value), u"");
    }
}

// The names in the test's folder.
std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs `body` in a child process; its exit code (-1 when a signal ended it).
template <class Body>
int InChild(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Several processes writing keys of one file at once: each write is made to
// the file as it is then, under the lock that they all take, so every key of
// every process lands and every section stays.
TEST_F(ProfileTest, WritesOfSeveralProcessesAtOnceAllLand) {
    Put("p.ini", "[Keep]\nfirst=1\n[Other]\nsecond=2\n");
    const auto f = File("p.ini");
    constexpr int kProcesses = 4, kKeys = 25;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            bool ok = true;
            for (int k = 0; k < kKeys; ++k) {
                const std::u16string key = plat::ToUtf16("p" + std::to_string(p) + "k" + std::to_string(k));
                ok = plat::ProfileWriteString(f, p % 2 ? u"Odd" : u"Even", key, key) && ok;
            }
            ::_exit(ok ? 0 : 1);
        }
        ASSERT_GT(pid, 0);
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // The sections that were there first, then the new ones in the order
    // in which the processes happened to add them.
    std::vector<std::u16string> sections = plat::ProfileSectionNames(f);
    ASSERT_EQ(sections.size(), 4u);
    std::sort(sections.begin() + 2, sections.end());
    EXPECT_EQ(sections, (std::vector<std::u16string>{u"Keep", u"Other", u"Even", u"Odd"}));
    EXPECT_EQ(plat::ProfileGetString(f, u"Keep", u"first"), u"1");
    EXPECT_EQ(plat::ProfileGetString(f, u"Other", u"second"), u"2");
    for (int p = 0; p < kProcesses; ++p)
        for (int k = 0; k < kKeys; ++k) {
            const std::u16string key = plat::ToUtf16("p" + std::to_string(p) + "k" + std::to_string(k));
            EXPECT_EQ(plat::ProfileGetString(f, p % 2 ? u"Odd" : u"Even", key), key) << plat::ToUtf8(key);
        }
    // The lock file stays beside the file; no new file is left.
    EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{"p.ini", "p.ini.lock"}));
}

// A reader never sees a file half written: while another process rewrites
// it over and over, every read finds every section and its last key.
TEST_F(ProfileTest, AReaderSeesTheOldFileOrTheNewOneNeverAPart) {
    std::string text;
    for (int s = 0; s < 20; ++s) text += "[S" + std::to_string(s) + "]\nkey=" + std::string(200, 'x') + "\n";
    text += "[Last]\nend=1\n";
    Put("r.ini", text);
    const auto f = File("r.ini");
    const pid_t writer = ::fork();
    if (writer == 0) {
        bool ok = true;
        for (int i = 0; i < 120; ++i) ok = plat::ProfileWriteString(f, u"S0", u"key", plat::ToUtf16(std::to_string(i))) && ok;
        ::_exit(ok ? 0 : 1);
    }
    ASSERT_GT(writer, 0);
    int torn = 0, reads = 0, status = 0;
    while (::waitpid(writer, &status, WNOHANG) == 0) {
        ++reads;
        if (plat::ProfileGetString(f, u"Last", u"end") != u"1" || plat::ProfileSectionNames(f).size() != 21) ++torn;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_EQ(plat::ProfileGetString(f, u"S0", u"key"), u"119");
}

// A write that cannot be finished (here: the file-size limit, as a full disk
// would) fails with the last error set and says why, and leaves the file as
// it was, byte for byte, and no new file beside it. A new file left by a writer killed
// before its rename goes with the next write.
TEST_F(ProfileTest, AFailedWriteLeavesTheFileAsItWas) {
    const std::string before = "[S]\r\nk=old\r\n";
    Put("f.ini", before);
    const auto f = File("f.ini");
    const int code = InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{8, 8};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
        if (plat::ProfileWriteString(f, u"S", u"k", u"a value longer than the limit")) return 3;
        if (plat::ProfileWriteFailure() !=
            u"writing the new " + f + u" failed: File too large (the file-size limit)")
            return 5;
        return plat::GetLastError() == plat::ERROR_WRITE_FAULT ? 0 : 4;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Get("f.ini"), before);
    EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{"f.ini", "f.ini.lock"}));

    Put(".f.ini.new-999999-0", "[S]\r\nk=half");
    ASSERT_TRUE(plat::ProfileWriteString(f, u"S", u"k", u"new"));
    EXPECT_EQ(Get("f.ini"), "[S]\r\nk=new\r\n");
    EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{"f.ini", "f.ini.lock"}));
}

// A read-only file is written only by a write that asks for it, and then
// only replaced: the new file is writable (the owner's write bit added),
// while the read-only file itself keeps its mode and bytes when such a write
// has nothing to write or fails (here: the lock a folder).
TEST_F(ProfileTest, AReadOnlyFileWrittenAllTheSameKeepsItsModeUnlessReplaced) {
    std::vector<unsigned> modes{0444, 0400, 0555};
    if (::geteuid() == 0) modes.push_back(0);  // only root reads a file of mode 000
    for (const unsigned mode : modes) {
        SCOPED_TRACE(mode);
        const std::string name = "ro" + std::to_string(mode) + ".ini";
        const fs::path path = dir_ / name, lock = dir_ / (name + ".lock");
        Put(name.c_str(), "[S]\nk=old\n");
        const auto f = File(name.c_str());
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        struct stat before {}, after {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        const auto check = [&](unsigned expected, bool replaced) {
            ASSERT_EQ(::stat(path.c_str(), &after), 0);
            EXPECT_EQ(after.st_mode & 07777, expected);
            EXPECT_EQ(after.st_ino != before.st_ino, replaced);
        };

        EXPECT_FALSE(plat::ProfileWriteString(f, u"S", u"k", u"new"));
        check(mode, false);
        EXPECT_TRUE(plat::ProfileWriteStrings(f, {{u"S", u"k", u"old"}}, plat::ProfileReadOnly::WrittenWritable));
        check(mode, false);
        fs::create_directory(lock);
        EXPECT_FALSE(plat::ProfileWriteStrings(f, {{u"S", u"k", u"new"}}, plat::ProfileReadOnly::WrittenWritable));
        EXPECT_NE(plat::ToUtf8(plat::ProfileWriteFailure()).find("it is a folder"), std::string::npos);
        check(mode, false);
        fs::remove(lock);
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        EXPECT_EQ(Get(name.c_str()), "[S]\nk=old\n");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);

        EXPECT_TRUE(plat::ProfileWriteStrings(f, {{u"S", u"k", u"new"}}, plat::ProfileReadOnly::WrittenWritable));
        check(mode | 0200, true);
        EXPECT_EQ(plat::ProfileGetString(f, u"S", u"k"), u"new");
    }
}

// The new file of a writer killed before its rename goes with the next read
// of the file when no writer is at work on it (its lock free); while a
// writer holds the lock, its new file is never touched.
TEST_F(ProfileTest, AReadTakesAwayAKilledWritersNewFileNeverOneAWriterHolds) {
    Put("k.ini", "[S]\nk=1\n");
    const auto f = File("k.ini");
    ASSERT_TRUE(plat::ProfileWriteString(f, u"S", u"k", u"2"));  // the lock file, as any writer leaves it
    const std::vector<std::string> alone{"k.ini", "k.ini.lock"};
    const std::string left = ".k.ini.new-999999999-0";
    Put(left.c_str(), "[S]\nk=ha");
    const int lock = ::open((dir_ / "k.ini.lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    EXPECT_EQ(plat::ProfileGetString(f, u"S", u"k"), u"2");
    EXPECT_EQ(plat::ProfileSectionNames(f), std::vector<std::u16string>{u"S"});
    plat::ProfileRemoveLeftOvers(f);
    EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{left, "k.ini", "k.ini.lock"}));
    ::close(lock);
    EXPECT_EQ(plat::ProfileGetString(f, u"S", u"k"), u"2");
    EXPECT_EQ(NamesIn(dir_), alone);
    Put(left.c_str(), "[S]\nk=ha");
    plat::ProfileRemoveLeftOvers(f);
    EXPECT_EQ(NamesIn(dir_), alone);
    EXPECT_EQ(Get("k.ini"), "[S]\nk=2\n");
}

// The rewrite puts a new file in place and keeps the old one's mode; a
// write that changes nothing leaves the file alone; the keys of one batch
// are written in one rewrite and read back as single writes would leave them.
TEST_F(ProfileTest, ARewriteReplacesTheFileWholeKeepsItsModeAndBatchesKeys) {
    Put("m.ini", "[A]\nx=1\n");
    const auto f = File("m.ini");
    ASSERT_EQ(::chmod((dir_ / "m.ini").c_str(), 0640), 0);
    struct stat before {}, after {};
    ASSERT_EQ(::stat((dir_ / "m.ini").c_str(), &before), 0);
    ASSERT_TRUE(plat::ProfileWriteString(f, u"A", u"x", u"1"));
    ASSERT_EQ(::stat((dir_ / "m.ini").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);  // nothing changed, nothing written

    ASSERT_TRUE(plat::ProfileWriteStrings(f, {{u"A", u"x", u"2"}, {u"B", u"y", u"3"}, {u"a", u"z", u"4"}, {u"B", u"y", u"5"}}));
    ASSERT_EQ(::stat((dir_ / "m.ini").c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(Get("m.ini"), "[A]\nx=2\nz=4\n[B]\ny=5\n");

    // One refused value refuses the batch: nothing is written.
    plat::SetLastError(0);
    EXPECT_FALSE(plat::ProfileWriteStrings(f, {{u"A", u"x", u"9"}, {u"B", u"y", u"a\nb"}}));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_INVALID_DATA);
    EXPECT_EQ(Get("m.ini"), "[A]\nx=2\nz=4\n[B]\ny=5\n");
}

// A file that is a symbolic link stays one: the file it names is replaced in
// its own folder (a link to nothing makes that file), and its lock lives
// there too. A loop of links is refused.
TEST_F(ProfileTest, ALinkedFileStaysALinkAndItsTargetIsReplaced) {
    fs::create_directories(dir_ / "real");
    fs::create_directories(dir_ / "links");
    Put("real/target.ini", "[S]\nk=old\n");
    fs::create_symlink("../real/target.ini", dir_ / "links" / "linked.ini");
    fs::create_symlink(dir_ / "real" / "made.ini", dir_ / "links" / "dangling.ini");
    fs::create_symlink("loop2.ini", dir_ / "links" / "loop1.ini");
    fs::create_symlink("loop1.ini", dir_ / "links" / "loop2.ini");

    ASSERT_TRUE(plat::ProfileWriteString(File("links/linked.ini"), u"S", u"k", u"new"));
    ASSERT_TRUE(plat::ProfileWriteString(File("links/dangling.ini"), u"S", u"k", u"made"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "links" / "linked.ini"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "links" / "dangling.ini"));
    EXPECT_EQ(Get("real/target.ini"), "[S]\nk=new\n");
    EXPECT_EQ(Get("real/made.ini"), "[S]\r\nk=made\r\n");
    EXPECT_EQ(NamesIn(dir_ / "real"),
              (std::vector<std::string>{"made.ini", "made.ini.lock", "target.ini", "target.ini.lock"}));
    EXPECT_EQ(NamesIn(dir_ / "links"),
              (std::vector<std::string>{"dangling.ini", "linked.ini", "loop1.ini", "loop2.ini"}));

    plat::SetLastError(0);
    EXPECT_FALSE(plat::ProfileWriteString(File("links/loop1.ini"), u"S", u"k", u"v"));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_ACCESS_DENIED);
}

// Any ini file where something else than a regular file stands (a FIFO, a
// folder, a link to a device node, a FIFO as the lock): a read finds
// nothing and a write is refused, saying what stands there; nothing blocks
// (the calls run in a child that an alarm ends), nothing is replaced, and no
// lock is made beside it or beside the node a link leads to.
TEST_F(ProfileTest, WhatIsNoRegularFileIsReadAsMissingAndNeverWritten) {
    fs::create_directories(dir_ / "dev");
    ASSERT_EQ(::mkfifo((dir_ / "fifo.ini").c_str(), 0644), 0);
    fs::create_directories(dir_ / "folder.ini");
    Put("locked.ini", "[S]\nk=old\n");
    ASSERT_EQ(::mkfifo((dir_ / "locked.ini.lock").c_str(), 0644), 0);
    const bool device = ::mknod((dir_ / "dev" / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
    if (device) fs::create_symlink(dir_ / "dev" / "null", dir_ / "device.ini");
    const struct {
        const char* name;
        std::string why;
    } cases[] = {
        {"fifo.ini", (dir_ / "fifo.ini").string() + " is not a regular file: it is a FIFO (named pipe)"},
        {"folder.ini", (dir_ / "folder.ini").string() + " is not a regular file: it is a folder"},
        {"locked.ini", "the lock file " + (dir_ / "locked.ini.lock").string() +
                           " is not a regular file: it is a FIFO (named pipe)"},
        {"device.ini", (dir_ / "device.ini").string() + " (a symbolic link to " + (dir_ / "dev" / "null").string() +
                           ") is not a regular file: it is a character device"},
    };
    const std::vector<std::string> names = NamesIn(dir_), devices = NamesIn(dir_ / "dev");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "device.ini" && !device) continue;  // a device node needs root
        const auto f = File(c.name);
        const bool isRegular = std::string(c.name) == "locked.ini";
        const int code = InChild([&] {
            ::alarm(20);
            if (plat::ProfileGetString(f, u"S", u"k") != (isRegular ? std::optional<std::u16string>(u"old") : std::nullopt))
                return 2;
            if (plat::ProfileWriteString(f, u"S", u"k", u"new")) return 3;
            return plat::ToUtf8(plat::ProfileWriteFailure()) == c.why ? 0 : 4;
        });
        EXPECT_EQ(code, 0);
    }
    EXPECT_EQ(NamesIn(dir_), names);
    EXPECT_EQ(NamesIn(dir_ / "dev"), devices);
    EXPECT_TRUE(fs::is_fifo(dir_ / "fifo.ini"));
    EXPECT_TRUE(fs::is_fifo(dir_ / "locked.ini.lock"));
    EXPECT_EQ(Get("locked.ini"), "[S]\nk=old\n");
    if (device) {
        EXPECT_TRUE(fs::is_character_file(dir_ / "dev" / "null"));
    }
}

TEST_F(ProfileTest, NameWithoutFolderLivesInProfileFolder) {
    plat::SetProfileFolder(plat::ToUtf16(dir_.string()));
    ASSERT_TRUE(plat::ProfileWriteString(u"bare.ini", u"S", u"k", u"v"));
    EXPECT_TRUE(fs::exists(dir_ / "bare.ini"));
    EXPECT_EQ(plat::ProfileGetString(plat::DefaultProfileFile(), u"S", u"k"), std::nullopt);
    plat::SetProfileFolder(u"");
}

}  // namespace
