// The add-in's menu entries as the host shows them, and one command of the
// add-in run as a person clicks it: an entry of its menus by command number
// or one of its named commands ("Options", "Import").
//
// Forms that a --script does not answer get the answers of a person who
// reads and closes them: the info dialog's texts are printed and it is
// closed, the options dialog is confirmed unchanged. Launches of documents
// (manual, help) are printed as recorded, the run's messages as the import
// and export commands print theirs. A click of the import or the export
// entry is reported as those commands report their runs, with their exit
// codes: the host fills its inventory list before the export's click, as a
// host does.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace vcl {
class TComponent;
}
namespace ui {
struct MessageRecord;
}

namespace host {

class Host;
struct HostOptions;

// Exit codes of the menu and run commands (the import and the export have
// those of their commands).
enum RunExit : int {
    kRunDone = 0,     // the command ran
    kRunFailed = 1,   // unknown command, refused handshake, or the command failed
};

// The texts a person reads on a form (labels, memos, rich-text boxes), one
// "  name: text" line each, in the order the form holds its components.
void PrintFormTexts(vcl::TComponent& form, std::ostream& out);

// Loads and initialises the add-in (the caller's host); false, with the reason
// on `err`, when the add-in refused or has no initialisation.
bool InitialiseAddIn(Host& host, std::ostream& err);

// One line per entry: command number, caption, visible, enabled; sub items
// indented beneath their entry.
void PrintMenu(Host& host, std::ostream& out);

// The add-in's named commands.
inline constexpr const char* kNamedCommands[] = {"Options", "Import"};

// The menu commands whose runs the host reports as the import and export
// commands do.
inline constexpr int32_t kImportCommand = 204;
inline constexpr int32_t kOptionsCommand = 205;
inline constexpr int32_t kExportCommand = 206;

// A command of the add-in as a person reaches it: an entry of its menus by
// command number, or one of its named commands.
struct AddInCommand {
    int32_t number = 0;       // the entry's command number; for a named command that of the entry doing the same
    std::string said;         // what the person did: "click: 204 Quavistar QX480 OXL…", "named command: Import"
    std::function<void()> run;  // the click; what the add-in throws passes on
};

// The command number that `command` (a number or a named command) stands
// for, known before the add-in is loaded; 0 for none of the host's.
int32_t CommandNumber(const std::string& command);

// Finds `command` on an initialised add-in; nothing, with the reason on
// `err`, when a person cannot reach it (no such entry, hidden or disabled).
std::optional<AddInCommand> FindAddInCommand(Host& host, const std::string& command, std::ostream& err);

// Prints one message dialog of the run: a warning or an error to `err`,
// another to `out`; nothing for a box of the application's message box,
// which its handler printed as it appeared.
void PrintRunMessage(const ui::MessageRecord& message, std::ostream& out, std::ostream& err);

// Prints the run's message dialogs from the recorder's entry `from` on:
// warnings and errors to `err`, the others to `out` (the application's
// message boxes are printed by their handler as they appear).
void PrintRunMessages(size_t from, std::ostream& out, std::ostream& err);

// The line of a command whose result stood when a terminating signal came
// (plat::SignalAfterResult): that the signal came after `moment` and that
// `result` stands, the run finished as it would have. Nothing when none came.
void SaySignalAfterResult(std::ostream& err, const std::string& moment, const std::string& result);

// The same line at the very end of the program, for a signal that came after
// the command's own line would have said it (while the host database closed,
// or later): from here to the end the terminating signals are held back, so
// that none comes unsaid. Said once.
void SayFinalSignalAfterResult(std::ostream& err);

// Runs a command that is neither the import nor the export on an
// initialised add-in and prints what the person sees: the dialogs shown, the
// messages, the launched documents and, when the command wrote the add-in's
// settings file (or is the options dialog), what became of it.
// `settingsChanged` tells whether the settings file was created or changed.
int RunOtherCommand(Host& host, const AddInCommand& command, std::ostream& out, std::ostream& err,
                    bool& settingsChanged);

// The whole of "addin-host run": the import (204, "Import") and the export
// (206) are reported like the import and export commands, under the home's
// lock when they may write host records, the export with the inventory
// list filled as the export command fills it; any other command as above.
struct RunRequest {
    std::string command;
    bool colour = false, errColour = false, progress = false;  // the import's log, as the import command shows it
    bool changed = false;  // set when the run changed the host database, a tester file or the settings
};
int RunCommand(const HostOptions& options, RunRequest& request, std::ostream& out, std::ostream& err);

// Queues the answers of a person who reads and closes the dialogs that a
// command may show, for the forms the dialog script does not answer.
void AnswerPlainCommand(std::ostream& out);

}  // namespace host
