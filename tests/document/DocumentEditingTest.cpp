/*
 * Checks what an edit to the document does besides changing a cell: which network events go out,
 * what undo and the modified flag record, which derived fields follow and which work is put off.
 * Many tests take a task from QuietTask, switch ClientConnected or ServerActive on, call the
 * document and then read Document.Events, whose pairs hold true for an event to the server and
 * false for a broadcast. The role flags go on after QuietTask has run, so the task is made
 * standalone. Other tests cover how lengths and dates convert between cell text and numbers.
 */
#include "EditingTestSupport.h"

#include <gtest/gtest.h>

using namespace orvdoc;

namespace {

// Adds a column lookup by role and a task with a clean slate, so that the events and undo records
// a test counts come from its own calls.
class DocumentEditingTest : public TEditingFixture
{
protected:

    // Asks the document for the column, so a test depends on the role and not on the column order.
    int Column(TWhichTable table, TColumnRole role) { return Document.ColumnOfRole(table, role); }

    // A task made quietly, with the recording of its creation dropped.
    TEntryData* QuietTask()
    {
        // The three last arguments are start, length and position; -1 stands for a value not
        // given, so no such cell is filled from them.
        TEntryData* entry = Document.AddEntry(Document.NextEntryId(), tbTable, eoQuiet, -1.0, -1, -1);
        // Undo list, events and modified flag are reset after AddEntry, because the creation
        // itself may touch them and would spoil the counts that follow.
        Document.UndoRedo().Clear();
        Document.Events.clear();
        Document.SetModified(false);
        return entry;
    }
};

// Runs one cell edit per row under a mix of network role, origin and column, and compares the
// cell, the events, the undo list and the modified flag.
TEST_F(DocumentEditingTest, OriginAndNetworkStateDecideWhatACellEditDoes)
{
    // changedHere tells whether the cell changes at once. On a client a local Start edit goes out
    // as one request and the cell stays as it was, while the same edit received from the network
    // is carried out, recorded and not sent again. End stands apart: it changes locally with no
    // event, no undo record and no modified flag.
    const struct
    {
        const char* name;
        bool client;
        bool server;
        uint8_t origin;
        TColumnRole role;
        bool changedHere;
        int toServer;
        int toAll;
        int undoRecords;
        bool modified;
    } cases[] = {
        {"standalone local edit", false, false, eoLocal, TColumnRole::Start, true, 0, 0, 1, true},
        {"client local edit waits for the server", true, false, eoLocal, TColumnRole::Start, false, 1, 0, 0, false},
        {"client local End edit stays local and unrecorded", true, false, eoLocal, TColumnRole::End, true, 0, 0, 0,
         false},
        {"client performs a received event", true, false, eoNetwork, TColumnRole::Start, true, 0, 0, 1, true},
        {"server local edit is broadcast", false, true, eoLocal, TColumnRole::Start, true, 0, 1, 1, true},
        {"server passes a received event on", false, true, eoNetwork, TColumnRole::Length, true, 0, 1, 1, true},
        {"server reading quietly sends nothing", false, true, eoQuiet, TColumnRole::Start, true, 0, 0, 1, true},
        {"server End edit is never sent", false, true, eoLocal, TColumnRole::End, true, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TEntryData* entry = QuietTask();
        // Set after QuietTask, so that the task exists in this document before the role starts to
        // matter.
        Document.ClientConnected = c.client;
        Document.ServerActive = c.server;
        const int column = Column(tbTable, c.role);
        Document.SetCellText(entry, column, QStringLiteral("3"), c.origin);
        // In the row where the edit waits for the server, this expects the cell not to hold "3"
        // yet.
        EXPECT_EQ(entry->Cells()[column] == QLatin1String("3"), c.changedHere);
        int toServer = 0;
        int toAll = 0;
        for (const auto& [server, event] : Document.Events) {
            // The bool of the pair picks the counter: true is an event to the server, false one to
            // all clients.
            ++(server ? toServer : toAll);
            EXPECT_EQ(event.Kind, TEntryEventKind::SetNodeData);
            EXPECT_EQ(event.Id, entry->Id());
            EXPECT_EQ(event.Column, column);
            EXPECT_EQ(event.Data, QStringLiteral("3"));
        }
        EXPECT_EQ(toServer, c.toServer);
        EXPECT_EQ(toAll, c.toAll);
        // QuietTask cleared the list in this round, so the size counts the records of this one
        // edit.
        EXPECT_EQ(int(Document.UndoRedo().UndoList().size()), c.undoRecords);
        EXPECT_EQ(Document.Modified(), c.modified);
        // Both flags go off again, or the next round would make its task as a client or server.
        Document.ClientConnected = false;
        Document.ServerActive = false;
    }
}

// Writing the text a cell already holds must leave no trace: no event, no undo record, no modified
// flag and no new change time.
TEST_F(DocumentEditingTest, SettingTheTextACellHoldsChangesNothing)
{
    TEntryData* entry = QuietTask();
    const int column = Column(tbTable, TColumnRole::TextCenterMiddle);
    Document.SetCellText(entry, column, QStringLiteral("note"), eoQuiet);
    Document.UndoRedo().Clear();
    Document.SetModified(false);
    // 1 is a marker no clock reading in this test gives, so a stamp by the next edit would show.
    Document.SetLastChangedRaw(entry, 1);
    // With the server active a real local change would be broadcast, so the empty event list below
    // means something.
    Document.ServerActive = true;

    Document.SetCellText(entry, column, QStringLiteral("note"), eoLocal);

    EXPECT_TRUE(Document.Events.empty());
    EXPECT_FALSE(Document.UndoRedo().CanUndo());
    EXPECT_FALSE(Document.Modified());
    EXPECT_EQ(entry->LastChanged(), 1);
    // A real change stamps the clock's time.
    Document.SetCellText(entry, column, QStringLiteral("other"), eoLocal);
    EXPECT_EQ(entry->LastChanged(), 45500.5);
}

TEST_F(DocumentEditingTest, LineBreaksInACellBecomeBlanks)
{
    TEntryData* entry = QuietTask();
    const int column = Column(tbTable, TColumnRole::TextCenterMiddle);
    Document.ServerActive = true;
    // Covers the three kinds of line break. The pair \r\n becomes one blank and not two, so
    // "a\r\nb" gives "a b", and the bracketed word no longer begins a line.
    Document.SetCellText(entry, column, QStringLiteral("a\r\nb\nc\rd\n[Section]"), eoLocal);
    EXPECT_EQ(entry->Cells()[column], QStringLiteral("a b c d [Section]"));
    ASSERT_EQ(Document.Events.size(), 1u);
    // The event carries the cleaned text, so the receivers get the same cell as the sender.
    EXPECT_EQ(Document.Events[0].second.Data, entry->Cells()[column]);
}

// The order of events matters to a receiver: the entry has to exist before its cells can be set by
// id.
TEST_F(DocumentEditingTest, ServerAddEntryBroadcastsTheNewEntryThenEachGivenCell)
{
    Document.ServerActive = true;
    const int32_t id = Document.NextEntryId();
    // Start 45300.0 is 09.01.2024, the length is 150 minutes, and position 1 counts from zero,
    // which is why the cell below reads "Position 2".
    TEntryData* entry = Document.AddEntry(id, tbTable, eoLocal, 45300.0, 150, 1);
    ASSERT_NE(entry, nullptr);

    std::vector<int32_t> columns;
    for (const auto& [toServer, event] : Document.Events) {
        EXPECT_FALSE(toServer);
        EXPECT_EQ(event.Id, id);
        if (event.Kind == TEntryEventKind::SetNodeData)
            columns.push_back(event.Column);
    }
    ASSERT_FALSE(Document.Events.empty());
    EXPECT_EQ(Document.Events[0].second.Kind, TEntryEventKind::NewNode);
    // The NewNode event brings the initial values along itself, besides the cell events that
    // follow it.
    EXPECT_EQ(Document.Events[0].second.InitialStart, 45300.0);
    EXPECT_EQ(Document.Events[0].second.InitialLength, 150);
    EXPECT_EQ(Document.Events[0].second.InitialPos, 1);
    const std::vector<int32_t> expected{Column(tbTable, TColumnRole::Color), Column(tbTable, TColumnRole::Start),
                                        Column(tbTable, TColumnRole::Length), Column(tbTable, TColumnRole::Position)};
    // Comparing whole vectors checks the order too: Color, Start, Length, Position. Color is sent
    // although the caller gave none, since the entry gets the first state.
    EXPECT_EQ(columns, expected);
    EXPECT_EQ(entry->Cells()[Column(tbTable, TColumnRole::Color)], QStringLiteral("State 1"));
    EXPECT_EQ(entry->Cells()[Column(tbTable, TColumnRole::Position)], QStringLiteral("Position 2"));
    // The creation is one undo step: the first cells leave no records of their own.
    ASSERT_EQ(Document.UndoRedo().UndoList().size(), 1u);
    // The record type is checked, since a list of size one could also hold a plain cell change.
    EXPECT_NE(dynamic_cast<const TUndoRedoEntryAddNode*>(Document.UndoRedo().UndoList()[0].get()), nullptr);
}

// On a client, adding and deleting locally are requests: the table stays as it is until the server
// answers.
TEST_F(DocumentEditingTest, ClientAddAndDeleteOnlyAskTheServer)
{
    Document.ClientConnected = true;
    // The caller gets nullptr, so code that adds an entry must cope with having none yet.
    EXPECT_EQ(Document.AddEntry(0, tbTable, eoLocal, -1.0, -1, -1), nullptr);
    EXPECT_EQ(Document.GetEntryCount(tbTable), 0);
    // The client flag is off while the task is made, so there is an entry to delete. QuietTask
    // also drops the event of the refused add, which leaves the delete as the one event counted
    // below.
    Document.ClientConnected = false;
    TEntryData* entry = QuietTask();
    Document.ClientConnected = true;
    Document.DeleteEntry(entry, eoLocal);
    EXPECT_EQ(Document.GetEntryCount(tbTable), 1);
    ASSERT_EQ(Document.Events.size(), 1u);
    EXPECT_TRUE(Document.Events[0].first);
    EXPECT_EQ(Document.Events[0].second.Kind, TEntryEventKind::DeleteNode);
    EXPECT_EQ(Document.Events[0].second.Id, entry->Id());
}

TEST_F(DocumentEditingTest, NewAbsenceTakesTheDefaultReasonAndWorkingDaysWithoutRecords)
{
    Document.SetDefaultHolidayReason(QStringLiteral("Sick"));
    Document.SetDefaultCalcWorkdays(1);
    Document.ServerActive = true;
    // 45300.75 is 18:00 on 09.01.2024; the cell checked below keeps the date and drops the 0.75.
    TEntryData* entry = Document.AddEntry(Document.NextEntryId(), tbExclude, eoLocal, 45300.75, -1, -1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Cells()[Column(tbExclude, TColumnRole::Color)], QStringLiteral("Sick"));
    EXPECT_EQ(entry->Cells()[Column(tbExclude, TColumnRole::LengthWithWeekend)], QStringLiteral("Ja"));
    // An absence starts on a whole day; only the new entry and its start are sent.
    EXPECT_EQ(entry->Cells()[Column(tbExclude, TColumnRole::Start)], QStringLiteral("09.01.2024"));
    // The two events are the new entry and its start. The reason and the working days setting come
    // from the document's defaults and are not sent.
    EXPECT_EQ(Document.Events.size(), 2u);
}

// In hours mode the comma separates hours from minutes and is no decimal point: "2,30" is 2 * 60 +
// 30 = 150, and "1,5" is 65, not 90. A day counts 8 hours, so "3" in days mode is 3 * 480 = 1440.
// Text that is no length gives -1.
TEST_F(DocumentEditingTest, LengthTextsAndMinutes)
{
    // Absences count days in both modes, so "2" is 960 there. The last row's number fits 64 bits
    // by itself, but times 480 it does not, and the result has to be -1 instead of a wrapped
    // value.
    const struct
    {
        const char* name;
        bool hoursMode;
        TWhichTable table;
        const char* text;
        int64_t minutes;
    } cases[] = {
        {"hours and minutes", true, tbTable, "2,30", 150},
        {"whole hours", true, tbTable, "2", 120},
        {"minutes without leading zero", true, tbTable, "1,5", 65},
        {"minutes that are no number", true, tbTable, "2,x", -1},
        {"hours that are no number", true, tbTable, "x,5", -1},
        {"empty", true, tbTable, "", -1},
        {"blank inside", true, tbTable, "2, 5", -1},
        {"absences count days in hours mode", true, tbExclude, "2", 960},
        {"days mode", false, tbTable, "3", 1440},
        {"days mode with a comma", false, tbTable, "2,5", -1},
        {"many days need 64 bits", false, tbTable, "10000000", 4800000000},
        {"many hours need 64 bits", true, tbTable, "100000000,1", 6000000001},
        {"overflow is no length", false, tbTable, "99999999999999999", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 1 selects hours mode and 0 days mode; the unit belongs to the document, so it is set
        // again for each row.
        Document.SetMinUnit(c.hoursMode ? 1 : 0);
        EXPECT_EQ(Document.LengthTextToMinutes(c.table, QString::fromLatin1(c.text)), c.minutes);
    }
    // The way back. Full hours get no comma part and minutes no leading zero, so 65 gives "1,5",
    // which reads as 65 again. In days 1000 minutes give "2": the 40 minutes beyond 960 are lost.
    const struct
    {
        bool hoursMode;
        TWhichTable table;
        int64_t minutes;
        const char* text;
    } writes[] = {
        {true, tbTable, 150, "2,30"}, {true, tbTable, 120, "2"},    {true, tbTable, 65, "1,5"},
        {false, tbTable, 1000, "2"},  {true, tbExclude, 1000, "2"}, {true, tbTable, 6000000001, "100000000,1"},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.text);
        Document.SetMinUnit(w.hoursMode ? 1 : 0);
        const QString text = Document.MinutesToLengthText(w.table, w.minutes);
        EXPECT_EQ(text, QString::fromLatin1(w.text));
    }
}

TEST_F(DocumentEditingTest, DateCellsCarryATimeOnlyInHoursMode)
{
    // The fraction is the part of the day: 0.3125 * 24 = 7.5, so 07:30. Midnight is written
    // without a time even in hours mode, and in days mode the time is dropped, so reading back
    // gives the whole day.
    const struct
    {
        bool hoursMode;
        double value;
        const char* text;
        double readBack;
    } cases[] = {
        {true, 45300.0, "09.01.2024", 45300.0},
        {true, 45300.3125, "09.01.2024 07:30", 45300.3125},
        {false, 45300.3125, "09.01.2024", 45300.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Document.SetMinUnit(c.hoursMode ? 1 : 0);
        EXPECT_EQ(Document.DateTimeToCellText(c.value), QString::fromLatin1(c.text));
        EXPECT_DOUBLE_EQ(Document.CellTextToDateTime(QString::fromLatin1(c.text)), c.readBack);
    }
    // Text that is no date raises an Exception instead of giving a default date, so callers must
    // be ready for it.
    EXPECT_THROW(Document.CellTextToDateTime(QStringLiteral("no date")), Exception);
}

// An entry is valid when position, start, end and a length above zero are there and the start lies
// near enough to the chart. A bad cell spoils validity but leaves the other derived values: with
// the start "soon" the length is still 960.
TEST_F(DocumentEditingTest, DerivedFieldsFollowTheCells)
{
    const struct
    {
        const char* name;
        const char* position;
        const char* start;
        const char* end;
        const char* length;
        bool valid;
        int32_t minutes;
    } cases[] = {
        {"complete", "Position 2", "02.01.2024", "03.01.2024", "2", true, 960},
        {"no position", "", "02.01.2024", "03.01.2024", "2", false, 960},
        {"no end", "Position 2", "02.01.2024", "", "2", false, 960},
        {"zero length", "Position 2", "02.01.2024", "03.01.2024", "0", false, 0},
        {"length no number", "Position 2", "02.01.2024", "03.01.2024", "2x", false, -1},
        {"start far outside the chart", "Position 2", "02.01.1930", "03.01.2024", "2", false, 960},
        {"start no date", "Position 2", "soon", "03.01.2024", "2", false, 960},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TEntryData* entry = QuietTask();
        const std::pair<TColumnRole, const char*> cells[] = {{TColumnRole::Position, c.position},
                                                             {TColumnRole::Start, c.start},
                                                             {TColumnRole::End, c.end},
                                                             {TColumnRole::Length, c.length}};
        // No update call follows the edits, so SetCellText itself has to bring the derived fields
        // up to date.
        for (const auto& [role, text] : cells)
            Document.SetCellText(entry, Column(tbTable, role), QString::fromLatin1(text), eoQuiet);
        EXPECT_EQ(entry->Valid(), c.valid);
        EXPECT_EQ(entry->LengthMinutes(), c.minutes);
        // Positions count from zero, so "Position 2" is index 1, and an empty cell gives -1.
        EXPECT_EQ(entry->PositionIndex(), *c.position ? 1 : -1);
        EXPECT_EQ(entry->ColorIndex(), 0);
    }
}

// Cell edits set flags and start timers, and the costly work is left for later. Which flags
// depends on the column: a position edit leaves the date range alone, an end edit marks it.
TEST_F(DocumentEditingTest, EditsRequestDeferredWork)
{
    TEntryData* entry = QuietTask();
    Document.SetCellText(entry, Column(tbTable, TColumnRole::Position), QStringLiteral("Position 1"), eoLocal);
    EXPECT_TRUE(Document.RowMapDirty());
    EXPECT_TRUE(Document.OverlappingTimer().isActive());
    EXPECT_TRUE(entry->EndDateDirty());
    EXPECT_FALSE(Document.DateRangeDirty());
    Document.SetCellText(entry, Column(tbTable, TColumnRole::End), QStringLiteral("03.01.2024"), eoLocal);
    EXPECT_TRUE(Document.DateRangeDirty());
    EXPECT_TRUE(entry->EndCellChanged());
    Document.SetCellText(entry, Column(tbTable, TColumnRole::Color), QStringLiteral("State 2"), eoLocal);
    EXPECT_TRUE(Document.FlashSelectedTimer().isActive());
    // The colour index is a cheap derived field and follows at once, unlike the range and the
    // overlaps.
    EXPECT_EQ(entry->ColorIndex(), 1);
    // Nothing is computed at once.
    EXPECT_EQ(Document.DateRangeUpdates, 0);
    EXPECT_EQ(Document.OverlapDetections, 0);
}

TEST_F(DocumentEditingTest, CellChangeWithoutEntryOnlyMarksPendingChanges)
{
    // A null entry is accepted here: there is no cell to write, so the call leaves just the
    // pending mark and not the modified flag.
    Document.SetCellText(nullptr, 1, QStringLiteral("x"), eoNetwork);
    EXPECT_TRUE(Document.PendingChanges());
    EXPECT_FALSE(Document.Modified());
}

TEST_F(DocumentEditingTest, ShiftMovesStartAndDeadline)
{
    // The seventh column, index 6, gets the Termin role before the task is made, since a new entry
    // has one cell per column.
    Document.SetTableColumnCount(tbTable, 7);
    Document.SetColumnOfRole(tbTable, TColumnRole::Termin, 6);
    TEntryData* entry = QuietTask();
    Document.SetCellText(entry, Column(tbTable, TColumnRole::Start), QStringLiteral("02.01.2024"), eoQuiet);
    Document.SetCellText(entry, 6, QStringLiteral("10.01.2024"), eoQuiet);
    Document.UpdateEntryFields(entry);
    // Both dates move by the same three days: 02.01. becomes 05.01. and 10.01. becomes 13.01.
    Document.ShiftEntryDays(entry, 3);
    EXPECT_EQ(entry->Cells()[Column(tbTable, TColumnRole::Start)], QStringLiteral("05.01.2024"));
    EXPECT_EQ(entry->Cells()[6], QStringLiteral("13.01.2024"));
}

TEST_F(DocumentEditingTest, PropertyEditorValuesGoIntoTheSelectedEntries)
{
    TEntryData* first = QuietTask();
    TEntryData* second = QuietTask();
    TEntryData* unselected = QuietTask();
    for (TEntryData* entry : {first, second})
        entry->Tree()->SetSelected(entry->Node(), true);
    const int color = Column(tbTable, TColumnRole::Color);
    {
        // The guard joins the four cell changes into one undo step. The block ends before Undo is
        // called, because the group has to be closed first.
        TMainFormDocument::TUndoGroupGuard group(Document);
        // The arguments are column, text and item index; -1 means that the text counts and no list
        // item.
        Document.SetEditValues(Column(tbTable, TColumnRole::TextCenterMiddle), QStringLiteral("shared"), -1);
        Document.ForEachEntry(tbTable, esSelected, [this](TEntryData* entry) { Document.ApplyEditorToEntry(entry); });
        // Item 2 counts from zero and stands for "State 3"; the text is left empty because
        // ApplyItemToEntry goes by the index.
        Document.SetEditValues(color, QString(), 2);
        Document.ForEachEntry(tbTable, esSelected, [this](TEntryData* entry) { Document.ApplyItemToEntry(entry); });
    }
    for (TEntryData* entry : {first, second}) {
        EXPECT_EQ(entry->Cells()[5], QStringLiteral("shared"));
        EXPECT_EQ(entry->Cells()[color], QStringLiteral("State 3"));
    }
    EXPECT_EQ(unselected->Cells()[5], QString());
    EXPECT_EQ(unselected->Cells()[color], QStringLiteral("State 1"));
    // One Undo takes the whole action back.
    Document.UndoRedo().Undo();
    for (TEntryData* entry : {first, second}) {
        EXPECT_EQ(entry->Cells()[5], QString());
        EXPECT_EQ(entry->Cells()[color], QStringLiteral("State 1"));
    }

    // Leaving the editor puts the typed text at the head of the completions.
    Document.EditorExit(QStringLiteral("typed text"));
    EXPECT_EQ(Document.Completions.IndexOf(QStringLiteral("typed text")), 0);
}

TEST_F(DocumentEditingTest, EntriesMeetingAChangedSpanAtItsPositionsRecomputeTheirEnds)
{
    TEntryData* changed = QuietTask();
    // The changed entry spans 100 to 110 at position 1, and the rows below are measured against
    // it.
    Document.PlantChartPlaceForTest(changed, 1, 100, 110);
    // Both ends belong to the span, so an entry that just touches 100 or 110 is marked, while one
    // that ends at 99.5 or starts at 110.5 is not. An unassigned entry meets the span whatever
    // position is asked for.
    const struct
    {
        const char* name;
        int32_t position;
        double start;
        double end;
        bool dirty;
    } cases[] = {
        {"inside", 1, 102, 104, true},
        {"touching the end", 1, 110, 120, true},
        {"touching the start", 1, 90, 100, true},
        {"enclosing", 1, 90, 120, true},
        {"before", 1, 90, 99.5, false},
        {"after", 1, 110.5, 120, false},
        {"other position", 2, 102, 104, false},
        {"unassigned counts everywhere", UnassignedPosition, 102, 104, true},
    };
    std::vector<std::pair<TEntryData*, bool>> entries;
    for (const auto& c : cases) {
        TEntryData* entry = QuietTask();
        Document.PlantChartPlaceForTest(entry, c.position, c.start, c.end);
        entries.emplace_back(entry, c.dirty);
    }
    // The set names the positions to look at, so the entry at position 2 stays unmarked although
    // its dates lie inside the span.
    Document.MarkEntriesEndDirty(changed, {1});
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(entries[i].first->EndDateDirty(), entries[i].second);
    }
}

} // namespace
