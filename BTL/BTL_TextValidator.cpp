/*
 * Keeps a shared validator's edit control acceptable while typing. KeyDown snapshots the text and
 * selection. Change tests the new text with IsValid and, when it fails, tries Correct, then the
 * snapshot, then an empty text. Finish writes the final form when the field is left. The number,
 * float, currency, time and date validators build a verifier for each check and pass it the bounds
 * and required flag they hold.
 */
#include "BTL_TextValidator.h"

#include "BTL_TextVerifier.h"
#include "UTL_Toggle.h"
#include "ui/controls.h"

namespace BTL {

namespace {
vcl::TEdit* AsEdit(vcl::TControl* control) { return dynamic_cast<vcl::TEdit*>(control); }
}  // namespace

void ATextValidator::SetControl(vcl::TControl* control) {
    // Passing the same control again keeps the snapshot taken by KeyDown; Change relies on this,
    // as it calls here too.
    if (control == control_) return;
    control_ = control;
    stateSaved_ = false;
}

std::u16string ATextValidator::ControlText() const {
    vcl::TEdit* edit = AsEdit(control_);
    return edit ? edit->Text() : std::u16string();
}

void ATextValidator::SetControlText(const std::u16string& text) {
    if (vcl::TEdit* edit = AsEdit(control_)) edit->SetText(text);
}

void ATextValidator::KeyDown(vcl::TControl* control) {
    SetControl(control);
    vcl::TEdit* edit = AsEdit(control_);
    caretStart_ = edit ? edit->SelStart() : 0;
    caretLength_ = edit ? edit->SelLength() : 0;
    savedText_ = ControlText();
    // The snapshot counts only when it is valid itself, so Change never restores a text that
    // already failed; in an integer field holding "ab", an invalid edit empties it instead.
    stateSaved_ = IsValid(savedText_);
}

void ATextValidator::Change(vcl::TControl* control) {
    if (!active_) return;
    // The text changes made here must not run this step again.
    UTL::CToggle inactive(active_);
    SetControl(control);
    std::u16string text = ControlText();
    // Example: with "12" saved and valid, typing "x" gives "12x"; the base Correct fails, so "12"
    // and its caret come back.
    if (!IsValid(text)) {
        if (Correct(text)) {
            SetControlText(text);
        } else if (stateSaved_) {
            SetControlText(savedText_);
            if (vcl::TEdit* edit = AsEdit(control_)) {
                edit->SetSelStart(caretStart_);
                edit->SetSelLength(caretLength_);
            }
        } else {
            SetControlText(u"");
        }
    }
    // Cleared after every change, so a later change without a new KeyDown before it finds no
    // snapshot to restore.
    stateSaved_ = false;
}

void ATextValidator::Finish(vcl::TControl*) {}
bool ATextValidator::IsValid(const std::u16string&) { return true; }
bool ATextValidator::Correct(std::u16string&) { return false; }

// ---- numbers ------------------------------------------------------------

void CNumberTextValidator::Finish(vcl::TControl* control) {
    SetControl(control);
    std::u16string text = ControlText();
    // Integers too are clamped by the float rules: the bounds are doubles.
    if (CFloatTextVerifier(minimum_, maximum_).Normalize(text)) SetControlText(text);
}

bool CNumberTextValidator::IsValid(const std::u16string& text) {
    // An empty text passes only when the field is not required, and required_ starts true.
    return (text.empty() && !required_) || CNumberTextVerifier(minimum_, maximum_).IsValid(text);
}

bool CFloatTextValidator::IsValid(const std::u16string& text) {
    return (text.empty() && !Required()) || CFloatTextVerifier(Minimum(), Maximum()).IsValid(text);
}

bool CCurrencyTextValidator::IsValid(const std::u16string& text) { return CCurrencyTextVerifier().IsValid(text); }

bool CTimeTextValidator::IsValid(const std::u16string& text) { return CTimeTextVerifier().IsValid(text); }

void CDateTextValidator::Finish(vcl::TControl* control) {
    SetControl(control);
    std::u16string text = ControlText();
    if (CDateTextVerifier().Normalize(text)) SetControlText(text);
}

bool CDateTextValidator::IsValid(const std::u16string& text) { return CDateTextVerifier().IsValid(text); }

}  // namespace BTL
