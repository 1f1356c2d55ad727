// The time chart's print dialog and the recording of its pages.
#include "app/DialogPrintTimeChart.h"

#include "app/DialogMnemonics.h"

#include "app/MainForm.h"
#include "app/PrintDates.h"
#include "app/PrintFrameControls.h"
#include "app/PrintProgress.h"
#include "document/Language.h"
#include "document/MessageBox.h"
#include "platform/ScopeExit.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The zoom grows one percent at a time until the chart fills the page; a
// chart that does not grow (a day width or font of nothing) stops here.
constexpr int MaxFitZoomOffset = 100000;
// A low-quality page is one screen-sized picture; beyond these it would
// take more memory than the printout is worth, so the page is drawn as at
// default quality instead.
constexpr int64_t MaxBitmapSide = 32767;
// In Format_RGB32, at four bytes a pixel, this many pixels take 256 MiB. Both limits have to hold:
// a picture of 32767 by 2048 still passes, while 32767 by 2049 is over the pixel limit although
// neither side is too long.
constexpr int64_t MaxBitmapPixels = int64_t(64) * 1024 * 1024;
// Both the side of the fixed square frame in widget pixels and the length formatchange scales the
// sheet's longer edge to.
constexpr int MiniatureSide = 233;
constexpr TColor MiniatureColor = 0xE0CA92;

// Stands for the sheet of paper inside the frame. It keeps no state of its own: PaintMiniature
// works everything out from the dialog's controls at each repaint, so a handler only has to call
// update() on it.
class TMiniature : public QWidget
{
public:
    TMiniature(TPrintTimeChartDialog& dialog, QWidget* parent) : QWidget(parent), FDialog(dialog) {}

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        FDialog.PaintMiniature(painter);
    }

private:
    TPrintTimeChartDialog& FDialog;
};

} // namespace

TPrintTimeChartDialog::TPrintTimeChartDialog(TMainForm& form, QPrinter& printer)
    : QDialog(&form), FForm(form), FPrinter(printer), FPreview(std::make_unique<TPrintPreviewDialog>(printer, this))
{
    setWindowTitle(TranslateText(QStringLiteral("Print Timechart")));
    // All controls must exist before any is connected: the handlers reach for the pickers, the
    // spin boxes and the miniature, and setting a spin box's range in BuildControls can already
    // change its value.
    BuildControls();
    ConnectControls();
    resize(474, 402);
    GiveMnemonics(this);
}

TPrintTimeChartDialog::~TPrintTimeChartDialog() = default;

void TPrintTimeChartDialog::BuildControls()
{
    RadioButton1 = new QRadioButton(TranslateText(QStringLiteral("Print Summary")), this);
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(TranslateText(QStringLiteral("Print current view")), this);
    RadioButton3 = new QRadioButton(TranslateText(QStringLiteral("Free input")), this);
    startpicker = ShortDatePicker(this);
    endepicker = ShortDatePicker(this);
    tage = new QSpinBox(this);
    // The day count is clamped to this range, so a span of 12000 days between the pickers shows as
    // 10000.
    tage->setRange(1, 10000);
    pages = new QSpinBox(this);
    // The minimum of 1 is what lets PaintMiniature and ButtonOKClick divide by the page count
    // without a check.
    pages->setRange(1, 20);
    heutehervorheben = new QCheckBox(TranslateText(QStringLiteral("Show today as red bar")), this);
    QGridLayout* frame = nullptr;
    FFrame = TPrintFrameControls::Create(this, frame);
    Panel = new QFrame(this);
    Panel->setFrameStyle(QFrame::Box | QFrame::Plain);
    Panel->setFixedSize(MiniatureSide, MiniatureSide);
    // The frame has no layout, so the miniature gets its place and size from formatchange alone.
    pb = new TMiniature(*this, Panel);
    auto* startLabel = new QLabel(TranslateText(QStringLiteral("Start Date")), this);
    auto* daysLabel = new QLabel(TranslateText(QStringLiteral("days")), this);
    auto* endLabel = new QLabel(TranslateText(QStringLiteral("End Date")), this);
    // The fields and their labels go on and off together through EnableFreeInput.
    FFreeInputControls = {tage, endepicker, startpicker, startLabel, daysLabel, endLabel};
    LabelField(startLabel, startpicker);
    LabelField(daysLabel, tage);
    LabelField(endLabel, endepicker);

    auto* range = new QGridLayout;
    range->addWidget(RadioButton1, 0, 0, 1, 3);
    range->addWidget(RadioButton2, 1, 0, 1, 3);
    range->addWidget(RadioButton3, 2, 0, 1, 3);
    range->addWidget(startLabel, 3, 0);
    range->addWidget(startpicker, 3, 1, 1, 2);
    range->addWidget(tage, 4, 1);
    range->addWidget(daysLabel, 4, 2);
    range->addWidget(endLabel, 5, 0);
    range->addWidget(endepicker, 5, 1, 1, 2);
    auto* split = new QHBoxLayout;
    auto* splitLabel = new QLabel(TranslateText(QStringLiteral("split to")), this);
    LabelField(splitLabel, pages);
    split->addWidget(splitLabel);
    split->addWidget(pages);
    split->addWidget(new QLabel(TranslateText(QStringLiteral("Page(s)")), this));
    split->addStretch();
    range->addLayout(split, 6, 0, 1, 3);
    range->addWidget(heutehervorheben, 7, 0, 1, 3);
    range->setRowStretch(8, 1);

    auto* top = new QHBoxLayout;
    top->addLayout(range, 1);
    top->addWidget(Panel, 0, Qt::AlignTop);
    QHBoxLayout* buttons = PrintButtonRow(this, ButtonSetup, ButtonOK, ButtonCancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(frame);
    all->addLayout(buttons);
    EnableFreeInput(false);
}

void TPrintTimeChartDialog::ConnectControls()
{
    // The radio buttons use clicked, not toggled, so the button that loses its check does not run
    // a handler as well.
    connect(RadioButton1, &QRadioButton::clicked, this, [this] { RangeClick(); });
    connect(RadioButton2, &QRadioButton::clicked, this, [this] { RangeClick(); });
    connect(RadioButton3, &QRadioButton::clicked, this, [this] { EnableFreeInput(true); });
    // dateChanged and valueChanged also fire when code sets a value, which is why the handlers
    // below block the signals of the field they adjust.
    connect(startpicker, &QDateEdit::dateChanged, this, [this] { startpickerChange(); });
    connect(endepicker, &QDateEdit::dateChanged, this, [this] { endepickerChange(); });
    connect(tage, &QSpinBox::valueChanged, this, [this] { EditTageChange(); });
    connect(pages, &QSpinBox::valueChanged, this, [this] { formatchange(); });
    connect(heutehervorheben, &QCheckBox::clicked, this, [this] { formatchange(); });
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(2); });
    // The setup can change the paper's size or orientation, so the miniature sheet is fitted again
    // afterwards.
    connect(ButtonSetup, &QPushButton::clicked, this, [this] {
        FForm.ExecutePrinterSetup(this);
        formatchange();
    });
}

// The sheet is fitted first, then the range is settled. With one of the first two choices the
// dates are read anew from the main form at each show; with free input the dates already entered
// stay.
void TPrintTimeChartDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    formatchange();
    if (RadioButton3->isChecked())
        EnableFreeInput(true);
    else
        RangeClick();
}

void TPrintTimeChartDialog::EnableFreeInput(bool enabled)
{
    for (QWidget* control : FFreeInputControls)
        control->setEnabled(enabled);
}

// Meant for the first two choices only: with free input chosen it would disable the fields and
// leave the dates as they are, so showEvent and the third button go to EnableFreeInput instead.
void TPrintTimeChartDialog::RangeClick()
{
    EnableFreeInput(false);
    if (RadioButton1->isChecked())
        SetRange(FForm.FirstDate(), FForm.LastDate());
    else if (RadioButton2->isChecked())
        SetRange(FForm.ChartOrigin(), FForm.GetChartEndDate());
}

// Both pickers are set with their signals blocked, so no handler sees a new start beside an old
// end. The one explicit call then puts the pair in order, updates the day count and repaints, even
// when neither date has changed.
void TPrintTimeChartDialog::SetRange(double first, double last)
{
    {
        const QSignalBlocker blockStart(startpicker);
        const QSignalBlocker blockEnd(endepicker);
        startpicker->setDate(QDateOfDate(first));
        endepicker->setDate(QDateOfDate(last));
    }
    endepickerChange();
}

double TPrintTimeChartDialog::StartDate() const
{
    return DateOfQDate(startpicker->date());
}

double TPrintTimeChartDialog::EndDate() const
{
    return DateOfQDate(endepicker->date());
}

// The date just edited wins and the other gives way: a start of 10 May with an end of 5 May moves
// the end to 11 May. endepickerChange mirrors this, where an end of 5 May with a start of 10 May
// moves the start to 4 May.
void TPrintTimeChartDialog::startpickerChange()
{
    if (endepicker->date() < startpicker->date()) {
        const QSignalBlocker block(endepicker);
        endepicker->setDate(startpicker->date().addDays(1));
    }
    // Without the block EditTageChange would write the count back into the end date, and a span
    // longer than the spin box can hold would be cut to its maximum.
    const QSignalBlocker block(tage);
    tage->setValue(static_cast<int>(startpicker->date().daysTo(endepicker->date())));
    pb->update();
}

void TPrintTimeChartDialog::endepickerChange()
{
    if (endepicker->date() < startpicker->date()) {
        const QSignalBlocker block(startpicker);
        startpicker->setDate(endepicker->date().addDays(-1));
    }
    const QSignalBlocker block(tage);
    tage->setValue(static_cast<int>(startpicker->date().daysTo(endepicker->date())));
    pb->update();
}

// The end is the start plus the count, so 1 May and 7 days give 8 May. The count is at least 1, so
// the end lies after the start and the order check of endepickerChange can be left out.
void TPrintTimeChartDialog::EditTageChange()
{
    if (!isVisible())
        return;
    const QSignalBlocker block(endepicker);
    endepicker->setDate(startpicker->date().addDays(tage->value()));
    pb->update();
}

// Fits the sheet into the square frame by its longer edge. A portrait sheet of 2100 by 2970 gives
// w = 165, so the miniature sits at x = 34 and is 163 by 231 pixels; the 2 pixels leave room for
// the frame.
void TPrintTimeChartDialog::formatchange()
{
    const QSize sheet = TPageGeometry::OfPrinter(FPrinter).Paper;
    // A printer that reports no paper size counts as a square sheet, which keeps the divisions
    // below from dividing by zero.
    const QPoint paper = sheet.isEmpty() ? QPoint(1, 1) : QPoint(sheet.width(), sheet.height());
    const int side = MiniatureSide;
    if (paper.x() > paper.y()) {
        const int h = static_cast<int>(std::lround(double(side) * paper.y() / paper.x()));
        pb->setGeometry(0, (side - h) / 2, side - 2, std::max(1, h - 2));
    } else {
        const int w = static_cast<int>(std::lround(double(side) * paper.x() / paper.y()));
        pb->setGeometry((side - w) / 2, 0, std::max(1, w - 2), side - 2);
    }
    // Needed even when the geometry stays the same, because a new page count changes the picture
    // but not the sheet.
    pb->update();
}

void TPrintTimeChartDialog::PaintMiniature(QPainter& painter)
{
    const int pbw = pb->width();
    const int pbh = pb->height();
    painter.fillRect(pb->rect(), Qt::white);
    const QSize whole = PageChartSize(0);
    double w = std::max(1, whole.width());
    double h = std::max(1, whole.height());
    const TPageGeometry geometry = TPageGeometry::OfPrinter(FPrinter);
    const double bw = std::max(1, geometry.Printable.width());
    const double bh = std::max(1, geometry.Printable.height());
    if (w > h) {
        h = std::max(1.0, std::nearbyint(bh * h / w));
        w = bw;
    } else {
        w = std::max(1.0, std::nearbyint(bw * w / h));
        h = bh;
    }
    // The pages share the chart's width. The lower bound of 1 keeps the ratio above zero when the
    // page count exceeds the width, so the division by it below stays finite.
    w = std::max(1.0, std::trunc(w / pages->value()));
    const double ratio = w / h;
    // Fills the width first and falls back to the height. With a sheet of 163 by 231 and a ratio
    // of 0.6 the height would be 272, so the height becomes 231 and the width 139.
    int mw = pbw;
    int mh = static_cast<int>(std::lround(pbw / ratio));
    if (mh > pbh) {
        mh = pbh;
        mw = static_cast<int>(std::lround(pbh * ratio));
    }
    painter.fillRect(QRect((pbw - mw) / 2, (pbh - mh) / 2, mw - 2, mh - 2), ColorToQColor(MiniatureColor));
}

// The size of the chart for the whole day count, not for one page's share, at the current zoom
// plus zoomOffset percent. Ten rows of 18 with a base row of 16 are 196 high.
QSize TPrintTimeChartDialog::PageChartSize(int zoomOffset) const
{
    // The products are formed in 64 bits, since a large day width times 10000 days can exceed an
    // int. The cap at a quarter of INT32_MAX leaves callers room to add to the result.
    const int64_t width = int64_t(FForm.GetDayWidthAtZoom(zoomOffset)) * tage->value();
    const int64_t height =
        int64_t(FForm.RowHeight(zoomOffset)) * FForm.GetShownPositionCount() + FForm.BaseRowHeight(zoomOffset);
    return {static_cast<int>(std::min<int64_t>(width, INT32_MAX / 4)),
            static_cast<int>(std::min<int64_t>(height, INT32_MAX / 4))};
}

// GetTextHeight returns -1 without a current page, which counts as no band here. The height
// depends on the page font, so this is of use only once a page is open.
int TPrintTimeChartDialog::TitleBand() const
{
    return 2 * std::max(0, FPreview->GetTextHeight());
}

// The header and footer lines are taken off the height, so they must be added before this is
// called.
QSize TPrintTimeChartDialog::ChartRoom() const
{
    const QPoint body = FPreview->GetPrintableSize(true, true);
    return {std::max(0, body.x()), std::max(0, body.y() - TitleBand())};
}

// Returns an offset to the current zoom, not a zoom: at zoom 100, a chart that fits up to 137
// gives 37, and one that first fits at 62 gives -38. The downward search also ends when the zoom
// is no longer above 1, so the caller must still expect a chart that is too large.
int TPrintTimeChartDialog::FitZoomOffset(const QSize& room) const
{
    const auto fits = [&](int z) {
        const QSize size = PageChartSize(z);
        return size.width() < room.width() && size.height() < room.height();
    };
    int z = 0;
    if (fits(0)) {
        // The next step is tested before it is taken, so z stays at an offset that fits.
        while (z + 1 < MaxFitZoomOffset && fits(z + 1))
            ++z;
        return z;
    }
    // Too large at the current zoom: smaller, one percent at a time, until it fits.
    z = -1;
    while (!fits(z) && FForm.GetZoom() + z > 1)
        --z;
    return z;
}

// Here rect is in the page canvas's own pixels, with the body origin already added, unlike the
// body coordinates TextOutAligned takes.
void TPrintTimeChartDialog::PrintChartPage(TCanvas& canvas, const QRect& rect, int zoomOffset, double first,
                                           double last)
{
    const bool showToday = heutehervorheben->isChecked();
    // At low quality the chart is painted at screen size and enlarged onto
    // the page evenly, by the ratio of the rows' height on the page to theirs
    // on the screen. The picture is the page's rectangle at that ratio, so
    // the painter spreads the page's days over it as it spreads them over the
    // rectangle at default quality: a page that holds part of the range, or
    // a chart cut at the body's edges, keeps the letters and lines of the
    // uncut chart instead of stretching them.
    const int64_t rows = FForm.GetShownPositionCount();
    const int64_t screenHeight = int64_t(FForm.RowHeight(0)) * rows + FForm.BaseRowHeight(0);
    const int64_t pageHeight = int64_t(FForm.RowHeight(zoomOffset)) * rows + FForm.BaseRowHeight(zoomOffset);
    // With rows 200 high on the screen and 1600 on the page the scale is 8, and a rectangle of
    // 4800 by 1600 becomes a picture of 600 by 200.
    const double scale = double(pageHeight) / double(std::max<int64_t>(screenHeight, 1));
    const double width = std::nearbyint(rect.width() / scale);
    const double height = std::min(double(screenHeight), std::nearbyint(rect.height() / scale));
    // Tested as doubles before the casts to int, because converting a value too large for an int
    // is undefined. A scale of zero yields an infinite or undefined width, which fails the test
    // too and leads to the direct drawing.
    const bool bitmapFits = width >= 1 && height >= 1 && width <= double(MaxBitmapSide) &&
                            height <= double(MaxBitmapSide) && width * height <= double(MaxBitmapPixels);
    if (FLowQuality && bitmapFits) {
        QImage bitmap(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
        bitmap.fill(Qt::white);
        {
            // The inner block ends the canvas before StretchDraw reads the picture it paints on.
            TCanvas bitmapCanvas(&bitmap);
            FForm.PaintTimeChartTo(bitmapCanvas, bitmap.width(), first, last, bitmap.height(), 0, 0, showToday, 0, 0);
        }
        canvas.StretchDraw(rect, bitmap);
        return;
    }
    // The direct way paints at the fitted zoom and passes the printer's resolution, where the
    // picture above uses offset 0 and resolution 0.
    FForm.PaintTimeChartTo(canvas, rect.width(), first, last, rect.height(), rect.x(), rect.y(), showToday,
                           zoomOffset, FPreview->GetPrinterResolution().x());
}

void TPrintTimeChartDialog::ButtonOKClick()
{
    // Changing the day width while pages are recorded is no change of the document.
    const bool opening = FForm.Opening();
    FForm.SetOpening(true);
    // Puts the earlier value back on every way out, including the return after a cancelled layout.
    const auto restore = ScopeExit([&] { FForm.SetOpening(opening); });
    // Any answer but Yes means default quality.
    FLowQuality = FForm.AskUser(TranslateText(QStringLiteral("Print in low quality to improve printing performance?")),
                                mtConfirmation, MsgButton(mbYes) | MsgButton(mbNo)) == mrYes;
    TPrintPreviewDialog& preview = *FPreview;
    // Comes before the measuring: the room left for the chart depends on the header and footer
    // lines and on the page font. It also leaves the first page open, the one the loop below
    // starts drawing on.
    FFrame.BeginPrintout(preview, FForm);
    // The chart and its title in the body, between the header and the footer lines.
    const QSize room = ChartRoom();
    const int zoomOffset = FitZoomOffset(room);
    const QSize whole = PageChartSize(zoomOffset);
    // Even at the smallest zoom a chart may not fit: it is cut at the body's edges.
    const QSize size(std::min(whole.width(), room.width()), std::min(whole.height(), room.height()));
    const int titleBand = TitleBand();
    // Centres the chart in the room below the title band. With a room of 5000 by 7000, a chart of
    // 4000 by 1600 and a band of 120, the place is (500, 2820) and the title goes to y = 2700.
    const QPoint place((room.width() - size.width()) / 2, titleBand + (room.height() - size.height()) / 2);
    const double end = EndDate();
    // A range of fewer days than pages still gets a day per page, so the pages run out.
    const int days = std::max(1, tage->value() / pages->value());
    // Counts the steps the loop will take, for the progress display: 30 days on 3 pages are 10
    // days each and 3 pages, while 3 days on 5 pages are one day each and also 3 pages.
    const int pageTotal = std::max(1, static_cast<int>((end - StartDate()) / days));
    {
        // The progress window ends with the layout, before the preview takes the clicks.
        const TPrintProgress progress(preview, this);
        int page = 0;
        // One page's last is the next page's first, so consecutive pages meet without a gap. A
        // page is recorded only for a full span that ends no later than the end date.
        for (double first = StartDate(), last = first + days; last <= end; first += days, last += days) {
            if (page > 0)
                preview.NewPage();
            const QString title = QStringLiteral("Orv (") + DateText(first) + QStringLiteral(" bis ") +
                                  DateText(last) + QStringLiteral(")");
            // Both in the body's coordinates: the title centred over the chart, in the band above it.
            preview.TextOutAligned(place.x() + size.width() / 2, place.y() - titleBand, 2, title);
            PrintChartPage(*preview.GetCurrentCanvas(), QRect(preview.GetBodyOrigin() + place, size), zoomOffset,
                           first, last);
            // The page is counted as done before it is reported; false means the user cancelled,
            // and the pages recorded so far are dropped below.
            if (!preview.Progress(++page, pageTotal))
                break;
        }
    }
    if (preview.Cancelled()) {
        // Aborts the job that is still open. The dialog stays up with its settings, so the user
        // can start again.
        preview.PreviewFormClose();
        return;
    }
    // Only now is the page count known that the header and footer lines may show, and it has to
    // happen before EndDoc finishes the pages.
    preview.DrawHeaders();
    // The dialog closes only after a print button; a cancelled preview returns 2 and leads back to
    // it.
    if (preview.EndDoc() == 1)
        done(1);
}
