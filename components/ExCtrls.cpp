/*
 * Paints owner-drawn panels and keeps a box's two scroll bars in step with classic range values. A
 * paint event wraps its painter in a canvas and passes it to Paint, which publishes it as FCanvas
 * while the handler or the default drawing runs. User scrolling travels from the bar's signal
 * through BarAction or BarReleased to Scroll, which reads the bar, moves Position and writes it
 * back through Update; ReportScroll then calls the box's handler, which finds Position already
 * current. FApplying marks the stretches where the code itself writes to a bar. LayoutChildren
 * follows changes of visibility, border, client and size, because these decide the geometry.
 */
#include "components/ExCtrls.h"

#include "platform/ScopeExit.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>

// --- TCanvasPanel -------------------------------------------------------------------------------------------

TCanvasPanel::TCanvasPanel(QWidget* parent) : QWidget(parent)
{
    // The panel paints every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

TCanvasPanel::~TCanvasPanel() = default;

void TCanvasPanel::SetCaption(const QString& caption)
{
    if (caption == FCaption)
        return;
    FCaption = caption;
    update();
}

void TCanvasPanel::UpdateRect(const QRect& rect)
{
    // Beyond this many rectangles one whole repaint is cheaper.
    constexpr int MostRectUpdates = 64;
    // An empty rectangle is not counted, and once a whole repaint is pending it covers whatever
    // else is asked for.
    if (FWholeUpdatePending || rect.isEmpty())
        return;
    // The first 64 rectangles are passed on singly and the 65th turns into a whole update. Partial
    // paints in between do not lower the count.
    if (++FRectUpdates > MostRectUpdates) {
        FWholeUpdatePending = true;
        update();
    } else {
        update(rect);
    }
}

void TCanvasPanel::paintEvent(QPaintEvent* event)
{
    // Only a paint of the whole panel settles what UpdateRect asked for.
    if (event->region().contains(rect())) {
        // Cleared before Paint runs, so that an UpdateRect call made by the handler counts towards
        // the next paint and is not wiped out.
        FRectUpdates = 0;
        FWholeUpdatePending = false;
    }
    if (!FDoubleBuffered) {
        QPainter painter(this);
        painter.setClipRegion(event->region());
        TCanvas canvas(&painter);
        Paint(canvas);
        return;
    }
    // One opaque 32-bit image of the client size: the chart's mask and XOR
    // drawing are exact raster operations on it.
    const qreal ratio = devicePixelRatioF();
    // The image is sized in device pixels: at a ratio of 1.5 a 100 x 40 panel needs 150 x 60. The
    // ratio set on the image lets the handler go on drawing in the widget's logical coordinates.
    const QSize size = this->size() * ratio;
    if (FBuffer.size() != size || FBuffer.devicePixelRatioF() != ratio) {
        FBuffer = QImage(size, QImage::Format_RGB32);
        FBuffer.setDevicePixelRatio(ratio);
    }
    {
        // The inner block ends this painter before the image is drawn onto the widget.
        QPainter painter(&FBuffer);
        painter.setClipRegion(event->region());
        TCanvas canvas(&painter);
        Paint(canvas);
    }
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.drawImage(QPoint(0, 0), FBuffer);
}

// Sets no clip and leaves the UpdateRect count alone. Canvas() returns this canvas while the
// handler runs, so the same OnPaint code serves both targets.
void TCanvasPanel::PaintTo(QPainter& painter)
{
    TCanvas canvas(&painter);
    Paint(canvas);
}

void TCanvasPanel::Paint(TCanvas& canvas)
{
    canvas.Font().Assign(font());
    canvas.Refresh();
    // The previous canvas is kept because paints can nest: a handler that calls PaintTo gets its
    // own canvas back afterwards.
    TCanvas* saved = FCanvas;
    FCanvas = &canvas;
    const TScopeExit restore([this, saved] { FCanvas = saved; });
    if (OnPaint)
        OnPaint(this);
    else
        PaintPanel(canvas);
}

void TCanvasPanel::PaintPanel(TCanvas& canvas)
{
    const QRect r = rect();
    canvas.Brush().Color = clBtnFace;
    canvas.Brush().Style = bsSolid;
    canvas.FillRect(r);
    // A raised bevel: light at the top and left, shadow at the bottom and right.
    canvas.Pen().Color = clBtnHighlight;
    canvas.Pen().Width = 1;
    canvas.MoveTo(r.left(), r.bottom());
    canvas.LineTo(r.left(), r.top());
    canvas.LineTo(r.right(), r.top());
    canvas.Pen().Color = clBtnShadow;
    canvas.MoveTo(r.right(), r.top());
    canvas.LineTo(r.right(), r.bottom());
    canvas.LineTo(r.left() - 1, r.bottom());
    if (!FCaption.isEmpty()) {
        canvas.Brush().Style = bsClear;
        canvas.Font().Color = clBtnText;
        QRect textRect = r;
        canvas.DrawText(FCaption, textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

void TCanvasPanel::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TCanvasPanel::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TCanvasPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (OnResize)
        OnResize(this);
}

// --- TScrollBarOptions ----------------------------------------------------------------------------------

void ExCtrls::TScrollBarOptions::SetScrollBars(TScrollStyle value)
{
    // Setting the same value must stop here, since RecreateBars resets both bars to the range 0 to
    // 0.
    if (value == FScrollBars)
        return;
    FScrollBars = value;
    if (FOwner)
        FOwner->RecreateBars();
}

void ExCtrls::TScrollBarOptions::SetScrollBarStyle(TScrollBarStyle value)
{
    if (value == FScrollBarStyle)
        return;
    FScrollBarStyle = value;
    if (FOwner)
        FOwner->RecreateBars();
}

void ExCtrls::TScrollBarOptions::Assign(const TScrollBarOptions& source)
{
    SetScrollBars(source.ScrollBars());
    SetScrollBarStyle(source.ScrollBarStyle());
}

// --- TScrollBarInfo -------------------------------------------------------------------------------------

void TScrollBarInfo::SetParams(int32_t min, int32_t max, int32_t pageSize, int32_t position)
{
    // The fields keep what the caller asked for, even where the bar limits it; the next
    // ReadScrollInfo replaces them with the bar's values. TrackPos is left as it was.
    Min = min;
    Max = max;
    PageSize = pageSize;
    Position = position;
    Update();
}

void TScrollBarInfo::SetPosition(int32_t value)
{
    Position = value;
    Update();
}

namespace {

// Kind 0 is the horizontal bar. A style that is none of the three named here includes neither bar.
bool Includes(TScrollStyle style, int kind)
{
    if (style == ssBoth)
        return true;
    return kind == 0 ? style == ssHorizontal : style == ssVertical;
}

} // namespace

void TScrollBarInfo::Update()
{
    if (!FOwner)
        return;
    QScrollBar* bar = FOwner->ScrollBar(Kind);
    const bool included = Includes(FOwner->ScrollBarOptions().ScrollBars(), Kind);
    if (included && bar) {
        // Saved and put back instead of simply cleared, so that a nested call does not end an
        // outer caller's protection.
        const bool saved = FOwner->FApplying;
        FOwner->FApplying = true;
        // The classic range counts the page inside it; the last position
        // shows the page's end at Max. Computed in 64 bits: the values are
        // anyone's.
        const int64_t page = std::max<int64_t>(PageSize, 0);
        // With Min 0, Max 99 and PageSize 10 the last position is 99 - 9 = 90, where 90 to 99 are
        // in view. A page larger than the range would give a last position below Min, so Min takes
        // its place and nothing scrolls. A PageSize of 0 counts as 1.
        const int64_t last = std::max<int64_t>(int64_t(Max) - std::max<int64_t>(page - 1, 0), Min);
        bar->setRange(Min, int32_t(std::min<int64_t>(last, INT32_MAX)));
        bar->setPageStep(int32_t(std::max<int64_t>(page, 1)));
        bar->setSingleStep(1);
        // The value must follow the range, because the bar clamps it to the range in force: under
        // an old range of 0 to 0, a position of 50 would become 0.
        bar->setValue(Position);
        FOwner->FApplying = saved;
    }
    if (bar)
        bar->setVisible(included);
    // Runs after the visibility change, as each bar gives up its corner when the other one shows.
    FOwner->LayoutChildren();
}

void TScrollBarInfo::ReadScrollInfo()
{
    if (!FOwner)
        return;
    const QScrollBar* bar = FOwner->ScrollBar(Kind);
    if (!bar)
        return;
    Min = bar->minimum();
    PageSize = bar->pageStep();
    // Reverses the sum in Update: a maximum of 90 with a page of 10 gives Max 99. A page larger
    // than the range does not come back unchanged: Min 0, Max 5 and page 10 read back as Max 9.
    Max = int32_t(std::min<int64_t>(int64_t(bar->maximum()) + std::max(PageSize - 1, 0), INT32_MAX));
    Position = bar->value();
    TrackPos = bar->sliderPosition();
}

void TScrollBarInfo::Scroll(int code)
{
    // Reading first makes the bar the source of truth, so a field changed without Update is lost
    // here. While the bar reports an action its value is still the old one and its slider position
    // is already the new one.
    ReadScrollInfo();
    const auto clampAdd = [](int64_t a, int64_t b) {
        return int32_t(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX));
    };
    switch (code) {
    case SB_LINEUP:
        Position = clampAdd(Position, -1);
        break;
    case SB_LINEDOWN:
        Position = clampAdd(Position, 1);
        break;
    case SB_PAGEUP:
        Position = clampAdd(Position, -int64_t(PageSize));
        break;
    case SB_PAGEDOWN:
        Position = clampAdd(Position, PageSize);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        Position = TrackPos;
        break;
    case SB_TOP:
        Position = 0;
        break;
    case SB_BOTTOM:
        Position = clampAdd(Max, -int64_t(PageSize));
        break;
    default:
        // Leaves without Update, though the fields have been refreshed from the bar.
        return;
    }
    Update();
}

void TScrollBarInfo::Assign(const TScrollBarInfo& source)
{
    // Kind and the owner stay, so a horizontal bar can take over a vertical bar's values.
    Max = source.Max;
    Min = source.Min;
    PageSize = source.PageSize;
    TrackPos = source.TrackPos;
    Position = source.Position;
    Update();
}

// --- TScrollBarBox --------------------------------------------------------------------------------------

TScrollBarBox::TScrollBarBox(QWidget* parent) : TCanvasPanel(parent)
{
    resize(185, 41);
    FScrollBarOptions = std::make_unique<ExCtrls::TScrollBarOptions>(this);
    VertScrollInfo = std::make_unique<TScrollBarInfo>(this, 1);
    HorzScrollInfo = std::make_unique<TScrollBarInfo>(this, 0);
    for (int kind = 0; kind < 2; ++kind) {
        auto* bar = new QScrollBar(kind == 0 ? Qt::Horizontal : Qt::Vertical, this);
        bar->setRange(0, 0);
        // This signal reports slider actions, not value changes, so a setValue from the program
        // does not reach the handlers.
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, kind](int action) { BarAction(kind, action); });
        connect(bar, &QAbstractSlider::sliderReleased, this, [this, kind] { BarReleased(kind); });
        FBars[kind] = bar;
    }
    LayoutChildren();
}

TScrollBarBox::~TScrollBarBox() = default;

QScrollBar* TScrollBarBox::ScrollBar(int kind) const
{
    return kind == 0 || kind == 1 ? FBars[kind] : nullptr;
}

void TScrollBarBox::SetBorderStyle(TBorderStyle value)
{
    if (value == FBorderStyle)
        return;
    FBorderStyle = value;
    LayoutChildren();
    update();
}

void TScrollBarBox::SetClient(QWidget* client)
{
    FClient = client;
    if (client) {
        // Changing the parent hides a widget, hence the show that follows. Passing null just drops
        // the pointer: the former client stays a child of the box.
        client->setParent(this);
        client->show();
    }
    LayoutChildren();
}

void TScrollBarBox::RecreateBars()
{
    // The options can exist before the bars do. The values in the two info objects survive the
    // reset below, so their Update can bring them back too.
    if (!FBars[0])
        return;
    // The bars' values were only in the bars: they are gone until the next SetParams.
    for (int kind = 0; kind < 2; ++kind) {
        const bool saved = FApplying;
        FApplying = true;
        FBars[kind]->setRange(0, 0);
        FBars[kind]->setValue(0);
        FApplying = saved;
        FBars[kind]->setVisible(Includes(FScrollBarOptions->ScrollBars(), kind));
    }
    LayoutChildren();
}

void TScrollBarBox::resizeEvent(QResizeEvent* event)
{
    TCanvasPanel::resizeEvent(event);
    LayoutChildren();
}

void TScrollBarBox::LayoutChildren()
{
    if (!FBars[0] || !FBars[1])
        return;
    const int border = FBorderStyle == bsSingle ? 1 : 0;
    const QRect inner = rect().adjusted(border, border, -border, -border);
    // The client covers the whole box; the border and the bars lie above it.
    if (FClient)
        FClient->setGeometry(rect());
    // Asks for the bar's own setting; isVisible would also be false as long as the box itself is
    // not shown. With a 1-pixel border, both bars and an extent of 16, a 185 x 41 box has an inner
    // area of 183 x 39, a horizontal bar 167 wide and a vertical one 23 high, with the corner
    // between them left free.
    const bool horz = !FBars[0]->isHidden();
    const bool vert = !FBars[1]->isHidden();
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    if (horz)
        FBars[0]->setGeometry(inner.left(), inner.bottom() - extent + 1, inner.width() - (vert ? extent : 0), extent);
    if (vert)
        FBars[1]->setGeometry(inner.right() - extent + 1, inner.top(), extent, inner.height() - (horz ? extent : 0));
    FBars[0]->raise();
    FBars[1]->raise();
}

void TScrollBarBox::Paint(TCanvas& canvas)
{
    TCanvasPanel::Paint(canvas);
    // Drawn after the handler, so that its painting cannot cover the frame.
    if (FBorderStyle == bsSingle) {
        canvas.Brush().Color = clWindowFrame;
        canvas.Brush().Style = bsSolid;
        canvas.FrameRect(rect());
    }
}

void TScrollBarBox::BarAction(int kind, int action)
{
    if (FApplying)
        return;
    // An action without a code of its own leaves the position alone but is still reported to the
    // handler.
    int code = SB_ENDSCROLL;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        code = SB_LINEUP;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        code = SB_LINEDOWN;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = SB_PAGEUP;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = SB_PAGEDOWN;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = SB_TOP;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = SB_BOTTOM;
        break;
    case QAbstractSlider::SliderMove:
        code = SB_THUMBTRACK;
        break;
    default:
        break;
    }
    TScrollBarInfo& info = kind == 0 ? *HorzScrollInfo : *VertScrollInfo;
    info.Scroll(code);
    ReportScroll(kind);
}

void TScrollBarBox::BarReleased(int kind)
{
    if (FApplying)
        return;
    TScrollBarInfo& info = kind == 0 ? *HorzScrollInfo : *VertScrollInfo;
    // The drag has already been followed through SliderMove; this settles the final position and
    // reports it once more.
    info.Scroll(SB_THUMBPOSITION);
    ReportScroll(kind);
}

void TScrollBarBox::ReportScroll(int kind)
{
    const TPanelEvent& handler = kind == 0 ? OnHorzScroll : OnVertScroll;
    if (handler)
        handler(this);
}
