// addin-host: the stand-in host's command line.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "Host.h"
#include "HostExport.h"
#include "HostHome.h"
#include "HostImport.h"
#include "HostLinks.h"
#include "HostRecords.h"
#include "HostStore.h"
#include "msgbox/msgbox.h"
#include "text/utf.h"
#include "ui/script.h"

namespace {

std::filesystem::path ExecutableFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : exe.parent_path();
}

std::filesystem::path DefaultLibrary() {
    auto beside = ExecutableFolder() / "libQX_Quavistar480_RCD_OXL.so";
    if (std::filesystem::exists(beside)) return beside;
#ifdef ADDIN_DEFAULT_LIBRARY
    return ADDIN_DEFAULT_LIBRARY;
#else
    return beside;
#endif
}

// Every box is printed; it gets the answer the dialog script gives it (a box
// with only OK is answered OK), else the caller's no-user answer.
void ShowBoxesOnStderr() {
    plat::SetMessageBoxHandler([answer = ui::DefaultMessageBoxHandler()](const plat::MessageBoxRequest& box) {
        std::cerr << "[" << plat::ToUtf8(box.caption) << "] " << plat::ToUtf8(box.text) << "\n";
        return answer(box);
    });
}

// The dialog answers: those of the script file first; a form that the
// script does not answer gets the answer of a person who reads the first-use
// information once and ticks it away, or imports plainly (HostImport.h).
void LoadDialogScript(const std::string& file) {
    if (!file.empty()) {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read the dialog script " + file);
        std::ostringstream text;
        text << in.rdbuf();
        ui::LoadScript(text.str());
    }
    host::AnswerFirstUse();
}

// Holds the run at its n-th save: `file` tells the caller that the run is
// there, in the middle of its transaction, and removing it lets the run go on.
// A caller that never removes it is given up on after two minutes.
host::HostStore::SaveHook HoldAtSave(int n, std::filesystem::path file) {
    return [n, file = std::move(file)](int saveNo, const host::Row&) {
        if (saveNo != n) return;
        std::ofstream(file) << ::getpid() << "\n";
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (std::filesystem::exists(file) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
}

bool Terminal(int fd) { return ::isatty(fd) == 1; }

int RunLoad(host::Host& h) {
    h.Load();
    std::cout << "handshake: " << (h.HandshakeAccepted() ? "accepted" : "refused") << "\n";
    if (!h.HandshakeAccepted()) return 2;
    std::cout << "add-in: " << plat::ToUtf8(h.AddInName()) << "\n";
    for (const auto& c : h.Classes()) std::cout << "class: " << c.typeName << "\n";
    if (auto* init = h.Export<void(void*)>("AAddIn", "Init")) {
        init(h.AddInObject());
        for (const auto& m : h.Links().MenuLines()) std::cout << "menu: " << m << "\n";
        for (const auto& f : h.FormClasses()) std::cout << "form class: " << f << "\n";
        for (const auto& m : ui::Record().modals)
            std::cout << "dialog: " << m.className << " \"" << plat::ToUtf8(m.caption) << "\" -> " << m.result << "\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Stand-in host for the safety-tester add-in"};
    app.require_subcommand(1);
    std::string home;
    std::string library;
    bool trace = false;
    app.add_option("--home", home, "host home folder (default: ~/.local/share/addin-host)");
    app.add_option("--addin", library, "path of the add-in library");
    app.add_flag("--trace", trace, "print the host calls as they happen");
    std::string script;
    app.add_option("--script", script, "file of dialog answers (modal, message and file lines)");

    auto* load = app.add_subcommand("load", "load the add-in, handshake and initialise it; print what it handed over");
    auto* init = app.add_subcommand("init", "create the home folder layout and the host database if missing");
    auto* dump = app.add_subcommand("dump", "print the records of a class of the host database as JSON lines");
    int32_t dumpClass = 0;
    dump->add_option("CLASS", dumpClass, "class number")->required();
    auto* import = app.add_subcommand(
        "import",
        "import a tester file as a person does it with the import dialog; prints the dialog's log and what the "
        "host database holds. Exit 0: committed; 3: committed, but rows were left out; 1: failed or rolled back. "
        "A --script answers the forms it names; the others get the answers of a plain import");
    std::string importFile;
    std::string testerName;
    import->add_option("FILE", importFile, "the tester's database file")->required();
    int refuseSave = 0;
    auto* refuseOption = import->add_option("--refuse-save", refuseSave,
                                            "fault injection: the host refuses its N-th record save (N from 1)");
    std::pair<int, std::string> holdSave{0, ""};
    import
        ->add_option("--hold-save", holdSave,
                     "for tests: at its N-th record save the host creates FILE and waits until FILE is removed")
        ->excludes(refuseOption);
    auto* testerNameOption = import->add_option(
        "--tester-name", testerName,
        "the tester's name for results that have none (without it such results are left out)");

    auto* exportCommand = app.add_subcommand(
        "export",
        "export the host's inventory devices into a tester file as a person does a plain export (the options "
        "confirmed with \"Create Test\" cleared unless --create-test, the file chosen, an existing file replaced); prints the run's "
        "messages and what the tester file holds. Exit 0: the tester file was written and committed; 1: nothing "
        "was written. A --script answers the forms it names");
    std::string exportFile;
    bool exportExisting = false;
    std::vector<std::string> exportCustomers;
    exportCommand->add_option("FILE", exportFile, "the tester's database file")->required();
    exportCommand->add_flag("--existing", exportExisting, "merge into an existing tester file (default: a new file)");
    exportCommand->add_option("--customer", exportCustomers,
                              "export only the devices of the customer with this number (repeatable)");
    bool exportCreateTest = false;
    exportCommand->add_flag("--create-test", exportCreateTest,
                            "tick \"Create Test\" in the options: the device list comes first (without a script, "
                            "the first known procedure goes to every device that has none, then Start export)");

    CLI11_PARSE(app, argc, argv);

    try {
        host::HostOptions options;
        options.home = home.empty() ? host::DefaultHome() : std::filesystem::path(home);
        options.library = library.empty() ? DefaultLibrary() : std::filesystem::path(library);
        options.trace = trace;
        // A tester file that cannot be read changes nothing, not even the home.
        if (import->parsed()) {
            if (std::string why = host::CheckTesterFile(importFile); !why.empty()) {
                std::cerr << "addin-host: " << why << "\n";
                return host::kImportFailed;
            }
        }
        host::UseHomeAsInstallation(options.home, ExecutableFolder().parent_path() / "ProgramData");
        ShowBoxesOnStderr();
        LoadDialogScript(script);

        if (init->parsed()) {
            bool created = host::InitHome(options.home);
            std::cout << (created ? "created " : "unchanged ") << options.home.string() << "\n";
            return 0;
        }
        if (dump->parsed()) {
            host::InitHome(options.home);
            host::HostStore store(host::Schema::Default(), host::HostDatabasePath(options.home).string());
            store.Dump(dumpClass, std::cout);
            return 0;
        }
        if (import->parsed()) {
            host::ImportRequest request;
            request.file = importFile;
            if (testerNameOption->count()) request.testerName = plat::ToUtf16(testerName);
            request.colour = Terminal(STDOUT_FILENO) && !std::getenv("NO_COLOR");
            request.progress = Terminal(STDERR_FILENO);
            host::AnswerPlainImport(request);
            // One import at a time: a second one stops at once, before it
            // reads or writes anything of the host.
            host::ImportLock lock(options.home);
            if (!lock.Taken()) {
                std::cerr << "addin-host: " << lock.Refusal() << "\n";
                return host::kImportFailed;
            }
            host::InitHome(options.home);
            host::Host h(options);
            if (refuseSave > 0) h.Records().Store().RefuseSave(refuseSave);
            if (holdSave.first > 0) h.Records().Store().OnSave(HoldAtSave(holdSave.first, holdSave.second));
            return host::RunImport(h, request, std::cout, std::cerr);
        }
        if (exportCommand->parsed()) {
            host::ExportRequest request;
            request.file = exportFile;
            request.existing = exportExisting;
            request.customers = exportCustomers;
            request.createTest = exportCreateTest;
            host::AnswerPlainExport(request);
            host::InitHome(options.home);
            host::Host h(options);
            return host::RunExport(h, request, std::cout, std::cerr);
        }
        if (load->parsed()) {
            host::InitHome(options.home);
            host::Host h(options);
            int rc = RunLoad(h);
            std::cout.flush();
            return rc;
        }
    } catch (const std::exception& e) {
        std::cerr << "addin-host: " << e.what() << "\n";
        return 1;
    } catch (const ui::EScriptFailure& e) {
        std::cerr << "addin-host: the dialog script has no answer: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
