// Short texts with inline attributes, drawn on a canvas.
//
// Mark-up ("c" is one character of the text):
//   \c        c in the font "Symbol", then back to the starting font name
//   #Yc       the same as \c
//   #yN...    the next N characters (N one digit, 1-9) in "Symbol"
//   #sc       style: b bold, i italic, u underline, s strike-out (added);
//             any other letter: plain
//   #cc       colour by letter (1 2 3 b c g k l m n o p r t w y)
//   ##        one "#"
//   #r        back to the starting font name, colour and style
//   #xy       any other code: the three characters vanish
// The text is parsed into outlets (text, font, colour, style) that are
// measured in the starting font and then drawn one after the other.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/controls.h"

namespace BTL {

class COutletList;

class AOutlet {
public:
    virtual ~AOutlet() = default;
    virtual int Width(vcl::TCanvas& canvas) const { return 0; }
    virtual int Height(vcl::TCanvas& canvas) const { return 0; }
    virtual void Draw(vcl::TCanvas& canvas, int x, int y) const {}
    virtual void DrawClipped(vcl::TCanvas& canvas, int x, int y) const { Draw(canvas, x, y); }
    virtual std::u16string GetText() const { return {}; }
};

class CTextOutlet : public AOutlet {
public:
    CTextOutlet(std::u16string text, const vcl::TRect* rect) : text_(std::move(text)), rect_(rect) {}
    int Width(vcl::TCanvas& canvas) const override { return canvas.TextWidth(text_); }
    int Height(vcl::TCanvas& canvas) const override { return canvas.TextHeight(text_); }
    void Draw(vcl::TCanvas& canvas, int x, int y) const override { canvas.TextOut(x, y, text_); }
    void DrawClipped(vcl::TCanvas& canvas, int x, int y) const override;
    std::u16string GetText() const override { return text_; }

private:
    std::u16string text_;
    const vcl::TRect* rect_;
};

class CFontOutlet : public AOutlet {
public:
    explicit CFontOutlet(std::u16string name) : name_(std::move(name)) {}
    void Draw(vcl::TCanvas& canvas, int, int) const override { canvas.Font.Name = name_; }

private:
    std::u16string name_;
};

class CColorOutlet : public AOutlet {
public:
    explicit CColorOutlet(vcl::TColor color) : color_(color) {}
    void Draw(vcl::TCanvas& canvas, int, int) const override { canvas.Font.Color = color_; }

private:
    vcl::TColor color_;
};

class CStyleOutlet : public AOutlet {
public:
    CStyleOutlet(bool replace, vcl::TFontStyles style) : replace_(replace), style_(style) {}
    void Draw(vcl::TCanvas& canvas, int, int) const override {
        canvas.Font.Style = replace_ ? style_ : (canvas.Font.Style | style_);
    }

private:
    bool replace_;
    vcl::TFontStyles style_;
};

class COutletList {
public:
    COutletList(const std::u16string& text, vcl::TCanvas& canvas, const vcl::TRect& rect);
    COutletList(const COutletList&) = delete;
    COutletList& operator=(const COutletList&) = delete;

    // Total width and greatest height, in the canvas's current font.
    int Width() const;
    int Height() const;
    // Draws every outlet from (x, y), each text after the one before.
    void Draw(int x, int y) const;

    int Count() const { return int(outlets_.size()); }
    const AOutlet& Item(int i) const { return *outlets_.at(size_t(i)); }
    const vcl::TRect& Rect() const { return rect_; }

private:
    // Parses one segment; answers the number of characters consumed.
    size_t ParseSegment(const std::u16string& text, size_t p, size_t n);
    void AddSymbol(std::u16string chars);

    std::vector<std::unique_ptr<AOutlet>> outlets_;
    vcl::TCanvas& canvas_;
    vcl::TRect rect_;
    vcl::TFont startFont_;
};

// The colour of a "#c" letter, or nothing for a letter outside the table.
bool ColorOfLetter(char16_t letter, vcl::TColor& color);

// The label's drawing: the text centred vertically in the rectangle and
// placed by the alignment; the rectangle is filled first unless transparent.
void DrawAttributedText(vcl::TCanvas& canvas, const vcl::TRect& rect, const std::u16string& text, bool transparent,
                        vcl::TAlignment alignment);
// The edit control's drawing: in the rectangle narrowed to left + 1,
// top + 1, right - 3, from its top.
void DrawAttributedEditText(vcl::TCanvas& canvas, const vcl::TRect& rect, const std::u16string& text,
                            bool transparent, vcl::TAlignment alignment);

}  // namespace BTL
