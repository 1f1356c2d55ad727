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

class TCollapsibleSplitter : public TSplitter
{
public:
    TCollapsibleSplitter(Qt::Orientation orientation, TSplitterNeighbour neighbour, QWidget* parent = nullptr);

    // The neighbour is collapsed.
    bool Maximized() const { return FMaximized; }
    void SetMaximized(bool value);
    // The neighbour's size to give back; -1 until known.
    int RestorePos() const { return FRestorePos; }
    // Takes the panes as they stand for collapsed, with `restorePos` to
    // give back, without moving anything: for sizes the program restores.
    void MarkMaximized(int restorePos);
    // The neighbour never gets smaller than this by a drag or a click.
    int MinSize() const { return FMinSize; }
    void SetMinSize(int value) { FMinSize = value; }
    // Length of the button along the handle; 0 or less: no button.
    int ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int value);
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
    QSplitterHandle* Handle() const { return handle(1); }

    std::function<void(TCollapsibleSplitter* sender)> OnMaximize;
    std::function<void(TCollapsibleSplitter* sender)> OnRestore;

protected:
    QSplitterHandle* createHandle() override;
    void DoCanResize(int& newSize, bool& accept) override;

private:
    friend class TCollapsibleSplitterHandle;
    // Moves the handle so that the neighbour gets `value`, through the
    // rules of a drag; -3000 pushes it as far as they allow.
    void UpdateControlSize(int value);
    // A drag ended: a neighbour at its least size is collapsed.
    void DragEnded();

    TSplitterNeighbour FNeighbour;
    bool FHandleShown = true;
    bool FMaximized = false;
    int FRestorePos = -1;
    int FMinSize = 30;
    int FButtonWidth = 100;
    TColor FButtonHighlightColor = RGBToColor(0xCF, 0xCF, 0xFF);
};
