// Creating, saving, loading and updating host records through the record
// objects, transactions and the host's failures.
#include <cmath>
#include <cstring>

#include "AW_RoCursor.h"
#include "RecordsFixture.h"
#include "vcl/exception.h"

namespace {

TEST_F(RecordsTest, ACreatedRecordHasItsKeyAtOnceAndIsFoundByKeyOnlyAfterSaving) {
    AW::CRoDatabase db;
    AW::ARoObject* c = db.CreateRecord(kCustomer);
    ASSERT_NE(c, nullptr);
    int64_t id = c->GetInt64(CUST_ID);
    EXPECT_GT(id, 0);
    c->SetWString(CUST_NO, u"K-100");
    c->SetWString(F_ACRONYM, u"Müller & Söhne");
    c->SetAMemo(MEMO, "line 1\r\nline 2");
    EXPECT_EQ(db.LoadRecord(kCustomer, AW::CRoKey(id), AW::CRoFieldNos(CUST_ID)), nullptr);
    ASSERT_TRUE(c->Save(true));

    struct Case {
        const char* name;
        AW::CRoKey key;
        AW::CRoFieldNos fields;
    } cases[] = {
        {"primary key", AW::CRoKey(id), AW::CRoFieldNos(CUST_ID)},
        {"customer number", AW::CRoKey(u"K-100"), AW::CRoFieldNos(CUST_NO)},
        {"two fields", AW::CRoKey(u"K-100").Add(u"Müller & Söhne"), AW::CRoFieldNos(CUST_NO).Add(F_ACRONYM)},
        {"number given as text", AW::CRoKey(std::u16string(u"") + plat::ToUtf16(std::to_string(id))),
         AW::CRoFieldNos(CUST_ID)},
    };
    for (const auto& k : cases) {
        AW::ARoObject* found = db.LoadRecord(kCustomer, k.key, k.fields);
        ASSERT_NE(found, nullptr) << k.name;
        EXPECT_NE(found, c) << k.name;  // a new object for the same record
        EXPECT_EQ(found->GetInt64(CUST_ID), id) << k.name;
        EXPECT_EQ(found->GetWString(F_ACRONYM), u"Müller & Söhne") << k.name;
        EXPECT_EQ(found->GetAMemo(MEMO), "line 1\r\nline 2") << k.name;
    }
    EXPECT_EQ(db.LoadRecord(kCustomer, AW::CRoKey(u"K-999"), AW::CRoFieldNos(CUST_NO)), nullptr);
    EXPECT_EQ(db.LoadRecord(kCustomer, AW::CRoKey(u"abc"), AW::CRoFieldNos(CUST_ID)), nullptr);
    EXPECT_EQ(Rows("AwCCustomer"), 1);
}

TEST_F(RecordsTest, LoadRecordRefusesAKeyWhoseCountDiffersFromTheFieldsWithoutAskingTheHost) {
    AW::CRoDatabase db;
    Customer(db, u"1", u"A");
    size_t before = Count("_CRoDatabase.LoadRecord");
    EXPECT_EQ(db.LoadRecord(kCustomer, AW::CRoKey(u"1").Add(u"A"), AW::CRoFieldNos(CUST_NO)), nullptr);
    EXPECT_EQ(db.LoadRecord(kCustomer, AW::CRoKey(u"1"), AW::CRoFieldNos()), nullptr);
    EXPECT_EQ(Count("_CRoDatabase.LoadRecord"), before);
    EXPECT_NE(db.LoadRecord(kCustomer, AW::CRoKey(u"1"), AW::CRoFieldNos(CUST_NO)), nullptr);
    EXPECT_EQ(Count("_CRoDatabase.LoadRecord 1 1"), before + 1);
}

TEST_F(RecordsTest, SaveWritesOnlyTheFieldsThatChanged) {
    AW::CRoDatabase db;
    AW::ARoObject* c = Customer(db, u"7", u"Old");
    int64_t id = c->GetInt64(CUST_ID);
    AW::ARoObject* loaded = db.LoadRecord(kCustomer, AW::CRoKey(id), AW::CRoFieldNos(CUST_ID));
    ASSERT_NE(loaded, nullptr);
    // Someone else changes the city behind the loaded copy's back.
    ASSERT_EQ(sqlite3_exec(Store().Handle(), "UPDATE AwCCustomer SET CITY = 'Elsewhere'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    loaded->SetWString(F_ACRONYM, u"New");
    loaded->SetWString(NAME1, u"");  // NULL -> empty text is a change too
    ASSERT_TRUE(loaded->Save(true));
    AW::ARoObject* again = db.LoadRecord(kCustomer, AW::CRoKey(id), AW::CRoFieldNos(CUST_ID));
    EXPECT_EQ(again->GetWString(F_ACRONYM), u"New");
    EXPECT_EQ(again->GetWString(CITY), u"Elsewhere");  // not overwritten with the stale NULL
    EXPECT_FALSE(again->IsNull(NAME1));
    EXPECT_TRUE(again->IsNull(MEMO));
    // Setting a field to the value it holds changes nothing; a save without
    // changes writes nothing either.
    ASSERT_EQ(sqlite3_exec(Store().Handle(), "UPDATE AwCCustomer SET F_ACRONYM = 'Third'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    loaded->SetWString(F_ACRONYM, u"New");
    ASSERT_TRUE(loaded->Save(true));
    EXPECT_EQ(db.LoadRecord(kCustomer, AW::CRoKey(id), AW::CRoFieldNos(CUST_ID))->GetWString(F_ACRONYM), u"Third");
}

TEST_F(RecordsTest, DatesAndTimeStampsRoundTripExactlyAndZeroMeansNull) {
    AW::CRoDatabase db;
    const double values[] = {45000.0, 45000.123456789012, 45678.999999999993, 1.0 / 3.0, -700.25, 2958465.5,
                             std::nextafter(45000.5, 46000.0)};
    std::vector<int64_t> ids;
    for (double v : values) {
        AW::ARoObject* d = db.CreateRecord(kDevice);
        d->SetDateTimeOrNull(NEXT_SAFETY_TEST, v);
        d->SetDateTime(RA_INSERT_TIMESTAMP, v);
        ASSERT_TRUE(d->Save(true));
        ids.push_back(d->GetInt64(DEV_ID));
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        AW::ARoObject* d = db.LoadRecord(kDevice, AW::CRoKey(ids[i]), AW::CRoFieldNos(DEV_ID));
        double date = d->GetDateTime(NEXT_SAFETY_TEST), stamp = d->GetTimeStamp(RA_INSERT_TIMESTAMP);
        EXPECT_EQ(std::memcmp(&date, &values[i], sizeof(double)), 0) << values[i];
        EXPECT_EQ(std::memcmp(&stamp, &values[i], sizeof(double)), 0) << values[i];
        // The time stamp matches by equality, as the import compares them.
        EXPECT_TRUE(stamp == values[i]);
    }

    AW::ARoObject* d = db.CreateRecord(kDevice);
    d->SetDateTime(RA_INSERT_TIMESTAMP, 45000.5);
    size_t sets = Count("_ARoObject.SetDateTime"), clears = Count("_ARoObject.Clear");
    d->SetDateTime(RA_INSERT_TIMESTAMP, 0.0);
    d->SetDateTimeOrNull(NEXT_SAFETY_TEST, 0.0);
    EXPECT_EQ(Count("_ARoObject.SetDateTime"), sets);
    EXPECT_EQ(Count("_ARoObject.Clear"), clears + 2);
    EXPECT_TRUE(d->IsNull(RA_INSERT_TIMESTAMP));
    size_t reads = Count("_ARoObject.GetDateTime");
    EXPECT_EQ(d->GetTimeStamp(RA_INSERT_TIMESTAMP), 0.0);
    EXPECT_EQ(d->GetDateTime(NEXT_SAFETY_TEST), 0.0);
    EXPECT_EQ(Count("_ARoObject.GetDateTime"), reads);  // a NULL date costs no value read
    d->SetDateTime(RA_INSERT_TIMESTAMP, 45000.75);
    d->SetDateTime(NEXT_SAFETY_TEST, 45000.0);
    size_t stamps = Count("_ARoObject.GetDateTime " + std::to_string(RA_INSERT_TIMESTAMP) + " 2");
    size_t dates = Count("_ARoObject.GetDateTime " + std::to_string(NEXT_SAFETY_TEST) + " 0");
    EXPECT_EQ(d->GetTimeStamp(RA_INSERT_TIMESTAMP), 45000.75);
    EXPECT_EQ(d->GetDateTime(NEXT_SAFETY_TEST), 45000.0);
    EXPECT_EQ(Count("_ARoObject.GetDateTime " + std::to_string(RA_INSERT_TIMESTAMP) + " 2"), stamps + 1);
    EXPECT_EQ(Count("_ARoObject.GetDateTime " + std::to_string(NEXT_SAFETY_TEST) + " 0"), dates + 1);
}

// The store keeps one prepared statement per kind of statement, class and
// fields; a key with a NULL value (matched with IS NULL) and the update of
// other fields are statements of their own, whichever came first.
TEST_F(RecordsTest, EachKeyAndUpdateShapeHasItsOwnStatement) {
    host::HostStore& s = Store();
    const auto customer = [&](host::Value no, host::Value city) {
        host::RowPtr r = s.Create(kCustomer);
        s.Set(*r, CUST_NO, std::move(no));
        s.Set(*r, CITY, std::move(city));
        s.Save(*r);
        return r;
    };
    const host::RowPtr a = customer("1", host::Value{}), b = customer("1", "Hamburg"), c = customer({}, "Hamburg");
    const auto id = [](const host::RowPtr& r) { return r ? r->rowid : int64_t{0}; };
    struct Case {
        const char* name;
        std::vector<host::Value> key;
        std::vector<int32_t> fields;
        int64_t first;
        size_t count;
    } cases[] = {
        {"number and no city", {"1", host::Value{}}, {CUST_NO, CITY}, a->rowid, 1},
        {"number and city", {"1", "Hamburg"}, {CUST_NO, CITY}, b->rowid, 1},
        {"no number and city", {host::Value{}, "Hamburg"}, {CUST_NO, CITY}, c->rowid, 1},
        {"no number, no city", {host::Value{}, host::Value{}}, {CUST_NO, CITY}, 0, 0},
        {"city and number", {"Hamburg", "1"}, {CITY, CUST_NO}, b->rowid, 1},
        {"city", {"Hamburg"}, {CITY}, b->rowid, 2},
        {"no city", {host::Value{}}, {CITY}, a->rowid, 1},
    };
    for (int round = 0; round < 2; ++round) {  // the second round finds every statement made
        for (const Case& k : cases) {
            EXPECT_EQ(id(s.Load(kCustomer, k.key, k.fields)), k.first) << k.name;
            EXPECT_EQ(s.Select(kCustomer, k.key, k.fields).size(), k.count) << k.name;
        }
    }
    // Updates of different fields, each written to its own column and row.
    s.Set(*a, CITY, "Kiel");
    s.Save(*a);
    s.Set(*b, NAME1, "Beta");
    s.Save(*b);
    s.Set(*c, CITY, "Bonn");
    s.Set(*c, NAME1, "Gamma");
    s.Save(*c);
    const auto row = [&](const host::RowPtr& r) { return s.LoadRow(*r->cls, r->rowid); };
    EXPECT_EQ(s.Get(*row(a), CITY), host::Value("Kiel"));
    EXPECT_EQ(s.Get(*row(a), NAME1), host::Value{});
    EXPECT_EQ(s.Get(*row(b), CITY), host::Value("Hamburg"));
    EXPECT_EQ(s.Get(*row(b), NAME1), host::Value("Beta"));
    EXPECT_EQ(s.Get(*row(c), CITY), host::Value("Bonn"));
    EXPECT_EQ(s.Get(*row(c), NAME1), host::Value("Gamma"));
}

// A saved record may drop its fields; used again, it reads them from the
// host database and shows what was saved last, also by another record
// object of the same row in between. A record inserted in a transaction that
// is rolled back keeps its fields and can be saved again.
TEST_F(RecordsTest, ARecordWhoseFieldsWereDroppedShowsWhatWasSavedLast) {
    Store().KeepRecentRows(0);  // drop at once
    AW::CRoDatabase db;
    AW::ARoObject* a = Customer(db, u"1", u"First");
    AW::ARoObject* b = db.LoadRecord(kCustomer, AW::CRoKey(u"1"), AW::CRoFieldNos(CUST_NO));
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a, b);
    b->SetWString(F_ACRONYM, u"Second");
    b->SetWString(CITY, u"Kiel");
    ASSERT_TRUE(b->Save(true));
    EXPECT_EQ(a->GetWString(F_ACRONYM), u"Second");
    EXPECT_EQ(a->GetWString(CITY), u"Kiel");
    a->SetWString(NAME1, u"Alpha");
    ASSERT_TRUE(a->Save(true));
    EXPECT_EQ(b->GetWString(NAME1), u"Alpha");
    EXPECT_EQ(b->GetWString(F_ACRONYM), u"Second");

    db.StartTransaction();
    AW::ARoObject* c = Customer(db, u"2", u"Gone");
    c->SetWString(CITY, u"Bonn");
    ASSERT_TRUE(c->Save(true));
    a->SetWString(CITY, u"Ulm");
    ASSERT_TRUE(a->Save(true));
    db.Rollback();
    EXPECT_EQ(Rows("AwCCustomer"), 1);
    EXPECT_EQ(c->GetWString(F_ACRONYM), u"Gone");
    EXPECT_EQ(c->GetWString(CITY), u"Bonn");
    EXPECT_EQ(a->GetWString(CITY), u"Ulm");  // as before a rollback: the change stays to be saved again
    ASSERT_TRUE(c->Save(true));
    ASSERT_TRUE(a->Save(true));
    AW::ARoObject* again = db.LoadRecord(kCustomer, AW::CRoKey(u"2"), AW::CRoFieldNos(CUST_NO));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetWString(CITY), u"Bonn");
    EXPECT_EQ(db.LoadRecord(kCustomer, AW::CRoKey(u"1"), AW::CRoFieldNos(CUST_NO))->GetWString(CITY), u"Ulm");
}

TEST_F(RecordsTest, RollbackLeavesNoRowAndTheRecordCanBeSavedAgain) {
    AW::CRoDatabase db;
    db.Rollback();  // none open: nothing happens
    Customer(db, u"1", u"Kept");
    db.StartTransaction();
    AW::ARoObject* c = Customer(db, u"2", u"Gone");
    // Loads inside the transaction see what it saved.
    EXPECT_NE(db.LoadRecord(kCustomer, AW::CRoKey(u"2"), AW::CRoFieldNos(CUST_NO)), nullptr);
    AW::ARoObject* kept = db.LoadRecord(kCustomer, AW::CRoKey(u"1"), AW::CRoFieldNos(CUST_NO));
    kept->SetWString(F_ACRONYM, u"Changed");
    ASSERT_TRUE(kept->Save(true));
    EXPECT_THROW(db.StartTransaction(), vcl::Exception);  // one at a time
    db.Rollback();
    db.Rollback();  // again: nothing happens
    EXPECT_EQ(Rows("AwCCustomer"), 1);
    EXPECT_EQ(db.LoadRecord(kCustomer, AW::CRoKey(u"2"), AW::CRoFieldNos(CUST_NO)), nullptr);
    EXPECT_EQ(db.LoadRecord(kCustomer, AW::CRoKey(u"1"), AW::CRoFieldNos(CUST_NO))->GetWString(F_ACRONYM), u"Kept");
    // The rolled-back record is new again: saving it inserts it.
    ASSERT_TRUE(c->Save(true));
    EXPECT_EQ(Rows("AwCCustomer"), 2);

    db.StartTransaction();
    Customer(db, u"3", u"Committed");
    db.Commit();
    db.Rollback();
    EXPECT_EQ(Rows("AwCCustomer"), 3);
    EXPECT_THROW(db.Commit(), vcl::Exception);
    EXPECT_NE(H().LastErrorMessage().find(u"no transaction"), std::u16string::npos);

    // A record that a committed transaction inserted stays stored when a
    // later transaction that changed it rolls back: saving it updates it.
    db.StartTransaction();
    AW::ARoObject* earlier = Customer(db, u"4", u"Earlier");
    db.Commit();
    db.StartTransaction();
    earlier->SetWString(F_ACRONYM, u"Later");
    ASSERT_TRUE(earlier->Save(true));
    db.Rollback();
    ASSERT_TRUE(earlier->Save(true));
    EXPECT_EQ(Rows("AwCCustomer"), 4);
    EXPECT_EQ(db.LoadRecord(kCustomer, AW::CRoKey(u"4"), AW::CRoFieldNos(CUST_NO))->GetWString(F_ACRONYM), u"Later");
}

TEST_F(RecordsTest, ARefusedSaveAnswersFalseWithTheReasonInTheLastError) {
    AW::CRoDatabase db;
    Store().RefuseSave(2);
    AW::ARoObject* first = Customer(db, u"1", u"A");
    AW::ARoObject* c = db.CreateRecord(kCustomer);
    c->SetWString(CUST_NO, u"2");
    EXPECT_FALSE(c->Save(true));
    EXPECT_NE(H().LastErrorCode(), 0);
    EXPECT_NE(plat::ToUtf8(H().LastErrorMessage()).find("refused to save"), std::string::npos);
    EXPECT_EQ(Rows("AwCCustomer"), 1);
    EXPECT_TRUE(c->Save(true));  // only the second save was refused
    EXPECT_EQ(Rows("AwCCustomer"), 2);
    (void)first;

    Store().RefuseCreate(1);
    EXPECT_EQ(db.CreateRecord(kCustomer), nullptr);
    EXPECT_NE(plat::ToUtf8(H().LastErrorMessage()).find("refused to create"), std::string::npos);
    EXPECT_NE(db.CreateRecord(kCustomer), nullptr);
}

TEST_F(RecordsTest, HostFailuresRaiseWithTheLastErrorSet) {
    AW::CRoDatabase db;
    AW::ARoObject* c = db.CreateRecord(kCustomer);
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {"number field given text", [&] { c->SetWString(CUST_ID, u"abc"); }, "does not fit the field CUST_ID"},
        {"field out of range", [&] { c->GetWString(99); }, "has no field 99"},
        {"unknown class", [&] { db.CreateRecord(4711); }, nullptr},
        {"list class", [&] { db.LoadRecord(26, AW::CRoKey(int64_t(1)), AW::CRoFieldNos(0)); }, "is a list"},
        {"unknown field name", [&] { c->GetFieldNo(u"NO_SUCH_FIELD"); }, "the field was not found"},
    };
    for (const auto& k : cases) {
        H().ClearLastError();
        if (!k.text) {  // CreateRecord answers null instead of raising
            k.call();
            EXPECT_NE(H().LastErrorMessage().find(u"4711"), std::u16string::npos) << k.name;
            continue;
        }
        try {
            k.call();
            ADD_FAILURE() << k.name << ": no exception";
        } catch (const vcl::Exception& e) {
            EXPECT_NE(std::string(e.what()).find(k.text), std::string::npos) << k.name << ": " << e.what();
            EXPECT_NE(plat::ToUtf8(H().LastErrorMessage()).find(k.text), std::string::npos) << k.name;
        }
    }
}

TEST_F(RecordsTest, AnUnknownFieldNameIsAskedAgainEveryTime) {
    AW::CRoDatabase db;
    AW::ARoObject* c = db.CreateRecord(kCustomer);
    EXPECT_EQ(c->GetFieldNo(u"CITY"), CITY);
    for (int i = 0; i < 2; ++i) EXPECT_THROW(c->GetFieldNo(u"CTIY"), vcl::Exception);
    EXPECT_EQ(Count("_CRoObjectDef.GetFieldNo CTIY"), 2u);
}

TEST_F(RecordsTest, AMissingHostFunctionRaisesAnErrorNamingClassAndMethod) {
    H().RemoveFunction("_CRoDatabase", "GetPath");
    H().RemoveFunction("_CRoDatabase", "ClearCaches");
    AW::CRoDatabase db;
    try {
        db.GetPath();
        ADD_FAILURE() << "no exception";
    } catch (const KW::XMissingHostFunction& e) {
        EXPECT_NE(std::string(e.what()).find("_CRoDatabase.GetPath"), std::string::npos) << e.what();
    }
    db.ClearCaches();  // optional: skipped
    db.ClearCaches();
    EXPECT_EQ(Count("Resolve _CRoDatabase.ClearCaches"), 1u);
}

TEST_F(RecordsTest, NumberGeneratorsAndRefreshes) {
    AW::CRoDatabase db;
    Customer(db, u"41", u"A");
    Customer(db, u"X7", u"B");
    EXPECT_EQ(db.GenCustNo(), u"42");
    EXPECT_EQ(db.GenCustNo(), u"43");  // a number is handed out once

    AW::ARoObject* dev = db.CreateRecord(kDevice);
    ASSERT_TRUE(dev->Save(true));
    int64_t devId = dev->GetInt64(DEV_ID);
    std::u16string first = db.GenTestReportNo(devId);
    EXPECT_EQ(first, plat::ToUtf16(std::to_string(devId) + "-1"));
    EXPECT_NE(db.GenTestReportNo(devId), first);
    EXPECT_EQ(Count("_CRoDatabase.GenTestReportNo " + std::to_string(devId)), 2u);
    EXPECT_EQ(db.GenTestReportNo(devId + 1000), u"");  // unknown device: none

    // A number that a stored report holds is skipped; a number issued before
    // a rollback is not issued again, though its report is gone.
    const std::u16string prefix = plat::ToUtf16(std::to_string(devId) + "-");
    AW::ARoObject* holder = db.CreateRecord(kReport);
    holder->SetInt64(REP_DEV_ID, devId + 1000);
    holder->SetWString(REPORT_NO, prefix + u"3");
    ASSERT_TRUE(holder->Save(true));
    EXPECT_EQ(db.GenTestReportNo(devId), prefix + u"4");
    db.StartTransaction();
    for (const char16_t* number : {u"5", u"6"}) {
        const std::u16string issued = db.GenTestReportNo(devId);
        EXPECT_EQ(issued, prefix + number);
        AW::ARoObject* report = db.CreateRecord(kReport);
        report->SetInt64(REP_DEV_ID, devId);
        report->SetWString(REPORT_NO, issued);
        ASSERT_TRUE(report->Save(true));
    }
    db.Rollback();
    // Counted again from the device's stored reports (none): 1, 2 and 4 to
    // 6 were issued, 3 is held.
    EXPECT_EQ(db.GenTestReportNo(devId), prefix + u"7");

    db.RefreshLookupDS(40);
    db.RefreshKWTable(3);
    db.RefreshLookupDS(9);
    std::vector<std::pair<std::string, int32_t>> expected{
        {"RefreshLookupDS", 40}, {"RefreshKWTable", 3}, {"RefreshLookupDS", 9}};
    EXPECT_EQ(R().Refreshes(), expected);
}

TEST_F(RecordsTest, RecordObjectsHandedOutAreReleasedWithTheirDatabaseLink) {
    {
        AW::CRoDatabase db;
        AW::ARoObject* c = Customer(db, u"1", u"A");
        db.LoadRecord(kCustomer, AW::CRoKey(u"1"), AW::CRoFieldNos(CUST_NO));
        c->GetObjectDef();
        EXPECT_EQ(R().HandedOut(), 3u);  // two records and a definition
    }
    // The add-in objects were deleted by the host (the leak checker agrees)
    // and no link of them is left.
    EXPECT_EQ(R().HandedOut(), 0u);
    EXPECT_EQ(R().LiveObjects(), 0u);
    EXPECT_EQ(Count("_ARoObject.DelLink"), 0u);  // DelObject clears the link first
}

TEST_F(RecordsTest, TheNamedDatabaseFunctions) {
    auto* version = H().Export<int32_t(int32_t)>("CRoDatabase", "GetVersion");
    auto* defNo = H().Export<int32_t(int32_t)>("CRoDatabase", "GetAddInDBDefNo");
    auto* make = H().Export<int32_t(void*, int32_t)>("CRoDatabase", "NewRoObject");
    auto* wrap = H().Export<void*(int32_t)>("CRoDatabase", "NewObject");
    auto* drop = H().Export<void(void*)>("CRoDatabase", "DelObject");
    ASSERT_TRUE(version && defNo && make && wrap && drop);
    for (int32_t arg : {0, -1, 12345}) {
        EXPECT_EQ(version(arg), 110);
        EXPECT_EQ(defNo(arg), 11000);
    }
    AW::CRoDatabase db;
    EXPECT_EQ(make(&db, kCustomer), 0);  // the untyped database makes no records
    EXPECT_EQ(make(nullptr, kCustomer), 0);
    void* hosted = wrap(db.GetLink());
    size_t dels = Count("_CRoDatabase.DelLink");
    drop(hosted);
    drop(nullptr);
    EXPECT_EQ(Count("_CRoDatabase.DelLink"), dels);  // the host's link survives
}

// A typed database: the host asks it for the record object of a class.
class Report : public AW::CRoRecord {
public:
    Report() : AW::CRoRecord(0, AW::lmNew) {}
};

class TypedDb : public AW::CRoDatabase {
public:
    AW::ARoObject* NewRoObject(int32_t classNo) override {
        asked.push_back(classNo);
        return classNo == 25 ? new Report : nullptr;
    }
    std::vector<int32_t> asked;
};

TEST_F(RecordsTest, TheHostMakesRecordObjectsThroughTheDatabaseProxy) {
    auto* db = new TypedDb;
    AW::ARoObject* r = db->CreateRecord(kReport);
    EXPECT_NE(dynamic_cast<Report*>(r), nullptr);
    AW::ARoObject* c = db->CreateRecord(kCustomer);  // no typed class: an untyped record
    EXPECT_NE(dynamic_cast<AW::CRoRecord*>(c), nullptr);
    EXPECT_EQ(dynamic_cast<Report*>(c), nullptr);
    EXPECT_EQ(db->asked, (std::vector<int32_t>{25, 1}));
    AW::CRoDatabase* base = db;
    delete base;  // through the base: the typed part goes too, records with it
    EXPECT_EQ(R().HandedOut(), 0u);
}

}  // namespace
