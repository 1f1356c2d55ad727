// A document read when the window is new, before the event loop has run any
// idle pass: the chart's date range was never computed, so every entry
// starts out far outside it. The idle work must leave the same valid flags
// and End cells as a full recomputation does.
#include "EditingTestSupport.h"

#include "document/DateRoutines.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace orvdoc;

namespace {

// Today is 1 March 2024; the plan lies in 2037, thirteen years on.
const double Today = Day(2024, 3, 1) + 0.5;

struct TRow
{
    TWhichTable table;
    const char* position;
    double start;
    int days;
    double end; // as the calendar gives it
};

// Lathe, Press (two rows) and Saw work Monday to Friday. Holidays: 1 May
// (a Friday in 2037) and Easter Monday (6 April 2037).
const std::vector<TRow>& Plan()
{
    static const std::vector<TRow> rows{
        // Thursday, the holiday, the weekend, Lathe's absence on Monday: ends Wednesday.
        {tbTable, "Lathe", Day(2037, 4, 30), 3, Day(2037, 5, 6)},
        // The absence of every resource on Tuesday.
        {tbTable, "Saw", Day(2037, 5, 11), 2, Day(2037, 5, 13)},
        // Easter Monday, then the absence of the whole resource Press on Tuesday.
        {tbTable, "Press (1)", Day(2037, 4, 6), 1, Day(2037, 4, 8)},
        // No position: calendar days.
        {tbTable, "*", Day(2037, 5, 1), 2, Day(2037, 5, 2)},
        {tbExclude, "Lathe", Day(2037, 5, 4), 1, Day(2037, 5, 4)},
        {tbExclude, "*", Day(2037, 5, 12), 1, Day(2037, 5, 12)},
        {tbExclude, "Press", Day(2037, 4, 7), 1, Day(2037, 4, 7)},
    };
    return rows;
}

void SetUpResources(TMainFormDocument& document)
{
    SetPositions(document, {PositionRecord("Lathe"), PositionRecord("Press", "2"), PositionRecord("Saw")});
    document.AddResourceGroup(QStringLiteral("saws"), MemberList({PositionRecord("Saw")}));
    document.SetHolidays({THolidayData{QStringLiteral("May Day"), 1, 5, true, false},
                          THolidayData{QStringLiteral("Easter Monday"), 1, 0, true, true}});
}

// Writes the plan as a saved file holds it, its End cells stale or empty.
void WritePlan(const QString& fileName, bool emptyEnds)
{
    TRecordingDocument source;
    source.ActionNewExecute(nullptr);
    SetUpResources(source);
    for (const TRow& row : Plan()) {
        TEntryData* entry = source.InsertEntry(source.NextEntryId(), row.table);
        const auto set = [&](TColumnRole role, const QString& text) {
            source.SetCellTextRaw(entry, source.ColumnOfRole(row.table, role), text);
        };
        set(TColumnRole::Position, QString::fromLatin1(row.position));
        set(TColumnRole::Start, source.DateTimeToCellText(row.start));
        // A stale end: the start day, or nothing at all.
        set(TColumnRole::End, emptyEnds ? QString() : source.DateTimeToCellText(row.start));
        set(TColumnRole::Length, QString::number(row.days));
        if (row.table == tbExclude)
            set(TColumnRole::LengthWithWeekend, YesNoTexts[1]);
    }
    source.WriteDocument(fileName);
}

// What the idle timer serves once the event loop runs.
void RunIdleWork(TMainFormDocument& document)
{
    document.ApplicationEvents1Idle();
    document.OverlappingTimerTimer();
    document.IdleTimerTimer();
}

std::vector<TEntryData*> EntriesOf(TMainFormDocument& document, TWhichTable table)
{
    std::vector<TEntryData*> entries;
    document.ForEachEntry(table, esAll, [&entries](TEntryData* entry) { entries.push_back(entry); });
    return entries;
}

// Per entry, in table order: the End cell and whether the entry is valid.
std::vector<std::string> Shown(TRecordingDocument& document)
{
    std::vector<std::string> shown;
    for (TWhichTable table : {tbTable, tbExclude}) {
        for (const TEntryData* entry : EntriesOf(document, table))
            shown.push_back(document.GetRoleCellText(entry, TColumnRole::End).toStdString() +
                            (entry->Valid() ? " valid" : " invalid"));
    }
    return shown;
}

std::vector<std::string> Expected(TRecordingDocument& document)
{
    std::vector<std::string> expected;
    for (TWhichTable table : {tbTable, tbExclude}) {
        for (const TRow& row : Plan()) {
            if (row.table == table)
                expected.push_back(document.DateTimeToCellText(row.end).toStdString() + " valid");
        }
    }
    return expected;
}

// Everything derived again from the cells, as if each entry had just been edited.
void RecomputeEverything(TRecordingDocument& document)
{
    document.SetHolidays(document.Holidays());
    document.UpdateAllEntryFields();
    document.UpdateDateRange();
    for (TWhichTable table : {tbExclude, tbTable}) {
        for (TEntryData* entry : EntriesOf(document, table))
            document.EntryEndDate(entry);
    }
    document.UpdateAllEntryFields();
}

class DocumentStartupTest : public ::testing::Test
{
protected:
    TFormatSettingsScope Settings{PinnedGermanSettings()};
    TPinnedDateClock Clock{Today};
    QTemporaryDir Dir;
};

TEST_F(DocumentStartupTest, ADocumentReadBeforeAnyIdlePassShowsWhatAFullRecomputationShows)
{
    for (bool emptyEnds : {false, true}) {
        SCOPED_TRACE(emptyEnds ? "End cells empty" : "End cells stale");
        const QString fileName = Dir.filePath(QStringLiteral("plan.orv"));
        WritePlan(fileName, emptyEnds);

        TRecordingDocument document;
        ASSERT_TRUE(document.ReadDocument(fileName));
        RunIdleWork(document);
        const std::vector<std::string> afterIdle = Shown(document);
        EXPECT_EQ(afterIdle, Expected(document));

        RecomputeEverything(document);
        EXPECT_EQ(Shown(document), afterIdle);
    }
}

TEST_F(DocumentStartupTest, EntriesAddedToANewDocumentBecomeValidWithTheirAbsencesCounted)
{
    TRecordingDocument document;
    document.ActionNewExecute(nullptr);
    SetUpResources(document);
    document.TabControl1Change(nullptr);
    for (const TRow& row : Plan()) {
        TEntryData* entry = document.AddEntry(document.NextEntryId(), row.table, eoLocal, row.start, -1, -1);
        ASSERT_NE(entry, nullptr);
        document.SetRoleCellText(entry, TColumnRole::Position, QString::fromLatin1(row.position));
        document.SetEntryLength(entry, int64_t(row.days) * 480);
        if (row.table == tbExclude)
            document.SetRoleCellText(entry, TColumnRole::LengthWithWeekend, YesNoTexts[1]);
    }
    RunIdleWork(document);
    EXPECT_EQ(Shown(document), Expected(document));
}

} // namespace
