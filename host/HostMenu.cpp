#include "HostMenu.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <set>

#include "Host.h"
#include "HostImport.h"
#include "HostLinks.h"
#include "launcher/launcher.h"
#include "text/utf.h"
#include "ui/script.h"
#include "ui/vcl.h"

namespace host {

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
    std::function<void(int32_t, int)> emit = [&](int32_t handle, int depth) {
        auto it = items.find(handle);
        if (it == items.end()) return;
        const MenuItemState& m = it->second;
        out << std::string(size_t(depth) * 2, ' ') << m.command << "  " << plat::ToUtf8(m.caption)
            << "  visible: " << (m.visible ? "yes" : "no") << ", enabled: " << (m.enabled ? "yes" : "no");
        if (depth == 0 && m.menu) out << "  (menu " << m.menu << ", position " << m.position << ")";
        out << "\n";
        for (int32_t child : m.children) emit(child, depth + 1);
    };
    for (int32_t handle : h.Links().MenuOrder())
        if (auto it = items.find(handle); it != items.end() && it->second.parent == 0) emit(handle, 0);
    out << "named commands:";
    for (const char* name : kNamedCommands) out << " " << name;
    out << "\n";
}

void AnswerPlainCommand(std::ostream& out) {
    const std::vector<std::string> scripted = ui::User().ModalKeys();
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

int RunAddInCommand(Host& h, const std::string& command, std::ostream& out, std::ostream& err) {
    int32_t number = 0;
    const auto [end, ec] = std::from_chars(command.data(), command.data() + command.size(), number);
    const bool numeric = ec == std::errc() && end == command.data() + command.size();
    const size_t launchesBefore = plat::RecordedLaunches().size();
    const size_t modalsBefore = ui::Record().modals.size();
    if (numeric) {
        int32_t entry = 0;
        for (const auto& [handle, item] : h.Links().MenuItems())
            if (item.command == number && !entry) entry = handle;
        if (!entry) {
            err << "addin-host: the add-in's menus have no command " << number << " (see: addin-host menu)\n";
            return kRunFailed;
        }
        const MenuItemState& item = h.Links().MenuItems().at(entry);
        if (!item.visible || !item.enabled) {
            err << "addin-host: the entry of command " << number << " is " << (item.visible ? "disabled" : "hidden")
                << "; a person cannot click it\n";
            return kRunFailed;
        }
        out << "click: " << number << " " << plat::ToUtf8(item.caption) << "\n";
        h.Links().ClickMenuItem(entry);
    } else {
        if (std::none_of(std::begin(kNamedCommands), std::end(kNamedCommands),
                         [&](const char* n) { return command == n; })) {
            err << "addin-host: unknown command \"" << command << "\": give a command number of the add-in's menus "
                << "or one of its named commands (see: addin-host menu)\n";
            return kRunFailed;
        }
        auto* receive = h.Export<int32_t(void*, intptr_t, const char16_t*, intptr_t)>("AAddIn", "OnReceiveFrom");
        if (!receive) {
            err << "addin-host: the add-in takes no named commands\n";
            return kRunFailed;
        }
        const std::u16string name = plat::ToUtf16(command);
        out << "named command: " << command << "\n";
        if (!receive(h.AddInObject(), 0, name.c_str(), 0)) {
            err << "addin-host: the add-in did not take the named command " << command << "\n";
            return kRunFailed;
        }
    }
    const std::vector<plat::LaunchRequest> launches = plat::RecordedLaunches();
    for (size_t i = launchesBefore; i < launches.size(); ++i)
        out << "launch: " << plat::ToUtf8(launches[i].verb) << " " << plat::ToUtf8(launches[i].file) << "\n";
 const auto& modals = ui::Record().modals;
    for (size_t i = modalsBefore; i < modals.size(); ++i) {
        const ui::ModalRecord& m = modals[i];
        out << "dialog: " << m.className << " \"" << plat::ToUtf8(m.caption) << "\" -> " << m.result << "\n";
    }
    return kRunDone;
}

}  // namespace host
