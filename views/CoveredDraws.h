#pragma once
// Which of a paint's drawings can show at all. Drawn one after the other, a
// drawing whose every pixel a later drawing paints over opaquely leaves no
// trace, however it looks: blending over it, darkening it or reading it in
// between changes nothing, since the opaque drawing after them sets those
// pixels alone. Walking the drawings from the last one back, the pixels
// painted over so far are known, and each drawing is looked at once.
//
// The pixels painted over are kept band by band: a band is the pixel lines
// from a drawing's top to its bottom, and the bars of one chart row all lie
// in the same band, so a row's covered pixels are a list of column spans. A
// drawing counts as covered when the spans of one band that holds all its
// lines hold all its columns; it is never pieced together from several bands.
#include <QRect>

#include <functional>
#include <map>
#include <vector>

class TCoveredSpans
{
public:
    // Every pixel of `r` lies under what was added; an empty `r` never does.
    bool Covers(const QRect& r) const;
    // The pixels of `r` are painted over from now on.
    void Add(const QRect& r);
    void Clear() { FBands.clear(); }

private:
    struct TBand
    {
        int Top = 0;
        int Bottom = 0;
        // First column to last column, both included; apart and not touching.
        std::map<int, int> Spans;
    };
    std::vector<TBand> FBands;
};

// One drawing of a paint, in paint order: the pixels it may change, and the
// pixels it may leave opaque whatever lay under them (empty when it blends,
// shades or may leave a pixel untouched).
struct TLayeredDraw
{
    QRect Touched;
    QRect Opaque;
    // Set by MarkCoveredDraws: false when nothing of it can show.
    bool Shows = true;
};

// Marks each drawing whose touched pixels the opaque drawings after it paint
// over; returns how many it marked. A drawing that touches nothing is left
// as it is. Whether a drawing that shows does leave its Opaque pixels opaque
// is asked of `opaque` with its index, only for those that show (finding out
// may cost more than the walk).
int MarkCoveredDraws(std::vector<TLayeredDraw>& draws, const std::function<bool(size_t index)>& opaque);
