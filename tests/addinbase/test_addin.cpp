#include <gtest/gtest.h>

#include "AWU_AddIn.h"
#include "AWU_IniFile.h"
#include "awu_fixture.h"
#include "vcl/sysutils.h"

namespace {

using AddIn = AddInFixture;

TEST_F(AddIn, TitleFromProductName) {
    struct Case { const char* product; const char16_t* title; const char16_t* subTitle; } cases[] = {
        {"[Alpha 100] for testers", u"Alpha 100", u"for testers"},
        {"Alpha 100 Pro; test add-in", u"Alpha 100 Pro", u"Alpha 100 Pro; test add-in"},
        {"]x[ Beta; more", u"]x[ Beta", u"x[ Beta; more"},     // "]" before "[": rule 1 does not apply
        {"[] Gamma; rest", u"[] Gamma", u"Gamma; rest"},         // empty brackets fall through
        {";Delta", u";Delta", u";Delta"},                        // ";" first: the whole text
        {"  Plain  ", u"Plain", u"Plain"},
        {"[A & B] x", u"A && B", u"x"},                          // "&" doubled by the version reader
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        plat::VersionBlock block;
        block.strings = {{"ProductName", c.product}, {"CompanyName", "Acme"}};
        SetVersionBlock(block);
        auto& a = MakeAddIn();
        EXPECT_EQ(a.GetTitle(), c.title);
        EXPECT_EQ(a.GetSubTitle(), c.subTitle);
    }
}

TEST_F(AddIn, NamesCaptionAndVersionTexts) {
    plat::VersionBlock block;
    block.strings = {{"ProductName", "Alpha 100 Pro; test add-in"},
                     {"CompanyName", "Acme"},
                     {"FileVersion", "11.107.2405.17"},
                     {"Dateidatum", "17.05.2024"},
                     {"LegalCopyright", "(c) Acme"}};
    SetVersionBlock(block);
    auto& a = MakeAddIn();
    EXPECT_EQ(AWU::CurrentAddIn(), &a);
    EXPECT_EQ(a.GetAddInName(), u"VANTOR::Alpha_100_Pro");
    EXPECT_EQ(a.GetShortAddInName(), u"Alpha_100_Pro");
    EXPECT_EQ(a.GetCaption(), u"Acme - Alpha 100 Pro");
    EXPECT_EQ(a.GetTitleCaption(), u"Alpha 100 Pro - AddIn");
    EXPECT_EQ(a.GetVersionNo(), 0);  // dotted
    EXPECT_EQ(a.GetVersionText(), u"Version 11.107.2405.17");
    EXPECT_EQ(a.GetCopyrightText(), u"(c) Acme");
    EXPECT_EQ(a.GetFileDate(), vcl::EncodeDate(2024, 5, 17));

    block.strings["FileVersion"] = "1107";
    block.strings["Dateidatum"] = "2024-05-17";
    SetVersionBlock(block);
    auto& b = MakeAddIn();
    EXPECT_EQ(b.GetVersionNo(), 1107);
    EXPECT_THROW(b.GetFileDate(), vcl::EConvertError);
}

TEST_F(AddIn, WithoutVersionBlockTheTextsStayEmpty) {
    plat::UnregisterVersionBlock(u"AddIn_X.dll");
    auto& a = MakeAddIn();
    EXPECT_EQ(a.GetCaption(), u" - ");
    EXPECT_EQ(a.GetAddInName(), u"VANTOR::");
    EXPECT_EQ(a.GetVersionText(), u"Version ");
}

TEST_F(AddIn, FileNamesFollowTheLibraryName) {
    auto& a = MakeAddIn();
    EXPECT_EQ(a.GetAddInBaseName(true), u"AddIn_X.");
    EXPECT_EQ(a.GetAddInBaseName(false), u"AddIn_X");
    EXPECT_EQ(a.GetIniFileName(), WPath("Host/UserData/Ini/AddIn_X.ini"));
    EXPECT_EQ(a.GetUserLogFileName(), WPath("Host/UserData/Log/AddIn_X.log"));
    EXPECT_EQ(a.GetDatFileName(), WPath("Host/UserData/Temp/AddIn_X.dat"));
    EXPECT_EQ(a.GetDocsFolder(false), WPath("AddIns/Docs"));
    EXPECT_EQ(a.GetDataFolder(true), WPath("AddIns/Data/"));
    EXPECT_EQ(a.GetHelpFileName(), WPath("AddIns/Docs/AddIn_X_ger.chm"));
    EXPECT_EQ(a.GetWinHelpFileName(), WPath("AddIns/Docs/Help_ger.hlp"));
    EXPECT_EQ(a.GetManualFileName(), WPath("AddIns/Docs/Manual_ger.pdf"));
    EXPECT_EQ(a.GetHintsFileName(), WPath("AddIns/Docs/Hints_ger.rtf"));
    EXPECT_EQ(a.GetReadMeFileName(), WPath("AddIns/Docs/Readme_ger.rtf"));
    EXPECT_TRUE(Exists("Host/UserData/Ini") && Exists("Host/UserData/Log") && Exists("Host/UserData/Temp"));

    Fake().addInFileName = u"libA.so.so";  // cut after the first occurrence of the extension
    EXPECT_EQ(a.GetAddInBaseName(true), u"libA.");
    Fake().addInFileName = u"NoExt";
    EXPECT_EQ(a.GetAddInBaseName(false), u"NoExt");
}

TEST_F(AddIn, HelpTakesTheFirstDocumentInOrder) {
    static std::vector<std::u16string> shown;
    shown.clear();
    AWU::SetReadMeRunner([](const std::u16string& f) {
        shown.push_back(f);
        return true;
    });
    auto& a = MakeAddIn();
    EXPECT_EQ(a.HasHelp(), 0);
    a.ExecuteHelp(0);
    EXPECT_TRUE(shown.empty());
    Put("AddIns/Docs/Readme_ger.rtf", "{\\rtf1 x}");
    Put("AddIns/Docs/Manual_ger.pdf", "%PDF");
    EXPECT_EQ(a.HasHelp(), 1);
    a.ExecuteHelp(0);
    Put("AddIns/Docs/AddIn_X_ger.chm", "chm");
    a.ExecuteHelp(0);
    EXPECT_EQ(shown, (std::vector<std::u16string>{WPath("AddIns/Docs/Manual_ger.pdf"),
                                                  WPath("AddIns/Docs/AddIn_X_ger.chm")}));
}

// The first-use dialog as a scripted user answers it.
int g_dialogRuns = 0;
bool g_tickBox = false;
bool ScriptedFirstUse() {
    ++g_dialogRuns;
    return g_tickBox;
}

TEST_F(AddIn, FirstInitShowsTheDialogAndWritesStandardSettingsNextInitDoesNot) {
    g_dialogRuns = 0;
    g_tickBox = false;
    AWU::SetFirstUseDialogRunner(&ScriptedFirstUse);
    auto& a = MakeAddIn();
    a.openLog = false;
    a.Init();
    EXPECT_EQ(g_dialogRuns, 1);
    EXPECT_EQ(a.doInitCalls, 1);
    EXPECT_EQ(Get("Host/UserData/Ini/AddIn_X.ini"),
              "[STANDARD]\r\nVersion=4.8.0.12\r\nAddIn name=Alpha_100\r\nShow first use dialog=1\r\n"
              "AddIn is active=1\r\n");
    // Box not ticked: shown again next time.
    a.Init();
    EXPECT_EQ(g_dialogRuns, 2);
    // Ticked: stored as "0", and the next Init shows nothing and writes nothing.
    g_tickBox = true;
    a.Init();
    EXPECT_EQ(g_dialogRuns, 3);
    std::string stored = Get("Host/UserData/Ini/AddIn_X.ini");
    EXPECT_NE(stored.find("Show first use dialog=0\r\n"), std::string::npos);
    a.Init();
    EXPECT_EQ(g_dialogRuns, 3);
    EXPECT_EQ(Get("Host/UserData/Ini/AddIn_X.ini"), stored);
    EXPECT_EQ(a.doInitCalls, 4);
}

TEST_F(AddIn, ANewVersionShowsTheDialogAgainUnlessNever) {
    g_dialogRuns = 0;
    g_tickBox = true;
    AWU::SetFirstUseDialogRunner(&ScriptedFirstUse);
    struct Case { const char* stored; int runs; } cases[] = {{"0", 1}, {" Never ", 0}, {"1", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        g_dialogRuns = 0;
        Put("Host/UserData/Ini/AddIn_X.ini",
            std::string("[STANDARD]\nVersion=4.7\nShow first use dialog=") + c.stored + "\n");
        auto& a = MakeAddIn();
        a.openLog = false;
        a.Init();
        EXPECT_EQ(g_dialogRuns, c.runs);
    }
    // Same version and "never": nothing is shown and nothing written.
    Put("Host/UserData/Ini/AddIn_X.ini", "[STANDARD]\nVersion=4.8.0.12\nShow first use dialog=never\n");
    MakeAddIn().Init();
    EXPECT_EQ(Get("Host/UserData/Ini/AddIn_X.ini"), "[STANDARD]\nVersion=4.8.0.12\nShow first use dialog=never\n");
}

}  // namespace
