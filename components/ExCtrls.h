#pragma once
// Owner-drawn surfaces: TCanvasPanel, a panel whose whole area is painted by
// its OnPaint handler through an off-screen image, and TScrollBarBox, a canvas
// panel that carries its own horizontal and vertical scroll bars and reports
// their scrolling as events. The time chart, its caption strip, the overview
// strip and the colour legends are canvas panels; the chart sits in a box.
#include "components/GridTrees/GridTreeColors.h"
#include "platform/Canvas.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class QScrollBar;
class TCanvasPanel;
class TScrollBarBox;

// Handlers receive the control that raised the event.
using TPanelEvent = std::function<void(QWidget* sender)>;

class TCanvasPanel : public QWidget
{
public:
    explicit TCanvasPanel(QWidget* parent = nullptr);
    ~TCanvasPanel() override;

    TPanelEvent OnPaint;
    TPanelEvent OnMouseEnter;
    TPanelEvent OnMouseLeave;
    TPanelEvent OnResize;

    // The canvas of the paint in progress, drawing into the off-screen image
    // (clipped to the region being repainted); nullptr outside a paint.
    TCanvas* Canvas() const { return FCanvas; }
    // The caption an ordinary panel shows when there is no OnPaint handler.
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& caption);
    // Off-screen painting: on by default. Without it OnPaint draws straight
    // onto the widget.
    bool DoubleBuffered() const { return FDoubleBuffered; }
    void SetDoubleBuffered(bool value) { FDoubleBuffered = value; }

    // Runs the panel's painting onto another painter's device, without the
    // off-screen image (rendering the control into a picture or a page).
    void PaintTo(QPainter& painter);

    // Repaints `rect` at the next paint, as update(rect) does; past a few
    // dozen rectangles before a paint the whole panel is repainted instead,
    // as a region of thousands of rectangles costs more to build than the
    // paint it would spare.
    void UpdateRect(const QRect& rect);
    // Whether the next paint repaints the whole panel anyway, so that a
    // caller can spare working out which part to update.
    bool WholeUpdatePending() const { return FWholeUpdatePending; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Sets the canvas font to the control's font, then runs OnPaint, or the
    // panel's own painting (a raised bevel and the centred caption).
    virtual void Paint(TCanvas& canvas);

private:
    void PaintPanel(TCanvas& canvas);

    TCanvas* FCanvas = nullptr;
    QString FCaption;
    bool FDoubleBuffered = true;
    // Reused between paints when the size is unchanged; its content is
    // repainted every time, so nothing of a previous paint shows.
    QImage FBuffer;
    int FRectUpdates = 0; // UpdateRect calls since the last whole paint
    bool FWholeUpdatePending = false;
};

// TScrollStyle and TScrollBarStyle are the tree control's; a box stores its
// scroll-bar style only: no style changes the look of the bars.

enum TBorderStyle : int
{
    bsNone,
    bsSingle
};

// The classic scroll codes a scroll-bar action is reported with.
enum TScrollCode : int
{
    SB_LINEUP = 0,
    SB_LINEDOWN = 1,
    SB_PAGEUP = 2,
    SB_PAGEDOWN = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_BOTTOM = 7,
    SB_ENDSCROLL = 8
};

namespace ExCtrls {

// The box's scroll-bar choice (the tree control has an unrelated class of this name).
class TScrollBarOptions
{
public:
    explicit TScrollBarOptions(TScrollBarBox* owner) : FOwner(owner) {}

    TScrollBarBox* GetOwner() const { return FOwner; }
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle value);
    TScrollBarStyle ScrollBarStyle() const { return FScrollBarStyle; }
    void SetScrollBarStyle(TScrollBarStyle value);
    // Copies ScrollBars, then ScrollBarStyle, through their setters.
    void Assign(const TScrollBarOptions& source);

private:
    TScrollBarBox* FOwner;
    TScrollStyle FScrollBars = ssBoth;
    TScrollBarStyle FScrollBarStyle = sbmRegular;
};

} // namespace ExCtrls

// One scroll bar of a box, with the classic range model: positions run from
// Min to Max - PageSize + 1, and the thumb covers PageSize of Max - Min + 1.
class TScrollBarInfo
{
public:
    TScrollBarInfo(TScrollBarBox* owner, int kind) : Kind(kind), FOwner(owner) {}

    TScrollBarBox* GetOwner() const { return FOwner; }

    int32_t Min = 0;
    int32_t Max = 0;
    int32_t PageSize = 0;
    int32_t Position = 0;
    int32_t TrackPos = 0;
    // 0 horizontal, 1 vertical.
    const int Kind;

    // Stores the four values and applies them.
    void SetParams(int32_t min, int32_t max, int32_t pageSize, int32_t position);
    // Stores Position and applies it; the bar itself keeps it in its range.
    void SetPosition(int32_t value);
    // Applies the values to the bar and shows it exactly when the box's
    // ScrollBars include it.
    void Update();
    // Reads the bar back: Min, Max, PageSize, Position and TrackPos.
    void ReadScrollInfo();
    // Reads the bar, then moves Position by the scroll code and applies it;
    // SB_ENDSCROLL and unknown codes change nothing.
    void Scroll(int code);
    // Copies Max, Min, PageSize, TrackPos and Position, then applies them.
    void Assign(const TScrollBarInfo& source);

private:
    TScrollBarBox* FOwner;
};

class TScrollBarBox : public TCanvasPanel
{
public:
    explicit TScrollBarBox(QWidget* parent = nullptr);
    ~TScrollBarBox() override;

    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    ExCtrls::TScrollBarOptions& ScrollBarOptions() { return *FScrollBarOptions; }
    void SetScrollBarOptions(const ExCtrls::TScrollBarOptions& value) { FScrollBarOptions->Assign(value); }

    TPanelEvent OnVertScroll;
    TPanelEvent OnHorzScroll;

    std::unique_ptr<TScrollBarInfo> VertScrollInfo;
    std::unique_ptr<TScrollBarInfo> HorzScrollInfo;

    // The control laid over the box's whole area (the bars and the border lie
    // above it, so what is under them is hidden).
    void SetClient(QWidget* client);
    QWidget* Client() const { return FClient; }
    // The bar widget of a kind (0 horizontal, 1 vertical).
    QScrollBar* ScrollBar(int kind) const;
    // Both bars' visibility follows ScrollBars again.
    void RecreateBars();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void Paint(TCanvas& canvas) override;

private:
    void LayoutChildren();
    void BarAction(int kind, int action);
    void BarReleased(int kind);
    void ReportScroll(int kind);

    TBorderStyle FBorderStyle = bsSingle;
    std::unique_ptr<ExCtrls::TScrollBarOptions> FScrollBarOptions;
    QScrollBar* FBars[2] = {nullptr, nullptr};
    QWidget* FClient = nullptr;
    // Set while a value is applied to a bar, so that its own signals are not
    // taken for the user's scrolling.
    bool FApplying = false;

    friend class TScrollBarInfo;
};
