// Copying a file's contents: every byte arrives, whether the kernel copies
// between the two files itself or the bytes go through the process (a pipe as
// the target, which the kernel does not copy into), and a failed write is told
// apart from a failed read. Opening a file of the home for writing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "files/files.h"

namespace {

std::string ReadAll(int fd) {
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    return out;
}

class CopyContentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("copy_contents_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        // Not a whole number of any buffer or page.
        std::mt19937 random(5);
        for (int i = 0; i < 200001; ++i) bytes_ += static_cast<char>(random());
        std::ofstream(dir_ / "from", std::ios::binary) << bytes_;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    plat::FileHandle OpenSource() { return plat::FileHandle(::open((dir_ / "from").c_str(), O_RDONLY | O_CLOEXEC)); }

    std::filesystem::path dir_;
    std::string bytes_;
};

TEST_F(CopyContentsTest, EveryByteArrivesInAFileAndThroughAPipe) {
    {
        plat::FileHandle from = OpenSource();
        plat::FileHandle to(::open((dir_ / "to").c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        ASSERT_TRUE(from && to);
        bool failedRead = true;
        EXPECT_EQ(plat::CopyContents(from.Get(), to.Get(), failedRead), 0);
        ASSERT_EQ(::lseek(to.Get(), 0, SEEK_SET), 0);
        EXPECT_EQ(ReadAll(to.Get()), bytes_) << "into a file";
    }
    {
        plat::FileHandle from = OpenSource();
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        plat::FileHandle readEnd(ends[0]), writeEnd(ends[1]);
        std::string arrived;
        std::thread reader([&] { arrived = ReadAll(readEnd.Get()); });
        bool failedRead = true;
        EXPECT_EQ(plat::CopyContents(from.Get(), writeEnd.Get(), failedRead), 0);
        writeEnd.Close();
        reader.join();
        EXPECT_EQ(arrived, bytes_) << "through a pipe";
    }
}

TEST_F(CopyContentsTest, AFailedWriteIsNoFailedRead) {
    plat::FileHandle from = OpenSource();
    plat::FileHandle to(::open((dir_ / "from").c_str(), O_RDONLY | O_CLOEXEC));  // not open for writing
    ASSERT_TRUE(from && to);
    bool failedRead = true;
    EXPECT_EQ(plat::CopyContents(from.Get(), to.Get(), failedRead), EBADF);
    EXPECT_FALSE(failedRead);
}

}  // namespace

// The one way a file of the home is opened for writing: only a regular file
// with no other name stays open, O_TRUNC cuts it only then, and anything
// else (a link, another name of a file, a pipe without a reader, a folder)
// is said and left as it is, without waiting on it.
TEST(OpenHomeFileForWriting, OnlyAFileOfItsOwnIsOpenedAndCut) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("home_file_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path name = dir / "log", outside = dir / "outside";
    const std::string bytes = "the user's own file\n";
    const struct {
        const char* what;
        void (*make)(const std::filesystem::path& name, const std::filesystem::path& outside);
        int flags;
        const char* reason;  // "" when it is opened
    } cases[] = {
        {"nothing there, made", [](const std::filesystem::path&, const std::filesystem::path&) {}, O_CREAT, ""},
        {"a file of its own, cut",
         [](const std::filesystem::path& n, const std::filesystem::path&) { std::ofstream(n) << "old"; }, O_TRUNC, ""},
        {"another name of a file",
         [](const std::filesystem::path& n, const std::filesystem::path& o) { std::filesystem::create_hard_link(o, n); },
         O_CREAT | O_TRUNC, "is a file with another name as well (a hard link)"},
        {"a symbolic link to a file",
         [](const std::filesystem::path& n, const std::filesystem::path& o) { std::filesystem::create_symlink(o, n); },
         O_CREAT | O_TRUNC, "is not a regular file: it is a symbolic link"},
        {"a symbolic link that leads nowhere",
         [](const std::filesystem::path& n, const std::filesystem::path& o) {
             std::filesystem::create_symlink(o.string() + ".new", n);
         },
         O_CREAT | O_TRUNC, "is not a regular file: it is a symbolic link"},
        {"a pipe without a reader",
         [](const std::filesystem::path& n, const std::filesystem::path&) { ASSERT_EQ(::mkfifo(n.c_str(), 0600), 0); },
         O_CREAT, "is not a regular file: it is a FIFO (named pipe)"},
        {"a folder",
         [](const std::filesystem::path& n, const std::filesystem::path&) { std::filesystem::create_directory(n); },
         O_CREAT, "is not a regular file: it is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(name);
        std::ofstream(outside, std::ios::binary | std::ios::trunc) << bytes;
        c.make(name, outside);
        plat::OpenedFile opened = plat::OpenHomeFileForWriting(name, O_WRONLY | c.flags, 0600);
        if (*c.reason == '\0') {
            ASSERT_EQ(opened.kind, plat::FileKind::Regular) << opened.Why(name);
            EXPECT_EQ(opened.links, 1u);
            EXPECT_EQ(std::filesystem::file_size(name), 0u);
            EXPECT_EQ(plat::WriteAll(opened.handle.Get(), "new"), 0);
        } else {
            EXPECT_EQ(opened.kind, plat::FileKind::Other);
            EXPECT_FALSE(opened.handle);
            EXPECT_EQ(opened.Why(name), name.string() + ": " + c.reason);
        }
        std::ifstream in(outside, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
        EXPECT_FALSE(std::filesystem::exists(outside.string() + ".new"));
    }
    EXPECT_FALSE(plat::HasAnotherName(outside));
    std::filesystem::create_hard_link(outside, name.string() + "2");
    EXPECT_TRUE(plat::HasAnotherName(outside));
    std::filesystem::remove_all(dir);
}
