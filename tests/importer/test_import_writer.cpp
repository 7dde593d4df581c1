// The import of a tester file into the host from the menu command on:
// customers, locations or departments, manufacturers, kinds, types, devices,
// test reports with device dates and due dates; a second import of the same
// file; a host that refuses a create or a save.
#include <set>

#include "ImporterFixture.h"

using testsupport::TesterFileBuilder;

namespace {

// The procedure codes of the file: VDE 0701-0702, class I, visual check,
// RPE 600 mA; VDE 0751, class II, applied part BF, visual check.
constexpr int64_t kCodeClassI = (int64_t{1} << 24) | (int64_t{1} << 21) | 1 | 4;
constexpr int64_t kCodeMedical = (int64_t{1} << 25) | (int64_t{1} << 22) | (int64_t{1} << 28) | 1;

using S = std::string;
using I = int64_t;

// Two customers, three devices, four results. Device D-1 has two results,
// the newer one first.
void BuildFile(const fs::path& file) {
    TesterFileBuilder b(file);
    b.Insert("Kunden", {{"Kunden_Index", I{1}}, {"Kunden_Nummer", S("K-100")}, {"Kunden_Name", S("Alpha GmbH")},
                        {"Kunden_Strasse", S("Hauptstr. 1")}, {"Kunden_PLZ", S("12345")},
                        {"Kunden_Wohnort", S("Berlin")}, {"Kunden_Bemerkung", S("Stammkunde")}});
    b.Insert("Kunden", {{"Kunden_Index", I{2}}, {"Kunden_Name", S("Beta AG")}, {"Kunden_Wohnort", S("Hamburg")}});
    b.Insert("Geraete", {{"Geraete_Index", I{10}}, {"Geraete_ID", S("D-1")}, {"Geraete_Kunden_Index", I{1}},
                         {"Geraete_Bezeichnung", S("Bohrmaschine")}, {"Geraete_Abteilung", S("Werkstatt")},
                         {"Geraete_Hersteller", S("Hersteller Eins")}, {"Geraete_Typ", S("BM-1")},
                         {"Geraete_Pruefablauf", kCodeClassI}, {"Geraete_Pruefablauf_Name", S("Standard SKI")},
                         {"Geraete_Pruefablauf_Index", I{3}}, {"Geraete_Pruefintervall", I{12}},
                         {"Geraete_SN", S("SN-1")}, {"Geraete_Leitungslaenge", 2.5},
                         {"Geraete_Datum_Naechste_Pruefung", S("2027-03-01")}});
    b.Insert("Geraete", {{"Geraete_Index", I{11}}, {"Geraete_ID", S("D-2")}, {"Geraete_Kunden_Index", I{1}},
                         {"Geraete_Bezeichnung", S("Verlängerung")}, {"Geraete_Pruefablauf", kCodeClassI},
                         {"Geraete_Pruefintervall", I{24}}});
    b.Insert("Geraete", {{"Geraete_Index", I{12}}, {"Geraete_ID", S("D-3")}, {"Geraete_Kunden_Index", I{2}},
                         {"Geraete_Bezeichnung", S("Monitor")}, {"Geraete_Abteilung", S("Büro")},
                         {"Geraete_Hersteller", S("Hersteller Eins")}, {"Geraete_Typ", S("M-7")},
                         {"Geraete_Pruefablauf", kCodeMedical}, {"Geraete_Pruefintervall", I{6}},
                         {"Geraete_Nennleistung", 0.1}});
    const auto result = [&](I index, I device, const char* date, I code, I failed) {
        b.Insert("Ergebnisse", {{"Ergebnisse_Index", index}, {"Ergebnisse_Geraete_Index", device},
                                {"Ergebnisse_Datum", S(date)}, {"Ergebnisse_Pruefablauf", code},
                                {"Ergebnisse_Pruefablauf_Ok", failed}, {"Ergebnisse_Pruefername", S("Prüfer A")},
                                {"Ergebnisse_Messgeraet", S("QX480")}, {"Ergebnisse_SN_Messgerae", S("T-1")},
                                {"Ergebnisse_Pruefung", I{1}}});
    };
    result(1, 10, "2026-03-01 10:00:00", kCodeClassI, 0);
    result(2, 10, "2025-03-01 09:00:00", kCodeClassI, 0);
    result(3, 11, "2026-02-01 08:30:00.250", kCodeClassI, 4);
    result(4, 12, "2026-01-15 11:00:00", kCodeMedical, 0);
}

}  // namespace

TEST_F(ImporterTest, ImportWritesCustomersDevicesAndReportsIntoTheHost) {
    BuildFile(TesterFile());
    const auto log = RunImport(TesterFile());
    EXPECT_EQ(RedLines(log), std::vector<std::string>{}) ;
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().text, Text(271));

    // Customers: the given number is free and kept; the second gets the
    // host's next number.
    const auto customers = Records(1);
    ASSERT_EQ(customers.size(), 2u);
    const HostRecord alpha = Find(1, "F_ACRONYM", "Alpha GmbH");
    EXPECT_EQ(alpha.S("CUST_NO"), "K-100");
    EXPECT_EQ(alpha.S("NAME1"), "Alpha GmbH");
    EXPECT_EQ(alpha.S("ADDRESS_LINE1"), "Hauptstr. 1");
    EXPECT_EQ(alpha.S("ZIP"), "12345");
    EXPECT_EQ(alpha.S("CITY"), "Berlin");
    EXPECT_EQ(alpha.S("MEMO"), "Stammkunde");
    const HostRecord beta = Find(1, "F_ACRONYM", "Beta AG");
    EXPECT_FALSE(beta.S("CUST_NO").empty());
    EXPECT_NE(beta.S("CUST_NO"), "K-100");

    // Departments are locations (the default): one per non-empty name.
    const auto locations = Records(5);
    ASSERT_EQ(locations.size(), 2u);
    EXPECT_EQ(Find(5, "LOCATION_NAME", "Werkstatt").I("CUST_ID"), alpha.I("CUST_ID"));
    EXPECT_EQ(Find(5, "LOCATION_NAME", "Büro").I("CUST_ID"), beta.I("CUST_ID"));
    EXPECT_TRUE(Records(4).empty());

    ASSERT_EQ(Records(6).size(), 1u);
    const HostRecord maker = Find(6, "F_ACRONYM", "Hersteller Eins");
    // The designation is the device kind (the default).
    ASSERT_EQ(Records(8).size(), 3u);
    const HostRecord drill = Find(8, "DSCR", "Bohrmaschine");

    ASSERT_EQ(Records(9).size(), 3u);
    const HostRecord bm1 = Find(9, "TYPE_NAME", "BM-1");
    EXPECT_EQ(bm1.I("MANUFACTURER_ID"), maker.I("MANUFACTURER_ID"));
    EXPECT_EQ(bm1.I("DEV_KIND_ID"), drill.I("DEV_KIND_ID"));
    EXPECT_EQ(bm1.I("CLASS_EQUIP"), 1);
    EXPECT_EQ(bm1.I("F_IS_MEDICAL_DEVICE"), 0);
    EXPECT_EQ(bm1.I("TEST_INTERVAL"), 12);
    EXPECT_EQ(bm1.I("F_INTERVAL_0"), 12);
    EXPECT_EQ(bm1.I("F_INTERVAL_UNIT_0"), 2);
    EXPECT_DOUBLE_EQ(bm1.D("LINE_LENGTH"), 2.5);
    // No type and no manufacturer: "Unbekannt-" and the designation, and no
    // manufacturer reference at all (never -1).
    const HostRecord unknown = Find(9, "TYPE_NAME", "Unbekannt-Verlängerung");
    EXPECT_TRUE(unknown.Null("MANUFACTURER_ID"));
    const HostRecord m7 = Find(9, "TYPE_NAME", "M-7");
    EXPECT_EQ(m7.I("F_IS_MEDICAL_DEVICE"), 1);
    EXPECT_EQ(m7.I("F_INSULATION_TYPE"), 2);
    EXPECT_EQ(m7.I("CLASS_EQUIP"), 2);
    EXPECT_DOUBLE_EQ(m7.D("F_NOMINAL_POWER_1"), 0.1);

    // Devices.
    ASSERT_EQ(Records(10).size(), 3u);
    const HostRecord d1 = Find(10, "DEV_NO", "D-1");
    EXPECT_EQ(d1.I("CUST_ID"), alpha.I("CUST_ID"));
    EXPECT_EQ(d1.I("TYPE_ID"), bm1.I("TYPE_ID"));
    EXPECT_EQ(d1.I("LOCATION_ID"), Find(5, "LOCATION_NAME", "Werkstatt").I("LOCATION_ID"));
    EXPECT_EQ(d1.S("SERIAL_NO"), "SN-1");
    EXPECT_EQ(d1.S("EDBL_S_KEY"), "H[9]F18874373");
    EXPECT_EQ(d1.S("EDBL_S_VALUE_1"), "H[12]Standard SKI");
    EXPECT_EQ(d1.S("EDBL_S_VALUE_2"), "H[1]3");
    EXPECT_FALSE(d1.Null("RA_INSERT_TIMESTAMP"));
    const HostRecord d2 = Find(10, "DEV_NO", "D-2");
    EXPECT_EQ(d2.S("SERIAL_NO"), "___");
    EXPECT_TRUE(d2.Null("LOCATION_ID"));  // an empty department: no location, not -1
    EXPECT_EQ(d2.I("TYPE_ID"), unknown.I("TYPE_ID"));

    // Reports.
    const auto reports = Records(25);
    ASSERT_EQ(reports.size(), 4u);
    std::map<std::string, HostRecord> byDate;
    for (const auto& r : reports) {
        EXPECT_FALSE(r.S("REPORT_NO").empty());
        EXPECT_EQ(r.S("TESTER_NAME"), "Prüfer A");
        EXPECT_EQ(r.S("F_TE_TYPE_1"), "QX480");
        EXPECT_EQ(r.S("F_TE_SERIAL_NO_1"), "T-1");
        EXPECT_EQ(r.S("F_TEST_KIND").rfind("VDE 07", 0) == 0 || r.S("F_TEST_KIND").rfind("VDE 0751", 0) == 0, true)
            << r.S("F_TEST_KIND");
        EXPECT_DOUBLE_EQ(r.D("EDBL_TIMESTAMP_1"), r.D("TEST_DATE"));
        byDate[std::to_string(static_cast<int64_t>(r.D("TEST_DATE")))] = r;
    }
    const HostRecord newer = byDate.at(std::to_string(static_cast<int64_t>(Day(2026, 3, 1))));
    const HostRecord older = byDate.at(std::to_string(static_cast<int64_t>(Day(2025, 3, 1))));
    const HostRecord failed = byDate.at(std::to_string(static_cast<int64_t>(Day(2026, 2, 1))));
    EXPECT_EQ(newer.I("DEV_ID"), d1.I("DEV_ID"));
    EXPECT_EQ(newer.S("F_TEST_KIND"), "VDE 0701-0702" + Text(32));
    EXPECT_EQ(newer.I("FINAL_RSLT"), 0);
    EXPECT_EQ(failed.I("FINAL_RSLT"), 3);
    EXPECT_DOUBLE_EQ(failed.D("TEST_DATE"), Day(2026, 2, 1, 8, 30, 0, 250));
    // The device's next test date lies after the test: it is taken; a failed
    // test (the setting off) is due at once.
    EXPECT_DOUBLE_EQ(newer.D("F_NEXT_TEST_DATE"), Day(2027, 3, 1));
    EXPECT_DOUBLE_EQ(older.D("F_NEXT_TEST_DATE"), Day(2027, 3, 1));
    EXPECT_DOUBLE_EQ(failed.D("F_NEXT_TEST_DATE"), failed.D("TEST_DATE"));
    // D-3 has no next date of its own: the test date plus its 6 months.
    EXPECT_DOUBLE_EQ(byDate.at(std::to_string(static_cast<int64_t>(Day(2026, 1, 15)))).D("F_NEXT_TEST_DATE"),
                     Day(2026, 7, 15));

    // Every report carries the items of its executed test functions, each
    // item with its results.
    const auto items = Records(27);
    const auto values = Records(29);
    ASSERT_FALSE(items.empty());
    ASSERT_FALSE(values.empty());
    std::set<int64_t> reportIds, itemIds;
    for (const auto& r : reports) reportIds.insert(r.I("REPORT_ID"));
    std::set<int64_t> reportsWithItems;
    for (const auto& item : items) {
        EXPECT_TRUE(reportIds.count(item.I("K_REPORT_ID"))) << item.S("FUNC_NAME");
        EXPECT_FALSE(item.S("FUNC_NAME").empty());
        reportsWithItems.insert(item.I("K_REPORT_ID"));
        itemIds.insert(item.I("K_ID"));
    }
    EXPECT_EQ(reportsWithItems, reportIds);
    for (const auto& v : values) {
        EXPECT_TRUE(itemIds.count(v.I("K_TEST_REPORT_ITEM_ID")));
        EXPECT_GE(v.I("TEST_RSLT"), 1);
        EXPECT_LE(v.I("TEST_RSLT"), 3);
    }

    // Device dates follow the newest report, also when an older report was
    // saved last; the standard test too.
    const HostRecord d1After = Find(10, "DEV_NO", "D-1");
    EXPECT_EQ(d1After.I("K_LAST_REPORT_ID"), newer.I("REPORT_ID"));
    EXPECT_EQ(d1After.I("K_PREV_REPORT_ID"), older.I("REPORT_ID"));
    EXPECT_EQ(d1After.I("K_FIRST_REPORT_ID"), older.I("REPORT_ID"));
    EXPECT_DOUBLE_EQ(d1After.D("LAST_SAFETY_TEST"), newer.D("TEST_DATE"));
    EXPECT_DOUBLE_EQ(d1After.D("NEXT_SAFETY_TEST"), Day(2027, 3, 1));
    EXPECT_EQ(d1After.I("STATUS"), 3);
    EXPECT_EQ(d1After.I("F_STATUS_OF_STANDARD_TEST"), 3);
    EXPECT_DOUBLE_EQ(d1After.D("F_LAST_STANDARD_TEST"), newer.D("TEST_DATE"));
    EXPECT_DOUBLE_EQ(d1After.D("F_NEXT_STANDARD_TEST"), Day(2027, 3, 1));
    const HostRecord d2After = Find(10, "DEV_NO", "D-2");
    EXPECT_EQ(d2After.I("STATUS"), 4);
    EXPECT_EQ(d2After.I("F_STATUS_OF_STANDARD_TEST"), 4);
    EXPECT_TRUE(Records(123).empty());  // the standard test makes no due dates

    // The caches were refreshed after the commit, in the fixed order.
    std::vector<std::pair<std::string, int32_t>> refreshes;
    for (int32_t c : {40, 41, 42, 45, 46, 9, 8, 10, 5, 1, 25, 4}) refreshes.emplace_back("RefreshLookupDS", c);
    for (int32_t t : {6, 7, 1, 3, 4, 5}) refreshes.emplace_back("RefreshKWTable", t);
    EXPECT_EQ(H().Records().Refreshes(), refreshes);

    // The same file again creates nothing and changes nothing.
    const std::string before = DumpAll();
    const auto again = RunImport(TesterFile());
    EXPECT_EQ(RedLines(again), std::vector<std::string>{});
    EXPECT_EQ(DumpAll(), before);
}

TEST_F(ImporterTest, DepartmentsAndDueDatesOfAChosenTaskKind) {
    Settings([](CIniFile& s) {
        s.SetImportDepartmentAsLocation(false);
        s.SetDeviceDesignationIsDeviceKindDscr(false);
        s.SetDontUseTaskKinds(false);
    });
    // The host's task kinds.
    host::HostStore& store = Store();
    host::RowPtr kind = store.Create(268);
    store.Set(*kind, 1, std::string("Wiederholungsprüfung"));
    store.Save(*kind);
    const int64_t kindId = std::get<int64_t>(store.Get(*kind, 0));

    BuildFile(TesterFile());
    const auto log = RunImport(TesterFile(), {ui::SelectText("fCB_TaskKind", u"Wiederholungsprüfung"),
                                              ui::Click("fBtn_OK")});
    EXPECT_EQ(RedLines(log), std::vector<std::string>{});

    // Departments, an empty name included (a new device always gets one).
    EXPECT_TRUE(Records(5).empty());
    ASSERT_EQ(Records(4).size(), 3u);
    const HostRecord workshop = Find(4, "F_NAME", "Werkstatt");
    const HostRecord d1 = Find(10, "DEV_NO", "D-1");
    EXPECT_EQ(d1.I("K_DEPARTMENT_ID"), workshop.I("K_ID"));
    EXPECT_TRUE(d1.Null("LOCATION_ID"));
    EXPECT_EQ(Find(10, "DEV_NO", "D-2").I("K_DEPARTMENT_ID"), Find(4, "F_NAME", "").I("K_ID"));

    // No kinds: the types have no kind reference, and are found again.
    EXPECT_TRUE(Records(8).empty());
    for (const auto& t : Records(9)) EXPECT_TRUE(t.Null("DEV_KIND_ID")) << t.S("TYPE_NAME");

    // One due date of the chosen kind per device, dated by its newest report;
    // the standard-test fields stay empty.
    const auto dues = Records(123);
    ASSERT_EQ(dues.size(), 3u);
    std::map<int64_t, HostRecord> dueOf;
    for (const auto& due : dues) {
        EXPECT_EQ(due.I("K_TASK_KIND_ID"), kindId);
        EXPECT_TRUE(due.Null("K_TASK_ID"));
        dueOf[due.I("K_DEV_ID")] = due;
    }
    // Made by a device's first report ("I"), brought up to date by its next ("A").
    const HostRecord& due1 = dueOf.at(d1.I("DEV_ID"));
    EXPECT_EQ(due1.S("F_USER_STATUS"), "A");
    EXPECT_EQ(dueOf.at(Find(10, "DEV_NO", "D-3").I("DEV_ID")).S("F_USER_STATUS"), "I");
    EXPECT_DOUBLE_EQ(due1.D("F_LAST_DATE"), Day(2026, 3, 1, 10));
    EXPECT_DOUBLE_EQ(due1.D("F_DATE"), Day(2027, 3, 1));
    EXPECT_EQ(due1.I("F_STATUS"), 3);
    EXPECT_EQ(dueOf.at(Find(10, "DEV_NO", "D-2").I("DEV_ID")).I("F_STATUS"), 4);
    EXPECT_TRUE(Find(10, "DEV_NO", "D-1").Null("F_LAST_STANDARD_TEST"));
    for (const auto& r : Records(25)) EXPECT_EQ(r.I("K_DUE_DATE_ID"), dueOf.at(r.I("DEV_ID")).I("K_ID"));

    // A second import with the same choice adds no due date.
    const std::string before = DumpAll();
    RunImport(TesterFile(), {ui::SelectText("fCB_TaskKind", u"Wiederholungsprüfung"), ui::Click("fBtn_OK")});
    EXPECT_EQ(DumpAll(), before);
}

// A host that refuses a create or a save anywhere in the run: the import is
// rolled back as a whole and the host's reason is logged once, in red.
TEST_F(ImporterTest, RefusedCreateOrSaveLeavesTheHostAsItWas) {
    BuildFile(TesterFile());
    struct Case {
        const char* name;
        bool save;
        int n;
    };
    const Case cases[] = {
        {"first save (a customer)", true, 1}, {"a device's save", true, 6},   {"a report's save", true, 14},
        {"a late save", true, 20},            {"a create in the middle", false, 9},
    };
    for (const auto& c : cases) {
        const std::string before = DumpAll();
        if (c.save)
            Store().RefuseSave(c.n);
        else
            Store().RefuseCreate(c.n);
        const auto log = RunImport(TesterFile());
        Store().RefuseSave(0);
        Store().RefuseCreate(0);
        EXPECT_EQ(DumpAll(), before) << c.name;
        const auto red = RedLines(log);
        const std::string reason = c.save ? "the host refused to save" : "refused";
        const auto count = std::count_if(red.begin(), red.end(),
                                         [&](const std::string& l) { return l.find(reason) != std::string::npos; });
        EXPECT_EQ(count, 1) << c.name << "\n" << ::testing::PrintToString(red);
        EXPECT_EQ(std::count(red.begin(), red.end(), Text(271)), 0) << c.name;
    }
    // Without a refusal the same file goes in.
    const auto log = RunImport(TesterFile());
    EXPECT_EQ(RedLines(log), std::vector<std::string>{});
    EXPECT_EQ(Records(25).size(), 4u);
}

// Results without a tester name: the prompt asks once when "Für alle" is
// ticked, and its name goes into every such report.
TEST_F(ImporterTest, TesterNamePromptForResultsWithoutAName) {
    {
        TesterFileBuilder b(TesterFile());
        b.Insert("Kunden", {{"Kunden_Index", I{1}}, {"Kunden_Name", S("Alpha GmbH")}});
        b.Insert("Geraete", {{"Geraete_Index", I{10}}, {"Geraete_ID", S("D-1")}, {"Geraete_Kunden_Index", I{1}},
                             {"Geraete_Pruefablauf", kCodeClassI}, {"Geraete_Pruefintervall", I{12}}});
        for (I i : {1, 2})
            b.Insert("Ergebnisse", {{"Ergebnisse_Index", i}, {"Ergebnisse_Geraete_Index", I{10}},
                                    {"Ergebnisse_Datum", S(i == 1 ? "2026-03-01 10:00:00" : "2026-03-02 10:00:00")},
                                    {"Ergebnisse_Pruefablauf", kCodeClassI}, {"Ergebnisse_Pruefablauf_Ok", I{0}}});
    }
    const auto log = RunImport(TesterFile(), {ui::Click("fBtn_OK")},
                               {{ui::Check("fCB_Allchange", true), ui::SetText("fEdit_TestPersonName", u"Prüfer B"),
                                 ui::Click("fBtn_OK")}});
    EXPECT_EQ(RedLines(log), std::vector<std::string>{});
    const auto reports = Records(25);
    ASSERT_EQ(reports.size(), 2u);
    for (const auto& r : reports) EXPECT_EQ(r.S("TESTER_NAME"), "Prüfer B");
    EXPECT_EQ(ui::User().Unused(), std::vector<std::string>{});  // the one prompt was shown
}
