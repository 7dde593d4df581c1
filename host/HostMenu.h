// The add-in's menu entries as the host shows them, and one command of the
// add-in run as a person clicks it: an entry of its menus by command number
// or one of its named commands ("Options", "Import").
//
// Forms that a --script does not answer get the answers of a person who
// reads and closes them: the info dialog's texts are printed and it is
// closed, the options dialog is confirmed unchanged (its settings written).
// Launches of documents (manual, help) are printed as recorded.
#pragma once

#include <ostream>
#include <string>

namespace vcl {
class TComponent;
}

namespace host {

class Host;

// Exit codes of the menu and run commands.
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

// Runs `command` (a command number of the menus or a named command) on an
// initialised add-in; prints what the person sees to `out`, failures to `err`.
int RunAddInCommand(Host& host, const std::string& command, std::ostream& out, std::ostream& err);

// Queues the answers of a person who reads and closes the dialogs that a
// command may show, for the forms the dialog script does not answer.
void AnswerPlainCommand(std::ostream& out);

}  // namespace host
