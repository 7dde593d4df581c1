/*
 * Runs one add-in command the way a person would reach it, and reports what follows. RunCommand
 * hands the import and export numbers to their own commands. Any other command builds a Host,
 * initialises the add-in, matches the command against the host's menu items or the named-command
 * list, and runs it through RunOtherCommand. That run notes the sizes of the message, modal,
 * launch and unsaved-profile records and the settings files beforehand, then prints only what was
 * added or altered. One record of the command's moment and result is shared across the file, so a
 * late terminating signal is reported once, either right after the result or at the program's end.
 */
#include "HostMenu.h"

#include <fcntl.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string.h>

#include "Host.h"
#include "HostExport.h"
#include "HostImport.h"
#include "HostLinks.h"
#include "files/files.h"
#include "files/workfiles.h"
#include "launcher/launcher.h"
#include "profile/profile.h"
#include "text/utf.h"
#include "ui/script.h"
#include "ui/vcl.h"

namespace host {

// Walks the owned components depth first, so a panel's own components are printed right after the
// panel. Only labels, memos and rich-text boxes give text; other components print nothing, but
// their own components are still visited.
void PrintFormTexts(vcl::TComponent& parent, std::ostream& out) {
    for (int i = 0; i < parent.ComponentCount(); ++i) {
        vcl::TComponent* c = parent.Components(i);
        std::u16string text;
        if (auto* label = dynamic_cast<vcl::TLabel*>(c))
            text = label->Caption();
        else if (auto* memo = dynamic_cast<vcl::TMemo*>(c))
            text = memo->MemoText();
        else if (auto* rich = dynamic_cast<vcl::TRichEdit*>(c))
            text = rich->AllText();
        while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' ')) text.pop_back();
        if (!text.empty()) out << "  " << plat::ToUtf8(c->Name()) << ": " << plat::ToUtf8(text) << "\n";
        PrintFormTexts(*c, out);
    }
}

bool InitialiseAddIn(Host& h, std::ostream& err) {
    h.Load();
    // The handshake is checked right after Load and before the Init export is looked up, so a
    // refused add-in never has its initialisation called.
    if (!h.HandshakeAccepted()) {
        err << "addin-host: the add-in refused the handshake\n";
        return false;
    }
    auto* init = h.Export<void(void*)>("AAddIn", "Init");
    if (!init) {
        err << "addin-host: the add-in has no initialisation\n";
        return false;
    }
    init(h.AddInObject());
    return true;
}

void PrintMenu(Host& h, std::ostream& out) {
    const auto& items = h.Links().MenuItems();
    // Children follow their entry recursively, two more spaces per level; a child handle missing
    // from the map is skipped silently.
    std::function<void(int32_t, int)> emit = [&](int32_t handle, int depth) {
        auto it = items.find(handle);
        if (it == items.end()) return;
        const MenuItemState& m = it->second;
        out << std::string(size_t(depth) * 2, ' ') << m.command << "  " << plat::ToUtf8(m.caption)
            << "  visible: " << (m.visible ? "yes" : "no") << ", enabled: " << (m.enabled ? "yes" : "no");
        // Menu and position are shown only on top-level entries that were inserted (menu not 0).
        if (depth == 0 && m.menu) out << "  (menu " << m.menu << ", position " << m.position << ")";
        out << "\n";
        for (int32_t child : m.children) emit(child, depth + 1);
    };
    // Only entries without a parent start a tree, taken in the order the add-in created them, so
    // sub items appear only beneath their parents.
    for (int32_t handle : h.Links().MenuOrder())
        if (auto it = items.find(handle); it != items.end() && it->second.parent == 0) emit(handle, 0);
    out << "named commands:";
    for (const char* name : kNamedCommands) out << " " << name;
    out << "\n";
}

void AnswerPlainCommand(std::ostream& out) {
    const std::vector<std::string> scripted = ui::User().ModalKeys();
    // Each form gets a default answer only when the scripted modal keys do not already answer it,
    // so a --script always takes precedence. The info dialog has its caption and texts printed
    // before it is closed; the options dialog is confirmed with its OK button and no edits.
    if (!AnswersForm(scripted, "TINFO_DLG"))
        ui::User().OnModal("TINFO_DLG",
                           {ui::Do("read the info dialog",
                                   [&out](vcl::TForm& form) {
                                       out << "info dialog \"" << plat::ToUtf8(form.Caption()) << "\":\n";
                                       PrintFormTexts(form, out);
                                   }),
                            ui::Do("close the info dialog", [](vcl::TForm& form) { form.Close(); })},
                           -1);
    if (!AnswersForm(scripted, "TDLG_AddIn_Options"))
        ui::User().OnModal("TDLG_AddIn_Options", {ui::Click("fBtn_OK")}, -1);
}

int32_t CommandNumber(const std::string& command) {
    // The two names map to fixed numbers without loading the add-in. Otherwise the whole string
    // must parse as an integer: "206" gives 206, while "206x", "" or "Export" give 0 because the
    // parse must reach the end.
    if (command == "Import") return kImportCommand;
    if (command == "Options") return kOptionsCommand;
    int32_t number = 0;
    const auto [end, ec] = std::from_chars(command.data(), command.data() + command.size(), number);
    return ec == std::errc() && end == command.data() + command.size() ? number : 0;
}

std::optional<AddInCommand> FindAddInCommand(Host& h, const std::string& command, std::ostream& err) {
    int32_t number = 0;
    const auto [end, ec] = std::from_chars(command.data(), command.data() + command.size(), number);
    if (ec == std::errc() && end == command.data() + command.size()) {
        int32_t entry = 0;
        // Map iteration runs by ascending handle, so when several entries share a command number,
        // the lowest handle is the one clicked.
        for (const auto& [handle, item] : h.Links().MenuItems())
            if (item.command == number && !entry) entry = handle;
        if (!entry) {
            err << "addin-host: the add-in's menus have no command " << number << " (see: addin-host menu)\n";
            return std::nullopt;
        }
        const MenuItemState& item = h.Links().MenuItems().at(entry);
        if (!item.visible || !item.enabled) {
            // An entry that is both hidden and disabled is reported as hidden, since visibility is
            // tested first.
            err << "addin-host: the entry of command " << number << " is " << (item.visible ? "disabled" : "hidden")
                << "; a person cannot click it\n";
            return std::nullopt;
        }
        // The click captures the host by reference, so the Host must outlive the returned command;
        // RunCommand keeps it on its stack across the run.
        return AddInCommand{number, "click: " + std::to_string(number) + " " + plat::ToUtf8(item.caption),
                            [&h, entry] { h.Links().ClickMenuItem(entry); }};
    }
    // Names are checked against the fixed list before the receive export is looked up, so an
    // unknown word is refused even when the add-in could receive it.
    if (std::none_of(std::begin(kNamedCommands), std::end(kNamedCommands),
                     [&](const char* n) { return command == n; })) {
        err << "addin-host: unknown command \"" << command << "\": give a command number of the add-in's menus "
            << "or one of its named commands (see: addin-host menu)\n";
        return std::nullopt;
    }
    auto* receive = h.Export<int32_t(void*, intptr_t, const char16_t*, intptr_t)>("AAddIn", "OnReceiveFrom");
    if (!receive) {
        err << "addin-host: the add-in takes no named commands\n";
        return std::nullopt;
    }
    // The number is that of the matching menu entry, so "Options" carries 205 and RunOtherCommand
    // treats it like a click of the options entry. A zero answer from the add-in becomes an
    // exception, which RunOtherCommand passes on after printing the run's messages.
    return AddInCommand{CommandNumber(command), "named command: " + command, [&h, receive, command] {
                            const std::u16string name = plat::ToUtf16(command);
                            if (!receive(h.AddInObject(), 0, name.c_str(), 0))
                                throw std::runtime_error("the add-in did not take the named command " + command);
                        }};
}

void PrintRunMessage(const ui::MessageRecord& m, std::ostream& out, std::ostream& err) {
    if (m.source == "MessageBox") return;  // printed by the host's box handler
    const bool failure = m.kind == ui::DialogKind::Warning || m.kind == ui::DialogKind::Error;
    std::ostream& to = failure ? err : out;
    // Flushing out before writing to either stream keeps the message in its place among earlier
    // output when both streams reach the same terminal.
    out.flush();
    // An empty caption is replaced by the dialog kind's name inside the brackets.
    to << "[" << (m.caption.empty() ? std::string(ui::KindName(m.kind)) : plat::ToUtf8(m.caption)) << "] "
       << plat::ToUtf8(m.text) << "\n"
       << std::flush;
}

void PrintRunMessages(size_t from, std::ostream& out, std::ostream& err) {
    const auto& messages = ui::Record().messages;
    for (size_t i = from; i < messages.size(); ++i) PrintRunMessage(messages[i], out, err);
}

namespace {

// What the command's result was, for a signal said only at the very end.
struct SignalLine {
    std::string moment = "the command's result stood";
    std::string result = "what the command did";
    bool said = false;
};
SignalLine gSignalLine;

void SaySignal(std::ostream& err, int signal) {
    err << "addin-host: signal " << signal << " (" << ::strsignal(signal) << ") came after " << gSignalLine.moment
        << ": " << gSignalLine.result << " stands, and the run finished as it would have\n";
    err.flush();
    gSignalLine.said = true;
}

}  // namespace

void SaySignalAfterResult(std::ostream& err, const std::string& moment, const std::string& result) {
    // The moment and result are stored even when no signal has come, so a later
    // SayFinalSignalAfterResult reports against this command's result rather than the defaults.
    gSignalLine.moment = moment;
    gSignalLine.result = result;
    if (const int signal = plat::SignalAfterResult(); signal && !gSignalLine.said) SaySignal(err, signal);
}

void SayFinalSignalAfterResult(std::ostream& err) {
    if (const int signal = plat::FinalSignalAfterResult(); signal && !gSignalLine.said) SaySignal(err, signal);
}

namespace {

// The add-in's settings files beneath the home's user data (one, where the
// add-in keeps its ini files) with their contents.
std::map<std::filesystem::path, std::string> SettingsFiles(const std::filesystem::path& home) {
    // A missing UserData folder stops the iterator through ec and gives an empty map. A match that
    // is not a regular file, or that fails to read, is still listed with empty text, so a name
    // that appears during the run counts as created.
    std::map<std::filesystem::path, std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home / "UserData", ec))
        if (entry.path().filename() == "QX_Quavistar480_RCD_OXL.ini") {
            // Opened without waiting: a FIFO or a device under the name is
            // not read (the add-in refuses it and says so).
            plat::OpenedFile opened = plat::OpenRegularFile(entry.path(), O_RDONLY, true);
            std::string text;
            if (opened.kind == plat::FileKind::Regular && plat::ReadAllFrom(opened.handle.Get(), text) != 0)
                text.clear();
            files[entry.path()] = text;
        }
    return files;
}

}  // namespace

int RunOtherCommand(Host& h, const AddInCommand& command, std::ostream& out, std::ostream& err,
                    bool& settingsChanged) {
    // The size of every record is taken before the run, so that afterwards only what the command
    // added is printed.
    settingsChanged = false;
    const auto settingsBefore = SettingsFiles(h.Options().home);
    const size_t notSavedBefore = plat::ProfilesNotSaved().size();
    const size_t launchesBefore = plat::RecordedLaunches().size();
    const size_t modalsBefore = ui::Record().modals.size();
    const size_t messagesBefore = ui::Record().messages.size();
    try {
        command.run();
    } catch (...) {
        PrintRunMessages(messagesBefore, out, err);
        throw;
    }
    PrintRunMessages(messagesBefore, out, err);
    const std::vector<plat::LaunchRequest> launches = plat::RecordedLaunches();
    for (size_t i = launchesBefore; i < launches.size(); ++i)
        out << "launch: " << plat::ToUtf8(launches[i].verb) << " " << plat::ToUtf8(launches[i].file) << "\n";
    const auto& modals = ui::Record().modals;
    for (size_t i = modalsBefore; i < modals.size(); ++i) {
        const ui::ModalRecord& m = modals[i];
        out << "dialog: " << m.className << " \"" << plat::ToUtf8(m.caption) << "\" -> " << m.result << "\n";
    }
    // What the command did to the settings file: the options dialog writes
    // it only when confirmed with changes. A file the add-in could not save
    // is said to be so (the end of the command says it on the error stream
    // and in its exit code).
    const std::vector<std::u16string> notSaved = plat::ProfilesNotSaved();
    // Only profiles reported after the run began count, and the set drops repeated reports of the
    // same file.
    const std::set<std::u16string> notSavedNow(notSaved.begin() + long(notSavedBefore), notSaved.end());
    for (const std::u16string& file : notSavedNow) out << "settings: " << plat::ToUtf8(file) << " not saved\n";
    const bool saved = notSavedNow.empty();
    const auto settingsAfter = SettingsFiles(h.Options().home);
    for (const auto& [file, text] : settingsAfter) {
        const auto was = settingsBefore.find(file);
        // A file absent before is "created" and one with different text is "changed". An identical
        // file is named "unchanged" only for the options command when every save succeeded, so an
        // options dialog confirmed without edits still reports its file.
        const char* what = was == settingsBefore.end() ? "created" : was->second != text ? "changed" : nullptr;
        settingsChanged = settingsChanged || what;
        if (what)
            out << "settings: " << file.string() << " " << what << "\n";
        else if (command.number == kOptionsCommand && saved)
            out << "settings: " << file.string() << " unchanged\n";
    }
    // An options run that saved without fault but left no settings file anywhere still gets a line
    // saying so.
    if (settingsAfter.empty() && command.number == kOptionsCommand && saved)
        out << "settings: no settings file was written\n";
    return kRunDone;
}

int RunCommand(const HostOptions& options, RunRequest& request, std::ostream& out, std::ostream& err) {
    const int32_t number = CommandNumber(request.command);
    // Import and export are dispatched before any Host is built, because those commands run their
    // own; changed is set for every outcome except their failure code.
    if (number == kImportCommand) {
        ImportRequest import;
        import.command = request.command;
        import.colour = request.colour;
        import.errColour = request.errColour;
        import.progress = request.progress;
        const int rc = ImportCommand(options, import, out, err);
        request.changed = rc != kImportFailed;
        return rc;
    }
    if (number == kExportCommand) {
        ExportRequest exportRequest;
        exportRequest.command = request.command;
        const int rc = ExportCommand(options, exportRequest, out, err);
        request.changed = rc != kExportFailed;
        return rc;
    }
    Host h(options);
    if (!InitialiseAddIn(h, err)) return kRunFailed;
    const std::optional<AddInCommand> command = FindAddInCommand(h, request.command, err);
    if (!command) return kRunFailed;
    // The person's action line is printed before the run, so dialogs and messages follow it.
    out << command->said << "\n";
    return RunOtherCommand(h, *command, out, err, request.changed);
}

}  // namespace host
