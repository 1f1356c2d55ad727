// The table views: row order by the sort keys of each table, and the list
// of selected entries.
#include "ViewsTestSupport.h"

#include "common/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>

using namespace orvview;

namespace {

// Answers questions from a preset value instead of a dialog and records their texts, so a test can
// sort without a user and then check whether it was asked.
class TSortViews : public TTestViews
{
public:
    using TTestViews::TTestViews;
    int Answer = mrYes;
    QStringList Questions;
    int AskUser(const QString& text, TMsgDlgType /*type*/, TMsgDlgButtons /*buttons*/) override
    {
        Questions.append(text);
        return Answer;
    }
};

// Gives each test a fresh plan and drives sorting through the same action the user triggers. Add
// labels an entry by its comment, and Order reads those labels back in tree order, so expected
// orders can be written as short lists of texts.
class TableViewsTest : public ::testing::Test
{
protected:
    // Declared before Views, so it is constructed first and destroyed last, and the fixed day
    // covers the whole life of the views.
    TPinnedToday Pinned{Day(2026, 3, 11) + 0.4};
    TSortViews Views;
    int Start = 0;
    int Length = 0;
    int Comment = 0;

    void SetUp() override
    {
        // The plan has to exist before the columns are looked up. The indexes found here are those
        // of tbTable; another table needs its own lookup.
        Views.ShowNewSpringPlan();
        Start = Views.ColumnOfRole(tbTable, TColumnRole::Start);
        Length = Views.ColumnOfRole(tbTable, TColumnRole::Length);
        Comment = Views.ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle);
    }
    // Adds an entry starting on the given day of March 2026 with a length of 480 for each day, so
    // two days pass 960. The comment is written before the fields are updated, and it is the label
    // that Order returns.
    TEntryData* Add(TWhichTable table, int day, int days, const QString& comment)
    {
        TEntryData* e = Views.AddEntry(Views.NextEntryId(), table, eoQuiet, Day(2026, 3, day), 480 * days, 0);
        Views.SetRoleCellText(e, TColumnRole::TextCenterMiddle, comment);
        Views.EntryEndDate(e);
        Views.UpdateEntryFields(e);
        return e;
    }
    QStringList Order(TWhichTable table)
    {
        QStringList order;
        TDocumentGridTree* tree = Views.TreeOfTable(table);
        // Follows the tree's own links, so the result is the order the rows have in the tree and
        // not the order in which they were added.
        for (PGridNode n = tree->GetFirst(); n; n = tree->GetNext(n))
            order.append(Views.GetRoleCellText(Views.EntryOfNode(tree, n), TColumnRole::TextCenterMiddle));
        return order;
    }
    // The action takes no column, so the active table and the header column must be set before it
    // runs. Sorting the same column a second time turns the direction round.
    void Sort(TWhichTable table, int column)
    {
        Views.SetActiveTable(table);
        Views.SetHeaderColumn(column);
        Views.ActionSortExecute(nullptr);
    }
};

} // namespace

TEST_F(TableViewsTest, InvalidRowsComeFirstInBothDirections)
{
    Add(tbTable, 5, 1, QStringLiteral("b"));
    TEntryData* broken = Add(tbTable, 9, 1, QStringLiteral("broken"));
    Add(tbTable, 2, 1, QStringLiteral("a"));
    // Replaces the good start date Add has written. The entry stays in the table but is no longer
    // valid, which the assertion confirms before the order is tested.
    Views.SetRoleCellText(broken, TColumnRole::Start, QStringLiteral("no date"));
    ASSERT_FALSE(Views.IsEntryValid(broken));
    Sort(tbTable, Start);
    EXPECT_EQ(Order(tbTable), (QStringList{QStringLiteral("broken"), QStringLiteral("a"), QStringLiteral("b")}));
    // The second sort on Start swaps a and b, while the broken row keeps its place at the top.
    Sort(tbTable, Start);
    EXPECT_EQ(Order(tbTable), (QStringList{QStringLiteral("broken"), QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_TRUE(Views.Questions.isEmpty()) << "the same column twice asks nothing";
}

// Follows one table through a first key, a kept second key and a replaced key, with a sort of the
// other table in between to show that the keys are not shared.
TEST_F(TableViewsTest, SecondKeyBreaksTiesWhenTheFirstIsKeptAndEachTableKeepsItsOwnKeys)
{
    // Lengths 2, 1, 2, 1 with comments in no order.
    Add(tbTable, 2, 2, QStringLiteral("d"));
    Add(tbTable, 3, 1, QStringLiteral("c"));
    Add(tbTable, 4, 2, QStringLiteral("a"));
    Add(tbTable, 5, 1, QStringLiteral("b"));
    Sort(tbTable, Length);
    Views.Answer = mrYes;
    Sort(tbTable, Comment);
    // The first sort had no earlier key to keep, so only the change from Length to Comment has
    // asked.
    ASSERT_EQ(Views.Questions.size(), 1);
    EXPECT_TRUE(Views.Questions[0].startsWith(QStringLiteral("Keep existing sort?")));
    EXPECT_TRUE(Views.Questions[0].contains(QStringLiteral("Main Index")));
    // Length stays the first key: b and c have length 1, a and d length 2, and the comment orders
    // each pair. By comment alone the order would be a, b, c, d.
    EXPECT_EQ(Order(tbTable), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a"),
                                           QStringLiteral("d")}));

    // The other table starts with no keys: its first sort asks nothing.
    Add(tbExclude, 6, 1, QStringLiteral("y"));
    Add(tbExclude, 3, 1, QStringLiteral("x"));
    // Looked up separately because Start holds the column's index in the other table.
    const int absenceStart = Views.ColumnOfRole(tbExclude, TColumnRole::Start);
    Sort(tbExclude, absenceStart);
    EXPECT_EQ(Views.Questions.size(), 1);
    EXPECT_EQ(Views.SortColumns(tbExclude).size(), 1u);
    EXPECT_EQ(Views.SortColumns(tbTable).size(), 2u);

    // With No the new column replaces both keys. The rows then follow their start days 2, 3, 4 and
    // 5, which gives d, c, a, b.
    Views.Answer = mrNo;
    Sort(tbTable, Start);
    EXPECT_EQ(Views.SortColumns(tbTable).size(), 1u);
    EXPECT_EQ(Order(tbTable), (QStringList{QStringLiteral("d"), QStringLiteral("c"), QStringLiteral("a"),
                                           QStringLiteral("b")}));
}

TEST_F(TableViewsTest, TheSortMenuShowsTheDirectionOnTheSortedColumnOnly)
{
    Add(tbTable, 2, 2, QStringLiteral("b"));
    Add(tbTable, 3, 1, QStringLiteral("a"));
    const QList<QPixmap>& images = Views.HeaderImages();
    // Must hold before the two images are taken by index below.
    ASSERT_GT(images.size(), TMainFormViews::SortDescendingImage);
    const QImage ascending = images[TMainFormViews::SortAscendingImage].toImage();
    const QImage descending = images[TMainFormViews::SortDescendingImage].toImage();
    ASSERT_FALSE(ascending.isNull());
    // If the two arrows were the same picture, the icon comparisons below could not tell the
    // directions apart.
    ASSERT_NE(ascending, descending);
    // The arrow is inked: its tip, the narrow end, points up for ascending and down for descending.
    const auto inkWidths = [](const QImage& image) {
        // Holds the number of mostly opaque pixels for each image row that has some. Empty rows
        // are left out, so front() is the top of the arrow itself and not the margin above it.
        std::vector<int> widths;
        for (int y = 0; y < image.height(); ++y) {
            int width = 0;
            for (int x = 0; x < image.width(); ++x)
                width += qAlpha(image.pixel(x, y)) > 128;
            if (width > 0)
                widths.push_back(width);
        }
        return widths;
    };
    const std::vector<int> up = inkWidths(ascending);
    const std::vector<int> down = inkWidths(descending);
    ASSERT_GE(up.size(), 3u);
    ASSERT_GE(down.size(), 3u);
    EXPECT_LT(up.front(), up.back());
    EXPECT_GT(down.front(), down.back());
    // Finds a menu item by the column number stored in its data. ADD_FAILURE is used because a
    // fatal assertion cannot stand in a lambda that returns a value.
    const auto iconOf = [&](int column) {
        for (QAction* item : Views.SortMenu()->actions())
            if (item->data().toInt() == column)
                return item->icon();
        ADD_FAILURE() << "no item for column " << column;
        return QIcon();
    };
    const int column = 2;
    ASSERT_LT(column, Views.GetColumnCount(tbTable));
    // The first case sorts by Comment. Were it the same column, the second case would already turn
    // the direction to descending.
    ASSERT_NE(column, Comment);
    ASSERT_EQ(Views.SortMenu()->actions().size(), Views.GetColumnCount(tbTable));
    struct Case
    {
        int Column;
        const QImage* Image;
    };
    // Another column first, then column 2 ascending, then descending.
    const Case cases[] = {{Comment, &ascending}, {column, &ascending}, {column, &descending}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Column);
        // Answer is still mrYes, so the move from Comment to column 2 keeps the earlier key. Even
        // so, only the column sorted last may show an arrow.
        Sort(tbTable, c.Column);
        for (int other = 0; other < Views.GetColumnCount(tbTable); ++other) {
            const QIcon icon = iconOf(other);
            if (other != c.Column) {
                EXPECT_TRUE(icon.isNull()) << other;
                continue;
            }
            ASSERT_FALSE(icon.isNull());
            // QImage's comparison also takes the pixel format into account, so the icon's picture
            // is converted to the format of the expected one first.
            EXPECT_EQ(icon.pixmap(c.Image->size()).toImage().convertToFormat(c.Image->format()), *c.Image);
        }
    }
    // The last case left column 2 descending, which is stored as 1.
    EXPECT_EQ(Views.HeaderDataOfColumn(tbTable, column)->SortDirection, 1);
    orvtest::SaveImage(Views.SortMenu()->grab().toImage(), QStringLiteral("sort-menu.png"));
}

// Uses lengths of 10 and 9 days because text order and number order disagree on them: as text, 10
// would come before 9.
TEST_F(TableViewsTest, NumberColumnsSortByValueAndTheSelectionListFollowsTheTree)
{
    TEntryData* a = Add(tbTable, 2, 10, QStringLiteral("ten"));
    TEntryData* b = Add(tbTable, 3, 9, QStringLiteral("nine"));
    Sort(tbTable, Length);
    EXPECT_EQ(Order(tbTable), (QStringList{QStringLiteral("nine"), QStringLiteral("ten")}));

    TDocumentGridTree* tree = Views.TreeOfTable(tbTable);
    tree->SetSelected(a->Node(), true);
    tree->SetSelected(b->Node(), true);
    // The list is expected as a, b, the order in which they were selected, although the sorted
    // tree shows b above a.
    EXPECT_EQ(Views.SelectedEntries(tbTable), (std::vector<TEntryData*>{a, b}));
    tree->SetSelected(a->Node(), false);
    EXPECT_EQ(Views.SelectedEntries(tbTable), (std::vector<TEntryData*>{b}));
}

TEST_F(TableViewsTest, KeyColumnsHaveTheirBackgroundAndOverlapsShowRed)
{
    Add(tbTable, 2, 3, QStringLiteral("first"));
    // Starts on the 3rd, while the first entry, three days long from the 2nd, is still running.
    // Both are added with the same position, so they overlap.
    Add(tbTable, 3, 3, QStringLiteral("second"));
    // The overlaps must be found before the tree is grabbed, since the red text depends on them.
    Views.DetectOverlaps();
    ASSERT_FALSE(Views.OverlapList().empty());
    TDocumentGridTree* tree = Views.TreeOfTable(tbTable);
    tree->update();
    const QImage image = tree->grab().toImage();
    orvtest::SaveImage(image, QStringLiteral("table-tasks.png"));
    // Two pixels below the header, which is inside the first row.
    const int y = tree->Header()->Height() + 2;
    const auto columnPixel = [&](int column) {
        int left = 0;
        int right = 0;
        tree->Header()->Columns().GetColumnBounds(column, left, right);
        // Samples the cell's background three pixels in from the column's right edge.
        return PixelColor(image, right - 3, y);
    };
    EXPECT_EQ(columnPixel(Start), TColor(0xF0E5CC));
    EXPECT_EQ(columnPixel(Length), TColor(0xF0E5CC));
    EXPECT_NE(columnPixel(Comment), TColor(0xF0E5CC));
    // Overlapping rows are written in red.
    int left = 0;
    int right = 0;
    tree->Header()->Columns().GetColumnBounds(Comment, left, right);
    // The strip is 14 pixels high, and its own top left pixel serves as the background against
    // which ink is found.
    const QRect ink = orvtest::InkBounds(image.copy(left, y, right - left, 14), image.copy(left, y, 1, 1).pixel(0, 0));
    ASSERT_FALSE(ink.isEmpty());
    bool red = false;
    for (int x = ink.left(); x <= ink.right() && !red; ++x)
        for (int yy = ink.top(); yy <= ink.bottom() && !red; ++yy)
        {
            // Antialiased: the darkest pixels of the text are pure red's.
            const QRgb p = image.pixel(left + x, y + yy);
            red = qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
        }
    EXPECT_TRUE(red);
}

namespace {

// Counts the filter action instead of running it, so a header click shows which way it went.
// Sorting still does its real work.
class THeaderViews : public TSortViews
{
public:
    using TSortViews::TSortViews;
    int Filters = 0;
    void ActionFilterExecute(QObject* /*sender*/) override { ++Filters; }
};

} // namespace

TEST(TableViewsHeaderTest, AClickNearTheColumnsLeftEdgeFiltersFurtherRightItSorts)
{
    TPinnedToday pinned{Day(2026, 3, 11)};
    THeaderViews views;
    views.ActionNewExecute(nullptr);
    TDocumentGridTree* tree = views.TreeOfTable(tbTable);
    const int column = views.ColumnOfRole(tbTable, TColumnRole::Start);
    int left = 0;
    int right = 0;
    tree->Header()->Columns().GetColumnBounds(column, left, right);
    // Both clicks below, at 17 and 18 pixels from the left edge, must fall inside the column.
    ASSERT_GT(right - left, 20);
    views.GridStringTreeHeaderClick(tree, column, Qt::LeftButton, left + 17, 5);
    EXPECT_EQ(views.Filters, 1);
    // The click at 17 only filters and must leave no sort key behind.
    EXPECT_TRUE(views.SortColumns(tbTable).empty());
    // One pixel further right is the first place that sorts. The filter count stays at 1 from the
    // click before.
    views.GridStringTreeHeaderClick(tree, column, Qt::LeftButton, left + 18, 5);
    EXPECT_EQ(views.Filters, 1);
    ASSERT_EQ(views.SortColumns(tbTable).size(), 1u);
    EXPECT_EQ(views.SortColumns(tbTable)[0].Column, column);
    EXPECT_EQ(views.HeaderColumn(), column);
}

TEST_F(TableViewsTest, ADeletedEntryLeavesTheSelectionList)
{
    TEntryData* a = Add(tbTable, 2, 1, QStringLiteral("a"));
    TEntryData* b = Add(tbTable, 3, 1, QStringLiteral("b"));
    TDocumentGridTree* tree = Views.TreeOfTable(tbTable);
    tree->SetSelected(a->Node(), true);
    tree->SetSelected(b->Node(), true);
    ASSERT_EQ(Views.SelectedEntries(tbTable).size(), 2u);
    Views.DeleteEntry(a, eoLocal);
    // The deleted entry was never deselected, so the deletion itself has to take it off the list.
    EXPECT_EQ(Views.SelectedEntries(tbTable), (std::vector<TEntryData*>{b}));
    // Only the number of entries is checked after the undo. The pointer a is not used again, as
    // nothing here shows that the restored entry has the same address.
    Views.UndoRedo().Undo();
    EXPECT_EQ(Views.GetEntryCount(tbTable), 2);
}

TEST_F(TableViewsTest, TheFontStepperStartsFromTheZoomScaledSize)
{
    struct Case
    {
        int zoom;
        TMainFormViews::TUpDownDirection direction;
        int size;
    };
    using D = TMainFormViews::TUpDownDirection;
    // Up makes the font smaller and Down larger. At 200 % the step starts from 10 * 2 = 20, so
    // Down gives 21 and not 11.
    const Case cases[] = {{100, D::None, 10}, {100, D::Up, 9}, {100, D::Down, 11}, {200, D::Down, 21}};
    for (const Case& c : cases) {
        // Size and zoom are set anew for each case because the step before has changed the font
        // size.
        Views.SetFontSize(10);
        Views.SetZoom(c.zoom);
        Views.UpDownRowHeightChangingEx(c.direction);
        EXPECT_EQ(Views.FontSize(), c.size) << c.zoom << " " << int(c.direction);
    }
}
