// The progress window of long print layouts.
#include "app/PrintProgress.h"

#include "app/DialogPrintPreview.h"
#include "document/Language.h"

namespace {

int showDelay = 500;

} // namespace

void TPrintProgress::SetShowDelay(int milliseconds)
{
    showDelay = std::max(0, milliseconds);
}

int TPrintProgress::ShowDelay()
{
    return showDelay;
}

TPrintProgress::TPrintProgress(TPrintPreviewDialog& preview, QWidget* parent)
    : FPreview(preview), FDialog(parent)
{
    FDialog.setWindowModality(Qt::WindowModal);
    FDialog.setCancelButtonText(TranslateText(QStringLiteral("Abbrechen")));
    FDialog.setMinimumDuration(showDelay);
    FDialog.setAutoClose(false);
    FDialog.setAutoReset(false);
    FDialog.setValue(0);
    FPreview.OnProgress = [this](int done, int total) {
        FDialog.setMaximum(std::max(total, 1));
        if (showDelay == 0 && !FDialog.isVisible())
            FDialog.show();
        // A modal progress window takes the events its cancel button needs.
        FDialog.setValue(std::min(done, FDialog.maximum()));
        return !FDialog.wasCanceled();
    };
}

TPrintProgress::~TPrintProgress()
{
    FPreview.OnProgress = nullptr;
}
