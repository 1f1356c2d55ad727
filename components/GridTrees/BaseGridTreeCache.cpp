// The position cache: one mark for every CacheThreshold-th visible node, so
// that finding the node at a vertical position walks at most that many
// nodes. Rebuilt in the background by the validation worker.
#include "components/GridTrees/BaseGridTree.h"
#include "components/GridTrees/GridTreeWorker.h"
#include "platform/Timers.h"

#include <algorithm>
#include <utility>

uint32_t TBaseGridTree::CalculateCacheEntryCount() const
{
    if (FVisibleCount < 2)
        return 0;
    return (FVisibleCount + CacheThreshold - 1) / CacheThreshold;
}

void TBaseGridTree::InvalidateCache()
{
    ++FCacheInvalidations;
    // Taken at once: whatever this call sets off invalidates for itself.
    if (std::exchange(FInvalidatingAtTheEnd, false)) {
        FRowsEndRing[FCacheInvalidations % RowsEndRingSize] = {FCacheInvalidations, FRootChildrenStayed};
        FFewestRootChildrenSinceAnywhere = std::min(FFewestRootChildrenSinceAnywhere, FRootChildrenStayed);
    } else {
        FRowsChangedAnywhere = FCacheInvalidations;
        FFewestRootChildrenSinceAnywhere = FRoot->ChildCount;
    }
    FTopAnchor.Node = nullptr;
    DoStateChange(tsValidationNeeded, tsUseCache);
}

void TBaseGridTree::InvalidateCacheAtTheEnd(uint32_t stayed)
{
    FInvalidatingAtTheEnd = true;
    FRootChildrenStayed = std::min(stayed, FRoot->ChildCount);
    InvalidateCache();
}

TBaseGridTree::TRowsAtTheEnd TBaseGridTree::RowsChangedOnlyAtTheEnd(uint64_t since) const
{
    if (since < FRowsChangedAnywhere || since > FCacheInvalidations)
        return {};
    // The ring tells the fewest children since `since` while it reaches
    // back that far; the fewest since the last change anywhere never says
    // more than stayed.
    if (FCacheInvalidations - since > RowsEndRingSize)
        return {true, FFewestRootChildrenSinceAnywhere};
    uint32_t kept = FRoot->ChildCount;
    for (uint64_t i = since + 1; i <= FCacheInvalidations; ++i) {
        const TRowsEndChange& change = FRowsEndRing[i % RowsEndRingSize];
        if (change.Invalidation != i)
            return {true, FFewestRootChildrenSinceAnywhere};
        kept = std::min(kept, change.RootChildren);
    }
    return {true, kept};
}

void TBaseGridTree::InterruptValidation()
{
    FTopAnchor.Node = nullptr;
    if (!InState(tsValidating)) {
        // Nothing runs; the cache only becomes stale.
        DoStateChange(tsValidationNeeded, tsUseCache);
        return;
    }
    DoStateChange(tsStopValidation, tsUseCache);
    if (FWorker)
        FWorker->Interrupt(this);
    // The worker has let go of this tree: whatever it reports for the
    // interrupted job carries an old epoch and is ignored.
    DoStateChange(tsValidationNeeded, tsValidating | tsStopValidation);
}

void TBaseGridTree::ValidateCache()
{
    if (FDestroying)
        return;
    InterruptValidation();
    FStartIndex = 0;
    if (!InState(tsValidationNeeded))
        return;
    if (FVisibleCount <= CacheThreshold) {
        // Small trees keep no cache; lookups walk from the first node.
        FPositionCache.clear();
        return;
    }
    if (!FWorker)
        return;
    ++FValidationEpoch;
    DoStateChange(tsValidating);
    FWorker->Enqueue(this, FValidationEpoch);
}

void TBaseGridTree::ValidateCacheLater()
{
    if (FValidationPosted || FDestroying)
        return;
    FValidationPosted = true;
    PostCall(this, [this] {
        FValidationPosted = false;
        // Inside an update bracket its final EndUpdate does both.
        if (FDestroying || FUpdateCount > 0)
            return;
        ResolveAllIndexes();
        // A validation that started after the last change is right as it is.
        if (InState(tsValidationNeeded) && !InState(tsValidating))
            ValidateCache();
    });
}

void TBaseGridTree::ProcessValidationReports()
{
    uint64_t epoch = 0;
    bool completed = false;
    if (!FWorker || !FWorker->TakeReport(this, epoch, completed))
        return;
    if (epoch != FValidationEpoch || !InState(tsValidating))
        return; // an interrupted job: its cache is not to be trusted
    if (completed) {
        DoStateChange(tsUseCache, tsStopValidation | tsValidating | tsValidationNeeded);
        if (FOptions->MiscOptions() & toVariableNodeHeight)
            UpdateScrollBars(true);
    } else {
        DoStateChange(0, tsStopValidation | tsValidating);
    }
}

bool TBaseGridTree::DoValidateCache()
{
    if (FStartIndex == 0)
        FPositionCache.clear();
    if (FVisibleCount <= CacheThreshold)
        return false;
    const uint32_t size = CalculateCacheEntryCount();
    FPositionCache.resize(size);
    FStartIndex = std::min(FStartIndex, size);

    uint32_t index = 0;
    PGridNode node = nullptr;
    uint64_t top = 0;
    if (FStartIndex > 0 && FPositionCache[FStartIndex - 1].Node) {
        index = FStartIndex - 1;
        node = FPositionCache[index].Node;
        top = FPositionCache[index].AbsoluteTop;
    } else {
        node = GetFirstVisibleNoInit(nullptr, true);
    }
    uint32_t counter = 0;
    bool walked = false;
    PGridNode lastNode = nullptr;
    uint64_t lastTop = 0;
    while (node) {
        if (FStopValidationRequest.load(std::memory_order_relaxed))
            return false;
        if (counter % CacheThreshold == 0) {
            FPositionCache[index++] = {node, static_cast<uint32_t>(std::min<uint64_t>(top, UINT32_MAX))};
            if (index == size)
                break;
        }
        walked = true;
        lastNode = node;
        lastTop = top;
        // Stored heights only: measuring would run user code on this thread.
        top += node->NodeHeight;
        node = GetNextVisibleNoInit(node, true);
        ++counter;
    }
    if (FStopValidationRequest.load(std::memory_order_relaxed))
        return false;
    if (index < size && lastNode) {
        FPositionCache.resize(index + 1);
        FPositionCache[index] = {lastNode, static_cast<uint32_t>(std::min<uint64_t>(lastTop, UINT32_MAX))};
    }
    return walked || !FPositionCache.empty();
}

PGridNode TBaseGridTree::FindInPositionCache(PGridNode node, uint32_t& currentPos)
{
    currentPos = 0;
    if (FPositionCache.empty() || !node)
        return nullptr;
    // Marks are in tree order: the last one at or before the node.
    return LastMarkWhere([&](const TCacheEntry& entry) { return CompareNodePositions(entry.Node, node, true) <= 0; },
                         currentPos);
}

PGridNode TBaseGridTree::FindInPositionCache(uint32_t position, uint32_t& currentPos) const
{
    currentPos = 0;
    if (FPositionCache.empty())
        return nullptr;
    return LastMarkWhere([position](const TCacheEntry& entry) { return entry.AbsoluteTop <= position; }, currentPos);
}

template <typename Before>
PGridNode TBaseGridTree::LastMarkWhere(Before before, uint32_t& currentPos) const
{
    // `before` holds for a prefix of the marks; the answer is its last one.
    const auto end = std::partition_point(FPositionCache.begin(), FPositionCache.end(), before);
    if (end == FPositionCache.begin())
        return nullptr;
    currentPos = std::prev(end)->AbsoluteTop;
    return std::prev(end)->Node;
}
