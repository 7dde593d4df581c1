// The library's modeless progress window: a bar, two lines of attributed
// text, an optional memo and a Cancel button. Every move of the bar lets
// pending messages run, so Cancel is honoured while the caller works; with
// raise-on-cancel the next move after a cancel throws EProgressException 0.
#pragma once

#include <functional>

#include "BTL_ComponentList.h"
#include "CTL_Label.h"
#include "ui/forms.h"

// Thrown by value; 0 means that the user cancelled.
enum EProgressException : int { epeCancelled = 0 };

class TProgressDLG : public vcl::TForm {
    VCL_CLASS(TProgressDLG, vcl::TForm, "TProgressDLG")
public:
    explicit TProgressDLG(vcl::TComponent* owner);
    ~TProgressDLG() override;

    // Prepares the window; does not show it. A width of 0 keeps the width.
    void Setup(int maximum, bool raiseOnCancel, bool showCancel, const std::u16string& caption,
               const std::u16string& line1, const std::u16string& line2, const vcl::TStringList* memoLines,
               int width);
    // Clears a cancel, sets the position to 0 (and the maximum unless 0),
    // shows the window modeless and lets pending messages run.
    void StartProgress(int maximum);
    void SetPosition(int position);
    void StepBy(int amount);
    // Position at the maximum, pending messages, window hidden.
    void Finish();
    void SetLine1(const std::u16string& text);
    void SetLine2(const std::u16string& text);

    int GetMax();
    int GetPosition();
    void SetMax(int maximum);

    // Handlers bound to the form's events; a derived form may rebind them
    // and call these.
    virtual void FormShow(vcl::TObject* sender);
    virtual void FormHide(vcl::TObject* sender);
    virtual void FormClose(vcl::TObject* sender, vcl::TCloseAction& action);
    void fBtn_CancelClick(vcl::TObject* sender);
    void fBtn_OkClick(vcl::TObject* sender);
    void fTimerTimer(vcl::TObject* sender);

    vcl::TPanel* fPanel1;
    vcl::TProgressBar* fProgressBar;
    vcl::TPanel* fPanel2;
    TCTL_Label* fLabel1;
    vcl::TPanel* fPanel3;
    TCTL_Label* fLabel2;
    vcl::TPanel* fPanel4;
    vcl::TPanel* Panel1;
    vcl::TPanel* Panel2;
    vcl::TMemo* fMemo;
    vcl::TPanel* fPanel5;
    vcl::TBevel* Bevel1;
    vcl::TButton* fBtn_Cancel;
    vcl::TButton* fBtn_Ok;
    TCTL_i18n* F_i18n;
    vcl::TTimer* fTimer;

    std::function<void(TProgressDLG*)> fOnTimer;
    std::function<void(TProgressDLG*)> fOnFinished;
    std::function<void(TProgressDLG*)> fOnOk;
    std::function<void(TProgressDLG*)> fOnCancel;
    bool fCancelled = false;
    bool fRaiseOnCancel = false;
    int32_t fTarget = 0;
    int32_t fStep = 0;

private:
    void ShowPanel(vcl::TControl* panel, bool visible);
    void ArrangeButtons();
    void AfterMove();
    void Pump();
};
