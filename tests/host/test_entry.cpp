// The entry export and handshake through the stand-in host with the real
// library. The host closes the library when it ends, so each test sees a
// freshly loaded library, whether it runs in a process of its own or not.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "Host.h"
#include "HostHome.h"
#include "appinfo/appinfo.h"
#include "icons/icons.h"
#include "msgbox/msgbox.h"
#include "test_paths.h"
#include "text/utf.h"
#include "ui/script.h"

namespace {

host::HostOptions Options(const testpaths::TempDir& home, bool accept = true) {
    host::HostOptions o;
    o.home = home.path();
    o.library = testpaths::AddInLibrary();
    o.acceptHandshake = accept;
    return o;
}

// A long run's call log keeps its newest lines: it stays within its limit,
// whatever the number of calls.
TEST(CallLog, KeepsTheNewestLinesWithinItsLimit) {
    testpaths::TempDir home;
    host::Host h(Options(home));
    const size_t calls = 2 * host::Host::kCallLogLimit + 7;
    for (size_t i = 0; i < calls; ++i) h.Log("call " + std::to_string(i));
    EXPECT_LE(h.CallLog().size(), host::Host::kCallLogLimit);
    EXPECT_GE(h.CallLog().size(), host::Host::kCallLogLimit / 2);
    EXPECT_EQ(h.CallLog().back(), "call " + std::to_string(calls - 1));
    EXPECT_EQ(h.CallLog().front(), "call " + std::to_string(calls - h.CallLog().size()));
}

bool Resident(const std::filesystem::path& library) {
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

// A host ends the add-in and closes the library after every command, and a
// later command loads it again in the same process: the second entry is a
// first one again (handshake, registration, the class registry handed over).
TEST(Unload, ClosesTheLibraryAndALoadAgainHandsTheClassesOverAgain) {
    testpaths::TempDir home;
    host::Host h(Options(home));
    h.Load();
    ASSERT_TRUE(h.HandshakeAccepted());
    const std::vector<host::RegisteredClass> first = h.Classes();
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(Resident(testpaths::AddInLibrary()));

    h.Unload();
    EXPECT_FALSE(h.Loaded());
    EXPECT_FALSE(Resident(testpaths::AddInLibrary())) << "the library's static finalisers did not run";
    EXPECT_TRUE(h.Classes().empty());
    EXPECT_EQ(h.AddInObject(), nullptr);
    const auto& log = h.CallLog();
    const auto at = [&log](const std::string& line) { return std::find(log.begin(), log.end(), line) - log.begin(); };
    EXPECT_LT(at("AAddIn.BeforeDelete"), at("finalise units"));
    EXPECT_LT(at("finalise units"), long(log.size()));

    h.Load();
    ASSERT_TRUE(h.HandshakeAccepted());
    ASSERT_EQ(h.Classes().size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(h.Classes()[i].typeName, first[i].typeName);
    EXPECT_NE(h.AddInObject(), nullptr);
    EXPECT_EQ(h.CountCalls("RegisterAddIn"), 2u);
    EXPECT_EQ(plat::ToUtf8(h.AddInName()), "QX_Rorevurerad::Quavistar_480_RCD_OXL");
}

// The add-in's icon across an unload: the handle that the icon loader
// answered while the library was loaded answers no icon once it is unloaded
// (reading it touches none of the library's memory, which is gone), the
// icon file read before stays readable, and the next load registers the
// icon again under the same handle.
TEST(Unload, TheAddInsIconGoesWithTheLibraryAndComesBackWithTheNextLoad) {
    testpaths::TempDir home;
    host::Host h(Options(home));
    const std::u16string library = plat::ToUtf16(testpaths::AddInLibrary().string());
    h.Load();
    ASSERT_TRUE(h.HandshakeAccepted());
    const intptr_t icon = plat::LoadIcon(library, u"ADDINICON");
    ASSERT_NE(icon, 0);
    const std::span<const unsigned char> file = plat::IconFile(icon);
    const std::vector<unsigned char> bytes(file.begin(), file.end());
    ASSERT_EQ(plat::IconFileSize(file).width, 32);

    h.Unload();
    ASSERT_FALSE(Resident(testpaths::AddInLibrary()));
    EXPECT_TRUE(plat::IconFile(icon).empty());
    EXPECT_EQ(plat::IconFileSize(plat::IconFile(icon)).width, 0);
    EXPECT_EQ(plat::LoadIcon(library, u"ADDINICON"), 0);
    EXPECT_EQ(std::vector<unsigned char>(file.begin(), file.end()), bytes);

    h.Load();
    EXPECT_EQ(plat::LoadIcon(library, u"ADDINICON"), icon);
    const std::span<const unsigned char> again = plat::IconFile(icon);
    EXPECT_EQ(std::vector<unsigned char>(again.begin(), again.end()), bytes);
    h.Unload();
}

// The library loaded twice through the units' entries (the host's load, then
// a second load that calls every unit's initialise entry) and unloaded once
// per load: the second load's unload leaves the add-in object alone (its log
// file stays open), and the host's unload, which balances the library's
// first initialise, destroys it once: the log file is closed by exactly one
// closing brace.
TEST(Unload, TwoLoadsThroughTheEntriesShareTheAddInObjectAndTheLastUnloadDestroysIt) {
    testpaths::TempDir home;
    // The add-in's user data (and so its log) under this home.
    const std::u16string exeName = plat::ApplicationExeName();
    host::UseHomeAsInstallation(home.path(), {});
    struct RestoreExeName {
        std::u16string name;
        ~RestoreExeName() { plat::SetApplicationExeName(name); }
    } restore{exeName};
    host::Host h(Options(home));
    h.Load();
    ASSERT_TRUE(h.HandshakeAccepted());
    ui::User().Reset();
    ui::User().OnModal("TDLG_FirstUseInfo", {ui::Check("fCB_DontShowAgain", true), ui::Click("fBtn_Ok")});
    h.Export<void(void*)>("AAddIn", "Init")(h.AddInObject());
    ui::User().Reset();
    const std::filesystem::path log = home.path() / "UserData/Log/QX_Quavistar480_RCD_OXL.log";
    const std::string open = testpaths::FileBytes(log);
    ASSERT_EQ(open.rfind("{\\rtf1", 0), 0u) << open;

    void* second = dlopen(testpaths::AddInLibrary().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(second, nullptr) << dlerror();
    auto entries = [&](const char* suffix, bool reverse) {
        for (size_t i = 0; i < host::kAddInUnitCount; ++i) {
            const std::string unit = host::kAddInUnits[reverse ? host::kAddInUnitCount - 1 - i : i];
            auto* entry = reinterpret_cast<void (*)()>(dlsym(second, (unit + suffix).c_str()));
            ASSERT_NE(entry, nullptr) << unit << suffix;
            entry();
        }
    };
    entries("Initialize", false);
    EXPECT_EQ(testpaths::FileBytes(log), open);
    entries("Finalize", true);
    ASSERT_EQ(dlclose(second), 0);
    EXPECT_TRUE(Resident(testpaths::AddInLibrary()));
    EXPECT_EQ(testpaths::FileBytes(log), open) << "the add-in object went with the second load's unload";

    h.Unload();
    EXPECT_FALSE(Resident(testpaths::AddInLibrary()));
    EXPECT_EQ(testpaths::FileBytes(log), open + "}");
}

TEST(Entry, RefusedHandshakeLeavesTheRecordAsTheHostFilledIt) {
    testpaths::TempDir home;
    host::Host h(Options(home, false));
    KW_CAddInInit& r = h.Record();
    r.Magic = 7;
    r.Version = 8;
    KW_CAddInFunctions sentinel{};
    r.AddInFunctions = &sentinel;
    r.AddIn = &sentinel;
    h.Load();
    EXPECT_FALSE(h.HandshakeAccepted());
    EXPECT_EQ(r.Magic, 7);
    EXPECT_EQ(r.Version, 8);
    EXPECT_EQ(r.AddInName, nullptr);
    EXPECT_EQ(r.AddIn, &sentinel);
    EXPECT_EQ(r.AddInFunctions, &sentinel);
    EXPECT_TRUE(h.Classes().empty());
    EXPECT_EQ(h.CountCalls("RegisterAddIn"), 0u);
}

TEST(Entry, AcceptedHandshakeWritesTheRecordAndHandsOverClasses) {
    testpaths::TempDir home;
    host::Host h(Options(home));
    h.Load();
    ASSERT_TRUE(h.HandshakeAccepted());
    const KW_CAddInInit& r = h.Record();
    EXPECT_EQ(r.Magic, 0x53462B41);
    EXPECT_EQ(r.Version, 1100);
    EXPECT_EQ(plat::ToUtf8(h.AddInName()), "QX_Rorevurerad::Quavistar_480_RCD_OXL");
    EXPECT_NE(r.AddIn, nullptr);
    EXPECT_EQ(r.AddIn, h.AddInObject());
    EXPECT_NE(h.AddInHandle(), 0);
    ASSERT_NE(r.AddInFunctions, nullptr);
    ASSERT_FALSE(h.Classes().empty());
    EXPECT_EQ(h.Classes().front().typeName, "QX_Quavistar480_RCD_OXL::CAddIn");
    EXPECT_NE(h.Classes().front().factory, nullptr);
    // The handshake comes first, the add-in is registered before the classes.
    const auto& log = h.CallLog();
    auto pos = [&](const std::string& prefix) {
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i].rfind(prefix, 0) == 0) return i;
        return log.size();
    };
    EXPECT_LT(pos("Handshake"), pos("RegisterAddIn"));
    EXPECT_LT(pos("RegisterAddIn"), pos("RegisterClass"));
}

TEST(Entry, LookupExportAnswersRegisteredKeysOnly) {
    testpaths::TempDir home;
    host::Host h(Options(home));
    h.Load();
    struct Case {
        const char* cls;
        const char* method;
        bool found;
    } cases[] = {
        {"AAddIn", "Init", true},         {"AAddIn", "GetAddInName", true},
        {"AAddIn", "DoJSONCommand", true}, {"aaddin", "Init", false},
        {"AAddIn", "init", false},         {"AAddIn", "NoSuchMethod", false},
        {"", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(h.LookupExport(c.cls, c.method) != nullptr, c.found) << c.cls << "." << c.method;
}

TEST(Entry, AddInTextKeysAnswerThroughTheObjectsBuffer) {
    testpaths::TempDir home;
    host::Host h(Options(home));
    h.Load();
    auto* name = h.Export<const char16_t*(void*)>("AAddIn", "GetAddInName");
    auto* group = h.Export<const char16_t*(void*)>("AAddIn", "GetGroupName");
    ASSERT_TRUE(name && group);
    EXPECT_EQ(std::u16string(name(h.AddInObject())), u"QX_Rorevurerad::Quavistar_480_RCD_OXL");
    const char16_t* empty = group(h.AddInObject());
    ASSERT_NE(empty, nullptr);  // an empty text is an empty string, never null
    EXPECT_EQ(empty[0], u'\0');

    auto* cmd64 = h.Export<int32_t(void*, const char16_t*, int64_t*)>("AAddIn", "DoCommandLine64");
    ASSERT_NE(cmd64, nullptr);
    int64_t wide = 99;
    EXPECT_EQ(cmd64(h.AddInObject(), u"anything", &wide), 0);
    EXPECT_EQ(wide, 0);
}

class SecondEntry : public ::testing::Test {
protected:
    void TearDown() override { plat::SetMessageBoxHandler({}); }
    std::vector<plat::MessageBoxRequest> boxes;
};

TEST_F(SecondEntry, ReportsTheMissingRegistryAndHandsNothingOverTwice) {
    testpaths::TempDir home;
    host::Host h(Options(home));
    h.Load();
    size_t classes = h.Classes().size();
    plat::SetMessageBoxHandler([this](const plat::MessageBoxRequest& b) -> std::optional<int> {
        boxes.push_back(b);
        return plat::IDNO;  // the user chooses to go on
    });
    h.CallEntry();
    EXPECT_TRUE(h.HandshakeAccepted());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"Internal error");
    EXPECT_NE(plat::ToUtf8(boxes[0].text).find("AW_RegisteredClasses\nLine 152\n\n Throw Assertion ?"),
              std::string::npos);
    EXPECT_EQ(h.Classes().size(), classes);
}

TEST_F(SecondEntry, WithNobodyAtTheScreenTheAssertionThrows) {
    testpaths::TempDir home;
    host::Host h(Options(home));
    h.Load();
    size_t classes = h.Classes().size();
    try {
        h.CallEntry();
        FAIL() << "expected the assertion to throw";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Line 152"), std::string::npos);
    }
    EXPECT_EQ(h.Classes().size(), classes);
}

}  // namespace
