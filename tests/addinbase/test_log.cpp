/*
 * Checks the header that CFileLogStream writes, in RTF and plain-text form, and how Init creates,
 * skips or survives a failed log file. Each stream is made inside its own scope, because its
 * destruction writes the closing separator and, for RTF, the final brace.
 */
#include <gtest/gtest.h>

#include "AWU_AddIn.h"
#include "AWU_LogFile.h"
#include "awu_fixture.h"

namespace {

using Log = AddInFixture;

// Every RTF log begins with these exact bytes, and kSep is the separator line above and below the
// header.
const std::string kHead =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil Courier New;}{\\f1\\fnil\\fcharset0 "
    "Courier New;}}{\\colortbl ;\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red0\\green128\\blue0;"
    "\\red0\\green0\\blue255;\\red223\\green255\\blue232;\\red182\\green230\\blue252;\\red255\\green0\\blue0;"
    "\\red220\\green220\\blue220;}\\viewkind4\\uc1\\pard\\fs18\\f0\r\n";
const std::string kSep = std::string(64, 'H');
// This ini skips the first-use dialog, so Init runs without it.
const std::string kNoDialog = "[STANDARD]\nVersion=4.8.0.12\nShow first use dialog=0\n";

TEST_F(Log, RtfDocumentIsCompleteAfterDeletion) {
    MakeAddIn();
    Fake().appTitle = u"Pr\u00fcf{DB}\\ \u20ac \u4e2d";
    { AWU::CFileLogStream log(1); }
    EXPECT_EQ(Get("Host/UserData/Log/AddIn_X.log"),
              kHead + kSep + "\\par\r\n" +
                  // ü and € are in code page 1252; braces and backslash are escaped; 中 is \u20013?
                  "\tKernel:\tPr\xFC" "f\\{DB\\}\\\\ \x80 \\u20013?" " / v11.0.0\\par\r\n"
                  "\tAddIn:\t\tAlpha_100 / v4.8.0.12\\par\r\n" +
                  kSep + "\\par\r\n}");
}

TEST_F(Log, PlainTextHasNoRtfAndKeepsUtf8) {
    Fake().appTitle = u"Pr\u00fcf\r\nDB";
    MakeAddIn();
    { AWU::CFileLogStream log(0, WPath("plain.log")); }
    EXPECT_EQ(Get("plain.log"), kSep + "\r\n\tKernel:\tPr\xC3\xBC" "f\nDB / v11.0.0\r\n\tAddIn:\t\tAlpha_100 / v4.8.0.12\r\n" +
                                    kSep + "\r\n");
}

TEST_F(Log, WithoutAddInTheHeaderNamesTheApplication) {
    { AWU::CFileLogStream log(0, WPath("app.log")); }
    // With no add-in, the header names the host executable instead of a Kernel and AddIn pair.
    EXPECT_EQ(Get("app.log"), kSep + "\r\n\tApplication:\t" + Path("Host/Bin/host") + "\r\n" + kSep + "\r\n");
}

TEST_F(Log, InitCreatesTheLogOnlyWhenLoggingIsOnAndSurvivesAFailure) {
    auto& a = MakeAddIn();
    ScriptFirstUse(true);
    a.Init();
    ASSERT_NE(a.LogStream(), nullptr);
    EXPECT_EQ(Get("Host/UserData/Log/AddIn_X.log").substr(0, kHead.size()), kHead);
    a.CloseLogStream();
    EXPECT_EQ(Get("Host/UserData/Log/AddIn_X.log").back(), '}');

    Put("Host/UserData/Ini/AddIn_X.ini", kNoDialog + "[COMMUNICATION]\nLogging active=0\n");
    std::filesystem::remove(root_ / "Host/UserData/Log/AddIn_X.log");
    a.Init();
    EXPECT_EQ(a.LogStream(), nullptr);
    EXPECT_FALSE(Exists("Host/UserData/Log/AddIn_X.log"));

    // A log file that cannot be created: a warning, and initialisation goes on.
    Put("Host/UserData/Ini/AddIn_X.ini", kNoDialog + "[COMMUNICATION]\nLogging active=1\n");
    // A folder at the log's path makes creation fail. Init still runs doInit once, keeps no
    // stream, and shows one warning naming the file.
    std::filesystem::create_directories(root_ / "Host/UserData/Log/AddIn_X.log");  // a folder in the way
    boxes_.clear();
    int before = a.doInitCalls;
    EXPECT_NO_THROW(a.Init());
    EXPECT_EQ(a.doInitCalls, before + 1);
    EXPECT_EQ(a.LogStream(), nullptr);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].flags, plat::MB_OK | plat::MB_ICONWARNING);
    EXPECT_NE(boxes_[0].text.find(u"AddIn_X.log"), std::u16string::npos);
}

}  // namespace
