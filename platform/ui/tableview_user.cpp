// What a person does with a table view: clicks, selection, the combo-box
// editor, filtering, sorting and the navigator. Each step first checks that a
// person could do it, and ends with ui::EScriptFailure when not.
#include <algorithm>

#include "text/utf.h"
#include "ui/forms.h"
#include "ui/tableview.h"

namespace vcl {

using plat::ToUtf8;

void TTableView::CheckUsable(const char* what) const {
    if (!site_) throw ui::EScriptFailure("view '" + ToUtf8(Name()) + "' is shown by no grid; a user cannot " + what);
    // A grid that the user cannot reach fails the same way as no grid, with the action named in
    // the message.
    if (!ui::UserCanReach(*site_))
        throw ui::EScriptFailure("the grid of view '" + ToUtf8(Name()) + "' is hidden or disabled; a user cannot " +
                                 what);
}

void TTableView::CheckRow(int row, const char* what) const {
    CheckUsable(what);
    // row is a display row, from 0 to RowCount() - 1, not a record index.
    if (row < 0 || row >= RowCount())
        throw ui::EScriptFailure("view '" + ToUtf8(Name()) + "' shows no row " + std::to_string(row) + " (it shows " +
                                 std::to_string(RowCount()) + "); a user cannot " + what);
}

void TTableView::UserClickRow(int row, TShift shift) {
    CheckRow(row, "click it");
    // Shift takes precedence over Ctrl when both are set.
    if ((shift & (ssCtrl | ssShift)) && !OptionsSelection.MultiSelect)
        throw ui::EScriptFailure("view '" + ToUtf8(Name()) + "' selects one row only");
    if (shift & ssShift) {
        // With no focused row, the range starts at row 0. With focus on row 5, a Shift-click on
        // row 2 selects the records shown in rows 2 to 5 and replaces the selection.
        int from = std::max(0, focusedRow_);
        std::vector<int> range;
        // rows_ maps display rows to record numbers, which is what SetSelection takes.
        for (int r = std::min(from, row); r <= std::max(from, row); ++r) range.push_back(rows_[size_t(r)]);
        SetSelection(std::move(range));
    } else if (shift & ssCtrl) {
        SelectRow(row, !RowSelected(row));
    } else {
        SetSelection({rows_[size_t(row)]});
    }
    // Focus moves to the clicked row in all three cases.
    SetFocusedRow(row);
}

void TTableView::UserSelectAll() {
    CheckUsable("select rows");
    if (!OptionsSelection.MultiSelect) throw ui::EScriptFailure("view '" + ToUtf8(Name()) + "' selects one row only");
    SelectAll();
}

void TTableView::UserDblClickCell(int row, TTableViewColumn& c) {
    // This is a plain click, so a selection of several rows collapses to this row before the
    // handler runs.
    UserClickRow(row);
    bool handled = false;
    if (OnCellDblClick) OnCellDblClick(this, row, &c, handled);
}

void TTableView::UserPickValue(int row, TTableViewColumn& c, const String& text) {
    // The focused row's cell is edited from the keyboard, which keeps a
    // selection of several rows; any other row is clicked first.
    if (row == focusedRow_ && RowSelected(row))
        CheckRow(row, "edit it");
    else
        UserClickRow(row);
    std::string col = ToUtf8(c.Name());
    // The editing checks come after the click, so a refused edit has still moved the selection.
    if (!OptionsData.Editing || !c.Options.Editing)
        throw ui::EScriptFailure("column '" + col + "' of view '" + ToUtf8(Name()) + "' cannot be edited");
    TComboBoxProperties* combo = c.ComboBoxProperties();
    if (!combo) throw ui::EScriptFailure("column '" + col + "' has no combo box");
    // Only a drop-down-list combo restricts the text to its items; otherwise any text is accepted.
    if (combo->DropDownListStyle && combo->Items.IndexOf(text) < 0)
        throw ui::EScriptFailure("the combo box of column '" + col + "' has no item \"" + ToUtf8(text) + "\"");
    TCellEditor editor(*this, row, c);
    if (editor.Text() == text) return;  // choosing the value the cell holds changes nothing
    editor.SetText(text);
    // The record is taken before the handler runs, so the value goes to the record the editor was
    // opened on even if the handler moves focus.
    int record = FocusedRecord();
    if (combo->OnEditValueChanged) combo->OnEditValueChanged(&editor);
    // Leaving the editor posts its value to the record it was opened on.
    if (record >= 0 && record < RecordCount()) SetValue(record, c, editor.Text());
}

void TTableView::UserSetFilter(TTableViewColumn& c, const String& pattern) {
    CheckUsable("filter it");
    if (!c.Options.Filtering)
        throw ui::EScriptFailure("column '" + ToUtf8(c.Name()) + "' of view '" + ToUtf8(Name()) +
                                 "' cannot be filtered");
    SetFilter(c, pattern);
}

void TTableView::UserClearFilter() {
    CheckUsable("remove its filter");
    ClearFilter();
}

void TTableView::UserSort(TTableViewColumn& c, TSortOrder o) {
    CheckUsable("sort it");
    if (!c.Options.Sorting)
        throw ui::EScriptFailure("column '" + ToUtf8(c.Name()) + "' of view '" + ToUtf8(Name()) + "' cannot be sorted");
    c.SetSortOrder(o);
}

int TTableView::RowsPerPage() const {
    constexpr int kHeader = 20, kRow = 18;
    // The 20-pixel header and 18-pixel rows give, for a client height of 200, 180 / 18 = 10 rows.
    // With no site, or a grid shorter than one row, the result is 1.
    int h = site_ ? site_->ClientHeight() - kHeader : 0;
    return std::max(1, h / kRow);
}

void TTableView::UserNavigate(TNavigatorButtonKind k) {
    CheckUsable("use its navigator");
    const TNavigatorButton& b = Navigator.Button(k);
    std::string name = NavigatorButtonName(k);
    if (!Navigator.Visible || !b.Visible || !b.Enabled)
        throw ui::EScriptFailure("navigator button '" + name + "' of view '" + ToUtf8(Name()) +
                                 "' is hidden or disabled");
    // Clamping keeps Prior on row 0 and Next on the last row. With no rows shown, the step does
    // nothing.
    auto go = [this](int row) {
        if (RowCount() == 0) return;
        row = std::clamp(row, 0, RowCount() - 1);
        SetSelection({rows_[size_t(row)]});
        SetFocusedRow(row);
    };
    // With no focused row, navigation counts from row 0, so Next focuses row 1.
    int at = std::max(0, focusedRow_);
    switch (k) {
        case TNavigatorButtonKind::First:
            return go(0);
        case TNavigatorButtonKind::PriorPage:
            return go(at - RowsPerPage());
        case TNavigatorButtonKind::Prior:
            return go(at - 1);
        case TNavigatorButtonKind::Next:
            return go(at + 1);
        case TNavigatorButtonKind::NextPage:
            return go(at + RowsPerPage());
        case TNavigatorButtonKind::Last:
            return go(RowCount() - 1);
        case TNavigatorButtonKind::Refresh:
            return Refresh();
        case TNavigatorButtonKind::Filter:
            FilterBoxVisible = true;
            return;
        case TNavigatorButtonKind::SaveBookmark:
            bookmark_ = FocusedRecord();
            return;
        case TNavigatorButtonKind::GotoBookmark:
            // The bookmark is used only if its record is still shown, for example not filtered
            // out.
            if (bookmark_ >= 0 && RowOfRecord(bookmark_) >= 0) go(RowOfRecord(bookmark_));
            return;
        case TNavigatorButtonKind::Append:
        case TNavigatorButtonKind::Insert: {
            bool append = k == TNavigatorButtonKind::Append;
            if (!(append ? OptionsData.Appending : OptionsData.Inserting))
                throw ui::EScriptFailure("view '" + ToUtf8(Name()) + "' does not allow to " + name + " records");
            // Append adds at the end. Insert places the new record before the focused record, or
            // at the end when nothing is focused.
            int rec = append || FocusedRecord() < 0 ? RecordCount() : FocusedRecord();
            records_.insert(records_.begin() + rec, std::vector<TCellValue>(columns_.size()));
            std::vector<int> shifted = selected_;
            // Selected records at or after the insertion move up by one. Inserting at 3 turns {1,
            // 3, 7} into {1, 4, 8}.
            for (int& s : shifted) s += s >= rec;
            // The old flags and list are cleared so that SetSelection rebuilds them from the
            // shifted records.
            isSelected_.assign(records_.size(), 0);
            selected_.clear();
            SetSelection(std::move(shifted));
            focusedRecord_ = rec;
            Refresh();
            return;
        }
        case TNavigatorButtonKind::Delete: {
            if (!OptionsData.Deleting)
                throw ui::EScriptFailure("view '" + ToUtf8(Name()) + "' does not allow to delete records");
            int rec = FocusedRecord();
            if (rec < 0) return;
            records_.erase(records_.begin() + rec);
            std::vector<int> shifted = selected_;
            // The deleted record leaves the selection and later ones move down by one. Deleting 3
            // turns {1, 3, 7} into {1, 6}.
            std::erase(shifted, rec);
            for (int& s : shifted) s -= s > rec;
            isSelected_.assign(records_.size(), 0);
            selected_.clear();
            SetSelection(std::move(shifted));
            // After a delete, no record has focus.
            focusedRecord_ = -1;
            Refresh();
            return;
        }
        default:
            return;  // edit, post and cancel: the grid edits in place
    }
}

}  // namespace vcl
