// The ZIP writer: entries read back with the unzip side of the same library.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "test_paths.h"
#include "zip_reader.h"
#include "vcl/exception.h"
#include "zip/zip_writer.h"

namespace {

using testzip::Entry;
using testzip::ReadArchive;

// The temporary stream is closed at the end of the statement, so the bytes are on disk before the
// next call reads them; binary mode keeps them unchanged.
void Write(const std::filesystem::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

// Method numbers follow the ZIP format: 8 is deflate and 0 is stored. Names with an extension of
// an already compressed format are stored, matched regardless of letter case (old.ZIP), while
// everything else is deflated, the empty file included.
TEST(ZipWriter, DeflatesOrStoresByExtensionAndKeepsContent) {
    testpaths::TempDir dir;
    const std::string text(5000, 'a');
    struct Case {
        const char* name;
        int method;
    } cases[] = {{"Settings.ini", 8}, {"trace.log", 8}, {"old.ZIP", 0}, {"a.gz", 0}, {"b.tgz", 0},
                 {"c.lzh", 0},       {"d.arj", 0},     {"e.arc", 0},   {"f.zoo", 0}, {"empty.dat", 8}};
    auto archive = dir.path() / "support.msf";
    {
        // No Close is called here: the archive is read only after the writer leaves this block, so
        // the test relies on its destruction to finish the file.
        plat::ZipWriter zip(archive);
        for (const auto& c : cases) {
            auto src = dir.path() / c.name;
            Write(src, std::string(c.name) == "empty.dat" ? "" : text);
            zip.AddFile(src, c.name);
        }
        // The count is checked while the writer is still open, so it counts added entries rather
        // than what reached the disk.
        EXPECT_EQ(zip.EntryCount(), std::size(cases));
    }
    auto entries = ReadArchive(archive);
    ASSERT_EQ(entries.size(), std::size(cases));
    for (const auto& c : cases) {
        const Entry& e = entries[c.name];
        EXPECT_EQ(e.method, c.method) << c.name;
        EXPECT_EQ(e.content, std::string(c.name) == "empty.dat" ? "" : text) << c.name;
    }
}

// A file under the archive's name stays as it was until the archive is
// finished, which then takes its place whole; nothing is left beside it.
TEST(ZipWriter, TheArchiveTakesItsPlaceWhenFinished) {
    testpaths::TempDir dir;
    const auto archive = dir.path() / "support.msf";
    Write(archive, "the archive before");
    Write(dir.path() / "a.ini", "[A]\nk=v\n");
    plat::ZipWriter zip(archive);
    zip.AddFile(dir.path() / "a.ini", "a.ini");
    // Before Close the old bytes are still under the name, so the entries are written somewhere
    // else until the archive is finished.
    EXPECT_EQ(testpaths::FileBytes(archive), "the archive before");
    zip.Close();
    auto entries = ReadArchive(archive);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries["a.ini"].content, "[A]\nk=v\n");
    // Only the archive and a.ini may remain, and no name may hold a '~', so a working file used
    // while writing must be gone after Close.
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        ++files;
        EXPECT_EQ(e.path().filename().string().find('~'), std::string::npos) << e.path();
    }
    EXPECT_EQ(files, 2u);
}

// A symbolic or hard link under the archive's name is replaced by the
// archive: the file it leads to keeps its bytes.
TEST(ZipWriter, ALinkUnderTheArchivesNameIsReplacedNotWrittenThrough) {
    testpaths::TempDir dir;
    const auto archive = dir.path() / "support.msf", elsewhere = dir.path() / "elsewhere.txt";
    Write(dir.path() / "a.ini", "[A]\nk=v\n");
    // Both kinds of link are tried in turn against the same archive name and target file.
    for (const bool hard : {false, true}) {
        SCOPED_TRACE(hard ? "a hard link" : "a symbolic link");
        // The archive left by the previous pass is removed first, since a link cannot be created
        // over an existing file.
        std::filesystem::remove(archive);
        Write(elsewhere, "the user's own file");
        if (hard) std::filesystem::create_hard_link(elsewhere, archive);
        else std::filesystem::create_symlink(elsewhere, archive);
        {
            plat::ZipWriter zip(archive);
            zip.AddFile(dir.path() / "a.ini", "a.ini");
        }
        EXPECT_EQ(testpaths::FileBytes(elsewhere), "the user's own file");
        // A count of one shows the archive no longer shares the target's file, which a hard link
        // would otherwise do.
        EXPECT_EQ(std::filesystem::hard_link_count(elsewhere), 1u);
        // symlink_status does not follow a link, so this checks that the archive name itself is
        // now a regular file rather than a link.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(archive)));
        EXPECT_EQ(ReadArchive(archive).size(), 1u);
    }
}

// Three failures each throw vcl::Exception: a folder that does not exist at construction, a source
// file that does not exist, and an AddFile after Close.
TEST(ZipWriter, FailuresAreReported) {
    testpaths::TempDir dir;
    // The writer is a temporary built inside the check, so only its constructor is expected to
    // throw.
    EXPECT_THROW(plat::ZipWriter(dir.path() / "no/such/folder/a.zip"), vcl::Exception);
    plat::ZipWriter zip(dir.path() / "a.zip");
    EXPECT_THROW(zip.AddFile(dir.path() / "missing.txt", "missing.txt"), vcl::Exception);
    zip.Close();
    Write(dir.path() / "x.txt", "x");
    EXPECT_THROW(zip.AddFile(dir.path() / "x.txt", "x.txt"), vcl::Exception);
}

}  // namespace
