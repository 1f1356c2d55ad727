// The busy counter, the deferred recomputations with their timers, and the
// modified flag with its backup timer.
#include "document/MainFormDocument.h"

#include "platform/Exceptions.h"
#include "platform/ScopeExit.h"

#include <QGuiApplication>

#include <new>

void TMainFormDocument::InitEditing()
{
    FUndoRedo = std::make_unique<TUndoRedo>(*this);
    const auto makeTimer = [this](int interval, void (TMainFormDocument::*handler)()) {
        auto* timer = new QTimer(this);
        timer->setInterval(interval);
        connect(timer, &QTimer::timeout, this, handler);
        return timer;
    };
    FOverlappingTimer = makeTimer(400, &TMainFormDocument::OverlappingTimerTimer);
    FIdleTimer = makeTimer(100, &TMainFormDocument::IdleTimerTimer);
    FBackupTimer = makeTimer(600000, &TMainFormDocument::BackupTimerTimer);
    FFlashSelectedTimer = makeTimer(100, &TMainFormDocument::FlashSelectedTimerTimer);
}

void TMainFormDocument::BeginBusy(const QString& text)
{
    // What changes while busy is announced once, after the catch-up.
    FDocument->BeginChanges();
    ++FBusyCount;
    FStatusTexts.prepend(FStatusText);
    SetStatusText(text);
    for (TWhichTable table : {tbTable, tbExclude}) {
        if (TDocumentGridTree* tree = TreeOfTable(table))
            tree->BeginUpdate();
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void TMainFormDocument::EndBusy()
{
    if (FBusyCount <= 0)
        return;
    --FBusyCount;
    const auto announced = ScopeExit([this] { FDocument->EndChanges(); });
    for (TWhichTable table : {tbTable, tbExclude}) {
        if (TDocumentGridTree* tree = TreeOfTable(table))
            tree->EndUpdate();
    }
    SetStatusText(FStatusTexts.isEmpty() ? QString() : FStatusTexts.takeFirst());
    QGuiApplication::restoreOverrideCursor();
    if (FBusyCount > 0)
        return;
    // Requests made meanwhile were dropped: one full catch-up covers them.
    MarkAllEntriesStale();
    {
        // Every entry's dates are read here, most of them twice (when the
        // fields are derived and again when an end written for them is).
        const TDateTextMemo dates(*this);
        FCatchingUp = true;
        FCatchUpComputes = false;
        const auto caughtUp = ScopeExit([this] { FCatchingUp = false; });
        TabControl1Change(nullptr);
        RequestDateRangeUpdate(true);
        RequestOverlapCheck(true);
        UpdateAllEntryFields();
        if (FCatchUpComputes)
            CatchUpRangeAndOverlaps();
    }
    UpdateScrollBars(3);
    UpdateStatusCounts();
    PageControl1Change(nullptr);
    ScrollTimeChartToDate(FChartOrigin);
}

void TMainFormDocument::CatchUpRangeAndOverlaps()
{
    // What the group tab change computes at once, now that the fields it
    // needs are derived: each end is computed and written once, by the
    // range, and the overlap check reads them as they are. That check
    // answers the deferred one just requested, so the window settles without
    // waiting out its debounce. The range stays requested: fitted again once
    // the window shows the chart at its size, which a range spans at least.
    FOverlapsDirty = false;
    FOverlappingTimer->stop();
    RecomputeDateRange();
    RecomputeOverlaps();
}

bool TMainFormDocument::TryEndBusy() noexcept
{
    try {
        EndBusy();
        FBusyEndFailure.clear();
        return true;
    } catch (...) {
        // Naming the failure can need memory too; unnamed, it is still a failure.
        try {
            throw;
        } catch (const Exception& e) {
            FBusyEndFailure = e.Message();
        } catch (const std::bad_alloc&) {
            FBusyEndFailure = QStringLiteral("Out of memory.");
        } catch (...) {
            FBusyEndFailure = QStringLiteral("The document could not be brought up to date.");
        }
    }
    return false;
}

void TMainFormDocument::RequestDateRangeUpdate(bool deferred)
{
    if (IsBusy())
        return;
    if (deferred)
        FDateRangeDirty = true;
    else
        RecomputeDateRange();
}

void TMainFormDocument::RequestOverlapCheck(bool deferred)
{
    if (IsBusy())
        return;
    if (deferred)
        FOverlappingTimer->start(); // restarts a running debounce
    else
        RecomputeOverlaps();
}

void TMainFormDocument::OverlappingTimerTimer()
{
    if (DocumentBeingRead())
        return;
    FOverlapsDirty = true;
    FOverlappingTimer->stop();
}

void TMainFormDocument::ApplicationEvents1Idle()
{
    UpdateHoverInfo();
    // A running tick keeps its time: idle moments come far more often than
    // every 100 ms, and restarting the tick on each would put it off for ever.
    if (!FIdleTimer->isActive())
        FIdleTimer->start();
}

void TMainFormDocument::IdleTimerTimer()
{
    // Nor while an open shows its progress: its catch-up is still on the stack.
    if (DocumentBeingRead())
        return;
    FIdleTimer->stop();
    // The catch-up of a large document takes seconds. A signal to end the
    // program cuts it short: what is left stays to do, and the event loop
    // answers the signal at once.
    try {
        const TOpenProgressScope reporting(*this);
        if (FRowMapDirty) {
            RebuildRowMap();
            FRowMapDirty = false;
        }
        if (FDateRangeDirty) {
            RecomputeDateRange();
            FDateRangeDirty = false;
        }
        if (FOverlapsDirty) {
            RecomputeOverlaps();
            FOverlapsDirty = false;
        }
    } catch (const EOpenAbandoned&) {
        return;
    }
    UpdateNetworkMenuItems();
    UpdateNetworkControls(nullptr);
}

void TMainFormDocument::SetModified(bool value)
{
    // An edit of a modified document must not push the next backup further
    // away; once a backup has disarmed the timer, the next edit arms it.
    if (!value)
        FBackupTimer->stop();
    else if (!FBackupTimer->isActive())
        FBackupTimer->start();
    // Every change makes the backup older than the document.
    if (value)
        FBackupCurrent = false;
    if (FModified == value)
        return;
    FModified = value;
    UpdateCaption();
}
