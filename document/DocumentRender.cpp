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

QString RowPrefix(TWhichTable table)
{
    return WhichTableNames[table] + QStringLiteral("Item");
}

// Whether a section of the storage is named like a row of either table: the
// storage would then take that row's lines into it.
bool HoldsRowNamedSection(const TMemIniFile& ini)
{
    const std::array<QString, 2> prefixes{RowPrefix(tbTable), RowPrefix(tbExclude)};
    bool found = false;
    ini.ForEachSection([&](QStringView name) {
        for (const QString& prefix : prefixes)
            found = found || name.startsWith(prefix, Qt::CaseInsensitive);
    });
    return found;
}

// The bytes of a file text as they are written: UTF-8, which is ASCII as
// long as the text is, with room in front for the byte-order mark that a
// text beyond ASCII starts with. Room is taken before it is written, so
// that a row costs no text of its own.
class TTextBytes
{
public:
    explicit TTextBytes(qsizetype expected)
    {
        FBytes.resize(std::max<qsizetype>(expected, 4096) + BomSize);
        FUsed = BomSize;
    }

    // At least `count` bytes to write at the end; Commit tells how many were.
    char* Room(qsizetype count)
    {
        if (FBytes.size() - FUsed < count)
            FBytes.resize(std::max(FBytes.size() * 2, FUsed + count));
        return FBytes.data() + FUsed;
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

    // The file text's bytes: with the mark when the text is beyond ASCII,
    // else its ASCII bytes alone.
    QByteArray Take()
    {
        FBytes.resize(FUsed);
        if (FBeyondAscii)
            std::memcpy(FBytes.data(), "\xEF\xBB\xBF", BomSize);
        else
            FBytes.remove(0, BomSize); // moves the start, copies nothing
        return std::move(FBytes);
    }

private:
    static constexpr qsizetype BomSize = 3;

    // Writes `text` as its ASCII bytes and answers true; writes nothing
    // (past the end) and answers false when it is beyond ASCII, or holds a
    // line break where `cell` says breaks are not kept.
    bool AppendIfAscii(QStringView text, bool cell)
    {
        const qsizetype n = text.size();
        const char16_t* in = text.utf16();
        char* out = Room(n);
        unsigned other = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = in[i];
            out[i] = char(c);
            other |= unsigned(c >= 0x80) | (unsigned(cell) & unsigned(c == u'\r' || c == u'\n'));
        }
        if (other)
            return false;
        Commit(n);
        return true;
    }
    void AppendEncoded(const QByteArray& utf8)
    {
        if (!FBeyondAscii)
            FBeyondAscii = !IsAscii(QByteArrayView(utf8));
        AppendAscii(utf8);
    }

    struct TKeyHash
    {
        size_t operator()(const std::pair<const QChar*, qsizetype>& key) const
        {
            return std::hash<const void*>()(key.first) ^ std::hash<qsizetype>()(key.second);
        }
    };

    QByteArray FBytes;
    qsizetype FUsed = 0;
    bool FBeyondAscii = false;
    std::unordered_map<std::pair<const QChar*, qsizetype>, QByteArray, TKeyHash> FEncodedCells;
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
    const QByteArray head = '[' + RowPrefix(table).toLatin1();
    const QByteArray headEnd = QByteArrayLiteral("]\r\n");
    const QByteArray stampKey = QByteArrayLiteral("__lastchanged__=");
    const QByteArray lineEnd = QByteArrayLiteral("\r\n");
    const QByteArray sectionEnd = QByteArrayLiteral("\r\n\r\n");
    TStampTexts stamps;
    const int64_t rows = document.GetEntryCount(table);
    int row = 0;
    for (PGridNode node = tree->GetFirstNoInit(); node; node = tree->GetNextNoInit(node)) {
        const TEntryData* entry = document.EntryOfNode(tree, node);
        if (!entry)
            continue;
        TWorkProgress::Step(row, rows);
        bytes.AppendAscii(head);
        bytes.AppendNumber(row++);
        bytes.AppendAscii(headEnd);
        for (int column = 0; column < columns; ++column) {
            bytes.AppendAscii(keys[size_t(column)]);
            bytes.AppendCell(entry->Cell(column));
            bytes.AppendAscii(lineEnd);
        }
        bytes.AppendAscii(stampKey);
        bytes.Append(stamps.Text(entry->LastChanged()));
        bytes.AppendAscii(sectionEnd);
    }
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
    const QString key = QStringLiteral("__lastchanged__");
    try {
        FScratch->WriteDateTime(section, key, stamp);
    } catch (const EConvertError&) {
        FScratch->WriteString(section, key, QString());
    }
    FText = FScratch->ReadString(section, key, QString());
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

    // A row of a plan takes some 100 to 200 bytes; the buffer grows in place
    // beyond that.
    TTextBytes bytes(entries * 128 + 65536);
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
    QByteArray text = bytes.Take();
    if (compressed) {
        QByteArray packed;
        if (TLZR::CompressBytes(reinterpret_cast<const uint8_t*>(text.constData()), text.size(), packed,
                                CoderThreads()))
            return packed;
    }
    return text;
}
