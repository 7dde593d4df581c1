// Displays: sinks for the progress of a timed measurement. A caller
// announces the measurement, starts a waiting or measuring period of a given
// length (milliseconds), reports the elapsed time, and hides the display; it
// can ask whether the user cancelled.
//
// ADisplay does nothing; CDisplay shows the period on the measure dialog,
// CAddInDisplay on the library's progress dialog (short periods of 2 s or
// less never appear there).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "BTL_ComponentList.h"
#include "CTL_Label.h"
#include "ui/forms.h"

class TProgressDLG;

namespace AWU {

// What a display reads of a measurement: text 0 (its name), text 1 (its
// name in the current language) and text 15 (the unit of its value).
class AMeasureDescription {
public:
    virtual ~AMeasureDescription() = default;
    virtual std::u16string Text(int index) const = 0;
};

// Whole seconds left of a period of `length` ms after `elapsed` ms: 0 when
// over, 1 within the last second, else the started seconds left.
int RemainingSeconds(int64_t length, int64_t elapsed);

class ADisplay {
public:
    virtual ~ADisplay() = default;
    virtual void Show() {}
    virtual void Hide() {}
    virtual bool IsCancelled() { return false; }
    virtual void SetMeasurement(const AMeasureDescription*) {}
    virtual void StartWait(int32_t) {}
    virtual void StartMeasure(int32_t) {}
    virtual void ShowWait(int32_t) {}
    virtual void ShowMeasure(int32_t) {}
    virtual void ShowMeasureValue(const std::u16string&, int32_t) {}
};

}  // namespace AWU

class TAWU_DLG_Measure : public vcl::TForm {
    VCL_CLASS(TAWU_DLG_Measure, vcl::TForm, "TAWU_DLG_Measure")
public:
    explicit TAWU_DLG_Measure(vcl::TComponent* owner);
    ~TAWU_DLG_Measure() override;

    void SetMeasurement(const AWU::AMeasureDescription* description);
    // Bar maximum = length, position 0, line format = the text of the id.
    void Start(int32_t length, int32_t formatId);
    // Bar at the elapsed time, the remaining seconds in the line, messages run.
    void ShowElapsed(int32_t elapsed);
    void ShowValue(const std::u16string& value, int32_t elapsed);
    void fBtn_CancelClick(vcl::TObject* sender);

    vcl::TPanel* fP_ProgressBar;
    vcl::TProgressBar* fProgressBar;
    vcl::TLabel* fL_ProgressBar;
    vcl::TPanel* fP_Result;
    TCTL_Label* fL_Result;
    vcl::TPanel* fP_1;
    vcl::TButton* fBtn_Cancel;

    std::unique_ptr<BTL::CFormExtension> fFormExtension;
    const AWU::AMeasureDescription* fMeasurement = nullptr;
    bool fCancelled = false;
    std::u16string fLineFormat;
};

namespace AWU {

class CDisplay : public ADisplay {
public:
    ~CDisplay() override;
    void Show() override;
    void Hide() override;
    bool IsCancelled() override;
    void SetMeasurement(const AMeasureDescription* description) override;
    void StartWait(int32_t length) override;
    void StartMeasure(int32_t length) override;
    void ShowWait(int32_t elapsed) override;
    void ShowMeasure(int32_t elapsed) override;
    void ShowMeasureValue(const std::u16string& value, int32_t elapsed) override;
    TAWU_DLG_Measure* Dialog() const { return dialog_; }

private:
    TAWU_DLG_Measure* dialog_ = nullptr;
};

class CAddInDisplay : public ADisplay {
public:
    ~CAddInDisplay() override;
    void Show() override;
    void Hide() override;
    bool IsCancelled() override;
    void SetMeasurement(const AMeasureDescription* description) override;
    void StartWait(int32_t length) override;
    void StartMeasure(int32_t length) override;
    void ShowWait(int32_t elapsed) override;
    void ShowMeasure(int32_t elapsed) override;
    void ShowMeasureValue(const std::u16string& value, int32_t elapsed) override;
    TProgressDLG* Dialog() const { return dialog_; }

private:
    void Setup(int32_t length, int32_t formatId, const std::u16string& line2);
    // Updates show nothing for short periods and in the first 400 ms.
    bool TooEarly(int32_t elapsed) const;
    void MeasureUpdate(int32_t elapsed);
    const AMeasureDescription* measurement_ = nullptr;
    TProgressDLG* dialog_ = nullptr;
};

// The library's static displays: the do-nothing one, and one of each kind,
// built on first use and released at unload.
ADisplay& NullDisplay();
CDisplay& StaticDisplay();
CAddInDisplay& StaticAddInDisplay();

}  // namespace AWU
