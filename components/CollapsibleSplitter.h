#pragma once
// A splitter between two panes with a button in the middle of its handle:
// a click on the button collapses the neighbouring pane to its least size,
// a second click gives it back the size it had. Dragging works as with a
// plain splitter; dragging the neighbour down to the least size counts as
// collapsing it.
#include "components/Splitter.h"
#include "platform/Colors.h"

#include <functional>

// Which pane the button collapses: the one before the handle (above or
// left) or the one after it (below or right).
enum class TSplitterNeighbour
{
    Before,
    After,
};

// A grip that folds the neighbour, or a run of caption-like buttons that
// push the splitter to either side or ask to close.
enum TSplitterButtonStyle
{
    bsGrip,
    bsWindows,
};

enum TSplitterWindowsButton
{
    wbMin = 1,
    wbMax = 2,
    wbClose = 4,
};
using TSplitterWindowsButtons = int;
constexpr TSplitterWindowsButtons AllWindowsButtons = wbMin | wbMax | wbClose;

// What the grip's length counts in.
enum TSplitterButtonWidthType
{
    btwPixels,
    btwPercentage,
};

class TCollapsibleSplitter : public TSplitter
{
public:
    TCollapsibleSplitter(Qt::Orientation orientation, TSplitterNeighbour neighbour, QWidget* parent = nullptr);

    // The neighbour is collapsed.
    bool Maximized() const { return FMaximized; }
    void SetMaximized(bool value);
    // The splitter is pushed to the far side, the neighbour as large as it
    // can be.
    bool Minimized() const { return FMinimized; }
    void SetMinimized(bool value);
    // The neighbour's size to give back; -1 until known.
    int RestorePos() const { return FRestorePos; }
    // Takes the panes as they stand for collapsed, with `restorePos` to
    // give back, without moving anything: for sizes the program restores.
    void MarkMaximized(int restorePos);
    // The neighbour never gets smaller than this by a drag or a click.
    int MinSize() const { return FMinSize; }
    void SetMinSize(int value) { FMinSize = value; }
    // Length of the grip along the handle, in pixels or as a share of the
    // handle; 0 or less: no button.
    int ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int value);
    TSplitterButtonWidthType ButtonWidthType() const { return FButtonWidthType; }
    void SetButtonWidthType(TSplitterButtonWidthType value);
    TSplitterButtonStyle ButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(TSplitterButtonStyle value);
    TSplitterWindowsButtons WindowsButtons() const { return FWindowsButtons; }
    void SetWindowsButtons(TSplitterWindowsButtons value);
    bool ShowButton() const { return FShowButton; }
    void SetShowButton(bool value);
    // Without it the handle cannot be dragged; only its button is clicked.
    bool AllowDrag() const { return FAllowDrag; }
    void SetAllowDrag(bool value);
    // The handle drawn raised; the button sits further inside it.
    bool Beveled() const { return FBeveled; }
    void SetBeveled(bool value);
    // The pointer over the button.
    Qt::CursorShape ButtonCursor() const { return FButtonCursor; }
    void SetButtonCursor(Qt::CursorShape value) { FButtonCursor = value; }
    // The button's highlight derived from the system colours instead of
    // the fixed light blue.
    void SetAutoHighlightColor(bool value);
    TColor ButtonHighlightColor() const { return FButtonHighlightColor; }

    TColor ButtonColor = clBtnFace;
    TColor ArrowColor = RGBToColor(0, 0, 0x80);
    TColor TextureColor1 = RGBToColor(0xFF, 0xFF, 0xFF);
    TColor TextureColor2 = RGBToColor(0, 0, 0x80);

    // A splitter whose handle is not shown takes no room and no clicks,
    // though both panes stay.
    bool HandleShown() const { return FHandleShown; }
    void SetHandleShown(bool value);

    QWidget* Neighbour() const;
    // The neighbour's extent along the orientation; 0 without one.
    int NeighbourSize() const;
    // The button in the coordinates of the handle; empty without one.
    QRect ButtonRect() const;
    // With the caption-like buttons: the square of each shown one, in the
    // order they lie along the handle, and the one under a point (0: none).
    QList<QPair<TSplitterWindowsButton, QRect>> WindowsButtonRects() const;
    TSplitterWindowsButton WindowsButtonAt(const QPoint& point) const;
    // The neighbour's size that a push of the splitter toward it would leave.
    int LeastNeighbourSize();
    QSplitterHandle* Handle() const { return handle(1); }

    std::function<void(TCollapsibleSplitter* sender)> OnMaximize;
    std::function<void(TCollapsibleSplitter* sender)> OnRestore;
    std::function<void(TCollapsibleSplitter* sender)> OnMinimize;
    std::function<void(TCollapsibleSplitter* sender)> OnClose;

protected:
    QSplitterHandle* createHandle() override;
    void DoCanResize(int& newSize, bool& accept) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TCollapsibleSplitterHandle;
    // Moves the handle so that the neighbour gets `value`, through the
    // rules of a drag; -3000 pushes it as far as they allow.
    void UpdateControlSize(int value);
    // A drag ended: a neighbour at its least size is collapsed.
    void DragEnded();
    // A click on the button released at `point` (handle coordinates).
    void ButtonClicked(const QPoint& point);
    // The push that folds the neighbour (-3000) or widens it (+3000).
    int PushOnMaximize() const;
    // Before the size to give back is known, it is the neighbour's size.
    void InitRestorePos();
    void UpdateButton();
    int LeastPaneSize(int index) const;

    TSplitterNeighbour FNeighbour;
    bool FHandleShown = true;
    bool FMaximized = false;
    bool FMinimized = false;
    int FRestorePos = -1;
    int FMinSize = 30;
    int FButtonWidth = 100;
    TSplitterButtonWidthType FButtonWidthType = btwPixels;
    TSplitterButtonStyle FButtonStyle = bsGrip;
    TSplitterWindowsButtons FWindowsButtons = AllWindowsButtons;
    bool FShowButton = true;
    bool FAllowDrag = true;
    bool FBeveled = false;
    Qt::CursorShape FButtonCursor = Qt::ArrowCursor;
    TColor FButtonHighlightColor = RGBToColor(0xCF, 0xCF, 0xFF);
};
