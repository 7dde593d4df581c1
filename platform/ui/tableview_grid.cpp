// The grid around the table view: styles, the navigator's buttons, the
// grid control with its levels, the view's text dump and the grid's header
// pop-up menu.
#include <algorithm>
#include <functional>

#include "text/utf.h"
#include "ui/forms.h"
#include "ui/tableview.h"

namespace vcl {

using plat::ToUtf8;

// ---- styles -------------------------------------------------------------------

TGridStyle* TStyleRepository::CreateStyle(const String& name) {
    // When the repository has an owner, the style is owned by it, so the style is found by name
    // beside the other components; otherwise the repository itself owns it.
    auto* s = new TGridStyle(Owner() ? Owner() : this);
    s->SetName(name);
    return s;
}

// ---- navigator ------------------------------------------------------------------

namespace {
// Script names in the order of TNavigatorButtonKind, so a button kind indexes this table directly;
// the assertion keeps the two counts equal.
constexpr const char* kButtonNames[] = {"first",   "priorpage",    "prior",        "next",  "nextpage", "last",
                                        "insert",  "append",       "delete",       "edit",  "post",     "cancel",
                                        "refresh", "savebookmark", "gotobookmark", "filter"};
static_assert(std::size(kButtonNames) == size_t(TNavigatorButtonKind::Count));
}  // namespace

const char* NavigatorButtonName(TNavigatorButtonKind k) { return kButtonNames[size_t(k)]; }

String TGridNavigator::HintOf(TNavigatorButtonKind k) const {
    const TNavigatorButton& b = Button(k);
    if (!b.Hint.empty()) return b.Hint;
    // The navigator grid texts are listed in the same order as the button kinds, so an offset from
    // NavigatorFirst picks the default hint: Next is kind 3, and NavigatorFirst + 3 is
    // NavigatorNext.
    return GridText(TGridText(int(TGridText::NavigatorFirst) + int(k)));
}

std::string TTableView::DumpView() const {
    std::string out = "columns:";
    for (TTableViewColumn* c : columns_) {
        out += " [" + ToUtf8(c->Name()) + " \"" + ToUtf8(c->Caption) + "\" w=" + std::to_string(c->Width);
        if (!c->Options.Editing) out += " readonly";
        if (c->ComboBoxProperties()) out += " combo=" + std::to_string(c->ComboBoxProperties()->Items.Count());
        if (c->SortOrder() != TSortOrder::soNone) out += c->SortOrder() == TSortOrder::soAscending ? " asc" : " desc";
        out += "]";
    }
    out += "\nfilter: " + ToUtf8(FilterText()) + "\nrows " + std::to_string(RowCount()) + " of " +
           std::to_string(RecordCount()) + "\n";
    // An empty view prints the view's own no-data text when it has one, else the grid text.
    if (RowCount() == 0) {
        String info = OptionsView.NoDataToDisplayInfoText.empty() ? GridText(TGridText::NoDataToDisplay)
                                                                  : OptionsView.NoDataToDisplayInfoText;
        out += "  " + ToUtf8(info) + "\n";
    }
    for (int r = 0; r < RowCount(); ++r) {
        // Each row starts with two markers, '>' for the focused row and '*' for a selected one, so
        // a row that is both reads "> * ".
        out += r == focusedRow_ ? "> " : "  ";
        out += RowSelected(r) ? "* " : "  ";
        int rec = rows_[size_t(r)];
        for (size_t c = 0; c < columns_.size(); ++c)
            out += (c ? " | " : "") + ToUtf8(CellText(records_[size_t(rec)][c]));
        out += "\n";
    }
    if (Navigator.Visible) {
        out += "navigator:";
        for (int k = 0; k < int(TNavigatorButtonKind::Count); ++k) {
            const TNavigatorButton& b = Navigator.Button(TNavigatorButtonKind(k));
            // Hidden buttons are left out; disabled ones stay, marked, with the hint a person
            // would see.
            if (!b.Visible) continue;
            out += std::string(" ") + kButtonNames[k] + (b.Enabled ? "" : "(disabled)") + "=\"" +
                   ToUtf8(Navigator.HintOf(TNavigatorButtonKind(k))) + "\"";
        }
        out += "\n";
    }
    return out;
}

// ---- level, grid, pop-up menu ------------------------------------------------------------

void TGridLevel::SetGridView(TTableView* v) {
    // The old view's site is cleared only while it still points at this level's grid. A level not
    // made by CreateLevel has no grid, so its view gets a null site.
    if (view_ && view_->site_ == grid_) view_->site_ = nullptr;
    view_ = v;
    if (v) v->site_ = grid_;
}

TGrid::TGrid(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 250, 200);
    Color = clWindow;
}

TGridLevel* TGrid::CreateLevel(const String& name) {
    // The level is owned by the grid's owner, so it is found by name on the form; it remembers the
    // grid so that SetGridView can set the view's site.
    auto* l = new TGridLevel(Owner() ? Owner() : this);
    l->SetName(name);
    l->grid_ = this;
    levels_.push_back(l);
    return l;
}

// Only the first level counts: further levels are kept but neither shown nor dumped.
TTableView* TGrid::ActiveView() const { return levels_.empty() ? nullptr : levels_.front()->GridView(); }

void TGrid::DumpProps(TDumpProps& props) const {
    TWinControl::DumpProps(props);
    if (NativeStyle) props.emplace_back("native", "");
}

void TGrid::DumpChildren(std::string& out, int indent) const {
    TWinControl::DumpChildren(out, indent);
    TTableView* v = ActiveView();
    if (!v) return;
    // The view's dump goes under the grid's own children, each line indented two spaces per
    // nesting level.
    std::string pad(size_t(indent) * 2, ' ');
    std::string text = v->DumpView();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        out += pad + text.substr(start, end - start) + "\n";
        start = end + 1;
    }
}

void TGridPopupMenu::PopupHeader(TTableViewColumn& c) {
    TTableView* view = c.GridView();
    if (!view || view->Site() != Grid)
        throw ui::EScriptFailure("column '" + ToUtf8(c.Name()) + "' is not shown by this menu's grid");
    TPopupMenu menu(nullptr);
    // The temporary menu takes this component's name, which is the menu name the scripted popup
    // step uses.
    menu.SetName(Name());
    struct Entry {
        const char16_t* name;
        TGridText text;
        std::function<void()> run;
        bool enabled;
    };
    // The sorting items follow the column's sorting option, and ClearSorting is also disabled
    // while the column is unsorted; BestFit only raises a width below MinWidth to MinWidth.
    bool sortable = c.Options.Sorting;
    const Entry entries[] = {
        {u"SortAscending", TGridText::MenuSortAscending, [&] { c.SetSortOrder(TSortOrder::soAscending); }, sortable},
        {u"SortDescending", TGridText::MenuSortDescending, [&] { c.SetSortOrder(TSortOrder::soDescending); }, sortable},
        {u"ClearSorting", TGridText::MenuClearSorting, [&] { c.SetSortOrder(TSortOrder::soNone); },
         sortable && c.SortOrder() != TSortOrder::soNone},
        {u"BestFit", TGridText::MenuBestFit, [&] { c.Width = std::max(c.MinWidth, c.Width); }, true},
    };
    for (const Entry& e : entries) {
        auto* item = new TMenuItem(&menu);
        item->SetName(e.name);
        item->Caption = GridText(e.text);
        item->Enabled = e.enabled;
        // The click handler keeps its own copy of the entry's action.
        item->OnClick = [run = e.run](TObject*) { run(); };
        menu.Items()->Add(item);
    }
    TRect r = Grid->BoundsRect();
    menu.Popup(r.Left, r.Top);
}

}  // namespace vcl
