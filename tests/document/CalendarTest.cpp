// End dates, working minutes and free days of the working-day calendar, and
// the overlap detection over the Tasks table.
#include "DocumentTestSupport.h"
#include "CalendarTestSupport.h"
#include "EditingTestSupport.h"

#include "document/DateList.h"
#include "document/DateRoutines.h"
#include "platform/FormatSettings.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

using namespace orvdoc;

namespace {

// A week of 70 numbers: Monday to Friday as given, Saturday and Sunday off
// unless `weekends`.
QString Week(int start, int end, int minutes, bool weekends = false)
{
    // Each day adds ten numbers: enabled flag, start, end and working minutes, then six zeros, so
    // seven days make the 70. Day 0 is Sunday, which is why 1 to 5 are the working days. Start and
    // end are minutes after midnight: 420 is 7:00 and 945 is 15:45.
    QStringList numbers;
    for (int d = 0; d < 7; ++d) {
        const bool working = weekends || (d >= 1 && d <= 5);
        numbers << (working ? "1" : "0") << QString::number(start) << QString::number(end) << QString::number(minutes);
        // The zeros fill the day up to its ten numbers; leaving one out would shift every later
        // day of the week.
        for (int k = 0; k < 6; ++k)
            numbers << "0";
    }
    return numbers.join(QLatin1Char(','));
}

THolidayData Fixed(int day, int month, bool enabled = true)
{
    // The first number is the day of the month and the last flag says that the rule does not hang
    // on Easter. A day that the month lacks, such as 31 April, can be passed on purpose: such a
    // rule yields no holiday.
    return THolidayData{QStringLiteral("fixed"), day, month, enabled, false};
}

THolidayData Easter(int offset)
{
    // Here the first number is an offset in days from Easter Sunday and the month is unused.
    // Easter 2024 is 31 March, so -2 gives Good Friday on 29 March and 1 gives Easter Monday on 1
    // April.
    return THolidayData{QStringLiteral("easter"), offset, 0, true, true};
}

// A document of four resources (Press with two rows) whose dates and
// numbers are written in a German locale.
class CalendarDocument
{
public:
    // The constructor builds a complete planning state, so a test can add entries at once. Passing
    // records replaces the default resources, and with them the row numbers that a test may use.
    explicit CalendarDocument(bool hoursMode, const QStringList& records = {})
        : Settings(QLocale(QLocale::German, QLocale::Germany))
    {
        Document.InitDefaultTable(tbTable);
        Document.InitDefaultTable(tbExclude);
        // Unit 1 is hours mode, where an end is a moment of the day; unit 0 is days mode, where an
        // end is the last day worked.
        Document.SetMinUnit(hoursMode ? 1 : 0);
        // Spans measured in the absence table count working days unless a test switches this to 0,
        // which makes them count calendar time.
        Document.SetDefaultCalcWorkdays(1);
        Document.SetChartRange(Day(2024, 1, 1), Day(2024, 12, 31), Day(2024, 1, 1));
        // Rows are numbered in record order, one for each unit of a resource: Lathe is row 0,
        // Press rows 1 and 2, Saw row 3. Tests pass these numbers as literals, so a change of
        // order here changes what they check.
        SetPositions(Document, records.isEmpty() ? QStringList{PositionRecord("Lathe"), PositionRecord("Press", "2"),
                                                               PositionRecord("Saw")}
                                                 : records);
        // Setting the index does not stand alone: the tab handler is called after it to bring the
        // shown rows up to date. Tab 0 shows all resources; tests that add a group switch to tab 1
        // with the same two calls.
        Document.SetGroupTabIndex(0);
        Document.TabControl1Change(nullptr);
    }

    // An entry as a document holds it after an edit: its cells written (the
    // End cell with a stale end), its fields derived, its end dirty.
    TEntryData* Add(TWhichTable table, const QString& position, double start, int64_t minutes, bool workingDays = true)
    {
        TEntryData* entry = Document.InsertEntry(Document.NextEntryId(), table);
        const auto set = [&](TColumnRole role, const QString& text) {
            // A negative column means that the table has no column for the role, and the text is
            // then left out.
            const int column = Document.ColumnOfRole(table, role);
            if (column >= 0)
                Document.SetCellTextRaw(entry, column, text);
        };
        set(TColumnRole::Position, position);
        set(TColumnRole::Start, Document.DateTimeToCellText(start));
        set(TColumnRole::End, Document.DateTimeToCellText(start));
        set(TColumnRole::Length, Document.MinutesToLengthText(table, minutes));
        // This cell decides whether an absence counts working days or calendar days. Tasks do not
        // get it, so `workingDays` has no effect on them.
        if (table == tbExclude)
            set(TColumnRole::LengthWithWeekend, YesNoTexts[workingDays ? 1 : 0]);
        // The fields are derived from the cells, so this must follow the writing of them. The end
        // is marked dirty afterwards, so that the next request computes it instead of taking the
        // stale cell for the result.
        Document.UpdateEntryFields(entry);
        Document.SetEndDateDirty(entry, true);
        return entry;
    }

    // Declared before the document so that it is constructed first and destroyed last: the locale
    // then holds for the whole life of the document, whose cell texts are written and read back in
    // it.
    TFormatSettingsScope Settings;
    TRecordingDocument Document;
};

// ---------------------------------------------------------------- end dates

struct TAbsence
{
    // "*" stands for no position; an absence with it blocks every resource. A bare resource name
    // blocks all rows of that resource.
    const char* position;
    double start;
    // 480 minutes stand for one day, in working days and calendar days alike: 1440 from Saturday
    // 11 May in calendar days covers Saturday, Sunday and Monday.
    int64_t minutes;
    bool workingDays;
};

// Every case computes one end in a document of its own. Days mode turns the length into days of
// 480 minutes and returns the last one, so 960 from a Monday ends on Tuesday. Hours mode walks the
// minutes through the working windows: from 10:00, 120 minutes reach the break at 12:00 and 195
// more run from 12:30 to 15:45, so 315 fill the day and the 316th falls on 7:01 of the next
// working day.
TEST(CalendarTest, EndDatesFollowWorkingDaysBreaksHolidaysAndAbsences)
{
    const struct
    {
        const char* name;
        bool hoursMode;
        TWhichTable table;
        const char* position;
        double start;
        int64_t minutes;
        // In days mode this is the last day worked, not the day after it; in hours mode it is the
        // minute at which the work is done.
        double end;
        std::vector<THolidayData> holidays;
        std::vector<TAbsence> absences;
        // Matters for the cases in the absence table, where it chooses between working days and
        // calendar days for the entry under test.
        bool workingDays;
    } cases[] = {
        // Days mode, Monday to Friday.
        {"Mon + 2 days", false, tbTable, "Lathe", Day(2024, 5, 6), 960, Day(2024, 5, 7), {}, {}, true},
        {"Fri + 2 days skips the weekend", false, tbTable, "Lathe", Day(2024, 5, 10), 960, Day(2024, 5, 13), {}, {},
         true},
        {"Fri + 1 day", false, tbTable, "Lathe", Day(2024, 5, 10), 480, Day(2024, 5, 10), {}, {}, true},
        {"no position: start day", false, tbTable, "*", Day(2024, 5, 6), 480, Day(2024, 5, 6), {}, {}, true},
        {"no position counts calendar days", false, tbTable, "*", Day(2024, 5, 10), 960, Day(2024, 5, 11), {}, {},
         true},
        {"far outside the chart range", false, tbTable, "Lathe", Day(2031, 5, 9), 960, Day(2031, 5, 12), {}, {}, true},
        {"from the chart's last day into a new year's holiday", false, tbTable, "Lathe", Day(2024, 12, 31), 960,
         Day(2025, 1, 2), {Fixed(1, 1)}, {}, true},
        // Hours mode, 7:00-15:45 with breaks 9:00/15 and 12:00/30.
        {"10:00 + 120 ends on the break's start", true, tbTable, "Lathe", At(2024, 5, 6, 10, 0), 120,
         At(2024, 5, 6, 12, 0), {}, {}, true},
        {"10:00 + 150 steps over the break", true, tbTable, "Lathe", At(2024, 5, 6, 10, 0), 150, At(2024, 5, 6, 13, 0),
         {}, {}, true},
        {"10:00 + 315 fills the day", true, tbTable, "Lathe", At(2024, 5, 6, 10, 0), 315, At(2024, 5, 6, 15, 45),
         {}, {}, true},
        {"10:00 + 316 goes on the next day", true, tbTable, "Lathe", At(2024, 5, 6, 10, 0), 316, At(2024, 5, 7, 7, 1),
         {}, {}, true},
        {"Fri 10:00 + 316 goes on Monday", true, tbTable, "Lathe", At(2024, 5, 10, 10, 0), 316, At(2024, 5, 13, 7, 1),
         {}, {}, true},
        {"a start inside a break counts from its end", true, tbTable, "Lathe", At(2024, 5, 6, 9, 5), 10,
         At(2024, 5, 6, 9, 25), {}, {}, true},
        {"a start before the window counts from its start", true, tbTable, "Lathe", At(2024, 5, 6, 5, 0), 60,
         At(2024, 5, 6, 8, 0), {}, {}, true},
        // Absences.
        {"calendar-day absence from the 1st", false, tbExclude, "Lathe", Day(2024, 6, 1), 1440, Day(2024, 6, 3), {}, {},
         false},
        {"working-day absence skips the weekend", false, tbExclude, "Lathe", Day(2024, 5, 10), 960, Day(2024, 5, 13),
         {}, {}, true},
        {"an absence blocks the task's day", false, tbTable, "Lathe", Day(2024, 5, 6), 960, Day(2024, 5, 8), {},
         {{"Lathe", Day(2024, 5, 7), 480, true}}, true},
        {"an absence in hours mode blocks whole days", true, tbTable, "Lathe", At(2024, 5, 6, 10, 0), 316,
         At(2024, 5, 8, 7, 1), {}, {{"Lathe", Day(2024, 5, 7), 480, true}}, true},
        {"an absence blocks every row of its resource", false, tbTable, "Press (1)", Day(2024, 5, 6), 960,
         Day(2024, 5, 8), {}, {{"Press", Day(2024, 5, 7), 480, true}}, true},
        {"an absence without position blocks every resource", false, tbTable, "Saw", Day(2024, 5, 6), 960,
         Day(2024, 5, 8), {}, {{"*", Day(2024, 5, 7), 480, true}}, true},
        {"another resource's absence blocks nothing", false, tbTable, "Saw", Day(2024, 5, 6), 960, Day(2024, 5, 7), {},
         {{"Lathe", Day(2024, 5, 7), 480, true}}, true},
        {"a calendar-day absence over the weekend blocks Monday", false, tbTable, "Lathe", Day(2024, 5, 10), 960,
         Day(2024, 5, 14), {}, {{"Lathe", Day(2024, 5, 11), 1440, false}}, true},
        // Holidays.
        {"Good Friday and Easter Monday 2024", false, tbTable, "Lathe", Day(2024, 3, 28), 960, Day(2024, 4, 2),
         {Easter(-2), Easter(1)}, {}, true},
        {"Good Friday and Easter Monday 2025", false, tbTable, "Lathe", Day(2025, 4, 17), 960, Day(2025, 4, 22),
         {Easter(-2), Easter(1)}, {}, true},
        {"a fixed holiday", false, tbTable, "Lathe", Day(2024, 4, 30), 960, Day(2024, 5, 2), {Fixed(1, 5)}, {}, true},
        {"a disabled rule frees nothing", false, tbTable, "Lathe", Day(2024, 4, 30), 960, Day(2024, 5, 1),
         {Fixed(1, 5, false)}, {}, true},
        {"29 February in a common year is skipped", false, tbTable, "Lathe", Day(2023, 2, 27), 960, Day(2023, 2, 28),
         {Fixed(29, 2), Fixed(31, 4)}, {}, true},
        {"29 February in a leap year", false, tbTable, "Lathe", Day(2024, 2, 28), 960, Day(2024, 3, 1),
         {Fixed(29, 2), Fixed(31, 4)}, {}, true},
        {"a holiday moves a working-day absence", false, tbExclude, "Lathe", Day(2024, 4, 30), 960, Day(2024, 5, 2),
         {Fixed(1, 5)}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CalendarDocument doc(c.hoursMode);
        // The holidays and absences are in place before the end is requested, because the end is
        // computed on request and takes them into account at that moment.
        doc.Document.SetHolidays(c.holidays);
        for (const TAbsence& a : c.absences)
            doc.Add(tbExclude, a.position, a.start, a.minutes, a.workingDays);
        TEntryData* entry = doc.Add(c.table, c.position, c.start, c.minutes, c.workingDays);
        // The request finds the entry dirty, runs the calendar walk and stores the result; the
        // checks below look at the cleared flag, the rewritten cell and the validity that this
        // leaves behind.
        const double end = doc.Document.EntryEndDate(entry);
        // Dates are compared as text to the minute, so that the rounding of dates held as doubles
        // cannot make equal ends differ.
        EXPECT_EQ(Text(end), Text(c.end));
        EXPECT_FALSE(entry->EndDateDirty());
        // The End cell holds the end and reads back as the same date.
        EXPECT_EQ(doc.Document.GetRoleCellText(entry, TColumnRole::End).toStdString(),
                  doc.Document.DateTimeToCellText(c.end).toStdString());
        EXPECT_TRUE(entry->Valid());
    }
}

// An end has to come from the calendar of the entry's resource, not from the rows on display. The
// test computes it while Lathe is shown, hides Lathe, computes it again and expects the same date.
TEST(CalendarTest, EndDatesDoNotDependOnTheGroupShown)
{
    for (bool hoursMode : {false, true}) {
        SCOPED_TRACE(hoursMode ? "hours mode" : "days mode");
        // Lathe works Monday to Friday 6:00-10:00 only; the default is 7:00-15:45.
        CalendarDocument doc(hoursMode, {PositionRecord("Saw"), PositionRecord("Lathe", "", Week(360, 600, 240))});
        doc.Add(tbExclude, "Lathe", Day(2024, 5, 7), 480);
        // In hours mode Monday 8:00 to 10:00 takes 120 of the 300 minutes, Tuesday is absent, and
        // the other 180 run from 6:00 to 9:00 on Wednesday. With the default hours the task would
        // end on Monday already. In days mode 960 minutes are two days, Monday and Wednesday,
        // although Lathe works just 240 minutes a day.
        TEntryData* task = doc.Add(tbTable, "Lathe", At(2024, 5, 6, hoursMode ? 8 : 0, 0), hoursMode ? 300 : 960);
        const double shown = doc.Document.EntryEndDate(task);

        // The new group holds Saw alone, so choosing its tab takes Lathe off the chart.
        doc.Document.AddResourceGroup(QStringLiteral("saws"), MemberList({PositionRecord("Saw")}));
        doc.Document.SetGroupTabIndex(1);
        doc.Document.TabControl1Change(nullptr);
        // Confirms that the entry really has no row now; otherwise the second computation would
        // prove nothing.
        ASSERT_EQ(doc.Document.EntryRow(task), HiddenPositionRow);
        // Without this the stored end would be returned and compared with itself.
        doc.Document.SetEndDateDirty(task, true);
        EXPECT_EQ(Text(doc.Document.EntryEndDate(task)), Text(shown));
        // Tuesday is absent: the walk goes on on Wednesday, at Lathe's own hours.
        EXPECT_EQ(Text(shown), Text(hoursMode ? At(2024, 5, 8, 9, 0) : Day(2024, 5, 8)));
    }
}

// The two directions of the calendar have to agree: minutes counted between two dates, given to a
// task as its length, must lead back to the second date. This works because every end in the table
// lies inside working time; an end within a break would come back as the start of that break.
TEST(CalendarTest, WorkingMinutesBetweenDatesRoundTripToTheEndDate)
{
    CalendarDocument doc(true);
    doc.Document.SetHolidays({Fixed(1, 5)});
    doc.Add(tbExclude, "Lathe", Day(2024, 5, 8), 480);
    // The index of the resource's row in the default records, not an entry id.
    const int32_t lathe = 0;
    const struct
    {
        double start;
        double end;
        // The sums are split by day. From Monday 10:00 to Thursday 11:00, Monday gives 315,
        // Tuesday 480, the absent Wednesday nothing, and Thursday 225, which is 7:00 to 11:00 less
        // the break of 15 minutes.
        int64_t minutes;
    } cases[] = {
        {At(2024, 5, 6, 10, 0), At(2024, 5, 6, 11, 0), 60},
        {At(2024, 5, 6, 10, 0), At(2024, 5, 6, 13, 0), 150},
        {At(2024, 5, 6, 8, 30), At(2024, 5, 6, 9, 30), 45},
        // Over a break, a night, an absence on Wednesday and a weekend.
        {At(2024, 5, 6, 10, 0), At(2024, 5, 7, 11, 0), 315 + 225},
        {At(2024, 5, 6, 10, 0), At(2024, 5, 9, 11, 0), 315 + 480 + 225},
        {At(2024, 5, 10, 14, 0), At(2024, 5, 13, 7, 30), 105 + 30},
        {At(2024, 4, 30, 15, 0), At(2024, 5, 2, 7, 10), 45 + 10},
        // A start before the window and one inside a break count from their ends.
        {At(2024, 5, 6, 6, 0), At(2024, 5, 6, 7, 20), 20},
        {At(2024, 5, 6, 12, 10), At(2024, 5, 6, 12, 40), 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Text(c.start) + " - " + Text(c.end));
        const int64_t minutes = doc.Document.WorkingMinutesBetween(tbTable, lathe, c.start, c.end);
        EXPECT_EQ(minutes, c.minutes);
        // The tasks pile up on Lathe in one document. That does not disturb later cases, since
        // absences block working time and other tasks do not.
        TEntryData* task = doc.Add(tbTable, "Lathe", c.start, minutes);
        EXPECT_EQ(Text(doc.Document.EntryEndDate(task)), Text(c.end));
    }
}

TEST(CalendarTest, WorkingMinutesOfDaysAndAbsences)
{
    // No holidays and no absences are set, so the numbers below follow from the default week
    // alone.
    CalendarDocument doc(false);
    const int32_t lathe = 0;
    // Days mode: 480 for each working day the span touches.
    EXPECT_EQ(doc.Document.WorkingMinutesBetween(tbTable, lathe, Day(2024, 5, 6), Day(2024, 5, 8)), 960);
    // Friday to Tuesday, with the end exclusive: Friday and Monday count and the weekend does not,
    // which makes 2 * 480.
    EXPECT_EQ(doc.Document.WorkingMinutesBetween(tbTable, lathe, Day(2024, 5, 10), Day(2024, 5, 14)), 960);
    TEntryData* task = doc.Add(tbTable, "Lathe", Day(2024, 5, 10),
                               doc.Document.WorkingMinutesBetween(tbTable, lathe, Day(2024, 5, 10), Day(2024, 5, 14)));
    // The span ended at the start of Tuesday the 14th, whereas an entry's end names its last day,
    // hence Monday the 13th.
    EXPECT_EQ(Text(doc.Document.EntryEndDate(task)), Text(Day(2024, 5, 13)));
    // A 200-day absence in calendar time is 96,000 minutes, more than 16 bits hold.
    doc.Document.SetDefaultCalcWorkdays(0);
    // 1 January to 19 July 2024 is 182 days up to the end of June and 18 in July, 200 in all; 200
    // * 480 = 96,000.
    EXPECT_EQ(doc.Document.WorkingMinutesBetween(tbExclude, lathe, Day(2024, 1, 1), Day(2024, 7, 19)), 96000);
    // A day begun counts by its minutes in calendar time: one full day of 480 and 90 minutes up to
    // 1:30.
    EXPECT_EQ(doc.Document.WorkingMinutesBetween(tbExclude, lathe, Day(2024, 1, 1), At(2024, 1, 2, 1, 30)), 570);
    // Counting working days: these 200 calendar days from a Monday hold 144.
    doc.Document.SetDefaultCalcWorkdays(1);
    // 28 full weeks give 140 working days and the four days left over, Monday to Thursday, make
    // 144.
    EXPECT_EQ(doc.Document.WorkingMinutesBetween(tbExclude, lathe, Day(2024, 1, 1), Day(2024, 7, 19)), 144 * 480);
}

// A day is free through the resource's own week, a holiday or, if asked for, an absence. The
// resource "Always" works at weekends too, so that holidays can be told apart from weekdays off.
TEST(CalendarTest, FreeDaysByPosition)
{
    CalendarDocument doc(false, {PositionRecord("Lathe"), PositionRecord("Always", "", Week(420, 945, 480, true))});
    doc.Document.SetHolidays({Fixed(1, 5)});
    doc.Add(tbExclude, "Lathe", Day(2024, 5, 7), 480);
    const struct
    {
        // -9 is the value for no position. It is checked with a holiday, which is free for
        // everyone, and with an ordinary Thursday, which is not.
        int32_t position;
        double date;
        // Decides whether absences count: Lathe's absence on 7 May makes the day free with true
        // and leaves it a working day with false.
        bool withAbsences;
        bool free;
    } cases[] = {
        {0, Day(2024, 5, 6), true, false},  {0, Day(2024, 5, 7), true, true},   {0, Day(2024, 5, 7), false, false},
        {1, Day(2024, 5, 7), true, false},  {0, Day(2024, 5, 11), true, true},  {1, Day(2024, 5, 11), true, false},
        {0, Day(2024, 5, 1), false, true},
        {1, Day(2024, 5, 1), false, true},  {-9, Day(2024, 5, 1), false, true}, {-9, Day(2024, 5, 2), false, false},
        {0, Day(2030, 5, 4), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + " " + Text(c.date));
        EXPECT_EQ(doc.Document.IsFreeDay(c.position, c.date, c.withAbsences), c.free);
    }
}

// ---------------------------------------------------------------- date range and free days

struct TTask
{
    // A task without the working-day flag of an absence; "*" again stands for no position.
    const char* position;
    double start;
    int64_t minutes;
};


std::vector<std::string> Items(const tDateList& list)
{
    // An item becomes start, end, row and text with single blanks between them. Without a text the
    // string ends in a blank, and the expected strings must keep it.
    std::vector<std::string> texts;
    for (const TDateListItem& item : list)
        texts.push_back(Text(item.Start) + " " + Text(item.End) + " " + std::to_string(item.Row) + " " +
                        item.Text.toStdString());
    return texts;
}

// The range runs from the earliest start to the latest end or deadline, with 14 days added on both
// sides. Tasks from 6 May to 3 June therefore give 22 April to 17 June. An anchor outside
// stretches the range to exactly its own date, without the margin, unless it is too far away.
// Absences have no influence.
TEST(CalendarTest, DateRangeSpansTheValidTasksDeadlinesAndTheAnchor)
{
    // Without a valid task the range is laid around today, so the clock is fixed: 1 March 2024
    // less and plus 14 days gives 16 February and 15 March.
    const TPinnedDateClock clock(At(2024, 3, 1, 9, 30));
    const struct
    {
        const char* name;
        std::vector<TTask> tasks;
        double termin;    // of the first task; 0 for none
        // The width is applied before the margin: 800 pixels are 100 days, 6 May plus 100 is 14
        // August, and 14 days more give 28 August. A width of 0 demands nothing.
        int chartWidth;   // pixels; 8 pixels a day
        double anchor;
        double first;
        double last;
    } cases[] = {
        {"the tasks' span widened by 14 days", {{"Lathe", Day(2024, 5, 6), 960}, {"Saw", Day(2024, 6, 3), 480}}, 0, 0,
         Day(2024, 5, 20), Day(2024, 4, 22), Day(2024, 6, 17)},
        {"a deadline widens it", {{"Lathe", Day(2024, 5, 6), 960}}, Day(2024, 7, 1), 0, Day(2024, 5, 20),
         Day(2024, 4, 22), Day(2024, 7, 15)},
        {"at least a chart's width of days", {{"Lathe", Day(2024, 5, 6), 960}}, 0, 800, Day(2024, 5, 20),
         Day(2024, 4, 22), Day(2024, 8, 28)},
        {"stretched to a near anchor", {{"Lathe", Day(2024, 5, 6), 960}}, 0, 0, Day(2023, 12, 24), Day(2023, 12, 24),
         Day(2024, 5, 21)},
        {"a far anchor is dropped", {{"Lathe", Day(2024, 5, 6), 960}}, 0, 0, Day(1950, 1, 1), Day(2024, 4, 22),
         Day(2024, 5, 21)},
        {"no valid task: around today", {{"Lathe", 0, 960}}, 0, 0, Day(2024, 3, 1), Day(2024, 2, 16),
         Day(2024, 3, 15)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CalendarDocument doc(false);
        TRecordingDocument& document = doc.Document;
        document.ChartWidth = c.chartWidth;
        // The deadline column is appended, so its index is the old column count. The table has to
        // grow before the role can point to that column.
        const int terminColumn = document.GetColumnCount(tbTable);
        document.SetTableColumnCount(tbTable, terminColumn + 1);
        document.SetColumnOfRole(tbTable, TColumnRole::Termin, terminColumn);
        std::vector<TEntryData*> tasks;
        for (const TTask& t : c.tasks)
            tasks.push_back(doc.Add(tbTable, t.position, t.start, t.minutes));
        // Add has derived the fields already, so the deadline written afterwards needs a second
        // derivation, and the end is marked dirty again as it is in Add.
        if (c.termin != 0) {
            document.SetCellTextRaw(tasks[0], terminColumn, document.DateTimeToCellText(c.termin));
            document.UpdateEntryFields(tasks[0]);
            document.SetEndDateDirty(tasks[0], true);
        }
        // Absences never widen the range.
        doc.Add(tbExclude, "Lathe", Day(2026, 1, 5), 480);
        // The anchor is an input of the range and must be set before the update.
        document.SetChartAnchorDate(c.anchor);
        document.UpdateDateRange();
        EXPECT_EQ(Text(document.FirstDate()), Text(c.first));
        EXPECT_EQ(Text(document.LastDate()), Text(c.last));
        // No end depends on the range: each stays as computed, and is what
        // computing it again gives. A task without a start has none to keep.
        for (TEntryData* task : tasks) {
            // An entry with a start of 0 stays dirty and has no end that could be compared.
            if (task->Start() == 0)
                continue;
            // The test has not asked for this end since it was marked dirty: UpdateDateRange
            // computed it, as it needs the ends for the range.
            EXPECT_FALSE(task->EndDateDirty());
            const double end = task->End();
            // Marked dirty once more to force a computation under the new range, which must give
            // the end computed under the old one.
            document.SetEndDateDirty(task, true);
            EXPECT_EQ(Text(document.EntryEndDate(task)), Text(end));
        }
    }
}

// UpdateDateRange must leave the range alone while the document is busy, and a range that stays
// the same in whole days must not cost a repaint.
TEST(CalendarTest, DateRangeKeepsStillWhileBusyAndRepaintsOnlyOnChange)
{
    CalendarDocument doc(false);
    TRecordingDocument& document = doc.Document;
    doc.Add(tbTable, "Lathe", Day(2024, 5, 6), 960);
    document.SetChartAnchorDate(Day(2024, 5, 6));
    {
        // The guard holds for this block. The update inside it changes nothing, so the first date
        // is still the one set by the constructor.
        const TMainFormDocument::TBusyGuard busy(document, QString());
        document.UpdateDateRange();
        EXPECT_EQ(Text(document.FirstDate()), Text(Day(2024, 1, 1)));
    }
    // The skipped update is requested again once the guard is gone: 6 May less 14 days is 22
    // April.
    document.UpdateDateRange();
    EXPECT_EQ(Text(document.FirstDate()), Text(Day(2024, 4, 22)));
    // Taken after the update, so that the comparisons below count just the repaints caused by
    // SetDateRange.
    const int repaints = document.ChartInvalidations;
    // The same whole days: nothing to repaint.
    EXPECT_FALSE(document.SetDateRange(Day(2024, 4, 22) + 0.5, Day(2024, 5, 21) + 0.25));
    EXPECT_EQ(document.ChartInvalidations, repaints);
    // One day earlier at the front is a change: the call reports it and invalidates the chart
    // once.
    EXPECT_TRUE(document.SetDateRange(Day(2024, 4, 21), Day(2024, 5, 21)));
    EXPECT_EQ(document.ChartInvalidations, repaints + 1);
}

TEST(CalendarTest, FreeDaysOfTheChartAreWeekdaysOffPerRowAndHolidays)
{
    // Saw works every day; Lathe and both rows of Press Monday to Friday.
    CalendarDocument doc(false, {PositionRecord("Lathe"), PositionRecord("Press", "2"),
                                 PositionRecord("Saw", "", Week(420, 945, 480, true))});
    TRecordingDocument& document = doc.Document;
    // Besides a plain holiday there are two rules that must leave no trace in 2025: 29 February,
    // which that year lacks, and a disabled rule for 2 May.
    document.SetHolidays({THolidayData{QStringLiteral("Labour Day"), 1, 5, true, false}, Fixed(29, 2),
                          THolidayData{QStringLiteral("off"), 2, 5, false, false}});
    // Wednesday 1 May to Monday 6 May 2025 (exclusive), a common year.
    document.RebuildFreeDays(Day(2025, 4, 30) + 0.5, Day(2025, 5, 5));
    // The holiday comes once, with row -9 for all rows, and carries the rule's name. Saturday and
    // Sunday come as one item per row and day, not merged, for rows 0 to 2; row 3 is Saw, which
    // works then. Each end is the start of the following day.
    EXPECT_EQ(Items(document.FreeDays()), (std::vector<std::string>{
                                              "2025-05-01 00:00 2025-05-02 00:00 -9 Labour Day",
                                              "2025-05-03 00:00 2025-05-04 00:00 0 ",
                                              "2025-05-03 00:00 2025-05-04 00:00 1 ",
                                              "2025-05-03 00:00 2025-05-04 00:00 2 ",
                                              "2025-05-04 00:00 2025-05-05 00:00 0 ",
                                              "2025-05-04 00:00 2025-05-05 00:00 1 ",
                                              "2025-05-04 00:00 2025-05-05 00:00 2 ",
                                          }));
    // A row's holidays: its own days off and those of every row, dates only.
    tDateList list;
    // Saw has no day off of its own and gets just the holiday, here with row 0 and without the
    // name.
    document.AddHolidaysOfPosition(list, 3);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"2025-05-01 00:00 2025-05-02 00:00 0 "}));
    // Emptied so that the next count covers row 1 alone: the holiday, Saturday and Sunday.
    list.Clear();
    document.AddHolidaysOfPosition(list, 1);
    EXPECT_EQ(list.Count(), 3);
    // Over two years both get the holiday; 29 February only in the leap year.
    document.RebuildFreeDays(Day(2023, 6, 1), Day(2024, 6, 1));
    int holidays = 0;
    for (const TDateListItem& item : document.FreeDays())
        holidays += item.Row == TWorkingCalendar::NoPosition ? 1 : 0;
    // Holidays are laid out for whole calendar years touched by the range: 1 May 2023 counts
    // although the range begins in June, then come 29 February and 1 May 2024.
    EXPECT_EQ(holidays, 3);
}

// A week whose days given in `off` (0 = Sunday) are not worked, the others 7:00 to 15:45.
QString WeekOff(std::initializer_list<int> off)
{
    QStringList numbers;
    for (int d = 0; d < 7; ++d) {
        // Unlike Week, nothing is off by default: a weekend day that is not listed is worked.
        // WeekOff({1, 4}) is off on Monday and Thursday and works on Saturday and Sunday.
        const bool working = std::find(off.begin(), off.end(), d) == off.end();
        numbers << (working ? "1" : "0") << "420" << "945" << "480";
        for (int k = 0; k < 6; ++k)
            numbers << "0";
    }
    return numbers.join(QLatin1Char(','));
}

// The chart's free days written out one item per row and day, sorted by
// date, then holidays before rows, then by row.
std::vector<std::pair<double, std::string>> FreeDaysOneByOne(TMainFormDocument& document, double first, double last,
                                          const std::vector<THolidayData>& rules)
{
    // The order of the tuple's members is the order of the sort: date, then row, then name.
    // Holidays carry row -9 and so come before the rows of the same day.
    std::vector<std::tuple<double, int32_t, std::string>> items;
    // A range that begins at noon includes that whole day, so the walk starts from midnight.
    const double firstDay = std::trunc(first);
    for (int32_t row = 0; row < document.GetShownPositionCount(); ++row) {
        const TWeekWorkTimes week = document.GetWorkTimesOfPosition(row);
        // The end is exclusive, yet an end with a time of day lets its own day in: with 20 January
        // 6:00 as `last`, midnight of the 20th still lies before it.
        for (double day = firstDay; day < last; day += 1) {
            if (!week[size_t(TWorkingCalendar::WeekdayOf(int64_t(day)))].Enabled)
                items.emplace_back(day, row, std::string());
        }
    }
    // Holidays are not clipped to the range but listed for every year from the first day's to the
    // last day's. The callback gets the index of the rule, from which the name is taken.
    TWorkingCalendar::ForEachHolidayOfYears(rules, YearOfDate(firstDay), YearOfDate(std::trunc(last)),
                                            [&](int64_t day, size_t rule) {
                                                items.emplace_back(double(day), TWorkingCalendar::NoPosition,
                                                                   rules[rule].Name.toStdString());
                                            });
    std::sort(items.begin(), items.end());
    std::vector<std::pair<double, std::string>> texts;
    // The date is kept beside the text so that a window can be cut out by number without parsing
    // the text.
    for (const auto& [day, row, name] : items)
        texts.emplace_back(day, Text(day) + " " + Text(day + 1) + " " + std::to_string(row) + " " + name);
    return texts;
}

// The free days are kept per row as the weekdays it does not work, not as an
// item per row and day: every answer is the same as that of the full list,
// for rows of several different weeks, over a range that crosses a year.
TEST(CalendarTest, FreeDaysAnswerAsTheFullListDoes)
{
    // Lathe is row 0, Press rows 1 to 3, Saw row 4 and Mill rows 5 and 6. The weeks differ on
    // purpose, with days off on weekdays, at weekends, on both or not at all, so that a mix-up of
    // rows shows.
    CalendarDocument doc(false, {PositionRecord("Lathe"), PositionRecord("Press", "3", WeekOff({1, 4})),
                                 PositionRecord("Saw", "", Week(420, 945, 480, true)),
                                 PositionRecord("Mill", "2", WeekOff({0, 3, 6}))});
    TRecordingDocument& document = doc.Document;
    const std::vector<THolidayData> rules{THolidayData{QStringLiteral("New Year"), 1, 1, true, false},
                                          THolidayData{QStringLiteral("Christmas"), 25, 12, true, false},
                                          THolidayData{QStringLiteral("Easter Monday"), 1, 0, true, true},
                                          THolidayData{QStringLiteral("off"), 2, 1, false, false}};
    document.SetHolidays(rules);
    // Both limits carry a time of day to check that the document cuts them to whole days just as
    // the plain list does.
    const double first = Day(2024, 12, 9) + 0.5;
    const double last = Day(2025, 1, 20) + 0.25;
    document.RebuildFreeDays(first, last);
    // 1 + 3 + 1 + 2 rows; the row numbers used further down rest on this.
    ASSERT_EQ(document.GetShownPositionCount(), 7);
    const std::vector<std::pair<double, std::string>> dated = FreeDaysOneByOne(document, first, last, rules);
    std::vector<std::string> all;
    for (const auto& item : dated)
        all.push_back(item.second);
    // Compares the order too, not just the content. It is an ASSERT because the window checks
    // below make sense only if the full lists agree.
    ASSERT_EQ(Items(document.FreeDays()), all);
    // The three enabled holidays of both years touched, also outside the range.
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const std::string& t) { return t.find(" -9 ") != t.npos; }), 6);

    // A window of dates gives the items that start within it, in the same order.
    const struct
    {
        // The windows cross the new year, start and end at noon, reach before and beyond the
        // range, and cover a single day. A start at noon on 25 December leaves out the items of
        // that day, since they start at midnight.
        double From;
        double To;
    } windows[] = {{Day(2024, 12, 24), Day(2025, 1, 2)},
                   {Day(2024, 12, 25) + 0.5, Day(2024, 12, 29) + 0.5},
                   {Day(2024, 1, 1), Day(2024, 12, 10)},
                   {Day(2025, 1, 19), Day(2025, 12, 31)},
                   {Day(2025, 1, 5), Day(2025, 1, 5)}};
    for (const auto& w : windows) {
        SCOPED_TRACE(Text(w.From) + " .. " + Text(w.To));
        std::vector<std::string> expected;
        for (const auto& [start, t] : dated) {
            // Both limits are inclusive, which is why the window from 5 January to 5 January still
            // yields the free items of that Sunday.
            if (start >= w.From && start <= w.To)
                expected.push_back(t);
        }
        tDateList walked;
        document.ForEachFreeDay(w.From, w.To, [&](const TDateListItem& item) { walked.Add(item); });
        EXPECT_EQ(Items(walked), expected);
        // One row's days and the holidays.
        for (int32_t row : {0, 2, 5, 6, 7, TWorkingCalendar::NoPosition}) {
            std::vector<std::string> ofRow;
            for (const std::string& t : expected) {
                // The blanks around the number keep it from matching a part of a date or time, so
                // that " 0 " finds row 0 and not the zeros of "00:00".
                if (t.find(" " + std::to_string(row) + " ") != t.npos || t.find(" -9 ") != t.npos)
                    ofRow.push_back(t);
            }
            tDateList rowWalked;
            document.ForEachFreeDayOfRow(w.From, w.To, row,
                                         [&](const TDateListItem& item) { rowWalked.Add(item); });
            EXPECT_EQ(Items(rowWalked), ofRow) << "row " << row;
        }
    }
}

TEST(CalendarTest, AbsencesOfARowIncludeItsResourceAndThoseWithoutPosition)
{
    for (bool hoursMode : {false, true}) {
        SCOPED_TRACE(hoursMode ? "hours mode" : "days mode");
        CalendarDocument doc(hoursMode);
        TRecordingDocument& document = doc.Document;
        // Added out of date order, while the list below is expected by start. Lathe's absence is
        // there to show that another resource's entries stay out.
        doc.Add(tbExclude, "Press", Day(2024, 5, 8), 960);
        doc.Add(tbExclude, "*", Day(2024, 5, 6), 480);
        doc.Add(tbExclude, "Lathe", Day(2024, 5, 1), 480);
        // A start of 0 makes the entry invalid, and the list must leave it out although its
        // position matches.
        TEntryData* invalid = doc.Add(tbExclude, "Press", 0, 480);
        ASSERT_FALSE(invalid->Valid());
        // Press spans rows 1 and 2; its second row is blocked too.
        tDateList list;
        document.AddAbsencesOfRow(tbExclude, list, 2);
        // The end is exclusive here: 960 minutes from Wednesday 8 May cover the 8th and 9th, so
        // the item ends at the start of the 10th. This holds in hours mode too, because absences
        // cover whole days there.
        EXPECT_EQ(Items(list), (std::vector<std::string>{"2024-05-06 00:00 2024-05-07 00:00 0 ",
                                                         "2024-05-08 00:00 2024-05-10 00:00 0 "}));
        // Tasks in hours mode end where their work ends; in days mode on their last day.
        TEntryData* task = doc.Add(tbTable, "Saw", At(2024, 5, 6, 10, 0), hoursMode ? 60 : 480);
        list.Clear();
        document.AddAbsencesOfRow(tbTable, list, 3);
        ASSERT_EQ(list.Count(), 1);
        // The item's end is exclusive in both modes. In hours mode the moment the work ends is
        // that already; in days mode the last day has to be counted in, which adds 1.
        EXPECT_EQ(Text(list.GetItem(0).End), Text(document.EntryEndDate(task) + (hoursMode ? 0 : 1)));
    }
}

// ---------------------------------------------------------------- hang guards

TEST(CalendarTest, WalksWithoutWorkingTimeEndWithAnInvalidEntry)
{
    // 70 zeros are a complete week in which no day is enabled, unlike the weeks of the first two
    // cases, whose days are enabled but hold no minutes that could be used up.
    QStringList allOff;
    for (int i = 0; i < 70; ++i)
        allOff << "0";
    const struct
    {
        const char* name;
        QString week;
        bool hoursMode;
    } cases[] = {
        {"all-zero working minutes in hours mode", Week(420, 945, 0), true},
        {"negative working minutes in hours mode", Week(420, 945, -480), true},
        {"no working day in days mode", allOff.join(","), false},
        {"no working day in hours mode", allOff.join(","), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CalendarDocument doc(c.hoursMode, {PositionRecord("Idle", "", c.week)});
        TEntryData* task = doc.Add(tbTable, "Idle", Day(2024, 5, 6), 480);
        // An end from before the week was changed: the entry was valid.
        const int endColumn = doc.Document.ColumnOfRole(tbTable, TColumnRole::End);
        const QString kept = doc.Document.DateTimeToCellText(Day(2024, 5, 7));
        doc.Document.SetCellTextRaw(task, endColumn, kept);
        doc.Document.UpdateEntryFields(task);
        doc.Document.SetEndDateDirty(task, true);
        ASSERT_TRUE(task->Valid());
        // An empty result is how the walk reports that it found no end. EntryEndDate turns this
        // into 0 and makes the entry invalid.
        EXPECT_FALSE(doc.Document.CalculateEntryEnd(task).has_value());
        EXPECT_EQ(doc.Document.EntryEndDate(task), 0);
        EXPECT_FALSE(task->Valid());
        // The failure counts as computed: with the flag cleared, the next request need not repeat
        // a long walk that leads nowhere.
        EXPECT_FALSE(task->EndDateDirty());
        // The end from before is gone from the cell too: the entry shows no end.
        EXPECT_EQ(task->Cells()[endColumn], QString());
        EXPECT_EQ(task->End(), 0);
    }
}

TEST(CalendarTest, RowCountZeroAndZeroStartStillEnd)
{
    CalendarDocument doc(false, {PositionRecord("Zero", "0"), PositionRecord("Saw")});
    // A row count of "0" still gives one row, so Saw is row 1 and not row 0.
    ASSERT_EQ(doc.Document.PositionRows().size(), 2u);
    TEntryData* task = doc.Add(tbTable, "Saw", Day(2024, 5, 6), 960);
    EXPECT_EQ(Text(doc.Document.EntryEndDate(task)), Text(Day(2024, 5, 7)));
    // A start of 0 (a start cell that holds no date) has no end yet: nothing is cached.
    doc.Document.SetCellTextRaw(task, doc.Document.ColumnOfRole(tbTable, TColumnRole::Start), QString());
    doc.Document.UpdateEntryFields(task);
    ASSERT_EQ(task->Start(), 0);
    doc.Document.SetEndDateDirty(task, true);
    EXPECT_EQ(doc.Document.EntryEndDate(task), 0);
    // Unlike a walk that fails, a missing start leaves the flag set, so that the end is computed
    // as soon as a start is entered.
    EXPECT_TRUE(task->EndDateDirty());
}

// Runs the calendar engine alone, without a document, in whole minutes and day numbers instead of
// dates held as doubles.
TEST(CalendarTest, EngineWalkGivesUpAfterAHundredYears)
{
    TWorkingCalendar calendar;
    calendar.SetPositionCount(1);
    TWeekWorkTimes week = DefaultWorkTimes();
    // The days stay enabled and lose just their minutes, which separates the two modes: a walk by
    // minutes finds nothing to use up, while a count of days still works.
    for (TDayWorkTime& day : week)
        day.Minutes = 0;
    calendar.SetWorkTimes(0, week);
    const int64_t start = DateTimeToMinutes(Day(2024, 5, 6));
    EXPECT_FALSE(calendar.EndOfWork(0, start, 1, false).has_value());
    // The default week of an unknown position still works.
    EXPECT_EQ(calendar.EndOfWork(5, start, 60, false), start + 8 * 60);
    // Days mode counts enabled days, whatever their minutes.
    EXPECT_EQ(calendar.LastWorkingDay(0, DayOfMinutes(start), 960, false), DayOfMinutes(start) + 1);
}

// ---------------------------------------------------------------- overlaps

TEST(CalendarTest, OverlapsArePairsPerRowInSweepOrder)
{
    const struct
    {
        const char* name;
        bool hoursMode;
        std::vector<TTask> tasks;
        // Indexes into tasks as well. The ids of these entries go onto the ignore list before the
        // detection runs.
        std::vector<int> ignored;
        // The list is flat, two entries per pair, and an entry stands in it once for each pair.
        // {1, 2, 1, 0} is the pair of 1 and 2 and the pair of 1 and 0: task 1 runs to Friday and
        // stays the reference. In the chain, task 1 ends after task 0 and becomes the reference,
        // so task 2 is paired with 1.
        std::vector<int> overlaps; // indexes into tasks
    } cases[] = {
        {"days: end Tuesday, start Wednesday", false,
         {{"Lathe", Day(2024, 5, 6), 960}, {"Lathe", Day(2024, 5, 8), 480}}, {}, {}},
        {"days: end Tuesday, start Tuesday", false,
         {{"Lathe", Day(2024, 5, 6), 960}, {"Lathe", Day(2024, 5, 7), 480}}, {}, {0, 1}},
        {"hours: touching ends", true,
         {{"Lathe", At(2024, 5, 6, 10, 0), 60}, {"Lathe", At(2024, 5, 6, 11, 0), 60}}, {}, {}},
        {"hours: a minute too early", true,
         {{"Lathe", At(2024, 5, 6, 10, 0), 60}, {"Lathe", At(2024, 5, 6, 10, 59), 60}}, {}, {0, 1}},
        {"one long entry over two short ones", false,
         {{"Lathe", Day(2024, 5, 9), 480}, {"Lathe", Day(2024, 5, 6), 2400}, {"Lathe", Day(2024, 5, 7), 480}}, {},
         {1, 2, 1, 0}},
        {"a chain moves the reference on", false,
         {{"Lathe", Day(2024, 5, 6), 1440}, {"Lathe", Day(2024, 5, 7), 1440}, {"Lathe", Day(2024, 5, 9), 480}}, {},
         {0, 1, 1, 2}},
        {"rows from the last down, each by start", false,
         {{"Lathe", Day(2024, 5, 7), 480},
          {"Lathe", Day(2024, 5, 6), 960},
          {"Saw", Day(2024, 5, 6), 960},
          {"Saw", Day(2024, 5, 7), 480},
          {"Press (1)", Day(2024, 5, 6), 960},
          {"Press", Day(2024, 5, 7), 480}},
         {},
         {2, 3, 1, 0}},
        {"no position takes no part", false, {{"*", Day(2024, 5, 6), 960}, {"Lathe", Day(2024, 5, 6), 960}}, {}, {}},
        {"an ignored entry is not listed, its partner is", false,
         {{"Lathe", Day(2024, 5, 6), 960}, {"Lathe", Day(2024, 5, 7), 480}}, {0}, {1}},
    };
    // Entry ids are known only after the entries are added, so the cases hold indexes, which are
    // turned into ids here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CalendarDocument doc(c.hoursMode);
        std::vector<TEntryData*> tasks;
        for (const TTask& t : c.tasks)
            tasks.push_back(doc.Add(tbTable, t.position, t.start, t.minutes));
        for (int i : c.ignored)
            doc.Document.OverlapIgnoreList().insert(tasks[size_t(i)]->Id());
        // The ends are still dirty at this point, with the start in the End cell. The pairs can
        // come out right only because the detection works with computed ends.
        doc.Document.DetectOverlaps();
        std::vector<int32_t> expected;
        for (int i : c.overlaps)
            expected.push_back(tasks[size_t(i)]->Id());
        EXPECT_EQ(doc.Document.OverlapList(), expected);
        for (size_t i = 0; i < tasks.size(); ++i) {
            // An entry that is ignored or has no partner must be reported as not listed, so every
            // task is checked and not just the expected ones.
            const bool listed = std::find(expected.begin(), expected.end(), tasks[i]->Id()) != expected.end();
            EXPECT_EQ(doc.Document.IsInOverlapList(tasks[i]), listed) << i;
        }
    }
}

// The detection compares entries on shown rows, and its list holds ids instead of pointers, so it
// can outlive the entries it names.
TEST(CalendarTest, HiddenRowsAreNotComparedAndGoneEntriesDropOut)
{
    CalendarDocument doc(false);
    TEntryData* a = doc.Add(tbTable, "Lathe", Day(2024, 5, 6), 960);
    TEntryData* b = doc.Add(tbTable, "Lathe", Day(2024, 5, 7), 480);
    doc.Document.DetectOverlaps();
    ASSERT_EQ(doc.Document.OverlapList(), (std::vector<int32_t>{a->Id(), b->Id()}));

    doc.Document.AddResourceGroup(QStringLiteral("saws"), MemberList({PositionRecord("Saw")}));
    doc.Document.SetGroupTabIndex(1);
    doc.Document.TabControl1Change(nullptr);
    doc.Document.DetectOverlaps();
    // The new run replaces the list: the pair found before does not survive once its row is
    // hidden.
    EXPECT_TRUE(doc.Document.OverlapList().empty());

    doc.Document.SetGroupTabIndex(0);
    doc.Document.TabControl1Change(nullptr);
    doc.Document.DetectOverlaps();
    // Read before the node is deleted, because `b` must not be used afterwards.
    const int32_t id = b->Id();
    doc.Document.TreeOfTable(tbTable)->DeleteNode(b->Node());
    // The list keeps ids; an entry that is gone resolves to nothing.
    EXPECT_EQ(doc.Document.OverlapEntries(), (std::vector<TEntryData*>{a}));
    // Removes the id itself, which OverlapEntries has just passed over. The partner stays listed
    // until the next detection.
    doc.Document.ForgetOverlapsOf(id);
    EXPECT_EQ(doc.Document.OverlapList(), (std::vector<int32_t>{a->Id()}));
}

// ---------------------------------------------------------------- date lists

TEST(CalendarTest, DateListsSortByStartThenEnd)
{
    tDateList list;
    // Sorting an empty list must be harmless and leave it empty.
    list.SortByDate();
    EXPECT_TRUE(list.IsEmpty());
    // The arguments are start, end, row, entry id and text; the id serves to follow the order
    // after the sort.
    list.Add(TDateListItem(5, 9, 0, 1, QString()));
    list.Add(TDateListItem(5, 6, 0, 2, QString()));
    list.Add(TDateListItem(1, 20, 0, 3, QString()));
    list.SortByDate();
    std::vector<int32_t> order;
    for (const TDateListItem& item : list)
        order.push_back(item.EntryId);
    // Entry 3 comes first by its start of 1, although it ends last at 20. Entries 2 and 1 both
    // start at 5, so the ends 6 and 9 decide.
    EXPECT_EQ(order, (std::vector<int32_t>{3, 2, 1}));
    // Row and text take no part in the comparison: items with the same start and end count as
    // equal.
    EXPECT_EQ(CompareDateListItems(TDateListItem(5, 6, 1, 0, "a"), TDateListItem(5, 6, 2, 0, "b")), 0);
    EXPECT_EQ(CompareDateListItems(list.GetItem(1), list.GetItem(2)), -1);
    EXPECT_EQ(CompareDateListItems(list.GetItem(2), list.GetItem(0)), 1);
}

} // namespace

namespace {

TEST(CalendarTest, ARangeThatMovesRecomputesNoEnd)
{
    // The calendar does not depend on the range: a task far beyond the
    // plan widens the range, and what was computed stays computed.
    CalendarDocument doc(false);
    std::vector<TEntryData*> tasks;
    // The starts move on by a day each, so some fall on a weekend, and the two resources take
    // turns.
    for (int i = 0; i < 20; ++i)
        tasks.push_back(doc.Add(tbTable, i % 2 ? "Lathe" : "Saw", Day(2024, 5, 6) + i, 960));
    doc.Document.UpdateDateRange();
    // Requesting each end here makes sure that all are computed before the range moves.
    for (TEntryData* task : tasks) {
        ASSERT_NE(doc.Document.EntryEndDate(task), 0);
        ASSERT_FALSE(task->EndDateDirty());
    }
    const double lastBefore = doc.Document.LastDate();
    doc.Add(tbTable, "Lathe", Day(2027, 3, 1), 960);
    doc.Document.UpdateDateRange();
    // Confirms that the late task did move the range; without that the check below would pass for
    // no reason.
    ASSERT_GT(doc.Document.LastDate(), lastBefore);
    // Looks at the flag without requesting the end, since a request would compute it and clear the
    // flag that the test is after.
    for (TEntryData* task : tasks)
        EXPECT_FALSE(task->EndDateDirty()) << "task " << task->Id();
}

} // namespace
