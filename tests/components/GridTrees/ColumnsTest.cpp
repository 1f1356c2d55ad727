/*
 * Checks how the columns of a grid tree's header keep their order, widths, fixed areas and the
 * indexes that refer to them. A column has an index, which identifies it in the collection, and a
 * position, which is its place on screen; many tests move the two apart and compare both. The
 * tests build their own trees, fill them through AddColumns or Add, change a column or the header,
 * and compare the result with literal numbers worked out from the starting widths. Where the
 * numbers can't show that the collection still hangs together, CheckColumnInvariants is asked as
 * well, and an empty string from it means that it found nothing wrong.
 */
#include "HeaderTestSupport.h"
#include "HeaderTestTree.h"

#include <gtest/gtest.h>

#include <QScrollBar>

#include <functional>
#include <random>

using orvtest::AddColumns;
using orvtest::CheckColumnInvariants;

namespace {

// Element p of the result is the index of the column shown at position p, so {3, 0, 1, 2} means
// that column 3 stands at the far left.
std::vector<TColumnIndex> Order(const TGridTreeColumns& columns)
{
    return columns.PositionToIndex();
}

// The edges are listed by index, not from left to right. With widths 50, 60, 70, 80 and the last
// column moved to the front, the result is {80, 130, 190, 0}.
std::vector<int> Lefts(const TGridTreeColumns& columns)
{
    std::vector<int> lefts;
    for (TColumnIndex i = 0; i < columns.Count(); ++i)
        lefts.push_back(columns.Items(i).Left());
    return lefts;
}

// Clears one bit and leaves the column's other options as they were; assigning a fresh option set
// would also drop flags such as coAllowFocus.
void Hide(TGridTreeColumn& column)
{
    column.SetOptions(column.Options() & ~coVisible);
}

void Fix(TGridTreeColumn& column)
{
    column.SetOptions(column.Options() | coFixed);
}

// A hidden widget gets its resize events only when shown; the client width
// and the header's reaction to resizing need them.
void Show(QWidget& tree, int width, int height)
{
    tree.resize(width, height);
    tree.show();
}

} // namespace

TEST(Columns, AddedColumnsTakeTheNextIndexPositionAndTheDefaultWidth)
{
    HeaderTestTree tree;
    TGridTreeColumns& columns = tree.Header()->Columns();
    // Has to come before the Add calls, since a new column takes its width from the default in
    // force when it is added.
    columns.SetDefaultWidth(64);
    EXPECT_EQ(tree.Header()->MainColumn(), NoColumn);
    for (int i = 0; i < 3; ++i) {
        TGridTreeColumn* column = columns.Add();
        EXPECT_EQ(column->Index(), i);
        EXPECT_EQ(column->Position(), i);
        EXPECT_EQ(column->Width(), 64);
        EXPECT_EQ(column->LastWidth(), 64);
    }
    // The first column becomes the main column.
    EXPECT_EQ(tree.Header()->MainColumn(), 0);
    EXPECT_EQ(CheckColumnInvariants(columns), "");
}

TEST(Columns, PositionsAndLeftEdgesAfterReorderingHidingAndLimits)
{
    struct Case
    {
        const char* name;
        std::function<void(TGridTreeColumns&)> change;
        // Indexes in display order, as Order returns them.
        std::vector<TColumnIndex> order;
        std::vector<int> lefts; // by index
        // Sum of the visible widths; a hidden column counts as 0.
        int total;
    };
    // Widths 50, 60, 70, 80.
    const Case cases[] = {
        {"unchanged", [](TGridTreeColumns&) {}, {0, 1, 2, 3}, {0, 50, 110, 180}, 260},
        {"last to the front",
         [](TGridTreeColumns& c) { c.Items(3).SetPosition(0); },
         {3, 0, 1, 2},
         {80, 130, 190, 0},
         260},
        {"first to position 2",
         [](TGridTreeColumns& c) { c.Items(0).SetPosition(2); },
         {1, 2, 0, 3},
         {130, 0, 60, 180},
         260},
        {"position beyond the end is the last",
         [](TGridTreeColumns& c) { c.Items(0).SetPosition(99); },
         {1, 2, 3, 0},
         {210, 0, 60, 130},
         260},
        {"negative position is the first",
         [](TGridTreeColumns& c) { c.Items(2).SetPosition(-4); },
         {2, 0, 1, 3},
         {70, 120, 0, 180},
         260},
        {"hidden column adds no width",
         [](TGridTreeColumns& c) { Hide(c.Items(1)); },
         {0, 1, 2, 3},
         {0, 50, 50, 120},
         200},
        {"hidden and moved",
         [](TGridTreeColumns& c) {
             // The hidden column still takes part in the ordering: it goes to position 3 with its
             // left edge at 60 + 70 + 80 = 210, which is also the total because its own 50 no
             // longer counts.
             Hide(c.Items(0));
             c.Items(0).SetPosition(3);
         },
         {1, 2, 3, 0},
         {210, 0, 60, 130},
         210},
        {"raised minimum widens",
         [](TGridTreeColumns& c) { c.Items(2).SetMinWidth(100); },
         {0, 1, 2, 3},
         {0, 50, 110, 210},
         290},
        {"lowered maximum narrows",
         [](TGridTreeColumns& c) { c.Items(0).SetMaxWidth(30); },
         {0, 1, 2, 3},
         {0, 30, 90, 160},
         240},
        {"width below the minimum",
         [](TGridTreeColumns& c) { c.Items(3).SetWidth(2); },
         {0, 1, 2, 3},
         {0, 50, 110, 180},
         190},
        {"index change keeps the display order",
         [](TGridTreeColumns& c) { c.Items(3).SetIndex(0); },
         {1, 2, 3, 0},
         {180, 0, 50, 110},
         260},
    };
    // A new tree for each case keeps one change from leaking into the next, so all expectations
    // start from the same four widths.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeaderTestTree tree;
        AddColumns(tree, {{"A", 50}, {"B", 60}, {"C", 70}, {"D", 80}});
        TGridTreeColumns& columns = tree.Header()->Columns();
        c.change(columns);
        // After the index change D is 0 and A, B, C are 1, 2, 3, while the screen still shows A,
        // B, C, D. The order is therefore {1, 2, 3, 0}, and the left edges listed by index are
        // 180, 0, 50, 110.
        EXPECT_EQ(Order(columns), c.order);
        EXPECT_EQ(Lefts(columns), c.lefts);
        // A width request of 2 is raised to the minimum of 10, so column 3 shrinks from 80 to 10
        // and the total falls from 260 to 190.
        EXPECT_EQ(columns.TotalWidth(), c.total);
        EXPECT_EQ(CheckColumnInvariants(columns), "");
    }
}

TEST(Columns, WidthLimits)
{
    struct Case
    {
        const char* name;
        std::function<void(TGridTreeColumn&)> change;
        int min, max, width;
    };
    // The column starts at width 50 with the limits 10 .. 10000.
    const Case cases[] = {
        {"below the minimum", [](TGridTreeColumn& c) { c.SetWidth(3); }, 10, 10000, 10},
        {"above the maximum",
         [](TGridTreeColumn& c) {
             // The maximum must come down first; under the initial 10000 a width of 150 would be
             // accepted unchanged.
             c.SetMaxWidth(100);
             c.SetWidth(150);
         },
         10, 100, 100},
        {"maximum below the minimum takes the minimum",
         [](TGridTreeColumn& c) {
             // The later call gives way to the limit already set: a maximum of 20 becomes 40, and
             // the width of 50 is then narrowed to 40 to stay within both limits.
             c.SetMinWidth(40);
             c.SetMaxWidth(20);
         },
         40, 40, 40},
        {"minimum below zero is zero",
         [](TGridTreeColumn& c) {
             // The minimum stops at 0 instead of -5, and a minimum of 0 lets the column shrink to
             // nothing, where the initial minimum would hold it at 10.
             c.SetMinWidth(-5);
             c.SetWidth(0);
         },
         0, 10000, 0},
        {"minimum above the maximum takes the maximum",
         [](TGridTreeColumn& c) {
             // The mirror of the case above: the requested minimum of 200 is cut to 100. Both
             // limits are then 100, so the column widens from 50 to 100 without a SetWidth call.
             c.SetMaxWidth(100);
             c.SetMinWidth(200);
         },
         100, 100, 100},
        {"maximum above the cap",
         [](TGridTreeColumn& c) {
             c.SetMaxWidth(50000);
             c.SetWidth(20000);
         },
         10, 10000, 10000},
        {"negative width",
         [](TGridTreeColumn& c) {
             // With the minimum taken down to 0, the negative width is held at 0; with the initial
             // minimum the result would be 10 and would say nothing about negative values.
             c.SetMinWidth(0);
             c.SetWidth(-30);
         },
         0, 10000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeaderTestTree tree;
        AddColumns(tree, {{"A", 50}});
        TGridTreeColumn& column = tree.Header()->Columns().Items(0);
        c.change(column);
        EXPECT_EQ(column.MinWidth(), c.min);
        EXPECT_EQ(column.MaxWidth(), c.max);
        EXPECT_EQ(column.Width(), c.width);
    }
}

TEST(Columns, HitTest)
{
    struct Case
    {
        const char* name;
        QPoint point;
        // True if the point is in client coordinates, so that the scroll offset counts; false if
        // it is measured along the unscrolled header.
        bool relative;
        TColumnIndex expected;
        // The bounds are in the same coordinates as the point. On a miss both read -1, the value
        // they are preset to before the call.
        int left, right;
    };
    // Display order B (60), A (50), C (70); B is fixed; the content is scrolled by 20.
    const Case cases[] = {
        {"first pixel", {0, 5}, true, 1, 0, 60},
        {"fixed column ignores the scroll", {30, 5}, true, 1, 0, 60},
        {"right edge belongs to the next column", {60, 5}, false, 0, 60, 110},
        {"last pixel of a column", {109, 5}, false, 0, 60, 110},
        {"scrolled: the next column comes 20 pixels earlier", {100, 5}, true, 2, 90, 160},
        {"unscrolled the same point", {100, 5}, false, 0, 60, 110},
        {"right of the last column", {180, 5}, false, InvalidColumn, -1, -1},
        {"left of the header", {-1, 5}, false, InvalidColumn, -1, -1},
        {"above the header", {10, -1}, false, InvalidColumn, -1, -1},
        {"below the tree", {10, 5000}, false, InvalidColumn, -1, -1},
    };
    HeaderTestTree tree;
    Show(tree, 120, 300); // narrower than the columns, so the content can scroll
    AddColumns(tree, {{"A", 50}, {"B", 60}, {"C", 70}});
    TGridTreeColumns& columns = tree.Header()->Columns();
    // Unscrolled, B now covers 0 to 60, A 60 to 110 and C 110 to 180. The left edge belongs to a
    // column and the right edge does not, so x = 60 is already A.
    columns.Items(1).SetPosition(0);
    Fix(columns.Items(1));
    // The offset is set as a negative number and read back through EffectiveOffsetX as a positive
    // one. The relative cases rest on the 20 pixels, so the test stops here if the tree did not
    // take them.
    tree.SetOffsetX(-20);
    ASSERT_EQ(tree.EffectiveOffsetX(), 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int left = -1, right = -1;
        // At x = 100 the relative lookup finds C, whose left edge has moved from 110 to 90, while
        // the unscrolled lookup finds A at 60 to 110. Both lookup functions must agree on the
        // column.
        EXPECT_EQ(columns.GetColumnAndBounds(c.point, left, right, c.relative), c.expected);
        EXPECT_EQ(columns.ColumnFromPosition(c.point, c.relative), c.expected);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
    }
    // A hidden column leaves no gap.
    Hide(columns.Items(0));
    // With A hidden, C closes up to B and starts at 60, so the pixel that was A's first is now
    // C's.
    EXPECT_EQ(columns.ColumnFromPosition({60, 5}, false), 2);
}

TEST(Columns, ColumnBoundsFollowTheScrollOffsetExceptForFixedColumns)
{
    HeaderTestTree tree;
    // The client area is narrower than the 110 pixels of the two columns, which gives the scroll
    // bar a range to move in; QScrollBar would otherwise clamp the value set below.
    Show(tree, 80, 300);
    AddColumns(tree, {{"A", 50}, {"B", 60}});
    TGridTreeColumns& columns = tree.Header()->Columns();
    Fix(columns.Items(0));
    tree.horizontalScrollBar()->setValue(15); // the content follows its scroll bar
    ASSERT_EQ(tree.EffectiveOffsetX(), 15);
    int left = 0, right = 0;
    columns.GetColumnBounds(0, left, right);
    // A is fixed and keeps 0 to 50 in spite of the offset; B lies at 50 to 110 and is reported 15
    // pixels further left, at 35 to 95.
    EXPECT_EQ(std::pair(left, right), std::pair(0, 50));
    columns.GetColumnBounds(1, left, right);
    EXPECT_EQ(std::pair(left, right), std::pair(35, 95));
    // NoColumn stands for the whole client area here and is not treated as a bad index.
    columns.GetColumnBounds(NoColumn, left, right);
    EXPECT_EQ(std::pair(left, right), std::pair(0, tree.ClientWidth()));
}

TEST(Columns, MovedColumnTakesTheFixedStateOfItsNeighbour)
{
    struct Case
    {
        const char* name;
        std::vector<TColumnIndex> fixed;
        TColumnIndex moved;
        TColumnPosition to;
        // Expected coFixed state of the moved column after the move; the flags of its neighbours
        // are not compared one by one.
        bool movedIsFixed;
    };
    const Case cases[] = {
        {"fixed to the front next to a fixed one stays fixed", {0, 1}, 1, 0, true},
        {"fixed to the front next to a free one is freed", {1}, 1, 0, false},
        {"fixed moved among free ones is freed", {0}, 0, 2, false},
        {"free moved into the fixed area becomes fixed", {0}, 2, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeaderTestTree tree;
        AddColumns(tree, {{"A", 50}, {"B", 50}, {"C", 50}, {"D", 50}});
        TGridTreeColumns& columns = tree.Header()->Columns();
        // The flags must be set before the move, because the move is what compares the column with
        // its new neighbours. In the second case B alone is fixed and lands beside the free A, so
        // it loses the flag.
        for (TColumnIndex index : c.fixed)
            Fix(columns.Items(index));
        columns.Items(c.moved).SetPosition(c.to);
        EXPECT_EQ((columns.Items(c.moved).Options() & coFixed) != 0, c.movedIsFixed);
        EXPECT_EQ(CheckColumnInvariants(columns), "");
    }
}

TEST(Columns, Navigation)
{
    // Display order: A, B (hidden), C (no focus), D.
    HeaderTestTree tree;
    AddColumns(tree, {{"A", 50}, {"B", 50}, {"C", 50}, {"D", 50}});
    TGridTreeColumns& columns = tree.Header()->Columns();
    Hide(columns.Items(1));
    columns.Items(2).SetOptions(columns.Items(2).Options() & ~coAllowFocus);
    columns.Items(0).SetPosition(3); // B, C, D, A
    // The results are computed while the table is being filled, so the hiding, the focus option
    // and the move above must already be done.
    struct Case
    {
        const char* name;
        TColumnIndex result, expected;
    };
    // Neighbours are taken by position, not by index: C at index 2 is followed by D, and A at
    // index 0 is the last. The first focusable column is D, as B is hidden and C takes no focus;
    // for the same reason D has no focusable column before it.
    const Case cases[] = {
        {"first visible", columns.GetFirstVisibleColumn(), 2},
        {"first focusable", columns.GetFirstVisibleColumn(true), 3},
        {"last visible", columns.GetLastVisibleColumn(), 0},
        {"next of hidden B", columns.GetNextColumn(1), 2},
        {"previous of the first", columns.GetPreviousColumn(1), InvalidColumn},
        {"next visible of C", columns.GetNextVisibleColumn(2), 3},
        {"next visible of A (last)", columns.GetNextVisibleColumn(0), InvalidColumn},
        {"previous visible of D skips hidden", columns.GetPreviousVisibleColumn(3), 2},
        {"previous focusable of D", columns.GetPreviousVisibleColumn(3, true), InvalidColumn},
        {"negative column", columns.GetNextVisibleColumn(-1), InvalidColumn},
        {"column beyond the count", columns.GetPreviousVisibleColumn(9), InvalidColumn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, c.expected);
    }
    std::vector<QString> visible;
    for (TGridTreeColumn* column : columns.GetVisibleColumns())
        visible.push_back(column->Text());
    // GetVisibleColumns lists the columns in display order, so A comes last although its index is
    // 0.
    EXPECT_EQ(visible, (std::vector<QString>{"C", "D", "A"}));
}

TEST(Columns, BadIndexesNeverCrash)
{
    HeaderTestTree tree;
    AddColumns(tree, {{"A", 50}, {"B", 60}, {"C", 70}});
    TVTHeader& header = *tree.Header();
    TGridTreeColumns& columns = header.Columns();
    // The dump is compared again after the calls with bad indexes, which shows that they left the
    // header as it was and did not merely return.
    const std::string before = orvtest::DumpHeader(header);
    // Items throws for an index out of range, whereas Find returns a null pointer. A caller that
    // can't be sure of its index has to use Find and test the result.
    EXPECT_THROW(columns.Items(3), EGridTreeError);
    EXPECT_THROW(columns.Items(-1), EGridTreeError);
    EXPECT_EQ(columns.Find(7), nullptr);
    columns.Delete(3);
    columns.Delete(-2);
    columns.AnimatedResize(99, 10);
    EXPECT_EQ(columns.ColumnFromPositionIndex(-1), NoColumn);
    EXPECT_EQ(columns.ColumnFromPositionIndex(3), NoColumn);
    // Preset to -1 so that the expected 0, 0 can only come from GetColumnBounds, which writes an
    // empty range for an unknown column.
    int left = -1, right = -1;
    columns.GetColumnBounds(42, left, right);
    EXPECT_EQ(std::pair(left, right), std::pair(0, 0));
    EXPECT_FALSE(header.AllowFocus(3));
    header.AutoFitColumns(false, smaNoColumn, 7, 2);
    EXPECT_EQ(orvtest::DumpHeader(header), before);

    // Setters clamp.
    header.SetMainColumn(99);
    EXPECT_EQ(header.MainColumn(), 2);
    // While there are columns, one of them is the main column, so a negative value becomes 0. The
    // sort column may be absent, so there a negative value becomes NoColumn.
    header.SetMainColumn(-7);
    EXPECT_EQ(header.MainColumn(), 0);
    header.SetSortColumn(99);
    EXPECT_EQ(header.SortColumn(), 2);
    header.SetSortColumn(-9);
    EXPECT_EQ(header.SortColumn(), NoColumn);
    // The focus refuses a column that does not exist.
    tree.SetFocusedColumn(1);
    tree.SetFocusedColumn(5);
    EXPECT_EQ(tree.FocusedColumn(), 1);
    // Asking for no column at all is refused as well, and the focus stays on column 1.
    tree.SetFocusedColumn(NoColumn);
    EXPECT_EQ(tree.FocusedColumn(), 1);
}

TEST(Columns, DeletingColumnsKeepsMainSortFocusedAndEditColumnValid)
{
    struct Case
    {
        const char* name;
        TColumnIndex main, sort, focused, edit, deleted;
        // Given in the numbering after the delete. Taking out index 0 turns 2, 3, 3, 1 into 1, 2,
        // 2, 0 although the same columns are meant.
        TColumnIndex expMain, expSort, expFocused, expEdit;
    };
    // Captions A, B, C, D at indexes 0 to 3.
    const Case cases[] = {
        {"left of everything", 2, 3, 3, 1, 0, 1, 2, 2, 0},
        {"the main column: the first remaining one takes over", 2, 1, 2, 2, 2, 0, 1, 0, 0},
        {"the first column as main", 0, 0, 0, 0, 0, 0, NoColumn, 0, 0},
        {"the last column", 3, 3, 3, 3, 3, 3 - 3, NoColumn, 0, 0},
        {"right of everything", 1, 0, 1, 2, 3, 1, 0, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the tree, so it outlives the tree whose handler writes to it by
        // reference.
        std::vector<TColumnIndex> focusChanges;
        HeaderTestTree tree;
        AddColumns(tree, {{"A", 50}, {"B", 50}, {"C", 50}, {"D", 50}});
        tree.SetRootNodeCount(2);
        tree.SetFocusedNode(tree.GetFirst());
        TVTHeader& header = *tree.Header();
        header.SetMainColumn(c.main);
        header.SetSortColumn(c.sort);
        tree.SetFocusedColumn(c.focused);
        tree.SetEditColumn(c.edit);
        ASSERT_EQ(tree.FocusedColumn(), c.focused);
        // Installed after the focus has been set up, so the list holds only what the delete
        // causes.
        tree.OnFocusChanged = [&focusChanges](TBaseGridTree*, PGridNode, TColumnIndex column) {
            focusChanges.push_back(column);
        };
        // If the deleted column held a role, the main column falls back to index 0, the sort
        // column to NoColumn, and focus and edit column to index 0. Roles on columns to the left
        // of it keep their index.
        header.Columns().Delete(c.deleted);
        EXPECT_EQ(header.MainColumn(), c.expMain);
        EXPECT_EQ(header.SortColumn(), c.expSort);
        EXPECT_EQ(tree.FocusedColumn(), c.expFocused);
        EXPECT_EQ(tree.EditColumn(), c.expEdit);
        // Losing the focused column is a focus change; losing another one is not.
        EXPECT_EQ(focusChanges.size(), c.focused == c.deleted ? 1u : 0u);
        EXPECT_EQ(CheckColumnInvariants(header.Columns()), "");
        tree.OnFocusChanged = nullptr;
    }
}

TEST(Columns, RandomAddsMovesAndDeletesKeepEveryIndexValid)
{
    // The fixed seed makes a failure repeatable: the standard defines the output of mt19937, so
    // the same steps come up on each run.
    std::mt19937 random(20240611);
    HeaderTestTree tree;
    tree.SetRootNodeCount(3);
    tree.SetFocusedNode(tree.GetFirst());
    TVTHeader& header = *tree.Header();
    TGridTreeColumns& columns = header.Columns();
    for (int step = 0; step < 3000; ++step) {
        const int count = columns.Count();
        // The test for an empty collection also avoids a remainder by zero. The cases that need an
        // existing column check count again, since 0 is no valid pick then.
        const int pick = count > 0 ? static_cast<int>(random() % count) : 0;
        // Two of the seven cases add a column and one deletes, so the collection tends to grow,
        // while early steps still pass through an empty one.
        switch (random() % 7) {
        case 0:
        case 1:
            columns.Add()->SetWidth(static_cast<int>(random() % 200));
            break;
        case 2:
            // Draws from -1 to count, so both ends out of range occur: with 3 columns the values
            // are -1 to 3. The cast comes before the subtraction because the generator's numbers
            // are unsigned, and 0 - 1 would wrap to a huge value.
            columns.Delete(static_cast<TColumnIndex>(random() % (count + 2)) - 1);
            break;
        case 3:
            if (count > 0)
                columns.Items(pick).SetPosition(static_cast<int>(random() % (count + 2)) - 1);
            break;
        case 4:
            // Unlike the position above, the new index is drawn from the valid range 0 to count -
            // 1.
            if (count > 0)
                columns.Items(pick).SetIndex(static_cast<int>(random() % count));
            break;
        case 5:
            header.SetMainColumn(static_cast<int>(random() % (count + 2)) - 1);
            header.SetSortColumn(static_cast<int>(random() % (count + 2)) - 1);
            break;
        default:
            tree.SetFocusedColumn(static_cast<int>(random() % (count + 2)) - 1);
            tree.SetEditColumn(count > 0 ? pick : NoColumn);
            break;
        }
        SCOPED_TRACE(step);
        // Checked after each step and with ASSERT, so the run ends at the first broken step and
        // the trace names it.
        ASSERT_EQ(CheckColumnInvariants(columns), "");
        // Read again, because count was taken before the step and an add or delete may have
        // changed it.
        const int n = columns.Count();
        if (n == 0) {
            ASSERT_EQ(header.MainColumn(), NoColumn);
            ASSERT_EQ(tree.FocusedColumn(), NoColumn);
        } else {
            ASSERT_TRUE(columns.IsValidColumn(header.MainColumn()));
            ASSERT_GE(tree.FocusedColumn(), NoColumn);
            ASSERT_LT(tree.FocusedColumn(), n);
        }
        ASSERT_GE(header.SortColumn(), NoColumn);
        // With no columns left the upper bound is 1 instead of 0; a bound of 0 would depend on
        // NoColumn being negative.
        ASSERT_LT(header.SortColumn(), std::max(n, 1));
        ASSERT_GE(tree.EditColumn(), NoColumn);
        ASSERT_LT(tree.EditColumn(), std::max(n, 1));
    }
}

TEST(Columns, IndexChangeKeepsMainSortAndFocusOnTheSameColumn)
{
    HeaderTestTree tree;
    AddColumns(tree, {{"A", 50}, {"B", 50}, {"C", 50}, {"D", 50}});
    TVTHeader& header = *tree.Header();
    header.SetMainColumn(1);
    header.SetSortColumn(3);
    tree.SetFocusedColumn(2);
    // The indexes of A, B and C go up by one, so the main column must read 2, the sort column 0
    // and the focused column 3. Comparing captions shows that the same columns are still meant.
    header.Columns().Items(3).SetIndex(0); // D, A, B, C
    EXPECT_EQ(header.Columns().Items(header.MainColumn()).Text(), "B");
    EXPECT_EQ(header.Columns().Items(header.SortColumn()).Text(), "D");
    EXPECT_EQ(header.Columns().Items(tree.FocusedColumn()).Text(), "C");
}

TEST(Columns, FocusedColumnAsksAndReportsWithOldAndNewColumn)
{
    struct Call
    {
        TColumnIndex oldColumn, newColumn;
        // The value of allowed as the handler receives it, before the handler changes it; it
        // already carries the tree's own decision.
        bool allowedOnEntry;
    };
    std::vector<Call> changing;
    std::vector<TColumnIndex> changed;
    bool refuse = false;
    HeaderTestTree tree;
    AddColumns(tree, {{"A", 50}, {"B", 50}, {"C", 50}});
    tree.Header()->Columns().Items(2).SetOptions(tree.Header()->Columns().Items(2).Options() & ~coAllowFocus);
    // Done before the handlers are set, so this first focus change is not recorded.
    tree.SetFocusedColumn(0);
    tree.OnFocusChanging = [&](TBaseGridTree*, PGridNode, PGridNode, TColumnIndex oldColumn, TColumnIndex newColumn,
                               bool& allowed) {
        // Recorded ahead of the refusal below; otherwise the handler's own answer would show up as
        // the tree's.
        changing.push_back({oldColumn, newColumn, allowed});
        if (refuse)
            allowed = false;
    };
    tree.OnFocusChanged = [&](TBaseGridTree*, PGridNode, TColumnIndex column) { changed.push_back(column); };
    tree.SetFocusedColumn(1);
    tree.SetFocusedColumn(2); // may not take the focus
    refuse = true;
    tree.SetFocusedColumn(0); // the handler refuses
    EXPECT_EQ(tree.FocusedColumn(), 1);
    // The handler is asked about 0 to 1, 1 to 2 and 1 to 0, so even a move the tree rejects itself
    // is put to it. The old column is still 1 in the last two, and just the first move reaches
    // OnFocusChanged.
    ASSERT_EQ(changing.size(), 3u);
    EXPECT_EQ(changing[0].oldColumn, 0);
    EXPECT_EQ(changing[0].newColumn, 1);
    EXPECT_TRUE(changing[0].allowedOnEntry);
    EXPECT_FALSE(changing[1].allowedOnEntry);
    EXPECT_EQ(changed, (std::vector<TColumnIndex>{1}));
    tree.OnFocusChanging = nullptr;
    tree.OnFocusChanged = nullptr;
}

TEST(Columns, FocusedColumnFollowsTheMainColumnUnlessFocusIsExtended)
{
    HeaderTestTree tree;
    AddColumns(tree, {{"A", 50}, {"B", 50}, {"C", 50}});
    tree.Header()->SetMainColumn(2);
    EXPECT_EQ(tree.FocusedColumn(), 2);
    // From here on the focused column is independent of the main column, so the next change of the
    // main column leaves the focus on 2.
    tree.TreeOptions().SetSelectionOptions(toExtendedFocus);
    tree.Header()->SetMainColumn(1);
    EXPECT_EQ(tree.FocusedColumn(), 2);
}

TEST(Columns, DisplayNameOfNonLatin1Captions)
{
    HeaderTestTree tree;
    AddColumns(tree, {{QString::fromUtf8("Größe"), 50}, {QString::fromUtf8("日付"), 50}});
    EXPECT_EQ(tree.Header()->Columns().Items(0).GetDisplayName(), QString::fromUtf8("Größe"));
    // The characters of this caption lie outside Latin-1, so the name is built from the column's
    // index, 1; the umlaut and sharp s of the first caption are within Latin-1 and are kept.
    EXPECT_EQ(tree.Header()->Columns().Items(1).GetDisplayName(), "Column 1");
}

TEST(Columns, AssignCopiesColumnsAndOrderAndEqualsSeesEveryDifference)
{
    HeaderTestTree source;
    AddColumns(source, {{"A", 50}, {"B", 70}, {"C", 90}});
    TGridTreeColumns& from = source.Header()->Columns();
    // Makes the display order {2, 0, 1}, so a copy that took over the columns but not their
    // positions would fail the comparison of the orders.
    from.Items(2).SetPosition(0);
    from.Items(1).SetHint("hint");
    from.Items(1).SetTag(5);
    from.Items(0).SetColor(clRed);
    from.Items(0).SetCaptionAlignment(taCenter);
    HeaderTestTree target;
    TGridTreeColumns& to = target.Header()->Columns();
    to.Assign(from);
    EXPECT_TRUE(to.Equals(from));
    EXPECT_EQ(Order(to), Order(from));
    EXPECT_EQ(CheckColumnInvariants(to), "");

    // These changes touch one property each, with a value that differs from the one column 0 has
    // in the source. The exclusive or flips the option whichever way it was set.
    const std::function<void(TGridTreeColumn&)> changes[] = {
        [](TGridTreeColumn& c) { c.SetHint("other"); },
        [](TGridTreeColumn& c) { c.SetTag(6); },
        [](TGridTreeColumn& c) { c.SetCaptionAlignment(taRightJustify); },
        [](TGridTreeColumn& c) { c.SetColor(clBlue); },
        [](TGridTreeColumn& c) { c.SetWidth(c.Width() + 1); },
        [](TGridTreeColumn& c) { c.SetOptions(c.Options() ^ coSmartResize); },
    };
    for (const auto& change : changes) {
        // A fresh copy for each change, so that Equals has exactly one change to notice and an
        // earlier one can't hide a property it overlooks.
        HeaderTestTree copy;
        copy.Header()->Columns().Assign(from);
        change(copy.Header()->Columns().Items(0));
        EXPECT_FALSE(copy.Header()->Columns().Equals(from));
    }
}

TEST(Columns, AutoResizeGivesTheAutoSizeColumnTheRestOfTheClientWidth)
{
    HeaderTestTree tree;
    Show(tree, 420, 200);
    AddColumns(tree, {{"A", 50}, {"B", 60}, {"C", 70}});
    TVTHeader& header = *tree.Header();
    header.SetAutoSizeIndex(1);
    header.SetOptions(header.Options() | hoAutoResize);
    const TGridTreeColumns& columns = header.Columns();
    // Computed from ClientWidth and not from 420, since a frame or scroll bar may take part of the
    // widget's width.
    EXPECT_EQ(columns.Items(1).Width(), tree.ClientWidth() - 50 - 70);
    tree.resize(520, 200);
    EXPECT_EQ(columns.Items(1).Width(), tree.ClientWidth() - 50 - 70);
    // Widening another column takes the width from the auto-size column.
    header.Columns().Items(0).SetWidth(80);
    // A has grown by 30, and B gives up the same 30, so the three columns still fill the client
    // width exactly.
    EXPECT_EQ(columns.Items(1).Width(), tree.ClientWidth() - 80 - 70);
    EXPECT_EQ(CheckColumnInvariants(columns), "");
}

TEST(Columns, ResizeColumnsSpreadsAChangeWithinTheLimits)
{
    struct Case
    {
        const char* name;
        int changeBy;
        std::vector<int> widths;
        // The part of changeBy that the columns could take up, with its sign; it is smaller than
        // asked when the limits stop them.
        int used;
    };
    // Widths 50, 50, 50; limits 40 .. 60 except the last (10 .. 10000).
    const Case cases[] = {
        {"even growth", 30, {60, 60, 60}, 30},
        {"growth beyond two maximums goes to the third", 60, {60, 60, 90}, 60},
        {"shrinking stops at the minimums", -200, {40, 40, 10}, -60},
        {"an uneven share", 2, {51, 51, 50}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeaderTestTree tree;
        AddColumns(tree, {{"A", 50}, {"B", 50}, {"C", 50}});
        TGridTreeColumns& columns = tree.Header()->Columns();
        // The third column keeps its wide limits and so can absorb what the first two refuse.
        for (int i = 0; i < 2; ++i) {
            columns.Items(i).SetMinWidth(40);
            columns.Items(i).SetMaxWidth(60);
        }
        // For a change of 60 the even share is 20, but A and B stop at 60 after 10 each, and C
        // takes the other 40 to reach 90. For -200 they can give just 10, 10 and 40, so -60 is
        // returned. For 2 the spare pixels go to the first columns.
        EXPECT_EQ(tree.Header()->ResizeColumns(c.changeBy, 0, 2), c.used);
        EXPECT_EQ((std::vector<int>{columns.Items(0).Width(), columns.Items(1).Width(), columns.Items(2).Width()}),
                  c.widths);
    }
}

TEST(Columns, FixedAreaIsHeldToItsShareOfTheClientWidth)
{
    HeaderTestTree tree;
    Show(tree, 500, 200);
    AddColumns(tree, {{"A", 150}, {"B", 100}, {"C", 50}});
    TVTHeader& header = *tree.Header();
    TGridTreeColumns& columns = header.Columns();
    Fix(columns.Items(0));
    Fix(columns.Items(1));
    header.FixedAreaConstraints().SetMaxWidthPercent(40);
    // The two fixed columns ask for 250 pixels, while 40 percent of a client area at most 500 wide
    // is 200 or less, so the limit really has to cut them. The division rounds down.
    const int limit = tree.ClientWidth() * 40 / 100;
    EXPECT_LE(columns.GetVisibleFixedWidth(), limit);
    // Widening a fixed column cannot push the area past its share.
    columns.Items(0).SetWidth(400);
    EXPECT_LE(columns.GetVisibleFixedWidth(), limit);
    // A minimum above a maximum raises the maximum.
    header.FixedAreaConstraints().SetMinWidthPercent(60);
    // The maximum was 40. Here the new minimum wins over the older maximum, the opposite of a
    // column's own width limits, where the existing limit holds.
    EXPECT_EQ(header.FixedAreaConstraints().MaxWidthPercent(), 60);
}

TEST(Columns, SpringColumnsShareAChangeOfTheClientWidth)
{
    HeaderTestTree tree;
    Show(tree, 400, 200);
    AddColumns(tree, {{"A", 100}, {"B", 100}, {"C", 100}});
    TVTHeader& header = *tree.Header();
    TGridTreeColumns& columns = header.Columns();
    for (int i : {0, 2})
        columns.Items(i).SetOptions(columns.Items(i).Options() | coAutoSpring);
    header.SetOptions(header.Options() | hoAutoSpring);
    tree.resize(401, 200); // a previous width becomes known
    const int start = tree.ClientWidth();
    // Taken after the first resize, which may already have given a spring column a pixel.
    const int before = columns.Items(0).Width() + columns.Items(2).Width();
    // The growth of 61 is odd on purpose for the check on the difference: two columns can't share
    // it equally, so shares such as 31 and 30 must be accepted, while B has no spring option and
    // stays at 100.
    tree.resize(401 + 61, 200);
    const int grown = tree.ClientWidth() - start;
    EXPECT_EQ(columns.Items(0).Width() + columns.Items(2).Width(), before + grown);
    EXPECT_EQ(columns.Items(1).Width(), 100);
    EXPECT_LE(std::abs(columns.Items(0).Width() - columns.Items(2).Width()), 1);
}

TEST(Columns, ScrollWidthIsTheMeanOfTheScrollingColumns)
{
    HeaderTestTree tree;
    // Without columns there is no mean to take, and the default node height stands in for it.
    EXPECT_EQ(tree.Header()->Columns().GetScrollWidth(), tree.DefaultNodeHeight());
    AddColumns(tree, {{"A", 300}, {"B", 50}, {"C", 75}});
    // The fixed column does not scroll and must stay out of the mean: (50 + 75) / 2 is 62.5, while
    // counting its 300 would give about 142.
    Fix(tree.Header()->Columns().Items(0));
    EXPECT_EQ(tree.Header()->Columns().GetScrollWidth(), 62); // 62.5 rounds to even
}
