/*
 * Implements the scripted user. It parses script text into modal, pump, message, file and popup
 * entries and turns step words into closures that work a form's controls the way a person would.
 * Queued entries answer modal forms, message boxes and file dialogs, and entries with a count are
 * removed when it runs out. The function-local singletons Record(), User() and Clock() hold
 * recorded events, pending entries and virtual time. Every mismatch throws EScriptFailure, whose
 * constructor also logs the message to the recorder.
 */
#include "ui/script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string_view>

#include "launcher/launcher.h"
#include "msgbox/msgbox.h"
#include "text/utf.h"
#include "ui/dialogs.h"
#include "ui/forms.h"

namespace ui {

using plat::ToUtf16;
using plat::ToUtf8;

// Logged at construction, so a failure stays in Record().failures even if a caller catches it.
EScriptFailure::EScriptFailure(std::string message) : message_(std::move(message)) {
    Record().failures.push_back(message_);
}

// These names are also the kind words a script's message line accepts. Changing one changes the
// script syntax.
const char* KindName(DialogKind k) {
    switch (k) {
        case DialogKind::Warning: return "warning";
        case DialogKind::Error: return "error";
        case DialogKind::Information: return "information";
        case DialogKind::Confirmation: return "confirmation";
        default: return "custom";
    }
}

// Reset by assigning a freshly constructed recorder.
void Recorder::Clear() { *this = Recorder{}; }

// Function-local statics, built on first use. Application() touches them first so they outlive the
// application object.
Recorder& Record() {
    static Recorder r;
    return r;
}

ScriptedUser& User() {
    static ScriptedUser u;
    return u;
}

VirtualClock& Clock() {
    static VirtualClock c;
    return c;
}

// ---- finding and steps ------------------------------------------------------

namespace {

std::string FormText(const vcl::TForm& f) {
    return "'" + ToUtf8(f.Name()) + "' (" + f.ClassType().name + ")";
}

// Searches nested components by UTF-16 name and throws with the form named in the message.
vcl::TComponent& FindNamed(vcl::TForm& form, const std::string& name) {
    vcl::TComponent* c = form.FindComponentDeep(ToUtf16(name));
    if (!c) throw EScriptFailure("form " + FormText(form) + " has no control '" + name + "'");
    return *c;
}

// Finds a control that a person could actually use, or throws.
vcl::TControl& Reachable(vcl::TForm& form, const std::string& name) {
    vcl::TControl& c = FindControl(form, name);
    if (!UserCanReach(c))
        throw EScriptFailure("control '" + name + "' on form " + FormText(form) + " is hidden or disabled; a user cannot use it");
    return c;
}

}  // namespace

bool UserCanReach(const vcl::TControl& c) {
    // Walks up the parent chain. One hidden or disabled ancestor makes the control unreachable.
    for (const vcl::TControl* p = &c; p; p = p->Parent())
        if (!p->Visible() || !p->Enabled()) return false;
    return true;
}

vcl::TControl& FindControl(vcl::TForm& form, const std::string& name) {
    // A named component that is not a TControl, such as a menu item, fails here.
    auto* c = dynamic_cast<vcl::TControl*>(&FindNamed(form, name));
    if (!c) throw EScriptFailure("'" + name + "' on form " + FormText(form) + " is no control");
    return *c;
}

Step Click(const std::string& name) {
    // Each step pairs a description with a closure that captures its arguments by value. Menu
    // items are tried first because they are not controls, and they are checked only by their own
    // Enabled and Visible fields.
    return {"click " + name, [name](vcl::TForm& f) {
                if (auto* item = dynamic_cast<vcl::TMenuItem*>(&FindNamed(f, name))) {
                    if (!item->Enabled || !item->Visible)
                        throw EScriptFailure("menu item '" + name + "' is disabled or hidden");
                    item->Click();
                    return;
                }
                Reachable(f, name).Click();
            }};
}

Step DblClick(const std::string& name) {
    return {"double-click " + name, [name](vcl::TForm& f) { Reachable(f, name).DblClick(); }};
}

Step SetText(const std::string& name, const std::u16string& text) {
    return {"type into " + name, [name, text](vcl::TForm& f) {
                vcl::TControl& c = Reachable(f, name);
                // Combo boxes take the text through their own UserType.
                if (auto* cb = dynamic_cast<vcl::TComboBox*>(&c)) return cb->UserType(text);
                auto* e = dynamic_cast<vcl::TEdit*>(&c);
                if (!e) throw EScriptFailure("'" + name + "' is no edit or combo box");
                if (e->ReadOnly) throw EScriptFailure("edit '" + name + "' is read-only");
                // As a person does it: into the field, everything selected,
                // then key by key (or deleted when the new text is empty).
                e->SetFocus();
                e->SetSelStart(0);
                e->SetSelLength(int(e->Text().size()));
                if (text.empty()) {
                    // A single Backspace deletes the whole selection. It is skipped when the edit
                    // is already empty.
                    if (!e->Text().empty()) e->UserKey(vcl::vkBack);
                    return;
                }
                for (char16_t k : text) e->UserKey(k);
            }};
}

Step Type(const std::string& name, const std::u16string& keys) {
    // Keys are appended. An unfocused edit is focused with the caret at the end, while a focused
    // one keeps its current caret and selection.
    return {"type keys into " + name, [name, keys](vcl::TForm& f) {
                auto* e = dynamic_cast<vcl::TEdit*>(&Reachable(f, name));
                if (!e) throw EScriptFailure("'" + name + "' is no edit");
                if (!e->Focused()) {
                    e->SetFocus();
                    e->SetSelStart(int(e->Text().size()));
                }
                for (char16_t k : keys) e->UserKey(k);
            }};
}

Step Paste(const std::string& name, const std::u16string& text) {
    // Selects everything first, so the pasted text replaces the whole content.
    return {"paste into " + name, [name, text](vcl::TForm& f) {
                auto* e = dynamic_cast<vcl::TEdit*>(&Reachable(f, name));
                if (!e) throw EScriptFailure("'" + name + "' is no edit");
                if (e->ReadOnly) throw EScriptFailure("edit '" + name + "' is read-only");
                e->SetFocus();
                e->SetSelStart(0);
                e->SetSelLength(int(e->Text().size()));
                e->UserPaste(text);
            }};
}

Step Focus(const std::string& name) {
    return {"focus " + name, [name](vcl::TForm& f) {
                auto* c = dynamic_cast<vcl::TWinControl*>(&Reachable(f, name));
                if (!c || !c->CanFocus()) throw EScriptFailure("'" + name + "' cannot take the focus");
                c->SetFocus();
            }};
}

Step Check(const std::string& name, bool checked) {
    // Toggled through Click so the box's click handling runs. A box already in the wanted state is
    // not clicked.
    return {std::string(checked ? "check " : "uncheck ") + name, [name, checked](vcl::TForm& f) {
                auto* cb = dynamic_cast<vcl::TCheckBox*>(&Reachable(f, name));
                if (!cb) throw EScriptFailure("'" + name + "' is no check box");
                if (cb->Checked() != checked) cb->Click();
            }};
}

Step Select(const std::string& name, int index) {
    // Dispatches on the control's type. A radio group is checked for range and ItemEnabled here,
    // and a page control for a page at that index. The combo box's range is left to UserSelect. A
    // list box gets ItemIndex set with no bounds check and then a Click.
    return {"select item " + std::to_string(index) + " of " + name, [name, index](vcl::TForm& f) {
                vcl::TControl& c = Reachable(f, name);
                if (auto* rg = dynamic_cast<vcl::TRadioGroup*>(&c)) {
                    if (index < 0 || index >= rg->Items.Count() || !rg->ItemEnabled(index))
                        throw EScriptFailure("radio group '" + name + "' has no usable item " + std::to_string(index));
                    rg->SetItemIndex(index);
                } else if (auto* cb = dynamic_cast<vcl::TComboBox*>(&c)) {
                    cb->UserSelect(index);
                } else if (auto* pc = dynamic_cast<vcl::TPageControl*>(&c)) {
                    if (!pc->Pages(index)) throw EScriptFailure("page control '" + name + "' has no page " + std::to_string(index));
                    pc->SetActivePageIndex(index);
                } else if (auto* lb = dynamic_cast<vcl::TListBox*>(&c)) {
                    lb->ItemIndex = index;
                    lb->Click();
                } else {
                    throw EScriptFailure("'" + name + "' has no items to select");
                }
            }};
}

Step SelectText(const std::string& name, const std::u16string& text) {
    return {"select \"" + ToUtf8(text) + "\" in " + name, [name, text](vcl::TForm& f) {
                auto* cb = dynamic_cast<vcl::TComboBox*>(&Reachable(f, name));
                if (!cb) throw EScriptFailure("'" + name + "' is no combo box");
                // Matches a whole item text through IndexOf, not a part of one.
                int i = cb->Items.IndexOf(text);
                if (i < 0) throw EScriptFailure("combo box '" + name + "' has no item \"" + ToUtf8(text) + "\"");
                cb->UserSelect(i);
            }};
}

Step Key(char16_t key) {
    // The description shows the key code, so Key(13) reads key 13.
    return {"key " + std::to_string(int(key)), [key](vcl::TForm& f) { f.KeyPress(key); }};
}
Step Enter() { return {"Enter", [](vcl::TForm& f) { f.KeyPress(vcl::vkReturn); }}; }
Step Esc() { return {"Esc", [](vcl::TForm& f) { f.KeyPress(vcl::vkEscape); }}; }

Step CloseBox() {
    return {"close box", [](vcl::TForm& f) {
                // Needs the system-menu icon and a border. Close then sets mrCancel on a modal
                // form.
                if (!(f.BorderIcons & vcl::biSystemMenu) || f.BorderStyle() == vcl::TFormBorderStyle::bsNone)
                    throw EScriptFailure("form " + FormText(f) + " has no close box");
                f.Close();
            }};
}

Step MouseDown(const std::string& name, vcl::TMouseButton button, vcl::TShift shift, int x, int y) {
    return {"mouse down on " + (name.empty() ? std::string("the form") : name),
            [=](vcl::TForm& f) {
                // An empty name targets the form itself without the reachability check. Down and
                // up come at the same point.
                vcl::TControl& c = name.empty() ? static_cast<vcl::TControl&>(f) : Reachable(f, name);
                c.MouseDown(button, shift, x, y);
                c.MouseUp(button, shift, x, y);
            }};
}

Step Drop(const std::string& name, std::vector<std::u16string> files) {
    return {"drop files on " + name, [name, files](vcl::TForm& f) {
                auto* w = dynamic_cast<vcl::TWinControl*>(&Reachable(f, name));
                // Requires the control to be a drop target.
                if (!w || !w->DropTarget())
                    throw EScriptFailure("control '" + name + "' on form " + FormText(f) + " accepts no dropped files");
                w->DropFiles(files);
            }};
}

// A step that runs any action under the given description.
Step Do(const std::string& description, std::function<void(vcl::TForm&)> action) {
    return {description, std::move(action)};
}

namespace {
// Holds the screen watcher. It is empty until SetScreenWatcher sets it, and WatchScreen then calls
// nothing.
std::function<void()>& Watcher() {
    static std::function<void()> w;
    return w;
}
}  // namespace

void SetScreenWatcher(std::function<void()> watcher) { Watcher() = std::move(watcher); }

void WatchScreen() {
    if (Watcher()) Watcher()();
}

void RunStep(const Step& step, vcl::TForm& form) {
    // Script failures are rethrown after the watcher has seen the screen. Other exceptions go to
    // HandleException, as they would when leaving an event handler, unless no application exists.
    // The watcher runs after every step that completes.
    try {
        step.run(form);
    } catch (const EScriptFailure&) {
        WatchScreen();
        throw;
    } catch (const std::exception& e) {
        vcl::TApplication* app = vcl::Application();
        if (!app) throw;
        app->HandleException(&form, e);
    }
    WatchScreen();
}

// ---- the scripted user --------------------------------------------------------

void ScriptedUser::OnModal(const std::string& key, std::vector<Step> steps, int times) {
    // A count of -1 (always) is never used up, because only positive counts are decreased. Entries
    // are matched in the order they were added.
    modals_.push_back(ModalEntry{key, std::move(steps), times});
}

void ScriptedUser::AtPump(int64_t pump, const std::string& key, std::vector<Step> steps) {
    // The pump number counts from pumpBase_, the pump count at the last Reset.
    pumps_.push_back(PumpEntry{pump, key, std::move(steps)});
}

void ScriptedUser::AnswerMessage(MessageMatch match, int answer, int times) {
    answers_.push_back(AnswerEntry{std::move(match), answer, times});
}

// File answers form a queue used first in, first out. An empty optional stands for cancel.
void ScriptedUser::AnswerFileDialog(const std::u16string& path) { files_.emplace_back(path); }
void ScriptedUser::CancelFileDialog() { files_.emplace_back(std::nullopt); }

void ScriptedUser::ChoosePopupItem(const std::string& menuName, const std::string& itemName) {
    popups_.emplace_back(menuName, itemName);
}

// Clears every pending entry and all records and restores the default cursor and message box
// handler. pumpBase_ is taken from the current pump count, so the pump numbers of a new script
// count from now.
void ScriptedUser::Reset() {
    modals_.clear();
    pumps_.clear();
    answers_.clear();
    files_.clear();
    popups_.clear();
    vcl::Screen()->SetCursor(vcl::crDefault);
    plat::SetMessageBoxHandler(DefaultMessageBoxHandler());
    Record().Clear();
    if (vcl::TApplication* app = vcl::Application()) pumpBase_ = app->PumpCount();
}

std::vector<std::string> ScriptedUser::Unused() const {
    // Lists the entries left over: modal and message entries with a remaining count (always
    // entries are left out), and every pump, file and popup entry.
    std::vector<std::string> out;
    for (const auto& m : modals_)
        if (m.times > 0) out.push_back("modal " + m.key);
    for (const auto& p : pumps_) out.push_back("pump " + std::to_string(p.pump) + " " + p.key);
    for (const auto& a : answers_)
        if (a.times > 0) out.push_back("message answer \"" + ToUtf8(a.match.textContains) + "\"");
    for (const auto& f : files_) out.push_back(f ? "file " + ToUtf8(*f) : std::string("file cancel"));
    for (const auto& p : popups_) out.push_back("popup " + p.first + " -> " + p.second);
    return out;
}

std::vector<std::string> ScriptedUser::ModalKeys() const {
    std::vector<std::string> out;
    for (const auto& m : modals_) out.push_back(m.key);
    return out;
}

std::optional<std::vector<Step>> ScriptedUser::TakeModal(const vcl::TForm& form) {
    // Matches the class name or the form name and returns a copy of the steps. An x2 entry drops
    // to 1 on the first take and is erased on the second.
    std::string cls = form.ClassType().name, name = ToUtf8(form.Name());
    for (auto it = modals_.begin(); it != modals_.end(); ++it) {
        if (it->key != cls && it->key != name) continue;
        std::vector<Step> steps = it->steps;
        if (it->times > 0 && --it->times == 0) modals_.erase(it);
        return steps;
    }
    return std::nullopt;
}

void ScriptedUser::RunPump(int64_t pump) {
    // Every entry with a number of at most n is removed before any runs, so a step that pumps
    // again does not run it twice. With pumpBase_ 10 and pump 13, n is 3 and entries for 1 to 3
    // run in script order.
    int64_t n = pump - pumpBase_;
    std::vector<PumpEntry> due;
    for (auto it = pumps_.begin(); it != pumps_.end();) {
        if (it->pump <= n) {
            due.push_back(std::move(*it));
            it = pumps_.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& e : due) {
        vcl::TForm* f = vcl::Screen()->FindForm(ToUtf16(e.key));
        if (!f)
            throw EScriptFailure("at message pump " + std::to_string(n) + " no form '" + e.key + "' is shown");
        for (const auto& s : e.steps) RunStep(s, *f);
    }
}

std::optional<int> ScriptedUser::TakeMessageAnswer(const MessageRecord& box) {
    // Empty text and caption filters and an unset kind match any box. The first entry that matches
    // is used.
    for (auto it = answers_.begin(); it != answers_.end(); ++it) {
        const MessageMatch& m = it->match;
        if (m.kind && *m.kind != box.kind) continue;
        if (!m.textContains.empty() && box.text.find(m.textContains) == std::u16string::npos) continue;
        if (!m.captionContains.empty() && box.caption.find(m.captionContains) == std::u16string::npos) continue;
        int answer = it->answer;
        if (it->times > 0 && --it->times == 0) answers_.erase(it);
        return answer;
    }
    return std::nullopt;
}

std::optional<std::optional<std::u16string>> ScriptedUser::TakeFileAnswer() {
    // The outer optional is empty when no answer is queued. The inner one is empty for a scripted
    // cancel.
    if (files_.empty()) return std::nullopt;
    auto a = files_.front();
    files_.pop_front();
    return a;
}

std::optional<std::string> ScriptedUser::TakePopupChoice(const std::string& menuName) {
    // The first entry for that menu is used and removed. Entries for other menus stay queued.
    for (auto it = popups_.begin(); it != popups_.end(); ++it)
        if (it->first == menuName) {
            std::string item = it->second;
            popups_.erase(it);
            return item;
        }
    return std::nullopt;
}

// ---- message boxes ------------------------------------------------------------

std::vector<int> ButtonsOfFlags(unsigned f) {
    // The low four bits pick the button set. Other values, plain OK among them, give a single OK
    // button.
    switch (f & 0xF) {
        case plat::MB_OKCANCEL: return {vcl::mrOk, vcl::mrCancel};
        case plat::MB_ABORTRETRYIGNORE: return {vcl::mrAbort, vcl::mrRetry, vcl::mrIgnore};
        case plat::MB_YESNOCANCEL: return {vcl::mrYes, vcl::mrNo, vcl::mrCancel};
        case plat::MB_YESNO: return {vcl::mrYes, vcl::mrNo};
        case plat::MB_RETRYCANCEL: return {vcl::mrRetry, vcl::mrCancel};
        default: return {vcl::mrOk};
    }
}

DialogKind KindOfFlags(unsigned f) {
    // Bits 4 to 7 pick the icon, and a box with none of these icons counts as Custom.
    switch (f & 0xF0) {
        case plat::MB_ICONERROR: return DialogKind::Error;
        case plat::MB_ICONQUESTION: return DialogKind::Confirmation;
        case plat::MB_ICONWARNING: return DialogKind::Warning;
        case plat::MB_ICONINFORMATION: return DialogKind::Information;
        default: return DialogKind::Custom;
    }
}

std::optional<int> ShowBox(MessageRecord box) {
    // A scripted answer must be one of the box's buttons, and the box is recorded before the
    // failure is thrown. Without a script, only an OK-only box answers itself. Every box is
    // recorded, and an answer of 0 means unanswered.
    auto answer = User().TakeMessageAnswer(box);
    if (answer) {
        if (std::find(box.buttons.begin(), box.buttons.end(), *answer) == box.buttons.end()) {
            Record().messages.push_back(box);
            throw EScriptFailure("scripted answer " + std::to_string(*answer) + " is no button of the box \"" +
                                 ToUtf8(box.text) + "\"");
        }
        box.answer = *answer;
        box.scripted = true;
    } else if (box.buttons == std::vector<int>{vcl::mrOk}) {
        box.answer = vcl::mrOk;
    }
    Record().messages.push_back(box);
    if (box.answer == 0) return std::nullopt;
    return box.answer;
}

int ShowBoxOrFail(MessageRecord box) {
    // The text and kind are taken before the box is moved into ShowBox.
    std::string text = ToUtf8(box.text), kind = KindName(box.kind);
    auto answer = ShowBox(std::move(box));
    if (!answer) throw EScriptFailure("Unscripted question (" + kind + "): \"" + text + "\"");
    return *answer;
}

// ---- clock, shell, sound ----------------------------------------------------

void VirtualClock::Register(vcl::TTimer* t) {
    // Registering a timer twice keeps one entry.
    if (std::find(timers_.begin(), timers_.end(), t) == timers_.end()) timers_.push_back(t);
}

void VirtualClock::Unregister(vcl::TTimer* t) {
    timers_.erase(std::remove(timers_.begin(), timers_.end(), t), timers_.end());
}

void VirtualClock::FireDue() {
    // Works on a copy because Fire may register or unregister timers. Timers unregistered
    // meanwhile are skipped, and a negative due time means not scheduled.
    auto list = timers_;
    for (vcl::TTimer* t : list) {
        if (std::find(timers_.begin(), timers_.end(), t) == timers_.end()) continue;
        if (t->DueAt() >= 0 && t->DueAt() <= now_) t->Fire();
    }
}

void VirtualClock::Advance(int64_t ms) {
    // A negative ms counts as 0. Timers fire in order of due time, and now_ moves to each due time
    // first, so handlers see it. With timers due at 100 and 50, advancing 250 fires 50 then 100
    // and ends at 250.
    int64_t target = now_ + std::max<int64_t>(0, ms);
    for (;;) {
        vcl::TTimer* next = nullptr;
        for (vcl::TTimer* t : timers_)
            if (t->DueAt() >= 0 && t->DueAt() <= target && (!next || t->DueAt() < next->DueAt())) next = t;
        if (!next) break;
        now_ = std::max(now_, next->DueAt());
        next->Fire();
    }
    now_ = target;
}

// Advances virtual time only, with no wall-clock wait.
void Sleep(int ms) { Clock().Advance(ms); }

intptr_t ShellExecute(const std::u16string& verb, const std::u16string& file, const std::u16string& parameters,
                      const std::u16string& directory, int show) {
    // Returns 42 when the launch succeeds and 2 when it fails. Windows ShellExecute results above
    // 32 mean success.
    return plat::ShellLaunch(plat::LaunchRequest{verb, file, parameters, directory, show}) ? 42 : 2;
}

bool PlaySound(const std::u16string& name, unsigned flags) {
    // Only recorded, and always reports success.
    Record().sounds.push_back(SoundRecord{"play", name, flags, 0, 0});
    return true;
}

void StopSound() { Record().sounds.push_back(SoundRecord{"stop", {}, 0, 0, 0}); }

void Beep(int frequency, int duration) {
    Record().sounds.push_back(SoundRecord{"beep", {}, 0, frequency, duration});
    // The system's beep returns when the tone ends.
    Sleep(duration);
}

// ---- script text ----------------------------------------------------------------

namespace {

// Splits on whitespace. Quoted tokens may hold spaces and backslash escapes: \n becomes a newline
// and any other escaped character is kept as it is. Quoted tokens carry a leading \x01, so text B
// "a b" becomes text, B and the marked a b, and a quoted cancel differs from a bare one.
std::vector<std::string> Tokens(const std::string& s, const std::string& where) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        if (std::isspace(static_cast<unsigned char>(s[i]))) {
            ++i;
            continue;
        }
        std::string tok;
        if (s[i] == '"') {
            ++i;
            bool closed = false;
            while (i < s.size()) {
                char c = s[i++];
                if (c == '\\' && i < s.size()) {
                    char e = s[i++];
                    tok += e == 'n' ? '\n' : e;
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    tok += c;
                }
            }
            if (!closed) throw EScriptFailure("script: unclosed quote in " + where);
            out.push_back("\x01" + tok);  // marks a quoted token
        } else {
            while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) tok += s[i++];
            out.push_back(tok);
        }
    }
    return out;
}

// Strips the quote marker, if any.
std::string Plain(const std::string& tok) { return !tok.empty() && tok[0] == '\x01' ? tok.substr(1) : tok; }

// Splits at a separator outside quotes.
std::vector<std::string> SplitOutsideQuotes(const std::string& s, char sep) {
    // Starts with one empty piece, so empty input gives one piece. A backslash inside quotes
    // copies both characters, so an escaped quote does not end quoting. click A; text B "x;y"
    // splits into two pieces.
    std::vector<std::string> out(1);
    bool quoted = false;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\\' && quoted && i + 1 < s.size()) {
            out.back() += c;
            out.back() += s[++i];
            continue;
        }
        if (c == '"') quoted = !quoted;
        if (c == sep && !quoted) out.emplace_back();
        else out.back() += c;
    }
    return out;
}

// The first match outside quotes. In message "a->b" -> yes, the second arrow is found.
size_t FindOutsideQuotes(const std::string& s, const std::string& what) {
    bool quoted = false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && quoted) {
            ++i;
            continue;
        }
        if (s[i] == '"') quoted = !quoted;
        if (!quoted && s.compare(i, what.size(), what) == 0) return i;
    }
    return std::string::npos;
}

// Words added by RegisterStepWord.
std::map<std::string, StepParser>& StepWords() {
    static std::map<std::string, StepParser> words;
    return words;
}

Step ParseStep(const std::string& text, const std::string& where) {
    // need(n) counts the command token too, so need(3) means two arguments. Built-in words are
    // checked first, so a registered word with a built-in name is never reached. select's stoi
    // throws standard exceptions, which LoadScript turns into script failures.
    auto t = Tokens(text, where);
    if (t.empty()) throw EScriptFailure("script: empty step in " + where);
    std::string cmd = Plain(t[0]);
    auto need = [&](size_t n) {
        if (t.size() != n) throw EScriptFailure("script: step '" + text + "' in " + where + " needs " + std::to_string(n - 1) + " arguments");
    };
    if (cmd == "click") return need(2), Click(Plain(t[1]));
    if (cmd == "dblclick") return need(2), DblClick(Plain(t[1]));
    if (cmd == "text") return need(3), SetText(Plain(t[1]), ToUtf16(Plain(t[2])));
    if (cmd == "type") return need(3), Type(Plain(t[1]), ToUtf16(Plain(t[2])));
    if (cmd == "paste") return need(3), Paste(Plain(t[1]), ToUtf16(Plain(t[2])));
    if (cmd == "focus") return need(2), Focus(Plain(t[1]));
    if (cmd == "check") {
        need(3);
        std::string v = Plain(t[2]);
        if (v != "on" && v != "off") throw EScriptFailure("script: check needs on or off in " + where);
        return Check(Plain(t[1]), v == "on");
    }
    if (cmd == "select") return need(3), Select(Plain(t[1]), std::stoi(Plain(t[2])));
    if (cmd == "selecttext") return need(3), SelectText(Plain(t[1]), ToUtf16(Plain(t[2])));
    if (cmd == "enter") return need(1), Enter();
    if (cmd == "esc") return need(1), Esc();
    if (cmd == "close") return need(1), CloseBox();
    if (cmd == "drop") {
        if (t.size() < 3) throw EScriptFailure("script: step '" + text + "' in " + where + " needs a control and a file");
        std::vector<std::u16string> files;
        for (size_t i = 2; i < t.size(); ++i) files.push_back(ToUtf16(Plain(t[i])));
        return Drop(Plain(t[1]), std::move(files));
    }
    if (auto it = StepWords().find(cmd); it != StepWords().end()) {
        std::vector<std::string> args;
        for (size_t i = 1; i < t.size(); ++i) args.push_back(Plain(t[i]));
        return it->second(args, where);
    }
    throw EScriptFailure("script: unknown step '" + cmd + "' in " + where);
}

std::vector<Step> ParseSteps(const std::string& text, const std::string& where) {
    // Blank pieces are skipped, so a trailing semicolon is allowed.
    std::vector<Step> steps;
    for (const auto& part : SplitOutsideQuotes(text, ';'))
        if (part.find_first_not_of(" \t") != std::string::npos) steps.push_back(ParseStep(part, where));
    return steps;
}

int AnswerOf(const std::string& word, const std::string& where) {
    // Maps the answer words a script may use to modal results.
    static const std::pair<const char*, int> map[] = {{"ok", vcl::mrOk}, {"cancel", vcl::mrCancel}, {"abort", vcl::mrAbort},
                                                      {"retry", vcl::mrRetry}, {"ignore", vcl::mrIgnore}, {"yes", vcl::mrYes},
                                                      {"no", vcl::mrNo}};
    for (auto [w, v] : map)
        if (word == w) return v;
    throw EScriptFailure("script: unknown answer '" + word + "' in " + where);
}

// "always", or "xN" with N a whole number of at least 1: the form or the
// message is answered N times. "x0" or "x-1" would answer nothing, or
// every showing, unasked.
int TimesOf(const std::string& tok, const std::string& where) {
    // always is -1. Otherwise the whole rest after x must parse: x3 gives 3, while x3a and x0
    // fail.
    if (tok == "always") return -1;
    int times = 0;
    if (tok.size() > 1 && tok[0] == 'x') {
        const auto [end, ec] = std::from_chars(tok.data() + 1, tok.data() + tok.size(), times);
        if (ec == std::errc() && end == tok.data() + tok.size() && times >= 1) return times;
    }
    throw EScriptFailure("script: '" + tok + "' is no repeat count in " + where +
                         " (xN with N of 1 or more, or always)");
}

}  // namespace

// Entries are appended to User() without a reset. A failure partway through keeps the entries of
// earlier lines.
void LoadScript(const std::string& text) {
    // A byte-order mark that an editor put before the first line is no part
    // of the script.
    const std::string_view bom = "\xEF\xBB\xBF";
    std::istringstream in(text.compare(0, bom.size(), bom) == 0 ? text.substr(bom.size()) : text);
    std::string line;
    int no = 0;
    while (std::getline(in, line)) {
        ++no;
        // Strips the carriage return that CRLF line ends leave behind.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string where = "line " + std::to_string(no);
        // Names and texts reach the add-in as UTF-16: bytes that are not
        // UTF-8 would arrive as other characters, a file name as another file.
        if (!plat::IsUtf8(line)) throw EScriptFailure("script: " + where + " is not UTF-8 text");
        size_t start = line.find_first_not_of(" \t");
        // Blank lines and lines starting with # are skipped.
        if (start == std::string::npos || line[start] == '#') continue;
        line = line.substr(start);
        std::string word = line.substr(0, line.find_first_of(" \t"));
        try {
            if (word == "modal" || word == "pump") {
                // The colon is looked for outside quotes, so a colon inside quoted step text does
                // not split the line. A modal entry without a count is used once.
                size_t colon = FindOutsideQuotes(line, ":");
                if (colon == std::string::npos) throw EScriptFailure("script: missing ':' in " + where);
                auto head = Tokens(line.substr(0, colon), where);
                auto steps = ParseSteps(line.substr(colon + 1), where);
                if (word == "modal") {
                    if (head.size() < 2 || head.size() > 3) throw EScriptFailure("script: modal needs a form in " + where);
                    User().OnModal(Plain(head[1]), steps, head.size() == 3 ? TimesOf(head[2], where) : 1);
                } else {
                    if (head.size() != 3) throw EScriptFailure("script: pump needs a number and a form in " + where);
                    User().AtPump(std::stoll(head[1]), Plain(head[2]), steps);
                }
            } else if (word == "message") {
                size_t arrow = FindOutsideQuotes(line, "->");
                if (arrow == std::string::npos) throw EScriptFailure("script: missing '->' in " + where);
                auto head = Tokens(line.substr(0, arrow), where);
                auto tail = Tokens(line.substr(arrow + 2), where);
                MessageMatch m;
                for (size_t i = 1; i < head.size(); ++i) {
                    // A quoted token sets the text filter, and the last one wins. A bare token
                    // must be a kind name. The script has no way to set a caption filter.
                    if (head[i][0] == '\x01') {
                        m.textContains = ToUtf16(Plain(head[i]));
                        continue;
                    }
                    bool found = false;
                    for (auto k : {DialogKind::Warning, DialogKind::Error, DialogKind::Information,
                                   DialogKind::Confirmation, DialogKind::Custom})
                        if (head[i] == KindName(k)) m.kind = k, found = true;
                    if (!found) throw EScriptFailure("script: unknown message kind '" + head[i] + "' in " + where);
                }
                if (tail.empty() || tail.size() > 2) throw EScriptFailure("script: message needs one answer in " + where);
                User().AnswerMessage(m, AnswerOf(tail[0], where), tail.size() == 2 ? TimesOf(tail[1], where) : 1);
            } else if (word == "file") {
                // Skips the word file. A bare cancel cancels the dialog, while a quoted "cancel"
                // is a path.
                auto t = Tokens(line.substr(4), where);
                if (t.size() != 1) throw EScriptFailure("script: file needs a path or cancel in " + where);
                if (t[0] == "cancel") User().CancelFileDialog();
                else User().AnswerFileDialog(ToUtf16(Plain(t[0])));
            } else if (word == "popup") {
                size_t arrow = FindOutsideQuotes(line, "->");
                if (arrow == std::string::npos) throw EScriptFailure("script: missing '->' in " + where);
                auto head = Tokens(line.substr(0, arrow), where);
                auto tail = Tokens(line.substr(arrow + 2), where);
                // Exactly one menu and one item are needed.
                if (head.size() != 2 || tail.size() != 1) throw EScriptFailure("script: popup needs a menu and an item in " + where);
                User().ChoosePopupItem(Plain(head[1]), Plain(tail[0]));
            } else {
                throw EScriptFailure("script: unknown instruction '" + word + "' in " + where);
            }
        } catch (const std::invalid_argument&) {
            // Number errors from stoi and stoll become script failures naming the line.
            throw EScriptFailure("script: a number is expected in " + where);
        } catch (const std::out_of_range&) {
            throw EScriptFailure("script: a number is out of range in " + where);
        }
    }
}

// A later registration of the same word replaces the earlier one.
void RegisterStepWord(const std::string& word, StepParser parser) { StepWords()[word] = std::move(parser); }

// The application message box hook (platform/msgbox): recorded and
// answered by the scripted user; an unanswered question is left to the
// caller's answer for "nobody at the screen".
plat::MessageBoxHandler DefaultMessageBoxHandler() {
    // The source MessageBox marks these records in Record().messages. An empty result leaves the
    // answer to the platform caller.
    return [](const plat::MessageBoxRequest& r) -> std::optional<int> {
        MessageRecord box;
        box.source = "MessageBox";
        box.kind = KindOfFlags(r.flags);
        box.text = r.text;
        box.caption = r.caption;
        box.buttons = ButtonsOfFlags(r.flags);
        return ShowBox(box);
    };
}

}  // namespace ui
