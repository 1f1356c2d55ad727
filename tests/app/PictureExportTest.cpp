// "Save Graphics..." on the main window: the proposed name, the range
// dialog, the JPEG written and read back, and the refusals (an existing
// file kept, a picture too large to make).
#include "ExportForm.h"
#include "MenuClicks.h"
#include "SmallPlan.h"
#include "app/DialogSaveGraphic.h"
#include "app/EvaluationDates.h"
#include "app/JpegImage.h"
#include "common/HangCeiling.h"
#include "common/ModalAnswer.h"
#include "common/TestSupport.h"

#include <QDateEdit>
#include <QFile>
#include <QImageReader>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using orvtest::AnswerWhenModal;

// Drives the export from a menu action through a modal dialog to a file on disk, then checks that
// file. The fixture opens a small plan in a shown window, and its tests preload the file name and
// message answers on the form, so no real prompt waits for a person. A handler that works the
// range dialog has to be set before the action is triggered, because the trigger returns only
// after the dialog closes. The JpegImage tests at the end call the size check and the encoder
// directly and need no window.
class PictureExportTest : public ::testing::Test
{
protected:
    QTemporaryDir Folder;
    // Declared after the folder, so it is destroyed first and the window is gone before the folder
    // with its plan is removed.
    std::unique_ptr<orvapp::TExportForm> Form;

    void SetUp() override
    {
        const QString fileName = Folder.filePath(QStringLiteral("the.plan.orv"));
        orvapp::WriteSmallPlan(fileName, {{0, 0, 3, QStringLiteral("1"), {}}, {1, 2, 5, QStringLiteral("2"), {}}},
                               {{2, 1, 2, 0}});
        Form = std::make_unique<orvapp::TExportForm>();
        // A fatal failure here makes the test framework skip the test body, so no test works on a
        // form without its plan.
        ASSERT_TRUE(orvapp::OpenSmallPlan(*Form, fileName));
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get(), orvtest::HangCeiling));
    }

    QAction* SaveGraphics() const { return orvapp::MenuItem(Form->FileMenu(), QStringLiteral("Save Graphics...")); }
};

TEST_F(PictureExportTest, ProposedNameIsTheDocumentsWithJpg)
{
    struct TCase
    {
        QString Path;
        QString Proposed;
    };
    // Only the last suffix is replaced: "the.plan.orv" keeps its inner dot. A name without a
    // suffix gets one added, and an empty path leaves the bare suffix.
    const TCase cases[] = {{QStringLiteral("/plans/the.plan.orv"), QStringLiteral("the.plan.jpg")},
                           {QStringLiteral("/plans/noext"), QStringLiteral("noext.jpg")},
                           {QString(), QStringLiteral(".jpg")}};
    for (const TCase& c : cases)
        EXPECT_EQ(TMainForm::ProposedPictureName(c.Path), c.Proposed) << c.Path.toStdString();
}

TEST_F(PictureExportTest, ChosenRangeIsWrittenAsJpeg)
{
    const QString picture = Folder.filePath(QStringLiteral("chart.jpg"));
    Form->PictureFileAnswer = picture;
    QAction* item = SaveGraphics();
    ASSERT_NE(item, nullptr);
    const double monday = orvapp::SmallPlanMonday();
    AnswerWhenModal<TForm1>([&](TForm1* dialog) {
        // Clicks near the left edge at half height, where the button's indicator sits; the middle
        // of a wide radio button may lie beyond the area that reacts.
        QTest::mouseClick(dialog->RadioButton3, Qt::LeftButton, {}, QPoint(6, dialog->RadioButton3->height() / 2));
        EXPECT_TRUE(dialog->tage->isEnabled());
        dialog->startpicker->setDate(DateOfDays(monday));
        dialog->tage->setValue(14);
        // The end is start plus length, so 14 days give Monday + 14, not + 13, while the picture
        // is 14 day widths wide.
        EXPECT_EQ(dialog->endepicker->date(), DateOfDays(monday + 14));
        QTest::mouseClick(dialog->ButtonOK, Qt::LeftButton);
    });
    item->trigger();
    EXPECT_EQ(Form->ProposedPictureNames, QStringList{QStringLiteral("the.plan.jpg")});
    QImageReader reader(picture);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull());
    // One row for each shown position plus the base row; at a day width of 20 pixels the picture
    // would be 280 wide.
    const QSize expected(Form->GetDayWidth() * 14,
                         Form->RowHeight(0) * Form->GetShownPositionCount() + Form->BaseRowHeight(0));
    EXPECT_EQ(image.size(), expected);
    orvtest::SaveImage(image, QStringLiteral("saved-graphics.png"));
    // The credit line ends in the bottom right corner: dark pixels there.
    const QRect corner(image.width() - 40, image.height() - 12, 40, 12);
    // Counts dark pixels among the 480 of the corner instead of comparing exact colours, which
    // lossy JPEG does not preserve.
    int dark = 0;
    for (int y = corner.top(); y <= corner.bottom(); ++y) {
        for (int x = corner.left(); x <= corner.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    }
    EXPECT_GT(dark, 5);
}

TEST_F(PictureExportTest, ExistingFileIsKeptUnlessConfirmed)
{
    const QString picture = Folder.filePath(QStringLiteral("kept.jpg"));
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old");
    file.close();
    Form->PictureFileAnswer = picture;
    // The single queued answer declines the overwrite question.
    Form->Answers = {mrCancel};
    SaveGraphics()->trigger();
    ASSERT_EQ(Form->Messages.size(), 1);
    EXPECT_EQ(
        Form->Messages[0].toStdString(),
        (QStringLiteral("File ") + picture + QStringLiteral(" already exists.\rOverwrite this file?")).toStdString());
    // Reading the content back also catches a file that was emptied before the question was asked.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("old"));
}

TEST_F(PictureExportTest, OversizePictureIsRefusedWithAMessage)
{
    const QString picture = Folder.filePath(QStringLiteral("huge.jpg"));
    Form->PictureFileAnswer = picture;
    QStringList messagesWhileOpen;
    bool stayedOpen = false;
    AnswerWhenModal<TForm1>([&](TForm1* dialog) {
        QTest::mouseClick(dialog->RadioButton3, Qt::LeftButton, {}, QPoint(6, dialog->RadioButton3->height() / 2));
        dialog->tage->setValue(10000);
        QTest::mouseClick(dialog->ButtonOK, Qt::LeftButton);
        // Recorded between the two clicks, since after Cancel nothing would show that OK had left
        // the dialog open. Cancel is then what lets the trigger return.
        messagesWhileOpen = Form->Messages;
        stayedOpen = dialog->isVisible();
        QTest::mouseClick(dialog->ButtonCancel, Qt::LeftButton);
    });
    SaveGraphics()->trigger();
    ASSERT_EQ(messagesWhileOpen.size(), 1);
    const int width = Form->GetDayWidth() * 10000;
    EXPECT_TRUE(messagesWhileOpen[0].startsWith(QStringLiteral("A picture of %1 x ").arg(width)))
        << messagesWhileOpen[0].toStdString();
    EXPECT_TRUE(stayedOpen);
    EXPECT_FALSE(QFile::exists(picture));
}

TEST(JpegImage, SizeProblems)
{
    struct TCase
    {
        QSize Size;
        int64_t Available;
        bool Fine;
    };
    const int max = TJpegImage::MaxDimension();
    // INT64_MAX takes memory out of the decision, so those rows test the dimensions alone, with
    // the limit itself still allowed. The last row has 400 million pixels against 1,073,741,824
    // bytes.
    const TCase cases[] = {
        {QSize(100, 50), 1 << 20, true},
        {QSize(max, 10), INT64_MAX, true},
        {QSize(max + 1, 10), INT64_MAX, false},
        {QSize(10, max + 1), INT64_MAX, false},
        {QSize(0, 10), INT64_MAX, false},
        // Fine for the coder, but more than the memory left.
        {QSize(20000, 20000), int64_t(1) << 30, false},
    };
    // An empty problem text means the size is accepted.
    for (const TCase& c : cases)
        EXPECT_EQ(TJpegImage::SizeProblem(c.Size, c.Available).isEmpty(), c.Fine)
            << c.Size.width() << "x" << c.Size.height();
}

TEST(JpegImage, EncodesWhatItIsGiven)
{
    QImage image(64, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // Paints the left half red and leaves the right half white; the samples at x = 10 and x = 50
    // stay clear of the edge at 32, where compression may blend the colours.
    for (int x = 0; x < 32; ++x) {
        for (int y = 0; y < 32; ++y)
            image.setPixel(x, y, qRgb(200, 0, 0));
    }
    const QImage back = QImage::fromData(TJpegImage::Encode(image, 90), "JPEG");
    ASSERT_EQ(back.size(), image.size());
    // The bounds leave room for coding loss around 200, 0 and 255, yet would fail if red and blue
    // were swapped.
    EXPECT_GT(qRed(back.pixel(10, 10)), 170);
    EXPECT_LT(qGreen(back.pixel(10, 10)), 40);
    EXPECT_GT(qGreen(back.pixel(50, 10)), 230);
}

} // namespace
