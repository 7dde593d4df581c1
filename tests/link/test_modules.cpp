// Module and tester interfaces: links, named keys and host calls, against
// the stand-in host.
#include "AW_Devices.h"
#include "AW_Lists.h"
#include "AW_Modules.h"
#include "LinkFixture.h"
#include "UTL_TextStreams.h"
#include "vcl/stream.h"

namespace {

using Strings = std::vector<std::string>;

// A safety-tester module that records each call made into it and keeps the detection handler it
// was given. DetectTester answers detectAnswer, 3 unless a test changes it.
struct Module : AW::AM_SafetyTester {
    using AW::AM_SafetyTester::AM_SafetyTester;
    Strings calls;
    int32_t detectAnswer = 3;
    AW::ADetectionHandler* handler = nullptr;
    const char* GetTypeName() const override { return "T::Module"; }
    std::u16string GetCaption() override { return u"Modul Ü"; }
    std::u16string GetVersionText() override { return u"Version 1.0"; }
    void Init() override { calls.push_back("Init"); }
    void ReAddFunctions() override { calls.push_back("ReAddFunctions"); }
    int32_t DetectTester(AW::ADetectionHandler& h) override {
        calls.push_back("DetectTester");
        handler = &h;
        return detectAnswer;
    }
};

// A function-tester module whose DrawResult sums its five arguments, so a call that reaches it
// with 1 to 5 gives 15.
struct FunctionModule : AW::AM_FunctionTester {
    using AW::AM_FunctionTester::AM_FunctionTester;
    const char* GetTypeName() const override { return "T::FunctionModule"; }
    std::u16string GetCaption() override { return {}; }
    std::u16string GetVersionText() override { return {}; }
    int32_t DetectTester(AW::ADetectionHandler&) override { return 0; }
    int32_t DrawResult(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e) override {
        return static_cast<int32_t>(a + b + c + d + e);
    }
};

// A safety tester that logs each Power call as "on" or "off" and hands out the facts set in give.
struct Tester : AW::ASafetyTester {
    using AW::ASafetyTester::ASafetyTester;
    Strings power;
    AW::CTesterInfo give;
    bool answer = true;
    std::u16string GetCaption() override { return u"Tester"; }
    std::u16string GetVersionText() override { return u"1"; }
    bool Measure(const std::u16string&, intptr_t, intptr_t, intptr_t) override { return false; }
    bool Power(bool on) override {
        power.push_back(on ? "on" : "off");
        return true;
    }
    // Fills only what it was told to give; leaves the rest as it finds it.
    bool GetTesterInfo(AW::CTesterInfo* info) override {
        // Empty texts and zero values count as not given, so the record keeps what it already held
        // for them.
        for (int i = 0; i < 4; ++i) {
            if (!give.Texts[i].empty()) info->Texts[i] = give.Texts[i];
            if (give.Values[i]) info->Values[i] = give.Values[i];
        }
        return answer;
    }
};

// The module asks for its link as CM_SafetyTester, its most derived level. The host stores the
// AObject base address, not the Module address, and the release goes through AObject.
TEST_F(LinkTest, AModuleGetsItsLinkFromItsMostDerivedLevelAndReleasesItThroughAObject) {
    int32_t link = 0;
    {
        Module m(0, 1);
        link = m.GetLink();
        EXPECT_EQ(L().Find(link)->addInObject, static_cast<void*>(static_cast<AW::AObject*>(&m)));
    }
    EXPECT_EQ(LinkCalls(), (Strings{"NewLink CM_SafetyTester -> " + std::to_string(link),
                                    "DelLink AObject " + std::to_string(link)}));
}

// A tester made with handle 0 asks the host once under CSafetyTester, and one given handle 55
// takes it over without a call. Neither logs a DelLink when destroyed.
TEST_F(LinkTest, ATesterAsksCSafetyTesterOnceAndNeverReleases) {
    int32_t link = 0;
    { Tester t(0, 1); link = t.GetLink(); }
    { Tester t(55, 1); EXPECT_EQ(t.GetLink(), 55); }
    EXPECT_EQ(LinkCalls(), (Strings{"NewLink CSafetyTester -> " + std::to_string(link)}));
}

// Open, Close and IsActive answer true without using the module, even when it is null. The
// exported Init runs Init and then ReAddFunctions, in that order.
TEST_F(LinkTest, ModuleKeysForwardAndOpenCloseIsActiveTouchNothing) {
    auto* m = new Module(0, 1);
    // The host keys receive the AObject base pointer, so every call below passes that pointer
    // rather than m itself.
    void* self = static_cast<AW::AObject*>(m);
    for (const char* key : {"Open", "Close", "IsActive"}) {
        auto* fn = H().Export<bool(void*)>("AModule", key);
        ASSERT_NE(fn, nullptr) << key;
        EXPECT_TRUE(fn(self));
        EXPECT_TRUE(fn(nullptr));  // the module is not touched
    }
    H().Export<void(void*)>("AModule", "Init")(self);
    EXPECT_EQ(m->calls, (Strings{"Init", "ReAddFunctions"}));

    KW_HostString text = nullptr;
    auto* caption = H().Export<KW_HostString*(KW_HostString*, void*)>("AModule", "GetCaption");
    // The caption key writes into the host string it is given and returns that same pointer. The
    // string is then freed with KW_StrFree.
    EXPECT_EQ(caption(&text, self), &text);
    EXPECT_EQ(std::u16string(text), u"Modul Ü");
    KW_StrFree(text);

    auto* cid = H().Export<int32_t(void*)>("AObject", "GetAddInCID");
    // The class id is asked of the host by the module's type name, which adds one "GetClassId
    // T::Module" line to the log.
    cid(self);
    EXPECT_EQ(H().CountCalls("GetClassId T::Module"), 1u);

    // Ending the pair from the host side must log no DelLink.
    L().DeleteThroughDelObject(m->GetLink());  // "AModule.DelObject"
    EXPECT_EQ(H().CountCalls("DelLink"), 0u);
}

// DetectDevices on a tester module goes to DetectTester and returns its answer, 3 by default.
TEST_F(LinkTest, DetectDevicesOnATesterModuleReachesDetectTesterWithTheHostsHandler) {
    Module m(0, 1);
    void* self = static_cast<AW::AObject*>(&m);
    auto* detect = H().Export<int32_t(void*, const KW_CDetectionHandlerTable*)>("AM_Device", "DetectDevices");
    ASSERT_NE(detect, nullptr);
    EXPECT_EQ(detect(self, L().DetectionHandler()), 3);
    EXPECT_EQ(m.calls, (Strings{"DetectTester"}));

    // The handler the module gets passes its reports on to the host.
    struct Reporting : Module {
        using Module::Module;
        Tester* found = nullptr;
        int32_t DetectTester(AW::ADetectionHandler& h) override {
            // The reports must reach the host in order. The null device adds no log line, so only
            // ReportValues, ReportDevice with the found tester's link and QueryHost appear.
            h.ReportDevice(nullptr);  // nothing for no device
            h.ReportValues(1, 2);
            h.ReportDevice(found);
            return h.QueryHost();
        }
    } r(0, 1);
    Tester t(0, 1);
    r.found = &t;
    auto* detectTester = H().Export<int32_t(void*, const KW_CDetectionHandlerTable*)>("AM_Tester", "DetectTester");
    // The host's queryHostAnswer comes back unchanged through QueryHost and DetectTester.
    EXPECT_EQ(detectTester(static_cast<AW::AObject*>(&r), L().DetectionHandler()), L().queryHostAnswer);
    EXPECT_EQ(Calls({"Detect."}), (Strings{"Detect.ReportValues 1 2", "Detect.ReportDevice " + std::to_string(t.GetLink()),
                                            "Detect.QueryHost"}));
}

// The function-tester keys answer 0 for a module that is not a function tester and for null. They
// reach DrawResult only for a real function tester.
TEST_F(LinkTest, FunctionTesterKeysAnswerZeroForModulesThatAreNone) {
    Module plain(0, 1);
    FunctionModule fn(0, 1);
    auto* draw = H().Export<int32_t(void*, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t)>("AM_FunctionTester",
                                                                                               "DrawResult");
    auto* drawable = H().Export<int32_t(void*, intptr_t)>("AM_FunctionTester", "IsResultDrawable");
    auto* chart = H().Export<int32_t(void*, intptr_t, intptr_t, intptr_t, intptr_t)>("AM_FunctionTester", "ConvertToChart");
    ASSERT_TRUE(draw && drawable && chart);
    EXPECT_EQ(draw(static_cast<AW::AObject*>(&plain), 1, 2, 3, 4, 5), 0);
    EXPECT_EQ(drawable(static_cast<AW::AObject*>(&plain), 1), 0);
    EXPECT_EQ(chart(static_cast<AW::AObject*>(&plain), 1, 2, 3, 4), 0);
    EXPECT_EQ(draw(nullptr, 1, 2, 3, 4, 5), 0);
    EXPECT_EQ(draw(static_cast<AW::AObject*>(&fn), 1, 2, 3, 4, 5), 15);
}

// Three testers fill fresh host records one after another: the first gives texts and values, the
// second gives only its second text, and the third answers false.
TEST_F(LinkTest, TesterInfoIsCopiedIntoTheHostRecordAndNeverCarriedOver) {
    Tester first(0, 1), second(0, 1), declining(0, 1);
    first.give.Texts[0] = u"Hersteller";
    first.give.Texts[1] = u"QX480";
    first.give.Texts[2] = u"1.2";
    first.give.Texts[3] = u"nicht kopiert";
    first.give.Values[0] = 11;
    first.give.Values[3] = 44;
    second.give.Texts[1] = u"Anderer";
    declining.answer = false;
    declining.give.Texts[0] = u"x";

    auto* info = H().Export<bool(void*, KW_CTesterRecord*)>("ATester", "GetTesterInfo");
    ASSERT_NE(info, nullptr);
    // The sentinel marks the host's reserved field, which must come through the call unchanged.
    int sentinel = 0;
    auto fresh = [&] {
        // The record is zero-initialized, so before the call its strings are null and its values
        // 0.
        KW_CTesterRecord r{};
        r.HostReserved = &sentinel;
        return r;
    };
    auto text = [](KW_HostString s) { return s ? std::u16string(s) : std::u16string(); };
    // Each call may place host strings in the record, and these are freed through KW_StrFree.
    auto release = [](KW_CTesterRecord& r) {
        for (auto& s : r.Strings) KW_StrFree(s);
    };

    KW_CTesterRecord a = fresh();
    EXPECT_TRUE(info(static_cast<AW::ADevice*>(&first), &a));
    EXPECT_EQ(text(a.Strings[0]), u"Hersteller");
    EXPECT_EQ(text(a.Strings[1]), u"QX480");
    EXPECT_EQ(text(a.Strings[2]), u"1.2");
    EXPECT_EQ(a.HostReserved, &sentinel);
    EXPECT_EQ(a.Values[0], 11);
    EXPECT_EQ(a.Values[3], 44);

    // The next tester tells only its name: nothing of the first one's facts.
    KW_CTesterRecord b = fresh();
    EXPECT_TRUE(info(static_cast<AW::ADevice*>(&second), &b));
    // Nothing of the first tester's facts is carried over: the second record holds only what the
    // second tester gave.
    EXPECT_EQ(text(b.Strings[0]), u"");
    EXPECT_EQ(text(b.Strings[1]), u"Anderer");
    EXPECT_EQ(text(b.Strings[2]), u"");
    EXPECT_EQ(b.Values[0], 0);
    EXPECT_EQ(b.Values[3], 0);

    // A tester answering false leaves the record as the host filled it.
    KW_CTesterRecord c = fresh();
    // The host sets this value before the call. A tester answering false must leave it, and the
    // null strings, as they were.
    c.Values[1] = 77;
    EXPECT_FALSE(info(static_cast<AW::ADevice*>(&declining), &c));
    EXPECT_EQ(c.Strings[0], nullptr);
    EXPECT_EQ(c.Values[1], 77);
    release(a);
    release(b);
    release(c);
}

// Complete2 with -1 leaves the power alone, 1 switches it on, and 0 and 2 switch it off. Plain
// Complete switches it on.
TEST_F(LinkTest, CompleteSwitchesThePowerOnlyForValuesOtherThanMinusOne) {
    Tester t(0, 1);
    void* self = static_cast<AW::ADevice*>(&t);
    auto* complete = H().Export<void(void*)>("ATester", "Complete");
    auto* complete2 = H().Export<void(void*, int32_t)>("ATester", "Complete2");
    ASSERT_TRUE(complete && complete2);
    struct Case {
        int32_t value;
        Strings power;
    } cases[] = {{-1, {}}, {0, {"off"}}, {1, {"on"}}, {2, {"off"}}};
    for (const auto& c : cases) {
        t.power.clear();
        complete2(self, c.value);
        EXPECT_EQ(t.power, c.power) << c.value;
    }
    t.power.clear();
    complete(self);
    EXPECT_EQ(t.power, (Strings{"on"}));
}

// While the host names no owner, GetFuncInfo asks ATester.GetOwner, gets null and answers 0
// without a function call. Once an owner is set, the next call asks again and keeps the answer. F1
// and F2 then go to the owner's CM_SafetyTester.GetFuncInfo, so GetOwner is called twice in all.
TEST_F(LinkTest, GetFuncInfoGoesThroughTheOwnerOnceTheHostNamesOne) {
    Tester t(0, 1);
    AW::CFuncElecSafety value(u"F1", 7);
    EXPECT_EQ(t.GetFuncInfo(u"F1", &value), 0);
    EXPECT_EQ(Calls({"ATester.", "CM_SafetyTester."}), (Strings{"ATester.GetOwner " + std::to_string(t.GetLink())}));

    Module owner(0, 1);
    L().TesterOwners()[t.GetLink()] = static_cast<AW::AObject*>(&owner);
    EXPECT_EQ(t.GetFuncInfo(u"F1", &value), L().funcInfoAnswer);
    EXPECT_EQ(t.GetFuncInfo(u"F2", &value), L().funcInfoAnswer);
    // Asked again after the null answer, then kept.
    EXPECT_EQ(H().CountCalls("ATester.GetOwner"), 2u);
    EXPECT_EQ(Calls({"CM_SafetyTester."}), (Strings{"CM_SafetyTester.GetFuncInfo " + std::to_string(owner.GetLink()) + " F1",
                                                    "CM_SafetyTester.GetFuncInfo " + std::to_string(owner.GetLink()) + " F2"}));
    EXPECT_EQ(t.GetOwner(), static_cast<AW::AObject*>(&owner));
}

// The host gets the tester link, the function text, and the links of the containers, with 0 for
// each one passed as null. The host's answer becomes the bool result, so setting
// measureDialogAnswer to 0 makes the call false.
TEST_F(LinkTest, MeasureDialogPassesTheContainersLinksAndZeroForMissingOnes) {
    Tester t(0, 1);
    AW::CValues values;
    AW::CResults results;
    AW::CEvalItems items;
    auto* dialog = H().Export<bool(void*, const char16_t*, void*, void*, void*)>("ATester", "ExecuteMeasureDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog(static_cast<AW::ADevice*>(&t), u"GMS4 1001002", &values, &results, &items));
    L().measureDialogAnswer = 0;
    EXPECT_FALSE(t.ExecuteMeasureDialog(u"GMS4 0101000", nullptr, nullptr, nullptr));
    std::string l = std::to_string(t.GetLink());
    EXPECT_EQ(Calls({"CSafetyTester."}),
              (Strings{"CSafetyTester.ExecuteMeasureDialog " + l + " GMS4 1001002 " + std::to_string(values.GetLink()) +
                           " " + std::to_string(results.GetLink()) + " " + std::to_string(items.GetLink()),
                       "CSafetyTester.ExecuteMeasureDialog " + l + " GMS4 0101000 0 0 0"}));
    // The multimeter dialog and PE search answer true by default. Setting peSearchAnswer to 0
    // makes the exported key answer false.
    EXPECT_TRUE(t.ExecuteMultimeterDialog());
    EXPECT_TRUE(t.ExecutePESearch());
    L().peSearchAnswer = 0;
    EXPECT_FALSE(H().Export<bool(void*)>("ASafetyTester", "ExecutePESearch")(static_cast<AW::ADevice*>(&t)));
}

// These are the answers of a tester that overrides little: SetPCMode gives true, power on/off is
// not available, and no function is available.
TEST_F(LinkTest, TesterDefaultsAndTextKeys) {
    Tester t(0, 1);
    void* self = static_cast<AW::ADevice*>(&t);
    KW_HostString s = nullptr;
    auto* caption = H().Export<KW_HostString*(KW_HostString*, void*)>("ATester", "GetCaption");
    auto* port = H().Export<KW_HostString*(KW_HostString*, void*)>("ADevice", "GetPortName");
    ASSERT_TRUE(caption && port);
    caption(&s, self);
    EXPECT_EQ(std::u16string(s), u"Tester");
    port(&s, self);  // an empty text replaces what the host string held
    EXPECT_EQ(s, nullptr);
    EXPECT_TRUE(H().Export<bool(void*, bool)>("ATester", "SetPCMode")(self, false));
    EXPECT_FALSE(H().Export<bool(void*)>("ASafetyTester", "IsPowerOnOffAvailable")(self));
    EXPECT_FALSE(H().Export<bool(void*, const char16_t*)>("ATester", "IsFunctionAvailable")(self, u"X"));
    size_t before = H().CallLog().size();
    // DelObject of a tester made with handle 9 in mode 0, and DelObject of null, must make no host
    // call, so the log length stays the same.
    H().Export<void(void*)>("ATester", "DelObject")(static_cast<AW::ADevice*>(new Tester(9, 0)));
    H().Export<void(void*)>("ADevice", "DelObject")(nullptr);
    EXPECT_EQ(H().CallLog().size(), before);
}

// Write and GetMemo wrap the host's stream for each call and write at its current position, after
// "ab". Read starts at position 0.
TEST_F(LinkTest, WriteAndMemoKeysWrapTheHostsStreamForTheCall) {
    struct Writing : Module {
        using Module::Module;
        int64_t readAt = -1;
        // The integers come out as text, so the stream reads "ab3-4x" after this call.
        void Write(BTL::COutStream& out) override { out << int32_t{3} << int32_t{-4} << "x"; }
        void Read(BTL::CInStream& in) override { readAt = in.Stream()->GetPosition(); }
        void GetMemo(intptr_t a, BTL::COutStream& out) override { out << "memo " << static_cast<int32_t>(a); }
    } m(0, 1);
    void* self = static_cast<AW::AObject*>(&m);
    vcl::TMemoryStream stream;
    stream.Write("ab", 2);  // writing continues where the stream stands
    H().Export<void(void*, vcl::TStream*)>("AObject", "Write")(self, &stream);
    H().Export<void(void*, intptr_t, vcl::TStream*)>("AM_Tester", "GetMemo")(self, 5, &stream);
    EXPECT_EQ(stream.Text(), "ab3-4xmemo 5");
    // Reading starts at the beginning of the stream.
    H().Export<void(void*, vcl::TStream*)>("AObject", "Read")(self, &stream);
    EXPECT_EQ(m.readAt, 0);
}

}  // namespace
