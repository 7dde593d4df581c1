#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "icons/icons.h"
#include "lasterror/lasterror.h"
#include "launcher/launcher.h"
#include "registry/registry.h"
#include "shellfolders/shellfolders.h"
#include "text/utf.h"
#include "version/version.h"

namespace {

TEST(Registry, KeysAndNamesMatchWithoutRegardToCaseAndDeleteTakesSubKeys) {
    using namespace plat::registry;
    Clear();
    SetValue(Root::CurrentUser, u"Software\\A\\B", u"Desktop", std::u16string(u"x"));
    SetValue(Root::CurrentUser, u"software\\a\\b", u"DESKTOP", std::u16string(u"y"));
    SetValue(Root::CurrentUser, u"Software\\A\\B", u"Count", uint32_t{3});
    EXPECT_EQ(GetString(Root::CurrentUser, u"SOFTWARE\\a\\b", u"desktop"), u"y");
    EXPECT_EQ(GetString(Root::CurrentUser, u"Software\\A\\B", u"Count"), std::nullopt);  // not a text
    EXPECT_EQ(ValueNames(Root::CurrentUser, u"Software\\A\\B"), (std::vector<std::u16string>{u"Desktop", u"Count"}));
    EXPECT_FALSE(KeyExists(Root::LocalMachine, u"Software\\A\\B"));
    EXPECT_TRUE(KeyExists(Root::CurrentUser, u"Software\\A"));
    EXPECT_TRUE(DeleteKey(Root::CurrentUser, u"software\\a"));
    EXPECT_FALSE(KeyExists(Root::CurrentUser, u"Software\\A\\B"));
    EXPECT_TRUE(KeyExists(Root::CurrentUser, u"Software"));
    Clear();
}

// Into a buffer that held a longer text, as the tester-file writer reuses
// one per bound parameter: the result replaces the old text and equals the
// returning conversion, ill-formed input included.
TEST(Utf, ConversionIntoABufferReplacesWhatItHeld) {
    const struct {
        std::u16string wide;
        std::string narrow;
    } cases[] = {
        {u"", ""},
        {u"Prüfer", "Pr\xC3\xBC" "fer"},
        {u"\u20AC 5", "\xE2\x82\xAC 5"},
        {u"\U0001F50C", "\xF0\x9F\x94\x8C"},               // a surrogate pair
        {std::u16string(1, char16_t(0xD800)) + u"x", "\xEF\xBF\xBDx"},  // a lone surrogate
    };
    std::string buffer = "a longer text that was in the buffer before";
    for (const auto& c : cases) {
        plat::ToUtf8(c.wide, buffer);
        EXPECT_EQ(buffer, c.narrow);
        EXPECT_EQ(plat::ToUtf8(c.wide), c.narrow);
    }
}

TEST(ShellFolders, TableFromEnvironmentAndOverrides) {
    plat::ResetSpecialFolders();
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", "/home/tester", 1);
    ::unsetenv("XDG_DOCUMENTS_DIR");
    ::setenv("XDG_DESKTOP_DIR", "/srv/desk", 1);
    EXPECT_EQ(plat::SpecialFolderPath(plat::CSIDL_COMMON_DOCUMENTS), u"/home/tester/Documents/");
    EXPECT_EQ(plat::SpecialFolderPath(plat::CSIDL_DESKTOPDIRECTORY), u"/srv/desk/");
    EXPECT_EQ(plat::SpecialFolderPath(0x7777), u"");
    plat::SetSpecialFolder(plat::CSIDL_COMMON_DOCUMENTS, u"/data/shared");
    EXPECT_EQ(plat::SpecialFolderPath(plat::CSIDL_COMMON_DOCUMENTS), u"/data/shared/");
    plat::ResetSpecialFolders();
    ::unsetenv("XDG_DESKTOP_DIR");
    ::setenv("HOME", home.c_str(), 1);
}

TEST(VersionBlocks, LookupByBareNameAndQueryByTranslation) {
    plat::VersionBlock block;
    block.strings["ProductName"] = "Pr\xC3\xBC" "fer";
    plat::RegisterVersionBlock(u"libX.so", block);
    EXPECT_GT(plat::GetFileVersionInfoSize(u"/any/folder/libX.so"), 0u);
    EXPECT_EQ(plat::GetFileVersionInfoSize(u"/any/folder/libY.so"), 0u);
    auto got = plat::GetFileVersionInfo(u"libX.so");
    ASSERT_TRUE(got);
    EXPECT_EQ(plat::VerQueryString(*got, "StringFileInfo\\040704E4\\ProductName"), "Pr\xC3\xBC" "fer");
    EXPECT_EQ(plat::VerQueryString(*got, "StringFileInfo\\040904B0\\ProductName"), std::nullopt);
    EXPECT_EQ(plat::VerQueryString(*got, "StringFileInfo\\040704E4\\Comments"), std::nullopt);
    plat::UnregisterVersionBlock(u"libX.so");
    EXPECT_EQ(plat::GetFileVersionInfoSize(u"libX.so"), 0u);
}

// A module's icon resource by name (any letter case), held as the registry's
// own copy; bytes that are no icon file are refused.
TEST(IconResources, TheLoaderAnswersOneHandlePerRegisteredIcon) {
    // An icon file with one 16 x 16 image of 4 bytes.
    static const unsigned char icon[] = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 4, 0, 0, 0,
                                         22, 0, 0, 0, 1, 2, 3, 4};
    static const unsigned char cut[] = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 9, 0, 0, 0,
                                        22, 0, 0, 0, 1, 2, 3, 4};  // its image runs past the end
    static const unsigned char cursor[] = {0, 0, 2, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 4, 0, 0, 0,
                                           22, 0, 0, 0, 1, 2, 3, 4};
    EXPECT_FALSE(plat::RegisterIconResource(u"/a/libX.so", u"BAD", cut));
    EXPECT_FALSE(plat::RegisterIconResource(u"/a/libX.so", u"BAD", cursor));
    EXPECT_EQ(plat::LoadIcon(u"/a/libX.so", u"BAD"), 0);
    ASSERT_TRUE(plat::RegisterIconResource(u"/a/libX.so", u"AddInIcon", icon));
    const intptr_t handle = plat::LoadIcon(u"/b/libX.so", u"ADDINICON");
    ASSERT_NE(handle, 0);
    EXPECT_EQ(plat::LoadIcon(u"libx.so", u"addinicon"), handle);
    EXPECT_EQ(plat::LoadIcon(u"/a/libY.so", u"ADDINICON"), 0);
    const std::span<const unsigned char> file = plat::IconFile(handle);
    EXPECT_TRUE(std::ranges::equal(file, icon));
    EXPECT_NE(file.data(), icon) << "the registry holds a copy, not the module's bytes";
    EXPECT_EQ(plat::IconFileSize(file).width, 16);
    EXPECT_TRUE(plat::IconFile(handle + 1000).empty());

    // Unregistered (the module unloaded): no handle for it, its handle
    // answers no file, and what it answered before stays readable.
    plat::UnregisterIconResource(u"libX.so", u"ADDINICON");
    EXPECT_EQ(plat::LoadIcon(u"/a/libX.so", u"ADDINICON"), 0);
    EXPECT_TRUE(plat::IconFile(handle).empty());
    EXPECT_TRUE(std::ranges::equal(file, icon));
    // Registered again (the module loaded again): the same handle, the same
    // copy; other bytes under the name: the same handle answers them, and the
    // earlier answer still holds the old bytes.
    ASSERT_TRUE(plat::RegisterIconResource(u"/c/libX.so", u"ADDINICON", icon));
    EXPECT_EQ(plat::LoadIcon(u"/a/libX.so", u"ADDINICON"), handle);
    EXPECT_EQ(plat::IconFile(handle).data(), file.data());
    unsigned char other[sizeof icon];
    std::ranges::copy(icon, other);
    other[sizeof other - 1] = 9;
    ASSERT_TRUE(plat::RegisterIconResource(u"/c/libX.so", u"ADDINICON", other));
    EXPECT_EQ(plat::LoadIcon(u"/a/libX.so", u"ADDINICON"), handle);
    EXPECT_TRUE(std::ranges::equal(plat::IconFile(handle), other));
    EXPECT_TRUE(std::ranges::equal(file, icon));
    plat::UnregisterIconResource(u"libX.so", u"ADDINICON");
}

TEST(Launcher, RecordsLaunchesAndHandlerDecides) {
    plat::ClearRecordedLaunches();
    EXPECT_TRUE(plat::ShellLaunch({u"open", u"/docs/Manual_ger.pdf", u"", u"", 1}));
    auto previous = plat::SetLaunchHandler([](const plat::LaunchRequest& r) { return r.file.starts_with(u"mailto:"); });
    EXPECT_FALSE(plat::ShellLaunch({u"open", u"/x.rtf", u"", u"", 1}));
    EXPECT_TRUE(plat::ShellLaunch({u"open", u"mailto:a@b", u"", u"", 1}));
    plat::SetLaunchHandler(previous);
    auto rec = plat::RecordedLaunches();
    ASSERT_EQ(rec.size(), 3u);
    EXPECT_EQ(rec[0].file, u"/docs/Manual_ger.pdf");
    EXPECT_EQ(rec[2].file, u"mailto:a@b");
    plat::ClearRecordedLaunches();
}

TEST(Launcher, StartAndWaitUsesAnArgumentVectorWithoutShell) {
    // A shell would expand the quotes and the semicolon; the vector keeps them as one argument.
    EXPECT_EQ(plat::StartAndWait({"/bin/sh", "-c", "exit 3"}), 3);
    EXPECT_EQ(plat::StartAndWait({"test", "a;b", "=", "a;b"}), 0);
    plat::SetLastError(0);
    EXPECT_EQ(plat::StartAndWait({"/nonexistent/program"}), std::nullopt);
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_FILE_NOT_FOUND);
}

// Without a runner a program is recorded and never started; an installed
// runner decides, and every start is recorded either way.
TEST(Launcher, StartedProgramsAreRecordedAndOnlyARunnerStartsThem) {
    const std::string marker = ::testing::TempDir() + "run-marker-" + std::to_string(::getpid());
    std::remove(marker.c_str());
    plat::ClearRecordedRuns();
    EXPECT_EQ(plat::RunAndWait({"touch", marker}), 0);
    EXPECT_FALSE(std::filesystem::exists(marker));
    auto previous = plat::SetRunHandler(plat::StartAndWait);
    EXPECT_EQ(plat::RunAndWait({"touch", marker}), 0);
    EXPECT_TRUE(std::filesystem::exists(marker));
    EXPECT_EQ(plat::RunAndWait({"/nonexistent/program", "/q"}), std::nullopt);
    plat::SetRunHandler(previous);
    plat::SetLastError(0);
    EXPECT_EQ(plat::RunAndWait({}), std::nullopt);  // no program: not recorded
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_INVALID_PARAMETER);
    const std::vector<std::vector<std::string>> expected{
        {"touch", marker}, {"touch", marker}, {"/nonexistent/program", "/q"}};
    EXPECT_EQ(plat::RecordedRuns(), expected);
    plat::ClearRecordedRuns();
    std::remove(marker.c_str());
}

}  // namespace
