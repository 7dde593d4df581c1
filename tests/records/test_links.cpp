// References, containers saved with their owner, cursor walks and the text
// forms of records, containers and keys.
#include "AW_RoCursor.h"
#include "AW_RoObjectDef.h"
#include "RecordsFixture.h"
#include "UTL_TextStreams.h"
#include "vcl/exception.h"
#include "vcl/stream.h"

namespace {

// Text written by a record object to a framework output stream.
template <class F>
std::string Text(F write) {
    vcl::TMemoryStream bytes;
    AW::CVclOutStream out(&bytes);
    write(out);
    return bytes.Text();
}

class LinksTest : public RecordsTest {
protected:
    enum { REF_CUSTOMER = 0, REF_LAST_REPORT = 6, REF_REPORTS = 16, REF_ITEMS = 12, REF_RESULTS = 3 };
    enum { ITEM_FUNC_NAME = 2, ITEM_REPORT_ID = 1 };
};

// Each step checks one rule of references on a device record: reading an empty one, setting it,
// reading it back, reloading it from the store, clearing it and refusing bad input.
TEST_F(LinksTest, AReferenceFollowsItsFieldAndSettingItWritesTheField) {
    AW::CRoDatabase db;
    AW::ARoObject* cust = Customer(db, u"10", u"Acme");
    auto* dev = static_cast<AW::CRoRecord*>(db.CreateRecord(kDevice));
    EXPECT_EQ(dev->GetObject(REF_CUSTOMER), nullptr);  // empty reference
    // The call log is counted before and after the call, so the check shows that setting the
    // reference makes exactly one host call carrying reference 0 and the customer's link, whatever
    // was logged earlier.
    size_t calls = Count("_CRoRecord._SetObject 0 " + std::to_string(cust->GetLink()));
    dev->SetObject(REF_CUSTOMER, cust);
    EXPECT_EQ(Count("_CRoRecord._SetObject 0 " + std::to_string(cust->GetLink())), calls + 1);
    // Setting the reference copies the customer's id into the device's own DEV_CUST_ID field, so
    // the link is kept as plain field data.
    EXPECT_EQ(dev->GetInt64(DEV_CUST_ID), cust->GetInt64(CUST_ID));
    // Reading the reference back resolves it from that field and gives a record whose acronym is
    // the customer's.
    AW::CRoRecord* back = dev->GetObject(REF_CUSTOMER);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetWString(F_ACRONYM), u"Acme");

    // A reference by key: the newest report.
    AW::ARoObject* rep = db.CreateRecord(kReport);
    rep->SetWString(REPORT_NO, u"R-1");
    ASSERT_TRUE(rep->Save(true));
    // The device is then saved and loaded again by DEV_ID, so the report reference below must be
    // resolved from stored data and not from the object in memory.
    dev->SetObject(REF_LAST_REPORT, rep);
    ASSERT_TRUE(dev->Save(true));
    auto* loaded = static_cast<AW::CRoRecord*>(
        db.LoadRecord(kDevice, AW::CRoKey(dev->GetInt64(DEV_ID)), AW::CRoFieldNos(DEV_ID)));
    ASSERT_NE(loaded->GetObject(REF_LAST_REPORT), nullptr);
    EXPECT_EQ(loaded->GetObject(REF_LAST_REPORT)->GetWString(REPORT_NO), u"R-1");

    // Null clears; a record of the wrong class and an unknown number raise.
    size_t zero = Count("_CRoRecord._SetObject 0 0");
    dev->SetObject(REF_CUSTOMER, nullptr);
    EXPECT_EQ(Count("_CRoRecord._SetObject 0 0"), zero + 1);
    // Clearing the reference makes the backing field NULL, not zero.
    EXPECT_TRUE(dev->IsNull(DEV_CUST_ID));
    // rep is a report, not a customer, so the class check on reference 0 throws.
    EXPECT_THROW(dev->SetObject(REF_CUSTOMER, rep), vcl::Exception);
    // 99 is not a reference number of the device class, so it raises instead of returning null.
    EXPECT_THROW(dev->GetObject(99), vcl::Exception);
}

// Items added to a container stay in memory until their owner is saved; one save then writes the
// owner and every pending item.
TEST_F(LinksTest, ContainerItemsAreSavedWithTheirOwner) {
    AW::CRoDatabase db;
    auto* rep = static_cast<AW::CRoRecord*>(db.CreateRecord(kReport));
    AW::CRoContainer* items = rep->GetContainer(REF_ITEMS);
    ASSERT_NE(items, nullptr);
    // GetContainer returns the same pointer on each call, so items added through one pointer are
    // seen through every later call.
    EXPECT_EQ(rep->GetContainer(REF_ITEMS), items);  // the same list again
    EXPECT_EQ(items->GetCount(), 0);
    const char16_t* names[] = {u"RPE", u"RISO", u"IEA"};
    for (const char16_t* n : names) {
        AW::ARoObject* item = db.CreateRecord(kReportItem);
        item->SetWString(ITEM_FUNC_NAME, n);
        items->AddItem(item);
    }
    EXPECT_EQ(items->GetCount(), 3);  // pending items count before the save
    // No item row exists yet: the three items above live only in the container.
    EXPECT_EQ(Rows("AwCTestReportItem"), 0);
    EXPECT_THROW(items->AddItem(nullptr), vcl::Exception);
    EXPECT_THROW(items->AddItem(Customer(db, u"1", u"A")), vcl::Exception);  // wrong class

    // One Save on the owner writes the report row and all three pending item rows.
    ASSERT_TRUE(rep->Save(true));  // the report and its three items
    EXPECT_EQ(Rows("AwCTestReport"), 1);
    EXPECT_EQ(Rows("AwCTestReportItem"), 3);
    // Loading the report again by REPORT_ID gives a new container, filled from the stored item
    // rows.
    auto* again = static_cast<AW::CRoRecord*>(
        db.LoadRecord(kReport, AW::CRoKey(rep->GetInt64(REPORT_ID)), AW::CRoFieldNos(REPORT_ID)));
    AW::CRoContainer* stored = again->GetContainer(REF_ITEMS);
    ASSERT_EQ(stored->GetCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        AW::ARoObject* item = stored->GetItem(i);
        ASSERT_NE(item, nullptr);
        // Items come back in the order they were added: RPE, RISO, IEA.
        EXPECT_EQ(item->GetWString(ITEM_FUNC_NAME), names[i]);
        // Each stored item has its owner's REPORT_ID in ITEM_REPORT_ID, written during the owner's
        // save.
        EXPECT_EQ(item->GetInt64(ITEM_REPORT_ID), rep->GetInt64(REPORT_ID));
    }
    // Indexes past either end give null rather than raising.
    EXPECT_EQ(stored->GetItem(3), nullptr);
    EXPECT_EQ(stored->GetItem(-1), nullptr);
    ASSERT_TRUE(rep->Save(true));  // nothing pending any more: no second copy
    EXPECT_EQ(Rows("AwCTestReportItem"), 3);
}

// When one item's insert fails, the owner's save fails as a whole and the owner's row is not left
// behind either.
TEST_F(LinksTest, AFailedSaveOfAnItemTakesItsOwnerBackToo) {
    AW::CRoDatabase db;
    auto* rep = static_cast<AW::CRoRecord*>(db.CreateRecord(kReport));
    AW::ARoObject* item = db.CreateRecord(kReportItem);
    rep->GetContainer(REF_ITEMS)->AddItem(item);
    // A row with the item's key already exists: the item's insert fails.
    std::string sql = "INSERT INTO AwCTestReportItem(K_ID) VALUES(" + std::to_string(item->GetInt64(0)) + ")";
    ASSERT_EQ(sqlite3_exec(Store().Handle(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(rep->Save(true));
    EXPECT_FALSE(H().LastErrorMessage().empty());
    EXPECT_EQ(Rows("AwCTestReport"), 0);
    // Once the blocking row is gone, a retry succeeds, showing the failed save left both records
    // new rather than half-saved.
    ASSERT_EQ(sqlite3_exec(Store().Handle(), "DELETE FROM AwCTestReportItem", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_TRUE(rep->Save(true));  // both are still new and go in together now
    EXPECT_EQ(Rows("AwCTestReport"), 1);
    EXPECT_EQ(Rows("AwCTestReportItem"), 1);
}

TEST_F(LinksTest, CursorWalks) {
    AW::CRoDatabase db;
    {
        // An empty table: Open1 still succeeds and isEof is true at once.
        AW::CRoCursor empty(db, kTestKind);
        EXPECT_TRUE(empty.Open1(0, false));
        size_t gets = Count("_CRoCursor.getCurRecord");
        EXPECT_TRUE(empty.isEof());
        // isEof answers without fetching the current record from the host.
        EXPECT_EQ(Count("_CRoCursor.getCurRecord"), gets);
        empty.Close();
    }
    for (const char16_t* t : {u"VDE 0701", u"VDE 0751", u"Sicht"}) {
        AW::ARoObject* k = db.CreateRecord(kTestKind);
        k->SetWString(1, t);
        ASSERT_TRUE(k->Save(true));
    }
    std::vector<std::u16string> seen;
    {
        AW::CRoCursor all(db, kTestKind);
        all.Open1(0, false);
        // The walk pattern is: test isEof, read getCurRecord, then Next.
        for (; !all.isEof(); all.Next()) {
            AW::ARoObject* r = all.getCurRecord();
            ASSERT_NE(r, nullptr);
            // Two reads without Next give the same pointer.
            EXPECT_EQ(all.getCurRecord(), r);  // the same object while standing there
            seen.push_back(r->GetWString(1));
        }
        all.Close();
    }
    // With Open1(0, false) the rows come back in the order they were saved.
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"VDE 0701", u"VDE 0751", u"Sicht"}));

    // The reports of one device, ordered by their test date.
    AW::ARoObject* dev = db.CreateRecord(kDevice);
    ASSERT_TRUE(dev->Save(true));
    int64_t devId = dev->GetInt64(DEV_ID);
    for (double date : {45200.0, 45100.0, 45300.0}) {
        AW::ARoObject* r = db.CreateRecord(kReport);
        r->SetInt64(REP_DEV_ID, devId);
        r->SetDateTime(TEST_DATE, date);
        ASSERT_TRUE(r->Save(true));
    }
    // A report of another device, which the key must filter out.
    AW::ARoObject* other = db.CreateRecord(kReport);
    other->SetInt64(REP_DEV_ID, devId + 1);
    ASSERT_TRUE(other->Save(true));
    std::vector<double> dates;
    AW::CRoCursor reports(db, kReport);
    // Open4 takes the key values, the field numbers to match them against, and the fields to order
    // by; saved as 45200, 45100, 45300, the reports walk as 45100, 45200, 45300.
    ASSERT_TRUE(reports.Open4(AW::CRoKey(devId), AW::CRoFieldNos(REP_DEV_ID), AW::CRoFieldNos(TEST_DATE)));
    for (; !reports.isEof(); reports.Next()) dates.push_back(reports.getCurRecord()->GetDateTime(TEST_DATE));
    EXPECT_EQ(dates, (std::vector<double>{45100.0, 45200.0, 45300.0}));

    // Fewer key field numbers than key values are refused before the host is
    // asked; more are allowed, the key's count standing for both.
    size_t opens = Count("_CRoCursor.Open4");
    // Two key values against one key field number: refused.
    EXPECT_FALSE(reports.Open4(AW::CRoKey(devId).Add(int64_t(1)), AW::CRoFieldNos(REP_DEV_ID), AW::CRoFieldNos()));
    // One key value against no key field number: refused.
    EXPECT_FALSE(reports.Open4(AW::CRoKey(devId), AW::CRoFieldNos(), AW::CRoFieldNos()));
    // Neither refused call reached the host.
    EXPECT_EQ(Count("_CRoCursor.Open4"), opens);
    reports.Close();
    // Two key field numbers with one key value is accepted; the host is told 1 and 1, so only
    // REP_DEV_ID is matched. Together with the call above that logged "1 1", the count is 2.
    ASSERT_TRUE(reports.Open4(AW::CRoKey(devId), AW::CRoFieldNos(REP_DEV_ID).Add(TEST_DATE), AW::CRoFieldNos(TEST_DATE)));
    EXPECT_EQ(Count("_CRoCursor.Open4 1 1"), 2u);
    dates.clear();
    for (; !reports.isEof(); reports.Next()) dates.push_back(reports.getCurRecord()->GetDateTime(TEST_DATE));
    EXPECT_EQ(dates, (std::vector<double>{45100.0, 45200.0, 45300.0}));
}

TEST_F(LinksTest, ACursorSendsNewLinkThenInitAndOneDelLink) {
    AW::CRoDatabase db;
    // Only entries logged after this mark and starting with the cursor prefix are compared, so
    // calls made while creating the database are ignored.
    size_t mark = H().CallLog().size();
    { AW::CRoCursor c(db, kTestKind); }
    std::vector<std::string> calls;
    for (size_t i = mark; i < H().CallLog().size(); ++i)
        if (H().CallLog()[i].rfind("_CRoCursor.", 0) == 0) calls.push_back(H().CallLog()[i]);
    EXPECT_EQ(calls, (std::vector<std::string>{"_CRoCursor.NewLink", "_CRoCursor.Init 98", "_CRoCursor.DelLink"}));
    // Construction with class 26 raises; the live-object count after it shows that the partly
    // built cursor was released.
    EXPECT_THROW(AW::CRoCursor(db, 26), vcl::Exception);  // a list class cannot be walked
    EXPECT_EQ(R().LiveObjects(), 1u);                     // only the database: the failed cursor let go
}

TEST_F(LinksTest, TextFormsOfRecordsContainersAndKeys) {
    AW::CRoDatabase db;
    auto* c = static_cast<AW::CRoRecord*>(db.CreateRecord(kCustomer));
    std::string id = std::to_string(c->GetInt64(CUST_ID));
    c->SetWString(CUST_NO, u"K7");
    c->SetWString(F_ACRONYM, u"Süd");
    c->SetAMemo(MEMO, "memo");
    // WriteKey writes the class name, then the primary and secondary key values, each quoted, with
    // no line ending.
    EXPECT_EQ(Text([&](auto& s) { c->WriteKey(s); }), "AwCCustomer : {PK : [\"" + id + "\"], SK : [\"K7\"]}");
    // Memo fields (type code 15) leave an empty entry.
    EXPECT_EQ(Text([&](auto& s) { c->WriteLine(s); }),
              "AwCCustomer : {CUST_ID:" + id + ",F_ACRONYM:\"Süd\",CUST_NO:\"K7\",NAME1:NULL,ADDRESS_LINE1:NULL,"
              "ZIP:NULL,CITY:NULL,PHONE_NO:NULL,FAX_NO:NULL,E_MAIL:NULL,CONTACT:NULL,}\r\n");
    // GetDescription writes name=value pairs, NULL with a leading space. Only the first 60 code
    // units are compared, and the memo is checked on its own because it appears here with its
    // text.
    std::u16string d = c->GetDescription();
    EXPECT_EQ(d.substr(0, 60), plat::ToUtf16("TypeAwCCustomer, CUST_ID=" + id + ", F_ACRONYM=Süd, CUST_NO=K7, NAME1= NULL")
                                   .substr(0, 60));
    EXPECT_NE(d.find(u", MEMO=memo"), std::u16string::npos);

    // A class without secondary key writes no SK part; a list writes its
    // items' keys.
    auto* rep = static_cast<AW::CRoRecord*>(db.CreateRecord(kReport));
    std::string rid = std::to_string(rep->GetInt64(REPORT_ID));
    AW::CRoContainer* items = rep->GetContainer(REF_ITEMS);
    // An empty list writes an empty Key part and empty Items brackets.
    EXPECT_EQ(Text([&](auto& s) { items->WriteLine(s); }), "AwCTestReportItemList.L : {Key : ,Items : []}\r\n");
    std::vector<std::string> ids;
    for (int i = 0; i < 2; ++i) {
        AW::ARoObject* item = db.CreateRecord(kReportItem);
        ids.push_back(std::to_string(item->GetInt64(0)));
        items->AddItem(item);
    }
    // Each unsaved item's key is written as its own bracketed list, in the order the items were
    // added.
    EXPECT_EQ(Text([&](auto& s) { items->WriteLine(s); }),
              "AwCTestReportItemList.L : {Key : ,Items : [[\"" + ids[0] + "\"],[\"" + ids[1] + "\"]]}\r\n");
    // WriteKey on a list writes only the Key part, with no items and no line ending.
    EXPECT_EQ(Text([&](auto& s) { items->WriteKey(s); }), "AwCTestReportItemList.L : {Key : }");
    // Print writes integers bare and strings quoted; an empty key writes nothing at all, not even
    // brackets.
    EXPECT_EQ(Text([&](auto& s) { AW::CRoKey(int64_t(7)).Add(u"AB").Print(s); }), "[7,\"AB\"]");
    EXPECT_EQ(Text([&](auto& s) { AW::CRoKey().Print(s); }), "");
}

TEST_F(LinksTest, ObjectDefinitionsAndFieldDefinitions) {
    AW::CRoDatabase db;
    AW::ARoObject* c = db.CreateRecord(kCustomer);
    AW::CRoObjectDef* def = c->GetObjectDef();
    ASSERT_NE(def, nullptr);
    // GetObjectDef gives the same pointer again for a record of that class.
    EXPECT_EQ(c->GetObjectDef(), def);  // one per class and database
    EXPECT_EQ(def->GetName(2), u"AwCCustomer");
    EXPECT_EQ(def->GetFieldCount(), 12);
    EXPECT_EQ(def->GetPKFieldNos().GetCount(), 1);
    EXPECT_EQ(def->GetPKFieldNos().GetItem(0), CUST_ID);
    EXPECT_EQ(def->GetSKFieldNos().GetItem(0), CUST_NO);
    EXPECT_EQ(def->GetSecondCount(), 0);

    size_t asks = Count("_CRoObjectDef.GetFieldDef");
    AW::CRoFieldDef* f = def->GetFieldDef(CITY);
    EXPECT_EQ(def->GetFieldDef(CITY), f);
    // The first GetFieldDef for a number asks the host once, and a repeat for the same number
    // makes no new call.
    EXPECT_EQ(Count("_CRoObjectDef.GetFieldDef"), asks + 1);  // filled once
    EXPECT_EQ(std::u16string(f->Name), u"CITY");
    EXPECT_EQ(f->TypeCode, KW_RO_FT_WSTRING);
    // Numbers below 0 or at or above the field count of 12 raise without asking the host.
    for (int32_t bad : {-1, 12, 1000}) EXPECT_THROW(def->GetFieldDef(bad), vcl::Exception) << bad;
    EXPECT_EQ(Count("_CRoObjectDef.GetFieldDef"), asks + 1);
}

TEST_F(LinksTest, KeysAndFieldNumberLists) {
    AW::CRoKey key;
    for (int64_t i = 0; i < 16; ++i) key.Add(i);
    // A key holds at most 16 values; the two further Adds are ignored, so GetCount stays 16 and
    // value 15 is still 15.
    key.Add(int64_t(99)).Add(u"ignored");
    EXPECT_EQ(key.GetCount(), 16);
    int64_t last = 0;
    ASSERT_TRUE(key.GetValue(15).GetAsInt64(last));
    EXPECT_EQ(last, 15);
    AW::CRoKey copy = key;
    EXPECT_EQ(copy.GetCount(), 16);
    // The copy gets its own value storage rather than sharing the original's.
    EXPECT_NE(copy.Values(), key.Values());

    AW::CRoFieldNos one(5);
    EXPECT_EQ(one.GetItem(0), 5);
    // Indexes outside the list give -1 instead of raising.
    EXPECT_EQ(one.GetItem(1), -1);
    EXPECT_EQ(one.GetItem(-1), -1);
    const int32_t arr[] = {3, 4};
    AW::CRoFieldNos list(arr, 2);
    EXPECT_EQ(list.GetCount(), 2);
    // A null array or a negative count both leave an empty list.
    list.Set(nullptr, 5);
    EXPECT_EQ(list.GetCount(), 0);
    list.Set(arr, -3);
    EXPECT_EQ(list.GetCount(), 0);
}

}  // namespace
