#pragma once
// TfmDropDown: the base of the drop-down popups. A frameless popup window
// shown at a screen point next to its parent window; it rolls down in a
// short animation and runs its own event loop until the user picks
// something (a derived class calls Close), presses Esc or clicks outside
// (the window system closes a popup on an outside click). Afterwards the
// caller reads ModalResult and the derived class's value. The same popup
// is dropped again for every use.
#include <QFrame>
#include <QPointer>
#include <QRect>

#include <algorithm>
#include <vector>

class QEventLoop;
class QTimer;
class TDropShadow;

class TfmDropDown : public QFrame
{
public:
    enum TDropDownPosition
    {
        ddpBelow,
        ddpAbove
    };
    // The results a popup reports.
    static constexpr int mrNone = 0;
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    explicit TfmDropDown(QWidget* parent = nullptr);
    ~TfmDropDown() override;

    // Shows the popup with its top-left corner at (left, top) in screen
    // coordinates and returns when it has closed. A negative width or height
    // keeps the current one. Raises when there is no parent form.
    void DropDown(QWidget* parentForm, int left, int top, int width = -1, int height = -1);
    // Ends the popup; a derived class calls it when the user picked a value.
    void Close();

    int ModalResult() const { return FModalResult; }
    void SetModalResult(int value) { FModalResult = value; }
    TDropDownPosition DropDownPosition() const { return FDropDownPosition; }
    bool AnimateDropDown() const { return FAnimateDropDown; }
    void SetAnimateDropDown(bool value) { FAnimateDropDown = value; }
    int AnimationResolution() const { return FAnimationResolution; }
    void SetAnimationResolution(int value) { FAnimationResolution = std::max(value, 1); }
    // Milliseconds between two steps of the roll-down.
    int RollDownSpeed() const { return FRollDownSpeed; }
    void SetRollDownSpeed(int value) { FRollDownSpeed = std::max(value, 0); }
    // A shadow right and below the popup, where the display blends windows.
    bool DropShadow() const;
    void SetDropShadow(bool value);
    // The popup's shadow window.
    TDropShadow* Shadow() const { return FShadow; }
    bool Sizable() const { return FSizable; }
    void SetSizable(bool value) { FSizable = value; }
    // True while the popup's own loop runs.
    bool IsDroppedDown() const { return FShown; }
    // The rows shown after each step of the roll-down so far (for a person
    // who checks the animation; cleared by each drop).
    const std::vector<int>& RollDownHeights() const { return FRollDownHeights; }
    // The height the popup has once rolled down.
    int FullHeight() const { return FFullHeight; }

    // The top at which a popup of `height` shows when asked for `top` inside
    // `workArea`: flipped above the point when its bottom would pass the
    // work area's bottom, and then kept above that bottom. The left edge is
    // never moved.
    static int PlaceTop(int top, int height, const QRect& workArea, TDropDownPosition& position);
    // The number of roll-down steps and the rows each adds for a popup
    // `height` pixels high.
    static int RollDownStepCount(int height, int resolution, int& step);
    // The edge under a screen point: Qt::Edges of the sizing edges the
    // popup offers (bottom and right when below, top and right when above).
    static Qt::Edges SizingEdgesAt(const QPoint& point, const QRect& frame, TDropDownPosition position);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Runs when the popup closes, before its loop ends.
    virtual void CloseEvent() {}
    // Esc was pressed in the popup, which closes next.
    virtual void EscapePressed() {}

private:
    TDropShadow* FShadow;
    void RollDownStep();
    void EndLoop();

    bool FAnimateDropDown = true;
    int FAnimationResolution = 16;
    int FRollDownSpeed = 10;
    bool FSizable = true;
    TDropDownPosition FDropDownPosition = ddpBelow;
    int FModalResult = mrNone;
    bool FShown = false;
    bool FClosed = false;
    QPointer<QWidget> FParentForm;
    QEventLoop* FLoop = nullptr;
    QTimer* FRollTimer = nullptr;
    int FRollStep = 1;
    int FRollCount = 0;
    int FRollIndex = 0;
    int FFullHeight = 0;
    std::vector<int> FRollDownHeights;
    // A sizing drag in progress: the edges and the frame at its start.
    Qt::Edges FSizingEdges;
    QPoint FSizingOrigin;
    QRect FSizingFrame;
};
