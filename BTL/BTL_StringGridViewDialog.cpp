/*
 * Builds a sizable tool window whose grid panel fills the client area in two columns, plus a main
 * menu with one close item. IsShortCut lets the form's key handling reach that menu by searching
 * the whole item tree.
 */
#include "BTL_StringGridViewDialog.h"

#include "BTL_AFC_AAuto_FormCreator.h"

namespace {

TBTL_StringGridViewDialog* BTL_StringGridViewDialog = nullptr;
BTL::GAuto_FormCreator<TBTL_StringGridViewDialog> gStringGridViewDialog(&BTL_StringGridViewDialog, false, false);

// Searches depth first and clicks the first match. Hidden or disabled items are skipped together
// with their sub-items, and an item that has sub-items is searched but never clicked itself.
bool ClickShortCut(vcl::TMenuItem* item, int shortCut) {
    for (int i = 0; i < item->Count(); ++i) {
        vcl::TMenuItem* child = item->Items(i);
        if (!child->Visible || !child->Enabled) continue;
        if (child->ShortCut == shortCut && child->Count() == 0) {
            child->Click();
            return true;
        }
        if (ClickShortCut(child, shortCut)) return true;
    }
    return false;
}

}  // namespace

TBTL_StringGridViewDialog::TBTL_StringGridViewDialog(vcl::TComponent* owner) : vcl::TForm(owner) {
    SetName(u"BTL_StringGridViewDialog");
    SetCaption(u"Alle Zellen des Gitters");
    SetBorderStyle(vcl::TFormBorderStyle::bsSizeToolWin);
    SetClientSize(465, 90);
    Font.Name = u"Tahoma";
    Font.Height = -11;
    Position = vcl::TPosition::poScreenCenter;

    fGridPanel = new TGridPanel(this);
    fGridPanel->SetName(u"fGridPanel");
    fGridPanel->SetParent(this);
    fGridPanel->SetCaption(u"");
    fGridPanel->SetAlign(vcl::TAlign::alClient);
    fGridPanel->ColumnWidths = {260, 600};

    fMainMenu = new vcl::TMainMenu(this);
    fMainMenu->SetName(u"fMainMenu");
    fCloseMenu = new vcl::TMenuItem(this);
    fCloseMenu->SetName(u"fCloseMenu");
    fCloseMenu->Caption = u"Schlie\u00dfen";
    fCloseMenu->Default = true;
    // This shift+Q setting is replaced by Escape at the end of the constructor, so Escape is the
    // shortcut IsShortCut matches for closing.
    fCloseMenu->ShortCut = scShift | 'Q';
    fCloseMenu->OnClick = [this](vcl::TObject* s) { fCloseMenuClick(s); };
    fMainMenu->Items()->Add(fCloseMenu);

    fValue = 0;
    // The list starts empty; controls made for the cells are kept here.
    fComponents = std::make_unique<BTL::CComponentList>();
    fCloseMenu->ShortCut = kVK_Escape;
}

TBTL_StringGridViewDialog::~TBTL_StringGridViewDialog() = default;

bool TBTL_StringGridViewDialog::IsShortCut(int shortCut) { return ClickShortCut(fMainMenu->Items(), shortCut); }

void TBTL_StringGridViewDialog::fCloseMenuClick(vcl::TObject*) { Close(); }
