// The geometry of a form (window state, position, size) and the column
// widths of its draw grids, kept in one ini file per form in the user-data
// form-ini folder. The form extension restores a form through it when the
// form is shown and saves it when the form is closed.
#pragma once

#include <string>

#include "WIN_IniFileW.h"
#include "ui/vcl.h"

namespace BTL {

class CFormIni : public WIN::CIniFileW {
public:
    // withGrids: the column widths of the draw grids are restored and saved too.
    CFormIni(vcl::TForm* form, bool withGrids);
    ~CFormIni() override;

    // The form's file: form-ini folder + the form's name + ".ini"; empty for
    // a form without a name (unnamed forms would otherwise share one file).
    std::u16string FormFileName() const;

    // A sizeable form takes its stored state and, in the normal state, its
    // stored bounds, and is kept on the screen; then every windowed control
    // is restored. A missing file leaves the form as designed.
    void Restore();
    // Writes the state and bounds whatever the border style, then every
    // windowed control.
    void Save();

    // Sets the grid flag and restores the column widths of every draw grid.
    virtual void RestoreGrids();
    // Column widths of one control, when it is a draw grid and grids are on.
    virtual void RestoreControl(vcl::TWinControl& control);
    virtual void SaveControl(vcl::TWinControl& control);

    // Makes restore and save of this class the form extension's geometry.
    static void Install();

private:
    template <class Fn>
    void ForEachWindowed(vcl::TWinControl& parent, Fn&& fn);

    vcl::TForm* form_;
    bool withGrids_;
    std::u16string namePrefix_, nameSuffix_;  // stay empty
};

}  // namespace BTL
