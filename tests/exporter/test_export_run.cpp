// The export run over host records written into the stand-in host's store:
// what it gathers from each device, which rows it leaves out and how it
// moves the progress bar. The user gives up choosing a file, so nothing is
// written and the gathered lists are read back from the exporter.
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BTL_TextVerifier.h"
#include "HostRecords.h"
#include "HostSchema.h"
#include "HostStore.h"
#include "QX_IniFile.h"
#include "ShellFixture.h"
#include "export/QX_Quavistar480_RCD_OXL_DataExporter.h"
#include "testerfile/QX_Quavistar480_RCD_OXL_ProcedureAssignment.h"

namespace {

using Fields = std::vector<std::pair<std::string, host::Value>>;
using Kind = ui::DialogKind;

// Converts the exporter's UTF-16 strings to UTF-8, so expectations can be written as plain
// std::string literals and gtest prints readable values on failure.
std::string U8(const std::u16string& s) { return plat::ToUtf8(s); }

// Each test builds host records in the fixture's store, points the inventory list at them, runs a
// CDataExporter and then reads the lists it gathered from the exporter that the fixture keeps.
class ExportRunTest : public ShellTest {
protected:
    // Clears the fixed "today" that the interval test installs, so no later test computes dates
    // from it.
    void TearDown() override {
        exporter_.reset();  // its host links go before the host
        BTL::SetTodaySource({});
        ShellTest::TearDown();
    }

    host::HostStore& Store() { return H().Records().Store(); }

    // A stored host record of the class with these fields; its key.
    int64_t Add(int32_t classNo, const Fields& fields) {
        // Field names are looked up per class, so the same name can mean different field numbers
        // in different classes.
        host::HostStore& s = Store();
        const host::SchemaClass* cls = s.GetSchema().Find(classNo);
        host::RowPtr row = s.Create(classNo);
        for (const auto& [name, value] : fields) {
            const int32_t n = cls->FieldNo(name);
            // A misspelled field name fails the test loudly instead of leaving the field unset.
            if (n < 0) throw std::runtime_error("no field " + name);
            s.Set(*row, n, value);
        }
        s.Save(*row);
        // std::get throws std::bad_variant_access if the key field does not hold an int64_t, so a
        // non-integer key aborts the test.
        return std::get<int64_t>(s.Get(*row, cls->IntegerKey()));
    }
    // Class 1 record whose number is derived from the name, e.g. Customer("Stadtwerke") stores
    // "N-Stadtwerke", which the first test reads back as Kunden_Nummer.
    int64_t Customer(const std::string& name, const std::string& memo = "") {
        return Add(1, {{"F_ACRONYM", name}, {"CUST_NO", "N-" + name}, {"MEMO", memo}});
    }
    // TYPE_NAME is appended after the caller's fields, so callers pass only the extra fields.
    int64_t Type(const std::string& name, Fields more = {}) {
        more.emplace_back("TYPE_NAME", name);
        return Add(9, more);
    }
    // The serial defaults to "S-" plus the number only when the caller gives none, so tests that
    // set SERIAL_NO themselves do not get a second SERIAL_NO field.
    int64_t Device(const std::string& number, Fields more = {}) {
        more.emplace_back("DEV_NO", number);
        if (std::none_of(more.begin(), more.end(), [](const auto& f) { return f.first == "SERIAL_NO"; }))
            more.emplace_back("SERIAL_NO", "S-" + number);
        return Add(10, more);
    }

    // Runs the export over the inventory list; the user gives up choosing
    // the file. The exporter is kept for reading what it gathered.
    bool Run(std::vector<int64_t> inventory, std::optional<bool> locationAsDepartment = std::nullopt) {
        // The mode setting is written only when a value is passed; otherwise whatever the setting
        // already holds is used.
        if (locationAsDepartment) {
            CIniFile settings;
            settings.SetExportLocationAsDepartment(*locationAsDepartment);
        }
        // The whole inventory list is replaced, so ids from an earlier run in the same test are
        // not carried over.
        H().Links().InventoryDeviceIds() = std::move(inventory);
        // The cancel is queued before Execute, so the save dialog the run opens is answered with
        // cancel and no file is written.
        ui::User().CancelFileDialog();
        // Replacing exporter_ destroys the previous run's exporter, so pointers from Gathered are
        // valid only until the next Run.
        exporter_ = std::make_unique<CDataExporter>(nullptr);
        // Tests expect true here even though the file choice is cancelled.
        return exporter_->Execute();
    }
    // Linear search on the UTF-8 form of Geraete_ID; returns the first match or nullptr, so
    // callers assert non-null before dereferencing.
    const CDevice* Gathered(const std::string& number) {
        for (const CDevice& d : exporter_->Devices())
            if (U8(d.Geraete_ID) == number) return &d;
        return nullptr;
    }
    std::vector<ui::MessageRecord> Warnings() {
        // Only warnings are kept, and the warning whose text equals getText(275) is dropped, so
        // tests can check for an empty list or an exact count of the other warnings.
        std::vector<ui::MessageRecord> out;
        for (const auto& m : Messages())
            if (m.kind == Kind::Warning && m.text != getText(275)) out.push_back(m);
        return out;
    }

    std::unique_ptr<CDataExporter> exporter_;
};

TEST_F(ExportRunTest, EachCustomerDepartmentAndManufacturerIsGatheredOnce) {
    // Two customers, used by different devices, so the customer list must hold each exactly once.
    const int64_t c1 = Customer("Stadtwerke"), c2 = Customer("Bäckerei");
    const int64_t m1 = Add(6, {{"F_ACRONYM", "Kraftwerk"}});
    // The kind's DSCR is what appears as the device's Geraete_Bezeichnung.
    const int64_t kind = Add(8, {{"DSCR", "Bohrmaschine"}});
    // t1 and t2 share manufacturer m1 and the third type has none, so the manufacturer map must
    // end up with exactly one entry.
    const int64_t t1 = Type("BM 1", {{"MANUFACTURER_ID", m1}, {"DEV_KIND_ID", kind}});
    const int64_t t2 = Type("BM 2", {{"MANUFACTURER_ID", m1}});
    const int64_t anonymous = Type("ohne Hersteller");
    // Class 5 locations and class 4 departments, each in a named and an unnamed variant; only the
    // named ones may be gathered.
    const int64_t hall = Add(5, {{"LOCATION_NAME", "Halle"}, {"CUST_ID", c1}});
    const int64_t unnamed = Add(5, {{"LOCATION_NAME", ""}, {"CUST_ID", c1}});
    const int64_t shop = Add(4, {{"F_NAME", "Werkstatt"}, {"K_CUST_ID", c2}});
    const int64_t nameless = Add(4, {{"F_NAME", ""}, {"K_CUST_ID", c2}});
    // A is fully linked, B shares A's customer, location and department, C points at the unnamed
    // records, D at nothing, and the last id has no host record.
    const std::vector<int64_t> devices{
        Device("A", {{"CUST_ID", c1}, {"TYPE_ID", t1}, {"LOCATION_ID", hall}, {"K_DEPARTMENT_ID", shop}}),
        Device("B", {{"CUST_ID", c1}, {"TYPE_ID", t2}, {"LOCATION_ID", hall}, {"K_DEPARTMENT_ID", shop}}),
        Device("C", {{"CUST_ID", c2}, {"TYPE_ID", anonymous}, {"LOCATION_ID", unnamed}, {"K_DEPARTMENT_ID", nameless}}),
        Device("D"),  // no customer, type, location or department
        987654,       // no such host device: skipped without a message
    };

    // Location mode: the location is the department.
    EXPECT_TRUE(Run(devices, true));
    // Five ids give four devices: the id without a host record is dropped.
    ASSERT_EQ(exporter_->Devices().size(), 4u);
    // D has no customer, so only c1 and c2 appear, each once although A and B both refer to c1.
    ASSERT_EQ(exporter_->Customers().size(), 2u);
    EXPECT_EQ(exporter_->Customers()[0].Kunden_Index, c1);
    EXPECT_EQ(U8(exporter_->Customers()[0].Kunden_Name), "Stadtwerke");
    EXPECT_EQ(U8(exporter_->Customers()[0].Kunden_Nummer), "N-Stadtwerke");
    EXPECT_EQ(exporter_->Customers()[1].Kunden_Index, c2);
    EXPECT_EQ(exporter_->Manufacturers(), (CManufacturerMap{{m1, u"Kraftwerk"}}));
    // Only the named location becomes a department; the unnamed one that C refers to is not added.
    ASSERT_EQ(exporter_->Departments().size(), 1u);
    EXPECT_EQ(exporter_->Departments()[0].id, hall);
    EXPECT_EQ(exporter_->Departments()[0].customerId, c1);
    EXPECT_EQ(U8(exporter_->Departments()[0].name), "Halle");
    EXPECT_EQ(Gathered("A")->departmentId, hall);
    // In location mode the location name is also written into Geraete_Abteilung.
    EXPECT_EQ(U8(Gathered("A")->Geraete_Abteilung), "Halle");
    EXPECT_EQ(U8(Gathered("A")->Geraete_Bezeichnung), "Bohrmaschine");
    EXPECT_EQ(U8(Gathered("A")->Geraete_Hersteller), "Kraftwerk");
    EXPECT_EQ(Gathered("A")->mHostCustomerId, c1);
    // An unnamed location leaves the department as it was.
    EXPECT_EQ(Gathered("C")->departmentId, 0);
    EXPECT_EQ(U8(Gathered("C")->Geraete_Abteilung), "");
    EXPECT_EQ(U8(Gathered("C")->mDepartmentName), "");
    // C's type has no manufacturer, so the id stays 0 and nothing is added to the map.
    EXPECT_EQ(Gathered("C")->manufacturerId, 0);
    EXPECT_EQ(Gathered("D")->mHostCustomerId, 0);
    // The missing host record produced no warning.
    EXPECT_TRUE(Warnings().empty());

    // Department mode: the host's department; a nameless one changes nothing.
    EXPECT_TRUE(Run(devices, false));
    // Only the named department is gathered, with its customer taken from K_CUST_ID (c2), not from
    // the devices.
    ASSERT_EQ(exporter_->Departments().size(), 1u);
    EXPECT_EQ(exporter_->Departments()[0].id, shop);
    EXPECT_EQ(exporter_->Departments()[0].customerId, c2);
    EXPECT_EQ(U8(exporter_->Departments()[0].name), "Werkstatt");
    EXPECT_EQ(Gathered("B")->departmentId, shop);
    // Unlike location mode, department mode sets the department id but leaves Geraete_Abteilung
    // empty.
    EXPECT_EQ(U8(Gathered("B")->Geraete_Abteilung), "");
    EXPECT_EQ(Gathered("C")->departmentId, 0);
}

TEST_F(ExportRunTest, LongNumbersAreWarnedAboutAndLeftOut) {
    // 50 characters is the longest number exported; 51 is one over, for both the inventory number
    // and the serial.
    const std::string n50(50, '5'), n51(51, '6'), s51(51, '7');
    const int64_t kind = Add(8, {{"DSCR", "Leuchte"}});
    const int64_t type = Type("L", {{"DEV_KIND_ID", kind}});
    // Rows two to four are too long in the inventory number, the serial or both; all share one
    // type so each warning can name its designation.
    const std::vector<int64_t> devices{
        Device(n50, {{"SERIAL_NO", n50}, {"TYPE_ID", type}}),  // at the limit: exported
        Device(n51, {{"SERIAL_NO", "kurz"}, {"TYPE_ID", type}}),
        Device("kurz", {{"SERIAL_NO", s51}, {"TYPE_ID", type}}),
        Device(n51 + "x", {{"SERIAL_NO", s51 + "y"}, {"TYPE_ID", type}}),
        987654,  // no host record: left out without a word
    };
    EXPECT_TRUE(Run(devices));
    // Counted for the run's report, each row once whatever it lacks.
    EXPECT_EQ(exporter_->RowsWithLongNumbers(), 3);
    EXPECT_EQ(exporter_->RowsWithoutRecord(), 1);
    // Only the row at exactly 50 characters survives.
    ASSERT_EQ(exporter_->Devices().size(), 1u);
    EXPECT_EQ(U8(exporter_->Devices()[0].Geraete_ID), n50);
    const auto warnings = Warnings();
    std::string shown;
    for (const auto& w : warnings) shown += U8(w.text) + "\n";
    // Three rows give four warnings because the fourth row warns once per number; the joined texts
    // are printed if the count is wrong.
    ASSERT_EQ(warnings.size(), 4u) << shown;
    // Each warning starts with a fixed text, then a colon and the offending value in single
    // quotes; getText(26) is for the inventory number, getText(29) for the serial.
    const auto inventoryWarning = [](const std::string& number) { return U8(getText(26)) + ": '" + number + "'"; };
    const auto serialWarning = [](const std::string& serial) { return U8(getText(29)) + ": '" + serial + "'"; };
    // Within a row the inventory number is warned about before the serial, and rows keep inventory
    // order.
    const std::string expected[] = {inventoryWarning(n51), serialWarning(s51), inventoryWarning(n51 + "x"),
                                    serialWarning(s51 + "y")};
    for (size_t i = 0; i < 4; ++i) {
        // rfind with position 0 only matches at the start, so this is a prefix check.
        EXPECT_EQ(U8(warnings[i].text).rfind(expected[i], 0), 0u) << U8(warnings[i].text);
        // The warning names the limit that the run applies and the row's designation.
        EXPECT_NE(U8(warnings[i].text).find("50"), std::string::npos) << U8(warnings[i].text);
        // "Leuchte" is the DSCR of the type's kind, reaching the warning through the device's
        // type.
        EXPECT_NE(U8(warnings[i].text).find("Leuchte"), std::string::npos) << U8(warnings[i].text);
        // Warnings carry no help context.
        EXPECT_EQ(warnings[i].helpContext, 0);
    }
}

TEST_F(ExportRunTest, MemosUpToTheLimitAreTaken) {
    // The device memo is expected back as the plain text "Prüfen", while the same value as a
    // customer memo is kept as stored.
    const std::string rtf = "{\\rtf1\\ansi Pr\\'fcfen}";
    std::string umlauts;
    // 500 characters, exactly at the limit, but 1000 bytes in UTF-8.
    for (int i = 0; i < 500; ++i) umlauts += "ä";
    // remark and customerRemark are the expected exported memos; the 501-character case expects
    // both empty, so an over-long memo is dropped, not truncated.
    const struct {
        const char* number;
        std::string deviceMemo, customerMemo;
        std::string remark, customerRemark;
    } cases[] = {
        {"rtf", rtf, rtf, "Prüfen", rtf},  // the customer's memo is taken as stored
        {"500", std::string(500, 'x'), std::string(500, 'y'), std::string(500, 'x'), std::string(500, 'y')},
        {"501", std::string(501, 'x'), std::string(501, 'y'), "", ""},
        // Characters count, not bytes: 500 umlauts are 1000 bytes of UTF-8.
        {"umlauts", umlauts, "", umlauts, ""},
        {"empty", "", "", "", ""},
    };
    std::vector<int64_t> devices;
    for (const auto& c : cases)
        devices.push_back(Device(c.number, {{"MEMO", c.deviceMemo}, {"CUST_ID", Customer(c.number, c.customerMemo)}}));
    EXPECT_TRUE(Run(devices));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        ASSERT_NE(Gathered(c.number), nullptr) << c.number;
        EXPECT_EQ(U8(Gathered(c.number)->Geraete_Bemerkung), c.remark) << c.number;
        // Indexing Customers by case index relies on each device having a distinct customer and
        // the list following inventory order.
        EXPECT_EQ(U8(exporter_->Customers()[i].Kunden_Bemerkung), c.customerRemark) << c.number;
    }
}

TEST_F(ExportRunTest, ProceduresComeFromTheStoredAssignmentOrTheDefaults) {
    const int64_t medical = Type("Med", {{"F_IS_MEDICAL_DEVICE", int64_t{1}}});
    const int64_t plain = Type("Plain", {{"F_IS_MEDICAL_DEVICE", int64_t{0}}});
    // Writes the three strings of a built assignment into the device's EDBL fields, the form the
    // exporter reads back.
    const auto stored = [](const std::u16string& name, int64_t number, int64_t code, const std::u16string& letter) {
        const CProcedureAssignment a = BuildProcedureAssignment(name, number, code, letter);
        return Fields{{"EDBL_S_VALUE_1", U8(a.value1)}, {"EDBL_S_VALUE_2", U8(a.value2)}, {"EDBL_S_KEY", U8(a.key)}};
    };
    // Takes the fields by value and returns the extended copy, so the stored fields can be
    // combined with a TYPE_ID inline.
    const auto with = [](Fields f, const std::string& name, host::Value v) {
        f.emplace_back(name, std::move(v));
        return f;
    };
    // An empty inventory yields only the fixed procedures; their first id is later reused to make
    // a stored assignment collide with a fixed number.
    EXPECT_TRUE(Run({}));
    const CTestProcedureList fixed = exporter_->Procedures();
    ASSERT_FALSE(fixed.empty());
    const int64_t fixedId = fixed.front().Pruefung_ID;

    // own1 and own2 share number 10001 with different names and codes, "fixed" reuses a fixed
    // procedure's number, and "emptyname" stores an empty name.
    const std::vector<int64_t> devices{
        Device("med", {{"TYPE_ID", medical}}),
        Device("plain", {{"TYPE_ID", plain}}),
        Device("notype"),
        Device("own1", with(stored(u"Eigener Ablauf", 10001, 77, u"V"), "TYPE_ID", plain)),
        Device("own2", with(stored(u"Eigener Ablauf, anders benannt", 10001, 78, u"V"), "TYPE_ID", plain)),
        Device("fixed", with(stored(u"Fremder Name", fixedId, 99, u"F"), "TYPE_ID", medical)),
        Device("emptyname", with(stored(u"", 5, 99, u"F"), "TYPE_ID", medical)),
    };
    EXPECT_TRUE(Run(devices));
    // Without a stored assignment the code depends on the type's medical flag: "med" gets
    // kDefaultMedicalCode, "plain" and "notype" kDefaultCode, all with getText(242), no letter and
    // procedure index 0.
    const struct {
        const char* number;
        int64_t code;
        std::u16string name, letter;
        int64_t procedure;
    } cases[] = {
        {"med", kDefaultMedicalCode, getText(242), u"", 0},
        {"plain", kDefaultCode, getText(242), u"", 0},
        {"notype", kDefaultCode, getText(242), u"", 0},
        {"own1", 77, u"Eigener Ablauf", u"V", 10001},
        {"own2", 78, u"Eigener Ablauf, anders benannt", u"V", 10001},
        {"fixed", 99, u"Fremder Name", u"F", fixedId},
        {"emptyname", kDefaultMedicalCode, getText(242), u"", 0},
    };
    for (const auto& c : cases) {
        const CDevice* d = Gathered(c.number);
        ASSERT_NE(d, nullptr) << c.number;
        EXPECT_EQ(d->Geraete_Pruefablauf, c.code) << c.number;
        EXPECT_EQ(U8(d->Geraete_Pruefablauf_Name), U8(c.name)) << c.number;
        EXPECT_EQ(U8(d->mKeyLetter), U8(c.letter)) << c.number;
        EXPECT_EQ(d->Geraete_Pruefablauf_Index, c.procedure) << c.number;
    }
    // The fixed procedures first, then one entry per stored name and code:
    // a number that another procedure holds already (another stored one, a
    // fixed one) does not let that procedure stand for this one.
    const CTestProcedureList& procedures = exporter_->Procedures();
    // own1, own2 and "fixed" each add one entry; the empty-named assignment and the devices on
    // defaults add none.
    ASSERT_EQ(procedures.size(), fixed.size() + 3);
    // The fixed procedures keep their positions at the front.
    for (size_t i = 0; i < fixed.size(); ++i) EXPECT_EQ(U8(procedures[i].Pruefung_Name), U8(fixed[i].Pruefung_Name));
    // The ids repeat on purpose: 10001 appears twice and fixedId appears again after the fixed
    // list.
    const struct {
        int64_t id;
        const char* name;
        int64_t code;
        const char* letter;
    } added[] = {{10001, "Eigener Ablauf", 77, "V"},
                 {10001, "Eigener Ablauf, anders benannt", 78, "V"},
                 {fixedId, "Fremder Name", 99, "F"}};
    for (size_t i = 0; i < std::size(added); ++i) {
        const CTestProcedure& p = procedures[fixed.size() + i];
        EXPECT_EQ(p.Pruefung_ID, added[i].id) << i;
        EXPECT_EQ(U8(p.Pruefung_Name), added[i].name) << i;
        EXPECT_EQ(p.Pruefung_Ablauf, added[i].code) << i;
        EXPECT_EQ(U8(p.mKeyLetter), added[i].letter) << i;
    }

    // A damaged header ends the run with a conversion failure.
    const int64_t broken =
        Device("broken", {{"EDBL_S_VALUE_1", "H[x]abc"}, {"EDBL_S_VALUE_2", "H[1]3"}, {"EDBL_S_KEY", "H[2]F1"}});
    // The inventory is set directly, with a valid device first, so the failure comes from the
    // second row.
    H().Links().InventoryDeviceIds() = {devices[0], broken};
    // A local exporter is used and no file-dialog cancel is queued, because the exception is
    // expected to leave Execute.
    CDataExporter run(nullptr);
    try {
        run.Execute();
        // Reaching this point means Execute returned normally, which fails the test.
        ADD_FAILURE() << "expected a conversion failure";
    } catch (const vcl::Exception& e) {
        EXPECT_NE(U8(e.Message()).find("is not a valid integer value"), std::string::npos) << U8(e.Message());
    }
}

TEST_F(ExportRunTest, WithCreateTestSetNothingIsFilledInAndTheCancelledDeviceListWritesNothing) {
    {
        // The create-test setting is written in its own block, so the settings object is destroyed
        // before the exporter is created.
        CIniFile settings;
        settings.SetCreateTest(true);
    }
    const int64_t id = Device("A", {{"TYPE_ID", Type("T")}});
    H().Links().InventoryDeviceIds() = {id};
    CDataExporter exporter(nullptr);
    // The device list dialog is answered by clicking its cancel button; the click is queued before
    // Execute.
    ui::User().OnModal("TDLG_Device_List2", {ui::Click("fBtn_Cancel")});
    EXPECT_TRUE(exporter.Execute());
    // An unused queued action would mean the device list was never shown.
    EXPECT_TRUE(ui::User().Unused().empty()) << "the device list was shown";
    ASSERT_EQ(exporter.Devices().size(), 1u);
    // With create-test set no procedure is filled in: code 0 and an empty name, not the defaults
    // of the previous test.
    EXPECT_EQ(exporter.Devices()[0].Geraete_Pruefablauf, 0);
    EXPECT_EQ(U8(exporter.Devices()[0].Geraete_Pruefablauf_Name), "");
    // Cancelling the device list ends the run before any save dialog, and nothing is committed.
    EXPECT_TRUE(ui::Record().fileDialogs.empty());
    EXPECT_FALSE(exporter.Committed());
}

// Test intervals in months from the task list or the type, the protection
// class and the test dates.
TEST_F(ExportRunTest, IntervalsFollowTheTaskListThenTheType) {
    // A fixed day number in the double form the date fields use, so expected dates do not depend
    // on the clock.
    const double today = 46000;
    BTL::SetTodaySource([today] { return today; });
    // Two class 268 task kinds told apart only by their designation; the repair kind is passed
    // over for medical types.
    const int64_t repair = Add(268, {{"F_DSGN", "VDE 0701-0702"}});
    const int64_t medicalKind = Add(268, {{"F_DSGN", "VDE 0751"}});
    // Maps are keyed by entry number and become F_INTERVAL_<entry> and F_INTERVAL_UNIT_<entry>
    // fields.
    struct Task {
        int64_t kind;
        std::map<int, int64_t> interval, unit;
    };
    // hazard picks the entry to read, testInterval is the type's fallback value, and months is the
    // expected Geraete_Pruefintervall.
    struct Case {
        const char* what;
        bool medical;
        int64_t hazard;
        std::vector<Task> tasks;
        std::map<int, int64_t> typeInterval, typeUnit;
        int64_t testInterval;
        int32_t months;
    };
    // Unit 1 multiplies by 12 and unit 2 keeps the value, e.g. 2 with unit 1 gives 24 and 18 with
    // unit 2 gives 18; other units and zero values fall through to the next source, down to
    // TEST_INTERVAL. In the medical cases 30 stays 30 and 2 becomes 24, with units read from other
    // entries.
    const Case cases[] = {
        {"task in years", false, 3, {{repair, {{3, 2}}, {{3, 1}}}}, {}, {}, 0, 24},
        {"task without value, type's entry below", false, 3, {{repair, {{3, 0}}, {{3, 1}}}}, {{2, 6}}, {}, 0, 72},
        {"task in months", false, 1, {{repair, {{1, 18}}, {{1, 2}}}}, {}, {}, 0, 18},
        {"task with another unit is passed over", false, 1,
         {{repair, {{1, 5}}, {{1, 3}}}, {repair, {{1, 7}}, {{1, 2}}}}, {}, {}, 0, 7},
        {"no task list, nothing down to entry 0", false, 2, {}, {}, {{2, 2}}, 9, 9},
        {"no task list, type in years", false, 0, {}, {{0, 3}}, {{0, 1}}, 0, 36},
        {"type with another unit: its test interval", false, 0, {}, {{0, 7}}, {{0, 0}}, 5, 5},
        {"repair task of a medical type is passed over", true, 0, {{repair, {{0, 4}}, {{0, 2}}}}, {{0, 11}},
         {{0, 2}}, 0, 11},
        {"medical task, unit of entry 2", true, 1, {{medicalKind, {{1, 30}}, {{2, 1}}}}, {}, {}, 0, 30},
        {"medical task, unit of entry 1 only", true, 0, {{medicalKind, {{0, 2}}, {{1, 2}}}}, {}, {}, 0, 24},
        {"hazard class outside the entries", false, 9, {}, {{0, 4}}, {{0, 2}}, 0, 4},
        // Years beyond what 32 bits hold as months: clamped to the column.
        {"task in years beyond 32 bits", false, 0, {{repair, {{0, 1000000000}}, {{0, 1}}}}, {}, {}, 0, INT32_MAX},
        {"type in years beyond 32 bits", false, 0, {}, {{0, 1000000000}}, {{0, 1}}, 0, INT32_MAX},
        {"type's entry below in years beyond 32 bits", false, 1, {}, {{0, 999999999}, {1, 0}}, {{1, 1}}, 0,
         INT32_MAX},
    };
    std::vector<int64_t> devices;
    for (const Case& c : cases) {
        // CLASS_EQUIP of -1 checks that a negative protection class is exported as 0.
        Fields type{{"F_IS_MEDICAL_DEVICE", int64_t{c.medical}}, {"TEST_INTERVAL", c.testInterval},
                    {"CLASS_EQUIP", int64_t{-1}}};
        const auto groups = [](Fields& f, const std::map<int, int64_t>& interval, const std::map<int, int64_t>& unit) {
            for (const auto& [entry, v] : interval) f.emplace_back("F_INTERVAL_" + std::to_string(entry), v);
            for (const auto& [entry, v] : unit) f.emplace_back("F_INTERVAL_UNIT_" + std::to_string(entry), v);
        };
        groups(type, c.typeInterval, c.typeUnit);
        const int64_t typeId = Type(c.what, type);
        for (const Task& t : c.tasks) {
            Fields task{{"K_TASK_KIND_ID", t.kind}};
            groups(task, t.interval, t.unit);
            // A class 121 record links the class 120 task to the type; that is how the task list
            // reaches the device.
            Add(121, {{"K_DEV_TYPE_ID", typeId}, {"K_TASK_ID", Add(120, task)}});
        }
        // The device's F_HAZARD_CLASS decides which interval entry is read.
        devices.push_back(Device(c.what, {{"TYPE_ID", typeId}, {"F_HAZARD_CLASS", c.hazard}}));
    }
    // The dates: the next safety test, else the next standard test, else today.
    const int64_t dated = Type("dated", {{"F_INTERVAL_0", int64_t{1}}, {"F_INTERVAL_UNIT_0", int64_t{2}},
                                         {"CLASS_EQUIP", int64_t{2}}});
    // Both dates are set, so the safety date must win over the standard one.
    devices.push_back(Device("safety", {{"TYPE_ID", dated}, {"NEXT_SAFETY_TEST", 45322.0},
                                        {"F_NEXT_STANDARD_TEST", 45000.0}}));  // 31.01.2024
    devices.push_back(Device("standard", {{"TYPE_ID", dated}, {"F_NEXT_STANDARD_TEST", 45000.0}}));
    devices.push_back(Device("today", {{"TYPE_ID", dated}}));
    // No type at all, to see what stays at its initial value.
    devices.push_back(Device("typeless"));

    EXPECT_TRUE(Run(devices));
    for (const Case& c : cases) {
        const CDevice* d = Gathered(c.what);
        ASSERT_NE(d, nullptr) << c.what;
        EXPECT_EQ(d->Geraete_Pruefintervall, c.months) << c.what;
        EXPECT_EQ(d->Geraete_SK, 0) << c.what;  // -1 is taken as 0
        // None of the case devices has a test date, so the test date falls back to today.
        EXPECT_EQ(d->Geraete_Pruefdatum, today) << c.what;
        // The date arithmetic takes at most 32767 months.
        EXPECT_EQ(d->Geraete_Datum_Naechste_Pruefung,
                  CDriver::calcNextTestDate(int16_t(std::min<int32_t>(c.months, INT16_MAX)), today))
            << c.what;
    }
    // The safety date wins over the standard date 45000.
    EXPECT_EQ(Gathered("safety")->Geraete_Pruefdatum, 45322.0);
    // 45351 is 45322 plus 29 days, the dated type's interval of 1 with unit 2 applied to the
    // safety date.
    EXPECT_EQ(Gathered("safety")->Geraete_Datum_Naechste_Pruefung, 45351.0);  // 29.02.2024
    // A valid protection class passes through unchanged.
    EXPECT_EQ(Gathered("safety")->Geraete_SK, 2);
    EXPECT_EQ(Gathered("standard")->Geraete_Pruefdatum, 45000.0);
    EXPECT_EQ(Gathered("today")->Geraete_Pruefdatum, today);
    // Without a type the dates and the interval keep their initial values.
    EXPECT_EQ(Gathered("typeless")->Geraete_Pruefintervall, 0);
    // A typeless device keeps test date 0, not today.
    EXPECT_EQ(Gathered("typeless")->Geraete_Pruefdatum, 0.0);
}

// The records that devices refer to are loaded once per run and kept by id:
// more devices on the same records cost one host load each (their own), and
// each device still gets the targets of its own references.
TEST_F(ExportRunTest, ReferencedRecordsAreLoadedOncePerRunAndKeptById) {
    const int64_t repair = Add(268, {{"F_DSGN", "VDE 0701-0702"}});
    struct Targets {
        int64_t customer, type, location, department;
    };
    std::vector<Targets> targets;
    // Two complete sets of targets, each with its own customer, manufacturer, kind, type, task,
    // location and department.
    for (const std::string n : {"1", "2"}) {
        const int64_t customer = Customer("Kunde " + n);
        const int64_t maker = Add(6, {{"F_ACRONYM", "Hersteller " + n}});
        const int64_t kind = Add(8, {{"DSCR", "Art " + n}});
        const int64_t type = Type("Typ " + n, {{"MANUFACTURER_ID", maker}, {"DEV_KIND_ID", kind}});
        // The repair task interval is 6 months for set 1 and 12 for set 2, with unit 2 keeping the
        // value as months.
        const int64_t task = Add(120, {{"K_TASK_KIND_ID", repair}, {"F_INTERVAL_0", int64_t{std::stoi(n) * 6}},
                                       {"F_INTERVAL_UNIT_0", int64_t{2}}});
        Add(121, {{"K_DEV_TYPE_ID", type}, {"K_TASK_ID", task}});
        targets.push_back({customer, type, Add(5, {{"LOCATION_NAME", "Ort " + n}, {"CUST_ID", customer}}),
                           Add(4, {{"F_NAME", "Abteilung " + n}, {"K_CUST_ID", customer}})});
    }
    // Devices alternating between the two sets of targets.
    std::vector<int64_t> devices;
    // D0, D2 and D4 use set 1, D1, D3 and D5 set 2, so every target is already reached by the
    // first two devices.
    for (int i = 0; i < 6; ++i) {
        const Targets& t = targets[static_cast<size_t>(i % 2)];
        devices.push_back(Device("D" + std::to_string(i), {{"CUST_ID", t.customer},
                                                           {"TYPE_ID", t.type},
                                                           {"LOCATION_ID", t.location},
                                                           {"K_DEPARTMENT_ID", t.department}}));
    }
    // Host calls of one run over the first n devices.
    struct Calls {
        long loads = 0, references = 0, listCounts = 0;
    };
    // Counts only log lines added by this run, starting from the log size taken before it.
    const auto run = [&](size_t n, bool locationAsDepartment) {
        const size_t mark = H().CallLog().size();
        EXPECT_TRUE(Run({devices.begin(), devices.begin() + static_cast<std::ptrdiff_t>(n)}, locationAsDepartment));
        Calls calls;
        for (size_t i = mark; i < H().CallLog().size(); ++i) {
            const std::string& line = H().CallLog()[i];
            // Each line adds 1 or 0 to a counter, depending on whether it starts with the given
            // call name.
            calls.loads += line.rfind("_CRoDatabase.LoadRecord ", 0) == 0;
            calls.references += line.rfind("_CRoRecord._GetObject ", 0) == 0;
            calls.listCounts += line.rfind("_CRoContainer.GetCount", 0) == 0;
        }
        return calls;
    };
    for (const bool locationAsDepartment : {true, false}) {
        SCOPED_TRACE(locationAsDepartment ? "location as department" : "department");
        const Calls two = run(2, locationAsDepartment);
        const Calls six = run(6, locationAsDepartment);
        // Four more devices cost exactly four more LoadRecord calls, their own records; their
        // shared targets are not loaded again.
        EXPECT_EQ(six.loads - two.loads, 4);
        // The first two devices already reach every target, so more devices add no reference or
        // list-count calls.
        EXPECT_EQ(six.references, two.references);
        EXPECT_EQ(six.listCounts, two.listCounts);
        // exporter_ now holds the six-device run, the later of the two calls.
        ASSERT_EQ(exporter_->Devices().size(), 6u);
        for (int i = 0; i < 6; ++i) {
            const std::string n = std::to_string(1 + i % 2);
            const CDevice* d = Gathered("D" + std::to_string(i));
            ASSERT_NE(d, nullptr) << i;
            EXPECT_EQ(d->mHostCustomerId, targets[static_cast<size_t>(i % 2)].customer) << i;
            EXPECT_EQ(U8(d->Geraete_Typ), "Typ " + n) << i;
            EXPECT_EQ(U8(d->Geraete_Bezeichnung), "Art " + n) << i;
            EXPECT_EQ(U8(d->Geraete_Hersteller), "Hersteller " + n) << i;
            // Interval from the set's task, e.g. D1 uses set 2 and gets 12.
            EXPECT_EQ(d->Geraete_Pruefintervall, 6 * (1 + i % 2)) << i;
            // The department name comes from the location or the department record, following the
            // mode.
            EXPECT_EQ(U8(d->mDepartmentName), (locationAsDepartment ? "Ort " : "Abteilung ") + n) << i;
        }
        EXPECT_EQ(exporter_->Customers().size(), 2u);
        EXPECT_EQ(exporter_->Departments().size(), 2u);
        EXPECT_EQ(exporter_->Manufacturers().size(), 2u);
    }
}

// The bar moves in blocks of 100 below 1000 rows and of 1000 above; rows of
// devices the host does not have are walked all the same.
TEST_F(ExportRunTest, TheBarStepsInBlocks) {
    const struct {
        int rows;
        std::vector<int> positions;
    } cases[] = {{250, {100, 200}}, {1000, {}}, {2500, {1000, 2000}}, {99, {}}};
    for (const auto& c : cases) {
        std::vector<int64_t> missing;
        // Ids from 5000000 upward have no host records, so every row is walked but none is
        // gathered.
        for (int i = 0; i < c.rows; ++i) missing.push_back(5000000 + i);
        std::vector<int> positions;
        // Records positions only while the progress form is visible and the bar's maximum equals
        // this case's row count; 0, the maximum itself and repeated positions are skipped.
        ui::SetScreenWatcher([&] {
            vcl::TForm* form = vcl::Screen()->FindForm(u"TDLG_PROGRESSBAR");
            auto* bar = form ? dynamic_cast<vcl::TProgressBar*>(form->FindComponentDeep(u"fProgressBar")) : nullptr;
            if (!bar || !form->Visible() || bar->Max() != c.rows) return;
            if (bar->Position() != 0 && bar->Position() < bar->Max() &&
                (positions.empty() || positions.back() != bar->Position()))
                positions.push_back(bar->Position());
        });
        EXPECT_TRUE(Run(missing)) << c.rows;
        // The watcher captures positions and c by reference, so it is removed before they go out
        // of scope.
        ui::SetScreenWatcher({});
        EXPECT_EQ(positions, c.positions) << c.rows;
        EXPECT_TRUE(exporter_->Devices().empty());
        // Rows without host records raise no warnings.
        EXPECT_TRUE(Warnings().empty());
    }
}

// Without a data set the fixed procedures are read and nothing else happens.
TEST_F(ExportRunTest, WithoutADataSetNothingIsGathered) {
    H().Links().InventoryDeviceIds() = {Device("A")};
    // The device exists, but with no data set the exporter must not gather it.
    H().Links().inventoryHasDataSet = false;
    CDataExporter exporter(nullptr);
    EXPECT_TRUE(exporter.Execute());
    EXPECT_FALSE(exporter.Procedures().empty());
    EXPECT_TRUE(exporter.Devices().empty());
    EXPECT_TRUE(ui::Record().fileDialogs.empty());
    // Messages of every kind are checked, not only warnings.
    EXPECT_TRUE(Messages().empty());
}

}  // namespace
