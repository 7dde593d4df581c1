// The import command of the stand-in host: the add-in's import run as a
// person does it with the import dialog, its log printed as it grows, and
// what the host database holds afterwards.
//
// The scripted user answers every form of the run like a person doing a
// plain import: the add-in's options and the import options are confirmed
// unchanged, the file's path is typed into the import dialog, Start is
// pressed, the tester-name prompt gets the given name for all results (or,
// without a name, is refused for all: results without a tester name are then
// left out) and the dialog is closed at the end. A dialog script loaded
// before takes precedence: every form that it answers (named by class or
// form name in a "modal" line) is answered by the script alone, the others
// keep these answers. The import dialog and its tester-name prompt are one
// form, so a script that answers the dialog answers the prompt too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ui/script.h"

namespace host {

class Host;
struct HostOptions;

// Whether the queued modal answers name this form class (or its form name,
// the class name without its leading "T").
bool AnswersForm(const std::vector<std::string>& keys, const std::string& formClass);

// The first-use dialog: read once (its texts printed to `out`) and ticked
// away, unless scripted.
void AnswerFirstUse(std::ostream& out);

struct ImportRequest {
    std::filesystem::path file;                 // the tester's database file
    std::optional<std::u16string> testerName;   // the answer of the tester-name prompt
    bool colour = false;                        // the log's colours as ANSI escapes (else prefixes)
    bool errColour = false;                     // the same for the red lines, which go to the error stream
    bool progress = false;                      // a progress line on the error stream
    // The command that starts the import as "addin-host run" names it (its
    // "click:" line printed first); empty: the import entry, as the import
    // command clicks it.
    std::string command;
};

// Why the file cannot be imported ("" when it can be read).
std::string CheckTesterFile(const std::filesystem::path& file);

// Why the plain answers cannot import the request's file ("" when they can):
// the import dialog trims blanks and control characters from the ends of the
// name typed into it, so a name that ends in one names another file, or none.
std::string PlainImportRefusal(const ImportRequest& request);

// Queues the answers of a plain import for the forms not yet answered.
void AnswerPlainImport(const ImportRequest& request);

// Record counts of the classes the import writes, in this order.
struct ClassCount {
    int32_t classNo;
    const char* what;
    size_t count;
};
std::vector<ClassCount> CountImportedClasses(Host& host);

// Exit codes of the import command.
enum ImportExit : int {
    kImportCommitted = 0,      // committed, no red line in the log
    kImportFailed = 1,         // failed, aborted or rolled back; nothing written
    kImportWithWarnings = 3,   // committed, but the log has red lines (rejected rows)
};

// Loads and initialises the add-in, runs its import command (menu command
// 204, or the request's command), prints the dialog's log to `out` as it
// grows and the host database's counts at the end.
int RunImport(Host& host, const ImportRequest& request, std::ostream& out, std::ostream& err);

// The import with the home's lock: a second import (or an export with the
// device list) stops at once, before it reads or writes anything of the
// host; then the host on the home, `prepare` given it before the run. A
// terminating signal before the host database's commit ends the process with
// 128 + its number, the transaction not committed; one from the commit on
// lets the run finish as it would have and is said on `err`.
int ImportCommand(const HostOptions& options, const ImportRequest& request, std::ostream& out, std::ostream& err,
                  const std::function<void(Host&)>& prepare = {});

}  // namespace host
