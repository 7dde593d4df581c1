// The thin operating-system wrappers: running programs, module names, the
// desktop rule, drops, the application's message box and the last error
// during shutdown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>

#include "BTL_FileStream.h"
#include "WIN_Error.h"
#include "WIN_IniFileW.h"
#include "WIN_Wrappers.h"
#include "lasterror/lasterror.h"
#include "launcher/launcher.h"
#include "msgbox/msgbox.h"
#include "registry/registry.h"
#include "text/utf.h"
#include "ui/vcl.h"
#include "vcl/stream.h"

namespace {

// SetUp clears the recorded dialogs before each test; TearDown removes the runner, leaves the
// application running again and zeroes the last error, so a test that calls Terminate does not put
// later tests into the shutdown behaviour.
class WinWrappers : public ::testing::Test {
protected:
    // These tests start real programs: the runner that starts them.
    void SetUp() override {
        ui::User().Reset();
        plat::SetRunHandler(plat::StartAndWait);
    }
    void TearDown() override {
        plat::SetRunHandler({});
        vcl::Application()->ResetTerminated();
        plat::SetLastError(0);
        ui::User().Reset();
    }
};

TEST_F(WinWrappers, ExecuteAndWaitRunsAnArgumentVectorWithoutShell) {
    EXPECT_TRUE(WIN::ExecuteAndWait({u"true"}));
    // Arguments reach the program as they are: no shell splits or expands them.
    std::string marker = ::testing::TempDir() + "exec marker $(x)";
    // Removing any leftover first means the later remove can only return 0 if this run created the
    // file.
    std::remove(marker.c_str());
    EXPECT_TRUE(WIN::ExecuteAndWait({u"touch", plat::ToUtf16(marker)}));
    EXPECT_EQ(std::remove(marker.c_str()), 0);
    // A program that ends with a failure was still started and waited for.
    EXPECT_TRUE(WIN::ExecuteAndWait({u"false"}));
}

// Every way of starting a program treats a start that fails alike: the
// last-error check raises the system's reason while the application runs;
// during shutdown it shows the reason in a box and the answer is false.
TEST_F(WinWrappers, AFailedStartRaisesTheLastErrorOrShowsItDuringShutdown) {
    // `starts` picks the branch: a start that works must answer true and show nothing in both
    // passes. The last case shows that the application name is what runs: "true" starts even
    // though the command line's first word does not exist.
    struct Case {
        const char* what;
        std::function<bool()> run;
        bool starts;
    } cases[] = {
        {"argument vector, runs", [] { return WIN::ExecuteAndWait({u"true"}); }, true},
        {"argument vector, missing", [] { return WIN::ExecuteAndWait({u"/nonexistent/setup", u"/q"}); }, false},
        {"argument vector, empty", [] { return WIN::ExecuteAndWait({}); }, false},
        {"command line, runs", [] { return BTL::RunCommandAndWait(u"true"); }, true},
        {"command line, missing", [] { return BTL::RunCommandAndWait(u"\"/nonexistent/set up\" /q"); }, false},
        {"command line, empty", [] { return BTL::RunCommandAndWait(u""); }, false},
        {"application name, missing", [] { return BTL::RunAndWait(u"/nonexistent/setup", u"setup /q", 1); }, false},
        {"application name replaces the first word", [] { return BTL::RunAndWait(u"true", u"/nonexistent/x", 1); },
         true},
    };
    // The first pass runs every case while the application runs; the second runs them all again
    // after Terminate.
    for (bool shuttingDown : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (shuttingDown ? ", during shutdown" : ""));
            // Each case starts with no recorded dialogs and a zero last error, so neither count
            // nor code carries over from the case before.
            ui::User().Reset();
            if (shuttingDown) vcl::Application()->Terminate();
            plat::SetLastError(0);
            if (c.starts) {
                EXPECT_TRUE(c.run());
                EXPECT_TRUE(ui::Record().messages.empty());
            } else if (!shuttingDown) {
                try {
                    c.run();
                    // Reached only when the call returned instead of raising.
                    ADD_FAILURE() << "no exception";
                } catch (const WIN::XLastError& e) {
                    EXPECT_NE(e.Code(), 0u);
                    // The exception's text is the system text for its own code.
                    EXPECT_EQ(e.Message(), WIN::GetErrorText(e.Code()));
                }
                EXPECT_TRUE(ui::Record().messages.empty());
            } else {
                // Starting at true makes the EXPECT_FALSE prove that the call returned false; a
                // throw would leave it true and fail as well.
                bool answer = true;
                EXPECT_NO_THROW(answer = c.run());
                EXPECT_FALSE(answer);
                ASSERT_EQ(ui::Record().messages.size(), 1u);
                // The box shows the text for the last error still set after the call.
                EXPECT_EQ(ui::Record().messages[0].text, WIN::GetErrorText(plat::GetLastError()));
            }
            // The shutdown pass calls Terminate again for each case, so resetting here keeps the
            // next case's mode exactly as the outer loop says.
            vcl::Application()->ResetTerminated();
        }
    }
}

TEST_F(WinWrappers, UserShellFoldersComeFromTheRegistryWithTheProfileExpanded) {
    using plat::registry::Root;
    const std::u16string key = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    // getenv's pointer may not survive setenv, so the old value is copied into `saved` before it
    // is overwritten.
    const char* oldProfile = std::getenv("USERPROFILE");
    const std::optional<std::string> saved = oldProfile ? std::optional<std::string>(oldProfile) : std::nullopt;
    ::setenv("USERPROFILE", "/home/anna", 1);
    // Read before any value is written, so the key does not exist yet.
    EXPECT_EQ(BTL::GetUserShellFolder(u"Desktop"), u"");  // no key at all
    plat::registry::SetValue(Root::CurrentUser, key, u"Personal", u"%USERPROFILE%/Dokumente");
    // The variable appears twice, to show that every occurrence is expanded, not only the first.
    plat::registry::SetValue(Root::CurrentUser, key, u"Desktop", u"%USERPROFILE%/Desktop/%USERPROFILE%");
    // %TEMP% and the lower-case %userprofile% are left as written, since only %USERPROFILE% in
    // upper case is expanded.
    plat::registry::SetValue(Root::CurrentUser, key, u"Favorites", u"%TEMP%/%userprofile%/Favoriten");
    // A number rather than a text, so looking up "Cookies" gives "".
    plat::registry::SetValue(Root::CurrentUser, key, u"Cookies", uint32_t(7));
    struct Case {
        std::u16string name;
        std::u16string folder;
    } cases[] = {
        {u"Desktop", u"/home/anna/Desktop//home/anna"},       // every occurrence
        {u"Personal", u"/home/anna/Dokumente"},
        {u"Favorites", u"%TEMP%/%userprofile%/Favoriten"},    // only the upper-case variable
        {u"desktop", u""},                                    // names match by case
        {u"Music", u""},                                      // not in the key
        {u"Cookies", u""},                                    // not a text
    };
    for (const Case& c : cases) EXPECT_EQ(BTL::GetUserShellFolder(c.name), c.folder) << plat::ToUtf8(c.name);
    // A registry that fails while reading names no folder and raises nothing.
    auto previous = plat::registry::SetReadFailure(
        [](const std::u16string&, const std::u16string&) { throw std::runtime_error("access denied"); });
    // Starting from "unset" makes the check prove that the call returned "", not that it left the
    // variable untouched.
    std::u16string folder = u"unset";
    EXPECT_NO_THROW(folder = BTL::GetUserShellFolder(u"Desktop"));
    EXPECT_EQ(folder, u"");
    // The old read hook and an empty registry are restored so that later tests see neither the
    // failure nor this key.
    plat::registry::SetReadFailure(previous);
    plat::registry::Clear();
    if (saved) ::setenv("USERPROFILE", saved->c_str(), 1);
    else ::unsetenv("USERPROFILE");
}

TEST_F(WinWrappers, ModuleFileNamesAreFullPaths) {
    // nullptr names the running program, whose path must be absolute.
    std::u16string exe = BTL::ModuleFileName(nullptr);
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe[0], u'/');
    // vcl::Screen's code lies in the platform library, so the module holding its address is that
    // library.
    std::u16string platform = BTL::ModuleFileName(BTL::ModuleOfAddress(reinterpret_cast<const void*>(&vcl::Screen)));
    EXPECT_NE(platform.find(u"libaddin_platform.so"), std::u16string::npos) << plat::ToUtf8(platform);
    int local = 0;
    EXPECT_EQ(BTL::ModuleOfAddress(&local), nullptr);  // the stack is no module
}

// Desktop 1920 x 1080, form 200 x 100: at left 2500 the form is wholly to the right and moves to
// 1920 - 200 = 1720; at top 1200 it moves to 1080 - 100 = 980. At left -199 its right edge is at
// 1, so column 0 is still on the desktop and the form stays.
TEST_F(WinWrappers, KeepOnScreenMovesOnlyAFormWhollyOffTheDesktop) {
    struct Case {
        int left, top;
        int wantLeft, wantTop;
    };
    // Desktop 0,0 - 1920,1080; the form is 200 x 100.
    const Case cases[] = {
        {2500, 300, 1720, 300},   // right of the desktop
        {-400, 300, 0, 300},      // left of it
        {100, 1200, 100, 980},    // below it
        {-199, 300, -199, 300},   // one pixel on the desktop: stays
        {1919, -99, 1919, -99},   // one pixel at the top right corner: stays
    };
    for (const auto& c : cases) {
        // A new form for each case, so no case starts from a position the one before produced.
        vcl::TForm f(nullptr);
        f.SetBounds(c.left, c.top, 200, 100);
        BTL::KeepOnScreen(f);
        EXPECT_EQ(f.Left(), c.wantLeft) << c.left << "," << c.top;
        EXPECT_EQ(f.Top(), c.wantTop) << c.left << "," << c.top;
    }
}

TEST_F(WinWrappers, DroppedFilesComeInTheirOrderAndTheDropIsReleased) {
    BTL::TDropFiles drop{{u"/a/1.db", u"/a/2.db", u"/b/3.db"}};
    vcl::TStringList list;
    list.Add(u"old");
    // The list held "old": the result shows that the list is replaced, not appended to, and that
    // the names keep the drop's order.
    BTL::GetDroppedFiles(&drop, list);
    EXPECT_EQ(list.Lines(), (std::vector<std::u16string>{u"/a/1.db", u"/a/2.db", u"/b/3.db"}));
    EXPECT_TRUE(drop.finished);
    BTL::TDropFiles empty;
    // The list still held three names, so a count of 0 shows that an empty drop also clears it.
    BTL::GetDroppedFiles(&empty, list);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(empty.finished);
}

TEST_F(WinWrappers, MessageBoxTakesTheApplicationTitleAsCaption) {
    vcl::Application()->Title = u"Prüfhost";
    // While the application is present its title is the caption and the second argument is
    // ignored.
    EXPECT_EQ(BTL::MessageBox(u"Hinweis", u"ignored", plat::MB_OK), plat::IDOK);
    ASSERT_EQ(ui::Record().messages.size(), 1u);
    EXPECT_EQ(ui::Record().messages[0].caption, u"Prüfhost");
    ui::SetApplicationPresent(false);
    // With no application, the caption argument is used and, with nobody to answer, the default
    // button of MB_YESNO comes back.
    EXPECT_EQ(BTL::MessageBox(u"Frage?", u"Eigene", plat::MB_YESNO), plat::IDYES);  // nobody: default button
    ui::SetApplicationPresent(true);
    EXPECT_EQ(ui::Record().messages[1].caption, u"Eigene");
}

TEST_F(WinWrappers, LastErrorRaisesWhileRunningAndIsShownDuringShutdown) {
    plat::SetLastError(0);
    EXPECT_NO_THROW(WIN::CheckLastError());
    plat::SetLastError(2);
    // Any nonzero code raises while the application runs.
    EXPECT_THROW(WIN::CheckLastError(), WIN::XLastError);
    vcl::Application()->Terminate();
    // After Terminate the same code raises nothing; it is shown as an error box with the system
    // text for that code instead.
    EXPECT_NO_THROW(WIN::CheckLastError());
    ASSERT_EQ(ui::Record().messages.size(), 1u);
    EXPECT_EQ(ui::Record().messages[0].kind, ui::DialogKind::Error);
    EXPECT_EQ(ui::Record().messages[0].text, WIN::GetErrorText(2));
}

TEST_F(WinWrappers, StreamWritesBytesAndTextWithoutTerminator) {
    vcl::TMemoryStream mem;
    BTL::MStream s(&mem);
    // One byte and then a text; the stream text being exactly these six characters shows that no
    // terminator is written.
    s.Write(static_cast<unsigned char>('{'));
    s.Write(std::string_view("\\rtf1"));
    EXPECT_EQ(mem.Text(), "{\\rtf1");
    // Constructed without a target stream, so any write raises vcl::Exception.
    BTL::MStream none;
    EXPECT_THROW(none.Write(static_cast<unsigned char>('x')), vcl::Exception);
}

// The file stream is a byte-writing stream over a file that it owns: every
// write is in the file at once; a file it cannot open or write says so.
TEST_F(WinWrappers, FileStreamWritesThroughToItsFileAndReportsWhatFails) {
    const std::string dir = ::testing::TempDir();
    const std::string path = dir + "file stream.log";
    // The file is reopened on each call, so a match right after a write, while the stream is still
    // open, shows the bytes are already in the file.
    auto contents = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    {
        BTL::CFileStream file(plat::ToUtf16(path), BTL::fmCreate | BTL::fmShareDenyNone);
        // Writing through the MStream base reference shows that the general byte-writing interface
        // reaches the file.
        BTL::MStream& stream = file;
        stream.Write(static_cast<unsigned char>('{'));
        stream.Write(std::string_view("\\par\r\n"));
        EXPECT_EQ(contents(), "{\\par\r\n");
    }
    {
        BTL::CFileStream again(plat::ToUtf16(path), BTL::fmCreate);  // create empties it
        EXPECT_EQ(contents(), "");
        // Left in the file after it closes; the failed write below is checked against this "x".
        again.Write(std::string_view("x"));
    }
    struct Case {
        const char* what;
        std::function<void()> run;
        // Every failure is caught as vcl::Exception, so `is` checks the exact kind by its dynamic
        // type.
        std::function<bool(const vcl::Exception&)> is;
    } cases[] = {
        {"create in a missing folder",
         [&] { BTL::CFileStream f(plat::ToUtf16(dir + "no such folder/x.log"), BTL::fmCreate); },
         [](const vcl::Exception& e) { return dynamic_cast<const BTL::EFCreateError*>(&e) != nullptr; }},
        {"open a missing file", [&] { BTL::CFileStream f(plat::ToUtf16(dir + "missing.log"), BTL::fmOpenRead); },
         [](const vcl::Exception& e) { return dynamic_cast<const BTL::EFOpenError*>(&e) != nullptr; }},
        {"write to a file opened for reading",
         [&] {
             // Opening for reading succeeds because the file exists; only the write must fail.
             BTL::CFileStream f(plat::ToUtf16(path), BTL::fmOpenRead);
             f.Write(std::string_view("y"));
         },
         [](const vcl::Exception& e) { return dynamic_cast<const BTL::EWriteError*>(&e) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.run();
            ADD_FAILURE() << "no exception";
        } catch (const vcl::Exception& e) {
            EXPECT_TRUE(c.is(e)) << e.what();
        }
    }
    EXPECT_EQ(contents(), "x");  // the failed write left the file as it was
    std::remove(path.c_str());
}

// Change reports are held until the outermost holder ends; nested holders on the same list do not
// release them early.
TEST(StringsUpdate, HoldsTheListsChangeReportsUntilItEnds) {
    vcl::TStringList list;
    int changes = 0;
    list.OnChange = [&] { ++changes; };
    {
        BTL::CStringsUpdate outer(&list);
        {
            BTL::CStringsUpdate inner(&list);
            list.Add(u"a");
            list.Add(u"b");
        }
        list.Clear();
        EXPECT_EQ(changes, 0);
    }
    // The two adds and the Clear produce a single report when the outer holder ends.
    EXPECT_EQ(changes, 1);
    list.Add(u"c");
    // With no holder left, each change reports at once again.
    EXPECT_EQ(changes, 2);
    BTL::CStringsUpdate none(nullptr);  // no list: nothing to hold
}

}  // namespace
