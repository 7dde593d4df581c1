// The about dialog through the stand-in host and the real library: command
// 201, the support mode, and the support file with its mail.
#include <cstdlib>
#include <optional>

#include "AWU_DLG_Info.h"
#include "AWU_SystemInfo.h"
#include "ShellFixture.h"
#include "icons/icons.h"
#include "mail_archive.h"

namespace {

// Adds the host's German text files and a private TMPDIR under root_ on top of the shared shell
// fixture.
class ShellInfoTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The host installation's text-id folder holds the library's texts.
        fs::create_directories(root_ / "Host/ProgramData/IDS");
        // copy_file does not overwrite by default; the targets cannot exist yet, because the base
        // SetUp has just cleared root_.
        for (const char* f : {"AWU_German.ids", "BTL_German.ids"})
            fs::copy_file(fs::path(ADDIN_SOURCE_DIR) / "data/ids" / f, root_ / "Host/ProgramData/IDS" / f);
        // The previous TMPDIR, or its absence, is kept so TearDown can restore the environment
        // exactly.
        const char* tmp = std::getenv("TMPDIR");
        oldTmp_ = tmp ? std::optional<std::string>(tmp) : std::nullopt;
        // A private temp folder lets the support-data test check that its working copies are
        // removed, and it is deleted along with root_.
        fs::create_directories(root_ / "tmp");
        ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    }
    void TearDown() override {
        // Drops the system facts injected by the support-data test before the base TearDown
        // removes the host.
        CSystemInfo::SetFacts(std::nullopt);
        if (oldTmp_) ::setenv("TMPDIR", oldTmp_->c_str(), 1);
        else ::unsetenv("TMPDIR");
        ShellTest::TearDown();
    }
    // The user opens the about dialog from the host's menu; the steps run on it.
    void ShowAbout(std::vector<ui::Step> steps) {
        // The script must be queued first, because Click runs the dialog modally inside the call
        // and asserts that command 201 has a menu entry.
        ui::User().OnModal("TINFO_DLG", std::move(steps));
        Click(201);
    }
    // The cast is unchecked; it is correct only because every script here targets the TINFO_DLG
    // class.
    static TINFO_DLG& Info(vcl::TForm& f) { return static_cast<TINFO_DLG&>(f); }
    std::optional<std::string> oldTmp_;
};

// Reads every label while the dialog is open; a click on fImg_OverImage then closes it with
// mrCancel.
TEST_F(ShellInfoTest, Command201ShowsTheAboutDialogWithTheAddInsTexts) {
    std::map<std::string, std::u16string> seen;
    ShowAbout({ui::Do("read the labels",
                      [&](vcl::TForm& f) {
                          TINFO_DLG& d = Info(f);
                          seen["caption"] = d.Caption();
                          seen["top"] = d.fLbl_Top->Caption();
                          seen["headline"] = d.fLbl_Vantor_compatible_AddIn->Caption();
                          seen["for"] = d.fLbl_AddInFor->Caption();
                          seen["tester"] = d.fLbl_TesterName->Caption();
                          seen["maker"] = d.fLbl_Manufacturer->Caption();
                          seen["version"] = d.fLbl_Version->Caption();
                          seen["kernel"] = d.fLbl_KernelVersion->Caption();
                      }),
               ui::Click("fImg_OverImage")});
    EXPECT_EQ(seen["caption"], u"\u00dcber Quavistar QX480 OXL - AddIn");
    EXPECT_EQ(seen["top"], u"Pr\u00fcfdatenbank - AddIn");
    EXPECT_EQ(seen["headline"], u"VANTOR-kompatibles AddIn");
    EXPECT_EQ(seen["for"], u"AddIn f\u00fcr:");
    EXPECT_EQ(seen["tester"], u"Quavistar QX480 OXL");
    EXPECT_EQ(seen["maker"], u"QX");
    EXPECT_EQ(seen["version"], u" Version: 11.107.2405.17  (Mai, 2024) ");
    EXPECT_EQ(seen["kernel"], u" (TV11.0.0) ");
    ASSERT_EQ(ui::Record().modals.size(), 1u);
    EXPECT_EQ(ui::Record().modals[0].className, "TINFO_DLG");
    EXPECT_EQ(ui::Record().modals[0].result, vcl::mrCancel);
    EXPECT_TRUE(ui::Record().messages.empty());
    // Every showing starts from a fresh form, registered with the host.
    EXPECT_EQ(INFO_DLG, nullptr);
    auto& classes = H().FormClasses();
    EXPECT_NE(std::find(classes.begin(), classes.end(), "TINFO_DLG"), classes.end());
}

// The about dialog's icon: the add-in's icon; without it the library's
// "MAINICON"; without that the application's icon.
TEST_F(ShellInfoTest, TheAboutDialogTakesTheAddInsIconElseTheMainIconElseTheApplicationsIcon) {
    // Each call opens the dialog once and answers the icon handle it held; -1 stays only if the
    // look step never ran.
    auto aboutIcon = [&] {
        intptr_t seen = -1;
        ShowAbout({ui::Do("look", [&](vcl::TForm& f) { seen = f.Icon.Handle; }), ui::Click("fImg_OverImage")});
        return seen;
    };
    const intptr_t addInIcon = AddIn().GetAddInIcon();
    ASSERT_NE(addInIcon, 0);
    EXPECT_EQ(aboutIcon(), addInIcon);

    const std::u16string library = AWU::AAddIn::ModulePath();
    const auto iconFile = plat::IconFile(addInIcon);
    // After ADDINICON is removed, GetAddInIcon answers 0, so it looks the icon up again on every
    // call.
    plat::UnregisterIconResource(library, u"ADDINICON");
    EXPECT_EQ(AddIn().GetAddInIcon(), 0);
    // Handle 77 is distinct from any loaded icon, so the fallback to the application's icon is
    // unmistakable.
    vcl::Application()->Icon = vcl::TIcon{77, u"application"};
    EXPECT_EQ(aboutIcon(), 77);
    // The icon is registered as "MainIcon" and loaded as "MAINICON", so this name look-up ignores
    // case.
    ASSERT_TRUE(plat::RegisterIconResource(library, u"MainIcon", iconFile));
    const intptr_t mainIcon = plat::LoadIcon(library, u"MAINICON");
    EXPECT_NE(mainIcon, 0);
    EXPECT_EQ(aboutIcon(), mainIcon);

    // The resource and the application icon are put back by hand, since the fixture's TearDown
    // resets neither.
    plat::UnregisterIconResource(library, u"MAINICON");
    ASSERT_TRUE(plat::RegisterIconResource(library, u"ADDINICON", iconFile));
    vcl::Application()->Icon = {};
    EXPECT_TRUE(ui::Record().messages.empty());
}

TEST_F(ShellInfoTest, SupportModeToggleWritesTheSettingsFile) {
    // A fresh settings file has no support mode key: menu 2 offers nothing.
    ASSERT_EQ(Settings().find("Support mode on"), std::string::npos) << Settings();
    // A right click with Shift on the form itself opens menu 2, as the popup record confirms.
    ShowAbout({ui::MouseDown("", vcl::TMouseButton::mbRight, vcl::ssRight | vcl::ssShift, 5, 5),
               ui::Do("look at menu 2",
                      [](vcl::TForm& f) {
                          EXPECT_FALSE(Info(f).fMenuItem_Supportmode1->Enabled);
                          EXPECT_FALSE(Info(f).fMenuItem_Supportfile1->Enabled);
                          EXPECT_TRUE(Info(f).fMenuItem_MailSupportData->Enabled);
                      }),
               ui::Esc()});
    ASSERT_EQ(ui::Record().popups.size(), 1u);
    EXPECT_TRUE(ui::Record().popups[0].starts_with("fPopMenu_Menu2 at "));

    // With the key, the user switches the mode off through menu 2.
    std::ofstream(plat::ToUtf8(AddIn().GetIniFileName()), std::ios::app)
        << "[COMMUNICATION]\nSupport mode on=1\nLogging active=1\n[IMPORT]\nData file mode=via\n";
    // The popup choice is queued before the dialog opens and is taken when menu 2 appears.
    ui::User().ChoosePopupItem("fPopMenu_Menu2", "fMenuItem_Supportmode1");
    ShowAbout({ui::MouseDown("", vcl::TMouseButton::mbRight, vcl::ssRight | vcl::ssShift, 5, 5), ui::Esc()});
    // Switching off writes 0 to both the support and logging flags and sets the data file mode to
    // none.
    EXPECT_NE(Settings().find("Support mode on=0"), std::string::npos) << Settings();
    EXPECT_NE(Settings().find("Logging active=0"), std::string::npos) << Settings();
    EXPECT_NE(Settings().find("Data file mode=none"), std::string::npos) << Settings();

    // Switched off, the support file entry of menu 2 is disabled; on again
    // through the same menu.
    ui::User().ChoosePopupItem("fPopMenu_Menu2", "fMenuItem_Supportmode1");
    ShowAbout({ui::MouseDown("fImg_OverImage", vcl::TMouseButton::mbRight, vcl::ssRight | vcl::ssShift, 5, 5),
               ui::Do("look at menu 2",
                      [](vcl::TForm& f) { EXPECT_FALSE(Info(f).fMenuItem_Supportfile1->Enabled); }),
               ui::Esc()});
    // Switching on again sets both flags back to 1 and restores the mode "via".
    EXPECT_NE(Settings().find("Support mode on=1"), std::string::npos) << Settings();
    EXPECT_NE(Settings().find("Logging active=1"), std::string::npos) << Settings();
    EXPECT_NE(Settings().find("Data file mode=via"), std::string::npos) << Settings();
    // No unused steps means both queued popup choices were taken.
    EXPECT_TRUE(ui::User().Unused().empty());
}

TEST_F(ShellInfoTest, SupportDataPacksTheFilesAndPreparesTheMail) {
    // A desktop whose path holds every character that could break a link.
    const fs::path desktop = root_ / "Desk top & #1?%\u00fc";
    fs::create_directories(desktop);
    plat::SetSpecialFolder(plat::CSIDL_DESKTOPDIRECTORY, plat::ToUtf16(desktop.string()));
    // These injected facts shape the system-information lines of the mail body checked below, for
    // example processor count 4.
    CSystemInfo::TFacts facts;
    facts.major = 6;
    facts.minor = 1;
    facts.productInfo = 1;
    facts.processorArchitecture = 9;
    facts.processorCount = 4;
    facts.servicePack = u"SP1 & #?%\u00fc";
    CSystemInfo::SetFacts(facts);
    // Small known contents let the archive entries be compared byte for byte.
    std::ofstream(plat::ToUtf8(AddIn().GetWorkingDatabaseFileName()), std::ios::binary) << "tester db";
    std::ofstream(plat::ToUtf8(AddIn().GetDatFileName()), std::ios::binary) << "dat";

    // A left click on the mail image opens menu 3, whose queued choice starts packing and mailing.
    ui::User().ChoosePopupItem("fPopMenu_Menu3", "fMenuItem_MailSupportData");
    ShowAbout({ui::MouseDown("fImg_Email_VANTOR", vcl::TMouseButton::mbLeft, vcl::ssLeft, 2, 2), ui::Esc()});

    const std::string base = plat::ToUtf8(AddIn().GetAddInBaseName(true));
    const fs::path archive = desktop / (base + "msf");
    auto entries = testmail::ArchiveEntries(archive);
    std::vector<std::string> names;
    for (const auto& [name, content] : entries) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{base + "dat", base + "ini", base + "log", "QX_Quavistar480_RCD_OXL_DB.DB"}));
    EXPECT_EQ(entries["QX_Quavistar480_RCD_OXL_DB.DB"], "tester db");
    EXPECT_EQ(entries[base + "ini"], Settings());
    // Working copies are made in the private TMPDIR, which must be empty afterwards.
    EXPECT_TRUE(fs::is_empty(root_ / "tmp"));  // the private copies are gone

    ASSERT_EQ(plat::RecordedLaunches().size(), 1u);
    const std::u16string link = plat::RecordedLaunches()[0].file;
    // Each character of the link is ASCII and not a blank, # or line break, so the desktop path
    // and the service pack text must arrive encoded.
    for (char16_t c : link) EXPECT_TRUE(c < 0x80 && c != u' ' && c != u'#' && c != u'\n') << plat::ToUtf8(link);
    auto mail = testmail::ParseMailLink(link);
    EXPECT_EQ(mail.address, u"support@vantor.example");
    // Subject, body and two attachment keys, attachment and attach, both carrying the full archive
    // path.
    ASSERT_EQ(mail.fields.size(), 4u) << plat::ToUtf8(link);
    const std::u16string archiveName = plat::ToUtf16(base + "msf");
    EXPECT_EQ(mail.fields.find(u"subject")->second, u"Supportdatei zu Quavistar QX480 OXL");
    EXPECT_EQ(mail.fields.find(u"body")->second,
              u"\n\n\nSystem information:\n"
              u"    Operating system: Windows 7\n"
              u"    Edition: Ultimate Edition\n"
              u"    Service Pack: SP1 & #?%\u00fc\n"
              u"    Bus width: x64\n"
              u"    Processors number: 4\n"
              u"Sehr geehrte Damen und Herren,\n\nim Anhang finden Sie die Supportdatei " +
                  archiveName + u".\n\nMit freundlichen Gr\u00fc\u00dfen");
    EXPECT_EQ(mail.fields.find(u"attachment")->second, plat::ToUtf16(archive.string()));
    EXPECT_EQ(mail.fields.find(u"attach")->second, plat::ToUtf16(archive.string()));
    // A single box tells the user the archive's name.
    ASSERT_EQ(ui::Record().messages.size(), 1u);
    EXPECT_NE(ui::Record().messages[0].text.find(archiveName), std::u16string::npos);
}

// The settings file and user log are removed, and the data and database files are never written
// here, so nothing can be packed.
TEST_F(ShellInfoTest, SupportFileWithoutAnyFileLeavesNothing) {
    const fs::path desktop = root_ / "Desktop";
    fs::create_directories(desktop);
    plat::SetSpecialFolder(plat::CSIDL_DESKTOPDIRECTORY, plat::ToUtf16(desktop.string()));
    fs::remove(plat::ToUtf8(AddIn().GetIniFileName()));
    fs::remove(plat::ToUtf8(AddIn().GetUserLogFileName()));
    // Menu 2 needs the support mode's key, which went with the settings file:
    // the entry of menu 3 is the way in.
    ui::User().ChoosePopupItem("fPopMenu_Menu3", "fMenuItem_MailSupportData");
    ShowAbout({ui::MouseDown("fImg_Email_VANTOR", vcl::TMouseButton::mbLeft, vcl::ssLeft, 2, 2), ui::Esc()});
    // With nothing to pack, no archive is left on the desktop, no mail is launched and no box is
    // shown.
    EXPECT_TRUE(fs::is_empty(desktop));
    EXPECT_TRUE(plat::RecordedLaunches().empty());
    EXPECT_TRUE(ui::Record().messages.empty());
    EXPECT_TRUE(ui::User().Unused().empty());
}

}  // namespace
