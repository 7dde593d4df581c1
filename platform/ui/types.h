// Plain value types of the headless component library: colours, rectangles,
// fonts, alignments, modal results and cursors. The numbers are those of the
// Windows component library, so code written against it keeps its constants.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vcl {

using String = std::u16string;

// Colours are 0x00BBGGRR; system colours have the high bit set.
using TColor = int32_t;
constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF;
constexpr TColor clScrollBar = int32_t(0x80000000), clBackground = int32_t(0x80000001),
                 clWindow = int32_t(0x80000005), clWindowText = int32_t(0x80000008),
                 clBtnFace = int32_t(0x8000000F), clInfoBk = int32_t(0x80000018),
                 cl3DLight = int32_t(0x80000016), clHighlight = int32_t(0x8000000D);

struct TPoint {
    int X = 0, Y = 0;
};

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};
inline TRect Rect(int l, int t, int r, int b) { return TRect{l, t, r, b}; }

// Font styles as a bit set.
enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

struct TFont {
    String Name = u"Tahoma";
    int Height = -11;  // negative: character height in pixels
    TColor Color = clWindowText;
    TFontStyles Style = 0;
    bool operator==(const TFont&) const = default;
};

enum class TBrushStyle { bsSolid, bsClear };
struct TBrush {
    TColor Color = clBtnFace;
    TBrushStyle Style = TBrushStyle::bsSolid;
};

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TTextLayout { tlTop, tlCenter, tlBottom };
// Reading order of a control's text: left to right, or right to left with
// the text (and scroll bar) on the right, without that alignment, or in the
// reading only.
enum class TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };

enum TAnchorKind : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = unsigned;

// Modal results (the numbers of the Windows dialog answers).
using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                       mrYes = 6, mrNo = 7, mrClose = 8, mrHelp = 9, mrAll = 12, mrNoToAll = 13,
                       mrYesToAll = 14;

// Screen cursors.
using TCursor = int16_t;
constexpr TCursor crDefault = 0, crArrow = -2, crHourGlass = -11, crSQLWait = -17, crHandPoint = -21;

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = unsigned;
enum class TPosition { poDesigned, poDefault, poScreenCenter, poDesktopCenter, poMainFormCenter, poOwnerFormCenter };
enum class TFormStyle { fsNormal, fsStayOnTop };
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
enum class TCloseAction { caNone, caHide, caFree, caMinimize };

enum TShiftState : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };
using TShift = unsigned;
enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Keys as characters in key-press events.
constexpr char16_t vkReturn = u'\r';
constexpr char16_t vkEscape = u'\x1b';
constexpr char16_t vkBack = u'\b';
// A key without a character, as key-down events give it (a virtual-key code).
constexpr uint16_t vkDelete = 46;

class TObject;
using TNotifyEvent = std::function<void(TObject* sender)>;

}  // namespace vcl
