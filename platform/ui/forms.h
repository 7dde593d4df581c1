// Forms, the application object and the screen of the headless component
// library.
//
// ShowModal does not wait for a person: it runs the scripted user's actions
// for the form (ui/script.h) and returns the modal result they led to. A
// modal form without script, or one that its script leaves open, ends with
// ui::EScriptFailure naming the form, never with a hang.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/controls.h"

namespace vcl {

// An icon by handle and name; handle 0 is no icon.
struct TIcon {
    intptr_t Handle = 0;
    String Name;
    bool Empty() const { return Handle == 0; }
};

class TForm : public TWinControl {
    VCL_CLASS(TForm, TWinControl, "TForm")
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    // The frame around the client area for the current border style.
    TRect ClientRect() const override;
    void SetClientWidth(int w);
    void SetClientHeight(int h);
    void SetClientSize(int w, int h);

    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle s);
    TBorderIcons BorderIcons = biSystemMenu | biMinimize | biMaximize;
    TPosition Position = TPosition::poDesigned;
    TFormStyle FormStyle = TFormStyle::fsNormal;
    TWindowState WindowState = TWindowState::wsNormal;
    TIcon Icon;
    String HelpFile;
    bool KeyPreview = false;
    int MinWidth = 0, MinHeight = 0;

    TWinControl* ActiveControl() const { return activeControl_; }
    // The focus moves: the control that had it runs its exit, the new one
    // its enter.
    void SetActiveControl(TWinControl* c);

    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult r) { modalResult_ = r; }
    bool Modal() const { return modal_; }

    void SetVisible(bool v) override;
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Runs the scripted user for this form; answers the modal result.
    virtual TModalResult ShowModal();
    // The close box and Close(): a modal form gets the result Cancel; a
    // modeless one asks OnCloseQuery and OnClose and hides, frees (later) or
    // keeps itself as the close action says.
    void Close();
    bool CloseQuery();
    // Destroys the form at the next message pump.
    void Release();

    // A key typed on the form: OnKeyPress first when KeyPreview, then Enter
    // clicks the default button and Esc the cancel button.
    void KeyPress(char16_t key);
    // A key pressed down on the form (a virtual-key code: 8 Backspace, 46
    // Delete, ...): OnKeyDown first when KeyPreview (setting the key to 0
    // swallows it), then the active edit's own key-down.
    void KeyDown(uint16_t key, TShift shift = 0);

    TButton* DefaultButton() const;
    TButton* CancelButton() const;

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDestroy;
    std::function<void(TObject*, TCloseAction&)> OnClose;
    std::function<void(TObject*, bool&)> OnCloseQuery;
    std::function<void(TObject*, uint16_t&, TShift)> OnKeyDown;

    void DumpProps(TDumpProps& props) const override;

protected:
    virtual void DoShow() { if (OnShow) OnShow(this); }
    virtual void DoHide() { if (OnHide) OnHide(this); }
    virtual void DoClose(TCloseAction& action) { if (OnClose) OnClose(this, action); }

private:
    void CloseModal();
    int FrameWidth() const;
    int FrameHeight() const;
    TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
    TWinControl* activeControl_ = nullptr;
    TModalResult modalResult_ = mrNone;
    bool modal_ = false;
};

class TScreen {
public:
    TCursor Cursor() const { return cursor_; }
    // Records every change of the screen cursor (ui::Record().cursors).
    void SetCursor(TCursor c);
    int FormCount() const { return int(forms_.size()); }
    TForm* Forms(int i) const { return forms_.at(size_t(i)); }
    // The top modal form, else the last shown visible form, else null.
    TForm* ActiveForm() const;
    TRect DesktopRect = TRect{0, 0, 1920, 1080};
    TRect WorkAreaRect = TRect{0, 0, 1920, 1040};
    int Width() const { return DesktopRect.Width(); }
    int Height() const { return DesktopRect.Height(); }
    // A visible form of this class name or form name, topmost first; or null.
    TForm* FindForm(const String& classOrName) const;

    // Bookkeeping of TForm.
    void AddForm(TForm* f) { forms_.push_back(f); }
    void RemoveForm(TForm* f);
    void PushModal(TForm* f) { modal_.push_back(f); }
    void PopModal(TForm* f);
    void Activated(TForm* f);

private:
    TCursor cursor_ = crDefault;
    std::vector<TForm*> forms_;
    std::vector<TForm*> modal_;
    TForm* lastActive_ = nullptr;
};

TScreen* Screen();

class TApplication : public TComponent {
    VCL_CLASS(TApplication, TComponent, "TApplication")
public:
    explicit TApplication(TComponent* owner);
    ~TApplication() override;

    String Title;
    String HelpFile;
    TIcon Icon;
    intptr_t Handle = 1;

    TForm* MainForm() const { return mainForm_; }
    void SetMainForm(TForm* f) { mainForm_ = f; }
    bool Terminated() const { return terminated_; }
    void Terminate() { terminated_ = true; }
    void ResetTerminated() { terminated_ = false; }

    // Creates a form of the class with the application as owner and stores
    // it in the variable (the VCL's CreateForm).
    void CreateForm(const TMetaClass& formClass, TForm** formVariable);
    template <class T>
    void CreateForm(T*& variable) {
        TForm* form = nullptr;
        CreateForm(T::StaticClass(), &form);
        variable = static_cast<T*>(form);
    }

    // Runs pending work: the scripted user's actions for this pump, forms
    // released since the last pump, due timers.
    void ProcessMessages();
    int64_t PumpCount() const { return pumps_; }

    // The application's message box (recorded; the scripted user answers).
    int MessageBox(const String& text, const String& caption, unsigned flags);

    // Help: the topic of a context in the active form's help file, else the
    // application's (recorded as a help call).
    bool HelpContext(int context);
    bool HelpJump(const String& topic);
    bool HelpCommand(int command, intptr_t data);
    String CurrentHelpFile() const;

    // Exceptions that leave an event handler come here; without a handler
    // the message is shown in an error box.
    std::function<void(TObject*, const std::exception&)> OnException;
    void HandleException(TObject* sender, const std::exception& e);

private:
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    int64_t pumps_ = 0;
};

// The one application object; null only after ui::SetApplicationPresent(false).
TApplication* Application();

// The forms whose Release ran, destroyed at the next pump.
void DestroyReleasedForms();

}  // namespace vcl
