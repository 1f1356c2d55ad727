#pragma once
// The page model every printout goes through, and its preview.
//
// A caller opens a job, records its pages one by one (each a QPicture drawn
// at the printer's resolution with pixel-size fonts, so that what is
// measured here is what the printer draws), adds header and footer lines
// that are stamped on every page with its number and the page count, and
// then shows the recorded pages in the preview. From there the user prints
// all pages or the one shown onto the printer (a CUPS printer or a PDF
// file), or cancels, which drops the job. A click on the page opens it
// maximised.
//
// All drawing operations take coordinates relative to the body: the
// printable area less the punch margin at the left and less the header and
// footer lines above and below.
#include "platform/Canvas.h"

#include <QDialog>
#include <QPicture>
#include <QPoint>
#include <QPointer>
#include <QSize>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;
class QScrollBar;
class QPushButton;
class QFrame;
class TPrintPreviewDialog;
struct TStringGrid;

// The printer's page as the page model sees it, in printer pixels.
struct TPageGeometry
{
    QSize Printable;       // the printable area
    QPoint Offset;         // the printable area's offset on the paper
    QSize Paper;           // the whole sheet
    QPoint Resolution;     // dots per inch, across and down
    double PrintableWidthMM = 0;

    static TPageGeometry OfPrinter(const QPrinter& printer);
};

// The white sheet of the preview: it keeps the paper's proportions inside
// its parent and paints the page shown.
class TPreviewPaintBox : public QWidget
{
public:
    TPreviewPaintBox(TPrintPreviewDialog& preview, std::function<int()> page, QWidget* parent);
    // Sizes and centres the box inside `room` with the paper's aspect ratio.
    void Fit(const QRect& room);
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TPrintPreviewDialog& FPreview;
    std::function<int()> FPage;
};

// The preview window: the page, a scroll bar over the pages and the three buttons.
class TPrintPreviewForm : public QDialog
{
public:
    TPrintPreviewForm(TPrintPreviewDialog& preview, QWidget* parent);
    QPushButton* ButtonPrintAll = nullptr;
    QPushButton* ButtonPrintPage = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QFrame* Panel = nullptr;
    TPreviewPaintBox* PaintBox = nullptr;
    QScrollBar* ScrollBar = nullptr;
    void done(int result) override;
    void UpdateCaption();
    // The size the window opens at: the one last used, else most of the
    // screen's height with a sheet as wide as that height needs.
    void ApplyOpeningSize();
    static QSize& LastSize();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TPrintPreviewDialog& FPreview;
};

// The page maximised; a click closes it, the wheel turns the pages.
class TPrintPreviewFullScreenDialog : public QDialog
{
public:
    TPrintPreviewFullScreenDialog(TPrintPreviewDialog& preview, QWidget* parent);
    TPreviewPaintBox* PaintBox1 = nullptr;
    QScrollBar* ScrollBar1 = nullptr;
    void done(int result) override;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TPrintPreviewDialog& FPreview;
    void UpdateCaption();
};

class TPrintPreviewDialog
{
public:
    // Prints onto `printer`, which must outlive the component; the preview
    // windows are children of `parent`.
    TPrintPreviewDialog(QPrinter& printer, QWidget* parent);
    ~TPrintPreviewDialog();
    TPrintPreviewDialog(const TPrintPreviewDialog&) = delete;
    TPrintPreviewDialog& operator=(const TPrintPreviewDialog&) = delete;

    // Progress texts while printing and aborting.
    std::function<void(const QString&)> OnChange;
    // Reserve a 12 mm punch margin at the left of every page.
    bool Lochrand = false;
    // Told how far a long layout has come (done of total); false cancels it.
    std::function<bool(int, int)> OnProgress;
    // Reports progress; false once the layout was cancelled.
    bool Progress(int done, int total);
    // The layout since BeginDoc was cancelled.
    bool Cancelled() const { return FCancelled; }

    // --- Recording -------------------------------------------------------------------------------------------
    void BeginDoc();
    // The new page's number, or -1 once the pages are finished.
    int NewPage();
    // Finishes the pages and shows the preview: 1 after a print button, 2
    // after cancelling or closing it.
    int EndDoc();
    int GetPageCount() const { return static_cast<int>(FPages.size()); }
    void SetCurrentPage(int page);
    int CurrentPage() const { return FCurrentPage; }
    bool Finished() const { return FFinished; }
    bool JobOpen() const { return FJobOpen; }
    TCanvas* GetPageCanvas(int page) const;
    const QPicture* GetPageMetafile(int page) const;
    TCanvas* GetCurrentCanvas() const { return GetPageCanvas(FCurrentPage); }
    TFont* GetCurrentFont() const;
    // The current page font's size in points at the printer's resolution.
    int GetCurrentFontSize() const;
    void SetCurrentFontSize(int points);

    // --- Geometry (printer pixels) -------------------------------------------------------------------------
    const TPageGeometry& Geometry() const { return FGeometry; }
    QPoint GetPrintableSize(bool lessHeaders, bool lessPunchMargin) const;
    QPoint GetBodyOrigin() const;
    QPoint GetPaperSize() const { return {FGeometry.Paper.width(), FGeometry.Paper.height()}; }
    QPoint GetPaperOffset() const { return FGeometry.Offset; }
    QPoint GetPrinterResolution() const { return FGeometry.Resolution; }
    int PunchMargin() const;

    // --- Drawing on the current page (body coordinates) ------------------------------------------------
    // Height of "X" and width of a text in the current page's font; -1
    // without a current page or once finished.
    int GetTextHeight() const;
    int GetTextWidth(const QString& text) const;
    // 0 starts the text at x, 1 ends it there, 2 centres it on x.
    void TextOutAligned(int x, int y, int alignment, const QString& text);
    void DrawTextInRect(const QRect& rect, const QString& text, unsigned flags);
    void DrawLine(const QPoint& a, const QPoint& b);
    void DrawRect(const QRect& rect);

    // --- Header and footer lines -----------------------------------------------------------------------
    // Line 1..10 above the body (1 next to it), -1..-10 below it (-1 next
    // to it); alignment 0 left, 1 right, 2 centre. The line takes the
    // current page font. "$PAGE_NO$" and "$PAGE_COUNT$" are filled in per page.
    void AddHeader(const QString& text, int line, int alignment);
    void ClearHeaders();
    int GetHeaderHeight() const;
    int GetFooterHeight() const;
    int LineHeight(int line) const;
    // Draws every header and footer line on every page.
    void DrawHeaders();

    // Lays a grid out as a paged table (see PagedStringGrid.h).
    void PrintStringGrid(const TStringGrid& grid, const QString& title, bool headerRow, bool lines, int firstRow,
                         int lastRow, int y, QRect& r);

    // --- The preview ---------------------------------------------------------------------------------------
    TPrintPreviewForm* PreviewForm() const { return FForm; }
    void ShowPage(int page);
    int GetShownPage() const;
    void ClearPages();
    void FinishCanvases();
    void PrintAllPages();
    void PrintSinglePage(int page);
    void OpenFullScreen();
    // Paints page `page` (1-based) into a box of `box` pixels with the
    // paper, its printable area and body, a one-inch grid and the punch holes.
    void DrawPreviewPage(int page, QPainter& painter, const QSize& box) const;
    // The box inside `room` that keeps the paper's aspect ratio, centred.
    QRect FitPaintBox(const QRect& room) const;
    // The close of the preview: a job still open is aborted.
    void PreviewFormClose();

private:
    struct THeader
    {
        QString Text;
        TFont Font;
        int Alignment = 0;
        int Line = 0;
    };
    QPrinter& FPrinter;
    QPointer<TPrintPreviewForm> FForm;
    TPageGeometry FGeometry;
    std::array<int, 21> FLineHeights{};
    std::vector<THeader> FHeaders;
    bool FJobOpen = false;
    int FCurrentPage = 0;
    std::vector<std::unique_ptr<TCanvas>> FCanvases;
    bool FFinished = false;
    bool FCancelled = false;
    std::vector<std::unique_ptr<QPicture>> FPages;

    int& LineHeightRef(int line) { return FLineHeights[static_cast<size_t>(line + 10)]; }
    bool CanDraw() const { return !FFinished && GetCurrentCanvas(); }
    void PrintPage(QPainter& painter, int page);
    // Begins the painter on the printer; false (and told) when it cannot.
    bool BeginPrinter(QPainter& painter);
    void Report(const QString& text) const;
};

// Pixels of a font size in points on a device of `dpi` dots per inch.
int PrinterFontPixels(int points, int dpi);
