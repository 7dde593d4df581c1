// The add-in's menus and commands through the stand-in host.
#include "ShellFixture.h"

namespace {

using Strings = std::vector<std::string>;

// Converts a UTF-16 string to UTF-8 so that the message texts below can be compared with, and
// printed as, ordinary string literals.
std::string U8(const std::u16string& s) { return plat::ToUtf8(s); }

TEST_F(ShellTest, InitCreatesTheEntriesInOrderWithCaptionsCommandsAndBitmaps) {
    const std::string e = "\xE2\x80\xA6";  // the ellipsis
    // The order is checked entry by entry. Menus 2 and 5 each get the submenu with three children
    // at position 7 and the options entry at position 5. Only menu 5 also gets the entries for
    // commands 204 and 206, at positions 3 and 4.
    Strings expected{
        "menu 2 position 7: Quavistar QX480 OXL (command 200)",
        "  - Handbuch" + e + " (command 202)",
        "  - Hilfe" + e + " (command 203)",
        "  - Info" + e + " (command 201)",
        "menu 2 position 5: Quavistar QX480 OXL - Optionen" + e + " (command 205)",
        "menu 5 position 7: Quavistar QX480 OXL (command 200)",
        "  - Handbuch" + e + " (command 202)",
        "  - Hilfe" + e + " (command 203)",
        "  - Info" + e + " (command 201)",
        "menu 5 position 3: Quavistar QX480 OXL" + e + " (command 204)",
        "menu 5 position 4: Quavistar QX480 OXL" + e + " (command 206)",
        "menu 5 position 5: Quavistar QX480 OXL - Optionen" + e + " (command 205)",
    };
    Strings lines = H().Links().MenuLines();
    // Each line may carry state after the command; compare the leading part.
    ASSERT_EQ(lines.size(), expected.size());
    // If a line is shorter than its expected text, substr returns the whole line, so the
    // comparison fails instead of throwing.
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].substr(0, expected[i].size()), expected[i]) << i;

    CCmdReceiver& r = AddIn().CmdReceiver();
    EXPECT_EQ(r.BitmapOf(r.fInfo2), u"BMP_INFO");
    EXPECT_EQ(r.BitmapOf(r.fInfo5), u"BMP_INFO");
    EXPECT_EQ(r.BitmapOf(r.fManual5), u"BMP_MANUAL");
    EXPECT_EQ(r.BitmapOf(r.fHelp2), u"BMP_HELP");
    // The entry for command 204 is created without a bitmap, so its lookup yields an empty name.
    EXPECT_EQ(r.BitmapOf(r.fImport5), u"");
}

// The base fixture supplies no documentation files. Initialisation therefore hides the manual and
// help entries, while info and import stay usable.
TEST_F(ShellTest, WithoutDocsManualAndHelpAreHiddenAndRefreshOnlyEnablesThem) {
    CCmdReceiver& r = AddIn().CmdReceiver();
    for (AW::CMenuItem* item : {r.fManual2, r.fManual5, r.fHelp2, r.fHelp5})
        EXPECT_FALSE(H().Links().MenuItem(item->GetLink())->visible);
    EXPECT_TRUE(H().Links().MenuItem(r.fInfo2->GetLink())->visible);
    EXPECT_TRUE(H().Links().MenuItem(r.fImport5->GetLink())->enabled);

    Click(CCmdReceiver::kCmdRefresh);
    EXPECT_FALSE(H().Links().MenuItem(r.fManual2->GetLink())->enabled);
    // Only the manual exists after this, so only the manual entries become enabled. They stay
    // invisible, because refresh changes the enabled state only and leaves visibility as
    // initialisation set it.
    Put("AddIn/Docs/Manual_ger.pdf", "pdf");
    Click(CCmdReceiver::kCmdRefresh);
    for (AW::CMenuItem* item : {r.fManual2, r.fManual5}) {
        EXPECT_TRUE(H().Links().MenuItem(item->GetLink())->enabled);
        EXPECT_FALSE(H().Links().MenuItem(item->GetLink())->visible);
    }
    EXPECT_FALSE(H().Links().MenuItem(r.fHelp5->GetLink())->enabled);
}

// Supplies both the manual and the help file to the fixture's documentation folder, so
// initialisation finds them and shows all four entries.
class ShellWithDocs : public ShellTest {
protected:
    std::vector<std::string> DocsFiles() const override {
        return {"Manual_ger.pdf", "QX_Quavistar480_RCD_OXL_ger.chm"};
    }
};

TEST_F(ShellWithDocs, ManualAndHelpAreShownAndOpenedThroughTheShell) {
    CCmdReceiver& r = AddIn().CmdReceiver();
    for (AW::CMenuItem* item : {r.fManual2, r.fManual5, r.fHelp2, r.fHelp5})
        EXPECT_TRUE(H().Links().MenuItem(item->GetLink())->visible);
    Click(CCmdReceiver::kCmdManual);
    Click(CCmdReceiver::kCmdHelp);
    // Both commands go through the platform's shell launch, recorded here: the manual with the
    // verb "open", and the help file with show state 1.
    ASSERT_EQ(plat::RecordedLaunches().size(), 2u);
    EXPECT_EQ(plat::RecordedLaunches()[0].verb, u"open");
    EXPECT_EQ(plat::RecordedLaunches()[0].file, AddIn().GetManualFileName());
    EXPECT_EQ(plat::RecordedLaunches()[1].file, AddIn().GetHelpFileName());
    EXPECT_EQ(plat::RecordedLaunches()[1].show, 1);
}

TEST_F(ShellTest, NamedRequestsRunOnlyOnTheExactNames) {
    int imports = 0;
    CDriver::SetImportRun([&](CDriver&) { ++imports; return true; });
    // The import command first shows the options dialog; confirming it here lets the exactly named
    // request reach the import run.
    ConfirmOptionsAlways();
    // Fetches the exported receive entry with the signature the host calls it through; the third
    // argument is the request name.
    auto* receive = H().Export<int32_t(void*, intptr_t, const char16_t*, intptr_t)>("AAddIn", "OnReceiveFrom");
    ASSERT_NE(receive, nullptr);
    // Lower-case and trailing-blank variants answer 0 and start no import, so the match is exact
    // and case-sensitive.
    EXPECT_EQ(receive(H().AddInObject(), 0, u"import", 0), 0);
    EXPECT_EQ(receive(H().AddInObject(), 0, u"Import ", 0), 0);
    EXPECT_EQ(imports, 0);
    EXPECT_EQ(receive(H().AddInObject(), 0, u"Import", 0), 1);
    EXPECT_EQ(imports, 1);
    // A failing import still answers 1: the driver reports it.
    CDriver::SetImportRun([](CDriver&) -> bool { throw vcl::Exception(u"kaputt"); });
    EXPECT_EQ(receive(H().AddInObject(), 0, u"Import", 0), 1);
    // Besides the import run, the add-in reports an options dialog (1) and no tester detection.
    EXPECT_EQ(H().Export<int32_t(void*)>("AAddIn", "HasOptionsDialog")(H().AddInObject()), 1);
    EXPECT_FALSE(H().Export<bool(void*)>("AAddIn", "HasTesterDetection")(H().AddInObject()));
    EXPECT_EQ(AddIn().GetAddInName(), u"QX_Rorevurerad::Quavistar_480_RCD_OXL");
    // Numbers outside the table do nothing.
    EXPECT_NO_THROW(AddIn().CmdReceiver().OnCommand(207));
}

TEST_F(ShellTest, OptionsCommandWritesTheSettingsOnlyOnOkWithChanges) {
    // A snapshot of the settings file, so that any write by the cancelled or unchanged runs shows
    // up as a difference.
    const std::string before = Settings();
    // Cancel with changes on the form: nothing written.
    ui::User().OnModal("TDLG_AddIn_Options", {ui::Select("fPageControl", 1), ui::Check("fChkBox_CreateTest", true), ui::Click("fBtn_Cancel")});
    Click(CCmdReceiver::kCmdOptions);
    EXPECT_EQ(Settings(), before);
    // OK without changes: nothing written either.
    ui::User().OnModal("TDLG_AddIn_Options", {ui::Click("fBtn_OK")});
    Click(CCmdReceiver::kCmdOptions);
    EXPECT_EQ(Settings(), before);
    // OK with changes, both pages shown: the changed keys are in the file.
    bool bothPages = false;
    // The first scripted step only inspects the dialog: when it is opened through the exported
    // entry, both the import and the export page are visible.
    ui::User().OnModal("TDLG_AddIn_Options",
                       {ui::Do("look", [&](vcl::TForm& f) {
                            auto& d = static_cast<TDLG_AddIn_Options&>(f);
                            bothPages = d.fTabSheet_Import->TabVisible && d.fTabSheet_Export->TabVisible;
                        }),
                        ui::Select("fPageControl", 1), ui::Check("fChkBox_CreateTest", true),
                        ui::Select("fRG_DB_Option", 1), ui::Select("fPageControl", 0),
                        ui::Check("fCB_UpdateDevData", true), ui::Click("fBtn_OK")});
    H().Export<void(void*)>("AAddIn", "ExecuteOptionsDialog")(H().AddInObject());
    EXPECT_TRUE(bothPages);
    std::string after = Settings();
    EXPECT_NE(after.find("Create Test=1"), std::string::npos) << after;
    // Selecting item 1 of the database radio group writes both of its keys: the new-database key
    // as 0 and the existing-database key as 1.
    EXPECT_NE(after.find("DataExportinNewDb=0"), std::string::npos) << after;
    EXPECT_NE(after.find("DataExportinexistingDb=1"), std::string::npos) << after;
    EXPECT_NE(after.find("Update Device-Data and Typedata=1"), std::string::npos) << after;
    // Unchanged keys are not written.
    EXPECT_EQ(after.find("Import all measure value"), std::string::npos) << after;
    // Every scripted step was consumed, so each of the three dialogs really was shown and driven
    // to its closing click.
    EXPECT_TRUE(ui::User().Unused().empty());
}

// The import command opens the options dialog on the import page with the export page hidden and
// disabled, then runs the import only after OK.
TEST_F(ShellTest, ImportCommandShowsTheImportPageAndRunsTheImport) {
    int runs = 0;
    CDriver::SetImportRun([&](CDriver&) { ++runs; return true; });
    bool importActive = false, exportHidden = false;
    ui::User().OnModal("TDLG_AddIn_Options", {ui::Do("look", [&](vcl::TForm& f) {
                                                   auto& d = static_cast<TDLG_AddIn_Options&>(f);
                                                   importActive = d.fPageControl->ActivePage() == d.fTabSheet_Import;
                                                   exportHidden = !d.fTabSheet_Export->TabVisible &&
                                                                  !d.fTabSheet_Export->Enabled();
                                               }),
                                               ui::Click("fBtn_OK")});
    Click(CCmdReceiver::kCmdImport);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(importActive);
    EXPECT_TRUE(exportHidden);
    // Options cancelled: the run does not start.
    ui::User().OnModal("TDLG_AddIn_Options", {ui::Click("fBtn_Cancel")});
    Click(CCmdReceiver::kCmdImport);
    EXPECT_EQ(runs, 1);
}

// With an empty inventory list, the export only warns with text 300 and opens no dialog.
TEST_F(ShellTest, ExportCommandNeedsDevicesInTheInventoryList) {
    int runs = 0;
    bool exportActive = false;
    CDriver::SetExportRun([&](CDriver&) { ++runs; return true; });
    Click(CCmdReceiver::kCmdExport);
    EXPECT_EQ(runs, 0);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].kind, ui::DialogKind::Warning);
    EXPECT_EQ(Messages()[0].text, getText(300));
    EXPECT_TRUE(ui::Record().modals.empty());

    // One device in the inventory list is enough for the export to show its options page and run.
    H().Links().InventoryDeviceIds() = {42};
    ui::User().OnModal("TDLG_AddIn_Options", {ui::Do("look", [&](vcl::TForm& f) {
                                                   auto& d = static_cast<TDLG_AddIn_Options&>(f);
                                                   exportActive = d.fPageControl->ActivePage() == d.fTabSheet_Export &&
                                                                  !d.fTabSheet_Import->TabVisible;
                                               }),
                                               ui::Click("fBtn_OK")});
    Click(CCmdReceiver::kCmdExport);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(exportActive);
    // The message count is still the single warning from the first attempt, so the successful run
    // added none.
    EXPECT_EQ(Messages().size(), 1u);
    // The list proxies are released again.
    EXPECT_EQ(H().CountCalls("NewLink CLST_Inventory"), H().CountCalls("DelLink CLST"));
}

// The failure is a standard exception, not one of the library's own. Whether it becomes a warning
// or is thrown to the host depends only on whether the host has a pending error.
TEST_F(ShellTest, AnExportFailureOutsideTheLibraryIsShownOrReachesTheHostWithBothTexts) {
    H().Links().InventoryDeviceIds() = {1};
    ConfirmOptionsAlways();
    CDriver::SetExportRun([](CDriver&) -> bool { throw std::runtime_error("Platte voll"); });
    // Without a host error: a warning with the failure's text.
    Click(CCmdReceiver::kCmdExport);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].kind, ui::DialogKind::Warning);
    EXPECT_EQ(U8(Messages()[0].text), "Platte voll");
    // With a host error: the failure reaches the host with its own text and the host's.
    H().SetLastError(7, u"Host meldet Fehler");
    try {
        Click(CCmdReceiver::kCmdExport);
        FAIL() << "expected the failure to reach the host";
    } catch (const vcl::Exception& e) {
        // The failure's text comes first, then a line break, then the host's error text.
        EXPECT_EQ(U8(e.Message()), "Platte voll\nHost meldet Fehler");
    }
    // A user's cancel shows nothing.
    H().ClearLastError();
    ui::Record().Clear();
    // The progress window's cancel value reaches the command as a thrown value and is treated as
    // the user's choice, so no message is shown.
    CDriver::SetExportRun([](CDriver&) -> bool { throw epeCancelled; });
    Click(CCmdReceiver::kCmdExport);
    EXPECT_TRUE(Messages().empty());
}

}  // namespace
