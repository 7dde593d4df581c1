// addin-host: the stand-in host's command line. Each subcommand is one
// function below; main parses the command line and hands over.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <streambuf>
#include <sstream>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>

#include "ClassTable.h"
#include "Host.h"
#include "HostExport.h"
#include "HostHome.h"
#include "HostImport.h"
#include "HostLinks.h"
#include "HostMenu.h"
#include "HostPaths.h"
#include "HostSqliteMemory.h"
#include "HostRecords.h"
#include "HostStore.h"
#include "files/files.h"
#include "files/workfiles.h"
#include "msgbox/msgbox.h"
#include "profile/profile.h"
#include "serialports/serialports.h"
#include "text/utf.h"
#include "ui/script.h"

#ifndef ADDIN_HOST_VERSION
#define ADDIN_HOST_VERSION "unknown"
#endif

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;  // a failure or a usage error: nothing was changed
constexpr int kDoneButCut = 3;  // the command's work stands, but something (here: its report) is missing

// Set by a command that changed something (a home, the host database, a
// tester file, the settings), so that a failed write of its report does not
// claim that nothing changed.
bool gChanged = false;

// What a command whose whole report is one line did (init), for the end of
// the command to say when that line could not be written.
std::string gOutcome;

// Options that every subcommand takes, before or after its name.
struct Globals {
    std::string home;
    std::string library;
    std::string script;
    bool scriptGiven = false;  // --script given, also with an empty name
    bool trace = false;
};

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

// Help texts wrapped at `width` columns (the help's description column
// indents every line after the first by itself).
std::string Wrap(const std::string& text, size_t width = 48) {
    std::string out, line, word;
    std::istringstream words(text);
    while (words >> word) {
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return out + line;
}

// Every box is printed: warnings and errors on the error stream, other boxes
// with the run's report. It gets the answer the dialog script gives it (a box
// with only OK is answered OK), else the caller's no-user answer.
void PrintBoxes() {
    plat::SetMessageBoxHandler([answer = ui::DefaultMessageBoxHandler()](const plat::MessageBoxRequest& box) {
        const unsigned icon = box.flags & 0xF0;
        const bool failure = icon == plat::MB_ICONERROR || icon == plat::MB_ICONWARNING;
        std::cout.flush();
        const std::string caption =
            box.caption.empty() ? std::string(ui::KindName(ui::KindOfFlags(box.flags))) : plat::ToUtf8(box.caption);
        (failure ? std::cerr : std::cout) << "[" << caption << "] " << plat::ToUtf8(box.text) << "\n" << std::flush;
        return answer(box);
    });
}

// The dialog answers: those of the script file first; a form that the
// script does not answer gets the answer of a person who reads the first-use
// information once and ticks it away, or does the plain task. A script that
// is named must be something that can be read: an empty name, a folder or a
// missing file is refused as a script that cannot be read. A pipe is read
// (`--script <(...)`, `--script /dev/stdin`): the caller asked for it.
void LoadDialogScript(const Globals& g) {
    if (g.scriptGiven) {
        if (g.script.empty()) throw std::runtime_error("the dialog script has an empty name (--script FILE)");
        // A pipe is opened once, waiting for its writer: a look at it through an
        // open without waiting would let the writer in, and its text would be
        // lost with that first descriptor.
        plat::OpenedFile opened;
        std::error_code ec;
        if (std::filesystem::status(g.script, ec).type() == std::filesystem::file_type::fifo) {
            const int fd = ::open(g.script.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) throw std::runtime_error("cannot read the dialog script " + g.script + ": " + std::strerror(errno));
            opened.handle = plat::FileHandle(fd);
            struct stat st {};
            const bool readable = ::fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode));
            opened.kind = readable ? plat::FileKind::Regular : plat::FileKind::Other;
        } else {
            opened = plat::OpenRegularFile(g.script, O_RDONLY, true);
        }
        if (opened.kind != plat::FileKind::Regular)
            throw std::runtime_error("cannot read the dialog script " + opened.Why(g.script));
        std::string text;
        if (const int error = plat::ReadAllFrom(opened.handle.Get(), text))
            throw std::runtime_error("cannot read the dialog script " + g.script + ": " + std::strerror(error));
        ui::LoadScript(text);
    }
    host::AnswerFirstUse(std::cout);
}

// Creates `file`, which tells the caller that the run is at a given moment,
// and holds the run there until the caller removes it. A caller that never
// removes it is given up on after two minutes.
void HoldUntilRemoved(const std::filesystem::path& file) {
    std::ofstream out(file);
    out << ::getpid() << "\n";
    out.close();
    // Unwritten, the caller would wait for it in vain.
    if (!out) throw host::StoreError("the run could not write " + file.string() + ", the file that holds it");
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::filesystem::exists(file) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Holds the run at its n-th save, in the middle of its transaction; a file
// that cannot be made refuses the save.
host::HostStore::SaveHook HoldAtSave(int n, std::filesystem::path file) {
    return [n, file = std::move(file)](int saveNo, const host::Row&) {
        if (saveNo == n) HoldUntilRemoved(file);
    };
}

// Holds the run once, after its first commit (its result stands).
host::HostStore::CommitHook HoldWhenCommitted(std::filesystem::path file) {
    return [file = std::move(file), held = false]() mutable {
        if (std::exchange(held, true)) return;
        try {
            HoldUntilRemoved(file);
        } catch (const host::StoreError&) {
            // The commit stands whatever the hold does: a hold that cannot be
            // made lets the run go on, and the caller, waiting in vain, says so.
        }
    };
}

bool Terminal(int fd) { return ::isatty(fd) == 1; }

host::HostOptions MakeOptions(const Globals& g) {
    host::HostOptions options;
    options.home = g.home.empty() ? host::DefaultHome() : std::filesystem::path(g.home);
    options.library = g.library.empty() ? DefaultLibrary() : std::filesystem::path(g.library);
    options.trace = g.trace;
    return options;
}

// The new file that a settings writer killed outright left beside the
// add-in's settings file goes with every command on the home, as the add-in's
// reads of the file take it away, also with one that does not load the add-in.
// No settings write leads out of the home: a settings file that is a link
// to a file elsewhere is read, but not written through (the save says so).
void RemoveSettingsLeftOvers(const host::HostOptions& options) {
    plat::ProfileKeepWithin(plat::ToUtf16(options.home.string()));
    plat::ProfileRemoveLeftOvers(plat::ToUtf16(host::SettingsFilePath(options.home).string()));
}

// Every command but init: an existing home, then the host's installation,
// the boxes and the dialog script. False, with the reason printed, when the
// home cannot be used.
bool PrepareHome(const host::HostOptions& options, const Globals& g) {
    if (std::string why = host::CheckHome(options.home); !why.empty()) {
        std::cerr << "addin-host: " << why << "\n";
        return false;
    }
    host::UseHomeAsInstallation(options.home, ExecutableFolder().parent_path() / "ProgramData");
    RemoveSettingsLeftOvers(options);
    PrintBoxes();
    LoadDialogScript(g);
    return true;
}

// ---- the subcommands -------------------------------------------------------------

int Init(const Globals& g) {
    // A write past the file-size limit fails (EFBIG) and is named as any
    // failed write is, instead of the limit's signal ending init without a
    // word; a terminating signal takes init's temporaries with it (see
    // plat::WriteFileWhole) and ends it with 128 + its number.
    std::signal(SIGXFSZ, SIG_IGN);
    plat::RemoveWorkFilesOnSignals();
    const host::HostOptions options = MakeOptions(g);
    // A home that cannot be written is refused as every other command refuses it.
    std::string why = host::LinkLoopRefusal(options.home, "the host home");
    if (why.empty()) why = host::UnwritableHomeRefusal(options.home);
    if (!why.empty()) {
        std::cerr << "addin-host: " << why << "\n";
        return kFailed;
    }
    const std::filesystem::path programData = ExecutableFolder().parent_path() / "ProgramData";
    bool created = false;
    int code = kOk;
    try {
        created = host::InitHome(options.home, programData);
    } catch (const host::InitRefused& e) {
        // Refused before anything was made: another init would find the same.
        std::cerr << "addin-host: " << e.what() << "\naddin-host: init made nothing: " << e.Advice() << "\n";
        return kFailed;
    } catch (const host::HomeNotOpened& e) {
        // What init made stands, the home is whole: it says so, and what failed.
        std::cerr << "addin-host: " << e.what() << "\n";
        created = e.Created();
        code = kDoneButCut;
    } catch (const std::exception& e) {
        // Every file that init wrote stands whole; the next one completes the rest.
        std::cerr << "addin-host: " << e.what() << "\naddin-host: init did not finish the host home "
                  << options.home.string() << "; run init again when the cause is mended: it completes the home\n";
        return kFailed;
    }
    gChanged = created;
    host::UseHomeAsInstallation(options.home, programData);
    std::cout << (created ? "created " : "unchanged ") << options.home.string() << "\n";
    gOutcome = created ? "the host home " + options.home.string() + " was created"
                       : "the host home " + options.home.string() + " was there already and is unchanged";
    return code;
}

int Load(const Globals& g) {
    const host::HostOptions options = MakeOptions(g);
    if (!PrepareHome(options, g)) return kFailed;
    host::Host h(options);
    h.Load();
    std::cout << "handshake: " << (h.HandshakeAccepted() ? "accepted" : "refused") << "\n";
    if (!h.HandshakeAccepted()) {
        std::cerr << "addin-host: the add-in refused the handshake\n";
        return kFailed;
    }
    std::cout << "add-in: " << plat::ToUtf8(h.AddInName()) << "\n";
    for (const auto& c : h.Classes()) std::cout << "class: " << c.typeName << "\n";
    if (auto* init = h.Export<void(void*)>("AAddIn", "Init")) {
        init(h.AddInObject());
        for (const auto& m : h.Links().MenuLines()) std::cout << "menu: " << m << "\n";
        for (const auto& f : h.FormClasses()) std::cout << "form class: " << f << "\n";
        for (const auto& m : ui::Record().modals)
            std::cout << "dialog: " << m.className << " \"" << plat::ToUtf8(m.caption) << "\" -> " << m.result << "\n";
    }
    std::cout.flush();
    return kOk;
}

int Classes() {
    for (const classtable::ClassDef& c : classtable::All())
        std::cout << c.classNo << "\t" << c.name << (c.container ? "\t(list)" : "") << "\n";
    return kOk;
}

int Dump(const Globals& g, int32_t classNo) {
    const host::HostOptions options = MakeOptions(g);
    if (std::string why = host::CheckHome(options.home); !why.empty()) {
        std::cerr << "addin-host: " << why << "\n";
        return kFailed;
    }
    if (!classtable::Find(classNo)) {
        std::cerr << "addin-host: there is no class " << classNo << " (addin-host dump --classes lists them)\n";
        return kFailed;
    }
    RemoveSettingsLeftOvers(options);
    host::HostStore store(host::Schema::Default(), host::HostDatabasePath(options.home).string());
    store.Dump(classNo, std::cout);
    return kOk;
}

struct ImportArgs {
    std::string file;
    std::string testerName;
    bool hasTesterName = false;
    int refuseSave = 0;
    std::pair<int, std::string> holdSave{0, ""};
    std::string holdCommitted;
    std::string holdReported;
};

int Import(const Globals& g, const ImportArgs& a) {
    const host::HostOptions options = MakeOptions(g);
    // The prompt takes no empty name nor one of blanks: such a name would
    // leave the prompt open.
    if (a.hasTesterName && a.testerName.find_first_not_of(" \t\r\n\v\f") == std::string::npos) {
        std::cerr << "addin-host: --tester-name needs a name; an empty one or one of blanks is no answer to the "
                     "tester-name prompt (without the option the prompt is refused and results without a tester's "
                     "name are left out)\n";
        return kFailed;
    }
    if (a.hasTesterName)
        if (const std::string why = host::TesterNameRefusal(a.testerName); !why.empty()) {
            std::cerr << "addin-host: " << why << "\n";
            return kFailed;
        }
    // A tester file that cannot be read changes nothing.
    if (std::string why = host::CheckTesterFile(a.file); !why.empty()) {
        std::cerr << "addin-host: " << why << "\n";
        return host::kImportFailed;
    }
    if (!PrepareHome(options, g)) return host::kImportFailed;
    host::ImportRequest request;
    request.file = a.file;
    if (a.hasTesterName) request.testerName = plat::ToUtf16(a.testerName);
    request.colour = Terminal(STDOUT_FILENO) && !std::getenv("NO_COLOR");
    request.errColour = Terminal(STDERR_FILENO) && !std::getenv("NO_COLOR");
    request.progress = Terminal(STDERR_FILENO);
    if (std::string why = host::PlainImportRefusal(request); !why.empty()) {
        std::cerr << "addin-host: " << why << "\n";
        return host::kImportFailed;
    }
    host::AnswerPlainImport(request);
    const int rc = host::ImportCommand(options, request, std::cout, std::cerr, [&a](host::Host& h) {
        if (a.refuseSave > 0) h.Records().Store().RefuseSave(a.refuseSave);
        if (a.holdSave.first > 0) h.Records().Store().OnSave(HoldAtSave(a.holdSave.first, a.holdSave.second));
        if (!a.holdCommitted.empty()) h.Records().Store().OnCommitted(HoldWhenCommitted(a.holdCommitted));
    });
    gChanged = rc != host::kImportFailed;
    if (!a.holdReported.empty()) {
        try {
            HoldUntilRemoved(a.holdReported);
        } catch (const host::StoreError&) {
            // As for the hold after the commit: the caller, waiting in vain, says so.
        }
    }
    return rc;
}

struct ExportArgs {
    std::string file;
    bool existing = false;
    std::vector<std::string> customers;
    bool createTest = false;
};

int Export(const Globals& g, const ExportArgs& a) {
    const host::HostOptions options = MakeOptions(g);
    if (const std::string why = host::ExportTargetRefusal(a.file); !why.empty()) {
        std::cerr << "addin-host: " << why << "\n";
        return kFailed;
    }
    if (!PrepareHome(options, g)) return kFailed;
    host::ExportRequest request;
    request.file = a.file;
    request.existing = a.existing;
    request.customers = a.customers;
    request.createTest = a.createTest;
    host::AnswerPlainExport(request);
    const int rc = host::ExportCommand(options, request, std::cout, std::cerr);
    gChanged = rc != host::kExportFailed;
    return rc;
}

int Menu(const Globals& g) {
    const host::HostOptions options = MakeOptions(g);
    if (!PrepareHome(options, g)) return kFailed;
    host::Host h(options);
    if (!host::InitialiseAddIn(h, std::cerr)) return kFailed;
    host::PrintMenu(h, std::cout);
    return kOk;
}

int Run(const Globals& g, const std::string& command) {
    const host::HostOptions options = MakeOptions(g);
    if (!PrepareHome(options, g)) return kFailed;
    host::AnswerPlainCommand(std::cout);
    host::RunRequest request;
    request.command = command;
    request.colour = Terminal(STDOUT_FILENO) && !std::getenv("NO_COLOR");
    request.errColour = Terminal(STDERR_FILENO) && !std::getenv("NO_COLOR");
    request.progress = Terminal(STDERR_FILENO);
    const int rc = host::RunCommand(options, request, std::cout, std::cerr);
    gChanged = request.changed;
    return rc;
}

const char* const kScriptHelp = R"(The dialog script (--script FILE) answers the add-in's dialogs, one
instruction a line (UTF-8, a byte-order mark allowed); '#' starts a comment:

  modal <class-or-name> [xN|always]: <step>; <step>; ...
      the next showing (N showings, N of 1 or more; every showing) of the form
  pump <n> <class-or-name>: <step>; ...
      steps run at the n-th message pump while the form is shown
  message [kind] ["text part"] -> ok|cancel|yes|no|abort|retry|ignore [xN]
      the answer of a message box (kind: warning, error, information,
      confirmation)
  file <path> | file cancel
      the answer of the next file dialog
  popup <menu> -> <item>
      the item chosen in a popup menu

Steps: click NAME, dblclick NAME, text NAME "value", type NAME "keys",
paste NAME "value", focus NAME, check NAME on|off, select NAME INDEX,
selecttext NAME "value", enter, esc, close,
drop NAME "path" ["path" ...] (files dropped on the control).
NAME is a control's name as the form has it (fBtn_OK, fEdit_ImportFile).

Forms the script does not name get the answers of a person doing the
plain task (see the help of each command); under `run` only the info and
options dialogs have such answers, so a script for the import entry (204,
Import) answers every other form and prompt of the run, and one for the
export entry (206) its file dialog and what else the run shows. Example:

  modal TDLG_Import_Options: click fBtn_OK
  message information -> ok
)";

const char* const kFooter = R"(Exit codes: 0 success; 3 import or export committed, but rows, results or
devices were left out (a line on the error stream says which and how many), or
the add-in's settings could not be saved or its log not written (a line names
the file; 1 when the command changed nothing else; the log is never written
through a link), or host.db could not take back the pages of its
write-ahead log as the command closed it (the file-size limit, a full disk: a
line says why, nothing is lost; 1 when the command changed nothing else), or
init wrote every file of the home but SQLite could not open the new host
database (a line says why); 1 failure or usage error, nothing changed (but for
what a failed init made, which the next init completes; an export whose tester
file failed says on the error stream when the device list had already stored
procedure assignments in host records). Reports and data go to standard
output; warnings, errors and failure reasons to standard error.
When standard output cannot be written (a full disk), the command says so on
standard error and exits 1, or 3 when what it did (an import, an export, a new
home, changed settings) stands.

Environment: ADDIN_HOST_HOME the home folder (else $XDG_DATA_HOME/addin-host,
else ~/.local/share/addin-host); NO_COLOR: no colours in the import's log.
Only init creates a home. addin-host --help-script shows the dialog script.)";

void AddGlobalOptions(CLI::App& app, Globals& g) {
    app.add_option("--home", g.home, Wrap("host home folder (default: $ADDIN_HOST_HOME, else $XDG_DATA_HOME/addin-host, "
                                          "else ~/.local/share/addin-host)"));
    app.add_option("--addin", g.library, Wrap("path of the add-in library (default: the one beside the program)"));
    app.add_flag("--trace", g.trace, Wrap("print the host calls as they happen (standard error)"));
    app.add_option("--script", g.script, Wrap("file of dialog answers (see --help-script)"))
        ->each([&g](const std::string&) { g.scriptGiven = true; });
}

// Standard output through a buffer of its own: the first write that fails
// keeps its reason, and nothing after it is written (a report with a gap in
// its middle would read as a whole one), so that the end of the command can
// say that and why its output is incomplete.
class OutputBuffer : public std::streambuf {
public:
    OutputBuffer() { setp(buffer_, buffer_ + sizeof buffer_); }
    bool Failed() const { return error_ != 0; }
    int Error() const { return error_; }

protected:
    int_type overflow(int_type c) override {
        if (!Drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Drain() ? 0 : -1; }

private:
    bool Drain() {
        for (const char* p = pbase(); p < pptr() && !Failed();) {
            const ssize_t n = ::write(STDOUT_FILENO, p, size_t(pptr() - p));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) error_ = n < 0 ? errno : EIO;
            else p += n;
        }
        setp(buffer_, buffer_ + sizeof buffer_);
        return !Failed();
    }

    char buffer_[1 << 16];
    int error_ = 0;
};

OutputBuffer gOutput;

// The end of every command: what it printed must have reached its files. A
// failed write (a full disk, a closed terminal) makes the exit code say so:
// 1 when the command changed nothing, 3 when its work stands but its report
// is incomplete; the reason goes to standard error while that can be written.
int CheckedExit(int rc) {
    std::cout.flush();
    const bool outFailed = gOutput.Failed() || std::cout.fail();
    std::cerr.flush();
    bool errFailed = std::fflush(stderr) != 0 || std::ferror(stderr) || std::cerr.fail();
    if (!outFailed && !errFailed) return rc;
    const bool stands = rc != kFailed && gChanged;
    if (outFailed && !errFailed) {
        std::cerr << "addin-host: writing to standard output failed"
                  << (gOutput.Error() ? std::string(" (") + std::strerror(gOutput.Error()) + ")" : std::string())
                  << (!gOutcome.empty() ? ": " + gOutcome
                      : stands          ? std::string(": the report is incomplete, but what the command did stands")
                                        : std::string(": the output is incomplete"))
                  << "\n";
        errFailed = std::fflush(stderr) != 0 || std::ferror(stderr) || std::cerr.fail();
    }
    (void)errFailed;  // nothing is left to tell it to
    return stands ? kDoneButCut : kFailed;
}

// The exit code of a command a write of which beside its work failed (and
// was said): 3 when what the command did stands (an import or export
// committed, a changed file), else 1; a failure or a cut result stays as it is.
int SideWriteFailed(int rc) {
    if (rc != kOk) return rc;
    return gChanged ? kDoneButCut : kFailed;
}

// The add-in's settings that it could not save (its error box says why):
// said on standard error with why, and the exit code says it too.
int CheckSettingsSaved(int rc) {
    const std::vector<std::u16string> failures = plat::ProfilesNotSaved();
    const std::set<std::u16string> notSaved(failures.begin(), failures.end());
    for (const std::u16string& file : notSaved) {
        const std::u16string why = plat::ProfileNotSavedWhy(file);
        std::cerr << "addin-host: the add-in's settings were not saved: " << plat::ToUtf8(file)
                  << " could not be written" << (why.empty() ? "" : " (" + plat::ToUtf8(why) + ")") << "\n";
    }
    return notSaved.empty() ? rc : SideWriteFailed(rc);
}

// A host database whose write-ahead log could not be copied back into it as
// the command closed it (the file-size limit, a full disk): said on standard
// error with why, and the exit code says it too. Nothing is lost: the log
// keeps the pages and every later command reads them from it.
int CheckHostDatabaseClosed(int rc) {
    const std::vector<host::HostStore::LogNotTakenBack> logs = host::HostStore::LogsNotTakenBack();
    for (const host::HostStore::LogNotTakenBack& log : logs)
        std::cerr << "addin-host: the host database " << log.database
                  << " could not take back the pages of its write-ahead log " << log.database << "-wal (" << log.why
                  << "): nothing is lost, the log keeps them, every command reads them from it, and the first "
                     "one that can write them copies them back\n";
    return logs.empty() ? rc : SideWriteFailed(rc);
}

// The other side files that were not written (the add-in's log, which it
// does not write through a link): said on standard error, and the exit code
// says it as for the settings.
int CheckFilesWritten(int rc) {
    const std::vector<plat::FileNotWritten> failures = plat::FilesNotWritten();
    for (const plat::FileNotWritten& f : failures)
        std::cerr << "addin-host: " << f.what << " was not written (" << f.why << "); it was left as it is\n";
    return failures.empty() ? rc : SideWriteFailed(rc);
}

int RunCommandLine(int argc, char** argv) {
    CLI::App app{"addin-host: the stand-in host of the safety-tester add-in"};
    app.require_subcommand(0, 1);
    app.footer(kFooter);
    app.set_version_flag("--version", std::string("addin-host ") + ADDIN_HOST_VERSION);
    Globals g;
    AddGlobalOptions(app, g);
    bool scriptHelp = false;
    app.add_flag("--help-script", scriptHelp, "print the grammar of the dialog script and exit");

    auto command = [&](const char* name, const std::string& what, const std::string& detail) {
        CLI::App* sub = app.add_subcommand(name, Wrap(what));
        if (!detail.empty()) sub->footer(Wrap(detail, 76) + "\n\n" + kFooter);
        AddGlobalOptions(*sub, g);
        return sub;
    };

    auto* init = command("init", "create the home folder and its host database if missing", "");
    auto* load = command("load", "load the add-in, handshake, initialise; print what it handed over",
                         "Prints the classes, menu entries, form classes and dialogs of the add-in's start.");
    auto* classes = command("classes", "list the host's class numbers and names", "");
    auto* dump = command("dump", "print the records of a class of the host database as JSON lines",
                         "Date fields carry their ISO text beside the day count (FIELD_ISO). "
                         "dump --classes (or the classes command) lists the class numbers.");
    std::string dumpClass;
    bool dumpClasses = false;
    auto* dumpClassOption = dump->add_option("CLASS", dumpClass, Wrap("class number (1 customers, 10 devices, "
                                                                       "25 test reports)"));
    dump->add_flag("--classes", dumpClasses, Wrap("list number and name of every class instead"))->excludes(dumpClassOption);

    auto* import = command(
        "import", "import a tester file as a person does with the import dialog",
        "Prints the dialog's log (red lines on the error stream) and what the host database holds. "
        "Without a script: the options are confirmed, the file's path typed in, Start pressed, the tester-name prompt "
        "answered with --tester-name for all results (without it refused: such results are left out) and the dialog "
        "closed. Exit 0: committed; 3: committed, but rows or results were left out; 1: failed or rolled back.");
    ImportArgs importArgs;
    import->add_option("FILE", importArgs.file, "the tester's database file")->required();
    auto* testerNameOption = import->add_option("--tester-name", importArgs.testerName,
                                                Wrap("the tester's name for results that have none (not empty, "
                                                     "not only blanks)"));
    // Test-only: kept out of the user's help.
    auto* refuseOption = import->add_option("--refuse-save", importArgs.refuseSave,
                                            "fault injection: the host refuses its N-th record save")
                             ->group("");
    import->add_option("--hold-save", importArgs.holdSave, "at the N-th record save create FILE and wait for its removal")
        ->excludes(refuseOption)
        ->group("");
    import->add_option("--hold-committed", importArgs.holdCommitted,
                       "once the import is committed create FILE and wait for its removal")
        ->group("");
    import->add_option("--hold-reported", importArgs.holdReported,
                       "once the import has ended and said so create FILE and wait for its removal")
        ->group("");

    auto* exportCommand = command(
        "export", "export the host's inventory devices into a tester file",
        "As a person does a plain export: the options confirmed with \"Create Test\" cleared unless --create-test, "
        "the file chosen, an existing file replaced (merged with --existing). A FILE whose name does not end in "
        "\".db\" or \".DB\" stands for FILE.DB, as the add-in names the tester's files: FILE.DB is written (with "
        "--existing, merged into). Prints the run's messages and what the tester file holds. Exit 0: the tester "
        "file was written and committed; 3: written, but devices were left out; 1: nothing was written.");
    ExportArgs exportArgs;
    exportCommand->add_option("FILE", exportArgs.file,
                              Wrap("the tester's database file (\".DB\" is appended to a name without \".db\" or "
                                   "\".DB\")"))->required();
    exportCommand->add_flag("--existing", exportArgs.existing, Wrap("merge into an existing tester file"));
    exportCommand->add_option("--customer", exportArgs.customers,
                              Wrap("export only the devices of the customer with this number (repeatable)"));
    exportCommand->add_flag("--create-test", exportArgs.createTest,
                            Wrap("tick \"Create Test\": the device list comes first (without a script the first "
                                 "known procedure goes to every device that has none, then Start export)"));

    auto* menu = command("menu", "print the add-in's menu entries as the host shows them",
                         "One line per entry: command number, caption, visible, enabled; then the named commands.");
    auto* run = command("run", "run one command of the add-in as a click",
                        "COMMAND is a command number of the menus (200 refresh, 201 info, 202 manual, 203 help, "
                        "204 import, 205 options, 206 export) or a named command (Options, Import). Without a "
                        "script the info dialog's texts are printed and it is closed, the options are confirmed "
                        "unchanged, launched documents are printed; the run's messages are printed as the import "
                        "and export commands print theirs, and a \"settings:\" line says whether the settings file "
                        "was created, changed or left unchanged. Import and export need a --script (the import and "
                        "export commands are their plain paths): 204 and Import report and exit as the import "
                        "command does; 206 exports the devices the export command would take (the host fills its "
                        "inventory list before the click) and reports and exits as that command does.");
    std::string runCommand;
    run->add_option("COMMAND", runCommand, "command number or named command")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "addin-host: " << e.what() << "\naddin-host: run addin-host --help for the commands\n";
        return kFailed;
    }
    if (scriptHelp) {
        std::cout << kScriptHelp;
        return kOk;
    }
    importArgs.hasTesterName = testerNameOption->count() > 0;

    try {
        // Every name the add-in is given must reach it byte for byte.
        if (init->parsed() || load->parsed() || (dump->parsed() && !dumpClasses) || import->parsed() ||
            exportCommand->parsed() || menu->parsed() || run->parsed()) {
            const host::HostOptions options = MakeOptions(g);
            std::vector<std::pair<std::filesystem::path, std::string>> names{{options.home, "the home folder"},
                                                                             {options.library, "the add-in library"}};
            if (import->parsed()) names.emplace_back(importArgs.file, "the tester file");
            if (exportCommand->parsed()) names.emplace_back(exportArgs.file, "the tester file");
            if (const std::string why = host::NotUtf8Refusal(names); !why.empty()) {
                std::cerr << "addin-host: " << why << "\n";
                return kFailed;
            }
            // The database files that SQLite opens in the home: the host
            // database, and for every command that loads the add-in the
            // import's working copy, the longest name there. A home in which
            // they cannot be opened is refused before anything is made in it.
            std::vector<std::pair<std::filesystem::path, std::string>> files{
                {host::HostDatabasePath(options.home), "the host database"}};
            if (!dump->parsed())
                files.emplace_back(host::ImportWorkingCopy(options.home), "the import's working copy in the home");
            if (const std::string why = host::TooLongRefusal(files); !why.empty()) {
                std::cerr << "addin-host: " << why << "\n";
                return kFailed;
            }
        }
        if (init->parsed()) return Init(g);
        if (load->parsed()) return Load(g);
        if (classes->parsed() || (dump->parsed() && dumpClasses)) return Classes();
        if (dump->parsed()) {
            int32_t classNo = 0;
            const auto [end, ec] = std::from_chars(dumpClass.data(), dumpClass.data() + dumpClass.size(), classNo);
            if (!dumpClassOption->count() || dumpClass.empty() || ec != std::errc() ||
                end != dumpClass.data() + dumpClass.size()) {
                std::cerr << "addin-host: dump needs a CLASS number"
                          << (dumpClassOption->count() ? ", not \"" + dumpClass + "\"" : std::string())
                          << " (addin-host dump --classes lists them)\n";
                return kFailed;
            }
            return Dump(g, classNo);
        }
        if (import->parsed()) return Import(g, importArgs);
        if (exportCommand->parsed()) return Export(g, exportArgs);
        if (menu->parsed()) return Menu(g);
        if (run->parsed()) return Run(g, runCommand);
        std::cerr << "addin-host: a command is required\naddin-host: run addin-host --help for the commands\n";
        return kFailed;
    } catch (const std::exception& e) {
        std::cerr << "addin-host: " << e.what() << "\n";
        return kFailed;
    } catch (const ui::EScriptFailure& e) {
        // Without a script it was the plain answers that ran out.
        std::cerr << (g.scriptGiven ? "addin-host: the dialog script has no answer: "
                                    : "addin-host: the plain answers of this command have none here (a --script "
                                      "can give it): ")
                  << e.what() << "\n";
        return kFailed;
    }
}

}  // namespace

// A standard stream that the caller closed (`addin-host import F >&-`) is
// held by /dev/null opened for reading: else the first file the run opens
// (the lock file, a tester file) would take its number, and what is printed
// would be written into that file. Writes to it still fail (EBADF) and are
// reported as a closed stream's would be.
void HoldClosedStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int held = ::open("/dev/null", O_RDONLY);  // the lowest free number: fd
        if (held >= 0 && held != fd) ::close(held);
    }
}

int main(int argc, char** argv) {
    HoldClosedStandardStreams();  // before anything opens a file
    host::UseOwnSqliteMemory();  // before anything uses SQLite
    // A reader that goes away (`addin-host dump 10 | head`) must not kill the
    // process in the middle of its work: the failed write is seen and reported
    // like any other write error, and the exit code says so.
    std::signal(SIGPIPE, SIG_IGN);
    // The machine's serial ports in the registry's serial device map, where
    // the add-in's port search looks for them.
    plat::FillSerialDeviceMap();
    std::streambuf* const standard = std::cout.rdbuf(&gOutput);
    // On a terminal every line shows at once, as it is printed.
    if (Terminal(STDOUT_FILENO)) std::cout << std::unitbuf;
    int rc = CheckFilesWritten(CheckHostDatabaseClosed(CheckSettingsSaved(RunCommandLine(argc, argv))));
    // A signal that came once the command's result stood, after the command
    // said its last word on it (as the host database closed, say).
    host::SayFinalSignalAfterResult(std::cerr);
    rc = CheckedExit(rc);
    std::cout.rdbuf(standard);  // the buffer above ends before the stream does
    return rc;
}
