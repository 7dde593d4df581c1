/*
 * Keeps a table of records, each a row of integer or text cells with one slot per column, and
 * shows some of them as rows. RebuildRows turns the records into rows_, the record numbers that
 * pass every column's LIKE filter, in the order of the one sorted column. Focus and selection are
 * stored as record numbers, so they follow a record when filtering or sorting moves it. Each User*
 * method first checks that a person could reach the grid showing the view, then acts as a click
 * would. The ui steps at the end find a view and a column by name and call those methods. Between
 * BeginUpdate and the last EndUpdate, refreshes are held back.
 */
#include "ui/tableview.h"

#include <algorithm>
#include <map>

#include "profile/profile.h"
#include "text/utf.h"
#include "ui/forms.h"

namespace vcl {

using plat::ToUtf16;
using plat::ToUtf8;

// An integer becomes its decimal text and a text is returned as it is; any other alternative of
// the cell gives an empty text.
String CellText(const TCellValue& v) {
    if (const auto* i = std::get_if<int64_t>(&v)) return ToUtf16(std::to_string(*i));
    if (const auto* s = std::get_if<String>(&v)) return *s;
    return String();
}

// ---- texts ------------------------------------------------------------------

namespace {

// key names the entry in the profile file read by Load; english is the text used when nothing is
// loaded for it.
struct TextEntry {
    const char* key;
    const char16_t* english;
};

// Entries must follow the order of TGridText, because GridText and GridTextKey index this table by
// the enum's value. The navigator entries must also follow the order of TNavigatorButtonKind,
// because HintOf adds the button kind to NavigatorFirst.
constexpr TextEntry kTexts[] = {
    {"NavigatorFirst", u"First record"},
    {"NavigatorPriorPage", u"Prior page"},
    {"NavigatorPrior", u"Prior record"},
    {"NavigatorNext", u"Next record"},
    {"NavigatorNextPage", u"Next page"},
    {"NavigatorLast", u"Last record"},
    {"NavigatorInsert", u"Insert record"},
    {"NavigatorAppend", u"Append record"},
    {"NavigatorDelete", u"Delete record"},
    {"NavigatorEdit", u"Edit record"},
    {"NavigatorPost", u"Post edit"},
    {"NavigatorCancel", u"Cancel edit"},
    {"NavigatorRefresh", u"Refresh"},
    {"NavigatorSaveBookmark", u"Save bookmark"},
    {"NavigatorGotoBookmark", u"Goto bookmark"},
    {"NavigatorFilter", u"Customize filter"},
    {"FilterAll", u"(All)"},
    {"FilterCustom", u"(Custom...)"},
    {"FilterBlanks", u"(Blanks)"},
    {"FilterNonBlanks", u"(NonBlanks)"},
    {"FilterBoxCustomize", u"Customize..."},
    {"FilterBoxEmpty", u"<Filter is Empty>"},
    {"NoDataToDisplay", u"<No data to display>"},
    {"MenuSortAscending", u"Sort Ascending"},
    {"MenuSortDescending", u"Sort Descending"},
    {"MenuClearSorting", u"Clear Sorting"},
    {"MenuBestFit", u"Best Fit"},
};
// Only the count is checked here; an entry in the wrong place still compiles.
static_assert(std::size(kTexts) == size_t(TGridText::Count));

// One slot per text, shared by the whole program; an empty slot means "use the English default".
std::array<String, size_t(TGridText::Count)>& LoadedTexts() {
    static std::array<String, size_t(TGridText::Count)> texts;
    return texts;
}

// The single localizer whose texts fill LoadedTexts, or null when none is active.
TLocalizer*& ActiveLocalizer() {
    static TLocalizer* active = nullptr;
    return active;
}

// Emptying every slot makes GridText fall back to English for all texts.
void RestoreDefaultTexts() {
    for (auto& t : LoadedTexts()) t.clear();
}

}  // namespace

// at() rejects an id outside the table before kTexts is indexed with the same id. A loaded text is
// never empty, because Load skips empty values, so empty can only mean "not loaded".
String GridText(TGridText id) {
    const String& loaded = LoadedTexts().at(size_t(id));
    return loaded.empty() ? String(kTexts[size_t(id)].english) : loaded;
}

// The id is not range-checked here.
const char* GridTextKey(TGridText id) { return kTexts[size_t(id)].key; }

// Only the active localizer clears the global pointer, so it never points at a destroyed object
// and the texts go back to English.
TLocalizer::~TLocalizer() {
    if (ActiveLocalizer() == this) {
        ActiveLocalizer() = nullptr;
        RestoreDefaultTexts();
    }
}

// Activating one localizer takes over from any other without clearing that one's active_ flag.
// Deactivating a localizer that is not the active one only clears its own flag.
void TLocalizer::SetActive(bool v) {
    active_ = v;
    if (v) {
        ActiveLocalizer() = this;
        Load();
    } else if (ActiveLocalizer() == this) {
        ActiveLocalizer() = nullptr;
        RestoreDefaultTexts();
    }
}

// The new locale is read at once only when this localizer is the one in use; otherwise it is read
// when it becomes active.
void TLocalizer::SetLocale(int locale) {
    locale_ = locale;
    if (active_ && ActiveLocalizer() == this) Load();
}

// Clearing first keeps a key that is missing for the new locale from keeping the previous locale's
// text. The section is the locale written in decimal, so locale 1031 reads section "1031", with
// one key per kTexts entry. loaded_ counts the keys that gave a non-empty value. An empty file
// name or locale 0 leaves every text in English with loaded_ at 0.
void TLocalizer::Load() {
    RestoreDefaultTexts();
    loaded_ = 0;
    if (FileName.empty() || locale_ == 0) return;
    String section = ToUtf16(std::to_string(locale_));
    for (size_t i = 0; i < std::size(kTexts); ++i) {
        auto value = plat::ProfileGetString(FileName, section, ToUtf16(kTexts[i].key));
        if (value && !value->empty()) {
            LoadedTexts()[i] = *value;
            ++loaded_;
        }
    }
}

// ---- styles -------------------------------------------------------------------

TGridStyle* TStyleRepository::CreateStyle(const String& name) {
    // The style belongs to the repository's owner when there is one, otherwise to the repository
    // itself.
    auto* s = new TGridStyle(Owner() ? Owner() : this);
    s->SetName(name);
    return s;
}

// ---- editor and columns ---------------------------------------------------------

TCellEditor::TCellEditor(TTableView& view, int row, TTableViewColumn& column)
    : view_(view), row_(row), column_(column), text_(CellText(view.Value(view.RowRecord(row), column))) {}

// A reference is returned, so the empty list for a column without combo properties has to be a
// static that outlives the call.
const TStringList& TCellEditor::Items() const {
    static const TStringList none;
    return column_.ComboBoxProperties() ? column_.ComboBoxProperties()->Items : none;
}

// -1 for a column that belongs to no view; otherwise its position in the view's column list.
int TTableViewColumn::Index() const {
    if (!view_) return -1;
    auto it = std::find(view_->columns_.begin(), view_->columns_.end(), this);
    return int(it - view_->columns_.begin());
}

// Created on first call and then kept by the column, so later calls return the same properties.
TComboBoxProperties& TTableViewColumn::ComboBox() {
    if (!combo_) combo_ = std::make_unique<TComboBoxProperties>();
    return *combo_;
}

// A column of no view only stores the order.
void TTableViewColumn::SetSortOrder(TSortOrder o) {
    if (!view_) {
        sortOrder_ = o;
        return;
    }
    // One sorting column at a time, as a click on a header does.
    for (TTableViewColumn* c : view_->columns_) c->sortOrder_ = TSortOrder::soNone;
    // Setting soNone also triggers a rebuild, which brings the rows back to record order.
    sortOrder_ = o;
    view_->Refresh();
}

// ---- navigator ------------------------------------------------------------------

namespace {
// These are the words of the "navigate" script step and the names in DumpView, indexed by
// TNavigatorButtonKind.
constexpr const char* kButtonNames[] = {"first",   "priorpage",    "prior",        "next",  "nextpage", "last",
                                        "insert",  "append",       "delete",       "edit",  "post",     "cancel",
                                        "refresh", "savebookmark", "gotobookmark", "filter"};
static_assert(std::size(kButtonNames) == size_t(TNavigatorButtonKind::Count));
}  // namespace

// The kind is not range-checked.
const char* NavigatorButtonName(TNavigatorButtonKind k) { return kButtonNames[size_t(k)]; }

// A button's own hint wins. Otherwise the localized default is taken by offset: Next, at position
// 3 in kButtonNames, maps to NavigatorFirst + 3, which is NavigatorNext.
String TGridNavigator::HintOf(TNavigatorButtonKind k) const {
    const TNavigatorButton& b = Button(k);
    if (!b.Hint.empty()) return b.Hint;
    return GridText(TGridText(int(TGridText::NavigatorFirst) + int(k)));
}

// ---- the view: data ---------------------------------------------------------------

TTableViewColumn* TTableView::CreateColumn(const String& name) {
    // Ownership follows the same rule as styles. The column joins columns_, gets an empty filter
    // slot so that filters_ stays index-aligned with columns_, and every existing record is
    // widened with an empty value. No refresh follows, because an empty filter and no sort order
    // cannot change the rows.
    auto* c = new TTableViewColumn(Owner() ? Owner() : this);
    c->SetName(name);
    c->view_ = this;
    columns_.push_back(c);
    filters_.emplace_back();
    for (auto& r : records_) r.resize(columns_.size());
    return c;
}

// A negative count becomes 0. New records get one empty value per column, and shrinking drops
// records from the end. The refresh then drops focus and selection from records that no longer
// exist.
void TTableView::SetRecordCount(int n) {
    records_.resize(size_t(std::max(0, n)), std::vector<TCellValue>(columns_.size()));
    Refresh();
}

// record is a record number, not a row; at() throws out_of_range for a bad record or column.
const TCellValue& TTableView::Value(int record, int column) const {
    return records_.at(size_t(record)).at(size_t(column));
}

// Without a filter or a sorted column, a changed value cannot add, drop or move a row, so rows_
// stays valid and the rebuild is skipped.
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
    // A column of no view gives index -1, which becomes a huge size_t that at() rejects.
    SetValue(record, c.Index(), std::move(v));
}

// A call outside an update does nothing. Only the EndUpdate that brings the count back to 0
// rebuilds.
void TTableView::EndUpdate() {
    if (updates_ > 0 && --updates_ == 0) RebuildRows();
}

// While an update is open the rebuild waits for the matching EndUpdate.
void TTableView::Refresh() {
    if (updates_ == 0) RebuildRows();
}

namespace {

// Whole-text match with "*" (any text) and "?" (one character).
bool Like(std::u16string_view text, std::u16string_view pattern, bool foldCase) {
    // With foldCase, both characters go through plat::FoldCase before they are compared.
    auto eq = [foldCase](char16_t a, char16_t b) { return foldCase ? plat::FoldCase(a) == plat::FoldCase(b) : a == b; };
    // starP is the last '*' seen and starT is the text position that star currently stretches to;
    // backtracking lets the star take one more character. Example: "a*c" against "abc". 'a'
    // matches; '*' records starP=1, starT=1; 'c' fails against 'b', so t becomes 2 and p becomes
    // 2; 'c' matches, and the pattern is used up, so the result is true.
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
    // Cells of different kinds are ordered by the index of their variant alternative, so each kind
    // sorts as one block.
    if (a.index() != b.index()) return a.index() < b.index() ? -1 : 1;
    if (const auto* i = std::get_if<int64_t>(&a)) {
        int64_t j = std::get<int64_t>(b);
        return *i < j ? -1 : *i > j ? 1 : 0;
    }
    // Texts compare by UTF-16 code unit, so case counts and 'Z' comes before 'a'.
    if (const auto* s = std::get_if<String>(&a)) return s->compare(std::get<String>(b));
    return 0;
}

}  // namespace

// except lets a column's drop-down ignore that column's own filter while still honouring the
// others. The record number is not range-checked here.
bool TTableView::Passes(int record, const TTableViewColumn* except) const {
    for (size_t c = 0; c < columns_.size(); ++c) {
        if (filters_[c].empty() || columns_[c] == except) continue;
        if (!Like(CellText(records_[size_t(record)][c]), filters_[c], FilterOptions.CaseInsensitive)) return false;
    }
    return true;
}

// refreshes_ counts every rebuild. Only the first column with a sort order is used, because of the
// break; stable_sort keeps record order among equal values in both directions.
void TTableView::RebuildRows() {
    ++refreshes_;
    rows_.clear();
    for (int r = 0; r < RecordCount(); ++r)
        if (Passes(r, nullptr)) rows_.push_back(r);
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
    // Selection and focus stay on visible records only.
    std::erase_if(selected_, [this](int rec) { return rec >= RecordCount() || RowOfRecord(rec) < 0; });
    // Focus stays on the same record if it is still shown, or else moves to the first row, or else
    // is -1. Example: rows [2, 7] with record 5 focused and then filtered out gives focusedRow_ 0
    // and focusedRecord_ 2.
    int row = focusedRecord_ >= 0 && focusedRecord_ < RecordCount() ? RowOfRecord(focusedRecord_) : -1;
    if (row < 0 && !rows_.empty()) row = 0;
    focusedRow_ = row;
    focusedRecord_ = row >= 0 ? rows_[size_t(row)] : -1;
    // The bookmark is dropped only when its record no longer exists; a bookmark on a filtered-out
    // record is kept.
    if (bookmark_ >= RecordCount()) bookmark_ = -1;
}

// Linear search; -1 when the record is not shown.
int TTableView::RowOfRecord(int record) const {
    auto it = std::find(rows_.begin(), rows_.end(), record);
    return it == rows_.end() ? -1 : int(it - rows_.begin());
}

// ---- the view: filter ---------------------------------------------------------------

void TTableView::SetFilter(const TTableViewColumn& c, const String& pattern) {
    // Index is -1 for a column of no view, and GridView rejects a column of another view. Setting
    // the same pattern again returns without a refresh or an event.
    int i = c.Index();
    if (i < 0 || c.GridView() != this) throw std::invalid_argument("the column belongs to another view");
    if (filters_[size_t(i)] == pattern) return;
    filters_[size_t(i)] = pattern;
    FilterChanged();
}

// When nothing is filtered there is no refresh and no OnFilterChanged.
void TTableView::ClearFilter() {
    if (!Filtered()) return;
    for (auto& f : filters_) f.clear();
    FilterChanged();
}

// Rows are rebuilt before the handler runs, so the handler sees the filtered rows, unless an
// update is open.
void TTableView::FilterChanged() {
    Refresh();
    if (OnFilterChanged) OnFilterChanged(this);
}

// A column of no view gives -1, which at() rejects.
String TTableView::Filter(const TTableViewColumn& c) const { return filters_.at(size_t(c.Index())); }

bool TTableView::Filtered() const {
    return std::any_of(filters_.begin(), filters_.end(), [](const String& f) { return !f.empty(); });
}

// Example: caption " Name" with pattern "A*" and caption "Age" with pattern "3?" give "Name LIKE
// 'A*' AND Age LIKE '3?'"; leading spaces of a caption are removed. With no filter at all, the
// localized "<Filter is Empty>" is returned.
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

// Distinct texts come from every record that passes the other columns' filters, regardless of the
// current order. They are sorted by code unit and cut to MaxDropDownCount only after sorting, so
// the first values in that order are kept. "(All)" and "(Custom...)" always come first.
std::vector<String> TTableView::FilterDropDown(const TTableViewColumn& c) const {
    std::vector<String> values;
    for (int r = 0; r < RecordCount(); ++r) {
        if (!Passes(r, &c)) continue;
        String t = CellText(Value(r, c));
        if (std::find(values.begin(), values.end(), t) == values.end()) values.push_back(t);
    }
    std::sort(values.begin(), values.end());
    if (FilterOptions.MaxDropDownCount > 0 && int(values.size()) > FilterOptions.MaxDropDownCount)
        values.resize(size_t(FilterOptions.MaxDropDownCount));
    std::vector<String> out{GridText(TGridText::FilterAll), GridText(TGridText::FilterCustom)};
    out.insert(out.end(), values.begin(), values.end());
    return out;
}

// ---- the view: focus and selection ------------------------------------------------------

int TTableView::FocusedRecord() const { return focusedRow_ >= 0 ? rows_[size_t(focusedRow_)] : -1; }

// A row outside 0..RowCount()-1 clears the focus. The selection is left untouched.
void TTableView::SetFocusedRow(int row) {
    if (row < 0 || row >= RowCount()) {
        focusedRow_ = -1;
        focusedRecord_ = -1;
        return;
    }
    focusedRow_ = row;
    focusedRecord_ = rows_[size_t(row)];
}

// i counts selected rows in display order, not in the order they were selected; at() throws when i
// is not less than the number selected.
int TTableView::SelectedRow(int i) const {
    std::vector<int> rows;
    for (int rec : selected_) rows.push_back(RowOfRecord(rec));
    std::sort(rows.begin(), rows.end());
    return rows.at(size_t(i));
}

// The row is turned into its record, because the selection holds record numbers.
bool TTableView::RowSelected(int row) const {
    if (row < 0 || row >= RowCount()) return false;
    return std::find(selected_.begin(), selected_.end(), rows_[size_t(row)]) != selected_.end();
}

// In single-select mode, selecting a row first clears the rest. Selecting a selected row, or
// deselecting one that is not selected, changes nothing.
void TTableView::SelectRow(int row, bool selected) {
    if (row < 0 || row >= RowCount()) return;
    int rec = rows_[size_t(row)];
    auto it = std::find(selected_.begin(), selected_.end(), rec);
    if (selected && it == selected_.end()) {
        if (!OptionsSelection.MultiSelect) selected_.clear();
        selected_.push_back(rec);
    } else if (!selected && it != selected_.end()) {
        selected_.erase(it);
    }
}

// Does nothing in single-select mode. Otherwise it replaces the selection with the shown rows
// only, not with the hidden records.
void TTableView::SelectAll() {
    if (!OptionsSelection.MultiSelect) return;
    selected_ = rows_;
}

// ---- what a person does -------------------------------------------------------------

void TTableView::CheckUsable(const char* what) const {
    // site_ is set by TGridLevel::SetGridView. A view without a grid fails here, as does one whose
    // grid UserCanReach rejects.
    if (!site_) throw ui::EScriptFailure("view '" + ToUtf8(Name()) + "' is shown by no grid; a user cannot " + what);
    if (!ui::UserCanReach(*site_))
        throw ui::EScriptFailure("the grid of view '" + ToUtf8(Name()) + "' is hidden or disabled; a user cannot " +
                                 what);
}

// Row numbers are positions among the shown rows, checked after the reachability check.
void TTableView::CheckRow(int row, const char* what) const {
    CheckUsable(what);
    if (row < 0 || row >= RowCount())
        throw ui::EScriptFailure("view '" + ToUtf8(Name()) + "' shows no row " + std::to_string(row) + " (it shows " +
                                 std::to_string(RowCount()) + "); a user cannot " + what);
}

// Shift wins over Ctrl when both are held. Shift replaces the selection with the range between the
// focused row (row 0 when nothing is focused) and the clicked row; focus on row 2 and a Shift
// click on row 5 select rows 2 to 5. Ctrl toggles the clicked row. Every case ends with the
// clicked row focused.
void TTableView::UserClickRow(int row, TShift shift) {
    CheckRow(row, "click it");
    if ((shift & (ssCtrl | ssShift)) && !OptionsSelection.MultiSelect)
        throw ui::EScriptFailure("view '" + ToUtf8(Name()) + "' selects one row only");
    if (shift & ssShift) {
        int from = std::max(0, focusedRow_);
        selected_.clear();
        for (int r = std::min(from, row); r <= std::max(from, row); ++r) selected_.push_back(rows_[size_t(r)]);
    } else if (shift & ssCtrl) {
        SelectRow(row, !RowSelected(row));
    } else {
        selected_.assign(1, rows_[size_t(row)]);
    }
    SetFocusedRow(row);
}

// Unlike SelectAll, single-select mode fails here instead of doing nothing.
void TTableView::UserSelectAll() {
    CheckUsable("select rows");
    if (!OptionsSelection.MultiSelect) throw ui::EScriptFailure("view '" + ToUtf8(Name()) + "' selects one row only");
    SelectAll();
}

// The row is clicked first, so focus and selection are as after a click. The handler's handled
// flag is not read afterwards.
void TTableView::UserDblClickCell(int row, TTableViewColumn& c) {
    UserClickRow(row);
    bool handled = false;
    if (OnCellDblClick) OnCellDblClick(this, row, &c, handled);
}

// Checks run in this order: click the row, editing allowed for the view and the column, combo box
// present, and in list style the text must be one of the items. The editor starts from the cell's
// current text.
void TTableView::UserPickValue(int row, TTableViewColumn& c, const String& text) {
    UserClickRow(row);
    std::string col = ToUtf8(c.Name());
    if (!OptionsData.Editing || !c.Options.Editing)
        throw ui::EScriptFailure("column '" + col + "' of view '" + ToUtf8(Name()) + "' cannot be edited");
    TComboBoxProperties* combo = c.ComboBoxProperties();
    if (!combo) throw ui::EScriptFailure("column '" + col + "' has no combo box");
    if (combo->DropDownListStyle && combo->Items.IndexOf(text) < 0)
        throw ui::EScriptFailure("the combo box of column '" + col + "' has no item \"" + ToUtf8(text) + "\"");
    TCellEditor editor(*this, row, c);
    if (editor.Text() == text) return;  // choosing the value the cell holds changes nothing
    editor.SetText(text);
    // The record is taken before the handler runs, so the value goes to the record the editor was
    // opened on even if the handler moves the focus; the handler may also change the editor's
    // text. SetValue may then rebuild and move that record to another row.
    int record = FocusedRecord();
    if (combo->OnEditValueChanged) combo->OnEditValueChanged(&editor);
    // Leaving the editor posts its value to the record it was opened on.
    if (record >= 0 && record < RecordCount()) SetValue(record, c, editor.Text());
}

// Only columns whose options allow filtering; an empty pattern removes the column's filter.
void TTableView::UserSetFilter(TTableViewColumn& c, const String& pattern) {
    CheckUsable("filter it");
    if (!c.Options.Filtering)
        throw ui::EScriptFailure("column '" + ToUtf8(c.Name()) + "' of view '" + ToUtf8(Name()) +
                                 "' cannot be filtered");
    SetFilter(c, pattern);
}

// Succeeds without effect when nothing is filtered, as long as the grid is reachable.
void TTableView::UserClearFilter() {
    CheckUsable("remove its filter");
    ClearFilter();
}

// Goes through SetSortOrder, so sorting this column clears the order of every other column.
void TTableView::UserSort(TTableViewColumn& c, TSortOrder o) {
    CheckUsable("sort it");
    if (!c.Options.Sorting)
        throw ui::EScriptFailure("column '" + ToUtf8(c.Name()) + "' of view '" + ToUtf8(Name()) + "' cannot be sorted");
    c.SetSortOrder(o);
}

// A fixed header of 20 and rows of 18 pixels: ClientHeight 200 gives (200 - 20) / 18 = 10 rows. At
// least 1; without a site the result is 1.
int TTableView::RowsPerPage() const {
    constexpr int kHeader = 20, kRow = 18;
    int h = site_ ? site_->ClientHeight() - kHeader : 0;
    return std::max(1, h / kRow);
}

// The navigator, and the button itself, must be visible, and the button enabled; Append, Insert
// and Delete also need their data option.
void TTableView::UserNavigate(TNavigatorButtonKind k) {
    CheckUsable("use its navigator");
    const TNavigatorButton& b = Navigator.Button(k);
    std::string name = NavigatorButtonName(k);
    if (!Navigator.Visible || !b.Visible || !b.Enabled)
        throw ui::EScriptFailure("navigator button '" + name + "' of view '" + ToUtf8(Name()) +
                                 "' is hidden or disabled");
    // Moves to a row clamped into the shown rows, selecting just that row; with no rows it does
    // nothing.
    auto go = [this](int row) {
        if (RowCount() == 0) return;
        row = std::clamp(row, 0, RowCount() - 1);
        selected_.assign(1, rows_[size_t(row)]);
        SetFocusedRow(row);
    };
    // With nothing focused, relative moves count from row 0.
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
            // Only shows the filter box; the filters stay as they are.
            FilterBoxVisible = true;
            return;
        case TNavigatorButtonKind::SaveBookmark:
            // Stores the focused record number, or -1 when nothing is focused.
            bookmark_ = FocusedRecord();
            return;
        case TNavigatorButtonKind::GotoBookmark:
            // Jumps only when the bookmarked record is shown under the current filter.
            if (bookmark_ >= 0 && RowOfRecord(bookmark_) >= 0) go(RowOfRecord(bookmark_));
            return;
        case TNavigatorButtonKind::Append:
        case TNavigatorButtonKind::Insert: {
            bool append = k == TNavigatorButtonKind::Append;
            if (!(append ? OptionsData.Appending : OptionsData.Inserting))
                throw ui::EScriptFailure("view '" + ToUtf8(Name()) + "' does not allow to " + name + " records");
            // Insert places the new record before the focused record. Append, or Insert with
            // nothing focused, adds it after the last record. rec is a record number, not a row.
            int rec = append || FocusedRecord() < 0 ? RecordCount() : FocusedRecord();
            records_.insert(records_.begin() + rec, std::vector<TCellValue>(columns_.size()));
            // Selected records at or after rec move up by one, so they still name the same
            // records.
            for (int& s : selected_) s += s >= rec;
            // The refresh then focuses the new record if it passes the filter, at its sorted
            // position; if it does not pass, focus moves to the first row.
            focusedRecord_ = rec;
            Refresh();
            return;
        }
        case TNavigatorButtonKind::Delete: {
            if (!OptionsData.Deleting)
                throw ui::EScriptFailure("view '" + ToUtf8(Name()) + "' does not allow to delete records");
            // With nothing focused there is nothing to delete.
            int rec = FocusedRecord();
            if (rec < 0) return;
            records_.erase(records_.begin() + rec);
            std::erase(selected_, rec);
            // Selected records after the deleted one move down by one to keep naming the same
            // records.
            for (int& s : selected_) s -= s > rec;
            // With -1 the refresh focuses the first row, if any.
            focusedRecord_ = -1;
            Refresh();
            return;
        }
        default:
            // Edit, Post and Cancel fall here and change nothing.
            return;  // edit, post and cancel: the grid edits in place
    }
}

// Gives a text dump: a columns line, the filter text, "rows N of M", then one line per shown row,
// marked ">" when focused and "*" when selected, cells joined by " | ". A navigator line follows
// when the navigator is visible.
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
    // With no rows, the view's own info text is used, or the localized "<No data to display>" when
    // it is empty.
    if (RowCount() == 0) {
        String info = OptionsView.NoDataToDisplayInfoText.empty() ? GridText(TGridText::NoDataToDisplay)
                                                                  : OptionsView.NoDataToDisplayInfoText;
        out += "  " + ToUtf8(info) + "\n";
    }
    for (int r = 0; r < RowCount(); ++r) {
        out += r == focusedRow_ ? "> " : "  ";
        out += RowSelected(r) ? "* " : "  ";
        int rec = rows_[size_t(r)];
        for (size_t c = 0; c < columns_.size(); ++c)
            out += (c ? " | " : "") + ToUtf8(CellText(records_[size_t(rec)][c]));
        out += "\n";
    }
    // Hidden buttons are left out; disabled ones are marked "(disabled)", and each shows its hint
    // text.
    if (Navigator.Visible) {
        out += "navigator:";
        for (int k = 0; k < int(TNavigatorButtonKind::Count); ++k) {
            const TNavigatorButton& b = Navigator.Button(TNavigatorButtonKind(k));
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
    // The old view loses its site only if it still points at this level's grid, so a view already
    // taken by another grid keeps that grid. The new view is sited on grid_, which CreateLevel
    // sets; a level not made by a grid gives a null site.
    if (view_ && view_->site_ == grid_) view_->site_ = nullptr;
    view_ = v;
    if (v) v->site_ = grid_;
}

// A new grid starts at 250 by 200 pixels with the window colour.
TGrid::TGrid(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 250, 200);
    Color = clWindow;
}

// grid_ must be set before SetGridView, which copies it into the view.
TGridLevel* TGrid::CreateLevel(const String& name) {
    auto* l = new TGridLevel(Owner() ? Owner() : this);
    l->SetName(name);
    l->grid_ = this;
    levels_.push_back(l);
    return l;
}

// Only the first level's view is shown and dumped.
TTableView* TGrid::ActiveView() const { return levels_.empty() ? nullptr : levels_.front()->GridView(); }

void TGrid::DumpProps(TDumpProps& props) const {
    TWinControl::DumpProps(props);
    if (NativeStyle) props.emplace_back("native", "");
}

// The view's dump goes after the usual children, with each of its lines padded by two spaces per
// indent level.
void TGrid::DumpChildren(std::string& out, int indent) const {
    TWinControl::DumpChildren(out, indent);
    TTableView* v = ActiveView();
    if (!v) return;
    std::string pad(size_t(indent) * 2, ' ');
    std::string text = v->DumpView();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        out += pad + text.substr(start, end - start) + "\n";
        start = end + 1;
    }
}

// Fails unless the column's view is shown by this menu's grid. A temporary menu named like this
// component is built with four items whose captions are localized texts. The items' handlers
// capture c by reference, so they are only valid while the column exists.
void TGridPopupMenu::PopupHeader(TTableViewColumn& c) {
    TTableView* view = c.GridView();
    if (!view || view->Site() != Grid)
        throw ui::EScriptFailure("column '" + ToUtf8(c.Name()) + "' is not shown by this menu's grid");
    TPopupMenu menu(nullptr);
    menu.SetName(Name());
    struct Entry {
        const char16_t* name;
        TGridText text;
        std::function<void()> run;
        bool enabled;
    };
    // The sort items are disabled for a column that cannot be sorted; Clear Sorting also needs a
    // current order.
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
        // Each item keeps its own copy of the action.
        item->OnClick = [run = e.run](TObject*) { run(); };
        menu.Items()->Add(item);
    }
    // The menu opens at the top-left corner of the grid's bounds rectangle.
    TRect r = Grid->BoundsRect();
    menu.Popup(r.Left, r.Top);
}

}  // namespace vcl

// ---- steps of the scripted user ------------------------------------------------------------

namespace ui {

namespace {

// Searches the form's component tree by name; a component with that name that is not a table view
// fails the same way as a missing one.
vcl::TTableView& ViewOf(vcl::TForm& f, const std::string& name) {
    auto* v = dynamic_cast<vcl::TTableView*>(f.FindComponentDeep(plat::ToUtf16(name)));
    if (!v) throw EScriptFailure("form '" + plat::ToUtf8(f.Name()) + "' has no table view '" + name + "'");
    return *v;
}

// Matches the column's component name, not its caption.
vcl::TTableViewColumn& ColumnOf(vcl::TTableView& v, const std::string& name) {
    for (int i = 0; i < v.ColumnCount(); ++i)
        if (plat::ToUtf8(v.Columns(i)->Name()) == name) return *v.Columns(i);
    throw EScriptFailure("table view '" + plat::ToUtf8(v.Name()) + "' has no column '" + name + "'");
}

// The whole word must be a number: "12" gives 12, while "12x", "x" or an out-of-range value fail
// with the same script error.
int RowNumber(const std::string& text, const std::string& where) {
    try {
        size_t used = 0;
        int n = std::stoi(text, &used);
        if (used == text.size()) return n;
    } catch (const std::exception&) {
    }
    throw EScriptFailure("script: '" + text + "' is no row number in " + where);
}

// Only these three lowercase words are accepted.
vcl::TSortOrder SortOf(const std::string& word, const std::string& where) {
    if (word == "asc") return vcl::TSortOrder::soAscending;
    if (word == "desc") return vcl::TSortOrder::soDescending;
    if (word == "none") return vcl::TSortOrder::soNone;
    throw EScriptFailure("script: sort needs asc, desc or none in " + where);
}

// Accepts exactly the names in kButtonNames, such as "nextpage".
vcl::TNavigatorButtonKind ButtonOf(const std::string& word, const std::string& where) {
    for (int k = 0; k < int(vcl::TNavigatorButtonKind::Count); ++k)
        if (word == vcl::NavigatorButtonName(vcl::TNavigatorButtonKind(k))) return vcl::TNavigatorButtonKind(k);
    throw EScriptFailure("script: '" + word + "' is no navigator button in " + where);
}

// Requires exactly n arguments, no more and no fewer.
void Need(const std::vector<std::string>& a, size_t n, const char* step, const std::string& where) {
    if (a.size() != n)
        throw EScriptFailure(std::string("script: step '") + step + "' in " + where + " needs " + std::to_string(n) +
                             " arguments");
}

// The grid's words in the script text:
//   rows VIEW N [N ...] | rows VIEW all, filter VIEW COLUMN "pattern" ("" removes it),
//   nofilter VIEW, pick VIEW ROW COLUMN "value", dblclickcell VIEW ROW COLUMN,
//   sort VIEW COLUMN asc|desc|none, navigate VIEW BUTTON, headermenu VIEW COLUMN
[[maybe_unused]] const bool kRegistered = [] {
    // These registrations run when kRegistered is initialized, before main, in the order written.
    RegisterStepWord("rows", [](const std::vector<std::string>& a, const std::string& where) {
        if (a.size() < 2) throw EScriptFailure("script: rows needs a view and rows in " + where);
        // "all" counts only as the sole argument after the view; "rows V all 2" fails because
        // "all" is parsed as a row number.
        if (a.size() == 2 && a[1] == "all") return SelectAllRows(a[0]);
        std::vector<int> rows;
        for (size_t i = 1; i < a.size(); ++i) rows.push_back(RowNumber(a[i], where));
        return SelectRows(a[0], rows);
    });
    RegisterStepWord("filter", [](const std::vector<std::string>& a, const std::string& where) {
        Need(a, 3, "filter", where);
        // The pattern is taken literally, so "" sets an empty filter, which removes it.
        return FilterColumn(a[0], a[1], plat::ToUtf16(a[2]));
    });
    RegisterStepWord("nofilter", [](const std::vector<std::string>& a, const std::string& where) {
        Need(a, 1, "nofilter", where);
        return ClearFilter(a[0]);
    });
    RegisterStepWord("pick", [](const std::vector<std::string>& a, const std::string& where) {
        Need(a, 4, "pick", where);
        return PickValue(a[0], RowNumber(a[1], where), a[2], plat::ToUtf16(a[3]));
    });
    RegisterStepWord("dblclickcell", [](const std::vector<std::string>& a, const std::string& where) {
        Need(a, 3, "dblclickcell", where);
        return DblClickCell(a[0], RowNumber(a[1], where), a[2]);
    });
    RegisterStepWord("sort", [](const std::vector<std::string>& a, const std::string& where) {
        Need(a, 3, "sort", where);
        return SortColumn(a[0], a[1], SortOf(a[2], where));
    });
    RegisterStepWord("navigate", [](const std::vector<std::string>& a, const std::string& where) {
        Need(a, 2, "navigate", where);
        return Navigate(a[0], ButtonOf(a[1], where));
    });
    RegisterStepWord("headermenu", [](const std::vector<std::string>& a, const std::string& where) {
        Need(a, 2, "headermenu", where);
        return HeaderMenu(a[0], a[1]);
    });
    return true;
}();

}  // namespace

// The first row is a plain click and each later one a Ctrl click, so more than one row needs
// MultiSelect, and a repeated row number toggles that row off again. Row numbers are positions
// among the rows shown when the step runs.
Step SelectRows(const std::string& view, std::vector<int> rows) {
    std::string text;
    for (int r : rows) text += " " + std::to_string(r);
    return {"select rows" + text + " of " + view, [view, rows](vcl::TForm& f) {
                vcl::TTableView& v = ViewOf(f, view);
                if (rows.empty()) throw EScriptFailure("no rows to select in '" + view + "'");
                v.UserClickRow(rows.front());
                for (size_t i = 1; i < rows.size(); ++i) v.UserClickRow(rows[i], vcl::ssCtrl);
            }};
}

// Fails in single-select mode.
Step SelectAllRows(const std::string& view) {
    return {"select all rows of " + view, [view](vcl::TForm& f) { ViewOf(f, view).UserSelectAll(); }};
}

Step FilterColumn(const std::string& view, const std::string& column, const std::u16string& pattern) {
    return {"filter " + column + " of " + view, [=](vcl::TForm& f) {
                vcl::TTableView& v = ViewOf(f, view);
                v.UserSetFilter(ColumnOf(v, column), pattern);
            }};
}

Step ClearFilter(const std::string& view) {
    return {"remove the filter of " + view, [view](vcl::TForm& f) { ViewOf(f, view).UserClearFilter(); }};
}

// The step's description names the value and the row but not the column.
Step PickValue(const std::string& view, int row, const std::string& column, const std::u16string& value) {
    return {"pick \"" + plat::ToUtf8(value) + "\" in row " + std::to_string(row) + " of " + view, [=](vcl::TForm& f) {
                vcl::TTableView& v = ViewOf(f, view);
                v.UserPickValue(row, ColumnOf(v, column), value);
            }};
}

// The row is clicked before the double-click handler runs.
Step DblClickCell(const std::string& view, int row, const std::string& column) {
    return {"double-click row " + std::to_string(row) + " of " + view, [=](vcl::TForm& f) {
                vcl::TTableView& v = ViewOf(f, view);
                v.UserDblClickCell(row, ColumnOf(v, column));
            }};
}

Step SortColumn(const std::string& view, const std::string& column, vcl::TSortOrder order) {
    return {"sort " + column + " of " + view, [=](vcl::TForm& f) {
                vcl::TTableView& v = ViewOf(f, view);
                v.UserSort(ColumnOf(v, column), order);
            }};
}

Step Navigate(const std::string& view, vcl::TNavigatorButtonKind button) {
    return {std::string("navigator ") + vcl::NavigatorButtonName(button) + " of " + view,
            [=](vcl::TForm& f) { ViewOf(f, view).UserNavigate(button); }};
}

// Only direct components of the form are searched, and the first TGridPopupMenu whose Grid is the
// view's grid is used.
Step HeaderMenu(const std::string& view, const std::string& column) {
    return {"right-click the header " + column + " of " + view, [=](vcl::TForm& f) {
                vcl::TTableView& v = ViewOf(f, view);
                vcl::TTableViewColumn& c = ColumnOf(v, column);
                for (int i = 0; i < f.ComponentCount(); ++i)
                    if (auto* m = dynamic_cast<vcl::TGridPopupMenu*>(f.Components(i)); m && m->Grid == v.Site())
                        return m->PopupHeader(c);
                throw EScriptFailure("the grid of view '" + view + "' has no pop-up menu");
            }};
}

}  // namespace ui
