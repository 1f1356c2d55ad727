#include "document/DocumentRender.h"

#include "document/Helper.h"
#include "document/LZRW1KH.h"
#include "document/MainFormDocument.h"
#include "document/MemIniFile.h"
#include "document/Version.h"
#include "document/WorkProgress.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <array>
#include <thread>
#include <unordered_map>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

const QString SectionOrv = QStringLiteral("Orv");

// The sections before the rows: the version words, the setup, the holidays.
void WriteHead(TMainFormDocument& document, TMemIniFile& ini)
{
    const TVersionWords version = ProgramVersion();
    ini.WriteInteger(SectionOrv, QStringLiteral("Version"), version.Major);
    ini.WriteInteger(SectionOrv, QStringLiteral("SubVersion"), version.Minor);
    ini.WriteInteger(SectionOrv, QStringLiteral("Ausgabe"), version.Release);
    ini.WriteInteger(SectionOrv, QStringLiteral("Build"), version.Build);
    document.WriteSetup(ini);
    document.WriteHolidays(ini);
}

// The archived entries live only in the file: what was read is written back.
void WriteArchive(const TMainFormDocument& document, TMemIniFile& ini)
{
    for (const auto& [section, lines] : document.ArchiveSections()) {
        for (const QString& line : lines) {
            const qsizetype equals = line.indexOf(u'=');
            ini.WriteString(section, line.left(equals), equals < 0 ? QString() : line.mid(equals + 1));
        }
    }
}

// Whether a section of the storage is named like a row of either table: the
// storage would then take that row's lines into it.
bool HoldsRowNamedSection(const TMemIniFile& ini)
{
    const std::array<QString, 2> prefixes{RowSectionPrefix(tbTable), RowSectionPrefix(tbExclude)};
    bool found = false;
    ini.ForEachSection([&](QStringView name) {
        for (const QString& prefix : prefixes)
            found = found || name.startsWith(prefix, Qt::CaseInsensitive);
    });
    return found;
}

// Whether every section of the storage, as it is written, is ASCII.
bool StorageIsAscii(const TMemIniFile& ini)
{
    bool ascii = true;
    QString name;
    ini.ForEachSection([&](QStringView section) {
        ascii = ascii && IsAscii(section.toString());
        name = section.toString();
        ini.ForEachSectionLine(name, [&ascii](QStringView line) { ascii = ascii && IsAscii(line.toString()); });
    });
    return ascii;
}

// The bytes of a file text as they are written: UTF-8, which is ASCII as
// long as the text is. Bytes go into a window that the kind of text
// (whole, or coded as it goes) refills; room is taken before it is written,
// so that a row costs no text of its own.
class TTextBytes
{
public:
    virtual ~TTextBytes() = default;

    // At least `count` bytes to write at the end; Commit tells how many were.
    char* Room(qsizetype count)
    {
        if (FCapacity - FUsed < count)
            Refill(count);
        return FData + FUsed;
    }
    void Commit(qsizetype count) { FUsed += count; }

    void AppendAscii(const QByteArray& ascii)
    {
        std::memcpy(Room(ascii.size()), ascii.constData(), size_t(ascii.size()));
        Commit(ascii.size());
    }
    void AppendNumber(int64_t value)
    {
        char digits[24];
        int n = 0;
        uint64_t rest = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
        do {
            digits[n++] = char('0' + rest % 10);
            rest /= 10;
        } while (rest);
        char* out = Room(n + 1);
        qsizetype i = 0;
        if (value < 0)
            out[i++] = '-';
        while (n)
            out[i++] = digits[--n];
        Commit(i);
    }
    // Text as it stands; lines of the storage keep their breaks.
    void Append(QStringView text)
    {
        if (!AppendIfAscii(text, false))
            AppendEncoded(text.toUtf8());
    }
    // A cell: a line break in it becomes a blank, as the storage's writer
    // makes it. A text beyond ASCII, or with a break, is encoded once per
    // text the table holds (known by its characters' buffer, which cells
    // holding the same text share).
    void AppendCell(const QString& text)
    {
        if (AppendIfAscii(text, true))
            return;
        const auto key = std::make_pair(text.constData(), text.size());
        auto it = FEncodedCells.find(key);
        if (it == FEncodedCells.end())
            it = FEncodedCells.emplace(key, WithoutLineBreaks(text).toUtf8()).first;
        AppendEncoded(it->second);
    }

    // A row's line of a cell: its key (ASCII, with its "="), the cell, the
    // line's end. An ASCII cell is copied in one go with its key.
    void AppendKeyedCell(const QByteArray& key, const QString& text)
    {
        const qsizetype keySize = key.size();
        const qsizetype n = text.size();
        char* out = Room(keySize + n + 2);
        for (qsizetype i = 0; i < keySize; ++i)
            out[i] = key[i];
        if (Narrow(text, out + keySize, true)) {
            out[keySize + n] = '\r';
            out[keySize + n + 1] = '\n';
            Commit(keySize + n + 2);
            return;
        }
        Commit(keySize);
        AppendCell(text);
        AppendAscii(LineEnd());
    }

protected:
    static constexpr qsizetype MarkSize = 3;

    // Room for `count` more bytes after FUsed.
    virtual void Refill(qsizetype count) = 0;
    // A text beyond ASCII is about to be written: the file text takes the
    // byte-order mark.
    virtual void NoteBeyondAscii() = 0;

    char* FData = nullptr;
    qsizetype FUsed = 0;
    qsizetype FCapacity = 0;

private:
    // Writes `text` as its ASCII bytes and answers true; writes nothing
    // (past the end) and answers false when it is beyond ASCII, or holds a
    // line break where `cell` says breaks are not kept.
    bool AppendIfAscii(QStringView text, bool cell)
    {
        if (!Narrow(text, Room(text.size()), cell))
            return false;
        Commit(text.size());
        return true;
    }
    // Writes `text` at `out` as ASCII bytes; false when it is beyond ASCII
    // or, for a cell, holds a line break (what was written then is left).
    // Eight characters go at a time where the processor can: the loop over
    // the characters was half of the rows' writing.
    static bool Narrow(QStringView text, char* out, bool cell)
    {
        const qsizetype n = text.size();
        const char16_t* in = text.utf16();
#ifdef __SSE2__
        if (n >= 8) {
            const __m128i beyond = _mm_set1_epi16(static_cast<short>(0xFF80));
            const __m128i cr = _mm_set1_epi16(u'\r');
            const __m128i lf = _mm_set1_epi16(u'\n');
            const __m128i breaks = cell ? _mm_set1_epi16(-1) : _mm_setzero_si128();
            __m128i other = _mm_setzero_si128();
            // The last eight overlap the ones before when n is no multiple
            // of eight: they are written twice, alike.
            for (qsizetype i = 0;; i += 8) {
                if (i > n - 8)
                    i = n - 8;
                const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
                const __m128i lineBreak = _mm_or_si128(_mm_cmpeq_epi16(c, cr), _mm_cmpeq_epi16(c, lf));
                other = _mm_or_si128(other, _mm_or_si128(_mm_and_si128(c, beyond), _mm_and_si128(lineBreak, breaks)));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(c, c));
                if (i == n - 8)
                    break;
            }
            return _mm_movemask_epi8(_mm_cmpeq_epi16(other, _mm_setzero_si128())) == 0xFFFF;
        }
#endif
        unsigned other = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = in[i];
            out[i] = char(c);
            other |= unsigned(c >= 0x80) | (unsigned(cell) & unsigned(c == u'\r' || c == u'\n'));
        }
        return other == 0;
    }
    static const QByteArray& LineEnd()
    {
        static const QByteArray end = QByteArrayLiteral("\r\n");
        return end;
    }
    void AppendEncoded(const QByteArray& utf8)
    {
        if (!IsAscii(QByteArrayView(utf8)))
            NoteBeyondAscii();
        AppendAscii(utf8);
    }

    struct TKeyHash
    {
        size_t operator()(const std::pair<const QChar*, qsizetype>& key) const
        {
            return std::hash<const void*>()(key.first) ^ std::hash<qsizetype>()(key.second);
        }
    };
    std::unordered_map<std::pair<const QChar*, qsizetype>, QByteArray, TKeyHash> FEncodedCells;
};

// The whole file text in one buffer, with room in front for the byte-order
// mark: a plain file is written as one.
class TWholeText final : public TTextBytes
{
public:
    explicit TWholeText(qsizetype expected)
    {
        FBytes.resize(std::max<qsizetype>(expected, 4096) + MarkSize);
        FData = FBytes.data();
        FCapacity = FBytes.size();
        FUsed = MarkSize;
    }

    // The bytes: with the mark when the text is beyond ASCII, else its
    // ASCII bytes alone.
    QByteArray Take()
    {
        FBytes.resize(FUsed);
        if (FBeyondAscii)
            std::memcpy(FBytes.data(), "\xEF\xBB\xBF", MarkSize);
        else
            FBytes.remove(0, MarkSize); // moves the start, copies nothing
        return std::move(FBytes);
    }

protected:
    void Refill(qsizetype count) override
    {
        FBytes.resize(std::max(FBytes.size() * 2, FUsed + count));
        FData = FBytes.data();
        FCapacity = FBytes.size();
    }
    void NoteBeyondAscii() override { FBeyondAscii = true; }

private:
    QByteArray FBytes;
    bool FBeyondAscii = false;
};

// Thrown when a text coded as it goes, begun without the byte-order mark,
// meets a text beyond ASCII: every chunk after the mark would move.
struct TMarkNeeded
{
};

// The file text coded as it is written, on worker threads: only the coded
// stream is ever whole. Whether the text takes the byte-order mark must be
// known before its first chunk is cut.
class TCodedText final : public TTextBytes
{
public:
    TCodedText(bool mark, int threads) : FWriter(threads), FMark(mark)
    {
        Refill(0);
        if (mark)
            AppendAscii(QByteArrayLiteral("\xEF\xBB\xBF"));
    }

    bool Finish(QByteArray& stream) { return FWriter.Finish(FUsed, stream); }

protected:
    void Refill(qsizetype count) override
    {
        const TLZRStreamWriter::TWindow window = FWriter.Next(FUsed, count);
        FData = reinterpret_cast<char*>(window.Data);
        FUsed = window.Used;
        FCapacity = window.Capacity;
    }
    void NoteBeyondAscii() override
    {
        if (!FMark)
            throw TMarkNeeded();
    }

private:
    TLZRStreamWriter FWriter;
    const bool FMark;
};

// A section of the storage as RenderIni writes it: its header, the lines a
// read of its values gives (the first section of the name), an empty line.
void AppendSection(TTextBytes& bytes, const TMemIniFile& ini, QStringView section, QString& name)
{
    name.resize(0);
    name.append(section);
    bytes.Append(u"[");
    bytes.Append(section);
    bytes.Append(u"]\r\n");
    ini.ForEachSectionLine(name, [&bytes](QStringView line) {
        bytes.Append(line);
        bytes.Append(u"\r\n");
    });
    bytes.Append(u"\r\n");
}

// A table's rows in the order of its tree, each as the section the storage
// would have held: the cells keyed by column number, then the stamp.
void AppendRows(TTextBytes& bytes, TMainFormDocument& document, TWhichTable table)
{
    TDocumentGridTree* tree = document.TreeOfTable(table);
    const int columns = document.GetColumnCount(table);
    std::vector<QByteArray> keys;
    for (int column = 0; column < columns; ++column)
        keys.push_back(QByteArray::number(column) + '=');
    const QByteArray head = '[' + RowSectionPrefix(table).toLatin1();
    const QByteArray headEnd = QByteArrayLiteral("]\r\n");
    const QByteArray stampKey = KeyLastChanged.toLatin1() + '=';
    const QByteArray sectionEnd = QByteArrayLiteral("\r\n\r\n");
    TStampTexts stamps;
    const int64_t rows = document.GetEntryCount(table);
    int row = 0;
    // The rows are written a few dozen at a time, their entries, cells' slots,
    // texts and characters fetched ahead stage by stage: each lies anywhere
    // in memory, and one row at a time waited for each in turn.
    constexpr int Batch = 32;
    std::array<const TEntryData*, Batch> batch{};
    int count = 0;
    const auto writeBatch = [&] {
        for (int i = 0; i < count; ++i)
            __builtin_prefetch(batch[size_t(i)]->CellSlots());
        for (int i = 0; i < count; ++i) {
            const TEntryData* entry = batch[size_t(i)];
            for (int column = 0, cells = std::min(columns, entry->CellCount()); column < cells; ++column)
                __builtin_prefetch(&entry->Cell(column));
        }
        for (int i = 0; i < count; ++i) {
            const TEntryData* entry = batch[size_t(i)];
            for (int column = 0, cells = std::min(columns, entry->CellCount()); column < cells; ++column)
                __builtin_prefetch(entry->Cell(column).constData());
        }
        for (int i = 0; i < count; ++i) {
            const TEntryData* entry = batch[size_t(i)];
            TWorkProgress::Step(row, rows);
            bytes.AppendAscii(head);
            bytes.AppendNumber(row++);
            bytes.AppendAscii(headEnd);
            for (int column = 0; column < columns; ++column)
                bytes.AppendKeyedCell(keys[size_t(column)], entry->Cell(column));
            bytes.AppendAscii(stampKey);
            bytes.Append(stamps.Text(entry->LastChanged()));
            bytes.AppendAscii(sectionEnd);
        }
        count = 0;
    };
    for (PGridNode node = tree->GetFirstNoInit(); node; node = tree->GetNextNoInit(node)) {
        const TEntryData* entry = document.EntryOfNode(tree, node);
        if (!entry)
            continue;
        __builtin_prefetch(entry);
        batch[size_t(count++)] = entry;
        if (count == Batch)
            writeBatch();
    }
    writeBatch();
    // The last step is always shown: rows written faster than the display's
    // interval still let a progress window that is due show.
    TWorkProgress::Step(rows, rows);
}

// Coded on as many threads as the machine runs at once, a few at most:
// beyond that the blocks wait for memory, not for the coders.
int CoderThreads()
{
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

} // namespace

TStampTexts::TStampTexts() : FScratch(std::make_unique<TMemIniFile>()) {}

TStampTexts::~TStampTexts() = default;

void TStampTexts::Make(double stamp)
{
    const QString section = QStringLiteral("Stamp");
    try {
        FScratch->WriteDateTime(section, KeyLastChanged, stamp);
    } catch (const EConvertError&) {
        FScratch->WriteString(section, KeyLastChanged, QString());
    }
    FText = FScratch->ReadString(section, KeyLastChanged, QString());
    FStamp = stamp;
    FKnown = true;
}

QByteArray RenderDocumentThroughStorage(TMainFormDocument& document, bool compressed)
{
    TMemIniFile ini;
    WriteHead(document, ini);
    document.WriteTableRows(tbTable, ini);
    document.WriteTableRows(tbExclude, ini);
    WriteArchive(document, ini);
    return TMainFormDocument::RenderIni(ini, compressed);
}

QByteArray RenderDocumentText(TMainFormDocument& document, bool compressed)
{
    // Everything but the rows goes through the storage, in the order the
    // storage would hold it with the rows: a table's rows follow the
    // sections there are once its header is written.
    TMemIniFile ini;
    WriteHead(document, ini);
    std::array<int, 2> rowsBefore{-1, -1};
    int64_t entries = 0;
    for (const TWhichTable table : {tbTable, tbExclude}) {
        if (!document.TreeOfTable(table))
            continue;
        const QString section = WhichTableNames[table];
        ini.WriteInteger(section, QStringLiteral("ColCount"), document.GetColumnCount(table));
        ini.WriteInteger(section, QStringLiteral("RowCount"), document.GetEntryCount(table));
        rowsBefore[table] = ini.SectionCount();
        entries += document.GetEntryCount(table);
    }
    WriteArchive(document, ini);
    if (HoldsRowNamedSection(ini))
        return RenderDocumentThroughStorage(document, compressed);

    const auto write = [&](TTextBytes& bytes) {
        QString name;
        int index = 0;
        const auto rowsOfTablesBefore = [&](int section) {
            for (const TWhichTable table : {tbTable, tbExclude}) {
                if (rowsBefore[table] == section)
                    AppendRows(bytes, document, table);
            }
        };
        ini.ForEachSection([&](QStringView section) {
            rowsOfTablesBefore(index++);
            AppendSection(bytes, ini, section, name);
        });
        rowsOfTablesBefore(index);
    };
    if (compressed) {
        // Whether the text takes the mark is known from the storage's
        // sections; the rows, which seldom go beyond ASCII where the rest
        // does not, are taken to be ASCII until one is not.
        bool mark = !StorageIsAscii(ini);
        for (;;) {
            try {
                TCodedText coded(mark, CoderThreads());
                write(coded);
                QByteArray stream;
                if (coded.Finish(stream))
                    return stream;
                // A text no stream can hold is written plain, as always.
                break;
            } catch (const TMarkNeeded&) {
                mark = true;
            }
        }
    }
    // A row of a plan takes some 100 to 200 bytes; the buffer grows in place
    // beyond that.
    TWholeText whole(entries * 160 + 65536);
    write(whole);
    return whole.Take();
}
