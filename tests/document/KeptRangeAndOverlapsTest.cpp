// The date span and the overlap list are kept up to date from the rows a
// change touched. Whatever the edits, they must equal what a computation
// over every entry gives: a seeded walk of edits (moves, resizes, new and
// deleted tasks, other resources, deadlines, absences, several tasks in one
// group, undo and redo) on a small plan checks that again and again, with
// the kept state carried across several edits between the checks.
#include "DocumentTestSupport.h"

#include "document/PositionEntries.h"
#include "platform/FormatSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace orvdoc;

namespace {

// What the range and the overlaps amount to, comparable as a whole.
struct TDerived
{
    std::vector<int32_t> Overlaps;
    std::vector<int32_t> Listed;
    double SpanFirst = 0;
    double SpanLast = 0;
    double First = 0;
    double Last = 0;

    bool operator==(const TDerived&) const = default;
};

std::string Describe(const TDerived& d);

void PrintTo(const TDerived& d, std::ostream* out)
{
    *out << Describe(d);
}

// The document, with the rows' parts of the overlap list in sight.
class TPartsDocument : public TRecordingDocument
{
public:
    using TMainFormDocument::PositionEntries;
    using TRecordingDocument::TRecordingDocument;
};

class KeptDocument
{
public:
    explicit KeptDocument(bool hoursMode) : Settings(QLocale(QLocale::German, QLocale::Germany))
    {
        Document.InitDefaultTable(tbTable);
        Document.InitDefaultTable(tbExclude);
        Document.SetMinUnit(hoursMode ? 1 : 0);
        Document.SetDefaultCalcWorkdays(1);
        Document.SetChartRange(Day(2024, 1, 1), Day(2024, 12, 31), Day(2024, 1, 1));
        SetPositions(Document, {PositionRecord("Lathe"), PositionRecord("Press", "2"), PositionRecord("Saw"),
                                PositionRecord("Drill")});
        Document.SetGroupTabIndex(0);
        Document.TabControl1Change(nullptr);
    }

    // The range and the overlaps as the idle work brings them up to date.
    TDerived Settle()
    {
        Document.UpdateDateRange();
        Document.DetectOverlaps();
        TDerived derived;
        derived.Overlaps = Document.OverlapList();
        Document.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) {
            if (Document.IsInOverlapList(entry))
                derived.Listed.push_back(entry->Id());
        });
        derived.SpanFirst = Document.EntrySpanFirst();
        derived.SpanLast = Document.EntrySpanLast();
        derived.First = Document.FirstDate();
        derived.Last = Document.LastDate();
        return derived;
    }

    // The same computed from every entry.
    TDerived SettleWholly()
    {
        Document.ForgetKeptRangeAndOverlaps();
        return Settle();
    }

    // What the kept state gives, then what every entry gives, read in that
    // order: the look at the whole plan forgets what is kept, and the
    // arguments of one call are read in an order of the compiler's choosing.
    std::pair<TDerived, TDerived> SettleThenWholly(const std::function<void()>& before = {})
    {
        if (before)
            before();
        TDerived kept = Settle();
        return {std::move(kept), SettleWholly()};
    }

    std::vector<TEntryData*> Tasks()
    {
        std::vector<TEntryData*> tasks;
        Document.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) { tasks.push_back(entry); });
        return tasks;
    }

    TFormatSettingsScope Settings;
    TPartsDocument Document;
};

std::string Describe(const TDerived& d)
{
    std::string text = "overlaps:";
    for (const int32_t id : d.Overlaps)
        text += " " + std::to_string(id);
    text += " span: " + std::to_string(d.SpanFirst) + ".." + std::to_string(d.SpanLast);
    text += " range: " + std::to_string(d.First) + ".." + std::to_string(d.Last);
    return text;
}

// One edit of the walk, as a user makes it: each in an undo group of its own.
void Edit(KeptDocument& doc, std::mt19937& random, std::string& done)
{
    TMainFormDocument& d = doc.Document;
    const auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    // Three weeks of starts for a handful of rows: most tasks meet another.
    const double base = Day(2024, 3, 4);
    const int positions = d.PositionCount();
    const auto anyPosition = [&] { return pick(10) == 0 ? UnassignedPosition : pick(positions); };
    std::vector<TEntryData*> tasks = doc.Tasks();
    const auto anyTask = [&] { return tasks[size_t(pick(int(tasks.size())))]; };
    const int what = tasks.size() < 16 ? 0 : pick(13);
    if (what == 10) {
        done = "undo";
        if (d.UndoRedo().CanUndo())
            d.UndoRedo().Undo();
        return;
    }
    if (what == 11) {
        done = "redo";
        if (d.UndoRedo().CanRedo())
            d.UndoRedo().Redo();
        return;
    }
    TMainFormDocument::TUndoGroupGuard group(d);
    switch (what) {
    case 0:
        done = "add";
        d.AddEntry(d.NextEntryId(), tbTable, eoLocal, base + pick(21), 480 * (1 + pick(4)), anyPosition());
        break;
    case 1:
    case 2:
        done = "move";
        if (TEntryData* task = anyTask())
            d.SetEntryStart(task, task->Start() + (pick(2) ? 1 : -1) * (1 + pick(3)));
        break;
    case 3:
        done = "resize";
        d.SetEntryLength(anyTask(), 480 * (1 + pick(5)));
        break;
    case 4:
        done = "delete";
        d.DeleteEntry(anyTask(), eoLocal);
        break;
    case 5:
    case 6:
        done = "change resource";
        d.SetEntryPosition(anyTask(), anyPosition());
        break;
    case 7:
        done = "deadline";
        d.SetEntryTermin(anyTask(), pick(3) == 0 ? 0 : base - 20 + pick(90));
        break;
    case 8:
        done = "absence";
        d.AddEntry(d.NextEntryId(), tbExclude, eoLocal, base + pick(21), 480 * (1 + pick(3)), anyPosition());
        break;
    case 9:
        done = "several in one group";
        for (int k = 0; k < 5; ++k)
            d.SetEntryStart(anyTask(), base + pick(21));
        break;
    default:
        done = "move far";
        d.SetEntryStart(anyTask(), base + (pick(2) ? -200 : 300) + pick(30));
        break;
    }
}

// Hours or days; how many edits are kept between two checks.
class KeptRangeAndOverlapsTest : public ::testing::TestWithParam<std::tuple<bool, int>>
{
};

TEST_P(KeptRangeAndOverlapsTest, EqualTheWholePlansAfterEveryKindOfEdit)
{
    const auto [hours, every] = GetParam();
    KeptDocument doc(hours);
    std::mt19937 random(hours ? 4711u : 1234u);
    // Crowded rows: most tasks overlap something, as in a busy plan.
    for (int i = 0; i < 24; ++i) {
        std::string done;
        Edit(doc, random, done);
    }
    doc.SettleWholly();
    int checks = 0;
    int withOverlaps = 0;
    const int steps = 233 * every;
    for (int step = 0; step < steps; ++step) {
        std::string done;
        Edit(doc, random, done);
        const TDerived kept = doc.Settle();
        // Several edits are kept one after another between the checks.
        if (step % every != every - 1)
            continue;
        const TDerived whole = doc.SettleWholly();
        ASSERT_EQ(kept, whole) << "step " << step << " (" << done << ")";
        withOverlaps += kept.Overlaps.size() > 4;
        ++checks;
    }
    // The walk met overlaps most of the time, not only empty lists.
    EXPECT_GT(withOverlaps, checks / 2);
    EXPECT_GT(checks, 200);
}

INSTANTIATE_TEST_SUITE_P(DaysAndHours, KeptRangeAndOverlapsTest,
                         ::testing::Combine(::testing::Values(false, true), ::testing::Values(3, 40)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "hours" : "days") + "_every" +
                                    std::to_string(std::get<1>(info.param));
                         });

// A task moved to another resource leaves one row's overlap and joins
// another's; Undo takes it back. Both rows' parts of the list follow.
TEST(KeptRangeAndOverlaps, AResourceChangeUpdatesBothRows)
{
    KeptDocument doc(false);
    TMainFormDocument& d = doc.Document;
    const double monday = Day(2024, 5, 6);
    TEntryData* a = d.AddEntry(d.NextEntryId(), tbTable, eoLocal, monday, 960, 0);
    TEntryData* b = d.AddEntry(d.NextEntryId(), tbTable, eoLocal, monday + 1, 480, 0);
    TEntryData* c = d.AddEntry(d.NextEntryId(), tbTable, eoLocal, monday, 960, 3);
    doc.Settle();
    ASSERT_EQ(d.OverlapList(), (std::vector<int32_t>{a->Id(), b->Id()}));
    // b goes to c's resource: the first row loses its overlap, the other gains one.
    {
        TMainFormDocument::TUndoGroupGuard group(d);
        d.SetEntryPosition(b, 3);
    }
    doc.Settle();
    EXPECT_EQ(d.OverlapList(), (std::vector<int32_t>{c->Id(), b->Id()}));
    EXPECT_FALSE(d.IsInOverlapList(a));
    d.UndoRedo().Undo();
    doc.Settle();
    EXPECT_EQ(d.OverlapList(), (std::vector<int32_t>{a->Id(), b->Id()}));
    EXPECT_FALSE(d.IsInOverlapList(c));
}

// The overlap list as its rows' parts, rows from the last down. Read after
// the list itself, which settles the entries that went.
std::vector<std::vector<int32_t>> OverlapParts(TPartsDocument& d)
{
    const std::vector<int32_t>& list = d.OverlapList();
    const std::vector<size_t>& lengths = d.PositionEntries().Overlaps.RowLengths;
    std::vector<std::vector<int32_t>> parts;
    size_t at = 0;
    for (size_t r = lengths.size(); r-- > 0;) {
        if (at + lengths[r] > list.size())
            return {};
        parts.emplace_back(list.begin() + std::ptrdiff_t(at), list.begin() + std::ptrdiff_t(at + lengths[r]));
        at += lengths[r];
    }
    if (at != list.size())
        return {};
    return parts;
}

// A step of a case below: 'd' deletes tasks (by their index in the plan) in
// an undo group of their own, 'u' undoes, 'r' redoes, '|' closes the bracket
// of changes and opens the next.
struct TGoneStep
{
    char Kind;
    std::vector<int> Tasks;
};

// Runs the steps on a small plan in brackets of changes, then checks the
// overlap list and its readers against the list before with the ids of the
// entries that went dropped (when `readFirst`), and the next detection
// against a fresh one over the whole plan.
void CheckEntriesGoneInABracket(const std::vector<TGoneStep>& steps, bool readFirst)
{
    KeptDocument doc(false);
    TPartsDocument& d = doc.Document;
    const double monday = Day(2024, 5, 6);
    // Three rows with overlaps, a task alone on two of them, one row with none.
    const std::vector<std::pair<int32_t, double>> plan = {{0, monday},      {0, monday + 1}, {0, monday + 1},
                                                          {0, monday + 10}, {2, monday},     {2, monday + 1},
                                                          {3, monday},      {4, monday + 3}, {4, monday + 4}};
    std::vector<int32_t> ids;
    for (const auto& [position, start] : plan)
        ids.push_back(d.AddEntry(d.NextEntryId(), tbTable, eoLocal, start, 960, position)->Id());
    d.UndoRedo().Clear();
    doc.Settle();
    const std::vector<std::vector<int32_t>> partsBefore = OverlapParts(d);
    ASSERT_EQ(partsBefore.size(), size_t(d.GetShownPositionCount()));
    const std::vector<int32_t> listBefore = d.OverlapList();
    ASSERT_EQ(listBefore.size(), 8u) << "three rows with overlaps";

    std::vector<int32_t> went;
    {
        auto bracket = std::make_unique<TDocument::TChangeBracket>(d.Document());
        for (const TGoneStep& step : steps) {
            if (step.Kind == 'd') {
                TMainFormDocument::TUndoGroupGuard group(d);
                for (const int task : step.Tasks) {
                    d.DeleteEntry(d.FindEntryById(ids[size_t(task)]), eoLocal);
                    went.push_back(ids[size_t(task)]);
                }
            } else if (step.Kind == 'u') {
                ASSERT_TRUE(d.UndoRedo().CanUndo());
                d.UndoRedo().Undo();
            } else if (step.Kind == 'r') {
                ASSERT_TRUE(d.UndoRedo().CanRedo());
                // Redo deletes again what the Undo brought back.
                d.UndoRedo().Redo();
            } else {
                bracket.reset();
                bracket = std::make_unique<TDocument::TChangeBracket>(d.Document());
            }
        }
    }
    const auto hasGone = [&](int32_t id) { return std::find(went.begin(), went.end(), id) != went.end(); };
    std::vector<std::vector<int32_t>> expectedParts = partsBefore;
    std::vector<int32_t> expectedList;
    for (std::vector<int32_t>& part : expectedParts) {
        part.erase(std::remove_if(part.begin(), part.end(), hasGone), part.end());
        expectedList.insert(expectedList.end(), part.begin(), part.end());
    }
    if (readFirst) {
        // The readers a paint asks first, then those that see the list itself.
        EXPECT_EQ(d.HasOverlapList(), !expectedList.empty());
        for (const int32_t id : ids) {
            if (const TEntryData* entry = d.FindEntryById(id)) {
                const bool listed = std::find(expectedList.begin(), expectedList.end(), id) != expectedList.end();
                EXPECT_EQ(d.IsInOverlapList(entry), listed) << "task " << id;
            }
        }
        std::vector<TEntryData*> listedEntries;
        for (const int32_t id : expectedList) {
            if (TEntryData* entry = d.FindEntryById(id))
                listedEntries.push_back(entry);
        }
        EXPECT_EQ(d.OverlapEntries(), listedEntries);
        EXPECT_EQ(d.OverlapList(), expectedList);
        EXPECT_EQ(OverlapParts(d), expectedParts);
    }
    // The next detection starts from the rows' parts as they were left.
    const TDerived kept = doc.Settle();
    EXPECT_EQ(kept, doc.SettleWholly());
}

// Entries that go within a bracket of changes, some listed as overlapping and
// some not, leave the list and their rows' parts; an entry that Undo brings
// back with its id, in the same bracket or the next, does not take back the
// place of the one that went. What is left is what the list held with those
// ids dropped, and the next detection, from the rows' parts as kept, equals
// a fresh one over the whole plan.
TEST(KeptRangeAndOverlaps, EntriesGoneInABracketLeaveTheListAndTheirRowsParts)
{
    const struct
    {
        const char* name;
        std::vector<TGoneStep> steps;
    } cases[] = {
        {"listed and unlisted tasks in one group", {{'d', {1, 3, 6}}}},
        {"a row's whole part goes", {{'d', {4, 5}}}},
        {"one of each row in groups of their own", {{'d', {0}}, {'d', {7}}, {'d', {5}}}},
        {"every task", {{'d', {0, 1, 2, 3, 4, 5, 6, 7, 8}}}},
        {"undone within the same bracket", {{'d', {1, 4}}, {'d', {7, 2}}, {'u', {}}}},
        {"undone in the next bracket", {{'d', {1, 4}}, {'d', {7}}, {'|', {}}, {'u', {}}, {'u', {}}}},
        {"undone and redone in one bracket", {{'d', {0, 2, 8}}, {'u', {}}, {'r', {}}}},
        {"undone, then deleted again in the next", {{'d', {0, 5}}, {'u', {}}, {'|', {}}, {'d', {5, 6}}}},
        {"every task undone in the next bracket", {{'d', {0, 1, 2, 3, 4, 5, 6, 7, 8}}, {'|', {}}, {'u', {}}}},
    };
    for (const auto& c : cases) {
        // What reads first: the list and its readers, or the next detection.
        for (const bool readFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (readFirst ? ", read first" : ", detected first"));
            CheckEntriesGoneInABracket(c.steps, readFirst);
        }
    }
}

// A view that files tasks by their dates learns from the document which
// positions had ends marked since it last looked, up to a limit; past it,
// or once every end was marked, the document says it no longer knows them
// all, and the kept span asks every position. Either way it equals the
// whole plan's.
TEST(KeptRangeAndOverlaps, MarkedPositionsAreNamedUntilTooManyToKeep)
{
    KeptDocument doc(false);
    TMainFormDocument& d = doc.Document;
    const TDocument& document = d.Document();
    const double monday = Day(2024, 5, 6);
    std::vector<TEntryData*> lathe;
    TEntryData* press = nullptr;
    {
        TMainFormDocument::TBusyGuard busy(d, QString());
        for (int i = 0; i < 6000; ++i)
            lathe.push_back(d.AddEntry(d.NextEntryId(), tbTable, eoQuiet, monday + i % 140, 480, 0));
        press = d.AddEntry(d.NextEntryId(), tbTable, eoQuiet, monday + 150, 480, 2);
    }
    doc.SettleWholly();
    ASSERT_EQ(press->PositionIndex(), 2);

    const uint64_t seen = document.EndsMarkedEpoch(-1);
    std::vector<int32_t> named;
    ASSERT_TRUE(document.PositionsMarkedSince(seen, named));
    EXPECT_TRUE(named.empty());
    d.MarkEndDirty(press);
    ASSERT_TRUE(document.PositionsMarkedSince(seen, named));
    EXPECT_EQ(named, std::vector<int32_t>{2});

    for (TEntryData* task : lathe)
        d.MarkEndDirty(task);
    named.clear();
    EXPECT_FALSE(document.PositionsMarkedSince(seen, named)) << "more marks than kept";
    const uint64_t later = document.EndsMarkedEpoch(-1);
    d.MarkEndDirty(press);
    ASSERT_TRUE(document.PositionsMarkedSince(later, named));
    EXPECT_EQ(named, std::vector<int32_t>{2});
    {
        const auto [kept, whole] = doc.SettleThenWholly();
        EXPECT_EQ(kept, whole);
    }

    // An absence on the press pushes its task far out and marks it; the
    // kept span finds the new end.
    const TDerived before = doc.Settle();
    {
        TMainFormDocument::TUndoGroupGuard group(d);
        d.AddEntry(d.NextEntryId(), tbExclude, eoLocal, monday + 140, 480 * 80, 1);
    }
    const TDerived kept = doc.Settle();
    EXPECT_GT(kept.SpanLast, before.SpanLast);
    EXPECT_EQ(kept, doc.SettleWholly());
}

// The overlap check keeps the ordered tasks of a row it looked at, so that
// a row one bar of which moved is put in order by that bar alone. Tasks
// that start and end together are ordered by their place in the table: when
// that order changes, or more changes came than were named, the kept row
// is read anew, and the list equals the whole plan's.
TEST(KeptRangeAndOverlaps, AKeptRowFollowsTheTablesOrderAndUnnamedChanges)
{
    KeptDocument doc(false);
    TPartsDocument& d = doc.Document;
    const double monday = Day(2024, 5, 6);
    // Three tasks on the same days: which is listed first is the table's order.
    TEntryData* a = d.AddEntry(d.NextEntryId(), tbTable, eoLocal, monday, 960, 0);
    TEntryData* b = d.AddEntry(d.NextEntryId(), tbTable, eoLocal, monday, 960, 0);
    TEntryData* c = d.AddEntry(d.NextEntryId(), tbTable, eoLocal, monday, 960, 0);
    TEntryData* far = d.AddEntry(d.NextEntryId(), tbTable, eoLocal, monday + 40, 480, 0);
    std::vector<TEntryData*> press;
    for (int i = 0; i < 1100; ++i)
        press.push_back(d.AddEntry(d.NextEntryId(), tbTable, eoLocal, monday + 7 * (i % 30), 480, 1));
    doc.SettleWholly();
    const auto moveFar = [&](double by) {
        TMainFormDocument::TUndoGroupGuard group(d);
        d.SetEntryStart(far, far->Start() + by);
    };
    // The first row is read and kept, then put in order by the moved task alone.
    moveFar(1);
    doc.Settle();
    ASSERT_EQ(d.PositionEntries().Overlaps.KeptRows.size(), 1u);
    moveFar(1);
    {
        const auto [kept, whole] = doc.SettleThenWholly();
        ASSERT_EQ(kept, whole);
    }
    EXPECT_EQ(std::vector<int32_t>(d.OverlapList().end() - 4, d.OverlapList().end()),
              (std::vector<int32_t>{a->Id(), b->Id(), a->Id(), c->Id()}));

    moveFar(1);
    doc.Settle();
    // The last of the three moves to the top of the table.
    TDocumentGridTree* tree = d.TreeOfTable(tbTable);
    std::vector<PGridNode> nodes;
    for (PGridNode node = tree->GetFirstNoInit(); node; node = tree->GetNextNoInit(node))
        nodes.push_back(node);
    std::rotate(nodes.begin(), std::find(nodes.begin(), nodes.end(), c->Node()), nodes.end());
    ASSERT_TRUE(tree->ReorderChildren(nullptr, nodes));
    moveFar(1);
    const TDerived kept = doc.Settle();
    EXPECT_EQ(std::vector<int32_t>(kept.Overlaps.end() - 4, kept.Overlaps.end()),
              (std::vector<int32_t>{c->Id(), a->Id(), c->Id(), b->Id()}));
    EXPECT_EQ(kept, doc.SettleWholly());

    // More changes than the index names: the moved task among them is
    // found by reading the row again.
    moveFar(1);
    doc.Settle();
    for (TEntryData* task : press)
        d.SetEntryStart(task, task->Start() + 1);
    {
        TMainFormDocument::TUndoGroupGuard group(d);
        d.SetEntryStart(far, monday);
    }
    const TDerived unnamed = doc.Settle();
    EXPECT_TRUE(d.IsInOverlapList(far));
    EXPECT_EQ(unnamed, doc.SettleWholly());

    // A change of the settings makes the next look one at the whole plan,
    // and the task moved with it is not named to the rows kept before.
    moveFar(20);
    doc.Settle();
    {
        TMainFormDocument::TUndoGroupGuard group(d);
        d.SetEntryStart(b, monday + 60);
        d.SetMinUnit(0);
    }
    doc.Settle();
    moveFar(1);
    const TDerived afterWhole = doc.Settle();
    EXPECT_FALSE(d.IsInOverlapList(b));
    EXPECT_EQ(afterWhole, doc.SettleWholly());
}

// A task added at the end of the table, and the last one deleted, leave
// the order of every other task as it was: the kept row takes them by
// name. Tasks that start and end together are listed in the table's order,
// so a new one comes after the others, and one put at the top of the table
// comes before them.
TEST(KeptRangeAndOverlaps, TasksAddedAtTheTablesEndAndTheLastDeletedKeepTheRowsOrder)
{
    KeptDocument doc(false);
    TPartsDocument& d = doc.Document;
    const double monday = Day(2024, 5, 6);
    TEntryData* a = d.AddEntry(d.NextEntryId(), tbTable, eoLocal, monday, 960, 0);
    TEntryData* b = d.AddEntry(d.NextEntryId(), tbTable, eoLocal, monday, 960, 0);
    TEntryData* far = d.AddEntry(d.NextEntryId(), tbTable, eoLocal, monday + 40, 480, 0);
    for (int i = 0; i < 40; ++i)
        d.AddEntry(d.NextEntryId(), tbTable, eoLocal, monday + 7 * (i % 10), 480, 1 + i % 3);
    doc.SettleWholly();
    // As the window's idle work does: the rows mapped, then the check of the touched rows.
    const auto idleTick = [&] { d.IdleTimerTimer(); };
    // The first row read and kept by the check (a look at the whole plan
    // forgets the rows kept), without a step to undo.
    const auto keepTheFirstRow = [&] {
        d.MarkEndDirty(far);
        idleTick();
        doc.Settle();
        ASSERT_EQ(d.PositionEntries().Overlaps.KeptRows.size(), 1u);
    };
    // The first row's part comes last in the list: each task that meets the
    // first of the row's run, in the table's order.
    const auto lastFour = [&] {
        const std::vector<int32_t>& list = d.OverlapList();
        return std::vector<int32_t>(list.end() - std::ptrdiff_t(std::min<size_t>(4, list.size())), list.end());
    };

    keepTheFirstRow();
    TEntryData* added = nullptr;
    {
        TMainFormDocument::TUndoGroupGuard group(d);
        added = d.AddEntry(d.NextEntryId(), tbTable, eoLocal, monday, 960, 0);
    }
    ASSERT_NE(added, nullptr);
    const int32_t addedId = added->Id();
    {
        const auto [kept, whole] = doc.SettleThenWholly(idleTick);
        ASSERT_EQ(kept, whole) << "a task added";
    }
    EXPECT_EQ(lastFour(), (std::vector<int32_t>{a->Id(), b->Id(), a->Id(), addedId}));

    keepTheFirstRow();
    d.UndoRedo().Undo();
    {
        const auto [kept, whole] = doc.SettleThenWholly(idleTick);
        EXPECT_EQ(kept, whole) << "the task added taken back";
    }
    const std::vector<int32_t> tail = lastFour();
    EXPECT_EQ(std::vector<int32_t>(tail.end() - 2, tail.end()), (std::vector<int32_t>{a->Id(), b->Id()}));
    keepTheFirstRow();
    d.UndoRedo().Redo();
    {
        const auto [kept, whole] = doc.SettleThenWholly(idleTick);
        EXPECT_EQ(kept, whole) << "the task added put back";
    }
    TEntryData* again = d.FindEntryById(addedId);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(lastFour(), (std::vector<int32_t>{a->Id(), b->Id(), a->Id(), addedId}));

    // The last task deleted and another added: the freed entry's memory may
    // serve the new one.
    keepTheFirstRow();
    {
        TMainFormDocument::TUndoGroupGuard group(d);
        d.DeleteEntry(again, eoLocal);
    }
    {
        TMainFormDocument::TUndoGroupGuard group(d);
        added = d.AddEntry(d.NextEntryId(), tbTable, eoLocal, monday, 960, 0);
    }
    {
        const auto [kept, whole] = doc.SettleThenWholly(idleTick);
        EXPECT_EQ(kept, whole) << "the last deleted and another added";
    }
    EXPECT_EQ(lastFour(), (std::vector<int32_t>{a->Id(), b->Id(), a->Id(), added->Id()}));

    // The new task put at the top of the table: it now comes first.
    keepTheFirstRow();
    d.PlaceEntryAfter(added, std::nullopt);
    {
        TMainFormDocument::TUndoGroupGuard group(d);
        d.SetEntryStart(far, far->Start() + 1);
    }
    {
        const auto [kept, whole] = doc.SettleThenWholly(idleTick);
        EXPECT_EQ(kept, whole) << "the new task put at the top";
    }
    EXPECT_EQ(lastFour(), (std::vector<int32_t>{added->Id(), a->Id(), added->Id(), b->Id()}));
}

} // namespace

// A task added, moved to another resource or taken back by Undo sets a
// position, which asks for the rows shown to be mapped again. When they
// stay as they are, the overlap check and the date span still look at the
// touched resources alone, as after any other edit.
TEST(KeptRangeAndOverlaps, ARowMapThatStaysKeepsTheTouchedRowsNamed)
{
    KeptDocument doc(false);
    TPartsDocument& d = doc.Document;
    const double monday = Day(2024, 5, 6);
    for (int i = 0; i < 8; ++i)
        d.AddEntry(d.NextEntryId(), tbTable, eoLocal, monday + 3 * i, 960, i % 4);
    doc.SettleWholly();
    const int32_t saw = 3;
    const auto afterIdleTick = [&](const char* what) {
        // The idle tick maps the rows and fits the range; the overlap check
        // waits for its own timer.
        d.IdleTimerTimer();
        const TPositionEntries::TTaken taken = d.PositionEntries().Take(TPositionEntries::puOverlaps);
        EXPECT_FALSE(taken.All) << what;
        EXPECT_NE(std::find(taken.Positions.begin(), taken.Positions.end(), saw), taken.Positions.end()) << what;
        const auto [kept, whole] = doc.SettleThenWholly();
        EXPECT_EQ(kept, whole) << what;
    };
    TEntryData* added = nullptr;
    {
        TMainFormDocument::TUndoGroupGuard group(d);
        added = d.AddEntry(d.NextEntryId(), tbTable, eoLocal, monday + 1, 960, saw);
    }
    ASSERT_NE(added, nullptr);
    afterIdleTick("a task added");
    {
        TMainFormDocument::TUndoGroupGuard group(d);
        d.SetEntryPosition(added, 0);
    }
    afterIdleTick("a task moved away");
    d.UndoRedo().Undo();
    afterIdleTick("the move undone");
}
