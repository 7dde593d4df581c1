/*
 * Keeps a form's window state and bounds, and the column widths of its draw grids, in one ini file
 * per form, using the inherited ini reader and writer. Restore and Save first open the "Form"
 * section of that file, then walk every windowed control recursively. For each draw grid, the
 * grid's name becomes the section and its widths are stored as one comma-joined list. The
 * withGrids_ flag gates all grid work. Install registers a handler that builds a short-lived
 * CFormIni for each geometry event, and a namespace-scope initializer calls Install during static
 * initialization.
 */
#include "BTL_FormIni.h"

#include <filesystem>

#include "BTL_ComponentList.h"
#include "BTL_Paths.h"
#include "BTL_TextUtil.h"
#include "WIN_Wrappers.h"
#include "text/utf.h"
#include "vcl/sysutils.h"

namespace BTL {

namespace {

constexpr char16_t kFormSection[] = u"Form";

// Only these two styles count. For any other border style, Restore skips the state and bounds but
// still walks the grids.
bool IsSizeable(const vcl::TForm& form) {
    auto style = form.BorderStyle();
    return style == vcl::TFormBorderStyle::bsSizeable || style == vcl::TFormBorderStyle::bsSizeToolWin;
}

}  // namespace

CFormIni::CFormIni(vcl::TForm* form, bool withGrids) : form_(form), withGrids_(withGrids) {}

CFormIni::~CFormIni() = default;

// With the empty prefix and suffix, a form named "Main" gives the form-ini folder + "Main.ini". An
// empty result makes Restore, Save and RestoreGrids return without touching anything.
std::u16string CFormIni::FormFileName() const {
    if (!form_ || form_->Name().empty()) return {};
    return GetFormIniFolder() + namePrefix_ + form_->Name() + nameSuffix_ + u".ini";
}

// Depth-first and pre-order: each windowed child is handed to fn before its own children. Controls
// that are not TWinControl are skipped and are not descended into.
template <class Fn>
void CFormIni::ForEachWindowed(vcl::TWinControl& parent, Fn&& fn) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
        auto* child = dynamic_cast<vcl::TWinControl*>(parent.Controls(i));
        if (!child) continue;
        fn(*child);
        ForEachWindowed(*child, fn);
    }
}

void CFormIni::Restore() {
    if (!form_) return;
    std::u16string file = FormFileName();
    if (file.empty()) return;
    std::error_code ec;
    // The error_code overload keeps a failing check from throwing; such a failure simply counts as
    // no file.
    if (std::filesystem::is_regular_file(plat::ToUtf8(file), ec) && IsSizeable(*form_)) {
        Open(kFormSection, file);
        // The current state is the default, so a missing or non-numeric key leaves the state as it
        // is.
        int state = ReadInteger(u"WindowState", int(form_->WindowState));
        // A value that names no window state keeps the current one.
        if (state >= int(vcl::TWindowState::wsNormal) && state <= int(vcl::TWindowState::wsMaximized))
            form_->WindowState = vcl::TWindowState(state);
        // Stored bounds apply only in the normal state; a maximized or minimized form keeps its
        // bounds. Position is set to poDesigned before SetBounds, so the stored left and top are
        // used as given.
        if (form_->WindowState == vcl::TWindowState::wsNormal) {
            int left = ReadInteger(u"Left", form_->Left());
            int top = ReadInteger(u"Top", form_->Top());
            int width = ReadInteger(u"Width", form_->Width());
            int height = ReadInteger(u"Height", form_->Height());
            form_->Position = vcl::TPosition::poDesigned;
            form_->SetBounds(left, top, width, height);
        }
        KeepOnScreen(*form_);
    }
    // Grids are restored even when the file is missing or the form is not sizeable. A grid without
    // a stored key returns early in RestoreControl.
    ForEachWindowed(*form_, [this](vcl::TWinControl& c) { RestoreControl(c); });
}

void CFormIni::Save() {
    if (!form_) return;
    std::u16string file = FormFileName();
    if (file.empty()) return;
    Open(kFormSection, file);
    // Restore never reads Version.
    WriteInteger(u"Version", 0);
    WriteInteger(u"WindowState", int(form_->WindowState));
    WriteInteger(u"Left", form_->Left());
    WriteInteger(u"Top", form_->Top());
    WriteInteger(u"Height", form_->Height());
    WriteInteger(u"Width", form_->Width());
    ForEachWindowed(*form_, [this](vcl::TWinControl& c) { SaveControl(c); });
}

// The flag is set before the checks, so it stays on for this object even when the method returns
// early.
void CFormIni::RestoreGrids() {
    withGrids_ = true;
    if (!form_ || FormFileName().empty()) return;
    ForEachWindowed(*form_, [this](vcl::TWinControl& c) { RestoreControl(c); });
}

void CFormIni::RestoreControl(vcl::TWinControl& control) {
    auto* grid = dynamic_cast<vcl::TDrawGrid*>(&control);
    if (!withGrids_ || !grid) return;
    // Open switches this object's section from "Form" to the grid's name in the same file, so each
    // grid keeps its own section.
    Open(grid->Name(), FormFileName());
    std::u16string text;
    ReadString(u"ColWidths", text, u"");
    if (text.empty()) return;
    std::vector<std::u16string> items;
    size_t start = 0;
    // Splits at every comma and keeps empty fields: "64,,80" gives "64", "" and "80".
    for (;;) {
        size_t comma = text.find(u',', start);
        items.push_back(text.substr(start, comma == std::u16string::npos ? std::u16string::npos : comma - start));
        if (comma == std::u16string::npos) break;
        start = comma + 1;
    }
    // A stored list whose count differs from the grid's columns is ignored entirely, for example
    // four saved widths against a five-column grid.
    if (int(items.size()) != grid->ColCount()) return;
    // An item that TryStrToInt rejects leaves that column's width unchanged; the other columns
    // still apply.
    for (int col = 0; col < grid->ColCount(); ++col)
        if (int32_t width = 0; vcl::TryStrToInt(items[size_t(col)], width)) grid->SetColWidths(col, width);
}

void CFormIni::SaveControl(vcl::TWinControl& control) {
    auto* grid = dynamic_cast<vcl::TDrawGrid*>(&control);
    if (!withGrids_ || !grid) return;
    std::u16string widths;
    // Widths 64, 80 and 120 give "64,80,120", with no trailing comma, which RestoreControl splits
    // back.
    for (int col = 0; col < grid->ColCount(); ++col) {
        if (col) widths += u',';
        widths += IntToText(grid->ColWidths(col));
    }
    Open(grid->Name(), FormFileName());
    WriteString(u"ColWidths", widths);
}

void CFormIni::Install() {
    CFormExtension::SetGeometryHandler([](vcl::TForm& form, CFormExtension::EGeometry what, bool withGrids) {
        // The lambda captures nothing. Each event gets its own CFormIni on the stack, so only the
        // file carries state between events.
        CFormIni ini(&form, withGrids);
        switch (what) {
            case CFormExtension::EGeometry::Restore: ini.Restore(); break;
            case CFormExtension::EGeometry::Save: ini.Save(); break;
            case CFormExtension::EGeometry::RestoreGrids: ini.RestoreGrids(); break;
        }
    });
}

namespace {
// Forms of the library keep their geometry in their files from the start.
const bool installed = (CFormIni::Install(), true);
}  // namespace

}  // namespace BTL
