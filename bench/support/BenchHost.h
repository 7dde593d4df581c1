// The stand-in host with the real add-in installed under a throw-away root,
// as the benchmarks that drive the add-in in-process need it: a host program
// folder, the add-in's folder with the library and its data folder linked in,
// a home; the library loaded and initialised with the first-use dialog
// answered.
#pragma once

#include <filesystem>
#include <memory>

#include "BTL_Paths.h"
#include "Host.h"
#include "appinfo/appinfo.h"
#include "comreg/comreg.h"
#include "shellfolders/shellfolders.h"
#include "text/utf.h"
#include "ui/script.h"

namespace benchsupport {

// ADDIN_BINARY_DIR and ADDIN_DATA_DIR come from the benchmark's build.
inline std::unique_ptr<host::Host> StartInstalledHost(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    fs::remove_all(root);
    fs::create_directories(root / "Host/Bin");
    fs::create_directories(root / "AddIn");
    fs::create_directories(root / "Home");
    const fs::path library = fs::path(ADDIN_BINARY_DIR) / "bin" / "libQX_Quavistar480_RCD_OXL.so";
    fs::create_symlink(library, root / "AddIn" / library.filename());
    fs::create_directory_symlink(fs::path(ADDIN_DATA_DIR), root / "AddIn/Data");
    plat::SetApplicationExeName(plat::ToUtf16((root / "Host/Bin/host").string()));
    plat::SetSpecialFolder(plat::CSIDL_COMMON_DOCUMENTS, plat::ToUtf16((root / "Shared").string()));
    BTL::ResetPathCaches();
    plat::ResetServerClasses();
    host::HostOptions o;
    o.home = root / "Home";
    o.library = root / "AddIn" / library.filename();
    o.logRecordCalls = false;
    auto h = std::make_unique<host::Host>(o);
    h->Load();
    ui::User().OnModal("TDLG_FirstUseInfo", {ui::Check("fCB_DontShowAgain", true), ui::Click("fBtn_Ok")});
    h->Export<void(void*)>("AAddIn", "Init")(h->AddInObject());
    ui::User().Reset();
    return h;
}

}  // namespace benchsupport
