// A throw-away host installation for the library's folder functions:
// <root>/Host/Bin/host is the executable, so the base folder is <root>/Host/.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "BTL_Paths.h"
#include "appinfo/appinfo.h"
#include "msgbox/msgbox.h"
#include "shellfolders/shellfolders.h"
#include "text/utf.h"

// Gives each test its own installation tree under the temp folder. It points the platform's
// executable name and common-documents folder into that tree and collects every message box the
// code asks for.
class InstallFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep separate tests, and separate runs, out of each other's
        // folders.
        root_ = std::filesystem::temp_directory_path() /
                ("btl-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers from an earlier run under the same name are removed before the tree is built.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "Host/Bin");
        plat::SetApplicationExeName(plat::ToUtf16((root_ / "Host/Bin/host").string()));
        plat::SetSpecialFolder(plat::CSIDL_COMMON_DOCUMENTS, plat::ToUtf16((root_ / "Shared").string()));
        // The caches are cleared after the new names are set, so paths cached by an earlier test
        // are not reused.
        BTL::ResetPathCaches();
        boxes_.clear();
        // Each request is recorded in boxes_ for the test to inspect.
        plat::SetMessageBoxHandler([this](const plat::MessageBoxRequest& r) -> std::optional<int> {
            boxes_.push_back(r);
            return std::nullopt;
        });
    }
    void TearDown() override {
        // Undoes every override and clears the caches again, so the next test starts without this
        // tree.
        plat::SetMessageBoxHandler({});
        plat::SetApplicationExeName(u"");
        plat::ResetSpecialFolders();
        BTL::ResetPathCaches();
        std::filesystem::remove_all(root_);
    }

    std::string Path(const std::string& rel) const { return (root_ / rel).string(); }
    std::u16string WPath(const std::string& rel) const { return plat::ToUtf16(Path(rel)); }
    void Put(const std::string& rel, const std::string& text) {
        std::filesystem::create_directories((root_ / rel).parent_path());
        // Binary mode writes the text byte for byte. The temporary stream closes at the end of the
        // statement, so the file is complete when Put returns.
        std::ofstream(root_ / rel, std::ios::binary) << text;
    }
    std::string Get(const std::string& rel) const {
        std::ifstream in(root_ / rel, std::ios::binary);
        std::stringstream ss;
        // A file that does not exist reads as an empty string.
        ss << in.rdbuf();
        return ss.str();
    }

    std::filesystem::path root_;
    std::vector<plat::MessageBoxRequest> boxes_;
};
