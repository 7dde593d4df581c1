/*
 * Tests of the add-in base run through AddInFixture: each test builds an add-in with MakeAddIn,
 * which draws its texts from the version block registered under the library name and its file
 * locations from the host answers in Fake(). The cases check the title split of ProductName and
 * the texts derived from it, the file and folder names, the order in which help documents are
 * chosen, the read-me dialog, and the first-use dialog flow together with the settings file it
 * writes. Modal dialogs are answered by the scripted ui::User, and ModalsOf and
 * plat::RecordedLaunches show what appeared and what was handed to the shell.
 */
#include <gtest/gtest.h>

#include "AWU_AddIn.h"
#include "AWU_DLG_FirstUseInfo.h"
#include "AWU_DLG_ReadMe.h"
#include "AWU_IniFile.h"
#include "appinfo/appinfo.h"
#include "launcher/launcher.h"
#include "awu_fixture.h"
#include "vcl/sysutils.h"

namespace {

using AddIn = AddInFixture;

TEST_F(AddIn, TitleFromProductName) {
    // Each case pins a ProductName to the expected title and subtitle; a leading "[...]" gives the
    // bracket text as title and the remainder as subtitle, and otherwise the title is the text
    // before ";", trimmed, while the subtitle is the whole text.
    struct Case { const char* product; const char16_t* title; const char16_t* subTitle; } cases[] = {
        {"[Alpha 100] for testers", u"Alpha 100", u"for testers"},
        {"Alpha 100 Pro; test add-in", u"Alpha 100 Pro", u"Alpha 100 Pro; test add-in"},
        {"]x[ Beta; more", u"]x[ Beta", u"x[ Beta; more"},     // "]" before "[": rule 1 does not apply
        {"[] Gamma; rest", u"[] Gamma", u"Gamma; rest"},         // empty brackets fall through
        {";Delta", u";Delta", u";Delta"},                        // ";" first: the whole text
        {"  Plain  ", u"Plain", u"Plain"},
        {"[A & B] x", u"A && B", u"x"},                          // "&" doubled by the version reader
    };
    // A new block and a new add-in per case, so each case reads only its own ProductName.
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
    // The newest add-in made is the one the base reports as current.
    EXPECT_EQ(AWU::CurrentAddIn(), &a);
    // The name is a fixed prefix plus the title with blanks replaced by underscores: "Alpha 100
    // Pro" gives "Alpha_100_Pro".
    EXPECT_EQ(a.GetAddInName(), u"VANTOR::Alpha_100_Pro");
    EXPECT_EQ(a.GetShortAddInName(), u"Alpha_100_Pro");
    EXPECT_EQ(a.GetCaption(), u"Acme - Alpha 100 Pro");
    EXPECT_EQ(a.GetTitleCaption(), u"Alpha 100 Pro - AddIn");
    // A dotted FileVersion gives number 0; the all-digit "1107" further down gives 1107.
    EXPECT_EQ(a.GetVersionNo(), 0);  // dotted
    EXPECT_EQ(a.GetVersionText(), u"Version 11.107.2405.17");
    EXPECT_EQ(a.GetCopyrightText(), u"(c) Acme");
    // The date key is read as day.month.year; the ISO form "2024-05-17" in the second block makes
    // GetFileDate throw EConvertError.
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
    // Without a block every text is empty, but the fixed separators and prefixes remain.
    EXPECT_EQ(a.GetCaption(), u" - ");
    EXPECT_EQ(a.GetAddInName(), u"VANTOR::");
    EXPECT_EQ(a.GetVersionText(), u"Version ");
}

TEST_F(AddIn, FileNamesFollowTheLibraryName) {
    auto& a = MakeAddIn();
    // true keeps the dot after the base name, false drops it.
    EXPECT_EQ(a.GetAddInBaseName(true), u"AddIn_X.");
    EXPECT_EQ(a.GetAddInBaseName(false), u"AddIn_X");
    // Settings, log and data files sit under the user-data folders, and the getters create those
    // folders, as the check at the end of this group shows.
    EXPECT_EQ(a.GetIniFileName(), WPath("Host/UserData/Ini/AddIn_X.ini"));
    EXPECT_EQ(a.GetUserLogFileName(), WPath("Host/UserData/Log/AddIn_X.log"));
    EXPECT_EQ(a.GetDatFileName(), WPath("Host/UserData/Temp/AddIn_X.dat"));
    EXPECT_EQ(a.GetDocsFolder(false), WPath("AddIns/Docs"));
    EXPECT_EQ(a.GetDataFolder(true), WPath("AddIns/Data/"));
    // Document names carry the "_ger" suffix and live in the Docs folder beside the library.
    EXPECT_EQ(a.GetHelpFileName(), WPath("AddIns/Docs/AddIn_X_ger.chm"));
    EXPECT_EQ(a.GetWinHelpFileName(), WPath("AddIns/Docs/Help_ger.hlp"));
    EXPECT_EQ(a.GetManualFileName(), WPath("AddIns/Docs/Manual_ger.pdf"));
    EXPECT_EQ(a.GetHintsFileName(), WPath("AddIns/Docs/Hints_ger.rtf"));
    EXPECT_EQ(a.GetReadMeFileName(), WPath("AddIns/Docs/Readme_ger.rtf"));
    EXPECT_TRUE(Exists("Host/UserData/Ini") && Exists("Host/UserData/Log") && Exists("Host/UserData/Temp"));

    // The base name is asked from the host on each call, so changing the answer after construction
    // changes the result.
    Fake().addInFileName = u"libA.dll.dll";  // cut after the first occurrence of the extension
    EXPECT_EQ(a.GetAddInBaseName(true), u"libA.");
    Fake().addInFileName = u"/x/libQX_A.so";  // a shared object's module name has no "lib"
    EXPECT_EQ(a.GetAddInBaseName(true), u"QX_A.");
    Fake().addInFileName = u"libA.so.so";
    EXPECT_EQ(a.GetAddInBaseName(false), u"A");
    Fake().addInFileName = u"NoExt";
    EXPECT_EQ(a.GetAddInBaseName(false), u"NoExt");
}

TEST_F(AddIn, HelpTakesTheFirstDocumentInOrder) {
    auto& a = MakeAddIn();
    // With no document present, HasHelp is 0 and ExecuteHelp neither launches nor shows anything.
    EXPECT_EQ(a.HasHelp(), 0);
    a.ExecuteHelp(0);
    EXPECT_TRUE(plat::RecordedLaunches().empty());
    EXPECT_TRUE(ui::Record().modals.empty());
    // The read-me alone: shown in the read-me dialog.
    Put("AddIns/Docs/Readme_ger.rtf", "{\\rtf1 Hallo}");
    EXPECT_EQ(a.HasHelp(), 1);
    // The read-me is shown in the dialog, which the scripted user closes with the close box.
    ui::User().OnModal("TDLG_ReadMe", {ui::CloseBox()});
    a.ExecuteHelp(0);
    EXPECT_EQ(ModalsOf("TDLG_ReadMe"), 1);
    // A manual comes first and goes to the shell; the compiled help before it.
    Put("AddIns/Docs/Manual_ger.pdf", "%PDF");
    a.ExecuteHelp(0);
    Put("AddIns/Docs/AddIn_X_ger.chm", "chm");
    a.ExecuteHelp(0);
    // Once a manual exists it is launched with "open" instead of showing the read-me; once the
    // compiled help exists too, it wins over the manual, so the read-me dialog still counts one
    // run.
    ASSERT_EQ(plat::RecordedLaunches().size(), 2u);
    EXPECT_EQ(plat::RecordedLaunches()[0].file, WPath("AddIns/Docs/Manual_ger.pdf"));
    EXPECT_EQ(plat::RecordedLaunches()[0].verb, u"open");
    EXPECT_EQ(plat::RecordedLaunches()[1].file, WPath("AddIns/Docs/AddIn_X_ger.chm"));
    EXPECT_EQ(ModalsOf("TDLG_ReadMe"), 1);
}

TEST_F(AddIn, ReadMeDialogShowsRtfOpensOthersAndNamesMissingFiles) {
    InstallShippedIds();
    MakeAddIn();
    auto dialog = std::make_unique<AWU::TDLG_ReadMe>(nullptr);
    // The read-me dialog's caption is the full ProductName of the fixture's block, not the split
    // title.
    EXPECT_EQ(dialog->Caption(), u"[Alpha 100] f\u00fcr Pr\u00fcfger\u00e4te");
    // A missing file gives false and exactly one error message naming the path.
    EXPECT_FALSE(dialog->ShowFile(WPath("AddIns/Docs/none.rtf")));
    ASSERT_EQ(ui::Record().messages.size(), 1u);
    EXPECT_EQ(ui::Record().messages[0].text, u"Die Datei \n'" + WPath("AddIns/Docs/none.rtf") + u"'\nwurde nicht gefunden.");
    EXPECT_EQ(ui::Record().messages[0].kind, ui::DialogKind::Error);

    // The RTF check is case-sensitive, so ".Rtf" goes to the shell: true, one launch, no modal.
    Put("AddIns/Docs/Notes.Rtf", "{\\rtf1 x}");  // mixed case: not taken for RTF
    EXPECT_TRUE(dialog->ShowFile(WPath("AddIns/Docs/Notes.Rtf")));
    ASSERT_EQ(plat::RecordedLaunches().size(), 1u);
    EXPECT_TRUE(ui::Record().modals.empty());

    Put("AddIns/Docs/Readme_ger.rtf", "{\\rtf1 Hallo}");
    ui::User().OnModal("TDLG_ReadMe", {ui::CloseBox()});
    // The rich edit is filled before the modal runs; closing by the close box answers false, and
    // closing with mrOk answers true.
    EXPECT_FALSE(dialog->ShowFile(WPath("AddIns/Docs/Readme_ger.rtf")));  // closed by the close box
    EXPECT_NE(dialog->F_RichEdit->AllText().find(u"Hallo"), std::u16string::npos);
    ui::User().OnModal("TDLG_ReadMe", {ui::Do("close with OK", [](vcl::TForm& f) { f.SetModalResult(vcl::mrOk); })});
    EXPECT_TRUE(dialog->ShowFile(WPath("AddIns/Docs/Readme_ger.rtf")));
}

TEST_F(AddIn, FirstInitShowsTheDialogAndWritesStandardSettingsNextInitDoesNot) {
    InstallShippedIds();
    auto& a = MakeAddIn();
    // DoInit skips the log here, so the settings file holds only what Init writes.
    a.openLog = false;
    ScriptFirstUse(false);
    a.Init();
    EXPECT_EQ(ModalsOf("TDLG_FirstUseInfo"), 1);
    EXPECT_EQ(a.doInitCalls, 1);
    // The first Init writes the STANDARD section with CRLF line ends: the version from
    // FileVersion, the short name built from the title "Alpha 100", and the dialog flag left at 1
    // because the box was not ticked.
    EXPECT_EQ(Get("Host/UserData/Ini/AddIn_X.ini"),
              "[STANDARD]\r\nVersion=4.8.0.12\r\nAddIn name=Alpha_100\r\nShow first use dialog=1\r\n"
              "AddIn is active=1\r\n");
    // Box not ticked: shown again next time.
    ScriptFirstUse(true);
    // Init can run again on the same add-in, and DoInit runs on every call whether or not the
    // dialog appears.
    a.Init();
    EXPECT_EQ(ModalsOf("TDLG_FirstUseInfo"), 2);
    // Ticked: stored as "0", and the next Init shows nothing and writes nothing.
    std::string stored = Get("Host/UserData/Ini/AddIn_X.ini");
    EXPECT_NE(stored.find("Show first use dialog=0\r\n"), std::string::npos);
    a.Init();
    EXPECT_EQ(ModalsOf("TDLG_FirstUseInfo"), 2);
    EXPECT_EQ(Get("Host/UserData/Ini/AddIn_X.ini"), stored);
    EXPECT_EQ(a.doInitCalls, 3);
    // Every scripted dialog answer was used.
    EXPECT_TRUE(ui::User().Unused().empty());
}

TEST_F(AddIn, ANewVersionShowsTheDialogAgainUnlessNever) {
    struct Case { const char* stored; int runs; } cases[] = {{"0", 1}, {" Never ", 0}, {"1", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // The user script is reset per case, since at most one dialog run is scripted each time.
        ui::User().Reset();
        if (c.runs) ScriptFirstUse(true);
        Put("Host/UserData/Ini/AddIn_X.ini",
            std::string("[STANDARD]\nVersion=4.7\nShow first use dialog=") + c.stored + "\n");
        auto& a = MakeAddIn();
        a.openLog = false;
        a.Init();
        EXPECT_EQ(ModalsOf("TDLG_FirstUseInfo"), c.runs);
    }
    // Same version and "never": nothing is shown and nothing written.
    Put("Host/UserData/Ini/AddIn_X.ini", "[STANDARD]\nVersion=4.8.0.12\nShow first use dialog=never\n");
    MakeAddIn().Init();
    // The file is left byte for byte, LF line ends included, so Init did not rewrite it.
    EXPECT_EQ(Get("Host/UserData/Ini/AddIn_X.ini"), "[STANDARD]\nVersion=4.8.0.12\nShow first use dialog=never\n");
}

TEST_F(AddIn, FirstUseDialogTextsReadMeAndCaptionLayout) {
    InstallShippedIds();
    MakeAddIn();
    auto dialog = std::make_unique<AWU::TDLG_FirstUseInfo>(nullptr);
    // Before layout the caption is "<company> - <title>".
    EXPECT_EQ(dialog->Caption(), u"Acme - Alpha 100");
    EXPECT_EQ(dialog->fBtn_Ok->Caption(), u"OK");
    EXPECT_EQ(dialog->fCB_DontShowAgain->Caption(), u"Diese Information nicht mehr anzeigen");
    EXPECT_FALSE(dialog->fCB_DontShowAgain->Checked());

    // Missing read-me: the fixed text.
    dialog->FormShow(dialog.get());
    ASSERT_EQ(dialog->fREd_Info->LineCount(), 1);
    EXPECT_EQ(dialog->fREd_Info->Line(0), u"\n\n\t\t\tMissing Infofile");
    // The version stands at the right, pushed by blanks until the margin.
    const std::u16string& caption = dialog->Caption();
    ASSERT_TRUE(caption.starts_with(u"Acme - Alpha 100 "));
    EXPECT_TRUE(caption.ends_with(u" v4.8.0.12"));
    vcl::TCanvas canvas;
    canvas.Font = dialog->Font;
    int width = canvas.TextWidth(caption);
    // Blanks are added until the caption plus a margin of 105 reaches the form width less the
    // width of the version text.
    EXPECT_GE(width + 105, dialog->Width() - canvas.TextWidth(u" v4.8.0.12"));

    // Windows 7 leaves 50 pixels, so more blanks fit than with 105.
    plat::SetSystemVersion({6, 1});
    auto seven = std::make_unique<AWU::TDLG_FirstUseInfo>(nullptr);
    seven->LayoutCaption();
    EXPECT_GT(seven->Caption().size(), caption.size());
    plat::SetSystemVersion({10, 0});
    // The margin depends on the value passed: 51 gives 35 and 62 gives 105.
    EXPECT_EQ(AWU::TDLG_FirstUseInfo::CaptionMargin(51), 35);
    EXPECT_EQ(AWU::TDLG_FirstUseInfo::CaptionMargin(62), 105);

    // A caption that already fills the form gets neither blanks nor the version.
    auto full = std::make_unique<AWU::TDLG_FirstUseInfo>(nullptr);
    // An 80-character caption is wider than the form, so LayoutCaption leaves it untouched.
    full->SetCaption(std::u16string(80, u'W'));
    full->LayoutCaption();
    EXPECT_EQ(full->Caption(), std::u16string(80, u'W'));

    // The read-me is loaded when it exists; a ticked box skips the showing.
    Put("AddIns/Docs/Readme_ger.rtf", "{\\rtf1 Willkommen}");
    dialog->FormShow(dialog.get());
    EXPECT_NE(dialog->fREd_Info->AllText().find(u"Willkommen"), std::u16string::npos);
    // With the box ticked, Execute answers true without running the modal.
    dialog->fCB_DontShowAgain->SetChecked(true);
    EXPECT_TRUE(dialog->Execute());
    EXPECT_EQ(ModalsOf("TDLG_FirstUseInfo"), 0);
}

}  // namespace
