#pragma once
// Widths of short Latin texts summed from per-character figures instead of
// shaping each text, giving exactly what QFontMetrics::horizontalAdvance
// gives. Fitting a column measures every row, many with a text of their own,
// and shaping a text costs some microseconds where a sum costs nanoseconds.
//
// A sum is exact only when the font's glyphs interact no further than one
// neighbour to the next (kerning pairs), so the font's substitution and
// positioning tables are read once per font: a character whose glyph starts a
// substitution (ligatures, contextual forms), a contextual or cursive
// positioning, a mark attachment, or a pair adjustment that moves the second
// glyph, is left to shaping, as is every character outside Latin-1, every
// mark, control and format character, and every font with tables the check
// does not read (morphing, tracking, Graphite). The per-character figures are
// themselves measured by Qt's shaping, in the script the text is shaped in
// (a text with a Latin letter is shaped as Latin, one of digits and signs
// only as common script), so hinting, rounding and kerning values are Qt's
// own.
#include <QFont>
#include <QGlyphRun>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QTextLayout;
class QTextLine;

// `layout` (its text, font and options set) laid out as QPainter::drawText
// lays out a single line: no wrapping, the line at (0, 0), its glyphs kept
// for drawing.
QTextLine LayOutOneLine(QTextLayout& layout);

class TTextAdvances
{
public:
    // QFontMetrics(font).horizontalAdvance(text) and height(), or nothing
    // when the text must be shaped. `font` as a painter holds it, bound to a
    // device of `dpi` logical dots per inch. Figures are kept per thread and
    // font.
    static std::optional<QSize> Extent(const QFont& font, int dpi, const QString& text);

    // `text` as Qt's layout sets it on one line, left to right, in `font`:
    // its glyphs placed by the same sums, positions from the line's top left
    // (the baseline at `Ascent`), drawn with the font Qt's layout draws
    // with; or nothing when the text must be shaped.
    struct TLine
    {
        QGlyphRun Glyphs;
        qreal Advance = 0;      // how far the pen moves
        qreal NaturalWidth = 0; // as far as the last glyph's ink reaches, when that is further
        qreal Ascent = 0;
        qreal Descent = 0;
    };
    static std::optional<TLine> Line(const QFont& font, int dpi, const QString& text);

    // Off, every text is left to shaping (to compare both ways).
    static void SetEnabled(bool on);
    static bool Enabled();

    // The check of a font's own tables ("GDEF", "GSUB", "GPOS" and "kern"
    // as the font file holds them, empty where it has none): of `glyphs`,
    // those no table makes interact beyond their neighbours, or nothing when
    // a table cannot be read. Font files come from wherever fonts are
    // installed, so every offset and count in them is checked.
    static std::optional<std::vector<uint16_t>>
    GlyphsMeetingOnlyNeighbours(const QByteArray& gdef, const QByteArray& gsub, const QByteArray& gpos,
                                const QByteArray& kern, const std::vector<uint16_t>& glyphs);
};
