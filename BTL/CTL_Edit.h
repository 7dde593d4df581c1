// The library's single-line edit control: a mask edit with a typed value.
// The value type picks a shared text validator that keeps the text
// acceptable while the user types and puts it into its final form when the
// control loses the focus. The control can paint its text with attributes
// (the mark-up of BTL_DrawText) while it has no focus, accept files dropped
// on it, and carry up to seven small buttons in a row to its right.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls.h"

class TCTL_Edit;

namespace BTL {
class ATextValidator;
}

enum EEditValueType : int32_t {
    kEVT_None,
    kEVT_String,
    kEVT_Bool,
    kEVT_Int,
    kEVT_Float,
    kEVT_Currency,
    kEVT_Time,
    kEVT_Date,
    kEVT_DateTime,
};

enum EControlButton : uint8_t {
    kCB_Ellipsis,
    kCB_Clear,
    kCB_Open,
    kCB_Calculate,
    kCB_Options,
    kCB_Check,
    kCB_Refresh,
};
inline constexpr int kControlButtonCount = 7;

// A set of buttons, one bit per EControlButton.
using TControlButtons = uint8_t;
constexpr TControlButtons ButtonBit(EControlButton b) { return TControlButtons(1u << b); }

// Window styles of the edit window (the Windows values).
inline constexpr unsigned ES_CENTER = 0x0001;
inline constexpr unsigned ES_RIGHT = 0x0002;
inline constexpr unsigned ES_MULTILINE = 0x0004;

using TDropFilesEvent = std::function<void(vcl::TObject* iSender, vcl::TStringList& iFiles)>;
using TControlButtonEvent =
    std::function<void(vcl::TObject* iSender, EControlButton iButton, bool& oDoDefaultClickAction)>;

namespace BTL {

// The edit control's own state: value type, limits, validator, dropping.
class CEditExtension {
public:
    explicit CEditExtension(TCTL_Edit* control) : control_(control) {}
    virtual ~CEditExtension() = default;
    virtual void SetText(const std::u16string& text);

    // Picks the shared validator of the value type and gives it the
    // control's limits; null for the text types.
    ATextValidator* ChooseValidator();
    void KeyDown();
    void Change();
    void Exit();
    // Attributed painting while the control has no focus; false when the
    // control paints itself.
    bool Paint();
    void DropFiles(const std::vector<std::u16string>& names);

    vcl::TAlignment alignment = vcl::TAlignment::taLeftJustify;
    bool textHasAttributes = false;
    ATextValidator* validator = nullptr;
    EEditValueType valueType = kEVT_String;
    bool required = false;
    std::u16string requiredText;
    int32_t reserved = 0;
    double minimum = 0;
    double maximum = 0;
    bool acceptFiles = false;
    bool acceptMultiFiles = false;
    TDropFilesEvent beforeDropFiles;
    TDropFilesEvent afterDropFiles;

private:
    TCTL_Edit* control_;
};

struct TButtonMetrics {
    int gap = 1;
    int offset = 0;
    int spacing = 0;
    int width = 21;
    int height = 21;
};

// The row of buttons beside an edit control.
class AControlButtons {
public:
    explicit AControlButtons(vcl::TWinControl* control) : control_(control) {}
    virtual ~AControlButtons();
    virtual void Update();
    virtual void DoClear();
    virtual void DoRefresh() {}
    virtual vcl::TBitBtn* CreateButton(int index, const std::u16string& caption, const std::u16string& glyphName);
    virtual void GetMetrics(TButtonMetrics& metrics);
    virtual bool IsReadOnly();
    virtual bool IsEnabled();

    TControlButtons Visible() const { return visible_; }
    void SetVisible(TControlButtons set);
    vcl::TBitBtn* Button(EControlButton b) const { return buttons_[b]; }
    // Creates and destroys buttons to match the visible set.
    void UpdateButtons();
    // Places the buttons in a row right of the bounds given.
    void Arrange(int left, int top, int width, int height);
    void AssignTabOrders();
    // Every button takes the control's visibility and enabled state.
    void FollowControl();
    // What a click on a button does.
    void Dispatch(vcl::TObject* sender);

    vcl::TNotifyEvent onEllipsis, onOpen, onCalculate, onOptions, onClear, onRefresh;
    TControlButtonEvent onButton;
    std::array<std::u16string, kControlButtonCount> hints;

protected:
    vcl::TWinControl* control_;

private:
    std::array<vcl::TBitBtn*, kControlButtonCount> buttons_{};
    TControlButtons visible_ = 0;
};

}  // namespace BTL

class TCTL_Edit : public vcl::TMaskEdit {
    VCL_CLASS(TCTL_Edit, vcl::TMaskEdit, "TCTL_Edit")
public:
    class CButtons : public BTL::AControlButtons {
    public:
        explicit CButtons(TCTL_Edit* edit) : AControlButtons(edit), edit_(edit) {}
        bool IsReadOnly() override;
        bool IsEnabled() override;
        void GetMetrics(BTL::TButtonMetrics& metrics) override;

    private:
        TCTL_Edit* edit_;
    };

    explicit TCTL_Edit(vcl::TComponent* owner);
    ~TCTL_Edit() override;

    vcl::TAlignment Alignment() const { return extension_->alignment; }
    void SetAlignment(vcl::TAlignment a);
    bool TextHasAttributes() const { return extension_->textHasAttributes; }
    void SetTextHasAttributes(bool v);
    EEditValueType ValueType() const { return extension_->valueType; }
    void SetValueType(EEditValueType v);
    bool Required() const { return extension_->required; }
    void SetRequired(bool v);
    const std::u16string& RequiredText() const { return extension_->requiredText; }
    void SetRequiredText(const std::u16string& v) { extension_->requiredText = v; }
    double MinValue() const { return extension_->minimum; }
    void SetMinValue(double v);
    double MaxValue() const { return extension_->maximum; }
    void SetMaxValue(double v);
    bool DragAcceptFiles() const { return extension_->acceptFiles; }
    void SetDragAcceptFiles(bool v);
    bool DragAcceptMultiFiles() const { return extension_->acceptMultiFiles; }
    void SetDragAcceptMultiFiles(bool v);
    TDropFilesEvent& BeforeDropFiles() { return extension_->beforeDropFiles; }
    TDropFilesEvent& AfterDropFiles() { return extension_->afterDropFiles; }
    TControlButtons VisibleButtons() const { return buttons_->Visible(); }
    void SetVisibleButtons(TControlButtons set);
    vcl::TNotifyEvent& OnEllipsisButtonClick() { return buttons_->onEllipsis; }
    TControlButtonEvent& OnButtonClick() { return buttons_->onButton; }
    int IntValue() const;
    void SetIntValue(int v);
    double FloatValue() const;
    void SetFloatValue(double v);

    CButtons& Buttons() { return *buttons_; }
    BTL::CEditExtension& Extension() { return *extension_; }
    // The window style bits of the alignment.
    unsigned Style() const;
    // Whether the window is a drop target for files.
    bool DropTarget() const override { return dropTarget_; }
    // The shell drops files on the window (only on a drop target).
    void DropFiles(const std::vector<std::u16string>& names) override;

    void Loaded() override;
    void SetBounds(int left, int top, int width, int height) override;
    void SetVisible(bool v) override;
    void SetEnabled(bool v) override;
    void KeyDown(uint16_t& key, vcl::TShift shift) override;
    void Change() override;
    void DoExit() override;
    void Paint() override;
    void DumpProps(vcl::TDumpProps& props) const override;

private:
    friend class BTL::CEditExtension;
    void RegisterDropTarget(bool on) { dropTarget_ = on; }
    std::unique_ptr<BTL::CEditExtension> extension_;
    std::unique_ptr<CButtons> buttons_;
    bool dropTarget_ = false;
};
