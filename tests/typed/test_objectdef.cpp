// The object definition's refusals: a damaged transfer record from the host
// (the definition is not made and its host link goes back), a field name the
// class lacks, and a field position outside the class.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AW_RoObjectDef.h"
#include "fake_host.h"
#include "vcl/exception.h"

using typedtest::FakeHost;

namespace {

// "_CRoObjectDef" of a host that answers Init with a prepared record of a
// class with three fields, and the field number it is told.
struct DefinitionHost : FakeHost {
    // Static because Init is a plain function pointer. Each DefinitionHost constructor resets it
    // to class "AwCCustomer" with three fields and one primary-key field; cases then damage single
    // counts.
    static inline KW_CRoObjectDefInit record{};
    static inline int32_t fieldNo = 0;

    static int32_t NewLink(int32_t context, void*) {
        calls.push_back({"_CRoObjectDef.NewLink", {context}});
        return nextLink++;
    }
    static void DelLink(int32_t link) { calls.push_back({"_CRoObjectDef.DelLink", {link}}); }
    // Copies the prepared record over the caller's but restores the caller's Size, so a test's
    // record never changes the size the definition sent.
    static void Init(int32_t link, KW_CRoObjectDefInit* init) {
        calls.push_back({"_CRoObjectDef.Init", {link}});
        const int32_t size = init->Size;
        *init = record;
        init->Size = size;
        // The host hands its own string over; the definition frees it.
        init->Name6 = KW_StrAlloc(u"sixth", 5);
    }
    // Ignores the name and answers whatever fieldNo the test has set.
    static int32_t GetFieldNo(int32_t link, const KW_WChar*, int32_t) {
        calls.push_back({"_CRoObjectDef.GetFieldNo", {link}});
        return fieldNo;
    }
    // Only records the call; the field definition is left as the caller passed it.
    static void GetFieldDef(int32_t link, int32_t field, KW_RoFieldDef*) {
        calls.push_back({"_CRoObjectDef.GetFieldDef", {link, field}});
    }

    // The FakeHost base constructor has already cleared the static maps, so these five entries
    // join the NewLink/DelLink pairs it offers.
    DefinitionHost() {
        record = KW_CRoObjectDefInit{};
        record.Name2 = u"AwCCustomer";
        record.FieldCount = 3;
        record.PKCount = 1;
        fieldNo = 0;
        functions["_CRoObjectDef.NewLink"] = reinterpret_cast<void*>(&NewLink);
        functions["_CRoObjectDef.DelLink"] = reinterpret_cast<void*>(&DelLink);
        functions["_CRoObjectDef.Init"] = reinterpret_cast<void*>(&Init);
        functions["_CRoObjectDef.GetFieldNo"] = reinterpret_cast<void*>(&GetFieldNo);
        functions["_CRoObjectDef.GetFieldDef"] = reinterpret_cast<void*>(&GetFieldDef);
    }
    // Once any "_CRoObjectDef.NewLink" is in the log, this answers the last handle handed out.
    // That is this object's handle only while no other NewLink has followed; the answer is 0 when
    // none was made.
    static int64_t LinkOfNew() {
        for (const auto& c : calls)
            if (c.function == "_CRoObjectDef.NewLink") return nextLink - 1;
        return 0;
    }
    // Handles from each "_CRoObjectDef.DelLink" in the log, in log order.
    static std::vector<int64_t> Released() {
        std::vector<int64_t> links;
        for (const auto& c : calls)
            if (c.function == "_CRoObjectDef.DelLink") links.push_back(c.args[0]);
        return links;
    }
};

// Each case damages one count of the record. Building a definition must throw a vcl::Exception
// whose text contains "damaged" and the case's count name, and the one link made must be released
// exactly once.
TEST(ObjectDefinition, ADamagedRecordIsRefusedAndItsLinkReleased) {
    struct Case {
        const char* what;
        std::function<void(KW_CRoObjectDefInit&)> damage;
    } cases[] = {
        {"the primary-key field count", [](KW_CRoObjectDefInit& r) { r.PKCount = KW_RO_MAX_KEY_FIELDS + 1; }},
        {"the secondary-key field count", [](KW_CRoObjectDefInit& r) { r.SKCount = -1; }},
        {"the reference count", [](KW_CRoObjectDefInit& r) { r.RefCount = KW_RO_MAX_REFERENCES + 1; }},
        {"the second list's count",
         [](KW_CRoObjectDefInit& r) {
             // B is set so that the second list's count is checked at all; see the next test.
             r.B = 1;
             r.SecondCount = KW_RO_MAX_SECOND + 1;
         }},
        {"the third list's count", [](KW_CRoObjectDefInit& r) { r.ThirdCount = -5; }},
        {"the field count", [](KW_CRoObjectDefInit& r) { r.FieldCount = -1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh host for each case resets the record and the call log.
        DefinitionHost host;
        c.damage(DefinitionHost::record);
        try {
            AW::CRoObjectDef definition;
            // Reached only if the constructor returned, that is, if the damaged record was
            // accepted.
            ADD_FAILURE() << "a damaged record was taken";
        } catch (const vcl::Exception& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find("damaged"), std::string::npos) << text;
            EXPECT_NE(text.find(c.what), std::string::npos) << text;
        }
        const int64_t link = DefinitionHost::LinkOfNew();
        ASSERT_NE(link, 0);
        EXPECT_EQ(DefinitionHost::Released(), std::vector<int64_t>{link});
    }
    // The full sizes of the lists are still taken.
    DefinitionHost host;
    // Counts exactly at their maxima are accepted, while one above them fails in the cases above.
    DefinitionHost::record.PKCount = KW_RO_MAX_KEY_FIELDS;
    DefinitionHost::record.RefCount = KW_RO_MAX_REFERENCES;
    DefinitionHost::record.ThirdCount = KW_RO_MAX_THIRD;
    {
        AW::CRoObjectDef definition;
        EXPECT_EQ(definition.GetFieldCount(), 3);
        EXPECT_TRUE(DefinitionHost::Released().empty());
    }
    // The link is released once, when the definition is destroyed, and not earlier.
    EXPECT_EQ(DefinitionHost::Released().size(), 1u);
}

// With B false the second list is not taken over, so its count is neither
// checked nor kept, whatever the host left there.
TEST(ObjectDefinition, TheSecondListCountsOnlyWhenBIsSet) {
    // b and count go into the record; kept is what GetSecondCount must answer.
    struct Case {
        int32_t b, count, kept;
    } cases[] = {
        {0, 5, 0},
        {0, KW_RO_MAX_SECOND + 1, 0},
        {0, -1, 0},
        {1, 5, 5},
        {1, KW_RO_MAX_SECOND, KW_RO_MAX_SECOND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.b) + " " + std::to_string(c.count));
        DefinitionHost host;
        DefinitionHost::record.B = c.b;
        DefinitionHost::record.SecondCount = c.count;
        AW::CRoObjectDef definition;
        EXPECT_EQ(definition.GetSecondCount(), c.kept);
    }
}

// An unknown name (-1) and a number equal to the field count (3) both give "not found", and
// positions -1 and 3 are refused with the field count. None of the four asks the host for a field
// definition.
TEST(ObjectDefinition, FieldNamesAndPositionsOutsideTheClassAreRefused) {
    DefinitionHost host;
    AW::CRoObjectDef definition;
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {"name the host does not know", [&] { DefinitionHost::fieldNo = -1; definition.GetFieldNo(u"CTIY"); },
         "AwCCustomer.CTIY: the field was not found"},
        {"number past the last field", [&] { DefinitionHost::fieldNo = 3; definition.GetFieldNo(u"ODD"); },
         "AwCCustomer.ODD: the field was not found"},
        {"position below 0", [&] { definition.GetFieldDef(-1); }, "Field definition -1 of AwCCustomer is out of range (3 fields)"},
        {"position past the last field", [&] { definition.GetFieldDef(3); },
         "Field definition 3 of AwCCustomer is out of range (3 fields)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the log for each case makes the GetFieldDef count below cover only that case.
        FakeHost::calls.clear();
        try {
            c.call();
            ADD_FAILURE() << "no exception";
        } catch (const vcl::Exception& e) {
            EXPECT_EQ(std::string(e.what()), c.text);
        }
        EXPECT_EQ(FakeHost::Count("_CRoObjectDef.GetFieldDef"), 0u);  // the host is not asked out of range
    }
    // Inside the class both answer.
    DefinitionHost::fieldNo = 2;
    // Field 2 is the last of the three, so the name lookup passes and exactly one GetFieldDef
    // reaches the host.
    EXPECT_EQ(definition.GetFieldNo(u"CITY"), 2);
    EXPECT_NE(definition.GetFieldDef(2), nullptr);
    EXPECT_EQ(FakeHost::Count("_CRoObjectDef.GetFieldDef"), 1u);
}

}  // namespace
