// The "Evaluation" menu on the main window, driven as a user drives it:
// the statistics and absence dialogs and the utilization charts, each found
// by its caption, answered while modal and drawn to a picture.
#include "ExportForm.h"
#include "MenuClicks.h"
#include "SmallPlan.h"
#include "app/DialogChart.h"
#include "app/DialogHoliday.h"
#include "app/DialogStatistics.h"
#include "common/EventLoop.h"
#include "common/HangCeiling.h"
#include "common/ModalAnswer.h"
#include "common/TestSupport.h"
#include "platform/FormatSettings.h"

#include <QChartView>
#include <QDateEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using orvtest::AnswerWhenModal;
using orvapp::TSmallAbsence;
using orvapp::TSmallTask;

// Opens a small plan, written to a temporary file, in a real main window and triggers items of its
// "Evaluation" menu. The dialogs run modally inside trigger(), so a test first hands
// AnswerWhenModal a handler and triggers the item afterwards. The handler copies the dialog's text
// or chart corners into local variables and clicks Button1 to end it; the copies are compared once
// trigger() has returned. Open has to run before Item, which searches the menus of the Form that
// Open creates.
class EvaluationTest : public ::testing::Test
{
protected:
    // The expected texts, such as "13.50", are written for default-constructed settings. Declared
    // first, the scope is entered before the window exists and left after it is gone.
    TFormatSettingsScope Format{TFormatSettings{}};
    // Declared before Form, so that the window is destroyed first and the folder with its plan
    // file is deleted afterwards.
    QTemporaryDir Folder;
    // Null until Open has run; Item dereferences it without a check.
    std::unique_ptr<orvapp::TExportForm> Form;

    // A task starts with its resource's index, the start in days after the plan's Monday, the
    // length in working days and the amount as text. An absence has resource, start, days and
    // kind, where 0 shows as Holiday and 1 as Sick. The method returns void because gtest's ASSERT
    // macros need that.
    void Open(const std::vector<TSmallTask>& tasks, const std::vector<TSmallAbsence>& absences,
              const QStringList& resources = orvapp::SmallPlanResources)
    {
        const QString fileName = Folder.filePath(QStringLiteral("small.orv"));
        orvapp::WriteSmallPlan(fileName, tasks, absences, resources);
        Form = std::make_unique<orvapp::TExportForm>();
        ASSERT_TRUE(orvapp::OpenSmallPlan(*Form, fileName));
        Form->show();
        // show() only requests the window; the clicks that tests send to it need it to be on the
        // screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get(), orvtest::HangCeiling));
    }

    // The item of a menu path from the menu bar ("Evaluation", "Utilization Test", "Amount", "Ben").
    QAction* Item(const QStringList& path) const
    {
        // The path needs at least two names: the first only picks the menu in the bar, and the
        // search for an item starts with the second.
        QMenu* menu = orvapp::BarMenu(*Form, path.first());
        QAction* item = nullptr;
        // Each round finds one name and descends into its submenu. For the four names above, i = 1
        // and 2 open "Utilization Test" and "Amount", and i = 3 finds "Ben". A name that is not
        // found makes item and menu null, which ends the loop and returns null.
        for (int i = 1; menu && i < path.size(); ++i) {
            item = orvapp::MenuItem(menu, path[i]);
            menu = item ? item->menu() : nullptr;
        }
        return item;
    }
};

TEST_F(EvaluationTest, StatisticsSumTheCheckedNumberColumn)
{
    Open({{0, 0, 3, QStringLiteral("10"), {}},
          {1, 0, 5, QStringLiteral("2.5"), {}},
          {1, 7, 2, QStringLiteral("many"), {}},
          {2, 1, 1, QStringLiteral("1"), {}}},
         {});
    QAction* item = Item({QStringLiteral("Evaluation"), QStringLiteral("Statistics...")});
    ASSERT_NE(item, nullptr);
    QString beforeChecking;
    QString amountLines;
    QString lengthLines;
    QStringList enabledColumns;
    AnswerWhenModal<TStatisticsDialog>([&](TStatisticsDialog* dialog) {
        // Read before any column is checked, to catch the text that stands in for a result.
        beforeChecking = dialog->Memo1->toPlainText();
        for (int i = 0; i < dialog->GridStringTree1->count(); ++i) {
            // The list also holds columns that cannot be evaluated; they lack the enabled flag,
            // and only the others are collected, in list order.
            if (dialog->GridStringTree1->item(i)->flags() & Qt::ItemIsEnabled)
                enabledColumns.append(dialog->GridStringTree1->item(i)->text());
        }
        const QList<QListWidgetItem*> amount =
            dialog->GridStringTree1->findItems(QStringLiteral("Amount"), Qt::MatchExactly);
        const QList<QListWidgetItem*> length =
            dialog->GridStringTree1->findItems(QStringLiteral("Length"), Qt::MatchExactly);
        // first() must not be called on an empty list. If a column is missing or listed twice, the
        // texts stay empty and the comparisons after the dialog fail instead.
        if (amount.size() == 1 && length.size() == 1) {
            amount.first()->setCheckState(Qt::Checked);
            amountLines = dialog->Memo1->toPlainText();
            // Amount is cleared before Length is checked, so that the text read next covers Length
            // alone.
            amount.first()->setCheckState(Qt::Unchecked);
            length.first()->setCheckState(Qt::Checked);
            lengthLines = dialog->Memo1->toPlainText();
            // Both texts are already copied; this only makes the picture show two checked columns.
            amount.first()->setCheckState(Qt::Checked);
        }
        orvtest::SaveImage(dialog->grab().toImage(), QStringLiteral("statistics-dialog.png"));
        QTest::mouseClick(dialog->Button1, Qt::LeftButton);
    });
    item->trigger();
    EXPECT_EQ(beforeChecking, QStringLiteral("No column selected for statistics"));
    EXPECT_EQ(enabledColumns, (QStringList{QStringLiteral("Length"), QStringLiteral("Amount")}));
    // "many" is no number: three values, whose median is 2.5 (the mean would be 4.5).
    EXPECT_EQ(amountLines, QStringLiteral("Amount (3 items selected)\n======================\nsum: 13.50\n"
                                          "median: 2.50\n"));
    // Lengths in days: 3, 5, 2 and 1.
    EXPECT_EQ(lengthLines, QStringLiteral("Length (4 items selected)\n======================\nsum: 11.00\n"
                                          "median: 2.50\n"));
}

TEST_F(EvaluationTest, AbsentDaysOfAGroupAreHeadedByTheirOwnResource)
{
    // Anna is sick two days; Ben, the first row of the group "Back", has three days of holiday.
    // A task of Clara's makes the chart's range cover the absences.
    Open({{2, 0, 20, QStringLiteral("1"), {}}}, {{0, 0, 2, 1}, {1, 7, 3, 0}});
    // The second tab shows the grouped rows, which puts Ben instead of Anna into row 0.
    QTest::mouseClick(Form->TabControl1(), Qt::LeftButton, {}, Form->TabControl1()->tabRect(1).center());
    // The rows are read only after the window's idle work is done, and that work needs a loop that
    // really waits for events.
    ASSERT_TRUE(orvtest::RunLoopUntil([&] { return orvtest::IdleWorkDone(*Form); }, orvtest::HangCeiling));
    // The row's name differs from its group's name "Back", so the heading compared below shows
    // which of the two the dialog uses.
    ASSERT_EQ(Form->GroupPositions().GetSubItem(0, 0).toStdString(), "Ben");
    QAction* item = Item({QStringLiteral("Evaluation"), QStringLiteral("Absent Days...")});
    ASSERT_NE(item, nullptr);
    // Brings the item's enabled state up to date at once. A disabled QAction ignores trigger(),
    // and the dialog would never open.
    Form->UpdateCommandStates();
    ASSERT_TRUE(item->isEnabled());
    QString lines;
    AnswerWhenModal<THolidayDialog>([&](THolidayDialog* dialog) {
        lines = dialog->Memo1->toPlainText();
        orvtest::SaveImage(dialog->grab().toImage(), QStringLiteral("absence-dialog.png"));
        QTest::mouseClick(dialog->Button1, Qt::LeftButton);
    });
    item->trigger();
    EXPECT_EQ(lines,
              QStringLiteral("Ben\n==============================\n3.00 days Holiday\ntotal 3.00 absent days\n"));
}

// The stairs as (date, value) corners after the first point.
std::vector<QPointF> Corners(const TChartDialog* dialog)
{
    // Copied into a vector that a test can keep after the dialog has gone.
    const QList<QPointF> points = dialog->Stairs()->points();
    return {points.begin(), points.end()};
}

// A name with a blank is stored in quote marks; the evaluations show it as the chart does.
TEST_F(EvaluationTest, ResourceNamesShowWithoutTheirStoredQuoteMarks)
{
    Open({{0, 0, 3, QStringLiteral("4"), {}}}, {{0, 0, 2, 1}},
         {QStringLiteral("Anna Berg"), QStringLiteral("Ben"), QStringLiteral("Clara")});
    // The stored name does carry the quote marks; without this check the test would also pass if
    // nothing had to be removed.
    ASSERT_EQ(Form->GroupPositions().GetSubItem(0, 0), QStringLiteral("\"Anna Berg\""));
    QAction* absentDays = Item({QStringLiteral("Evaluation"), QStringLiteral("Absent Days...")});
    ASSERT_NE(absentDays, nullptr);
    Form->UpdateCommandStates();
    QString lines;
    AnswerWhenModal<THolidayDialog>([&](THolidayDialog* dialog) {
        lines = dialog->Memo1->toPlainText();
        QTest::mouseClick(dialog->Button1, Qt::LeftButton);
    });
    absentDays->trigger();
    EXPECT_EQ(lines, QStringLiteral("Anna Berg\n==============================\n2.00 days Sick\n"
                                    "total 2.00 absent days\n"));
    // The path holds the name without quote marks, so finding the item already shows that the
    // submenu drops them.
    QAction* resource = Item({QStringLiteral("Evaluation"), QStringLiteral("Utilization Test"),
                              QStringLiteral("Amount"), QStringLiteral("Anna Berg")});
    ASSERT_NE(resource, nullptr);
    // Lies below the expected value, so a handler that never ran or a chart without points fails
    // the comparison.
    double highest = -1;
    AnswerWhenModal<TChartDialog>([&](TChartDialog* dialog) {
        for (const QPointF& corner : Corners(dialog))
            highest = std::max(highest, corner.y());
        QTest::mouseClick(dialog->Button1, Qt::LeftButton);
    });
    resource->trigger();
    EXPECT_EQ(highest, 4);
}

TEST_F(EvaluationTest, AbsentDaysOfAChosenYear)
{
    // Anna is sick for two days at the start and on holiday for four days from day 380. Ben's
    // second task, from day 385, carries the plan past that holiday.
    Open({{1, 0, 3, QStringLiteral("1"), {}}, {1, 385, 3, QStringLiteral("1"), {}}}, {{0, 0, 2, 1}, {0, 380, 4, 0}});
    QAction* item = Item({QStringLiteral("Evaluation"), QStringLiteral("Absent Days...")});
    ASSERT_NE(item, nullptr);
    Form->UpdateCommandStates();
    QString whole;
    QString year2027;
    AnswerWhenModal<THolidayDialog>([&](THolidayDialog* dialog) {
        whole = dialog->Memo1->toPlainText();
        // Clicked at the left edge, on the indicator: a radio button takes clicks only on its
        // indicator and label, so the centre of a wide one can miss.
        QTest::mouseClick(dialog->RadioButton2, Qt::LeftButton, {}, QPoint(6, dialog->RadioButton2->height() / 2));
        // The year starts as the start picker's; the arrow key steps it on to 2027.
        EXPECT_EQ(dialog->UpDown1->value(), dialog->DateTimePickerStart->date().year());
        // Five key presses at most, so that a spin box that ignores the key ends in a failed
        // expectation and not in an endless loop.
        for (int i = 0; i < 5 && dialog->UpDown1->value() < 2027; ++i)
            QTest::keyClick(dialog->UpDown1, Qt::Key_Up);
        year2027 = dialog->Memo1->toPlainText();
        EXPECT_EQ(dialog->DateTimePickerStart->date(), QDate(2027, 1, 1));
        EXPECT_EQ(dialog->DateTimePickerEnd->date(), QDate(2027, 12, 31));
        QTest::mouseClick(dialog->Button1, Qt::LeftButton);
    });
    item->trigger();
    // Both absences count over the whole plan: 2 + 4 = 6.
    EXPECT_TRUE(whole.contains(QStringLiteral("total 6.00 absent days"))) << whole.toStdString();
    // The two sick days fall outside 2027, so neither their line nor their share of the total may
    // remain.
    EXPECT_EQ(year2027,
              QStringLiteral("Anna\n==============================\n4.00 days Holiday\ntotal 4.00 absent days\n"));
}

TEST_F(EvaluationTest, UtilizationCountsTheTasksInProgress)
{
    // Three working days from Monday, and five from Tuesday: the end is the
    // last day's date, Wednesday and the next Monday.
    Open({{0, 0, 3, QStringLiteral("1"), {}}, {1, 1, 5, QStringLiteral("1"), {}}}, {});
    QAction* item = Item({QStringLiteral("Evaluation"), QStringLiteral("Utilization")});
    ASSERT_NE(item, nullptr);
    std::vector<QPointF> corners;
    QString title;
    AnswerWhenModal<TChartDialog>([&](TChartDialog* dialog) {
        corners = Corners(dialog);
        title = dialog->Chart1()->title();
        orvtest::SaveImage(dialog->grab().toImage(), QStringLiteral("utilization-dialog.png"));
        QTest::mouseClick(dialog->Button1, Qt::LeftButton);
    });
    item->trigger();
    EXPECT_EQ(title, QStringLiteral("Utilization<br>No. Tasks"));
    const double monday = orvapp::SmallPlanMonday();
    std::vector<std::pair<double, double>> steps;
    for (size_t i = 0; i < corners.size(); ++i) {
        // A stair has two corners at the same date, the old value and then the new one. Keeping
        // only a corner whose x equals its predecessor's yields the new values: of (Monday, 0),
        // (Monday, 1), (Tuesday, 1), (Tuesday, 2) the second and fourth stay.
        if (i == 0 || corners[i].x() != corners[i - 1].x())
            continue;
        steps.emplace_back(corners[i].x(), corners[i].y());
    }
    // The first task runs alone on Monday and both run from Tuesday. The first ends at Wednesday's
    // date, which leaves one, and the second at the next Monday's, seven days after the start.
    const std::vector<std::pair<double, double>> expected = {{ChartMilliseconds(monday), 1},
                                                             {ChartMilliseconds(monday + 1), 2},
                                                             {ChartMilliseconds(monday + 2), 1},
                                                             {ChartMilliseconds(monday + 7), 0}};
    std::vector<std::pair<double, double>> within;
    for (const auto& step : steps) {
        // Steps that the chart may have before the plan's first day are left out of the
        // comparison.
        if (step.first >= ChartMilliseconds(monday))
            within.push_back(step);
    }
    EXPECT_EQ(within, expected);
}

TEST_F(EvaluationTest, UtilizationTestFollowsTheChosenResource)
{
    Open({{0, 0, 3, QStringLiteral("4"), {}}, {1, 1, 2, QStringLiteral("7"), {}}, {2, 1, 2, QStringLiteral("2"), {}}},
         {});
    // Resource is the last name of the menu path, Highest the largest value expected among the
    // chart's corners.
    struct TCase
    {
        QString Resource;
        double Highest;
    };
    // "alle": 4 on Monday, 4 + 7 + 2 = 13 on Tuesday, divided by the three resources.
    const TCase cases[] = {{QStringLiteral("Anna"), 4}, {QStringLiteral("Ben"), 7}, {QStringLiteral("alle"), 4}};
    for (const TCase& c : cases) {
        QAction* item = Item(
            {QStringLiteral("Evaluation"), QStringLiteral("Utilization Test"), QStringLiteral("Amount"), c.Resource});
        ASSERT_NE(item, nullptr) << c.Resource.toStdString();
        // Set anew for each resource; otherwise Ben's 7 would still be the highest when "alle" is
        // checked.
        double highest = -1;
        QString title;
        AnswerWhenModal<TChartDialog>([&](TChartDialog* dialog) {
            for (const QPointF& corner : Corners(dialog))
                highest = std::max(highest, corner.y());
            title = dialog->Chart1()->title();
            QTest::mouseClick(dialog->Button1, Qt::LeftButton);
        });
        item->trigger();
        EXPECT_EQ(highest, c.Highest) << c.Resource.toStdString();
        EXPECT_EQ(title, QStringLiteral("Utilization Test<br>Amount"));
    }
}

TEST_F(EvaluationTest, StatisticsDiagramSumsTheColumn)
{
    // The tasks belong to two resources and overlap on Tuesday and Wednesday.
    Open({{0, 0, 3, QStringLiteral("1.5"), {}}, {1, 1, 2, QStringLiteral("2"), {}}}, {});
    QAction* item =
        Item({QStringLiteral("Evaluation"), QStringLiteral("Statistics Diagram"), QStringLiteral("Amount")});
    ASSERT_NE(item, nullptr);
    double highest = -1;
    AnswerWhenModal<TChartDialog>([&](TChartDialog* dialog) {
        for (const QPointF& corner : Corners(dialog))
            highest = std::max(highest, corner.y());
        QTest::mouseClick(dialog->Button1, Qt::LeftButton);
    });
    item->trigger();
    // 1.5 + 2 = 3.5; these values are exact in binary, so the doubles can be compared for
    // equality.
    EXPECT_EQ(highest, 3.5);
}

} // namespace
