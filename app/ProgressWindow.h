#pragma once
// A progress window over long work on the UI thread. It shows only once the
// work has run a while, so that short work never flashes a window.
//
// Work a user may cancel gets a button and a window-modal dialog, whose
// progress takes every event the button needs. Work nobody may interrupt
// (opening a document) gets no button; its window repaints from the events
// that are not user input, a few times a second, and the rest waits for
// the work to end: no click, key, socket or instance request reaches a
// document half read. Timers do run; the window's handlers that reach the
// document wait while it is being read (DocumentBeingRead).
//
// A signal to end the program stops cancellable work at its next report as
// a cancel would; once the last window goes, the event loop answers it.
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>

#include <functional>

class TProgressWindow
{
public:
    enum class TKind
    {
        Cancellable,
        Uninterruptible,
        // Work during which nothing else may run: the window shows and
        // repaints itself; no input, socket or timer is taken meanwhile,
        // and the window behind does not repaint.
        Exclusive,
    };

    TProgressWindow(QWidget* parent, TKind kind, const QString& label = QString());
    ~TProgressWindow();
    TProgressWindow(const TProgressWindow&) = delete;
    TProgressWindow& operator=(const TProgressWindow&) = delete;

    // Shows `done` of `total`; false once the user has cancelled, or once
    // the program is asked to end (whether work that may not be cancelled
    // stops then is its own choice).
    bool Report(int64_t done, int64_t total);
    const QProgressDialog& Dialog() const { return FDialog; }

    // How long work runs before the window shows; tests show it at once.
    static void SetShowDelay(int milliseconds);
    static int ShowDelay();
    // Progress windows alive: their work is still on the stack, and a
    // signal to end the program waits until it has stopped.
    static int Live();
    // Called when the last window goes: what was put off while work was on
    // the stack (a close of the main window) may come now. It must not throw.
    static void SetOnLastGone(std::function<void()> callback);

private:
    TKind FKind;
    QProgressDialog FDialog;
    // Since the window was made (cancellable work) or last repainted (the rest).
    QElapsedTimer FSinceRepaint;
    // Since the window was made.
    QElapsedTimer FSinceStart;
    // The window behind exclusive work, whose updates wait for its end.
    QPointer<QWidget> FHeldUpdates;
    bool FHeldUpdatesWere = true;
    // The window active when the work began.
    QPointer<QWidget> FActiveBefore;
};
