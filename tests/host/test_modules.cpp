// The real library's module, tester and host input stream, driven by the
// stand-in host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AW_StdStreams.h"
#include "Host.h"
#include "HostLinks.h"
#include "loaded_host.h"
#include "test_paths.h"
#include "ui/script.h"

namespace {

using Strings = std::vector<std::string>;

// Loaded adds an initialisation that answers the first-use dialog, and a filter for the module
// objects the host holds.
struct Loaded : testsupport::LoadedHost {
    void Init() {
        // A fresh home shows the first-use dialog at the first initialisation.
        ui::User().Reset();
        ui::User().OnModal("TDLG_FirstUseInfo", {ui::Check("fCB_DontShowAgain", true), ui::Click("fBtn_Ok")}, -1);
        // The exported AAddIn.Init is looked up and called on the host's add-in object each time,
        // so Init can be run more than once.
        h.Export<void(void*)>("AAddIn", "Init")(h.AddInObject());
    }
    // The module objects the host holds.
    std::vector<host::HostObject> Modules() {
        // Returns copies, so the result stays usable after the host's object table changes.
        std::vector<host::HostObject> out;
        for (const auto& [handle, o] : h.Links().Objects())
            if (o.hostClass == "CM_SafetyTester") out.push_back(o);
        return out;
    }
};

// Init must create exactly one CM_SafetyTester object and one NewLink for it, also when Init runs
// twice; the module then answers the module, tester and object exports.
TEST(Modules, InitMakesTheModuleOnceAndItAnswersThroughTheModuleKeys) {
    Loaded l;
    l.Init();
    auto modules = l.Modules();
    ASSERT_EQ(modules.size(), 1u);
    EXPECT_EQ(l.h.CountCalls("NewLink CM_SafetyTester"), 1u);
    l.Init();  // a second run makes no further module
    EXPECT_EQ(l.Modules().size(), 1u);

    // addInObject is the library's side of the module; each export below takes it as the object
    // argument.
    void* module = modules[0].addInObject;
    KW_HostString text = nullptr;
    // GetVersionText writes a host string into text; it is compared as UTF-16 and then released
    // with KW_StrFree.
    l.h.Export<KW_HostString*(KW_HostString*, void*)>("AModule", "GetVersionText")(&text, module);
    EXPECT_EQ(std::u16string(text), u"Version 1.0");
    KW_StrFree(text);
    // DetectTester gets the host's detection handler table and must return 0 without calling any
    // of its handlers, which the Detect. call count confirms.
    EXPECT_EQ(l.h.Export<int32_t(void*, const KW_CDetectionHandlerTable*)>("AM_Tester", "DetectTester")(
                  module, l.h.Links().DetectionHandler()),
              0);
    EXPECT_EQ(l.h.CountCalls("Detect."), 0u);  // the handler is left alone
    // The host asks for the module's class id by its literal type name.
    l.h.Export<int32_t(void*)>("AObject", "GetAddInCID")(module);
    EXPECT_EQ(l.h.CountCalls("GetClassId QX_Quavistar480_RCD_OXL::CSTester_Modul"), 1u);
    // Keys of a function tester find no such module and answer 0.
    EXPECT_EQ(l.h.Export<int32_t(void*, intptr_t)>("AM_FunctionTester", "IsResultDrawable")(module, 1), 0);
}

// A module made through the class factory before Init is the one Init keeps: afterwards there is
// still one module and only one NewLink.
TEST(Modules, AModuleTheHostMadeBeforeInitIsTheOnlyOne) {
    Loaded l;
    l.h.Links().CreateThroughFactory("QX_Quavistar480_RCD_OXL::CSTester_Modul", 0);
    l.Init();
    EXPECT_EQ(l.Modules().size(), 1u);
    EXPECT_EQ(l.h.CountCalls("NewLink CM_SafetyTester"), 1u);
    // The host ends it: no DelLink follows.
    l.h.Links().DeleteThroughDelObject(l.Modules()[0].handle);
    EXPECT_EQ(l.h.CountCalls("DelLink"), 0u);
}

// Four read patterns run over a single host buffer; each step gets a fresh stream object attached
// to that buffer.
TEST(Streams, ReadPeekAndSeekThroughTheLibrarysTransferStream) {
    Loaded l;
    auto* newObject = l.h.Export<void*(int32_t)>("CStdTransferInStream", "NewObject");
    auto* attach = l.h.Export<int32_t(void*, int32_t)>("CStdTransferInStream", "SetStreambufLink");
    auto* delObject = l.h.Export<void(void*)>("CStdTransferInStream", "DelObject");
    ASSERT_TRUE(newObject && attach && delObject);
    // ü takes two bytes in UTF-8, so the 13 letters are 14 bytes, and all seek offsets below count
    // bytes.
    std::string data = "Prüfprotokoll";
    int32_t buffer = l.h.Links().NewStreamBuffer(std::vector<uint8_t>(data.begin(), data.end()));

    struct Step {
        const char* name;
        std::function<std::string(std::istream&)> run;
        std::string expected;
    } steps[] = {
        {"peek, then a block", [](std::istream& in) {
             // peek does not move the position, so the read of four bytes starts again at P; the
             // expected text is P, then P, r and the two bytes of ü.
             std::string s(1, static_cast<char>(in.peek()));
             char buf[4];
             in.read(buf, 4);
             return s + std::string(buf, static_cast<size_t>(in.gcount()));
         }, "PPr\xC3\xBC"},
        {"position after a peek", [](std::istream& in) {
             // tellg after a peek must report the seek position 2, not a position moved on by
             // filling the buffer.
             in.seekg(2);
             in.peek();
             return std::to_string(static_cast<long long>(in.tellg()));
         }, "2"},
        {"seek from the end, block past the end", [](std::istream& in) {
             // Four bytes before the end start "koll"; the read of 10 runs past the end, so gcount
             // is 4 and only those bytes count.
             in.seekg(-4, std::ios_base::end);
             char buf[10];
             in.read(buf, 10);
             return std::string(buf, static_cast<size_t>(in.gcount()));
         }, "koll"},
        {"relative seek after a peek", [](std::istream& in) {
             // Byte 5 is the second p; a peek and then one step forward from the current position
             // land on byte 6, r.
             in.seekg(5);
             in.peek();
             in.seekg(1, std::ios_base::cur);
             return std::string(1, static_cast<char>(in.get()));
         }, "r"},
    };
    for (const auto& step : steps) {
        // Every step seeks to 0 on a new object first, so no step depends on where an earlier one
        // left the stream.
        void* object = newObject(900);
        attach(object, buffer);
        // The exported object pointer is cast to the library's stream type and read through its
        // std::istream interface.
        std::istream& in = *static_cast<AW::CStdTransferInStream*>(object);
        in.seekg(0);
        EXPECT_EQ(step.run(in), step.expected) << step.name;
        delObject(object);
    }
    // Deleting every stream through DelObject must make no DelLink call.
    EXPECT_EQ(l.h.CountCalls("DelLink"), 0u);
}

}  // namespace
