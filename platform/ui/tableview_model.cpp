// The table view's data: columns and their editor, the records, the rows
// that pass the filter in the order of the sorting column, and the focus and
// selection of those rows.
#include <algorithm>
#include <set>
#include <stdexcept>

#include "text/utf.h"
#include "ui/tableview.h"

namespace vcl {

using plat::ToUtf16;

// The filter and the filter drop-down work on this text, not on the stored value, so the integer
// 42 matches the pattern "4?".
String CellText(const TCellValue& v) {
    if (const auto* i = std::get_if<int64_t>(&v)) return ToUtf16(std::to_string(*i));
    if (const auto* s = std::get_if<String>(&v)) return *s;
    return String();
}

// ---- editor and columns ---------------------------------------------------------

TCellEditor::TCellEditor(TTableView& view, int row, TTableViewColumn& column)
    : view_(view), row_(row), column_(column), text_(CellText(view.Value(view.RowRecord(row), column))) {}

// A column without combo-box properties gets one shared empty list, so callers need no null check.
const TStringList& TCellEditor::Items() const {
    static const TStringList none;
    return column_.ComboBoxProperties() ? column_.ComboBoxProperties()->Items : none;
}

int TTableViewColumn::Index() const {
    if (!view_) return -1;
    auto it = std::find(view_->columns_.begin(), view_->columns_.end(), this);
    return int(it - view_->columns_.begin());
}

// Created on the first call and kept afterwards, so that call is what turns a plain column into a
// combo-box column.
TComboBoxProperties& TTableViewColumn::ComboBox() {
    if (!combo_) combo_ = std::make_unique<TComboBoxProperties>();
    return *combo_;
}

// Without a view only the stored order changes; in a view every column is reset first, so at most
// one column sorts, and the rows are rebuilt.
void TTableViewColumn::SetSortOrder(TSortOrder o) {
    if (!view_) {
        sortOrder_ = o;
        return;
    }
    // One sorting column at a time, as a click on a header does.
    for (TTableViewColumn* c : view_->columns_) c->sortOrder_ = TSortOrder::soNone;
    sortOrder_ = o;
    view_->Refresh();
}

// ---- the view: data ---------------------------------------------------------------

TTableViewColumn* TTableView::CreateColumn(const String& name) {
    auto* c = new TTableViewColumn(Owner() ? Owner() : this);
    c->SetName(name);
    c->view_ = this;
    columns_.push_back(c);
    filters_.emplace_back();
    // Existing records get an empty cell for the new column, so every record stays as wide as the
    // column list.
    for (auto& r : records_) r.resize(columns_.size());
    return c;
}

void TTableView::SetRecordCount(int n) {
    // A negative count is taken as zero; added records get one empty cell per column.
    records_.resize(size_t(std::max(0, n)), std::vector<TCellValue>(columns_.size()));
    Refresh();
}

const TCellValue& TTableView::Value(int record, int column) const {
    return records_.at(size_t(record)).at(size_t(column));
}

void TTableView::SetValue(int record, int column, TCellValue v) {
    records_.at(size_t(record)).at(size_t(column)) = std::move(v);
    // A changed cell can change what passes the filter and the order.
    if (Filtered() ||
        std::any_of(columns_.begin(), columns_.end(), [](auto* c) { return c->SortOrder() != TSortOrder::soNone; }))
        Refresh();
}

// Out of line: GCC 12 with the sanitizers takes the inlined move of a
// number cell for a read of an uninitialised text (-Wmaybe-uninitialized).
void TTableView::SetValue(int record, const TTableViewColumn& c, TCellValue v) {
    SetValue(record, c.Index(), std::move(v));
}

void TTableView::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored, so the count never drops below zero;
    // only the outermost end rebuilds.
    if (updates_ > 0 && --updates_ == 0) RebuildRows();
}

void TTableView::Refresh() {
    if (updates_ == 0) RebuildRows();
}

namespace {

// Whole-text match with "*" (any text) and "?" (one character).
bool Like(std::u16string_view text, std::u16string_view pattern, bool foldCase) {
    auto eq = [foldCase](char16_t a, char16_t b) { return foldCase ? plat::FoldCase(a) == plat::FoldCase(b) : a == b; };
    // Greedy match with one backtrack point: starP is the last '*' seen and starT the text
    // position where it was tried. For text "abc" and pattern "a*c": a matches, the star sets
    // starT to 1, b fails against c, so the star takes b, t moves to 2 and c matches; the pattern
    // is used up and the text passes.
    size_t t = 0, p = 0, starP = std::u16string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && (pattern[p] == u'?' || eq(pattern[p], text[t]))) {
            ++p, ++t;
        } else if (starP != std::u16string_view::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

// Integers by value, texts by text, empty cells first.
int Compare(const TCellValue& a, const TCellValue& b) {
    // Different kinds order by variant index: empty cells, then integers, then texts; texts
    // compare without the case folding the filter uses.
    if (a.index() != b.index()) return a.index() < b.index() ? -1 : 1;
    if (const auto* i = std::get_if<int64_t>(&a)) {
        int64_t j = std::get<int64_t>(b);
        return *i < j ? -1 : *i > j ? 1 : 0;
    }
    if (const auto* s = std::get_if<String>(&a)) return s->compare(std::get<String>(b));
    return 0;
}

}  // namespace

bool TTableView::Passes(int record, const TTableViewColumn* except) const {
    for (size_t c = 0; c < columns_.size(); ++c) {
        // The except column is skipped so that its drop-down can list values that its own filter
        // hides.
        if (filters_[c].empty() || columns_[c] == except) continue;
        if (!Like(CellText(records_[size_t(record)][c]), filters_[c], FilterOptions.CaseInsensitive)) return false;
    }
    return true;
}

void TTableView::RebuildRows() {
    ++refreshes_;
    rows_.clear();
    for (int r = 0; r < RecordCount(); ++r)
        if (Passes(r, nullptr)) rows_.push_back(r);
    // Only the first sorting column is used; stable_sort keeps records with equal values in record
    // order, in both directions.
    for (TTableViewColumn* c : columns_) {
        if (c->SortOrder() == TSortOrder::soNone) continue;
        int col = c->Index();
        bool desc = c->SortOrder() == TSortOrder::soDescending;
        std::stable_sort(rows_.begin(), rows_.end(), [&](int a, int b) {
            int cmp = Compare(records_[size_t(a)][size_t(col)], records_[size_t(b)][size_t(col)]);
            return desc ? cmp > 0 : cmp < 0;
        });
        break;
    }
    rowOfRecord_.assign(records_.size(), -1);
    for (size_t row = 0; row < rows_.size(); ++row) rowOfRecord_[size_t(rows_[row])] = int(row);
    // Selection and focus stay on visible records only.
    isSelected_.resize(records_.size());
    std::erase_if(selected_, [this](int rec) {
        if (rec < RecordCount() && RowOfRecord(rec) >= 0) return false;
        if (rec < RecordCount()) isSelected_[size_t(rec)] = 0;
        return true;
    });
    selectedRowsValid_ = false;
    // Focus follows the record: a focused record that is still visible keeps the focus at its new
    // row; otherwise the first row takes it, or no row when none is visible.
    int row = focusedRecord_ >= 0 && focusedRecord_ < RecordCount() ? RowOfRecord(focusedRecord_) : -1;
    if (row < 0 && !rows_.empty()) row = 0;
    focusedRow_ = row;
    focusedRecord_ = row >= 0 ? rows_[size_t(row)] : -1;
    if (bookmark_ >= RecordCount()) bookmark_ = -1;
}

int TTableView::RowOfRecord(int record) const {
    return record >= 0 && size_t(record) < rowOfRecord_.size() ? rowOfRecord_[size_t(record)] : -1;
}

// ---- the view: filter ---------------------------------------------------------------

void TTableView::SetFilter(const TTableViewColumn& c, const String& pattern) {
    int i = c.Index();
    if (i < 0 || c.GridView() != this) throw std::invalid_argument("the column belongs to another view");
    // The same pattern again does nothing, so the event fires only on a real change.
    if (filters_[size_t(i)] == pattern) return;
    filters_[size_t(i)] = pattern;
    FilterChanged();
}

void TTableView::ClearFilter() {
    if (!Filtered()) return;
    for (auto& f : filters_) f.clear();
    FilterChanged();
}

void TTableView::FilterChanged() {
    // Rows first, then the event, so a handler sees the new rows unless an update is open.
    Refresh();
    if (OnFilterChanged) OnFilterChanged(this);
}

String TTableView::Filter(const TTableViewColumn& c) const { return filters_.at(size_t(c.Index())); }

bool TTableView::Filtered() const {
    return std::any_of(filters_.begin(), filters_.end(), [](const String& f) { return !f.empty(); });
}

String TTableView::FilterText() const {
    String out;
    for (size_t c = 0; c < columns_.size(); ++c) {
        if (filters_[c].empty()) continue;
        if (!out.empty()) out += u" AND ";
        String caption = columns_[c]->Caption;
        while (!caption.empty() && caption.front() == u' ') caption.erase(0, 1);
        out += caption + u" LIKE '" + filters_[c] + u"'";
    }
    return out.empty() ? GridText(TGridText::FilterBoxEmpty) : out;
}

std::vector<String> TTableView::FilterDropDown(const TTableViewColumn& c) const {
    // The set removes duplicate texts and sorts them; the cut keeps the first values in that
    // order, and the all and custom entries do not count against the limit.
    std::set<String> distinct;
    for (int r = 0; r < RecordCount(); ++r)
        if (Passes(r, &c)) distinct.insert(CellText(Value(r, c)));
    std::vector<String> values(distinct.begin(), distinct.end());
    if (FilterOptions.MaxDropDownCount > 0 && int(values.size()) > FilterOptions.MaxDropDownCount)
        values.resize(size_t(FilterOptions.MaxDropDownCount));
    std::vector<String> out{GridText(TGridText::FilterAll), GridText(TGridText::FilterCustom)};
    out.insert(out.end(), values.begin(), values.end());
    return out;
}

// ---- the view: focus and selection ------------------------------------------------------

int TTableView::FocusedRecord() const { return focusedRow_ >= 0 ? rows_[size_t(focusedRow_)] : -1; }

void TTableView::SetFocusedRow(int row) {
    if (row < 0 || row >= RowCount()) {
        focusedRow_ = -1;
        focusedRecord_ = -1;
        return;
    }
    focusedRow_ = row;
    // The record is kept too, so that a rebuild can find the focused record's new row.
    focusedRecord_ = rows_[size_t(row)];
}

int TTableView::SelectedRow(int i) const {
    // Made once per change of the selection or the rows, so that a pass over
    // the selected rows does not sort them again for each.
    if (!selectedRowsValid_) {
        selectedRows_.clear();
        selectedRows_.reserve(selected_.size());
        // Each selected record is visible after every rebuild, so no -1 enters this list; sorting
        // turns the order of selection into display order.
        for (int rec : selected_) selectedRows_.push_back(RowOfRecord(rec));
        std::sort(selectedRows_.begin(), selectedRows_.end());
        selectedRowsValid_ = true;
    }
    return selectedRows_.at(size_t(i));
}

bool TTableView::RowSelected(int row) const {
    if (row < 0 || row >= RowCount()) return false;
    const size_t rec = size_t(rows_[size_t(row)]);
    // isSelected_ can be shorter than the records until a rebuild or a selection change resizes
    // it, so a missing flag reads as unselected.
    return rec < isSelected_.size() && isSelected_[rec];
}

void TTableView::SelectRow(int row, bool selected) {
    if (row < 0 || row >= RowCount() || RowSelected(row) == selected) return;
    const int rec = rows_[size_t(row)];
    if (!selected) {
        std::erase(selected_, rec);
        isSelected_[size_t(rec)] = 0;
        selectedRowsValid_ = false;
        return;
    }
    // Without multi-selection, a newly selected row replaces the whole selection.
    if (!OptionsSelection.MultiSelect) {
        SetSelection({rec});
        return;
    }
    if (isSelected_.size() < records_.size()) isSelected_.resize(records_.size());
    selected_.push_back(rec);
    isSelected_[size_t(rec)] = 1;
    selectedRowsValid_ = false;
}

void TTableView::SelectAll() {
    if (!OptionsSelection.MultiSelect) return;
    // rows_ holds record indexes in display order, which is what SetSelection takes.
    SetSelection(rows_);
}

void TTableView::SetSelection(std::vector<int> records) {
    // Old flags are cleared before the new records are marked, so no stale flag remains.
    for (int rec : selected_)
        if (size_t(rec) < isSelected_.size()) isSelected_[size_t(rec)] = 0;
    selected_ = std::move(records);
    if (isSelected_.size() < records_.size()) isSelected_.resize(records_.size());
    for (int rec : selected_) isSelected_.at(size_t(rec)) = 1;
    selectedRowsValid_ = false;
}

}  // namespace vcl
