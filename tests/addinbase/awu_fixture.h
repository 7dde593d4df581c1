// A throw-away installation for the add-in base: the host program at
// <root>/Host/Bin/host (base folder <root>/Host/, user data falls back to
// <root>/Host/UserData/), the add-in library at <root>/AddIns/AddIn_X.dll, a
// fake host answering the "CAddIn" functions, and a version block for the
// library. Message boxes are recorded and answered with OK.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "AWU_AddIn.h"
#include "BTL_Paths.h"
#include "KW_HostBinding.h"
#include "appinfo/appinfo.h"
#include "launcher/launcher.h"
#include "msgbox/msgbox.h"
#include "shellfolders/shellfolders.h"
#include "ui/vcl.h"
#include "text/utf.h"
#include "version/version.h"

// Host answers, changeable per test; the host functions bound by the
// library stay bound for the whole process, so they read these.
struct FakeHostState {
    // The library's file name, answered to the host function for the file name; tests change it
    // after the add-in exists to see the base name re-read.
    std::u16string addInFileName = u"AddIn_X.dll";
    // Left empty here and set by the fixture's SetUp to the add-ins folder with a trailing
    // separator.
    std::u16string addInPath;
    std::u16string appTitle = u"Pr\u00fcfdatenbank";
    std::u16string appVersionNo = u"11.0.0";
    // Each host function appends its name here on every call, in call order; reassigning the state
    // in SetUp empties it.
    std::vector<std::string> calls;
};

// The host functions are plain function pointers with no context, so they reach the answers
// through this one function-local object; SetUp assigns a fresh value to it rather than replacing
// it, so the reference stays the same for the whole process.
inline FakeHostState& Fake() {
    static FakeHostState state;
    return state;
}

struct FakeHostTable {
    // Each answer ignores the context argument and returns the buffer of the stored string, which
    // stays valid only until a test assigns that field or SetUp resets the state.
    static const char16_t* AddInFileName(int32_t) { Fake().calls.push_back("GetAddInFileName"); return Fake().addInFileName.c_str(); }
    static const char16_t* AddInPath(int32_t) { Fake().calls.push_back("GetAddInPath"); return Fake().addInPath.c_str(); }
    static const char16_t* AppTitle(int32_t) { Fake().calls.push_back("GetAppTitle"); return Fake().appTitle.c_str(); }
    static const char16_t* AppVersionNo(int32_t) { Fake().calls.push_back("GetAppVersionNo"); return Fake().appVersionNo.c_str(); }
    // Looks functions up by "class.method"; for example ("CAddIn", "GetAppTitle") builds the key
    // "CAddIn.GetAppTitle" and yields AppTitle, while any unknown pair yields nullptr.
    static void* Resolve(const char* c, const char* m) {
        static const std::map<std::string, void*> functions{
            {"CAddIn.GetAddInFileName", reinterpret_cast<void*>(&AddInFileName)},
            {"CAddIn.GetAddInPath", reinterpret_cast<void*>(&AddInPath)},
            {"CAddIn.GetAppTitle", reinterpret_cast<void*>(&AppTitle)},
            {"CAddIn.GetAppVersionNo", reinterpret_cast<void*>(&AppVersionNo)},
        };
        auto it = functions.find(std::string(c) + "." + m);
        return it == functions.end() ? nullptr : it->second;
    }
    // Value-initialised, so every entry other than Resolve stays null.
    KW_CHostFunctions table{};
    KW_CAddInInit record{};
    // The record points at this object's own table, so the object must not be copied or moved once
    // the record is handed out.
    FakeHostTable() {
        table.Resolve = &Resolve;
        record.HostFunctions = &table;
        record.HostContext = 7;
    }
};

// The add-in under test: counts DoInit and opens the log there, as an
// add-in's own class does.
class TestAddIn : public AWU::AAddIn {
public:
    // The constructor sets the host handle itself, so every add-in made by the fixture starts with
    // handle 1.
    explicit TestAddIn(const std::u16string& path) : AWU::AAddIn(path) { SetHostHandle(1); }
    // DoInit is the hook Init calls; tests that compare the settings file byte for byte turn
    // openLog off first.
    void DoInit() override {
        ++doInitCalls;
        if (openLog) OpenLogStream();
    }
    int doInitCalls = 0;
    bool openLog = true;
};

class AddInFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // One host table for the whole process; its record is installed again on every SetUp
        // because TearDown clears the current record with nullptr.
        static FakeHostTable host;
        KW::SetCurrentHostRecord(&host.record);
        // A folder per process and test name, such as <temp>/awu-<pid>-TitleFromProductName; it is
        // removed first so a leftover from an aborted run cannot leak files into this test.
        root_ = std::filesystem::temp_directory_path() /
                ("awu-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "Host/Bin");
        std::filesystem::create_directories(root_ / "AddIns");
        // The executable path and the shared documents folder are set before the path caches are
        // cleared, so the next lookup computes its paths from this test's root and not from the
        // previous test's.
        plat::SetApplicationExeName(plat::ToUtf16((root_ / "Host/Bin/host").string()));
        plat::SetSpecialFolder(plat::CSIDL_COMMON_DOCUMENTS, plat::ToUtf16((root_ / "Shared").string()));
        BTL::ResetPathCaches();
        Fake() = FakeHostState{};
        // The add-in path keeps its trailing separator, as file names in the add-in folder are
        // appended to it.
        Fake().addInPath = WPath("AddIns/");
        ui::User().Reset();
        plat::ClearRecordedLaunches();
        boxes_.clear();
        // Every message box is recorded and answered with OK; the handler captures this, so
        // TearDown clears it before the fixture goes away.
        plat::SetMessageBoxHandler([this](const plat::MessageBoxRequest& r) -> std::optional<int> {
            boxes_.push_back(r);
            return plat::IDOK;
        });
        plat::VersionBlock block;
        // The default block used by every test that does not register its own; the ProductName
        // holds UTF-8 bytes, which the read-me dialog test compares as UTF-16.
        block.strings = {{"ProductName", "[Alpha 100] f\xC3\xBCr Pr\xC3\xBC" "fger\xC3\xA4te"},
                         {"CompanyName", "Acme"},
                         {"FileVersion", "4.8.0.12"},
                         {"Dateidatum", "17.05.2024"},
                         {"LegalCopyright", "(c) Acme"}};
        SetVersionBlock(block);
    }
    void TearDown() override {
        // The add-in is destroyed first, while the host record, the handlers and the root folder
        // are still in place.
        addIn_.reset();
        ui::User().Reset();
        plat::SetMessageBoxHandler({});
        plat::SetApplicationExeName(u"");
        plat::ResetSpecialFolders();
        // Removing the block keeps one test's version texts from reaching the next test.
        plat::UnregisterVersionBlock(u"AddIn_X.dll");
        BTL::ResetPathCaches();
        KW::SetCurrentHostRecord(nullptr);
        std::filesystem::remove_all(root_);
    }

    void SetVersionBlock(const plat::VersionBlock& block) { plat::RegisterVersionBlock(u"AddIn_X.dll", block); }
    // Each call replaces the previous add-in, so a reference returned earlier dangles afterwards;
    // the table-driven tests rely on this to read a new version block for each case.
    TestAddIn& MakeAddIn() {
        addIn_ = std::make_unique<TestAddIn>(WPath("AddIns/AddIn_X.dll"));
        return *addIn_;
    }

    std::string Path(const std::string& rel) const { return (root_ / rel).string(); }
    // UTF-16 form of a path under the root, for comparing with what the add-in returns.
    std::u16string WPath(const std::string& rel) const { return plat::ToUtf16(Path(rel)); }
    // Creates the parent folders first; binary mode writes the text byte for byte, including any
    // "\r\n".
    void Put(const std::string& rel, const std::string& text) {
        std::filesystem::create_directories((root_ / rel).parent_path());
        std::ofstream(root_ / rel, std::ios::binary) << text;
    }
    // Reads the whole file; a missing file gives an empty string, because the unopened stream
    // yields no characters.
    std::string Get(const std::string& rel) const {
        std::ifstream in(root_ / rel, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The scripted user answers the next first-use dialogs: ticks the box or not, then OK.
    static void ScriptFirstUse(bool tick, int times = 1) {
        // The script covers `times` occurrences of the first-use dialog; each sets the check box
        // to `tick` and then presses the OK button.
        ui::User().OnModal("TDLG_FirstUseInfo", {ui::Check("fCB_DontShowAgain", tick), ui::Click("fBtn_Ok")}, times);
    }
    // Counts the recorded modal runs of one form class; each comparison adds 1 on a match and 0
    // otherwise.
    static int ModalsOf(const std::string& className) {
        int n = 0;
        for (const auto& m : ui::Record().modals) n += m.className == className;
        return n;
    }
    bool Exists(const std::string& rel) const { return std::filesystem::exists(root_ / rel); }
    // Copies the two shipped .ids files from the source tree into the host's IDS folder; copy_file
    // throws if a target already exists, so a test calls this at most once.
    void InstallShippedIds() {
        std::filesystem::create_directories(root_ / "Host/ProgramData/IDS");
        for (const char* f : {"AWU_German.ids", "BTL_German.ids"})
            std::filesystem::copy_file(std::filesystem::path(ADDIN_SOURCE_DIR) / "data/ids" / f,
                                       root_ / "Host/ProgramData/IDS" / f);
    }

    std::filesystem::path root_;
    std::vector<plat::MessageBoxRequest> boxes_;
    std::unique_ptr<TestAddIn> addIn_;
};
