// Link support, lists and result containers against the stand-in host.
#include <cstdio>
#include <cstdlib>

#include "AW_HostServices.h"
#include "AW_Lists.h"
#include "AW_MenuItem.h"
#include "LinkFixture.h"
#include "dataset/dataset.h"

namespace {

using Strings = std::vector<std::string>;

// Each case makes a proxy with handle 0 and mode 1, so it asks the host for a new link, then drops
// it at the end of the lambda. The log must show one NewLink under the proxy's own class and one
// DelLink under the class it is released through. For example, a CLST_Machine is made as
// "CLST_Machine" but released as "CLST".
TEST_F(LinkTest, AProxyMadeNewGetsItsLinkFromItsOwnClassAndReleasesItThroughItsFamilyRoot) {
    struct Case {
        const char* name;
        std::function<int32_t()> makeAndDrop;  // answers the link the proxy held
        const char* newLinkClass;
        const char* delLinkClass;
    } cases[] = {
        {"inventory", [] { AW::CLST_Inventory l(0, 1); return l.GetLink(); }, "CLST_Inventory", "CLST"},
        {"machine", [] { AW::CLST_Machine l(0, 1); return l.GetLink(); }, "CLST_Machine", "CLST"},
        {"list", [] { AW::CLST l(0, 1); return l.GetLink(); }, "CLST", "CLST"},
        {"results", [] { AW::CResults r(0, 1); return r.GetLink(); }, "CResults", "CResults"},
        {"values", [] { AW::CValues v; return v.GetLink(); }, "CValues", "CValues"},
        {"eval items", [] { AW::CEvalItems e(0, 1); return e.GetLink(); }, "CEvalItems", "CEvalItems"},
        {"transfers", [] { AW::CTransfers t(0, 1); return t.GetLink(); }, "CTransfers", "CTransfers"},
        {"script", [] { AW::CScript s(0, 1); return s.GetLink(); }, "CScript", "CScript"},
    };
    for (const auto& c : cases) {
        // The call log is shared by all cases of the loop, so only the lines added after this
        // count are compared. The erase below cuts off the NewLink and DelLink pairs of earlier
        // cases.
        size_t before = LinkCalls().size();
        int32_t link = c.makeAndDrop();
        // A zero link means the host paired no object with the proxy, and then the log checks
        // below would mean nothing, so the case stops here.
        ASSERT_NE(link, 0) << c.name;
        Strings calls = LinkCalls();
        calls.erase(calls.begin(), calls.begin() + static_cast<long>(before));
        // The host logs "NewLink <class> -> <link>" when a link is made and "DelLink <class>
        // <link>" when it is released, in that order.
        Strings expected{std::string("NewLink ") + c.newLinkClass + " -> " + std::to_string(link),
                         std::string("DelLink ") + c.delLinkClass + " " + std::to_string(link)};
        EXPECT_EQ(calls, expected) << c.name;
        // The host object paired with the proxy is gone again.
        EXPECT_EQ(L().Find(link), nullptr) << c.name;
    }
}

// The host object found under the proxy's link must point back to the proxy's own address and
// carry the class it was made as.
TEST_F(LinkTest, NewLinkGetsTheHostContextAndTheProxysAddress) {
    AW::CLST_Inventory list(0, 1);
    host::HostObject* obj = L().Find(list.GetLink());
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->addInObject, static_cast<void*>(&list));
    EXPECT_EQ(obj->hostClass, "CLST_Inventory");
}

// Handle 0 with mode 0 gives no link, and a nonzero handle is taken as the link in either mode.
// Neither path may log NewLink or DelLink.
TEST_F(LinkTest, AGivenHandleIsTakenOverWithoutAHostCallInEitherMode) {
    for (int32_t mode : {0, 1}) {
        { AW::CLST_Inventory list(0, 0); EXPECT_EQ(list.GetLink(), 0); }
        AW::CMenuItem item(4711, mode);
        EXPECT_EQ(item.GetLink(), 4711);
        // Without this, the item's destructor would release handle 4711, which the host never
        // made, and a DelLink would break the final check.
        item.ClearLinkForHost();  // not the test's to release
    }
    EXPECT_TRUE(LinkCalls().empty());
}

// Here the host makes each pair through the class's exported NewObject and ends it through
// DelObject. The add-in side takes the host's handle, so no NewLink or DelLink may appear in the
// log.
TEST_F(LinkTest, HostCreatedPairsEndThroughDelObjectWithoutDelLink) {
    struct Case {
        const char* exportClass;
        const char* hostClass;
    } cases[] = {
        {"CMenuItem", "CMenuItem"},   {"CLST_Inventory", "CLST_Inventory"}, {"CLST_Machine", "CLST_Machine"},
        {"CLST", "CLST"},             {"CResults", "CResults"},             {"CValues", "CValues"},
        {"CEvalItems", "CEvalItems"}, {"CTransfers", "CTransfers"},         {"CScript", "CScript"},
    };
    for (const auto& c : cases) {
        int32_t handle = L().CreateThroughNewObject(c.exportClass, c.hostClass);
        ASSERT_NE(L().Find(handle), nullptr);
        ASSERT_NE(L().Find(handle)->addInObject, nullptr) << c.exportClass;
        L().DeleteThroughDelObject(handle);
    }
    EXPECT_TRUE(LinkCalls().empty());
}

// NewObject with handle 0 is reported in an assertion box. Answering IDNO lets the call go on, and
// it still returns an item whose link stays 0, without asking the host.
TEST_F(LinkTest, NewObjectWithHandleZeroIsReportedAndMakesNoHostCall) {
    AnswerBoxes(plat::IDNO);
    auto* newObject = H().Export<void*(int32_t)>("CMenuItem", "NewObject");
    auto* delObject = H().Export<void(void*)>("CMenuItem", "DelObject");
    ASSERT_TRUE(newObject && delObject);
    void* item = newObject(0);
    ASSERT_EQ(boxes.size(), 1u);
    // The box text is matched only as a substring for the reporting place, so the rest of the
    // message may differ.
    EXPECT_NE(boxes[0].find("_AW_LinkSupport\nLine 98"), std::string::npos);
    EXPECT_EQ(static_cast<AW::CMenuItem*>(item)->GetLink(), 0);
    delObject(item);
    // DelObject also accepts a null object.
    delObject(nullptr);  // nothing happens
    EXPECT_TRUE(LinkCalls().empty());
}

// Each call site binds its host function once for the life of the library,
// and other tests of this process bind these pairs first: the case runs in a
// freshly started copy of this program, where no pair is bound yet.
TEST_F(LinkTest, MissingNewLinkOrDelLinkIsReportedAndNeverCalled) {
    // Threadsafe death tests re-execute this program for the child instead of forking the current
    // process, so the child starts with nothing bound.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 only if no expectation inside failed, so a failure shows as the wrong
    // exit code. The message pattern is empty, so only the code is checked.
    EXPECT_EXIT(
        {
            AnswerBoxes(plat::IDNO);
            H().RemoveFunction("CScript", "NewLink");
            H().RemoveFunction("CTransfers", "DelLink");
            {
                AW::CScript s(0, 1);
                EXPECT_EQ(s.GetLink(), 0);
            }
            if (boxes.size() == 1u) {
                // This is read only when exactly one box came, so that a wrong count is reported
                // by the check below instead of by indexing past the end of the vector.
                EXPECT_NE(boxes[0].find("_AW_LinkSupport\nLine 52"), std::string::npos);
            }
            EXPECT_EQ(boxes.size(), 1u);
            {
                AW::CTransfers t(0, 1);
                EXPECT_NE(t.GetLink(), 0);
            }
            if (boxes.size() == 2u) {
                // The transfer list still got its link from NewLink. Only its release is reported,
                // as the second box.
                EXPECT_NE(boxes[1].find("_AW_LinkSupport\nLine 67"), std::string::npos);
            }
            EXPECT_EQ(boxes.size(), 2u);
            // With nobody at the screen the report of a missing NewLink throws.
            plat::SetMessageBoxHandler({});
            H().RemoveFunction("CEvalItems", "NewLink");
            EXPECT_ANY_THROW(AW::CEvalItems e(0, 1));
            std::fflush(nullptr);
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The host's device ids 17, 4 and 99 become three records with a DEV_ID field. Between NewLink and
// DelLink, the list fetches its data set from the host once through CLST.GetDataSet.
TEST_F(LinkTest, InventoryListCountsAndWalksTheHostsDevices) {
    L().InventoryDeviceIds() = {17, 4, 99};
    Strings seen;
    int count = 0;
    int32_t link = 0;
    {
        AW::CLST_Inventory list(0, 1);
        link = list.GetLink();
        vcl::TDataSet* ds = list.GetDataSet();
        ASSERT_NE(ds, nullptr);
        count = ds->RecordCount();
        // The walk from First to Eof follows the host's order, so the ids come out unsorted: 17,
        // 4, 99.
        for (ds->First(); !ds->Eof(); ds->Next()) seen.push_back(std::to_string(ds->FieldByName(u"DEV_ID")->AsLargeInt()));
        // An unknown field name throws EDatabaseError instead of returning null.
        EXPECT_THROW(ds->FieldByName(u"NO_SUCH_FIELD"), vcl::EDatabaseError);
        // A bookmark brings the walk back to where it was.
        ds->First();
        ds->Next();
        // RecNo counts from 1: after First and one Next, the cursor stands on the second record,
        // id 4.
        EXPECT_EQ(ds->RecNo(), 2);
        vcl::TDataSet::TBookmark mark = ds->GetBookmark();
        ds->DisableControls();
        for (ds->First(); !ds->Eof(); ds->Next()) {
        }
        // Once the walk has run past the last record, RecNo reads 0.
        EXPECT_EQ(ds->RecNo(), 0);
        // GotoBookmark brings the cursor back to record 2, so DEV_ID reads 4 below. The bookmark
        // is freed only after the goto.
        ds->GotoBookmark(mark);
        ds->FreeBookmark(mark);
        ds->EnableControls();
        // With DisableControls and EnableControls balanced, the data set reports its controls
        // enabled again.
        EXPECT_FALSE(ds->ControlsDisabled());
        EXPECT_EQ(ds->FieldByName(u"DEV_ID")->AsLargeInt(), 4);
        while (!ds->Eof()) ds->Next();
        // Field lookup ignores case here, so "dev_id" finds DEV_ID. Past the end the field is null
        // and reads as 0.
        EXPECT_EQ(ds->FieldByName(u"dev_id")->AsInteger(), 0);  // past the end: null
    }
    EXPECT_EQ(count, 3);
    EXPECT_EQ(seen, (Strings{"17", "4", "99"}));
    // Only these three prefixes are picked, so other host calls logged in between do not affect
    // the check.
    EXPECT_EQ(Calls({"NewLink", "CLST.GetDataSet", "DelLink"}),
              (Strings{"NewLink CLST_Inventory -> " + std::to_string(link), "CLST.GetDataSet " + std::to_string(link),
                       "DelLink CLST " + std::to_string(link)}));
}

// A list made with default arguments and no devices has 0 records and stands at Eof right after
// First. Afterwards, a source set on the host is used instead of the kept id list: {5, 6} gives 2
// records, not the 1 of {1}.
TEST_F(LinkTest, AnEmptyInventoryListIsAtItsEndAtOnceAndASourceReplacesTheKeptIds) {
    {
        AW::CLST_Inventory list;
        vcl::TDataSet* ds = list.GetDataSet();
        EXPECT_EQ(ds->RecordCount(), 0);
        ds->First();
        EXPECT_TRUE(ds->Eof());
    }
    L().InventoryDeviceIds() = {1};
    L().SetInventorySource([] { return std::vector<int64_t>{5, 6}; });
    AW::CLST_Inventory list;
    EXPECT_EQ(list.GetDataSet()->RecordCount(), 2);
}

// Values added to a CValues reach the host in order, with their signs and fractions. Each Clear on
// a CResults is counted, so two calls give 2.
TEST_F(LinkTest, ValuesAndResultsReachTheHostUnchanged) {
    AW::CValues values;
    values.Add(1.0);
    values.Add(-1.0);
    values.Add(0.1);
    EXPECT_EQ(L().Values()[values.GetLink()], (std::vector<double>{1.0, -1.0, 0.1}));
    AW::CResults results;
    results.Clear();
    results.Clear();
    EXPECT_EQ(L().ResultsCleared()[results.GetLink()], 2);

    auto* transfer = H().Export<int32_t(intptr_t, void*)>("CResults", "GetTransferBuffer");
    auto* resultsVersion = H().Export<int32_t(void*)>("CResults", "GetVersion");
    auto* evalVersion = H().Export<int32_t(void*)>("CEvalItems", "GetVersion");
    ASSERT_TRUE(transfer && resultsVersion && evalVersion);
    // GetTransferBuffer answers the container's own link for a nonnull container and 0 for null;
    // the first argument does not change this.
    EXPECT_EQ(transfer(12345, &results), results.GetLink());
    EXPECT_EQ(transfer(12345, nullptr), 0);
    // The results version is 1. A null eval items container answers 0 instead of being used.
    EXPECT_EQ(resultsVersion(&results), 1);
    EXPECT_EQ(evalVersion(nullptr), 0);
}

}  // namespace

namespace {

// The test runs once with the host offering task kinds and once without. The record's task-kind
// flag must follow the host option, and the size the call fills must be 3 both times.
TEST_F(LinkTest, TheVersionRecordTellsWhetherTheHostOffersTaskKinds) {
    for (bool offers : {true, false}) {
        H().MutableOptions().offerTaskKinds = offers;
        AW::CAppVersionInfo info;
        info.flags[12] = 0x5A;  // whatever was there is cleared before the call
        AW::CAddIn::GetAppVersionInfo(&info);
        EXPECT_EQ(info.HasTaskKinds(), offers);
        EXPECT_EQ(info.size, 3);
    }
}

}  // namespace
