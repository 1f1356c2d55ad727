// The progress of a long open: its loop points report here, the window
// shows how far it has come and may abandon it.
#include "document/MainFormDocument.h"

namespace {

// Loop points between two questions to the window: a step costs a count,
// and the window still hears of the open many times a second.
constexpr uint32_t StepsPerReport = 64;

} // namespace

void TMainFormDocument::OpenStep(TOpenStage stage, int64_t done, int64_t total)
{
    if (!FReportingOpen)
        return;
    if (FOpenAbandoned)
        throw EOpenAbandoned();
    if (++FOpenSteps % StepsPerReport != 0)
        return;
    OpenCheck(stage, done, total);
}

void TMainFormDocument::OpenCheck(TOpenStage stage, int64_t done, int64_t total)
{
    if (!FReportingOpen)
        return;
    if (FOpenAbandoned)
        throw EOpenAbandoned();
    // The window lets the event loop run meanwhile: whatever that runs is
    // not part of the open, and it is never abandoned for it.
    FReportingOpen = false;
    const bool goOn = OpenProgress(stage, done, total);
    FReportingOpen = true;
    if (!goOn) {
        FOpenAbandoned = true;
        throw EOpenAbandoned();
    }
}

TMainFormDocument::TOpenProgressScope::TOpenProgressScope(TMainFormDocument& document)
    : FDocument(document), FWasInScope(document.FInOpenScope), FWasReporting(document.FReportingOpen)
{
    FDocument.FInOpenScope = true;
    FDocument.FReportingOpen = true;
    FDocument.FOpenAbandoned = false;
    FDocument.FOpenSteps = 0;
}

TMainFormDocument::TOpenProgressScope::~TOpenProgressScope()
{
    FDocument.FInOpenScope = FWasInScope;
    FDocument.FReportingOpen = FWasReporting;
}
