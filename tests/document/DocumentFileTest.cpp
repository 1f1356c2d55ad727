// The document file: writing and reading back, older layouts, newer
// versions, damaged files, saving with the previous version kept, crash
// safety of saving, the backup, and the whole-document undo snapshot.
#include "DocumentFileTestSupport.h"
#include "EditingTestSupport.h"

#include "document/AtomicFile.h"
#include "document/Holidays.h"
#include "document/MemIniFile.h"
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace orvdoc {
namespace {

// A file that can't be opened and an empty file both give an empty array, so a comparison with
// this result proves something only against content that is known not to be empty.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because the ASSERT macros leave a function by a plain return. A failed write
// therefore marks the test as failed and ends this helper, while the calling test goes on with its
// next line. Truncate drops the old content, so a shorter text leaves no tail of a longer one
// behind.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The macro has to expand to a string literal: it is joined to "/fixtures/" at compile time,
// inside QStringLiteral.
QString Fixture(const char* name)
{
    return QStringLiteral(ORV_TEST_DATA_DIR "/fixtures/") + QString::fromLatin1(name);
}

// A document that remembers the files it was told to list as recent.
class TFileDocument : public TRecordingDocument
{
public:
    using TRecordingDocument::TRecordingDocument;
    // Names are appended in call order and repeats are kept, so a test can tell two saves of one
    // file from a single one.
    QStringList LastFiles;
    void AddToLastFiles(const QString& name) override { LastFiles.append(name); }
};

// Removes the write probe when the test ends, whatever happens.
class TProbeScope
{
public:
    // SetWriteProbe hands back the probe it replaces. Keeping that one and putting it back in the
    // destructor lets scopes nest, and ends a faulty device even when an ASSERT leaves the test
    // early.
    explicit TProbeScope(TWriteProbe probe) : FSaved(SetWriteProbe(std::move(probe))) {}
    ~TProbeScope() { SetWriteProbe(std::move(FSaved)); }
    // A copy would put the saved probe back a second time when it is destroyed, possibly over one
    // installed in the meantime.
    TProbeScope(const TProbeScope&) = delete;
    TProbeScope& operator=(const TProbeScope&) = delete;

private:
    TWriteProbe FSaved;
};

class DocumentFileTest : public ::testing::Test
{
protected:
    // With the default format settings dates read month/day/year, as the texts in these tests do.
    // The clock is pinned to 45500.5, noon of 27 July 2024, so a stamp of "now" can be compared
    // exactly.
    DocumentFileTest() : Format(TFormatSettings{}), Clock(45500.5) {}

    QString Path(const char* name) const { return Dir.filePath(QString::fromLatin1(name)); }
    // The names in the test folder, sorted.
    QStringList FolderContents() const
    {
        // Hidden files are listed too, so a leftover whose name starts with a dot would show.
        // Folders are not listed. The order by name is what the literal lists in the tests rely
        // on.
        return QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // A forked saver of the document, stopped for good once half of its
    // temporary file is written.
    void StartStoppedSaver(pid_t& child)
    {
        // The pid comes back through a reference because the ASSERT macros need a void function.
        // Fork gives the child its own copy of the document and of the probe setting, so what it
        // does in memory never reaches the parent; the two share the files in the test folder.
        // Callers wrap the call in ASSERT_NO_FATAL_FAILURE, otherwise they would go on with a
        // child that did not stop.
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The probe is asked before a write takes place. A write that starts at 65536 or later
            // stops the process inside the probe, so the first 65536 bytes are in the temporary
            // file and the rest is not. A document that fits below that offset would never stop
            // here, which is why the callers first check that the rendered text is longer than two
            // such blocks.
            SetWriteProbe([](const QString&, int64_t offset, int64_t count) {
                if (offset >= 65536)
                    raise(SIGSTOP);
                return TWriteAllowance{count, 0};
            });
            Document.SaveDocument(Path("plan.orv"));
            // Reached only if the save ran through without stopping. _exit skips destructors, so
            // the child does not delete the temporary folder it shares with the parent and does
            // not go on to run the remaining tests.
            _exit(0);
        }
        int status = 0;
        // WUNTRACED makes waitpid return for a child that has stopped as well as for one that has
        // ended; without it the parent would wait here forever. WIFSTOPPED then tells the wanted
        // stop from a save that ran to its end.
        ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
        ASSERT_TRUE(WIFSTOPPED(status));
    }
    // SIGKILL: nothing of the saver's clean-up runs.
    static void Kill(pid_t child)
    {
        int status = 0;
        // SIGKILL also ends a process that is stopped, with no need to continue it first. Waiting
        // for it afterwards makes sure the process is gone, and what it held open with it, before
        // the test looks at the folder.
        ASSERT_EQ(kill(child, SIGKILL), 0);
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status));
    }

    // The order of these members matters. The format and the clock are in place before the
    // document is built, and the document is destroyed before the folder that holds its files and
    // its lock is removed.
    TFormatSettingsScope Format;
    TPinnedDateClock Clock;
    QTemporaryDir Dir;
    TFileDocument Document;
};

// --- Round trip ------------------------------------------------------------------------------------------------

class DocumentFileRoundTripTest : public DocumentFileTest, public ::testing::WithParamInterface<bool>
{
};

// Compares twice: the state of the document that was read with the state that was written, and the
// bytes of a second save with those of the first. The second check also covers what the state text
// might leave out, such as the order of sections and keys.
TEST_P(DocumentFileRoundTripTest, LargeDocumentReadsBackEqualAndSavesIdentically)
{
    const bool compressed = GetParam();
    BuildSampleDocument(Document, 50000);
    Document.SetSaveCompressed(compressed);
    // Taken before the save, so that a change the save itself made to the document would show as
    // well.
    const std::string written = DocumentFileState(Document);
    ASSERT_TRUE(Document.SaveDocument(Path("plan.orv")));
    const QByteArray first = ReadBytes(Path("plan.orv"));
    // A compressed file is no text; a plain one starts with its version.
    EXPECT_EQ(first.startsWith("\xEF\xBB\xBF[Orv]\r\nVersion=2\r\nSubVersion=3\r\n"), !compressed);

    TFileDocument reader;
    ASSERT_TRUE(reader.ReadDocument(Path("plan.orv")));
    EXPECT_TRUE(reader.Messages.isEmpty());
    EXPECT_EQ(reader.GetEntryCount(tbTable), 45000);
    EXPECT_EQ(reader.GetEntryCount(tbExclude), 5000);
    EXPECT_EQ(DocumentFileState(reader), written);

    // The reader is never told whether to compress. Equal bytes in both runs of this test
    // therefore need that choice to come from the file it has read; one fixed default could
    // satisfy only one of them.
    ASSERT_TRUE(reader.SaveDocument(Path("again.orv")));
    EXPECT_EQ(ReadBytes(Path("again.orv")), first);
}

INSTANTIATE_TEST_SUITE_P(PlainAndCompressed, DocumentFileRoundTripTest, ::testing::Bool());

// Dates written in the short date format of a locale read back as the dates
// written, cells and stamps of the last change alike: formats with the day,
// the month or the year first, with dots, slashes, blanks, a month name and
// a word after the year. One writer, as the program has one format per run:
// what it remembers of one format must not leak into the next.
TEST_F(DocumentFileTest, DatesReadBackInTheFormatOfEveryLocale)
{
    // "C" comes first and last, so the last pass returns to a format that was already used after
    // six others have been in force. Anything remembered from the formats in between would show
    // there.
    for (const char* name : {"C", "de_DE", "en_US", "fr_FR", "ja_JP", "ko_KR", "bg_BG", "C"}) {
        SCOPED_TRACE(name);
        // Lives for one pass of the loop, so the settings are put back before the next locale is
        // set. Writer and reader both work under it.
        const TFormatSettingsScope format(QLocale(QString::fromLatin1(name)));
        // Rebuilding with no entries empties the document left by the previous pass; otherwise the
        // entry count checked below would grow from one locale to the next.
        BuildSampleDocument(Document, 0);
        const int termin = Document.ColumnOfRole(tbTable, TColumnRole::Termin);
        ASSERT_GE(termin, 0);
        constexpr int Entries = 400;
        for (int i = 0; i < Entries; ++i) {
            TEntryData* entry = Document.InsertEntry(Document.NextEntryId(), tbTable);
            // 1990 to 2099, a hundred days apart.
            const double start = 32900 + i * 100;
            Document.SetCellTextRaw(entry, 0, QStringLiteral("Halle 1"));
            Document.SetCellTextRaw(entry, 1, Document.DateTimeToCellText(start));
            Document.SetCellTextRaw(entry, 2, Document.DateTimeToCellText(start + 3));
            Document.SetCellTextRaw(entry, 3, QStringLiteral("3"));
            Document.SetCellTextRaw(entry, termin, Document.DateTimeToCellText(start + 10));
            // Each stamp gets its own minute of the day: entry 90 gets 90/1440 = 0.0625, which is
            // 01:30, and the last entry, 399, gets 06:39.
            Document.SetLastChangedRaw(entry, start + (i % 1440) / 1440.0);
        }
        const QString file = Path("locale.orv");
        ASSERT_TRUE(Document.SaveDocument(file));

        TFileDocument reader;
        ASSERT_TRUE(reader.ReadDocument(file));
        ASSERT_EQ(reader.GetEntryCount(tbTable), Entries);
        int i = 0;
        reader.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) {
            const double start = 32900 + i * 100;
            const auto date = [&](int column) { return reader.CellTextToDateTime(entry->Cells()[column]); };
            EXPECT_EQ(date(1), start) << entry->Cells()[1].toStdString();
            EXPECT_EQ(date(2), start + 3) << entry->Cells()[2].toStdString();
            EXPECT_EQ(date(termin), start + 10) << entry->Cells()[termin].toStdString();
            // Stamps are compared in whole minutes, because a fraction of a day that went through
            // text need not come back with the same last bits. For entry 90 both sides are the
            // minutes of the start day plus 90.
            EXPECT_EQ(std::llround(entry->LastChanged() * 1440), std::llround(start * 1440) + i % 1440);
            ++i;
        });
        // The checks above run inside the visitor, so they would pass unnoticed if the walk
        // visited nothing or ended early. This count rules that out. It also relies on the entries
        // coming back in the order they were inserted.
        EXPECT_EQ(i, Entries);
    }
}

// The archived sections are found among all the file's sections, each name
// once: a name repeated thousands of times in a damaged file is not read
// again for every repetition.
TEST_F(DocumentFileTest, ArchivedSectionsAreReadOncePerName)
{
    // One section with 3000 lines is followed by 3000 more headers of the same name in two
    // spellings. Reading the section again for each header would take 3000 times 3000 lines, nine
    // million, and give thousands of results where one is expected.
    QByteArray text = "[Orv]\r\nVersion=2\r\n[ArchivItem1]\r\n";
    for (int i = 0; i < 3000; ++i)
        text += "L" + QByteArray::number(i) + "=x\r\n";
    for (int i = 0; i < 3000; ++i)
        text += i % 2 ? "[ARCHIVITEM1]\r\n" : "[ArchivItem1]\r\n";
    // "Other" must be left out of the result, and "Archiv" must still be found after the long run
    // of repeated headers.
    text += "[Other]\r\nA=1\r\n[Archiv]\r\nCount=1\r\n";
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("repeated.orv"));
    WriteBytes(path, text);
    const TMemIniFile ini(path);
    const TMainFormDocument::TArchiveSections archive = TMainFormDocument::ArchiveSectionsOf(ini);
    // The result follows the order of the file. The name is spelled as in its first header, since
    // names that differ only in case count as the same section.
    ASSERT_EQ(archive.size(), 2u);
    EXPECT_EQ(archive[0].first, QStringLiteral("ArchivItem1"));
    ASSERT_EQ(archive[0].second.size(), 3000);
    EXPECT_EQ(archive[0].second.back(), QStringLiteral("L2999=x"));
    EXPECT_EQ(archive[1].first, QStringLiteral("Archiv"));
    EXPECT_EQ(archive[1].second, QStringList{QStringLiteral("Count=1")});
}

TEST_F(DocumentFileTest, NoValueEverSpansLines)
{
    BuildSampleDocument(Document, 3);
    // Line breaks that bypass the editing layer.
    TEntryData* entry = Document.FindEntryById(1);
    Document.SetCellTextRaw(entry, 5, QStringLiteral("one\r\n[tbTableItem0]\rtwo\nthree"));
    Document.SetColumnCaption(tbTable, 6, QStringLiteral("Kunde\n[Orv]"));
    TMainFormDocument::TPrintSettings print;
    print.FooterText = QStringLiteral("a\r\nVersion=9");
    Document.SetPrintSettings(print);
    Document.SetSaveCompressed(false);
    ASSERT_TRUE(Document.SaveDocument(Path("breaks.orv")));

    const QString text = DecodeText(ReadBytes(Path("breaks.orv")));
    // Splitting at CRLF and then looking for a lone CR or LF covers all three kinds of break put
    // in above. A broken value could still pass for a proper line: "Version=9" from the footer
    // looks like a key, for example. That is why the values are also read back below.
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        const bool header = line.startsWith(u'[') && line.endsWith(u']');
        EXPECT_TRUE(line.isEmpty() || header || line.contains(u'=')) << line.toStdString();
        EXPECT_FALSE(line.contains(u'\r') || line.contains(u'\n'));
    }
    // A break becomes a single blank, and CRLF counts as one break: "one", CRLF, "[tbTableItem0]"
    // comes back as "one [tbTableItem0]". The caption comes back as "Kunde " with the blank but
    // without the bracketed part. The entry count shows that the bracketed cell text did not
    // become a section of its own.
    TFileDocument reader;
    ASSERT_TRUE(reader.ReadDocument(Path("breaks.orv")));
    EXPECT_EQ(reader.FindEntryById(1)->Cells()[5], QStringLiteral("one [tbTableItem0] two three"));
    EXPECT_EQ(reader.GetColumnCaption(tbTable, 6), QStringLiteral("Kunde "));
    EXPECT_EQ(reader.PrintSettings().FooterText, QStringLiteral("a Version=9"));
    EXPECT_EQ(reader.GetEntryCount(tbTable) + reader.GetEntryCount(tbExclude), 3);
}

// The rows of a document are written into a fresh storage section by
// section, as writing each value there would leave it: writing every value
// again over the result changes no line (the ids, cells with line breaks or
// none, shared and unshowable stamps, both tables).
TEST_F(DocumentFileTest, RowsWrittenWholeEqualRowsWrittenValueByValue)
{
    BuildSampleDocument(Document, 6);
    // The entries take one special case each: 1 has a cell with a line break, 2 an empty cell, 3 a
    // stamp far beyond any date that can be written, and 4 and 5 the same stamp one after the
    // other.
    Document.SetCellTextRaw(Document.FindEntryById(1), 5, QStringLiteral("one\r\ntwo"));
    Document.SetCellTextRaw(Document.FindEntryById(2), 5, QString());
    Document.SetLastChangedRaw(Document.FindEntryById(3), 1e12);
    Document.SetLastChangedRaw(Document.FindEntryById(4), 46000.5);
    Document.SetLastChangedRaw(Document.FindEntryById(5), 46000.5);
    TMemIniFile ini;
    // The storage is empty here, so the row sections are written whole. The second call below
    // meets sections that already exist and has to set value by value. Using the same storage for
    // both is what makes the two ways comparable.
    Document.Document().WriteWholeDocument(ini);
    TStringList whole;
    ini.GetStrings(whole);
    // Guards the comparison: two lists with next to nothing in them would be equal as well.
    ASSERT_GT(whole.Count(), 20);
    EXPECT_TRUE(whole.IndexOf(QStringLiteral("5=one two")) >= 0);
    EXPECT_TRUE(whole.IndexOf(QStringLiteral("__lastchanged__=")) >= 0) << "the stamp no date text can show";

    // Now every row section is there: each value goes through WriteString.
    Document.Document().WriteWholeDocument(ini);
    TStringList again;
    ini.GetStrings(again);
    ASSERT_EQ(again.Count(), whole.Count());
    for (int i = 0; i < whole.Count(); ++i)
        EXPECT_EQ(again[i], whole[i]) << i;
}

TEST_F(DocumentFileTest, OwnSavedLayoutMatchesItsFile)
{
    BuildSampleDocument(Document, 10);
    // A storage that was never filled; the last check uses it as a file with no layout to compare
    // with.
    const TMemIniFile probe;
    ASSERT_TRUE(Document.SaveDocument(Path("layout.orv")));
    const TMemIniFile saved(Path("layout.orv"));
    EXPECT_TRUE(Document.ReadTableHeader(saved));
    // The changes pile up on the same document: first one colour differs, then the list is also
    // shorter than the stored one. Either way the stored layout no longer equals the document's,
    // and the result turns from true to false.
    Document.ColorsTasks()[1] = 0x010101;
    EXPECT_FALSE(Document.ReadTableHeader(saved));
    Document.ColorsTasks().resize(2);
    EXPECT_FALSE(Document.ReadTableHeader(saved));
    EXPECT_FALSE(Document.ReadTableHeader(probe));
}

// --- Older layouts -----------------------------------------------------------------------------------------------

struct TOldFileCase
{
    const char* File;
    // The absence's reason and working-days cells.
    const char* Reason;
    // The fields from here on hold what differs between the fixtures; the rest of what the test
    // expects is the same for each of them.
    const char* Workdays;
    bool EpiphanyEnabled;
    bool NewYearsEveEnabled;
    bool EasterEnabled;
};

class DocumentFileOldLayoutTest : public DocumentFileTest, public ::testing::WithParamInterface<TOldFileCase>
{
};

TEST_P(DocumentFileOldLayoutTest, ReadsNamedCellsAndBuiltInHolidays)
{
    const TOldFileCase& c = GetParam();
    // Emptied first, so that the check after reading tells whether reading itself left an undo
    // step behind.
    Document.UndoRedo().Clear();
    ASSERT_TRUE(Document.ReadDocument(Fixture(c.File)));
    EXPECT_TRUE(Document.Messages.isEmpty()) << Document.Messages.join(u'\n').toStdString();
    EXPECT_FALSE(Document.UndoRedo().CanUndo());

    ASSERT_EQ(Document.GetColumnCount(tbTable), 6);
    EXPECT_EQ(Document.GetColumnCaption(tbTable, 5), QStringLiteral("Bemerkung"));
    EXPECT_EQ(Document.GetColumnItems(tbTable, 0).CommaText(), QStringLiteral("Halle,Werkbank,S\u00E4ge"));
    ASSERT_EQ(Document.GetEntryCount(tbTable), 2);
    ASSERT_EQ(Document.GetEntryCount(tbExclude), 1);
    // The last cells are chosen for what a careless reader would lose: an equals sign inside the
    // value, where only the first one in a line separates name from value, a blank at the end, a
    // blank at the start, and letters beyond ASCII. The empty third cell of the second task has to
    // stay an empty cell and not move the ones after it.
    const std::vector<QStringList> tasks{
        {QStringLiteral("Halle"), QStringLiteral("01/15/2024"), QStringLiteral("01/16/2024"), QStringLiteral("2"),
         QStringLiteral("offen"), QStringLiteral("\u00DCberstunden = ja ")},
        {QStringLiteral("S\u00E4ge"), QStringLiteral("03/04/2024"), QString(), QStringLiteral("5"),
         QStringLiteral("fertig"), QStringLiteral(" Stra\u00DFe")}};
    std::vector<QStringList> read;
    Document.ForEachEntry(tbTable, esAll, [&read](TEntryData* entry) { read.push_back(entry->Cells()); });
    EXPECT_EQ(read, tasks);
    TEntryData* absence = nullptr;
    Document.ForEachEntry(tbExclude, esAll, [&absence](TEntryData* entry) { absence = entry; });
    EXPECT_EQ(absence->Cells(),
              (QStringList{QStringLiteral("Werkbank"), QStringLiteral("02/01/2024"), QStringLiteral("02/02/2024"),
                           QStringLiteral("2"), QString::fromLatin1(c.Workdays), QString::fromLatin1(c.Reason),
                           QStringLiteral("Kur in Bad T\u00F6lz")}));

    // Names, days, months and the Easter flag have to equal the built-in table. What the fixtures
    // vary is which of the holidays are enabled, checked after the loop.
    ASSERT_EQ(Document.Holidays().size(), size_t(BuiltInHolidayCount));
    for (int i = 0; i < BuiltInHolidayCount; ++i) {
        const THolidayData& holiday = *Document.GetHoliday(i);
        EXPECT_EQ(holiday.Name, QString::fromUtf16(BuiltInHolidays[i].Name));
        EXPECT_EQ(holiday.Value, BuiltInHolidays[i].Value);
        EXPECT_EQ(holiday.Month, BuiltInHolidays[i].Month);
        EXPECT_EQ(holiday.Easter, BuiltInHolidays[i].Easter);
    }
    EXPECT_TRUE(Document.GetHoliday(0)->Enabled);
    EXPECT_EQ(Document.GetHoliday(1)->Enabled, c.EpiphanyEnabled);
    EXPECT_EQ(Document.GetHoliday(2)->Enabled, c.EasterEnabled);
    EXPECT_EQ(Document.GetHoliday(19)->Enabled, c.NewYearsEveEnabled);
    EXPECT_FALSE(Document.GetHoliday(10)->Enabled);
    // One past the last index gives a null pointer, not a failure, so callers can probe an index.
    EXPECT_EQ(Document.GetHoliday(20), nullptr);
    EXPECT_EQ(Document.ColorsAbsent(), (std::vector<TColor>{16711680, 65535, 8421504}));
    EXPECT_EQ(Document.GetZoom(), 150);
    // No font size stored: it follows the row height.
    EXPECT_EQ(Document.FontSize(), (40 / 4) * 72 / 92);
    EXPECT_EQ(Document.RowSets(), (std::vector<TRowSet>{rsTopMiddle}));
}

INSTANTIATE_TEST_SUITE_P(Versions, DocumentFileOldLayoutTest,
                         ::testing::Values(TOldFileCase{"version-2.2.orv", "Krank", "Ja", true, false, false},
                                           TOldFileCase{"version-2.1.orv", "Holiday", "Nein", true, false, false},
                                           TOldFileCase{"without-orv.orv", "Holiday", "Nein", false, true, true}));

// A row's lines are read in one walk: each cell, the stamp and the id come
// from the first line whose name equals theirs ignoring case, the rest of
// the row's lines being left as they are.
TEST_F(DocumentFileTest, EachRowLineIsFoundByTheFirstLineOfItsNameIgnoringCase)
{
    // Each case replaces the lines of one row section. 45474.25 is 1 July 2024 at 06:00. The first
    // line of a name decides even when its value is of no use: after "yesterday" the second stamp
    // line is not tried, and the row gets the clock's time. "5==" gives "=", since only the first
    // equals sign separates. Names are not trimmed, not read as numbers and not folded by width,
    // so " 0", "00", "5 " and the full-width zero match no cell.
    const struct
    {
        const char* Name;
        const char* Lines; // of the first task's section, CRLF-separated
        const char* Cell0;
        const char* Cell5;
        double LastChanged; // the clock's 45500.5 when the row has no stamp it can read
    } cases[] = {
        {"as written", "0=Halle 1\r\n5=Note\r\n__lastchanged__=07/01/2024 06:00:00", "Halle 1", "Note", 45474.25},
        {"names in upper case", "0=Halle 1\r\n5=Note\r\n__LASTCHANGED__=07/01/2024", "Halle 1", "Note", 45474},
        {"the first of two lines wins",
         "0=first\r\n0=second\r\n__lastchanged__=07/01/2024\r\n__LastChanged__=07/02/2024", "first", "", 45474},
        {"a stamp that is no date", "0=x\r\n__lastchanged__=yesterday\r\n__lastchanged__=07/02/2024", "x", "", 45500.5},
        {"an empty stamp", "__lastchanged__=\r\n5=late", "", "late", 45500.5},
        {"no stamp", "0=a=b\r\n5==", "a=b", "=", 45500.5},
        {"lines without a name", "__lastchanged__\r\n0\r\n=07/02/2024", "", "", 45500.5},
        {"names that only look alike",
         " 0=blank\r\n00=zero\r\n5 =x\r\n\xEF\xBC\x90=wide\r\n__lastchanged__ =07/02/2024", "", "", 45500.5},
    };
    BuildSampleDocument(Document, 1);
    Document.SetSaveCompressed(false);
    ASSERT_TRUE(Document.SaveDocument(Path("rows.orv")));
    const QByteArray saved = ReadBytes(Path("rows.orv"));
    // Cuts out the body of the first task's section. It starts after the header line and ends
    // before the CRLF that closes its last line, where a blank line follows. The CRLF itself stays
    // in place, so the replacement texts above end without one.
    const qsizetype first = saved.indexOf("[tbTableItem0]\r\n");
    ASSERT_GE(first, 0);
    const qsizetype body = first + qsizetype(strlen("[tbTableItem0]\r\n"));
    const qsizetype end = saved.indexOf("\r\n\r\n", body);
    ASSERT_GT(end, body);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QByteArray bytes = saved;
        bytes.replace(body, end - body, c.Lines);
        WriteBytes(Path("row.orv"), bytes);
        TFileDocument reader;
        ASSERT_TRUE(reader.ReadDocument(Path("row.orv")));
        // Stays null if no task was read, which is checked before the cells are used. The visitor
        // keeps the first entry it meets, the one whose section was replaced.
        const TEntryData* entry = nullptr;
        reader.ForEachEntry(tbTable, esAll, [&entry](TEntryData* e) {
            if (!entry)
                entry = e;
        });
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->Cells()[0], QString::fromUtf8(c.Cell0));
        EXPECT_EQ(entry->Cells()[5], QString::fromUtf8(c.Cell5));
        EXPECT_EQ(entry->LastChanged(), c.LastChanged);
    }
}

// Files before version 2.3 name their cells by column caption; a caption
// beyond ASCII matches as its case-folded form does.
TEST_F(DocumentFileTest, OldCellNamesBeyondAsciiMatchIgnoringCase)
{
    QByteArray bytes = ReadBytes(Fixture("version-2.2.orv"));
    // Windows-1252: "St\xE4tus" as the caption, "ST\xC4TUS" in the rows.
    ASSERT_TRUE(bytes.contains("Caption4=Status\r\n"));
    // The replacement texts are bytes in the fixture's encoding, not UTF-8: E4 and C4 are the
    // small and the capital form of one letter. They match only if the bytes are decoded before
    // case is folded, as folding ASCII alone would keep them apart.
    bytes.replace("Caption4=Status\r\n", "Caption4=St\xE4tus\r\n");
    bytes.replace("Status=offen\r\n", "ST\xC4TUS=offen\r\n");
    // The second row gets two lines that both fit the caption. The first one must win, so "not
    // this" must not show up in the states below.
    bytes.replace("Status=fertig\r\n", "st\xE4tus=fertig\r\nST\xC4TUS=not this\r\n");
    WriteBytes(Path("old.orv"), bytes);
    ASSERT_TRUE(Document.ReadDocument(Path("old.orv")));
    QStringList states;
    Document.ForEachEntry(tbTable, esAll, [&states](TEntryData* entry) { states.append(entry->Cells()[4]); });
    EXPECT_EQ(states, (QStringList{QStringLiteral("offen"), QStringLiteral("fertig")}));
}

// --- Newer versions and damaged files ----------------------------------------------------------------------------

TEST_F(DocumentFileTest, NewerVersionAsksAndCancelKeepsTheDocument)
{
    BuildSampleDocument(Document, 5);
    Document.SetSaveCompressed(false);
    ASSERT_TRUE(Document.SaveDocument(Path("newer.orv")));
    QByteArray bytes = ReadBytes(Path("newer.orv"));
    bytes.replace("SubVersion=3", "SubVersion=4");
    WriteBytes(Path("newer.orv"), bytes);
    // Seven entries now, against five in the file, so that a read which went ahead despite the
    // cancel would show in the state.
    BuildSampleDocument(Document, 7);
    const std::string before = DocumentFileState(Document);

    // The answer the next question gets. A cancel makes the read fail with the question as the
    // single message, and the document must be untouched, so the version has to be checked before
    // anything is replaced.
    Document.Answers = {mrCancel};
    EXPECT_FALSE(Document.ReadDocument(Path("newer.orv")));
    ASSERT_EQ(Document.Messages.size(), 1);
    EXPECT_TRUE(Document.Messages[0].contains(QStringLiteral("Orv version: 2.3\rFile-version: 2.4")));
    EXPECT_EQ(DocumentFileState(Document), before);

    // Accepting the question lets the same file be read: its five entries take the place of the
    // seven.
    Document.Answers = {mrOk};
    EXPECT_TRUE(Document.ReadDocument(Path("newer.orv")));
    EXPECT_EQ(Document.GetEntryCount(tbTable) + Document.GetEntryCount(tbExclude), 5);
}

// A piece of text in a good file and what it is replaced with. Each damage starts from a file that
// was just saved, so the changed text is the one thing that can make the read fail.
struct TDamage
{
    // Becomes part of the test's name, where GoogleTest accepts letters, digits and underscores
    // but no blanks.
    const char* Name;
    const char* From;
    const char* To;
};

class DocumentFileDamageTest : public DocumentFileTest, public ::testing::WithParamInterface<TDamage>
{
};

TEST_P(DocumentFileDamageTest, FailedReadIsReportedAndStartsANewDocument)
{
    BuildSampleDocument(Document, 4);
    Document.SetSaveCompressed(false);
    ASSERT_TRUE(Document.SaveDocument(Path("good.orv")));
    QByteArray bytes = ReadBytes(Path("good.orv"));
    // Without this check a text that the writer no longer produces would leave the file undamaged,
    // and the failure would point to the reader instead of to the outdated case.
    ASSERT_TRUE(bytes.contains(GetParam().From)) << GetParam().From;
    bytes.replace(GetParam().From, GetParam().To);
    WriteBytes(Path("bad.orv"), bytes);

    TFileDocument reader;
    // The reader holds changes when the read starts. The single message expected below also means
    // that no question about them was recorded before the failure.
    reader.SetModified(true);
    EXPECT_FALSE(reader.ReadDocument(Path("bad.orv")));
    ASSERT_EQ(reader.Messages.size(), 1);
    EXPECT_TRUE(reader.Messages[0].startsWith(QStringLiteral("File ") + Path("bad.orv") +
                                              QStringLiteral(" could not be read:\r")));
    // After a failed read nothing may still point to the bad file: no title, no lock and no lock
    // file beside it. The six columns of a new document, against eight in the sample, show that no
    // part of the file stayed behind.
    EXPECT_TRUE(reader.Untitled());
    EXPECT_TRUE(reader.LockedFileName().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Path("bad.orv~")));
    // A new document: the default tables, no entries.
    EXPECT_EQ(reader.GetColumnCount(tbTable), 6);
    EXPECT_EQ(reader.GetEntryCount(tbTable) + reader.GetEntryCount(tbExclude), 0);
}

// The huge counts promise far more than a file of four entries has lines for, and the negative
// ones make no sense as sizes; both have to be refused, not used to size a list. BadOffset is no
// count but a date that can't be read, and it goes the same way.
INSTANTIATE_TEST_SUITE_P(
    Counts, DocumentFileDamageTest,
    ::testing::Values(TDamage{"NoColumnCount", "[tbTable]\r\nColCount=8", "[tbTable]\r\nColumns=8"},
                      TDamage{"HugeRowCount", "RowCount=4", "RowCount=2000000000"},
                      TDamage{"NegativeRowCount", "RowCount=4", "RowCount=-1"},
                      TDamage{"HugeColumnCount", "ColCount=8", "ColCount=1000000"},
                      TDamage{"HugeColorCount", "[Color]\r\nCount=4", "[Color]\r\nCount=999999999"},
                      TDamage{"NegativeColorCount", "[HolidayColor]\r\nCount=3", "[HolidayColor]\r\nCount=-3"},
                      TDamage{"HugeHolidayCount", "[Public Holiday]\r\nCount=21",
                              "[Public Holiday]\r\nCount=0x7FFFFFFF"},
                      TDamage{"HugeGroupCount", "[PositionGroup]\r\nCount=3", "[PositionGroup]\r\nCount=400000000"},
                      TDamage{"HugeRowSetCount", "RowSetCount=2", "RowSetCount=300000000"},
                      TDamage{"BadOffset", "[Orv]\r\n", "[Orv]\r\nOffset=yesterday\r\n"}),
    [](const ::testing::TestParamInfo<TDamage>& info) { return std::string(info.param.Name); });

TEST_F(DocumentFileTest, MissingOrUnreadableFilesAreReported)
{
    EXPECT_FALSE(Document.ReadDocument(Path("missing.orv")));
    // A folder exists under the name but can't be read as a file, so it takes another path than
    // the missing name. Each attempt has to leave one message.
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("folder.orv")));
    EXPECT_FALSE(Document.ReadDocument(Path("folder.orv")));
    EXPECT_EQ(Document.Messages.size(), 2);
}

TEST_F(DocumentFileTest, OffsetMovesDatesToTodayAndSkipsEmptyCells)
{
    BuildSampleDocument(Document, 0);
    TEntryData* task = Document.InsertEntry(Document.NextEntryId(), tbTable);
    // Column 1 and column 7 hold dates and have to move by the same number of days. The two stamps
    // are distinct from each other and from the clock's time, so that a kept stamp can be told
    // from a new one.
    Document.SetCellTextRaw(task, 1, QStringLiteral("03/01/2024"));
    Document.SetCellTextRaw(task, 7, QStringLiteral("03/20/2024"));
    Document.SetLastChangedRaw(task, 45000.25);
    // A row without dates: its empty cells must stay empty and not turn into a date ten days after
    // nothing, and so the row counts as not moved.
    TEntryData* empty = Document.InsertEntry(Document.NextEntryId(), tbTable);
    Document.SetLastChangedRaw(empty, 45001.5);
    Document.SetSaveCompressed(false);
    ASSERT_TRUE(Document.SaveDocument(Path("offset.orv")));
    QByteArray bytes = ReadBytes(Path("offset.orv"));
    // The clock says 45500 (27 July 2024): ten days after the offset.
    bytes.replace("[Orv]\r\n", "[Orv]\r\nOffset=07/17/2024\r\n");
    WriteBytes(Path("offset.orv"), bytes);
    (void)empty;

    TFileDocument reader;
    ASSERT_TRUE(reader.ReadDocument(Path("offset.orv")));
    EXPECT_TRUE(reader.DatesShifted());
    std::vector<QStringList> cells;
    std::vector<double> lastChanged;
    reader.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) {
        cells.push_back(entry->Cells());
        lastChanged.push_back(entry->LastChanged());
    });
    ASSERT_EQ(cells.size(), 2u);
    // From the offset, 17 July, to the clock's day, 27 July, is ten days: 1 March becomes 11 March
    // and 20 March becomes 30 March.
    EXPECT_EQ(cells[0][1], QStringLiteral("03/11/2024"));
    EXPECT_EQ(cells[0][7], QStringLiteral("03/30/2024"));
    EXPECT_EQ(cells[1][1], QString());
    EXPECT_EQ(cells[1][7], QString());
    // A moved row changed now, like any changed cell; a row that did not move keeps its stamp.
    EXPECT_EQ(lastChanged[0], 45500.5);
    EXPECT_EQ(lastChanged[1], 45001.5);
}

TEST_F(DocumentFileTest, SectionReadersLeaveTheDocumentAloneWhenTheStorageFallsShort)
{
    BuildSampleDocument(Document, 6);
    const std::string before = DocumentFileState(Document);
    // Holds the setup and the task rows of this same document, so it is complete for the two
    // readers used below. Each case works on a copy with one key overwritten.
    TMemIniFile full;
    Document.WriteSetup(full);
    Document.WriteTableRows(tbTable, full);
    const struct
    {
        const char* Name;
        const char* Section;
        const char* Key;
        const char* Value;
    } cases[] = {
        {"more rows than the file has lines", "tbTable", "RowCount", "2147483647"},
        {"more colours than the file has lines", "Color", "Count", "2147483647"},
        {"more row sets than lines", "Setup", "RowSetCount", "100"},
        {"no column count", "tbTable", "ColCount", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TStringList lines;
        full.GetStrings(lines);
        TMemIniFile ini;
        ini.SetStrings(lines);
        ini.WriteString(QString::fromLatin1(c.Section), QString::fromLatin1(c.Key), QString::fromLatin1(c.Value));
        // Either reader may be the one that throws. If it is the second, the setup has already
        // been read; as that came from this document, the state still has to be equal. What must
        // not happen is rows or lists left half filled.
        EXPECT_THROW(
            {
                Document.ReadSetup(ini);
                Document.ReadTableRows(tbTable, ini);
            },
            EReadError);
        EXPECT_EQ(DocumentFileState(Document), before);
    }
    // The untouched storage reads: the rows come again, with fresh ids.
    Document.ReadSetup(full);
    // ReadTableRows adds to the entries already there and does not replace them: six tasks plus
    // the same six again are twelve. They get new ids, hence an entry with the id 12.
    Document.ReadTableRows(tbTable, full);
    EXPECT_EQ(Document.GetEntryCount(tbTable), 12);
    EXPECT_NE(Document.FindEntryById(12), nullptr);
}

// What the format reads with its defaults is read, not refused: a missing
// row section (or one whose header line is no section header) gives a row
// of empty cells, a missing Tasks header section columns with empty
// captions and formats, type 0 and no items, and a colour count beyond the
// keys present the colour held at that index (0 for a new index).
TEST_F(DocumentFileTest, MissingSectionsAndKeysReadWithTheirDefaults)
{
    BuildSampleDocument(Document, 4);
    Document.SetSaveCompressed(false);
    ASSERT_TRUE(Document.SaveDocument(Path("good.orv")));
    const QByteArray good = ReadBytes(Path("good.orv"));
    const struct
    {
        const char* Name;
        const char* From;
        const char* To;
        // Index of the task that must come back with empty cells, or -1 when no row may be empty.
        int EmptyTaskRow;
        bool HeaderDefaults;
        // Number of colours expected after reading, which is the count the file names, not the
        // number of colour keys it has.
        int Colors;
    } cases[] = {
        {"missing row section", "[tbTableItem1]", "[tbTableItemX]", 1, false, 4},
        {"row header line that is no section header", "[tbTableItem2]", "tbTableItem2", 2, false, 4},
        {"missing header section", "[tbTableHeader]", "", -1, true, 4},
        {"more colours than keys", "[Color]\r\nCount=4", "[Color]\r\nCount=7", -1, false, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QByteArray bytes = good;
        ASSERT_TRUE(bytes.contains(c.From));
        bytes.replace(c.From, c.To);
        WriteBytes(Path("partial.orv"), bytes);
        TFileDocument reader;
        reader.ActionNewExecute(nullptr);
        // Six colours are in place before the read, so that a colour kept at its index can be told
        // from one set to 0. The values differ from those in the file.
        reader.ColorsTasks() = {11, 12, 13, 14, 15, 16};
        ASSERT_TRUE(reader.ReadDocument(Path("partial.orv")));
        EXPECT_TRUE(reader.Messages.isEmpty());
        ASSERT_EQ(reader.GetColumnCount(tbTable), 8);
        EXPECT_EQ(reader.GetEntryCount(tbTable), 4);
        int row = 0;
        reader.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) {
            const bool empty = entry->Cells().join(QString()).isEmpty();
            EXPECT_EQ(empty, row == c.EmptyTaskRow) << "row " << row;
            ++row;
        });
        if (c.HeaderDefaults) {
            for (int column = 0; column < 8; ++column) {
                EXPECT_EQ(reader.GetColumnCaption(tbTable, column), QString());
                EXPECT_EQ(reader.GetColumnFormat(tbTable, column), QString());
                EXPECT_EQ(reader.GetColumnType(tbTable, column), TColumnType::Text);
                EXPECT_EQ(reader.GetColumnItems(tbTable, column).Count(), 0);
            }
        } else {
            EXPECT_EQ(reader.GetColumnCaption(tbTable, 7), QStringLiteral("Termin"));
        }
        // With a count of 7 the file has keys for the indexes 0 to 3. Indexes 4 and 5 keep the 15
        // and 16 held before, and index 6, which is new, becomes 0. With a count of 4 the list is
        // cut to the four stored colours.
        std::vector<TColor> colors = {0x0000FF, 0x00FF00, 0x123456, 0x7F000000 + 5, 15, 16, 0};
        colors.resize(size_t(c.Colors));
        EXPECT_EQ(reader.ColorsTasks(), colors);
    }
}

// The row set in force after reading is the one stored for the tab shown:
// the chart's rows and the row height written back follow it.
TEST_F(DocumentFileTest, ReadRowSetIsTheOneOfTheTabShown)
{
    // Picks the text from "RowHeight=" up to the end of its line, so that the two files can be
    // compared in this one value.
    const auto rowHeightLine = [](const QByteArray& bytes) {
        const qsizetype at = bytes.indexOf("RowHeight=");
        return bytes.mid(at, bytes.indexOf('\r', at) - at);
    };
    // Several row sets are tried, so that a reader which merely falls back to one default can't
    // pass for each of them.
    for (const TRowSet rowSet : {rsTopMiddleBottom, rsTopMiddle, rsTop}) {
        SCOPED_TRACE(int(rowSet));
        BuildSampleDocument(Document, 2);
        Document.SetRowSet(rowSet);
        Document.SetSaveCompressed(false);
        ASSERT_TRUE(Document.SaveDocument(Path("rowset.orv")));
        const QByteArray written = ReadBytes(Path("rowset.orv"));

        TFileDocument reader;
        ASSERT_TRUE(reader.ReadDocument(Path("rowset.orv")));
        // Row sets are kept per tab. The comparisons below hold for the first tab, so this makes
        // sure that it is the one shown after reading.
        ASSERT_EQ(reader.GetGroupTabIndex(), 0);
        EXPECT_EQ(reader.GetRowSet(), rowSet);
        EXPECT_EQ(reader.RowHeight(0), Document.RowHeight(0));
        EXPECT_EQ(reader.RowSets(), Document.RowSets());
        ASSERT_TRUE(reader.SaveDocument(Path("again.orv")));
        EXPECT_EQ(rowHeightLine(ReadBytes(Path("again.orv"))), rowHeightLine(written));
    }
}

// --- Saving ------------------------------------------------------------------------------------------------------

TEST_F(DocumentFileTest, SavingTwiceKeepsExactlyThePreviousVersion)
{
    BuildSampleDocument(Document, 3);
    ASSERT_TRUE(Document.SaveDocument(Path("plan.orv")));
    const QByteArray first = ReadBytes(Path("plan.orv"));
    Document.SetCellText(Document.FindEntryById(1), 5, QStringLiteral("second"), eoLocal);
    // A backup left from before. Once the document itself is saved the backup has nothing more to
    // offer, so the save has to remove it; the folder listing below has no place for it.
    WriteBytes(Path("plan.orv.backup"), "stale");
    // The file the user made private stays private.
    const QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(Path("plan.orv"), permissions));
    EXPECT_TRUE(Document.Modified());
    ASSERT_TRUE(Document.SaveDocument(Path("plan.orv")));
    // On Unix QFile reports the rights of the current user in addition to those of the owner.
    // These extra bits are masked out, as they were not among the permissions set above.
    const QFile::Permissions user = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    EXPECT_EQ(QFile::permissions(Path("plan.orv")) & ~user, permissions);

    // The previous version has to be the exact bytes of the first save, not a document written
    // anew.
    EXPECT_EQ(ReadBytes(Path("plan.orv.old")), first);
    EXPECT_NE(ReadBytes(Path("plan.orv")), first);
    // The document, its previous version and its lock: no backup, no temporary files.
    EXPECT_EQ(FolderContents(),
              (QStringList{QStringLiteral("plan.orv"), QStringLiteral("plan.orv.old"), QStringLiteral("plan.orv~")}));
    EXPECT_FALSE(Document.Modified());
    EXPECT_FALSE(Document.PendingChanges());
    EXPECT_FALSE(Document.Untitled());
    EXPECT_EQ(Document.LastFiles, (QStringList{Path("plan.orv"), Path("plan.orv")}));
}

struct TFault
{
    const char* Name;
    // Bytes that reach the temporary file before the device fails.
    int64_t AllowedBytes;
    // The errno value the probe reports for the failing write; its text has to appear in the
    // message to the user.
    int Error;
};

class DocumentFileFaultTest : public DocumentFileTest, public ::testing::WithParamInterface<TFault>
{
};

TEST_P(DocumentFileFaultTest, FailedSaveLeavesFileAndPreviousVersionIntact)
{
    BuildSampleDocument(Document, 2000);
    // Plain text keeps the file long enough for the largest case, which lets 3 * 65536 + 17 =
    // 196625 bytes through before it fails.
    Document.SetSaveCompressed(false);
    ASSERT_TRUE(Document.SaveDocument(Path("plan.orv")));
    Document.SetCellText(Document.FindEntryById(1), 5, QStringLiteral("v2"), eoLocal);
    ASSERT_TRUE(Document.SaveDocument(Path("plan.orv")));
    const QByteArray current = ReadBytes(Path("plan.orv"));
    const QByteArray previous = ReadBytes(Path("plan.orv.old"));
    Document.SetCellText(Document.FindEntryById(1), 5, QStringLiteral("v3"), eoLocal);

    const TFault fault = GetParam();
    int64_t passed = 0;
    {
        // Lets bytes through until the case's limit is used up. With blocks of 65536 bytes the
        // last case passes three whole blocks, then 17 bytes of the fourth, then nothing. The
        // clamp keeps the allowance between 0 and the size of the block. The error number goes
        // along with whole blocks too; it may count only when fewer bytes are allowed than were
        // asked for.
        TProbeScope probe([&](const QString&, int64_t, int64_t count) {
            const int64_t allowed = std::clamp<int64_t>(fault.AllowedBytes - passed, 0, count);
            passed += allowed;
            return TWriteAllowance{allowed, fault.Error};
        });
        EXPECT_FALSE(Document.SaveDocument(Path("plan.orv")));
    }
    // Shows that the failure came at the intended place. A file shorter than the limit would have
    // been saved without meeting the fault.
    EXPECT_EQ(passed, fault.AllowedBytes);
    ASSERT_EQ(Document.Messages.size(), 1);
    EXPECT_TRUE(Document.Messages[0].startsWith(QStringLiteral("File ") + Path("plan.orv") +
                                                QStringLiteral(" could not be saved:\r")));
    EXPECT_TRUE(Document.Messages[0].contains(QString::fromLocal8Bit(std::strerror(fault.Error))));
    EXPECT_EQ(ReadBytes(Path("plan.orv")), current);
    EXPECT_EQ(ReadBytes(Path("plan.orv.old")), previous);
    EXPECT_EQ(FolderContents(),
              (QStringList{QStringLiteral("plan.orv"), QStringLiteral("plan.orv.old"), QStringLiteral("plan.orv~")}));
    // The document still counts as changed after a failed save, so the user's edit is not taken
    // for saved.
    EXPECT_TRUE(Document.Modified());

    // Once the device works again the same document saves.
    EXPECT_TRUE(Document.SaveDocument(Path("plan.orv")));
    // The previous version is now the content from before the failed attempt. Had that attempt
    // already moved the files on, an older or a partial text would be here.
    EXPECT_EQ(ReadBytes(Path("plan.orv.old")), current);
}

INSTANTIATE_TEST_SUITE_P(Devices, DocumentFileFaultTest,
                         ::testing::Values(TFault{"WriteError", 0, EIO}, TFault{"DiskFullMidBlock", 1000, ENOSPC},
                                           TFault{"DiskFullAfterBlocks", 3 * 65536 + 17, ENOSPC}),
                         [](const ::testing::TestParamInfo<TFault>& info) { return std::string(info.param.Name); });

TEST_F(DocumentFileTest, KilledSaveLeavesFileAndPreviousVersionReadable)
{
    BuildSampleDocument(Document, 3000);
    Document.SetSaveCompressed(false);
    ASSERT_TRUE(Document.SaveDocument(Path("plan.orv")));
    Document.SetCellText(Document.FindEntryById(1), 5, QStringLiteral("v2"), eoLocal);
    ASSERT_TRUE(Document.SaveDocument(Path("plan.orv")));
    const QByteArray current = ReadBytes(Path("plan.orv"));
    const QByteArray previous = ReadBytes(Path("plan.orv.old"));
    // The state as last saved, taken before the next edit: this is what the file must still hold
    // after the saver was killed.
    const std::string state = DocumentFileState(Document);
    Document.SetCellText(Document.FindEntryById(1), 5, QStringLiteral("v3"), eoLocal);
    // The saver stops at the first write from offset 65536 on. More than two blocks of text make
    // sure that it gets there with part of the file still unwritten.
    ASSERT_GT(Document.RenderDocument(false).size(), 2 * 65536);

    pid_t child = 0;
    ASSERT_NO_FATAL_FAILURE(StartStoppedSaver(child));
    // The save is under way: a partly written temporary file sits beside the document.
    const QStringList during = FolderContents();
    // Document, previous version, lock and the temporary file. Its name is not known here, so the
    // files are counted.
    ASSERT_EQ(during.size(), 4) << during.join(u' ').toStdString();
    ASSERT_NO_FATAL_FAILURE(Kill(child));

    EXPECT_EQ(ReadBytes(Path("plan.orv")), current);
    EXPECT_EQ(ReadBytes(Path("plan.orv.old")), previous);
    // Reading alone does not take the lock, so a second document can read the file while the first
    // one still holds it.
    TFileDocument reader;
    ASSERT_TRUE(reader.ReadDocument(Path("plan.orv")));
    EXPECT_EQ(DocumentFileState(reader), state);
    TFileDocument older;
    ASSERT_TRUE(older.ReadDocument(Path("plan.orv.old")));
    EXPECT_EQ(older.GetEntryCount(tbTable) + older.GetEntryCount(tbExclude), 3000);
}

// What comes after saves that were killed half way: the next save, or the
// next opening (reading and taking the lock).
class DocumentFileLeftoverTest : public DocumentFileTest, public ::testing::WithParamInterface<bool>
{
protected:
    // The next save or opening of the document.
    void Next(TFileDocument& opener)
    {
        // The parameter chooses the step: false saves the document again, true opens it in another
        // one.
        if (!GetParam()) {
            Document.SetCellText(Document.FindEntryById(1), 5, QStringLiteral("next"), eoLocal);
            ASSERT_TRUE(Document.SaveDocument(Path("plan.orv")));
            return;
        }
        // An empty name gives the lock up. The opener gives up its own as well, because the test
        // calls this function twice with the same opener, and the second call has to be able to
        // take the lock anew.
        Document.SetLockFile(QString());
        opener.SetLockFile(QString());
        ASSERT_TRUE(opener.ReadDocument(Path("plan.orv")));
        ASSERT_EQ(opener.SetLockFile(Path("plan.orv")), TLockFile::TResult::Locked);
    }
    QStringList NewNames(const QStringList& before) const
    {
        // Finds a temporary file whose name can't be known beforehand, as whatever the folder has
        // now and did not have before.
        QStringList names;
        for (const QString& name : FolderContents())
            if (!before.contains(name))
                names.append(name);
        return names;
    }
};

TEST_P(DocumentFileLeftoverTest, KilledSavesLeaveNothingBehindTheNextSaveOrOpening)
{
    BuildSampleDocument(Document, 3000);
    Document.SetSaveCompressed(false);
    ASSERT_TRUE(Document.SaveDocument(Path("plan.orv")));
    // The second save is what creates the ".old" file, so that the folder has its complete set of
    // three before any saver is stopped.
    ASSERT_TRUE(Document.SaveDocument(Path("plan.orv")));
    Document.SetCellText(Document.FindEntryById(1), 5, QStringLiteral("v2"), eoLocal);
    ASSERT_GT(Document.RenderDocument(false).size(), 2 * 65536);
    const QStringList saved = FolderContents();
    ASSERT_EQ(saved,
              (QStringList{QStringLiteral("plan.orv"), QStringLiteral("plan.orv.old"), QStringLiteral("plan.orv~")}));

    // One saver stays alive, stopped while it writes: its file is its own.
    pid_t alive = 0;
    ASSERT_NO_FATAL_FAILURE(StartStoppedSaver(alive));
    const QStringList live = NewNames(saved);
    ASSERT_EQ(live.size(), 1);
    // Others were killed: one while writing, one (by hand here) between
    // keeping the previous version as a second name and renaming that.
    pid_t killed = 0;
    ASSERT_NO_FATAL_FAILURE(StartStoppedSaver(killed));
    ASSERT_NO_FATAL_FAILURE(Kill(killed));
    // A hard link: the document under a second name, as a save that died before its rename would
    // leave it.
    ASSERT_EQ(link(QFile::encodeName(Path("plan.orv")).constData(),
                   QFile::encodeName(Path("plan.orv.old.tmp.Ab12Cd")).constData()),
              0);
    // And so was a backup being written.
    WriteBytes(Path("plan.orv.backup.tmp.zz99ZZ"), "half a backup");
    // Files of other names stay whatever they look like.
    const QStringList others{QStringLiteral("plan.orv.old.draft1"), QStringLiteral("plan.orv.draft1"),
                             QStringLiteral("plan.orv.tmp.toolong1"), QStringLiteral("plan.orv2.tmp.Ab12Cd"),
                             QStringLiteral("plan.tmp.Ab12Cd")};
    // Each name misses the pattern of a temporary file in one way: no ".tmp." in it, eight
    // characters at the end where six are used, another document's name, or a name without the
    // document's extension. Clearing up must match the whole name, or files that belong to someone
    // else would go.
    for (const QString& name : others)
        WriteBytes(Dir.filePath(name), "keep");
    // Three saved files, the live saver's, the killed saver's, the two made by hand and the five
    // of other names: twelve, so nothing has been cleared away before the step under test.
    ASSERT_EQ(FolderContents().size(), 3 + 1 + 1 + 2 + others.size());

    TFileDocument opener;
    Next(opener);
    // The live saver's file has to survive although its name looks like the leftovers': that
    // process is merely stopped and could still finish its save. A name alone is therefore not
    // enough to decide what may be removed.
    QStringList expected = saved + others + live;
    expected.sort();
    EXPECT_EQ(FolderContents().join(u' ').toStdString(), expected.join(u' ').toStdString());

    // Once the live saver is gone too, its file goes with the next save or opening.
    ASSERT_NO_FATAL_FAILURE(Kill(alive));
    // With the last saver dead the same file has become a leftover, and the next step has to
    // remove it. Nothing but the end of its process has changed.
    Next(opener);
    expected = saved + others;
    expected.sort();
    EXPECT_EQ(FolderContents().join(u' ').toStdString(), expected.join(u' ').toStdString());
}

INSTANTIATE_TEST_SUITE_P(NextStep, DocumentFileLeftoverTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Names the two runs by what they do, so that a failure tells which
                             // step left something behind.
                             return std::string(info.param ? "Opening" : "Save");
                         });

TEST_F(DocumentFileTest, PreviousVersionThatIsASecondNameLeavesNoStrayName)
{
    BuildSampleDocument(Document, 3);
    ASSERT_TRUE(Document.SaveDocument(Path("plan.orv")));
    const QByteArray first = ReadBytes(Path("plan.orv"));
    // What a save that ended between keeping the previous version and
    // replacing the document leaves: ".old" is the document under a second name.
    QFile::remove(Path("plan.orv.old"));
    // On POSIX systems renaming a file onto another hard link of the same file succeeds without
    // doing anything, and both names stay. A save that links the document to a temporary name and
    // renames that to ".old" would leave the temporary name behind here.
    ASSERT_EQ(
        link(QFile::encodeName(Path("plan.orv")).constData(), QFile::encodeName(Path("plan.orv.old")).constData()), 0);
    Document.SetCellText(Document.FindEntryById(1), 5, QStringLiteral("second"), eoLocal);
    ASSERT_TRUE(Document.SaveDocument(Path("plan.orv")));
    EXPECT_EQ(FolderContents(),
              (QStringList{QStringLiteral("plan.orv"), QStringLiteral("plan.orv.old"), QStringLiteral("plan.orv~")}));
    EXPECT_EQ(ReadBytes(Path("plan.orv.old")), first);
    EXPECT_NE(ReadBytes(Path("plan.orv")), first);
}

TEST_F(DocumentFileTest, DocumentOpenedThroughALinkIsSavedBesideTheRealFile)
{
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("real")));
    const QString real = Path("real/plan.orv");
    BuildSampleDocument(Document, 3);
    ASSERT_TRUE(Document.SaveDocument(real));
    // Gives up the lock taken by the save, as another document is going to lock the same file
    // below.
    Document.SetLockFile(QString());
    const QByteArray first = ReadBytes(real);
    // Two links, the first naming the second by a relative path.
    ASSERT_EQ(symlink("real/plan.orv", QFile::encodeName(Path("inner.orv")).constData()), 0);
    // The chain now leads from link.orv through inner.orv to real/plan.orv. A relative target
    // counts from the folder the link is in, so both links have to be followed step by step.
    ASSERT_EQ(symlink("inner.orv", QFile::encodeName(Path("link.orv")).constData()), 0);

    // What opening does: read, take the name and the lock.
    TFileDocument opened;
    ASSERT_TRUE(opened.ReadDocument(Path("link.orv")));
    opened.SetDocumentFileName(Path("link.orv"));
    ASSERT_EQ(opened.SetLockFile(Path("link.orv")), TLockFile::TResult::Locked);
    opened.SetUntitled(false);
    // Name and lock both have to lead to the real file. Otherwise the same document opened once by
    // its link and once by its own name would be locked under two names.
    EXPECT_EQ(opened.DocumentFileName(), real);
    EXPECT_EQ(opened.LockedFileName(), real);
    opened.SetCellText(opened.FindEntryById(1), 5, QStringLiteral("through the link"), eoLocal);
    opened.ActionSaveExecute(nullptr);
    // Saving under the link's name directly does the same.
    ASSERT_TRUE(opened.SaveDocument(Path("link.orv")));

    // Renaming a finished file onto the link's name would replace the link itself with a plain
    // file. Both links must still be links after the two saves.
    EXPECT_TRUE(QFileInfo(Path("link.orv")).isSymLink());
    EXPECT_TRUE(QFileInfo(Path("inner.orv")).isSymLink());
    // Nothing but the links is in the outer folder: the previous version and the lock belong
    // beside the real file.
    EXPECT_EQ(FolderContents(), (QStringList{QStringLiteral("inner.orv"), QStringLiteral("link.orv")}));
    EXPECT_EQ(QDir(Path("real")).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral("plan.orv"), QStringLiteral("plan.orv.old"), QStringLiteral("plan.orv~")}));
    EXPECT_NE(ReadBytes(real), first);
    TFileDocument reader;
    ASSERT_TRUE(reader.ReadDocument(real));
    EXPECT_EQ(reader.FindEntryById(1)->Cells().value(5), QStringLiteral("through the link"));
    EXPECT_EQ(opened.LastFiles, (QStringList{real, real}));
}

// Another user who can write the folder of a document (a shared folder)
// swaps it for a link to a file of the user's: the next save would replace
// that file with the document. A link of another user is neither written
// through nor replaced, whether the document's name is that link or a link
// of the user's own that leads to it; the user is told, and nothing else in
// the folder changes.
TEST_F(DocumentFileTest, ALinkOfAnotherUserIsNeverSavedThrough)
{
    const struct
    {
        const char* Name;
        bool OwnLinkFirst;
    } cases[] = {{"planted link", false}, {"own link to a planted link", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets a folder of its own, so links and leftovers of one can't affect the
        // other.
        const QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString notes = folder.filePath(QStringLiteral("notes.txt"));
        WriteBytes(notes, "the user's own notes");
        const QString plan = folder.filePath(QStringLiteral("plan.orv"));
        TFileDocument document;
        BuildSampleDocument(document, 3);
        ASSERT_TRUE(document.SaveDocument(plan));
        document.SetDocumentFileName(plan);
        document.SetUntitled(false);

        ASSERT_TRUE(QFile::remove(plan));
        // In the first case the link takes the document's own name. In the second it has another
        // name, and the document's name becomes a link of the user's own that leads to it; the
        // owner then has to be checked at each step of the chain, not just at the first.
        const QString planted = c.OwnLinkFirst ? folder.filePath(QStringLiteral("planted.orv")) : plan;
        ASSERT_EQ(symlink(QFile::encodeName(notes).constData(), QFile::encodeName(planted).constData()), 0);
        // lchown changes the owner of the link itself, where chown would follow it to the notes.
        // It needs the right to change owners, and without that the whole test is skipped.
        if (lchown(QFile::encodeName(planted).constData(), 65534, 65534) != 0) {
            GTEST_SKIP() << "giving a link to another user takes the right to change owners";
        }
        if (c.OwnLinkFirst) {
            ASSERT_EQ(symlink(QFile::encodeName(planted).constData(), QFile::encodeName(plan).constData()), 0);
        }
        // Taken after the links are in place. Folders and system entries are included, so any file
        // the refused save might add would show, be it a lock, a temporary file or a previous
        // version.
        const QStringList before =
            QDir(folder.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);

        document.SetCellText(document.FindEntryById(1), 5, QStringLiteral("changed"), eoLocal);
        document.ActionSaveExecute(nullptr);

        EXPECT_EQ(ReadBytes(notes), QByteArray("the user's own notes"));
        EXPECT_TRUE(QFileInfo(planted).isSymLink());
        EXPECT_TRUE(QFileInfo(plan).isSymLink());
        EXPECT_EQ(QDir(folder.path())
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
                  before);
        EXPECT_TRUE(document.Modified());
        // The message names the link that was refused. In the second case that is not the name the
        // document is saved under, so the user learns which entry in the folder is the cause.
        EXPECT_EQ(
            document.Messages,
            QStringList{QStringLiteral("File %1 could not be saved:\rIt is a link of another user.").arg(planted)});
    }
}

TEST_F(DocumentFileTest, SaveAsAsksBeforeOverwriting)
{
    BuildSampleDocument(Document, 2);
    WriteBytes(Path("taken.orv"), "keep me");
    // The name the file dialog gives back. The document has no title yet, so the plain save
    // command has to ask for one.
    Document.SaveFileAnswer = Path("taken.orv");
    Document.Answers = {mrCancel};
    Document.ActionSaveExecute(nullptr);
    EXPECT_EQ(ReadBytes(Path("taken.orv")), QByteArray("keep me"));
    EXPECT_TRUE(Document.Untitled());
    ASSERT_EQ(Document.Messages.size(), 1);
    EXPECT_EQ(Document.Messages[0],
              QStringLiteral("File %1 already exists.\rOverwrite this file?").arg(Path("taken.orv")));

    Document.Answers = {mrOk};
    Document.ActionSaveExecute(nullptr);
    EXPECT_FALSE(Document.Untitled());
    EXPECT_EQ(Document.DocumentFileName(), Path("taken.orv"));
    // The overwritten file is kept as the previous version even though it was never a document.
    EXPECT_EQ(ReadBytes(Path("taken.orv.old")), QByteArray("keep me"));
    // Now titled, Save saves without asking.
    Document.ActionSaveExecute(nullptr);
    // Still the two overwrite questions from above: the third save recorded nothing more.
    EXPECT_EQ(Document.Messages.size(), 2);
}

TEST_F(DocumentFileTest, BackupOnlyForADocumentWithAPath)
{
    BuildSampleDocument(Document, 2);
    Document.SetModified(true);
    // The handler is called directly, without waiting for the timer. An untitled document has no
    // path to put a backup beside, so nothing may be written even though it has changes.
    Document.BackupTimerTimer();
    EXPECT_TRUE(FolderContents().isEmpty());
    EXPECT_FALSE(Document.BackupTimer().isActive());

    ASSERT_TRUE(Document.SaveDocument(Path("plan.orv")));
    Document.SetCellText(Document.FindEntryById(1), 5, QStringLiteral("after the save"), eoLocal);
    EXPECT_TRUE(Document.BackupTimer().isActive());
    // The edit has started the timer, and the handler stops it after writing, so there is no
    // further backup until something changes again.
    Document.BackupTimerTimer();
    EXPECT_FALSE(Document.BackupTimer().isActive());
    TFileDocument reader;
    ASSERT_TRUE(reader.ReadDocument(Path("plan.orv.backup")));
    // The backup has to hold the edit made after the save, which the document's own file lacks.
    EXPECT_EQ(DocumentFileState(reader), DocumentFileState(Document));
}

// --- Undo snapshot -----------------------------------------------------------------------------------------------

TEST_F(DocumentFileTest, SnapshotUndoRestoresSetupColumnsAndEntryIds)
{
    TEditingDocument document;
    BuildSampleDocument(document, 30);
    const std::string before = DocumentFileState(document);
    // Kept in walking order, so the comparison after the undo covers the order of the entries as
    // well as their ids.
    std::vector<int32_t> ids;
    document.ForEachEntryOfBothTables(esAll, [&ids](TEntryData* entry) { ids.push_back(entry->Id()); });

    document.UndoRedo().Clear();
    // The snapshot has to be added before the changes, since it holds the state that the undo goes
    // back to.
    document.UndoRedo().Add(std::make_unique<TUndoRedoEntryTable>(document, -1));
    {
        // Keeps the changes in this block from adding undo steps of their own. The single Undo
        // below must then bring back columns, colours, zoom, groups and the deleted entry
        // together.
        TUndoSuspendGuard quiet(document.UndoRedo());
        document.SetColumnCount(tbTable, 4);
        document.ColorsTasks() = {1};
        document.SetZoom(70);
        document.ClearResourceGroups();
        document.DeleteEntry(document.FindEntryById(ids[3]), eoQuiet);
    }
    const std::string after = DocumentFileState(document);
    // If the changes had done nothing, the undo check below would pass without proving anything.
    ASSERT_NE(after, before);
    document.UndoRedo().Undo();
    EXPECT_EQ(DocumentFileState(document), before);
    std::vector<int32_t> restored;
    document.ForEachEntryOfBothTables(esAll, [&restored](TEntryData* entry) { restored.push_back(entry->Id()); });
    // Entries must come back under their old ids, since other undo steps and callers find an entry
    // by its id.
    EXPECT_EQ(restored, ids);
    document.UndoRedo().Redo();
    EXPECT_EQ(DocumentFileState(document), after);
    EXPECT_EQ(document.FindEntryById(ids[3]), nullptr);
}



// `bytes` with the lines of section `name` replaced by `lines`.
QByteArray WithSection(QByteArray bytes, const QByteArray& name, const QByteArray& lines)
{
    // The section has to be followed by a blank line. If it is missing, or nothing closes it, the
    // result is empty. As an empty text has no sections either, several calls can be chained and
    // checked once at the end.
    const QByteArray header = '[' + name + "]\r\n";
    const qsizetype from = bytes.indexOf(header);
    const qsizetype to = bytes.indexOf("\r\n\r\n", from);
    if (from < 0 || to < 0)
        return QByteArray();
    // The replaced stretch begins after the header line and ends after the CRLF of the last line,
    // which is why 2 is added to the end. The CRLF of the blank line stays, so the new lines have
    // to end with a CRLF of their own or the blank line would be lost.
    return bytes.replace(from + header.size(), to + 2 - from - header.size(), lines);
}


// An item the file names with some of its keys only reads the others with
// their defaults; a count that promises more items than the section has
// lines is still refused (see the damage cases above).
TEST_F(DocumentFileTest, ItemsLackingKeysReadWithTheirDefaults)
{
    BuildSampleDocument(Document, 2);
    Document.SetSaveCompressed(false);
    ASSERT_TRUE(Document.SaveDocument(Path("good.orv")));
    QByteArray bytes = ReadBytes(Path("good.orv"));
    bytes = WithSection(bytes, "Public Holiday",
                        "Count=3\r\nItem0name=Solo\r\nItem1name=Pair\r\nItem1day=3\r\nItem1month=10\r\n"
                        "Item1enabled=1\r\nItem2easter=1\r\n");
    // Three groups from a section of three lines, its count included: the first group has no key
    // at all, the second only a name and the third only a filter.
    bytes = WithSection(bytes, "PositionGroup", "Count=3\r\nname1=Only a name\r\nfilter2=\"Halle 1\"\r\n");
    ASSERT_FALSE(bytes.isEmpty());
    WriteBytes(Path("sparse.orv"), bytes);

    TFileDocument reader;
    ASSERT_TRUE(reader.ReadDocument(Path("sparse.orv")));
    EXPECT_TRUE(reader.Messages.isEmpty());
    const struct
    {
        const char* Name;
        int Value, Month;
        // A missing number reads as 0, a missing flag as false and a missing name as empty. The
        // third holiday has nothing but its Easter flag and still takes its place in the list.
        bool Enabled, Easter;
    } holidays[] = {{"Solo", 0, 0, false, false}, {"Pair", 3, 10, true, false}, {"", 0, 0, false, true}};
    ASSERT_EQ(reader.Holidays().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const THolidayData* read = reader.GetHoliday(i);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->Name, QString::fromLatin1(holidays[i].Name)) << i;
        EXPECT_EQ(read->Value, holidays[i].Value) << i;
        EXPECT_EQ(read->Month, holidays[i].Month) << i;
        EXPECT_EQ(read->Enabled, holidays[i].Enabled) << i;
        EXPECT_EQ(read->Easter, holidays[i].Easter) << i;
    }
    EXPECT_EQ(reader.GroupNames(), (QStringList{QString(), QStringLiteral("Only a name"), QString()}));
    // The quotes are part of the filter's text and must not be stripped as if they merely enclosed
    // the value.
    EXPECT_EQ(reader.PositionGroups().value(2), QStringLiteral("\"Halle 1\""));
    EXPECT_EQ(reader.GetEntryCount(tbTable) + reader.GetEntryCount(tbExclude), 2);
}

} // namespace
} // namespace orvdoc
