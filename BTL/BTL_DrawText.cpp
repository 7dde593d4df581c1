/*
 * Parses a text with inline mark-up into a list of outlets and draws them on a canvas.
 * COutletList's constructor splits the text at each "\" or "#", and ParseSegment turns each piece
 * into text, font, colour or style outlets, answering how many characters it consumed. Width and
 * Height measure the outlets; Draw runs them in order, so the font, colour and style outlets
 * change the canvas between the texts. DrawAttributedText and DrawAttributedEditText place the
 * measured list in a rectangle.
 */
#include "BTL_DrawText.h"

#include <algorithm>

#include "UTL_Assert.h"

namespace BTL {

namespace {

constexpr char16_t kSymbolFont[] = u"Symbol";

size_t FindMarker(const std::u16string& text, size_t from) {
    for (size_t i = from; i < text.size(); ++i)
        if (text[i] == u'\\' || text[i] == u'#') return i;
    return std::u16string::npos;
}

}  // namespace

bool ColorOfLetter(char16_t letter, vcl::TColor& color) {
    // Only the low byte of the letter counts, so any character whose low byte is 0x62 picks the
    // same colour as "b".
    switch (static_cast<unsigned char>(letter & 0xFF)) {
        case '1': color = 0xC0C0C0; return true;
        case '2':
        case '3': color = 0x808080; return true;
        case 'b': color = 0xFF0000; return true;
        case 'c': color = 0xFFFF00; return true;
        case 'g': color = 0x008000; return true;
        case 'k': color = 0x000000; return true;
        case 'l': color = 0x00FF00; return true;
        case 'm': color = 0x800080; return true;
        case 'n': color = 0x800000; return true;
        case 'o': color = 0x008080; return true;
        case 'p': color = 0xFF00FF; return true;
        case 'r': color = 0x0000FF; return true;
        case 't': color = 0x808000; return true;
        case 'w': color = 0xFFFFFF; return true;
        case 'y': color = 0x00FFFF; return true;
        default: return false;
    }
}

void CTextOutlet::DrawClipped(vcl::TCanvas& canvas, int x, int y) const {
    vcl::TRect r = rect_ ? *rect_ : vcl::TRect{};
    // Clips to the rectangle, starting from x when x lies right of its left edge.
    if (x > r.Left) r.Left = x;
    canvas.TextRect(r, x, y, text_);
}

COutletList::COutletList(const std::u16string& text, vcl::TCanvas& canvas, const vcl::TRect& rect)
    : canvas_(canvas), rect_(rect), startFont_(canvas.Font) {
    size_t p = 0;
    // A marker at p gives a zero-length segment, which ParseSegment reads as mark-up; plain text
    // before the marker is consumed first. For "ab#cr", p goes 0, then 2 (text "ab"), then 5
    // (colour from "r").
    for (size_t q = FindMarker(text, p); q != std::u16string::npos; q = FindMarker(text, p))
        p += ParseSegment(text, p, q - p);
    if (p < text.size()) ParseSegment(text, p, text.size() - p);
}

void COutletList::AddSymbol(std::u16string chars) {
    // Only the font name is put back after the symbol; colour and style stay as they were.
    outlets_.push_back(std::make_unique<CFontOutlet>(kSymbolFont));
    outlets_.push_back(std::make_unique<CTextOutlet>(std::move(chars), &rect_));
    outlets_.push_back(std::make_unique<CFontOutlet>(startFont_.Name));
}

size_t COutletList::ParseSegment(const std::u16string& text, size_t p, size_t n) {
    // Answers at least 1, so the constructor's loop always advances.
    if (p + n > text.size()) {
        UTL::Assert("", "..\\BTL\\BTL_DrawText", 227);
        return text.size() > p ? text.size() - p : 1;
    }
    char16_t c = text[p];
    if (c != u'\\' && c != u'#') {
        outlets_.push_back(std::make_unique<CTextOutlet>(text.substr(p, n), &rect_));
        return n;
    }
    size_t remaining = text.size() - p;
    if (c == u'\\' && remaining >= 2) {
        AddSymbol(text.substr(p + 1, 1));
        return 2;
    }
    // A marker too near the end is dropped alone: a trailing "#r" consumes just the "#", and "r"
    // is then drawn as text; a trailing "\" vanishes.
    if (remaining < 3) return 1;
    char16_t code = text[p + 1];
    char16_t arg = text[p + 2];
    switch (code) {
        case u'Y':
            AddSymbol(std::u16string(1, arg));
            return 3;
        case u'y': {
            // A non-digit gives 0, so the three characters vanish; "#y3abcd" draws "abc" in Symbol
            // and consumes 6.
            size_t count = (arg >= u'0' && arg <= u'9') ? size_t(arg - u'0') : 0;
            // A count beyond the end of the text takes only what is left.
            size_t available = text.size() - (p + 3);
            count = std::min(count, available);
            if (count > 0) AddSymbol(text.substr(p + 3, count));
            return 3 + count;
        }
        case u's': {
            // The four letters add to the current style; any other letter replaces it with none.
            switch (static_cast<unsigned char>(arg & 0xFF)) {
                case 'b': outlets_.push_back(std::make_unique<CStyleOutlet>(false, vcl::fsBold)); break;
                case 'i': outlets_.push_back(std::make_unique<CStyleOutlet>(false, vcl::fsItalic)); break;
                case 'u': outlets_.push_back(std::make_unique<CStyleOutlet>(false, vcl::fsUnderline)); break;
                case 's': outlets_.push_back(std::make_unique<CStyleOutlet>(false, vcl::fsStrikeOut)); break;
                default: outlets_.push_back(std::make_unique<CStyleOutlet>(true, 0)); break;
            }
            return 3;
        }
        case u'c': {
            // A letter outside the table changes no colour.
            vcl::TColor color;
            if (ColorOfLetter(arg, color)) outlets_.push_back(std::make_unique<CColorOutlet>(color));
            return 3;
        }
        case u'#':
            // Consumes only the two markers, so the character after them is parsed again.
            outlets_.push_back(std::make_unique<CTextOutlet>(u"#", &rect_));
            return 2;
        // Two characters consumed; in "#rX" the X is parsed again.
        case u'r':
            outlets_.push_back(std::make_unique<CFontOutlet>(startFont_.Name));
            outlets_.push_back(std::make_unique<CColorOutlet>(startFont_.Color));
            outlets_.push_back(std::make_unique<CStyleOutlet>(true, startFont_.Style));
            return 2;
        default:
            return 3;
    }
}

int COutletList::Width() const {
    int w = 0;
    // Measured without running the outlets, so every text is measured in the canvas's current
    // font, and font, colour and style outlets add nothing.
    for (const auto& o : outlets_) w += o->Width(canvas_);
    return w;
}

int COutletList::Height() const {
    int h = 0;
    for (const auto& o : outlets_) h = std::max(h, o->Height(canvas_));
    return h;
}

void COutletList::Draw(int x, int y) const {
    int advance = 0;
    for (const auto& o : outlets_) {
        // Outlets change the canvas's font as they run, and the last state stays on the canvas
        // after drawing.
        o->Draw(canvas_, x + advance, y);
        advance += o->Width(canvas_);
    }
}

namespace {

int StartX(const vcl::TRect& r, int width, vcl::TAlignment alignment) {
    switch (alignment) {
        case vcl::TAlignment::taLeftJustify: return r.Left;
        case vcl::TAlignment::taRightJustify: return r.Right - width;
        // Centred: Left 10, Right 110 and width 40 give 10 + (100 - 40) / 2 = 40.
        default: return r.Left + (r.Right - r.Left - width) / 2;
    }
}

}  // namespace

void DrawAttributedText(vcl::TCanvas& canvas, const vcl::TRect& rect, const std::u16string& text, bool transparent,
                        vcl::TAlignment alignment) {
    COutletList list(text, canvas, rect);
    int x = StartX(rect, list.Width(), alignment);
    int y = rect.Top + (rect.Bottom - rect.Top - list.Height()) / 2;
    if (!transparent) canvas.FillRect(rect);
    list.Draw(x, y);
}

void DrawAttributedEditText(vcl::TCanvas& canvas, const vcl::TRect& rect, const std::u16string& text,
                            bool transparent, vcl::TAlignment alignment) {
    COutletList list(text, canvas, rect);
    // Text starts at the narrowed top, without vertical centring.
    vcl::TRect narrow{rect.Left + 1, rect.Top + 1, rect.Right - 3, rect.Bottom};
    int x = StartX(narrow, list.Width(), alignment);
    if (!transparent) canvas.FillRect(narrow);
    list.Draw(x, narrow.Top);
}

}  // namespace BTL
