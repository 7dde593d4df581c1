// The scripted user and the recorders of the headless user interface.
//
// Tests and addin-host tell the scripted user what a person would do:
//   ui::User().OnModal("TDLG_Options", {ui::Check("fCB_X", true), ui::Click("fBtn_OK")});
//   ui::User().AtPump(3, "TProgressDLG", {ui::Click("fBtn_Cancel")});
//   ui::User().AnswerMessage({.textContains = u"Überschreiben"}, vcl::mrYes);
//   ui::User().AnswerFileDialog(u"/data/tester.db");   // or CancelFileDialog()
// Everything the interface shows or starts is recorded in ui::Record():
// message boxes, file dialogs, modal showings, shell launches, help calls,
// sounds, cursor changes, popped-up menus and the outcome of every write of
// a user's file. Shell launches are recorded by
// the launcher (platform/launcher).
//
// A modal form, a question or a file dialog that nobody scripted ends with
// EScriptFailure. It deliberately derives from no library exception, so the
// dialogs' own failure handling (which catches std::exception) does not turn
// a missing script into a log line.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "msgbox/msgbox.h"
#include "ui/types.h"

namespace vcl {
class TForm;
class TTimer;
class TControl;
class TMenu;
}  // namespace vcl

namespace ui {

class EScriptFailure {
public:
    explicit EScriptFailure(std::string message);
    const char* what() const noexcept { return message_.c_str(); }
    const std::string& Message() const { return message_; }

private:
    std::string message_;
};

// One thing the scripted user does on a form.
struct Step {
    std::string description;
    std::function<void(vcl::TForm&)> run;
};

// Clicks a control (or a menu item) found by name; it must be visible and enabled.
Step Click(const std::string& name);
Step DblClick(const std::string& name);
// Types a text into an edit or combo box, replacing its text. In an edit
// this is what a person does: focus, select all, then key by key, so that
// the edit's key and change handling runs for every key.
Step SetText(const std::string& name, const std::u16string& text);
// Keys typed into an edit at its caret (at the end when the edit gets the
// focus for this); "\b" is backspace.
Step Type(const std::string& name, const std::u16string& keys);
// Replaces the whole text of an edit by pasting (no key handling, so a
// digits-only edit takes letters this way, as the platform's edit does).
Step Paste(const std::string& name, const std::u16string& text);
// Moves the focus to a control (the one that had it runs its exit).
Step Focus(const std::string& name);
// Sets a check box by clicking it when its state differs.
Step Check(const std::string& name, bool checked);
// Chooses an item of a radio group, combo box, list box or page control.
Step Select(const std::string& name, int index);
// Chooses the combo-box item with this text.
Step SelectText(const std::string& name, const std::u16string& text);
Step Key(char16_t key);
Step Enter();
Step Esc();
// The close box of the title bar; the form must have one.
Step CloseBox();
// A mouse press on a control (or the form itself with an empty name).
Step MouseDown(const std::string& name, vcl::TMouseButton button, vcl::TShift shift, int x, int y);
// Files dragged from the file manager and dropped on a control; the
// control must be a window that accepts dropped files.
Step Drop(const std::string& name, std::vector<std::u16string> files);
// Any other action.
Step Do(const std::string& description, std::function<void(vcl::TForm&)> action);

enum class DialogKind { Warning, Error, Information, Confirmation, Custom };
const char* KindName(DialogKind k);

struct MessageMatch {
    std::optional<DialogKind> kind{};
    std::u16string textContains{};
    std::u16string captionContains{};
};

struct MessageRecord {
    std::string source;  // "MessageDlg", "MessageBox", "ShowMessage", "Assert box"
    DialogKind kind = DialogKind::Custom;
    std::u16string text;
    std::u16string caption;
    std::vector<int> buttons;  // the modal results the box offers
    int helpContext = 0;
    int answer = 0;            // 0 when nobody answered
    bool scripted = false;
};

struct FileDialogRecord {
    bool save = false;
    std::u16string title, filter, initialDir, fileName;
    bool ok = false;
    std::u16string chosen;
};

struct ModalRecord {
    std::string className;
    std::u16string name, caption;
    int result = 0;
};

struct HelpRecord {
    std::u16string file;
    std::string command;  // "context", "jump", "command"
    int context = 0;
    std::u16string topic;
};

struct SoundRecord {
    std::string what;  // "play", "stop", "beep", "tone"
    std::u16string name;
    unsigned flags = 0;
    int frequency = 0, duration = 0;
};

// A user's file that a run wrote, with its writer's own outcome: committed,
// or given up (nothing of it kept).
struct FileWriteRecord {
    std::string what;  // "tester file"
    bool committed = false;
    std::u16string file;       // the file the run chose (after its naming rule); empty when none was chosen
    bool nameChanged = false;  // the run's naming rule changed the name that the user gave
    // Items of the run that did not reach the file as themselves, by reason
    // (why, how many), also of a run that committed.
    std::vector<std::pair<std::string, long long>> leftOut;
};

struct Recorder {
    std::vector<MessageRecord> messages;
    std::vector<FileDialogRecord> fileDialogs;
    std::vector<ModalRecord> modals;
    std::vector<HelpRecord> help;
    std::vector<SoundRecord> sounds;
    std::vector<vcl::TCursor> cursors;  // every change of the screen cursor
    std::vector<std::string> popups;    // "menu name at x,y"
    std::vector<std::string> failures;  // every EScriptFailure raised
    std::vector<FileWriteRecord> fileWrites;
    void Clear();
};
Recorder& Record();

class ScriptedUser {
public:
    // The next `times` modal showings of a form of this class name or form
    // name run these steps (times -1: every showing).
    void OnModal(const std::string& classOrName, std::vector<Step> steps, int times = 1);
    // At the n-th message pump since the last Reset, the steps run on the
    // visible form of this class name or form name.
    void AtPump(int64_t pump, const std::string& classOrName, std::vector<Step> steps);
    void AnswerMessage(MessageMatch match, int answer, int times = 1);
    void AnswerFileDialog(const std::u16string& path);
    void CancelFileDialog();
    // The next popup of this menu (by name) chooses the item (by name).
    void ChoosePopupItem(const std::string& menuName, const std::string& itemName);

    // Forgets every script, clears the recorders, counts message pumps
    // from here, sets the screen cursor back to the default and installs
    // the interface's application message box handler again (in case a
    // test replaced it). The virtual clock keeps its time.
    void Reset();
    // What was scripted and not used, one line each (a test can expect none).
    std::vector<std::string> Unused() const;
    // The class or form names that queued modal answers are for.
    std::vector<std::string> ModalKeys() const;

    // Used by the library.
    std::optional<std::vector<Step>> TakeModal(const vcl::TForm& form);
    void RunPump(int64_t pump);
    std::optional<int> TakeMessageAnswer(const MessageRecord& box);
    std::optional<std::optional<std::u16string>> TakeFileAnswer();
    std::optional<std::string> TakePopupChoice(const std::string& menuName);
    int64_t PumpBase() const { return pumpBase_; }

private:
    struct ModalEntry {
        std::string key;
        std::vector<Step> steps;
        int times;
    };
    struct PumpEntry {
        int64_t pump;
        std::string key;
        std::vector<Step> steps;
    };
    struct AnswerEntry {
        MessageMatch match;
        int answer;
        int times;
    };
    std::deque<ModalEntry> modals_;
    std::deque<PumpEntry> pumps_;
    std::deque<AnswerEntry> answers_;
    std::deque<std::optional<std::u16string>> files_;
    std::deque<std::pair<std::string, std::string>> popups_;
    int64_t pumpBase_ = 0;
};
ScriptedUser& User();

// Runs one step on a form: a library exception that leaves it goes to the
// application's exception handling, as a failure in an event handler does.
void RunStep(const Step& step, vcl::TForm& form);

// Finds a control or menu item by name on a form; fails with EScriptFailure.
vcl::TControl& FindControl(vcl::TForm& form, const std::string& name);
// Whether a person can use the control: it and every parent are visible and enabled.
bool UserCanReach(const vcl::TControl& c);

// Shows a message box through the recorder: the scripted answer, OK for a
// box with only OK, else nothing (std::nullopt).
std::optional<int> ShowBox(MessageRecord box);
// The same, but an unanswered question is an EScriptFailure.
int ShowBoxOrFail(MessageRecord box);
std::vector<int> ButtonsOfFlags(unsigned mbFlags);
DialogKind KindOfFlags(unsigned mbFlags);

// The virtual clock that drives timers and pauses; it moves only when told.
class VirtualClock {
public:
    int64_t Now() const { return now_; }
    // Moves the time on, firing due timers in time order.
    void Advance(int64_t ms);
    void Register(vcl::TTimer* t);
    void Unregister(vcl::TTimer* t);
    // Fires the timers that are due now.
    void FireDue();
    void Reset() { now_ = 0; }

private:
    int64_t now_ = 0;
    std::vector<vcl::TTimer*> timers_;
};
VirtualClock& Clock();
// A pause of the calling code: moves the virtual clock.
void Sleep(int ms);

// Shell launches ("open" a document, "mailto:" links, explorer) through the
// launcher, which records them; answers a value above 32 on success, as the
// shell does, else 2.
intptr_t ShellExecute(const std::u16string& verb, const std::u16string& file,
                      const std::u16string& parameters, const std::u16string& directory, int show);
// Sounds and tones: recorded. Beep returns when the tone has ended: it
// moves the virtual clock on by the duration.
bool PlaySound(const std::u16string& name, unsigned flags);
void StopSound();
void Beep(int frequency, int duration);

// Someone watching the screen (the stand-in host showing a dialog's log and
// progress as they change): the watcher runs after every scripted action
// and every message pump. An empty function removes it; Reset keeps it.
void SetScreenWatcher(std::function<void()> watcher);
// Used by the library: lets the watcher look.
void WatchScreen();

// Without an application object, vcl::Application() answers null (tests of
// code that must work without one).
void SetApplicationPresent(bool present);

// The application message box handler of the interface (the default of
// platform/msgbox): records the box and answers as the scripted user was
// told; a box with only OK is answered OK; otherwise no answer.
plat::MessageBoxHandler DefaultMessageBoxHandler();

// Reads a script from text, one instruction a line ('#' starts a comment):
//   modal <class-or-name> [xN|always]: <step>; <step>; ...
//   pump <n> <class-or-name>: <step>; ...
//   message [kind] ["text part"] -> ok|cancel|yes|no|abort|retry|ignore [xN]
//   file <path> | file cancel
//   popup <menu> -> <item>
// Steps: click NAME, dblclick NAME, text NAME "value", type NAME "keys",
// paste NAME "value",
// focus NAME, check NAME on|off,
// select NAME INDEX, selecttext NAME "value", enter, esc, close,
// drop NAME "path" ["path" ...] (files dropped on the control).
// Throws EScriptFailure on a line it cannot read.
void LoadScript(const std::string& text);

// Further step words of controls that keep their steps beside them (the
// table view's, ui/tableview.h). The parser gets the words after the step's
// word, without their quotes, and where the step stands for its messages.
using StepParser = std::function<Step(const std::vector<std::string>& args, const std::string& where)>;
void RegisterStepWord(const std::string& word, StepParser parser);

}  // namespace ui
