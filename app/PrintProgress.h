#pragma once
// A progress window over a long layout of print pages, with a button that
// cancels it. It shows only when the layout takes a while.
#include "app/ProgressWindow.h"

class TPrintPreviewDialog;

class TPrintProgress
{
public:
    // Reports the preview's layout progress while it lives.
    TPrintProgress(TPrintPreviewDialog& preview, QWidget* parent);
    ~TPrintProgress();
    TPrintProgress(const TPrintProgress&) = delete;
    TPrintProgress& operator=(const TPrintProgress&) = delete;

    // How long a layout runs before the window shows; tests show it at once.
    static void SetShowDelay(int milliseconds) { TProgressWindow::SetShowDelay(milliseconds); }
    static int ShowDelay() { return TProgressWindow::ShowDelay(); }

private:
    TPrintPreviewDialog& FPreview;
    TProgressWindow FWindow;
};
