#include "components/GridTrees/GridHintWindow.h"

#include "platform/Colors.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTextOption>
#include <QTimerEvent>
#include <QWindow>

namespace {

// One frame of an animation, in milliseconds.
constexpr int FrameInterval = 16;

TGridTreeHintWindow* SharedHintWindow = nullptr;

} // namespace

TGridTreeHintWindow* TGridTreeHintWindow::Instance()
{
    if (!SharedHintWindow) {
        SharedHintWindow = new TGridTreeHintWindow;
        // The application owns the window's lifetime; forget it when it goes.
        QObject::connect(SharedHintWindow, &QObject::destroyed, [] { SharedHintWindow = nullptr; });
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, SharedHintWindow, &QObject::deleteLater);
    }
    return SharedHintWindow;
}

TGridTreeHintWindow* TGridTreeHintWindow::Existing()
{
    return SharedHintWindow;
}

TGridTreeHintWindow::TGridTreeHintWindow() = default;

bool TGridTreeHintWindow::CanFade()
{
    // Blending a window with what lies under it needs a compositor, the
    // same one that the hint's own shadow needs.
    return DisplayBlendsWindows();
}

void TGridTreeHintWindow::ActivateHint(TBaseGridTree* tree, QRect screenRect, const QString& text, const QFont& font,
                                       TBaseGridTree::THintAnimationType animation, int duration, TGridHintLayout layout,
                                       const std::function<void(QImage&)>& ownPaint)
{
    StopAnimation();
    if (screenRect.isEmpty() || text.isEmpty() || !tree) {
        CancelHint();
        return;
    }
    if (FTree != tree) {
        disconnect(FTreeGone);
        FTree = tree;
        // The tree is no longer one when this arrives: forgotten before anything asks it.
        FTreeGone = connect(tree, &QObject::destroyed, this, [this] {
            FTree.clear();
            CancelHint();
        });
    }
    FText = text;
    FFont = font;
    FLayout = layout;
    FTextMargin = tree->TextMargin();

    // Kept on the screen that shows the point: moved up or left by the
    // overlap, never above or left of the screen's edge.
    QScreen* screen = QGuiApplication::screenAt(screenRect.topLeft());
    if (!screen)
        screen = tree->screen();
    if (screen) {
        const QRect desktop = screen->availableGeometry();
        if (screenRect.bottom() > desktop.bottom())
            screenRect.moveBottom(desktop.bottom());
        if (screenRect.right() > desktop.right())
            screenRect.moveRight(desktop.right());
        if (screenRect.top() < desktop.top())
            screenRect.moveTop(desktop.top());
        if (screenRect.left() < desktop.left())
            screenRect.moveLeft(desktop.left());
    }
    SetFaceGeometry(screenRect);
    // Placed relative to the tree's window where the platform wants a parent for pop-ups.
    if (!windowHandle())
        create();
    windowHandle()->setTransientParent(tree->window()->windowHandle());
    Render(ownPaint);

    FAnimation = animation;
    if (animation == TBaseGridTree::hatFade && !CanFade())
        FAnimation = TBaseGridTree::hatNone;
    FFrame = 0;
    if (FAnimation == TBaseGridTree::hatNone || duration <= 0) {
        FAnimation = TBaseGridTree::hatNone;
        clearMask();
        setWindowOpacity(1.0);
    } else {
        const int total = FAnimation == TBaseGridTree::hatFade ? 2 * duration : duration;
        FFrames = std::max(total / FrameInterval, 1);
        if (FAnimation == TBaseGridTree::hatFade)
            setWindowOpacity(0.0);
        else
            setMask(QRegion(FaceRect().x(), FaceRect().y(), FaceRect().width(), 1));
        tree->DoStateChange(tsInAnimation, tsCancelHintAnimation);
        FTimer.start(FrameInterval, this);
    }
    show();
    update();
}

void TGridTreeHintWindow::CancelHint()
{
    StopAnimation();
    hide();
    FText.clear();
}

void TGridTreeHintWindow::StopAnimation()
{
    FTimer.stop();
    if (FTree && FTree->InState(tsInAnimation))
        FTree->DoStateChange(0, tsInAnimation);
    FAnimation = TBaseGridTree::hatNone;
    clearMask();
    setWindowOpacity(1.0);
}

void TGridTreeHintWindow::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == FTimer.timerId())
        AnimationStep();
    else
        QWidget::timerEvent(event);
}

void TGridTreeHintWindow::AnimationStep()
{
    // The tree may have gone or cancelled the animation since the last frame.
    if (!FTree || !isVisible() || FTree->InState(tsCancelHintAnimation)) {
        if (!FTree)
            CancelHint();
        else
            StopAnimation();
        return;
    }
    ++FFrame;
    if (FFrame >= FFrames) {
        StopAnimation();
        update();
        return;
    }
    if (FAnimation == TBaseGridTree::hatFade) {
        setWindowOpacity(double(FFrame) / FFrames);
    } else {
        const QRect face = FaceRect();
        const int rows = std::max(face.height() * FFrame / FFrames, 1);
        setMask(QRegion(face.x(), face.y(), face.width(), rows));
        update();
    }
}

void TGridTreeHintWindow::Render(const std::function<void(QImage&)>& ownPaint)
{
    FDrawBuffer = QImage(FaceRect().size(), QImage::Format_RGB32);
    if (ownPaint) {
        FDrawBuffer.fill(ColorToQColor(clInfoBk));
        ownPaint(FDrawBuffer);
        return;
    }
    QPainter painter(&FDrawBuffer);
    painter.fillRect(FDrawBuffer.rect(), ColorToQColor(clInfoBk));
    painter.setPen(Qt::black);
    painter.drawRect(FDrawBuffer.rect().adjusted(0, 0, -1, -1));
    painter.setFont(FFont);
    painter.setPen(ColorToQColor(clInfoText));
    // The margin lies on the side the text starts from.
    const QRect textRect = FLayout.RightToLeft ? FDrawBuffer.rect().adjusted(1, 1, -1 - FTextMargin, -1)
                                               : FDrawBuffer.rect().adjusted(1 + FTextMargin, 1, -1, -1);
    QTextOption option(Qt::AlignVCenter | (FLayout.RightToLeft ? Qt::AlignRight | Qt::AlignAbsolute : Qt::AlignLeft));
    option.setTextDirection(FLayout.RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(FLayout.MultiLine ? QTextOption::WordWrap : QTextOption::NoWrap);
    // drawText takes the text as it is: markup in a cell shows as typed.
    painter.drawText(textRect, FText, option);
}

void TGridTreeHintWindow::PaintFace(QPainter& painter, const QRect& face)
{
    if (FAnimation == TBaseGridTree::hatSlide && FFrames > 0) {
        // Sliding down: the bottom rows of the hint show at the top edge.
        const int rows = std::max(face.height() * FFrame / FFrames, 1);
        painter.drawImage(face.topLeft(), FDrawBuffer, QRect(0, face.height() - rows, face.width(), rows));
    } else {
        painter.drawImage(face.topLeft(), FDrawBuffer);
    }
}
