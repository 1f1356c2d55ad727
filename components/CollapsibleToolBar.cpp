/*
 * Keeps a bar expanded or collapsed and derives its margins, the visibility of its content and its
 * limits of size from a few fields. Setters that affect the layout store their value and call
 * UpdateFrame, which applies the whole state at once. A press and a release on the tab lead to
 * SetMaximized, which notes the thickness to give back before UpdateFrame shrinks the bar.
 * Painting is written for a lying bar and turned for a standing one, and Vertical() decides
 * between the two throughout.
 */
#include "components/CollapsibleToolBar.h"

#include "components/GripPainting.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

TCollapsibleToolBar::TCollapsibleToolBar(QWidget* parent) : QWidget(parent), FClient(new QWidget(this))
{
    // The layout has to exist before UpdateFrame runs, since that sets the margins through
    // layout(). Mouse tracking makes moves arrive with no button held; without it the tab would
    // not light up under the pointer.
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(FClient);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    UpdateFrame();
}

bool TCollapsibleToolBar::Vertical() const
{
    switch (FAlign) {
    case alTop:
    case alBottom:
        return false;
    case alLeft:
    case alRight:
        return true;
    // alNone and alClient name no edge, so the shape decides: 200 by 30 lies, 30 by 200 stands,
    // and a square counts as standing.
    default:
        return width() <= height();
    }
}

int TCollapsibleToolBar::FullSize() const
{
    // With auto-size the stored value can lag behind what the layout gave, so the live extent is
    // reported. Otherwise the stored value counts, which during a collapse is the size to come
    // back to.
    return FMaximized && FAutoSize ? Thickness() : FFullSize;
}

void TCollapsibleToolBar::SetFullSize(int value)
{
    FFullSize = std::max(value, 0);
    // In the other states the value is only kept: a collapsed bar stays as thin as its tab, and an
    // auto-sized one follows its content.
    if (FMaximized && !FAutoSize)
        UpdateFrame();
}

int TCollapsibleToolBar::Height() const
{
    return Vertical() ? height() : FullSize();
}

void TCollapsibleToolBar::SetHeight(int value)
{
    // Height is the thickness only of a lying bar. On a standing one it is the free direction,
    // which UpdateFrame leaves unbound, so a plain resize does.
    if (!Vertical())
        SetFullSize(value);
    else
        resize(width(), std::max(value, 0));
}

int TCollapsibleToolBar::Width() const
{
    return Vertical() ? FullSize() : width();
}

void TCollapsibleToolBar::SetWidth(int value)
{
    if (Vertical())
        SetFullSize(value);
    else
        resize(std::max(value, 0), height());
}

void TCollapsibleToolBar::SetAutoSize(bool value)
{
    // Kept for expanding; it acts only while the bar is expanded.
    FSavedAutoSize = value;
    if (!FMaximized || value == FAutoSize)
        return;
    FAutoSize = value;
    UpdateFrame();
}

void TCollapsibleToolBar::SetAlign(TAlign value)
{
    if (value == FAlign)
        return;
    FAlign = value;
    UpdateFrame();
}

void TCollapsibleToolBar::SetShowTab(bool value)
{
    if (value == FShowTab)
        return;
    FShowTab = value;
    FHot = false;
    UpdateFrame();
}

void TCollapsibleToolBar::SetTabSizeMaximized(int value)
{
    if (value == FTabSizeMaximized)
        return;
    FTabSizeMaximized = std::max(value, 0);
    UpdateFrame();
}

void TCollapsibleToolBar::SetTabSizeMinimized(int value)
{
    if (value == FTabSizeMinimized)
        return;
    FTabSizeMinimized = std::max(value, 0);
    // This length affects only the painted tab and its hit area while collapsed, not the margins
    // or the thickness, so a repaint is enough.
    update();
}

void TCollapsibleToolBar::SetTabIndent(int value)
{
    if (value == FTabIndent)
        return;
    FTabIndent = std::max(value, 0);
    UpdateFrame();
}

void TCollapsibleToolBar::SetCaption(const QString& value)
{
    FCaption = value;
    update();
}

void TCollapsibleToolBar::SetMaximized(bool value)
{
    // Setting the same state again leaves the saved sizes alone and calls no handler.
    if (value == FMaximized)
        return;
    if (value) {
        FAutoSize = FSavedAutoSize;
    } else {
        // The thickness must be read before UpdateFrame fixes the bar to the tab's size. A bar 40
        // high with a tab of 10 stores 40, shrinks to 10 and expands to 40 again. Reading it later
        // would store 10.
        FSavedAutoSize = FAutoSize;
        FAutoSize = false;
        FFullSize = Thickness();
    }
    FMaximized = value;
    UpdateFrame();
    if (FMaximized && OnMaximize)
        OnMaximize(this);
    if (!FMaximized && OnRestore)
        OnRestore(this);
}

void TCollapsibleToolBar::UpdateFrame()
{
    // While expanded the tab and its gap lie before the content; collapsed,
    // there is no room for content at all.
    const bool vertical = Vertical();
    // With the initial sizes the gap is 10 + 4 = 14, put left of the content in a lying bar and
    // above it in a standing one.
    const int gap = FShowTab ? FTabSizeMaximized + FTabIndent : 0;
    layout()->setContentsMargins(vertical ? 0 : gap, vertical ? gap : 0, 0, 0);
    const bool collapsed = FShowTab && !FMaximized;
    FClient->setVisible(!collapsed);
    const int thickness = collapsed ? FTabSizeMaximized : FFullSize;
    // A free bar has no fixed thickness. Its Fixed size policy makes the surrounding layout give
    // it the size hint, which comes from the content.
    const bool free = !collapsed && FAutoSize;
    // Only the bar's thickness is bound; along the bar it takes what it gets.
    if (vertical) {
        // The bar may have lain the other way before, with this direction fixed. Both limits are
        // released here, or the old thickness would still bind its length.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        if (free) {
            setMinimumWidth(0);
            setMaximumWidth(QWIDGETSIZE_MAX);
        } else {
            setFixedWidth(thickness);
        }
        setSizePolicy(free ? QSizePolicy::Fixed : QSizePolicy::Preferred, QSizePolicy::Preferred);
    } else {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        if (free) {
            setMinimumHeight(0);
            setMaximumHeight(QWIDGETSIZE_MAX);
        } else {
            setFixedHeight(thickness);
        }
        setSizePolicy(QSizePolicy::Preferred, free ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    }
    updateGeometry();
    update();
}

QRect TCollapsibleToolBar::TabRect() const
{
    if (!FShowTab)
        return QRect();
    // Expanded, the tab is a strip 10 thick over the whole thickness of the bar; collapsed, it is
    // 62 long by default. Without a tab the empty rectangle contains no point, so hit tests on it
    // fail.
    const int length = FMaximized ? FTabSizeMaximized : FTabSizeMinimized;
    return Vertical() ? QRect(0, 0, width(), length) : QRect(0, 0, length, height());
}

void TCollapsibleToolBar::paintEvent(QPaintEvent* /*event*/)
{
    if (!FShowTab)
        return;
    QPainter painter(this);
    // A standing bar is a lying one mirrored over its diagonal: its tab
    // goes to the top and its arrows turn from down to right and back.
    const bool vertical = Vertical();
    // The matrix swaps x and y: a point drawn at (3, 7) lands at (7, 3). The lying tab thus falls
    // exactly on TabRect().
    if (vertical)
        painter.setTransform(QTransform(0, 1, 1, 0, 0, 0));
    const int length = vertical ? height() : width();
    const int across = vertical ? width() : height();
    const QRect tab(0, 0, FMaximized ? FTabSizeMaximized : FTabSizeMinimized, across);
    // The tab's strip in the bar's colour: with its gap while expanded, the whole bar while collapsed.
    const QRect strip = FMaximized ? QRect(0, 0, FTabSizeMaximized + FTabIndent, across) : QRect(0, 0, length, across);
    painter.fillRect(strip, palette().color(QPalette::Window));
    const QColor face = ColorToQColor(FHot ? TabHighlightColor : TabColor, palette());
    if (FMaximized)
        PaintExpandedTab(painter, tab, face);
    else
        PaintCollapsedTab(painter, tab, face);
    // The caption is drawn in plain widget coordinates, because the swap would mirror its letters.
    painter.resetTransform();
    if (!FMaximized)
        PaintCaption(painter, tab);
}

void TCollapsibleToolBar::PaintExpandedTab(QPainter& painter, const QRect& tab, const QColor& face)
{
    painter.fillRect(tab, face);
    painter.setPen(ColorToQColor(clBtnShadow, palette()));
    painter.drawLine(tab.right(), tab.top(), tab.right(), tab.bottom());
    // An arrow pointing down at the top, the texture below it.
    int size = std::max((tab.width() - 2) / 2, 1);
    if (size % 2 == 0)
        --size;
    const int base = 2 * size - 1;
    DrawGripArrow(painter, tab.left() + (tab.width() - 1 - base) / 2, tab.top() + 2, size, TGripArrow::Down,
                  ColorToQColor(ArrowColor, palette()));
    const QRect texture(tab.left() + 2, tab.top() + 2 + size + 2, tab.width() - 4, tab.height() - size - 6);
    DrawGripTexture(painter, texture, face, ColorToQColor(TextureColor1, palette()),
                    ColorToQColor(TextureColor2, palette()));
}

void TCollapsibleToolBar::PaintCollapsedTab(QPainter& painter, const QRect& tab, const QColor& face)
{
    // A raised button: dark outline, white highlight, shadow inside.
    painter.fillRect(tab, face);
    painter.setPen(ColorToQColor(cl3DDkShadow, palette()));
    // A one-pixel outline extends one pixel past the rectangle's width and height, hence the -1 to
    // stay within the tab.
    painter.drawRect(tab.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::white);
    painter.drawLine(tab.left() + 1, tab.top() + 1, tab.right() - 1, tab.top() + 1);
    painter.drawLine(tab.left() + 1, tab.top() + 1, tab.left() + 1, tab.bottom() - 1);
    painter.setPen(ColorToQColor(clBtnShadow, palette()));
    painter.drawLine(tab.left() + 1, tab.bottom() - 1, tab.right() - 1, tab.bottom() - 1);
    painter.drawLine(tab.right() - 1, tab.top() + 1, tab.right() - 1, tab.bottom() - 1);
    // An arrow pointing right at the start, the texture after it.
    int size = std::max(tab.height() / 2, 1);
    if (size % 2 == 0)
        --size;
    const int base = 2 * size - 1;
    DrawGripArrow(painter, tab.left() + 2, tab.top() + (tab.height() - base) / 2, size, TGripArrow::Right,
                  ColorToQColor(ArrowColor, palette()));
    const QRect texture(tab.left() + 2 + size + 2, tab.top() + 2, tab.width() - size - 6, tab.height() - 4);
    DrawGripTexture(painter, texture, face, ColorToQColor(TextureColor1, palette()),
                    ColorToQColor(TextureColor2, palette()));
}

void TCollapsibleToolBar::PaintCaption(QPainter& painter, const QRect& tab)
{
    if (FCaption.isEmpty())
        return;
    painter.setPen(palette().color(QPalette::WindowText));
    if (!Vertical()) {
        painter.drawText(QRect(tab.right() + 1 + 10, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, FCaption);
        return;
    }
    // Turned to run down the standing bar, 10 pixels below the tab.
    painter.translate(width(), tab.right() + 1 + 10);
    painter.rotate(90);
    painter.drawText(QRect(0, 0, height(), width()), Qt::AlignLeft | Qt::AlignVCenter, FCaption);
}

void TCollapsibleToolBar::mousePressEvent(QMouseEvent* event)
{
    // A press on the tab never starts anything else.
    if (event->button() == Qt::LeftButton && FShowTab && TabRect().contains(event->position().toPoint())) {
        FPressed = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TCollapsibleToolBar::mouseMoveEvent(QMouseEvent* event)
{
    const bool hot = TabRect().contains(event->position().toPoint());
    if (hot != FHot) {
        FHot = hot;
        // Only the tab changes its look, so the rest of the bar is not repainted.
        update(TabRect());
    }
    QWidget::mouseMoveEvent(event);
}

void TCollapsibleToolBar::mouseReleaseEvent(QMouseEvent* event)
{
    // Both ends of the click must lie on the tab; moving off it before the release calls the click
    // off. The flag is cleared before SetMaximized runs the handlers.
    const bool click = FPressed && event->button() == Qt::LeftButton && TabRect().contains(event->position().toPoint());
    FPressed = false;
    if (click)
        SetMaximized(!FMaximized);
    else
        QWidget::mouseReleaseEvent(event);
}

void TCollapsibleToolBar::leaveEvent(QEvent* event)
{
    // No move arrives once the pointer is outside, so the highlight has to be taken back here.
    if (FHot) {
        FHot = false;
        update();
    }
    QWidget::leaveEvent(event);
}

void TCollapsibleToolBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A bar that lies or stands by its shape may have turned.
    if (FAlign == alNone || FAlign == alClient) {
        const QSize old = event->oldSize();
        // UpdateFrame runs only when the shape has flipped, as it changes size limits and can
        // itself cause a resize. The first resize carries an invalid old size and has nothing to
        // compare with.
        if (old.isValid() && (old.width() <= old.height()) != Vertical())
            UpdateFrame();
    }
    if (OnResize)
        OnResize(this);
}
