// The library's label: a label that, with TextHasAttributes on, draws its
// caption with the attribute mark-up of BTL_DrawText.
#pragma once

#include <memory>

#include "ui/controls.h"

class TCTL_Label;

namespace BTL {

class CLabelExtension {
public:
    explicit CLabelExtension(TCTL_Label& label) : label_(label) {}
    // Draws the caption with attributes; false when the label draws itself
    // as a plain label (attributes off).
    bool Paint();
    bool TextHasAttributes() const { return textHasAttributes_; }
    void SetTextHasAttributes(bool value);

private:
    TCTL_Label& label_;
    bool textHasAttributes_ = false;
};

}  // namespace BTL

class TCTL_Label : public vcl::TLabel {
    VCL_CLASS(TCTL_Label, vcl::TLabel, "TCTL_Label")
public:
    explicit TCTL_Label(vcl::TComponent* owner);
    ~TCTL_Label() override;
    bool TextHasAttributes() const { return extension_->TextHasAttributes(); }
    void SetTextHasAttributes(bool value) { extension_->SetTextHasAttributes(value); }
    void Paint() override;
    void DumpProps(vcl::TDumpProps& props) const override;

private:
    std::unique_ptr<BTL::CLabelExtension> extension_;
};
