/*
 * Implements forms, the screen's form registry and the application object for a headless UI in
 * which the scripted user acts in place of a person. A TForm registers with the global TScreen
 * when it is built and unregisters when it is destroyed. ShowModal takes the form's steps from
 * ui::User(), pushes the form on the screen's modal stack and runs steps until a modal result
 * survives CloseModal, then records that result. Release queues a form that DestroyReleasedForms
 * deletes at the next ProcessMessages, which also fires due timers, runs pump-scheduled steps and
 * calls the screen watcher.
 */
#include "ui/forms.h"

#include <algorithm>
#include <memory>

#include "msgbox/msgbox.h"
#include "text/utf.h"
#include "ui/dialogs.h"
#include "ui/script.h"
#include "vcl/exception.h"

namespace vcl {

namespace {

// Forms queued by Release, each at most once. The destructor erases its own entry, so a form
// deleted by other means is not deleted a second time here.
std::vector<TForm*>& Released() {
    static std::vector<TForm*> list;
    return list;
}

// Read by Application(). It starts true, and ui::SetApplicationPresent at the end of this file
// changes it.
bool& ApplicationPresent() {
    static bool present = true;
    return present;
}

// Text used in failure messages, in the form 'Name' of class TSomething (caption "..."), built
// from UTF-8 conversions of the name and caption.
std::string Describe(const TForm& f) {
    return "'" + plat::ToUtf8(f.Name()) + "' of class " + f.ClassType().name + " (caption \"" +
           plat::ToUtf8(f.Caption()) + "\")";
}

// Thrown by ShowModal for a form that is already visible or modal. It is local to this file, so
// callers can catch it only as Exception.
class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};

}  // namespace

// ---- form -------------------------------------------------------------------

TForm::TForm(TComponent* owner) : TWinControl(owner) {
    // The form is hidden first, so a later SetVisible(true) gets past the early return and runs
    // activation and OnShow. The bounds are zeroed before the client size is set: 300x200 under
    // the default bsSizeable border gives an outer size of 316x239.
    SetVisible(false);
    SetBounds(0, 0, 0, 0);
    SetClientSize(300, 200);
    Color = clBtnFace;
    // Registered here and removed in the destructor, so Screen()->Forms lists only live forms.
    Screen()->AddForm(this);
}

// OnDestroy runs while the form is still whole. After that, every global reference to it is
// dropped: the release queue, the application's main form, the modal stack and the screen list.
// Nothing reached later through these can point at the deleted form.
TForm::~TForm() {
    if (OnDestroy) OnDestroy(this);
    auto& rel = Released();
    rel.erase(std::remove(rel.begin(), rel.end(), this), rel.end());
    if (TApplication* app = Application(); app && app->MainForm() == this) app->SetMainForm(nullptr);
    Screen()->PopModal(this);
    Screen()->RemoveForm(this);
}

// Total horizontal frame, both sides together. bsSingle, bsDialog and bsToolWindow fall through to
// 6.
int TForm::FrameWidth() const {
    switch (borderStyle_) {
        case TFormBorderStyle::bsNone: return 0;
        case TFormBorderStyle::bsSizeable:
        case TFormBorderStyle::bsSizeToolWin: return 16;
        default: return 6;
    }
}

// Vertical frame, caption and borders together. bsSingle and bsDialog fall through to 29.
int TForm::FrameHeight() const {
    switch (borderStyle_) {
        case TFormBorderStyle::bsNone: return 0;
        case TFormBorderStyle::bsSizeable: return 39;
        case TFormBorderStyle::bsSizeToolWin: return 31;
        case TFormBorderStyle::bsToolWindow: return 21;
        default: return 29;
    }
}

// Outer size minus the frame, clamped at 0. A 10x10 bsSizeable form reports a 0x0 client area, not
// a negative one.
TRect TForm::ClientRect() const {
    return TRect{0, 0, std::max(0, Width() - FrameWidth()), std::max(0, Height() - FrameHeight())};
}

// Client sizes become outer sizes by adding the frame. SetClientWidth(300) under bsSizeable sets
// Width to 316.
void TForm::SetClientWidth(int w) { SetBounds(Left(), Top(), w + FrameWidth(), Height()); }
void TForm::SetClientHeight(int h) { SetBounds(Left(), Top(), Width(), h + FrameHeight()); }
void TForm::SetClientSize(int w, int h) { SetBounds(Left(), Top(), w + FrameWidth(), h + FrameHeight()); }

void TForm::SetBorderStyle(TFormBorderStyle s) {
    // The client area keeps its size, as a form built from its resource does.
    int cw = ClientWidth(), ch = ClientHeight();
    // The style must change before SetClientSize reads the new frame. A 300x200 client under
    // bsSizeable (316x239 outer) becomes 306x229 outer under bsDialog.
    borderStyle_ = s;
    SetClientSize(cw, ch);
}

void TForm::SetVisible(bool v) {
    // The early return keeps OnShow and OnHide from firing twice. Showing also ends loading and
    // records the form as the last activated one, which ActiveForm uses.
    if (v == Visible()) return;
    TWinControl::SetVisible(v);
    if (v) {
        if (Loading()) EndLoading();
        Screen()->Activated(this);
        DoShow();
    } else {
        DoHide();
    }
}

TModalResult TForm::ShowModal() {
    if (Visible() || modal_) throw EInvalidOperation(u"Cannot make a visible window modal");
    // The script lookup comes before any state changes. An unscripted form throws without having
    // been shown or pushed on the modal stack. TakeModal uses up one count of a limited entry.
    auto steps = ui::User().TakeModal(*this);
    if (!steps) {
        std::string msg = "Unscripted modal form " + Describe(*this) +
                          ": the scripted user has no actions for it\n" + Dump();
        throw ui::EScriptFailure(msg);
    }
    modal_ = true;
    modalResult_ = mrNone;
    Screen()->PushModal(this);
    // Clears the modal flag, pops the form and hides it through the base setter, then runs DoHide
    // itself. It runs on both normal and exceptional exits.
    auto endModal = [this] {
        modal_ = false;
        Screen()->PopModal(this);
        if (Visible()) {
            TWinControl::SetVisible(false);
            DoHide();
        }
    };
    try {
        SetVisible(true);
        size_t next = 0;
        for (;;) {
            // The result is checked before each step, so a result set by the previous step ends
            // the loop before another step runs.
            if (modalResult_ != mrNone) {
                CloseModal();
                // CloseModal puts the result back to mrNone when OnCloseQuery refuses or OnClose
                // chooses caNone. The script then goes on with its next step.
                if (modalResult_ != mrNone) break;
            }
            // With 3 steps and still no result after the third, next is 3 and the form fails as
            // still open.
            if (next == steps->size()) {
                throw ui::EScriptFailure("Modal form " + Describe(*this) + " is still open after its " +
                                         std::to_string(steps->size()) + " scripted actions\n" + Dump());
            }
            ui::RunStep((*steps)[next++], *this);
        }
    } catch (...) {
        // Cleanup comes before the rethrow, so a failing step or script leaves no form on the
        // modal stack.
        endModal();
        throw;
    }
    endModal();
    // Recorded only when the modal run ends normally.
    ui::Record().modals.push_back(ui::ModalRecord{ClassType().name, Name(), Caption(), modalResult_});
    return modalResult_;
}

void TForm::CloseModal() {
    // A refused close query leaves the action at caNone, which clears the result. Otherwise
    // OnClose may change the default caHide. caFree queues a Release and keeps the result. The
    // actual hiding is left to ShowModal's cleanup.
    TCloseAction action = TCloseAction::caNone;
    if (CloseQuery()) {
        action = TCloseAction::caHide;
        DoClose(action);
    }
    if (action == TCloseAction::caNone) modalResult_ = mrNone;
    else if (action == TCloseAction::caFree) Release();
}

bool TForm::CloseQuery() {
    bool canClose = true;
    // OnCloseQuery vetoes by setting canClose to false. Without a handler, closing is always
    // allowed.
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void TForm::Close() {
    // A modal form only gets mrCancel here. ShowModal's loop then runs the close query and OnClose
    // through CloseModal.
    if (modal_) {
        modalResult_ = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = TCloseAction::caHide;
    DoClose(action);
    if (action == TCloseAction::caNone) return;
    // For the main form, any action other than caNone terminates the application in place of
    // hiding or freeing it.
    if (TApplication* app = Application(); app && app->MainForm() == this) app->Terminate();
    else if (action == TCloseAction::caHide) Hide();
    else if (action == TCloseAction::caFree) Release();
}

void TForm::Release() {
    auto& rel = Released();
    // Deletion is deferred to DestroyReleasedForms. Calling Release again does not queue the form
    // twice.
    if (std::find(rel.begin(), rel.end(), this) == rel.end()) rel.push_back(this);
}

TButton* TForm::DefaultButton() const {
    // Depth-first search over owned components, not parent controls, for the first Default button
    // whose parent form is this one. The ParentForm check skips buttons owned here but placed on
    // another form. This call passes cancel as false, so only Default is tested.
    std::function<TButton*(const TComponent*, bool)> find = [&](const TComponent* c, bool cancel) -> TButton* {
        for (int i = 0; i < c->ComponentCount(); ++i) {
            if (auto* b = dynamic_cast<TButton*>(c->Components(i)))
                if ((cancel ? b->Cancel : b->Default) && b->ParentForm() == this) return b;
            if (TButton* b = find(c->Components(i), cancel)) return b;
        }
        return nullptr;
    };
    return find(this, false);
}

TButton* TForm::CancelButton() const {
    // The same search as DefaultButton, testing Cancel.
    std::function<TButton*(const TComponent*)> find = [&](const TComponent* c) -> TButton* {
        for (int i = 0; i < c->ComponentCount(); ++i) {
            if (auto* b = dynamic_cast<TButton*>(c->Components(i)))
                if (b->Cancel && b->ParentForm() == this) return b;
            if (TButton* b = find(c->Components(i))) return b;
        }
        return nullptr;
    };
    return find(this);
}

void TForm::SetActiveControl(TWinControl* c) {
    if (c == activeControl_) return;
    TWinControl* old = activeControl_;
    // The field is set before any handler runs, so exit and enter handlers see the new control.
    // While the form is being destroyed only the field changes. Enter is skipped when the old
    // control's exit moved the focus elsewhere.
    activeControl_ = c;
    if (Destroying()) return;
    if (old && !old->Destroying()) old->DoExit();
    if (c && activeControl_ == c) c->DoEnter();
}

void TForm::KeyPress(char16_t key) {
    // A zero key, including one a preview handler zeroed, goes no further. Enter and Esc reach
    // their buttons only when those are showing and enabled. Other keys go to an active TEdit's
    // UserKey, or else to the active control's own OnKeyPress.
    if (KeyPreview && OnKeyPress) OnKeyPress(this, key);
    if (key == 0) return;
    if (key == vkReturn) {
        if (TButton* b = DefaultButton(); b && b->Showing() && b->Enabled()) b->Click();
    } else if (key == vkEscape) {
        if (TButton* b = CancelButton(); b && b->Showing() && b->Enabled()) b->Click();
    } else if (auto* edit = dynamic_cast<TEdit*>(ActiveControl())) {
        edit->UserKey(key);
    } else if (TWinControl* c = ActiveControl(); c && c->OnKeyPress) {
        c->OnKeyPress(c, key);
    }
}

void TForm::KeyDown(uint16_t key, TShift shift) {
    if (KeyPreview && OnKeyDown) OnKeyDown(this, key, shift);
    if (key == 0) return;
    // Only an active TEdit receives key-downs. Other active controls ignore them.
    if (auto* edit = dynamic_cast<TEdit*>(ActiveControl())) edit->KeyDown(key, shift);
}

void TForm::DumpProps(TDumpProps& props) const {
    TWinControl::DumpProps(props);
    props.emplace_back("client", std::to_string(ClientWidth()) + "x" + std::to_string(ClientHeight()));
    // Indexed by the enum's value, so this order must match the declaration order of
    // TFormBorderStyle.
    static const char* borders[] = {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"};
    props.emplace_back("border", borders[int(borderStyle_)]);
    if (!(BorderIcons & biSystemMenu)) props.emplace_back("noclosebox", "");
    if (FormStyle == TFormStyle::fsStayOnTop) props.emplace_back("stayontop", "");
    if (!HelpFile.empty()) props.emplace_back("helpfile", "\"" + plat::ToUtf8(HelpFile) + "\"");
    // An icon without a name is dumped as yes.
    if (!Icon.Empty()) props.emplace_back("icon", plat::ToUtf8(Icon.Name.empty() ? u"yes" : Icon.Name));
    if (modal_) props.emplace_back("modal", "");
}

// ---- screen -----------------------------------------------------------------

TScreen* Screen() {
    // The single screen object, constructed on first use.
    static TScreen screen;
    return &screen;
}

void TScreen::SetCursor(TCursor c) {
    // Only real changes are recorded. Setting the current cursor again adds nothing.
    if (c == cursor_) return;
    cursor_ = c;
    ui::Record().cursors.push_back(c);
}

void TScreen::RemoveForm(TForm* f) {
    forms_.erase(std::remove(forms_.begin(), forms_.end(), f), forms_.end());
    // Clearing lastActive_ keeps ActiveForm from returning a removed form.
    if (lastActive_ == f) lastActive_ = nullptr;
}

// Removes every occurrence of the form, not only the top entry.
void TScreen::PopModal(TForm* f) { modal_.erase(std::remove(modal_.begin(), modal_.end(), f), modal_.end()); }

void TScreen::Activated(TForm* f) { lastActive_ = f; }

TForm* TScreen::ActiveForm() const {
    // The top modal form wins even over a form shown later. Next comes the last activated form if
    // it is still visible, then the most recently added visible form.
    if (!modal_.empty()) return modal_.back();
    if (lastActive_ && lastActive_->Visible()) return lastActive_;
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it)
        if ((*it)->Visible()) return *it;
    return nullptr;
}

TForm* TScreen::FindForm(const String& classOrName) const {
    // Modal forms are searched top first and match whatever their visibility. Other forms must be
    // visible and are searched from the newest.
    for (auto it = modal_.rbegin(); it != modal_.rend(); ++it)
        if ((*it)->ClassName() == classOrName || (*it)->Name() == classOrName) return *it;
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it)
        if ((*it)->Visible() && ((*it)->ClassName() == classOrName || (*it)->Name() == classOrName)) return *it;
    return nullptr;
}

// ---- application ------------------------------------------------------------

TApplication::TApplication(TComponent* owner) : TComponent(owner) {}
TApplication::~TApplication() = default;

TApplication* Application() {
    // What the forms that the application owns use while they are destroyed
    // at exit must outlive it.
    static const bool ready = (Screen(), ui::Clock(), ui::Record(), ui::User(), true);
    (void)ready;
    // Constructed after the singletons touched above, so it is destroyed before them at exit.
    static TApplication app(nullptr);
    return ApplicationPresent() ? &app : nullptr;
}

void TApplication::CreateForm(const TMetaClass& formClass, TForm** formVariable) {
    // A class without a factory, or one not derived from TForm, throws and leaves the variable
    // unchanged.
    if (!formClass.create || !formClass.InheritsFrom(&TForm::StaticClass()))
        throw Exception(u"Cannot create a form of the class " + plat::ToUtf16(formClass.name));
    // Unlike the VCL, the first form created does not become the main form:
    // the host decides whether there is one (SetMainForm).
    *formVariable = static_cast<TForm*>(formClass.create(this));
}

void TApplication::ProcessMessages() {
    // The pump count rises first, so script entries for this pump are due. Released forms are
    // deleted before timers and script steps run, so those never find a freed form. The watcher
    // runs last.
    ++pumps_;
    DestroyReleasedForms();
    ui::Clock().FireDue();
    ui::User().RunPump(pumps_);
    ui::WatchScreen();
}

int TApplication::MessageBox(const String& text, const String& caption, unsigned flags) {
    // The platform's message box, as on Windows: its handler records the box
    // and answers it (and a host that shows boxes shows this one too).
    const int answer = plat::ApplicationMessageBox(text, caption, flags, 0);
    // 0 means the box got no answer. A box with more than an OK button and no matching script
    // entry ends here.
    if (answer == 0)
        throw ui::EScriptFailure(std::string("Unscripted question (") + ui::KindName(ui::KindOfFlags(flags)) + "): \"" +
                                 plat::ToUtf8(text) + "\"");
    return answer;
}

String TApplication::CurrentHelpFile() const {
    // The active form's own help file if it has one, else the application's.
    if (TForm* f = Screen()->ActiveForm(); f && !f->HelpFile.empty()) return f->HelpFile;
    return HelpFile;
}

bool TApplication::HelpContext(int context) {
    // Each help call is only recorded and always reports success.
    ui::Record().help.push_back(ui::HelpRecord{CurrentHelpFile(), "context", context, {}});
    return true;
}

bool TApplication::HelpJump(const String& topic) {
    ui::Record().help.push_back(ui::HelpRecord{CurrentHelpFile(), "jump", 0, topic});
    return true;
}

bool TApplication::HelpCommand(int command, intptr_t data) {
    ui::Record().help.push_back(ui::HelpRecord{CurrentHelpFile(), "command", command, {}});
    (void)data;
    return true;
}

void TApplication::HandleException(TObject* sender, const std::exception& e) {
    // A handler takes over completely. Without one, a library Exception gives its UTF-16 message,
    // any other exception its what() converted, shown in an OK error box.
    if (OnException) {
        OnException(sender, e);
        return;
    }
    String msg;
    if (auto* ve = dynamic_cast<const Exception*>(&e)) msg = ve->Message();
    else msg = plat::ToUtf16(e.what());
    MessageBox(msg, Title, plat::MB_OK | plat::MB_ICONERROR);
}

void DestroyReleasedForms() {
    // The queue is moved out before deleting, because each TForm destructor erases itself from
    // Released(). Forms released during these deletions go into the emptied queue and wait for the
    // next pump.
    auto list = std::move(Released());
    Released().clear();
    for (TForm* f : list) delete f;
}

}  // namespace vcl

namespace ui {
// Makes Application() return null when false.
void SetApplicationPresent(bool present) { vcl::ApplicationPresent() = present; }
}  // namespace ui
