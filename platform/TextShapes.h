#pragma once
// Single-line texts shaped once and kept, for a canvas that measures and
// draws the same texts paint after paint (the time chart's bars): shaping a
// text costs more than drawing its glyphs, and a text measured and then drawn
// would otherwise be shaped twice at every call.
//
// Texts are kept per font (as bound to its device), per layout direction, in
// two generations: when the newer holds `capacity` texts it becomes the older
// and the older is dropped, so what is kept stays bounded while the texts in
// use stay shaped.
#include <QFont>
#include <QGlyphRun>
#include <QString>
#include <QTextLayout>

#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>

class QPainter;

class TTextShapes
{
public:
    explicit TTextShapes(size_t capacity = 4096);
    ~TTextShapes();
    TTextShapes(const TTextShapes&) = delete;
    TTextShapes& operator=(const TTextShapes&) = delete;

    // `text` laid out on one line as QPainter::drawText lays out a single
    // line: `font` as the painter holds it, no wrapping, the line at (0, 0).
    // A plain Latin text in a font whose tables allow it is set from summed
    // advances (TTextAdvances::Line), sparing the shaping; the rest is shaped.
    struct TShape
    {
        std::unique_ptr<QTextLayout> Layout; // shaped, or
        std::optional<QGlyphRun> Glyphs;     // summed (a glyph run allocates even when empty)
        qreal NaturalWidth = 0; // the inked line, trailing spaces left out
        qreal Advance = 0;      // how far the pen moves along the line: its measured width, as alignment places it
        qreal Height = 0;       // ascent + descent, unrounded

        // The line with its top left at `topLeft`, in the painter's pen.
        void Draw(QPainter& painter, const QPointF& topLeft) const;
    };
    const TShape& Shape(const QFont& font, int dpi, Qt::LayoutDirection direction, const QString& text);

    // Texts kept, in both generations.
    size_t Size() const;
    void Clear();

private:
    struct TFontShapes
    {
        QFont Font;
        int Dpi = 0;
        Qt::LayoutDirection Direction = Qt::LeftToRight;
        std::unordered_map<QString, std::unique_ptr<TShape>> Texts;
    };
    using TGeneration = std::deque<TFontShapes>; // a font's texts stay where they are

    const TShape& Remember(const TFontShapes& font, const QString& text, const TShape& shape);
    static TFontShapes* Find(TGeneration& generation, const QFont& font, int dpi, Qt::LayoutDirection direction);

    // The text asked for last: a text is measured and then drawn, and a
    // string handed on keeps its characters where they were.
    QString FLastText;
    const TFontShapes* FLastFont = nullptr;
    const TShape* FLastShape = nullptr;

    size_t FCapacity;
    size_t FNewerSize = 0;
    TGeneration FNewer;
    TGeneration FOlder;
};
