// Shared resources of all trees (check image lists, accessibility factory)
// and the free drawing routines: alpha blending and text shortening.
#include "components/GridTrees/GridTreeServices.h"

#include "components/GridTrees/BaseGridTree.h"
#include "components/GridTrees/GridTreeAccessible.h"
#include "platform/Canvas.h"
#include "platform/ImageList.h"

#include <QAccessible>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>

namespace {

// --- Check images -------------------------------------------------------------------------

// Colours and shapes of one self-drawn check image list.
struct TCheckLook
{
    enum TFrameStyle
    {
        fsBevel,   // sunken 3-D frame, raised push button
        fsFlat,    // one-pixel frame
        fsRounded, // rounded frame with a soft gradient
    };
    enum TGlyph
    {
        glCheck, // short, heavy check mark
        glTick,  // long, thin tick
    };

    // ColorsFor picks one face per variant; hot and pressed cells share the normal frame and mark,
    // only disabled ones have their own.
    QColor Face, HotFace, PressedFace, DisabledFace;
    QColor Frame, DisabledFrame;
    QColor Mark, DisabledMark;
    // Read only in the fsBevel branches of the drawing functions; the other looks fill them just
    // to be complete.
    QColor BevelLight, BevelShadow;
    TFrameStyle FrameStyle;
    TGlyph Glyph;
};

// Takes 0xRRGGBB. The missing alpha byte does no harm because fromRgb ignores it and yields an
// opaque colour.
QColor Rgb(int rgb)
{
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

// Moves each channel from a towards b by a percentage between 0 and 100, truncating towards zero.
// From 255 to 0 at 15 percent: -255 * 15 / 100 = -38, so 217. The result is opaque whatever the
// alpha of the inputs.
QColor Mix(const QColor& a, const QColor& b, int percentOfB)
{
    auto channel = [percentOfB](int x, int y) { return x + (y - x) * percentOfB / 100; };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()));
}

// The check and the tick list share all these colours and differ only in the two parameters.
TCheckLook LightLook(TCheckLook::TGlyph glyph, QColor mark)
{
    return {.Face = Rgb(0xFFFFFF),
            .HotFace = Rgb(0xFFF3D6),
            .PressedFace = Rgb(0xD4D0C8),
            .DisabledFace = Rgb(0xE8E8E8),
            .Frame = Rgb(0x404040),
            .DisabledFrame = Rgb(0xA0A0A0),
            .Mark = mark,
            .DisabledMark = Rgb(0xA0A0A0),
            .BevelLight = Rgb(0xD8D8D8),
            .BevelShadow = Rgb(0x808080),
            .FrameStyle = TCheckLook::fsBevel,
            .Glyph = glyph};
}

TCheckLook DarkLook(TCheckLook::TGlyph glyph, QColor mark)
{
    return {.Face = Rgb(0x505050),
            .HotFace = Rgb(0x686868),
            .PressedFace = Rgb(0x303030),
            .DisabledFace = Rgb(0x8C8C8C),
            .Frame = Rgb(0x101010),
            .DisabledFrame = Rgb(0x606060),
            .Mark = mark,
            .DisabledMark = Rgb(0xB4B4B4),
            .BevelLight = Rgb(0xA8A8A8),
            .BevelShadow = Rgb(0x282828),
            .FrameStyle = TCheckLook::fsBevel,
            .Glyph = glyph};
}

TCheckLook FlatLook()
{
    return {.Face = Rgb(0xFFFFFF),
            .HotFace = Rgb(0xE5F1FB),
            .PressedFace = Rgb(0xCCE4F7),
            .DisabledFace = Rgb(0xF0F0F0),
            .Frame = Rgb(0x333333),
            .DisabledFrame = Rgb(0xA8A8A8),
            .Mark = Rgb(0x333333),
            .DisabledMark = Rgb(0xA8A8A8),
            .BevelLight = Rgb(0xFFFFFF),
            .BevelShadow = Rgb(0x333333),
            .FrameStyle = TCheckLook::fsFlat,
            .Glyph = TCheckLook::glCheck};
}

TCheckLook RoundedLook()
{
    return {.Face = Rgb(0xF4F4F0),
            .HotFace = Rgb(0xFFE9B8),
            .PressedFace = Rgb(0xDCDCD5),
            .DisabledFace = Rgb(0xFFFFFF),
            .Frame = Rgb(0x1C5180),
            .DisabledFrame = Rgb(0xCAC8BB),
            .Mark = Rgb(0x21A121),
            .DisabledMark = Rgb(0xCAC8BB),
            .BevelLight = Rgb(0xFFFFFF),
            .BevelShadow = Rgb(0x1C5180),
            .FrameStyle = TCheckLook::fsRounded,
            .Glyph = TCheckLook::glCheck};
}

// The flat list in the colours of the current palette.
TCheckLook SystemFlatLook()
{
    // The palette is read while the strip is drawn, so the images keep the colours of that moment
    // until the shared lists are dropped and built again.
    const QPalette palette = QGuiApplication::palette();
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    const QColor grayText = palette.color(QPalette::Disabled, QPalette::Text);
    return {.Face = base,
            .HotFace = Mix(base, palette.color(QPalette::Active, QPalette::Highlight), 15),
            .PressedFace = palette.color(QPalette::Active, QPalette::Button),
            .DisabledFace = palette.color(QPalette::Disabled, QPalette::Base),
            .Frame = text,
            .DisabledFrame = grayText,
            .Mark = text,
            .DisabledMark = grayText,
            .BevelLight = base,
            .BevelShadow = text,
            .FrameStyle = TCheckLook::fsFlat,
            .Glyph = TCheckLook::glCheck};
}

struct TCellColors
{
    QColor Face, Frame, Mark;
};

// Resolves the variant once so that the drawing functions need not know it. The bevel colours are
// not part of the result, which is why those functions take the look as well.
TCellColors ColorsFor(const TCheckLook& look, TCheckImageVariant variant)
{
    switch (variant) {
    case civHot:
        return {look.HotFace, look.Frame, look.Mark};
    case civPressed:
        return {look.PressedFace, look.Frame, look.Mark};
    case civDisabled:
        return {look.DisabledFace, look.DisabledFrame, look.DisabledMark};
    default:
        return {look.Face, look.Frame, look.Mark};
    }
}

// The 12 x 12 box of a check box, two pixels in from the image's edges.
const QRect BoxRect(2, 2, 12, 12);

void DrawBox(QPainter& p, const TCheckLook& look, const TCellColors& colors)
{
    switch (look.FrameStyle) {
    case TCheckLook::fsBevel: {
        p.fillRect(BoxRect, colors.Face);
        // QRect::right() and bottom() name the last pixel inside, here 13 = 2 + 12 - 1, so lines
        // drawn to r and b stay within the box.
        const int l = BoxRect.left(), t = BoxRect.top(), r = BoxRect.right(), b = BoxRect.bottom();
        // Sunken: shadow above and left, light below and right, the dark frame inside.
        p.setPen(look.BevelShadow);
        // The shadow lines stop one pixel short; the corners at top right and bottom left belong
        // to the light lines.
        p.drawLine(l, t, r - 1, t);
        p.drawLine(l, t, l, b - 1);
        p.setPen(look.BevelLight);
        p.drawLine(l, b, r, b);
        p.drawLine(r, t, r, b);
        p.setPen(colors.Frame);
        // The inner frame covers only the top and left sides, from 3 to 11, which gives the sunken
        // impression.
        p.drawLine(l + 1, t + 1, r - 2, t + 1);
        p.drawLine(l + 1, t + 1, l + 1, b - 2);
        break;
    }
    case TCheckLook::fsFlat:
        p.fillRect(BoxRect, colors.Face);
        p.setPen(colors.Frame);
        // A one-pixel pen outlines a rectangle one pixel wider and higher than its size, hence the
        // reduction by 1 to end on the face's last pixels. The painter has no brush at this point,
        // so the face stays as filled.
        p.drawRect(BoxRect.adjusted(0, 0, -1, -1));
        break;
    case TCheckLook::fsRounded: {
        p.setRenderHint(QPainter::Antialiasing, true);
        QLinearGradient gradient(BoxRect.topLeft(), BoxRect.bottomRight());
        gradient.setColorAt(0, colors.Face.darker(110));
        gradient.setColorAt(1, colors.Face);
        p.setPen(QPen(colors.Frame, 1));
        p.setBrush(gradient);
        // With antialiasing a one-pixel pen is centred on its path; the inset by half a pixel puts
        // the line exactly on pixel columns 2 and 13 instead of smearing it over two.
        p.drawRoundedRect(QRectF(BoxRect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        // Switched off again because the caller may go on to fill the mixed square, which needs
        // hard edges.
        p.setRenderHint(QPainter::Antialiasing, false);
        break;
    }
    }
}

// Draws over a finished box, in coordinates of the single image. strokePath uses only the pen
// passed to it, so the gradient brush left by a rounded box cannot fill the angle of the mark.
void DrawCheckMark(QPainter& p, const TCheckLook& look, const QColor& mark)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    if (look.Glyph == TCheckLook::glCheck) {
        path.moveTo(4.5, 7.5);
        path.lineTo(6.8, 9.8);
        path.lineTo(11.2, 5.2);
        p.strokePath(path, QPen(mark, 2.2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    } else {
        path.moveTo(4.0, 7.5);
        path.lineTo(6.5, 10.8);
        path.lineTo(12.0, 3.5);
        p.strokePath(path, QPen(mark, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    p.setRenderHint(QPainter::Antialiasing, false);
}

void DrawRadio(QPainter& p, const TCheckLook& look, const TCellColors& colors, bool checked)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    // The centre is at 8, 8; with the half-pixel reach of the pen the circle covers 2 to 14, the
    // same extent as the check box.
    const QRectF outer(2.5, 2.5, 11, 11);
    if (look.FrameStyle == TCheckLook::fsRounded) {
        QLinearGradient gradient(outer.topLeft(), outer.bottomRight());
        gradient.setColorAt(0, colors.Face.darker(110));
        gradient.setColorAt(1, colors.Face);
        p.setBrush(gradient);
    } else {
        p.setBrush(colors.Face);
    }
    // The bevel look has two rings: the shadow colour outside and, below, an arc in the frame
    // colour one pixel further in.
    p.setPen(QPen(look.FrameStyle == TCheckLook::fsBevel ? look.BevelShadow : colors.Frame, 1));
    p.drawEllipse(outer);
    if (look.FrameStyle == TCheckLook::fsBevel) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(colors.Frame, 1));
        // Angles count in sixteenths of a degree, counter-clockwise from three o'clock: from 45 to
        // 225 degrees, the upper left half, to match the sunken box.
        p.drawArc(outer.adjusted(1, 1, -1, -1), 45 * 16, 180 * 16);
    }
    if (checked) {
        // Without a pen the dot keeps its diameter of 5 and stays centred at 8, 8.
        p.setPen(Qt::NoPen);
        p.setBrush(colors.Mark);
        p.drawEllipse(QRectF(5.5, 5.5, 5, 5));
    }
    p.setRenderHint(QPainter::Antialiasing, false);
}

// The face in colors already reflects the variant; pressed is passed as well because it also turns
// the bevel or the gradient round.
void DrawButton(QPainter& p, const TCheckLook& look, const TCellColors& colors, bool pressed)
{
    const QRect r(1, 1, 14, 14);
    switch (look.FrameStyle) {
    case TCheckLook::fsBevel: {
        p.fillRect(r, colors.Face);
        const int left = r.left(), top = r.top(), right = r.right(), bottom = r.bottom();
        // Raised: light above and left, dark frame below and right; pressed the other way round.
        const QColor lit = pressed ? colors.Frame : look.BevelLight;
        // Pressed swaps the two roles: the dark frame moves to the top and left, the light to the
        // bottom and right.
        const QColor dark = pressed ? look.BevelLight : colors.Frame;
        p.setPen(lit);
        p.drawLine(left, top, right - 1, top);
        p.drawLine(left, top, left, bottom - 1);
        p.setPen(dark);
        p.drawLine(left, bottom, right, bottom);
        p.drawLine(right, top, right, bottom);
        p.setPen(look.BevelShadow);
        // The inner shadow line always lies next to the dark frame, so it changes sides together
        // with it.
        if (pressed) {
            p.drawLine(left + 1, top + 1, right - 1, top + 1);
            p.drawLine(left + 1, top + 1, left + 1, bottom - 1);
        } else {
            p.drawLine(left + 1, bottom - 1, right - 1, bottom - 1);
            p.drawLine(right - 1, top + 1, right - 1, bottom - 1);
        }
        break;
    }
    case TCheckLook::fsFlat:
        p.fillRect(r, colors.Face);
        p.setPen(colors.Frame);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        break;
    case TCheckLook::fsRounded: {
        p.setRenderHint(QPainter::Antialiasing, true);
        QLinearGradient gradient(r.topLeft(), r.bottomLeft());
        // The raised face runs from slightly lighter at the top to darker at the bottom; the
        // pressed one starts dark and ends in the plain face colour.
        gradient.setColorAt(0, pressed ? colors.Face.darker(112) : colors.Face.lighter(104));
        gradient.setColorAt(1, pressed ? colors.Face : colors.Face.darker(108));
        p.setPen(QPen(colors.Frame, 1));
        p.setBrush(gradient);
        p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        p.setRenderHint(QPainter::Antialiasing, false);
        break;
    }
    }
}

// Paints one image at the origin; the caller has already moved and clipped the painter. The box
// comes before the mark because filling its face would cover the mark.
void DrawOwnCell(QPainter& p, const TCheckLook& look, TCheckImageGroup group, TCheckImageVariant variant)
{
    const TCellColors colors = ColorsFor(look, variant);
    switch (group) {
    case cigRadioUnchecked:
    case cigRadioChecked:
        DrawRadio(p, look, colors, group == cigRadioChecked);
        break;
    case cigBoxUnchecked:
        DrawBox(p, look, colors);
        break;
    case cigBoxChecked:
        DrawBox(p, look, colors);
        DrawCheckMark(p, look, colors.Mark);
        break;
    case cigBoxMixed:
        DrawBox(p, look, colors);
        // The 6 x 6 square covers pixels 5 to 10, leaving 3 pixels to each edge of the box, which
        // covers 2 to 13.
        p.fillRect(QRect(5, 5, 6, 6), colors.Mark);
        break;
    case cigButton:
        DrawButton(p, look, colors, variant == civPressed);
        break;
    }
}

// The list drawn by the application style: its own check box, radio button
// and push button primitives.
void DrawStyleCell(QPainter& p, TCheckImageGroup group, TCheckImageVariant variant)
{
    QStyle* style = QApplication::style();
    QStyleOptionButton option;
    option.palette = QGuiApplication::palette();
    option.state = QStyle::State_None;
    // Disabled needs both steps: the palette group for the colours and the absence of
    // State_Enabled for styles that look at the state.
    if (variant == civDisabled)
        option.palette.setCurrentColorGroup(QPalette::Disabled);
    else
        option.state |= QStyle::State_Enabled;
    if (variant == civHot)
        option.state |= QStyle::State_MouseOver;
    if (variant == civPressed)
        option.state |= QStyle::State_Sunken;

    if (group == cigButton) {
        if (variant != civPressed)
            option.state |= QStyle::State_Raised;
        // A button takes the whole cell and has no on or off state, so it is finished before the
        // indicator code below.
        option.rect = QRect(0, 0, CheckImageSize, CheckImageSize);
        style->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &p, nullptr);
        return;
    }
    const bool radio = group == cigRadioUnchecked || group == cigRadioChecked;
    // Limited to the cell, since a style may report larger indicators, which would otherwise be
    // cut off by the clip rectangle.
    const int width = std::min(
        style->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth), CheckImageSize);
    const int height = std::min(
        style->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorHeight : QStyle::PM_IndicatorHeight), CheckImageSize);
    // Centres the indicator; when the free space is odd, the extra pixel falls to the right or the
    // bottom.
    option.rect = QRect((CheckImageSize - width) / 2, (CheckImageSize - height) / 2, width, height);
    // A style expects one of On, NoChange and Off for an indicator; the unchecked groups end up in
    // the last branch.
    if (group == cigRadioChecked || group == cigBoxChecked)
        option.state |= QStyle::State_On;
    else if (group == cigBoxMixed)
        option.state |= QStyle::State_NoChange;
    else
        option.state |= QStyle::State_Off;
    style->drawPrimitive(radio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox, &option, &p, nullptr);
}

// One strip of CheckImageCount square images, laid out as CheckImageIndex says.
QImage DrawCheckStrip(TCheckImageKind kind)
{
    QImage strip(CheckImageSize * CheckImageCount, CheckImageSize, QImage::Format_ARGB32_Premultiplied);
    // The pixels of a new QImage are uninitialised, and the cells do not paint their whole area.
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    // Stays empty for ckSystemDefault, which takes the default branch and is drawn by
    // DrawStyleCell without a look.
    TCheckLook look{};
    switch (kind) {
    case ckLightCheck:
        look = LightLook(TCheckLook::glCheck, Rgb(0x000000));
        break;
    case ckDarkCheck:
        look = DarkLook(TCheckLook::glCheck, Rgb(0xFFFFFF));
        break;
    case ckLightTick:
        look = LightLook(TCheckLook::glTick, Rgb(0x008000));
        break;
    case ckDarkTick:
        look = DarkLook(TCheckLook::glTick, Rgb(0x80FF80));
        break;
    case ckFlat:
        look = FlatLook();
        break;
    case ckXP:
        look = RoundedLook();
        break;
    case ckSystemFlat:
        look = SystemFlatLook();
        break;
    default:
        break;
    }
    // The loops rely on both enums being numbered without gaps, with these enumerators as first
    // and last.
    for (int group = cigRadioUnchecked; group <= cigButton; ++group) {
        for (int variant = civNormal; variant <= civDisabled; ++variant) {
            const auto g = static_cast<TCheckImageGroup>(group);
            const auto v = static_cast<TCheckImageVariant>(variant);
            // Saving per cell undoes not only translation and clipping but also the pen, brush and
            // hints that the drawing functions leave behind.
            painter.save();
            // Moving comes before clipping because the clip rectangle is given in the moved
            // coordinates. It keeps antialiased edges out of the neighbouring image.
            painter.translate(CheckImageIndex(g, v) * CheckImageSize, 0);
            painter.setClipRect(QRect(0, 0, CheckImageSize, CheckImageSize));
            if (kind == ckSystemDefault)
                DrawStyleCell(painter, g, v);
            else
                DrawOwnCell(painter, look, g, v);
            painter.restore();
        }
    }
    return strip;
}

// The kinds with a shared list, in the order of their slots below.
constexpr std::array<TCheckImageKind, 8> SharedKinds{ckLightCheck, ckDarkCheck, ckLightTick,  ckDarkTick,
                                                     ckFlat,       ckXP,        ckSystemFlat, ckSystemDefault};

// Owns the image lists. CheckLists[i] belongs to SharedKinds[i]; the slots are filled while Ready
// is true and null otherwise.
struct TSharedResources
{
    std::mutex Lock; // taken while the image lists are built or dropped
    bool Ready = false;
    std::array<std::unique_ptr<TImageList>, SharedKinds.size()> CheckLists;
};

TSharedResources& Shared()
{
    // Created on first use, so callers do not depend on the order in which static objects are
    // initialised.
    static TSharedResources resources;
    return resources;
}

// Position of the kind in SharedKinds, or -1 for a kind without a shared list.
int SlotOf(TCheckImageKind kind)
{
    const auto it = std::find(SharedKinds.begin(), SharedKinds.end(), kind);
    return it == SharedKinds.end() ? -1 : static_cast<int>(it - SharedKinds.begin());
}

// Returning null tells Qt that this factory has no answer, and it goes on to others. The providers
// registered with AccessibilityFactory() are not consulted here.
QAccessibleInterface* GridTreeAccessibleFactory(const QString&, QObject* object)
{
    // The toolkit asks for every object; only trees are ours to answer.
    auto* tree = dynamic_cast<TBaseGridTree*>(object);
    return tree ? CreateGridTreeAccessible(tree) : nullptr;
}

// --- Alpha blending --------------------------------------------------------------------------

void CheckBlendImage(const QImage* image)
{
    // The pointer is tested before isNull() is called on it, and both before the format is read.
    GridTreeAssert(image && !image->isNull(), "Alpha blending DC error: no bitmap available.");
    GridTreeAssert(image->format() == QImage::Format_ARGB32, "Alpha blending error: bitmap must use 32 bpp.");
}

// Weighted mean of two bytes plus bias, limited to a byte. The weights add up to 256, so the shift
// is the division: s = 200, d = 100, alpha = 128 gives 38400 >> 8 = 150. Alpha 256 yields s
// exactly and 0 yields d; at 255 the destination still has a weight of 1.
inline uint32_t BlendByte(uint32_t s, uint32_t d, uint32_t alpha, int bias)
{
    const int value = static_cast<int>((s * alpha + d * (256 - alpha)) >> 8) + bias;
    return static_cast<uint32_t>(std::clamp(value, 0, 255));
}

// Treats all four bytes alike, so the alpha byte is blended and shifted by bias just as the
// colours are.
inline QRgb BlendPixel(QRgb s, QRgb d, uint32_t alpha, int bias)
{
    QRgb result = 0;
    for (int shift = 0; shift < 32; shift += 8)
        result |= BlendByte((s >> shift) & 0xFF, (d >> shift) & 0xFF, alpha, bias) << shift;
    return result;
}

} // namespace

// --- Shared resources ------------------------------------------------------------------------

void InitializeSharedResources()
{
    TSharedResources& shared = Shared();
    // Held for the whole build, so a second thread waits and then finds Ready set. The mutex is
    // not recursive: nothing called from here may use the other shared resource functions.
    std::lock_guard<std::mutex> guard(shared.Lock);
    if (shared.Ready)
        return;
    for (size_t slot = 0; slot < SharedKinds.size(); ++slot) {
        auto list = std::make_unique<TImageList>(CheckImageSize, CheckImageSize);
        list->AddStrip(QPixmap::fromImage(DrawCheckStrip(SharedKinds[slot])));
        // The list must have cut the strip into exactly as many images as CheckImageIndex
        // addresses.
        GridTreeAssert(list->Count() == CheckImageCount, "Internal check image strip is missing or corrupt.");
        shared.CheckLists[slot] = std::move(list);
    }
    QAccessible::installFactory(GridTreeAccessibleFactory);
    // Runs when the application object is destroyed. The static in Shared() lives longer, and
    // pixmaps must not outlast the application. After a rebuild the routine is registered twice;
    // the second run returns at its Ready test.
    qAddPostRoutine(FinalizeSharedResources);
    // Set last, when every slot is filled and the factory is installed.
    shared.Ready = true;
}

// Drops the lists, so pointers obtained from SharedCheckImages are invalid afterwards. A call
// without preceding initialisation, or a repeated one, does nothing, and a later
// InitializeSharedResources builds everything anew.
void FinalizeSharedResources()
{
    TSharedResources& shared = Shared();
    std::lock_guard<std::mutex> guard(shared.Lock);
    if (!shared.Ready)
        return;
    QAccessible::removeFactory(GridTreeAccessibleFactory);
    for (auto& list : shared.CheckLists)
        list.reset();
    shared.Ready = false;
}

// The answer holds for the moment of the call; another thread may change the state once the lock
// is released.
bool SharedResourcesReady()
{
    TSharedResources& shared = Shared();
    std::lock_guard<std::mutex> guard(shared.Lock);
    return shared.Ready;
}

// Returns a borrowed pointer, valid until FinalizeSharedResources. It is null for a kind without a
// slot and also while the lists are not built, because nothing is created on demand. The lock
// covers the lookup only, not the use of the list.
const TImageList* SharedCheckImages(TCheckImageKind kind)
{
    const int slot = SlotOf(kind);
    if (slot < 0)
        return nullptr;
    TSharedResources& shared = Shared();
    std::lock_guard<std::mutex> guard(shared.Lock);
    return shared.CheckLists[static_cast<size_t>(slot)].get();
}

// --- Alpha blending ------------------------------------------------------------------------------

void AlphaBlend(const QImage* source, QImage& destination, const QRect& r, const QPoint& target, TAlphaBlendMode mode,
                int constantAlpha, int bias)
{
    // Leaves before the images are checked, so an empty rectangle is accepted with any images.
    if (r.isEmpty())
        return;
    CheckBlendImage(&destination);
    // The scale ends at 256, not 255, so that full opacity replaces the destination completely.
    const auto alpha = static_cast<uint32_t>(std::clamp(constantAlpha, 0, 256));

    // Here bias carries the colour and r lies in the destination; source and target are not used,
    // so source may be null.
    if (mode == abConstantWithColor) {
        const QRect area = r & destination.rect();
        // The colour's bytes in pixel order: blue, green, red, then 0.
        const auto color = static_cast<uint32_t>(bias);
        // Swaps the outer bytes, as the colour has red lowest and a pixel has blue lowest:
        // 0x00CC8844 becomes 0x004488CC.
        const QRgb tint = ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
        for (int y = area.top(); y <= area.bottom(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(destination.scanLine(y));
            for (int x = area.left(); x <= area.right(); ++x) {
                QRgb result = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    const uint32_t d = (line[x] >> shift) & 0xFF;
                    const uint32_t c = (tint >> shift) & 0xFF;
                    // The tint's top byte is 0, so the destination's alpha byte fades as well: 255
                    // at alpha 128 becomes 127.
                    result |= ((d * (256 - alpha) + c * alpha) >> 8) << shift;
                }
                line[x] = result;
            }
        }
        return;
    }

    CheckBlendImage(source);
    // Any bias beyond one byte's range saturates every result alike.
    bias = std::clamp(bias, -255, 255);
    // Added to a source position, this gives the destination position.
    const QPoint offset = target - r.topLeft();
    // The part of r inside both images, in source coordinates. With r starting at 10, 10 and
    // target -5, 0 the offset is -15, -10; the destination's left edge lies at source x = 15, so
    // the first five columns are dropped. An empty intersection makes the loops run zero times.
    const QRect area = r & source->rect() & destination.rect().translated(-offset);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(source->constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(destination.scanLine(y + offset.y()));
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb s = src[x];
            QRgb& d = dst[x + offset.x()];
            // The constant mode uses alpha as it is, the per-pixel mode ignores it, and the master
            // mode scales the pixel's own alpha by it: 128 with 128 gives 16384 >> 8 = 64.
            uint32_t a = alpha;
            if (mode == abPerPixel)
                a = qAlpha(s);
            else if (mode == abMaster)
                a = (qAlpha(s) * alpha) >> 8;
            d = BlendPixel(s, d, a, bias);
        }
    }
}

// --- Text -------------------------------------------------------------------------------------------

QString EllipsizeText(TCanvas& canvas, const QString& s, int width, int ellipsisWidth)
{
    static const QString Ellipsis = QStringLiteral("...");
    if (s.isEmpty() || width <= 0)
        return QString();
    // Callers that shorten many texts can measure the dots once and pass the width; 0 has it
    // measured here.
    if (ellipsisWidth == 0)
        ellipsisWidth = canvas.TextWidth(Ellipsis);
    // Also at equality: without room beyond the dots the result is empty, not the dots alone.
    if (width <= ellipsisWidth)
        return QString();

    // Prefix lengths that do not end between the halves of a surrogate pair.
    std::vector<int> cuts;
    cuts.reserve(static_cast<size_t>(s.size()));
    // Stops before the full length, so at least the last character goes even if the text would
    // fit; callers decide beforehand whether shortening is needed. Length 0 is always recorded,
    // which keeps cuts.size() - 1 below from wrapping.
    for (int length = 0; length < s.size(); ++length) {
        if (length == 0 || !(s.at(length - 1).isHighSurrogate() && s.at(length).isLowSurrogate()))
            cuts.push_back(length);
    }
    // The longest fitting prefix; the empty one always qualifies.
    size_t low = 0, high = cuts.size() - 1;
    // Binary search that assumes a longer prefix is never narrower. The prefix at low always
    // qualifies. Rounding middle up guarantees progress: with low = 0 and high = 1 it tests 1,
    // whereas rounding down would test 0 for ever.
    while (low < high) {
        const size_t middle = (low + high + 1) / 2;
        if (canvas.TextWidth(s.left(cuts[middle])) + ellipsisWidth <= width)
            low = middle;
        else
            high = middle - 1;
    }
    return s.left(cuts[low]) + Ellipsis;
}

// --- Accessibility --------------------------------------------------------------------------------

QAccessibleInterface* TVTAccessibilityFactory::CreateIAccessible(TBaseGridTree* tree)
{
    // The provider registered first answers alone; a later one gets its turn only when those
    // before it are unregistered.
    if (!tree || FProviders.empty())
        return nullptr;
    return FProviders.front()->CreateIAccessible(tree);
}

// Null and repeated registrations are ignored, so one unregistration is enough. Only the pointer
// is stored: a provider must unregister before it is destroyed. Unlike the image lists, this list
// has no lock.
void TVTAccessibilityFactory::RegisterAccessibleProvider(IVTAccessibleProvider* provider)
{
    if (provider && std::find(FProviders.begin(), FProviders.end(), provider) == FProviders.end())
        FProviders.push_back(provider);
}

// Removes the pointer without deleting the provider; an unknown one changes nothing. The order of
// the rest is kept, and with it which provider comes first.
void TVTAccessibilityFactory::UnRegisterAccessibleProvider(IVTAccessibleProvider* provider)
{
    FProviders.erase(std::remove(FProviders.begin(), FProviders.end(), provider), FProviders.end());
}

// One instance for the whole process, created on first use.
TVTAccessibilityFactory& AccessibilityFactory()
{
    static TVTAccessibilityFactory factory;
    return factory;
}
