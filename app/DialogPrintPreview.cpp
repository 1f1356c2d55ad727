// The page model of every printout: pages recorded as pictures at the
// printer's resolution, header and footer lines, the punch margin, and the
// preview that prints them or drops the job.
#include "app/DialogPrintPreview.h"

#include "app/DialogMnemonics.h"

#include "app/PagedStringGrid.h"
#include "app/PrintCursors.h"
#include "document/Language.h"
#include "platform/Exceptions.h"

#include <QFrame>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPageLayout>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Lines run from -10 to 10 without 0; LineHeight turns them into the slots 0 to 20.
constexpr int MaxHeaderLine = 10;
constexpr double PunchMarginMM = 12.0;
constexpr double PunchHoleRadiusMM = 3.0;
constexpr double PunchHoleXMM = 10.5;
// Measured from the middle of the sheet to each hole, so the two holes are 79 mm apart.
constexpr double PunchHoleDistanceMM = 39.5;
constexpr TColor PreviewLineColor = 0xF0F0F0;
constexpr int DefaultFontPoints = 10;
// The preview window around its sheet: the panel's margins to the window's
// edges (the buttons' row below it included) and the page scroll bar.
constexpr int PanelMarginsX = 16;
constexpr int PanelMarginsY = 48;
constexpr int PageBarWidth = 16;

// A text with two "%d" filled in order.
QString FormatPages(const QString& text, int a, int b)
{
    // Translated before the numbers go in, so the lookup sees the fixed text. The first "%d" takes
    // a and the second takes b, so a translation has to keep page before count; a placeholder it
    // leaves out is skipped.
    QString result = TranslateText(text);
    const qsizetype first = result.indexOf(QStringLiteral("%d"));
    if (first >= 0)
        result.replace(first, 2, QString::number(a));
    const qsizetype second = result.indexOf(QStringLiteral("%d"));
    if (second >= 0)
        result.replace(second, 2, QString::number(b));
    return result;
}

// The caption of both preview windows.
QString PreviewCaption(int page, int count)
{
    return FormatPages(QStringLiteral("Druckvorschau - Seite %d von %d"), page, count);
}

// One page per wheel notch, forward goes back.
void TurnByWheel(QScrollBar* bar, QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // Dividing by the absolute value leaves just the sign: a delta of 120 goes back one page, -120
    // goes forward one. A purely sideways turn has the delta 0 and must not reach the division.
    if (delta != 0)
        bar->setValue(bar->value() - delta / std::abs(delta));
    event->accept();
}

QScrollBar* PageScrollBar(QWidget* parent)
{
    auto* bar = new QScrollBar(Qt::Vertical, parent);
    // The bar's value is the page number itself, so it starts at 1. It cannot fall below 1, even
    // when there are no pages.
    bar->setMinimum(1);
    bar->setMaximum(1);
    bar->setPageStep(1);
    bar->setValue(1);
    return bar;
}

} // namespace

int PrinterFontPixels(int points, int dpi)
{
    // A point is 1/72 inch: 10 points at 1200 dpi are 166.67, rounded to 167 pixels. Tiny results
    // are raised to 1, so a font height is never 0.
    return std::max(1, static_cast<int>(std::lround(double(points) * dpi / 72.0)));
}

TPageGeometry TPageGeometry::OfPrinter(const QPrinter& printer)
{
    TPageGeometry g;
    const int dpi = printer.resolution();
    const QPageLayout layout = printer.pageLayout();
    const QRect paint = layout.paintRectPixels(dpi);
    const QRect full = layout.fullRectPixels(dpi);
    g.Printable = paint.size();
    // The printable area's corner as seen from the paper's corner. Pages are recorded relative to
    // the printable area, and only the preview, which shows the whole sheet, adds this offset.
    g.Offset = paint.topLeft() - full.topLeft();
    g.Paper = full.size();
    g.Resolution = QPoint(dpi, dpi);
    // Kept in millimetres beside the pixel size so that PunchMargin can convert millimetres to
    // pixels.
    g.PrintableWidthMM = layout.paintRect(QPageLayout::Millimeter).width();
    return g;
}

// --- The paint box ---------------------------------------------------------------------------------------

TPreviewPaintBox::TPreviewPaintBox(TPrintPreviewDialog& preview, std::function<int()> page, QWidget* parent)
    : QWidget(parent), FPreview(preview), FPage(std::move(page))
{
    // paintEvent fills the whole box itself, so Qt need not erase the background first, which
    // avoids flicker while paging.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPreviewPaintBox::Fit(const QRect& room)
{
    setGeometry(FPreview.FitPaintBox(room));
}

void TPreviewPaintBox::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // The page number is asked for on each paint, so changing the scroll bar and calling update is
    // enough to show another page.
    FPreview.DrawPreviewPage(FPage(), painter, size());
}

void TPreviewPaintBox::mouseReleaseEvent(QMouseEvent* event)
{
    // The button must be released inside the box; dragging off it before letting go cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
        OnClick();
}

// --- The preview form --------------------------------------------------------------------------------------

TPrintPreviewForm::TPrintPreviewForm(TPrintPreviewDialog& preview, QWidget* parent)
    : QDialog(parent), FPreview(preview)
{
    setWindowTitle(QStringLiteral("PrintPreviewDialog"));
    // The designed size is the least; the window opens large enough to read a page.
    setMinimumSize(385, 401);
    resize(385, 401);
    ButtonPrintAll = new QPushButton(TranslateText(QStringLiteral("alles drucken")), this);
    ButtonPrintAll->setGeometry(8, 368, 89, 25);
    ButtonPrintPage = new QPushButton(TranslateText(QStringLiteral("nur diese Seite drucken")), this);
    ButtonPrintPage->setGeometry(104, 368, 137, 25);
    ButtonCancel = new QPushButton(TranslateText(QStringLiteral("Abbrechen")), this);
    ButtonCancel->setGeometry(304, 368, 75, 25);
    Panel = new QFrame(this);
    Panel->setFrameStyle(QFrame::Box | QFrame::Plain);
    Panel->setGeometry(8, 8, 369, 353);
    // The lambda reads ScrollBar when the box paints, not now, so the bar may be created a few
    // lines later.
    PaintBox = new TPreviewPaintBox(preview, [this] { return ScrollBar->value(); }, Panel);
    PaintBox->setCursor(PrintZoomCursor(true));
    PaintBox->setGeometry(72, 20, 210, 297);
    ScrollBar = PageScrollBar(Panel);
    // Printing comes before done: it marks the job as no longer open, and done would otherwise
    // report it as aborted.
    connect(ButtonPrintAll, &QPushButton::clicked, this, [this] {
        FPreview.PrintAllPages();
        done(1);
    });
    connect(ButtonPrintPage, &QPushButton::clicked, this, [this] {
        FPreview.PrintSinglePage(ScrollBar->value());
        done(1);
    });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(2); });
    connect(ScrollBar, &QScrollBar::valueChanged, this, [this] {
        UpdateCaption();
        PaintBox->update();
    });
    PaintBox->OnClick = [this] { FPreview.OpenFullScreen(); };
    // The captions keep their places; a font wider than the one the sizes
    // were made for widens a button rather than cutting its caption.
    for (QPushButton* button : {ButtonPrintAll, ButtonPrintPage, ButtonCancel})
        button->resize(std::max(button->width(), button->sizeHint().width()), button->height());
    setTabOrder(ButtonPrintAll, ButtonPrintPage);
    setTabOrder(ButtonPrintPage, ButtonCancel);
    GiveMnemonics(this);
}

void TPrintPreviewForm::UpdateCaption()
{
    setWindowTitle(PreviewCaption(ScrollBar->value(), ScrollBar->maximum()));
}

QSize& TPrintPreviewForm::LastSize()
{
    // One size for all previews of the running program. It starts invalid, which tells
    // ApplyOpeningSize that no preview has been closed yet.
    static QSize size;
    return size;
}

void TPrintPreviewForm::ApplyOpeningSize()
{
    if (LastSize().isValid()) {
        // A remembered size wins over the calculated one, but not below the minimum.
        resize(LastSize().expandedTo(minimumSize()));
        return;
    }
    const QScreen* shown =
        parentWidget() && parentWidget()->screen() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!shown)
        return;
    // Most of the screen's height, and as wide as a sheet of that height
    // needs beside the page scroll bar.
    const QRect room = shown->availableGeometry();
    // Only the proportions matter here; without a known paper size, an upright sheet of 210 x 297
    // is assumed.
    const QSize paper = FPreview.GetPaperSize().x() > 0 && FPreview.GetPaperSize().y() > 0
                            ? QSize(FPreview.GetPaperSize().x(), FPreview.GetPaperSize().y())
                            : QSize(210, 297);
    const int height = room.height() * 9 / 10;
    const int sheetHeight = height - PanelMarginsY - 2 * Panel->frameWidth();
    // Works back from the sheet to the window. With 1000 pixels of screen height and a frame of 1,
    // the window is 900 high and the sheet 850; at 210 x 297 that is 601 wide, and 16 + 2 + 16
    // more make 635.
    const int width = int(std::lround(double(sheetHeight) * paper.width() / paper.height())) + PanelMarginsX +
                      2 * Panel->frameWidth() + PageBarWidth;
    resize(QSize(std::min(width, room.width() * 9 / 10), height).expandedTo(minimumSize()));
    // Has to follow resize, since rect() must already have the final size for the window to be
    // centred.
    move(room.center() - rect().center());
}

void TPrintPreviewForm::done(int result)
{
    // Taken while the window still has the size the user gave it; the next preview opens with it.
    LastSize() = size();
    // The close box and Escape end the preview as "Abbrechen" does.
    FPreview.PreviewFormClose();
    // Anything but 1 becomes 2, including the 0 that Qt passes for Escape or the close box, so
    // EndDoc has two results to tell apart.
    QDialog::done(result == 1 ? 1 : 2);
}

void TPrintPreviewForm::wheelEvent(QWheelEvent* event)
{
    TurnByWheel(ScrollBar, event);
}

void TPrintPreviewForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The sheet takes what the window gives; the buttons stay below it, the
    // cancel button at the right.
    const int buttonTop = height() - 33;
    // At a height of 401 the panel is 353 high and ends at 361, which leaves room for the buttons
    // at 368.
    Panel->setGeometry(8, 8, width() - PanelMarginsX, height() - PanelMarginsY);
    for (QPushButton* button : {ButtonPrintAll, ButtonPrintPage})
        button->move(button->x(), buttonTop);
    // Right-aligned with a gap of 8, but pushed right rather than over the page button when
    // widened captions need the space.
    ButtonCancel->move(std::max(width() - 8 - ButtonCancel->width(), ButtonPrintPage->geometry().right() + 8),
                       buttonTop);
    const QRect inner = Panel->contentsRect();
    // QRect::right() is the last pixel inside, one less than left plus width, hence the + 1.
    ScrollBar->setGeometry(inner.right() + 1 - PageBarWidth, inner.top(), PageBarWidth, inner.height());
    PaintBox->Fit(QRect(inner.left(), inner.top(), inner.width() - PageBarWidth, inner.height()));
}

// --- The full-screen view -----------------------------------------------------------------------------------

TPrintPreviewFullScreenDialog::TPrintPreviewFullScreenDialog(TPrintPreviewDialog& preview, QWidget* parent)
    : QDialog(parent), FPreview(preview)
{
    ScrollBar1 = PageScrollBar(this);
    ScrollBar1->setMaximum(std::max(1, preview.GetPageCount()));
    // The maximum must be set first: the bar clamps its value, so a page above 1 would be lost in
    // the initial range.
    ScrollBar1->setValue(preview.GetShownPage());
    PaintBox1 = new TPreviewPaintBox(preview, [this] { return ScrollBar1->value(); }, this);
    PaintBox1->setCursor(PrintZoomCursor(false));
    // Closing ends in done, which hands the page reached here back to the preview.
    PaintBox1->OnClick = [this] { close(); };
    connect(ScrollBar1, &QScrollBar::valueChanged, this, [this] {
        UpdateCaption();
        PaintBox1->update();
    });
    // The value was set before the signal was connected, so the first caption has to be made by
    // hand.
    UpdateCaption();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        resize(screen->availableGeometry().size());
    setWindowState(Qt::WindowMaximized);
}

void TPrintPreviewFullScreenDialog::UpdateCaption()
{
    setWindowTitle(PreviewCaption(ScrollBar1->value(), ScrollBar1->maximum()));
}

void TPrintPreviewFullScreenDialog::done(int result)
{
    // The preview continues on the page last seen in full screen.
    FPreview.ShowPage(ScrollBar1->value());
    QDialog::done(result);
}

void TPrintPreviewFullScreenDialog::wheelEvent(QWheelEvent* event)
{
    TurnByWheel(ScrollBar1, event);
}

void TPrintPreviewFullScreenDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    ScrollBar1->setGeometry(width() - PageBarWidth, 0, PageBarWidth, height());
    PaintBox1->Fit(QRect(0, 0, width() - PageBarWidth, height()));
}

// --- The component -----------------------------------------------------------------------------------------

TPrintPreviewDialog::TPrintPreviewDialog(QPrinter& printer, QWidget* parent)
    : FPrinter(printer), FForm(new TPrintPreviewForm(*this, parent)), FGeometry(TPageGeometry::OfPrinter(printer))
{
}

TPrintPreviewDialog::~TPrintPreviewDialog()
{
    ClearPages();
    delete FForm.data();
}

void TPrintPreviewDialog::Report(const QString& text) const
{
    if (OnChange)
        OnChange(text);
}

bool TPrintPreviewDialog::Progress(int done, int total)
{
    // Once cancelled, the run stays cancelled until BeginDoc and the handler is not asked again.
    // Without a handler the work goes on; an answer of false tells the caller to stop.
    if (!FCancelled && OnProgress && !OnProgress(done, total))
        FCancelled = true;
    return !FCancelled;
}

void TPrintPreviewDialog::BeginDoc()
{
    // Also clears the header lines, so AddHeader has to be called again for each document.
    ClearPages();
    FFinished = false;
    FCancelled = false;
    // The printer's settings hold for the whole job.
    FGeometry = TPageGeometry::OfPrinter(FPrinter);
    // Stays true until the pages are printed or the preview is closed; PreviewFormClose uses it to
    // tell a dropped job from a printed one.
    FJobOpen = true;
}

int TPrintPreviewDialog::NewPage()
{
    // After the canvases are finished no page can be added; -1 says so, while valid page numbers
    // start at 1.
    if (FFinished)
        return -1;
    FPages.push_back(std::make_unique<QPicture>());
    // FPages and FCanvases grow together, so page n is at n - 1 in both. The canvas points at its
    // picture, which is held by pointer and so stays put when the vector grows.
    auto canvas = std::make_unique<TCanvas>(FPages.back().get());
    // The page states its own pen and brush: replayed, it would otherwise
    // draw with whatever the target's painter holds (the preview's grid pen).
    canvas->Handle()->setPen(QPen(Qt::black, 0));
    canvas->Handle()->setBrush(Qt::NoBrush);
    canvas->Refresh();
    canvas->Brush().Style = bsClear;
    canvas->Font().SetName(QStringLiteral("Arial"));
    canvas->Font().SetStyle(0);
    canvas->Font().Color = clBlack;
    // Font sizes are stored as negative pixel heights; GetCurrentFontSize turns the sign back.
    canvas->Font().SetHeight(-PrinterFontPixels(DefaultFontPoints, FGeometry.Resolution.y()));
    FCanvases.push_back(std::move(canvas));
    FCurrentPage = GetPageCount();
    return FCurrentPage;
}

int TPrintPreviewDialog::EndDoc()
{
    // The recording must be ended before the form shows anything, as a picture is complete only
    // when its painter has finished.
    if (!FFinished)
        FinishCanvases();
    FForm->ScrollBar->setMaximum(std::max(1, GetPageCount()));
    FForm->ScrollBar->setValue(1);
    // Called directly because the bar sends no signal when its value was already 1, and the page
    // count may have changed.
    FForm->UpdateCaption();
    FForm->ApplyOpeningSize();
    // Blocks until the preview is closed; by then the pages have been printed or the job dropped.
    const int result = FForm->exec();
    return result == 1 ? 1 : 2;
}

void TPrintPreviewDialog::SetCurrentPage(int page)
{
    if (page >= 1 && page <= GetPageCount())
        FCurrentPage = page;
}

TCanvas* TPrintPreviewDialog::GetPageCanvas(int page) const
{
    // Checked against the canvases, not the pages: once these are finished the list is empty and
    // each page answers nullptr, which stops further drawing.
    if (page < 1 || page > static_cast<int>(FCanvases.size()))
        return nullptr;
    return FCanvases[static_cast<size_t>(page - 1)].get();
}

const QPicture* TPrintPreviewDialog::GetPageMetafile(int page) const
{
    // Pages are handed out only after recording has ended.
    if (!FFinished || page < 1 || page > GetPageCount())
        return nullptr;
    return FPages[static_cast<size_t>(page - 1)].get();
}

TFont* TPrintPreviewDialog::GetCurrentFont() const
{
    TCanvas* canvas = GetCurrentCanvas();
    return canvas ? &canvas->Font() : nullptr;
}

int TPrintPreviewDialog::GetCurrentFontSize() const
{
    const TFont* font = GetCurrentFont();
    if (!font)
        return 0;
    // The reverse of PrinterFontPixels: a height of -167 at 1200 dpi gives 10.02 and so 10 points.
    return static_cast<int>(std::lround(double(-font->Height()) * 72.0 / FGeometry.Resolution.y()));
}

void TPrintPreviewDialog::SetCurrentFontSize(int points)
{
    if (TFont* font = GetCurrentFont())
        font->SetHeight(-PrinterFontPixels(points, FGeometry.Resolution.y()));
}

// --- Geometry ----------------------------------------------------------------------------------------------

int TPrintPreviewDialog::PunchMargin() const
{
    if (!Lochrand || FGeometry.PrintableWidthMM <= 0)
        return 0;
    // Scales 12 mm by the printable width: 9600 pixels over 200 mm make a margin of 576 pixels. A
    // width of 0 mm was ruled out above, as it would divide by zero.
    return static_cast<int>(std::lround(FGeometry.Printable.width() * PunchMarginMM / FGeometry.PrintableWidthMM));
}

QPoint TPrintPreviewDialog::GetPrintableSize(bool lessHeaders, bool lessPunchMargin) const
{
    QPoint size(FGeometry.Printable.width(), FGeometry.Printable.height());
    // Depends on the header lines added so far, so the body size is final only after the last
    // AddHeader.
    if (lessHeaders)
        size.ry() -= GetHeaderHeight() + GetFooterHeight();
    if (lessPunchMargin)
        size.rx() -= PunchMargin();
    return size;
}

QPoint TPrintPreviewDialog::GetBodyOrigin() const
{
    // The drawing methods add this origin, so callers count from the body's corner: below the
    // header and right of the punch margin. A negative y reaches into the header.
    return {PunchMargin(), GetHeaderHeight()};
}

// --- Drawing ------------------------------------------------------------------------------------------------

int TPrintPreviewDialog::GetTextHeight() const
{
    if (!CanDraw())
        return -1;
    // Measured where the text is drawn, so that what was measured fits.
    return GetCurrentCanvas()->TextHeight(QStringLiteral("X"));
}

int TPrintPreviewDialog::GetTextWidth(const QString& text) const
{
    if (!CanDraw())
        return -1;
    return GetCurrentCanvas()->TextWidth(text);
}

void TPrintPreviewDialog::TextOutAligned(int x, int y, int alignment, const QString& text)
{
    if (!CanDraw())
        return;
    int left = x;
    // x is the right edge for 1, the middle for 2 and the left edge for 0: with x 500 and a text
    // 120 wide, the text starts at 380, 440 or 500. Other values draw nothing.
    if (alignment == 1)
        left = x - GetTextWidth(text);
    else if (alignment == 2)
        left = x - GetTextWidth(text) / 2;
    else if (alignment != 0)
        return;
    const QPoint origin = GetBodyOrigin();
    GetCurrentCanvas()->TextOut(left + origin.x(), y + origin.y(), text);
}

void TPrintPreviewDialog::DrawTextInRect(const QRect& rect, const QString& text, unsigned flags)
{
    if (!CanDraw())
        return;
    QRect r = rect.translated(GetBodyOrigin());
    GetCurrentCanvas()->DrawText(text, r, flags);
}

void TPrintPreviewDialog::DrawLine(const QPoint& a, const QPoint& b)
{
    if (!CanDraw())
        return;
    const QPoint origin = GetBodyOrigin();
    TCanvas* canvas = GetCurrentCanvas();
    canvas->MoveTo(a.x() + origin.x(), a.y() + origin.y());
    canvas->LineTo(b.x() + origin.x(), b.y() + origin.y());
}

void TPrintPreviewDialog::DrawRect(const QRect& rect)
{
    if (CanDraw())
        GetCurrentCanvas()->Rectangle(rect.translated(GetBodyOrigin()));
}

// --- Header and footer lines ------------------------------------------------------------------------------

void TPrintPreviewDialog::AddHeader(const QString& text, int line, int alignment)
{
    // Positive lines lie above the body and negative ones below it; 0 would be the body itself.
    if (line == 0)
        throw Exception(TranslateText(QStringLiteral("line muss grösser oder kleiner 0 sein")));
    // Only ten lines above and ten below have a height to keep.
    if (line < -MaxHeaderLine || line > MaxHeaderLine)
        throw Exception(TranslateText(QStringLiteral("line muss zwischen -10 und 10 liegen")));
    // The height is measured on the current page, so a header added before the first NewPage or
    // after the end of recording is ignored.
    const TFont* font = GetCurrentFont();
    if (!font || FFinished)
        return;
    int& height = LineHeightRef(line);
    // Texts that share a line take the height of the tallest. Since this moves the body's origin,
    // headers should be added before the body is drawn; otherwise parts drawn earlier and later
    // would not line up.
    height = std::max(height, GetTextHeight());
    FHeaders.push_back(THeader{text, *font, alignment, line});
    // Sorts by line and keeps the order of adding within a line.
    std::stable_sort(FHeaders.begin(), FHeaders.end(),
                     [](const THeader& a, const THeader& b) { return a.Line < b.Line; });
}

void TPrintPreviewDialog::ClearHeaders()
{
    FHeaders.clear();
    FLineHeights.fill(0);
}

int TPrintPreviewDialog::LineHeight(int line) const
{
    if (line < -MaxHeaderLine || line > MaxHeaderLine)
        return 0;
    return FLineHeights[static_cast<size_t>(line + 10)];
}

int TPrintPreviewDialog::GetHeaderHeight() const
{
    int sum = 0;
    for (int line = 1; line <= MaxHeaderLine; ++line)
        sum += LineHeight(line);
    return sum;
}

int TPrintPreviewDialog::GetFooterHeight() const
{
    int sum = 0;
    for (int line = -MaxHeaderLine; line <= -1; ++line)
        sum += LineHeight(line);
    return sum;
}

void TPrintPreviewDialog::DrawHeaders()
{
    // Without headers and punch margin, this is the body's size: its height is where the footer
    // starts and its width is the right edge for aligned text.
    const QPoint body = GetPrintableSize(true, true);
    const QString count = QString::number(GetPageCount());
    for (int page = 1; page <= GetPageCount(); ++page) {
        // TextOutAligned draws on the current page, so each page is made current in turn; the last
        // one remains so afterwards.
        SetCurrentPage(page);
        TCanvas* canvas = GetCurrentCanvas();
        if (!canvas || FFinished)
            return;
        canvas->Brush().Style = bsClear;
        for (const THeader& header : FHeaders) {
            // Set before the text is placed, because right-aligned and centred texts are measured
            // with the canvas's font.
            canvas->Font() = header.Font;
            QString text = header.Text;
            const qsizetype c = text.indexOf(QStringLiteral("$PAGE_COUNT$"));
            // Replaces the first occurrence only; 12 is the length of the placeholder, as 9 is for
            // the page number below.
            if (c >= 0)
                text.replace(c, 12, count);
            const qsizetype n = text.indexOf(QStringLiteral("$PAGE_NO$"));
            if (n >= 0)
                text.replace(n, 9, QString::number(page));
            int y = 0;
            if (header.Line < 0) {
                y = body.y();
                for (int l = header.Line + 1; l <= -1; ++l)
                    y += LineHeight(l);
            } else {
                for (int l = 0; l <= header.Line; ++l)
                    y -= LineHeight(l);
            }
            if (header.Alignment == 0)
                TextOutAligned(0, y, 0, text);
            else if (header.Alignment == 1)
                TextOutAligned(body.x(), y, 1, text);
            else if (header.Alignment == 2)
                TextOutAligned(body.x() / 2, y, 2, text);
        }
    }
}

void TPrintPreviewDialog::PrintStringGrid(const TStringGrid& grid, const QString& title, bool headerRow, bool lines,
                                          int firstRow, int lastRow, int y, QRect& r)
{
    TPagedStringGrid(*this).Print(grid, title, headerRow, lines, firstRow, lastRow, y, r);
}

// --- Pages and printing -------------------------------------------------------------------------------------

void TPrintPreviewDialog::ShowPage(int page)
{
    FForm->ScrollBar->setValue(page);
}

int TPrintPreviewDialog::GetShownPage() const
{
    return FForm->ScrollBar->value();
}

void TPrintPreviewDialog::ClearPages()
{
    // Canvases go before the pictures they record into.
    FCanvases.clear();
    FPages.clear();
    ClearHeaders();
    FCurrentPage = 0;
}

void TPrintPreviewDialog::FinishCanvases()
{
    if (FFinished)
        return;
    // Destroying a canvas ends its recording; the picture in FPages remains for preview and
    // printing.
    while (!FCanvases.empty())
        FCanvases.pop_back();
    FFinished = true;
}

void TPrintPreviewDialog::PreviewFormClose()
{
    FinishCanvases();
    // A printed or already dropped job ends here silently, so closing twice does no harm.
    if (!FJobOpen)
        return;
    // Nothing reached the printer yet: aborting the job drops what was recorded for it.
    Report(TranslateText(QStringLiteral("Druckauftrag wird abgebrochen")));
    FJobOpen = false;
    Report(TranslateText(QStringLiteral("Druckauftrag ist abgebrochen")));
}

namespace {

// A picture keeps its fonts in points at its own logical resolution and
// sizes them by the target's on replay: a 10-point font recorded as 167
// pixels for 1200 dots per inch would come out twelve times too large on
// the printer itself. So the pages are replayed at the picture's
// resolution, scaled down; the printer still gets vectors and fonts.
class TReplayResolution
{
public:
    explicit TReplayResolution(QPrinter& printer) : FPrinter(printer), FSaved(printer.resolution())
    {
        // Set before a painter is started, as a printer does not change its resolution while it is
        // printing.
        FPrinter.setResolution(QPicture().logicalDpiY());
    }
    // Restores the resolution on every way out, including a failed start. The object must be
    // declared before the painter, so that the painter is gone first.
    ~TReplayResolution() { FPrinter.setResolution(FSaved); }
    TReplayResolution(const TReplayResolution&) = delete;
    TReplayResolution& operator=(const TReplayResolution&) = delete;

private:
    QPrinter& FPrinter;
    int FSaved;
};

} // namespace

bool TPrintPreviewDialog::BeginPrinter(QPainter& painter)
{
    return painter.begin(&FPrinter);
}

void TPrintPreviewDialog::PrintPage(QPainter& painter, int page)
{
    Report(FormatPages(QStringLiteral("Drucke Seite %d von %d"), page, GetPageCount()));
    const QPicture* picture = GetPageMetafile(page);
    if (!picture)
        return;
    // Replayed at the printer's resolution in force (see TReplayResolution),
    // onto paper that may have been chosen since the pages were recorded.
    const QRect target = FPrinter.pageLayout().paintRectPixels(FPrinter.resolution());
    painter.save();
    // Maps the recorded printable area onto the present one: 9600 pixels recorded at 1200 dpi
    // become 768 at 96 dpi, a factor of 0.08. The two axes are scaled separately, so other paper
    // is filled but may change the proportions.
    if (FGeometry.Printable.width() > 0 && FGeometry.Printable.height() > 0)
        painter.scale(double(target.width()) / FGeometry.Printable.width(),
                      double(target.height()) / FGeometry.Printable.height());
    painter.drawPicture(0, 0, *picture);
    painter.restore();
}

void TPrintPreviewDialog::PrintAllPages()
{
    // Cleared first, so that the form's done does not report the job as aborted.
    FJobOpen = false;
    FForm->hide();
    FinishCanvases();
    if (GetPageCount() < 1)
        return;
    const TReplayResolution resolution(FPrinter);
    QPainter painter;
    if (!BeginPrinter(painter))
        return;
    PrintPage(painter, 1);
    for (int page = 2; page <= GetPageCount(); ++page) {
        // A new sheet is started between pages and not after the last one, which would add a blank
        // sheet.
        FPrinter.newPage();
        PrintPage(painter, page);
    }
    painter.end();
}

void TPrintPreviewDialog::PrintSinglePage(int page)
{
    FJobOpen = false;
    FinishCanvases();
    if (page < 1 || page > GetPageCount())
        return;
    {
        // The block ends the painter, and with it the print job, before the page is reported as
        // printed.
        const TReplayResolution resolution(FPrinter);
        QPainter painter;
        if (!BeginPrinter(painter))
            return;
        PrintPage(painter, page);
    }
    Report(FormatPages(QStringLiteral("Seite %d von %d gedruckt"), page, GetPageCount()));
}

void TPrintPreviewDialog::OpenFullScreen()
{
    TPrintPreviewFullScreenDialog full(*this, FForm);
    full.exec();
}

QRect TPrintPreviewDialog::FitPaintBox(const QRect& room) const
{
    const double paperW = std::max(1, FGeometry.Paper.width());
    const double paperH = std::max(1, FGeometry.Paper.height());
    const int wp = std::max(1, room.width());
    const int hp = std::max(1, room.height());
    int w = wp;
    int h = hp;
    // A room narrower than the paper's shape is filled in width, a wider one in height, and the
    // rest is split evenly. In a room of 300 x 300, a sheet of 2100 x 2970 becomes 212 x 300 with
    // 44 pixels at the left.
    if (double(wp) / hp <= paperW / paperH)
        h = static_cast<int>(std::lround(paperH / paperW * wp));
    else
        w = static_cast<int>(std::lround(paperW / paperH * hp));
    return {room.left() + (wp - w) / 2, room.top() + (hp - h) / 2, w, h};
}

void TPrintPreviewDialog::DrawPreviewPage(int page, QPainter& painter, const QSize& box) const
{
    if (page < 1 || page > GetPageCount() || FGeometry.Paper.isEmpty())
        return;
    // Box pixels per printer pixel; what follows is given in printer pixels of the whole sheet.
    const double sx = double(box.width()) / FGeometry.Paper.width();
    const double sy = double(box.height()) / FGeometry.Paper.height();
    const auto scaled = [&](double x, double y, double w, double h) {
        return QRect(int(std::lround(x * sx)), int(std::lround(y * sy)), int(std::lround(w * sx)),
                     int(std::lround(h * sy)));
    };
    painter.fillRect(QRect(QPoint(0, 0), box), Qt::white);
    painter.setPen(QPen(ColorToQColor(PreviewLineColor), 0, Qt::DashDotLine));
    painter.setBrush(Qt::NoBrush);
    const QPoint offset = FGeometry.Offset;
    const QPoint body = GetPrintableSize(true, true);
    const QPoint origin = GetBodyOrigin();
    // The first frame is the printable area, the second the body inside it, without header, footer
    // and punch margin.
    painter.drawRect(scaled(offset.x(), offset.y(), FGeometry.Printable.width(), FGeometry.Printable.height()));
    painter.drawRect(scaled(offset.x() + origin.x(), offset.y() + origin.y(), body.x(), body.y()));
    const int dpiX = std::max(1, FGeometry.Resolution.x());
    const int dpiY = std::max(1, FGeometry.Resolution.y());
    // One grid line per full inch: paper 9921 pixels wide at 1200 dpi holds 8 whole inches and
    // gets 8 lines.
    for (int i = 1; i <= FGeometry.Paper.width() / dpiX; ++i) {
        const int x = int(std::lround(double(i) * dpiX * sx));
        painter.drawLine(x, 0, x, box.height());
    }
    for (int i = 1; i <= FGeometry.Paper.height() / dpiY; ++i) {
        const int y = int(std::lround(double(i) * dpiY * sy));
        painter.drawLine(0, y, box.width(), y);
    }
    if (Lochrand) {
        painter.setPen(QPen(Qt::black, 0));
        painter.setBrush(ColorToQColor(PreviewLineColor));
        // Pixels divided by dpi are inches, times 25.4 millimetres; the hole sizes can then be
        // placed in millimetres on the box.
        const double mmX = double(FGeometry.Paper.width()) / dpiX * 25.4;
        const double mmY = double(FGeometry.Paper.height()) / dpiY * 25.4;
        const double perMMX = box.width() / mmX;
        const double perMMY = box.height() / mmY;
        // The holes lie evenly about the middle: on a sheet 297 mm high they are at 109 and 188
        // mm.
        for (const double centreY : {mmY / 2 - PunchHoleDistanceMM, mmY / 2 + PunchHoleDistanceMM})
            painter.drawEllipse(QPointF(PunchHoleXMM * perMMX, centreY * perMMY), PunchHoleRadiusMM * perMMX,
                                PunchHoleRadiusMM * perMMY);
    }
    painter.save();
    // The offset is already in box pixels, so it has to come before the scaling. After it, the
    // picture's own coordinates in printer pixels fit unchanged.
    painter.translate(offset.x() * sx, offset.y() * sy);
    painter.scale(sx, sy);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPicture(0, 0, *FPages[static_cast<size_t>(page - 1)]);
    painter.restore();
}
