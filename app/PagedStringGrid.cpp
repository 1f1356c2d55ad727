// A grid of texts as a paged table on the preview's pages.
#include "app/PagedStringGrid.h"

#include "app/DialogPrintPreview.h"

#include <algorithm>
#include <cmath>

namespace {

// Relies on the default rounding mode, in which halves go to the even neighbour: 2.5 gives 2 and
// 3.5 gives 4. The clamp comes before the cast because converting a double beyond the range of int
// is undefined.
int RoundHalfEven(double value)
{
    return static_cast<int>(std::clamp(std::nearbyint(value), -1e9, 1e9));
}

// Rows between two progress reports of a long table.
constexpr int RowsPerReport = 50;

} // namespace

// Keeps all rows as long as ColWidths, which is what Cell and SetCell check the column against.
// Added columns get width 1, so they are shown, and alignment 0; a negative count empties the
// grid's columns.
void TStringGrid::SetColCount(int count)
{
    const auto n = static_cast<size_t>(std::max(count, 0));
    ColWidths.resize(n, 1);
    Alignments.resize(n, 0);
    for (auto& row : Rows)
        row.resize(n);
}

// The new row takes the column count of this moment; a later SetColCount resizes it along with the
// others.
void TStringGrid::AddRow()
{
    Rows.emplace_back(ColWidths.size());
}

QString TStringGrid::Cell(int column, int row) const
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColCount())
        return QString();
    return Rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

void TStringGrid::SetCell(int column, int row, const QString& text)
{
    if (row >= 0 && row < RowCount() && column >= 0 && column < ColCount())
        Rows[static_cast<size_t>(row)][static_cast<size_t>(column)] = text;
}

int TPagedStringGrid::BodyWidth() const
{
    return FPreview.GetPrintableSize(true, true).x();
}

int TPagedStringGrid::BodyHeight() const
{
    return FPreview.GetPrintableSize(true, true).y();
}

// Fills three values for each shown column: its widest text in FWidths, the average text width,
// and the fit, which is the widest text not above the average plus one gap. Texts 10, 20 and 90
// wide with a gap of 8 give 90, 40 and 28. Hidden columns stay 0 in all three. Every row of the
// grid is measured, also those outside the range Print draws.
bool TPagedStringGrid::Measure(std::vector<int>& averages, std::vector<int>& fits)
{
    const int columns = FGrid->ColCount();
    const int rows = FGrid->RowCount();
    FWidths.assign(static_cast<size_t>(columns), 0);
    averages.assign(static_cast<size_t>(columns), 0);
    fits.assign(static_cast<size_t>(columns), 0);
    std::vector<int> widths(static_cast<size_t>(rows));
    for (int c = 0; c < columns; ++c) {
        if (!FGrid->Shown(c))
            continue;
        int64_t sum = 0;
        int widest = 1;
        for (int row = 0; row < rows; ++row) {
            // Measuring a long table takes as long as drawing it: it shows
            // its progress and can be stopped the same way.
            if (row % RowsPerReport == 0 && !FPreview.Progress(row, rows))
                return false;
            widths[static_cast<size_t>(row)] = std::max(0, FPreview.GetTextWidth(FGrid->Cell(c, row)));
            sum += widths[static_cast<size_t>(row)];
            widest = std::max(widest, widths[static_cast<size_t>(row)]);
        }
        const int average = rows > 0 ? static_cast<int>(sum / rows) : 0;
        int fit = 0;
        for (int row = 0; row < rows; ++row) {
            if (widths[static_cast<size_t>(row)] <= average)
                fit = std::max(fit, widths[static_cast<size_t>(row)] + FGap);
        }
        FWidths[static_cast<size_t>(c)] = widest;
        averages[static_cast<size_t>(c)] = average;
        // Without rows there is no fit, and the column falls back to its minimum width of 1.
        fits[static_cast<size_t>(c)] = fit > 0 ? fit : widest;
    }
    return true;
}

// Turns the widths into left edges, with one entry more for the table's right edge. A hidden
// column adds nothing, so it shares its edge with the next one: widths 50, hidden, 30 and a gap of
// 8 give 0, 58, 58, 96. The cap keeps the sums within int.
void TPagedStringGrid::Positions()
{
    const int columns = FGrid->ColCount();
    FX.assign(static_cast<size_t>(columns) + 1, 0);
    int64_t total = 0;
    for (int c = 0; c < columns; ++c) {
        FX[static_cast<size_t>(c)] = static_cast<int>(std::min<int64_t>(total, INT32_MAX / 2));
        if (FGrid->Shown(c))
            total += FWidths[static_cast<size_t>(c)] + FGap;
    }
    FX[static_cast<size_t>(columns)] = static_cast<int>(std::min<int64_t>(total, INT32_MAX / 2));
}

// The last resort, when even the smallest font leaves the table too wide. With a body of 500, four
// columns of which one is hidden, and a gap of 10, room is 460; widths 400, 300 and 220 are halved
// to 200, 150 and 110. When no room is left, the factor is 0 and each shown column gets width 1.
void TPagedStringGrid::ScaleToWidth(int bodyWidth)
{
    int64_t sum = 0;
    for (int c = 0; c < FGrid->ColCount(); ++c)
        sum += FWidths[static_cast<size_t>(c)];
    // The gaps of every column, hidden ones included, come off the body's
    // width first; with many columns nothing may be left, and without a
    // shown column there is nothing to scale.
    const int64_t room = int64_t(bodyWidth) - int64_t(FGrid->ColCount()) * FGap;
    if (sum <= 0)
        return;
    const double factor = room > 0 ? double(room) / double(sum) : 0.0;
    for (int c = 0; c < FGrid->ColCount(); ++c) {
        if (FGrid->Shown(c))
            FWidths[static_cast<size_t>(c)] = std::max(1, RoundHalfEven(FWidths[static_cast<size_t>(c)] * factor));
    }
    Positions();
}

// Tries one font size after another, measuring afresh each time because text height, gap and
// widths all depend on it. A start size of 10 tries 10, 9, 8 and 7 at most. On return FX holds
// body-relative edges that DrawCells and CloseTable use.
bool TPagedStringGrid::Layout(int startSize)
{
    const int bodyWidth = BodyWidth();
    const int smallest = std::max(1, RoundHalfEven(startSize * 0.7));
    std::vector<int> averages;
    std::vector<int> fits;
    for (FFontSize = startSize;; --FFontSize) {
        FPreview.SetCurrentFontSize(FFontSize);
        FTextHeight = std::max(1, FPreview.GetTextHeight());
        FSpacing = FTextHeight / 5;
        FGap = std::max(0, FPreview.GetTextWidth(QStringLiteral("N")));
        if (!Measure(averages, fits))
            return false;
        Positions();
        // Only columns with a few unusually long texts are narrowed, those whose widest text
        // exceeds one and a half times the average. With widest 90, average 40 and fit 28, 60 is
        // below 90 and the column becomes 28 wide; its longer texts are cut with an ellipsis.
        if (FX.back() > bodyWidth) {
            for (int c = 0; c < FGrid->ColCount(); ++c) {
                const auto i = static_cast<size_t>(c);
                if (FGrid->Shown(c) && RoundHalfEven(averages[i] * 1.5) < FWidths[i])
                    FWidths[i] = fits[i];
            }
            Positions();
        }
        // The size only falls, and not below seven tenths of where it began.
        if (FX.back() <= bodyWidth || FFontSize <= smallest)
            break;
    }
    if (FX.back() > bodyWidth)
        ScaleToWidth(bodyWidth);
    FLeft = 0;
    // The shift includes the last entry, so the right edge moves too: a table of 400 in a body of
    // 500 runs from 50 to 450.
    if (bodyWidth > FX.back()) {
        FLeft = (bodyWidth - FX.back()) / 2;
        for (int& x : FX)
            x += FLeft;
    }
    FRight = FX.back();
    return true;
}

void TPagedStringGrid::BeginPage()
{
    FPreview.NewPage();
    // A new page starts with the default font; the table keeps the size it was laid out in.
    FPreview.SetCurrentFontSize(FFontSize);
}

void TPagedStringGrid::DrawCells(int row, int y)
{
    if (TCanvas* canvas = FPreview.GetCurrentCanvas())
        canvas->Brush().Style = bsClear;
    for (int c = 0; c < FGrid->ColCount(); ++c) {
        if (!FGrid->Shown(c))
            continue;
        // Half the gap stays free on either side of the text. The next entry of FX is this
        // column's right edge even when hidden columns follow, as they take no width.
        const int left = FX[static_cast<size_t>(c)] + FGap / 2;
        const int right = FX[static_cast<size_t>(c) + 1] - FGap / 2;
        const int alignment = FGrid->Alignments[static_cast<size_t>(c)];
        const unsigned align = alignment == 1 ? DT_RIGHT : alignment == 2 ? DT_CENTER : DT_LEFT;
        FPreview.DrawTextInRect(QRect(left, y, std::max(0, right - left), FTextHeight), FGrid->Cell(c, row),
                                align | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
}

// Draws the title and header from y down and returns the y of the first row. With text height 20
// and spacing 4, from y 0, the header box starts at 24, its text at 28, the frame at 56 and the
// first row at 60.
int TPagedStringGrid::StartTable(const QString& title, bool headerRow, int y)
{
    TCanvas* canvas = FPreview.GetCurrentCanvas();
    if (!canvas)
        return y;
    if (!title.isEmpty()) {
        const TFontStyles style = canvas->Font().Style();
        canvas->Font().SetStyle(style | fsBold);
        FPreview.TextOutAligned(FLeft, y, 0, title);
        canvas->Font().SetStyle(style);
        y += FSpacing + FTextHeight;
    }
    if (headerRow) {
        canvas->Pen().Color = clBlack;
        canvas->Pen().Style = psSolid;
        canvas->Brush().Style = bsSolid;
        canvas->Brush().Color = clBtnFace;
        FPreview.DrawRect(QRect(FLeft, y, FRight - FLeft, FTextHeight + 2 * FSpacing));
        y += FSpacing;
        // The header is row 0 of the grid whatever range is printed; a range that starts at 0
        // draws it again as an ordinary row.
        DrawCells(0, y);
        y += FTextHeight + 2 * FSpacing;
    }
    FFrameTop = y;
    return y + FSpacing;
}

// Runs once the rows of a page are drawn, as only then the bottom y is known. It needs the
// FFrameTop that StartTable set on the same page.
void TPagedStringGrid::CloseTable(bool lines, int y)
{
    TCanvas* canvas = FPreview.GetCurrentCanvas();
    if (!canvas)
        return;
    canvas->Pen().Color = clBtnFace;
    canvas->Pen().Style = psSolid;
    if (lines) {
        for (int c = 1; c < FGrid->ColCount(); ++c) {
            if (FGrid->Shown(c))
                FPreview.DrawLine(QPoint(FX[static_cast<size_t>(c)], y), QPoint(FX[static_cast<size_t>(c)], FFrameTop));
        }
    }
    // The header left a solid brush; a clear one keeps the frame from covering the rows inside it.
    canvas->Brush().Style = bsClear;
    FPreview.DrawRect(QRect(FLeft, FFrameTop, FRight - FLeft, y - FFrameTop));
}

// Lays out the whole table first, then draws row by row, closing and restarting the table at each
// page break. If there is no canvas or the measuring is stopped, nothing is drawn and r keeps its
// old value.
void TPagedStringGrid::Print(const TStringGrid& grid, const QString& title, bool headerRow, bool lines, int firstRow,
                             int lastRow, int y, QRect& r)
{
    if (!FPreview.GetCurrentCanvas())
        return;
    FGrid = &grid;
    const int startSize = FPreview.GetCurrentFontSize();
    if (!Layout(startSize))
        return;
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, grid.RowCount() - 1);
    int start = y;
    // A table whose header no longer fits begins on a new page; a page
    // whose body is shorter than that takes the table all the same.
    if (start > 0 && BodyHeight() < start + 2 * FTextHeight) {
        start = 0;
        BeginPage();
    }
    int pen = StartTable(title, headerRow, start);
    for (int row = firstRow; row <= lastRow; ++row) {
        DrawCells(row, pen);
        pen += FTextHeight;
        // Leaving here, before the page check, keeps a last row that just fits from opening
        // another page.
        if (row == lastRow)
            break;
        // A stop here still closes the table below the rows drawn so far and sets r.
        if ((row - firstRow) % RowsPerReport == 0 && !FPreview.Progress(row - firstRow, lastRow - firstRow + 1))
            break;
        // The next row begins below the row line's spacing and must end
        // within the body: the footer lines begin where the body ends.
        const int next = lines ? pen + FSpacing : pen;
        // With a body of 700, text height 20, spacing 4 and lines, a pen at 660 leaves room, as
        // the row ends at 684; at 680 it would end at 704 and goes to a new page.
        if (BodyHeight() < next + FTextHeight) {
            CloseTable(lines, pen);
            BeginPage();
            start = 0;
            pen = StartTable(title, headerRow, start);
        } else if (lines) {
            if (TCanvas* canvas = FPreview.GetCurrentCanvas())
                canvas->Pen().Color = clBtnFace;
            FPreview.DrawLine(QPoint(FLeft, pen), QPoint(FRight, pen));
            pen += FSpacing;
        }
    }
    CloseTable(lines, pen);
    r.setCoords(FLeft, start, FRight, pen);
    FPreview.SetCurrentFontSize(startSize);
}
