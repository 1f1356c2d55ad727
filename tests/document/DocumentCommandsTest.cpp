// The document commands of the main window: the two overlap solvers, the
// resource arithmetic, split and copy, the enabling rules and the small
// commands whose dialogs the higher layers provide.
#include "EditingTestSupport.h"

#include "document/DateRoutines.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace orvdoc;

namespace {

// Overlaps are detected for real here, and the dialogs of the higher layers
// answer what a test sets.
class TCommandsDocument : public TEditingDocument
{
public:
    using TEditingDocument::TEditingDocument;

    // Both overrides go straight to TMainFormDocument and step over whatever TEditingDocument puts
    // in between, so overlap lists and date ranges in these tests come from the real computation.
    void RecomputeOverlaps() override { TMainFormDocument::RecomputeOverlaps(); }
    void RecomputeDateRange() override { TMainFormDocument::RecomputeDateRange(); }

    // The scripted reply of the date question. Left empty it stands for a cancelled dialog, which
    // is how the cancel test uses it.
    std::optional<double> GotoAnswer;
    // Holds the date the command proposed. It stays empty until the question is asked, so a test
    // can tell "not asked" from "asked with some date".
    std::optional<double> GotoAsked;
    // Each scroll request in call order, as vertical pixel offset and date. An empty list proves
    // that a command did not scroll.
    std::vector<std::pair<int, double>> ScrollTargets;
    // One shared log for the dialog hooks below, so a test can check the order of the calls and
    // not just that they happened.
    QStringList Calls;

    std::optional<double> AskGotoDate(double initial) override
    {
        GotoAsked = initial;
        return GotoAnswer;
    }
    void SetScrollTarget(int targetY, double date) override { ScrollTargets.emplace_back(targetY, date); }
    void CheckHolidayDialogFirstRange() override { Calls << "first range"; }
    void HolidayDialogRadioButton1Click() override { Calls << "range click"; }
    void ShowHolidayDialog() override { Calls << "show evaluation"; }
    // The dates go into the log as formatted numbers. The test builds its expected text with the
    // same arg calls, so both sides are rounded alike.
    void SetArchivDialogDates(double from, double to, double date) override
    {
        Calls << QStringLiteral("archive dates %1 %2 %3").arg(from).arg(to).arg(date);
    }
    void ArchivDialogDateTimePicker1Change() override { Calls << "recount"; }
    void ShowArchivDialog() override { Calls << "show archive"; }
    void ShowUnarchiveDialog() override { Calls << "show unarchive"; }
};

// Lathe (one row), Press (three rows: Press, Press (1), Press (2)) and Saw,
// all Monday to Friday; the chart over 2024.
class DocumentCommandsTest : public ::testing::Test
{
protected:
    // Members are built in this order and destroyed in reverse: the format settings and the clock
    // are pinned before Document is constructed and stay pinned until it is gone.
    TFormatSettingsScope Settings{PinnedGermanSettings()};
    // Fixes "today" at 1 March 2024. The archive test relies on the date part of this value.
    TPinnedDateClock Clock{At(2024, 3, 1, 9, 30)};
    TCommandsDocument Document;

    void SetUp() override { Reset(false); }

    // Brings the one Document of the fixture back to a known state. Tests that loop over cases
    // call it once per case, so entries, resources, answers and undo records of one case do not
    // reach the next. It does not touch ClientConnected or ServerActive; tests that set them clear
    // them again themselves.
    void Reset(bool hoursMode)
    {
        Document.InitDefaultTable(tbTable);
        Document.InitDefaultTable(tbExclude);
        // Passing 1 selects hours and 0 selects days. The day-mode cases count 480 minutes as one
        // working day, so 1440 is three days and 2400 is a full Monday to Friday.
        Document.SetMinUnit(hoursMode ? 1 : 0);
        Document.SetDefaultCalcWorkdays(1);
        // The order matters: resources get the indexes 0, 1 and 2, and their rows count through as
        // Lathe 0, Press 1 to 3 and Saw 4. Many expected numbers below depend on this.
        SetPositions(Document, {PositionRecord("Lathe"), PositionRecord("Press", "3"), PositionRecord("Saw")});
        // Index 0 is the Summary tab. Setting the index is followed by the change handler here and
        // in the Summary tab test, so the document takes up the new tab.
        Document.SetGroupTabIndex(0);
        Document.TabControl1Change(nullptr);
        Document.SetChartRange(Day(2024, 1, 1), Day(2024, 12, 31), Day(2024, 1, 1));
        Document.ClearResourceGroups();
        Document.SetColumnWidth(8);
        // The logs and the undo list are emptied last, after all the setup calls, so anything
        // those calls left behind is not counted as the work of the command under test.
        Document.Answers.clear();
        Document.Messages.clear();
        Document.UndoRedo().Clear();
    }

    // An entry as a document holds it after it was read: cells written, no undo record.
    TEntryData* Add(TWhichTable table, const QString& position, double start, int64_t minutes)
    {
        // Holds for the whole function, so the cells written below leave no record and UndoCount()
        // sees just the command's own steps.
        const TUndoSuspendGuard quiet(Document.UndoRedo());
        TEntryData* entry = Document.AddEntry(Document.NextEntryId(), table, eoQuiet, -1.0, -1, -1);
        // Columns are looked up by role because the helper serves both tables and so does not rely
        // on where either one keeps its position, start and length.
        const auto set = [&](TColumnRole role, const QString& text) {
            Document.SetCellText(entry, Document.ColumnOfRole(table, role), text, eoQuiet);
        };
        set(TColumnRole::Position, position);
        set(TColumnRole::Start, Document.DateTimeToCellText(start));
        set(TColumnRole::Length, Document.MinutesToLengthText(table, minutes));
        // The note carries the entry's own id, so no two tasks of a case share it. A copied or
        // split task that shows the note therefore proves which entry its cells came from.
        if (table == tbTable)
            Document.SetCellText(entry, 5, QStringLiteral("note %1").arg(entry->Id()), eoQuiet);
        return entry;
    }
    TEntryData* Task(const QString& position, double start, int64_t minutes)
    {
        return Add(tbTable, position, start, minutes);
    }

    // Returns the stored text of a cell. Expected dates go through Text() below, so both sides are
    // compared in the document's own format and not as floating point numbers.
    QString Cell(const TEntryData* entry, TColumnRole role) const { return Document.GetRoleCellText(entry, role); }
    QString Text(double date) const { return Document.DateTimeToCellText(date); }

    // Both tables cell by cell in tree order, with every end computed, and
    // the resources with the groups' member lists.
    std::string State()
    {
        // Asks for every end before the snapshot is taken, so two snapshots cannot differ merely
        // because an end had been computed for one and not yet for the other.
        for (TWhichTable table : {tbTable, tbExclude}) {
            for (TEntryData* entry : Document.EntriesOf(table))
                Document.EntryEndDate(entry);
        }
        // Resource rows and group members are kept apart from the table contents. Adding them
        // makes the comparison notice a row or a renamed group member that an undo failed to take
        // back.
        const TMainFormDocument::TResourceState resources = Document.SaveResourceState();
        return Document.Contents() + "\n" + resources.Items.join(QLatin1Char('/')).toStdString() + "\n" +
               resources.Groups.join(QLatin1Char('/')).toStdString();
    }

    void Select(const std::vector<TEntryData*>& entries)
    {
        // The old selection is dropped first, so an empty list deselects everything. The order of
        // the list carries no meaning; the focus test passes it reversed on purpose.
        TDocumentGridTree* tree = Document.TreeOfTable(tbTable);
        tree->ClearSelection();
        for (TEntryData* entry : entries)
            tree->SetSelected(entry->Node(), true);
    }

    // The chart's mouse over `date`, at one pixel per minute from that day's midnight.
    void MouseAt(double date)
    {
        // The chart starts at midnight of the wanted day, which makes x the minutes since then.
        // Day(2024, 5, 8) + 0.4 gives 0.4 * 1440 = 576, that is 09:36.
        const double origin = std::floor(date);
        Document.SetChartRange(Day(2024, 1, 1), Day(2024, 12, 31), origin);
        Document.SetColumnWidth(1440);
        // Rounding is needed because a time such as 13:00 is stored as a binary fraction of a day
        // and could otherwise be cut to the minute before.
        Document.SetChartMousePoint(QPoint(int(std::lround((date - origin) * 1440)), 5));
    }

    // Undo steps: a record of group -1 alone, else a run of records of one group.
    size_t UndoCount()
    {
        // Counts what a user would have to undo one by one. Records with the groups -1, -1, 7, 7,
        // 8 give four steps: each -1 stands alone, the two 7s are one run, and 8 starts another. A
        // -1 between two runs of the same group also separates them.
        size_t steps = 0;
        int32_t group = -1;
        for (const TUndoRedo::TRecord& record : Document.UndoRedo().UndoList()) {
            if (record->GroupId < 0 || record->GroupId != group)
                ++steps;
            group = record->GroupId;
        }
        return steps;
    }
};

// ---------------------------------------------------------------- resource arithmetic

TEST_F(DocumentCommandsTest, ResourceOfAPositionIndexWithItsLastRowAndOneAboveItsFirst)
{
    // Row 2 shows the rule: it lies in resource 1, whose rows are 1 to 3, so the last row is 3 and
    // the value for the first is 1 + 1 = 2. Rows -1 and 5 lie outside the five rows, and all three
    // functions answer -1.
    const struct
    {
        int32_t p;
        int group;
        int32_t last;
        int32_t firstPlusOne;
    } cases[] = {
        {-1, -1, -1, -1}, {0, 0, 0, 1}, {1, 1, 3, 2}, {2, 1, 3, 2}, {3, 1, 3, 2}, {4, 2, 4, 5}, {5, -1, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p);
        EXPECT_EQ(Document.GroupOfRow(c.p), c.group);
        EXPECT_EQ(Document.LastRowOfResource(c.p), c.last);
        EXPECT_EQ(Document.FirstRowOfResource(c.p), c.firstPlusOne);
    }
}

TEST_F(DocumentCommandsTest, AddedRowKeepsEveryEntryOnItsResourceAndRenamesTheGroupMember)
{
    // A group stores the whole resource record, row count included. Adding a row changes that
    // record, so the stored member must change with it or it would no longer match the resource.
    const QString press = Document.GetPositionItems(false, true).GetItem(1);
    Document.AddResourceGroup(QStringLiteral("presses"), MemberList({press}));
    TEntryData* onPress = Task(QStringLiteral("Press (2)"), Day(2024, 5, 6), 480);
    TEntryData* onSaw = Task(QStringLiteral("Saw"), Day(2024, 5, 6), 480);
    // An entry of the second table on the same resource, because the row indexes of both tables
    // have to shift.
    TEntryData* absent = Add(tbExclude, QStringLiteral("Saw"), Day(2024, 5, 7), 480);
    ASSERT_EQ(onSaw->PositionIndex(), 4);

    // Press takes up rows 1 to 3, so its new row becomes 4 and Saw moves from 4 to 5.
    ASSERT_TRUE(Document.AddRowToResource(1, true));
    const TCommaText items = Document.GetPositionItems(true, true);
    ASSERT_EQ(items.Count(), 6);
    // The first row of a resource has no number, so the fourth row of Press is called "Press (3)".
    EXPECT_EQ(items.GetSubSubItem(4, 0, 0), QStringLiteral("Press (3)"));
    // The unexpanded list has one item per resource; its sub item 2 holds the number of rows as
    // text.
    EXPECT_EQ(Document.GetPositionItems(false, true).GetSubItem(1, 2), QStringLiteral("4"));
    EXPECT_EQ(Document.GetPositionItems(false, true).GetSubSubItem(1, 0, 0), QStringLiteral("Press"));
    // The group names the resource as it is now.
    EXPECT_EQ(TCommaText::CreateFromCommaText(Document.PositionGroups()[1]).GetItem(0),
              Document.GetPositionItems(false, true).GetItem(1));
    EXPECT_EQ(Cell(onPress, TColumnRole::Position), QStringLiteral("Press (2)"));
    // The new row goes behind the existing ones, so entries on Press keep both name and index.
    EXPECT_EQ(onPress->PositionIndex(), 3);
    // Entries behind the insertion keep their name while their index goes up by one. If just one
    // of the two changed, they would silently land on another resource.
    for (TEntryData* entry : {onSaw, absent}) {
        EXPECT_EQ(Document.GetRoleCellText(entry, TColumnRole::Position), QStringLiteral("Saw"));
        EXPECT_EQ(entry->PositionIndex(), 5);
    }
    EXPECT_EQ(Document.EntryRow(onSaw), 5);
}

// ---------------------------------------------------------------- push-later solver

struct TTaskCase
{
    const char* position;
    double start;
    int64_t minutes;
    // The start after the run. The length is checked against the value the task was created with,
    // since the solver may move a task but not shorten it.
    double expectedStart;
};

TEST_F(DocumentCommandsTest, PushLaterSolverMovesLaterTasksBehindTheEarlierOnes)
{
    // In the first case A takes Monday to Wednesday, so B moves from Tuesday to Thursday the 9th.
    // That pushes C, which began on the 9th, to Friday the 10th. In the third case the tasks on
    // Saw and "Press (1)" are solved in one run, while the task on "Press" stays, since the rows
    // of one resource do not clash with each other.
    const struct
    {
        const char* name;
        bool hoursMode;
        std::vector<TTaskCase> tasks;
    } cases[] = {
        {"days: B behind A keeping its length, C behind B",
         false,
         {{"Lathe", Day(2024, 5, 6), 1440, Day(2024, 5, 6)},
          {"Lathe", Day(2024, 5, 7), 480, Day(2024, 5, 9)},
          {"Lathe", Day(2024, 5, 9), 480, Day(2024, 5, 10)}}},
        {"hours: the next start is the previous end, gap 0",
         true,
         {{"Lathe", At(2024, 5, 6, 10, 0), 120, At(2024, 5, 6, 10, 0)},
          {"Lathe", At(2024, 5, 6, 11, 0), 60, At(2024, 5, 6, 12, 0)}}},
        {"every row in one run; a task before the first overlap stays",
         false,
         {{"Saw", Day(2024, 5, 2), 480, Day(2024, 5, 2)},
          {"Saw", Day(2024, 5, 6), 960, Day(2024, 5, 6)},
          {"Saw", Day(2024, 5, 7), 480, Day(2024, 5, 8)},
          {"Press (1)", Day(2024, 5, 13), 960, Day(2024, 5, 13)},
          {"Press (1)", Day(2024, 5, 14), 480, Day(2024, 5, 15)},
          {"Press", Day(2024, 5, 14), 480, Day(2024, 5, 14)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset(c.hoursMode);
        // Filled in the order of c.tasks, so the same index finds a task and its expectation
        // further down.
        std::vector<TEntryData*> tasks;
        for (const TTaskCase& t : c.tasks)
            tasks.push_back(Task(t.position, t.start, t.minutes));
        // The tasks were added quietly, so the check is asked for explicitly. It fills the overlap
        // list, and the solver is not enabled while nothing is listed.
        Document.RequestOverlapCheck(false);
        ASSERT_TRUE(Document.ActionSolveOverlappingUpdate());

        Document.ActionSolveOverlappingExecute(nullptr);
        for (size_t i = 0; i < tasks.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(Cell(tasks[i], TColumnRole::Start), Text(c.tasks[i].expectedStart));
            EXPECT_EQ(Document.EntryLengthMinutes(tasks[i]), c.tasks[i].minutes);
        }
        // The list is already up to date when the command returns, without another request from
        // the caller. A run that solved everything shows no message.
        EXPECT_TRUE(Document.OverlapList().empty());
        EXPECT_TRUE(Document.Messages.isEmpty());
    }
}

TEST_F(DocumentCommandsTest, PushLaterSolverThatCannotResolveStopsAndSaysSo)
{
    // A is ignored, so only B is listed; nothing starts behind B that could move.
    TEntryData* a = Task(QStringLiteral("Lathe"), Day(2024, 5, 6), 1440);
    TEntryData* b = Task(QStringLiteral("Lathe"), Day(2024, 5, 7), 480);
    // The id must be in the ignore list before the check below, because detection leaves ignored
    // tasks out of its result.
    Document.OverlapIgnoreList().insert(a->Id());
    Document.RequestOverlapCheck(false);
    ASSERT_EQ(Document.OverlapList(), std::vector<int32_t>{b->Id()});

    Document.ActionSolveOverlappingExecute(nullptr);
    EXPECT_EQ(Document.Messages, QStringList{QStringLiteral("Some overlapping tasks could not be resolved.")});
    // B keeps its date and stays listed, so the user can still find the conflict the message
    // speaks of.
    EXPECT_EQ(Cell(b, TColumnRole::Start), Text(Day(2024, 5, 7)));
    EXPECT_EQ(Document.OverlapList(), std::vector<int32_t>{b->Id()});
    // A run that moved nothing still counts as one undo step.
    EXPECT_EQ(UndoCount(), 1u);
}

// ---------------------------------------------------------------- per-resource solver

TEST_F(DocumentCommandsTest, PerResourceSolverAnswers)
{
    // This is the question about Lathe, whatever the user answers; the Ignore case expects the
    // same text. Each question names the resource that needs the row.
    const QString yes = QStringLiteral("Need to add a Row to \"Lathe\". Proceed?");
    const QString yesSaw = QStringLiteral("Need to add a Row to \"Saw\". Proceed?");
    const struct
    {
        const char* name;
        // Replies in the order of the questions. Yes to all needs a single entry, since it also
        // covers the question about Saw that would follow.
        std::vector<int> answers;
        QStringList messages;
        // Position cells of Lathe's A and B, then Saw's C and D.
        QStringList positions;
        QString latheRows;
        QString sawRows;
        // Whether a fresh detection after the run still finds overlaps. For the Ignore case this
        // is the real check, as the tasks still overlap in time.
        bool listedAfterDetection;
    } cases[] = {
        {"Yes adds a row and moves the later-starting task into it",
         {mrYes, mrYes},
         {yes, yesSaw},
         {"Lathe", "Lathe (1)", "Saw", "Saw (1)"},
         "2",
         "2",
         false},
        {"Yes to all asks once", {mrYesToAll}, {yes}, {"Lathe", "Lathe (1)", "Saw", "Saw (1)"}, "2", "2", false},
        {"Ignore leaves both tasks, and they are no longer reported",
         {mrIgnore, mrIgnore, mrIgnore, mrIgnore},
         // The later task of each pair first, then its partner, which is still listed.
         {yes, yesSaw, yes, yesSaw},
         {"Lathe", "Lathe", "Saw", "Saw"},
         "",
         "",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset(false);
        // A and B share Lathe, C and D share Saw. In each pair the first lasts three days and the
        // second begins on its second day, so one extra row per resource is enough.
        const std::vector<TEntryData*> tasks{
            Task(QStringLiteral("Lathe"), Day(2024, 5, 6), 1440), Task(QStringLiteral("Lathe"), Day(2024, 5, 7), 480),
            Task(QStringLiteral("Saw"), Day(2024, 5, 13), 1440), Task(QStringLiteral("Saw"), Day(2024, 5, 14), 480)};
        Document.RequestOverlapCheck(false);
        Document.Answers = c.answers;

        Document.ActionSolveOverlappingSingleExecute(nullptr);
        EXPECT_EQ(Document.Messages, c.messages);
        for (size_t i = 0; i < tasks.size(); ++i) {
            EXPECT_EQ(Cell(tasks[i], TColumnRole::Position), c.positions[qsizetype(i)]) << i;
            // This solver changes rows and not dates. Even indexes are the earlier tasks, on the
            // 6th and 13th, and odd ones the later tasks, on the 7th and 14th.
            EXPECT_EQ(Cell(tasks[i], TColumnRole::Start),
                      Text(i % 2 ? Day(2024, 5, i < 2 ? 7 : 14) : Day(2024, 5, i < 2 ? 6 : 13)));
        }
        const TCommaText resources = Document.GetPositionItems(false, true);
        // The row count stays empty for a resource with a single row and reads "2" once a row was
        // added.
        EXPECT_EQ(resources.GetSubItem(0, 2), c.latheRows);
        EXPECT_EQ(resources.GetSubItem(2, 2), c.sawRows);
        EXPECT_TRUE(Document.OverlapList().empty());
        // Detecting again shows that the result holds: a list that was merely emptied would fill
        // up here, and ignored tasks have to stay out of it.
        Document.DetectOverlaps();
        EXPECT_EQ(!Document.OverlapList().empty(), c.listedAfterDetection);
        // All changes of a run share one step, over both resources. A run answered with Ignore
        // throughout also leaves one, although no task moved.
        EXPECT_EQ(UndoCount(), 1u);
    }
}

TEST_F(DocumentCommandsTest, PerResourceSolverOnAThreeRowResourceNeverUsesTheFirstRow)
{
    // B is the later starter of the pair and the one that moves; A keeps its row. In the last case
    // C blocks "Press (1)" on the 7th, so from "Press (2)" there is no free row except the first.
    // That one is passed over, and the resource grows to "Press (3)".
    const struct
    {
        const char* name;
        const char* row;     // where A and B overlap
        bool secondRowTaken; // C stands on Press (1) at their time
        std::vector<int> answers;
        const char* expectedB; // where B ends up
        int questions;
    } cases[] = {
        {"second row: down into the free third", "Press (1)", false, {}, "Press (2)", 0},
        {"third row: up to the free second", "Press (2)", false, {}, "Press (1)", 0},
        {"third row, second taken: a new fourth row, not the free first", "Press (2)", true, {mrYes}, "Press (3)", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset(false);
        TEntryData* a = Task(c.row, Day(2024, 5, 6), 1440);
        TEntryData* b = Task(c.row, Day(2024, 5, 7), 480);
        if (c.secondRowTaken)
            Task(QStringLiteral("Press (1)"), Day(2024, 5, 7), 480);
        Document.RequestOverlapCheck(false);
        Document.Answers = c.answers;

        Document.ActionSolveOverlappingSingleExecute(nullptr);
        // A move into an existing free row happens without asking. Only a new row needs the user's
        // consent.
        EXPECT_EQ(Document.Messages.size(), c.questions);
        EXPECT_EQ(Cell(a, TColumnRole::Position), QString::fromLatin1(c.row));
        EXPECT_EQ(Cell(b, TColumnRole::Position), QString::fromLatin1(c.expectedB));
        // None of the tasks was placed on the first row, so if it is in use now, the solver put
        // something there.
        EXPECT_FALSE(Document.IsPositionInUse(tbTable, QStringLiteral("Press")));
        EXPECT_TRUE(Document.OverlapList().empty());
    }
}

TEST_F(DocumentCommandsTest, PerResourceSolverCancelRevertsTheWholeRunAndRestoresTheViewOptions)
{
    // Stands on another resource in June and overlaps nothing. Its id serves below as an ignore
    // entry that the cancelled run did not make.
    const int32_t other = Task(QStringLiteral("Press"), Day(2024, 6, 3), 480)->Id();
    Task(QStringLiteral("Lathe"), Day(2024, 5, 6), 1440);
    Task(QStringLiteral("Lathe"), Day(2024, 5, 7), 480);
    Task(QStringLiteral("Saw"), Day(2024, 5, 13), 1440);
    Task(QStringLiteral("Saw"), Day(2024, 5, 14), 480);
    Document.SetHideEmptyResources(true);
    Document.SetHideEmptyMultiRowResources(true);
    // Applies the two hide options to the visible rows before they are recorded for the later
    // comparison.
    Document.RebuildRowMap();
    // An answer of an earlier run.
    Document.OverlapIgnoreList().insert(other);
    Document.RequestOverlapCheck(false);
    // Taken after the overlap check, so everything that differs later was caused by the command.
    const std::string before = State();
    const QString shownBefore = Document.GroupPositions().GetCommaText();

    // Lathe gets its row, then the question about Saw is cancelled.
    Document.Answers = {mrYes, mrCancel};
    Document.ActionSolveOverlappingSingleExecute(nullptr);
    EXPECT_EQ(Document.Messages.size(), 2);
    // Cancel at the second question also takes back the row that Lathe already got with the first
    // answer.
    EXPECT_EQ(State(), before);
    EXPECT_TRUE(Document.HideEmptyResources());
    EXPECT_TRUE(Document.HideEmptyMultiRowResources());
    EXPECT_EQ(Document.GroupPositions().GetCommaText(), shownBefore);
    // The revert leaves no undo step and no redo step, so a cancelled run cannot be brought back
    // by redo.
    EXPECT_EQ(UndoCount(), 0u);
    EXPECT_FALSE(Document.UndoRedo().CanRedo());
    // Nothing refers to entries that went with the revert.
    EXPECT_EQ(Document.OverlapIgnoreList(), (std::unordered_set<int32_t>{other}));
    for (int32_t id : Document.OverlapList())
        EXPECT_NE(Document.FindEntryById(id), nullptr);
    // Both tasks of both pairs are listed again, as they were before the run.
    EXPECT_EQ(Document.OverlapList().size(), 4u);
}

TEST_F(DocumentCommandsTest, PerResourceSolverRunsOnlyFromTheSummaryTab)
{
    Task(QStringLiteral("Lathe"), Day(2024, 5, 6), 1440);
    Task(QStringLiteral("Lathe"), Day(2024, 5, 7), 480);
    // Creates the group whose tab has index 1. The change handler is called after the switch, so
    // the document really shows the group and not Summary.
    Document.AddResourceGroup(QStringLiteral("lathes"), MemberList({PositionRecord("Lathe")}));
    Document.SetGroupTabIndex(1);
    Document.TabControl1Change(nullptr);
    Document.RequestOverlapCheck(false);
    const std::string before = State();

    // There are overlaps to solve and no network is active, so the tab is the reason for stopping.
    // The message comes before any change or undo record.
    Document.ActionSolveOverlappingSingleExecute(nullptr);
    EXPECT_EQ(Document.Messages, QStringList{QStringLiteral("Please call this function from Summary view.")});
    EXPECT_EQ(State(), before);
    EXPECT_EQ(UndoCount(), 0u);
}

// ---------------------------------------------------------------- split and copy

TEST_F(DocumentCommandsTest, SplitReplacesTheTaskByTwoPartsOfTheSameTotalLength)
{
    // Lengths count working time, not elapsed time. From Thursday the 9th to Monday the 13th just
    // Thursday and Friday count, so the first part is 960. From 10:00 to 13:00 in the hours case
    // 150 of the 180 minutes count, as a break lies between, which leaves 450 for the second part.
    const struct
    {
        const char* name;
        bool hoursMode;
        const char* position;
        double start;
        int64_t minutes;
        double mouse;
        int64_t firstMinutes;
        double secondEnd; // the original's end
    } cases[] = {
        {"days: Mon-Fri at Wednesday", false, "Lathe", Day(2024, 5, 6), 2400, Day(2024, 5, 8) + 0.4, 960,
         Day(2024, 5, 10)},
        {"days: over a weekend, at Monday", false, "Lathe", Day(2024, 5, 9), 2400, Day(2024, 5, 13), 960,
         Day(2024, 5, 15)},
        {"days: the last day", false, "Saw", Day(2024, 5, 6), 2400, Day(2024, 5, 10), 1920, Day(2024, 5, 10)},
        {"hours: the time of day under the mouse, over a break", true, "Lathe", At(2024, 5, 6, 10, 0), 600,
         At(2024, 5, 6, 13, 0), 150, At(2024, 5, 7, 12, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset(c.hoursMode);
        // Tasks before and after the original make its place in the table visible: both parts are
        // expected at the end, behind these two.
        Task(QStringLiteral("Saw"), Day(2024, 4, 1), 480);
        TEntryData* original = Task(c.position, c.start, c.minutes);
        Task(QStringLiteral("Press"), Day(2024, 4, 1), 480);
        // Id and note are saved beforehand because the original entry is removed by the split and
        // its pointer must not be used afterwards.
        const int32_t id = original->Id();
        const QString note = original->Cells()[5];
        Select({original});
        MouseAt(c.mouse);
        ASSERT_TRUE(Document.ActionSplitUpdate());

        Document.ActionSplitExecute(nullptr);
        // In day mode the time under the mouse is dropped, so Wednesday + 0.4 splits at the start
        // of Wednesday. In hours mode it is kept.
        const double split = c.hoursMode ? c.mouse : std::floor(c.mouse);
        EXPECT_EQ(Document.Messages, QStringList{QStringLiteral("Split task at this position (%1)?").arg(Text(split))});
        // The original is replaced, not shortened: three tasks minus one plus two parts gives the
        // four counted below.
        EXPECT_EQ(Document.FindEntryById(id), nullptr);
        const std::vector<TEntryData*> entries = Document.EntriesOf(tbTable);
        ASSERT_EQ(entries.size(), 4u);
        TEntryData* head = entries[2];
        TEntryData* tail = entries[3];
        EXPECT_EQ(Cell(head, TColumnRole::Start), Text(c.start));
        EXPECT_EQ(Document.EntryLengthMinutes(head), c.firstMinutes);
        EXPECT_EQ(Cell(tail, TColumnRole::Start), Text(split));
        EXPECT_EQ(Document.EntryLengthMinutes(tail), c.minutes - c.firstMinutes);
        // The second part ends where the original ended, so the split leaves no gap and adds no
        // working time.
        EXPECT_EQ(Text(Document.EntryEndDate(tail)), Text(c.secondEnd));
        for (TEntryData* part : {head, tail}) {
            EXPECT_EQ(Cell(part, TColumnRole::Position), QString::fromLatin1(c.position));
            EXPECT_EQ(part->Cells()[5], note);
        }
        EXPECT_EQ(Document.FocusedEntry(tbTable), tail);
    }
}

TEST_F(DocumentCommandsTest, SplitOutsideTheTaskOrOnAClientChangesNothing)
{
    // Both ends are excluded because one part would be empty. Half past the first day is cut to
    // its start, and the two-hour task from 10:00 cannot be split at 12:00. A null message means
    // that the command stays silent.
    const struct
    {
        const char* name;
        bool hoursMode;
        double mouse;
        bool client;
        const char* message;
    } cases[] = {
        {"before the start", false, Day(2024, 5, 3), false, "The split position must lie inside the task."},
        {"on the first day", false, Day(2024, 5, 6) + 0.5, false, "The split position must lie inside the task."},
        {"after the last day", false, Day(2024, 5, 11), false, "The split position must lie inside the task."},
        {"hours: at the very end", true, At(2024, 5, 6, 12, 0), false, "The split position must lie inside the task."},
        {"on a network client", false, Day(2024, 5, 8), true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset(c.hoursMode);
        Document.ClientConnected = c.client;
        TEntryData* task = Task(QStringLiteral("Lathe"), c.hoursMode ? At(2024, 5, 6, 10, 0) : Day(2024, 5, 6),
                                c.hoursMode ? 120 : 2400);
        Select({task});
        MouseAt(c.mouse);
        const std::string before = State();
        // The command is run below even though it is disabled here. Execute has to refuse by
        // itself and must not count on the caller having asked Update first.
        if (c.client) {
            EXPECT_FALSE(Document.ActionSplitUpdate());
        }

        Document.ActionSplitExecute(nullptr);
        EXPECT_EQ(State(), before);
        EXPECT_EQ(UndoCount(), 0u);
        EXPECT_EQ(Document.Messages, c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList());
        // Reset() does not clear this flag, so it would carry over into a following case.
        Document.ClientConnected = false;
    }
}

TEST_F(DocumentCommandsTest, SplitCancelledAtTheQuestionChangesNothing)
{
    TEntryData* task = Task(QStringLiteral("Lathe"), Day(2024, 5, 6), 2400);
    Select({task});
    MouseAt(Day(2024, 5, 8));
    const std::string before = State();
    // The position is valid, so the question does appear; Cancel must leave the task untouched and
    // record nothing.
    Document.Answers = {mrCancel};
    Document.ActionSplitExecute(nullptr);
    EXPECT_EQ(Document.Messages.size(), 1);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(UndoCount(), 0u);
}

TEST_F(DocumentCommandsTest, CopyTakesEveryCellButTheDatesOfTheFirstSelectedTask)
{
    // Nothing is selected yet, so the command explains itself and adds no entry.
    Document.ActionCopyNodeExecute(nullptr);
    EXPECT_EQ(Document.Messages, QStringList{QStringLiteral("A task must be selected to copy from.")});
    EXPECT_EQ(Document.GetEntryCount(tbTable), 0);

    // An unselected task in front, so a copy taken from the first row of the table instead of the
    // selection would be noticed.
    Task(QStringLiteral("Saw"), Day(2024, 5, 6), 960);
    TEntryData* second = Task(QStringLiteral("Press (1)"), Day(2024, 5, 7), 480);
    Document.SetCellText(second, 4, QStringLiteral("State 2"), eoQuiet);
    Select({second});
    Document.ActionCopyNodeExecute(nullptr);

    TEntryData* copy = Document.EntriesOf(tbTable).back();
    ASSERT_NE(copy, second);
    // The copy gets the next free id and does not share the original's. Its note still names the
    // original's id, since the text is copied as it is.
    EXPECT_EQ(copy->Id(), second->Id() + 1);
    EXPECT_EQ(Document.FocusedEntry(tbTable), copy);
    // The selection moves on to the copy alone, so a second copy command would start from the
    // copy.
    EXPECT_EQ(Document.TreeOfTable(tbTable)->SelectedCount(), 1u);
    EXPECT_TRUE(Document.IsEntrySelected(copy));
    for (int column = 0; column < Document.GetColumnCount(tbTable); ++column) {
        const TColumnRole role = Document.RoleOfColumn(tbTable, column);
        SCOPED_TRACE(column);
        // Start and end stay blank in the copy. All other columns, position and length included,
        // must match cell by cell.
        if (role == TColumnRole::Start || role == TColumnRole::End)
            EXPECT_EQ(copy->Cells()[column], QString());
        else
            EXPECT_EQ(copy->Cells()[column], second->Cells()[column]);
    }
}

TEST_F(DocumentCommandsTest, SelectFocusedEntryFocusesTheFirstSelectedOrNone)
{
    TEntryData* a = Task(QStringLiteral("Saw"), Day(2024, 5, 6), 480);
    TEntryData* b = Task(QStringLiteral("Saw"), Day(2024, 5, 7), 480);
    TEntryData* c = Task(QStringLiteral("Saw"), Day(2024, 5, 8), 480);
    // Focus begins on a task that will not be selected, so it has to move for the test to pass.
    Document.TreeOfTable(tbTable)->SetFocusedNode(a->Node());
    // Given in reverse on purpose: b wins because it comes first in the tree, not because it was
    // selected first.
    Select({c, b});
    Document.SelectFocusedEntry(tbTable);
    EXPECT_EQ(Document.FocusedEntry(tbTable), b);
    // With nothing selected the focus is removed and does not stay on the last task.
    Select({});
    Document.SelectFocusedEntry(tbTable);
    EXPECT_EQ(Document.FocusedEntry(tbTable), nullptr);
}

TEST_F(DocumentCommandsTest, FocusMovedByTheDocumentIsReportedByTheTree)
{
    TEntryData* a = Task(QStringLiteral("Saw"), Day(2024, 5, 6), 480);
    TEntryData* b = Task(QStringLiteral("Saw"), Day(2024, 5, 7), 480);
    std::vector<PGridNode> focused;
    // The handler holds a reference to the local vector and Document outlives this test body, so
    // the handler is taken off again at the end.
    Document.TreeOfTable(tbTable)->OnFocusChanged = [&focused](TBaseGridTree*, PGridNode node, TColumnIndex) {
        focused.push_back(node);
    };
    Select({b});
    Document.SelectFocusedEntry(tbTable);
    Document.SelectFocusedEntry(tbTable); // already there: no report
    Select({a});
    Document.SelectFocusedEntry(tbTable);
    // Three calls give two reports: one for b, none for the repeat, one for a.
    EXPECT_EQ(focused, (std::vector<PGridNode>{b->Node(), a->Node()}));
    Document.TreeOfTable(tbTable)->OnFocusChanged = nullptr;
}

// ---------------------------------------------------------------- one undo step each

TEST_F(DocumentCommandsTest, EveryCommandIsOneUndoStep)
{
    // The steps are stored as functions because they must run after Reset() has emptied the
    // tables, not while this table is being built.
    const struct
    {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> run;
    } cases[] = {
        {"push-later solver",
         [&] {
             Task(QStringLiteral("Lathe"), Day(2024, 5, 6), 1440);
             Task(QStringLiteral("Lathe"), Day(2024, 5, 7), 480);
             Task(QStringLiteral("Lathe"), Day(2024, 5, 9), 480);
         },
         [&] { Document.ActionSolveOverlappingExecute(nullptr); }},
        {"per-resource solver adding rows",
         [&] {
             // The group holds Lathe, whose record changes when it gets a second row. Undo and
             // redo must therefore carry the group member along with the tasks.
             Document.AddResourceGroup(QStringLiteral("lathes"), MemberList({PositionRecord("Lathe")}));
             Task(QStringLiteral("Lathe"), Day(2024, 5, 6), 1440);
             Task(QStringLiteral("Lathe"), Day(2024, 5, 7), 480);
             Task(QStringLiteral("Saw"), Day(2024, 5, 7), 480);
             Task(QStringLiteral("Press (2)"), Day(2024, 5, 7), 960);
             Task(QStringLiteral("Press (2)"), Day(2024, 5, 8), 480);
             // An entry of the other table behind the inserted row. Its row index shifts as well
             // and has to come back with the same undo.
             Add(tbExclude, QStringLiteral("Saw"), Day(2024, 5, 20), 480);
             Document.Answers = {mrYesToAll};
         },
         [&] { Document.ActionSolveOverlappingSingleExecute(nullptr); }},
        {"split",
         [&] {
             // Tasks on both sides of the split one, so undo must restore the original between
             // them and not at the end.
             Task(QStringLiteral("Saw"), Day(2024, 4, 1), 480);
             Select({Task(QStringLiteral("Lathe"), Day(2024, 5, 6), 2400)});
             Task(QStringLiteral("Press"), Day(2024, 4, 1), 480);
             MouseAt(Day(2024, 5, 8));
         },
         [&] { Document.ActionSplitExecute(nullptr); }},
        {"copy",
         [&] {
             Task(QStringLiteral("Saw"), Day(2024, 4, 1), 480);
             Select({Task(QStringLiteral("Lathe"), Day(2024, 5, 6), 2400)});
         },
         [&] { Document.ActionCopyNodeExecute(nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset(false);
        c.prepare();
        // Done before the snapshot, so the solvers have their list and the check itself is not
        // part of the compared change.
        Document.RequestOverlapCheck(false);
        const std::string before = State();

        c.run();
        const std::string after = State();
        // A command that did nothing would pass the comparisons below without proving anything, so
        // the case stops here.
        ASSERT_NE(after, before);
        EXPECT_EQ(UndoCount(), 1u);

        Document.UndoRedo().Undo();
        EXPECT_EQ(State(), before);
        // After one undo the list is empty, which shows that no part of the command was recorded
        // separately.
        EXPECT_FALSE(Document.UndoRedo().CanUndo());
        Document.UndoRedo().Redo();
        EXPECT_EQ(State(), after);
        EXPECT_FALSE(Document.UndoRedo().CanRedo());
    }
}

// ---------------------------------------------------------------- enabling rules

TEST_F(DocumentCommandsTest, EnablingRules)
{
    // In these rows Split is on exactly when one task is selected, no client is connected and
    // Solve is off. That is why the listed overlaps disable it in the first row but not on a
    // server, where Solve is off.
    const struct
    {
        const char* name;
        bool overlapping;
        bool client;
        bool server;
        int selected;
        bool solve;
        bool split;
    } cases[] = {
        {"overlaps listed", true, false, false, 1, true, false},
        {"overlaps listed, client", true, true, false, 1, false, false},
        {"overlaps listed, server", true, false, true, 1, false, true},
        {"no overlaps, one selected", false, false, false, 1, false, true},
        {"no overlaps, two selected", false, false, false, 2, false, false},
        {"no overlaps, none selected", false, false, false, 0, false, false},
        {"no overlaps, client", false, true, false, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset(false);
        TEntryData* a = Task(QStringLiteral("Lathe"), Day(2024, 5, 6), 960);
        // The first task takes Monday and Tuesday. A start on the 7th overlaps its second day,
        // while the 8th follows directly and is no overlap.
        TEntryData* b = Task(QStringLiteral("Lathe"), c.overlapping ? Day(2024, 5, 7) : Day(2024, 5, 8), 480);
        Document.RequestOverlapCheck(false);
        Document.ClientConnected = c.client;
        Document.ServerActive = c.server;
        std::vector<TEntryData*> selection{a, b};
        // Cuts the pair down to its first 0, 1 or 2 entries, which sets how many tasks are
        // selected.
        selection.resize(size_t(c.selected));
        Select(selection);
        EXPECT_EQ(Document.ActionSolveOverlappingUpdate(), c.solve);
        EXPECT_EQ(Document.ActionSplitUpdate(), c.split);
        Document.ClientConnected = false;
        Document.ServerActive = false;
    }
}

TEST_F(DocumentCommandsTest, SolversLeaveTheDocumentAloneWhileANetworkIsActive)
{
    for (bool server : {false, true}) {
        SCOPED_TRACE(server ? "server" : "client");
        Reset(false);
        Task(QStringLiteral("Lathe"), Day(2024, 5, 6), 1440);
        TEntryData* b = Task(QStringLiteral("Lathe"), Day(2024, 5, 7), 480);
        Document.RequestOverlapCheck(false);
        Document.ServerActive = server;
        Document.ClientConnected = !server;
        // Both solvers are called directly, without their enabling rule, so each must check for a
        // network on its own in either role.
        Document.ActionSolveOverlappingExecute(nullptr);
        Document.ActionSolveOverlappingSingleExecute(nullptr);
        EXPECT_EQ(Cell(b, TColumnRole::Start), Text(Day(2024, 5, 7)));
        EXPECT_EQ(UndoCount(), 0u);
        EXPECT_TRUE(Document.Events.empty());
        Document.ServerActive = false;
        Document.ClientConnected = false;
    }
}

TEST_F(DocumentCommandsTest, PrintAndEvaluationNeedEntriesOfTheirTable)
{
    // Each command looks at its own table: a task enables printing but not the evaluation, which
    // waits for an entry in the other table.
    EXPECT_FALSE(Document.ActionPrintUpdate());
    EXPECT_FALSE(Document.ActionHolidayStatisticUpdate());
    Task(QStringLiteral("Saw"), Day(2024, 5, 6), 480);
    EXPECT_TRUE(Document.ActionPrintUpdate());
    EXPECT_FALSE(Document.ActionHolidayStatisticUpdate());
    Add(tbExclude, QStringLiteral("Saw"), Day(2024, 5, 7), 480);
    EXPECT_TRUE(Document.ActionHolidayStatisticUpdate());
}

// ---------------------------------------------------------------- small commands

TEST_F(DocumentCommandsTest, GotoWithCancelChangesNothing)
{
    // The anchor is set apart from the first date, so the proposed date can only match if it comes
    // from the anchor.
    Document.SetChartRange(Day(2024, 1, 1), Day(2024, 12, 31), Day(2024, 3, 4));
    const double anchor = Document.AnchorDate();
    Document.ActionGotoExecute(nullptr);
    ASSERT_TRUE(Document.GotoAsked.has_value());
    EXPECT_EQ(*Document.GotoAsked, Day(2024, 3, 4));
    EXPECT_EQ(Document.AnchorDate(), anchor);
    EXPECT_EQ(Document.FirstDate(), Day(2024, 1, 1));
    EXPECT_EQ(Document.LastDate(), Day(2024, 12, 31));
    EXPECT_TRUE(Document.ScrollTargets.empty());
}

TEST_F(DocumentCommandsTest, GotoSetsTheAnchorAndTheRangeAndScrollsOnTheFirstVisibleRow)
{
    Task(QStringLiteral("Saw"), Day(2024, 5, 6), 480);
    // The target lies far outside the chart and has a time of day, so the test can see the range
    // grow and the time being kept or dropped.
    const double target = At(2026, 2, 10, 6, 0);
    // Three rows down plus one pixel. A command that rounded to whole rows would lose that pixel.
    Document.SetChartScrollTop(3 * Document.RowHeight(0) + 1);
    Document.GotoAnswer = target;
    Document.ActionGotoExecute(nullptr);
    EXPECT_EQ(Document.AnchorDate(), Day(2026, 2, 10));
    // The start of the range is computed anew: 22 April is 14 days before the only task. The end
    // is stretched to the target date so that it can be shown.
    EXPECT_EQ(Document.FirstDate(), Day(2024, 4, 22));
    EXPECT_EQ(Document.LastDate(), Day(2026, 2, 10));
    ASSERT_EQ(Document.ScrollTargets.size(), 1u);
    EXPECT_EQ(Document.ScrollTargets[0].first, 3 * Document.RowHeight(0) + 1) << "the offset in pixels, kept";
    // The scroll keeps 06:00, whereas the anchor above is cut to the day.
    EXPECT_EQ(Document.ScrollTargets[0].second, target);
}

TEST_F(DocumentCommandsTest, TransparencyBoxTextBecomesAPercentage)
{
    const struct
    {
        // Spaces around a number are ignored, text that is no number gives 50, and numbers are
        // limited to 0 to 100, so 250 becomes 100 and -5 becomes 0.
        const char* text;
        int percent;
    } cases[] = {{"70", 70}, {" 80 ", 80}, {"100", 100}, {"abc", 50}, {"", 50}, {"250", 100}, {"-5", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // None of the cases expects 90, so a call that left the old value standing would fail.
        Document.SetTransparency(90);
        Document.TransparenceComboBoxChange(QString::fromLatin1(c.text));
        EXPECT_EQ(Document.GetTransparency(), c.percent);
    }
}

TEST_F(DocumentCommandsTest, DialogCommandsPrepareTheirDialogsBeforeShowingThem)
{
    Document.ActionHolidayStatisticExecute(nullptr);
    // The first range is checked and its click handled before the window appears, so it opens with
    // its choice already applied.
    EXPECT_EQ(Document.Calls, (QStringList{"first range", "range click", "show evaluation"}));
    Document.Calls.clear();
    Document.Auftrgearchivieren1Click(nullptr);
    // The archive dialog gets the chart's first and last date and today's date without the time.
    // The recount follows the dates it depends on and comes before showing.
    EXPECT_EQ(
        Document.Calls,
        (QStringList{
            QStringLiteral("archive dates %1 %2 %3").arg(Day(2024, 1, 1)).arg(Day(2024, 12, 31)).arg(Day(2024, 3, 1)),
            "recount", "show archive"}));
    Document.Calls.clear();
    Document.Archivierungrckgngigmachen1Click(nullptr);
    EXPECT_EQ(Document.Calls, QStringList{"show unarchive"});
}

} // namespace
