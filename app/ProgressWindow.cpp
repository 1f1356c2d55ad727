// The progress window of long work.
#include "app/ProgressWindow.h"

#include "app/TerminationSignal.h"
#include "document/Language.h"

#include <QApplication>

#include <algorithm>
#include <utility>

namespace {

int showDelay = 500;
int liveWindows = 0;
std::function<void()> onLastGone;
// Steps of the bar: fine enough for any window width.
constexpr int BarSteps = 1000;
// How often uninterruptible work lets its window repaint.
constexpr qint64 RepaintInterval = 40;

} // namespace

void TProgressWindow::SetShowDelay(int milliseconds)
{
    showDelay = std::max(0, milliseconds);
}

int TProgressWindow::ShowDelay()
{
    return showDelay;
}

int TProgressWindow::Live()
{
    return liveWindows;
}

void TProgressWindow::SetOnLastGone(std::function<void()> callback)
{
    onLastGone = std::move(callback);
}

TProgressWindow::~TProgressWindow()
{
    if (FHeldUpdates)
        FHeldUpdates->setUpdatesEnabled(FHeldUpdatesWere);
    // The window that was active before the work is again: a key pressed
    // right after it reaches the window it was meant for.
    if (FActiveBefore && FDialog.isVisible() && FActiveBefore->isVisible()) {
        FDialog.hide();
        FActiveBefore->activateWindow();
    }
    // A signal that came meanwhile was kept for the work to see; with the
    // work gone, the event loop answers it.
    if (--liveWindows == 0) {
        TTerminationSignal::WakeIfPending();
        if (onLastGone)
            onLastGone();
    }
}

TProgressWindow::TProgressWindow(QWidget* parent, TKind kind, const QString& label) : FKind(kind), FDialog(parent)
{
    if (kind == TKind::Cancellable) {
        FDialog.setWindowModality(Qt::WindowModal);
        FDialog.setCancelButtonText(TranslateText(QStringLiteral("Abbrechen")));
        // Escape rejects the dialog: that too cancels the work.
        QObject::connect(&FDialog, &QDialog::rejected, &FDialog, &QProgressDialog::cancel);
    } else {
        FDialog.setWindowModality(Qt::NonModal);
        FDialog.setCancelButton(nullptr);
    }
    // Nobody acts on a window of exclusive work: it need not take the focus.
    if (kind == TKind::Exclusive)
        FDialog.setAttribute(Qt::WA_ShowWithoutActivating);
    FActiveBefore = QApplication::activeWindow();
    FDialog.setLabelText(label);
    FDialog.setMinimumDuration(showDelay);
    FDialog.setAutoClose(false);
    FDialog.setAutoReset(false);
    FDialog.setRange(0, BarSteps);
    FDialog.setValue(0);
    FSinceRepaint.start();
    FSinceStart.start();
    ++liveWindows;
}

bool TProgressWindow::Report(int64_t done, int64_t total)
{
    const int value = total > 0 ? int(std::clamp<int64_t>(done * BarSteps / total, 0, BarSteps)) : 0;
    if (FKind == TKind::Cancellable) {
        // The window's own timer would need the events that only a visible
        // window lets through: it shows here once the work has run long enough.
        if (!FDialog.isVisible() && !FDialog.wasCanceled() && FSinceRepaint.elapsed() >= showDelay)
            FDialog.show();
        if (!TTerminationSignal::Pending()) {
            // A modal progress window takes the events its cancel button
            // needs when its value moves; work that cannot tell how far it
            // is lets them through all the same.
            if (value != FDialog.value())
                FDialog.setValue(value);
            else if (FDialog.isVisible())
                QCoreApplication::processEvents();
        }
        return !FDialog.wasCanceled() && !TTerminationSignal::Pending();
    }
    // Other work hears of a signal to end the program at once too; whether
    // it stops for it is the work's own choice: a filter, which keeps
    // nothing, stops; an open or an undo that must end first goes on.
    if (TTerminationSignal::Pending())
        return false;
    // The last step is always shown: work shorter than the repaint interval
    // still lets a window that is due show before the work's result does.
    const bool last = total > 0 && done >= total;
    if (FSinceRepaint.elapsed() < RepaintInterval && !last)
        return true;
    FSinceRepaint.restart();
    if (FKind == TKind::Exclusive) {
        if (total > 0)
            FDialog.setValue(std::max(value, FDialog.value()));
        if (!FDialog.isVisible() && FSinceStart.elapsed() >= showDelay)
            FDialog.show();
        // The window behind does not paint the half-changed document; no
        // input, socket or timer is taken: only what this window needs to
        // show and paint.
        QWidget* behind = FDialog.parentWidget() ? FDialog.parentWidget()->window() : nullptr;
        if (behind && !FHeldUpdates) {
            FHeldUpdates = behind;
            FHeldUpdatesWere = behind->updatesEnabled();
            behind->setUpdatesEnabled(false);
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                        QEventLoop::X11ExcludeTimers);
        return true;
    }
    // The window's own timer shows it once the work has run long enough.
    // Stages that cannot tell how far they are leave the bar where it is.
    if (total > 0)
        FDialog.setValue(std::max(value, FDialog.value()));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    return true;
}
