// Controls of the headless component library. Controls are plain objects with
// the properties and events that the dialogs use; nothing is drawn on a
// screen. A control's canvas records what its Paint draws, and Dump writes
// a control tree as text.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ui/classes.h"

namespace vcl {

class TWinControl;
class TForm;

// One recorded drawing operation of a canvas.
struct TCanvasOp {
    enum Kind { TextOut, TextRect, FillRect } kind;
    TRect rect;  // FillRect and TextRect: the rectangle; TextOut: x,y in Left,Top
    int x = 0, y = 0;
    String text;
    TFont font;       // font in force for text operations
    TBrush brush;     // brush in force
};

// A canvas with fixed text metrics: a character is (|height| + 1) / 2 pixels
// wide, one more when bold; a text is |height| + 2 pixels high.
class TCanvas {
public:
    TFont Font;
    TBrush Brush;

    int TextWidth(const String& text) const;
    int TextHeight(const String& text) const;
    void TextOut(int x, int y, const String& text);
    void TextRect(const TRect& r, int x, int y, const String& text);
    void FillRect(const TRect& r);

    const std::vector<TCanvasOp>& Ops() const { return ops_; }
    void ClearOps() { ops_.clear(); }
    // The recorded operations, one per line.
    std::string DumpOps() const;

private:
    std::vector<TCanvasOp> ops_;
};

// Named property values for the text dump.
using TDumpProps = std::vector<std::pair<std::string, std::string>>;

class TControl : public TComponent {
    VCL_CLASS(TControl, TComponent, "TControl")
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);
    TForm* ParentForm() const;

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const { return TRect{left_, top_, left_ + width_, top_ + height_}; }
    virtual TRect ClientRect() const { return TRect{0, 0, width_, height_}; }
    int ClientWidth() const { return ClientRect().Width(); }
    int ClientHeight() const { return ClientRect().Height(); }

    bool Visible() const { return visible_; }
    virtual void SetVisible(bool v);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible with every parent visible.
    bool Showing() const;
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool v) { enabled_ = v; }

    TAlign Align() const { return align_; }
    void SetAlign(TAlign a);

    // Reading order. A control reads as its parent does while ParentBiDiMode
    // holds (a control without a parent reads left to right); setting one of
    // its own ends that. Nothing is drawn differently here: the order is kept
    // for whoever draws the form, and the dump shows where it changes.
    TBiDiMode BiDiMode() const;
    void SetBiDiMode(TBiDiMode mode);
    bool ParentBiDiMode = true;
    TAnchors Anchors = akLeft | akTop;

    // Caption and text are one property, as in the VCL.
    const String& Caption() const { return text_; }
    virtual void SetCaption(const String& s);
    const String& Text() const { return text_; }
    void SetText(const String& s) { SetCaption(s); }

    String Hint;
    bool ShowHint = false;
    TFont Font;
    TColor Color = clBtnFace;
    bool ParentColor = false;
    int HelpContext = 0;
    TCursor Cursor = crDefault;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    std::function<void(TObject*, TMouseButton, TShift, int, int)> OnMouseDown;
    std::function<void(TObject*, TMouseButton, TShift, int, int)> OnMouseUp;

    // What a click does (events of the control); the scripted user's click
    // checks first that a user could click it.
    virtual void Click();
    virtual void DblClick() { if (OnDblClick) OnDblClick(this); }
    virtual void MouseDown(TMouseButton b, TShift s, int x, int y) { if (OnMouseDown) OnMouseDown(this, b, s, x, y); }
    virtual void MouseUp(TMouseButton b, TShift s, int x, int y) { if (OnMouseUp) OnMouseUp(this, b, s, x, y); }

    // Repainting: Refresh/Repaint/Update/Invalidate count and repaint.
    void Refresh() { Repaint(); }
    void Invalidate() { Repaint(); }
    void Update() { ++updateCount_; }
    virtual void Repaint();
    int RepaintCount() const { return repaintCount_; }
    TCanvas& Canvas() { return canvas_; }
    virtual void Paint() {}

    // Dump of this control and its children, indented by depth.
    std::string Dump(int indent = 0) const;
    virtual void DumpProps(TDumpProps& props) const;

protected:
    virtual void DumpChildren(std::string& out, int indent) const { (void)out; (void)indent; }
    TCanvas canvas_;

private:
    friend class TWinControl;
    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    TAlign align_ = TAlign::alNone;
    TBiDiMode bidiMode_ = TBiDiMode::bdLeftToRight;
    String text_;
    int repaintCount_ = 0;
    int updateCount_ = 0;
};

class TGraphicControl : public TControl {
    VCL_CLASS(TGraphicControl, TControl, "TGraphicControl")
public:
    explicit TGraphicControl(TComponent* owner) : TControl(owner) {}
};

class TWinControl : public TControl {
    VCL_CLASS(TWinControl, TControl, "TWinControl")
public:
    explicit TWinControl(TComponent* owner) : TControl(owner) {}
    ~TWinControl() override;

    int ControlCount() const { return int(controls_.size()); }
    TControl* Controls(int i) const { return controls_.at(size_t(i)); }
    void InsertControl(TControl* c);
    void RemoveControl(TControl* c);

    bool TabStop = true;
    int TabOrder = 0;
    int BorderWidth = 0;

    bool CanFocus() const;
    bool Focused() const;
    virtual void SetFocus();

    std::function<void(TObject*, char16_t&)> OnKeyPress;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    // The focus arrives and leaves (the form calls these when its active
    // control changes).
    virtual void DoEnter() { if (OnEnter) OnEnter(this); }
    virtual void DoExit() { if (OnExit) OnExit(this); }
    TNotifyEvent OnResize;

    void SetBounds(int left, int top, int width, int height) override;
    // Lays out the aligned children: top, bottom, left, right, client.
    void Realign();

    // Files dropped on the window from the shell. Only a window registered
    // as a drop target gets them; a plain window is none.
    virtual bool DropTarget() const { return false; }
    virtual void DropFiles(const std::vector<String>& names) { (void)names; }

protected:
    void DumpChildren(std::string& out, int indent) const override;

private:
    std::vector<TControl*> controls_;
    bool aligning_ = false;
};

// Labels draw their caption; a label's Paint is what its canvas records.
class TLabel : public TGraphicControl {
    VCL_CLASS(TLabel, TGraphicControl, "TLabel")
public:
    explicit TLabel(TComponent* owner);
    TAlignment Alignment = TAlignment::taLeftJustify;
    TTextLayout Layout = TTextLayout::tlTop;
    bool Transparent = false;
    bool WordWrap = false;
    bool AutoSize = true;
    TWinControl* FocusControl = nullptr;
    void SetCaption(const String& s) override;
    void Paint() override;
    void DumpProps(TDumpProps& props) const override;
};

class TBevel : public TGraphicControl {
    VCL_CLASS(TBevel, TGraphicControl, "TBevel")
public:
    explicit TBevel(TComponent* owner) : TGraphicControl(owner) {}
};

// A picture held by name: the file it was loaded from or a resource name.
struct TPicture {
    String Source;
    int Width = 0, Height = 0;
    bool Empty() const { return Source.empty(); }
    void LoadFromFile(const String& path);
    // A bitmap resource of a module, by name (16 x 16, as the menus use them).
    void LoadFromResourceName(const String& name) { Source = name, Width = 16, Height = 16; }
    void Clear() { *this = TPicture{}; }
};

class TImage : public TGraphicControl {
    VCL_CLASS(TImage, TGraphicControl, "TImage")
public:
    explicit TImage(TComponent* owner) : TGraphicControl(owner) {}
    TPicture Picture;
    bool Stretch = false;
    bool Center = false;
    bool Transparent = false;
    void DumpProps(TDumpProps& props) const override;
};

enum class TBorderStyle { bsNone, bsSingle };

class TEdit : public TWinControl {
    VCL_CLASS(TEdit, TWinControl, "TEdit")
public:
    explicit TEdit(TComponent* owner);
    // A changed text puts the caret at the start, then Change runs.
    void SetCaption(const String& s) override;
    void Clear() { SetText(String()); }
    int MaxLength = 0;
    bool ReadOnly = false;
    // Typed keys other than digits are refused; a paste is not filtered,
    // as in the platform's edit.
    bool NumbersOnly = false;
    TBorderStyle BorderStyle = TBorderStyle::bsSingle;
    TNotifyEvent OnChange;
    std::function<void(TObject*, uint16_t&, TShift)> OnKeyDown;

    // Caret and selection in characters; both are kept within the text.
    int SelStart() const { return selStart_; }
    void SetSelStart(int v);  // also empties the selection
    int SelLength() const { return selLength_; }
    void SetSelLength(int v);

    // What the window does before it handles a key (OnKeyDown) and after
    // its text changed (OnChange).
    virtual void KeyDown(uint16_t& key, TShift shift);
    virtual void Change();
    // A person presses a key in the edit, as the window handles it: key
    // down, key press (OnKeyPress may change or swallow the character),
    // then the character replaces the selection (backspace deletes it or
    // the character before the caret), the caret follows, Change.
    void UserKey(char16_t key);
    // A person pastes a text: it replaces the selection (cut at MaxLength),
    // the caret follows, Change.
    void UserPaste(const String& pasted);
    void DumpProps(TDumpProps& props) const override;

private:
    int selStart_ = 0, selLength_ = 0;
};

class TMaskEdit : public TEdit {
    VCL_CLASS(TMaskEdit, TEdit, "TMaskEdit")
public:
    explicit TMaskEdit(TComponent* owner) : TEdit(owner) {}
    String EditMask;
};

class TButton : public TWinControl {
    VCL_CLASS(TButton, TWinControl, "TButton")
public:
    explicit TButton(TComponent* owner);
    TModalResult ModalResult = mrNone;
    bool Default = false;
    bool Cancel = false;
    // Sets the parent form's modal result to the button's, then OnClick.
    void Click() override;
    void DumpProps(TDumpProps& props) const override;
};

class TBitBtn : public TButton {
    VCL_CLASS(TBitBtn, TButton, "TBitBtn")
public:
    explicit TBitBtn(TComponent* owner) : TButton(owner) {}
    TPicture Glyph;
};

class TSpeedButton : public TGraphicControl {
    VCL_CLASS(TSpeedButton, TGraphicControl, "TSpeedButton")
public:
    explicit TSpeedButton(TComponent* owner) : TGraphicControl(owner) {}
    TPicture Glyph;
    bool Flat = false;
};

enum class TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCheckBox : public TWinControl {
    VCL_CLASS(TCheckBox, TWinControl, "TCheckBox")
public:
    explicit TCheckBox(TComponent* owner);
    bool Checked() const { return checked_; }
    // Setting a different state fires OnClick, as a click would.
    void SetChecked(bool v);
    // A user's click toggles the state (and so fires OnClick once).
    void Click() override { SetChecked(!checked_); }
    bool WordWrap = false;
    TAlignment Alignment = TAlignment::taRightJustify;
    void DumpProps(TDumpProps& props) const override;

private:
    bool checked_ = false;
};

class TRadioButton : public TWinControl {
    VCL_CLASS(TRadioButton, TWinControl, "TRadioButton")
public:
    explicit TRadioButton(TComponent* owner) : TWinControl(owner) {}
    bool Checked() const { return checked_; }
    void SetChecked(bool v);  // checking one unchecks its siblings, fires OnClick
    void Click() override { SetChecked(true); }
    void DumpProps(TDumpProps& props) const override;

private:
    bool checked_ = false;
};

class TCustomPanel : public TWinControl {
    VCL_CLASS(TCustomPanel, TWinControl, "TCustomPanel")
public:
    explicit TCustomPanel(TComponent* owner) : TWinControl(owner) {}
};

enum class TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

class TPanel : public TCustomPanel {
    VCL_CLASS(TPanel, TCustomPanel, "TPanel")
public:
    explicit TPanel(TComponent* owner);
    TBevelCut BevelOuter = TBevelCut::bvRaised;
    TBevelCut BevelInner = TBevelCut::bvNone;
    TAlignment Alignment = TAlignment::taCenter;
};

class TGroupBox : public TWinControl {
    VCL_CLASS(TGroupBox, TWinControl, "TGroupBox")
public:
    explicit TGroupBox(TComponent* owner) : TWinControl(owner) {}
};

// A radio group: items and the selected index. Selecting a different item
// (by the user or by the program) fires OnClick; clearing the selection
// (index -1) does not.
class TRadioGroup : public TWinControl {
    VCL_CLASS(TRadioGroup, TWinControl, "TRadioGroup")
public:
    explicit TRadioGroup(TComponent* owner);
    TStringList Items;
    int Columns = 1;
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int i);
    // Per-item enabled state (the group's buttons), all enabled by default.
    bool ItemEnabled(int i) const;
    void SetItemEnabled(int i, bool v);
    void DumpProps(TDumpProps& props) const override;

private:
    int itemIndex_ = -1;
    std::vector<bool> itemDisabled_;
};

enum class TComboBoxStyle { csDropDown, csDropDownList, csSimple };

// A combo box: items, selected index and edit text. Selecting an item sets
// the text; typing a text selects the item with that text, if any.
class TComboBox : public TWinControl {
    VCL_CLASS(TComboBox, TWinControl, "TComboBox")
public:
    explicit TComboBox(TComponent* owner);
    TStringList Items;
    TComboBoxStyle Style = TComboBoxStyle::csDropDown;
    int DropDownCount = 8;
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int i);  // program: no events
    void SetCaption(const String& s) override;
    // What a user does: choose an item (OnChange, OnSelect) or type a text (OnChange).
    void UserSelect(int i);
    void UserType(const String& s);
    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;
    void DumpProps(TDumpProps& props) const override;

private:
    int itemIndex_ = -1;
};

class TListBox : public TWinControl {
    VCL_CLASS(TListBox, TWinControl, "TListBox")
public:
    explicit TListBox(TComponent* owner) : TWinControl(owner) {}
    TStringList Items;
    int ItemIndex = -1;
};

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemo : public TWinControl {
    VCL_CLASS(TMemo, TWinControl, "TMemo")
public:
    explicit TMemo(TComponent* owner);
    TStringList Lines;
    bool ReadOnly = false;
    bool WordWrap = true;
    bool BorderNone = false;
    TScrollStyle ScrollBars = TScrollStyle::ssNone;
    String MemoText() const { return Lines.Text(); }
    void DumpProps(TDumpProps& props) const override;
};

// A rich-text box: lines with a colour each. New lines take the colour of
// the selection attributes.
struct TTextAttributes {
    TColor Color = clWindowText;
    TFontStyles Style = 0;
};
class TRichEdit : public TWinControl {
    VCL_CLASS(TRichEdit, TWinControl, "TRichEdit")
public:
    explicit TRichEdit(TComponent* owner);
    bool ReadOnly = false;
    bool PlainText = false;
    TScrollStyle ScrollBars = TScrollStyle::ssNone;
    TTextAttributes SelAttributes;
    TTextAttributes DefAttributes;

    int LineCount() const { return int(lines_.size()); }
    const String& Line(int i) const { return lines_.at(size_t(i)).text; }
    TColor LineColor(int i) const { return lines_.at(size_t(i)).attrs.Color; }
    void AddLine(const String& text);
    void ClearLines() { lines_.clear(); }
    // Loads a file as it stands (rich text is kept as its source text);
    // false when the file cannot be read.
    bool LoadFromFile(const String& path);
    String AllText() const;
    void DumpProps(TDumpProps& props) const override;

private:
    struct Line_ {
        String text;
        TTextAttributes attrs;
    };
    std::vector<Line_> lines_;
};

// A progress bar keeps its position within [Min, Max].
class TProgressBar : public TWinControl {
    VCL_CLASS(TProgressBar, TWinControl, "TProgressBar")
public:
    explicit TProgressBar(TComponent* owner);
    int Min() const { return min_; }
    int Max() const { return max_; }
    int Position() const { return position_; }
    void SetMin(int v);
    void SetMax(int v);
    void SetPosition(int v);
    void StepBy(int delta) { SetPosition(position_ + delta); }
    int Step = 10;
    void StepIt() { StepBy(Step); }
    void DumpProps(TDumpProps& props) const override;

private:
    int min_ = 0, max_ = 100, position_ = 0;
};

// A grid whose cells its owner draws: only the column layout is kept.
class TDrawGrid : public TWinControl {
    VCL_CLASS(TDrawGrid, TWinControl, "TDrawGrid")
public:
    explicit TDrawGrid(TComponent* owner);
    int ColCount() const { return int(colWidths_.size()); }
    // New columns get the default width.
    void SetColCount(int n);
    int RowCount = 5;
    int DefaultColWidth = 64;
    int ColWidths(int col) const { return colWidths_.at(size_t(col)); }
    void SetColWidths(int col, int width) { colWidths_.at(size_t(col)) = width; }
    void DumpProps(TDumpProps& props) const override;

private:
    std::vector<int> colWidths_;
};

class TTabSheet;
class TPageControl : public TWinControl {
    VCL_CLASS(TPageControl, TWinControl, "TPageControl")
public:
    explicit TPageControl(TComponent* owner) : TWinControl(owner) {}
    int PageCount() const;
    TTabSheet* Pages(int i) const;
    TTabSheet* ActivePage() const { return active_; }
    void SetActivePage(TTabSheet* page);
    int ActivePageIndex() const;
    void SetActivePageIndex(int i) { SetActivePage(Pages(i)); }
    TNotifyEvent OnChange;
    void DumpProps(TDumpProps& props) const override;

private:
    TTabSheet* active_ = nullptr;
};

class TTabSheet : public TWinControl {
    VCL_CLASS(TTabSheet, TWinControl, "TTabSheet")
public:
    explicit TTabSheet(TComponent* owner) : TWinControl(owner) {}
    // Makes the sheet a page of the control (and its child).
    void SetPageControl(TPageControl* pc) { SetParent(pc); }
    TPageControl* PageControl() const { return dynamic_cast<TPageControl*>(Parent()); }
    bool TabVisible = true;
    int PageIndex() const;
    void DumpProps(TDumpProps& props) const override;
};

// Menus: items with captions, check marks and shortcuts, in a tree.
class TMenuItem : public TComponent {
    VCL_CLASS(TMenuItem, TComponent, "TMenuItem")
public:
    explicit TMenuItem(TComponent* owner) : TComponent(owner) {}
    ~TMenuItem() override;
    String Caption;
    bool Checked = false;
    bool Enabled = true;
    bool Visible = true;
    bool Default = false;
    int ShortCut = 0;
    TPicture Bitmap;
    TNotifyEvent OnClick;
    void Add(TMenuItem* item);
    int Count() const { return int(items_.size()); }
    TMenuItem* Items(int i) const { return items_.at(size_t(i)); }
    TMenuItem* ParentItem() const { return parent_; }
    virtual void Click() { if (OnClick) OnClick(this); }
    std::string Dump(int indent) const;

private:
    std::vector<TMenuItem*> items_;
    TMenuItem* parent_ = nullptr;
};

class TMenu : public TComponent {
    VCL_CLASS(TMenu, TComponent, "TMenu")
public:
    explicit TMenu(TComponent* owner);
    TMenuItem* Items() const { return root_; }
    // An item of this menu by name, at any depth, or null.
    TMenuItem* FindItem(const String& name) const;

private:
    TMenuItem* root_;
};

class TMainMenu : public TMenu {
    VCL_CLASS(TMainMenu, TMenu, "TMainMenu")
public:
    explicit TMainMenu(TComponent* owner) : TMenu(owner) {}
};

// Popping a menu up records it and lets the scripted user choose an item.
class TPopupMenu : public TMenu {
    VCL_CLASS(TPopupMenu, TMenu, "TPopupMenu")
public:
    explicit TPopupMenu(TComponent* owner) : TMenu(owner) {}
    TNotifyEvent OnPopup;
    virtual void Popup(int x, int y);
};

// A timer on the virtual clock of the scripted user (ui::Clock).
class TTimer : public TComponent {
    VCL_CLASS(TTimer, TComponent, "TTimer")
public:
    explicit TTimer(TComponent* owner) : TComponent(owner) { Rearm(); }
    ~TTimer() override;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    int Interval() const { return interval_; }
    void SetInterval(int ms);
    TNotifyEvent OnTimer;
    // Called by the clock when the timer is due.
    void Fire();
    int64_t DueAt() const { return dueAt_; }

private:
    void Rearm();
    bool enabled_ = true;
    int interval_ = 1000;
    int64_t dueAt_ = -1;
};

// A component that is neither control nor form (data modules hold such).
class TDataModule : public TComponent {
    VCL_CLASS(TDataModule, TComponent, "TDataModule")
public:
    explicit TDataModule(TComponent* owner) : TComponent(owner) {}
};

}  // namespace vcl
