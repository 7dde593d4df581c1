// The database-to-database copier: the host's named calls reach the
// copier's steps, and the default steps go back to the host with link
// handles in place of record objects.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "AW_RoDbToDbDataCopier.h"
#include "KW_FunctionExportMap.h"
#include "TVRX_Classes.h"
#include "fake_host.h"
#include "msgbox/msgbox.h"

using typedtest::Call;
using typedtest::FakeHost;

namespace {

// The host's side of each step records its arguments and answers a value
// that tells the steps apart.
int32_t HostDoCopyRecord(int32_t link, int32_t record, bool flag) {
    // The bool flag is stored as 0 or 1, so a case that passes true expects {link, a, 1}.
    FakeHost::calls.push_back({"DoCopyRecord", {link, record, flag}});
    return 11;
}
int64_t HostDoAfterCopyRecord(int32_t link, int32_t first, int32_t second) {
    FakeHost::calls.push_back({"DoAfterCopyRecord", {link, first, second}});
    // 1 << 40 does not fit in 32 bits, so an equal answer shows that the 64-bit return value comes
    // back unchanged.
    return int64_t(1) << 40;
}
int32_t HostDoCopyFields(int32_t link, int32_t first, int32_t second) {
    FakeHost::calls.push_back({"DoCopyFields", {link, first, second}});
    return 13;
}
int32_t HostDoCopyReferences(int32_t link, int32_t first, int32_t second) {
    FakeHost::calls.push_back({"DoCopyReferences", {link, first, second}});
    return 14;
}
int32_t HostDoCopyReference(int32_t link, int32_t first, int32_t second, int32_t number) {
    FakeHost::calls.push_back({"DoCopyReference", {link, first, second, number}});
    return 15;
}
int32_t HostBeforeCommit(int32_t link) {
    FakeHost::calls.push_back({"BeforeCommit", {link}});
    return 16;
}

// Adds the copier's six step functions to the entries FakeHost offers. They stay in the static map
// until the next FakeHost constructor clears it.
struct CopierHost : FakeHost {
    CopierHost() {
        const std::string c = "_CRoDbToDbDataCopier.";
        functions[c + "DoCopyRecord"] = reinterpret_cast<void*>(&HostDoCopyRecord);
        functions[c + "DoAfterCopyRecord"] = reinterpret_cast<void*>(&HostDoAfterCopyRecord);
        functions[c + "DoCopyFields"] = reinterpret_cast<void*>(&HostDoCopyFields);
        functions[c + "DoCopyReferences"] = reinterpret_cast<void*>(&HostDoCopyReferences);
        functions[c + "DoCopyReference"] = reinterpret_cast<void*>(&HostDoCopyReference);
        functions[c + "BeforeCommit"] = reinterpret_cast<void*>(&HostBeforeCommit);
    }
};

// Looks up the add-in's export by class and method name. The cast takes Fn as given, so the alias
// must match the export's signature or the call gets the wrong arguments.
template <class Fn>
Fn* Named(const char* method) {
    void* fn = KW_LookupExport("CRoDbToDbDataCopier", method);
    EXPECT_NE(fn, nullptr) << method;
    return reinterpret_cast<Fn*>(fn);
}

using NewFn = void*(int32_t);
using DelFn = void(void*);
using RecordFn = int32_t(void*, void*, bool);
using AfterFn = int64_t(void*, void*, void*);
using PairFn = int32_t(void*, void*, void*);
using RefFn = int32_t(void*, void*, void*, int32_t);
using CommitFn = int32_t(void*);

}  // namespace

// Each step is called through its export with record-object pointers. It must reach the host
// exactly once, with the copier's link and each record's link handle in place of the pointers.
TEST(Copier, NamedStepsReachTheHostWithLinkHandles) {
    CopierHost host;
    auto copier = std::make_unique<AW::CRoDbToDbDataCopier>();  // new host copier
    // A copier built without a handle asks the host for a new one.
    ASSERT_EQ(FakeHost::Count("_CRoDbToDbDataCopier.NewLink"), 1u);
    const int64_t link = copier->GetLink();
    TVRX::AwCDevice first;
    TVRX::AwCDevice second;
    const int64_t a = first.GetLink(), b = second.GetLink();
    // The two devices need different handles, or the cases could not tell the argument order
    // apart.
    ASSERT_NE(a, b);
    void* c = copier.get();

    struct Case {
        const char* step;
        std::function<int64_t()> call;
        int64_t answer;
        std::vector<int64_t> args;
    };
    const Case cases[] = {
        {"DoCopyRecord", [&] { return Named<RecordFn>("DoCopyRecord")(c, &first, true); }, 11, {link, a, 1}},
        {"DoCopyRecord", [&] { return Named<RecordFn>("DoCopyRecord")(c, &second, false); }, 11, {link, b, 0}},
        {"DoAfterCopyRecord", [&] { return Named<AfterFn>("DoAfterCopyRecord")(c, &first, &second); },
         int64_t(1) << 40, {link, a, b}},
        {"DoAfterCopyRecord", [&] { return Named<AfterFn>("DoAfterCopyRecord")(c, &first, nullptr); },
         int64_t(1) << 40, {link, a, 0}},
        {"DoCopyFields", [&] { return Named<PairFn>("DoCopyFields")(c, &first, &second); }, 13, {link, a, b}},
        {"DoCopyReferences", [&] { return Named<PairFn>("DoCopyReferences")(c, &second, &first); }, 14,
         {link, b, a}},
        {"DoCopyReference", [&] { return Named<RefFn>("DoCopyReference")(c, &first, &second, 7); }, 15,
         {link, a, b, 7}},
        // A null record reaches the host as handle 0 in every step.
        {"DoCopyFields", [&] { return Named<PairFn>("DoCopyFields")(c, nullptr, &second); }, 13, {link, 0, b}},
        {"DoCopyReference", [&] { return Named<RefFn>("DoCopyReference")(c, nullptr, nullptr, -1); }, 15,
         {link, 0, 0, -1}},
        {"BeforeCommit", [&] { return Named<CommitFn>("BeforeCommit")(c); }, 16, {link}},
    };
    // Clearing the log before each case makes the one-call check count only that case's step.
    for (const Case& k : cases) {
        FakeHost::calls.clear();
        EXPECT_EQ(k.call(), k.answer) << k.step;
        ASSERT_EQ(FakeHost::calls.size(), 1u) << k.step;
        EXPECT_EQ(FakeHost::calls[0].function, k.step);
        EXPECT_EQ(FakeHost::calls[0].args, k.args) << k.step;
    }

    // Without a copier a step does nothing.
    FakeHost::calls.clear();
    // With a null copier, the export answers 0, and the empty log shows that no call reached the
    // host.
    EXPECT_EQ(Named<CommitFn>("BeforeCommit")(nullptr), 0);
    EXPECT_EQ(Named<PairFn>("DoCopyFields")(nullptr, &first, &second), 0);
    EXPECT_TRUE(FakeHost::calls.empty());

    // The add-in's own copier releases its host copier when destroyed.
    copier.reset();
    ASSERT_EQ(FakeHost::Count("_CRoDbToDbDataCopier.DelLink"), 1u);
}

// The handle given to NewObject becomes the link: no NewLink is sent, BeforeCommit passes 55 on,
// and DelObject sends no DelLink for the host's own link. DelObject with null is also called and
// must simply return.
TEST(Copier, HostCreatedCopierTakesOverTheLinkAndDelObjectSendsNoDelLink) {
    CopierHost host;
    void* copier = Named<NewFn>("NewObject")(55);
    ASSERT_NE(copier, nullptr);
    EXPECT_EQ(static_cast<AW::CRoDbToDbDataCopier*>(copier)->GetLink(), 55);
    EXPECT_EQ(FakeHost::Count("_CRoDbToDbDataCopier.NewLink"), 0u);
    FakeHost::calls.clear();
    EXPECT_EQ(Named<CommitFn>("BeforeCommit")(copier), 16);
    EXPECT_EQ(FakeHost::calls[0].args, std::vector<int64_t>{55});
    Named<DelFn>("DelObject")(copier);
    EXPECT_EQ(FakeHost::Count("_CRoDbToDbDataCopier.DelLink"), 0u);
    Named<DelFn>("DelObject")(nullptr);
}

// Handle 0 makes NewObject show a message naming "_AW_LinkSupport". The answer IDNO lets it go on
// and return a copier whose link is 0.
TEST(Copier, NewObjectWithoutAHandleIsReported) {
    CopierHost host;
    std::vector<std::u16string> boxes;
    plat::SetMessageBoxHandler([&](const plat::MessageBoxRequest& b) -> std::optional<int> {
        boxes.push_back(b.text);
        return plat::IDNO;  // go on: the copier is built without a link
    });
    void* copier = Named<NewFn>("NewObject")(0);
    // An empty handler is put back so later code does not answer through this test's captured
    // vector.
    plat::SetMessageBoxHandler({});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(u"_AW_LinkSupport"), std::u16string::npos);
    ASSERT_NE(copier, nullptr);
    EXPECT_EQ(static_cast<AW::CRoDbToDbDataCopier*>(copier)->GetLink(), 0);
    Named<DelFn>("DelObject")(copier);
}

namespace {
// A copier that does a step itself: the host's call reaches the override.
struct OwnCopier : AW::CRoDbToDbDataCopier {
    using CRoDbToDbDataCopier::CRoDbToDbDataCopier;
    int32_t seenNumber = 0;
    // Does the step itself: it keeps the number and answers -3, which differs from the 15 the
    // host's step would give.
    int32_t DoCopyReference(AW::ARoObject*, AW::ARoObject*, int32_t number) override {
        seenNumber = number;
        return -3;
    }
};
}  // namespace

TEST(Copier, NamedFunctionsDispatchToTheVirtualSteps) {
    CopierHost host;
    // Built with handle 9 and lmTakeOver. The export must reach this override and not the default
    // step, so the host log stays empty.
    OwnCopier own(9, AW::lmTakeOver);
    FakeHost::calls.clear();
    EXPECT_EQ(Named<RefFn>("DoCopyReference")(&own, nullptr, nullptr, 4), -3);
    EXPECT_EQ(own.seenNumber, 4);
    EXPECT_TRUE(FakeHost::calls.empty());
    own.ClearLinkForHost();
}
