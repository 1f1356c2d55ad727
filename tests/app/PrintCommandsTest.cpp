// The File menu's printouts on the main window, driven as a user drives
// them: the command found by its caption and triggered, its dialog and the
// preview answered when they show, the pages printed to a PDF file and read
// back with pdftotext; "now" is frozen for the "Stand:" line and the
// quality question is answered through the window's question hook.
#include "AnsweredForm.h"
#include "MenuClicks.h"
#include "PdfTools.h"
#include "SamplePlan.h"
#include "app/DialogPrintList.h"
#include "app/DialogPrintPreview.h"
#include "app/DialogPrintTimeChart.h"
#include "app/PrintProgress.h"
#include "common/ModalAnswer.h"
#include "common/TestSupport.h"
#include "document/DateRoutines.h"
#include "platform/Canvas.h"
#include "platform/Colors.h"
#include "platform/FormatSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

using orvtest::AnswerWhenModal;

const QDate RangeStart(2026, 11, 30);

class PrintCommandsTest : public ::testing::Test
{
protected:
    QTemporaryDir Folder;
    QString Pdf = Folder.filePath(QStringLiteral("printout.pdf"));
    std::optional<TFormatSettingsScope> Formats;
    TDateClock SavedClock;
    std::unique_ptr<orvapp::TAnsweredForm> Form;

    void SetUp() override
    {
        Formats.emplace(QLocale(QLocale::German, QLocale::Germany));
        SavedClock = SetDateClock([] { return EncodeDateChecked(2026, 12, 1) + 0.5; });
        Form = std::make_unique<orvapp::TAnsweredForm>();
        Form->OpenDocument(orvapp::CopySample(Folder, QStringLiteral("plan.orv")));
        ASSERT_GT(Form->GetTableTotal(tbTable), 0);
        orvapp::PrintToPdf(Form->Printer(), Pdf, QPageLayout::Landscape);
    }

    void TearDown() override
    {
        Form.reset();
        SetDateClock(SavedClock);
        TPrintProgress::SetShowDelay(500);
    }

    // Triggers a File menu command found by its caption.
    void Run(const QString& caption)
    {
        emit Form->FileMenu()->aboutToShow();
        QAction* action = orvapp::MenuItem(Form->FileMenu(), caption);
        ASSERT_NE(action, nullptr) << caption.toStdString();
        ASSERT_TRUE(action->isEnabled()) << caption.toStdString();
        action->trigger();
    }

    // Free input of `days` days from RangeStart over `pages` pages.
    static void ChooseRange(TPrintTimeChartDialog* d, int days, int pages)
    {
        d->RadioButton3->click();
        d->startpicker->setDate(RangeStart);
        d->endepicker->setDate(RangeStart.addDays(days));
        d->pages->setValue(pages);
    }

    static QString Title(int fromDay, int toDay)
    {
        return QStringLiteral("Orv (%1 bis %2)")
            .arg(RangeStart.addDays(fromDay).toString(QStringLiteral("dd.MM.yyyy")),
                 RangeStart.addDays(toDay).toString(QStringLiteral("dd.MM.yyyy")));
    }
};

// The chart through "Print Timechart...": the preview shows three pages,
// "alles drucken" writes them, and the frame lines are on every page; the
// options changed in the dialog reach the document, which is then modified.
TEST_F(PrintCommandsTest, TheTimechartCommandPrintsThroughThePreview)
{
    QString caption;
    int pageCount = 0;
    AnswerWhenModal<TPrintTimeChartDialog>([&](TPrintTimeChartDialog* d) {
        ChooseRange(d, 10, 3);
        d->Frame().Header->setChecked(true);
        d->Frame().HeaderText->setText(QStringLiteral("Workshop plan"));
        d->Frame().Fusszeile->setChecked(true);
        d->Frame().FooterText->setText(QStringLiteral("Shift A"));
        d->Frame().PrintFilename->setChecked(true);
        AnswerWhenModal<TPrintPreviewForm>([&](TPrintPreviewForm* preview) {
            caption = preview->windowTitle();
            pageCount = preview->ScrollBar->maximum();
            orvtest::SaveImage(preview->grab().toImage(), QStringLiteral("print-chart-preview.png"));
            AnswerWhenModal<TPrintPreviewFullScreenDialog>([](TPrintPreviewFullScreenDialog* full) {
                full->resize(1200, 860);
                QApplication::processEvents();
                orvtest::SaveImage(full->grab().toImage(), QStringLiteral("print-chart-zoomed.png"));
                full->close();
            });
            QTest::mouseClick(preview->PaintBox, Qt::LeftButton, Qt::NoModifier, preview->PaintBox->rect().center());
            preview->ButtonPrintAll->click();
        });
        d->ButtonOK->click();
    });
    Form->Answers = {mrNo};
    Run(QStringLiteral("Print &Timechart..."));

    EXPECT_EQ(caption, QStringLiteral("Druckvorschau - Seite 1 von 3"));
    EXPECT_EQ(pageCount, 3);
    ASSERT_EQ(Form->Messages.size(), 1);
    EXPECT_EQ(Form->Messages[0], QStringLiteral("Print in low quality to improve printing performance?"));
    const QStringList pages = orvapp::PdfPages(Pdf);
    ASSERT_EQ(pages.size(), 3);
    for (int page = 1; page <= 3; ++page) {
        const QString& text = pages[page - 1];
        EXPECT_TRUE(text.contains(Title(3 * (page - 1), 3 * page))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Stand: 01.12.2026 12:00:00"))) << page;
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1/3").arg(page))) << page;
        EXPECT_TRUE(text.contains(QStringLiteral("Workshop plan"))) << page;
        EXPECT_TRUE(text.contains(QStringLiteral("Shift A"))) << page;
        EXPECT_TRUE(text.contains(QStringLiteral("Created with Orv"))) << page;
        EXPECT_TRUE(text.contains(QStringLiteral("plan.orv"))) << page;
        EXPECT_TRUE(text.contains(QStringLiteral("cw 49"))) << page << ": the chart's calendar";
    }
    EXPECT_TRUE(orvapp::PdfPagePng(Pdf, 1, orvtest::OutputDir() + QStringLiteral("/print-chart-page1.png")));
    EXPECT_TRUE(Form->Modified());
    EXPECT_EQ(Form->PrintSettings().HeaderText, QStringLiteral("Workshop plan"));
    EXPECT_TRUE(Form->PrintSettings().PrintFooter);
}

// The chart and its title keep within the body, between the header's
// "Stand:" line and the footer's credit and page number, whether the range
// makes the chart tall (few days of many resources) or flat (many days):
// the chart's coloured ink (every frame line is black or grey) lies below
// the title, the title below the header.
TEST_F(PrintCommandsTest, TheChartAndItsTitleKeepWithinTheBody)
{
    const struct
    {
        const char* Name;
        int Days;
    } cases[] = {{"tall", 3}, {"flat", 60}};
    for (const auto& c : cases) {
        QFile::remove(Pdf);
        AnswerWhenModal<TPrintTimeChartDialog>([&](TPrintTimeChartDialog* d) {
            ChooseRange(d, c.Days, 1);
            AnswerWhenModal<TPrintPreviewForm>([](TPrintPreviewForm* preview) { preview->ButtonPrintAll->click(); });
            d->ButtonOK->click();
        });
        Form->Answers = {mrNo};
        Run(QStringLiteral("Print &Timechart..."));
        const std::vector<orvapp::TPdfWord> words = orvapp::PdfWords(Pdf, 1);
        ASSERT_FALSE(words.empty()) << c.Name;
        double headerBottom = -1;
        double footerTop = 1e9;
        QRectF title;
        for (size_t i = 0; i < words.size(); ++i) {
            const QString& text = words[i].Text;
            if (text == QStringLiteral("Stand:"))
                headerBottom = words[i].Box.bottom();
            if (text == QStringLiteral("Created") || text == QStringLiteral("Page"))
                footerTop = std::min(footerTop, words[i].Box.top());
            if (text == QStringLiteral("Orv") && i + 1 < words.size() && words[i + 1].Text.startsWith(u'('))
                title = words[i].Box;
        }
        ASSERT_GE(headerBottom, 0) << c.Name;
        ASSERT_LT(footerTop, 1e9) << c.Name;
        ASSERT_FALSE(title.isNull()) << c.Name;
        const QString png = orvtest::OutputDir() + QStringLiteral("/print-chart-%1.png").arg(QLatin1String(c.Name));
        ASSERT_TRUE(orvapp::PdfPagePng(Pdf, 1, png)) << c.Name;
        const QImage page(png);
        ASSERT_FALSE(page.isNull());
        // The rendering is at 60 dots per inch, the words in points.
        const double scale = 60.0 / 72.0;
        int top = page.height();
        int bottom = -1;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                const QColor colour = page.pixelColor(x, y);
                if (std::max({colour.red(), colour.green(), colour.blue()}) -
                        std::min({colour.red(), colour.green(), colour.blue()}) > 24) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        ASSERT_GE(bottom, 0) << c.Name << ": no chart on the page";
        EXPECT_GT(title.top(), headerBottom) << c.Name << ": the title below the header line";
        EXPECT_LE(title.bottom() * scale, top + 1) << c.Name << ": the title above the chart";
        EXPECT_LT(bottom, footerTop * scale) << c.Name << ": the chart above the footer lines";
    }
}

// Cancelling the preview keeps the dialog open with its settings;
// cancelling the dialog then leaves the document as it was.
TEST_F(PrintCommandsTest, CancellingChangesNothing)
{
    const TMainFormDocument::TPrintSettings before = Form->PrintSettings();
    Form->SetModified(false);
    bool openAfterPreview = false;
    AnswerWhenModal<TPrintTimeChartDialog>([&](TPrintTimeChartDialog* d) {
        ChooseRange(d, 4, 1);
        d->Frame().Header->setChecked(!before.PrintHeader);
        d->Frame().HeaderText->setText(QStringLiteral("Not kept"));
        AnswerWhenModal<TPrintPreviewForm>([](TPrintPreviewForm* preview) { preview->ButtonCancel->click(); });
        d->ButtonOK->click();
        openAfterPreview = d->isVisible();
        d->ButtonCancel->click();
    });
    Form->Answers = {mrNo};
    Run(QStringLiteral("Print &Timechart..."));
    EXPECT_TRUE(openAfterPreview);
    EXPECT_EQ(Form->PrintSettings(), before);
    EXPECT_FALSE(Form->Modified());
    EXPECT_FALSE(QFile::exists(Pdf));
    EXPECT_EQ(Form->LastPrintMessage(), QStringLiteral("Druckauftrag ist abgebrochen"));
}

// Days split over pages: whole multiples of days per page only, so the
// remainder of the range is left out; fewer days than pages still end,
// with a day per page.
TEST_F(PrintCommandsTest, TheRangeIsSplitInWholeDaysPerPage)
{
    const struct
    {
        const char* Name;
        int Days;
        int Pages;
        QStringList Titles;
    } cases[] = {
        {"ten days over three pages", 10, 3, {Title(0, 3), Title(3, 6), Title(6, 9)}},
        {"two days over five pages", 2, 5, {Title(0, 1), Title(1, 2)}},
        {"one page", 10, 1, {Title(0, 10)}},
    };
    TPrintTimeChartDialog* dialog = Form->PrintTimeChartDialog();
    for (const auto& c : cases) {
        QFile::remove(Pdf);
        dialog->show();
        ChooseRange(dialog, c.Days, c.Pages);
        Form->Answers = {mrNo};
        AnswerWhenModal<TPrintPreviewForm>([](TPrintPreviewForm* preview) { preview->ButtonPrintAll->click(); });
        dialog->ButtonOK->click();
        const QStringList pages = orvapp::PdfPages(Pdf);
        ASSERT_EQ(pages.size(), c.Titles.size()) << c.Name;
        for (int i = 0; i < pages.size(); ++i)
            EXPECT_TRUE(pages[i].contains(c.Titles[i])) << c.Name << " page " << i + 1;
    }
}

// Low quality paints each page as one screen-sized picture, which has no
// text to find (such as the calendar's weeks); a page whose picture would
// be too large is drawn as at default quality instead.
TEST_F(PrintCommandsTest, LowQualityFallsBackForPicturesTooLarge)
{
    const struct
    {
        const char* Name;
        int Days;
        int Answer;
        bool TextOnPage;
    } cases[] = {
        {"default quality", 120, mrNo, true},
        {"low quality", 120, mrYes, false},
        {"low quality over ten thousand days", 10000, mrYes, true},
    };
    TPrintTimeChartDialog* dialog = Form->PrintTimeChartDialog();
    for (const auto& c : cases) {
        QFile::remove(Pdf);
        dialog->show();
        ChooseRange(dialog, c.Days, 1);
        Form->Answers = {c.Answer};
        AnswerWhenModal<TPrintPreviewForm>([](TPrintPreviewForm* preview) { preview->ButtonPrintAll->click(); });
        dialog->ButtonOK->click();
        EXPECT_EQ(dialog->LowQuality(), c.Answer == mrYes) << c.Name;
        const QStringList pages = orvapp::PdfPages(Pdf);
        ASSERT_EQ(pages.size(), 1) << c.Name;
        EXPECT_EQ(pages[0].contains(QStringLiteral("cw ")), c.TextOnPage) << c.Name;
        EXPECT_TRUE(pages[0].contains(QStringLiteral("Stand: 01.12.2026 12:00:00"))) << c.Name;
    }
}

namespace {

// The first label of the calendar's day band on the picture of a page: the
// box of the white letters in the band, from the chart's left edge to the
// first gap as wide as the band is high. The day band is the third of the
// calendar's bands, below the months' (light) and the weeks' (dark), found
// down the chart's left edge; empty when there is no such band.
QRect FirstDayLabel(const QImage& page)
{
    const auto near = [](QRgb pixel, const QColor& colour) {
        return std::abs(qRed(pixel) - colour.red()) < 24 && std::abs(qGreen(pixel) - colour.green()) < 24 &&
               std::abs(qBlue(pixel) - colour.blue()) < 24;
    };
    const QColor light = ColorToQColor(0x978762);
    const QColor dark = ColorToQColor(0x706449);
    int left = -1;
    for (int x = 0; x < page.width() && left < 0; ++x) {
        for (int y = 0; y < page.height() / 4 && left < 0; ++y) {
            if (near(page.pixel(x, y), light))
                left = x;
        }
    }
    if (left < 0)
        return {};
    // Down the chart's left part, row by row, what most of a row shows
    // (letters and ticks take a small part): light, dark, light.
    const int edge = left + 2;
    const int span = std::min(60, page.width() - edge);
    int band = 0;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < page.height() && bottom < 0; ++y) {
        int lights = 0;
        int darks = 0;
        for (int x = edge; x < edge + span; ++x) {
            lights += near(page.pixel(x, y), light) ? 1 : 0;
            darks += near(page.pixel(x, y), dark) ? 1 : 0;
        }
        const int kind = lights > darks && lights > span / 4 ? 1 : darks > lights && darks > span / 4 ? 2 : 0;
        if ((band == 0 && kind == 1) || (band == 1 && kind == 2) || (band == 2 && kind == 1)) {
            ++band;
            if (band == 3)
                top = y;
        } else if (band == 3 && kind != 1) {
            bottom = y - 1;
        }
    }
    // The band's edge rows blend into the white lines between the bands.
    top += 2;
    bottom -= 2;
    if (top < 0 || bottom < top)
        return {};
    const auto white = [](QRgb pixel) { return std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)}) > 200; };
    QRect label;
    int gap = 0;
    for (int x = edge; x < page.width() && gap <= bottom - top; ++x) {
        bool band = false;
        QRect letters;
        for (int y = top; y <= bottom; ++y) {
            band = band || near(page.pixel(x, y), light);
            if (white(page.pixel(x, y)))
                letters |= QRect(x, y, 1, 1);
        }
        // Past the chart's right edge: the page's white is no letter.
        if (!band)
            break;
        gap = letters.isNull() ? gap + (label.isNull() ? 0 : 1) : 0;
        label |= letters;
    }
    return label;
}

} // namespace

// A low-quality page is the chart painted at screen size and enlarged
// evenly. A page that holds part of the range (the range split over pages)
// shows the chart at the scale of the uncut one: its letters as wide as on
// the page of the whole range, not stretched across the page as wide as
// the days became.
TEST_F(PrintCommandsTest, LowQualityPagesOfASplitRangeKeepTheScaleOfTheUncutChart)
{
    const struct
    {
        const char* Name;
        int Pages;
    } cases[] = {{"uncut", 1}, {"split", 3}};
    TPrintTimeChartDialog* dialog = Form->PrintTimeChartDialog();
    std::vector<QRect> labels;
    for (const auto& c : cases) {
        QFile::remove(Pdf);
        dialog->show();
        ChooseRange(dialog, 12, c.Pages);
        Form->Answers = {mrYes};
        AnswerWhenModal<TPrintPreviewForm>([](TPrintPreviewForm* preview) { preview->ButtonPrintAll->click(); });
        dialog->ButtonOK->click();
        ASSERT_TRUE(dialog->LowQuality());
        const QString png = orvtest::OutputDir() + QStringLiteral("/print-chart-low-%1.png").arg(QLatin1String(c.Name));
        ASSERT_TRUE(orvapp::PdfPagePng(Pdf, 1, png, 200)) << c.Name;
        const QImage page(png);
        ASSERT_FALSE(page.isNull()) << c.Name;
        labels.push_back(FirstDayLabel(page));
        ASSERT_FALSE(labels.back().isEmpty()) << c.Name << ": no day label found";
    }
    const QRect& uncut = labels[0];
    const QRect& split = labels[1];
    // Both show the first day's number: as high and as wide, give or take
    // the smoothing of an enlarged picture.
    EXPECT_NEAR(split.height(), uncut.height(), 2 + uncut.height() / 5);
    EXPECT_NEAR(split.width(), uncut.width(), 2 + uncut.width() / 5)
        << "uncut " << uncut.width() << " x " << uncut.height() << ", split " << split.width() << " x "
        << split.height();
}

// A chart that does not fit the page even at the smallest zoom is cut at the
// body's edges: at low quality too, the cut page shows the rows it holds at
// the scale of the uncut chart, the top of the uncut one pixel for pixel,
// and nothing of the rows below squeezed in.
TEST_F(PrintCommandsTest, ALowQualityChartCutAtTheBodysEdgeKeepsTheScaleOfTheUncutChart)
{
    TPrintTimeChartDialog* dialog = Form->PrintTimeChartDialog();
    dialog->show();
    ChooseRange(dialog, 12, 1);
    Form->Answers = {mrYes};
    AnswerWhenModal<TPrintPreviewForm>([](TPrintPreviewForm* preview) { preview->ButtonPrintAll->click(); });
    dialog->ButtonOK->click();
    ASSERT_TRUE(dialog->LowQuality());
    const double first = EncodeDateChecked(RangeStart.year(), RangeStart.month(), RangeStart.day());
    const QSize whole = dialog->PageChartSize(0);
    ASSERT_GT(whole.height(), 100);
    const auto page = [&](const QRect& rect) {
        QImage image(whole, QImage::Format_RGB32);
        image.fill(Qt::white);
        TCanvas canvas(&image);
        dialog->PrintChartPage(canvas, rect, 0, first, first + 12);
        return image;
    };
    const QImage uncut = page(QRect(QPoint(0, 0), whole));
    const int cutAt = whole.height() / 2;
    const QImage cut = page(QRect(0, 0, whole.width(), cutAt));
    orvtest::SaveImage(uncut, QStringLiteral("print-chart-low-whole.png"));
    orvtest::SaveImage(cut, QStringLiteral("print-chart-low-cut.png"));
    int differing = 0;
    for (int y = 0; y < cutAt; ++y) {
        for (int x = 0; x < whole.width(); ++x)
            differing += cut.pixel(x, y) != uncut.pixel(x, y) ? 1 : 0;
    }
    EXPECT_EQ(differing, 0) << "of " << whole.width() * cutAt << " pixels above the cut";
    EXPECT_FALSE(
        orvtest::InkBounds(uncut.copy(0, cutAt, whole.width(), whole.height() - cutAt), qRgb(255, 255, 255)).isEmpty());
    EXPECT_TRUE(
        orvtest::InkBounds(cut.copy(0, cutAt, whole.width(), whole.height() - cutAt), qRgb(255, 255, 255)).isEmpty());
}

// The zoom grows until the chart fills the page, but not without end: on a
// printer of a million dots per inch it stops at its bound.
TEST_F(PrintCommandsTest, TheZoomToFitIsBounded)
{
    TPrintTimeChartDialog* dialog = Form->PrintTimeChartDialog();
    dialog->show();
    ChooseRange(dialog, 1, 1);
    dialog->hide();
    Form->Printer().setResolution(1000000);
    dialog->PrintPreviewDialog1().BeginDoc();
    dialog->PrintPreviewDialog1().NewPage();
    const int offset = dialog->FitZoomOffset(dialog->ChartRoom());
    EXPECT_GT(offset, 0);
    EXPECT_LT(offset, 100000);
    Form->Printer().setResolution(1200);
    dialog->PrintPreviewDialog1().BeginDoc();
    dialog->PrintPreviewDialog1().NewPage();
    const QSize room = dialog->ChartRoom();
    const int fitting = dialog->FitZoomOffset(room);
    const QSize size = dialog->PageChartSize(fitting);
    const QSize larger = dialog->PageChartSize(fitting + 1);
    EXPECT_TRUE(size.width() < room.width() && size.height() < room.height());
    EXPECT_FALSE(larger.width() < room.width() && larger.height() < room.height());
    // A room smaller than the chart at the current zoom takes the zoom down until it fits.
    const QSize small(dialog->PageChartSize(0).width() / 3, dialog->PageChartSize(0).height() / 3);
    const int reduced = dialog->FitZoomOffset(small);
    EXPECT_LT(reduced, -1);
    EXPECT_TRUE(dialog->PageChartSize(reduced).width() < small.width() &&
                dialog->PageChartSize(reduced).height() < small.height());
}

// A long layout shows its progress, and its cancel button stops it: no
// preview, the dialog stays open.
TEST_F(PrintCommandsTest, CancellingTheProgressStopsTheLayout)
{
    TPrintProgress::SetShowDelay(0);
    TPrintTimeChartDialog* dialog = Form->PrintTimeChartDialog();
    dialog->show();
    ChooseRange(dialog, 20, 20);
    Form->Answers = {mrNo};
    bool progressShown = false;
    AnswerWhenModal<QProgressDialog>([&](QProgressDialog* progress) {
        progressShown = true;
        progress->cancel();
    });
    bool previewShown = false;
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (auto* preview = dynamic_cast<TPrintPreviewForm*>(QApplication::activeModalWidget())) {
            previewShown = true;
            preview->ButtonCancel->click();
        }
    });
    guard.start(10);
    dialog->ButtonOK->click();
    guard.stop();
    EXPECT_TRUE(progressShown);
    EXPECT_FALSE(previewShown);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_LT(dialog->PrintPreviewDialog1().GetPageCount(), 20);
    EXPECT_FALSE(QFile::exists(Pdf));
    dialog->hide();
}

// Notes whether a progress window showed while it lives.
class TShowWatch : public QObject
{
public:
    bool ProgressShown = false;
    TShowWatch() { qApp->installEventFilter(this); }
    ~TShowWatch() override { qApp->removeEventFilter(this); }
    TShowWatch(const TShowWatch&) = delete;
    TShowWatch& operator=(const TShowWatch&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QProgressDialog*>(watched))
            ProgressShown = true;
        return false;
    }
};

// No progress window is left over the preview once the pages are laid
// out: it would take the clicks the preview's buttons need.
TEST_F(PrintCommandsTest, TheProgressWindowEndsBeforeThePreviewShows)
{
    TPrintProgress::SetShowDelay(0);
    for (const QString& command : {QStringLiteral("Print &Timechart..."), QStringLiteral("Print Tab&le....")}) {
        bool previewShown = false;
        int progressOverPreview = -1;
        TShowWatch watch;
        const auto answerPreview = [&](TPrintPreviewForm* preview) {
            previewShown = true;
            progressOverPreview = 0;
            const QWidgetList widgets = QApplication::allWidgets();
            for (QWidget* widget : widgets) {
                if (qobject_cast<QProgressDialog*>(widget) && widget->isVisible())
                    ++progressOverPreview;
            }
            preview->ButtonCancel->click();
        };
        if (command.startsWith(QStringLiteral("Print &T"))) {
            AnswerWhenModal<TPrintTimeChartDialog>([&](TPrintTimeChartDialog* d) {
                ChooseRange(d, 6, 3);
                AnswerWhenModal<TPrintPreviewForm>(answerPreview);
                d->ButtonOK->click();
                d->ButtonCancel->click();
            });
            Form->Answers = {mrNo};
        } else {
            AnswerWhenModal<TPrintListDialog>([&](TPrintListDialog* d) {
                AnswerWhenModal<TPrintPreviewForm>(answerPreview);
                d->ButtonOK->click();
                d->ButtonCancel->click();
            });
        }
        Run(command);
        EXPECT_TRUE(watch.ProgressShown) << command.toStdString();
        EXPECT_TRUE(previewShown) << command.toStdString();
        EXPECT_EQ(progressOverPreview, 0) << command.toStdString();
    }
}

// The table through "Print Table....": the captions and cells as the table
// shows them, with the frame lines.
TEST_F(PrintCommandsTest, TheTableCommandPrintsThroughThePreview)
{
    TDocumentGridTree* tree = Form->TreeOfTable(tbTable);
    const QString caption = tree->Header()->Columns().Items(0).Text();
    QString firstCell;
    Form->ForEachEntry(tbTable, esInChart, [&](TEntryData* entry) {
        if (firstCell.isEmpty())
            firstCell = tree->Text(entry->Node(), 0);
    });
    ASSERT_FALSE(firstCell.isEmpty());
    int count = 0;
    AnswerWhenModal<TPrintListDialog>([&](TPrintListDialog* d) {
        count = d->EditCount->text().toInt();
        d->RadioButton1->click();
        AnswerWhenModal<TPrintPreviewForm>([](TPrintPreviewForm* preview) {
            orvtest::SaveImage(preview->grab().toImage(), QStringLiteral("print-table-preview.png"));
            preview->ButtonPrintAll->click();
        });
        d->ButtonOK->click();
    });
    Run(QStringLiteral("Print Tab&le...."));
    EXPECT_GT(count, 0);
    const QStringList pages = orvapp::PdfPages(Pdf);
    ASSERT_GE(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(caption));
    EXPECT_TRUE(pages[0].contains(firstCell));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Stand: 01.12.2026 12:00:00")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Page 1/%1").arg(pages.size())));
    EXPECT_TRUE(orvapp::PdfPagePng(Pdf, 1, orvtest::OutputDir() + QStringLiteral("/print-table-page1.png")));
}

// A table narrower than the page prints every cell whole: the columns are
// as wide as their widest texts, measured as they are drawn.
TEST_F(PrintCommandsTest, ATableNarrowerThanThePagePrintsItsWidestTextsWhole)
{
    AnswerWhenModal<TPrintListDialog>([&](TPrintListDialog* d) {
        d->RadioButton1->click();
        AnswerWhenModal<TPrintPreviewForm>([](TPrintPreviewForm* preview) { preview->ButtonPrintAll->click(); });
        d->ButtonOK->click();
    });
    Run(QStringLiteral("Print Tab&le...."));
    const QString text = orvapp::PdfText(Pdf);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_FALSE(text.contains(QChar(0x2026))) << text.toStdString();
    // Each resource's and state's name stands whole in the printout.
    for (const TColumnRole role : {TColumnRole::Position, TColumnRole::Color}) {
        const int column = Form->ColumnOfRole(tbTable, role);
        ASSERT_GE(column, 0);
        QStringList cells;
        Form->ForEachEntry(tbTable, esAll, [&](TEntryData* entry) {
            const QString cell = Form->GetRoleCellText(entry, role);
            if (!cell.isEmpty() && !cells.contains(cell))
                cells.append(cell);
        });
        ASSERT_FALSE(cells.isEmpty());
        for (const QString& cell : cells)
            EXPECT_TRUE(text.contains(cell)) << cell.toStdString();
    }
}

// Every column unchecked still lays out and ends; nothing selected disables OK.
TEST_F(PrintCommandsTest, TableChoicesThatPrintNothing)
{
    bool okWithoutSelection = true;
    int previewPages = 0;
    bool openAfterPreview = false;
    AnswerWhenModal<TPrintListDialog>([&](TPrintListDialog* d) {
        d->RadioButton3->click();
        okWithoutSelection = d->ButtonOK->isEnabled();
        d->RadioButton1->click();
        for (int i = 0; i < d->GridStringTree1->count(); ++i)
            d->GridStringTree1->item(i)->setCheckState(Qt::Unchecked);
        AnswerWhenModal<TPrintPreviewForm>([&](TPrintPreviewForm* preview) {
            previewPages = preview->ScrollBar->maximum();
            preview->ButtonCancel->click();
        });
        d->ButtonOK->click();
        openAfterPreview = d->isVisible();
        d->ButtonCancel->click();
    });
    Form->TreeOfTable(tbTable)->ClearSelection();
    ASSERT_TRUE(Form->SelectedEntries(tbTable).empty());
    Run(QStringLiteral("Print Tab&le...."));
    EXPECT_FALSE(okWithoutSelection);
    EXPECT_GE(previewPages, 1);
    EXPECT_TRUE(openAfterPreview);
    EXPECT_TRUE(Form->PrintListDialog()->Grid().RowCount() > 1);
}

// Without a printer the pages go to a PDF file beside the document; an
// existing file of that name is left alone, each printout taking a name no
// file has yet.
TEST_F(PrintCommandsTest, APrintoutWithoutAPrinterReplacesNoFile)
{
    Form->Printer().setOutputFormat(QPrinter::PdfFormat);
    Form->Printer().setOutputFileName(QString());
    const QString existing = Folder.filePath(QStringLiteral("plan.pdf"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("an earlier printout");
    }
    for (const QString& expected : {QStringLiteral("plan (2).pdf"), QStringLiteral("plan (3).pdf")}) {
        AnswerWhenModal<TPrintListDialog>([&](TPrintListDialog* d) {
            AnswerWhenModal<TPrintPreviewForm>([](TPrintPreviewForm* preview) { preview->ButtonPrintAll->click(); });
            d->ButtonOK->click();
        });
        Run(QStringLiteral("Print Tab&le...."));
        EXPECT_EQ(Form->Printer().outputFileName(), Folder.filePath(expected));
        EXPECT_FALSE(orvapp::PdfPages(Folder.filePath(expected)).isEmpty()) << expected.toStdString();
    }
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("an earlier printout"));
}

// "Setup Printer..." shows the printer dialog, which offers printing to a PDF file.
TEST_F(PrintCommandsTest, PrinterSetupOffersPdf)
{
    QStringList printers;
    AnswerWhenModal<QPrintDialog>([&](QPrintDialog* dialog) {
        for (const QComboBox* box : dialog->findChildren<QComboBox*>())
            for (int i = 0; i < box->count(); ++i)
                printers.append(box->itemText(i));
        dialog->reject();
    });
    Run(QStringLiteral("Setup Printer..."));
    EXPECT_TRUE(printers.filter(QStringLiteral("PDF")).size() > 0) << printers.join(u'|').toStdString();
}

// The printer's orientation comes from the settings file and goes back to it.
TEST_F(PrintCommandsTest, ThePrinterOrientationIsASetting)
{
    const QString settings = Folder.filePath(QStringLiteral("Orv.ini"));
    for (const int orientation : {1, 0}) {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("[printer]\r\norientation=%1\r\n").arg(orientation).toLatin1());
        file.close();
        orvapp::TAnsweredForm form;
        form.SetSettingsFileName(settings);
        form.LoadSettings();
        EXPECT_EQ(form.Printer().pageLayout().orientation(),
                  orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
        form.Printer().setPageOrientation(orientation == 1 ? QPageLayout::Portrait : QPageLayout::Landscape);
        form.SaveSettings();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains(QStringLiteral("orientation=%1").arg(1 - orientation).toLatin1()));
    }
}

} // namespace
