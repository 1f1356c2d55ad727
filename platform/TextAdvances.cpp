#include "platform/TextAdvances.h"

#include <QByteArray>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Characters are looked up by their code in Latin-1.
constexpr int CharCount = 256;
constexpr int32_t Unknown = INT32_MIN;
// Qt shapes a text in pieces of at most 4096 characters; a longer text is
// not one piece, and no cell is that long.
constexpr qsizetype MaxLength = 1024;

std::atomic<bool> FastPathOn = true;

// How a character takes part in a sum: not at all, or in the script a text
// holding it is shaped in.
enum class TKind : uint8_t
{
    Shaped,
    Latin,
    Common
};

// Big-endian reads from a font table; a read outside it marks the table bad.
class TTableReader
{
public:
    explicit TTableReader(const QByteArray& bytes) : FBytes(bytes) {}

    bool Empty() const { return FBytes.isEmpty(); }
    bool Bad() const { return FBad; }
    void SetBad() { FBad = true; }

    uint16_t U16(int64_t offset)
    {
        if (offset < 0 || offset + 2 > FBytes.size()) {
            FBad = true;
            return 0;
        }
        const auto* p = reinterpret_cast<const uint8_t*>(FBytes.constData()) + offset;
        return uint16_t((p[0] << 8) | p[1]);
    }

    uint32_t U32(int64_t offset) { return (uint32_t(U16(offset)) << 16) | U16(offset + 2); }

private:
    const QByteArray& FBytes;
    bool FBad = false;
};

// The glyphs of the candidate characters, and which of them a table sends to
// shaping.
class TGlyphSet
{
public:
    void Add(uint16_t glyph) { FGlyphs.push_back(glyph); }
    bool Contains(uint16_t glyph) const { return std::find(FGlyphs.begin(), FGlyphs.end(), glyph) != FGlyphs.end(); }
    void Exclude(uint16_t glyph)
    {
        if (Contains(glyph))
            FExcluded.push_back(glyph);
    }
    bool Excluded(uint16_t glyph) const
    {
        return std::find(FExcluded.begin(), FExcluded.end(), glyph) != FExcluded.end();
    }
    const std::vector<uint16_t>& Glyphs() const { return FGlyphs; }

private:
    std::vector<uint16_t> FGlyphs;
    std::vector<uint16_t> FExcluded;
};

// Every candidate glyph a coverage table lists is excluded.
void ExcludeCovered(TTableReader& table, int64_t coverage, TGlyphSet& glyphs)
{
    const uint16_t format = table.U16(coverage);
    const uint16_t count = table.U16(coverage + 2);
    if (format == 1) {
        for (int i = 0; i < count && !table.Bad(); ++i)
            glyphs.Exclude(table.U16(coverage + 4 + 2 * int64_t(i)));
    } else if (format == 2) {
        for (int i = 0; i < count && !table.Bad(); ++i) {
            const int64_t range = coverage + 4 + 6 * int64_t(i);
            const uint16_t first = table.U16(range);
            const uint16_t last = table.U16(range + 2);
            for (const uint16_t glyph : glyphs.Glyphs()) {
                if (glyph >= first && glyph <= last)
                    glyphs.Exclude(glyph);
            }
        }
    } else {
        table.SetBad();
    }
}

// The index of `glyph` in a coverage table, or -1.
int CoverageIndex(TTableReader& table, int64_t coverage, uint16_t glyph)
{
    const uint16_t format = table.U16(coverage);
    const uint16_t count = table.U16(coverage + 2);
    for (int i = 0; i < count && !table.Bad(); ++i) {
        if (format == 1) {
            if (table.U16(coverage + 4 + 2 * int64_t(i)) == glyph)
                return i;
        } else if (format == 2) {
            const int64_t range = coverage + 4 + 6 * int64_t(i);
            const uint16_t first = table.U16(range);
            if (glyph >= first && glyph <= table.U16(range + 2))
                return table.U16(range + 4) + (glyph - first);
        } else {
            table.SetBad();
        }
    }
    return -1;
}

// The class a class definition gives `glyph` (0 for glyphs it does not list).
uint16_t ClassOf(TTableReader& table, int64_t classDef, uint16_t glyph)
{
    const uint16_t format = table.U16(classDef);
    if (format == 1) {
        const uint16_t first = table.U16(classDef + 2);
        if (glyph >= first && glyph - first < table.U16(classDef + 4))
            return table.U16(classDef + 6 + 2 * int64_t(glyph - first));
    } else if (format == 2) {
        const uint16_t count = table.U16(classDef + 2);
        for (int i = 0; i < count && !table.Bad(); ++i) {
            const int64_t range = classDef + 4 + 6 * int64_t(i);
            if (glyph >= table.U16(range) && glyph <= table.U16(range + 2))
                return table.U16(range + 4);
        }
    } else {
        table.SetBad();
    }
    return 0;
}

// Whether a rule's sequence (glyphs, or classes of `classDef`) can be met by
// a text of candidate glyphs: each element needs a candidate glyph.
bool SequenceCanOccur(TTableReader& table, int64_t sequence, int count, int64_t classDef, const TGlyphSet& glyphs)
{
    for (int i = 0; i < count && !table.Bad(); ++i) {
        const uint16_t item = table.U16(sequence + 2 * int64_t(i));
        const auto& candidates = glyphs.Glyphs();
        const bool met = classDef < 0 ? glyphs.Contains(item)
                                      : std::any_of(candidates.begin(), candidates.end(), [&](uint16_t glyph) {
                                            return ClassOf(table, classDef, glyph) == item;
                                        });
        if (!met)
            return false;
    }
    return true;
}

// A contextual lookup starts at its first input glyph, and only where the
// rest of one of its rules follows (and precedes). A candidate glyph starting
// a rule that texts of candidate glyphs can meet is excluded; rules needing
// some other glyph (a combining mark after an i, say) never apply to them.
// Format 3 excludes its input coverages whenever its coverages can all be met.
void ExcludeContextStarts(TTableReader& table, int64_t subtable, bool chained, TGlyphSet& glyphs)
{
    const uint16_t format = table.U16(subtable);
    if (format == 3) {
        int64_t inputs = subtable + 2;
        if (chained)
            inputs += 2 + 2 * int64_t(table.U16(subtable + 2));
        const uint16_t count = table.U16(inputs);
        // Context format 3 puts the lookup count between count and offsets.
        const int64_t offsets = chained ? inputs + 2 : inputs + 4;
        for (int i = 0; i < count && !table.Bad(); ++i)
            ExcludeCovered(table, subtable + table.U16(offsets + 2 * int64_t(i)), glyphs);
        return;
    }
    if (format != 1 && format != 2) {
        table.SetBad();
        return;
    }
    const int64_t coverage = subtable + table.U16(subtable + 2);
    // Format 2 reads classes: chained ones for backtrack, input and lookahead.
    const bool classes = format == 2;
    const int64_t inputClasses = !classes ? -1 : subtable + table.U16(subtable + (chained ? 6 : 4));
    const int64_t backtrackClasses = classes && chained ? subtable + table.U16(subtable + 4) : inputClasses;
    const int64_t lookaheadClasses = classes && chained ? subtable + table.U16(subtable + 8) : inputClasses;
    const int64_t sets = subtable + (classes ? (chained ? 10 : 6) : 4);
    const uint16_t setCount = table.U16(sets);
    for (const uint16_t glyph : glyphs.Glyphs()) {
        const int index = CoverageIndex(table, coverage, glyph);
        if (index < 0)
            continue;
        const int setIndex = classes ? ClassOf(table, inputClasses, glyph) : index;
        const uint16_t setOffset = setIndex < setCount ? table.U16(sets + 2 + 2 * int64_t(setIndex)) : 0;
        if (setOffset == 0)
            continue;
        const int64_t set = subtable + setOffset;
        const uint16_t rules = table.U16(set);
        for (int r = 0; r < rules && !table.Bad(); ++r) {
            const int64_t rule = set + table.U16(set + 2 + 2 * int64_t(r));
            bool canOccur;
            if (chained) {
                const uint16_t backtrack = table.U16(rule);
                const int64_t input = rule + 2 + 2 * int64_t(backtrack);
                const uint16_t inputCount = table.U16(input);
                const int64_t lookahead = input + 2 + 2 * std::max(int64_t(inputCount) - 1, int64_t(0));
                canOccur = SequenceCanOccur(table, rule + 2, backtrack, backtrackClasses, glyphs) &&
                           SequenceCanOccur(table, input + 2, inputCount - 1, inputClasses, glyphs) &&
                           SequenceCanOccur(table, lookahead + 2, table.U16(lookahead), lookaheadClasses, glyphs);
            } else {
                canOccur = SequenceCanOccur(table, rule + 4, table.U16(rule) - 1, inputClasses, glyphs);
            }
            if (canOccur) {
                glyphs.Exclude(glyph);
                break;
            }
        }
    }
}

constexpr uint16_t IgnoreBaseGlyphs = 0x0002;
// Value record fields that move a glyph off its pen position: x and y
// placement and their device adjustments.
constexpr uint16_t PlacementFormats = 0x0001 | 0x0002 | 0x0010 | 0x0020;

void ExcludeSubstitutionStarts(TTableReader& table, uint16_t type, int64_t subtable, TGlyphSet& glyphs)
{
    switch (type) {
    case 1: // single
    case 2: // multiple
    case 3: // alternate
    case 4: // ligature
    case 8: // reverse chained single
        ExcludeCovered(table, subtable + table.U16(subtable + 2), glyphs);
        break;
    case 5:
        ExcludeContextStarts(table, subtable, false, glyphs);
        break;
    case 6:
        ExcludeContextStarts(table, subtable, true, glyphs);
        break;
    default:
        table.SetBad();
    }
}

void ExcludePositioningStarts(TTableReader& table, uint16_t type, uint16_t flags, int64_t subtable, TGlyphSet& glyphs)
{
    switch (type) {
    case 1:
        // A glyph's own adjustment, the same wherever it stands. One that
        // places the glyph off its pen position leaves widths alone but not
        // where the glyph is drawn.
        if (table.U16(subtable + 4) & PlacementFormats)
            ExcludeCovered(table, subtable + table.U16(subtable + 2), glyphs);
        break;
    case 2: {
        // A pair that widens only its first glyph keeps the sum one of
        // neighbours; one moving the second, placing the first off its pen
        // position, or skipping base glyphs to find the second, reaches
        // further.
        const uint16_t format = table.U16(subtable);
        if (format != 1 && format != 2) {
            table.SetBad();
            break;
        }
        if ((table.U16(subtable + 4) & PlacementFormats) || table.U16(subtable + 6) != 0 || (flags & IgnoreBaseGlyphs))
            ExcludeCovered(table, subtable + table.U16(subtable + 2), glyphs);
        break;
    }
    case 3: // cursive
    case 4: // mark to base
    case 5: // mark to ligature
    case 6: // mark to mark
        ExcludeCovered(table, subtable + table.U16(subtable + 2), glyphs);
        break;
    case 7:
        ExcludeContextStarts(table, subtable, false, glyphs);
        break;
    case 8:
        ExcludeContextStarts(table, subtable, true, glyphs);
        break;
    default:
        table.SetBad();
    }
}

constexpr uint32_t Tag(const char (&tag)[5])
{
    return (uint32_t(uchar(tag[0])) << 24) | (uint32_t(uchar(tag[1])) << 16) | (uint32_t(uchar(tag[2])) << 8) |
           uint32_t(uchar(tag[3]));
}

// Features a text gets only when asked for, which Qt never does (small
// capitals, old-style or tabular figures, alternates, discretionary and
// historical ligatures...), and the fractions, which apply only around a
// fraction slash. Every other feature counts as on, whatever the script.
bool OnlyWhenAsked(uint32_t tag)
{
    static constexpr uint32_t asked[] = {Tag("aalt"), Tag("salt"), Tag("smcp"), Tag("c2sc"), Tag("pcap"), Tag("c2pc"),
                                         Tag("case"), Tag("dlig"), Tag("hlig"), Tag("onum"), Tag("lnum"), Tag("pnum"),
                                         Tag("tnum"), Tag("ordn"), Tag("sups"), Tag("subs"), Tag("sinf"), Tag("zero"),
                                         Tag("swsh"), Tag("cswh"), Tag("titl"), Tag("unic"), Tag("hist"), Tag("ornm"),
                                         Tag("nalt"), Tag("afrc"), Tag("frac"), Tag("numr"), Tag("dnom")};
    if (std::find(std::begin(asked), std::end(asked), tag) != std::end(asked))
        return true;
    const char c0 = char(tag >> 24), c1 = char(tag >> 16);
    const auto digit = [](uint32_t c) { return c >= '0' && c <= '9'; };
    // stylistic sets ss01..ss20 and character variants cv01..cv99
    return ((c0 == 's' && c1 == 's') || (c0 == 'c' && c1 == 'v')) && digit((tag >> 8) & 0xff) && digit(tag & 0xff);
}

// The lookups a text can meet. A Latin text is shaped in the Latin script, a
// text of digits and signs in the common one, which takes the default
// script's features (or the Latin ones where a font has no default): the
// lookups of every language of these scripts' features count, unless the
// feature is applied only when asked for and is not a language's required
// one. A font with none of these scripts counts all its features. Lookups
// that only contextual lookups call run inside a context, which starts at a
// glyph the context's own coverage excludes.
std::vector<bool> LookupsInUse(TTableReader& table, int lookupCount)
{
    const int64_t scripts = table.U16(4);
    const int64_t features = table.U16(6);
    const uint16_t featureCount = table.U16(features);
    std::vector<bool> listed(featureCount, false);
    std::vector<bool> required(featureCount, false);
    const auto languageFeatures = [&](int64_t langSys) {
        const uint16_t index = table.U16(langSys + 2);
        if (index != 0xffff && index < featureCount)
            listed[index] = required[index] = true;
        const uint16_t count = table.U16(langSys + 4);
        for (int k = 0; k < count && !table.Bad(); ++k) {
            const uint16_t feature = table.U16(langSys + 6 + 2 * int64_t(k));
            if (feature < featureCount)
                listed[feature] = true;
        }
    };
    bool scriptFound = false;
    const uint16_t scriptCount = table.U16(scripts);
    for (int i = 0; i < scriptCount && !table.Bad(); ++i) {
        const int64_t record = scripts + 2 + 6 * int64_t(i);
        const uint32_t tag = table.U32(record);
        if (tag != Tag("latn") && tag != Tag("DFLT") && tag != Tag("dflt"))
            continue;
        scriptFound = true;
        const int64_t script = scripts + table.U16(record + 4);
        if (const uint16_t defaultLangSys = table.U16(script))
            languageFeatures(script + defaultLangSys);
        const uint16_t langSysCount = table.U16(script + 2);
        for (int k = 0; k < langSysCount && !table.Bad(); ++k)
            languageFeatures(script + table.U16(script + 4 + 6 * int64_t(k) + 4));
    }
    std::vector<bool> used(size_t(lookupCount), false);
    for (int i = 0; i < featureCount && !table.Bad(); ++i) {
        const int64_t record = features + 2 + 6 * int64_t(i);
        if (scriptFound && !listed[size_t(i)])
            continue;
        if (OnlyWhenAsked(table.U32(record)) && !required[size_t(i)])
            continue;
        const int64_t feature = features + table.U16(record + 4);
        const uint16_t count = table.U16(feature + 2);
        for (int k = 0; k < count && !table.Bad(); ++k) {
            const uint16_t lookup = table.U16(feature + 4 + 2 * int64_t(k));
            if (lookup < lookupCount)
                used[lookup] = true;
        }
    }
    return used;
}

// Every lookup of the table that a text can meet, whichever script and
// language it is shaped in. False when the table cannot be read.
bool ExcludeLookupStarts(const QByteArray& bytes, bool positioning, TGlyphSet& glyphs)
{
    TTableReader table(bytes);
    if (table.Empty())
        return true;
    if (table.U16(0) != 1)
        return false;
    // Variable fonts may swap a feature's lookups for others: not read.
    if (table.U16(2) >= 1 && table.U32(10) != 0)
        return false;
    const int64_t list = table.U16(8);
    const uint16_t lookups = table.U16(list);
    const std::vector<bool> used = LookupsInUse(table, lookups);
    const uint16_t extensionType = positioning ? 9 : 7;
    for (int i = 0; i < lookups && !table.Bad(); ++i) {
        if (!used[size_t(i)])
            continue;
        const int64_t lookup = list + table.U16(list + 2 + 2 * int64_t(i));
        const uint16_t lookupType = table.U16(lookup);
        const uint16_t flags = table.U16(lookup + 2);
        const uint16_t subtables = table.U16(lookup + 4);
        for (int k = 0; k < subtables && !table.Bad(); ++k) {
            int64_t subtable = lookup + table.U16(lookup + 6 + 2 * int64_t(k));
            uint16_t type = lookupType;
            if (type == extensionType) {
                if (table.U16(subtable) != 1)
                    return false;
                type = table.U16(subtable + 2);
                subtable += table.U32(subtable + 4);
                if (type == extensionType)
                    return false;
            }
            if (positioning)
                ExcludePositioningStarts(table, type, flags, subtable, glyphs);
            else
                ExcludeSubstitutionStarts(table, type, subtable, glyphs);
        }
    }
    return !table.Bad();
}

// Glyphs the definition table calls ligatures, marks or components are
// skipped by lookups that ignore them, so their neighbours meet across them.
bool ExcludeNonBaseGlyphs(const QByteArray& bytes, TGlyphSet& glyphs)
{
    TTableReader table(bytes);
    if (table.Empty())
        return true;
    const int64_t classes = table.U16(4);
    if (classes == 0)
        return !table.Bad();
    const uint16_t format = table.U16(classes);
    if (format == 1) {
        const uint16_t first = table.U16(classes + 2);
        const uint16_t count = table.U16(classes + 4);
        for (const uint16_t glyph : glyphs.Glyphs()) {
            if (glyph >= first && glyph - first < count && table.U16(classes + 6 + 2 * int64_t(glyph - first)) > 1)
                glyphs.Exclude(glyph);
        }
    } else if (format == 2) {
        const uint16_t count = table.U16(classes + 2);
        for (int i = 0; i < count && !table.Bad(); ++i) {
            const int64_t range = classes + 4 + 6 * int64_t(i);
            const uint16_t first = table.U16(range);
            const uint16_t last = table.U16(range + 2);
            if (table.U16(range + 4) <= 1)
                continue;
            for (const uint16_t glyph : glyphs.Glyphs()) {
                if (glyph >= first && glyph <= last)
                    glyphs.Exclude(glyph);
            }
        }
    } else {
        return false;
    }
    return !table.Bad();
}

// The old kerning table holds pairs only in its formats 0 and 2; the
// 32-bit-headed variant, state tables and cross-stream kerning are not read.
bool KerningIsPairwise(const QByteArray& bytes)
{
    TTableReader table(bytes);
    if (table.Empty())
        return true;
    if (table.U16(0) != 0)
        return false;
    const uint16_t count = table.U16(2);
    int64_t subtable = 4;
    for (int i = 0; i < count && !table.Bad(); ++i) {
        const uint16_t length = table.U16(subtable + 2);
        const uint16_t coverage = table.U16(subtable + 4);
        const int format = coverage >> 8;
        if ((format != 0 && format != 2) || (coverage & 0x04))
            return false;
        if (i + 1 < count) {
            if (length < 6)
                return false;
            subtable += length;
        }
    }
    return !table.Bad();
}

// What Qt shaping gives for a font, per character and per pair, in 1/64
// pixels: a text c1..cn in the script s measures
//   First[s](c1) + Step[s](c1, c2) + ... + Step[s](cn-1, cn)
// where Step(a, b) is how much wider a text grows when b follows a.
class TFontAdvances
{
public:
    TFontAdvances(const QFont& font, int dpi)
        : Font(font), Dpi(dpi), Height(QFontMetrics(font).height()), FMetrics(font)
    {
        FKinds.fill(TKind::Shaped);
        Analyse();
        if (FUsable)
            FUsable = Verified();
        if (FUsable)
            VerifyLines();
    }

    const QFont Font;
    const int Dpi;
    const int Height;

    int Width(const QString& text)
    {
        const int script = Script(text);
        if (script < 0)
            return -1;
        const char16_t* chars = reinterpret_cast<const char16_t*>(text.constData());
        int64_t width = First(script, chars[0]);
        for (qsizetype i = 1; i < text.size(); ++i)
            width += Step(script, chars[i - 1], chars[i]);
        // Qt rounds its 1/64 pixels half up.
        return int((width + 32) >> 6);
    }

    // The glyphs of `text` where Qt's layout places them. A glyph stands
    // where the text up to and with it ends, less its own advance: what
    // a pair adds lands on its first glyph's advance (or is split between
    // the second's advance and its offset, which comes to the same place).
    std::optional<TTextAdvances::TLine> Line(const QString& text)
    {
        // Trailing blanks are left out of a line's natural width.
        const int script = Script(text);
        if (script < 0 || !FLines[script].Usable || text.back() == QLatin1Char(' '))
            return std::nullopt;
        const TLineFont& font = FLines[script];
        const char16_t* chars = reinterpret_cast<const char16_t*>(text.constData());
        QList<quint32> glyphs(text.size());
        QList<QPointF> positions(text.size());
        int64_t width = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const int64_t own = First(script, chars[i]);
            width += i == 0 ? own : Step(script, chars[i - 1], chars[i]);
            glyphs[i] = FGlyphOf[chars[i]];
            positions[i] = QPointF(qreal(width - own) / 64, font.Ascent);
        }
        TTextAdvances::TLine line;
        line.Glyphs.setRawFont(font.Raw);
        line.Glyphs.setGlyphIndexes(glyphs);
        line.Glyphs.setPositions(positions);
        line.Advance = qreal(width) / 64;
        line.NaturalWidth = qreal(width + Overhang(chars[text.size() - 1])) / 64;
        line.Ascent = font.Ascent;
        line.Descent = font.Descent;
        return line;
    }

private:
    // The script a summable text is shaped in (0 common, 1 Latin), or -1.
    int Script(const QString& text) const
    {
        if (!FUsable || text.isEmpty() || text.size() > MaxLength)
            return -1;
        bool latin = false;
        for (const QChar c : text) {
            const char16_t code = c.unicode();
            if (code >= CharCount || FKinds[code] == TKind::Shaped)
                return -1;
            latin |= FKinds[code] == TKind::Latin;
        }
        if (latin && FProbe.isNull())
            return -1;
        return latin ? 1 : 0;
    }

    int64_t Measure(const QString& text) const { return std::llround(FMetrics.horizontalAdvance(text) * 64); }

    void Analyse()
    {
        if (Font.letterSpacing() != 0 || Font.wordSpacing() != 0 || Font.capitalization() != QFont::MixedCase)
            return;
        const QRawFont raw = QRawFont::fromFont(Font);
        // Without the character map the tables may be missing or merely out
        // of reach: nothing can be proven then.
        if (!raw.isValid() || raw.fontTable("cmap").isEmpty())
            return;
        for (const char* tag : {"morx", "mort", "kerx", "trak", "Silf"}) {
            if (!raw.fontTable(tag).isEmpty())
                return;
        }
        std::array<uint16_t, CharCount>& glyphOf = FGlyphOf;
        std::vector<uint16_t> glyphs;
        for (int code = 0x20; code < CharCount; ++code) {
            const QChar c(code);
            if (!Candidate(c) || !raw.supportsCharacter(c))
                continue;
            const QList<quint32> indexes = raw.glyphIndexesForString(QString(c));
            if (indexes.size() != 1 || indexes[0] == 0 || indexes[0] > 0xffff)
                continue;
            glyphOf[code] = uint16_t(indexes[0]);
            glyphs.push_back(glyphOf[code]);
        }
        const auto summable = TTextAdvances::GlyphsMeetingOnlyNeighbours(
            raw.fontTable("GDEF"), raw.fontTable("GSUB"), raw.fontTable("GPOS"), raw.fontTable("kern"), glyphs);
        if (!summable)
            return;
        for (int code = 0x20; code < CharCount; ++code) {
            if (glyphOf[code] == 0 || std::find(summable->begin(), summable->end(), glyphOf[code]) == summable->end())
                continue;
            FKinds[code] = QChar(code).script() == QChar::Script_Latin ? TKind::Latin : TKind::Common;
        }
        for (const char probe : {'n', 'o', 'x', 'e', 'a'}) {
            if (FKinds[uchar(probe)] == TKind::Latin) {
                FProbe = QLatin1Char(probe);
                break;
            }
        }
        FUsable = true;
    }

    // Letters, digits, signs and the plain blank of Latin-1; never a control,
    // format character, mark, no-break space or soft hyphen, whose handling
    // is more than a glyph's advance.
    static bool Candidate(QChar c)
    {
        if (c.unicode() >= 0x7f && c.unicode() <= 0xa0)
            return false;
        switch (c.category()) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return false;
        default:
            break;
        }
        if (c.isSpace() && c != QLatin1Char(' '))
            return false;
        const QChar::Script script = c.script();
        return script == QChar::Script_Latin || script == QChar::Script_Common;
    }

    // A sample of what tables and rounding could get wrong, measured both ways.
    bool Verified()
    {
        static const char* const samples[] = {"AV To Wa Yo LT ff fi",
                                              "Order 4711",
                                              "12.05.2026 - 31.12.1999",
                                              "(State 2), [x]: 7/8 = 0,875 %",
                                              "Resource 12 \xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f",
                                              "  two  blanks  "};
        const QFontMetrics rounded(Font);
        for (const char* sample : samples) {
            const QString text = QString::fromUtf8(sample);
            const int width = Width(text);
            if (width >= 0 && width != rounded.horizontalAdvance(text))
                return false;
        }
        return true;
    }

    // Lines are drawn with the font Qt's own layout draws with, and only
    // where the glyphs and places Qt lays out for samples are exactly those
    // summed, per script a text can be shaped in.
    void VerifyLines()
    {
        static const char* const samples[] = {
            "Order 4711 AV To Wa Yo LT",         "Resource 12 \xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f",
            "(State 2), [x]: 7/8 = 0,875 % Kij", "  two  blanks",
            "12.05.2026 - 31.12.1999",           "4711 (2) = 0,875 %"};
        for (const char* sample : samples) {
            const QString text = QString::fromUtf8(sample);
            const int script = Script(text);
            if (script < 0)
                continue;
            TLineFont& font = FLines[script];
            if (font.Checked && !font.Usable)
                continue;
            QTextLayout layout(text, Font);
            const QTextLine line = LayOutOneLine(layout);
            const QList<QGlyphRun> runs = layout.glyphRuns();
            if (!font.Checked) {
                font.Checked = true;
                if (runs.size() != 1)
                    continue;
                font.Raw = runs[0].rawFont();
                font.Ascent = line.ascent();
                font.Descent = line.descent();
                font.Usable = true;
            }
            const std::optional<TTextAdvances::TLine> summed = Line(text);
            font.Usable = summed && runs.size() == 1 && runs[0].rawFont() == font.Raw &&
                          runs[0].glyphIndexes() == summed->Glyphs.glyphIndexes() &&
                          runs[0].positions() == summed->Glyphs.positions() && line.ascent() == font.Ascent &&
                          line.descent() == font.Descent && line.naturalTextWidth() == summed->NaturalWidth &&
                          line.horizontalAdvance() == summed->Advance;
        }
    }

    // How far the ink of a line's last glyph reaches past its advance: Qt's
    // layout counts it into the line's natural width. A glyph's own figure,
    // whatever precedes it.
    int64_t Overhang(char16_t c)
    {
        int32_t& overhang = FOverhangs[c];
        if (overhang == Unknown) {
            QTextLayout layout(QString(QChar(c)), Font);
            const QTextLine line = LayOutOneLine(layout);
            overhang = int32_t(std::llround((line.naturalTextWidth() - line.horizontalAdvance()) * 64));
        }
        return overhang;
    }

    int64_t First(int script, char16_t c)
    {
        int32_t& first = FFirst[script][c];
        if (first == Unknown) {
            if (script == 0 || FKinds[c] == TKind::Latin) {
                first = int32_t(Measure(QString(QChar(c))));
            } else {
                // A common character shaped as Latin: alone it would be
                // common, so it is measured between Latin probes.
                const QString pair = QString(QChar(c)) + FProbe;
                first = int32_t(Measure(pair) - Step(script, c, FProbe.unicode()));
            }
        }
        return first;
    }

    int64_t Step(int script, char16_t a, char16_t b)
    {
        std::unique_ptr<int32_t[]>& row = FSteps[script][a];
        if (!row) {
            row = std::make_unique<int32_t[]>(CharCount);
            std::fill_n(row.get(), CharCount, Unknown);
        }
        int32_t& step = row[b];
        if (step == Unknown) {
            if (script == 0) {
                step = int32_t(Measure(QString(QChar(a)) + QChar(b)) - Measure(QString(QChar(a))));
            } else {
                // A Latin probe in front shapes both as Latin whatever they are.
                const QString lead = QString(FProbe) + QChar(a);
                step = int32_t(Measure(lead + QChar(b)) - ProbeLead(a, lead));
            }
        }
        return step;
    }

    int64_t ProbeLead(char16_t a, const QString& lead)
    {
        int32_t& measured = FProbeLeads[a];
        if (measured == Unknown)
            measured = int32_t(Measure(lead));
        return measured;
    }

    struct TLineFont
    {
        bool Checked = false;
        bool Usable = false;
        QRawFont Raw;
        qreal Ascent = 0;
        qreal Descent = 0;
    };

    QFontMetricsF FMetrics;
    bool FUsable = false;
    std::array<uint16_t, CharCount> FGlyphOf{};
    std::array<TLineFont, 2> FLines;
    QChar FProbe;
    std::array<TKind, CharCount> FKinds;
    // [0] common script, [1] Latin
    std::array<std::array<int32_t, CharCount>, 2> FFirst = [] {
        std::array<std::array<int32_t, CharCount>, 2> first;
        for (auto& script : first)
            script.fill(Unknown);
        return first;
    }();
    std::array<std::array<std::unique_ptr<int32_t[]>, CharCount>, 2> FSteps;
    std::array<int32_t, CharCount> FOverhangs = [] {
        std::array<int32_t, CharCount> overhangs;
        overhangs.fill(Unknown);
        return overhangs;
    }();
    std::array<int32_t, CharCount> FProbeLeads = [] {
        std::array<int32_t, CharCount> leads;
        leads.fill(Unknown);
        return leads;
    }();
};

// The fonts measured on this thread, the last one found first.
struct TFontRegistry
{
    std::vector<std::unique_ptr<TFontAdvances>> Fonts;
    TFontAdvances* Last = nullptr;

    TFontAdvances& Find(const QFont& font, int dpi)
    {
        if (Last && Last->Dpi == dpi && Last->Font.isCopyOf(font))
            return *Last;
        for (const auto& fonts : Fonts) {
            if (fonts->Dpi == dpi && (fonts->Font.isCopyOf(font) || fonts->Font == font))
                return *(Last = fonts.get());
        }
        // Fonts come and go with zoom and settings; the figures of a few are kept.
        if (Fonts.size() >= 32)
            Fonts.erase(Fonts.begin());
        Fonts.push_back(std::make_unique<TFontAdvances>(font, dpi));
        return *(Last = Fonts.back().get());
    }
};

TFontRegistry& Registry()
{
    thread_local TFontRegistry registry;
    return registry;
}

} // namespace

QTextLine LayOutOneLine(QTextLayout& layout)
{
    // Without the cache the layout forgets its glyphs at endLayout and
    // would shape the text again to draw it.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    return line;
}

std::optional<QSize> TTextAdvances::Extent(const QFont& font, int dpi, const QString& text)
{
    if (!FastPathOn || text.isEmpty() || text.size() > MaxLength)
        return std::nullopt;
    TFontAdvances& advances = Registry().Find(font, dpi);
    const int width = advances.Width(text);
    if (width < 0)
        return std::nullopt;
    return QSize(width, advances.Height);
}

std::optional<TTextAdvances::TLine> TTextAdvances::Line(const QFont& font, int dpi, const QString& text)
{
    if (!FastPathOn || text.isEmpty() || text.size() > MaxLength)
        return std::nullopt;
    return Registry().Find(font, dpi).Line(text);
}

void TTextAdvances::SetEnabled(bool on)
{
    FastPathOn = on;
}

bool TTextAdvances::Enabled()
{
    return FastPathOn;
}

std::optional<std::vector<uint16_t>>
TTextAdvances::GlyphsMeetingOnlyNeighbours(const QByteArray& gdef, const QByteArray& gsub, const QByteArray& gpos,
                                           const QByteArray& kern, const std::vector<uint16_t>& glyphs)
{
    TGlyphSet set;
    for (const uint16_t glyph : glyphs)
        set.Add(glyph);
    if (!ExcludeNonBaseGlyphs(gdef, set) || !ExcludeLookupStarts(gsub, false, set) ||
        !ExcludeLookupStarts(gpos, true, set) || !KerningIsPairwise(kern))
        return std::nullopt;
    std::vector<uint16_t> summable;
    for (const uint16_t glyph : glyphs) {
        if (!set.Excluded(glyph))
            summable.push_back(glyph);
    }
    return summable;
}
