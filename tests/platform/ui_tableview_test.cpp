// The table view of the headless grid: row filter, selection of the visible
// rows, the combo-box column, sorting, the navigator, its texts and the
// scripted user's grid steps.
#include <gtest/gtest.h>

#include "ui/tableview.h"
#include "ui/vcl.h"

using namespace vcl;

namespace {

// One record's values for the No, Kind, Sk and Proc columns.
struct Device {
    const char16_t* no;
    const char16_t* kind;
    int64_t sk;
    const char16_t* procedure;
};

// Five devices; the designation column is filtered, the procedure column is
// a combo box of three procedures.
const Device kDevices[] = {
    {u"A1", u"Bohrmaschine", 1, u"Standard"}, {u"a1", u"bohrhammer", 2, u""},
    {u"A10", u"Kabeltrommel", 1, u"Leitung"}, {u"B2", u"Wasserkocher", 2, u""},
    {u"B*", u"Bohr*", 0, u"Standard"},
};

// A grid with one level that shows a table view of five columns. Record k gets index k + 1 and the
// values of kDevices[k]. The popup menu is tied to the grid, and fBtn_OK ends a modal showing with
// mrOk.
class TDLG_GridSample : public TForm {
    VCL_CLASS(TDLG_GridSample, TForm, "TDLG_GridSample")
public:
    explicit TDLG_GridSample(TComponent* owner) : TForm(owner) {
        SetName(u"DLG_GridSample");
        SetClientSize(600, 400);
        Grid = new TGrid(this);
        Grid->SetName(u"Grid");
        Grid->SetParent(this);
        Grid->SetAlign(TAlign::alClient);
        Level = Grid->CreateLevel(u"GridLevel1");
        View = new TTableView(this);
        View->SetName(u"TableView");
        Level->SetGridView(View);
        Index = View->CreateColumn(u"TableView_Index");
        No = View->CreateColumn(u"TableViewDev_No");
        Kind = View->CreateColumn(u"TableViewDev_Kind");
        Sk = View->CreateColumn(u"TableViewDev_EquiClass");
        Proc = View->CreateColumn(u"TableViewTestProcedure");
        Kind->Caption = u" Bezeichnung";
        No->Caption = u" Inventar-Nr.";
        for (const char16_t* p : {u"Standard", u"Leitung", u"Medizin"}) Proc->ComboBox().Items.Add(p);
        // The index column takes part in no filtering, sorting or editing; the sorting test relies
        // on this when it expects sorting TableView_Index to fail.
        Index->Options.Filtering = Index->Options.Sorting = Index->Options.Editing = false;
        // No cannot be edited, so picking a value into it fails.
        No->Options.Editing = false;
        // The record count is set before any value, because the values are stored by record
        // number.
        View->SetRecordCount(int(std::size(kDevices)));
        for (int k = 0; k < int(std::size(kDevices)); ++k) {
            View->SetValue(k, *Index, int64_t(k + 1));
            View->SetValue(k, *No, String(kDevices[k].no));
            View->SetValue(k, *Kind, String(kDevices[k].kind));
            View->SetValue(k, *Sk, kDevices[k].sk);
            View->SetValue(k, *Proc, String(kDevices[k].procedure));
        }
        Menu = new TGridPopupMenu(this);
        Menu->SetName(u"GridPopupMenu");
        Menu->Grid = Grid;
        fBtn_OK = new TButton(this);
        fBtn_OK->SetName(u"fBtn_OK");
        fBtn_OK->SetParent(this);
        fBtn_OK->ModalResult = mrOk;
        EndLoading();
        Show();  // steps outside a modal showing need a form a person sees
    }
    // The records of the visible rows, in display order.
    std::vector<int> Rows() const {
        std::vector<int> out;
        for (int r = 0; r < View->RowCount(); ++r) out.push_back(View->RowRecord(r));
        return out;
    }
    // The records of the selected rows, listed in the order SelectedRow gives them. The rebuild
    // test checks that this is display order.
    std::vector<int> SelectedRecords() const {
        std::vector<int> out;
        for (int i = 0; i < View->SelectedRowCount(); ++i) out.push_back(View->RowRecord(View->SelectedRow(i)));
        return out;
    }
    TGrid* Grid;
    TGridLevel* Level;
    TTableView* View;
    TTableViewColumn *Index, *No, *Kind, *Sk, *Proc;
    TGridPopupMenu* Menu;
    TButton* fBtn_OK;
};

// Resetting the scripted user before and after each test keeps queued steps and popup choices from
// reaching another test.
class UiTableView : public ::testing::Test {
protected:
    void SetUp() override { ui::User().Reset(); }
    void TearDown() override { ui::User().Reset(); }
    TDLG_GridSample form{nullptr};
};

TEST_F(UiTableView, FilterKeepsTheRecordsWhoseWholeTextMatches) {
    struct Case {
        const char* what;
        std::vector<std::pair<TTableViewColumn * TDLG_GridSample::*, const char16_t*>> filters;
        bool caseInsensitive;
        std::vector<int> rows;
    };
    // Examples of the expected rows: "A?" matches A1 and a1 but not A10. "B*" matches B2 and B*,
    // which are records 3 and 4. Case-sensitive "bohr*" matches only record 1. "*e*" keeps records
    // 0, 2 and 3, and Sk 1 narrows them to 0 and 2.
    const Case cases[] = {
        {"no filter", {}, true, {0, 1, 2, 3, 4}},
        {"star: any text, without regard to case", {{&TDLG_GridSample::Kind, u"bohr*"}}, true, {0, 1, 4}},
        {"with regard to case when the option says so", {{&TDLG_GridSample::Kind, u"bohr*"}}, false, {1}},
        {"no wildcard: the whole text", {{&TDLG_GridSample::No, u"A1"}}, true, {0, 1}},
        {"question mark: exactly one character", {{&TDLG_GridSample::No, u"A?"}}, true, {0, 1}},
        {"a star in the data is matched by a star", {{&TDLG_GridSample::No, u"B*"}}, true, {3, 4}},
        {"integer column by its decimal text", {{&TDLG_GridSample::Sk, u"2"}}, true, {1, 3}},
        {"two columns: both must match",
         {{&TDLG_GridSample::Kind, u"*e*"}, {&TDLG_GridSample::Sk, u"1"}},
         true,
         {0, 2}},
        {"empty cells by an empty-matching star", {{&TDLG_GridSample::Proc, u"*"}}, true, {0, 1, 2, 3, 4}},
        {"nothing matches", {{&TDLG_GridSample::No, u"Z*"}}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The filter is cleared before the handler is set, so only the SetFilter calls of this
        // case are counted, one change each.
        form.View->ClearFilter();
        form.View->FilterOptions.CaseInsensitive = c.caseInsensitive;
        int changes = 0;
        form.View->OnFilterChanged = [&](TObject* sender) {
            EXPECT_EQ(sender, form.View);
            ++changes;
        };
        for (const auto& [column, pattern] : c.filters) form.View->SetFilter(*(form.*column), pattern);
        EXPECT_EQ(form.Rows(), c.rows);
        EXPECT_EQ(form.View->FilteredRecordCount(), int(c.rows.size()));
        // Filtering only hides rows; all five records remain.
        EXPECT_EQ(form.View->RecordCount(), 5);
        EXPECT_EQ(changes, int(c.filters.size()));
        // The handler refers to this iteration's changes, so it is removed before the next case
        // clears the filter.
        form.View->OnFilterChanged = nullptr;
    }
    form.View->ClearFilter();
    EXPECT_FALSE(form.View->Filtered());
    EXPECT_EQ(form.View->RowCount(), 5);
}

TEST_F(UiTableView, SelectionAndFocusStayOnVisibleRows) {
    struct Case {
        const char* what;
        bool multi;
        std::vector<ui::Step> steps;
        std::vector<int> selected;  // records
        int focused;                // record
        bool fails;
    };
    // Examples: the clicks 1, 2, 1 select row 1, add row 2 and take row 1 out again, leaving {2};
    // focus stays on the row clicked last. Filtering Sk 2 shows records 1 and 3, so row 1 is
    // record 3 and there is no row 2. When a filter hides every selected row, the focus moves to
    // the first visible record.
    const Case cases[] = {
        {"a click selects one row", false, {ui::SelectRows("TableView", {2})}, {2}, 2, false},
        {"a second row needs multi-selection", false, {ui::SelectRows("TableView", {0, 3})}, {0}, 0, true},
        {"Ctrl-clicks add rows", true, {ui::SelectRows("TableView", {3, 0})}, {0, 3}, 0, false},
        {"a Ctrl-click on a selected row takes it out", true, {ui::SelectRows("TableView", {1, 2, 1})}, {2}, 1, false},
        {"select all takes the visible rows only",
         true,
         {ui::FilterColumn("TableView", "TableViewDev_Kind", u"Bohr*"), ui::SelectAllRows("TableView")},
         {0, 1, 4},
         0,
         false},
        {"a filter takes hidden rows out of the selection and moves the focus",
         true,
         {ui::SelectRows("TableView", {3, 2}), ui::FilterColumn("TableView", "TableViewDev_Kind", u"Bohr*")},
         {},
         0,
         false},
        {"rows are places in the filtered view",
         true,
         {ui::FilterColumn("TableView", "TableViewDev_EquiClass", u"2"), ui::SelectRows("TableView", {1})},
         {3},
         3,
         false},
        {"a row beyond the visible ones cannot be clicked",
         false,
         {ui::FilterColumn("TableView", "TableViewDev_EquiClass", u"2"), ui::SelectRows("TableView", {2})},
         {},
         1,
         true},
        {"removing the filter keeps the selection",
         true,
         {ui::FilterColumn("TableView", "TableViewDev_EquiClass", u"1"), ui::SelectAllRows("TableView"),
          ui::ClearFilter("TableView")},
         {0, 2},
         0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case uses a form of its own, so the selection, filter and focus of one case cannot
        // carry over to the next.
        TDLG_GridSample f(nullptr);
        f.View->OptionsSelection.MultiSelect = c.multi;
        bool failed = false;
        try {
            for (const ui::Step& s : c.steps) ui::RunStep(s, f);
        } catch (const ui::EScriptFailure&) {
            failed = true;
        }
        EXPECT_EQ(failed, c.fails);
        EXPECT_EQ(f.SelectedRecords(), c.selected);
        EXPECT_EQ(f.View->FocusedRecord(), c.focused);
    }
}

// Filtering Sk 2 leaves records 1 and 3, so row 1 of the pick is record 3. The value lands there,
// while record 1 keeps its empty procedure.
TEST_F(UiTableView, PickingAComboValueRunsTheHandlerWithTheEditorAndPostsItsValue) {
    std::vector<String> seen;
    form.Proc->ComboBox().OnEditValueChanged = [&](TObject* sender) {
        auto* editor = dynamic_cast<TCellEditor*>(sender);
        ASSERT_NE(editor, nullptr);
        seen.push_back(editor->Text());
        EXPECT_EQ(editor->Items().Count(), 3);
        // The record still holds the old value while the handler runs.
        EXPECT_EQ(CellText(form.View->Value(form.View->FocusedRecord(), *form.Proc)), u"");
    };
    form.View->SetFilter(*form.Sk, u"2");
    ui::RunStep(ui::PickValue("TableView", 1, "TableViewTestProcedure", u"Medizin"), form);
    EXPECT_EQ(seen, std::vector<String>{u"Medizin"});
    EXPECT_EQ(CellText(form.View->Value(3, *form.Proc)), u"Medizin");
    EXPECT_EQ(CellText(form.View->Value(1, *form.Proc)), u"");

    // Every one of these picks fails before the handler runs, so seen still holds only the first
    // value.
    struct Bad {
        const char* what;
        ui::Step step;
    };
    const Bad bad[] = {
        {"not an item", ui::PickValue("TableView", 0, "TableViewTestProcedure", u"Eigener")},
        {"column without combo box", ui::PickValue("TableView", 0, "TableViewDev_Kind", u"x")},
        {"column not editable", ui::PickValue("TableView", 0, "TableViewDev_No", u"x")},
        {"no such column", ui::PickValue("TableView", 0, "Nope", u"Standard")},
        {"no such view", ui::PickValue("Nope", 0, "TableViewTestProcedure", u"Standard")},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        EXPECT_THROW(ui::RunStep(b.step, form), ui::EScriptFailure);
    }
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(UiTableView, SortingChangesTheRowsButRowsStillNameTheirRecords) {
    ui::RunStep(ui::SortColumn("TableView", "TableViewDev_No", TSortOrder::soDescending), form);
    EXPECT_EQ(form.Rows(), (std::vector<int>{1, 3, 4, 2, 0}));  // "a1" > "B2" > "B*" > "A10" > "A1"
    // After the descending sort, row 0 is record 1, so the picked value goes into record 1.
    ui::RunStep(ui::PickValue("TableView", 0, "TableViewTestProcedure", u"Leitung"), form);
    EXPECT_EQ(CellText(form.View->Value(1, *form.Proc)), u"Leitung");
    ui::RunStep(ui::SortColumn("TableView", "TableViewDev_EquiClass", TSortOrder::soAscending), form);
    // Ties keep record order rather than the previous display order: the two records with Sk 1
    // come out as 0 then 2, although the No sort had shown record 2 before record 0. Sorting by
    // one column also resets the sort order of No.
    EXPECT_EQ(form.Rows(), (std::vector<int>{4, 0, 2, 1, 3}));  // by number, stable
    EXPECT_EQ(form.No->SortOrder(), TSortOrder::soNone);
    EXPECT_THROW(ui::RunStep(ui::SortColumn("TableView", "TableView_Index", TSortOrder::soAscending), form),
                 ui::EScriptFailure);

    // This chooses in advance the item the scripted user picks when the header popup opens;
    // clearing the sort brings back record order.
    ui::User().ChoosePopupItem("GridPopupMenu", "ClearSorting");
    ui::RunStep(ui::HeaderMenu("TableView", "TableViewDev_EquiClass"), form);
    EXPECT_EQ(form.Rows(), (std::vector<int>{0, 1, 2, 3, 4}));
    ui::User().ChoosePopupItem("GridPopupMenu", "ClearSorting");
    // The second time nothing is sorted, so the item is disabled and the step fails.
    EXPECT_THROW(ui::RunStep(ui::HeaderMenu("TableView", "TableViewDev_EquiClass"), form), ui::EScriptFailure)
        << "nothing to clear: the item is disabled";
}

// The row of each record and the selected rows are kept in indexes, not
// searched: after every kind of rebuild they must still agree with the rows.
TEST_F(UiTableView, RowIndexAndSelectionFollowEveryRebuild) {
    // Multi-selection allows the selection steps below, and the visible navigator with appending
    // allows the Append step.
    form.View->OptionsSelection.MultiSelect = true;
    form.View->Navigator.Visible = true;
    form.View->OptionsData.Appending = true;
    // The check builds the row of each record from RowRecord, using -1 for hidden records, and
    // compares it with RowOfRecord. It then scans RowSelected and requires SelectedRow to list
    // exactly those rows, in row order.
    auto check = [&](const char* after) {
        SCOPED_TRACE(after);
        TTableView& v = *form.View;
        std::vector<int> shown(size_t(v.RecordCount()), -1);
        for (int r = 0; r < v.RowCount(); ++r) shown[size_t(v.RowRecord(r))] = r;
        for (int rec = 0; rec < v.RecordCount(); ++rec) EXPECT_EQ(v.RowOfRecord(rec), shown[size_t(rec)]) << rec;
        std::vector<int> selected;
        for (int r = 0; r < v.RowCount(); ++r)
            if (v.RowSelected(r)) selected.push_back(r);
        ASSERT_EQ(v.SelectedRowCount(), int(selected.size()));
        for (int i = 0; i < v.SelectedRowCount(); ++i) EXPECT_EQ(v.SelectedRow(i), selected[size_t(i)]) << i;
    };
    check("filling");
    // Before any sorting, rows 4, 1 and 3 are records 4, 1 and 3.
    ui::RunStep(ui::SelectRows("TableView", {4, 1, 3}), form);
    check("selecting");
    ui::RunStep(ui::SortColumn("TableView", "TableViewDev_No", TSortOrder::soDescending), form);
    check("sorting");
    EXPECT_EQ(form.SelectedRecords(), (std::vector<int>{1, 3, 4})) << "the same records, in display order";
    form.View->BeginUpdate();
    form.View->SetValue(0, *form.No, String(u"z9"));  // moves record 0 to the top once the update ends
    form.View->EndUpdate();
    check("a changed sort key");
    EXPECT_EQ(form.View->RowOfRecord(0), 0);
    // Sk 2 keeps records 1 and 3 and hides the selected record 4.
    ui::RunStep(ui::FilterColumn("TableView", "TableViewDev_EquiClass", u"2"), form);
    check("filtering");
    EXPECT_EQ(form.SelectedRecords(), (std::vector<int>{1, 3})) << "the hidden record left the selection";
    ui::RunStep(ui::ClearFilter("TableView"), form);
    ui::RunStep(ui::SelectAllRows("TableView"), form);
    // The appended record joins unselected, so the count stays at five rows.
    ui::RunStep(ui::Navigate("TableView", TNavigatorButtonKind::Append), form);
    check("appending");
    EXPECT_EQ(form.View->SelectedRowCount(), 5);
    // Passing false takes this row out of the selection.
    form.View->SelectRow(form.View->RowOfRecord(2), false);
    check("a row taken out");
    form.View->ClearSelection();
    check("clearing");
}

// Editing the focused cell of a selection keeps the selection, so that a
// handler can serve every selected row; editing another row clicks it.
TEST_F(UiTableView, PickingInTheFocusedRowKeepsASelectionOfSeveralRows) {
    form.View->OptionsSelection.MultiSelect = true;
    std::vector<int> seen;
    form.Proc->ComboBox().OnEditValueChanged = [&](TObject*) { seen.push_back(form.View->SelectedRowCount()); };
    // Rows 0, 3 and 2 are selected, and focus ends on row 2 (record 2).
    ui::RunStep(ui::SelectRows("TableView", {0, 3, 2}), form);  // focus on row 2
    ui::RunStep(ui::PickValue("TableView", 2, "TableViewTestProcedure", u"Medizin"), form);
    ui::RunStep(ui::PickValue("TableView", 3, "TableViewTestProcedure", u"Medizin"), form);
    // The pick in the focused row sees all 3 selected rows. The pick in row 3 first clicks that
    // row, which narrows the selection to 1.
    EXPECT_EQ(seen, (std::vector<int>{3, 1}));
    EXPECT_EQ(form.SelectedRecords(), (std::vector<int>{3}));
}

// The filter leaves records 0, 2 and 3 visible. Prior on the first record and Next on the last
// leave the focus in place, and NextPage ends on the last visible record.
TEST_F(UiTableView, NavigatorMovesTheFocusThroughVisibleRowsOnly) {
    form.View->Navigator.Visible = true;
    form.View->Navigator.Button(TNavigatorButtonKind::Delete).Visible = false;
    form.View->SetFilter(*form.Kind, u"*e*");  // records 0, 2, 3
    struct Case {
        TNavigatorButtonKind button;
        int focused;  // record
    };
    const Case cases[] = {{TNavigatorButtonKind::Last, 3},     {TNavigatorButtonKind::Prior, 2},
                          {TNavigatorButtonKind::First, 0},    {TNavigatorButtonKind::Prior, 0},
                          {TNavigatorButtonKind::NextPage, 3}, {TNavigatorButtonKind::Next, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(NavigatorButtonName(c.button));
        ui::RunStep(ui::Navigate("TableView", c.button), form);
        EXPECT_EQ(form.View->FocusedRecord(), c.focused);
    }
    // The Delete button is hidden, so the step fails and no record is removed.
    EXPECT_THROW(ui::RunStep(ui::Navigate("TableView", TNavigatorButtonKind::Delete), form), ui::EScriptFailure);
    EXPECT_EQ(form.View->RecordCount(), 5);
}

TEST_F(UiTableView, ScriptTextDrivesTheGrid) {
    form.View->OptionsSelection.MultiSelect = true;
    std::vector<std::pair<int, String>> dblClicks;
    form.View->OnCellDblClick = [&](TTableView* v, int row, TTableViewColumn* c, bool&) {
        dblClicks.emplace_back(v->RowRecord(row), c->Name());
    };
    // Under the "bohr*" filter, rows 0, 1 and 2 are records 0, 1 and 4, as the expectations show.
    // So the pick writes record 1, the double click hits record 4, and after the filter is removed
    // "last" focuses record 4.
    ui::LoadScript(
        "modal TDLG_GridSample: filter TableView TableViewDev_Kind \"bohr*\"; rows TableView 0 2; "
        "pick TableView 1 TableViewTestProcedure \"Standard\"; dblclickcell TableView 2 TableViewDev_No; "
        "nofilter TableView; navigate TableView last; click fBtn_OK\n");
    // The navigator must be visible for the navigate step, and it is set before ShowModal runs the
    // script. The form is hidden because the constructor showed it.
    form.View->Navigator.Visible = true;
    form.Hide();
    EXPECT_EQ(form.ShowModal(), mrOk);
    // Unused is empty only when the showing took every step of the script.
    EXPECT_TRUE(ui::User().Unused().empty());
    EXPECT_EQ(CellText(form.View->Value(1, *form.Proc)), u"Standard");
    EXPECT_EQ(dblClicks, (std::vector<std::pair<int, String>>{{4, u"TableViewDev_No"}}));
    EXPECT_FALSE(form.View->Filtered());
    EXPECT_EQ(form.View->FocusedRecord(), 4);

    // Each line fails at loading: a rows step without numbers or with a word for one, an unknown
    // sort direction, an unknown navigator button, and a pick without its value.
    for (const char* wrong : {"modal X: rows TableView", "modal X: rows TableView one", "modal X: sort TableView C up",
                              "modal X: navigate TableView sideways", "modal X: pick TableView 1 C"}) {
        SCOPED_TRACE(wrong);
        EXPECT_THROW(ui::LoadScript(wrong), ui::EScriptFailure);
    }
}

TEST_F(UiTableView, TextsComeFromTheActiveLocalizersSection) {
    const TNavigatorButtonKind next = TNavigatorButtonKind::Next;
    EXPECT_EQ(form.View->Navigator.HintOf(next), u"Next record");
    {
        // The localizer takes its texts from the section of the active locale. Locale 1031
        // supplies every grid text, and locale 1033 has no section, so the defaults come back.
        TLocalizer loc(nullptr);
        loc.FileName = String(u"" ADDIN_SOURCE_DIR) + u"/data/CXLOCALIZATION.ini";
        loc.SetActive(true);
        loc.SetLocale(1031);
        EXPECT_EQ(loc.LoadedCount(), int(TGridText::Count)) << "the shipped file gives every text in German";
        EXPECT_EQ(form.View->Navigator.HintOf(next), u"Nächster Datensatz");
        // The two fixed entries come first, followed by the distinct values of the column.
        EXPECT_EQ(form.View->FilterDropDown(*form.Sk),
                  (std::vector<String>{u"(Alle)", u"(Benutzerdefiniert...)", u"0", u"1", u"2"}));
        form.View->Navigator.Button(TNavigatorButtonKind::Filter).Hint = u"Filter";
        // A hint set on the button itself takes precedence over the localized text.
        EXPECT_EQ(form.View->Navigator.HintOf(TNavigatorButtonKind::Filter), u"Filter") << "an own hint wins";
        loc.SetLocale(1033);  // no such section: the defaults
        EXPECT_EQ(loc.LoadedCount(), 0);
        EXPECT_EQ(form.View->Navigator.HintOf(next), u"Next record");
        loc.SetLocale(1031);
    }
    // Although locale 1031 was active when the localizer was destroyed, the defaults come back.
    EXPECT_EQ(form.View->Navigator.HintOf(next), u"Next record") << "the destroyed localiser leaves the defaults";
}

TEST_F(UiTableView, FilterDropDownListsDistinctValuesOfTheOtherwiseFilteredRecordsUpToItsLimit) {
    // Only records 0 and 2 have Sk 1, so the No list offers A1 and A10.
    form.View->SetFilter(*form.Sk, u"1");
    EXPECT_EQ(form.View->FilterDropDown(*form.No), (std::vector<String>{u"(All)", u"(Custom...)", u"A1", u"A10"}));
    // The Sk list ignores the column's own filter and offers 0, 1 and 2 after the two fixed
    // entries.
    EXPECT_EQ(form.View->FilterDropDown(*form.Sk).size(), 2u + 3u) << "its own filter does not narrow its list";
    form.View->FilterOptions.MaxDropDownCount = 2;
    // The limit counts values only; the two fixed entries stay in the list.
    EXPECT_EQ(form.View->FilterDropDown(*form.Sk), (std::vector<String>{u"(All)", u"(Custom...)", u"0", u"1"}));
}

}  // namespace
