// The real add-in library driven by the stand-in host: a throw-away host
// installation (user data under its shared documents), the add-in's folder
// with the library and its data folder, the host loaded and the add-in
// initialised. The test links the same library, so the driver's seams and
// the add-in's objects can be reached directly.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BTL_Paths.h"
#include "BTL_ProgressDLG.h"
#include "Host.h"
#include "HostLinks.h"
#include "QX_AddIn.h"
#include "QX_AddInOptions.h"
#include "QX_Driver.h"
#include "QX_Quavistar480_RCD_OXL_i18n.h"
#include "appinfo/appinfo.h"
#include "comreg/comreg.h"
#include "launcher/launcher.h"
#include "shellfolders/shellfolders.h"
#include "ui/script.h"
#include "sysinfo/sysinfo.h"
#include "test_paths.h"
#include "text/utf.h"
#include "ui/vcl.h"

namespace fs = std::filesystem;
using namespace QX_Quavistar480_RCD_OXL;

class ShellTest : public ::testing::Test {
protected:
    // Docs files to place in the add-in's folder before the add-in starts.
    virtual std::vector<std::string> DocsFiles() const { return {}; }

    void SetUp() override {
        root_ = fs::temp_directory_path() / ("shell-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "Host/Bin");
        fs::create_directories(root_ / "AddIn");
        fs::create_directories(root_ / "Home");
        fs::create_symlink(fs::absolute(testpaths::AddInLibrary()), root_ / "AddIn" / testpaths::AddInLibrary().filename());
        fs::create_directory_symlink(fs::absolute(ADDIN_DATA_DIR), root_ / "AddIn/Data");
        for (const auto& f : DocsFiles()) Put("AddIn/Docs/" + f, "doc");
        plat::SetApplicationExeName(plat::ToUtf16((root_ / "Host/Bin/host").string()));
        plat::SetSpecialFolder(plat::CSIDL_COMMON_DOCUMENTS, plat::ToUtf16((root_ / "Shared").string()));
        BTL::ResetPathCaches();
        plat::ResetServerClasses();
        plat::ResetProcessorArchitecture();
        CDriver::SetImportRun({});
        CDriver::SetExportRun({});
        plat::SetRunHandler({});
        plat::ClearRecordedRuns();
        ui::User().Reset();
        plat::ClearRecordedLaunches();

        host::HostOptions o;
        o.home = root_ / "Home";
        o.library = root_ / "AddIn" / testpaths::AddInLibrary().filename();
        o.logRecordCalls = true;  // the tests count record calls
        host_ = std::make_unique<host::Host>(o);
        host_->Load();
        ASSERT_TRUE(host_->HandshakeAccepted());
        // The first initialisation on a fresh home shows the first-use dialog once.
        ui::User().OnModal("TDLG_FirstUseInfo", {ui::Check("fCB_DontShowAgain", true), ui::Click("fBtn_Ok")});
        host_->Export<void(void*)>("AAddIn", "Init")(host_->AddInObject());
        ui::User().Reset();
        plat::ClearRecordedLaunches();
    }

    void TearDown() override {
        CDriver::SetImportRun({});
        CDriver::SetExportRun({});
        plat::SetRunHandler({});
        plat::ResetServerClasses();
        plat::ResetProcessorArchitecture();
        ui::User().Reset();
        host_.reset();
        plat::SetApplicationExeName(u"");
        plat::ResetSpecialFolders();
        BTL::ResetPathCaches();
        fs::remove_all(root_);
    }

    host::Host& H() { return *host_; }
    CAddIn& AddIn() { return *static_cast<CAddIn*>(static_cast<AW::AAddIn*>(host_->AddInObject())); }

    void Put(const std::string& rel, const std::string& text) {
        fs::create_directories((root_ / rel).parent_path());
        std::ofstream(root_ / rel, std::ios::binary) << text;
    }
    static std::string Read(const std::u16string& path) {
        std::ifstream in(plat::ToUtf8(path), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string Settings() { return Read(AddIn().GetIniFileName()); }

    // The host's handle of the first entry with this command (top-level or sub item).
    int32_t EntryOf(int32_t command) {
        for (const auto& [handle, m] : H().Links().MenuItems())
            if (m.command == command) return handle;
        return 0;
    }
    // The user picks the entry of that command.
    void Click(int32_t command) {
        int32_t handle = EntryOf(command);
        ASSERT_NE(handle, 0) << command;
        ASSERT_TRUE(H().Links().ClickMenuItem(handle));
    }

    const std::vector<ui::MessageRecord>& Messages() { return ui::Record().messages; }
    // Every options dialog shown is confirmed unchanged.
    void ConfirmOptionsAlways() { ui::User().OnModal("TDLG_AddIn_Options", {ui::Click("fBtn_OK")}, -1); }

    fs::path root_;
    std::unique_ptr<host::Host> host_;
};
