// The string grid: rows set as one text, the current cell and the selection
// that clicks give, and the cell rectangles that controls are laid over.
#include <gtest/gtest.h>

#include "ui/stringgrid.h"
#include "ui/vcl.h"

using namespace vcl;

namespace {

// A form holding one string grid of four columns and five rows with no fixed column; the failing
// cases below show that row 0 stays fixed. clicks counts every OnClick the grid raises, so a case
// can tell whether a click reached it.
class TDLG_StringGridSample : public TForm {
    VCL_CLASS(TDLG_StringGridSample, TForm, "TDLG_StringGridSample")
public:
    explicit TDLG_StringGridSample(TComponent* owner) : TForm(owner) {
        SetName(u"DLG_StringGridSample");
        Grid = new TStringGrid(this);
        Grid->SetName(u"fSG_Grid");
        Grid->SetParent(this);
        Grid->SetColCount(4);
        Grid->SetRowCount(5);
        // Without fixed columns, column 0 can be clicked too, which the row-selection cases need
        // because they make column 0 current.
        Grid->FixedCols = 0;
        Grid->SetColWidths(0, 190);
        Grid->SetColWidths(1, 292);
        Grid->OnClick = [this](TObject*) { ++clicks; };
        // Loading ends before Show, so the grid is fully set up when it is shown and scripted
        // clicks can reach it.
        EndLoading();
        Show();
    }
    TStringGrid* Grid;
    int clicks = 0;
};

TEST(UiStringGrid, ClicksSetTheCurrentCellAndTheSelection) {
    struct Case {
        const char* what;
        TGridOptions options;
        std::vector<ui::Step> steps;
        int col, row;
        TGridRect selection;
        int clicks;
        bool fails;
    };
    // The selection reads as {left, top, right, bottom}. With goRowSelect it spans all columns 0
    // to 3. In the shift case the first click makes row 4 current, and the shift click on row 2
    // widens the selection to rows 2 to 4 while row 4 stays current. A click that fails leaves
    // column 1, row 1 current and counts no click.
    const Case cases[] = {
        {"a cell", 0, {ui::ClickCell("fSG_Grid", 2, 3)}, 2, 3, {2, 3, 2, 3}, 1, false},
        {"whole rows: the first column is current",
         goRowSelect,
         {ui::ClickCell("fSG_Grid", 2, 3)},
         0,
         3,
         {0, 3, 3, 3},
         1,
         false},
        {"shift extends from the current row",
         goRowSelect | goRangeSelect,
         {ui::ClickCell("fSG_Grid", 1, 4), ui::ClickCell("fSG_Grid", 1, 2, ssShift)},
         0,
         4,
         {0, 2, 3, 4},
         2,
         false},
        {"no ranges without range selection",
         goRowSelect,
         {ui::ClickCell("fSG_Grid", 1, 4), ui::ClickCell("fSG_Grid", 1, 2, ssShift)},
         0,
         4,
         {0, 4, 3, 4},
         1,
         true},
        {"the fixed header row cannot be clicked", 0, {ui::ClickCell("fSG_Grid", 1, 0)}, 1, 1, {1, 1, 1, 1}, 0, true},
        {"beyond the last row", 0, {ui::ClickCell("fSG_Grid", 1, 5)}, 1, 1, {1, 1, 1, 1}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh form, so the current cell, the selection and the click count
        // start anew.
        TDLG_StringGridSample f(nullptr);
        f.Grid->Options = c.options;
        bool failed = false;
        // A step that fails throws EScriptFailure; it is caught so that the grid state it left
        // behind can still be checked.
        try {
            for (const ui::Step& s : c.steps) ui::RunStep(s, f);
        } catch (const ui::EScriptFailure&) {
            failed = true;
        }
        EXPECT_EQ(failed, c.fails);
        EXPECT_EQ(f.Grid->Col(), c.col);
        EXPECT_EQ(f.Grid->Row(), c.row);
        EXPECT_EQ(f.Grid->Selection(), c.selection);
        EXPECT_EQ(f.clicks, c.clicks);
    }
}

TEST(UiStringGrid, RowTextsAndCellRectangles) {
    TDLG_StringGridSample f(nullptr);
    // The text is split at each CRLF, one line per column from column 0: "A1", "Bohrmaschine",
    // "1".
    f.Grid->SetRowText(1, u"A1\r\nBohrmaschine\r\n1");
    EXPECT_EQ(f.Grid->Cells(0, 1), u"A1");
    EXPECT_EQ(f.Grid->Cells(2, 1), u"1");
    EXPECT_EQ(f.Grid->Cells(3, 1), u"") << "cells beyond the lines are emptied";
    // A single line fills column 0 and empties column 1, which still held "Bohrmaschine".
    f.Grid->SetRowText(1, u"x");
    EXPECT_EQ(f.Grid->Cells(1, 1), u"");
    // Widths 190 and 292 with a line of 1 between; rows of 24 and a line.
    EXPECT_EQ(f.Grid->CellRect(2, 3), (TRect{190 + 1 + 292 + 1, 3 * 25, 190 + 1 + 292 + 1 + 64, 3 * 25 + 24}));
    // The script waits for the next modal showing of this form class; it clicks column 3, row 2
    // and then closes the form.
    ui::LoadScript("modal TDLG_StringGridSample: cell fSG_Grid 3 2; close\n");
    // The constructor already showed the form, so it is hidden before ShowModal, which runs the
    // script.
    f.Hide();
    f.ShowModal();
    EXPECT_EQ(f.Grid->Col(), 3);
    EXPECT_EQ(f.Grid->Row(), 2);
    // A cell step without its row number fails as soon as the script is loaded.
    EXPECT_THROW(ui::LoadScript("modal X: cell fSG_Grid 3"), ui::EScriptFailure);
}

}  // namespace
