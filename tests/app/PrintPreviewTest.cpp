// The page model of the printouts and its preview: header and footer lines
// with page numbers, the punch margin, printing all pages or the one shown
// to a PDF file, and dropping the job by cancelling or closing the preview.
#include "PdfTools.h"
#include "app/DialogPrintPreview.h"
#include "common/ModalAnswer.h"
#include "common/TestSupport.h"
#include "platform/Exceptions.h"

#include <QApplication>
#include <QFrame>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

using orvtest::AnswerWhenModal;

class PrintPreviewTest : public ::testing::Test
{
protected:
    QTemporaryDir Folder;
    QString Pdf = Folder.filePath(QStringLiteral("pages.pdf"));
    QPrinter Printer{QPrinter::HighResolution};
    QWidget Parent;
    std::unique_ptr<TPrintPreviewDialog> Preview;
    QStringList Messages;

    void SetUp() override
    {
        orvapp::PrintToPdf(Printer, Pdf, QPageLayout::Portrait);
        // Each test opens the preview as at the program's first print.
        TPrintPreviewForm::LastSize() = QSize();
        Preview = std::make_unique<TPrintPreviewDialog>(Printer, &Parent);
        Preview->OnChange = [this](const QString& text) { Messages.append(text); };
    }

    // `count` pages, each with its number in the body, and a footer line.
    void RecordPages(int count, const QString& footer)
    {
        Preview->BeginDoc();
        Preview->NewPage();
        Preview->AddHeader(footer, -1, 2);
        for (int page = 1; page <= count; ++page) {
            if (page > 1)
                Preview->NewPage();
            Preview->TextOutAligned(0, 0, 0, QStringLiteral("Body of page %1").arg(page));
        }
        Preview->DrawHeaders();
    }
};

TEST_F(PrintPreviewTest, HeaderLinesOutsideTheTwentyLinesAreRefused)
{
    Preview->BeginDoc();
    Preview->NewPage();
    for (const int line : {0, 11, -11, 1000, -1000}) {
        EXPECT_THROW(Preview->AddHeader(QStringLiteral("x"), line, 0), Exception) << line;
        EXPECT_EQ(Preview->GetHeaderHeight() + Preview->GetFooterHeight(), 0) << line;
    }
    const int height = Preview->GetTextHeight();
    Preview->AddHeader(QStringLiteral("top"), 10, 0);
    Preview->AddHeader(QStringLiteral("bottom"), -10, 0);
    EXPECT_EQ(Preview->GetHeaderHeight(), height);
    EXPECT_EQ(Preview->GetFooterHeight(), height);
}

// A larger font on a second line 1 raises that line for every page, and
// the body shrinks by the lines' heights.
TEST_F(PrintPreviewTest, LinesTakeTheHeightOfTheirLargestFont)
{
    Preview->BeginDoc();
    Preview->NewPage();
    const QPoint whole = Preview->GetPrintableSize(false, false);
    Preview->AddHeader(QStringLiteral("a"), 1, 0);
    const int small = Preview->GetTextHeight();
    Preview->SetCurrentFontSize(20);
    Preview->AddHeader(QStringLiteral("b"), 1, 1);
    const int large = Preview->GetTextHeight();
    ASSERT_GT(large, small);
    EXPECT_EQ(Preview->GetHeaderHeight(), large);
    Preview->AddHeader(QStringLiteral("c"), -1, 2);
    EXPECT_EQ(Preview->GetPrintableSize(true, false).y(), whole.y() - 2 * large);
    EXPECT_EQ(Preview->GetBodyOrigin(), QPoint(0, large));
}

TEST_F(PrintPreviewTest, PunchMarginNarrowsTheBodyByTwelveMillimetres)
{
    Preview->Lochrand = true;
    Preview->BeginDoc();
    Preview->NewPage();
    const int twelveMM = static_cast<int>(std::lround(12 / 25.4 * Printer.resolution()));
    EXPECT_NEAR(Preview->GetPrintableSize(false, false).x() - Preview->GetPrintableSize(true, true).x(), twelveMM, 1);
    EXPECT_NEAR(Preview->GetBodyOrigin().x(), twelveMM, 1);
    Preview->Lochrand = false;
    EXPECT_EQ(Preview->GetBodyOrigin().x(), 0);
}

// "alles drucken" prints every page; each footer gets its page number and
// the page count in the first placeholder of each kind only.
TEST_F(PrintPreviewTest, PrintingAllPagesFillsThePageNumbers)
{
    RecordPages(3, QStringLiteral("Page $PAGE_NO$/$PAGE_COUNT$ $PAGE_NO$"));
    AnswerWhenModal<TPrintPreviewForm>([](TPrintPreviewForm* form) { form->ButtonPrintAll->click(); });
    EXPECT_EQ(Preview->EndDoc(), 1);
    const QStringList pages = orvapp::PdfPages(Pdf);
    ASSERT_EQ(pages.size(), 3);
    for (int page = 1; page <= 3; ++page) {
        EXPECT_TRUE(pages[page - 1].contains(QStringLiteral("Page %1/3 $PAGE_NO$").arg(page))) << page;
        EXPECT_TRUE(pages[page - 1].contains(QStringLiteral("Body of page %1").arg(page))) << page;
    }
    EXPECT_EQ(Messages, QStringList({QStringLiteral("Drucke Seite 1 von 3"), QStringLiteral("Drucke Seite 2 von 3"),
                                     QStringLiteral("Drucke Seite 3 von 3")}));
}

// How the preview ends: the print buttons print without aborting, the
// cancel button and the close box drop the job and say so twice.
TEST_F(PrintPreviewTest, CancellingOrClosingThePreviewAbortsTheJob)
{
    const QString aborting = QStringLiteral("Druckauftrag wird abgebrochen");
    const QString aborted = QStringLiteral("Druckauftrag ist abgebrochen");
    const struct
    {
        const char* Name;
        std::function<void(TPrintPreviewForm*)> Act;
        int Result;
        QStringList Expected;
        int PdfPages;
    } cases[] = {
        {"Abbrechen", [](TPrintPreviewForm* f) { f->ButtonCancel->click(); }, 2, {aborting, aborted}, 0},
        {"close box", [](TPrintPreviewForm* f) { f->close(); }, 2, {aborting, aborted}, 0},
        {"Escape", [](TPrintPreviewForm* f) { QTest::keyClick(f, Qt::Key_Escape); }, 2, {aborting, aborted}, 0},
        {"this page",
         [](TPrintPreviewForm* f) {
             f->ScrollBar->setValue(2);
             f->ButtonPrintPage->click();
         },
         1,
         {QStringLiteral("Drucke Seite 2 von 2"), QStringLiteral("Seite 2 von 2 gedruckt")},
         1},
    };
    for (const auto& c : cases) {
        QFile::remove(Pdf);
        Messages.clear();
        RecordPages(2, QStringLiteral("$PAGE_NO$"));
        AnswerWhenModal<TPrintPreviewForm>(c.Act);
        EXPECT_EQ(Preview->EndDoc(), c.Result) << c.Name;
        EXPECT_EQ(Messages, c.Expected) << c.Name;
        EXPECT_FALSE(Preview->JobOpen()) << c.Name;
        EXPECT_EQ(orvapp::PdfPages(Pdf).size(), c.PdfPages) << c.Name;
        // Once finished, the pages take no more drawing.
        EXPECT_EQ(Preview->NewPage(), -1) << c.Name;
        EXPECT_EQ(Preview->GetTextHeight(), -1) << c.Name;
    }
}

// The wheel turns one page per notch, forward going back; the caption
// names the page shown. A click on the page shows it maximised, and the
// page turned to there is the one the preview shows afterwards.
TEST_F(PrintPreviewTest, WheelAndFullScreenTurnThePages)
{
    RecordPages(3, QStringLiteral("Page $PAGE_NO$/$PAGE_COUNT$"));
    QStringList captions;
    int shownAfterFullScreen = 0;
    AnswerWhenModal<TPrintPreviewForm>([&](TPrintPreviewForm* form) {
        const auto wheel = [form](int delta) {
            QWheelEvent event(QPointF(100, 100), form->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, delta),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(form, &event);
        };
        captions.append(form->windowTitle());
        wheel(-120);
        wheel(-120);
        captions.append(form->windowTitle());
        wheel(120);
        captions.append(form->windowTitle());
        orvtest::SaveImage(form->grab().toImage(), QStringLiteral("print-preview-page2.png"));
        AnswerWhenModal<TPrintPreviewFullScreenDialog>([&](TPrintPreviewFullScreenDialog* full) {
            captions.append(full->windowTitle());
            full->ScrollBar1->setValue(3);
            orvtest::SaveImage(full->grab().toImage(), QStringLiteral("print-preview-fullscreen.png"));
            // The body's text is black, whatever pen the sheet's grid was drawn with.
            const QImage sheet = full->PaintBox1->grab().toImage();
            int darkest = 255;
            for (int y = 0; y < sheet.height() / 10; ++y)
                for (int x = 0; x < sheet.width() / 3; ++x)
                    darkest = std::min(darkest, qGray(sheet.pixel(x, y)));
            EXPECT_LT(darkest, 100);
            QTest::mouseClick(full->PaintBox1, Qt::LeftButton, Qt::NoModifier, full->PaintBox1->rect().center());
        });
        QTest::mouseClick(form->PaintBox, Qt::LeftButton, Qt::NoModifier, form->PaintBox->rect().center());
        shownAfterFullScreen = Preview->GetShownPage();
        form->ButtonCancel->click();
    });
    EXPECT_EQ(Preview->EndDoc(), 2);
    EXPECT_EQ(captions, QStringList({QStringLiteral("Druckvorschau - Seite 1 von 3"),
                                     QStringLiteral("Druckvorschau - Seite 3 von 3"),
                                     QStringLiteral("Druckvorschau - Seite 2 von 3"),
                                     QStringLiteral("Druckvorschau - Seite 2 von 3")}));
    EXPECT_EQ(shownAfterFullScreen, 3);
}

// The preview's sheet keeps the paper's proportions and shows the body's
// ink where the page has it: the text at the body's top left.
TEST_F(PrintPreviewTest, ThePreviewShowsThePageOnAWhiteSheet)
{
    Preview->BeginDoc();
    Preview->NewPage();
    TCanvas* canvas = Preview->GetCurrentCanvas();
    canvas->Brush().Style = bsSolid;
    canvas->Brush().Color = clBlack;
    const QPoint body = Preview->GetPrintableSize(true, true);
    Preview->DrawRect(QRect(0, 0, body.x() / 2, body.y() / 2));
    QImage sheet;
    QRect box;
    AnswerWhenModal<TPrintPreviewForm>([&](TPrintPreviewForm* form) {
        box = form->PaintBox->geometry();
        sheet = form->PaintBox->grab().toImage();
        orvtest::SaveImage(form->grab().toImage(), QStringLiteral("print-preview-quadrant.png"));
        form->ButtonCancel->click();
    });
    Preview->EndDoc();
    ASSERT_FALSE(sheet.isNull());
    EXPECT_NEAR(double(box.height()) / box.width(), 297.0 / 210.0, 0.02);
    // Black in the upper left quarter, white in the lower right.
    EXPECT_EQ(QColor(sheet.pixel(sheet.width() / 4, sheet.height() / 4)), QColor(Qt::black));
    // Light, whether the inch grid's pale line crosses it or not.
    EXPECT_GT(qGray(sheet.pixel(sheet.width() * 3 / 4, sheet.height() * 3 / 4)), 200);
}

// The first preview opens over most of the screen's height with the sheet
// filling it, so that a page can be read; a size the user gave the window
// is the one the next preview opens at.
TEST_F(PrintPreviewTest, ThePreviewOpensLargeEnoughToReadAPageThenAtTheSizeLastUsed)
{
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    RecordPages(2, QStringLiteral("Page $PAGE_NO$ of $PAGE_COUNT$"));
    QSize opened;
    QRect sheet;
    QRect buttons;
    QRect panel;
    AnswerWhenModal<TPrintPreviewForm>([&](TPrintPreviewForm* form) {
        opened = form->size();
        sheet = form->PaintBox->geometry();
        panel = form->Panel->geometry();
        buttons = form->ButtonPrintAll->geometry().united(form->ButtonCancel->geometry());
        orvtest::SaveImage(form->grab().toImage(), QStringLiteral("print-preview-opened.png"));
        form->resize(520, 640);
        form->ButtonCancel->click();
    });
    Preview->EndDoc();
    EXPECT_GE(opened.height(), room.height() * 8 / 10) << opened.width() << "x" << opened.height();
    EXPECT_LE(opened.height(), room.height());
    EXPECT_LE(opened.width(), room.width());
    // The sheet fills the panel's height and keeps the paper's proportions.
    EXPECT_GE(sheet.height(), panel.height() - 4);
    EXPECT_NEAR(double(sheet.height()) / sheet.width(), 297.0 / 210.0, 0.02);
    EXPECT_GT(sheet.left(), 0);
    EXPECT_LT(sheet.right(), panel.width());
    // The buttons stay below the sheet, inside the window.
    EXPECT_GT(buttons.top(), panel.bottom());
    EXPECT_LE(buttons.bottom(), opened.height());
    EXPECT_LE(buttons.right(), opened.width());

    RecordPages(1, QString());
    QSize reopened;
    AnswerWhenModal<TPrintPreviewForm>([&](TPrintPreviewForm* form) {
        reopened = form->size();
        form->ButtonCancel->click();
    });
    Preview->EndDoc();
    EXPECT_EQ(reopened, QSize(520, 640));
}

} // namespace
