#pragma once
// TCanvas: the classic canvas calls over a QPainter, so that painting code
// written against them (the tree/grid control, the time chart, the print
// preview) can be carried over call for call.
//
// Rectangles are QRects whose pixels are the classic rectangle's: a QRect
// (x, y, w, h) covers columns x .. x+w-1 and rows y .. y+h-1, which is the
// classic (Left, Top, Right, Bottom) with Right = x+w and Bottom = y+h
// exclusive. Drawing is aliased, as the classic canvas is; text is drawn with
// the painter's text antialiasing.
//
// Pen, brush and font are plain values; the canvas turns them into Qt objects
// only when they have changed since the last call, so painting many cells with
// the same settings sets nothing on the painter again. System colours are
// resolved through the palette at that moment.
#include "platform/Colors.h"

#include <QBrush>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

class QPaintDevice;
class TTextShapes;

// The numbers are the classic ordinals; documents may store them.
enum TPenStyle : int
{
    psSolid,
    psDash,
    psDot,
    psDashDot,
    psDashDotDot,
    psClear,
    psInsideFrame
};

enum TPenMode : int
{
    pmCopy,
    pmXor,    // the pen colour XOR the destination
    pmNotXor, // NOT (pen colour XOR destination)
    pmNot     // NOT destination; the pen colour is ignored
};

enum TBrushStyle : int
{
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};

enum TFontStyle : unsigned
{
    fsBold = 1,
    fsItalic = 2,
    fsUnderline = 4,
    fsStrikeOut = 8
};
using TFontStyles = unsigned;

// Flags of TCanvas::DrawText; the numbers are the classic ones.
enum TDrawTextFlag : unsigned
{
    DT_TOP = 0,
    DT_LEFT = 0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_EXPANDTABS = 0x40,
    DT_NOCLIP = 0x100,
    DT_CALCRECT = 0x400,
    DT_NOPREFIX = 0x800,
    DT_END_ELLIPSIS = 0x8000,
    DT_RTLREADING = 0x20000
};

// A pen: changes take effect at the canvas's next drawing call.
struct TPen
{
    TColor Color = clBlack;
    int Width = 1; // in device pixels; 0 counts as 1
    TPenStyle Style = psSolid;
    TPenMode Mode = pmCopy;

    bool operator==(const TPen&) const = default;
};

// A brush: fills of shapes, FillRect, FrameRect and text backgrounds.
struct TBrush
{
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;

    bool operator==(const TBrush&) const = default;
};

// A QFont plus the colour text is drawn in.
//
// A size in points is a size at 96 logical DPI on every device: the QFont
// always holds a pixel size of round(points * 96 / 72), so an image, a widget
// and a printer lay text out alike (a print preview scales the painter
// instead). A negative height is a size in pixels; a positive height (the
// classic cell height) is taken as a pixel size too, as Qt selects fonts by
// em size only.
class TFont
{
public:
    TFont(); // the application font
    explicit TFont(const QFont& font);

    TColor Color = clWindowText;

    const QFont& Handle() const { return FFont; }
    // Takes family, style and size of `font`; a point size is converted as above.
    void Assign(const QFont& font);

    QString Name() const { return FFont.family(); }
    void SetName(const QString& name);
    int Size() const;
    void SetSize(int points);
    int Height() const { return -FFont.pixelSize(); }
    void SetHeight(int height);
    TFontStyles Style() const;
    void SetStyle(TFontStyles style);

    static int PointsToPixels(double points);

private:
    bool Holds(unsigned attribute) const;
    void SetPixelSize(int pixels);
    void ApplyStyle(QFont& font, TFontStyles style) const;
    void RememberStyleStep(const QFont& from, TFontStyles style, const QFont& to);

    QFont FFont;
    // The last few style changes: a font that was `From`, set to `Style`,
    // became `To`. A canvas that flips each cell's font between the same
    // few styles (a row drawn bold, then plain again) takes the font it made
    // before and shares its data, where each setter would detach a new copy
    // that also measures and lays out as a stranger.
    struct TStyleStep
    {
        QFont From;
        QFont To;
        TFontStyles Style = 0;
    };
    static constexpr int StyleSteps = 8;
    TStyleStep FStyleSteps[StyleSteps];
    int FStyleStepCount = 0;
    int FNextStyleStep = 0;
    // The last font assigned and what it became: a canvas handed the same
    // font for every cell converts it once and shares it after.
    bool FAssignedKnown = false;
    QFont FAssignedFrom;
    QFont FAssigned;
};

class TCanvas
{
public:
    // Paints on `device` with a painter of its own, ended when the canvas goes.
    explicit TCanvas(QPaintDevice* device);
    // Paints with a borrowed, active painter; its state is saved here and
    // restored when the canvas goes.
    explicit TCanvas(QPainter* painter);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    QPainter* Handle() const { return FPainter; }
    // Forgets what the canvas has set on the painter; call it after changing
    // the painter's pen, brush, font or composition mode through Handle().
    void Refresh();

    TPen& Pen() { return FPen; }
    const TPen& Pen() const { return FPen; }
    TBrush& Brush() { return FBrush; }
    const TBrush& Brush() const { return FBrush; }
    TFont& Font() { return FFont; }
    const TFont& Font() const { return FFont; }

    QPoint PenPos() const { return FPenPos; }
    void SetPenPos(const QPoint& pos) { FPenPos = pos; }
    void MoveTo(int x, int y) { FPenPos = QPoint(x, y); }
    // A line from PenPos to (x, y) without its last pixel; PenPos moves there.
    // A one-pixel line covers the same pixels whichever way it is drawn (but
    // for its ends). On a picture or printer, or through a scaling transform,
    // Qt draws the line itself, and a slope other than straight or 45 degrees
    // may round across the line by a pixel differently.
    void LineTo(int x, int y);
    // Connected lines through the points, the last point not drawn; PenPos stays.
    void Polyline(const QPoint* points, int count);
    // A closed outline in the pen, filled (odd-even rule) with the brush.
    void Polygon(const QPoint* points, int count);

    // The brush over every pixel of `rect`; no outline, the pen mode does not apply.
    void FillRect(const QRect& rect);
    // A one-pixel frame in the brush along the inside of `rect`.
    void FrameRect(const QRect& rect);
    // Outline in the pen over the outermost pixels of `rect`, inside filled with
    // the brush. With psClear the fill covers one pixel less at the right and
    // bottom, as the classic call does. With psInsideFrame a wide outline stays
    // inside `rect`; other wide outlines straddle its edge.
    void Rectangle(const QRect& rect);
    // The ellipse inscribed in `rect`, with the same pen and fill rules as Rectangle.
    void Ellipse(const QRect& rect);

    // The text cell's top-left at (x, y); with a solid brush the cell is first
    // filled in the brush colour. PenPos moves to the cell's top-right.
    void TextOut(int x, int y, const QString& text);
    // TextOut clipped to `rect`; with a solid brush the whole rect is filled first.
    void TextRect(const QRect& rect, int x, int y, const QString& text);
    QSize TextExtent(const QString& text);
    int TextWidth(const QString& text);
    int TextHeight(const QString& text);
    // While on, TextExtent keeps each text's extent per font, so that a
    // caller measuring the same few texts many times (fitting a column of
    // thousands of rows) lays each out once. Off forgets them.
    void SetRememberTextExtents(bool on);
    // Measures and draws single-line texts (DrawText with DT_SINGLELINE and
    // DT_NOPREFIX, TextWidth) through `shapes`, which the caller keeps across
    // paints, so that each text is shaped once rather than at every call; the
    // pixels are those drawn without. nullptr shapes at every call.
    void SetTextShapes(TTextShapes* shapes) { FTextShapes = shapes; }

    // Formatted text in `rect` (TDrawTextFlag values or'ed together).
    // - DT_LEFT/DT_CENTER/DT_RIGHT place each line; DT_VCENTER and DT_BOTTOM
    //   apply only with DT_SINGLELINE, otherwise text starts at the top.
    // - DT_SINGLELINE shows line breaks as spaces; DT_WORDBREAK wraps at word
    //   boundaries (a word wider than the rect overflows it).
    // - DT_END_ELLIPSIS shortens each line that does not fit with "…" (text
    //   wrapped with DT_WORDBREAK is not shortened).
    // - Without DT_NOPREFIX a single '&' marks a mnemonic and is not drawn (the
    //   mnemonic is not underlined); "&&" draws one '&'.
    // - Without DT_NOCLIP nothing is drawn outside `rect`.
    // - DT_CALCRECT draws nothing and sets rect's width and height to the text's:
    //   the width of the longest line (with DT_WORDBREAK, as wrapped to rect's
    //   width) and the height of all lines.
    // - With a solid brush the text's background is filled in the brush colour.
    // Returns the height of the text, or with DT_SINGLELINE and DT_VCENTER or
    // DT_BOTTOM the distance from rect's top to the text's bottom.
    int DrawText(const QString& text, QRect& rect, unsigned flags);

    // A dotted frame inside `rect` that XOR-inverts every other pixel, so a
    // second call restores the pixels. XOR needs an opaque Format_RGB32 image
    // (a widget backing store is one); elsewhere (QPicture, printer, image with
    // alpha) the dots are drawn in black and a second call does not erase them.
    // The same holds for pens in pmXor, pmNotXor and pmNot. In those modes
    // lines, polylines and Rectangle touch each pixel once; Ellipse and
    // Polygon may apply the mode twice where fill and outline meet.
    void DrawFocusRect(const QRect& rect);

    void Draw(int x, int y, const QImage& image);
    void StretchDraw(const QRect& rect, const QImage& image);
    // Copies (scaling if the sizes differ) `sourceRect` of `source` to `dest`,
    // replacing the pixels. The source must paint on a QImage; otherwise
    // nothing is copied and a warning is logged.
    void CopyRect(const QRect& dest, TCanvas& source, const QRect& sourceRect);

    // The colour of a pixel when the canvas paints on a QImage (alpha ignored);
    // clNone outside the image or on other devices.
    TColor Pixels(int x, int y) const;
    void SetPixels(int x, int y, TColor color);

    // Bounding box of the area drawing can reach: the clip, the update region of
    // a widget's paint event and the device. A QPicture has no extent, so there
    // only a clip limits it.
    QRect ClipRect() const;
    void SetClipRect(const QRect& rect);
    void IntersectClipRect(const QRect& rect);
    void ResetClip();

private:
    enum class PainterPen
    {
        Unknown,
        Shape,
        LinePoints,
        Text,
        Dots
    };

    void Init();
    void UseMode(QPainter::CompositionMode mode);
    void UseBackground(bool opaque);
    void UseShapeState(bool fill);
    void UseTextState(bool opaqueBackground);
    void UseFont();
    const QBrush& CurrentBrush();
    const QPen& CurrentShapePen();
    QPainter::CompositionMode PenCompositionMode() const;
    QRect ShapeRect(const QRect& rect) const;
    void DrawSegment(const QPoint& from, const QPoint& to);
    void RasterizeLine(const QPoint& from, const QPoint& to);
    QString ElideLines(const QString& text, int width, unsigned flags) const;
    bool CanShape(const QString& text) const;
    bool DrawShapedText(const QString& text, const QRect& rect, unsigned flags, int& height);

    std::unique_ptr<QPainter> FOwnedPainter;
    QPainter* FPainter = nullptr;
    QImage* FImage = nullptr;   // the device, when it is an image
    bool FRasterEngine = false; // pixels of its own: image, pixmap, widget backing store
    bool FCanXor = false;

    TPen FPen;
    TBrush FBrush;
    TFont FFont;
    QPoint FPenPos;

    // Qt objects built from FPen, FBrush and the font colour, rebuilt only when
    // those change, and what is currently set on the painter.
    TPen FShapePenKey;
    QPen FShapePen;
    QPen FPointPen;                // solid, for lines drawn pixel by pixel
    std::vector<int> FDashPattern; // on/off lengths of FShapePen's style in pixels
    bool FShapePenBuilt = false;
    TColor FTextPenKey = clNone;
    QPen FTextPen;
    bool FTextPenBuilt = false;
    TBrush FBrushKey;
    QBrush FQBrush;
    bool FBrushBuilt = false;
    unsigned FBrushVersion = 0;

    PainterPen FPainterPen = PainterPen::Unknown;
    bool FPainterBrushSet = false;
    bool FPainterFontSet = false;
    QFont FPainterFont;
    bool FPainterModeKnown = false;
    QPainter::CompositionMode FPainterMode = QPainter::CompositionMode_SourceOver;
    bool FPainterBgKnown = false;
    bool FPainterBgOpaque = false;
    unsigned FPainterBgVersion = 0;

    struct TExtentMemo
    {
        QFont Font;
        // The font as the painter holds it, to sum widths in without setting
        // the font on the painter again.
        QFont PainterFont;
        int Height = 0;
        QHash<QString, int> Widths;
        // Texts that do not repeat (a column of order numbers) gain nothing
        // from the table and cost its upkeep: once enough lookups have shown
        // that most texts are new, the memo stops keeping them.
        uint64_t Lookups = 0;
        bool Remembering = true;
    };
    int MemoizedWidth(TExtentMemo& memo, const QString& text);
    bool FRememberExtents = false;
    std::vector<TExtentMemo> FExtentMemos; // one per font measured in
    TTextShapes* FTextShapes = nullptr;

    QPen FDotPen;              // white for XOR, black where dots are drawn plainly
    std::vector<QPoint> FDots; // reused by DrawFocusRect and RasterizeLine
};
