#pragma once
// The hint window of the tree control: one top-level tooltip window shared
// by all trees, which never takes the focus, stays on the screen under the
// point it explains and shows plain text. It appears at once, fading in
// (where a compositor can blend windows) or sliding down out of its top edge,
// step by step from a timer: nothing waits in a nested event loop, so the
// focused control keeps getting the keys typed meanwhile. The tree that owns
// the current hint is held weakly; a tree that goes away ends its hint.
#include "components/GridTrees/BaseGridTree.h"
#include "platform/HintShadow.h"

#include <QBasicTimer>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

// How the text lies in the hint window.
struct TGridHintLayout
{
    bool MultiLine = false;
    bool RightToLeft = false;
};

class TGridTreeHintWindow : public TShadowedHintWindow
{
public:
    // The shared window, made on first use.
    static TGridTreeHintWindow* Instance();
    // The shared window if one was made; never makes one.
    static TGridTreeHintWindow* Existing();

    // Shows `text` for `tree` in `screenRect` (moved to stay on the screen).
    // With `ownPaint` the tree paints the window's image instead of the text,
    // at once, before this returns.
    void ActivateHint(TBaseGridTree* tree, QRect screenRect, const QString& text, const QFont& font,
                      TBaseGridTree::THintAnimationType animation, int duration, TGridHintLayout layout = {},
                      const std::function<void(QImage&)>& ownPaint = nullptr);
    // Hides the window and stops a running animation.
    void CancelHint();

    TBaseGridTree* Tree() const { return FTree.data(); }
    const QString& Text() const { return FText; }
    TGridHintLayout Layout() const { return FLayout; }
    bool Animating() const { return FTimer.isActive(); }
    // One frame of the animation (the timer's work; tests call it directly).
    void AnimationStep();
    // Whether the desktop blends windows, so that a fade can show.
    static bool CanFade();
    // The image the window shows when fully visible.
    const QImage& DrawBuffer() const { return FDrawBuffer; }

protected:
    TGridTreeHintWindow();
    void PaintFace(QPainter& painter, const QRect& face) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void Render(const std::function<void(QImage&)>& ownPaint);
    void StopAnimation();

    QPointer<TBaseGridTree> FTree;
    QString FText;
    QFont FFont;
    TGridHintLayout FLayout;
    QImage FDrawBuffer;
    QBasicTimer FTimer;
    TBaseGridTree::THintAnimationType FAnimation = TBaseGridTree::hatNone;
    int FFrame = 0;
    int FFrames = 1;
    int FTextMargin = 4;
    QMetaObject::Connection FTreeGone;
};
