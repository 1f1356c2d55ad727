#include "platform/Canvas.h"
#include "platform/TextAdvances.h"
#include "platform/TextShapes.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRegion>
#include <QStringList>
#include <QTransform>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

QColor ResolveColor(TColor c, Qt::GlobalColor fallback)
{
    const QColor color = ColorToQColor(c);
    return color.isValid() ? color : QColor(fallback);
}

Qt::PenStyle QtPenStyle(TPenStyle style)
{
    switch (style) {
    case psDash:
        return Qt::DashLine;
    case psDot:
        return Qt::DotLine;
    case psDashDot:
        return Qt::DashDotLine;
    case psDashDotDot:
        return Qt::DashDotDotLine;
    case psClear:
        return Qt::NoPen;
    case psSolid:
    case psInsideFrame:
        break;
    }
    return Qt::SolidLine;
}

Qt::BrushStyle QtBrushStyle(TBrushStyle style)
{
    switch (style) {
    case bsClear:
        return Qt::NoBrush;
    case bsHorizontal:
        return Qt::HorPattern;
    case bsVertical:
        return Qt::VerPattern;
    case bsFDiagonal:
        return Qt::FDiagPattern;
    case bsBDiagonal:
        return Qt::BDiagPattern;
    case bsCross:
        return Qt::CrossPattern;
    case bsDiagCross:
        return Qt::DiagCrossPattern;
    case bsSolid:
        break;
    }
    return Qt::SolidPattern;
}

// Pixel sizes beyond this are surely a corrupt document, not a font.
constexpr int MaxFontPixels = 4096;

int ClampPixels(double pixels)
{
    if (!(pixels >= 1.0))
        return 1;
    return pixels > MaxFontPixels ? MaxFontPixels : static_cast<int>(pixels);
}

bool WholePixelTranslation(const QTransform& transform)
{
    return transform.type() <= QTransform::TxTranslate && transform.dx() == std::trunc(transform.dx()) &&
           transform.dy() == std::trunc(transform.dy());
}

bool FillOpaqueRectangle(QPainter& painter, const QPen& shapePen, const QBrush& brush, const QRect& rect)
{
    // An opaque one-pixel outline around an opaque fill covers each pixel
    // once, either way: five filled rectangles are a run per row each, where
    // the outline stroked as a path costs a span per pixel and more.
    if (shapePen.width() > 1 || shapePen.style() != Qt::SolidLine || shapePen.color().alpha() != 255 ||
        brush.style() != Qt::SolidPattern || brush.color().alpha() != 255 || rect.width() < 2 || rect.height() < 2 ||
        !WholePixelTranslation(painter.deviceTransform()))
        return false;
    const QColor pen = shapePen.color();
    const int x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    if (w > 2 && h > 2)
        painter.fillRect(QRect(x + 1, y + 1, w - 2, h - 2), brush.color());
    painter.fillRect(QRect(x, y, w, 1), pen);
    painter.fillRect(QRect(x, y + h - 1, w, 1), pen);
    if (h > 2) {
        painter.fillRect(QRect(x, y + 1, 1, h - 2), pen);
        painter.fillRect(QRect(x + w - 1, y + 1, 1, h - 2), pen);
    }
    return true;
}

int64_t FloorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

} // namespace

// ---- TFont ----

TFont::TFont()
{
    Assign(QGuiApplication::font());
}

TFont::TFont(const QFont& font)
{
    Assign(font);
}

void TFont::Assign(const QFont& font)
{
    if (FAssignedKnown && font == FAssignedFrom && font.resolveMask() == FAssignedFrom.resolveMask()) {
        FFont = FAssigned;
        return;
    }
    FFont = font;
    if (font.pixelSize() <= 0)
        FFont.setPixelSize(PointsToPixels(font.pointSizeF() > 0 ? font.pointSizeF() : 8.0));
    FAssignedFrom = font;
    FAssigned = FFont;
    FAssignedKnown = true;
}

int TFont::PointsToPixels(double points)
{
    return ClampPixels(std::nearbyint(points * 96.0 / 72.0));
}

// Setting what a font already holds leaves it a copy of the font it was
// before (each setter would detach it otherwise), so that a canvas handed the
// same font for every cell finds it set on the painter and laid out already.
bool TFont::Holds(unsigned attribute) const
{
    return (FFont.resolveMask() & attribute) != 0;
}

void TFont::SetName(const QString& name)
{
    if (!Holds(QFont::FamilyResolved | QFont::FamiliesResolved) || FFont.families() != QStringList(name))
        FFont.setFamily(name);
}

int TFont::Size() const
{
    return static_cast<int>(std::nearbyint(FFont.pixelSize() * 72.0 / 96.0));
}

void TFont::SetPixelSize(int pixels)
{
    if (!Holds(QFont::SizeResolved) || FFont.pixelSize() != pixels)
        FFont.setPixelSize(pixels);
}

void TFont::SetSize(int points)
{
    if (points != 0)
        SetPixelSize(PointsToPixels(std::abs(points)));
}

void TFont::SetHeight(int height)
{
    if (height != 0)
        SetPixelSize(ClampPixels(std::abs(height)));
}

TFontStyles TFont::Style() const
{
    TFontStyles style = 0;
    if (FFont.bold())
        style |= fsBold;
    if (FFont.italic())
        style |= fsItalic;
    if (FFont.underline())
        style |= fsUnderline;
    if (FFont.strikeOut())
        style |= fsStrikeOut;
    return style;
}

void TFont::ApplyStyle(QFont& font, TFontStyles style) const
{
    const bool bold = (style & fsBold) != 0;
    const bool italic = (style & fsItalic) != 0;
    const bool underline = (style & fsUnderline) != 0;
    const bool strikeOut = (style & fsStrikeOut) != 0;
    const auto holds = [&font](unsigned attribute) { return (font.resolveMask() & attribute) != 0; };
    if (!holds(QFont::WeightResolved) || font.weight() != (bold ? QFont::Bold : QFont::Normal))
        font.setBold(bold);
    if (!holds(QFont::StyleResolved) || font.style() != (italic ? QFont::StyleItalic : QFont::StyleNormal))
        font.setItalic(italic);
    if (!holds(QFont::UnderlineResolved) || font.underline() != underline)
        font.setUnderline(underline);
    if (!holds(QFont::StrikeOutResolved) || font.strikeOut() != strikeOut)
        font.setStrikeOut(strikeOut);
}

namespace {

// The same font object, not merely an equal one: it shares the data (and
// what Qt has cached for it) and holds the same attributes as its own.
bool SameFont(const QFont& a, const QFont& b)
{
    return a.isCopyOf(b) && a.resolveMask() == b.resolveMask();
}

TFontStyles StyleOf(const QFont& font)
{
    TFontStyles style = 0;
    if (font.bold())
        style |= fsBold;
    if (font.italic())
        style |= fsItalic;
    if (font.underline())
        style |= fsUnderline;
    if (font.strikeOut())
        style |= fsStrikeOut;
    return style;
}

bool EqualFont(const QFont& a, const QFont& b)
{
    return a == b && a.resolveMask() == b.resolveMask();
}

} // namespace

void TFont::RememberStyleStep(const QFont& from, TFontStyles style, const QFont& to)
{
    FStyleSteps[FNextStyleStep] = {from, to, style};
    FNextStyleStep = (FNextStyleStep + 1) % StyleSteps;
    FStyleStepCount = std::min(FStyleStepCount + 1, StyleSteps);
}

void TFont::SetStyle(TFontStyles style)
{
    for (int i = 0; i < FStyleStepCount; ++i) {
        const TStyleStep& step = FStyleSteps[i];
        if (step.Style == style && SameFont(FFont, step.From)) {
            FFont = step.To;
            return;
        }
    }
    const QFont from = FFont;
    ApplyStyle(FFont, style);
    if (SameFont(FFont, from))
        return;
    RememberStyleStep(from, style, FFont);
    // The way back gives the very font this one came from, when only the
    // style told them apart.
    const TFontStyles back = StyleOf(from);
    QFont returned = FFont;
    ApplyStyle(returned, back);
    if (EqualFont(returned, from))
        RememberStyleStep(FFont, back, from);
}

// ---- TCanvas: construction and painter state ----

TCanvas::TCanvas(QPaintDevice* device)
    : FOwnedPainter(std::make_unique<QPainter>(device)), FPainter(FOwnedPainter.get())
{
    Init();
}

TCanvas::TCanvas(QPainter* painter) : FPainter(painter)
{
    FPainter->save();
    Init();
}

TCanvas::~TCanvas()
{
    if (!FOwnedPainter)
        FPainter->restore();
}

void TCanvas::Init()
{
    FPainter->setRenderHint(QPainter::Antialiasing, false);
    if (QPaintDevice* device = FPainter->device(); device && device->devType() == QInternal::Image)
        FImage = static_cast<QImage*>(device);
    // The raster engine paints into an image even for a widget (its backing
    // store); XOR is exact only on opaque 32-bit pixels without premultiplication.
    if (const QPaintEngine* engine = FPainter->paintEngine(); engine && engine->type() == QPaintEngine::Raster) {
        FRasterEngine = true;
        const QPaintDevice* target = engine->paintDevice();
        FCanXor = target && target->devType() == QInternal::Image &&
                  static_cast<const QImage*>(target)->format() == QImage::Format_RGB32;
    }
    FDotPen = QPen(FCanXor ? Qt::white : Qt::black, 1, Qt::SolidLine, Qt::FlatCap);
}

void TCanvas::Refresh()
{
    FPainterPen = PainterPen::Unknown;
    FPainterBrushSet = false;
    FPainterFontSet = false;
    FPainterModeKnown = false;
    FPainterBgKnown = false;
}

void TCanvas::UseMode(QPainter::CompositionMode mode)
{
    if (!FPainterModeKnown || FPainterMode != mode) {
        FPainter->setCompositionMode(mode);
        FPainterMode = mode;
        FPainterModeKnown = true;
    }
}

void TCanvas::UseBackground(bool opaque)
{
    if (opaque) {
        const QBrush& brush = CurrentBrush();
        if (!FPainterBgKnown || !FPainterBgOpaque || FPainterBgVersion != FBrushVersion) {
            FPainter->setBackgroundMode(Qt::OpaqueMode);
            FPainter->setBackground(brush);
            FPainterBgVersion = FBrushVersion;
        }
    } else if (!FPainterBgKnown || FPainterBgOpaque) {
        FPainter->setBackgroundMode(Qt::TransparentMode);
    }
    FPainterBgOpaque = opaque;
    FPainterBgKnown = true;
}

QPainter::CompositionMode TCanvas::PenCompositionMode() const
{
    if (!FCanXor)
        return QPainter::CompositionMode_SourceOver;
    switch (FPen.Mode) {
    case pmXor:
        return QPainter::RasterOp_SourceXorDestination;
    case pmNotXor:
        return QPainter::RasterOp_NotSourceXorDestination;
    case pmNot:
        return QPainter::RasterOp_NotDestination;
    case pmCopy:
        break;
    }
    return QPainter::CompositionMode_SourceOver;
}

const QBrush& TCanvas::CurrentBrush()
{
    if (!FBrushBuilt || !(FBrushKey == FBrush)) {
        FBrushKey = FBrush;
        FBrushBuilt = true;
        ++FBrushVersion;
        const Qt::BrushStyle style = QtBrushStyle(FBrush.Style);
        FQBrush = style == Qt::NoBrush ? QBrush(Qt::NoBrush) : QBrush(ResolveColor(FBrush.Color, Qt::white), style);
        FPainterBrushSet = false;
    }
    return FQBrush;
}

const QPen& TCanvas::CurrentShapePen()
{
    if (!FShapePenBuilt || !(FShapePenKey == FPen)) {
        FShapePenKey = FPen;
        FShapePenBuilt = true;
        const Qt::PenStyle style = QtPenStyle(FPen.Style);
        if (style == Qt::NoPen) {
            FShapePen = QPen(Qt::NoPen);
        } else {
            // A one-pixel line with flat caps leaves out its end pixel; wide
            // lines get the round ends and joins of the classic wide pen.
            const int width = std::max(1, FPen.Width);
            const bool wide = width > 1;
            const QColor color = ResolveColor(FPen.Color, Qt::black);
            FShapePen = QPen(QBrush(color), width, style, wide ? Qt::RoundCap : Qt::FlatCap,
                             wide ? Qt::RoundJoin : Qt::MiterJoin);
            FPointPen = QPen(color, 1, Qt::SolidLine, Qt::FlatCap);
        }
        FDashPattern.clear();
        if (style != Qt::SolidLine && style != Qt::NoPen) {
            for (const qreal length : FShapePen.dashPattern())
                FDashPattern.push_back(std::max(1, static_cast<int>(std::lround(length))));
            if (FDashPattern.size() % 2 != 0)
                FDashPattern.clear();
        }
        if (FPainterPen == PainterPen::Shape || FPainterPen == PainterPen::LinePoints)
            FPainterPen = PainterPen::Unknown;
    }
    return FShapePen;
}

void TCanvas::UseShapeState(bool fill)
{
    const QPen& pen = CurrentShapePen();
    if (FPainterPen != PainterPen::Shape) {
        FPainter->setPen(pen);
        FPainterPen = PainterPen::Shape;
    }
    if (fill) {
        const QBrush& brush = CurrentBrush();
        if (!FPainterBrushSet) {
            FPainter->setBrush(brush);
            FPainterBrushSet = true;
        }
    }
    UseMode(PenCompositionMode());
    UseBackground(false);
}

void TCanvas::UseFont()
{
    if (!FPainterFontSet || !(FPainterFont == FFont.Handle())) {
        FPainter->setFont(FFont.Handle());
        FPainterFont = FFont.Handle();
        FPainterFontSet = true;
    }
}

void TCanvas::UseTextState(bool opaqueBackground)
{
    if (!FTextPenBuilt || FTextPenKey != FFont.Color) {
        FTextPen = QPen(ResolveColor(FFont.Color, Qt::black));
        FTextPenKey = FFont.Color;
        FTextPenBuilt = true;
        if (FPainterPen == PainterPen::Text)
            FPainterPen = PainterPen::Unknown;
    }
    if (FPainterPen != PainterPen::Text) {
        FPainter->setPen(FTextPen);
        FPainterPen = PainterPen::Text;
    }
    UseFont();
    UseMode(QPainter::CompositionMode_SourceOver);
    UseBackground(opaqueBackground && FBrush.Style == bsSolid);
}

// ---- lines and shapes ----

void TCanvas::DrawSegment(const QPoint& from, const QPoint& to)
{
    if (FShapePen.width() > 1) {
        FPainter->drawLine(from, to);
        return;
    }
    // Qt's one-pixel line leaves out the end with the larger coordinate along
    // the major axis, whichever way it is drawn; the classic line leaves out
    // its last point. Where the two agree Qt draws the line as it is.
    const int dx = to.x() - from.x();
    const int dy = to.y() - from.y();
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const bool straight = dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy);
    const bool toIsMax = xMajor ? dx > 0 : dy > 0;
    if ((dx == 0 || dy == 0) && FRasterEngine && FDashPattern.empty() && FShapePen.style() == Qt::SolidLine &&
        FPainterMode == QPainter::CompositionMode_SourceOver && WholePixelTranslation(FPainter->deviceTransform())) {
        // A level or upright line is a rectangle one pixel wide: filled as
        // one, it is a run per row rather than a span per pixel.
        const QRect line = dy == 0 ? QRect(std::min(from.x(), to.x() + 1), from.y(), std::abs(dx), 1)
                                   : QRect(from.x(), std::min(from.y(), to.y() + 1), 1, std::abs(dy));
        FPainter->fillRect(line, FShapePen.color());
        return;
    }
    if (!straight && FRasterEngine && FPainter->deviceTransform().type() <= QTransform::TxTranslate) {
        RasterizeLine(from, to);
    } else if (toIsMax) {
        FPainter->drawLine(from, to);
    } else if (straight) {
        // One pixel further back at both ends: `from` comes in, `to` falls out.
        const QPoint back((dx > 0) - (dx < 0), (dy > 0) - (dy < 0));
        FPainter->drawLine(to - back, from - back);
    } else {
        // A device without pixels of its own (picture, printer) or a scaled
        // painter: slide the segment 3/4 of a step along itself towards `from`,
        // which keeps the line and moves the left-out end; rounding across the
        // line may differ by a pixel from the raster path above.
        const double major = std::max(std::abs(dx), std::abs(dy));
        const QPointF shift(-0.75 * dx / major, -0.75 * dy / major);
        FPainter->drawLine(QLineF(QPointF(to) + shift, QPointF(from) + shift));
    }
}

void TCanvas::RasterizeLine(const QPoint& from, const QPoint& to)
{
    // One pixel per step along the major axis, the position across the line
    // rounded half up from the exact fraction, so a line covers the same pixels
    // whichever way it is drawn; the last point is left out.
    const int dx = to.x() - from.x();
    const int dy = to.y() - from.y();
    const bool xMajor = std::abs(dx) > std::abs(dy);
    const int64_t steps = xMajor ? std::abs(dx) : std::abs(dy);
    const int majorStep = (xMajor ? dx : dy) > 0 ? 1 : -1;
    const int fromMajor = xMajor ? from.x() : from.y();
    const int64_t fromMinor = xMajor ? from.y() : from.x();
    const int64_t minorDelta = xMajor ? dy : dx;
    FDots.clear();
    size_t dash = 0;
    int dashLeft = FDashPattern.empty() ? 0 : FDashPattern[0];
    for (int64_t i = 0; i < steps; ++i) {
        if (dash % 2 == 0) {
            const int major = fromMajor + static_cast<int>(i) * majorStep;
            const auto minor = static_cast<int>(FloorDiv(2 * (fromMinor * steps + i * minorDelta) + steps, 2 * steps));
            FDots.push_back(xMajor ? QPoint(major, minor) : QPoint(minor, major));
        }
        if (!FDashPattern.empty() && --dashLeft == 0) {
            dash = (dash + 1) % FDashPattern.size();
            dashLeft = FDashPattern[dash];
        }
    }
    if (FDots.empty())
        return;
    if (FPainterPen != PainterPen::LinePoints) {
        FPainter->setPen(FPointPen);
        FPainterPen = PainterPen::LinePoints;
    }
    FPainter->drawPoints(FDots.data(), static_cast<int>(FDots.size()));
}

void TCanvas::LineTo(int x, int y)
{
    const QPoint from = FPenPos;
    FPenPos = QPoint(x, y);
    if (FPen.Style == psClear || from == FPenPos)
        return;
    UseShapeState(false);
    DrawSegment(from, FPenPos);
}

void TCanvas::Polyline(const QPoint* points, int count)
{
    if (!points || count < 2 || FPen.Style == psClear)
        return;
    UseShapeState(false);
    if (FShapePen.width() > 1) {
        FPainter->drawPolyline(points, count);
        return;
    }
    // Segment by segment, each without its last pixel, so that every pixel is
    // drawn once (a vertex drawn twice would cancel itself out in XOR mode).
    for (int i = 0; i + 1 < count; ++i) {
        if (points[i] != points[i + 1])
            DrawSegment(points[i], points[i + 1]);
    }
}

void TCanvas::Polygon(const QPoint* points, int count)
{
    if (!points || count < 2)
        return;
    UseShapeState(true);
    FPainter->drawPolygon(points, count, Qt::OddEvenFill);
}

void TCanvas::FillRect(const QRect& rect)
{
    if (!rect.isValid())
        return;
    const QBrush& brush = CurrentBrush();
    UseMode(QPainter::CompositionMode_SourceOver);
    FPainter->fillRect(rect, brush);
}

void TCanvas::FrameRect(const QRect& rect)
{
    if (!rect.isValid())
        return;
    const QBrush& brush = CurrentBrush();
    UseMode(QPainter::CompositionMode_SourceOver);
    const int x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    FPainter->fillRect(QRect(x, y, w, 1), brush);
    if (h > 1)
        FPainter->fillRect(QRect(x, y + h - 1, w, 1), brush);
    if (h > 2) {
        FPainter->fillRect(QRect(x, y + 1, 1, h - 2), brush);
        if (w > 1)
            FPainter->fillRect(QRect(x + w - 1, y + 1, 1, h - 2), brush);
    }
}

QRect TCanvas::ShapeRect(const QRect& rect) const
{
    // Qt outlines a QRect one pixel wider and taller than its size; a wide pen
    // reaches width/2 pixels outward on the left and top and (width-1)/2 on the
    // right and bottom, so moving the path in by width/2 keeps it inside.
    if (FPen.Style == psInsideFrame && FPen.Width > 1) {
        const int pw = std::min({FPen.Width, rect.width(), rect.height()});
        return QRect(rect.x() + pw / 2, rect.y() + pw / 2, rect.width() - pw, rect.height() - pw);
    }
    return QRect(rect.x(), rect.y(), rect.width() - 1, rect.height() - 1);
}

void TCanvas::Rectangle(const QRect& rect)
{
    if (!rect.isValid())
        return;
    UseShapeState(true);
    if (FRasterEngine && FPainterMode == QPainter::CompositionMode_SourceOver &&
        FillOpaqueRectangle(*FPainter, FShapePen, CurrentBrush(), rect))
        return;
    const QRect shape = ShapeRect(rect);
    const bool rasterOp = FPainterMode != QPainter::CompositionMode_SourceOver;
    if (rasterOp && FPen.Style != psClear && FBrush.Style != bsClear) {
        // Qt fills under the outline; a raster op applied twice on the same
        // pixel cancels out, so fill only the inside and outline separately.
        const int pw = FShapePen.width();
        const QRect inside(shape.x() + (pw - 1) / 2 + 1, shape.y() + (pw - 1) / 2 + 1, shape.width() - pw,
                           shape.height() - pw);
        if (inside.isValid())
            FPainter->fillRect(inside, CurrentBrush());
        FPainter->setBrush(Qt::NoBrush);
        FPainterBrushSet = false;
    }
    FPainter->drawRect(shape);
}

void TCanvas::Ellipse(const QRect& rect)
{
    if (!rect.isValid())
        return;
    UseShapeState(true);
    FPainter->drawEllipse(ShapeRect(rect));
}

// ---- text ----

void TCanvas::TextOut(int x, int y, const QString& text)
{
    UseTextState(false);
    const QFontMetrics fm = FPainter->fontMetrics();
    const int width = fm.horizontalAdvance(text);
    if (FBrush.Style == bsSolid)
        FPainter->fillRect(QRect(x, y, width, fm.height()), CurrentBrush());
    FPainter->drawText(QPoint(x, y + fm.ascent()), text);
    FPenPos = QPoint(x + width, y);
}

void TCanvas::TextRect(const QRect& rect, int x, int y, const QString& text)
{
    if (!rect.isValid())
        return;
    UseTextState(false);
    if (FBrush.Style == bsSolid)
        FPainter->fillRect(rect, CurrentBrush());
    const QFontMetrics fm = FPainter->fontMetrics();
    const QPoint baseline(x, y + fm.ascent());
    if (rect.contains(QRect(x, y, fm.horizontalAdvance(text), fm.height()))) {
        FPainter->drawText(baseline, text);
        return;
    }
    // save() and restore() leave pen, brush and font as they were, so what
    // this canvas knows of the painter stays true.
    FPainter->save();
    FPainter->setClipRect(rect, FPainter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    FPainter->drawText(baseline, text);
    FPainter->restore();
}

namespace {

// The painter's font is set: its extent without shaping, where the font allows.
std::optional<QSize> SummedExtent(QPainter& painter, const QString& text)
{
    return TTextAdvances::Extent(painter.font(), painter.device()->logicalDpiY(), text);
}

} // namespace

QSize TCanvas::TextExtent(const QString& text)
{
    // The shapes ask the painter's font whether a text can be shaped.
    if (FTextShapes)
        UseFont();
    // A trailing space counts in the measure but not in the laid-out line.
    if (FTextShapes && CanShape(text) && !text.back().isSpace()) {
        const TTextShapes::TShape& shape =
            FTextShapes->Shape(FPainter->font(), FPainter->device()->logicalDpiY(), FPainter->layoutDirection(), text);
        return QSize(qRound(shape.Advance), FPainter->fontMetrics().height());
    }
    if (FRememberExtents) {
        // A text measured before in this font needs no font on the painter:
        // setting it costs more than the lookup when the font changes by cell.
        const QFont& font = FFont.Handle();
        auto memo = std::find_if(FExtentMemos.begin(), FExtentMemos.end(),
                                 [&](const TExtentMemo& m) { return m.Font.isCopyOf(font); });
        if (memo == FExtentMemos.end())
            memo = std::find_if(FExtentMemos.begin(), FExtentMemos.end(),
                                [&](const TExtentMemo& m) { return m.Font == font; });
        if (memo == FExtentMemos.end()) {
            UseFont();
            memo = FExtentMemos.insert(FExtentMemos.end(),
                                       TExtentMemo{font, FPainter->font(), FPainter->fontMetrics().height(), {}});
        }
        return QSize(MemoizedWidth(*memo, text), memo->Height);
    }
    UseFont();
    if (const std::optional<QSize> summed = SummedExtent(*FPainter, text))
        return *summed;
    const QFontMetrics fm = FPainter->fontMetrics();
    return QSize(fm.horizontalAdvance(text), fm.height());
}

int TCanvas::MemoizedWidth(TExtentMemo& memo, const QString& text)
{
    // Lookups after which a memo judges whether its texts repeat.
    constexpr uint64_t TrialLookups = 4096;
    if (memo.Remembering) {
        ++memo.Lookups;
        const auto width = memo.Widths.constFind(text);
        if (width != memo.Widths.constEnd())
            return *width;
        if (memo.Lookups >= TrialLookups && uint64_t(memo.Widths.size()) * 2 > memo.Lookups) {
            memo.Remembering = false;
            memo.Widths = {};
        }
    }
    // Summed in the font as the painter held it, the painter keeps whatever
    // font it has: a sum costs less than setting a font.
    int measured = 0;
    if (const std::optional<QSize> summed =
            TTextAdvances::Extent(memo.PainterFont, FPainter->device()->logicalDpiY(), text)) {
        measured = summed->width();
    } else {
        UseFont();
        measured = FPainter->fontMetrics().horizontalAdvance(text);
    }
    if (memo.Remembering)
        memo.Widths.insert(text, measured);
    return measured;
}

void TCanvas::SetRememberTextExtents(bool on)
{
    FRememberExtents = on;
    if (!on)
        FExtentMemos.clear();
}

int TCanvas::TextWidth(const QString& text)
{
    return TextExtent(text).width();
}

int TCanvas::TextHeight(const QString& text)
{
    return TextExtent(text).height();
}

QString TCanvas::ElideLines(const QString& text, int width, unsigned flags) const
{
    int elideFlags = 0;
    if (!(flags & DT_NOPREFIX))
        elideFlags |= Qt::TextShowMnemonic; // keeps the '&' markers, measures without them
    if (flags & DT_EXPANDTABS)
        elideFlags |= Qt::TextExpandTabs;
    const QFontMetrics fm = FPainter->fontMetrics();
    const int available = std::max(0, width);
    if (flags & DT_SINGLELINE) {
        QString line = text;
        line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        return fm.elidedText(line, Qt::ElideRight, available, elideFlags);
    }
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = fm.elidedText(line, Qt::ElideRight, available, elideFlags);
    return lines.join(QLatin1Char('\n'));
}

bool TCanvas::CanShape(const QString& text) const
{
    // Line breaks, tabs and length variants are rewritten before Qt lays a
    // text out, and decorations are drawn apart from the line: such texts
    // take the ordinary path.
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t') || c == QChar(0x9c))
            return false;
    }
    const QFont& font = FPainter->font();
    return !font.underline() && !font.strikeOut() && !font.overline();
}

bool TCanvas::DrawShapedText(const QString& text, const QRect& rect, unsigned flags, int& height)
{
    constexpr unsigned unshaped = DT_CALCRECT | DT_END_ELLIPSIS | DT_EXPANDTABS | DT_RTLREADING | DT_WORDBREAK;
    if (!FTextShapes || !(flags & DT_SINGLELINE) || !(flags & DT_NOPREFIX) || (flags & unshaped))
        return false;
    UseTextState(true);
    // Right-aligned text with trailing spaces is placed by a measure Qt keeps to itself.
    if (!CanShape(text) || text.back().isSpace())
        return false;
    const TTextShapes::TShape& shape =
        FTextShapes->Shape(FPainter->font(), FPainter->device()->logicalDpiY(), FPainter->layoutDirection(), text);
    // Placed as QPainter::drawText places one line: unrounded, from the
    // rectangle's sizes, the line's natural width deciding the clip.
    const QRectF r(rect);
    qreal y = 0;
    if (flags & DT_BOTTOM)
        y = r.height() - shape.Height;
    else if (flags & DT_VCENTER)
        y = (r.height() - shape.Height) / 2;
    qreal inkX = 0;
    qreal lineX = 0;
    if (flags & DT_RIGHT) {
        inkX = r.width() - shape.NaturalWidth;
        lineX = r.width() - shape.Advance;
    } else if (flags & DT_CENTER) {
        inkX = (r.width() - shape.NaturalWidth) / 2;
        lineX = (r.width() - shape.Advance) / 2;
    }
    const QRectF bounds(r.x() + inkX, r.y() + y, shape.NaturalWidth, shape.Height);
    const bool clip = !(flags & DT_NOCLIP) && !r.contains(bounds);
    if (clip) {
        FPainter->save();
        FPainter->setClipRect(r, Qt::IntersectClip);
    }
    shape.Draw(*FPainter, QPointF(r.x() + lineX, r.y() + y));
    if (clip)
        FPainter->restore();
    const QRect aligned = bounds.toAlignedRect();
    height = (flags & (DT_VCENTER | DT_BOTTOM)) ? (aligned.isNull() ? 0 : aligned.bottom() + 1 - rect.top())
                                                : aligned.height();
    return true;
}

int TCanvas::DrawText(const QString& text, QRect& rect, unsigned flags)
{
    const bool singleLine = (flags & DT_SINGLELINE) != 0;
    int qtFlags = Qt::AlignAbsolute; // left means left, also right to left
    if (flags & DT_CENTER)
        qtFlags |= Qt::AlignHCenter;
    else if (flags & DT_RIGHT)
        qtFlags |= Qt::AlignRight;
    else
        qtFlags |= Qt::AlignLeft;
    if (singleLine) {
        qtFlags |= Qt::TextSingleLine;
        if (flags & DT_VCENTER)
            qtFlags |= Qt::AlignVCenter;
        else if (flags & DT_BOTTOM)
            qtFlags |= Qt::AlignBottom;
        else
            qtFlags |= Qt::AlignTop;
    } else {
        qtFlags |= Qt::AlignTop;
        if (flags & DT_WORDBREAK)
            qtFlags |= Qt::TextWordWrap;
    }
    if (flags & DT_EXPANDTABS)
        qtFlags |= Qt::TextExpandTabs;
    if (!(flags & DT_NOPREFIX))
        qtFlags |= Qt::TextHideMnemonic;
    if (flags & DT_NOCLIP)
        qtFlags |= Qt::TextDontClip;

    const Qt::LayoutDirection direction = FPainter->layoutDirection();
    if (flags & DT_RTLREADING)
        FPainter->setLayoutDirection(Qt::RightToLeft);

    int height;
    if (DrawShapedText(text, rect, flags, height)) {
        // drawn as kept
    } else if (flags & DT_CALCRECT) {
        UseFont();
        const QRect layout(rect.left(), rect.top(), std::max(0, rect.width()), 0);
        const QRect bounds = FPainter->boundingRect(layout, qtFlags | Qt::TextDontClip, text);
        rect.setWidth(bounds.width());
        rect.setHeight(bounds.height());
        height = bounds.height();
    } else {
        bool elide = (flags & DT_END_ELLIPSIS) && (singleLine || !(flags & DT_WORDBREAK));
        // Measured and drawn by one rule: a line that fits by this canvas's
        // own measure (the one callers size their columns by) is drawn whole.
        if (elide && singleLine && TextExtent(text).width() <= rect.width()) {
            elide = false;
            qtFlags |= Qt::TextDontClip;
        }
        UseTextState(true);
        QRect bounds;
        FPainter->drawText(rect, qtFlags, elide ? ElideLines(text, rect.width(), flags) : text, &bounds);
        if (singleLine && (flags & (DT_VCENTER | DT_BOTTOM)))
            height = bounds.isNull() ? 0 : bounds.bottom() + 1 - rect.top();
        else
            height = bounds.height();
    }

    if (flags & DT_RTLREADING)
        FPainter->setLayoutDirection(direction);
    return height;
}

// ---- focus rectangle, images, pixels ----

void TCanvas::DrawFocusRect(const QRect& rect)
{
    if (!rect.isValid())
        return;
    // Every other pixel of the frame on a checkerboard, each listed once: a
    // corner listed twice would be inverted twice and stay unchanged.
    FDots.clear();
    const int left = rect.left(), top = rect.top(), right = rect.right(), bottom = rect.bottom();
    const auto add = [this](int x, int y) {
        if (((x + y) & 1) == 0)
            FDots.emplace_back(x, y);
    };
    for (int x = left; x <= right; ++x)
        add(x, top);
    if (bottom > top) {
        for (int x = left; x <= right; ++x)
            add(x, bottom);
    }
    for (int y = top + 1; y < bottom; ++y) {
        add(left, y);
        if (right > left)
            add(right, y);
    }
    if (FDots.empty())
        return;
    UseMode(FCanXor ? QPainter::RasterOp_SourceXorDestination : QPainter::CompositionMode_SourceOver);
    if (FPainterPen != PainterPen::Dots) {
        FPainter->setPen(FDotPen);
        FPainterPen = PainterPen::Dots;
    }
    FPainter->drawPoints(FDots.data(), static_cast<int>(FDots.size()));
}

void TCanvas::Draw(int x, int y, const QImage& image)
{
    UseMode(QPainter::CompositionMode_SourceOver);
    FPainter->drawImage(QPoint(x, y), image);
}

void TCanvas::StretchDraw(const QRect& rect, const QImage& image)
{
    if (!rect.isValid())
        return;
    UseMode(QPainter::CompositionMode_SourceOver);
    FPainter->drawImage(rect, image);
}

void TCanvas::CopyRect(const QRect& dest, TCanvas& source, const QRect& sourceRect)
{
    if (!source.FImage) {
        qWarning("TCanvas::CopyRect: the source canvas does not paint on a QImage; nothing copied");
        return;
    }
    if (!dest.isValid() || !sourceRect.isValid())
        return;
    const QRect from = source.FPainter->deviceTransform().mapRect(sourceRect);
    UseMode(QPainter::CompositionMode_Source);
    if (&source == this) {
        // Overlapping source and destination in one image: copy out first.
        const QImage part = FImage->copy(from);
        FPainter->drawImage(QRectF(dest), part, QRectF(part.rect()));
    } else {
        FPainter->drawImage(QRectF(dest), *source.FImage, QRectF(from));
    }
}

TColor TCanvas::Pixels(int x, int y) const
{
    if (!FImage)
        return clNone;
    const QPoint p = FPainter->deviceTransform().map(QPoint(x, y));
    if (!FImage->valid(p))
        return clNone;
    const QColor color = FImage->pixelColor(p);
    return RGBToColor(color.red(), color.green(), color.blue());
}

void TCanvas::SetPixels(int x, int y, TColor color)
{
    UseMode(QPainter::CompositionMode_SourceOver);
    FPainter->fillRect(QRect(x, y, 1, 1), ResolveColor(color, Qt::black));
}

// ---- clipping ----

QRect TCanvas::ClipRect() const
{
    constexpr int Huge = 1 << 29;
    QRect result(-Huge, -Huge, 2 * Huge, 2 * Huge);
    const QPaintDevice* device = FPainter->device();
    if (device && device->devType() != QInternal::Picture) {
        bool invertible = false;
        const QTransform toLogical = FPainter->combinedTransform().inverted(&invertible);
        if (invertible)
            result = toLogical.mapRect(QRect(0, 0, device->width(), device->height()));
    }
    // A widget's paint event limits painting to its update region, which the
    // engine holds in device coordinates.
    if (const QPaintEngine* engine = FPainter->paintEngine()) {
        const QRegion system = engine->systemClip();
        if (!system.isEmpty()) {
            bool invertible = false;
            const QTransform toLogical = FPainter->deviceTransform().inverted(&invertible);
            if (invertible)
                result &= toLogical.mapRect(system.boundingRect());
        }
    }
    if (FPainter->hasClipping())
        result &= FPainter->clipBoundingRect().toAlignedRect();
    return result;
}

void TCanvas::SetClipRect(const QRect& rect)
{
    FPainter->setClipRect(rect, Qt::ReplaceClip);
}

void TCanvas::IntersectClipRect(const QRect& rect)
{
    FPainter->setClipRect(rect, FPainter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void TCanvas::ResetClip()
{
    FPainter->setClipping(false);
}
