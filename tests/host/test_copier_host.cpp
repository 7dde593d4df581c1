// A copy of records from the host database into a second one, run by the
// stand-in host with the real library's copier taking part in every step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host.h"
#include "HostCopier.h"
#include "HostRecords.h"
#include "HostSchema.h"
#include "SmallSchema.h"
#include "HostStore.h"
#include "test_paths.h"

namespace {

constexpr int32_t kCustomer = 1, kDevice = 10, kReport = 25;
constexpr int32_t kCustNo = 2, kName = 3, kSerialNo = 6, kTesterName = 5, kReportOfDevice = 6;

class HostCopy : public ::testing::Test {
protected:
    testpaths::TempDir home;
    host::Host h{Options()};
    host::HostStore target{testsupport::SmallSchema(), ":memory:"};
    int64_t first = 0, second = 0, device = 0, report = 0;

    host::HostOptions Options() {
        host::HostOptions o;
        o.home = home.path();
        o.library = testpaths::AddInLibrary();
        o.database = ":memory:";
        o.logRecordCalls = true;  // the test counts record calls
        o.schema = testsupport::SmallSchema();
        return o;
    }
    host::HostStore& Source() { return h.Records().Store(); }
    int64_t Make(int32_t cls, std::vector<std::pair<int32_t, std::string>> fields) {
        host::RowPtr row = Source().Create(cls);
        for (auto& [f, v] : fields) Source().Set(*row, f, v);
        Source().Save(*row);
        return row->rowid;
    }
    void SetUp() override {
        h.Load();
        first = Make(kCustomer, {{kCustNo, "K-1"}, {kName, "Elektro Nord"}});
        second = Make(kCustomer, {{kCustNo, "K-2"}, {kName, "Müller & Söhne"}});
        report = Make(kReport, {{kTesterName, "M. Berger"}});
        host::RowPtr d = Source().Create(kDevice);
        Source().Set(*d, kSerialNo, std::string("SN-77"));
        host::RowPtr r = Source().LoadRow(*Source().GetSchema().Find(kReport), report);
        Source().SetReference(*d, *Source().GetSchema().Find(kDevice)->Reference(kReportOfDevice), r.get());
        Source().Save(*d);
        device = d->rowid;
    }
    std::string Field(host::HostStore& store, int32_t cls, int64_t rowid, int32_t field) {
        host::RowPtr row = store.LoadRow(*store.GetSchema().Find(cls), rowid);
        return row ? host::HostStore::Text(store.Get(*row, field)) : "<none>";
    }
};

TEST_F(HostCopy, RecordsReachTheTargetThroughTheAddInsStepsWithTheirReferences) {
    const std::vector<int64_t> made = host::CopyRecords(
        h, target, {{kReport, {report}}, {kDevice, {device}}, {kCustomer, {first, second}}});
    ASSERT_EQ(made.size(), 4u);
    EXPECT_EQ(Field(target, kReport, made[0], kTesterName), "M. Berger");
    EXPECT_EQ(Field(target, kDevice, made[1], kSerialNo), "SN-77");
    EXPECT_EQ(Field(target, kCustomer, made[2], kName), "Elektro Nord");
    EXPECT_EQ(Field(target, kCustomer, made[3], kName), "Müller & Söhne");
    EXPECT_EQ(Field(target, kCustomer, made[3], kCustNo), "K-2");
    // The device's report kept in the link table follows to the report's copy.
    host::RowPtr deviceCopy = target.LoadRow(*target.GetSchema().Find(kDevice), made[1]);
    host::RowPtr reportCopy =
        target.GetReference(*deviceCopy, *target.GetSchema().Find(kDevice)->Reference(kReportOfDevice));
    ASSERT_NE(reportCopy, nullptr);
    EXPECT_EQ(reportCopy->rowid, made[0]);

    // Each step went out to the add-in's copier and came back to the host.
    EXPECT_EQ(h.CountCalls("_CRoDbToDbDataCopier.DoCopyRecord"), 4u);
    EXPECT_EQ(h.CountCalls("_CRoDbToDbDataCopier.DoCopyFields"), 4u);
    EXPECT_EQ(h.CountCalls("_CRoDbToDbDataCopier.DoCopyReferences"), 4u);
    EXPECT_EQ(h.CountCalls("_CRoDbToDbDataCopier.DoAfterCopyRecord"), 4u);
    EXPECT_GE(h.CountCalls("_CRoDbToDbDataCopier.DoCopyReference "), 1u);
    EXPECT_EQ(h.CountCalls("_CRoDbToDbDataCopier.BeforeCommit"), 1u);
    // The copier and every record object it saw went back to the add-in.
    EXPECT_EQ(h.Records().HandedOut(), 0u);
    EXPECT_FALSE(target.InTransaction());
    // The source is only read.
    EXPECT_EQ(Source().Select(kCustomer, {}, {}).size(), 2u);
    EXPECT_EQ(Field(Source(), kCustomer, second, kName), "Müller & Söhne");
}

TEST_F(HostCopy, AStepThatFailsLeavesTheTargetAsItWas) {
    target.RefuseSave(3);  // the third record's save is refused
    EXPECT_THROW(host::CopyRecords(h, target, {{kCustomer, {first, second}}, {kReport, {report}}}),
                 host::StoreError);
    EXPECT_TRUE(target.Select(kCustomer, {}, {}).empty());
    EXPECT_TRUE(target.Select(kReport, {}, {}).empty());
    EXPECT_FALSE(target.InTransaction());
    EXPECT_NE(h.LastErrorMessage(), u"");
    EXPECT_EQ(h.Records().HandedOut(), 0u);

    // A record that is not there stops the copy the same way.
    target.RefuseSave(0);
    EXPECT_THROW(host::CopyRecords(h, target, {{kCustomer, {first, 4711}}}), host::StoreError);
    EXPECT_TRUE(target.Select(kCustomer, {}, {}).empty());
    // And with nothing in the way the same target takes the copy.
    EXPECT_EQ(host::CopyRecords(h, target, {{kCustomer, {first}}}).size(), 1u);
    EXPECT_EQ(target.Select(kCustomer, {}, {}).size(), 1u);
}

}  // namespace
