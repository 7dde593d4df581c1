/*
 * Paints a label's caption with the BTL_DrawText attribute mark-up when TextHasAttributes is on,
 * and otherwise leaves painting to the plain label. TCTL_Label owns the extension, sends Paint to
 * it first, and falls back to the base painting when the extension returns false.
 */
#include "CTL_Label.h"

#include "BTL_DrawText.h"

namespace BTL {

bool CLabelExtension::Paint() {
    if (!textHasAttributes_) return false;
    vcl::TCanvas& canvas = label_.Canvas();
    // An opaque label fills with its own colour. A transparent label takes its parent's colour
    // with a clear brush, so the background shows through. A transparent label without a parent
    // keeps the canvas brush as it is.
    if (!label_.Transparent) {
        canvas.Brush.Color = label_.Color;
        canvas.Brush.Style = vcl::TBrushStyle::bsSolid;
    } else if (label_.Parent()) {
        canvas.Brush.Color = label_.Parent()->Color;
        canvas.Brush.Style = vcl::TBrushStyle::bsClear;
    }
    canvas.Font = label_.Font;
    DrawAttributedText(canvas, label_.ClientRect(), label_.Caption(), label_.Transparent, label_.Alignment);
    return true;
}

// Only an actual change repaints, so setting the current value again costs nothing.
void CLabelExtension::SetTextHasAttributes(bool value) {
    if (value == textHasAttributes_) return;
    textHasAttributes_ = value;
    label_.Repaint();
}

}  // namespace BTL

TCTL_Label::TCTL_Label(vcl::TComponent* owner)
    : vcl::TLabel(owner), extension_(std::make_unique<BTL::CLabelExtension>(*this)) {}

TCTL_Label::~TCTL_Label() = default;

void TCTL_Label::Paint() {
    // Both a missing extension and attributes being off fall back to the label's own painting.
    if (!extension_ || !extension_->Paint()) vcl::TLabel::Paint();
}

void TCTL_Label::DumpProps(vcl::TDumpProps& props) const {
    vcl::TLabel::DumpProps(props);
    if (TextHasAttributes()) props.emplace_back("attributes", "");
}
