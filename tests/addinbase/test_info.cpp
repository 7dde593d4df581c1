// The about dialog on the add-in base (fake host), and the system
// information from given facts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>

#include "AWU_DLG_Info.h"
#include "AWU_IniFile.h"
#include "AWU_SupportFile.h"
#include "AWU_i18n.h"
#include "AWU_SystemInfo.h"
#include "appinfo/appinfo.h"
#include "awu_fixture.h"
#include "launcher/launcher.h"
#include "mail_archive.h"
#include "registry/registry.h"
#include "sysinfo/sysinfo.h"

namespace {

// ---- system information ----

struct SysCase {
    const char* what;
    int major, minor;
    uint8_t productType;
    uint16_t suite;
    int arch;
    std::optional<uint32_t> productInfo;
    // Only the two 2003 R2 rows set serverR2, and their edition then depends on the architecture.
    // With 6 the edition is "R2". With 0 it is "Standard Edition".
    int serverR2;
    const char16_t* os;
    const char16_t* edition;
    const char16_t* bus;
};

// Each row is turned into a fresh TFacts and a CSystemInfo built from it, so no row sees the
// machine's own facts. Rows with std::nullopt leave productInfo unset, and the "8 no product info"
// row then expects an empty edition. Some rows expect an empty name: "10.0" and "nt 4". The "6.4"
// row expects no bus width for architecture 12.
TEST(SystemInfo, NameEditionAndBusWidthFromTheFacts) {
    const SysCase cases[] = {
        {"7 ultimate", 6, 1, 1, 0, 9, 1, 0, u"Windows 7", u"Ultimate Edition", u"x64"},
        {"2008 R2 datacenter", 6, 1, 3, 0, 9, 8, 0, u"Windows Server 2008 R2", u"Datacenter Edition", u"x64"},
        {"8.1 professional", 6, 3, 1, 0, 0, 48, 0, u"Windows 8.1", u"Professional", u"x32"},
        {"8 no product info", 6, 2, 1, 0, 9, std::nullopt, 0, u"Windows 8", u"", u"x64"},
        {"vista unknown type", 6, 0, 1, 0, 0, 99, 0, u"Windows Vista", u"", u"x32"},
        {"2012 core", 6, 2, 2, 0, 9, 13, 0, u"Windows Server 2012", u"Standard Edition (core installation)", u"x64"},
        {"2003 R2 on itanium", 5, 2, 3, 0, 6, std::nullopt, 1, u"Windows Server 2003", u"R2", u"x64"},
        {"2003 R2 on x86 server", 5, 2, 3, 0, 0, std::nullopt, 1, u"Windows Server 2003", u"Standard Edition", u"x32"},
        {"storage server", 5, 2, 3, 0x2000, 0, std::nullopt, 0, u"Windows Storage Server 2003", u"Standard Edition", u"x32"},
        {"xp x64", 5, 2, 1, 0, 9, std::nullopt, 0, u"Windows XP", u"Professional Edition", u"x64"},
        {"2003 x64 datacenter", 5, 2, 3, 0x80, 9, std::nullopt, 0, u"Windows Server 2003", u"Datacenter Edition", u"x64"},
        {"2003 itanium enterprise", 5, 2, 3, 0x2, 6, std::nullopt, 0, u"Windows Server 2003",
         u"Enterprise Edition for Itanium-based Systems", u"x64"},
        {"2003 cluster", 5, 2, 3, 0x4000 | 0x80, 0, std::nullopt, 0, u"Windows Server 2003", u"Compute Cluster Edition", u"x32"},
        {"2003 web", 5, 2, 3, 0x400, 0, std::nullopt, 0, u"Windows Server 2003", u"Web Edition", u"x32"},
        {"xp home", 5, 1, 1, 0x200, 0, std::nullopt, 0, u"Windows XP", u"Home Edition", u"x32"},
        {"xp pro", 5, 1, 1, 0, 0, std::nullopt, 0, u"Windows XP", u"Professional", u"x32"},
        {"2000 advanced", 5, 0, 3, 0x2, 0, std::nullopt, 0, u"Windows 2000", u"Advanced Server", u"x32"},
        {"2000 workstation", 5, 0, 1, 0x80, 0, std::nullopt, 0, u"Windows 2000", u"Professional", u"x32"},
        {"10.0", 10, 0, 1, 0, 9, 48, 0, u"", u"", u"x64"},
        {"6.4", 6, 4, 1, 0, 12, 48, 0, u"", u"Professional", u""},  // arm64: no bus width
        {"nt 4", 4, 0, 1, 0, 0, std::nullopt, 0, u"", u"", u"x32"},
    };
    // SCOPED_TRACE tags every failure inside this iteration with the row's name, so a failing row
    // can be found in the table.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CSystemInfo::TFacts f;
        f.major = c.major;
        f.minor = c.minor;
        f.productType = c.productType;
        f.suiteMask = c.suite;
        f.processorArchitecture = c.arch;
        f.productInfo = c.productInfo;
        f.serverR2 = c.serverR2;
        // Processor count and service pack are the same in every row, so the last two checks show
        // that these getters pass the facts through whatever the version is.
        f.processorCount = 4;
        f.servicePack = u"Service Pack 1";
        CSystemInfo info(f);
        EXPECT_EQ(info.GetOSName(), c.os);
        EXPECT_EQ(info.GetEdition(), c.edition);
        EXPECT_EQ(info.GetBusWidth(), c.bus);
        EXPECT_EQ(info.GetProcessorCount(), 4);
        EXPECT_EQ(info.GetServicePack(), u"Service Pack 1");
    }
}

// A single TFacts is reused for two cases. Platform 1 clears only the name and the edition. A
// failed version query clears every text and reports -1 processors.
TEST(SystemInfo, FailedQueryOrOtherPlatformGivesNoTexts) {
    CSystemInfo::TFacts f;
    f.major = 5;
    f.minor = 1;
    f.processorArchitecture = 9;
    f.servicePack = u"Service Pack 3";
    f.platformId = 1;  // not NT: no name, no edition, but the rest
    CSystemInfo other(f);
    EXPECT_EQ(other.GetOSName(), u"");
    EXPECT_EQ(other.GetEdition(), u"");
    EXPECT_EQ(other.GetBusWidth(), u"x64");

    // platformId is put back to 2 so that versionQueryOk is the only fact that changes from the
    // first case.
    f.platformId = 2;
    f.versionQueryOk = false;
    CSystemInfo failed(f);
    EXPECT_EQ(failed.GetOSName(), u"");
    EXPECT_EQ(failed.GetEdition(), u"");
    EXPECT_EQ(failed.GetServicePack(), u"");
    EXPECT_EQ(failed.GetBusWidth(), u"");
    EXPECT_EQ(failed.GetProcessorCount(), -1);
}

// A default-constructed CSystemInfo reads the plat settings, unless SetFacts has installed facts
// for every later default instance. Both overrides are undone at the end so that later tests see
// the machine's values again.
TEST(SystemInfo, DefaultFactsAreTheMachinesAndCanBeSet) {
    plat::SetProcessorArchitecture(0);
    plat::SetSystemVersion({6, 1});
    CSystemInfo machine;
    EXPECT_EQ(machine.GetBusWidth(), u"x32");
    EXPECT_EQ(machine.MajorVersion(), 6);
    EXPECT_EQ(machine.GetOSName(), u"Windows 7");
    // The processor count is not set here, so any real count of at least one passes.
    EXPECT_GE(machine.GetProcessorCount(), 1);
    // With no architecture known, the bus width is empty rather than a guess.
    plat::SetProcessorArchitecture(std::nullopt);
    EXPECT_EQ(CSystemInfo().GetBusWidth(), u"");

    CSystemInfo::TFacts f;
    f.processorArchitecture = 9;
    f.processorCount = 7;
    // SetFacts replaces the machine's facts for each CSystemInfo constructed afterwards, until
    // SetFacts(std::nullopt).
    CSystemInfo::SetFacts(f);
    EXPECT_EQ(CSystemInfo().GetBusWidth(), u"x64");
    EXPECT_EQ(CSystemInfo().GetProcessorCount(), 7);
    CSystemInfo::SetFacts(std::nullopt);
    plat::ResetProcessorArchitecture();
    plat::SetSystemVersion({10, 0});
    // After both resets the default instance must agree with plat::BusWidth(), which shows that
    // the machine path is back in use.
    EXPECT_EQ(CSystemInfo().GetBusWidth(), plat::BusWidth());
}

// ---- mail link encoding ----

TEST(SupportMail, EncodingLeavesOnlyUnreservedCharacters) {
    // Blanks and line breaks become %20 and %0A, so the text stays one token inside a mail link.
    EXPECT_EQ(AWU::EncodeMailLinkText(u"a b\nc"), u"a%20b%0Ac");
    // "&", "=", "#", "?" and "%" are all escaped. Text such as "&body=" therefore cannot end the
    // subject or open a second field of the link.
    EXPECT_EQ(AWU::EncodeMailLinkText(u"x&body=y#z?%"), u"x%26body%3Dy%23z%3F%25");
    // Non-ASCII characters are written as their UTF-8 bytes, each escaped on its own, and "/" is
    // escaped as well.
    EXPECT_EQ(AWU::EncodeMailLinkText(u"\u00dcber/Gr\u00fc\u00dfe"), u"%C3%9Cber%2FGr%C3%BC%C3%9Fe");
    EXPECT_EQ(AWU::EncodeMailLinkText(u"A-z_0.9~"), u"A-z_0.9~");
    // Only the text up to the first " - " is dropped: "Acme - Alpha - 100" keeps "Alpha - 100",
    // and a caption without the separator comes back unchanged.
    EXPECT_EQ(AWU::CaptionSubject(u"Acme - Alpha - 100"), u"Alpha - 100");
    EXPECT_EQ(AWU::CaptionSubject(u"Alpha"), u"Alpha");
}

// ---- the dialog ----

class InfoDialog : public AddInFixture {
protected:
    // The fixture's setup runs first, so the host record already exists when its application name
    // is set.
    void SetUp() override {
        AddInFixture::SetUp();
        InstallShippedIds();
        record_ = KW::CurrentHostRecord();
        // The literal has static storage, so the pointer stays valid for the whole test. The
        // const_cast only matches the field's type. fLbl_Top later shows this name followed by " -
        // AddIn".
        record_->HostAppName = const_cast<KW_WChar*>(reinterpret_cast<const KW_WChar*>(u"Pr\u00fcfdatenbank"));
    }
    void TearDown() override {
        // The name is cleared before the fixture tears down, so the record does not keep pointing
        // at this test's text.
        record_->HostAppName = nullptr;
        AddInFixture::TearDown();
    }
    // Every call builds a new dialog with no owner. The dialog takes its texts when it is
    // constructed, so version block, files and fake host values must be set before Make.
    std::unique_ptr<TINFO_DLG> Make() { return std::make_unique<TINFO_DLG>(nullptr); }
    static std::vector<std::string>& Popups() { return ui::Record().popups; }
    KW_CAddInInit* record_ = nullptr;
};

// Two dialogs are built from add-ins whose product names differ only in the tester list: "one" has
// a single tester and "d" has three. Their label and form sizes are then compared.
TEST_F(InfoDialog, TextsFromTheAddInAndTheHost) {
    plat::VersionBlock block;
    block.strings = {{"ProductName", "[Alpha 100] Pr\xC3\xBC" "fger\xC3\xA4t A; Ger\xC3\xA4t B; C"},
                     {"CompanyName", "Acme"},
                     {"FileVersion", "4.8.0.12"},
                     {"Dateidatum", "17.05.2024"},
                     {"LegalCopyright", "(c) Acme"}};
    // The block is overwritten before its first use, so the first add-in sees a single tester. The
    // bracketed part "Alpha 100" is what caption and mail subject show.
    block.strings["ProductName"] = "[Alpha 100] Pr\xC3\xBC" "fger\xC3\xA4t A";
    SetVersionBlock(block);
    // MakeAddIn follows SetVersionBlock each time, so each add-in reads the block as it stands at
    // that moment.
    MakeAddIn();
    auto one = Make();
    block.strings["ProductName"] = "[Alpha 100] Pr\xC3\xBC" "fger\xC3\xA4t A; Ger\xC3\xA4t B; C";
    SetVersionBlock(block);
    MakeAddIn();
    auto d = Make();

    EXPECT_EQ(d->Caption(), u"\u00dcber Alpha 100 - AddIn");
    EXPECT_EQ(d->fLbl_Top->Caption(), u"Pr\u00fcfdatenbank - AddIn");
    EXPECT_EQ(d->fLbl_Vantor_compatible_AddIn->Caption(), u"VANTOR-kompatibles AddIn");
    EXPECT_EQ(d->fLbl_AddInFor->Caption(), u"AddIn f\u00fcr:");
    // The Dateidatum "17.05.2024" appears only as month name and year, "(Mai, 2024)", after the
    // file version.
    EXPECT_EQ(d->fLbl_Version->Caption(), u" Version: 4.8.0.12  (Mai, 2024) ");
    EXPECT_EQ(d->fLbl_KernelVersion->Caption(), u" (TV11.0.0) ");
    EXPECT_EQ(d->fLbl_CopyRight->Caption(), u"(c) Acme");
    EXPECT_EQ(d->fLbl_Manufacturer->Caption(), u"Acme");
    EXPECT_EQ(d->fImg_WWW_VANTOR->Hint, u"Besuchen Sie uns im Internet");
    EXPECT_EQ(d->fImg_Email_VANTOR->Hint, u"Schreiben Sie uns eine E-Mail");
    EXPECT_EQ(d->HelpFile, WPath("AddIns/Docs/Help_ger.hlp"));
    EXPECT_EQ(d->MailSubject(), u"Anfrage zu Alpha 100");
    // The subject in the link is the MailSubject text percent-encoded, with blanks as %20.
    EXPECT_EQ(d->RequestMailLink(), u"mailto:info@vantor.example?subject=Anfrage%20zu%20Alpha%20100");
    EXPECT_EQ(d->fImg_OverImage->Align(), vcl::TAlign::alClient);

    // Two semicolons: three lines, the first two ending in a comma; the form
    // grows by two label heights.
    EXPECT_EQ(d->fLbl_TesterName->Caption(), u"Pr\u00fcfger\u00e4t A,\n Ger\u00e4t B,\n C");
    // One line's height plus 3 is the step for each extra line. For example, a one-line label 13
    // high gives a step of 16, a three-line label 39 high, and a form 32 taller.
    const int labelHeight = one->fLbl_TesterName->Height() + 3;
    EXPECT_EQ(d->fLbl_TesterName->Height(), 3 * (labelHeight - 3));
    // The top stays where it was, so the label grows only downward.
    EXPECT_EQ(d->fLbl_TesterName->Top(), one->fLbl_TesterName->Top());
    EXPECT_EQ(d->Height(), one->Height() + 2 * labelHeight);

    // Without a tester picture the form loses the picture's height less the
    // label's; with "Image.bmp" in the documents folder it keeps it.
    Put("AddIns/Docs/Image.bmp", "BM");
    // The picture is written before this dialog is made. "d" was built earlier without it and
    // serves as the comparison.
    auto pictured = Make();
    EXPECT_EQ(pictured->fImg_TestDev->Picture.Source, WPath("AddIns/Docs/Image.bmp"));
    // The form without a picture is smaller by the picture's height less the height of the "AddIn
    // für:" label.
    EXPECT_EQ(d->Height(), pictured->Height() - pictured->fImg_TestDev->Height() + pictured->fLbl_AddInFor->Height());
    // No message box means filling went through without a failure.
    EXPECT_TRUE(ui::Record().messages.empty());
}

TEST_F(InfoDialog, FillFailureIsShownAndTheRestIsFilled) {
    plat::VersionBlock block;
    block.strings = {{"ProductName", "[Alpha 100] x"}, {"CompanyName", "Acme"}, {"FileVersion", "1"},
                     {"Dateidatum", "kein Datum"}, {"LegalCopyright", "(c) Acme"}};
    SetVersionBlock(block);
    MakeAddIn();
    auto d = Make();
    // The failure is reported once as an error, and the dialog is still constructed.
    ASSERT_EQ(ui::Record().messages.size(), 1u);
    EXPECT_EQ(ui::Record().messages[0].kind, ui::DialogKind::Error);
    // Only the fixed start of the message is checked. The rest of the message is not.
    EXPECT_TRUE(ui::Record().messages[0].text.starts_with(
        u"Beim Zusammenstellen der Informationen ist ein Fehler aufgetreten: "));
    EXPECT_EQ(d->fLbl_CopyRight->Caption(), u"(c) Acme");          // before the failure
    EXPECT_EQ(d->fLbl_Manufacturer->Caption(), u"<HerstellerName>");  // after it: not reached
    EXPECT_EQ(d->fLbl_Top->Caption(), u"Pr\u00fcfdatenbank - AddIn");
    EXPECT_EQ(d->Caption(), u"\u00dcber Alpha 100 - AddIn");
}

// All five rows agree with a plain string comparison against "8F04". "11.0.0" sorts below it
// because "1" is less than "8", so it counts as older, while "9" sorts above.
TEST_F(InfoDialog, ColourSchemeByHostVersion) {
    MakeAddIn();
    struct Case { const char16_t* version; bool older; } cases[] = {
        {u"8E99", true}, {u"11.0.0", true}, {u"8F04", false}, {u"8F05", false}, {u"9", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::ToUtf8(c.version));
        // The host version is changed before each Make, because the colours are chosen when the
        // dialog is constructed.
        Fake().appVersionNo = c.version;
        auto d = Make();
        EXPECT_EQ(d->fPnl_Top->Color, c.older ? 0x00FEE5CB : 0x0076C8FE);
        EXPECT_EQ(d->fLbl_CopyRight->Color, c.older ? 0x00FEE5CB : 0x0076C8FE);
        EXPECT_EQ(d->fLbl_TesterName->Color, c.older ? 0x00FAF5EB : 0x00B1E4FF);
        // The logo icon is shown only with the older colour scheme.
        EXPECT_EQ(d->fImg_Icon_VANTOR->Visible(), c.older);
    }
}

// Pressing the logo swaps the logo for the initials image and starts a looping sound. Releasing
// the button swaps the images back but leaves the sound playing. A second press starts no second
// sound. The sound stops only when the dialog hides.
TEST_F(InfoDialog, LogoPlaysTheSoundLoopUntilTheDialogHides) {
    MakeAddIn();
    auto d = Make();
    // The script runs in order once Execute shows the dialog modally. Esc ends it, which is why
    // Execute returns mrCancel.
    ui::User().OnModal("TINFO_DLG", {
        ui::Do("press the logo", [](vcl::TForm& f) {
            auto& info = static_cast<TINFO_DLG&>(f);
            info.fImg_Icon_VANTOR->MouseDown(vcl::TMouseButton::mbLeft, vcl::ssLeft, 3, 3);
            EXPECT_FALSE(info.fImg_Icon_VANTOR->Visible());
            EXPECT_TRUE(info.fImg_Icon_Developer_Initials->Visible());
            info.fImg_Icon_VANTOR->MouseUp(vcl::TMouseButton::mbLeft, 0, 3, 3);
            EXPECT_TRUE(info.fImg_Icon_VANTOR->Visible());
            EXPECT_FALSE(info.fImg_Icon_Developer_Initials->Visible());
        }),
        ui::MouseDown("fImg_Icon_VANTOR", vcl::TMouseButton::mbRight, 0, 1, 1),  // already playing
        ui::Esc()});
    EXPECT_EQ(d->Execute(), vcl::mrCancel);
    const auto& sounds = ui::Record().sounds;
    // There is exactly one play and one stop, so the right-button press made while the sound was
    // playing added nothing.
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].what, "play");
    EXPECT_EQ(sounds[0].name, u"INFOSOUND");
    EXPECT_EQ(sounds[0].flags, 0x0004000Du);  // resource, loop, asynchronous
    EXPECT_EQ(sounds[1].what, "stop");
    EXPECT_FALSE(d->SoundPlaying());
}

// Only a lowercase "y", a right click with Ctrl alone on the form, a right click with Shift alone
// on the overlay picture, and a left click on the mail image open a menu. Each popup appears at
// form origin plus control offset plus click point plus 4. For example, the Ctrl click at 10,20
// opens at 100+10+4, 50+20+4 = 114,74.
TEST_F(InfoDialog, KeysAndMouseOpenTheHiddenMenus) {
    MakeAddIn();
    auto d = Make();
    // The form's origin is fixed at 100,50 so that the popups' screen positions can be worked out.
    d->SetBounds(100, 50, d->Width(), d->Height());
    d->KeyPress(u'Y');  // upper case: nothing
    d->KeyPress(u'y');
    d->MouseDown(vcl::TMouseButton::mbRight, vcl::ssRight | vcl::ssCtrl, 10, 20);
    d->MouseDown(vcl::TMouseButton::mbRight, vcl::ssRight | vcl::ssCtrl | vcl::ssShift, 10, 20);  // both: none
    d->MouseDown(vcl::TMouseButton::mbRight, vcl::ssRight | vcl::ssAlt, 10, 20);                   // Alt: none
    d->MouseDown(vcl::TMouseButton::mbLeft, vcl::ssLeft | vcl::ssCtrl, 10, 20);                    // left: none
    d->fImg_OverImage->MouseDown(vcl::TMouseButton::mbRight, vcl::ssRight | vcl::ssShift, 5, 6);
    d->fImg_Email_VANTOR->MouseDown(vcl::TMouseButton::mbLeft, vcl::ssLeft, 1, 2);
    // The mail image sits inside the bottom panel, so both offsets are added to the click point
    // 1,2.
    const int mailX = 100 + d->fPnl_Bottom->Left() + d->fImg_Email_VANTOR->Left() + 1 + 4;
    const int mailY = 50 + d->fPnl_Bottom->Top() + d->fImg_Email_VANTOR->Top() + 2 + 4;
    // The popups are listed in the order of the events above. The key press opens menu 1 at 0,0.
    EXPECT_EQ(Popups(), (std::vector<std::string>{"fPopMenu_Menu1 at 0,0", "fPopMenu_Menu1 at 114,74",
                                                  "fPopMenu_Menu2 at 109,60",
                                                  "fPopMenu_Menu3 at " + std::to_string(mailX) + "," +
                                                      std::to_string(mailY)}));
}

TEST_F(InfoDialog, SupportModeMenuFollowsTheSettingsAndTheToggleWritesThem) {
    auto& addIn = MakeAddIn();
    // The ini path is taken before the toggles so the written settings can be read back from the
    // file.
    const std::u16string ini = addIn.GetIniFileName();
    auto d = Make();
    // Without the key: both entries disabled; menu 3 still reaches the support data.
    d->PrepareSupportMenu();
    EXPECT_FALSE(d->fMenuItem_Supportmode1->Checked);
    EXPECT_FALSE(d->fMenuItem_Supportmode1->Enabled);
    EXPECT_FALSE(d->fMenuItem_Supportfile1->Enabled);
    EXPECT_TRUE(d->fMenuItem_MailSupportData->Enabled);

    Put("Host/UserData/Ini/AddIn_X.ini", "[COMMUNICATION]\nSupport mode on=1\nLogging active=1\n");
    d->PrepareSupportMenu();
    EXPECT_TRUE(d->fMenuItem_Supportmode1->Checked);
    EXPECT_TRUE(d->fMenuItem_Supportfile1->Enabled);

    // The user turns it off through menu 2.
    ui::User().ChoosePopupItem("fPopMenu_Menu2", "fMenuItem_Supportmode1");
    d->MouseDown(vcl::TMouseButton::mbRight, vcl::ssRight | vcl::ssShift, 1, 1);
    AWU::CIniFile settings(false, ini);
    settings.Load();
    EXPECT_FALSE(settings.SupportModeOn());
    EXPECT_FALSE(settings.LoggingActive());
    // Turning support mode off writes three settings: support mode off, logging off and data file
    // mode 0. Turning it on at the second toggle writes on, on and 2.
    EXPECT_EQ(settings.DataFileMode(), 0);
    // The check mark follows at the next preparation; the file entry is disabled with it.
    d->PrepareSupportMenu();
    EXPECT_FALSE(d->fMenuItem_Supportmode1->Checked);
    // The entry is now enabled because the key exists in the file, even though the mode is off.
    EXPECT_TRUE(d->fMenuItem_Supportmode1->Enabled);
    EXPECT_FALSE(d->fMenuItem_Supportfile1->Enabled);

    ui::User().ChoosePopupItem("fPopMenu_Menu2", "fMenuItem_Supportmode1");
    d->MouseDown(vcl::TMouseButton::mbRight, vcl::ssRight | vcl::ssShift, 1, 1);
    // The same CIniFile object is loaded again to see what the second toggle wrote.
    settings.Load();
    EXPECT_TRUE(settings.SupportModeOn());
    EXPECT_TRUE(settings.LoggingActive());
    EXPECT_EQ(settings.DataFileMode(), 2);
}

// Each file entry launches explorer.exe with "/select," and the path as two separate arguments and
// no parameter string. A path with blanks, a comma, "&" and quotes therefore cannot be split
// apart.
TEST_F(InfoDialog, FileEntriesPassThePathAsOneArgument) {
    auto& addIn = MakeAddIn();
    Fake().addInFileName = u"Add In, X&Y \"q\".dll";  // blanks, comma, quotes: still one argument
    auto d = Make();
    d->fMenuItem_IniFile1->Click();
    d->fMenuItem_LogFile1->Click();
    d->fMenuItem_DatFile1->Click();
    // The three launches come in the order the entries were clicked: ini, log, dat.
    const auto launches = plat::RecordedLaunches();
    ASSERT_EQ(launches.size(), 3u);
    const std::u16string expected[] = {addIn.GetIniFileName(), addIn.GetUserLogFileName(), addIn.GetDatFileName()};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(launches[i].file, u"explorer.exe");
        EXPECT_EQ(launches[i].parameters, u"");
        EXPECT_EQ(launches[i].arguments, (std::vector<std::u16string>{u"/select,", expected[i]}));
    }
    EXPECT_NE(expected[0].find(u"Add In, X&Y \"q\".ini"), std::u16string::npos);
}

// The product name "A&B #1?" is shown in the subject with "&" doubled. The mail link then encodes
// "&&" as %26%26, "#" as %23 and "?" as %3F. The web image opens kWebAddress directly.
TEST_F(InfoDialog, RequestMailAndWebSiteGoToTheShell) {
    plat::VersionBlock block;
    block.strings = {{"ProductName", "[A&B #1?] x"}, {"CompanyName", "Acme"}, {"FileVersion", "1"},
                     {"Dateidatum", "17.05.2024"}};
    SetVersionBlock(block);
    MakeAddIn();
    auto d = Make();
    EXPECT_EQ(d->MailSubject(), u"Anfrage zu A&&B #1?");
    d->fImg_WWW_VANTOR->Click();
    // The menu choice is queued before the left click on the mail image opens menu 3.
    ui::User().ChoosePopupItem("fPopMenu_Menu3", "fMenuItem_MailAddInRequest");
    d->fImg_Email_VANTOR->MouseDown(vcl::TMouseButton::mbLeft, vcl::ssLeft, 1, 1);
    const auto launches = plat::RecordedLaunches();
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[0].file, AWU::kWebAddress);
    EXPECT_EQ(launches[1].file, u"mailto:info@vantor.example?subject=Anfrage%20zu%20A%26%26B%20%231%3F");
    EXPECT_EQ(launches[1].verb, u"open");
    // The mail link is launched with the "open" verb and show value 1.
    EXPECT_EQ(launches[1].show, 1);
}

// ---- support file ----

namespace supportfile {

// The test add-in feeds SendSupportFile a chosen list of extra paths, or makes the listing throw
// when failListing is set.
class SupportAddIn : public TestAddIn {
public:
    using TestAddIn::TestAddIn;
    std::vector<std::u16string> extra;
    bool failListing = false;
    // Paths are appended to the list rather than replacing it. The .ini and .dat entries that the
    // archive tests expect are not in "extra", so they come from elsewhere.
    void GetSupportFiles(std::vector<std::u16string>& files) override {
        if (failListing) throw std::runtime_error("the list of files could not be made");
        files.insert(files.end(), extra.begin(), extra.end());
    }
};

class SupportFile : public AddInFixture {
protected:
    // TMPDIR is pointed at root_/tmp so the private temporary folders can be inspected, and the
    // old value is kept for TearDown. The desktop folder is set to root_/Desktop, where Archive()
    // looks.
    void SetUp() override {
        AddInFixture::SetUp();
        InstallShippedIds();
        const char* tmp = std::getenv("TMPDIR");
        oldTmp_ = tmp ? std::optional<std::string>(tmp) : std::nullopt;
        std::filesystem::create_directories(root_ / "tmp");
        ::setenv("TMPDIR", Path("tmp").c_str(), 1);
        std::filesystem::create_directories(root_ / "Desktop");
        plat::SetSpecialFolder(plat::CSIDL_DESKTOPDIRECTORY, WPath("Desktop"));
        addIn_ = std::make_unique<SupportAddIn>(WPath("AddIns/AddIn_X.dll"));
    }
    void TearDown() override {
        // The add-in is released before TMPDIR is restored and before the fixture's own teardown.
        addIn_.reset();
        if (oldTmp_) ::setenv("TMPDIR", oldTmp_->c_str(), 1);
        else ::unsetenv("TMPDIR");
        AddInFixture::TearDown();
    }
    std::filesystem::path Archive() const { return root_ / "Desktop/AddIn_X.msf"; }
    std::unique_ptr<SupportAddIn> addIn_;
    std::optional<std::string> oldTmp_;
};

// Two folders made at once get different names directly under TMPDIR, with only owner permissions.
// When they go out of scope they are removed along with nested content.
TEST_F(SupportFile, PrivateTempFolderIsOwnAndGoesAway) {
    std::filesystem::path kept;
    {
        AWU::CPrivateTempFolder a, b;
        ASSERT_TRUE(a.Path() && b.Path());
        EXPECT_NE(*a.Path(), *b.Path());
        EXPECT_EQ(a.Path()->parent_path(), root_ / "tmp");
        auto perms = std::filesystem::status(*a.Path()).permissions();
        // Masking with perms::all compares only the permission bits and ignores special bits.
        EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);
        Put("tmp/" + a.Path()->filename().string() + "/inner/x", "x");
        kept = *a.Path();
    }
    EXPECT_FALSE(std::filesystem::exists(kept));
    EXPECT_TRUE(std::filesystem::is_empty(root_ / "tmp"));
}

// Only the first file with a given bare name is packed, so "notes.txt" holds "first". The missing
// file is skipped without failing the run. The old archive on the desktop is replaced.
TEST_F(SupportFile, EachBareNameOnceFromACopyInAPrivateFolder) {
    Put("Host/UserData/Ini/AddIn_X.ini", "[STANDARD]\n");
    Put("Host/UserData/Temp/AddIn_X.dat", "data");
    Put("Extra/one/notes.txt", "first");
    Put("Extra/two/notes.txt", "second");  // same bare name: not packed
    Put("Extra/image.gz", "gz");
    addIn_->extra = {WPath("Extra/one/notes.txt"), WPath("Extra/missing.txt"), WPath("Extra/two/notes.txt"),
                     WPath("Extra/image.gz")};
    // A link planted in the shared temporary folder under the name a copy
    // would have had there must neither be followed nor be touched.
    Put("victim.txt", "keep me");
    // The link has the name a copy of the ini would have had directly in the shared temporary
    // folder.
    std::filesystem::create_symlink(root_ / "victim.txt", root_ / "tmp/AddIn_X.ini");
    Put("Desktop/AddIn_X.msf", "old archive");

    EXPECT_TRUE(AWU::SendSupportFile());
    auto entries = testmail::ArchiveEntries(Archive());
    EXPECT_EQ(entries, (std::map<std::string, std::string>{{"notes.txt", "first"},
                                                           {"image.gz", "gz"},
                                                           {"AddIn_X.ini", "[STANDARD]\n"},
                                                           {"AddIn_X.dat", "data"}}));
    EXPECT_EQ(Get("victim.txt"), "keep me");
    EXPECT_TRUE(std::filesystem::is_symlink(root_ / "tmp/AddIn_X.ini"));
    // Nothing else is left in the temporary folder.
    int left = 0;
    // Every entry except the planted link counts as left over.
    for (auto& e : std::filesystem::directory_iterator(root_ / "tmp")) left += e.path().filename() != "AddIn_X.ini";
    EXPECT_EQ(left, 0);

    ASSERT_EQ(ui::Record().messages.size(), 1u);
    EXPECT_EQ(ui::Record().messages[0].kind, ui::DialogKind::Information);
    EXPECT_EQ(ui::Record().messages[0].text,
              u"Die Supportdatei \nAddIn_X.msf\nwurde auf dem Desktop erstellt.\n\nBitte h\u00e4ngen Sie die Datei an "
              u"die folgende E-Mail an.");
    ASSERT_EQ(plat::RecordedLaunches().size(), 1u);
    // The launched mail link goes to the support address with a subject built from the product
    // name.
    auto mail = testmail::ParseMailLink(plat::RecordedLaunches()[0].file);
    EXPECT_EQ(mail.address, u"support@vantor.example");
    EXPECT_EQ(mail.fields.find(u"subject")->second, u"Supportdatei zu Alpha 100");
}

// With no ini, no dat and only a missing extra file, nothing is packed. The call returns false,
// the old archive is gone, and no mail, message or temporary folder is left.
TEST_F(SupportFile, NoFileNoArchiveNoMailNoMessage) {
    Put("Desktop/AddIn_X.msf", "old archive");
    addIn_->extra = {WPath("Extra/missing.txt")};
    EXPECT_FALSE(AWU::SendSupportFile());
    EXPECT_FALSE(std::filesystem::exists(Archive()));
    EXPECT_TRUE(plat::RecordedLaunches().empty());
    EXPECT_TRUE(ui::Record().messages.empty());
    EXPECT_TRUE(std::filesystem::is_empty(root_ / "tmp"));
}

// The desktop is the folder that the user's registry names, before the
// system's own desktop folder.
TEST_F(SupportFile, TheArchiveGoesToTheDesktopTheRegistryNames) {
    // USERPROFILE is saved so it can be restored. The registry value refers to it, so the archive
    // must land in root_/Profile/Schreibtisch once the variable is expanded.
    const char* oldProfile = std::getenv("USERPROFILE");
    const std::optional<std::string> saved = oldProfile ? std::optional<std::string>(oldProfile) : std::nullopt;
    ::setenv("USERPROFILE", Path("Profile").c_str(), 1);
    std::filesystem::create_directories(root_ / "Profile/Schreibtisch");
    plat::registry::SetValue(plat::registry::Root::CurrentUser,
                             u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                             u"Desktop", u"%USERPROFILE%/Schreibtisch");
    Put("Host/UserData/Ini/AddIn_X.ini", "[STANDARD]\n");
    const bool sent = AWU::SendSupportFile();
    // Registry and environment are restored before the first check, so a failing ASSERT that
    // returns early cannot leave them changed.
    plat::registry::Clear();
    if (saved) ::setenv("USERPROFILE", saved->c_str(), 1);
    else ::unsetenv("USERPROFILE");

    EXPECT_TRUE(sent);
    EXPECT_EQ(testmail::ArchiveEntries(root_ / "Profile/Schreibtisch/AddIn_X.msf"),
              (std::map<std::string, std::string>{{"AddIn_X.ini", "[STANDARD]\n"}}));
    EXPECT_FALSE(std::filesystem::exists(Archive()));
    ASSERT_EQ(plat::RecordedLaunches().size(), 1u);
    auto mail = testmail::ParseMailLink(plat::RecordedLaunches()[0].file);
    // The attachment field of the mail link must name the archive under the registry's desktop.
    ASSERT_EQ(mail.fields.count(u"attachment"), 1u);
    EXPECT_NE(mail.fields.find(u"attachment")->second.find(u"Profile/Schreibtisch"), std::u16string::npos);
}

// A failure inside the steps ends in the one warning, without the failure's
// own text, and nothing is sent.
TEST_F(SupportFile, AFailureShowsTheWarningAndSendsNothing) {
    // The listing throws after the ini is present, so the failure comes from inside the steps, not
    // from a lack of files.
    Put("Host/UserData/Ini/AddIn_X.ini", "[STANDARD]\n");
    addIn_->failListing = true;
    EXPECT_FALSE(AWU::SendSupportFile());
    ASSERT_EQ(ui::Record().messages.size(), 1u);
    const auto& m = ui::Record().messages[0];
    EXPECT_EQ(m.kind, ui::DialogKind::Warning);
    EXPECT_EQ(m.buttons, std::vector<int>{vcl::mrOk});
    // The warning text comes from the i18n table, and the exception's own message must not appear
    // in it.
    EXPECT_EQ(m.text, AWU::Ci18n().Text(AWU::EIDS::SupportFileFailed));
    EXPECT_FALSE(m.text.empty());
    EXPECT_EQ(m.text.find(u"could not be made"), std::u16string::npos);
    EXPECT_TRUE(plat::RecordedLaunches().empty());
    EXPECT_FALSE(std::filesystem::exists(Archive()));
}

}  // namespace supportfile

}  // namespace
