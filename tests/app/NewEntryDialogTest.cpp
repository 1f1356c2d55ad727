// The new-entry dialog, answered from a zero-delay timer while it runs
// modally, alone and from a range marked on the main window's chart.
#include "app/DialogNewEntry.h"
#include "app/MainForm.h"
#include "common/TestSupport.h"
#include "document/DateRoutines.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs `answer` on the dialog once it is shown modally.
void AnswerWhenShown(TNewEntryDialog* dialog, std::function<void(TNewEntryDialog*)> answer)
{
    QTimer::singleShot(0, dialog, [dialog, answer] {
        if (dialog->isVisible())
            answer(dialog);
    });
}

// A new document in the shown window.
void ShowNewDocument(TMainForm& form)
{
    form.ActionNewExecute(nullptr);
    form.resize(1000, 700);
    form.show();
    QApplication::processEvents();
}

// Marks the range from `from` to `to` on the chart, dragging with the left button.
void MarkRange(QWidget* chart, const QPoint& from, const QPoint& to)
{
    QMouseEvent move(QEvent::MouseMove, from, chart->mapToGlobal(from), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &move);
    QTest::mousePress(chart, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent drag(QEvent::MouseMove, to, chart->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &drag);
    QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier, to);
}

} // namespace

TEST(NewEntryDialogTest, EnterTakesTheActiveTablesButtonAndEscapeCancels)
{
    struct Case
    {
        const char* what;
        TWhichTable suggested;
        std::function<void(TNewEntryDialog*)> answer;
        std::optional<TWhichTable> chosen;
    };
    const Case cases[] = {
        {"enter on tasks", tbTable, [](TNewEntryDialog* d) { QTest::keyClick(d, Qt::Key_Return); }, tbTable},
        {"enter on absent days", tbExclude, [](TNewEntryDialog* d) { QTest::keyClick(d, Qt::Key_Return); },
         tbExclude},
        {"escape", tbExclude, [](TNewEntryDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, std::nullopt},
        {"absent days button", tbTable, [](TNewEntryDialog* d) { QTest::mouseClick(d->Button2, Qt::LeftButton); },
         tbExclude},
        {"cancel button", tbTable, [](TNewEntryDialog* d) { QTest::mouseClick(d->Button3, Qt::LeftButton); },
         std::nullopt},
    };
    for (const Case& c : cases) {
        TNewEntryDialog dialog;
        AnswerWhenShown(&dialog, c.answer);
        const std::optional<TWhichTable> chosen =
            dialog.Ask(QStringLiteral("03/02/2026"), QStringLiteral("03/05/2026"), QStringLiteral("Lathe"), c.suggested);
        EXPECT_EQ(chosen, c.chosen) << c.what;
        EXPECT_EQ(dialog.LabelPos->text(), QStringLiteral("Lathe")) << c.what;
    }
}

TEST(NewEntryDialogTest, AMarkedRangeOnTheWindowAsksTheDialog)
{
    TMainForm form;
    ShowNewDocument(form);
    QWidget* chart = form.TimeChart();
    const int w = form.GetDayWidth();
    const int y = form.RowHeight(0) + form.RowHeight(0) / 2;
    // Right of the resource captions.
    const QPoint from(chart->width() / 2, y);
    const QPoint to = from + QPoint(3 * w, 0);
    AnswerWhenShown(form.NewEntryDialog(), [](TNewEntryDialog* d) { QTest::mouseClick(d->Button2, Qt::LeftButton); });
    MarkRange(chart, from, to);
    EXPECT_EQ(form.GetEntryCount(tbExclude), 1);
    EXPECT_EQ(form.GetEntryCount(tbTable), 0);
    EXPECT_EQ(form.NewEntryDialog()->LabelBegin->text(),
              form.DateTimeToCellText(form.ChartOrigin() + from.x() / w));
}

TEST(NewEntryDialogTest, ShowsTheQuestionTheRangeAndThreeButtons)
{
    TNewEntryDialog dialog;
    dialog.LabelBegin->setText(QStringLiteral("03/02/2026"));
    dialog.LabelEnd->setText(QStringLiteral("03/05/2026"));
    dialog.LabelPos->setText(QStringLiteral("Lathe"));
    dialog.SetTable(tbExclude);
    dialog.show();
    QApplication::processEvents();
    const QImage image = dialog.grab().toImage();
    orvtest::SaveImage(image, QStringLiteral("new-entry-dialog.png"));
    EXPECT_TRUE(dialog.Button2->isDefault());
    EXPECT_FALSE(dialog.Button1->isDefault());
    // The value labels sit right of their captions, on the dialog.
    EXPECT_GT(dialog.LabelPos->mapTo(&dialog, QPoint(0, 0)).x(), 20);
    EXPECT_LT(dialog.Button1->mapTo(&dialog, QPoint(0, 0)).x(), dialog.Button2->mapTo(&dialog, QPoint(0, 0)).x());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("new Task"));
}

// The dialog names the End the new entry will have: a range marked from a
// Thursday up to the next Tuesday's column holds three working days, so the
// entry ends on the Monday, not on the day after the range.
TEST(NewEntryDialogTest, TheDialogShowsTheEndOfTheEntryItCreates)
{
    TMainForm form;
    ShowNewDocument(form);
    QWidget* chart = form.TimeChart();
    const int w = form.GetDayWidth();
    const int y = form.RowHeight(0) + form.RowHeight(0) / 2;
    // The first Thursday right of the resource captions.
    double thursday = form.ChartOrigin() + chart->width() / 2 / w;
    while (QDate(1899, 12, 30).addDays(qint64(thursday)).dayOfWeek() != Qt::Thursday)
        thursday += 1;
    const double tuesday = thursday + 5;
    const auto xOf = [&](double day) { return int(day - form.ChartOrigin()) * w + w / 2; };
    const QPoint from(xOf(thursday), y);
    const QPoint to(xOf(tuesday), y);
    ASSERT_LT(to.x(), chart->width());
    QString shownEnd;
    AnswerWhenShown(form.NewEntryDialog(), [&](TNewEntryDialog* d) {
        shownEnd = d->LabelEnd->text();
        QTest::mouseClick(d->Button1, Qt::LeftButton);
    });
    MarkRange(chart, from, to);

    ASSERT_EQ(form.GetEntryCount(tbTable), 1);
    TEntryData* entry = form.FocusedEntry(tbTable);
    ASSERT_NE(entry, nullptr);
    EXPECT_DOUBLE_EQ(form.EntryStart(entry), thursday);
    EXPECT_FALSE(shownEnd.isEmpty());
    EXPECT_NE(shownEnd, form.DateTimeToCellText(tuesday)) << "not the day after the range";
    EXPECT_EQ(shownEnd, form.DateTimeToCellText(form.EntryEndDate(entry)));
    EXPECT_EQ(shownEnd, form.GetRoleCellText(entry, TColumnRole::End));
}

TEST(NewEntryDialogTest, AResourceNamedLikeMarkupShowsAsTyped)
{
    const QString name = QStringLiteral("<b>x</b>");
    TNewEntryDialog dialog;
    int ink = -1;
    int typed = 0;
    AnswerWhenShown(&dialog, [&](TNewEntryDialog* d) {
        orvtest::SaveImage(d->grab().toImage(), QStringLiteral("new-entry-dialog-markup.png"));
        ink = orvtest::TextInkPixels(d->LabelPos);
        typed = orvtest::TextInkPixels(name, d->LabelPos->font());
        QTest::mouseClick(d->Button3, Qt::LeftButton);
    });
    dialog.Ask(QStringLiteral("03/02/2026"), QStringLiteral("03/05/2026"), name, tbTable);
    ASSERT_GT(typed, 0);
    EXPECT_GE(ink, typed * 9 / 10);
}
