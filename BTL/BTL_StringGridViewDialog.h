// A small tool window meant to list the cells of a grid in two columns
// (name, value). Controls for the cells are created at run time into the
// grid panel and kept in the form's component list.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "BTL_ComponentList.h"
#include "ui/forms.h"

// A panel that places its children in a grid of fixed-width columns.
class TGridPanel : public vcl::TPanel {
    VCL_CLASS(TGridPanel, vcl::TPanel, "TGridPanel")
public:
    explicit TGridPanel(vcl::TComponent* owner) : vcl::TPanel(owner) {}
    std::vector<int> ColumnWidths;
    int RowCount = 1;
    bool RowsAutoSize = true;
};

// Menu shortcuts as the component library codes them: the virtual key with
// these bits for the shift keys.
inline constexpr int scShift = 0x2000;
inline constexpr int scCtrl = 0x4000;
inline constexpr int scAlt = 0x8000;
inline constexpr int kVK_Escape = 0x1B;

class TBTL_StringGridViewDialog : public vcl::TForm {
    VCL_CLASS(TBTL_StringGridViewDialog, vcl::TForm, "TBTL_StringGridViewDialog")
public:
    explicit TBTL_StringGridViewDialog(vcl::TComponent* owner);
    ~TBTL_StringGridViewDialog() override;

    // A key with shift state pressed on the form: a menu item with that
    // shortcut is clicked. True when one was.
    bool IsShortCut(int shortCut);
    void fCloseMenuClick(vcl::TObject* sender);

    TGridPanel* fGridPanel;
    vcl::TMainMenu* fMainMenu;
    vcl::TMenuItem* fCloseMenu;

    intptr_t fValue = 0;
    std::unique_ptr<BTL::CComponentList> fComponents;
};
