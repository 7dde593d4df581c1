/*
 * Provides headless controls that keep their geometry, visibility, alignment and reading order as
 * plain fields. A windowed control holds its child controls, lays out the aligned ones in Realign,
 * and unlinks children when it or they are destroyed. The canvas records drawing operations
 * instead of drawing them, and DumpOps writes them out as text. Dump writes one line per control
 * from the DumpProps chain of each class, with children indented below their parent. The User*
 * methods and Popup act out scripted user input and raise EScriptFailure for actions a user could
 * not take. TTimer schedules itself through ui::Clock.
 */
#include "ui/controls.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "text/utf.h"
#include "ui/forms.h"
#include "ui/script.h"

namespace vcl {

namespace {

// Works on the UTF-8 bytes and escapes LF, CR and double quotes, so a dumped value stays on one
// line.
std::string Q(const String& s) {
    std::string out = "\"";
    for (char c : plat::ToUtf8(s)) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '"') out += "\\\"";
        else out += c;
    }
    return out + "\"";
}

std::string ColorText(TColor c) {
    char buf[16];
    // Gives eight upper-case hex digits, for example 255 becomes "000000FF".
    std::snprintf(buf, sizeof buf, "%08X", unsigned(c));
    return buf;
}

const char* AlignName(TAlign a) {
    switch (a) {
        case TAlign::alTop: return "alTop";
        case TAlign::alBottom: return "alBottom";
        case TAlign::alLeft: return "alLeft";
        case TAlign::alRight: return "alRight";
        case TAlign::alClient: return "alClient";
        default: return "alNone";
    }
}

const char* BiDiModeName(TBiDiMode m) {
    switch (m) {
        case TBiDiMode::bdRightToLeft: return "bdRightToLeft";
        case TBiDiMode::bdRightToLeftNoAlign: return "bdRightToLeftNoAlign";
        case TBiDiMode::bdRightToLeftReadingOnly: return "bdRightToLeftReadingOnly";
        default: return "bdLeftToRight";
    }
}

}  // namespace

// ---- canvas ---------------------------------------------------------------

int TCanvas::TextWidth(const String& text) const {
    // This is an estimate, not font metrics: each character takes half the font height rounded up,
    // plus one when bold. For example, Height -11 gives 6 per character, and "Hello" measures 30,
    // or 35 when bold.
    int h = std::abs(Font.Height);
    int per = (h + 1) / 2 + ((Font.Style & fsBold) ? 1 : 0);
    return per * int(text.size());
}

int TCanvas::TextHeight(const String& text) const {
    (void)text;
    // The result ignores the text; for example, Height -11 gives 13.
    return std::abs(Font.Height) + 2;
}

void TCanvas::TextOut(int x, int y, const String& text) {
    // Nothing is drawn; the operation is only recorded for DumpOps.
    TCanvasOp op{TCanvasOp::TextOut, TRect{x, y, x, y}, x, y, text, Font, Brush};
    ops_.push_back(op);
}

void TCanvas::TextRect(const TRect& r, int x, int y, const String& text) {
    ops_.push_back(TCanvasOp{TCanvasOp::TextRect, r, x, y, text, Font, Brush});
}

void TCanvas::FillRect(const TRect& r) {
    ops_.push_back(TCanvasOp{TCanvasOp::FillRect, r, 0, 0, {}, Font, Brush});
}

// FillRect lines show the corners and brush, with "clear" for a clear brush. Text lines show the
// origin, the quoted text, and the font's name, color and style number.
std::string TCanvas::DumpOps() const {
    std::ostringstream out;
    for (const auto& op : ops_) {
        switch (op.kind) {
            case TCanvasOp::FillRect:
                out << "fill " << op.rect.Left << "," << op.rect.Top << "," << op.rect.Right << ","
                    << op.rect.Bottom << " brush=" << ColorText(op.brush.Color)
                    << (op.brush.Style == TBrushStyle::bsClear ? " clear" : "") << "\n";
                break;
            case TCanvasOp::TextOut:
            case TCanvasOp::TextRect:
                out << (op.kind == TCanvasOp::TextOut ? "text " : "textrect ") << op.x << "," << op.y << " "
                    << Q(op.text) << " font=" << plat::ToUtf8(op.font.Name) << " color=" << ColorText(op.font.Color)
                    << " style=" << op.font.Style << "\n";
                break;
        }
    }
    return out.str();
}

// ---- control ----------------------------------------------------------------

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() {
    // Leaves the parent's list so it keeps no pointer to this control.
    if (parent_) parent_->RemoveControl(this);
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    // parent_ is set by InsertControl and cleared by RemoveControl. A null parent only detaches,
    // and the owner is not affected.
    if (parent_) parent_->RemoveControl(this);
    if (parent) parent->InsertControl(this);
}

TForm* TControl::ParentForm() const {
    const TControl* c = this;
    while (c->parent_) c = c->parent_;
    // Returns null when the topmost control is not a form, for example a control not yet placed on
    // one.
    return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

void TControl::SetBounds(int left, int top, int width, int height) {
    bool changed = left != left_ || top != top_ || width != width_ || height != height_;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    // The parent re-lays out only when this control is aligned and something changed. That layout
    // may overwrite the values just set, for example the width of an alTop control.
    if (changed && parent_ && align_ != TAlign::alNone) parent_->Realign();
}

void TControl::SetVisible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    // Hidden controls take no space in Realign, so an aligned control's visibility changes its
    // siblings' places.
    if (parent_ && align_ != TAlign::alNone) parent_->Realign();
}

bool TControl::Showing() const {
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->visible_) return false;
    return true;
}

void TControl::SetAlign(TAlign a) {
    // Re-lays out the parent even when the value is unchanged. Switching to alNone lets the
    // remaining aligned siblings take the freed space.
    align_ = a;
    if (parent_) parent_->Realign();
}

void TControl::SetCaption(const String& s) { text_ = s; }

TBiDiMode TControl::BiDiMode() const {
    // Inherited up the parent chain until a control has ParentBiDiMode off; SetBiDiMode turns it
    // off.
    if (ParentBiDiMode && parent_) return parent_->BiDiMode();
    return bidiMode_;
}

void TControl::SetBiDiMode(TBiDiMode mode) {
    bidiMode_ = mode;
    ParentBiDiMode = false;
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::Repaint() {
    // ClearOps leaves the canvas holding only the latest paint. The count shows how often a
    // repaint happened.
    ++repaintCount_;
    canvas_.ClearOps();
    canvas_.Font = Font;
    Paint();
}

void TControl::DumpProps(TDumpProps& props) const {
    if (!text_.empty()) props.emplace_back("caption", Q(text_));
    props.emplace_back("bounds", std::to_string(left_) + "," + std::to_string(top_) + "," +
                                     std::to_string(width_) + "x" + std::to_string(height_));
    if (align_ != TAlign::alNone) props.emplace_back("align", AlignName(align_));
    // Only where the reading order changes: a form that is not left to
    // right, a control that reads otherwise than its parent.
    const TBiDiMode around = parent_ ? parent_->BiDiMode() : TBiDiMode::bdLeftToRight;
    if (BiDiMode() != around) props.emplace_back("bidimode", BiDiModeName(BiDiMode()));
    if (!visible_) props.emplace_back("hidden", "");
    if (!enabled_) props.emplace_back("disabled", "");
    if (!Hint.empty()) props.emplace_back("hint", Q(Hint));
    if (HelpContext) props.emplace_back("helpcontext", std::to_string(HelpContext));
}

std::string TControl::Dump(int indent) const {
    // Each line starts with two spaces per level, then the class name, the name or "-", then
    // key=value pairs, with a bare key when the value is empty. Children follow one level deeper.
    std::string out(size_t(indent) * 2, ' ');
    out += ClassType().name;
    out += " ";
    out += Name().empty() ? "-" : plat::ToUtf8(Name());
    TDumpProps props;
    DumpProps(props);
    for (const auto& [k, v] : props) {
        out += " " + k;
        if (!v.empty()) out += "=" + v;
    }
    out += "\n";
    DumpChildren(out, indent + 1);
    return out;
}

// ---- windowed control -------------------------------------------------------

TWinControl::~TWinControl() {
    // BeginDestroy first, so the RemoveControl and Realign calls set off by deleting children
    // return early. Clearing parent_ before delete stops ~TControl from touching this list.
    BeginDestroy();
    while (!controls_.empty()) {
        TControl* c = controls_.back();
        controls_.pop_back();
        c->parent_ = nullptr;
        delete c;
    }
}

void TWinControl::InsertControl(TControl* c) {
    controls_.push_back(c);
    c->parent_ = this;
    // Only an aligned child changes the layout on insertion.
    if (c->align_ != TAlign::alNone) Realign();
}

void TWinControl::RemoveControl(TControl* c) {
    auto it = std::find(controls_.begin(), controls_.end(), c);
    if (it != controls_.end()) controls_.erase(it);
    c->parent_ = nullptr;
    // Clears the form's active control when it is the one removed.
    if (TForm* f = ParentForm(); f && f->ActiveControl() == c) f->SetActiveControl(nullptr);
    if (!Destroying()) Realign();
}

bool TWinControl::CanFocus() const {
    // Every control up the chain must be both visible and enabled.
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

bool TWinControl::Focused() const {
    TForm* f = ParentForm();
    return f && f->ActiveControl() == this;
}

void TWinControl::SetFocus() {
    if (TForm* f = ParentForm()) f->SetActiveControl(this);
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
    // A move alone does not re-lay out the children or call OnResize; only a change of size does.
    bool resized = width != Width() || height != Height();
    TControl::SetBounds(left, top, width, height);
    if (resized) {
        Realign();
        if (OnResize) OnResize(this);
    }
}

void TWinControl::Realign() {
    // aligning_ makes a nested call on this control during a pass return at once. Nothing is laid
    // out during destruction.
    if (aligning_ || Destroying()) return;
    aligning_ = true;
    // The edges are taken in the order top, bottom, left, right, then client, each shrinking the
    // remaining area. Each group is sorted by current position, with ties kept in list order.
    TRect area = ClientRect();
    area.Left += BorderWidth;
    area.Top += BorderWidth;
    area.Right -= BorderWidth;
    area.Bottom -= BorderWidth;
    auto take = [&](TAlign a, auto less) {
        std::vector<TControl*> list;
        for (TControl* c : controls_)
            if (c->align_ == a && c->visible_) list.push_back(c);
        std::stable_sort(list.begin(), list.end(), less);
        return list;
    };
    // For example, with a 200x100 client area and BorderWidth 0, two alTop controls of height 20
    // at tops 30 and 0 land at 0 and 20, and area.Top becomes 40.
    for (TControl* c : take(TAlign::alTop, [](TControl* a, TControl* b) { return a->top_ < b->top_; })) {
        c->left_ = area.Left;
        c->top_ = area.Top;
        c->width_ = area.Width();
        area.Top += c->height_;
        // A windowed child re-lays out its own children after being placed, since its size may
        // have changed.
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->Realign();
    }
    // Sorted by descending top, so the lowest control stays against the bottom edge.
    for (TControl* c : take(TAlign::alBottom, [](TControl* a, TControl* b) { return a->top_ > b->top_; })) {
        c->left_ = area.Left;
        c->top_ = area.Bottom - c->height_;
        c->width_ = area.Width();
        area.Bottom -= c->height_;
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->Realign();
    }
    // Left and right controls get the height left after the top and bottom bands.
    for (TControl* c : take(TAlign::alLeft, [](TControl* a, TControl* b) { return a->left_ < b->left_; })) {
        c->left_ = area.Left;
        c->top_ = area.Top;
        c->height_ = area.Height();
        area.Left += c->width_;
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->Realign();
    }
    for (TControl* c : take(TAlign::alRight, [](TControl* a, TControl* b) { return a->left_ > b->left_; })) {
        c->left_ = area.Right - c->width_;
        c->top_ = area.Top;
        c->height_ = area.Height();
        area.Right -= c->width_;
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->Realign();
    }
    // The comparator never orders, so list order stays. Every client control gets the whole
    // remainder, so several overlap. Sizes are kept at zero or more when the edges cross.
    for (TControl* c : take(TAlign::alClient, [](TControl*, TControl*) { return false; })) {
        c->left_ = area.Left;
        c->top_ = area.Top;
        c->width_ = std::max(0, area.Width());
        c->height_ = std::max(0, area.Height());
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->Realign();
    }
    aligning_ = false;
}

void TWinControl::DumpChildren(std::string& out, int indent) const {
    for (TControl* c : controls_) out += c->Dump(indent);
}

// ---- label ------------------------------------------------------------------

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 65, 13); }

void TLabel::SetCaption(const String& s) {
    // An unchanged caption neither resizes nor repaints.
    if (s == Caption()) return;
    TGraphicControl::SetCaption(s);
    // For example, Height -11 and "Name" give a size of 24x13, measured with a scratch canvas.
    if (AutoSize && !WordWrap) {
        TCanvas c;
        c.Font = Font;
        SetBounds(Left(), Top(), c.TextWidth(s), c.TextHeight(s));
    }
    Repaint();
}

void TLabel::Paint() {
    TCanvas& c = Canvas();
    c.Font = Font;
    TRect r = ClientRect();
    // A transparent label records no background fill.
    if (!Transparent) {
        c.Brush.Color = Color;
        c.Brush.Style = TBrushStyle::bsSolid;
        c.FillRect(r);
    }
    int w = c.TextWidth(Caption());
    int x = r.Left;
    // For example, a width of 100 with text 30 wide centres at x 35. Text wider than the area
    // starts left of it.
    if (Alignment == TAlignment::taRightJustify) x = r.Right - w;
    else if (Alignment == TAlignment::taCenter) x = r.Left + (r.Width() - w) / 2;
    // With an empty caption, only the fill, if any, is recorded.
    if (!Caption().empty()) c.TextOut(x, r.Top, Caption());
}

void TLabel::DumpProps(TDumpProps& props) const {
    TGraphicControl::DumpProps(props);
    if (Alignment == TAlignment::taRightJustify) props.emplace_back("alignment", "right");
    if (Alignment == TAlignment::taCenter) props.emplace_back("alignment", "center");
    if (Font.Color != clWindowText) props.emplace_back("color", ColorText(Font.Color));
}

void TPicture::LoadFromFile(const String& path) {
    std::ifstream in(plat::ToUtf8(path), std::ios::binary);
    // Only checks that the file opens and records its path; no image data is read.
    if (!in) throw std::runtime_error("Cannot open file \"" + plat::ToUtf8(path) + "\"");
    Source = path;
}

void TImage::DumpProps(TDumpProps& props) const {
    TGraphicControl::DumpProps(props);
    if (!Picture.Empty()) props.emplace_back("picture", Q(Picture.Source));
}

// ---- edit, buttons, check boxes ---------------------------------------------

TEdit::TEdit(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 121, 21);
    Color = clWindow;
}

void TEdit::SetCaption(const String& s) {
    // For example, MaxLength 3 turns "abcd" into "abc". The comparison happens after cutting, so
    // the same cut text fires no Change.
    String v = (MaxLength > 0 && int(s.size()) > MaxLength) ? s.substr(0, size_t(MaxLength)) : s;
    if (v == Text()) return;
    TWinControl::SetCaption(v);
    selStart_ = selLength_ = 0;
    Change();
}

void TEdit::SetSelStart(int v) {
    selStart_ = std::clamp(v, 0, int(Text().size()));
    selLength_ = 0;
}

// The length is limited to the text after selStart_.
void TEdit::SetSelLength(int v) { selLength_ = std::clamp(v, 0, int(Text().size()) - selStart_); }

void TEdit::KeyDown(uint16_t& key, TShift shift) {
    if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TEdit::Change() {
    if (OnChange) OnChange(this);
}

void TEdit::UserKey(char16_t key) {
    // Letters become upper-case key codes for KeyDown, and a handler setting the key to 0 swallows
    // it. OnKeyPress gets the original character.
    uint16_t vk = (key >= u'a' && key <= u'z') ? uint16_t(key - u'a' + u'A') : uint16_t(key);
    KeyDown(vk, 0);
    if (vk == 0) return;
    if (OnKeyPress) OnKeyPress(this, key);
    if (key == 0 || ReadOnly) return;
    String text = Text();
    int start = selStart_, length = selLength_;
    if (key == vkBack) {
        // With no selection, Backspace deletes the character before the caret; at position 0 it
        // does nothing.
        if (length == 0) {
            if (start == 0) return;
            --start;
            length = 1;
        }
        text.erase(size_t(start), size_t(length));
    } else if (key < u' ' || (NumbersOnly && (key < u'0' || key > u'9'))) {
        return;
    } else {
        // For example, MaxLength 5, "abcde" with 2 selected: 3 is below 5, so the key replaces the
        // selection.
        if (MaxLength > 0 && int(text.size()) - length >= MaxLength) return;
        text.replace(size_t(start), size_t(length), 1, key);
        ++start;
    }
    // The base setter is used, skipping TEdit's cutting and selection reset, so the caret lands
    // after the edit.
    TWinControl::SetCaption(text);
    selStart_ = start;
    selLength_ = 0;
    Change();
}

void TEdit::UserPaste(const String& pasted) {
    if (ReadOnly) return;
    String text = Text();
    String piece = pasted;
    // The paste is cut to the room left after the selection. For example, MaxLength 10, text 8 and
    // selection 2 leave 4, so "abcdef" pastes as "abcd".
    if (MaxLength > 0) piece.resize(std::min(piece.size(), size_t(std::max(0, MaxLength - int(text.size()) + selLength_))));
    text.replace(size_t(selStart_), size_t(selLength_), piece);
    TWinControl::SetCaption(text);
    selStart_ += int(piece.size());
    selLength_ = 0;
    Change();
}

void TEdit::DumpProps(TDumpProps& props) const {
    TWinControl::DumpProps(props);
    if (ReadOnly) props.emplace_back("readonly", "");
}

TButton::TButton(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 75, 25); }

void TButton::Click() {
    // The form's modal result is set before OnClick runs.
    if (ModalResult != mrNone)
        if (TForm* f = ParentForm()) f->SetModalResult(ModalResult);
    TWinControl::Click();
}

void TButton::DumpProps(TDumpProps& props) const {
    TWinControl::DumpProps(props);
    if (Default) props.emplace_back("default", "");
    if (Cancel) props.emplace_back("cancel", "");
    if (ModalResult) props.emplace_back("modalresult", std::to_string(ModalResult));
}

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 97, 17); }

void TCheckBox::SetChecked(bool v) {
    if (v == checked_) return;
    checked_ = v;
    // OnClick fires on every change of state, whether from code or from the user.
    TWinControl::Click();
}

void TCheckBox::DumpProps(TDumpProps& props) const {
    TWinControl::DumpProps(props);
    props.emplace_back("checked", checked_ ? "yes" : "no");
}

void TRadioButton::SetChecked(bool v) {
    if (v == checked_) return;
    checked_ = v;
    // Checking clears sibling radio buttons under the same parent directly, without their OnClick.
    // Unchecking fires nothing.
    if (v) {
        if (TWinControl* p = Parent())
            for (int i = 0; i < p->ControlCount(); ++i)
                if (auto* rb = dynamic_cast<TRadioButton*>(p->Controls(i)); rb && rb != this) rb->checked_ = false;
        TWinControl::Click();
    }
}

void TRadioButton::DumpProps(TDumpProps& props) const {
    TWinControl::DumpProps(props);
    props.emplace_back("checked", checked_ ? "yes" : "no");
}

TPanel::TPanel(TComponent* owner) : TCustomPanel(owner) { SetBounds(0, 0, 185, 41); }

// ---- radio group, combo box ---------------------------------------------------

TRadioGroup::TRadioGroup(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 185, 105); }

void TRadioGroup::SetItemIndex(int i) {
    // Out-of-range values become -1. Only selecting an item clicks; moving to -1 is silent.
    if (i < -1 || i >= Items.Count()) i = -1;
    if (i == itemIndex_) return;
    itemIndex_ = i;
    if (i >= 0) Click();
}

bool TRadioGroup::ItemEnabled(int i) const {
    // Items never set through SetItemEnabled, and negative indexes, count as enabled.
    return !(size_t(i) < itemDisabled_.size() && itemDisabled_[size_t(i)]);
}

void TRadioGroup::SetItemEnabled(int i, bool v) {
    if (i < 0) return;
    // The flags grow on demand, with new entries enabled.
    if (itemDisabled_.size() <= size_t(i)) itemDisabled_.resize(size_t(i) + 1, false);
    itemDisabled_[size_t(i)] = !v;
}

void TRadioGroup::DumpProps(TDumpProps& props) const {
    TWinControl::DumpProps(props);
    std::string items;
    for (int i = 0; i < Items.Count(); ++i) items += (i ? "|" : "") + plat::ToUtf8(Items[i]);
    props.emplace_back("items", "[" + items + "]");
    props.emplace_back("itemindex", std::to_string(itemIndex_));
}

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 145, 21);
    Color = clWindow;
    // Only an index past the new end of the items is dropped.
    Items.OnChange = [this] {
        if (itemIndex_ >= Items.Count()) itemIndex_ = -1;
    };
}

void TComboBox::SetItemIndex(int i) {
    if (i < -1 || i >= Items.Count()) i = -1;
    itemIndex_ = i;
    // The text follows the selected item, or is emptied for -1; no events fire.
    TWinControl::SetCaption(i >= 0 ? Items[i] : String());
}

void TComboBox::SetCaption(const String& s) {
    TWinControl::SetCaption(s);
    // Uses IndexOf, so a sorted Items matches without regard to case; text with no match gives -1.
    itemIndex_ = Items.IndexOf(s);
}

void TComboBox::UserSelect(int i) {
    // OnChange fires before OnSelect.
    if (i < 0 || i >= Items.Count()) throw ui::EScriptFailure("combo box '" + plat::ToUtf8(Name()) + "' has no item " + std::to_string(i));
    SetItemIndex(i);
    if (OnChange) OnChange(this);
    if (OnSelect) OnSelect(this);
}

void TComboBox::UserType(const String& s) {
    // A drop-down list accepts only an existing item, through UserSelect, so OnSelect fires. Other
    // styles take any text and fire only OnChange.
    if (Style == TComboBoxStyle::csDropDownList) {
        int i = Items.IndexOf(s);
        if (i < 0) throw ui::EScriptFailure("combo box '" + plat::ToUtf8(Name()) + "' is a drop-down list without the item " + Q(s));
        UserSelect(i);
        return;
    }
    SetCaption(s);
    if (OnChange) OnChange(this);
}

void TComboBox::DumpProps(TDumpProps& props) const {
    TWinControl::DumpProps(props);
    std::string items;
    for (int i = 0; i < Items.Count(); ++i) items += (i ? "|" : "") + plat::ToUtf8(Items[i]);
    props.emplace_back("items", "[" + items + "]");
    props.emplace_back("itemindex", std::to_string(itemIndex_));
}

// ---- memo, rich edit, progress bar ------------------------------------------

TMemo::TMemo(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 185, 89);
    Color = clWindow;
}

void TMemo::DumpProps(TDumpProps& props) const {
    TWinControl::DumpProps(props);
    if (ReadOnly) props.emplace_back("readonly", "");
    props.emplace_back("lines", Q(Lines.Text()));
}

TRichEdit::TRichEdit(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 185, 89);
    Color = clWindow;
}

// Each line keeps the SelAttributes in force when it was added.
void TRichEdit::AddLine(const String& text) { lines_.push_back(Line_{text, SelAttributes}); }

bool TRichEdit::LoadFromFile(const String& path) {
    std::ifstream in(plat::ToUtf8(path), std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    // Old lines are cleared only once the file has opened. They are split by TStringList's rules,
    // and each gets DefAttributes.
    lines_.clear();
    TStringList l;
    l.SetText(plat::ToUtf16(ss.str()));
    for (const auto& s : l.Lines()) lines_.push_back(Line_{s, DefAttributes});
    return true;
}

String TRichEdit::AllText() const {
    String out;
    for (const auto& l : lines_) out += l.text + u"\r\n";
    return out;
}

void TRichEdit::DumpProps(TDumpProps& props) const {
    TWinControl::DumpProps(props);
    for (size_t i = 0; i < lines_.size(); ++i)
        props.emplace_back("line" + std::to_string(i), ColorText(lines_[i].attrs.Color) + ":" + Q(lines_[i].text));
}

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 150, 17); }

void TProgressBar::SetMin(int v) {
    min_ = v;
    // For example, min 0, max 100 and position 50 followed by SetMin(120) give max 120 and
    // position 120.
    if (max_ < min_) max_ = min_;
    position_ = std::clamp(position_, min_, max_);
}

void TProgressBar::SetMax(int v) {
    max_ = v;
    if (min_ > max_) min_ = max_;
    position_ = std::clamp(position_, min_, max_);
}

void TProgressBar::SetPosition(int v) { position_ = std::clamp(v, min_, max_); }

void TProgressBar::DumpProps(TDumpProps& props) const {
    TWinControl::DumpProps(props);
    // Shows position over max; min is not shown.
    props.emplace_back("position", std::to_string(position_) + "/" + std::to_string(max_));
}

// ---- draw grid -----------------------------------------------------------------

TDrawGrid::TDrawGrid(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 320, 120);
    SetColCount(5);
}

// New columns get DefaultColWidth, and existing widths are kept. A negative count gives no
// columns.
void TDrawGrid::SetColCount(int n) { colWidths_.resize(size_t(std::max(n, 0)), DefaultColWidth); }

void TDrawGrid::DumpProps(TDumpProps& props) const {
    TWinControl::DumpProps(props);
    std::string widths;
    for (int w : colWidths_) widths += (widths.empty() ? "" : ",") + std::to_string(w);
    props.emplace_back("colWidths", widths);
}

// ---- page control -------------------------------------------------------------

int TPageControl::PageCount() const {
    int n = 0;
    // Pages are the TTabSheet children in control order; other children are not counted.
    for (int i = 0; i < ControlCount(); ++i)
        if (dynamic_cast<TTabSheet*>(Controls(i))) ++n;
    return n;
}

TTabSheet* TPageControl::Pages(int i) const {
    for (int k = 0; k < ControlCount(); ++k)
        if (auto* t = dynamic_cast<TTabSheet*>(Controls(k)))
            if (i-- == 0) return t;
    return nullptr;
}

void TPageControl::SetActivePage(TTabSheet* page) {
    if (page == active_) return;
    active_ = page;
    // Only the chosen page stays visible; null, or a page that is not among the pages, hides them
    // all.
    for (int k = 0; k < PageCount(); ++k) Pages(k)->SetVisible(Pages(k) == page);
    if (OnChange) OnChange(this);
}

int TPageControl::ActivePageIndex() const {
    for (int k = 0; k < PageCount(); ++k)
        if (Pages(k) == active_) return k;
    return -1;
}

void TPageControl::DumpProps(TDumpProps& props) const {
    TWinControl::DumpProps(props);
    props.emplace_back("activepage", std::to_string(ActivePageIndex()));
}

int TTabSheet::PageIndex() const {
    TPageControl* pc = PageControl();
    if (!pc) return -1;
    for (int k = 0; k < pc->PageCount(); ++k)
        if (pc->Pages(k) == this) return k;
    return -1;
}

void TTabSheet::DumpProps(TDumpProps& props) const {
    TWinControl::DumpProps(props);
    if (!TabVisible) props.emplace_back("tabhidden", "");
}

// ---- menus ------------------------------------------------------------------

TMenuItem::~TMenuItem() {
    // Leaves the parent's list and orphans the sub-items without deleting them.
    if (parent_) {
        auto& v = parent_->items_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    for (TMenuItem* i : items_) i->parent_ = nullptr;
}

void TMenuItem::Add(TMenuItem* item) {
    items_.push_back(item);
    item->parent_ = this;
}

std::string TMenuItem::Dump(int indent) const {
    std::string out;
    for (TMenuItem* i : items_) {
        // Lists the sub-items, not this item itself, so the root gets no line. Each item is
        // followed by its own sub-items one level deeper.
        out += std::string(size_t(indent) * 2, ' ') + "TMenuItem " + (i->Name().empty() ? "-" : plat::ToUtf8(i->Name())) +
               " caption=" + Q(i->Caption) + (i->Checked ? " checked" : "") + (i->Enabled ? "" : " disabled") +
               (i->Visible ? "" : " hidden") + "\n";
        out += i->Dump(indent + 1);
    }
    return out;
}

TMenu::TMenu(TComponent* owner) : TComponent(owner), root_(new TMenuItem(this)) {}

TMenuItem* TMenu::FindItem(const String& name) const {
    // A depth-first search in order; the first exact name match wins.
    std::function<TMenuItem*(TMenuItem*)> walk = [&](TMenuItem* m) -> TMenuItem* {
        for (int i = 0; i < m->Count(); ++i) {
            if (m->Items(i)->Name() == name) return m->Items(i);
            if (TMenuItem* f = walk(m->Items(i))) return f;
        }
        return nullptr;
    };
    return walk(root_);
}

void TPopupMenu::Popup(int x, int y) {
    // OnPopup runs first, so handlers can enable or hide items before the scripted choice is
    // checked. Each popup takes at most one choice for this menu's name.
    if (OnPopup) OnPopup(this);
    std::string name = plat::ToUtf8(Name());
    ui::Record().popups.push_back(name + " at " + std::to_string(x) + "," + std::to_string(y));
    if (auto choice = ui::User().TakePopupChoice(name)) {
        TMenuItem* item = FindItem(plat::ToUtf16(*choice));
        if (!item) throw ui::EScriptFailure("popup menu '" + name + "' has no item '" + *choice + "'");
        if (!item->Enabled || !item->Visible)
            throw ui::EScriptFailure("popup menu item '" + *choice + "' of '" + name + "' is disabled or hidden");
        item->Click();
    }
}

// ---- timer ------------------------------------------------------------------

TTimer::~TTimer() { ui::Clock().Unregister(this); }

void TTimer::SetEnabled(bool v) {
    enabled_ = v;
    Rearm();
}

void TTimer::SetInterval(int ms) {
    interval_ = ms;
    Rearm();
}

void TTimer::Rearm() {
    // Any set of Enabled or Interval restarts the due time from now, even with the same value.
    // When disabled or with an interval of zero or less, the timer is unregistered and dueAt_ is
    // set to -1.
    if (enabled_ && interval_ > 0) {
        dueAt_ = ui::Clock().Now() + interval_;
        ui::Clock().Register(this);
    } else {
        dueAt_ = -1;
        ui::Clock().Unregister(this);
    }
}

void TTimer::Fire() {
    // The next due time is set before the handler runs, so a handler that calls Rearm through the
    // setters has the final say.
    dueAt_ = ui::Clock().Now() + interval_;
    if (OnTimer) OnTimer(this);
}

}  // namespace vcl
