// The program's window as a person sees it after start-up: the document
// named on the command line, opened before the event loop runs, shows its
// bars in the time chart once the window's idle work has run.
#include "SamplePlan.h"
#include "app/MainForm.h"
#include "common/EventLoop.h"
#include "common/HangCeiling.h"
#include "common/TestSupport.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

using orvtest::RunLoopUntil;

namespace {

// Colours of a chart image that are not greys: bars, arrows and today's column.
std::set<QRgb> ColouredPixels(const QImage& image)
{
    // The set keeps one copy of each colour, so its size counts different colours and not painted
    // area. A pixel goes in as soon as two of its channels differ: (200, 200, 200) is left out,
    // (200, 200, 201) is kept.
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qRed(pixel) != qGreen(pixel) || qGreen(pixel) != qBlue(pixel))
                colours.insert(pixel);
        }
    }
    return colours;
}

} // namespace

TEST(MainWindowChartTest, CommandLineDocumentShowsItsBarsAfterStartUp)
{
    // As the program starts: the idle work hooked, the document opened
    // before the event loop has run once.
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TMainForm form;
    form.HookIdleWork();
    form.OpenCommandLineDocument({orvapp::CopySample(folder, QStringLiteral("workshop.orv"))});
    form.resize(1200, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, orvtest::HangCeiling));
    ASSERT_TRUE(form.TimeChartPanel()->isVisible());

    // Declared outside the condition so that the failure message can print the count of the last
    // round.
    int valid = 0;
    ASSERT_TRUE(RunLoopUntil(
        [&] {
            // The condition runs again in each round of the wait. Without the reset, a round that
            // counts 20 followed by one that counts 35 would leave 55, and the comparison would
            // miss its target.
            valid = 0;
            form.ForEachEntryOfBothTables(esAll, [&](TEntryData* entry) { valid += entry->Valid() ? 1 : 0; });
            return valid == 35;
        },
        orvtest::HangCeiling))
        << valid << " valid entries";
    // The idle work has given the chart the range of the plan's entries.
    ASSERT_TRUE(RunLoopUntil(
        [&] { return form.FirstDate() <= form.EntrySpanFirst() && form.EntrySpanFirst() < form.LastDate(); },
        orvtest::HangCeiling))
        << form.FirstDate() << " .. " << form.LastDate() << ", entries from " << form.EntrySpanFirst();
    // The bars have to be in view before the picture is taken; the pending events are handled next
    // so that the chart has caught up with the scrolling.
    form.ScrollTimeChartToDate(form.EntrySpanFirst());
    QCoreApplication::processEvents();

    const QImage chart = form.TimeChart()->grab().toImage();
    orvtest::SaveImage(form.grab().toImage(), QStringLiteral("main-window-workshop.png"));
    // The chart shows more than its background: bars in their state colours.
    EXPECT_GE(ColouredPixels(chart).size(), 4u);
}

TEST(MainWindowChartTest, ABarClickedInTheSamplePlanShowsTheEditorBesideTheTablesAndTheCounts)
{
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TMainForm form;
    form.HookIdleWork();
    form.OpenCommandLineDocument({orvapp::CopySample(folder, QStringLiteral("workshop.orv"))});
    form.resize(1200, 760);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, orvtest::HangCeiling));
    // Both waits come before any geometry is asked for: the chart's dates decide where a bar lies,
    // and the search below passes over entries that are not valid.
    ASSERT_TRUE(RunLoopUntil(
        [&] { return form.FirstDate() <= form.EntrySpanFirst() && form.EntrySpanFirst() < form.LastDate(); },
        orvtest::HangCeiling));
    ASSERT_TRUE(RunLoopUntil(
        [&] {
            int valid = 0;
            form.ForEachEntryOfBothTables(esAll, [&](TEntryData* entry) { valid += entry->Valid() ? 1 : 0; });
            // The sample's count of valid entries over both tables, compared exactly. A sample
            // with more or fewer entries needs a new number here and in the test above.
            return valid == 35;
        },
        orvtest::HangCeiling));
    form.ScrollTimeChartToDate(form.EntrySpanFirst());
    QCoreApplication::processEvents();

    // The first Tasks entry whose bar lies in the chart.
    TEntryData* bar = nullptr;
    QRect r;
    const int width = form.TimeChart()->width();
    // The callback cannot end the walk, so once a bar is found the remaining calls return at once
    // and the first match stays.
    form.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) {
        if (bar || !form.IsEntryValid(entry))
            return;
        const QRect rect = form.EntryRect(entry, form.FirstRow(), form.ChartOrigin(), form.GetChartEndDate(),
                                          form.RowHeight(0), width, false);
        // The click goes to the bar's centre, so the centre must lie in the chart even if an end
        // does not. A bar from x = -10 with width 30 has its centre at 4 and can be taken; one
        // from x = -20 has it at -5 and is skipped.
        if (rect.width() > 8 && form.TimeChart()->rect().contains(rect.center()))
        {
            bar = entry;
            r = rect;
        }
    });
    ASSERT_NE(bar, nullptr);
    QMouseEvent move(QEvent::MouseMove, r.center(), form.TimeChart()->mapToGlobal(r.center()), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // sendEvent returns after the move has been handled, so the chart knows the pointer's position
    // before the button goes down.
    QApplication::sendEvent(form.TimeChart(), &move);
    QTest::mouseClick(form.TimeChart(), Qt::LeftButton, Qt::NoModifier, r.center());
    ASSERT_TRUE(form.IsEntrySelected(bar));
    // The visibility request takes effect when its timer fires.
    ASSERT_TRUE(form.ChangeEditorVisibleTimer().isActive());
    // The handler is called by hand so that the test does not depend on the timer's interval;
    // stopping the timer first keeps it from firing a second time later.
    form.ChangeEditorVisibleTimer().stop();
    form.ChangeEditorVisibleTimerTimer();
    QCoreApplication::processEvents();

    // The editor to the right of the tables, below the chart.
    QWidget* editor = form.EditorPanel();
    ASSERT_TRUE(editor->isVisible());
    auto* pages = form.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    ASSERT_NE(pages, nullptr);
    // The three widgets need not share a parent, so each rectangle is brought into the window's
    // coordinates before they are compared.
    const QRect editorRect(editor->mapTo(&form, QPoint(0, 0)), editor->size());
    const QRect pagesRect(pages->mapTo(&form, QPoint(0, 0)), pages->size());
    const QRect chartRect(form.TimeChartPanel()->mapTo(&form, QPoint(0, 0)), form.TimeChartPanel()->size());
    // QRect::right() is left + width - 1: tables from 0 with width 600 end at 599, so an editor
    // starting at 600 passes and one starting at 598 fails.
    EXPECT_GE(editorRect.left(), pagesRect.right());
    EXPECT_GT(editorRect.width(), 40);
    EXPECT_GE(editorRect.top(), chartRect.bottom());
    const int comment = form.ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle);
    if (auto* edit = qobject_cast<QLineEdit*>(form.EditorControl(QStringLiteral("__edit"), comment)))
        EXPECT_EQ(edit->text(), form.GetCellText(bar, comment));
    else
        ADD_FAILURE() << "no editor row for the comment column";

    // Both legends in the tool bar above the chart.
    for (QWidget* legend : {static_cast<QWidget*>(form.ItemColorPanel()), static_cast<QWidget*>(form.HolidayColorPanel())}) {
        EXPECT_TRUE(legend->isVisible()) << legend->objectName().toStdString();
        // The point at y = height is the first row under the legend. A legend at 30 with height 20
        // gives 50, so the chart has to start at 51 or lower down.
        EXPECT_LT(legend->mapTo(&form, QPoint(0, legend->height())).y(), chartRect.top());
    }
    // x() is measured within the parent, so this comparison has a meaning only while both legends
    // share one.
    EXPECT_GT(form.HolidayColorPanel()->x(), form.ItemColorPanel()->x() + form.ItemColorPanel()->width());

    // The counts in the status bar.
    auto* total = form.findChild<QLabel*>(QStringLiteral("StatusPanel0"));
    ASSERT_NE(total, nullptr);
    EXPECT_TRUE(total->isVisible());
    EXPECT_EQ(total->text(), form.StatusCounts().value(0));
    EXPECT_TRUE(total->text().contains(QString::number(form.GetTableTotal(tbTable)))) << total->text().toStdString();
    auto* group = form.findChild<QLabel*>(QStringLiteral("StatusPanel1"));
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->text().startsWith(QStringLiteral("in ") + form.TabControl1()->tabText(0) + QLatin1Char(':')))
        << group->text().toStdString();
    auto* visible = form.findChild<QLabel*>(QStringLiteral("StatusPanel2"));
    ASSERT_NE(visible, nullptr);
    EXPECT_EQ(visible->text(), form.StatusCounts().value(2));
    orvtest::SaveImage(form.grab().toImage(), QStringLiteral("main-window-bar-selected.png"));
}

TEST(MainWindowChartTest, AGroupNamedLikeMarkupShowsInTheStatusBarAsTyped)
{
    TMainForm form;
    form.ActionNewExecute(nullptr);
    form.ClearResourceGroups();
    form.AddResourceGroup(QStringLiteral("<b>x</b>"), QString());
    form.TabControl1Change(nullptr);
    form.resize(1000, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, orvtest::HangCeiling));
    QTabBar* tabs = form.TabControl1();
    // One tab besides the added group's, so the group is at index 1.
    ASSERT_EQ(tabs->count(), 2);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ASSERT_EQ(form.GetGroupTabIndex(), 1);
    // This test does not hook the idle work, so the counts are brought up to date by hand.
    form.UpdateStatusCounts();
    auto* group = form.findChild<QLabel*>(QStringLiteral("StatusPanel1"));
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->text().contains(QStringLiteral("<b>x</b>"))) << group->text().toStdString();
    orvtest::SaveImage(form.statusBar()->grab().toImage(), QStringLiteral("status-bar-markup-group.png"));
    // The label's text() returns the raw string even when the tags are taken as formatting, so the
    // drawn pixels decide: as markup only a bold x would appear, with far less ink. A tenth is
    // allowed for drawing differences; with 200 expected pixels at least 180 must be there.
    EXPECT_GE(orvtest::TextInkPixels(group), orvtest::TextInkPixels(group->text(), group->font()) * 9 / 10);
}
