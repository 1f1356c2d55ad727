#include "components/CollapsibleToolBar.h"

#include "components/GripPainting.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

TCollapsibleToolBar::TCollapsibleToolBar(QWidget* parent) : QWidget(parent), FClient(new QWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(FClient);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    UpdateFrame();
}

int TCollapsibleToolBar::Height() const
{
    return FMaximized && FAutoSize ? height() : FFullHeight;
}

void TCollapsibleToolBar::SetHeight(int value)
{
    FFullHeight = std::max(value, 0);
    if (FMaximized && !FAutoSize)
        UpdateFrame();
}

void TCollapsibleToolBar::SetAutoSize(bool value)
{
    if (value == FAutoSize)
        return;
    FAutoSize = value;
    if (FMaximized)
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
    if (value == FMaximized)
        return;
    if (!value)
        FFullHeight = height();
    FMaximized = value;
    UpdateFrame();
    if (FMaximized && OnMaximize)
        OnMaximize(this);
    if (!FMaximized && OnRestore)
        OnRestore(this);
}

void TCollapsibleToolBar::UpdateFrame()
{
    // While expanded the tab and its gap lie left of the content; collapsed,
    // there is no room for content at all.
    layout()->setContentsMargins(FTabSizeMaximized + FTabIndent, 0, 0, 0);
    FClient->setVisible(FMaximized);
    if (!FMaximized) {
        setFixedHeight(FTabSizeMaximized);
    } else if (FAutoSize) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        setSizePolicy(sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    } else {
        setFixedHeight(FFullHeight);
    }
    updateGeometry();
    update();
}

QRect TCollapsibleToolBar::TabRect() const
{
    if (FMaximized)
        return QRect(0, 0, FTabSizeMaximized, height());
    return QRect(0, 0, FTabSizeMinimized, height());
}

void TCollapsibleToolBar::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const QRect tab = TabRect();
    // The tab's strip in the bar's colour: with its gap while expanded, the whole bar while collapsed.
    const QRect strip = FMaximized ? QRect(0, 0, FTabSizeMaximized + FTabIndent, height()) : rect();
    painter.fillRect(strip, palette().color(QPalette::Window));
    const QColor face = ColorToQColor(FHot ? TabHighlightColor : TabColor, palette());
    if (FMaximized)
        PaintExpandedTab(painter, tab, face);
    else
        PaintCollapsedTab(painter, tab, face);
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
    if (FCaption.isEmpty())
        return;
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(tab.right() + 1 + 10, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                     FCaption);
}

void TCollapsibleToolBar::mousePressEvent(QMouseEvent* event)
{
    // A press on the tab never starts anything else.
    if (event->button() == Qt::LeftButton && TabRect().contains(event->position().toPoint())) {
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
        update(TabRect());
    }
    QWidget::mouseMoveEvent(event);
}

void TCollapsibleToolBar::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = FPressed && event->button() == Qt::LeftButton && TabRect().contains(event->position().toPoint());
    FPressed = false;
    if (click)
        SetMaximized(!FMaximized);
    else
        QWidget::mouseReleaseEvent(event);
}

void TCollapsibleToolBar::leaveEvent(QEvent* event)
{
    if (FHot) {
        FHot = false;
        update();
    }
    QWidget::leaveEvent(event);
}

void TCollapsibleToolBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (OnResize)
        OnResize(this);
}
