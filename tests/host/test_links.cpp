// Proxy classes of the real library as the stand-in host sees them: which
// classes reach the host and in which order, and pairs that the host makes
// and ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Host.h"
#include "HostLinks.h"
#include "loaded_host.h"
#include "test_paths.h"

namespace {

using Strings = std::vector<std::string>;

// Loaded adds to the loaded host a filter over its call log that keeps only the link calls.
struct Loaded : testsupport::LoadedHost {
    // rfind(prefix, 0) == 0 is a starts-with test: a log line such as "NewLink CMenuItem -> ..."
    // matches, but a line that only contains NewLink further in does not.
    Strings LinkCalls() const {
        Strings out;
        for (const auto& line : h.CallLog())
            if (line.rfind("NewLink", 0) == 0 || line.rfind("DelLink", 0) == 0) out.push_back(line);
        return out;
    }
};

// Collects the type names in registration order, skips the record-object classes by prefix and
// compares the rest with one exact sequence, so a missing class and a reordering both fail.
TEST(Links, TheAddInsClassesComeFirstThenTheFrameworksProxiesInUnitOrder) {
    Loaded l;
    Strings names;
    for (const auto& c : l.h.Classes()) {
        // Every registered class needs a factory, including the ones skipped below; the type name
        // labels a failure.
        EXPECT_NE(c.factory, nullptr) << c.typeName;
        // The record-object classes follow; they are not this test's.
        if (c.typeName.rfind("AW::CRo", 0) == 0 || c.typeName.rfind("TVRX::", 0) == 0) continue;
        names.push_back(c.typeName);
    }
    const Strings expected{
        "QX_Quavistar480_RCD_OXL::CAddIn", "QX_Quavistar480_RCD_OXL::CSTester_Modul",
        "QX_Quavistar480_RCD_OXL::CSTester", "AW::CLST_Machine", "AW::CMenuItem", "AW::CEvalItems", "AW::CResults",
        "AW::CStdTransferInStream", "AW::CTransfers", "AW::CValues", "AW::CLST", "AW::CLST_Inventory", "AW::CScript",
    };
    EXPECT_EQ(names, expected);
    // No record-object class comes before the framework's last proxy.
    ASSERT_FALSE(l.h.Classes().empty());
    // script ends as the index of the last AW::CScript entry; if there is none it stays 0 and the
    // loop below checks nothing.
    size_t script = 0;
    for (size_t i = 0; i < l.h.Classes().size(); ++i)
        if (l.h.Classes()[i].typeName == "AW::CScript") script = i;
    // For a class that starts with AW::CRo, rfind returns 0; for any other class it returns npos,
    // which is not 0.
    for (size_t i = 0; i < script; ++i) EXPECT_NE(l.h.Classes()[i].typeName.rfind("AW::CRo", 0), 0u);
}

// Each class gets one object through NewObject, and each object is then deleted through DelObject;
// the link-call filter and the host's object table must both end up empty.
TEST(Links, PairsTheHostMakesThroughNewObjectEndThroughDelObjectWithoutDelLink) {
    Loaded l;
    const char* classes[] = {"CMenuItem", "CLST", "CLST_Machine", "CLST_Inventory", "CResults",
                             "CValues",   "CEvalItems", "CTransfers", "CScript"};
    std::vector<int32_t> handles;
    for (const char* c : classes) {
        int32_t handle = l.h.Links().CreateThroughNewObject(c, c);
        // ASSERT stops the case when the add-in object is null, before the handle is kept for
        // deletion.
        ASSERT_NE(l.h.Links().Find(handle)->addInObject, nullptr) << c;
        handles.push_back(handle);
    }
    for (int32_t handle : handles) l.h.Links().DeleteThroughDelObject(handle);
    EXPECT_TRUE(l.LinkCalls().empty());
    EXPECT_TRUE(l.h.Links().Objects().empty());
}

// For each case, the factory called with handle 0 must add exactly one link call, which starts
// with "NewLink", the host class and an arrow; for the tester, the export name and the host class
// differ from the type name.
TEST(Links, ObjectsOfTheFactoriesGetOneNewLinkAndTheirDelObjectNoDelLink) {
    Loaded l;
    struct Case {
        const char* typeName;
        const char* exportClass;
        const char* hostClass;
    } cases[] = {
        {"AW::CLST_Inventory", "CLST_Inventory", "CLST_Inventory"},
        {"AW::CMenuItem", "CMenuItem", "CMenuItem"},
        {"AW::CValues", "CValues", "CValues"},
        {"AW::CStdTransferInStream", "CStdTransferInStream", "CStdTransferInStream"},
        {"QX_Quavistar480_RCD_OXL::CSTester", "ATester", "CSafetyTester"},
    };
    for (const auto& c : cases) {
        // before counts the link calls made by earlier cases, so each case checks only its own
        // increase.
        size_t before = l.LinkCalls().size();
        void* object = l.h.Links().CreateThroughFactory(c.typeName, 0);
        Strings calls = l.LinkCalls();
        ASSERT_EQ(calls.size(), before + 1) << c.typeName;
        EXPECT_EQ(calls.back().rfind(std::string("NewLink ") + c.hostClass + " -> ", 0), 0u) << calls.back();
        // The handle is found by scanning the host's objects for the one that holds the factory's
        // result; 0 means it was not found.
        int32_t handle = 0;
        for (const auto& [h, o] : l.h.Links().Objects())
            if (o.addInObject == object) handle = h;
        ASSERT_NE(handle, 0) << c.typeName;
        // A factory called with a handle takes it over without a host call.
        void* taken = l.h.Links().CreateThroughFactory(c.typeName, 777);
        EXPECT_EQ(l.LinkCalls().size(), before + 1);
        // The object made with handle 777 is freed through the class's exported DelObject, the
        // first one through the host's path; neither may add a link call.
        auto* del = l.h.Export<void(void*)>(c.exportClass, "DelObject");
        ASSERT_NE(del, nullptr);
        del(taken);
        l.h.Links().DeleteThroughDelObject(handle);
        EXPECT_EQ(l.LinkCalls().size(), before + 1) << c.typeName;
    }
}

// The command is set on the host's side of a menu entry that the host made itself; the click
// reports true, yet the library's GetCommand is never called.
TEST(Links, AClickOnAnEntryTheHostMadeReachesNoReceiver) {
    Loaded l;
    int32_t handle = l.h.Links().CreateThroughNewObject("CMenuItem", "CMenuItem");
    l.h.Links().MenuItem(handle)->command = 204;
    EXPECT_TRUE(l.h.Links().ClickMenuItem(handle));
    EXPECT_EQ(l.h.CountCalls("CMenuItem.GetCommand"), 0u);
    l.h.Links().DeleteThroughDelObject(handle);
}

}  // namespace
