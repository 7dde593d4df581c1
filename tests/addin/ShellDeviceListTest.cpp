// The export's device lists against the stand-in host: the current list
// (table view, assignment, composing, the enabling that follows the filter,
// Start export in one host transaction) and the older string-grid list.
#include "BTL_AFC_AAuto_FormCreator.h"
#include "HostRecords.h"
#include "HostStore.h"
#include "export/QX_Quavistar480_RCD_OXL_DeviceList.h"
#include "export/QX_Quavistar480_RCD_OXL_DeviceList2.h"
#include "ShellFixture.h"
#include "testerfile/QX_Quavistar480_RCD_OXL_ProcedureAssignment.h"
#include "ui/tableview.h"

namespace {

// Host record classes passed to Create and Load; every device row points at the single customer
// row through its kDev_CUST_ID field.
constexpr int32_t kDeviceClass = 10;
constexpr int32_t kCustomerClass = 1;
// Field indices of a device row: ID is read back after Save, CUST_ID and NO together form the
// lookup key in Stored, and KEY, VALUE_1 and VALUE_2 hold the texts that ReadProcedureAssignment
// decodes.
constexpr int32_t kDev_ID = 0, kDev_CUST_ID = 4, kDev_NO = 8, kDev_KEY = 18, kDev_VALUE_1 = 19, kDev_VALUE_2 = 20;
// Codes are compared exactly as stored; kCodeComposed plus 4 is the code of the fixture's own
// procedure "Eigener", and the tests expect it back unchanged.
constexpr int64_t kCodeA = 0x1200000, kCodeB = 0x1400000, kCodeComposed = 0x1200001;

// One fixture device: number becomes both the host row's kDev_NO and the CDevice's Geraete_ID,
// kind is the text the kind-column filters match, and sk is copied into Geraete_SK.
struct Fixture {
    const char16_t* number;
    const char16_t* kind;
    int sk;
};
// Three devices of customer 1: two drills and a cable drum.
const Fixture kDevices[] = {
    {u"INV-1", u"Bohrmaschine", 1}, {u"INV-2", u"Bohrmaschine", 1}, {u"INV-3", u"Kabeltrommel", 2}};

// A device's expected assignment, by its inventory number.
struct Assignment {
    const char16_t* number;
    const char16_t* name;
    // index is compared with the decoded number and code with the decoded code, so an expected row
    // mirrors CStoredProcedure field for field.
    int64_t index;
    int64_t code;
    const char16_t* letter;
};

// Each test starts from one saved customer with three saved devices, the matching CDevice list and
// three procedures; dialogs are then driven through queued ui steps and checked against the host
// store.
class DeviceListTest : public ShellTest {
protected:
    // Customer and devices are created between one Begin and Commit, so the host holds all of them
    // before any dialog runs.
    void SetUp() override {
        ShellTest::SetUp();
        host::HostStore& s = Store();
        s.Begin();
        host::RowPtr customer = s.Create(kCustomerClass);
        // The customer's id is read from field 0 only after Save, because the devices below copy
        // it into their customer field.
        s.Save(*customer);
        customerId_ = std::get<int64_t>(s.Get(*customer, 0));
        for (const Fixture& f : kDevices) {
            host::RowPtr d = s.Create(kDeviceClass);
            s.Set(*d, kDev_CUST_ID, customerId_);
            // The number goes to the host as UTF-8, the same conversion Stored uses for its lookup
            // key, so both sides match.
            s.Set(*d, kDev_NO, plat::ToUtf8(f.number));
            s.Save(*d);
            CDevice device;
            device.Geraete_ID = f.number;
            device.Geraete_Bezeichnung = f.kind;
            device.Geraete_SK = f.sk;
            // mHostCustomerId and mHostDeviceId tie the in-memory device to its host row; changing
            // the customer id makes the dialog find no host device, as the skip test shows.
            device.mHostCustomerId = customerId_;
            device.mHostDeviceId = std::get<int64_t>(s.Get(*d, kDev_ID));
            devices_.push_back(device);
        }
        s.Commit();
        // IDs 1 and 2 lie in the range that KeyLetters maps to "F", and 10005 lies outside it and
        // takes "V"; the composing test relies on 10005 already being taken.
        procedures_ = {Procedure(1, u"Standard", kCodeA, u"F"), Procedure(2, u"Leitung", kCodeB, u"F"),
                       Procedure(10005, u"Eigener", kCodeComposed + 4, u"V")};
    }
    static CTestProcedure Procedure(int64_t id, const char16_t* name, int64_t code, const char16_t* letter) {
        CTestProcedure p;
        p.Pruefung_ID = id;
        p.Pruefung_Name = name;
        p.Pruefung_Ablauf = code;
        p.mKeyLetter = letter;
        return p;
    }
    // Every helper reaches the host through this one store, so writes made by a dialog are visible
    // to Stored.
    host::HostStore& Store() { return H().Records().Store(); }
    // The stored texts of a host device, decoded.
    std::optional<CStoredProcedure> Stored(const char16_t* number) {
        // The lookup key is the pair of customer id and inventory number, in the field order given
        // by the second list.
        host::RowPtr d = Store().Load(kDeviceClass, {customerId_, plat::ToUtf8(number)}, {kDev_CUST_ID, kDev_NO});
        // Every fixture device exists in the host, so a missing row counts as a failure; a nullopt
        // from the decode below is what the tests read as "nothing stored".
        EXPECT_TRUE(d);
        if (!d) return std::nullopt;
        auto text = [&](int32_t f) { return plat::ToUtf16(host::HostStore::Text(Store().Get(*d, f))); };
        // The decoder takes VALUE_1, VALUE_2 and then KEY, in that order.
        return ReadProcedureAssignment(text(kDev_VALUE_1), text(kDev_VALUE_2), text(kDev_KEY));
    }
    // The host record of the device holds this assignment.
    void ExpectStored(const Assignment& e) {
        SCOPED_TRACE(plat::ToUtf8(e.number));
        auto stored = Stored(e.number);
        // An ASSERT inside a void helper leaves only this helper, so the calling test goes on with
        // its next expectation.
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->name, e.name);
        EXPECT_EQ(stored->number, e.index);
        EXPECT_EQ(stored->code, e.code);
        EXPECT_EQ(stored->keyLetter, e.letter);
    }
    // Runs the dialog with these steps; answers whether it closed with OK.
    bool Run(TDLG_Device_List2& dlg, std::vector<ui::Step> steps) {
        // Steps are queued for the modal of this class before Execute shows it; Execute takes
        // devices_ at that moment, so tests must change devices_ before calling Run.
        ui::User().OnModal("TDLG_Device_List2", std::move(steps));
        return dlg.Execute(devices_, procedures_);
    }
    // The row is a row of the view as currently sorted or filtered, not an index into devices_;
    // after a filter, row 0 can be the third device.
    static ui::Step Pick(int row, const char16_t* name) {
        return ui::PickValue("TableView", row, "TableViewTestProcedure", name);
    }

    int64_t customerId_ = 0;
    CDeviceList devices_;
    CTestProcedureList procedures_;
};

// Both form classes must be registered with the host, and the newer list must come up with the
// German caption, help context and navigator hints, with its Delete button hidden.
TEST_F(DeviceListTest, BothListsAreRegisteredAndTheGridSpeaksGerman) {
    auto& classes = H().FormClasses();
    for (const char* name : {"TDLG_Device_List2", "TDLG_Device_List"})
        EXPECT_NE(std::find(classes.begin(), classes.end(), name), classes.end()) << name;
    TDLG_Device_List2 dlg(nullptr);
    EXPECT_EQ(dlg.Caption(), u"Arbeitmittel exportieren");
    EXPECT_EQ(dlg.HelpContext, 10003);
    EXPECT_EQ(dlg.TableView->Navigator.HintOf(vcl::TNavigatorButtonKind::Next), u"Nächster Datensatz");
    EXPECT_EQ(dlg.TableView->Navigator.HintOf(vcl::TNavigatorButtonKind::Filter), u"Filter");
    EXPECT_FALSE(dlg.TableView->Navigator.Button(vcl::TNavigatorButtonKind::Delete).Visible);
    EXPECT_TRUE(ui::Record().messages.empty()) << "the localisation file is shipped";
}

// The older list reads right to left, its grid and procedure box left to
// right, as a form creator builds it; the dump shows the three.
TEST_F(DeviceListTest, OlderListReadsRightToLeftWithGridAndBoxLeftToRight) {
    // Built through the form creator rather than directly, which is the path whose bidi modes are
    // under test.
    BTL::GAuto_FormPtr<TDLG_Device_List> form;
    TDLG_Device_List& dlg = *form;
    struct Case {
        const char* control;
        const vcl::TControl* c;
        vcl::TBiDiMode expected;
    } cases[] = {
        {"form", &dlg, vcl::TBiDiMode::bdRightToLeft},
        {"fSG_DeviceListe", dlg.fSG_DeviceListe, vcl::TBiDiMode::bdLeftToRight},
        {"fCB_TestProcedureListe", dlg.fCB_TestProcedureListe, vcl::TBiDiMode::bdLeftToRight},
        {"fLbl_Complement (the form's)", dlg.fLbl_Complement, vcl::TBiDiMode::bdRightToLeft},
        {"fBtn_startexport (the form's)", dlg.fBtn_startexport, vcl::TBiDiMode::bdRightToLeft},
    };
    // The controls are looked up on the live form, and each failure is tagged with the control's
    // name.
    for (const Case& c : cases) EXPECT_EQ(c.c->BiDiMode(), c.expected) << c.control;
    const std::string dump = dlg.Dump();
    const std::pair<const char*, const char*> shown[] = {
        {"TDLG_Device_List DLG_Device_List ", " bidimode=bdRightToLeft"},
        {"  TStringGrid fSG_DeviceListe ", " bidimode=bdLeftToRight"},
        {"  TComboBox fCB_TestProcedureListe ", " bidimode=bdLeftToRight"},
    };
    // Each control's line is found by its prefix, and the mode is searched only within that line,
    // so a mode printed on another control's line cannot satisfy the check.
    for (const auto& [line, mode] : shown) {
        const size_t at = dump.find(line);
        ASSERT_NE(at, std::string::npos) << line << "\n" << dump;
        // If the last line has no newline, find returns npos and substr simply takes the rest of
        // the dump.
        const std::string text = dump.substr(at, dump.find('\n', at) - at);
        EXPECT_NE(text.find(mode), std::string::npos) << text;
    }
}

TEST_F(DeviceListTest, KeyLetters) {
    // The cases bracket the "F" range: 5 and 9999 give "F", while 0, -1, 10000, 10005 and a number
    // far beyond give "V".
    const std::pair<int64_t, const char16_t*> cases[] = {
        {5, u"F"}, {9999, u"F"}, {0, u"V"}, {-1, u"V"}, {10000, u"V"}, {10005, u"V"}, {int64_t{1} << 40, u"V"}};
    for (const auto& [number, letter] : cases) EXPECT_EQ(DeviceListKeyLetter(number), letter) << number;
}

TEST_F(DeviceListTest, FilterThatHidesRowsDisablesStartAndAssignmentReachesOnlyVisibleRows) {
    TDLG_Device_List2 dlg(nullptr);
    struct Case {
        const char16_t* pattern;
        bool startEnabled;
    };
    // "bohr*" shows only the two drills and "Kabeltrommel" only the drum, so both hide a row and
    // disable Start; "*" and the empty pattern show all three and enable it. The last case leaves
    // the view on the drum alone.
    const Case cases[] = {{u"bohr*", false}, {u"*", true}, {u"", true}, {u"Kabeltrommel", false}};
    // Any message that comes up during the run is answered with OK, so none blocks the queued
    // steps.
    ui::User().AnswerMessage({}, vcl::mrOk, -1);
    std::vector<ui::Step> steps;
    for (const Case& c : cases) {
        steps.push_back(ui::FilterColumn("TableView", "TableViewDev_Kind", c.pattern));
        // The check runs later, while the dialog plays its steps; c is captured by copy, so each
        // step keeps its own pattern and expected state.
        steps.push_back(ui::Do("look", [&dlg, c](vcl::TForm&) {
            EXPECT_EQ(dlg.fBtn_startexport->Enabled(), c.startEnabled) << plat::ToUtf8(c.pattern);
        }));
    }
    // Filtered to the cable drum: row 0 is device 3.
    steps.push_back(Pick(0, u"Leitung"));
    // Cancel closes the dialog without storing, which lets the test check both the dialog's list
    // and an untouched host.
    steps.push_back(ui::Click("fBtn_Cancel"));
    EXPECT_FALSE(Run(dlg, steps));
    // Even after Cancel, the dialog's own list holds the pick: the drum, index 2, carries
    // Leitung's name, code, ID and letter, while the hidden drill stays empty.
    EXPECT_EQ(dlg.Devices()[2].Geraete_Pruefablauf_Name, u"Leitung");
    EXPECT_EQ(dlg.Devices()[2].Geraete_Pruefablauf, kCodeB);
    EXPECT_EQ(dlg.Devices()[2].Geraete_Pruefablauf_Index, 2);
    EXPECT_EQ(dlg.Devices()[2].mKeyLetter, u"F");
    EXPECT_EQ(dlg.Devices()[0].Geraete_Pruefablauf_Name, u"");
    EXPECT_FALSE(Stored(u"INV-3")) << "Cancel stores nothing";
}

// One procedure given to two of three rows through the procedure cell's
// editor while the view is sorted or filtered by the procedure column: each
// changed cell moves or hides its row, and still exactly the two selected
// devices change.
TEST_F(DeviceListTest, AssignmentToSelectedRowsChangesExactlyThoseWhileSortedOrFiltered) {
    struct Case {
        const char* what;
        std::vector<const char16_t*> before;  // procedure per device
        ui::Step arrange;                     // sorting or filter of the procedure column
        std::vector<int> rows;                // selected, the last focused
        const char16_t* name;                 // picked in the focused row
        std::vector<const char16_t*> after;
    };
    // In the descending case the two "Standard" rows come first, and the expected names show they
    // are devices 0 and 2; in the filter case "*ei*" matches all three names, and rows 0 and 1
    // (devices 0 and 1) drop out once they read "Standard".
    const Case cases[] = {
        {"sorted: the first changed row moves below the second",
         {u"Eigener", u"Leitung", u"Standard"},
         ui::SortColumn("TableView", "TableViewTestProcedure", vcl::TSortOrder::soAscending),
         {0, 1},
         u"Standard",
         {u"Standard", u"Standard", u"Standard"}},
        {"sorted descending: the changed rows pass the unchanged one",
         {u"Standard", u"Leitung", u"Standard"},
         ui::SortColumn("TableView", "TableViewTestProcedure", vcl::TSortOrder::soDescending),
         {0, 1},
         u"Eigener",
         {u"Eigener", u"Leitung", u"Eigener"}},
        {"filtered: the changed rows leave the view",
         {u"Leitung", u"Eigener", u"Leitung"},
         ui::FilterColumn("TableView", "TableViewTestProcedure", u"*ei*"),
         {0, 1},
         u"Standard",
         {u"Standard", u"Standard", u"Leitung"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Steps, answers and records queued for the previous case are cleared so they cannot serve
        // this one.
        ui::User().Reset();
        TDLG_Device_List2 dlg(nullptr);
        // The view selects one row; the handler serves every selected row.
        dlg.TableView->OptionsSelection.MultiSelect = true;
        // Only the names are preset, so code and index start at 0; the expectations below use this
        // to tell changed devices from unchanged ones.
        for (size_t i = 0; i < devices_.size(); ++i) devices_[i].Geraete_Pruefablauf_Name = c.before[i];
        EXPECT_FALSE(Run(dlg, {c.arrange, ui::SelectRows("TableView", c.rows), Pick(c.rows.back(), c.name),
                               ui::Click("fBtn_Cancel")}));
        // The picked procedure is looked up by name to get the code and ID that each changed
        // device must carry.
        const CTestProcedure* p = nullptr;
        for (const CTestProcedure& q : procedures_)
            if (q.Pruefung_Name == c.name) p = &q;
        ASSERT_NE(p, nullptr);
        for (size_t i = 0; i < devices_.size(); ++i) {
            SCOPED_TRACE(i);
            const CDevice& d = dlg.Devices()[i];
            EXPECT_EQ(d.Geraete_Pruefablauf_Name, c.after[i]);
            // A device counts as changed when its name differs before and after; an unchanged one
            // must still have code 0 and index 0.
            const bool changed = std::u16string(c.after[i]) != c.before[i];
            EXPECT_EQ(d.Geraete_Pruefablauf, changed ? p->Pruefung_Ablauf : 0);
            EXPECT_EQ(d.Geraete_Pruefablauf_Index, changed ? p->Pruefung_ID : 0);
            // The cell of each device shows what the device holds.
            vcl::TTableView& v = *dlg.TableView;
            EXPECT_EQ(vcl::CellText(v.Value(int(i), *dlg.TableViewTestProcedure)), c.after[i]);
        }
    }
}

// Start export stores each device as it stands: a device that the user left
// alone keeps its stored procedure (also a name the list does not know, or a
// known name with a code of its own), one that the user changed carries the
// procedure picked.
TEST_F(DeviceListTest, StoredProceduresSurviveStartUnlessTheUserAssignsAnother) {
    // Presets a device as if it already held an assignment, bypassing the dialog.
    auto stored = [](CDevice& d, const char16_t* name, int64_t number, int64_t code, const char16_t* letter) {
        d.Geraete_Pruefablauf_Name = name;
        d.Geraete_Pruefablauf_Index = number;
        d.Geraete_Pruefablauf = code;
        d.mKeyLetter = letter;
    };
    // Device 0 holds a name the list lacks, and device 1 holds a known name with a code that
    // differs from Standard's kCodeA; both must survive Start untouched.
    stored(devices_[0], u"Fremder Ablauf", 0, 18874455, u"F");
    stored(devices_[1], u"Standard", 0, kCodeA + 8, u"F");
    stored(devices_[2], u"Standard", 0, kCodeA + 16, u"F");
    TDLG_Device_List2 dlg(nullptr);
    // The view is neither sorted nor filtered here, so row 2 is device 2, the only one the user
    // changes.
    ASSERT_TRUE(Run(dlg, {Pick(2, u"Leitung"), ui::Click("fBtn_startexport")}));
    // Devices 0 and 1 come back exactly as preset, index 0 included, while device 2 takes
    // Leitung's ID 2 and kCodeB.
    const Assignment expected[] = {{u"INV-1", u"Fremder Ablauf", 0, 18874455, u"F"},
                                   {u"INV-2", u"Standard", 0, kCodeA + 8, u"F"},
                                   {u"INV-3", u"Leitung", 2, kCodeB, u"F"}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Assignment& e = expected[i];
        ExpectStored(e);
        // The devices handed back to the run carry the same.
        const CDevice& d = dlg.Devices()[i];
        EXPECT_EQ(d.Geraete_Pruefablauf_Name, e.name) << i;
        EXPECT_EQ(d.Geraete_Pruefablauf_Index, e.index) << i;
        EXPECT_EQ(d.Geraete_Pruefablauf, e.code) << i;
        EXPECT_EQ(d.mKeyLetter, e.letter) << i;
    }
}

TEST_F(DeviceListTest, ComposedProcedureTakesTheNextFreeNumberAndItsLetterReachesTheDevice) {
    TDLG_Device_List2 dlg(nullptr);
    // Three procedures before: 10000 + 3 + 2 = 10005, held by "Eigener" -> 10006.
    ui::User().OnModal("TDLG_CreateTest", {ui::SetText("fEdit_TestName", u"Neu"), ui::Click("fBtn_Ok")});
    ui::User().OnModal("TDLG_CreateTest", {ui::SetText("fEdit_TestName", u"Standard"), ui::Click("fBtn_Ok")});
    bool ok = Run(dlg, {ui::Click("fBtn_NewTest"), ui::Click("fBtn_NewTest"), Pick(0, u"Neu"), Pick(1, u"Standard"),
                        Pick(2, u"Eigener"), ui::Click("fBtn_startexport")});
    ASSERT_TRUE(ok);
    // Three fixture procedures plus "Neu" make four; the second composition added no item.
    ASSERT_EQ(dlg.Procedures().size(), 4u) << "a composed name that is already an item adds nothing";
    const CTestProcedure& composed = dlg.Procedures().back();
    EXPECT_EQ(composed.Pruefung_ID, 10006);
    EXPECT_EQ(composed.Pruefung_Nr, 6);
    EXPECT_EQ(composed.mKeyLetter, u"V");
    EXPECT_EQ(dlg.Devices()[0].Geraete_Pruefablauf_Index, 10006);
    // The composed code is whatever the dialog computed, so the device and the stored record are
    // compared against it rather than a fixed value.
    EXPECT_EQ(dlg.Devices()[0].Geraete_Pruefablauf, composed.Pruefung_Ablauf);
    EXPECT_EQ(dlg.Devices()[0].mKeyLetter, u"V");
    EXPECT_EQ(dlg.Devices()[1].mKeyLetter, u"F");

    // "Eigener" keeps its own number 10005 and code, and "Standard" keeps ID 1 and kCodeA.
    const Assignment expected[] = {{u"INV-1", u"Neu", 10006, composed.Pruefung_Ablauf, u"V"},
                                   {u"INV-2", u"Standard", 1, kCodeA, u"F"},
                                   {u"INV-3", u"Eigener", 10005, kCodeComposed + 4, u"V"}};
    for (const Assignment& e : expected) ExpectStored(e);
}

TEST_F(DeviceListTest, StartExportIsAllOrNothing) {
    // A device without procedure is told with text 277; a refused save with
    // its own reason (shown by the application as an error), never 277.
    struct Case {
        const char* what;
        std::vector<ui::Step> steps;
        // Passed to RefuseSave; 2 is the case described as the host refusing the second save.
        int refuseSave;  // 0: none
        ui::DialogKind kind;
        std::u16string message;  // empty: text 277
    };
    const Case cases[] = {
        {"a device without procedure",
         {Pick(0, u"Standard"), Pick(1, u"Standard"), ui::Click("fBtn_startexport")},
         0,
         ui::DialogKind::Warning,
         u""},
        {"the host refuses the second save",
         {Pick(0, u"Standard"), Pick(1, u"Standard"), Pick(2, u"Leitung"), ui::Click("fBtn_startexport")},
         2,
         ui::DialogKind::Error,
         u"refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::User().Reset();
        TDLG_Device_List2 dlg(nullptr);
        // The refusal is armed before Run so that it hits the saves made by Start, and it is
        // cleared right after so later cases and lookups are not affected.
        if (c.refuseSave) Store().RefuseSave(c.refuseSave);
        std::vector<ui::Step> steps = c.steps;
        // Cancel is appended because the dialog stays open after a failed Start, and the run would
        // otherwise not end.
        steps.push_back(ui::Click("fBtn_Cancel"));
        EXPECT_FALSE(Run(dlg, steps)) << "the dialog stays open after the failure";
        Store().RefuseSave(0);
        ASSERT_EQ(ui::Record().messages.size(), 1u);
        const ui::MessageRecord& m = ui::Record().messages[0];
        EXPECT_EQ(m.kind, c.kind);
        if (c.message.empty()) {
            EXPECT_EQ(m.text, getText(277));
        } else {
            EXPECT_NE(m.text.find(c.message), std::u16string::npos) << plat::ToUtf8(m.text);
            EXPECT_EQ(m.text.find(getText(277)), std::u16string::npos) << plat::ToUtf8(m.text);
        }
        // The first device's save came before the refused one, yet nothing is stored for any
        // device, because all saves form one transaction.
        for (const Fixture& f : kDevices) EXPECT_FALSE(Stored(f.number)) << plat::ToUtf8(f.number);
    }
}

TEST_F(DeviceListTest, EmptyListClosesWithOkAndStoresNothing) {
    TDLG_Device_List2 dlg(nullptr);
    // The list is emptied before Run, since Run hands devices_ to Execute.
    devices_.clear();
    EXPECT_TRUE(Run(dlg, {ui::Click("fBtn_startexport")}));
    EXPECT_EQ(dlg.TableView->RowCount(), 0);
}

TEST_F(DeviceListTest, DoubleClickShowsTheRowsProcedureReadOnlyAndNothingWithoutOne) {
    TDLG_Device_List2 dlg(nullptr);
    ui::User().OnModal("TDLG_CreateTest",
                       {ui::Do("look",
                               [](vcl::TForm& f) {
                                   auto* name = dynamic_cast<vcl::TEdit*>(f.FindComponentDeep(u"fEdit_TestName"));
                                   ASSERT_NE(name, nullptr);
                                   EXPECT_EQ(name->Text(), u"Leitung");
                               }),
                        ui::Click("fBtn_Ok")});
    // Row 0 has no procedure, so double-clicking it opens nothing; once row 1 holds Leitung, a
    // double click there opens the create dialog, which shows that name.
    EXPECT_FALSE(Run(dlg, {ui::DblClickCell("TableView", 0, "TableViewDev_No"), Pick(1, u"Leitung"),
                           ui::DblClickCell("TableView", 1, "TableViewDev_Kind"), ui::Click("fBtn_Cancel")}));
    const auto& modals = ui::Record().modals;
    // Exactly one create dialog opened, and with Unused empty the queued answer was consumed, so
    // the first double click cannot have opened one.
    EXPECT_EQ(std::count_if(modals.begin(), modals.end(),
                            [](const ui::ModalRecord& m) { return m.className == "TDLG_CreateTest"; }),
              1);
    EXPECT_TRUE(ui::User().Unused().empty());
}

TEST_F(DeviceListTest, DeviceWithoutHostRecordIsSkippedWithoutMessage) {
    TDLG_Device_List2 dlg(nullptr);
    devices_[1].mHostCustomerId = customerId_ + 1;  // another customer: the host has no such device
    EXPECT_TRUE(
        Run(dlg, {Pick(0, u"Standard"), Pick(1, u"Standard"), Pick(2, u"Leitung"), ui::Click("fBtn_startexport")}));
    EXPECT_TRUE(ui::Record().messages.empty());
    // The other two devices are stored, and no message tells the user about the skipped one.
    EXPECT_TRUE(Stored(u"INV-1"));
    EXPECT_FALSE(Stored(u"INV-2"));
    EXPECT_TRUE(Stored(u"INV-3"));
}

TEST_F(DeviceListTest, OlderListKeepsAssignmentsMadeUnderAFilterAndStoresThem) {
    TDLG_Device_List dlg(nullptr);
    // Unlike the newer list, this form gets no data from Execute; devices and procedures are
    // assigned and the grid and drop-down filled by hand before ShowModal.
    EXPECT_EQ(dlg.fSG_DeviceListe->RowCount(), 1) << "a new form shows only the header row";
    dlg.Devices() = devices_;
    dlg.Procedures() = procedures_;
    dlg.FillGrid(dlg.Devices());
    dlg.FillProcedureList();
    // Filter to the cable drum and assign it a procedure from the drop-down;
    // remove the filter; pick a procedure for the two drills (a range of
    // rows); a device without procedure would stop Start with warning 277.
    ui::User().OnModal("TDLG_Filter", {ui::Check("fCB_Kind_Filter", true), ui::SetText("fEdit_Kind", u"Kabeltrommel"),
                                       ui::Click("fBtn_Ok")});
    ui::User().OnModal("TDLG_Filter", {ui::SelectText("fCB_TestProcedure", u"Standard"), ui::Click("fBtn_Ok")});
    // ClickCell takes column then row, and row 0 is the header, so (0, 1) is the first device
    // shown; the first Start warns because the drills still have no procedure, and the second
    // Start stores and closes.
    ui::User().OnModal(
        "TDLG_Device_List",
        {ui::Click("fBtn_Filter"), ui::ClickCell("fSG_DeviceListe", 0, 1),
         ui::SelectText("fCB_TestProcedureListe", u"Leitung"), ui::Click("fBtn_Cancelfilter"),
         ui::Do("after the filter",
                [&](vcl::TForm&) {
                    EXPECT_FALSE(dlg.fBtn_Cancelfilter->Enabled());
                    // Once the filter is removed, the drum is grid row 3 again, and its procedure
                    // column 3 still shows the pick made under the filter.
                    EXPECT_EQ(dlg.fSG_DeviceListe->Cells(3, 3), u"Leitung");
                }),
         ui::Click("fBtn_startexport"), ui::ClickCell("fSG_DeviceListe", 0, 1),
         ui::ClickCell("fSG_DeviceListe", 0, 2, vcl::ssShift),
         ui::Do("a range hides the box", [&](vcl::TForm&) { EXPECT_FALSE(dlg.fCB_TestProcedureListe->Visible()); }),
         ui::Click("fBtn_TestProcedure"), ui::Click("fBtn_startexport")});
    ui::User().AnswerMessage({ui::DialogKind::Warning, {}, {}}, vcl::mrOk);
    EXPECT_EQ(dlg.ShowModal(), vcl::mrOk);
    // Only the first Start raised a message; the second found every device assigned.
    ASSERT_EQ(ui::Record().messages.size(), 1u);
    EXPECT_EQ(ui::Record().messages[0].text, getText(277));
    const std::pair<const char16_t*, const char16_t*> expected[] = {
        {u"INV-1", u"Standard"}, {u"INV-2", u"Standard"}, {u"INV-3", u"Leitung"}};
    for (const auto& [number, name] : expected) {
        auto stored = Stored(number);
        ASSERT_TRUE(stored) << plat::ToUtf8(number);
        EXPECT_EQ(stored->name, name);
        // Both procedures have IDs below 10000, so every stored key letter is "F".
        EXPECT_EQ(stored->keyLetter, u"F");
    }
}

// The older list through its buttons: a typed name that no procedure has is
// refused with a warning and reaches no row, so Start stops at the first
// device without procedure (text 277) and stores nothing; a protection class
// that is no number is shown as a failed conversion and the list and its
// history stay as they were.
TEST_F(DeviceListTest, OlderListRefusesATypedUnknownNameAndSurvivesABadFilterValue) {
    TDLG_Device_List dlg(nullptr);
    dlg.Devices() = devices_;
    dlg.Procedures() = procedures_;
    dlg.FillGrid(dlg.Devices());
    // "II" is pasted into the protection class field; it fails the integer conversion and raises
    // the error answered below.
    ui::User().OnModal("TDLG_Filter", {ui::Check("fCB_SK", true), ui::Paste("fE_SK", u"II"), ui::Click("fBtn_Ok")});
    // This answer serves the fBtn_TestProcedure click, with a name that matches no procedure.
    ui::User().OnModal("TDLG_Filter", {ui::SetText("fCB_TestProcedure", u"Unbekannt"), ui::Click("fBtn_Ok")});
    ui::User().OnModal("TDLG_Device_List",
                       {ui::Click("fBtn_Filter"),
                        ui::Do("after the failed filter",
                               [&](vcl::TForm&) {
                                   EXPECT_EQ(dlg.Devices().size(), devices_.size());
                                   EXPECT_TRUE(dlg.History().empty());
                                   EXPECT_FALSE(dlg.fBtn_Cancelfilter->Enabled());
                               }),
                        ui::ClickCell("fSG_DeviceListe", 0, 1), ui::ClickCell("fSG_DeviceListe", 0, 3, vcl::ssShift),
                        ui::Click("fBtn_TestProcedure"),
                        ui::Do("after the refused name",
                               [&](vcl::TForm&) {
                                   for (int row = 1; row <= 3; ++row)
                                       EXPECT_EQ(dlg.fSG_DeviceListe->Cells(3, row), u"") << row;
                                   for (const CDevice& d : dlg.Devices()) EXPECT_EQ(d.Geraete_Pruefablauf_Name, u"");
                               }),
                        ui::Click("fBtn_startexport"), ui::Click("fBtn_Cancel")});
    ui::User().AnswerMessage({ui::DialogKind::Error, {}, {}}, vcl::mrOk);
    // The count of 2 covers both warnings: the refused name and text 277 from Start.
    ui::User().AnswerMessage({ui::DialogKind::Warning, {}, {}}, vcl::mrOk, 2);
    EXPECT_EQ(dlg.ShowModal(), vcl::mrCancel);
    ASSERT_EQ(ui::Record().messages.size(), 3u);
    // Message order follows the steps: conversion error, unknown-name warning, then text 277.
    EXPECT_NE(ui::Record().messages[0].text.find(u"'II' is not a valid integer value"), std::u16string::npos)
        << plat::ToUtf8(ui::Record().messages[0].text);
    EXPECT_EQ(ui::Record().messages[1].kind, ui::DialogKind::Warning);
    EXPECT_NE(ui::Record().messages[1].text.find(u"„Unbekannt“"), std::u16string::npos)
        << plat::ToUtf8(ui::Record().messages[1].text);
    EXPECT_EQ(ui::Record().messages[2].text, getText(277));
    for (const Fixture& f : kDevices) EXPECT_FALSE(Stored(f.number)) << plat::ToUtf8(f.number);
}

TEST_F(DeviceListTest, OlderListRemovesTwoFiltersInTwoSteps) {
    TDLG_Device_List dlg(nullptr);
    dlg.Devices() = devices_;
    dlg.FillGrid(dlg.Devices());
    // The first answer filters by kind to the two drills; the second narrows those by inventory
    // number to INV-2.
    ui::User().OnModal("TDLG_Filter", {ui::Check("fCB_Kind_Filter", true), ui::SetText("fEdit_Kind", u"Bohrmaschine"),
                                       ui::Click("fBtn_Ok")});
    ui::User().OnModal("TDLG_Filter", {ui::Check("fCB_InventarNo_Filter", true),
                                       ui::SetText("fEdit_InventaryNo", u"INV-2"), ui::Click("fBtn_Ok")});
    // The button state and the number of devices shown are recorded at each step and compared in
    // one go at the end.
    std::vector<std::pair<size_t, bool>> seen;  // devices shown, remove button enabled
    auto look = [&] {
        return ui::Do("look", [&](vcl::TForm&) {
            seen.emplace_back(dlg.Devices().size(), dlg.fBtn_Cancelfilter->Enabled());
            // The grid always has one more row than devices shown, for the header.
            EXPECT_EQ(dlg.fSG_DeviceListe->RowCount(), int(dlg.Devices().size()) + 1);
        });
    };
    ui::User().OnModal("TDLG_Device_List", {ui::Click("fBtn_Filter"), look(), ui::Click("fBtn_Filter"), look(),
                                            ui::Click("fBtn_Cancelfilter"), look(), ui::Click("fBtn_Cancelfilter"),
                                            look(), ui::Click("fBtn_Cancel")});
    EXPECT_EQ(dlg.ShowModal(), vcl::mrCancel);
    // Two filters give 2 and then 1 devices, and each remove steps back one filter (to 2, then 3);
    // the remove button is disabled only once no filter is left.
    EXPECT_EQ(seen, (std::vector<std::pair<size_t, bool>>{{2, true}, {1, true}, {2, true}, {3, false}}));
}

}  // namespace
