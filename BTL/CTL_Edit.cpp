/*
 * Implements TCTL_Edit, a masked edit that hands its events to two helpers. CEditExtension picks a
 * process-wide validator for the value type on every key, change and exit. It also draws
 * attributed text while the field is unfocused and turns dropped files into text. AControlButtons
 * keeps one button per visible bit and places them in index order to the right of the control. It
 * mirrors the control's visibility, enablement and tab order, and routes button clicks to
 * handlers.
 */
#include "CTL_Edit.h"

#include "BTL_DrawText.h"
#include "BTL_TextValidator.h"
#include "UTL_STR_UtilitiesW.h"
#include "vcl/sysutils.h"

namespace BTL {

namespace {

struct ButtonKind {
    const char16_t* caption;
    const char16_t* glyph;
};
// Indexed by button number, which UpdateButtons stores in Tag and Dispatch reads back as an
// EControlButton, so the entries follow that enumeration's order.
const ButtonKind kButtonKinds[kControlButtonCount] = {
    {u"...", u""},         {u"", u"CB_CLEAR"},   {u"", u"CB_OPEN"},    {u"", u"CB_CALCULATE"},
    {u"", u"CB_OPTIONS"},  {u"", u"CB_CHECK"},   {u"", u"CB_REFRESH"},
};

// The validators shared by every edit control of the process.
struct SharedValidators {
    CNumberTextValidator integer{0, 0};
    // The ranges given here are replaced before every use, as ChooseValidator sets minimum,
    // maximum and required on each number validator it picks.
    CNumberTextValidator boolean{0, 1};
    CFloatTextValidator floating;
    CCurrencyTextValidator currency;
    CTimeTextValidator time;
    CDateTextValidator date;
};
SharedValidators& Validators() {
    // Built on first use and kept for the process; every control gets the same objects, so each
    // event reloads its own settings into them.
    static SharedValidators validators;
    return validators;
}

// A name as the comma text of a string list writes it: quoted (inner
// quotes doubled) when it holds a blank, a control character, a comma or a
// quote.
std::u16string QuotedWhenNeeded(const std::u16string& s, bool always) {
    // An empty name is always quoted so it stays an item. Example: a"b c becomes "a""b c".
    bool need = always || s.empty();
    for (char16_t c : s)
        if (c <= u' ' || c == u',' || c == u'"') need = true;
    if (!need) return s;
    std::u16string q = u"\"";
    for (char16_t c : s) {
        if (c == u'"') q += u'"';
        q += c;
    }
    return q + u"\"";
}

// The shell's quoting of one name: in double quotes, inner ones doubled.
std::u16string Quoted(const std::u16string& s) { return QuotedWhenNeeded(s, true); }

// Example: the names a and b c give a,"b c".
std::u16string CommaText(const vcl::TStringList& list) {
    std::u16string text;
    for (int i = 0; i < list.Count(); ++i) {
        if (i) text += u',';
        text += QuotedWhenNeeded(list[i], false);
    }
    return text;
}

}  // namespace

// ---- extension ----------------------------------------------------------

void CEditExtension::SetText(const std::u16string& text) { control_->SetText(text); }

ATextValidator* CEditExtension::ChooseValidator() {
    // Cleared first, so a value type without a validator leaves none behind from an earlier
    // choice.
    validator = nullptr;
    if (!control_) return nullptr;
    SharedValidators& v = Validators();
    CNumberTextValidator* number = nullptr;
    switch (valueType) {
    case kEVT_Bool: validator = number = &v.boolean; break;
    case kEVT_Int: validator = number = &v.integer; break;
    // The float validator derives from the number validator, so it takes the range and required
    // flag as well; currency, time and date take neither.
    case kEVT_Float: validator = number = &v.floating; break;
    case kEVT_Currency: validator = &v.currency; break;
    case kEVT_Time: validator = &v.time; break;
    case kEVT_Date:
    case kEVT_DateTime: validator = &v.date; break;
    default: break;
    }
    if (number) {
        number->SetMinimum(minimum);
        number->SetMaximum(maximum);
        number->SetRequired(required);
    }
    return validator;
}

void CEditExtension::KeyDown() {
    if (ATextValidator* v = ChooseValidator()) v->KeyDown(control_);
}

void CEditExtension::Change() {
    if (ATextValidator* v = ChooseValidator()) v->Change(control_);
}

void CEditExtension::Exit() {
    if (ATextValidator* v = ChooseValidator()) {
        v->Finish(control_);
        // Invalidated after Finish so the control is redrawn with the final text, drawn with
        // attributes once it is unfocused.
        control_->Invalidate();
    }
}

bool CEditExtension::Paint() {
    // Returning false leaves painting to the control; attributes are drawn only while the field
    // does not have the focus.
    if (!textHasAttributes || control_->Focused()) return false;
    vcl::TCanvas& canvas = control_->Canvas();
    canvas.Brush.Color = control_->Color;
    canvas.Font = control_->Font;
    // Attributed text is always drawn from the left.
    DrawAttributedEditText(canvas, control_->ClientRect(), control_->Text(), false,
                           vcl::TAlignment::taLeftJustify);
    return true;
}

void CEditExtension::DropFiles(const std::vector<std::u16string>& names) {
    vcl::TStringList files;
    for (const auto& n : names) files.Add(n);
    // The before-handler may change the list; what it leaves decides the text, and the
    // after-handler sees that same list.
    if (beforeDropFiles) beforeDropFiles(control_, files);
    // One file gives its name, quoted only when several files are allowed and it holds a blank.
    // More than one file gives comma text, but only when several are allowed. No file, or several
    // when only one is allowed, leaves the text as it was.
    if (files.Count() == 1) {
        std::u16string name = files[0];
        if (acceptMultiFiles && name.find(u' ') != std::u16string::npos) name = Quoted(name);
        SetText(name);
    } else if (acceptMultiFiles) {
        SetText(CommaText(files));
    }
    if (afterDropFiles) afterDropFiles(control_, files);
}

// ---- buttons ------------------------------------------------------------

AControlButtons::~AControlButtons() { buttons_.fill(nullptr); }

void AControlButtons::SetVisible(TControlButtons set) {
    visible_ = set;
    UpdateButtons();
    Arrange(control_->Left(), control_->Top(), control_->Width(), control_->Height());
}

void AControlButtons::Update() {
    UpdateButtons();
    Arrange(control_->Left(), control_->Top(), control_->Width(), control_->Height());
    AssignTabOrders();
    FollowControl();
}

void AControlButtons::DoClear() {
    if (auto* edit = dynamic_cast<vcl::TEdit*>(control_)) edit->Clear();
}

vcl::TBitBtn* AControlButtons::CreateButton(int, const std::u16string& caption, const std::u16string& glyphName) {
    auto* button = new vcl::TBitBtn(control_);
    button->SetCaption(caption);
    // No bitmap resources are linked into the library: a button that needs
    // a glyph shows "?" instead.
    if (!glyphName.empty()) button->SetCaption(u"?");
    return button;
}

void AControlButtons::GetMetrics(TButtonMetrics& metrics) { metrics = TButtonMetrics{}; }

bool AControlButtons::IsReadOnly() {
    auto* edit = dynamic_cast<vcl::TEdit*>(control_);
    return edit && edit->ReadOnly;
}

bool AControlButtons::IsEnabled() { return control_->Enabled(); }

void AControlButtons::UpdateButtons() {
    for (int i = 0; i < kControlButtonCount; ++i) {
        // A hidden button is deleted and its slot emptied; a visible one already made is kept, so
        // repeated calls create each button only once.
        if (!(visible_ & ButtonBit(EControlButton(i)))) {
            delete buttons_[i];
            buttons_[i] = nullptr;
            continue;
        }
        if (buttons_[i]) continue;
        vcl::TBitBtn* b = CreateButton(i, kButtonKinds[i].caption, kButtonKinds[i].glyph);
        buttons_[i] = b;
        // The index stored in Tag is what Dispatch uses to tell the buttons apart.
        b->Tag = i;
        b->SetVisible(control_->Visible());
        b->SetEnabled(IsEnabled());
        b->SetParent(control_->Parent());
        // The ellipsis button's caption is its face; the others keep what
        // CreateButton gave them.
        if (*kButtonKinds[i].caption) b->SetCaption(kButtonKinds[i].caption);
        b->OnClick = [this](vcl::TObject* sender) { Dispatch(sender); };
        b->TabStop = control_->TabStop;
        b->SetName(control_->Name() + u"_B" + vcl::FloatToStr(i));
        b->Hint = hints[i];
        b->ShowHint = !hints[i].empty();
    }
}

void AControlButtons::Arrange(int left, int top, int width, int height) {
    // Nothing is placed while loading; Loaded calls Update, which arranges the buttons once
    // loading is over.
    if (control_->Loading()) return;
    TButtonMetrics m;
    GetMetrics(m);
    // Example: left 10, width 100, gap 2, button width 20 and spacing 1 put the first button at x
    // 112 and the next at 133.
    int x = left + width + m.gap;
    int y = top + m.offset;
    for (vcl::TBitBtn* b : buttons_) {
        if (!b) continue;
        b->SetParent(control_->Parent());
        b->SetBounds(x, y, m.width, m.height);
        x += m.width + m.spacing;
    }
    (void)height;
}

void AControlButtons::AssignTabOrders() {
    if (control_->Loading() || control_->Destroying() || !control_->TabStop) return;
    // Buttons follow the control in tab order: a control at order 4 gives them 5, 6 and so on, in
    // index order.
    int order = control_->TabOrder;
    for (vcl::TBitBtn* b : buttons_)
        if (b) b->TabOrder = ++order;
}

void AControlButtons::FollowControl() {
    for (vcl::TBitBtn* b : buttons_) {
        if (!b) continue;
        b->SetVisible(control_->Visible());
        b->SetEnabled(control_->Enabled());
    }
}

void AControlButtons::Dispatch(vcl::TObject* sender) {
    if (!IsEnabled()) return;
    auto* button = dynamic_cast<vcl::TComponent*>(sender);
    if (!button) return;
    auto index = EControlButton(button->Tag);
    bool doDefault = true;
    // onButton can stop the default action by setting doDefault to false; the handler for the
    // button's index is then not called.
    if (onButton) onButton(control_, index, doDefault);
    if (!doDefault) return;
    auto call = [&](const vcl::TNotifyEvent& handler) {
        if (handler) handler(sender);
        return bool(handler);
    };
    switch (index) {
    case kCB_Ellipsis: call(onEllipsis); break;
    case kCB_Open: call(onOpen); break;
    case kCB_Calculate: call(onCalculate); break;
    case kCB_Options: call(onOptions); break;
    case kCB_Clear:
        // Clear and Refresh fall back to the built-in action only when no handler is assigned; the
        // check button does nothing by default.
        if (!call(onClear)) DoClear();
        break;
    case kCB_Refresh:
        if (!call(onRefresh)) DoRefresh();
        break;
    case kCB_Check: break;
    }
}

}  // namespace BTL

// ---- the control --------------------------------------------------------

bool TCTL_Edit::CButtons::IsReadOnly() { return edit_->ReadOnly; }
bool TCTL_Edit::CButtons::IsEnabled() { return edit_->Enabled(); }

void TCTL_Edit::CButtons::GetMetrics(BTL::TButtonMetrics& metrics) {
    metrics = BTL::TButtonMetrics{};
    if (edit_->BorderStyle == vcl::TBorderStyle::bsNone) {
        metrics.gap = 2;
        // Borderless fields of height 21 or less lift the buttons by half the shortfall: height 17
        // gives offset -2.
        if (edit_->Height() <= 21) metrics.offset = (edit_->Height() - 21) / 2;
    }
}

TCTL_Edit::TCTL_Edit(vcl::TComponent* owner)
    : vcl::TMaskEdit(owner),
      extension_(std::make_unique<BTL::CEditExtension>(this)),
      buttons_(std::make_unique<CButtons>(this)) {}

TCTL_Edit::~TCTL_Edit() {
    buttons_.reset();
    extension_.reset();
}

void TCTL_Edit::SetAlignment(vcl::TAlignment a) {
    if (a == extension_->alignment) return;
    extension_->alignment = a;
    Invalidate();
}

void TCTL_Edit::SetTextHasAttributes(bool v) {
    if (v == extension_->textHasAttributes) return;
    extension_->textHasAttributes = v;
    Invalidate();
}

// ChooseValidator pushes the new setting into the shared validator at once; each later event
// chooses again.
void TCTL_Edit::SetValueType(EEditValueType v) {
    extension_->valueType = v;
    extension_->ChooseValidator();
}

void TCTL_Edit::SetRequired(bool v) {
    extension_->required = v;
    extension_->ChooseValidator();
}

void TCTL_Edit::SetMinValue(double v) {
    extension_->minimum = v;
    extension_->ChooseValidator();
}

void TCTL_Edit::SetMaxValue(double v) {
    extension_->maximum = v;
    extension_->ChooseValidator();
}

void TCTL_Edit::SetDragAcceptFiles(bool v) {
    if (v == extension_->acceptFiles) return;
    extension_->acceptFiles = v;
    RegisterDropTarget(v);
}

void TCTL_Edit::SetDragAcceptMultiFiles(bool v) {
    // Allowing several files also turns on accepting files at all, and turning it off turns both
    // off.
    SetDragAcceptFiles(v);
    extension_->acceptMultiFiles = v;
}

void TCTL_Edit::SetVisibleButtons(TControlButtons set) { buttons_->SetVisible(set); }

int TCTL_Edit::IntValue() const { return vcl::StrToIntDef(Text(), 0); }
void TCTL_Edit::SetIntValue(int v) { SetText(vcl::FloatToStr(v)); }
double TCTL_Edit::FloatValue() const { return UTL::StrToFloatDef(Text(), 0); }
void TCTL_Edit::SetFloatValue(double v) { SetText(vcl::FloatToStr(v)); }

unsigned TCTL_Edit::Style() const {
    switch (extension_->alignment) {
    case vcl::TAlignment::taRightJustify: return ES_RIGHT | ES_MULTILINE;
    case vcl::TAlignment::taCenter: return ES_CENTER | ES_MULTILINE;
    default: return 0;
    }
}

void TCTL_Edit::DropFiles(const std::vector<std::u16string>& names) {
    if (dropTarget_) extension_->DropFiles(names);
}

void TCTL_Edit::Loaded() {
    vcl::TMaskEdit::Loaded();
    // The buttons are built and placed only after loading, since Arrange and AssignTabOrders do
    // nothing while the control is loading.
    buttons_->Update();
}

void TCTL_Edit::SetBounds(int left, int top, int width, int height) {
    vcl::TMaskEdit::SetBounds(left, top, width, height);
    if (buttons_) buttons_->Arrange(left, top, width, height);
}

void TCTL_Edit::SetVisible(bool v) {
    vcl::TMaskEdit::SetVisible(v);
    if (buttons_) buttons_->FollowControl();
}

void TCTL_Edit::SetEnabled(bool v) {
    vcl::TMaskEdit::SetEnabled(v);
    if (buttons_) buttons_->FollowControl();
}

void TCTL_Edit::KeyDown(uint16_t& key, vcl::TShift shift) {
    // The validator snapshots text and selection before the base class handles the key, so the
    // snapshot holds the text from before the stroke.
    extension_->KeyDown();
    vcl::TMaskEdit::KeyDown(key, shift);
}

void TCTL_Edit::Change() {
    // The validator corrects the text before the base change handling runs, so that handling sees
    // the corrected text.
    extension_->Change();
    vcl::TMaskEdit::Change();
}

void TCTL_Edit::DoExit() {
    extension_->Exit();
    vcl::TMaskEdit::DoExit();
}

void TCTL_Edit::Paint() {
    vcl::TCanvas& canvas = Canvas();
    canvas.ClearOps();
    // When the extension draws attributed text itself, the default painting is skipped.
    if (extension_ && extension_->Paint()) return;
    // The window's own painting: plain text placed by the alignment.
    canvas.Brush.Color = Color;
    canvas.Font = Font;
    vcl::TRect r = ClientRect();
    canvas.FillRect(r);
    int w = canvas.TextWidth(Text());
    int x = 1;
    // Example: with r.Right 100 and a text 40 wide, right alignment starts at 57 and centering at
    // 30.
    if (Alignment() == vcl::TAlignment::taRightJustify) x = r.Right - 3 - w;
    else if (Alignment() == vcl::TAlignment::taCenter) x = (r.Right - w) / 2;
    canvas.TextRect(r, x, 1, Text());
}

void TCTL_Edit::DumpProps(vcl::TDumpProps& props) const {
    vcl::TMaskEdit::DumpProps(props);
    props.emplace_back("valuetype", std::to_string(int(extension_->valueType)));
    // A range is listed only when the bounds differ, the same rule by which the verifiers leave
    // equal bounds unclamped.
    if (extension_->minimum != extension_->maximum)
        props.emplace_back("range", std::to_string(extension_->minimum) + ".." + std::to_string(extension_->maximum));
    if (extension_->required) props.emplace_back("required", "");
    if (dropTarget_) props.emplace_back("dropfiles", extension_->acceptMultiFiles ? "multi" : "one");
}
