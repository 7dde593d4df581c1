// Copying a file's contents: every byte arrives, whether the kernel copies
// between the two files itself or the bytes go through the process (a pipe as
// the target, which the kernel does not copy into), and a failed write is told
// apart from a failed read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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
