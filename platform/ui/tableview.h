// The data grid of the headless component library: a grid control that
// shows one table view through a level, the table view's columns (plain or
// with a combo-box editor), its records, a row filter, sorting, focus and
// selection of the visible rows and a navigator, and the localiser that
// gives the grid its texts.
//
// What the view promises:
// - Records are addressed by their index in the data; rows by their place
//   in the view, which holds only the records that pass the filter, in the
//   order of the sorting column. Every change of data, filter or sorting
//   rebuilds the rows (at the end of an update when one is open). The row of
//   a record, whether a row is selected and the i-th selected row are looked
//   up, not searched, so that a pass over all rows stays linear.
// - Only visible rows are focused and selected: a filter that hides a row
//   takes it out of the selection; a hidden focused row gives the focus to
//   the first visible row.
// - A filter is one pattern per column: "*" stands for any text, "?" for one
//   character, everything else for itself; a cell passes when its whole text
//   matches, without regard to case unless the filter option says otherwise.
//   The filter-changed event fires after every change of the filter.
// - What a person can do is done through the User... members (the scripted
//   user's steps below call them): a column that cannot be edited, filtered
//   or sorted, a hidden or disabled navigator button or a second selected row
//   without multi-selection end with ui::EScriptFailure, as a person could
//   not have done it.
// - The grid's own texts (navigator hints, filter and menu captions) come from
//   the localiser's file when one is active, else from English defaults.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "ui/controls.h"
#include "ui/script.h"

namespace vcl {

// The value of a cell: none, an integer or a text.
using TCellValue = std::variant<std::monostate, int64_t, String>;
// The text a cell shows (decimal for integers, empty for none).
String CellText(const TCellValue& v);

// ---- texts of the grid ----------------------------------------------------------

enum class TGridText {
    NavigatorFirst, NavigatorPriorPage, NavigatorPrior, NavigatorNext, NavigatorNextPage, NavigatorLast,
    NavigatorInsert, NavigatorAppend, NavigatorDelete, NavigatorEdit, NavigatorPost, NavigatorCancel,
    NavigatorRefresh, NavigatorSaveBookmark, NavigatorGotoBookmark, NavigatorFilter,
    FilterAll, FilterCustom, FilterBlanks, FilterNonBlanks, FilterBoxCustomize, FilterBoxEmpty,
    NoDataToDisplay, MenuSortAscending, MenuSortDescending, MenuClearSorting, MenuBestFit,
    Count
};
// The text in force: the active localiser's, else the English default.
String GridText(TGridText id);
// The key of the text in a localisation file ("NavigatorFirst", ...).
const char* GridTextKey(TGridText id);

// Reads the grid's texts from an ini file with one section per locale id
// ("[1031]"), a key per text. Activating it (or changing the locale of an
// active one) loads the section; keys that the section lacks keep their
// defaults. Deactivating or destroying the active localiser restores the
// defaults. Only one localiser is in force at a time: the last activated.
class TLocalizer : public TComponent {
    VCL_CLASS(TLocalizer, TComponent, "TLocalizer")
public:
    explicit TLocalizer(TComponent* owner) : TComponent(owner) {}
    ~TLocalizer() override;
    String FileName;
    bool Active() const { return active_; }
    void SetActive(bool v);
    int Locale() const { return locale_; }
    void SetLocale(int locale);
    // How many texts the file gave for the locale at the last load.
    int LoadedCount() const { return loaded_; }

private:
    void Load();
    bool active_ = false;
    int locale_ = 0;
    int loaded_ = 0;
};

// ---- styles -----------------------------------------------------------------

class TGridStyle : public TComponent {
    VCL_CLASS(TGridStyle, TComponent, "TGridStyle")
public:
    explicit TGridStyle(TComponent* owner) : TComponent(owner) {}
    TColor Color = clWindow;
};

class TStyleRepository : public TComponent {
    VCL_CLASS(TStyleRepository, TComponent, "TStyleRepository")
public:
    explicit TStyleRepository(TComponent* owner) : TComponent(owner) {}
    // A style owned by the repository's owner, so that it is found by name.
    TGridStyle* CreateStyle(const String& name);
};

// ---- columns ------------------------------------------------------------------

class TTableView;

// The editor of a combo-box column: its items, whether entry is restricted
// to them, and the event that fires when the editor's value changed (its
// sender is the editor).
struct TComboBoxProperties {
    TStringList Items;
    bool DropDownListStyle = true;  // only items can be entered
    int DropDownRows = 8;
    TNotifyEvent OnEditValueChanged;
};

// The in-place editor of a cell while a person changes it.
class TCellEditor : public TObject {
public:
    TCellEditor(TTableView& view, int row, class TTableViewColumn& column);
    TTableView& View() const { return view_; }
    int Row() const { return row_; }
    TTableViewColumn& Column() const { return column_; }
    const String& Text() const { return text_; }
    void SetText(const String& s) { text_ = s; }
    // The combo-box items the editor offers (empty for a plain column).
    const TStringList& Items() const;
    void Refresh() { ++refreshes_; }
    int RefreshCount() const { return refreshes_; }

private:
    TTableView& view_;
    int row_;
    TTableViewColumn& column_;
    String text_;
    int refreshes_ = 0;
};

enum class TSortOrder { soNone, soAscending, soDescending };

class TTableViewColumn : public TComponent {
    VCL_CLASS(TTableViewColumn, TComponent, "TTableViewColumn")
public:
    explicit TTableViewColumn(TComponent* owner) : TComponent(owner) {}
    TTableView* GridView() const { return view_; }
    // Position among the view's columns.
    int Index() const;

    String Caption;
    int Width = 64;
    int MinWidth = 0;
    struct {
        bool Editing = true;
        bool Filtering = true;
        bool Sorting = true;
        bool Moving = true;
        bool IncSearch = true;
    } Options;

    // Makes the column a combo-box column (or gives its properties).
    TComboBoxProperties& ComboBox();
    TComboBoxProperties* ComboBoxProperties() const { return combo_.get(); }

    TSortOrder SortOrder() const { return sortOrder_; }
    void SetSortOrder(TSortOrder o);

private:
    friend class TTableView;
    TTableView* view_ = nullptr;
    std::unique_ptr<TComboBoxProperties> combo_;
    TSortOrder sortOrder_ = TSortOrder::soNone;
};

// ---- navigator ------------------------------------------------------------------

enum class TNavigatorButtonKind {
    First, PriorPage, Prior, Next, NextPage, Last, Insert, Append, Delete, Edit, Post, Cancel, Refresh,
    SaveBookmark, GotoBookmark, Filter, Count
};
// The script name of a button ("first", "priorpage", ...).
const char* NavigatorButtonName(TNavigatorButtonKind k);

struct TNavigatorButton {
    bool Visible = true;
    bool Enabled = true;
    String Hint;  // empty: the grid text of the button
};

class TGridNavigator {
public:
    bool Visible = false;
    TNavigatorButton& Button(TNavigatorButtonKind k) { return buttons_.at(size_t(k)); }
    const TNavigatorButton& Button(TNavigatorButtonKind k) const { return buttons_.at(size_t(k)); }
    // The hint a person sees on the button.
    String HintOf(TNavigatorButtonKind k) const;

private:
    std::array<TNavigatorButton, size_t(TNavigatorButtonKind::Count)> buttons_{};
};

// ---- the table view --------------------------------------------------------------

class TGrid;

class TTableView : public TComponent {
    VCL_CLASS(TTableView, TComponent, "TTableView")
public:
    explicit TTableView(TComponent* owner) : TComponent(owner) {}

    // A column owned by the view's owner (found by name on the form).
    TTableViewColumn* CreateColumn(const String& name);
    int ColumnCount() const { return int(columns_.size()); }
    TTableViewColumn* Columns(int i) const { return columns_.at(size_t(i)); }

    // The grid that shows the view (through a level), or null.
    TGrid* Site() const { return site_; }

    // ---- data
    int RecordCount() const { return int(records_.size()); }
    // New records are empty; fewer records drop the last ones.
    void SetRecordCount(int n);
    const TCellValue& Value(int record, int column) const;
    void SetValue(int record, int column, TCellValue v);
    const TCellValue& Value(int record, const TTableViewColumn& c) const { return Value(record, c.Index()); }
    void SetValue(int record, const TTableViewColumn& c, TCellValue v);
    // Nested updates: rows are rebuilt once, when the last update ends.
    void BeginUpdate() { ++updates_; }
    void EndUpdate();
    // Rebuilds the rows from data, filter and sorting (refresh of the data).
    void Refresh();
    int RefreshCount() const { return refreshes_; }

    // ---- rows: the records that pass the filter, in display order
    int RowCount() const { return int(rows_.size()); }
    int RowRecord(int row) const { return rows_.at(size_t(row)); }
    // The row that shows a record, or -1 when the filter hides it.
    int RowOfRecord(int record) const;
    // Records that pass the filter (what the data controller calls the
    // filtered record count).
    int FilteredRecordCount() const { return RowCount(); }

    // ---- filter
    struct {
        bool CaseInsensitive = true;
        int MaxDropDownCount = 0;  // values a column's filter drop-down lists; 0: all
    } FilterOptions;
    // Sets a column's pattern; an empty pattern removes the column's filter.
    void SetFilter(const TTableViewColumn& c, const String& pattern);
    void ClearFilter();
    // The column's pattern, empty when it has none.
    String Filter(const TTableViewColumn& c) const;
    bool Filtered() const;
    // The filter as a person reads it in the filter box ("Col LIKE 'x' AND ...").
    String FilterText() const;
    // The column's filter drop-down: the texts for all and custom, then the
    // distinct cell texts of the records that pass the other columns'
    // filters, sorted, at most MaxDropDownCount of them.
    std::vector<String> FilterDropDown(const TTableViewColumn& c) const;
    TNotifyEvent OnFilterChanged;  // sender: the view

    // ---- focus and selection (rows)
    struct {
        bool MultiSelect = false;
    } OptionsSelection;
    int FocusedRow() const { return focusedRow_; }
    // The focused record, -1 when no row is focused.
    int FocusedRecord() const;
    void SetFocusedRow(int row);
    int SelectedRowCount() const { return int(selected_.size()); }
    // The i-th selected row, in display order.
    int SelectedRow(int i) const;
    bool RowSelected(int row) const;
    void SelectRow(int row, bool selected);
    void ClearSelection() { SetSelection({}); }
    void SelectAll();

    // ---- options
    struct {
        bool Editing = true;
        bool Appending = false;
        bool Deleting = true;
        bool Inserting = true;
    } OptionsData;
    struct {
        bool ColumnAutoWidth = false;
        bool CellAutoHeight = false;
        bool GroupByBox = true;
        bool Indicator = false;
        String NoDataToDisplayInfoText;  // empty: the grid text
        String FilterRowInfoText;
    } OptionsView;
    struct {
        int BestFitMaxRecordCount = 0;
    } OptionsBehavior;
    struct {
        bool ColumnsQuickCustomizationReordering = true;
    } OptionsCustomize;
    TGridNavigator Navigator;
    TGridStyle* Background = nullptr;
    bool FilterBoxVisible = false;

    // ---- events
    // A double click on a cell; handled true stops the default (editing).
    std::function<void(TTableView* sender, int row, TTableViewColumn* column, bool& handled)> OnCellDblClick;

    // ---- what a person does
    // A click on a row: focuses it; with Ctrl it toggles the row's selection
    // (multi-selection only), with Shift it selects the range from the
    // focused row, else it becomes the one selected row.
    void UserClickRow(int row, TShift shift = 0);
    // Ctrl+A: selects every visible row (multi-selection only).
    void UserSelectAll();
    void UserDblClickCell(int row, TTableViewColumn& c);
    // Opens the cell's combo box, chooses the item with this text (it must
    // be one where entry is restricted to the items), fires the value-changed
    // event and posts the editor's value to the focused record. A row that is
    // focused and selected is edited as it is (the selection stays); any
    // other row is clicked first.
    void UserPickValue(int row, TTableViewColumn& c, const String& text);
    void UserSetFilter(TTableViewColumn& c, const String& pattern);
    void UserClearFilter();
    void UserSort(TTableViewColumn& c, TSortOrder o);
    void UserNavigate(TNavigatorButtonKind k);
    // Visible rows per page for the navigator's page buttons.
    int RowsPerPage() const;

    // The view as text: columns, then one line per visible row.
    std::string DumpView() const;

private:
    friend class TGrid;
    friend class TGridLevel;
    friend class TTableViewColumn;
    void RebuildRows();
    bool Passes(int record, const TTableViewColumn* except) const;
    void FilterChanged();
    void CheckRow(int row, const char* what) const;
    void CheckUsable(const char* what) const;
    std::vector<TTableViewColumn*> columns_;
    std::vector<std::vector<TCellValue>> records_;
    // Replaces the selection by these records.
    void SetSelection(std::vector<int> records);
    std::vector<int> rows_;
    std::vector<int> rowOfRecord_;  // per record: the row that shows it, -1 when hidden
    std::vector<String> filters_;   // per column
    std::vector<int> selected_;     // records, in the order they were selected
    std::vector<uint8_t> isSelected_;  // per record
    mutable std::vector<int> selectedRows_;  // the selected rows in display order, made when asked for
    mutable bool selectedRowsValid_ = false;
    int focusedRow_ = -1;
    int focusedRecord_ = -1;
    int bookmark_ = -1;
    int updates_ = 0;
    int refreshes_ = 0;
    TGrid* site_ = nullptr;
};

// A level of the grid: which view it shows.
class TGridLevel : public TComponent {
    VCL_CLASS(TGridLevel, TComponent, "TGridLevel")
public:
    explicit TGridLevel(TComponent* owner) : TComponent(owner) {}
    TTableView* GridView() const { return view_; }
    void SetGridView(TTableView* v);

private:
    friend class TGrid;
    TTableView* view_ = nullptr;
    TGrid* grid_ = nullptr;
};

class TGrid : public TWinControl {
    VCL_CLASS(TGrid, TWinControl, "TGrid")
public:
    explicit TGrid(TComponent* owner);
    // A level owned by the grid's owner.
    TGridLevel* CreateLevel(const String& name);
    int LevelCount() const { return int(levels_.size()); }
    TGridLevel* Levels(int i) const { return levels_.at(size_t(i)); }
    // The view of the first level, or null.
    TTableView* ActiveView() const;
    bool NativeStyle = false;
    void DumpProps(TDumpProps& props) const override;

protected:
    void DumpChildren(std::string& out, int indent) const override;

private:
    std::vector<TGridLevel*> levels_;
};

// The grid's standard pop-up menus: a right click on a column header pops
// up the header menu (sorting and best fit), whose items the scripted user
// chooses ("popup <menu-name> -> <item>"; items SortAscending,
// SortDescending, ClearSorting, BestFit).
class TGridPopupMenu : public TComponent {
    VCL_CLASS(TGridPopupMenu, TComponent, "TGridPopupMenu")
public:
    explicit TGridPopupMenu(TComponent* owner) : TComponent(owner) {}
    TGrid* Grid = nullptr;
    void PopupHeader(TTableViewColumn& c);
};

}  // namespace vcl

namespace ui {

// Steps of the scripted user on a table view found by name; rows are places
// in the view (0 = the first visible row), columns are found by name.
// Selects these rows: a click on the first, Ctrl+clicks on the others.
Step SelectRows(const std::string& view, std::vector<int> rows);
Step SelectAllRows(const std::string& view);
Step FilterColumn(const std::string& view, const std::string& column, const std::u16string& pattern);
Step ClearFilter(const std::string& view);
Step PickValue(const std::string& view, int row, const std::string& column, const std::u16string& value);
Step DblClickCell(const std::string& view, int row, const std::string& column);
Step SortColumn(const std::string& view, const std::string& column, vcl::TSortOrder order);
Step Navigate(const std::string& view, vcl::TNavigatorButtonKind button);
// Right click on a column header: the grid's pop-up menu of that header.
Step HeaderMenu(const std::string& view, const std::string& column);

}  // namespace ui
