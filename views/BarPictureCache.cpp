#include "views/BarPictureCache.h"

#include "document/Document.h"

#include <QObject>

#include <algorithm>

namespace {

// Partial paints may add bars beyond those of the last whole paint (a
// scroll paints the strip it uncovers); past this slack they are swept.
constexpr size_t PartialPaintSlack = 256;

} // namespace

TBarPictureCache::TBarPictureCache(TDocument& document)
{
    FConnection = QObject::connect(&document, &TDocument::Changed,
                                   [this](const TDocumentChanges& changes) { Changed(changes); });
}

TBarPictureCache::~TBarPictureCache()
{
    QObject::disconnect(FConnection);
}

const TBarPictureCache::TBar* TBarPictureCache::Find(const TEntryData* entry) const
{
    const auto it = FBars.find(entry);
    return it == FBars.end() ? nullptr : &it->second;
}

TBarPictureCache::TBar& TBarPictureCache::Use(const TEntryData* entry)
{
    TBar& bar = FBars[entry];
    bar.Paint = FPaint;
    return bar;
}

void TBarPictureCache::Drop(const TEntryData* entry)
{
    // Every entry is marked stale now and then: on an empty cache that costs nothing.
    if (FBars.empty())
        return;
    const auto it = FBars.find(entry);
    if (it == FBars.end())
        return;
    // A paint holds the bar it draws: it is emptied, not freed, and drawn anew the next time.
    if (FPainting)
        it->second = TBar{};
    else
        FBars.erase(it);
}

void TBarPictureCache::Clear()
{
    if (!FPainting) {
        FBars.clear();
        return;
    }
    for (auto& item : FBars)
        item.second = TBar{};
}

void TBarPictureCache::BeginPaint()
{
    ++FPaint;
    FPainting = true;
}

void TBarPictureCache::EndPaint(bool whole)
{
    FPainting = false;
    if (whole) {
        KeepOnlyThisPaint();
        FShownAtLastWholePaint = FBars.size();
        return;
    }
    if (FBars.size() > 2 * FShownAtLastWholePaint + PartialPaintSlack)
        KeepOnlyThisPaint();
}

void TBarPictureCache::KeepOnlyThisPaint()
{
    std::erase_if(FBars, [this](const auto& item) { return item.second.Paint != FPaint; });
}

void TBarPictureCache::Changed(const TDocumentChanges& changes)
{
    if (changes.Replaced || changes.AllEntriesChanged) {
        Clear();
        return;
    }
    if (FBars.empty())
        return;
    for (const TDocumentChanges::TRemoved& removed : changes.Removed)
        Drop(removed.Entry);
    // Any cell may show on the bar, and any derived field moves or colours it.
    for (const TDocumentChanges::TChanged& changed : changes.Changed)
        Drop(changed.Entry);
}
