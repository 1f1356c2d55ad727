#pragma once
// The time chart's pictures of its bars, kept apart from the entries: a
// bar's pixels are a drawing, not document data. A picture is held only for
// bars that showed in the chart's recent paints, so the cache grows with the
// screen, not with the plan; it is dropped when its entry changes or goes
// (the document's notices) and when the bar's look changes for another
// reason (selection, filter, zoom: the views drop it then).
#include <QImage>
#include <QMetaObject>
#include <QRect>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <unordered_map>

class TDocument;
class TEntryData;
struct TDocumentChanges;

class TBarPictureCache
{
public:
    struct TBar
    {
        // The size of the bar's full rectangle, and the part of it that the
        // picture shows (in bar coordinates): only what lies inside the chart.
        QSize Full;
        QRect Part;
        // The picture holds the bar as drawn at this size.
        bool Kept = false;
        QImage Picture;
        // The paint that last used it.
        uint64_t Paint = 0;
    };

    explicit TBarPictureCache(TDocument& document);
    ~TBarPictureCache();
    TBarPictureCache(const TBarPictureCache&) = delete;
    TBarPictureCache& operator=(const TBarPictureCache&) = delete;

    // The entry's bar, or nullptr when nothing is kept of it.
    const TBar* Find(const TEntryData* entry) const;
    // The entry's bar as the paint in progress uses it, made empty on first use.
    TBar& Use(const TEntryData* entry);
    void Drop(const TEntryData* entry);
    void Clear();
    size_t Count() const { return FBars.size(); }

    // A paint of the chart begins; it ends having covered the whole chart
    // (`whole`) or a part of it. After a whole paint only the bars it drew
    // are kept; after partial ones, the bars they drew and those of the last
    // whole paint, as long as they are not many more than that paint drew.
    void BeginPaint();
    void EndPaint(bool whole);

private:
    void Changed(const TDocumentChanges& changes);
    // Drops every bar that the paint in progress did not use.
    void KeepOnlyThisPaint();

    std::unordered_map<const TEntryData*, TBar> FBars;
    uint64_t FPaint = 0;
    bool FPainting = false;
    // Bars the last whole paint drew.
    size_t FShownAtLastWholePaint = 0;
    QMetaObject::Connection FConnection;
};
