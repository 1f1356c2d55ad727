// The progress window of long print layouts.
#include "app/PrintProgress.h"

#include "app/DialogPrintPreview.h"

TPrintProgress::TPrintProgress(TPrintPreviewDialog& preview, QWidget* parent)
    : FPreview(preview), FWindow(parent, TProgressWindow::TKind::Cancellable)
{
    FPreview.OnProgress = [this](int done, int total) { return FWindow.Report(done, std::max(total, 1)); };
}

TPrintProgress::~TPrintProgress()
{
    // The callback captured this object; it is cleared here, before FWindow is destroyed, so that
    // no later report reaches a dead window.
    FPreview.OnProgress = nullptr;
}
