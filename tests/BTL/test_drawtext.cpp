// The attribute mark-up of labels: what each code draws, where and how.
#include <gtest/gtest.h>

#include <cstdio>

#include "BTL_DrawText.h"
#include "CTL_Label.h"
#include "ui/vcl.h"

namespace {

// "text@x" per drawn text, with " Symbol", " c=BBGGRR" and " s=N" when they
// differ from the starting font (Tahoma, default colour, plain).
std::string Render(const vcl::TCanvas& canvas) {
    std::string out;
    for (const auto& op : canvas.Ops()) {
        if (op.kind == vcl::TCanvasOp::FillRect) continue;
        if (!out.empty()) out += " | ";
        out += plat::ToUtf8(op.text) + "@" + std::to_string(op.x);
        if (op.font.Name != u"Tahoma") out += " " + plat::ToUtf8(op.font.Name);
        if (op.font.Color != vcl::clWindowText) {
            char buf[16];
            std::snprintf(buf, sizeof buf, " c=%06X", unsigned(op.font.Color));
            out += buf;
        }
        if (op.font.Style) out += " s=" + std::to_string(op.font.Style);
    }
    return out;
}

std::string Draw(const std::u16string& text, vcl::TAlignment alignment = vcl::TAlignment::taLeftJustify,
                 int* y = nullptr) {
    vcl::TCanvas canvas;  // Tahoma, height -11: 6 pixels a character (7 bold), 13 high
    BTL::DrawAttributedText(canvas, vcl::Rect(0, 0, 100, 20), text, true, alignment);
    if (y && !canvas.Ops().empty()) *y = canvas.Ops().front().y;
    return Render(canvas);
}

TEST(AttributedText, MarkUpCodes) {
    struct Case {
        const char16_t* text;
        const char* drawn;
    };
    const Case cases[] = {
        {u"", ""},
        {u"Messwert", "Messwert@0"},
        {u"\\W", "W@0 Symbol"},
        {u"10 k\\W.", "10 k@0 | W@24 Symbol | .@30"},
        {u"#YWx", "W@0 Symbol | x@6"},
        {u"#y3abcd", "abc@0 Symbol | d@18"},
        {u"#y0abc", "abc@0"},
        {u"#yxabc", "abc@0"},
        {u"#sbAB#snCD", "AB@0 s=1 | CD@14"},
        {u"#siA#suB", "A@0 s=2 | B@6 s=6"},
        {u"#crX#rY", "X@0 c=0000FF | Y@6"},
        {u"#cgA#c3B", "A@0 c=008000 | B@6 c=808080"},
        {u"50##", "50@0"},
        {u"50##%", "50@0 | #@12 | %@18"},
        {u"a#", "a@0"},
        {u"a#b", "a@0 | b@6"},
        {u"a\\", "a@0"},
        {u"#xyText", "Text@0"},
        // A final "#r" is too short for a code: the hash goes, "r" is text.
        {u"#crA#r", "A@0 c=0000FF | r@6 c=0000FF"},
        // A count beyond the end of the text draws only what is left.
        {u"#y5ab", "ab@0 Symbol"},
        {u"x#y9", "x@0"},
        // A colour letter outside the table adds no colour.
        {u"#cqX", "X@0"},
        {u"#crA#cqB", "A@0 c=0000FF | B@6 c=0000FF"},
    };
    for (const auto& c : cases) EXPECT_EQ(Draw(c.text), c.drawn) << plat::ToUtf8(c.text);
}

TEST(AttributedText, AlignmentUsesTheWidthInTheStartingFont) {
    int y = -1;
    EXPECT_EQ(Draw(u"abc", vcl::TAlignment::taCenter, &y), "abc@41");
    EXPECT_EQ(y, 3);  // (20 - 13) / 2
    EXPECT_EQ(Draw(u"abc", vcl::TAlignment::taRightJustify), "abc@82");
    // Bold is wider, but the measure is taken in the plain starting font:
    // the text runs 2 pixels past the right edge.
    EXPECT_EQ(Draw(u"#sbAB", vcl::TAlignment::taRightJustify), "AB@88 s=1");
}

TEST(AttributedText, BackgroundIsFilledUnlessTransparent) {
    vcl::TCanvas canvas;
    BTL::DrawAttributedText(canvas, vcl::Rect(0, 0, 50, 20), u"", false, vcl::TAlignment::taLeftJustify);
    ASSERT_EQ(canvas.Ops().size(), 1u);
    EXPECT_EQ(canvas.Ops()[0].kind, vcl::TCanvasOp::FillRect);
}

TEST(AttributedText, EditDrawingUsesTheNarrowedRectangleFromItsTop) {
    vcl::TCanvas canvas;
    BTL::DrawAttributedEditText(canvas, vcl::Rect(0, 0, 100, 20), u"#sbV", false, vcl::TAlignment::taLeftJustify);
    ASSERT_EQ(canvas.Ops().size(), 2u);
    EXPECT_EQ(canvas.Ops()[0].rect, vcl::Rect(1, 1, 97, 20));
    EXPECT_EQ(canvas.Ops()[1].x, 1);
    EXPECT_EQ(canvas.Ops()[1].y, 1);
}

TEST(AttributedLabel, DrawsMarkUpOnlyWithTextHasAttributes) {
    vcl::TForm form(nullptr);
    form.Color = vcl::clWhite;
    TCTL_Label label(nullptr);
    label.SetParent(&form);
    label.AutoSize = false;
    label.SetBounds(0, 0, 100, 20);
    label.SetCaption(u"#crU");
    EXPECT_EQ(Render(label.Canvas()), "#crU@0");
    label.SetTextHasAttributes(true);
    EXPECT_EQ(Render(label.Canvas()), "U@0 c=0000FF");
    // A transparent label takes its parent's colour and fills nothing.
    label.Transparent = true;
    label.Repaint();
    EXPECT_EQ(label.Canvas().Brush.Color, vcl::clWhite);
    EXPECT_EQ(label.Canvas().Brush.Style, vcl::TBrushStyle::bsClear);
    for (const auto& op : label.Canvas().Ops()) EXPECT_NE(op.kind, vcl::TCanvasOp::FillRect);
    label.SetParent(nullptr);
}

}  // namespace
