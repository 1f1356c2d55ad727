#pragma once
// Stands in for the desktop's drag manager, which the offscreen platform
// lacks (its drags end at once). While a tree's drag runs, the mouse events
// the test sends, moves and the release, become the drag events a real
// manager sends to the widget under the mouse: enter, move, leave and drop.
#include "components/GridTrees/BaseGridTree.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

// The top-level node at `index`.
inline PGridNode TopNode(TBaseGridTree& tree, int index)
{
    PGridNode run = tree.RootNode()->FirstChild;
    while (index-- > 0)
        run = run->NextSibling;
    return run;
}

// The middle of a node's text, in viewport coordinates.
inline QPoint LabelCentre(TBaseGridTree& tree, PGridNode node)
{
    return tree.GetDisplayRect(node, NoColumn, true).center();
}

// What an application does with a drop of nodes: a link changes nothing;
// copied or moved nodes go above, below or under the target by the mode.
inline void InsertDropped(TBaseGridTree& tree, TBaseGridTree* source, const QMimeData* data, int effect,
                          TDropMode mode)
{
    if (effect == TBaseGridTree::DROPEFFECT_LINK)
        return;
    const TVTNodeAttachMode attach = mode == dmAbove ? amInsertBefore : mode == dmBelow ? amInsertAfter : amAddChildLast;
    tree.ProcessMimeData(source, data, tree.DropTargetNode(), attach,
                         source && effect == TBaseGridTree::DROPEFFECT_MOVE);
}

class TTestDragManager : public QObject
{
public:
    // Drags that ran, and the action the last one ended with.
    int DragsRun = 0;
    Qt::DropAction Result = Qt::IgnoreAction;

    // The runner for a tree's drags: runs until the mouse button goes up.
    TBaseGridTree::TDragRunner Runner()
    {
        return [this](QDrag& drag, Qt::DropActions allowed) { return Run(drag, allowed); };
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonRelease)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        QWidget* target = widget;
        while (target && !target->acceptDrops())
            target = target->parentWidget();
        const QPoint pos = target ? target->mapFromGlobal(mouse->globalPosition().toPoint()) : QPoint();
        MoveTo(target, pos, mouse->modifiers());
        if (event->type() == QEvent::MouseButtonRelease)
            Drop(pos, mouse->modifiers());
        // The drag owns the mouse while it runs.
        return true;
    }

private:
    Qt::DropAction Run(QDrag& drag, Qt::DropActions allowed)
    {
        ++DragsRun;
        FDrag = &drag;
        FAllowed = allowed;
        FOver = nullptr;
        FAccepted = false;
        Result = Qt::IgnoreAction;
        QEventLoop loop;
        FLoop = &loop;
        qApp->installEventFilter(this);
        // A test that never releases the button must not hang.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        qApp->removeEventFilter(this);
        FLoop = nullptr;
        FDrag = nullptr;
        return Result;
    }

    void MoveTo(QWidget* target, QPoint pos, Qt::KeyboardModifiers keys)
    {
        if (target != FOver) {
            if (FOver && FAccepted) {
                QDragLeaveEvent leave;
                QApplication::sendEvent(FOver, &leave);
            }
            FOver = target;
            FAccepted = false;
            if (target) {
                QDragEnterEvent enter(pos, FAllowed, FDrag->mimeData(), Qt::LeftButton, keys);
                QApplication::sendEvent(target, &enter);
                FAccepted = enter.isAccepted();
            }
        }
        if (FOver && FAccepted) {
            QDragMoveEvent move(pos, FAllowed, FDrag->mimeData(), Qt::LeftButton, keys);
            QApplication::sendEvent(FOver, &move);
            FMoveAccepted = move.isAccepted();
        }
    }

    void Drop(QPoint pos, Qt::KeyboardModifiers keys)
    {
        if (FOver && FAccepted && FMoveAccepted) {
            QDropEvent drop(QPointF(pos), FAllowed, FDrag->mimeData(), Qt::NoButton, keys);
            QApplication::sendEvent(FOver, &drop);
            Result = drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
        } else if (FOver && FAccepted) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(FOver, &leave);
        }
        if (FLoop)
            FLoop->quit();
    }

    QDrag* FDrag = nullptr;
    Qt::DropActions FAllowed;
    QPointer<QWidget> FOver;
    bool FAccepted = false;
    bool FMoveAccepted = false;
    QEventLoop* FLoop = nullptr;
};
