// Export table, host binding, class registry hand-over, add-in object and
// host services, driven in-process with a fake host table.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "AW_AddIn.h"
#include "AW_HostServices.h"
#include "AW_RegisteredClasses.h"
#include "KW_FunctionExportMap.h"
#include "KW_HostBinding.h"
#include "UTL_Assert.h"
#include "msgbox/msgbox.h"
#include "text/utf.h"
#include "ui/forms.h"
#include "ui/script.h"

namespace {

// A fake host: counts Resolve calls and answers from a map.
struct FakeHost {
    // The members are static so that the plain function pointers in the host table can reach them;
    // each constructor clears them, so a test sees only its own calls.
    static inline std::map<std::string, void*> functions;
    static inline std::vector<std::string> resolved;
    static inline std::vector<std::string> registered;
    // Every lookup is logged as Class.Method, failed ones too, and an unknown key answers null.
    static void* Resolve(const char* c, const char* m) {
        std::string key = std::string(c) + "." + m;
        resolved.push_back(key);
        auto it = functions.find(key);
        return it == functions.end() ? nullptr : it->second;
    }
    // Only the name is recorded; the record and the factory are ignored.
    static void RegisterClass(KW_CAddInInit*, const char* name, KW_ClassFactory) { registered.push_back(name); }

    // Both are value-initialised, so every host function that is not set below stays null.
    KW_CHostFunctions table{};
    KW_CAddInInit record{};
    FakeHost() {
        functions.clear();
        resolved.clear();
        registered.clear();
        table.Resolve = &Resolve;
        table.RegisterClass = &RegisterClass;
        record.HostFunctions = &table;
        // This context comes back as the ctx argument of the host's RegisterFormClass, which gives
        // the "42:" prefix in the form log.
        record.HostContext = 42;
        // The record is the library's current host record until the destructor sets it back to
        // null.
        KW::SetCurrentHostRecord(&record);
    }
    ~FakeHost() { KW::SetCurrentHostRecord(nullptr); }
};

// Records assertion boxes and answers them.
struct BoxRecorder {
    std::vector<std::u16string> texts;
    // The handler records each box's text and answers with the given button, so assertions run
    // without a screen; the lambda captures this, so the recorder must stay where it was built.
    explicit BoxRecorder(int answer) {
        plat::SetMessageBoxHandler([this, answer](const plat::MessageBoxRequest& b) -> std::optional<int> {
            texts.push_back(b.text);
            return answer;
        });
    }
    ~BoxRecorder() { plat::SetMessageBoxHandler({}); }
};

// The dummies only provide distinct addresses that tell registrations apart.
int Dummy1() { return 1; }
int Dummy2() { return 2; }

// Count must still be 0 after the lookup, so a lookup of an unknown key adds nothing to the table.
TEST(ExportTable, LookupBeforeAnyRegistrationIsNullAndCreatesNothing) {
    // This test binary links no unit that registers functions statically.
    EXPECT_EQ(KW::CFunctionExportMap::Count(), 0u);
    EXPECT_EQ(KW_LookupExport("AAddIn", "Init"), nullptr);
    EXPECT_EQ(KW::CFunctionExportMap::Count(), 0u);
}

// A second registration under the same key shows one assertion box from the export map; answering
// No lets it go on, the later function wins, and both names are case-sensitive.
TEST(ExportTable, DuplicateKeyIsReportedAndTheLaterFunctionWins) {
    BoxRecorder boxes(plat::IDNO);
    KW::RegisterExport(&Dummy1, "T", "Dup");
    KW::RegisterExport(&Dummy2, "T", "Dup");
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(plat::ToUtf8(boxes.texts[0]).find("\nKW_FunctionExportMap\nLine 39"), std::string::npos);
    EXPECT_EQ(KW_LookupExport("T", "Dup"), reinterpret_cast<void*>(&Dummy2));
    EXPECT_EQ(KW_LookupExport("t", "Dup"), nullptr);
    EXPECT_EQ(KW_LookupExport("T", "dup"), nullptr);
}

int Dummy3() { return 3; }
int Dummy4() { return 4; }

// Lookups compare the two names with the table's "Class.Method" keys as they
// stand: neighbours in the key order, prefixes and names beyond ASCII.
TEST(ExportTable, ALookupFindsExactlyTheKeyOfItsTwoNames) {
    BoxRecorder boxes(plat::IDNO);
    KW::RegisterExport(&Dummy1, "Order", "Get");
    KW::RegisterExport(&Dummy2, "Order", "GetAll");
    KW::RegisterExport(&Dummy3, "OrderX", "Get");
    KW::RegisterExport(&Dummy4, "Prüfung", "Öffnen");
    const auto fn = [](int (*f)()) { return reinterpret_cast<void*>(f); };
    struct Case {
        const char* cls;
        const char* method;
        void* expected;
    } cases[] = {
        {"Order", "Get", fn(&Dummy1)},   {"Order", "GetAll", fn(&Dummy2)}, {"OrderX", "Get", fn(&Dummy3)},
        {"Prüfung", "Öffnen", fn(&Dummy4)}, {"Order", "Ge", nullptr},     {"Order", "GetAl", nullptr},
        {"Order", "GetAllX", nullptr},   {"Orde", "Get", nullptr},         {"Order", "", nullptr},
        {"", "", nullptr},               {"Order.Get", "", nullptr},       {"Prüfung", "Offnen", nullptr},
        {"OrderX", "Ge", nullptr},       {nullptr, "Get", nullptr},
    };
    // A null class name must miss without failing, and none of these lookups may raise an
    // assertion box.
    for (const Case& c : cases)
        EXPECT_EQ(KW_LookupExport(c.cls, c.method), c.expected) << (c.cls ? c.cls : "null") << "." << c.method;
    EXPECT_TRUE(boxes.texts.empty());
}

int32_t HostTwice(int32_t x) { return 2 * x; }

// KW_HOST binds a required host function at this call site; KW_HOST_OPT binds an optional one that
// may be null.
int32_t CallBoundTwice(int32_t x) { return KW_HOST("Fake", "Twice", int32_t(int32_t))(x); }
void* BoundMissing() { return reinterpret_cast<void*>(KW_HOST_OPT("Fake", "Missing", int32_t(int32_t))); }

// The resolve log must hold each key once, although each site is called twice, so every site keeps
// its first result, null included.
TEST(HostBinding, EachCallSiteResolvesOnceAndKeepsNullToo) {
    FakeHost fake;
    FakeHost::functions["Fake.Twice"] = reinterpret_cast<void*>(&HostTwice);
    EXPECT_EQ(CallBoundTwice(4), 8);
    EXPECT_EQ(CallBoundTwice(5), 10);
    EXPECT_EQ(BoundMissing(), nullptr);
    // A host that learns the function later is not asked again at that site.
    FakeHost::functions["Fake.Missing"] = reinterpret_cast<void*>(&HostTwice);
    EXPECT_EQ(BoundMissing(), nullptr);
    std::vector<std::string> expected{"Fake.Twice", "Fake.Missing"};
    EXPECT_EQ(FakeHost::resolved, expected);
}

// A required function the host does not know throws XMissingHostFunction, whose message names the
// key; FAIL is reached only when nothing throws.
TEST(HostBinding, AMissingRequiredFunctionRaisesNamingClassAndMethod) {
    FakeHost fake;
    try {
        KW_HOST("Fake", "Absent", void())();
        FAIL();
    } catch (const KW::XMissingHostFunction& e) {
        EXPECT_NE(std::string(e.what()).find("Fake.Absent"), std::string::npos);
    }
}

// The registry tests need only a factory address; this one never makes an object.
void* MakeNothing(int32_t) { return nullptr; }

// The host receives the classes in registration order, and the registry is emptied; a second
// hand-over raises one assertion box and registers nothing more.
TEST(ClassRegistry, HandOverKeepsOrderAndDeletesTheRegistry) {
    FakeHost fake;
    AW::RegisterClass("N::First", &MakeNothing);
    AW::RegisterClass("N::Second", &MakeNothing);
    AW::HandOverRegisteredClasses(&fake.record);
    std::vector<std::string> expected{"N::First", "N::Second"};
    EXPECT_EQ(FakeHost::registered, expected);
    EXPECT_FALSE(AW::HasRegisteredClasses());

    BoxRecorder boxes(plat::IDNO);
    AW::HandOverRegisteredClasses(&fake.record);  // nothing left: line 152
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(plat::ToUtf8(boxes.texts[0]).find("AW_RegisteredClasses\nLine 152"), std::string::npos);
    EXPECT_EQ(FakeHost::registered.size(), 2u);
}

// With RegisterClass null in the host table, hand-over shows one assertion box instead of calling
// through it.
TEST(ClassRegistry, MissingRegisterClassIsReportedAndNotCalled) {
    FakeHost fake;
    fake.table.RegisterClass = nullptr;
    AW::RegisterClass("N::Third", &MakeNothing);
    BoxRecorder boxes(plat::IDNO);
    AW::HandOverRegisteredClasses(&fake.record);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(plat::ToUtf8(boxes.texts[0]).find("Line 156"), std::string::npos);
}

// The pure add-in members get fixed answers; -1 from DoCommandLine tests the widening to 64 bits.
struct TestAddIn : AW::AAddIn {
    std::u16string GetAddInName() override { return u"T"; }
    std::u16string GetVersionText() override { return u"1"; }
    std::u16string GetCopyrightText() override { return u"c"; }
    int32_t DoCommandLine(const std::u16string&) override { return -1; }
};

// Constructing an add-in makes it the current one; deleting the newer one gives the role back to
// the one made before it.
TEST(AddInObject, DeletingASecondObjectHandsTheRoleBack) {
    TestAddIn first;
    EXPECT_EQ(AW::TheAddIn(), &first);
    {
        auto* second = new TestAddIn;
        EXPECT_EQ(AW::TheAddIn(), second);
        delete second;
    }
    EXPECT_EQ(AW::TheAddIn(), &first);
}

// The 32-bit result -1 must be stored as the int64 -1 and also returned, not widened to
// 4294967295.
TEST(AddInObject, DoCommandLine64SignExtends) {
    TestAddIn a;
    int64_t out = 0;
    EXPECT_EQ(a.DoCommandLine64(u"x", &out), -1);
    EXPECT_EQ(out, int64_t{-1});
}

// An add-in that does not name its caption shows the application's title.
TEST(AddInObject, DefaultCaptionIsTheApplicationsTitle) {
    TestAddIn a;
    // The application title is shared global state, so it is saved here and restored at the end.
    const std::u16string saved = vcl::Application()->Title;
    for (const std::u16string title : {u"Pr\u00fcfprogramm", u""}) {
        vcl::Application()->Title = title;
        EXPECT_EQ(a.GetCaption(), title);
    }
    // With no application present, the caption is empty whatever the title; presence is switched
    // back on before the title is restored.
    ui::SetApplicationPresent(false);
    EXPECT_EQ(a.GetCaption(), u"");
    ui::SetApplicationPresent(true);
    vcl::Application()->Title = saved;
}

// Each host form registration is logged as its context and class name joined by a colon.
std::vector<std::string> g_forms;
void HostRegisterFormClass(int32_t ctx, const char* cls) { g_forms.push_back(std::to_string(ctx) + ":" + cls); }

// Before there is a host record, RegisterFormClass queues the class; HostInit sends the queue to
// the host and empties it, and later registrations reach the host at once.
TEST(AddInObject, QueuedFormClassesReachTheHostAtInitThenDirectly) {
    TestAddIn a;
    g_forms.clear();
    AW::RegisterFormClass(&a, "TDLG_Early");  // no host record yet: queued
    EXPECT_EQ(AW::QueuedFormClasses().size(), 1u);
    FakeHost fake;
    FakeHost::functions["CAddIn.RegisterFormClass"] = reinterpret_cast<void*>(&HostRegisterFormClass);
    a.HostInit();
    EXPECT_EQ(g_forms, std::vector<std::string>{"42:TDLG_Early"});
    EXPECT_TRUE(AW::QueuedFormClasses().empty());
    AW::RegisterFormClass(&a, "TDLG_Late");
    EXPECT_EQ(g_forms.back(), "42:TDLG_Late");
}

// A program that links the library keeps it loaded when the host closes it:
// ending the add-in must set back what the entry and the initialisation gave
// the host, so that the next host's entry hands over the same again.
TEST(AddInObject, EndingTheAddInSetsBackWhatTheEntryHandedOver) {
    TestAddIn a;
    g_forms.clear();
    AW::RegisterClass("N::Kept", &MakeNothing);
    AW::RegisterFormClass(&a, "TDLG_Kept");  // queued until the add-in is initialised
    std::vector<std::string> first;
    {
        FakeHost fake;
        FakeHost::functions["CAddIn.RegisterFormClass"] = reinterpret_cast<void*>(&HostRegisterFormClass);
        // The host's order is followed: classes are handed over first, then HostInit sends the
        // queued forms.
        AW::HandOverRegisteredClasses(&fake.record);
        a.HostInit();
        first = FakeHost::registered;
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first.back(), "N::Kept");
        EXPECT_FALSE(AW::HasRegisteredClasses());
        EXPECT_TRUE(AW::QueuedFormClasses().empty());
    }
    // The session ends after the first host is gone and must put the class back into the registry
    // and the form class back into the queue.
    AW::EndAddInSession();
    EXPECT_TRUE(AW::HasRegisteredClasses());
    auto queued = AW::QueuedFormClasses();
    EXPECT_NE(std::find(queued.begin(), queued.end(), std::string("TDLG_Kept")), queued.end());

    FakeHost again;
    FakeHost::functions["CAddIn.RegisterFormClass"] = reinterpret_cast<void*>(&HostRegisterFormClass);
    BoxRecorder boxes(plat::IDNO);
    // The second host gets the same class list without an assertion box, and HostInit sends the
    // kept form class with the new record's context, 42.
    AW::HandOverRegisteredClasses(&again.record);
    EXPECT_TRUE(boxes.texts.empty());  // no "nothing left" assertion
    EXPECT_EQ(FakeHost::registered, first);
    g_forms.clear();
    a.HostInit();
    EXPECT_NE(std::find(g_forms.begin(), g_forms.end(), std::string("42:TDLG_Kept")), g_forms.end());
}

// The test sets the host's error code and counts how often the message is fetched.
int32_t g_code = 0;
int g_messageCalls = 0;
int32_t HostLastError(int32_t) { return g_code; }
const char16_t* HostLastErrorMessage(int32_t) {
    ++g_messageCalls;
    return u"Satz gesperrt";
}

// An error code of 0 means no error, and the message is not fetched; a code of 5 throws CException
// carrying that code and the host's message.
TEST(HostServices, CheckLastErrorThrowsOnlyForAHostError) {
    FakeHost fake;
    FakeHost::functions["CAddIn.GetLastError"] = reinterpret_cast<void*>(&HostLastError);
    FakeHost::functions["CAddIn.GetLastErrorMessage"] = reinterpret_cast<void*>(&HostLastErrorMessage);
    g_code = 0;
    g_messageCalls = 0;
    EXPECT_NO_THROW(AW::AAddIn::CheckLastError());
    EXPECT_EQ(g_messageCalls, 0);
    g_code = 5;
    try {
        AW::AAddIn::CheckLastError();
        FAIL();
    } catch (const AW::CException& e) {
        EXPECT_EQ(e.Code(), 5);
        EXPECT_EQ(e.Message(), u"Satz gesperrt");
    }
}

// With the add-in's host handle at 0, the path comes from the library's own folder without any
// host lookup; it is absolute and ends in a slash.
TEST(HostServices, AddInPathBeforeRegistrationIsTheLibraryFolder) {
    FakeHost fake;
    TestAddIn a;  // host handle 0: no host call
    std::u16string path = AW::CAddIn::GetAddInPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), u'/');
    EXPECT_EQ(path.front(), u'/');
    EXPECT_TRUE(FakeHost::resolved.empty());
}

// On Yes, Assert throws XAssert, whose text joins the internal-error prefix, the message, the file
// and "Line" with the number on separate lines, even for an empty message or a negative line; the
// box adds a question; on No, Assert returns.
TEST(Assertion, TextAndAnswers) {
    const std::string prefix = UTL::GetXMsgText(UTL::EXStrings::InternalError);
    struct Case {
        const char* message;
        const char* file;
        int line;
        std::string text;
    } cases[] = {
        {"x", "F", 12, prefix + "x\nF\nLine 12"},
        {"", "F", 1, prefix + "\nF\nLine 1"},
        {"m", "G", -3, prefix + "m\nG\nLine -3"},
    };
    for (const auto& c : cases) {
        BoxRecorder boxes(plat::IDYES);
        try {
            UTL::Assert(c.message, c.file, c.line);
            FAIL() << "Yes must throw";
        } catch (const UTL::XAssert& e) {
            EXPECT_EQ(e.what(), c.text);
            EXPECT_EQ(plat::ToUtf8(e.GetText()), c.text);
        }
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(plat::ToUtf8(boxes.texts[0]), c.text + "\n\n Throw Assertion ?");
    }
    BoxRecorder no(plat::IDNO);
    EXPECT_NO_THROW(UTL::Assert("x", "F", 1));
}

// With the handler cleared there is no one to answer, and Assert throws just as on Yes.
TEST(Assertion, NobodyAtTheScreenMeansYes) {
    plat::SetMessageBoxHandler({});
    EXPECT_THROW(UTL::Assert("x", "F", 1), UTL::XAssert);
}

}  // namespace
