#pragma once
// A grid of texts laid out as a table over the pages of a print preview:
// the columns are sized from their texts, narrowed or shrunk until the
// table fits the body's width, the table is centred, an optional title and
// the header row are repeated at the top of every page, and new pages begin
// as the rows run down the body.
#include <QRect>
#include <QString>

#include <vector>

class TPrintPreviewDialog;

// The cells of a table to print. Row 0 is the header row; a column of width
// 0 is hidden (any other width shows it); the alignment of every cell of a
// column is 0 left, 1 right, 2 centre.
struct TStringGrid
{
    std::vector<std::vector<QString>> Rows;
    std::vector<int> ColWidths;
    std::vector<int> Alignments;

    int ColCount() const { return static_cast<int>(ColWidths.size()); }
    int RowCount() const { return static_cast<int>(Rows.size()); }
    void SetColCount(int count);
    void AddRow();
    // The cell's text; empty outside the grid.
    QString Cell(int column, int row) const;
    void SetCell(int column, int row, const QString& text);
    bool Shown(int column) const { return ColWidths[static_cast<size_t>(column)] != 0; }
};

class TPagedStringGrid
{
public:
    explicit TPagedStringGrid(TPrintPreviewDialog& preview) : FPreview(preview) {}
    // Prints rows firstRow..lastRow from body-relative y on the current page;
    // r gets the table's left and right, the y it started at on the last
    // page and the y below its last row.
    void Print(const TStringGrid& grid, const QString& title, bool headerRow, bool lines, int firstRow, int lastRow,
               int y, QRect& r);

private:
    TPrintPreviewDialog& FPreview;
    const TStringGrid* FGrid = nullptr;
    std::vector<int> FWidths;
    std::vector<int> FX;
    int FTextHeight = 0;
    int FSpacing = 0;
    int FGap = 0;
    int FFontSize = 0;
    int FLeft = 0;
    int FRight = 0;
    int FFrameTop = 0;

    int BodyWidth() const;
    int BodyHeight() const;
    // False when the user (or a signal) stopped the work while measuring.
    bool Layout(int startSize);
    bool Measure(std::vector<int>& averages, std::vector<int>& fits);
    void Positions();
    void ScaleToWidth(int bodyWidth);
    int StartTable(const QString& title, bool headerRow, int y);
    void DrawCells(int row, int y);
    void CloseTable(bool lines, int y);
    void BeginPage();
};
