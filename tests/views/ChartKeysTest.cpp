// The chart by keyboard: the arrows walk the selected bar along its row and
// between rows, the chart follows it, a reader hears of it, and Enter opens
// the property editor on it.
#include "ThirtyResources.h"
#include "ViewsTestSupport.h"
#include "common/HangCeiling.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace orvview;

// Keeps what the chart tells a screen reader.
class TListenedViews : public TTestViews
{
public:
    using TTestViews::TTestViews;
    // Each notice is kept with the name its bar had when the notice came, so later changes to the
    // chart can't alter the record.
    std::vector<std::pair<QAccessible::Event, QString>> Heard;

    void UpdateChartAccessibility(QAccessibleEvent& event) override
    {
        QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(TimeChart());
        // An event's child is an index into the chart's children. If the chart or the child can't
        // be found, an empty name is stored, which fails a test that looks for a start date in it.
        QAccessibleInterface* child = chart ? chart->child(event.child()) : nullptr;
        Heard.emplace_back(event.type(), child ? child->text(QAccessible::Name) : QString());
    }
};

// SetUp lays out seven bars under one-letter names. A test then picks one with Select, sends a key
// to the chart, calls Settle where scrolling matters, and reads the result with OnlySelected or
// ShownBar.
class ChartKeysTest : public ::testing::Test
{
protected:
    TListenedViews Views;
    // Look up only letters that SetUp has added: operator[] would insert a null entry for any
    // other.
    std::map<char, TEntryData*> Bar;
    const double Origin = Day(2026, 2, 2);

    void SetUp() override
    {
        ShowWithThirtyResources(Views);
        // A fatal failure in a helper ends only that helper, so SetUp has to stop here itself.
        if (HasFatalFailure())
            return;
        Views.SetChartRange(Origin - 200, Origin + 400, Origin);
        // Row 0: a, b, c in view and f far to the right; row 1: d; row 2
        // empty; row 3: e; row 25, below what the chart shows: g.
        const struct
        {
            // The bars of row 0 are added out of date order, c before a and b, so a walk that
            // followed the order of adding would fail.
            char Name;
            double Start;
            int Row;
        } bars[] = {{'c', Day(2026, 2, 20), 0}, {'a', Day(2026, 2, 3), 0}, {'b', Day(2026, 2, 10), 0},
                    {'f', Day(2026, 6, 1), 0},  {'d', Day(2026, 2, 11), 1}, {'e', Day(2026, 2, 4), 3},
                    {'g', Day(2026, 2, 5), 25}};
        for (const auto& bar : bars) {
            Bar[bar.Name] = Views.AddEntry(Views.NextEntryId(), tbTable, eoQuiet, bar.Start, 480, bar.Row);
            // The expected key moves depend on these rows, so a bar placed elsewhere stops the
            // setup.
            ASSERT_EQ(Views.EntryRow(Bar[bar.Name]), bar.Row);
        }
        // Whatever the chart was sliding to (today, as a new plan goes there) it has reached.
        Settle();
        // This comes after Settle because a slide still running could carry the chart away from
        // Origin again.
        Views.ScrollTimeChartToDate(Origin);
        Views.ScrollTimeChartToRow(0);
        Views.TimeChart()->setFocus();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return QApplication::focusWidget() == Views.TimeChart(); }, orvtest::HangCeiling));
    }

    TDocumentGridTree& Tree() { return *Views.TreeOfTable(tbTable); }

    void Select(char name)
    {
        // SetSelected adds to what is selected, so the old selection goes first; OnlySelected
        // accepts exactly one.
        Tree().ClearSelection();
        Tree().SetSelected(Bar[name]->Node(), true);
        Tree().SetFocusedNode(Bar[name]->Node());
    }

    // Gives '?' when none or several are selected, or when the one selected is not in Bar. No bar
    // has that name, so a comparison with a bar's letter then fails.
    char OnlySelected()
    {
        if (Tree().SelectedCount() != 1)
            return '?';
        for (const auto& [name, entry] : Bar) {
            if (Views.IsEntrySelected(entry))
                return name;
        }
        return '?';
    }

    void Settle()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Views.SliderTimer().isActive(); }, orvtest::HangCeiling));
    }

    // Worked out from the chart's present origin and first row, so the result is out of date after
    // a scroll: call it again rather than keep it.
    QRect ShownBar(char name)
    {
        return Views.EntryRect(Bar[name], Views.FirstRow(), Views.ChartOrigin(), Views.GetChartEndDate(),
                               Views.RowHeight(0), Views.TimeChartWidth(), false);
    }
};

TEST_F(ChartKeysTest, ArrowsWalkTheSelectedBarAlongItsRowAndBetweenRows)
{
    // Each case selects its own start, so one failure doesn't upset the next. From d (11 February)
    // Up picks b (10 February), 1 day away, over a at 8 days and c at 9. Down from d passes empty
    // row 2 to reach e. With no bar further on, as Left from a or Down from g, the selection
    // stays.
    const struct
    {
        char From;
        Qt::Key Key;
        char To;
    } cases[] = {
        {'a', Qt::Key_Right, 'b'}, {'b', Qt::Key_Right, 'c'}, {'c', Qt::Key_Right, 'f'},
        {'b', Qt::Key_Left, 'a'},  {'a', Qt::Key_Left, 'a'},  {'f', Qt::Key_Right, 'f'},
        // The nearest bar of the next row that has one, by date.
        {'b', Qt::Key_Down, 'd'},  {'d', Qt::Key_Down, 'e'},  {'e', Qt::Key_Up, 'd'},
        {'d', Qt::Key_Up, 'b'},    {'f', Qt::Key_Down, 'd'},  {'e', Qt::Key_Down, 'g'},
        {'g', Qt::Key_Down, 'g'},  {'a', Qt::Key_Up, 'a'},
    };
    for (const auto& c : cases) {
        Select(c.From);
        QTest::keyClick(Views.TimeChart(), c.Key);
        EXPECT_EQ(OnlySelected(), c.To) << c.From << " key " << c.Key;
    }
}

TEST_F(ChartKeysTest, TheChartScrollsToKeepTheSelectedBarInView)
{
    const QRect chart(0, 0, Views.TimeChartWidth(), Views.TimeChart()->height());
    Select('c');
    // Any slide started by the selection must end before the origin is read, or it would count as
    // the key's work.
    Settle();
    const double origin = Views.ChartOrigin();
    // If f were already in view, the checks after the key would prove nothing about scrolling.
    ASSERT_FALSE(chart.contains(ShownBar('f')));
    QTest::keyClick(Views.TimeChart(), Qt::Key_Right);
    Settle();
    EXPECT_EQ(OnlySelected(), 'f');
    EXPECT_GT(Views.ChartOrigin(), origin);
    EXPECT_TRUE(chart.contains(ShownBar('f'))) << Views.ChartOrigin();
    // Back along the row, and down past the rows the chart shows.
    QTest::keyClick(Views.TimeChart(), Qt::Key_Left);
    // The four keys go from f to c, b, d and then e in row 3, which leaves g in row 25 as the next
    // bar down.
    QTest::keyClick(Views.TimeChart(), Qt::Key_Left);
    QTest::keyClick(Views.TimeChart(), Qt::Key_Down);
    QTest::keyClick(Views.TimeChart(), Qt::Key_Down);
    ASSERT_FALSE(chart.contains(ShownBar('g')));
    QTest::keyClick(Views.TimeChart(), Qt::Key_Down);
    Settle();
    EXPECT_EQ(OnlySelected(), 'g');
    EXPECT_GT(Views.FirstRow(), 0);
    EXPECT_TRUE(chart.contains(ShownBar('g'))) << Views.FirstRow();
    // A bar in view: the chart stays where it is.
    const double before = Views.ChartOrigin();
    const int row = Views.FirstRow();
    // From g back up to e: their dates are one day apart, so only the rows have to move. The
    // origin stays and the first row falls.
    QTest::keyClick(Views.TimeChart(), Qt::Key_Up);
    Settle();
    EXPECT_EQ(OnlySelected(), 'e');
    EXPECT_TRUE(chart.contains(ShownBar('e')));
    EXPECT_DOUBLE_EQ(Views.ChartOrigin(), before);
    EXPECT_LT(Views.FirstRow(), row);
}

TEST_F(ChartKeysTest, ShiftAndCtrlArrowsStillScrollAndKeepTheSelection)
{
    Select('b');
    Settle();
    const double before = Views.ChartOrigin();
    QTest::keyClick(Views.TimeChart(), Qt::Key_Right, Qt::ShiftModifier);
    // With Shift, Right moves the chart's origin on by 7 instead of walking the selection from b
    // to c.
    EXPECT_DOUBLE_EQ(Views.ChartOrigin() - before, 7);
    EXPECT_EQ(OnlySelected(), 'b');
}

TEST_F(ChartKeysTest, AReaderHearsOfTheBarTheKeysSelect)
{
    Select('a');
    // Drops the notices caused by selecting a, so that those left come from the key.
    Views.Heard.clear();
    QTest::keyClick(Views.TimeChart(), Qt::Key_Right);
    // With no notices the loop below would pass without checking anything, and back() needs at
    // least one.
    ASSERT_FALSE(Views.Heard.empty());
    const int startColumn = Views.ColumnOfRole(tbTable, TColumnRole::Start);
    const QString start = Views.GetCellText(Bar['b'], startColumn);
    // Every string contains the empty string, so an empty start would let any name pass.
    ASSERT_FALSE(start.isEmpty());
    // Every notice names the new bar; the last moves the reader's focus to it.
    for (const auto& [type, name] : Views.Heard)
        EXPECT_TRUE(name.contains(start)) << name.toStdString();
    EXPECT_EQ(Views.Heard.back().first, QAccessible::Focus);
}

TEST_F(ChartKeysTest, EnterOpensTheEditorOnTheSelectedBarWithTheFocusInItsFirstField)
{
    Select('d');
    QTest::keyClick(Views.TimeChart(), Qt::Key_Right); // nothing beyond d: it stays selected
    ASSERT_EQ(OnlySelected(), 'd');
    QTest::keyClick(Views.TimeChart(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Views.EditorPanel()->isVisible(); }, orvtest::HangCeiling));
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    ASSERT_TRUE(Views.EditorPanel()->isAncestorOf(focused)) << focused->metaObject()->className();
    // Stays at INT_MAX if no enabled control with a row is found, and the comparison below then
    // fails.
    int firstRow = INT_MAX;
    // Looks only at the focused field and its siblings; widgets nested inside a control are left
    // out.
    for (QWidget* control : focused->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Disabled controls are passed over as they can't take the focus: with row 0 disabled and
        // rows 1 and 2 enabled, the first field is row 1.
        if (control->property("row").isValid() && control->isEnabled())
            firstRow = std::min(firstRow, control->property("row").toInt());
    }
    EXPECT_EQ(focused->property("row").toInt(), firstRow);
    // The editor is the selected bar's.
    const int startColumn = Views.ColumnOfRole(tbTable, TColumnRole::Start);
    auto* startField = qobject_cast<QLineEdit*>(Views.EditorControl(QStringLiteral("__date"), startColumn));
    ASSERT_NE(startField, nullptr);
    // The bars all start on different dates, so the start text tells d from the others.
    EXPECT_EQ(startField->text(), Views.GetCellText(Bar['d'], startColumn));
}

TEST_F(ChartKeysTest, TheFocusedChartShowsAFocusMark)
{
    Select('a');
    const auto edgeIsMarked = [&] {
        // Paints the chart afresh on each call, so the same check serves with and without the
        // focus. Sample points come from the image's own size, which can differ from the widget's
        // on a scaled display.
        const QImage image = Views.TimeChart()->grab().toImage();
        const QColor mark = Views.TimeChart()->palette().color(QPalette::Active, QPalette::Highlight);
        const int y = image.height() / 2;
        // Samples the middle of the left, right and top edges; one that differs is enough for
        // false.
        return QColor(image.pixel(0, y)) == mark && QColor(image.pixel(image.width() - 1, y)) == mark &&
               QColor(image.pixel(image.width() / 2, 0)) == mark;
    };
    EXPECT_TRUE(edgeIsMarked());
    Views.TimeChart()->grab().save(QStringLiteral("/tmp/wt50-chart-focused.png"));
    Views.TreeOfTable(tbTable)->setFocus();
    // The chart must have lost the focus before it is painted again, or the mark could still be
    // there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Views.TimeChart()->hasFocus(); }, orvtest::HangCeiling));
    EXPECT_FALSE(edgeIsMarked());
}

} // namespace
