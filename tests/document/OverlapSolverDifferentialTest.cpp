// The per-resource overlap solver keeps its rows between steps; here it
// runs beside a plain reference of the solver as it was, which walks the
// whole table at every step, on seeded random plans: both must move the
// same tasks to the same rows, ask the same questions in the same order and
// ignore the same tasks.
#include "EditingTestSupport.h"

#include "document/Language.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace orvdoc;

namespace {

class TSolverDocument : public TEditingDocument
{
public:
    using TEditingDocument::TEditingDocument;
    using TMainFormDocument::MoveToPosition;
    using TMainFormDocument::MoveWithinResource;
    using TMainFormDocument::NextTaskToMove;

    void RecomputeOverlaps() override { TMainFormDocument::RecomputeOverlaps(); }
    void RecomputeDateRange() override { TMainFormDocument::RecomputeDateRange(); }
};

// The task to move next as the solver first found it: the walk of the whole
// table at every step, which the document keeps as the solver's old way.
TEntryData* ReferenceNextTask(TSolverDocument& document)
{
    return document.NextTaskToMove();
}

// The solver's run as it was, without its undo step and its cancel: the
// answers the tests give are Yes, Yes to All and Ignore.
void ReferenceSolve(TSolverDocument& document)
{
    document.OverlapIgnoreList().clear();
    document.RequestOverlapCheck(false);
    const int64_t maxSteps = 4 * int64_t(document.GetEntryCount(tbTable)) + 16;
    bool unresolved = false;
    int answer = mrNone;
    for (int64_t step = 0; document.HasOverlapList(); ++step) {
        TEntryData* entry = step < maxSteps ? ReferenceNextTask(document) : nullptr;
        if (!entry) {
            unresolved = true;
            break;
        }
        const int32_t origin = entry->PositionIndex();
        if (document.MoveWithinResource(entry))
            continue;
        const int resource = document.GroupOfRow(entry->PositionIndex());
        if (answer != mrYesToAll) {
            const QString caption = document.GetPositionItems(false, true).GetSubSubItem(resource, 0, 0);
            answer = document.AskUser(
                TranslateFormat(QStringLiteral("Need to add a Row to \"%s\". Proceed?"), {caption}), mtConfirmation,
                MsgButton(mbYes) | MsgButton(mbCancel) | MsgButton(mbIgnore) | MsgButton(mbYesToAll));
        }
        if (answer == mrYes || answer == mrYesToAll) {
            if (document.AddRowToResource(resource, true)) {
                document.MoveToPosition(entry, entry->PositionIndex() + 1);
            } else {
                document.MoveToPosition(entry, origin);
                document.OverlapIgnoreList().insert(entry->Id());
                unresolved = true;
            }
        } else {
            document.MoveToPosition(entry, origin);
            document.OverlapIgnoreList().insert(entry->Id());
        }
        document.RequestOverlapCheck(false);
    }
    document.RequestRowMapRebuild(false);
    document.RequestOverlapCheck(false);
    if (unresolved)
        document.AskUser(TranslateText(QStringLiteral("Some overlapping tasks could not be resolved.")), mtInformation,
                         MsgButton(mbOK));
}

struct TPlanShape
{
    unsigned Seed;
    bool HoursMode;
    int Resources;
    int Tasks;
    // Days the starts fall on: few days, many equal starts.
    int Days;
    // Answers drawn from: Yes, then Ignore, then Yes to All.
    int AnswerKinds;
};

void PrintTo(const TPlanShape& shape, std::ostream* out)
{
    *out << "seed " << shape.Seed << (shape.HoursMode ? ", hours" : ", days") << ", " << shape.Resources
         << " resources, " << shape.Tasks << " tasks over " << shape.Days << " days";
}

// One random plan on a document, the same for the same shape.
void BuildPlan(TSolverDocument& document, const TPlanShape& shape)
{
    document.InitDefaultTable(tbTable);
    document.InitDefaultTable(tbExclude);
    document.SetMinUnit(shape.HoursMode ? 1 : 0);
    document.SetDefaultCalcWorkdays(1);
    std::mt19937 random(shape.Seed);
    const auto below = [&random](int n) { return int(random() % unsigned(n)); };
    QStringList records;
    std::vector<QString> positions;
    for (int r = 0; r < shape.Resources; ++r) {
        const int rows = 1 + below(4);
        const QString caption = QStringLiteral("R%1").arg(r);
        records.append(PositionRecord(caption, rows > 1 ? QString::number(rows) : QString()));
        positions.push_back(caption);
        for (int k = 1; k < rows; ++k)
            positions.push_back(QStringLiteral("%1 (%2)").arg(caption).arg(k));
    }
    SetPositions(document, records);
    document.SetGroupTabIndex(0);
    document.TabControl1Change(nullptr);
    document.SetChartRange(Day(2024, 1, 1), Day(2024, 12, 31), Day(2024, 1, 1));
    document.ClearResourceGroups();
    const TUndoSuspendGuard quiet(document.UndoRedo());
    for (int i = 0; i < shape.Tasks; ++i) {
        // Mostly on a resource's first row, so that the solver has rows to move to.
        const QString position = below(3) == 0 ? positions[size_t(below(int(positions.size())))]
                                               : QStringLiteral("R%1").arg(below(shape.Resources));
        double start = Day(2024, 5, 6) + below(shape.Days);
        int64_t minutes = 480 * (1 + below(3));
        if (shape.HoursMode) {
            start += below(4) * 2 / 24.0;
            minutes = 60 * (1 + below(12));
        }
        TEntryData* entry = document.AddEntry(document.NextEntryId(), tbTable, eoQuiet, -1.0, -1, -1);
        const auto set = [&](TColumnRole role, const QString& text) {
            document.SetCellText(entry, document.ColumnOfRole(tbTable, role), text, eoQuiet);
        };
        set(TColumnRole::Position, position);
        set(TColumnRole::Start, document.DateTimeToCellText(start));
        set(TColumnRole::Length, document.MinutesToLengthText(tbTable, minutes));
    }
    document.RequestOverlapCheck(false);
    std::mt19937 answers(shape.Seed * 7919u);
    document.Answers.clear();
    for (int i = 0; i < 4 * shape.Tasks + 16; ++i) {
        const int kind = int(answers() % unsigned(shape.AnswerKinds));
        // Yes most of the time.
        document.Answers.push_back(kind == 0 || answers() % 3 != 0 ? mrYes : kind == 1 ? mrIgnore : mrYesToAll);
    }
}

// Every task's row, start and end in table order, and the resources.
std::string Outcome(TSolverDocument& document)
{
    std::string text;
    document.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) {
        document.EntryEndDate(entry);
        text += document.GetRoleCellText(entry, TColumnRole::Position).toStdString() + ' ' +
                document.GetRoleCellText(entry, TColumnRole::Start).toStdString() + ' ' +
                document.GetRoleCellText(entry, TColumnRole::End).toStdString() + '\n';
    });
    return text + document.SaveResourceState().Items.join(QLatin1Char('/')).toStdString();
}

std::vector<int32_t> Sorted(const std::unordered_set<int32_t>& ids)
{
    std::vector<int32_t> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

class OverlapSolverDifferentialTest : public ::testing::TestWithParam<TPlanShape>
{
protected:
    TFormatSettingsScope Settings{PinnedGermanSettings()};
    TPinnedDateClock Clock{At(2024, 3, 1, 9, 30)};
    TSolverDocument Solved;
    TSolverDocument Reference;
};

TEST_P(OverlapSolverDifferentialTest, SolvesARandomPlanAsTheWalkOfTheWholeTableDid)
{
    const TPlanShape& shape = GetParam();
    BuildPlan(Solved, shape);
    BuildPlan(Reference, shape);
    ASSERT_EQ(Outcome(Solved), Outcome(Reference));
    ASSERT_FALSE(Solved.OverlapList().empty()) << "the plan has overlaps to solve";
    const std::string before = Outcome(Solved);

    Solved.ActionSolveOverlappingSingleExecute(nullptr);
    ReferenceSolve(Reference);

    EXPECT_NE(Outcome(Solved), before) << "the solver moved tasks";
    EXPECT_EQ(Outcome(Solved), Outcome(Reference));
    EXPECT_EQ(Solved.Messages, Reference.Messages);
    EXPECT_EQ(Sorted(Solved.OverlapIgnoreList()), Sorted(Reference.OverlapIgnoreList()));
    EXPECT_EQ(Solved.OverlapList(), Reference.OverlapList());
    // The run is one undo step, which takes it back whole.
    Solved.UndoRedo().RevertLast();
    EXPECT_EQ(Outcome(Solved), before);
}

INSTANTIATE_TEST_SUITE_P(Plans, OverlapSolverDifferentialTest,
                         ::testing::Values(TPlanShape{1, false, 3, 40, 10, 1}, TPlanShape{2, false, 5, 80, 15, 2},
                                           TPlanShape{3, true, 4, 60, 6, 3}, TPlanShape{4, false, 2, 70, 8, 3},
                                           TPlanShape{5, true, 6, 120, 20, 2}, TPlanShape{6, false, 8, 200, 25, 3}),
                         [](const ::testing::TestParamInfo<TPlanShape>& info) {
                             return "Seed" + std::to_string(info.param.Seed);
                         });

} // namespace
