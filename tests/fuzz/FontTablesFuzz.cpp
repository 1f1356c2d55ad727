// Reads arbitrary bytes as the tables of a font (glyph definitions,
// substitutions, positionings, old kerning) and asks which glyphs meet only
// their neighbours, and checks:
// - no read leaves a table (the sanitizers of the fuzzing build catch one);
// - the glyphs found are among those asked about, in their order;
// - asking again gives the same answer.
// The input: two bytes (little-endian) for the number of glyphs asked about
// (glyphs 1 to n, at most 1,000), then each of the four tables in turn as a
// four-byte little-endian length and that many bytes; a length beyond the
// input takes the rest.
#include "FuzzCheck.h"
#include "platform/TextAdvances.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>

namespace {

uint32_t Read32(const uint8_t*& data, size_t& size)
{
    uint32_t value = 0;
    for (int i = 0; i < 4 && size > 0; ++i, ++data, --size)
        value |= uint32_t(*data) << (8 * i);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int count = std::min(int(data[0] | (data[1] << 8)), 1000);
    data += 2;
    size -= 2;
    QByteArray tables[4];
    for (QByteArray& table : tables) {
        const size_t length = std::min(size_t(Read32(data, size)), size);
        table = QByteArray(reinterpret_cast<const char*>(data), qsizetype(length));
        data += length;
        size -= length;
    }
    std::vector<uint16_t> glyphs;
    for (int glyph = 1; glyph <= count; ++glyph)
        glyphs.push_back(uint16_t(glyph));
    const auto found = TTextAdvances::GlyphsMeetingOnlyNeighbours(tables[0], tables[1], tables[2], tables[3], glyphs);
    if (found) {
        Check(found->size() <= glyphs.size());
        Check(std::includes(glyphs.begin(), glyphs.end(), found->begin(), found->end()));
    }
    const auto again = TTextAdvances::GlyphsMeetingOnlyNeighbours(tables[0], tables[1], tables[2], tables[3], glyphs);
    Check(again == found);
    return 0;
}
