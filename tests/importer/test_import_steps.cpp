// The importer's steps run directly on records (without a tester file)
// against the stand-in host: customer matching and numbers, device updates,
// the already-imported test, next test dates, due dates, test intervals and
// report protection from "tv.ini", and the cache refresh after the commit.
#include <cmath>
#include <fstream>
#include <map>
#include <set>

#include "BTL_Paths.h"
#include "ImporterFixture.h"

namespace {

// Bits 24, 21, 2 and 0 add up to 18874373, the nine digits that appear in the key "H[9]V18874373"
// further down.
constexpr int64_t kCodeClassI = (int64_t{1} << 24) | (int64_t{1} << 21) | 1 | 4;

QX_Quavistar480_RCD_OXL::CCustomer Customer(int64_t index, const std::u16string& name,
                                            const std::u16string& number = u"") {
    QX_Quavistar480_RCD_OXL::CCustomer c;
    c.Kunden_Index = index;
    c.Kunden_Name = name;
    c.Kunden_Nummer = number;
    return c;
}

// Every device gets the same descriptive values and interval 12, so any difference between imports
// comes only from what a test changes afterwards.
QX_Quavistar480_RCD_OXL::CDevice Device(int64_t index, const std::u16string& id, int64_t customer = 1) {
    QX_Quavistar480_RCD_OXL::CDevice d;
    d.Geraete_Index = index;
    d.Geraete_ID = id;
    d.Geraete_Kunden_Index = customer;
    d.Geraete_Bezeichnung = u"Bohrmaschine";
    d.Geraete_Typ = u"BM-1";
    d.Geraete_Pruefablauf = kCodeClassI;
    d.Geraete_Pruefablauf_Name = u"Standard";
    d.Geraete_Pruefintervall = 12;
    d.Geraete_Leitungslaenge = 2.5;
    d.Geraete_Abteilung = u"Werkstatt";
    d.Geraete_SN = u"SN-1";
    return d;
}

// failed goes into Ergebnisse_Pruefablauf_Ok; the cases below show that 0 gives FINAL_RSLT 0 and 4
// gives FINAL_RSLT 3.
QX_Quavistar480_RCD_OXL::CResult Result(int64_t index, int64_t device, double date, int64_t failed = 0) {
    QX_Quavistar480_RCD_OXL::CResult r;
    r.Ergebnisse_Index = index;
    r.Ergebnisse_Geraete_Index = device;
    r.Ergebnisse_Datum = date;
    r.Ergebnisse_Pruefablauf = kCodeClassI;
    r.Ergebnisse_Pruefablauf_Ok = failed;
    r.Ergebnisse_Pruefername = u"Prüfer A";
    r.Ergebnisse_Pruefung = 1;
    return r;
}

}  // namespace

class ImporterSteps : public ImporterTest {
protected:
    // One import run of the records, committed unless a step failed; the log.
    std::vector<LogLine> Import(CCustomerList customers, CDeviceList devices, CResultList results,
                                int64_t chosenTaskKind = -2) {
        // The records are set and the task kind chosen before the database is opened and the
        // transaction started, and ImportAll runs inside that transaction.
        CDataImporter importer(nullptr);
        importer.SetRecords(std::move(customers), std::move(devices), std::move(results));
        // -2 is used when a test chooses no kind; DueDatesOfAChosenTaskKind passes a real key
        // instead.
        importer.ChosenTaskKind() = chosenTaskKind;
        importer.OpenHostDatabase();
        importer.StartTransaction();
        importer.ImportAll();
        TDLG_Import& dialog = *importer.GetImportDialog();
        // Commit and cache refresh happen only when no step set the dialog's error flag, so a
        // failed run is never committed.
        if (!dialog.state().mError) {
            importer.Commit();
            importer.RefreshHostCaches();
        }
        // The database is closed on both paths before the log is read, with each line's text and
        // colour, from the dialog's rich edit.
        importer.CloseHostDatabase();
        std::vector<LogLine> log;
        for (int i = 0; i < dialog.fRichEdit->LineCount(); ++i)
            log.push_back({plat::ToUtf8(dialog.fRichEdit->Line(i)), dialog.fRichEdit->LineColor(i)});
        return log;
    }

    // A host record made directly in the store.
    host::RowPtr Make(int32_t classNo, const std::vector<std::pair<const char*, host::Value>>& fields) {
        // Each field is set through the schema's field number for its name, and the row is saved
        // once, so a test can seed host records without running an import.
        host::HostStore& s = Store();
        const host::SchemaClass* cls = s.GetSchema().Find(classNo);
        host::RowPtr row = s.Create(classNo);
        for (const auto& [name, value] : fields) s.Set(*row, cls->FieldNo(name), value);
        s.Save(*row);
        return row;
    }
    // Field 0 is read as the record's key; the due-date test stores these keys in the K_..._ID
    // fields of other records.
    int64_t Key(const host::RowPtr& row) { return std::get<int64_t>(Store().Get(*row, 0)); }

    void WriteTvIni(const std::string& text) {
        // Binary mode keeps the "\n" line ends exactly as written.
        std::ofstream(plat::ToUtf8(BTL::GetIniFolder() + u"tv.ini"), std::ios::binary) << text;
    }
};

// Two customers exist beforehand, and of the five imported only Alpha matches by name, so the
// store ends with six. Alpha keeps its host number "1" even though the tester gives "X-1".
TEST_F(ImporterSteps, CustomersAreFoundByNameOrCreatedWithAFreeNumber) {
    Make(1, {{"F_ACRONYM", std::string("Alpha")}, {"CUST_NO", std::string("1")},
             {"ADDRESS_LINE1", std::string("Altweg 1")}, {"CITY", std::string("Köln")}});
    Make(1, {{"F_ACRONYM", std::string("Other")}, {"CUST_NO", std::string("K-7")}});

    CCustomer alpha = Customer(1, u"Alpha", u"X-1");
    alpha.Kunden_Strasse = u"Neuweg 2";  // changed: written
    // empty city: the host's stays
    const std::u16string longName = std::u16string(60, u'L') + std::u16string(40, u'M');
    // longName is 100 characters long: 60 L followed by 40 M.
    Import({alpha, Customer(2, u"Gamma", u"K-7"), Customer(3, u"Delta"), Customer(4, u"Epsilon", u"E-5"),
            Customer(5, longName)},
           {}, {});

    ASSERT_EQ(Records(1).size(), 6u);
    const HostRecord a = Find(1, "F_ACRONYM", "Alpha");
    EXPECT_EQ(a.S("CUST_NO"), "1");  // an existing customer keeps its number
    EXPECT_EQ(a.S("ADDRESS_LINE1"), "Neuweg 2");
    EXPECT_EQ(a.S("CITY"), "Köln");
    // "K-7" is taken: the host's proposal; an empty number: the proposal too.
    EXPECT_EQ(Find(1, "F_ACRONYM", "Gamma").S("CUST_NO"), "2");
    EXPECT_EQ(Find(1, "F_ACRONYM", "Delta").S("CUST_NO"), "3");
    EXPECT_EQ(Find(1, "F_ACRONYM", "Epsilon").S("CUST_NO"), "E-5");
    // The acronym keeps the first 80 characters and NAME1 the first 40.
    const HostRecord l = Find(1, "F_ACRONYM", plat::ToUtf8(longName.substr(0, 80)));
    EXPECT_EQ(l.S("NAME1"), plat::ToUtf8(longName.substr(0, 40)));
}

TEST_F(ImporterSteps, UpdatingADeviceKeepsEveryChangedValue) {
    // The CIniFile writes these values when it goes out of scope inside Settings, so they are in
    // place before the first import.
    Settings([](CIniFile& s) {
        s.SetUpdateDeviceAndTypeData(true);
        s.SetImportDepartmentAsLocation(false);
    });
    Import({Customer(1, u"Alpha")}, {Device(10, u"D-1")}, {});
    const HostRecord first = Find(10, "DEV_NO", "D-1");
    EXPECT_EQ(first.I("STATUS"), 10);

    // Nothing changed: the device is not saved again.
    Import({Customer(1, u"Alpha")}, {Device(10, u"D-1")}, {});
    EXPECT_TRUE(Find(10, "DEV_NO", "D-1").Null("RA_UPDATE_TIMESTAMP"));

    // Only the line length and the procedure changed: both are stored.
    CDevice changed = Device(10, u"D-1");
    changed.Geraete_Leitungslaenge = 5.0;
    changed.Geraete_Pruefablauf_Name = u"Neu";
    // An index of 10001 is past 10000, so the key's letter turns to V, giving "H[9]V18874373".
    changed.Geraete_Pruefablauf_Index = 10001;
    Import({Customer(1, u"Alpha")}, {changed}, {});
    const HostRecord second = Find(10, "DEV_NO", "D-1");
    EXPECT_DOUBLE_EQ(second.D("LINE_LENGTH"), 5.0);
    EXPECT_EQ(second.S("EDBL_S_VALUE_1"), "H[3]Neu");
    EXPECT_EQ(second.S("EDBL_S_VALUE_2"), "H[5]10001");
    EXPECT_EQ(second.S("EDBL_S_KEY"), "H[9]V18874373");
    EXPECT_FALSE(second.Null("RA_UPDATE_TIMESTAMP"));

    // A new department name: the new department, and STATUS 10 turns 11.
    changed.Geraete_Abteilung = u"Lager";
    Import({Customer(1, u"Alpha")}, {changed}, {});
    const HostRecord third = Find(10, "DEV_NO", "D-1");
    // The new department is a fresh class-4 record named "Lager", and class 10 still holds one
    // device, so the device was updated, not duplicated.
    EXPECT_EQ(third.I("K_DEPARTMENT_ID"), Find(4, "F_NAME", "Lager").I("K_ID"));
    EXPECT_EQ(third.I("STATUS"), 11);
    EXPECT_EQ(Records(10).size(), 1u);
}

TEST_F(ImporterSteps, AReportCountsAsImportedAtTheHostsMillisecondResolution) {
    // The host keeps the time stamp in whole milliseconds; the report is the
    // import's of the same result.
    const double tested = Day(2026, 3, 1, 10, 15, 30, 123);
    // The first run creates the device and one class-25 record with the time 10:15:30.123.
    Import({Customer(1, u"Alpha")}, {Device(10, u"D-1")}, {Result(1, 10, tested)});
    const int64_t deviceId = Find(10, "DEV_NO", "D-1").I("DEV_ID");
    ASSERT_EQ(Records(25).size(), 1u);

    const struct {
        double date;
        bool imported;
    } cases[] = {
        {tested, true},
        {tested + 0.3 / 86400000.0, true},  // below the host's resolution
        {tested + 2.0 / 86400000.0, false},
        {Day(2026, 3, 1, 10, 15, 30, 124), false},
    };
    // Only a difference under one millisecond matches: +0.3 ms does, while +2 ms, or 124 ms in
    // place of 123, does not.
    for (const auto& c : cases) {
        CDataImporter importer(nullptr);
        // The result's device index is set to the host DEV_ID, not to the tester index 10.
        CResult r = Result(1, deviceId, c.date);
        importer.SetRecords({}, {}, {r});
        importer.OpenHostDatabase();
        // Result 0 of the run is checked with only the database open and no transaction started.
        EXPECT_EQ(importer.IsResultImported(0), c.imported) << c.date;
        importer.CloseHostDatabase();
    }
}

TEST_F(ImporterSteps, ADevicesDatesAreWrittenOnceAfterItsReports) {
    // Four reports of one device, the newest neither first nor last, and a
    // report of a second device in between; the first device had a report
    // before the run.
    Import({Customer(1, u"Alpha")}, {Device(10, u"D-1")}, {Result(1, 10, Day(2024, 5, 1, 9))});
    // Counting starts after the first run, so D-1's creation in that run is not counted.
    int deviceSaves = 0;
    // Only saves of class-10 rows add one; saves of any other class add zero.
    Store().OnSave([&](int, const host::Row& row) { deviceSaves += row.cls->number == 10; });
    Import({Customer(1, u"Alpha")}, {Device(10, u"D-1"), Device(11, u"D-2")},
           {Result(2, 10, Day(2026, 3, 2, 9)), Result(3, 10, Day(2026, 3, 9, 9), 4), Result(4, 11, Day(2026, 3, 3, 9)),
            Result(5, 10, Day(2025, 3, 1, 9)), Result(6, 10, Day(2026, 3, 4, 9))});
    // An empty hook detaches the counter before the checks.
    Store().OnSave({});
    // Made for the second device, then once per device for its dates.
    EXPECT_EQ(deviceSaves, 3);

    const HostRecord d1 = Find(10, "DEV_NO", "D-1");
    std::map<double, HostRecord> reportOn;
    std::set<std::string> numbers;
    for (const auto& r : Records(25))
        if (r.I("DEV_ID") == d1.I("DEV_ID")) {
            reportOn[r.D("TEST_DATE")] = r;
            numbers.insert(r.S("REPORT_NO"));
        }
    // The five reports are the 2024 one from the first run plus four new ones, and their numbers
    // run from DEV_ID-1 to DEV_ID-5 across both runs.
    ASSERT_EQ(reportOn.size(), 5u);
    const std::string prefix = std::to_string(d1.I("DEV_ID")) + "-";
    EXPECT_EQ(numbers, (std::set<std::string>{prefix + "1", prefix + "2", prefix + "3", prefix + "4", prefix + "5"}));
    // The newest report, from 2026-03-09, is the second of D-1's four results and failed, so
    // STATUS becomes 4. The previous is 2026-03-04, the last one in the list, and the first is the
    // 2024 report from the earlier run.
    const HostRecord& newest = reportOn.at(Day(2026, 3, 9, 9));
    EXPECT_EQ(d1.I("K_LAST_REPORT_ID"), newest.I("REPORT_ID"));
    EXPECT_EQ(d1.I("K_PREV_REPORT_ID"), reportOn.at(Day(2026, 3, 4, 9)).I("REPORT_ID"));
    EXPECT_EQ(d1.I("K_FIRST_REPORT_ID"), reportOn.at(Day(2024, 5, 1, 9)).I("REPORT_ID"));
    EXPECT_DOUBLE_EQ(d1.D("LAST_SAFETY_TEST"), Day(2026, 3, 9, 9));
    EXPECT_DOUBLE_EQ(d1.D("NEXT_SAFETY_TEST"), newest.D("F_NEXT_TEST_DATE"));
    EXPECT_EQ(d1.I("STATUS"), 4);  // the newest failed
    EXPECT_EQ(d1.I("F_STATUS_OF_STANDARD_TEST"), DueStatusOfResult(newest.I("FINAL_RSLT")));
    EXPECT_DOUBLE_EQ(d1.D("F_LAST_STANDARD_TEST"), Day(2026, 3, 9, 9));

    // The second device's one report is newest, second and oldest at once.
    const HostRecord d2 = Find(10, "DEV_NO", "D-2");
    HostRecord only;
    for (const auto& r : Records(25))
        if (r.I("DEV_ID") == d2.I("DEV_ID")) only = r;
    // A default HostRecord has no class, so reading a field from it would throw instead of failing
    // the test.
    ASSERT_TRUE(only.row);
    EXPECT_EQ(only.S("REPORT_NO"), std::to_string(d2.I("DEV_ID")) + "-1");
    for (const char* field : {"K_LAST_REPORT_ID", "K_PREV_REPORT_ID", "K_FIRST_REPORT_ID"})
        EXPECT_EQ(d2.I(field), only.I("REPORT_ID")) << field;
}

TEST_F(ImporterSteps, NextTestDateOfAReport) {
    const double tested = Day(2026, 3, 10, 10);
    const struct {
        const char* name;
        bool recordIfNegative;
        int64_t failed;
        double deviceNext;
        int32_t interval;
        int64_t finalResult;
        double next;
    } cases[] = {
        {"passed, the device's later date", false, 0, Day(2027, 1, 1), 12, 0, Day(2027, 1, 1)},
        {"passed, the device's date is the test time", false, 0, tested, 12, 0, Day(2027, 3, 10)},
        {"passed, no date of the device", false, 0, 0, 24, 0, Day(2028, 3, 10)},
        {"failed", false, 4, Day(2027, 1, 1), 12, 3, tested},
        {"failed, recorded as if passed", true, 4, Day(2027, 1, 1), 12, 3, Day(2027, 1, 1)},
        {"failed, recorded, by the interval", true, 4, 0, 6, 3, Day(2026, 9, 10)},
    };
    // Each case gets its own device ID, N-1, N-2 and so on, so the lookup finds that case's device
    // even though every case reuses tester index 10.
    int n = 0;
    // A pass where the device's date equals the test time gives the test day plus 12 months,
    // 2027-03-10 at midnight. No device date with interval 24 gives 2028-03-10. A failure gives
    // the test time itself, unless the setting records a date anyway; then it is the device's date
    // or, without one, six months on to 2026-09-10.
    for (const auto& c : cases) {
        // The setting is changed before each import, so each case reads its own value.
        Settings([&](CIniFile& s) { s.SetRecordNextTestDateIfNegative(c.recordIfNegative); });
        const std::u16string id = u"N-" + plat::ToUtf16(std::to_string(++n));
        CDevice d = Device(10, id);
        d.Geraete_Datum_Naechste_Pruefung = c.deviceNext;
        d.Geraete_Pruefintervall = c.interval;
        Import({Customer(1, u"Alpha")}, {d}, {Result(1, 10, tested, c.failed)});
        const int64_t deviceId = Find(10, "DEV_NO", plat::ToUtf8(id)).I("DEV_ID");
        HostRecord report;
        for (const auto& r : Records(25))
            if (r.I("DEV_ID") == deviceId) report = r;
        ASSERT_TRUE(report.row) << c.name;
        EXPECT_EQ(report.I("FINAL_RSLT"), c.finalResult) << c.name;
        EXPECT_DOUBLE_EQ(report.D("F_NEXT_TEST_DATE"), c.next) << c.name;
        // The report and the device must carry the same next date.
        EXPECT_DOUBLE_EQ(Find(10, "DEV_NO", plat::ToUtf8(id)).D("NEXT_SAFETY_TEST"), c.next) << c.name;
    }
}

TEST_F(ImporterSteps, DueDatesOfAChosenTaskKind) {
    Settings([](CIniFile& s) { s.SetDeviceDesignationIsDeviceKindDscr(false); });
    // There are two task kinds, each with one task, and class-121 rows list both tasks under the
    // type "BM-1".
    const int64_t kind = Key(Make(268, {{"F_DSGN", std::string("Prüfung")}}));
    const int64_t otherKind = Key(Make(268, {{"F_DSGN", std::string("Wartung")}}));
    const int64_t otherTask = Key(Make(120, {{"K_TASK_KIND_ID", otherKind}}));
    const int64_t task = Key(Make(120, {{"K_TASK_KIND_ID", kind}}));
    // The type the import finds (no kind, no manufacturer) lists both tasks.
    const int64_t type = Key(Make(9, {{"TYPE_NAME", std::string("BM-1")}}));
    Make(121, {{"K_DEV_TYPE_ID", type}, {"K_TASK_ID", otherTask}});
    Make(121, {{"K_DEV_TYPE_ID", type}, {"K_TASK_ID", task}});
    // An existing device with a due date of that kind, one of another kind.
    const int64_t customer = Key(Make(1, {{"F_ACRONYM", std::string("Alpha")}, {"CUST_NO", std::string("1")}}));
    const int64_t old = Key(Make(10, {{"DEV_NO", std::string("D-OLD")}, {"CUST_ID", customer}, {"TYPE_ID", type}}));
    // The old device's due of the chosen kind carries user status "X", so a change to "A" shows it
    // was updated in place.
    const int64_t oldDue = Key(Make(123, {{"K_DEV_ID", old}, {"K_TASK_KIND_ID", kind}, {"F_USER_STATUS", std::string("X")}}));
    Make(123, {{"K_DEV_ID", old}, {"K_TASK_KIND_ID", otherKind}});

    // kind becomes ChosenTaskKind; D-OLD's result fails and D-NEW's passes.
    Import({Customer(1, u"Alpha")}, {Device(10, u"D-OLD"), Device(11, u"D-NEW")},
           {Result(1, 10, Day(2026, 3, 1, 9), 4), Result(2, 11, Day(2026, 3, 2, 9))}, kind);

    // The seeded type is found and reused, so no second class-9 record appears.
    EXPECT_EQ(Records(9).size(), 1u);
    const auto dues = Records(123);
    // There are three dues: the two seeded ones and one made for D-NEW of the chosen kind only.
    ASSERT_EQ(dues.size(), 3u);
    const int64_t fresh = Find(10, "DEV_NO", "D-NEW").I("DEV_ID");
    for (const auto& due : dues) {
        if (due.I("K_TASK_KIND_ID") == otherKind) {
            EXPECT_TRUE(due.Null("F_LAST_DATE"));  // another kind is not touched
        } else if (due.I("K_DEV_ID") == old) {
            EXPECT_EQ(due.Id(), oldDue);
            EXPECT_EQ(due.S("F_USER_STATUS"), "A");
            // The failed result gives FINAL_RSLT 3, and DueStatusOfResult(3) is 4; the passing
            // D-NEW gives 0 and so 3.
            EXPECT_EQ(due.I("F_STATUS"), 4);
            EXPECT_DOUBLE_EQ(due.D("F_LAST_DATE"), Day(2026, 3, 1, 9));
        } else {
            EXPECT_EQ(due.I("K_DEV_ID"), fresh);
            EXPECT_EQ(due.S("F_USER_STATUS"), "I");
            EXPECT_EQ(due.I("F_STATUS"), 3);
            EXPECT_EQ(due.I("K_TASK_ID"), task);  // the type's task of the chosen kind
            // The new due date is the test day plus the device's 12 months, with the time of day
            // dropped: 2026-03-02 09:00 gives 2027-03-02.
            EXPECT_DOUBLE_EQ(due.D("F_DATE"), Day(2027, 3, 2));
        }
    }
    // Each report links to its own device's due: D-OLD's to the updated one, and D-NEW's to the
    // one marked "I".
    for (const auto& r : Records(25))
        EXPECT_EQ(r.I("K_DUE_DATE_ID"), r.I("DEV_ID") == old ? oldDue : Find(123, "F_USER_STATUS", "I").Id());
}

TEST_F(ImporterSteps, TestIntervalsAndReportProtectionComeFromTvIni) {
    // Slot 0 ignores the file: TestInterval0=99 and TestIntervalUnit0=9 give way to the device's
    // 12 and unit 2. "abc" reads as 0, " 48 " reads as 48, and keys left out give 0.
    WriteTvIni(
        "[OPTIONS]\nTestInterval0=99\nTestInterval1=6\nTestInterval3=abc\nTestInterval7= 48 \n"
        "TestIntervalUnit0=9\nTestIntervalUnit1=2\nTestIntervalUnit2=3\nDefaultReportProtection= true \n");
    Import({Customer(1, u"Alpha")}, {Device(10, u"D-1")}, {Result(1, 10, Day(2026, 3, 1, 9))});
    const HostRecord type = Find(9, "TYPE_NAME", "BM-1");
    const int64_t intervals[8] = {12, 6, 0, 0, 0, 0, 0, 48};  // slot 0: the device's own
    const int64_t units[8] = {2, 2, 3, 0, 0, 0, 0, 0};         // slot 0: months
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(type.I(("F_INTERVAL_" + std::to_string(k)).c_str()), intervals[k]) << k;
        EXPECT_EQ(type.I(("F_INTERVAL_UNIT_" + std::to_string(k)).c_str()), units[k]) << k;
    }
    // " true " with blanks around it still turns protection on.
    EXPECT_EQ(Records(25).at(0).I("F_PROTECTED"), 1);

    WriteTvIni("[OPTIONS]\nDefaultReportProtection=yes\n");
    Import({Customer(1, u"Alpha")}, {Device(10, u"D-1")}, {Result(2, 10, Day(2026, 3, 2, 9))});
    // "yes" is not taken as true, so the second report stays unprotected.
    EXPECT_EQ(Records(25).at(1).I("F_PROTECTED"), 0);
}

TEST_F(ImporterSteps, ACacheRefreshFailureAfterTheCommitIsAWarning) {
    CDataImporter importer(nullptr);
    importer.SetRecords({Customer(1, u"Alpha")}, {}, {});
    importer.OpenHostDatabase();
    importer.StartTransaction();
    importer.ImportAll();
    importer.Commit();
    importer.CloseHostDatabase();  // the refresh has no database now
    // The failing refresh is turned into a red log line without setting the error flag.
    EXPECT_NO_THROW(importer.RefreshHostCaches());
    TDLG_Import& dialog = *importer.GetImportDialog();
    EXPECT_FALSE(dialog.state().mError);
    EXPECT_TRUE(dialog.state().mRedLine);
    EXPECT_EQ(Records(1).size(), 1u);  // committed stays committed
}

TEST_F(ImporterSteps, AResultWithoutAHostDeviceGetsNoReport) {
    // Result 2 names a device that the run does not have.
    const auto log = Import({Customer(1, u"Alpha")}, {Device(10, u"D-1")},
                            {Result(1, 10, Day(2026, 3, 1, 9)), Result(2, 99, Day(2026, 3, 2, 9))});
    const auto reports = Records(25);
    // Only result 1 gets a report; result 2 leaves one red log line instead.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].I("DEV_ID"), Find(10, "DEV_NO", "D-1").I("DEV_ID"));
    for (const auto& r : reports) EXPECT_GT(r.I("DEV_ID"), 0);
    EXPECT_EQ(RedLines(log).size(), 1u);
}
