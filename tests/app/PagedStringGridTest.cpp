// A grid laid out as a paged table: centred when narrow; when wide first
// its outlier columns narrowed, then its font shrunk to no less than seven
// tenths, then scaled; title and header band on every page; and layouts
// that must end: no column shown, more gaps than the body is wide, a body
// shorter than two text heights.
#include "PdfTools.h"
#include "app/DialogPrintPreview.h"
#include "app/PagedStringGrid.h"
#include "common/TestSupport.h"

#include <QFontMetrics>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

class PagedStringGridTest : public ::testing::Test
{
protected:
    QTemporaryDir Folder;
    QString Pdf = Folder.filePath(QStringLiteral("grid.pdf"));
    QPrinter Printer{QPrinter::HighResolution};
    QWidget Parent;
    std::unique_ptr<TPrintPreviewDialog> Preview;

    void SetUp() override
    {
        orvapp::PrintToPdf(Printer, Pdf, QPageLayout::Portrait);
        Preview = std::make_unique<TPrintPreviewDialog>(Printer, &Parent);
        Preview->BeginDoc();
        Preview->NewPage();
    }

    // A header row and `rows` rows of `columns` columns, each cell `text`.
    static TStringGrid Grid(int columns, int rows, const QString& text)
    {
        TStringGrid grid;
        grid.SetColCount(columns);
        for (int row = 0; row <= rows; ++row) {
            grid.AddRow();
            for (int c = 0; c < columns; ++c)
                grid.SetCell(c, row, row == 0 ? QStringLiteral("Column %1").arg(c) : text);
        }
        return grid;
    }

    int BodyWidth() const { return Preview->GetPrintableSize(true, true).x(); }

    // The text height of the page font at `points`.
    int TextHeightAt(int points) const
    {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(PrinterFontPixels(points, Printer.resolution()));
        return QFontMetrics(font).height();
    }

    // From the table's top to below its last row without row lines: the
    // header band (a spacing, the text, two spacings), a spacing, the rows.
    static int TableHeight(int rows, int textHeight) { return (rows + 1) * textHeight + 4 * (textHeight / 5); }
};

TEST_F(PagedStringGridTest, LayoutsByWidth)
{
    const struct
    {
        const char* Name;
        int Columns;
        QString Text;
        int FontPoints; // the size the rows are laid out in
        bool Centred;
    } cases[] = {
        {"narrow grid, centred", 2, QStringLiteral("short"), 10, true},
        {"wide grid, shrunk to seven tenths and scaled", 6, QString(80, u'W'), 7, false},
    };
    for (const auto& c : cases) {
        SetUp();
        const TStringGrid grid = Grid(c.Columns, 3, c.Text);
        QRect r;
        Preview->PrintStringGrid(grid, QString(), true, false, 1, 3, 0, r);
        EXPECT_EQ(Preview->GetCurrentFontSize(), 10) << c.Name << ": the page font is as before";
        EXPECT_EQ(r.bottom() - r.top(), TableHeight(3, TextHeightAt(c.FontPoints))) << c.Name;
        EXPECT_LE(r.right(), BodyWidth()) << c.Name;
        EXPECT_EQ(r.left() > 0, c.Centred) << c.Name;
        if (c.Centred) {
            EXPECT_NEAR(r.left() + r.right(), BodyWidth(), 1) << c.Name;
        }
        EXPECT_EQ(Preview->GetPageCount(), 1) << c.Name;
    }
}

// Layouts that give the columns no room still end, with the table's edges
// in order: no shown column makes an empty table in the middle; more gaps
// than the body is wide leave every column at least a pixel, never less.
TEST_F(PagedStringGridTest, TablesWithoutRoomEnd)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(PrinterFontPixels(7, Printer.resolution()));
    const int gap = QFontMetrics(font).horizontalAdvance(QStringLiteral("N"));
    const struct
    {
        const char* Name;
        int Columns;
        bool Hidden;
        int LeastWidth;
    } cases[] = {
        {"every column hidden", 5, true, 0},
        {"more gaps than the body is wide", 400, false, 400 * (gap + 1)},
    };
    for (const auto& c : cases) {
        SetUp();
        TStringGrid grid = Grid(c.Columns, 2, QStringLiteral("a longer cell text"));
        if (c.Hidden)
            std::fill(grid.ColWidths.begin(), grid.ColWidths.end(), 0);
        QRect r;
        Preview->PrintStringGrid(grid, QStringLiteral("Title"), true, true, 1, 2, 0, r);
        EXPECT_GE(r.right() - r.left(), c.LeastWidth) << c.Name;
        EXPECT_GE(r.left(), 0) << c.Name;
        EXPECT_GT(r.bottom(), r.top()) << c.Name;
        EXPECT_EQ(Preview->GetPageCount(), 1) << c.Name;
        if (c.Hidden) {
            EXPECT_EQ(r.left(), BodyWidth() / 2) << c.Name;
        }
    }
}

// With header and footer lines taking the whole page, the body is shorter
// than two text heights: each row still gets a page, and no page stays empty.
TEST_F(PagedStringGridTest, ABodyShorterThanTwoLinesTakesOneRowPerPage)
{
    Preview->SetCurrentFontSize(60);
    for (int line = 1; line <= 10; ++line) {
        Preview->AddHeader(QStringLiteral("above"), line, 0);
        Preview->AddHeader(QStringLiteral("below"), -line, 0);
    }
    Preview->SetCurrentFontSize(10);
    ASSERT_LT(Preview->GetPrintableSize(true, true).y(), 2 * Preview->GetTextHeight());
    const TStringGrid grid = Grid(2, 3, QStringLiteral("row"));
    QRect r;
    Preview->PrintStringGrid(grid, QString(), true, true, 1, 3, 0, r);
    EXPECT_EQ(Preview->GetPageCount(), 3);
}

// However many rows a table has, its last row on a page ends within the
// body, with row lines and without: the footer lines begin right below it.
TEST_F(PagedStringGridTest, NoRowRunsPastTheBodysEnd)
{
    for (const bool lines : {true, false}) {
        for (int rows = 1; rows <= 90; ++rows) {
            SetUp();
            const TStringGrid grid = Grid(3, rows, QStringLiteral("cell"));
            QRect r;
            Preview->PrintStringGrid(grid, QString(), true, lines, 1, rows, 0, r);
            ASSERT_LE(r.bottom(), Preview->GetPrintableSize(true, true).y())
                << rows << " rows, lines " << lines << ", " << Preview->GetPageCount() << " pages";
        }
    }
}

// A long table repeats its title and header band at the top of every page;
// a table that starts too low for its header begins on the next page.
TEST_F(PagedStringGridTest, LongTablesRepeatTitleAndHeaderOnEveryPage)
{
    const TStringGrid grid = Grid(3, 200, QStringLiteral("cell"));
    QRect r;
    const int low = Preview->GetPrintableSize(true, true).y() - Preview->GetTextHeight();
    Preview->PrintStringGrid(grid, QStringLiteral("Orders"), true, true, 1, 200, low, r);
    EXPECT_EQ(r.top(), 0);
    const int count = Preview->GetPageCount();
    ASSERT_GE(count, 3);
    Preview->PrintAllPages();
    const QStringList pages = orvapp::PdfPages(Pdf);
    ASSERT_EQ(pages.size(), count);
    EXPECT_TRUE(pages[0].trimmed().isEmpty()) << "the table begins on the next page";
    for (int page = 1; page < count; ++page) {
        EXPECT_TRUE(pages[page].contains(QStringLiteral("Orders"))) << page;
        EXPECT_TRUE(pages[page].contains(QStringLiteral("Column 2"))) << page;
        EXPECT_TRUE(orvapp::PdfPagePng(Pdf, page + 1,
                                       orvtest::OutputDir() + QStringLiteral("/paged-table-page%1.png").arg(page + 1)));
    }
}

// A long table is measured before its first row is drawn: the measuring
// reports its progress too, and a stop there (Cancel, or a signal) ends the
// print with no page drawn.
TEST_F(PagedStringGridTest, AStopWhileALongTableIsMeasuredDrawsNothing)
{
    const TStringGrid grid = Grid(3, 1000, QStringLiteral("cell"));
    int reports = 0;
    Preview->OnProgress = [&](int done, int total) {
        ++reports;
        EXPECT_GE(done, 0);
        EXPECT_LE(done, total);
        return false;
    };
    const int pages = Preview->GetPageCount();
    QRect r;
    Preview->PrintStringGrid(grid, QStringLiteral("Orders"), true, true, 1, 1000, 0, r);
    EXPECT_EQ(reports, 1) << "stopped at the first report, before anything was drawn";
    EXPECT_TRUE(Preview->Cancelled());
    EXPECT_EQ(Preview->GetPageCount(), pages);

    // Not stopped, the same table reports while it is measured and drawn.
    Preview->OnProgress = nullptr;
    std::unique_ptr<TPrintPreviewDialog> again = std::make_unique<TPrintPreviewDialog>(Printer, &Parent);
    again->BeginDoc();
    again->NewPage();
    std::vector<int> totals;
    again->OnProgress = [&](int, int total) {
        totals.push_back(total);
        return true;
    };
    again->PrintStringGrid(grid, QStringLiteral("Orders"), true, true, 1, 1000, 0, r);
    EXPECT_FALSE(again->Cancelled());
    // The measuring walks every row of the grid (header included) per
    // column, the drawing the table's rows.
    EXPECT_GE(std::count(totals.begin(), totals.end(), 1001), 3 * 1001 / 50);
    EXPECT_GE(std::count(totals.begin(), totals.end(), 1000), 1000 / 50 - 1);
    again->OnProgress = nullptr;
}

} // namespace
