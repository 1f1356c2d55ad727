// End dates after edits, the way a user makes them: cell by cell through
// the document's setters, with the ends the calendar cached before.
#include "CalendarTestSupport.h"
#include "EditingTestSupport.h"

#include "document/DateRoutines.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace orvdoc;

namespace {

// Lathe, Press (two rows) and Saw, working Monday to Friday; the chart shows 2024.
class CalendarEditsTest : public ::testing::Test
{
protected:
    // Members are built in this order and destroyed in reverse, so the document lives entirely
    // under the pinned formats and clock. Cell texts such as "Ja" and the written dates depend on
    // those formats.
    TFormatSettingsScope Settings{PinnedGermanSettings()};
    TPinnedDateClock Clock{Day(2024, 3, 1) + 0.5};
    TRecordingDocument Document;

    // Tests also call this by hand at the start of a case. They count on the tables starting empty
    // again: an absence left over from the case before would shift the ends expected in the next
    // one.
    void SetUp() override
    {
        Document.InitDefaultTable(tbTable);
        Document.InitDefaultTable(tbExclude);
        Document.SetDefaultCalcWorkdays(1);
        SetPositions(Document, {PositionRecord("Lathe"), PositionRecord("Press", "2"), PositionRecord("Saw")});
        Document.TabControl1Change(nullptr);
        Document.SetChartRange(Day(2024, 1, 1), Day(2024, 12, 31), Day(2024, 1, 1));
    }

    // A new entry, its cells typed one after the other.
    TEntryData* Add(TWhichTable table, const QString& position, double start, int days)
    {
        // The entry starts without a length and position, and both are then set through the
        // setters, so the same notifications run as for a user's typing.
        TEntryData* entry = Document.AddEntry(Document.NextEntryId(), table, eoLocal, start, -1, -1);
        Document.SetRoleCellText(entry, TColumnRole::Position, position);
        // A day is entered as 480 minutes. In days mode 3 * 480 is three days, Monday to
        // Wednesday; in hours mode the same minutes are used up against the resource's working
        // times.
        Document.SetEntryLength(entry, int64_t(days) * 480);
        return entry;
    }

    std::string End(TEntryData* entry) { return Text(Document.EntryEndDate(entry)); }
};

TEST_F(CalendarEditsTest, MovingOrDeletingAnAbsenceRecomputesTheTasksOfBothPlaces)
{
    // Each case gives the end of a three-day task on every resource after the edit. With the
    // absence on a resource's Tuesday the task works Monday, Wednesday and Thursday and ends on 9
    // May, otherwise on 8 May. Lengthened to Wednesday, the absence leaves Monday, Thursday and
    // Friday, hence 10 May.
    const struct
    {
        const char* name;
        // What is done to the absence on Lathe's Tuesday.
        std::function<void(TMainFormDocument&, TEntryData*)> edit;
        double lathe;
        double press;
        double saw;
    } cases[] = {
        {"moved to Saw", [](TMainFormDocument& d, TEntryData* a) { d.SetRoleCellText(a, TColumnRole::Position, "Saw"); },
         Day(2024, 5, 8), Day(2024, 5, 8), Day(2024, 5, 9)},
        {"moved to the whole resource Press",
         [](TMainFormDocument& d, TEntryData* a) { d.SetRoleCellText(a, TColumnRole::Position, "Press"); },
         Day(2024, 5, 8), Day(2024, 5, 9), Day(2024, 5, 8)},
        {"assigned to no position",
         [](TMainFormDocument& d, TEntryData* a) { d.SetRoleCellText(a, TColumnRole::Position, "*"); },
         Day(2024, 5, 9), Day(2024, 5, 9), Day(2024, 5, 9)},
        {"moved to the next week", [](TMainFormDocument& d, TEntryData* a) { d.SetEntryStart(a, Day(2024, 5, 14)); },
         Day(2024, 5, 8), Day(2024, 5, 8), Day(2024, 5, 8)},
        {"lengthened to Wednesday", [](TMainFormDocument& d, TEntryData* a) { d.SetEntryLength(a, 960); },
         Day(2024, 5, 10), Day(2024, 5, 8), Day(2024, 5, 8)},
        {"deleted", [](TMainFormDocument& d, TEntryData* a) { d.DeleteEntry(a, eoLocal); }, Day(2024, 5, 8),
         Day(2024, 5, 8), Day(2024, 5, 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Three days from Monday 6 May 2024 on each resource.
        TEntryData* lathe = Add(tbTable, "Lathe", Day(2024, 5, 6), 3);
        // The task sits on one row of Press, while a later case moves the absence to "Press" as a
        // whole, which must reach this row too.
        TEntryData* press = Add(tbTable, "Press (1)", Day(2024, 5, 6), 3);
        TEntryData* saw = Add(tbTable, "Saw", Day(2024, 5, 6), 3);
        TEntryData* absence = Add(tbExclude, "Lathe", Day(2024, 5, 7), 1);
        ASSERT_EQ(End(absence), Text(Day(2024, 5, 7)));
        // The ends as the chart last drew them.
        ASSERT_EQ(End(lathe), Text(Day(2024, 5, 9)));
        // Asking for the ends also caches them. Without these reads the tasks would still be
        // dirty, and the test would pass even if the edit failed to mark them for recomputing.
        ASSERT_EQ(End(press), Text(Day(2024, 5, 8)));
        ASSERT_EQ(End(saw), Text(Day(2024, 5, 8)));

        // The edit touches the absence alone; the tasks have to be found through both its old and
        // its new place. Moved from Lathe to Saw, it frees Lathe (9 to 8 May) and blocks Saw (8 to
        // 9 May).
        c.edit(Document, absence);
        EXPECT_EQ(End(lathe), Text(c.lathe));
        EXPECT_EQ(End(press), Text(c.press));
        EXPECT_EQ(End(saw), Text(c.saw));
        // The End cells that would be saved say the same.
        EXPECT_EQ(Document.GetRoleCellText(lathe, TColumnRole::End), Document.DateTimeToCellText(c.lathe));
        EXPECT_EQ(Document.GetRoleCellText(saw, TColumnRole::End), Document.DateTimeToCellText(c.saw));
    }
}

} // namespace

// The calendar kept built between requests: protected parts opened up.
class TCalendarProbe : public TRecordingDocument
{
public:
    using TRecordingDocument::TRecordingDocument;
    // Forgets the calendar: the next request builds it from scratch.
    void DropCalendar() { FCalendar.reset(); }
    // Asks the calendar directly, so that a wrong free day shows even when no task happens to
    // cross it.
    bool FreeDay(int32_t position, double day) { return IsFreeDay(position, day, true); }
};

// Applies random changes to a document whose calendar stays built, and after each one compares its
// answers with those of a calendar built from nothing. The comparison leaves the fresh calendar in
// place, so the next step tests a single change against a calendar known to match.
TEST(CalendarKeptBuiltTest, EveryChangeReachesTheCalendarAndTheEndsItTouches)
{
    const TFormatSettingsScope settings(PinnedGermanSettings());
    const TPinnedDateClock clock(Day(2024, 3, 1) + 0.5);
    TCalendarProbe document;
    document.InitDefaultTable(tbTable);
    document.InitDefaultTable(tbExclude);
    document.SetDefaultCalcWorkdays(1);
    SetPositions(document, {PositionRecord("Lathe"), PositionRecord("Press", "2"), PositionRecord("Saw")});
    document.AddResourceGroup(QStringLiteral("saws"), MemberList({PositionRecord("Saw")}));
    document.TabControl1Change(nullptr);
    document.SetChartRange(Day(2024, 1, 1), Day(2024, 12, 31), Day(2024, 1, 1));

    // A fixed seed repeats the same sequence on every run with the same library, so the step and
    // change named in a failure can be reached again.
    std::mt19937 random(20241212);
    // Gives 0 to count - 1. A count of 0 would make an invalid range, which is why the changes
    // below test for an empty list before they pick.
    const auto pick = [&random](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    // Covers a single resource, a resource with all its rows, one row of it, and no position at
    // all.
    const QStringList positions{"Lathe", "Press", "Press (1)", "Saw", "*"};
    // Starts fall between 1 May and 9 June 2024, inside the 60 days compared below. Tasks last one
    // to eight days and absences one to three, so many of them meet.
    const auto add = [&](TWhichTable table) {
        TEntryData* entry =
            document.AddEntry(document.NextEntryId(), table, eoLocal, Day(2024, 5, 1) + pick(40), -1, -1);
        document.SetRoleCellText(entry, TColumnRole::Position, positions[pick(positions.size())]);
        document.SetEntryLength(entry, 480 * (1 + pick(table == tbTable ? 8 : 3)));
    };
    // Collects the pointers first, so that no entry is changed or deleted while the document is
    // iterating. The list is made anew for each use, because a deletion or an undo can leave older
    // pointers stale.
    const auto entries = [&](TWhichTable table) {
        std::vector<TEntryData*> list;
        document.ForEachEntry(table, esAll, [&list](TEntryData* entry) { list.push_back(entry); });
        return list;
    };
    for (int i = 0; i < 30; ++i)
        add(tbTable);
    for (int i = 0; i < 6; ++i)
        add(tbExclude);

    // The closures work on the one document and draw from the same generator, so adding, removing
    // or reordering them changes the whole sequence that follows.
    const std::vector<std::function<void()>> changes{
        [&] { add(tbExclude); },
        [&] {
            const auto absences = entries(tbExclude);
            if (!absences.empty())
                document.DeleteEntry(absences[size_t(pick(int(absences.size())))], eoLocal);
        },
        [&] {
            const auto absences = entries(tbExclude);
            if (!absences.empty())
                document.SetRoleCellText(absences[size_t(pick(int(absences.size())))], TColumnRole::Position,
                                         positions[pick(positions.size())]);
        },
        [&] {
            const auto absences = entries(tbExclude);
            if (!absences.empty())
                document.SetEntryStart(absences[size_t(pick(int(absences.size())))], Day(2024, 5, 1) + pick(40));
        },
        [&] {
            // Switches the absence between working days and calendar days, which can move its end
            // over a weekend without touching its start or length.
            const auto absences = entries(tbExclude);
            if (!absences.empty())
                document.SetRoleCellText(absences[size_t(pick(int(absences.size())))],
                                         TColumnRole::LengthWithWeekend, YesNoTexts[pick(2)]);
        },
        [&] { document.UndoRedo().Undo(); },
        [&] { document.UndoRedo().Redo(); },
        [&] {
            // The first holiday is a fixed date from 1 to 28 May, the second lies 0 to 59 days
            // after Easter. With Easter on 31 March 2024, that reaches 29 May.
            document.SetHolidays({THolidayData{QStringLiteral("h"), 1 + pick(28), 5, true, false},
                                  THolidayData{QStringLiteral("e"), pick(60), 0, true, true}});
        },
        [&] {
            // Saw's week: Monday to Saturday, or the default.
            TStringList& items = document.GetColumnItems(tbTable, 0);
            TCommaText records = TCommaText::CreateFromStrings(items);
            TWeekWorkTimes week = DefaultWorkTimes();
            // Index 6 is Saturday, as Monday to Friday are 1 to 5. Turning it on or off changes
            // free days for Saw alone.
            week[6].Enabled = pick(2) == 0;
            records.SetSubItem(2, 1, StoreWorkTimes(week));
            items.Assign(records.List());
            document.TabControl1Change(nullptr);
        },
        [&] {
            // A third row for Press moves Saw's position index.
            TStringList& items = document.GetColumnItems(tbTable, 0);
            TCommaText records = TCommaText::CreateFromStrings(items);
            // Press gets two or three rows. Lathe has index 0 and Press starts at 1, so Saw moves
            // between index 3 and 4, and anything kept under the old index would then belong to
            // another row.
            records.SetSubItem(1, 2, QString::number(2 + pick(2)));
            items.Assign(records.List());
            document.TabControl1Change(nullptr);
            // The entries hold position indexes derived from their cells, so these have to be
            // derived again once the rows have shifted.
            document.UpdateAllEntryFields();
        },
        [&] {
            // Tab 1 shows the group "saws" and tab 0 the whole plan, so the set of position rows
            // changes under the calendar.
            document.SetGroupTabIndex(pick(2));
            document.TabControl1Change(nullptr);
        },
    };
    for (int step = 0; step < 150; ++step) {
        const size_t kind = size_t(pick(int(changes.size())));
        SCOPED_TRACE("step " + std::to_string(step) + ", change " + std::to_string(kind));
        changes[kind]();
        // The ends as the kept calendar gives them, dirty or not.
        std::vector<std::string> kept;
        // The ends must be read before the calendar is dropped, since afterwards nothing of the
        // kept state is left to compare.
        for (TEntryData* task : entries(tbTable))
            kept.push_back(Text(document.EntryEndDate(task)));
        std::vector<bool> keptDays;
        // Runs through -9 once and then 0, 1, 2 and on to the last row, so an index that belongs
        // to no row is compared as well. The loop further down must visit the same days in the
        // same order.
        for (int32_t p = -9; p < int32_t(document.PositionRows().size()); p = p < 0 ? 0 : p + 1)
            for (int d = 0; d < 60; ++d)
                keptDays.push_back(document.FreeDay(p, Day(2024, 5, 1) + d));

        // Everything from scratch.
        document.DropCalendar();
        // Absences come before the free days and the tasks, because the rebuilt calendar rests on
        // their ends; a cached wrong end would otherwise be carried into the fresh result and hide
        // the difference.
        for (TEntryData* entry : entries(tbExclude))
            document.SetEndDateDirty(entry, true);
        std::vector<bool> freshDays;
        for (int32_t p = -9; p < int32_t(document.PositionRows().size()); p = p < 0 ? 0 : p + 1)
            for (int d = 0; d < 60; ++d)
                freshDays.push_back(document.FreeDay(p, Day(2024, 5, 1) + d));
        std::vector<std::string> fresh;
        for (TEntryData* task : entries(tbTable)) {
            // Marked dirty one by one just before the question, so that the end is computed with
            // the fresh calendar instead of being read from the cache.
            document.SetEndDateDirty(task, true);
            fresh.push_back(Text(document.EntryEndDate(task)));
        }
        // The days are compared first because the ends follow from them. A difference stops the
        // test at once, as later steps would only build on it.
        ASSERT_EQ(keptDays, freshDays);
        ASSERT_EQ(kept, fresh);
    }
}

TEST_F(CalendarEditsTest, AnEmptiedOrUnreadableStartHasNoEnd)
{
    for (const QString& text : {QString(), QStringLiteral("soon")}) {
        SCOPED_TRACE(text.toStdString());
        SetUp();
        TEntryData* task = Add(tbTable, "Lathe", Day(2024, 5, 6), 2);
        ASSERT_EQ(End(task), Text(Day(2024, 5, 7)));
        Document.SetRoleCellText(task, TColumnRole::Start, text);
        // Changing the length asks for a new end while there is no start. Computed from the old
        // Monday it would be 8 May; the End cell checked below must still say 7 May.
        Document.SetEntryLength(task, 3 * 480);
        EXPECT_EQ(task->Start(), 0);
        EXPECT_EQ(Document.EntryEndDate(task), 0);
        // The end stays marked as not computed, so a start typed later still leads to a new one.
        EXPECT_TRUE(task->EndDateDirty());
        EXPECT_FALSE(task->Valid());
        // Nothing was written from the start that was there before.
        EXPECT_EQ(Document.GetRoleCellText(task, TColumnRole::End), Document.DateTimeToCellText(Day(2024, 5, 7)));
        // A pass over the whole document must not fill the cell from the old start either.
        Document.UpdateDateRange();
        EXPECT_EQ(Document.GetRoleCellText(task, TColumnRole::End), Document.DateTimeToCellText(Day(2024, 5, 7)));
    }
}

TEST_F(CalendarEditsTest, AnEntryWithoutAnEndStaysInvalidUntilItHasOne)
{
    // Idle has no working minutes on any day: in hours mode no end exists.
    TWeekWorkTimes idle = DefaultWorkTimes();
    // The days stay enabled and lose just their minutes, so the search for an end has to notice
    // that no day brings it further.
    for (TDayWorkTime& day : idle)
        day.Minutes = 0;
    SetPositions(Document, {PositionRecord("Lathe"), PositionRecord("Idle", "", StoreWorkTimes(idle))});
    // Switches to hours mode, where the length is used up minute by minute.
    Document.SetMinUnit(1);
    Document.TabControl1Change(nullptr);
    // None of these edits gives the task a working day, so none may make it valid again as a side
    // effect of refreshing its fields.
    const struct
    {
        const char* name;
        std::function<void(TEntryData*)> edit;
    } edits[] = {
        {"its state", [this](TEntryData* t) { Document.SetRoleCellText(t, TColumnRole::Color, "State 2"); }},
        {"its comment", [this](TEntryData* t) { Document.SetCellTextLocal(t, 5, "note"); }},
        {"all fields derived again", [this](TEntryData*) { Document.UpdateAllEntryFields(); }},
        {"the date range", [this](TEntryData*) { Document.UpdateDateRange(); }},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        // SetUp is not repeated here, so each round adds its own task beside the earlier ones.
        // Starting at 8:00 misses the first hour of Monday's work, which is why 60 of the 480
        // minutes run over to Tuesday.
        TEntryData* task = Add(tbTable, "Lathe", At(2024, 5, 6, 8, 0), 1);
        // 420 minutes on Monday, the last 60 on Tuesday.
        ASSERT_EQ(End(task), Text(At(2024, 5, 7, 8, 0)));
        ASSERT_TRUE(task->Valid());
        Document.SetRoleCellText(task, TColumnRole::Position, "Idle");
        EXPECT_EQ(Document.EntryEndDate(task), 0);
        ASSERT_FALSE(task->Valid());
        // No end is shown either, before the edit and after it.
        EXPECT_EQ(Document.GetRoleCellText(task, TColumnRole::End), QString());
        e.edit(task);
        EXPECT_FALSE(task->Valid());
        EXPECT_EQ(task->End(), 0);
        EXPECT_EQ(Document.EntryEndDate(task), 0);
        EXPECT_EQ(Document.GetRoleCellText(task, TColumnRole::End), QString());
        // Back on a resource that works, it has an end and is drawn again.
        Document.SetRoleCellText(task, TColumnRole::Position, "Lathe");
        // The start and length were kept while there was no end, so the new position alone brings
        // back the same result as before.
        EXPECT_EQ(End(task), Text(At(2024, 5, 7, 8, 0)));
        EXPECT_TRUE(task->Valid());
    }
}

TEST_F(CalendarEditsTest, AnAbsenceWithoutPositionCountsCalendarDaysWhateverItsWorkingDaysCell)
{
    // Two working days from Friday are Friday and Monday, so the absence ends on 13 May and pushes
    // Lathe's task to the 14th. Two calendar days end on Saturday 11 May and leave Monday free.
    // With "*" the second count holds for both cell texts.
    const struct
    {
        const char* workingDays;
        const char* position;
        double end;      // of two days from Friday 10 May 2024
        double taskEnd;  // of one day on Lathe from Monday 13 May
    } cases[] = {
        {"Ja", "*", Day(2024, 5, 11), Day(2024, 5, 13)},
        {"Nein", "*", Day(2024, 5, 11), Day(2024, 5, 13)},
        {"Ja", "Lathe", Day(2024, 5, 13), Day(2024, 5, 14)},
        {"Nein", "Lathe", Day(2024, 5, 11), Day(2024, 5, 13)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.position) + " " + c.workingDays);
        SetUp();
        TEntryData* task = Add(tbTable, "Lathe", Day(2024, 5, 13), 1);
        TEntryData* absence = Add(tbExclude, c.position, Day(2024, 5, 10), 2);
        Document.SetRoleCellText(absence, TColumnRole::LengthWithWeekend, QString::fromLatin1(c.workingDays));
        EXPECT_EQ(End(absence), Text(c.end));
        EXPECT_EQ(End(task), Text(c.taskEnd));
    }
}

TEST(CalendarWorkingTimesTest, ContradictoryTimesFollowTheStartTheMinutesAndTheEndTime)
{
    // A time of day as a fraction of a day, the form in which dates carry their time: 7:00 is 420
    // / 1440.
    const auto minute = [](int hour, int minutes) { return (hour * 60 + minutes) / 1440.0; };
    // Monday to Friday from `start`; `endTime` and `minutes` as given, no breaks.
    const auto week = [&](double start, double endTime, int minutes) {
        TWeekWorkTimes days = DefaultWorkTimes();
        for (int d = 1; d <= 5; ++d) {
            days[size_t(d)].StartTime = start;
            days[size_t(d)].EndTime = endTime;
            days[size_t(d)].Minutes = minutes;
            // Without breaks the minutes run on in one piece, so the expected ends are plain sums:
            // 7:00 plus 540 minutes is 16:00.
            days[size_t(d)].BreakMinutes = {0, 0, 0};
        }
        return days;
    };
    const double monday = Day(2024, 5, 6);
    const struct
    {
        const char* name;
        TWeekWorkTimes week;
        double start;
        int64_t minutes;
        // The two ends come from different counts. In the first case 540 minutes fit into one long
        // Monday by the clock, but counted in days of 480 minutes they need a second day. An empty
        // value means that no end exists.
        std::optional<double> hoursEnd;
        std::optional<double> daysEnd;
    } cases[] = {
        {"the day ends at the start plus its minutes, past the end time", week(minute(7, 0), minute(15, 45), 540),
         monday + minute(7, 0), 540, monday + minute(16, 0), monday + 1},
        {"no work begins at the end time", week(minute(7, 0), minute(15, 45), 540), monday + minute(15, 45), 60,
         monday + 1 + minute(8, 0), monday},
        {"work begun before the end time runs on", week(minute(7, 0), minute(15, 45), 540), monday + minute(15, 0),
         60, monday + minute(16, 0), monday},
        {"a start after the end time: no working time", week(minute(16, 0), minute(8, 0), 480), monday, 60,
         std::nullopt, std::nullopt},
        {"a start at the end time: no working time", week(minute(8, 0), minute(8, 0), 480), monday, 60, std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TWorkingCalendar calendar;
        // The position must exist before working times can be set for index 0.
        calendar.SetPositionCount(1);
        calendar.SetWorkTimes(0, c.week);
        const int64_t start = DateTimeToMinutes(c.start);
        const std::optional<int64_t> end = calendar.EndOfWork(0, start, c.minutes, false);
        // Stops the case on a mismatch, since the expected value is read below without another
        // test.
        ASSERT_EQ(end.has_value(), c.hoursEnd.has_value());
        if (end) {
            EXPECT_EQ(Text(MinutesToDateTime(*end)), Text(*c.hoursEnd));
            // Counting the minutes back gives the length.
            EXPECT_EQ(calendar.WorkingMinutes(0, start, *end, false), c.minutes);
        }
        // Takes just the day of the start, so the time of day plays no part: 60 minutes begun at
        // 15:45 still end on Monday here, while by the clock they end on Tuesday at 8:00.
        const std::optional<int64_t> lastDay = calendar.LastWorkingDay(0, DayOfMinutes(start), c.minutes, false);
        ASSERT_EQ(lastDay.has_value(), c.daysEnd.has_value());
        if (lastDay) {
            EXPECT_EQ(Text(double(*lastDay)), Text(*c.daysEnd));
        }
    }

    // An entry on such a resource finds no end and is not drawn, in both units.
    for (bool hoursMode : {false, true}) {
        SCOPED_TRACE(hoursMode ? "hours mode" : "days mode");
        const TFormatSettingsScope settings(PinnedGermanSettings());
        const TPinnedDateClock clock(Day(2024, 3, 1) + 0.5);
        TRecordingDocument document;
        document.InitDefaultTable(tbTable);
        document.InitDefaultTable(tbExclude);
        document.SetMinUnit(hoursMode ? 1 : 0);
        SetPositions(document, {PositionRecord("Night", "", StoreWorkTimes(week(minute(16, 0), minute(8, 0), 480)))});
        document.TabControl1Change(nullptr);
        document.SetChartRange(Day(2024, 1, 1), Day(2024, 12, 31), Day(2024, 1, 1));
        // Length and position are given at once here: 480 minutes on row 0, the resource Night
        // whose day starts at 16:00 and ends at 8:00.
        TEntryData* task = document.AddEntry(document.NextEntryId(), tbTable, eoLocal, monday, 480, 0);
        EXPECT_EQ(document.EntryEndDate(task), 0);
        EXPECT_FALSE(task->Valid());
    }
}

TEST(CalendarHolidaysTest, ADayIsAHolidayWhateverWasAskedBefore)
{
    // Easter 2024 is 31 March, Easter 2025 is 20 April.
    const struct
    {
        const char* name;
        THolidayData rule;
        double holiday;
        double other; // a day asked first, in another year
    } cases[] = {
        {"280 days after last year's Easter", THolidayData{"late", 280, 0, true, true}, Day(2025, 1, 5),
         Day(2024, 6, 1)},
        {"280 days after last year's Easter, that year asked first", THolidayData{"late", 280, 0, true, true},
         Day(2025, 1, 5), Day(2025, 6, 1)},
        {"100 days before next year's Easter", THolidayData{"early", -100, 0, true, true}, Day(2023, 12, 22),
         Day(2024, 6, 1)},
        {"100 days before next year's Easter, that year asked first", THolidayData{"early", -100, 0, true, true},
         Day(2023, 12, 22), Day(2023, 6, 1)},
        {"three years after Easter", THolidayData{"far", 3 * 365, 0, true, true}, Day(2027, 3, 31), Day(2027, 6, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t holiday = DayOfMinutes(DateTimeToMinutes(c.holiday));
        const int64_t other = DayOfMinutes(DateTimeToMinutes(c.other));
        // Asks in both orders on a new calendar each time, so that whatever was worked out for the
        // other day's year cannot decide the answer for this one.
        for (bool otherFirst : {false, true}) {
            TWorkingCalendar calendar;
            calendar.SetHolidays({c.rule});
            if (otherFirst) {
                EXPECT_FALSE(calendar.IsHoliday(other));
            }
            EXPECT_TRUE(calendar.IsHoliday(holiday)) << (otherFirst ? "other day first" : "asked first");
            EXPECT_FALSE(calendar.IsHoliday(holiday + 1));
        }
        // The chart's free days of that year hold it too.
        const TFormatSettingsScope settings(PinnedGermanSettings());
        TRecordingDocument document;
        document.InitDefaultTable(tbTable);
        document.SetHolidays({c.rule});
        const double first = Day(YearOfDate(c.holiday), 1, 1);
        // The first day plus 364 covers the whole year, as the holidays here fall in 2023, 2025
        // and 2027, none of them a leap year.
        document.RebuildFreeDays(first, first + 364);
        bool listed = false;
        for (const TDateListItem& item : document.FreeDays())
            listed = listed || (item.Row == TWorkingCalendar::NoPosition && item.Start == c.holiday);
        EXPECT_TRUE(listed);
    }
}

TEST_F(CalendarEditsTest, TheOverlapsFollowTheGroupShown)
{
    Document.AddResourceGroup(QStringLiteral("lathes"), MemberList({PositionRecord("Lathe")}));
    Add(tbTable, "Saw", Day(2024, 5, 6), 3);
    Add(tbTable, "Saw", Day(2024, 5, 7), 1);
    // Calls the handlers by hand in the order the overlap search needs, so the test does not wait
    // for timers or an idle event loop.
    const auto idle = [this] {
        Document.OverlappingTimerTimer();
        Document.ApplicationEvents1Idle();
        Document.IdleTimerTimer();
    };
    idle();
    // Both tasks count: the one on 7 May lies inside the one from 6 to 8 May.
    ASSERT_EQ(Document.OverlapList().size(), 2u);
    ASSERT_TRUE(Document.ActionSolveOverlappingUpdate());
    // Tab 1 shows the group of Lathe, where Saw's overlap must vanish, and tab 0 brings it back.
    // Returning matters as much as leaving, because a list merely emptied would pass the first
    // round.
    for (const auto& [tab, overlaps] : {std::pair{1, 0u}, std::pair{0, 2u}}) {
        SCOPED_TRACE(tab);
        Document.SetGroupTabIndex(tab);
        Document.TabControl1Change(nullptr);
        // The change of tab must start the search by itself; this has to be checked before idle()
        // runs the handler directly and would cover up a timer that never started.
        EXPECT_TRUE(Document.OverlappingTimer().isActive());
        idle();
        EXPECT_EQ(Document.OverlapList().size(), overlaps);
        EXPECT_EQ(Document.ActionSolveOverlappingUpdate(), overlaps > 0);
    }
}
