// The tables' headers: each column shows whether it is filtered, at the
// left edge where a click opens its filter, and an auto-fitted column keeps
// its whole caption beside the glyph and the sort mark.
#include "ViewsTestSupport.h"
#include "common/HangCeiling.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace orvview;

namespace {

// Where a header cell holds ink of one kind, in header coordinates.
struct TInk
{
    int Left = -1;
    int Right = -1;
    bool Found() const { return Left >= 0; }
};

bool IsBlueGlyph(QRgb pixel)
{
    return qBlue(pixel) > qRed(pixel) + 60 && qBlue(pixel) > 0x90;
}

// Caption text: dark and without colour.
bool IsText(QRgb pixel)
{
    return qGray(pixel) < 0x70 && std::abs(qRed(pixel) - qBlue(pixel)) < 0x30;
}

// The faint mark: a mid grey, clearly darker than the header's face and
// far lighter than text.
bool IsFaintMark(QRgb pixel)
{
    const int gray = qGray(pixel);
    return gray >= 0x90 && gray <= 0xC8 && std::abs(qRed(pixel) - qBlue(pixel)) < 0x18;
}

template <typename Test>
TInk InkBetween(const QImage& image, int left, int right, Test test)
{
    TInk ink;
    for (int x = std::max(left, 0); x < std::min(right, image.width()); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (!test(image.pixel(x, y)))
                continue;
            if (!ink.Found())
                ink.Left = x;
            ink.Right = x;
            break;
        }
    }
    return ink;
}

class HeaderGlyphsTest : public ::testing::Test
{
protected:
    TPinnedToday Pinned{Day(2026, 3, 11)};
    TTestViews Views;

    void SetUp() override
    {
        Views.ActionNewExecute(nullptr);
        Views.resize(1100, 500);
        Views.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Views, orvtest::HangCeiling));
    }
    TVTHeader* Header(TWhichTable table) { return Views.TreeOfTable(table)->Header(); }
    QImage Grab(TWhichTable table)
    {
        Views.SetPageIndex(table == tbExclude ? 1 : 0);
        QApplication::processEvents();
        return Header(table)->Widget()->grab().toImage();
    }
    void Bounds(TWhichTable table, int column, int& left, int& right)
    {
        Header(table)->Columns().GetColumnBounds(column, left, right);
    }
    static TFilterParams TextFilter()
    {
        TFilterParams filter;
        filter.Kind = fkText;
        filter.Mode = fmTextMatch;
        filter.Value1 = QStringLiteral("*weld*");
        return filter;
    }
};

} // namespace

TEST_F(HeaderGlyphsTest, EveryColumnOfANewDocumentShowsTheFilterableMark)
{
    for (TWhichTable table : {tbTable, tbExclude}) {
        const TGridTreeColumns& columns = Header(table)->Columns();
        ASSERT_GT(columns.Count(), 0);
        for (int column = 0; column < columns.Count(); ++column)
            EXPECT_EQ(columns.Items(column).ImageIndex(), TMainFormViews::UnfilteredImage) << table << " " << column;
        EXPECT_TRUE(Header(table)->Options() & hoShowImages);
        ASSERT_GT(Header(table)->Images().size(), TMainFormViews::UnfilteredImage);
        EXPECT_FALSE(Header(table)->Images()[TMainFormViews::FilteredImage].isNull());
        EXPECT_FALSE(Header(table)->Images()[TMainFormViews::UnfilteredImage].isNull());
    }
}

TEST_F(HeaderGlyphsTest, TheHeaderPaintsAFunnelOnAFilteredColumnAndAFaintMarkOnTheOthers)
{
    struct Case
    {
        TWhichTable Table;
        TColumnRole Filtered;
        TColumnRole Plain;
    };
    // The Length column's cells are right-aligned: its glyph still sits at
    // the left edge, where the filter click lands.
    const Case cases[] = {{tbTable, TColumnRole::TextCenterMiddle, TColumnRole::Start},
                          {tbTable, TColumnRole::Length, TColumnRole::Position},
                          {tbExclude, TColumnRole::Start, TColumnRole::Length}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "table " << c.Table << " role " << int(c.Filtered));
        const int filtered = Views.ColumnOfRole(c.Table, c.Filtered);
        const int plain = Views.ColumnOfRole(c.Table, c.Plain);
        TFilterParams filter = TextFilter();
        if (c.Filtered == TColumnRole::Length || c.Table == tbExclude) {
            filter.Kind = fkNumber;
            filter.Mode = fmBiggerThan;
            filter.Value1 = QStringLiteral("1");
            if (c.Table == tbExclude) {
                filter.Kind = fkDate;
                filter.Value1 = Views.DateTimeToCellText(Day(2026, 3, 1));
            }
        }
        Views.SetColumnFilter(c.Table, filtered, filter);
        const QImage image = Grab(c.Table);

        int left = 0;
        int right = 0;
        Bounds(c.Table, filtered, left, right);
        // The glyph's strip: the 18 pixels at the left edge that open the filter.
        const TInk funnel = InkBetween(image, left, left + 18, IsBlueGlyph);
        ASSERT_TRUE(funnel.Found());
        EXPECT_GE(funnel.Left, left + 2);
        EXPECT_LT(funnel.Right, left + 18);
        EXPECT_FALSE(InkBetween(image, left, left + 18, IsText).Found()) << "no caption under the glyph";
        const TInk caption = InkBetween(image, left + 18, right, IsText);
        ASSERT_TRUE(caption.Found());
        EXPECT_GT(caption.Left, funnel.Right);

        Bounds(c.Table, plain, left, right);
        EXPECT_FALSE(InkBetween(image, left, right, IsBlueGlyph).Found());
        const TInk mark = InkBetween(image, left, left + 18, IsFaintMark);
        ASSERT_TRUE(mark.Found());
        EXPECT_LT(mark.Right, left + 18);
        EXPECT_FALSE(InkBetween(image, left, left + 18, IsText).Found());
        EXPECT_TRUE(InkBetween(image, left + 18, right, IsText).Found());

        Views.SetColumnFilter(c.Table, filtered, TFilterParams());
        Bounds(c.Table, filtered, left, right);
        EXPECT_FALSE(InkBetween(Grab(c.Table), left, right, IsBlueGlyph).Found()) << "the funnel goes with the filter";
    }
}

TEST_F(HeaderGlyphsTest, AnAutoFittedColumnShowsItsWholeCaptionBesideTheGlyphAndTheSortMark)
{
    // Empty columns fit their header alone: the tightest case. The column
    // is not the last one, which may stretch to the window's edge.
    const int start = Views.ColumnOfRole(tbTable, TColumnRole::Start);
    ASSERT_LT(start, Header(tbTable)->Columns().Count() - 1);
    TFilterParams filter = TextFilter();
    filter.Kind = fkDate;
    filter.Mode = fmBiggerThan;
    filter.Value1 = Views.DateTimeToCellText(Day(2026, 3, 1));
    Views.SetColumnFilter(tbTable, start, filter);
    Views.SetActiveTable(tbTable);
    Views.SetHeaderColumn(start);
    Views.ActionSortExecute(nullptr);
    ASSERT_EQ(Header(tbTable)->SortColumn(), start);
    Views.AutoFitColumns(tbTable);
    const QImage image = Grab(tbTable);

    // Every column shows at its fitted width exactly what it shows with
    // room to spare: glyph, whole caption and sort mark, nothing elided.
    TGridTreeColumns& columns = Header(tbTable)->Columns();
    for (int column = 0; column < columns.Count() - 1; ++column) {
        SCOPED_TRACE(column);
        int left = 0;
        int right = 0;
        Bounds(tbTable, column, left, right);
        const int width = right - left;
        ASSERT_GT(width, 20);
        // The right edge holds the separator; the rest is the content.
        const QRect content(left, 0, width - 3, image.height());
        columns.Items(column).SetWidth(width + 200);
        const QImage roomy = Grab(tbTable);
        columns.Items(column).SetWidth(width);
        EXPECT_TRUE(image.copy(content) == roomy.copy(content)) << columns.Items(column).Text().toStdString();
        EXPECT_TRUE(InkBetween(image, left + 18, right, IsText).Found());
    }
}
