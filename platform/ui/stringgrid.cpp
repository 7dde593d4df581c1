/*
 * A grid of text cells for the headless interface, held row by row with the column widths kept
 * apart. Every change of size, current cell or selection goes through KeepInside, so the position
 * and selection stay within the grid. UserClickCell does what a person's click on a cell does,
 * ClickCell wraps it as a scripted step, and the "cell" script word is registered when the program
 * starts so that LoadScript can read it.
 */
#include "ui/stringgrid.h"

#include <algorithm>

#include "text/utf.h"
#include "ui/forms.h"

namespace vcl {

TStringGrid::TStringGrid(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 320, 120);
    Color = clWindow;
    SetColCount(5);
    SetRowCount(5);
}

void TStringGrid::SetColCount(int n) {
    // Counts below 1 become 1. New columns get DefaultColWidth, and every row is resized to match,
    // so cells beyond n are lost.
    n = std::max(1, n);
    colWidths_.resize(size_t(n), DefaultColWidth);
    for (auto& r : cells_) r.resize(size_t(n));
    KeepInside();
}

void TStringGrid::SetRowCount(int n) {
    // New rows are empty and have one cell per column; shrinking drops the last rows.
    cells_.resize(size_t(std::max(1, n)), std::vector<String>(colWidths_.size()));
    KeepInside();
}

void TStringGrid::KeepInside() {
    // In the constructor, SetColCount runs before any row exists, so clamping waits until both are
    // built.
    if (colWidths_.empty() || cells_.empty()) return;  // still being built
    const int lastCol = ColCount() - 1, lastRow = RowCount() - 1;
    col_ = std::clamp(col_, 0, lastCol);
    row_ = std::clamp(row_, 0, lastRow);
    selection_.Left = std::clamp(selection_.Left, 0, lastCol);
    selection_.Right = std::clamp(selection_.Right, 0, lastCol);
    selection_.Top = std::clamp(selection_.Top, 0, lastRow);
    selection_.Bottom = std::clamp(selection_.Bottom, 0, lastRow);
}

// at() throws std::out_of_range for a cell outside the grid.
const String& TStringGrid::Cells(int col, int row) const { return cells_.at(size_t(row)).at(size_t(col)); }

void TStringGrid::SetCells(int col, int row, const String& text) { cells_.at(size_t(row)).at(size_t(col)) = text; }

// Line c of the text fills column c; extra lines are dropped and missing ones blank the cell. For
// example, "a\nb" on three columns gives a, b and an empty cell.
void TStringGrid::SetRowText(int row, const String& text) {
    TStringList lines;
    lines.SetText(text);
    auto& cells = cells_.at(size_t(row));
    for (size_t c = 0; c < cells.size(); ++c) cells[c] = int(c) < lines.Count() ? lines[int(c)] : String();
}

String TStringGrid::RowText(int row) const {
    TStringList lines;
    for (const String& c : cells_.at(size_t(row))) lines.Add(c);
    return lines.Text();
}

// Out-of-range values are clamped: SetCol(9) on five columns makes the column 4.
void TStringGrid::SetCol(int c) {
    col_ = c;
    KeepInside();
}

void TStringGrid::SetRow(int r) {
    row_ = r;
    KeepInside();
}

TRect TStringGrid::CellRect(int col, int row) const {
    int left = 0;
    // Each column to the left adds its width plus one grid line; rows all have DefaultRowHeight.
    for (int c = 0; c < col; ++c) left += ColWidths(c) + GridLineWidth;
    const int top = row * (DefaultRowHeight + GridLineWidth);
    return TRect{left, top, left + ColWidths(col), top + DefaultRowHeight};
}

void TStringGrid::UserClickCell(int col, int row, TShift shift) {
    std::string name = plat::ToUtf8(Name());
    // Fixed cells and cells outside the grid cannot be clicked.
    if (col < FixedCols || col >= ColCount() || row < FixedRows || row >= RowCount())
        throw ui::EScriptFailure("grid '" + name + "' has no cell " + std::to_string(col) + "," + std::to_string(row) +
                                 " that a person can click");
    const bool extend = (shift & ssShift) && (Options & goRangeSelect);
    if ((shift & ssShift) && !extend) throw ui::EScriptFailure("grid '" + name + "' selects no ranges");
    // The row that was current before the click anchors a shift range. From row 2, a shift-click
    // on row 5 selects rows 2..5 and leaves the current row at 2.
    const int anchor = row_;
    const bool whole = Options & goRowSelect;
    col_ = whole ? FixedCols : col;  // whole rows: the current column is the first one
    row_ = row;
    selection_.Left = whole ? FixedCols : col;
    selection_.Right = whole ? ColCount() - 1 : col;
    selection_.Top = extend ? std::min(anchor, row) : row;
    selection_.Bottom = extend ? std::max(anchor, row) : row;
    if (extend) row_ = anchor;  // the current row stays where the range began
    Click();
}

void TStringGrid::DumpProps(TDumpProps& props) const {
    TWinControl::DumpProps(props);
    props.emplace_back("cell", std::to_string(col_) + "," + std::to_string(row_));
    props.emplace_back("selection", std::to_string(selection_.Top) + ".." + std::to_string(selection_.Bottom));
}

void TStringGrid::DumpChildren(std::string& out, int indent) const {
    TWinControl::DumpChildren(out, indent);
    const std::string pad(size_t(indent) * 2, ' ');
    for (int r = 0; r < RowCount(); ++r) {
        out += pad;
        // One line per row, fixed rows included, with cells joined by " | ".
        for (int c = 0; c < ColCount(); ++c) out += (c ? " | " : "") + plat::ToUtf8(Cells(c, r));
        out += "\n";
    }
}

}  // namespace vcl

namespace ui {

namespace {
[[maybe_unused]] const bool kRegistered = [] {
    RegisterStepWord("cell", [](const std::vector<std::string>& a, const std::string& where) {
        // Either three words, or four when the last one is "shift".
        if (a.size() != 3 && !(a.size() == 4 && a[3] == "shift"))
            throw EScriptFailure("script: cell needs a grid, a column and a row (and shift) in " + where);
        try {
            return ClickCell(a[0], std::stoi(a[1]), std::stoi(a[2]),
                             a.size() == 4 ? vcl::TShift(vcl::ssShift) : vcl::TShift(0));
        } catch (const std::logic_error&) {
            throw EScriptFailure("script: cell needs numbers in " + where);
        }
    });
    return true;
}();
}  // namespace

Step ClickCell(const std::string& grid, int col, int row, vcl::TShift shift) {
    return {"click cell " + std::to_string(col) + "," + std::to_string(row) + " of " + grid, [=](vcl::TForm& f) {
                // Captured by value, the step runs later on whichever form it is given.
                auto* g = dynamic_cast<vcl::TStringGrid*>(&FindControl(f, grid));
                if (!g) throw EScriptFailure("'" + grid + "' is no string grid");
                if (!ui::UserCanReach(*g))
                    throw EScriptFailure("grid '" + grid + "' is hidden or disabled; a user cannot click it");
                g->UserClickCell(col, row, shift);
            }};
}

}  // namespace ui
