// The test-procedure composer: the user picks a norm, a protection class and
// the tests and measuring methods that norm and class allow, names the
// procedure and confirms; the dialog answers the name and the code. The same
// form shows a stored code read-only. It writes nothing anywhere.
//
// Every control that stands for a bit is named, filled and read through the
// code tables of the test-procedure code unit (group order, item order,
// captions); the dialog keeps no bit numbers of its own. Codes are 64-bit
// throughout, so the bits above 31 (PRCD, CEE adapter methods) survive.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "export/QX_Quavistar480_RCD_OXL_TestProcedure.h"
#include "testerfile/QX_Quavistar480_RCD_OXL_TestProcedureCode.h"
#include "ui/vcl.h"

namespace QX_Quavistar480_RCD_OXL {

class TDLG_CreateTest : public vcl::TForm {
    VCL_CLASS(TDLG_CreateTest, vcl::TForm, "TDLG_CreateTest")
public:
    explicit TDLG_CreateTest(vcl::TComponent* owner);

    // Resets the controls, shows the form and answers the composed procedure:
    // key letter "V", the name as typed and the code after OK; an empty name,
    // code -1 and no key letter after Cancel, Esc or the close box.
    CTestProcedure ComposeProcedure();
    // Shows the code read-only under the name; code 0 shows nothing.
    void ShowProcedure(int64_t& code, const std::u16string& name);
    static bool HasBits(int64_t code, int64_t mask) { return QX_Quavistar480_RCD_OXL::HasBits(code, mask); }

    void ResetControls();
    void DisableAll();
    // The code of the controls' present state (check marks and selections,
    // enabled or not), with the PRCD tripping-current rule.
    int64_t CodeOfControls() const;

    void fRG_NormClick(vcl::TObject* sender);
    void fRG_SKClick(vcl::TObject* sender);
    void fSpeedButton_RollbackClick(vcl::TObject* sender);
    void fBtn_OkClick(vcl::TObject* sender);
    void fBtn_HelpClick(vcl::TObject* sender);
    void cxBtn_HelpClick(vcl::TObject* sender) { fBtn_HelpClick(sender); }

    vcl::TPanel* fPanel_TestName;
    vcl::TLabel* fLb_TestNamel;
    vcl::TEdit* fEdit_TestName;
    vcl::TRadioGroup* fRG_Norm;
    vcl::TPanel* Panel2;
    vcl::TRadioGroup* fRG_SK;
    vcl::TCheckBox *fCB_VT, *fCB_AT, *fCB_RISO1, *fCB_RISO2, *fCB_RISO3, *fCB_RISO4, *fCB_RISO_OUT;
    vcl::TCheckBox *fCB_KabelTest, *fCB_Ua, *fCB_PELV;
    vcl::TRadioGroup *fRG_RPE, *fRG_IPAb, *fRG_Insulationtyp, *fRG_IAbl, *fRG_IPE, *fRG_IBer, *fRG_Funkt;
    vcl::TRadioGroup *fRG_PRCD, *fRG_PRCD_TrippingCurrent, *fRG_IBer_VDE544;
    vcl::TSpeedButton* fSpeedButton_Rollback;
    vcl::TPanel* Panel3;
    vcl::TButton* fBtn_Ok;
    vcl::TButton* fBtn_Cancel;
    vcl::TButton* cxBtn_Help;

    bool mReadOnly = false;

private:
    // Clears the selection of every radio group other than norm and class.
    void ClearMethods();

    // The control of each group of the code tables, by group.
    std::array<vcl::TWinControl*, kProcedureGroupCount> mGroupControls{};
};

// The form pointer of the add-in's form creator; the add-in opens the dialog
// through scoped form pointers only.
extern TDLG_CreateTest* DLG_CreateTest;

// Entries for the dialogs that open the composer. Each creates the form for
// this one use and destroys it afterwards.
// A new procedure: key letter "V", name and code; code -1 when cancelled.
CTestProcedure ComposeNewTestProcedure();
// Shows a stored procedure read-only (nothing for code 0).
void ShowTestProcedure(int64_t code, const std::u16string& name);

}  // namespace QX_Quavistar480_RCD_OXL
