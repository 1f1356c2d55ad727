// The document's file text written straight into its bytes is byte for byte
// the text of a storage holding every row as a section (the way documents
// were always written), for documents of every shape a file carries: both
// tables, C and German dates, texts with quotes, commas, blanks, line
// breaks, letters beyond ASCII or none, empty cells, scattered ids, stamps
// of every kind, archived sections, plain and compressed.
#include "DocumentFileTestSupport.h"
#include "EditingTestSupport.h"

#include "document/DocumentRender.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTemporaryDir>

#include <functional>

namespace orvdoc {
namespace {

// Where two byte texts part, with what each holds there: a difference in a
// text of megabytes is found without printing either.
::testing::AssertionResult SameBytes(const QByteArray& direct, const QByteArray& stored)
{
    const qsizetype common = std::min(direct.size(), stored.size());
    qsizetype at = 0;
    while (at < common && direct[at] == stored[at])
        ++at;
    if (at == common && direct.size() == stored.size())
        return ::testing::AssertionSuccess();
    const auto around = [at](const QByteArray& bytes) {
        return bytes.mid(std::max<qsizetype>(at - 40, 0), 80).toPercentEncoding(" =[]\"',;").toStdString();
    };
    return ::testing::AssertionFailure() << "sizes " << direct.size() << " and " << stored.size()
                                         << ", first difference at byte " << at << "\n direct: " << around(direct)
                                         << "\n stored: " << around(stored);
}

// A document of ASCII texts only, the setup included: its file is ASCII,
// without a byte-order mark. Cells with quotes, commas, blanks at both ends,
// "=", ";" and "[" at the start, line breaks, empty ones; entries added
// with scattered ids and some deleted, so that the tree's order is not the
// ids' order; stamps at midnight, shared, and one no date text can show.
void BuildAsciiDocument(TMainFormDocument& document)
{
    document.ActionNewExecute(nullptr);
    document.ClearHolidays();
    document.AddHoliday(QStringLiteral("Plant day, \"summer\""), 12, 6, false, true);
    document.SetDefaultHolidayReason(QStringLiteral("Leave"));
    SetPositions(document, OneRowPositions({QStringLiteral("Hall 1"), QStringLiteral("Saw, big")}));
    const QStringList texts{QStringLiteral("\"quoted\", with comma"),
                            QStringLiteral("  blanks  "),
                            QStringLiteral("a=b"),
                            QStringLiteral(";semicolon"),
                            QStringLiteral("[bracket]"),
                            QStringLiteral("two\r\nlines\rand\nmore"),
                            QStringLiteral("ends in a break\r"),
                            QString(),
                            QStringLiteral("")};
    const std::vector<int32_t> ids{7, 1000000, 3, 250000, 42, 99, 5, 123456, 8, 77, 2, 600};
    std::vector<TEntryData*> entries;
    for (size_t i = 0; i < ids.size(); ++i) {
        const TWhichTable table = i % 4 == 3 ? tbExclude : tbTable;
        TEntryData* entry = document.InsertEntry(ids[i], table);
        for (int column = 0; column < entry->CellCount(); ++column)
            document.SetCellTextRaw(entry, column, texts[(i + size_t(column)) % size_t(texts.size())]);
        document.SetCellTextRaw(entry, 1, QStringLiteral("03/0%1/2025").arg(1 + i % 9));
        const double stamps[] = {46000.0, 46000.25, 46000.25, 1e12, 45000.999988};
        document.SetLastChangedRaw(entry, stamps[i % 5]);
        entries.push_back(entry);
    }
    document.DeleteEntry(entries[2], eoQuiet);
    document.DeleteEntry(entries[3], eoQuiet);
}

// The sample document of the file's tests (texts beyond ASCII in cells,
// resources and holidays, line breaks, empty cells, both tables), with a
// lone surrogate in one cell and archived sections read from a file: a name
// twice in different case, a key twice, a line without "=".
void BuildSampleWithArchive(TMainFormDocument& document, int entries)
{
    BuildSampleDocument(document, entries);
    document.SetCellTextRaw(document.FindEntryById(1), 6, QString(QChar(0xD800)) + QStringLiteral("lone"));
    document.SetArchiveSections({
        {QStringLiteral("Archiv"), {QStringLiteral("Count=2"), QStringLiteral("Note=K\u00F6ln")}},
        {QStringLiteral("ArchivItem0"), {QStringLiteral("0=a"), QStringLiteral("0=b"), QStringLiteral("no equals")}},
        {QStringLiteral("ARCHIV"), {QStringLiteral("Count=3")}},
    });
}

// A document of ASCII texts but for one cell of its last row, beyond the
// first megabytes of its text: what the text starts with depends on it.
void BuildAsciiDocumentWithOneCellBeyond(TMainFormDocument& document)
{
    BuildAsciiDocument(document);
    TEntryData* entry = nullptr;
    for (int i = 0; i < 20000; ++i) {
        entry = document.InsertEntry(document.NextEntryId(), tbTable);
        document.SetCellTextRaw(entry, 0, QStringLiteral("Hall 1"));
        document.SetCellTextRaw(entry, 1, QStringLiteral("03/%1/2025").arg(1 + i % 28, 2, 10, QLatin1Char('0')));
        document.SetCellTextRaw(entry, 5, QStringLiteral("Order %1").arg(i));
        document.SetLastChangedRaw(entry, 46000.5);
    }
    document.SetCellTextRaw(entry, 5, QStringLiteral("Order for K\u00F6ln"));
}

// A hand-made archive whose section is named like a row merges into that
// row in the storage; the direct writing must not part from it there.
void BuildArchiveNamedLikeARow(TMainFormDocument& document)
{
    BuildAsciiDocument(document);
    document.SetArchiveSections({{QStringLiteral("TBTABLEITEM1"), {QStringLiteral("0=archived")}}});
}

struct TRenderCase
{
    const char* Name;
    const char* Locale;
    std::function<void(TMainFormDocument&)> Build;
    // Whether the plain text is ASCII (no byte-order mark).
    bool Ascii;
};

void PrintTo(const TRenderCase& value, std::ostream* os)
{
    *os << value.Name << '/' << value.Locale;
}

class DocumentRenderTest : public ::testing::TestWithParam<TRenderCase>
{
protected:
    DocumentRenderTest() : Format(QLocale(QString::fromLatin1(GetParam().Locale))), Clock(45500.5) {}

    TFormatSettingsScope Format;
    TPinnedDateClock Clock;
    TRecordingDocument Document;
};

TEST_P(DocumentRenderTest, DirectTextEqualsTheStoragesTextPlainAndCompressed)
{
    GetParam().Build(Document);
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "plain");
        const QByteArray stored = RenderDocumentThroughStorage(Document, compressed);
        ASSERT_GT(stored.size(), 100);
        if (!compressed) {
            EXPECT_EQ(!stored.startsWith("\xEF\xBB\xBF"), GetParam().Ascii) << "the case's shape";
        }
        EXPECT_TRUE(SameBytes(RenderDocumentText(Document, compressed), stored));
    }
}

// What Save puts on the disk is that text too.
TEST_P(DocumentRenderTest, SavedFileHoldsTheStoragesText)
{
    GetParam().Build(Document);
    Document.SetSaveCompressed(true);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("plan.orv"));
    ASSERT_TRUE(Document.SaveDocument(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(SameBytes(file.readAll(), RenderDocumentThroughStorage(Document, true)));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, DocumentRenderTest,
    ::testing::Values(
        TRenderCase{"Ascii", "C", BuildAsciiDocument, true}, TRenderCase{"Ascii", "de_DE", BuildAsciiDocument, true},
        TRenderCase{"ArchiveNamedLikeARow", "C", BuildArchiveNamedLikeARow, true},
        TRenderCase{"AsciiButOneCell", "C", BuildAsciiDocumentWithOneCellBeyond, false},
        TRenderCase{"Empty", "de_DE", [](TMainFormDocument& document) { document.ActionNewExecute(nullptr); }, true},
        TRenderCase{"Sample", "C", [](TMainFormDocument& d) { BuildSampleWithArchive(d, 300); }, false},
        TRenderCase{"Sample", "de_DE", [](TMainFormDocument& d) { BuildSampleWithArchive(d, 300); }, false},
        // Some 8 MB of text: the compressed blocks are coded on several threads.
        TRenderCase{"Large", "de_DE", [](TMainFormDocument& d) { BuildSampleWithArchive(d, 40000); }, false}),
    [](const ::testing::TestParamInfo<TRenderCase>& info) {
        return std::string(info.param.Name) + '_' +
               (QByteArray(info.param.Locale) == "C" ? std::string("C") : std::string("German"));
    });

} // namespace
} // namespace orvdoc
