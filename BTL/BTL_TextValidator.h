// Text validators: keep the text of a live edit control acceptable while the
// user types. Before each key stroke the validator saves the text and the
// caret; a change that makes the text unacceptable is undone to that state.
// When the control loses the focus, the text is put into its final form.
//
// Validators are shared by all edit controls of a value type; the control is
// handed in with each call, and handing in another control forgets the saved
// state. Only edit controls are read or written: any other control reads as
// an empty text and is never written.
#pragma once

#include <string>

namespace vcl {
class TControl;
}

namespace BTL {

class ATextValidator {
public:
    ATextValidator() = default;
    ATextValidator(const ATextValidator&) = delete;
    ATextValidator& operator=(const ATextValidator&) = delete;

    // Before the control handles a key: saves text and selection.
    void KeyDown(vcl::TControl* control);
    // After the control's text changed, before its own change event.
    void Change(vcl::TControl* control);
    // When the control loses the focus.
    virtual void Finish(vcl::TControl* control);
    virtual bool IsValid(const std::u16string& text);
    virtual bool Correct(std::u16string& text);

    vcl::TControl* Control() const { return control_; }
    bool StateSaved() const { return stateSaved_; }

protected:
    ~ATextValidator() = default;
    void SetControl(vcl::TControl* control);
    std::u16string ControlText() const;
    void SetControlText(const std::u16string& text);

private:
    vcl::TControl* control_ = nullptr;
    bool stateSaved_ = true;
    int caretStart_ = 0;
    int caretLength_ = 0;
    std::u16string savedText_;
    bool active_ = true;
};

// Whole numbers; the range applies when the field is left.
class CNumberTextValidator : public ATextValidator {
public:
    CNumberTextValidator(double minimum, double maximum) : minimum_(minimum), maximum_(maximum) {}
    ~CNumberTextValidator() = default;
    void Finish(vcl::TControl* control) override;
    bool IsValid(const std::u16string& text) override;

    bool Required() const { return required_; }
    void SetRequired(bool v) { required_ = v; }
    double Minimum() const { return minimum_; }
    double Maximum() const { return maximum_; }
    void SetMinimum(double v) { minimum_ = v; }
    void SetMaximum(double v) { maximum_ = v; }

private:
    bool required_ = true;
    double minimum_;
    double maximum_;
};

class CFloatTextValidator : public CNumberTextValidator {
public:
    CFloatTextValidator() : CNumberTextValidator(0, 0) {}
    bool IsValid(const std::u16string& text) override;
};

class CCurrencyTextValidator : public ATextValidator {
public:
    bool IsValid(const std::u16string& text) override;
};

class CTimeTextValidator : public ATextValidator {
public:
    bool IsValid(const std::u16string& text) override;
};

class CDateTextValidator : public ATextValidator {
public:
    void Finish(vcl::TControl* control) override;
    bool IsValid(const std::u16string& text) override;
};

}  // namespace BTL
