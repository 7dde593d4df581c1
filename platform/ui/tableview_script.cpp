// The scripted user's steps and script words for table views.
#include <string>
#include <vector>

#include "text/utf.h"
#include "ui/forms.h"
#include "ui/tableview.h"

namespace ui {

namespace {

// The name is searched through the whole component tree of the form. A component with that name
// that is not a table view fails with the same message as no component at all.
vcl::TTableView& ViewOf(vcl::TForm& f, const std::string& name) {
    auto* v = dynamic_cast<vcl::TTableView*>(f.FindComponentDeep(plat::ToUtf16(name)));
    if (!v) throw EScriptFailure("form '" + plat::ToUtf8(f.Name()) + "' has no table view '" + name + "'");
    return *v;
}

// Names are compared exactly after conversion to UTF-8, and the first column with the name wins.
vcl::TTableViewColumn& ColumnOf(vcl::TTableView& v, const std::string& name) {
    for (int i = 0; i < v.ColumnCount(); ++i)
        if (plat::ToUtf8(v.Columns(i)->Name()) == name) return *v.Columns(i);
    throw EScriptFailure("table view '" + plat::ToUtf8(v.Name()) + "' has no column '" + name + "'");
}

// std::stoi parses only a leading number, so "3x" gives 3 with used 1 and is refused. Non-numeric
// or out-of-range text throws inside stoi and ends in the same failure. Negative numbers pass here
// and are refused later by the view's row check.
int RowNumber(const std::string& text, const std::string& where) {
    try {
        size_t used = 0;
        int n = std::stoi(text, &used);
        if (used == text.size()) return n;
    } catch (const std::exception&) {
    }
    throw EScriptFailure("script: '" + text + "' is no row number in " + where);
}

// Only these three exact lowercase words are accepted.
vcl::TSortOrder SortOf(const std::string& word, const std::string& where) {
    if (word == "asc") return vcl::TSortOrder::soAscending;
    if (word == "desc") return vcl::TSortOrder::soDescending;
    if (word == "none") return vcl::TSortOrder::soNone;
    throw EScriptFailure("script: sort needs asc, desc or none in " + where);
}

// Every kind from 0 up to Count is tried, and the word must equal the library's name for the
// button exactly.
vcl::TNavigatorButtonKind ButtonOf(const std::string& word, const std::string& where) {
    for (int k = 0; k < int(vcl::TNavigatorButtonKind::Count); ++k)
        if (word == vcl::NavigatorButtonName(vcl::TNavigatorButtonKind(k))) return vcl::TNavigatorButtonKind(k);
    throw EScriptFailure("script: '" + word + "' is no navigator button in " + where);
}

// The count must match exactly, so extra arguments are refused as well as missing ones.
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
    // These registrations run while this file's statics are initialised. Each word's arguments
    // start with the view name. Argument errors throw when the word is turned into a Step, while
    // missing views or columns fail only when the step runs against a form.
    RegisterStepWord("rows", [](const std::vector<std::string>& a, const std::string& where) {
        if (a.size() < 2) throw EScriptFailure("script: rows needs a view and rows in " + where);
        // "all" counts only as the sole row argument, so "rows V all 3" fails in RowNumber.
        if (a.size() == 2 && a[1] == "all") return SelectAllRows(a[0]);
        std::vector<int> rows;
        for (size_t i = 1; i < a.size(); ++i) rows.push_back(RowNumber(a[i], where));
        return SelectRows(a[0], rows);
    });
    RegisterStepWord("filter", [](const std::vector<std::string>& a, const std::string& where) {
        Need(a, 3, "filter", where);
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

// The description is built now and the action runs later on a form. The first row is clicked
// plainly, which replaces the selection, and the rest are Ctrl-clicks that toggle. So "rows V 2 5
// 2" leaves only 5 selected with focus on row 2, and a single-select view refuses any second row.
Step SelectRows(const std::string& view, std::vector<int> rows) {
    std::string text;
    for (int r : rows) text += " " + std::to_string(r);
    return {"select rows" + text + " of " + view, [view, rows](vcl::TForm& f) {
                vcl::TTableView& v = ViewOf(f, view);
                // The view is looked up first, so a missing view is reported before an empty row
                // list.
                if (rows.empty()) throw EScriptFailure("no rows to select in '" + view + "'");
                v.UserClickRow(rows.front());
                for (size_t i = 1; i < rows.size(); ++i) v.UserClickRow(rows[i], vcl::ssCtrl);
            }};
}

Step SelectAllRows(const std::string& view) {
    return {"select all rows of " + view, [view](vcl::TForm& f) { ViewOf(f, view).UserSelectAll(); }};
}

// The column is resolved only when the step runs, against the view found on that form.
Step FilterColumn(const std::string& view, const std::string& column, const std::u16string& pattern) {
    return {"filter " + column + " of " + view, [=](vcl::TForm& f) {
                vcl::TTableView& v = ViewOf(f, view);
                v.UserSetFilter(ColumnOf(v, column), pattern);
            }};
}

Step ClearFilter(const std::string& view) {
    return {"remove the filter of " + view, [view](vcl::TForm& f) { ViewOf(f, view).UserClearFilter(); }};
}

// The description quotes the chosen value, converted back to UTF-8.
Step PickValue(const std::string& view, int row, const std::string& column, const std::u16string& value) {
    return {"pick \"" + plat::ToUtf8(value) + "\" in row " + std::to_string(row) + " of " + view, [=](vcl::TForm& f) {
                vcl::TTableView& v = ViewOf(f, view);
                v.UserPickValue(row, ColumnOf(v, column), value);
            }};
}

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

// The column is resolved before the menu search, so a missing column is reported first. Only the
// form's direct components are scanned, and the first pop-up menu whose Grid is the view's site
// shows the header menu.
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
