#include "document/WorkProgress.h"

namespace {

TWorkProgress::TDisplayFactory& Factory()
{
    static TWorkProgress::TDisplayFactory factory;
    return factory;
}

// The innermost work under way; long work runs on the UI thread only.
TWorkProgress* Current = nullptr;

// Loop points between two reports: a step costs a count, and the display
// still hears of the work many times a second.
constexpr uint32_t StepsPerReport = 256;

} // namespace

void TWorkProgress::SetDisplayFactory(TDisplayFactory factory)
{
    Factory() = std::move(factory);
}

std::unique_ptr<TWorkProgress::TDisplay> TWorkProgress::CreateDisplay(const QString& label, TKind kind)
{
    return Factory() ? Factory()(label, kind) : nullptr;
}

namespace {

bool IsExclusive(TWorkProgress::TKind kind)
{
    return kind == TWorkProgress::TKind::Exclusive || kind == TWorkProgress::TKind::ExclusiveUntilEnd;
}

} // namespace

// Work inside exclusive work runs to its end: whoever began it did not keep
// the state before it.
TWorkProgress::TWorkProgress(const QString& label, TKind kind)
    : FKind(Current && IsExclusive(Current->FKind) ? TKind::Exclusive : kind), FOuter(Current)
{
    if (Factory())
        FDisplay = Factory()(label, FKind);
    Current = this;
}

TWorkProgress::~TWorkProgress()
{
    Current = FOuter;
}

bool TWorkProgress::Active()
{
    return Current != nullptr;
}

void TWorkProgress::Step(int64_t done, int64_t total)
{
    if (!Current)
        return;
    if (Current->FStopped)
        throw EWorkAbandoned();
    if (++Current->FSteps % StepsPerReport != 0 && !(total > 0 && done >= total))
        return;
    Current->Report(done, total);
}

void TWorkProgress::Report(int64_t done, int64_t total)
{
    if (!FDisplay)
        return;
    const bool goOn = FDisplay->Report(done, total);
    if (!goOn && (FKind == TKind::Stoppable || FKind == TKind::ExclusiveUntilEnd)) {
        FStopped = true;
        throw EWorkAbandoned();
    }
}
