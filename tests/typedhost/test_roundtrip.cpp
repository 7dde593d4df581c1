// The typed records against the stand-in host's record store: every kind of
// accessor writes a value that a later load of the record reads back, on the
// classes the import and the export use.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "AW_RoCursor.h"
#include "AW_RoKey.h"
#include "ClassTable.h"
#include "Host.h"
#include "HostRecords.h"
#include "HostSchema.h"
#include "SmallSchema.h"
#include "KW_FunctionExportMap.h"
#include "KW_HostBinding.h"
#include "TVRX_AwCDatabase.h"
#include "TVRX_Classes.h"
#include "UTL_Assert.h"
#include "msgbox/msgbox.h"

using namespace TVRX;

namespace {

// The stand-in host in this process, with this test's own add-in exports.
struct InProcessHost {
    // Each host gets an in-memory database and a home under the temporary folder. It logs record
    // calls so tests can count field lookups in CallLog; a null schema is passed on as given.
    static host::HostOptions Options(std::shared_ptr<const host::Schema> schema) {
        host::HostOptions o;
        o.schema = std::move(schema);
        o.home = std::filesystem::temp_directory_path() / "typedhost-home";
        o.database = ":memory:";
        o.logRecordCalls = true;
        return o;
    }
    host::Host host;
    // Gives the host the export lookup of this test binary, so calls from the host into the add-in
    // reach the exports linked here.
    KW_CAddInFunctions functions{&KW_LookupExport};
    // The functions table goes into the record before the record becomes current, so typed objects
    // built afterwards talk to this host and the host can call back.
    explicit InProcessHost(std::shared_ptr<const host::Schema> schema = nullptr) : host(Options(std::move(schema))) {
        host.Record().AddInFunctions = &functions;
        KW::SetCurrentHostRecord(&host.Record());
    }
    // Clears the current record so no later object reaches this host after it is destroyed.
    ~InProcessHost() { KW::SetCurrentHostRecord(nullptr); }
};

// CreateRecord answers the base type. The dynamic_cast gives null when the class number yields
// another typed class, and the expectation reports that number.
template <class T>
T* Create(AwCDatabase& db, int32_t cls) {
    T* record = dynamic_cast<T*>(db.CreateRecord(cls));
    EXPECT_NE(record, nullptr) << cls;
    return record;
}

// Loads by field 0 with the given value; the tests read a record's id as GetInt64(0). The result
// is null when LoadRecord gives nothing or an object of another type.
template <class T>
T* Load(AwCDatabase& db, int32_t cls, int64_t id) {
    AW::CRoKey key(id);
    AW::CRoFieldNos fields(0);
    return dynamic_cast<T*>(db.LoadRecord(cls, key, fields));
}

}  // namespace

// Ten records of ten classes in one transaction. Each case writes one kind of field through a
// typed setter; all records are then saved and committed, and each check reads a record that
// LoadRecord returned.
TEST(TypedRoundTrip, PlainAccessorsOfEveryKind) {
    InProcessHost h;
    AwCDatabase db;
    db.StartTransaction();
    auto* customer = Create<AwCCustomer>(db, ecAwCCustomer);
    auto* type = Create<AwCDevType>(db, ecAwCDevType);
    auto* device = Create<AwCDevice>(db, ecAwCDevice);
    auto* report = Create<AwCTestReport>(db, ecAwCTestReport);
    auto* item = Create<AwCTestReportItem>(db, ecAwCTestReportItem);
    auto* result = Create<AwCTestRslt>(db, ecAwCTestRslt);
    auto* dept = Create<AwCDepartment>(db, ecAwCDepartment);
    auto* location = Create<AwCLocation>(db, ecAwCLocation);
    auto* maker = Create<AwCManufacturer>(db, ecAwCManufacturer);
    auto* kind = Create<AwCDevKind>(db, ecAwCDevKind);
    // A single missing record would make the cases dereference null, so the test stops here.
    ASSERT_TRUE(customer && type && device && report && item && result && dept && location && maker && kind);

    // Each case writes through the typed setter and reads back through the
    // typed getter after the record has been saved and loaded again.
    struct Case {
        const char* what;
        AW::ARoObject* record;
        int32_t cls;
        std::function<void(AW::ARoObject*)> set;
        std::function<void(AW::ARoObject*)> check;
    };
    const std::u16string umlauts = u"Müller & Söhne ÄÖÜß";
    // Each case's cls must be the class number its record was created with, because the reload
    // below loads by that number.
    const Case cases[] = {
        {"WString", customer, 1, [&](auto* r) { static_cast<AwCCustomer*>(r)->SetCITY(umlauts); },
         [&](auto* r) { EXPECT_EQ(static_cast<AwCCustomer*>(r)->GetCITY(), umlauts); }},
        {"AMemo", customer, 1, [](auto* r) { static_cast<AwCCustomer*>(r)->SetMEMO("Zeile 1\r\nZeile 2 \xC3\xA4"); },
         [](auto* r) { EXPECT_EQ(static_cast<AwCCustomer*>(r)->GetMEMO(), "Zeile 1\r\nZeile 2 \xC3\xA4"); }},
        {"Int64", device, 10, [](auto* r) { static_cast<AwCDevice*>(r)->SetSTATUS(int64_t(1) << 40); },
         [](auto* r) { EXPECT_EQ(static_cast<AwCDevice*>(r)->GetSTATUS(), int64_t(1) << 40); }},
        {"Integer", type, 9, [](auto* r) { static_cast<AwCDevType*>(r)->SetTEST_INTERVAL(-24); },
         [](auto* r) { EXPECT_EQ(static_cast<AwCDevType*>(r)->GetTEST_INTERVAL(), -24); }},
        {"Float", type, 9, [](auto* r) { static_cast<AwCDevType*>(r)->SetLINE_LENGTH(2.75); },
         [](auto* r) { EXPECT_DOUBLE_EQ(static_cast<AwCDevType*>(r)->GetLINE_LENGTH(), 2.75); }},
        {"Boolean", type, 9, [](auto* r) { static_cast<AwCDevType*>(r)->SetF_IS_MEDICAL_DEVICE(true); },
         [](auto* r) { EXPECT_TRUE(static_cast<AwCDevType*>(r)->GetF_IS_MEDICAL_DEVICE()); }},
        {"DateTime", device, 10, [](auto* r) { static_cast<AwCDevice*>(r)->SetNEXT_SAFETY_TEST(46000.0); },
         [](auto* r) { EXPECT_DOUBLE_EQ(static_cast<AwCDevice*>(r)->GetNEXT_SAFETY_TEST(), 46000.0); }},
        {"DateTime zero is NULL", device, 10, [](auto* r) { static_cast<AwCDevice*>(r)->SetF_NEXT_STANDARD_TEST(0.0); },
         [](auto* r) {
             // Setting 0.0 stores NULL: the getter then answers 0.0 and IsNull reports field 12.
             auto* d = static_cast<AwCDevice*>(r);
             EXPECT_EQ(d->GetF_NEXT_STANDARD_TEST(), 0.0);
             EXPECT_TRUE(d->IsNull(12));
         }},
        {"TimeStamp", report, 25, [](auto* r) { static_cast<AwCTestReport*>(r)->SetEDBL_TIMESTAMP_1(46000.5); },
         [](auto* r) { EXPECT_DOUBLE_EQ(static_cast<AwCTestReport*>(r)->GetEDBL_TIMESTAMP_1(), 46000.5); }},
        {"Date of a report", report, 25, [](auto* r) { static_cast<AwCTestReport*>(r)->SetTEST_DATE(45999.0); },
         [](auto* r) { EXPECT_DOUBLE_EQ(static_cast<AwCTestReport*>(r)->GetTEST_DATE(), 45999.0); }},
        {"Indexed 0", type, 9, [](auto* r) { static_cast<AwCDevType*>(r)->SetF_INTERVAL(0, 12); },
         [](auto* r) {
             // Index 0 reaches the field the class table names "F_INTERVAL_0", so typed and
             // untyped reads agree.
             EXPECT_EQ(static_cast<AwCDevType*>(r)->GetF_INTERVAL(0), 12);
             EXPECT_EQ(r->GetInteger(classtable::Find(9)->FieldNo("F_INTERVAL_0")), 12);
         }},
        {"Indexed 7", type, 9, [](auto* r) { static_cast<AwCDevType*>(r)->SetF_INTERVAL_UNIT(7, 3); },
         [](auto* r) {
             // Index 7 is the last of the group and reaches "F_INTERVAL_UNIT_7".
             EXPECT_EQ(static_cast<AwCDevType*>(r)->GetF_INTERVAL_UNIT(7), 3);
             EXPECT_EQ(r->GetInteger(classtable::Find(9)->FieldNo("F_INTERVAL_UNIT_7")), 3);
         }},
        {"Indexed from 1", report, 25, [](auto* r) { static_cast<AwCTestReport*>(r)->SetF_TE_MANUFACTURER(7, u"Hersteller 8"); },
         [](auto* r) {
             // This group's field names count from 1, so index 7 given to the setter lands in
             // "F_TE_MANUFACTURER_8".
             EXPECT_EQ(r->GetWString(classtable::Find(25)->FieldNo("F_TE_MANUFACTURER_8")), u"Hersteller 8");
         }},
        {"16-bit value", result, 29, [](auto* r) { static_cast<AwCTestRslt*>(r)->SetVALUE_TYPE(int16_t(-1)); },
         [](auto* r) { EXPECT_EQ(r->GetInteger(classtable::Find(29)->FieldNo("VALUE_TYPE")), -1); }},
        {"Department", dept, 4, [](auto* r) { static_cast<AwCDepartment*>(r)->SetF_NAME(u"Werkstatt"); },
         [](auto* r) { EXPECT_EQ(static_cast<AwCDepartment*>(r)->GetF_NAME(), u"Werkstatt"); }},
        {"Location", location, 5, [](auto* r) { static_cast<AwCLocation*>(r)->SetLOCATION_NAME(u"Halle 2"); },
         [](auto* r) { EXPECT_EQ(static_cast<AwCLocation*>(r)->GetLOCATION_NAME(), u"Halle 2"); }},
        {"Manufacturer", maker, 6, [](auto* r) { static_cast<AwCManufacturer*>(r)->SetF_ACRONYM(u"ACME"); },
         [](auto* r) { EXPECT_EQ(static_cast<AwCManufacturer*>(r)->GetF_ACRONYM(), u"ACME"); }},
        {"Device kind", kind, 8, [](auto* r) { static_cast<AwCDevKind*>(r)->SetDSCR(u"Bohrmaschine"); },
         [](auto* r) { EXPECT_EQ(static_cast<AwCDevKind*>(r)->GetDSCR(), u"Bohrmaschine"); }},
        {"Report item", item, 27, [](auto* r) { static_cast<AwCTestReportItem*>(r)->SetFUNC_NAME(u"RPE"); },
         [](auto* r) { EXPECT_EQ(r->GetWString(classtable::Find(27)->FieldNo("FUNC_NAME")), u"RPE"); }},
    };
    // All writes come first, then one Save per record and one Commit, so each check below reads
    // values that went through the host's store.
    for (const Case& k : cases) k.set(k.record);
    for (AW::ARoObject* r : {(AW::ARoObject*)customer, (AW::ARoObject*)type, (AW::ARoObject*)device,
                             (AW::ARoObject*)report, (AW::ARoObject*)item, (AW::ARoObject*)result,
                             (AW::ARoObject*)dept, (AW::ARoObject*)location, (AW::ARoObject*)maker,
                             (AW::ARoObject*)kind})
        EXPECT_TRUE(r->Save(true));
    db.Commit();

    for (const Case& k : cases) {
        // Field 0 holds the id the store assigned on Save; 0 here would mean the record got none.
        const int64_t id = k.record->GetInt64(0);
        ASSERT_NE(id, 0) << k.what;
        AW::ARoObject* again = Load<AW::ARoObject>(db, k.cls, id);
        ASSERT_NE(again, nullptr) << k.what;
        SCOPED_TRACE(k.what);
        // The trace names the case for any failure inside its check.
        k.check(again);
    }
}

namespace {
// Field number of a class, by name, from the class table.
int32_t F(int32_t cls, const char* name) { return classtable::Find(cls)->FieldNo(name); }
}  // namespace

// A device refers to its customer, type and department and to three reports; after a reload each
// reference is read back as a typed object, and the containers list reports, items and results.
TEST(TypedRoundTrip, ReferencesAndContainersOfDevicesAndReports) {
    InProcessHost h;
    AwCDatabase db;
    db.StartTransaction();
    auto* customer = Create<AwCCustomer>(db, ecAwCCustomer);
    auto* dept = Create<AwCDepartment>(db, ecAwCDepartment);
    auto* type = Create<AwCDevType>(db, ecAwCDevType);
    auto* device = Create<AwCDevice>(db, ecAwCDevice);
    ASSERT_TRUE(customer && dept && type && device);
    customer->SetF_ACRONYM(u"KD1");
    dept->SetF_NAME(u"Labor");
    type->SetTYPE_NAME(u"Typ A");
    device->SetDEV_NO(u"INV-1");
    // CUST_ID and TYPE_ID are set from the other records' ids, while SetObject10 takes the
    // department object itself; the reload reads all three back as objects.
    device->SetCUST_ID(customer->GetCUST_ID());
    device->SetTYPE_ID(type->GetTYPE_ID());
    device->SetObject10(dept);
    AwCTestReport* reports[3] = {};
    for (int i = 0; i < 3; ++i) {
        reports[i] = Create<AwCTestReport>(db, ecAwCTestReport);
        ASSERT_NE(reports[i], nullptr);
        reports[i]->SetDEV_ID(device->GetDEV_ID());
        // The dates are 46000, 45999 and 45998, so reports[0] is the newest.
        reports[i]->SetTEST_DATE(46000.0 - i);
        ASSERT_TRUE(reports[i]->Save(true));
    }
    // Objects 6, 7 and 8 take the newest, the previous and the first report. The checks read 7 and
    // 8 back through the fields K_PREV_REPORT_ID and K_FIRST_REPORT_ID.
    device->SetObject6(reports[0]);
    device->SetObject7(reports[1]);
    device->SetObject8(reports[2]);
    for (AW::ARoObject* r : std::initializer_list<AW::ARoObject*>{customer, dept, type, device})
        ASSERT_TRUE(r->Save(true));
    db.Commit();

    auto* again = Load<AwCDevice>(db, ecAwCDevice, device->GetDEV_ID());
    ASSERT_NE(again, nullptr);
    AwCCustomer* c = again->GetObject0();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetF_ACRONYM(), u"KD1");
    AwCDevType* t = again->GetObject1();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetTYPE_NAME(), u"Typ A");
    AwCDepartment* d = again->GetObject10();
    ASSERT_NE(d, nullptr);
    // Ids are compared, since the loaded department is a different object from dept.
    EXPECT_EQ(d->GetK_ID(), dept->GetK_ID());
    AwCTestReport* newest = again->GetObject6();
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->GetREPORT_ID(), reports[0]->GetREPORT_ID());
    EXPECT_EQ(again->GetInt64(F(10, "K_PREV_REPORT_ID")), reports[1]->GetREPORT_ID());
    EXPECT_EQ(again->GetInt64(F(10, "K_FIRST_REPORT_ID")), reports[2]->GetREPORT_ID());

    // The device's reports, typed, through its container 16.
    AwCTestReportSet* set = again->GetContainer16();
    ASSERT_NE(set, nullptr);
    // All three reports carry this device's DEV_ID, so the container holds exactly three.
    ASSERT_EQ(set->GetCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        AwCTestReport* r = set->GetItem(i);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->GetDEV_ID(), device->GetDEV_ID());
    }

    // A report item with a result, added through the containers.
    db.StartTransaction();
    auto* item = Create<AwCTestReportItem>(db, ecAwCTestReportItem);
    ASSERT_NE(item, nullptr);
    item->SetFUNC_NAME(u"RISO");
    AwCTestReportItemList* items = newest->GetContainer12();
    ASSERT_NE(items, nullptr);
    // AddItem on the report's item list, followed by the report's Save, stores the item under this
    // report.
    items->AddItem(item);
    ASSERT_TRUE(newest->Save(true));
    auto* result = Create<AwCTestRslt>(db, ecAwCTestRslt);
    ASSERT_NE(result, nullptr);
    result->SetRSLT_VALUE(1.5);
    result->SetUNIT(u"MΩ");
    AwCTestRsltList* results = item->GetContainer3();
    ASSERT_NE(results, nullptr);
    // The result is stored under the item in the same way: AddItem on the item's result list, then
    // the item's Save.
    results->AddItem(result);
    ASSERT_TRUE(item->Save(true));
    db.Commit();
    // Reloading the report reads its item list, and the item's result list, back from the store.
    auto* reloaded = Load<AwCTestReport>(db, ecAwCTestReport, newest->GetREPORT_ID());
    ASSERT_NE(reloaded, nullptr);
    AwCTestReportItemList* list = reloaded->GetContainer12();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 1);
    auto* firstItem = dynamic_cast<AwCTestReportItem*>(list->GetItem(0));
    ASSERT_NE(firstItem, nullptr);
    EXPECT_EQ(firstItem->GetK_ID(), item->GetK_ID());
    AwCTestRsltList* rs = firstItem->GetContainer3();
    ASSERT_NE(rs, nullptr);
    ASSERT_EQ(rs->GetCount(), 1);
    auto* r0 = dynamic_cast<AwCTestRslt*>(rs->GetItem(0));
    ASSERT_NE(r0, nullptr);
    EXPECT_DOUBLE_EQ(r0->GetFloat(F(29, "RSLT_VALUE")), 1.5);
    EXPECT_EQ(r0->GetWString(F(29, "UNIT")), u"MΩ");
}

// Due dates and task lists: values written as the import writes them are read back through
// containers and references into typed classes with abstract bases.
TEST(TypedRoundTrip, DueDatesAndTaskListsThroughTheirAbstractBases) {
    InProcessHost h;
    AwCDatabase db;
    db.StartTransaction();
    auto* kind = Create<AwCDeviceTaskKind>(db, ecAwCDeviceTaskKind);
    auto* task = Create<AwCDeviceTask>(db, ecAwCDeviceTask);
    auto* type = Create<AwCDevType>(db, ecAwCDevType);
    auto* entry = Create<AwCDeviceTaskListItem>(db, ecAwCDeviceTaskListItem);
    auto* device = Create<AwCDevice>(db, ecAwCDevice);
    ASSERT_TRUE(kind && task && type && entry && device);
    // Written with the untyped setter and a field number from the class table; the typed getter
    // GetF_DSGN reads it back at the end.
    kind->SetWString(F(268, "F_DSGN"), u"Prüfung nach Norm");
    ASSERT_TRUE(kind->Save(true));
    task->SetInt64(F(120, "K_TASK_KIND_ID"), kind->GetK_ID());
    for (int i = 0; i < 8; ++i) {
        // The eight interval fields are reached as F_INTERVAL_0 plus the index, which relies on
        // their numbers being consecutive. Values run from 10 to 17 and units are i % 3, so index
        // 7 gets unit 1.
        task->SetInteger(F(120, "F_INTERVAL_0") + i, 10 + i);
        task->SetInteger(F(120, "F_INTERVAL_UNIT_0") + i, i % 3);
    }
    ASSERT_TRUE(task->Save(true));
    ASSERT_TRUE(type->Save(true));
    entry->SetInt64(F(121, "K_DEV_TYPE_ID"), type->GetTYPE_ID());
    entry->SetInt64(F(121, "K_TASK_ID"), task->GetK_ID());
    ASSERT_TRUE(entry->Save(true));
    // The device is saved first so it has an id before the due date refers to it.
    ASSERT_TRUE(device->Save(true));

    // A due date as the import writes it: reference 0 is its device.
    auto* due = Create<AwCDeviceDueDate>(db, ecAwCDeviceDueDate);
    ASSERT_NE(due, nullptr);
    due->SetObject0(device);
    due->SetF_USER_STATUS(u"I");
    due->SetF_LAST_DATE(45900.0);
    due->SetF_DATE(0.0);  // no next date: the field stays NULL
    due->SetK_TASK_ID(task->GetK_ID());
    due->SetK_TASK_KIND_ID(kind->GetK_ID());
    ASSERT_TRUE(due->Save(true));
    AwCDeviceDueDates* dues = device->GetContainer15();
    ASSERT_NE(dues, nullptr);
    // AddItem on the device's container 15, followed by the device's Save, stores the due date
    // under the device.
    dues->AddItem(due);
    ASSERT_TRUE(device->Save(true));
    db.Commit();

    auto* dev = Load<AwCDevice>(db, ecAwCDevice, device->GetDEV_ID());
    ASSERT_NE(dev, nullptr);
    AwCDeviceDueDates* list = dev->GetContainer15();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 1);
    AwCDeviceDueDate* d = list->GetItem(0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetK_ID(), due->GetK_ID());
    EXPECT_EQ(d->GetK_TASK_KIND_ID(), kind->GetK_ID());
    // F_DATE was set to 0.0 and reads back as NULL.
    EXPECT_TRUE(d->IsNull(F(123, "F_DATE")));
    EXPECT_DOUBLE_EQ(d->GetDateTime(F(123, "F_LAST_DATE")), 45900.0);
    // Reference 0 was set as the device object and is stored as K_DEV_ID.
    EXPECT_EQ(d->GetInt64(F(123, "K_DEV_ID")), device->GetDEV_ID());

    // The type's task list leads to the task and its kind.
    auto* t = Load<AwCDevType>(db, ecAwCDevType, type->GetTYPE_ID());
    ASSERT_NE(t, nullptr);
    // The type's container 20 lists the entry whose K_DEV_TYPE_ID names this type.
    AwCDeviceTaskList* tasks = t->GetContainer20();
    ASSERT_NE(tasks, nullptr);
    ASSERT_EQ(tasks->GetCount(), 1);
    AwCDeviceTaskListItem* it = tasks->GetItem(0);
    ASSERT_NE(it, nullptr);
    // The entry's Object1 follows K_TASK_ID to the task, and the task's Object2 follows
    // K_TASK_KIND_ID to its kind.
    AwCDeviceTask* tk = it->GetObject1();
    ASSERT_NE(tk, nullptr);
    EXPECT_EQ(tk->GetK_ID(), task->GetK_ID());
    EXPECT_EQ(tk->GetF_INTERVAL(0), 10);
    EXPECT_EQ(tk->GetF_INTERVAL(7), 17);
    // 7 % 3 gives 1.
    EXPECT_EQ(tk->GetF_INTERVAL_UNIT(7), 7 % 3);
    AwCDeviceTaskKind* k = tk->GetObject2();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->GetK_ID(), kind->GetK_ID());
    EXPECT_EQ(k->GetF_DSGN(), u"Prüfung nach Norm");
}

// A safety function is loaded by its string key and read through typed getters, and test kinds are
// read back with a cursor in the order they were saved.
TEST(TypedRoundTrip, TestFunctionsAndTestKindsAreReadBack) {
    InProcessHost h;
    AwCDatabase db;
    db.StartTransaction();
    auto* func = Create<AwCFuncElecSafety>(db, ecAwCFuncElecSafety);
    ASSERT_NE(func, nullptr);
    func->SetWString(F(68, "FUNC_KEY"), u"RPE_1");
    func->SetWString(F(68, "FUNC_NAME"), u"Schutzleiterwiderstand");
    func->SetWString(F(68, "DSCR"), u"RPE");
    func->SetWString(F(68, "UNIT"), u"Ω");
    func->SetInt64(F(68, "MEASURE"), 4);
    func->SetInteger(F(68, "F_M_NO"), 17);
    func->SetBoolean(F(68, "LINE_ON"), true);
    func->SetBoolean(F(68, "DO_SETUP"), false);
    ASSERT_TRUE(func->Save(true));
    for (const char16_t* text : {u"Wiederholungsprüfung", u"Erstprüfung"}) {
        AW::ARoObject* kind = db.CreateRecord(ecAwCLuTestKind);
        ASSERT_NE(kind, nullptr);
        kind->SetWString(F(98, "TEXT"), text);
        ASSERT_TRUE(kind->Save(true));
    }
    db.Commit();

    // The safety tester loads a function by its key and reads it.
    AW::CRoKey key(std::u16string(u"RPE_1"));
    AW::CRoFieldNos fields(F(68, "FUNC_KEY"));
    auto* f = dynamic_cast<AwCFuncElecSafety*>(db.LoadRecord(ecAwCFuncElecSafety, key, fields));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetFUNC_ID(), func->GetFUNC_ID());
    // The id comes from the store on Save; it must be nonzero and the same as the id of the
    // written record.
    EXPECT_NE(f->GetFUNC_ID(), 0);
    EXPECT_EQ(f->GetFUNC_NAME(), u"Schutzleiterwiderstand");
    EXPECT_EQ(f->GetDSCR(), u"RPE");
    EXPECT_EQ(f->GetUNIT(), u"Ω");
    EXPECT_EQ(f->GetMEASURE(), 4);
    EXPECT_EQ(f->GetF_M_NO(), 17);
    EXPECT_TRUE(f->GetLINE_ON());
    EXPECT_FALSE(f->GetDO_SETUP());

    // The import walks the test kinds with a cursor.
    AW::CRoCursor cursor(db, ecAwCLuTestKind);
    // The cursor must open before the loop; Next moves on until isEof, and getCurRecord gives the
    // current row as a typed object.
    ASSERT_TRUE(cursor.Open1(0, false));
    std::vector<std::u16string> texts;
    for (; !cursor.isEof(); cursor.Next()) {
        auto* kind = dynamic_cast<AwCLuTestKind*>(cursor.getCurRecord());
        ASSERT_NE(kind, nullptr);
        // None of the writes above sets LU_NO, so a nonzero value comes from the store.
        EXPECT_NE(kind->GetLU_NO(), 0);
        texts.push_back(kind->GetTEXT());
    }
    cursor.Close();
    // The cursor must give the kinds in the order they were saved.
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"Wiederholungsprüfung", u"Erstprüfung"}));
}

// Accessors keep the field number they found: a concrete class's accessor
// asks once; an abstract base's accessor asks once per class of object.
TEST(TypedRoundTrip, FieldNumbersAreLookedUpOncePerAccessorAndClass) {
    InProcessHost h;
    AwCDatabase db;
    auto lookups = [&](const char* field) {
        // Each logged lookup is one line of the function name and the field name, so counting
        // equal lines counts the lookups of one field.
        const std::string line = std::string("_CRoObjectDef.GetFieldNo ") + field;
        return size_t(std::count(h.host.CallLog().begin(), h.host.CallLog().end(), line));
    };
    db.StartTransaction();
    auto* a = Create<AwCLocation>(db, ecAwCLocation);
    auto* b = Create<AwCLocation>(db, ecAwCLocation);
    ASSERT_TRUE(a && b);
    // A baseline, since creating the records may already have logged lookups.
    const size_t before = lookups("CUST_ID");
    // Two objects of one class share one accessor, so only the first SetCUST_ID asks the host.
    a->SetCUST_ID(7);
    b->SetCUST_ID(8);
    EXPECT_EQ(lookups("CUST_ID") - before, 1u);  // the setter's own lookup
    // The getter keeps its own number, so reading both objects adds exactly one lookup.
    EXPECT_EQ(a->GetCUST_ID(), 7);
    EXPECT_EQ(b->GetCUST_ID(), 8);
    EXPECT_EQ(lookups("CUST_ID") - before, 2u);  // and the getter's

    // AwADueDate::SetF_STATUS on a device due date, then on an installation's
    // and a machine's: one lookup for each class, none for the second object
    // of a class.
    const size_t s0 = lookups("F_STATUS");
    // Four objects of three classes, with the device due date twice, so three lookups are
    // expected.
    for (int32_t cls : {ecAwCDeviceDueDate, ecAwCDeviceDueDate, ecAwCEI_DueDate, ecAwCMachineDueDate}) {
        auto* due = dynamic_cast<AwADueDate*>(db.CreateRecord(cls));
        ASSERT_NE(due, nullptr) << cls;
        due->SetF_STATUS(3);
        // Reading by the class table's number for this object's own class shows that the base
        // accessor wrote the right field.
        EXPECT_EQ(due->GetInteger(classtable::Find(cls)->FieldNo("F_STATUS")), 3);
    }
    EXPECT_EQ(lookups("F_STATUS") - s0, 3u);
    // Rollback discards the records, so nothing from this test is committed.
    db.Rollback();
}

// Group accessors accept indexes 0 to 7. A wrong index shows a message, and answered with No, the
// write or read is skipped.
TEST(TypedRoundTrip, GroupIndexOutsideZeroToSevenIsRefused) {
    InProcessHost h;
    AwCDatabase db;
    std::vector<std::u16string> boxes;
    plat::SetMessageBoxHandler([&](const plat::MessageBoxRequest& b) -> std::optional<int> {
        boxes.push_back(b.text);
        return plat::IDNO;  // go on without the write
    });
    db.StartTransaction();
    auto* type = Create<AwCDevType>(db, ecAwCDevType);
    ASSERT_NE(type, nullptr);
    const int32_t after = F(9, "F_INTERVAL_UNIT_0");  // the field behind F_INTERVAL_7
    // A neighbour value of 5: a write to index 8 that went through would land here and change it.
    type->SetInteger(after, 5);
    type->SetF_INTERVAL(8, 99);
    type->SetF_INTERVAL(-1, 99);
    // The refused read answers 0.
    EXPECT_EQ(type->GetF_INTERVAL(8), 0);
    EXPECT_EQ(type->GetInteger(after), 5);  // untouched
    // Three messages: two refused writes and the refused read.
    EXPECT_EQ(boxes.size(), 3u);
    if (!boxes.empty()) {
        EXPECT_NE(boxes[0].find(u"AwCDevType::SetF_INTERVAL: index 8 outside 0..7"), std::u16string::npos);
    }

    // Answered with Yes, the report throws.
    plat::SetMessageBoxHandler([](const plat::MessageBoxRequest&) -> std::optional<int> { return plat::IDYES; });
    // Answering Yes makes the setter throw UTL::XAssert.
    EXPECT_THROW(type->SetF_INTERVAL_UNIT(8, 1), UTL::XAssert);
    // An empty handler is put back so later tests get no canned answer.
    plat::SetMessageBoxHandler({});
    db.Rollback();
}

// A host whose device types have no F_LEAD_CROSS_SECTION: the accessor raises the
// host's "field was not found" and asks again on its next call.
TEST(TypedRoundTrip, AFieldTheHostDoesNotKnowRaisesAndStaysUnresolved) {
    // Built on SmallSchema; the other tests pass a null schema.
    InProcessHost h(testsupport::SmallSchema());
    AwCDatabase db;
    db.StartTransaction();
    auto* type = Create<AwCDevType>(db, ecAwCDevType);
    ASSERT_NE(type, nullptr);
    const std::string line = "_CRoObjectDef.GetFieldNo F_LEAD_CROSS_SECTION";
    // Counts the log lines for this one field's lookup.
    auto lookups = [&] { return std::count(h.host.CallLog().begin(), h.host.CallLog().end(), line); };
    for (int attempt = 1; attempt <= 2; ++attempt) {
        try {
            type->GetF_LEAD_CROSS_SECTION();
            ADD_FAILURE() << "no exception";
        } catch (const vcl::Exception& e) {
            EXPECT_NE(std::string(e.what()).find("the field was not found"), std::string::npos) << e.what();
        }
        // The count equals the attempt number: a failed lookup is not kept, so each call asks the
        // host again.
        EXPECT_EQ(lookups(), attempt);
    }
    // Fields the host knows work as before.
    type->SetMANUFACTURER_ID(12);
    EXPECT_EQ(type->GetMANUFACTURER_ID(), 12);
    db.Rollback();
}
