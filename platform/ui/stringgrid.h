// A grid of text cells: fixed header rows, column widths, the current cell,
// a selection of whole rows or of a range, and the rectangle of every cell
// (for controls laid over a cell). A person clicks a cell ("cell NAME COL
// ROW" in the script text; "shift" at the end extends the selection from the
// current row when the grid allows range selection).
#pragma once

#include <string>
#include <vector>

#include "ui/controls.h"
#include "ui/script.h"

namespace vcl {

struct TGridRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TGridRect&) const = default;
};

enum TGridOption : unsigned { goRowSelect = 1, goRangeSelect = 2, goEditing = 4 };
using TGridOptions = unsigned;

class TStringGrid : public TWinControl {
    VCL_CLASS(TStringGrid, TWinControl, "TStringGrid")
public:
    explicit TStringGrid(TComponent* owner);

    int ColCount() const { return int(colWidths_.size()); }
    void SetColCount(int n);
    int RowCount() const { return int(cells_.size()); }
    // New rows are empty; the current cell and the selection stay inside.
    void SetRowCount(int n);
    int FixedCols = 1;
    int FixedRows = 1;
    int DefaultColWidth = 64;
    int DefaultRowHeight = 24;
    int GridLineWidth = 1;
    TGridOptions Options = 0;
    TScrollStyle ScrollBars = TScrollStyle::ssBoth;
    int ColWidths(int col) const { return colWidths_.at(size_t(col)); }
    void SetColWidths(int col, int width) { colWidths_.at(size_t(col)) = width; }

    const String& Cells(int col, int row) const;
    void SetCells(int col, int row, const String& text);
    // A row as one text, its cells as lines (CR LF, LF or CR between them);
    // cells beyond the lines become empty.
    void SetRowText(int row, const String& text);
    String RowText(int row) const;

    int Col() const { return col_; }
    int Row() const { return row_; }
    void SetCol(int c);
    void SetRow(int r);
    TGridRect Selection() const { return selection_; }
    void SetSelection(const TGridRect& r) { selection_ = r; }
    // The cell's rectangle in the grid's client coordinates (first row and
    // column at the top left, no scrolling).
    TRect CellRect(int col, int row) const;

    // A click of a person on a cell (not on a fixed one): it becomes the
    // current cell, the selection follows, then OnClick.
    void UserClickCell(int col, int row, TShift shift = 0);
    void DumpProps(TDumpProps& props) const override;

protected:
    void DumpChildren(std::string& out, int indent) const override;

private:
    void KeepInside();
    std::vector<int> colWidths_;
    std::vector<std::vector<String>> cells_;
    int col_ = 1, row_ = 1;
    TGridRect selection_{1, 1, 1, 1};
};

}  // namespace vcl

namespace ui {
Step ClickCell(const std::string& grid, int col, int row, vcl::TShift shift = 0);
}  // namespace ui
