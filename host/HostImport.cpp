#include "HostImport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <regex>
#include <cerrno>
#include <cstring>
#include <utility>

#include "ClassNumbers.h"
#include "Host.h"
#include "HostSqlite.h"
#include "HostHome.h"
#include "HostLinks.h"
#include "HostMenu.h"
#include "HostPaths.h"
#include "HostRecords.h"
#include "HostStore.h"
#include "files/files.h"
#include "files/workfiles.h"
#include "text/utf.h"
#include "ui/vcl.h"

namespace host {

namespace {

// The dialog's log and progress bar as the person at the screen sees them:
// new log lines are printed as they appear, the progress bar as a line on a
// terminal that the next log line replaces.
class ImportWatcher {
public:
    ImportWatcher(std::ostream& out, std::ostream& err, bool colour, bool errColour, bool progress,
                  size_t messagesBefore)
        : out_(out),
          err_(err),
          colour_(colour),
          errColour_(errColour),
          progress_(progress),
          messagesSeen_(messagesBefore) {}

    void Look() {
        ShowMessages();
        vcl::TForm* dialog = vcl::Screen()->FindForm(u"TDLG_Import");
        if (!dialog) return;
        if (auto* log = dynamic_cast<vcl::TRichEdit*>(dialog->FindComponentDeep(u"fRichEdit"))) ReadLog(*log);
        if (progress_)
            if (auto* bar = dynamic_cast<vcl::TProgressBar*>(dialog->FindComponentDeep(u"fProgressBar")))
                ShowProgress(*bar);
    }

    void Finish() {
        ShowMessages();
        ClearProgress();
        out_.flush();
    }

    bool SawRedLine() const { return sawRed_; }
    // The rows of each table that the reading kept, as its green count lines
    // say ("2 Datensätze wurde aus der Tabelle Ergebnisse ausgelesen.").
    const std::map<std::string, long long>& RowsKept() const { return kept_; }
    // The results that the run left out for want of a tester's name, as its
    // log says.
    long long ResultsWithoutName() const { return unnamed_; }
    size_t Lines() const { return printed_; }

private:
    struct Line {
        std::u16string text;
        vcl::TColor colour;
        bool operator==(const Line&) const = default;
    };

    void ReadLog(const vcl::TRichEdit& log) {
        const size_t n = static_cast<size_t>(log.LineCount());
        const auto at = [&log](size_t i) { return Line{log.Line(int(i)), log.LineColor(int(i))}; };
        // A cleared log (a new run in the same dialog) starts over; what was
        // printed stays printed.
        if (n < seen_.size() || (!seen_.empty() && (at(0) != seen_.front() || at(seen_.size() - 1) != seen_.back())))
            seen_.clear();
        for (size_t i = seen_.size(); i < n; ++i) {
            seen_.push_back(at(i));
            Print(seen_.back());
        }
    }

    void Print(const Line& line) {
        ClearProgress();
        const bool red = line.colour == vcl::clRed, green = line.colour == vcl::clGreen;
        if (red) sawRed_ = true;
        if (green) NoteCountLine(plat::ToUtf8(line.text));
        if (!red && !green) NoteUnnamedLine(plat::ToUtf8(line.text));
        // A log line may hold line breaks: each piece is marked.
        std::string text = plat::ToUtf8(line.text);
        // A red line is a warning or an error: it goes where failures go.
        std::ostream& to = red ? err_ : out_;
        if (red) out_.flush();
        size_t start = 0;
        for (;;) {
            size_t end = text.find('\n', start);
            std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            const bool colour = red ? errColour_ : colour_;
            if (piece.empty())
                to << "\n";
            else if (colour)
                to << (red ? "\033[31m" : green ? "\033[32m" : "") << piece << (red || green ? "\033[0m" : "") << "\n";
            else
                to << (red ? "ERROR: " : green ? "OK: " : "") << piece << "\n";
            if (end == std::string::npos) break;
            start = end + 1;
        }
        ++printed_;
        to.flush();
    }

    void NoteCountLine(const std::string& text) {
        static const std::regex count("^([0-9]+) Datens(atz|ätze) wurde aus der Tabelle ([A-Za-z]+) ausgelesen\\.$");
        std::smatch m;
        if (std::regex_match(text, m, count)) kept_[m[3].str()] = std::stoll(m[1].str());
    }

    // The run's count of results left out for want of a tester's name ("3
    // Ergebnisse ohne Prüfername wurden nicht übernommen.").
    void NoteUnnamedLine(const std::string& text) {
        static const std::regex count("^([0-9]+) Ergebnis(se)? ohne Prüfername wurden? nicht übernommen\\.$");
        std::smatch m;
        if (std::regex_match(text, m, count)) unnamed_ += std::stoll(m[1].str());
    }

    // The message dialogs of the run (boxes of the application's message box
    // are printed by their handler already).
    void ShowMessages() {
        const auto& messages = ui::Record().messages;
        if (messagesSeen_ > messages.size()) messagesSeen_ = 0;
        for (; messagesSeen_ < messages.size(); ++messagesSeen_) {
            const ui::MessageRecord& m = messages[messagesSeen_];
            if (m.source == "MessageBox") continue;
            ClearProgress();
            PrintRunMessage(m, out_, err_);
        }
    }

    void ShowProgress(const vcl::TProgressBar& bar) {
        const std::pair<int, int> now{bar.Position(), bar.Max()};
        if (now == shown_ || now.first <= bar.Min()) return;
        shown_ = now;
        err_ << "\r\033[Kprogress: " << now.first << " / " << now.second << std::flush;
        progressShown_ = true;
    }

    void ClearProgress() {
        if (!progressShown_) return;
        err_ << "\r\033[K" << std::flush;
        progressShown_ = false;
        shown_ = {};
    }

    std::ostream& out_;
    std::ostream& err_;
    bool colour_, errColour_, progress_;
    std::vector<Line> seen_;
    size_t printed_ = 0;
    size_t messagesSeen_ = 0;
    bool sawRed_ = false;
    std::map<std::string, long long> kept_;
    long long unnamed_ = 0;
    bool progressShown_ = false;
    std::pair<int, int> shown_{};
};

// Closes the import dialog at the end of the run: its abort button reads
// "Schließen" after a run; otherwise the title bar's close box.
ui::Step CloseImportDialog() {
    return ui::Do("close the import dialog", [](vcl::TForm& form) {
        vcl::TControl& abort = ui::FindControl(form, "fBitBtn_Abort");
        if (abort.Visible() && abort.Enabled() && abort.Caption() == u"Schließen")
            abort.Click();
        else
            form.Close();
    });
}

// How the run ended, from the host database's transaction events since the
// count `from`: the last one is a commit that went through, or not.
enum class Outcome { NoTransaction, Committed, NotCommitted };

// The rows of the tables the reading reads, counted in the working copy
// that the add-in read (the user's file itself is not opened: it may be in
// WAL mode in a folder nobody may write). Empty when there is no copy.
std::map<std::string, long long> RowsInWorkingCopy(const std::filesystem::path& copy) {
    std::map<std::string, long long> rows;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(copy, ec)) return rows;
    int rc = 0;
    SqliteConnection db = OpenSqlite(copy.string(), SQLITE_OPEN_READONLY, rc);
    if (rc != SQLITE_OK) return rows;
    for (const char* table : {"Kunden", "Geraete", "Ergebnisse"})
        if (auto n = QueryInteger(db.get(), std::string("SELECT count(*) FROM \"") + table + "\"")) rows[table] = *n;
    return rows;
}

Outcome TransactionOutcome(const HostStore& store, uint64_t from) {
    if (store.TransactionEvents() == from) return Outcome::NoTransaction;
    return store.LastTransactionEvent() == HostStore::TransactionEvent::Committed && !store.InTransaction()
               ? Outcome::Committed
               : Outcome::NotCommitted;
}

}  // namespace

bool AnswersForm(const std::vector<std::string>& keys, const std::string& formClass) {
    const std::string formName = formClass.size() > 1 && formClass[0] == 'T' ? formClass.substr(1) : formClass;
    return std::any_of(keys.begin(), keys.end(),
                       [&](const std::string& k) { return k == formClass || k == formName; });
}

void AnswerFirstUse(std::ostream& out) {
    if (AnswersForm(ui::User().ModalKeys(), "TDLG_FirstUseInfo")) return;
    ui::User().OnModal("TDLG_FirstUseInfo", {ui::Do("read the first-use information",
                                                    [&out](vcl::TForm& form) {
                                                        out << "first-use dialog \"" << plat::ToUtf8(form.Caption())
                                                            << "\":\n";
                                                        PrintFormTexts(form, out);
                                                    }),
                                             ui::Check("fCB_DontShowAgain", true), ui::Click("fBtn_Ok")});
}

std::string CheckTesterFile(const std::filesystem::path& file) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (std::string why = LinkLoopRefusal(file, "the tester file"); !why.empty()) return why;
    if (!std::filesystem::exists(status)) return "the tester file " + file.string() + " does not exist";
    if (std::filesystem::is_directory(status)) return "the tester file " + file.string() + " is a folder";
    // Opened without waiting: a FIFO or a device swapped in after the look
    // above must not block the check; what was opened is what is judged.
    const plat::OpenedFile opened = plat::OpenRegularFile(file, O_RDONLY, true);
    if (opened.kind == plat::FileKind::Other)
        return "the tester file " + file.string() +
               " is not a regular file (a pipe, a device or a socket) and cannot be imported";
    if (opened.kind != plat::FileKind::Regular)
        return "the tester file " + file.string() + " cannot be read: " + std::strerror(opened.error);
    return {};
}

std::string PlainImportRefusal(const ImportRequest& request) {
    if (AnswersForm(ui::User().ModalKeys(), "TDLG_Import")) return {};
    const std::string path = std::filesystem::absolute(request.file).string();
    size_t end = path.size();
    while (end > 0 && static_cast<unsigned char>(path[end - 1]) <= ' ') --end;
    if (end == path.size()) return {};
    const std::filesystem::path trimmed = path.substr(0, end);
    std::error_code ec;
    return "the name of the tester file " + request.file.string() +
           " ends in a blank or a control character, which the import dialog removes from the name it is given: " +
           (std::filesystem::exists(trimmed, ec) ? "it would import " + trimmed.string() + " instead"
                                                  : "the file " + trimmed.string() + " does not exist") +
           ". Rename the file (or answer the dialog with a --script).";
}

void AnswerPlainImport(const ImportRequest& request) {
    const std::vector<std::string> scripted = ui::User().ModalKeys();
    const auto answer = [&](const std::string& form, std::vector<ui::Step> steps) {
        if (!AnswersForm(scripted, form)) ui::User().OnModal(form, std::move(steps));
    };
    answer("TDLG_AddIn_Options", {ui::Click("fBtn_OK")});
    answer("TDLG_Import_Options", {ui::Click("fBtn_OK")});
    if (AnswersForm(scripted, "TDLG_Import")) return;
    const std::u16string path = plat::ToUtf16(std::filesystem::absolute(request.file).string());
    // A name with a line feed or another control character cannot be typed
    // into the one-line edit: it is chosen in the file dialog instead.
    const bool typeable = std::none_of(path.begin(), path.end(), [](char16_t c) { return c < u' ' || c == 0x7F; });
    ui::Step choose = ui::SetText("fEdit_ImportFile", path);
    if (!typeable) {
        ui::User().AnswerFileDialog(path);
        choose = ui::Click("fBtn_OpenFile");
    }
    ui::User().OnModal("TDLG_Import", {std::move(choose), ui::Click("fBitBtn_Start"), CloseImportDialog()});
    // The tester-name prompt is the import dialog's next modal showing; the
    // answer holds for every result without a tester name.
    if (request.testerName)
        ui::User().OnModal("TDLG_Import", {ui::Check("fCB_Allchange", true),
                                           ui::SetText("fEdit_TestPersonName", *request.testerName),
                                           ui::Click("fBtn_OK")});
    else
        ui::User().OnModal("TDLG_Import", {ui::Check("fCB_Allchange", true), ui::Click("fBtn_Cancel")});
}

std::vector<ClassCount> CountImportedClasses(Host& host) {
    namespace hc = classtable;
    std::vector<ClassCount> counts{{hc::AwCCustomer::kClass, "customers", 0},
                                   {hc::AwCDevice::kClass, "devices", 0},
                                   {hc::AwCTestReport::kClass, "test reports", 0},
                                   {hc::AwCTestReportItem::kClass, "test-report items", 0},
                                   {hc::AwCTestRslt::kClass, "test results", 0}};
    HostStore& store = host.Records().Store();
    for (ClassCount& c : counts) c.count = store.Count(c.classNo);
    return counts;
}

int RunImport(Host& h, const ImportRequest& request, std::ostream& out, std::ostream& err) {
    if (!InitialiseAddIn(h, err)) return kImportFailed;
    const std::optional<AddInCommand> command =
        FindAddInCommand(h, request.command.empty() ? std::to_string(kImportCommand) : request.command, err);
    if (!command) return kImportFailed;
    if (!request.command.empty()) out << command->said << "\n";

    const std::vector<ClassCount> before = CountImportedClasses(h);
    const uint64_t eventsBefore = h.Records().Store().TransactionEvents();
    const size_t messagesBefore = ui::Record().messages.size();
    ImportWatcher watcher(out, err, request.colour, request.errColour, request.progress, messagesBefore);
    ui::SetScreenWatcher([&watcher] { watcher.Look(); });
    struct Unwatch {
        ~Unwatch() { ui::SetScreenWatcher({}); }
    } unwatch;
    try {
        command->run();
    } catch (...) {
        watcher.Finish();
        throw;
    }
    watcher.Finish();

    const Outcome outcome = TransactionOutcome(h.Records().Store(), eventsBefore);
    const std::vector<ClassCount> after = CountImportedClasses(h);
    out << "\nhost database " << h.Records().Store().Path() << ":\n";
    for (size_t i = 0; i < after.size(); ++i) {
        const long change = long(after[i].count) - long(before[i].count);
        out << "  " << after[i].what << " (class " << after[i].classNo << "): " << after[i].count;
        if (change) out << " (" << (change > 0 ? "+" : "") << change << ")";
        out << "\n";
    }
    int code = kImportFailed;
    switch (outcome) {
        case Outcome::Committed: {
            // Rows the reading left out without a word (results of no
            // accepted device, for one) make the run one with rows left out.
            long long leftOut = 0;
            const std::filesystem::path copy = ImportWorkingCopy(h.Options().home);
            for (const auto& [table, read] : RowsInWorkingCopy(copy)) {
                const auto kept = watcher.RowsKept().find(table);
                const long long used = kept == watcher.RowsKept().end() ? 0 : kept->second;
                if (read > used) {
                    err << "addin-host: " << read - used << " of " << read << (read == 1 ? " row" : " rows")
                        << " of table " << table << " not used\n";
                    leftOut += read - used;
                }
            }
            if (const long long unnamed = watcher.ResultsWithoutName()) {
                err << "addin-host: " << unnamed << (unnamed == 1 ? " result" : " results")
                    << " without a tester's name left out (the tester-name prompt was refused; "
                       "--tester-name NAME gives one)\n";
                leftOut += unnamed;
            }
            code = watcher.SawRedLine() || leftOut > 0 ? kImportWithWarnings : kImportCommitted;
            out << (code == kImportCommitted ? "import committed\n"
                                             : "import committed with warnings: some rows were not imported\n");
            break;
        }
        case Outcome::NotCommitted:
            out << "import failed: rolled back, the host database is unchanged\n";
            break;
        case Outcome::NoTransaction:
            out << (watcher.Lines() ? "import ended before writing: the host database is unchanged\n"
                                    : "import did not run: the host database is unchanged\n");
            break;
    }
    out.flush();
    return code;
}

int ImportCommand(const HostOptions& options, const ImportRequest& request, std::ostream& out, std::ostream& err,
                  const std::function<void(Host&)>& prepare) {
    ImportLock lock(options.home, ImportLock::Holder::Import);
    if (!lock.Taken()) {
        err << "addin-host: " << lock.Refusal("import") << "\n";
        return kImportFailed;
    }
    // A signal before the commit ends the run (128 + its number) and SQLite
    // drops the open transaction; from the commit on it lets the run finish
    // and is said, as for the export after its rename.
    plat::RemoveWorkFilesOnSignals();
    HostOptions committing = options;
    committing.commitStands = true;
    Host h(committing);
    if (prepare) prepare(h);
    const int code = RunImport(h, request, out, err);
    SaySignalAfterResult(err, "the import was committed", "the import");
    return code;
}

}  // namespace host
