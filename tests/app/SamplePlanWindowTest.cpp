// The sample plan in the program's window, used as a planner uses it: the
// chart scrolled and a bar dragged with the mouse, the editor in a window of
// its own, a selected table row, the captions at the chart's left edge and
// the tool bar's font boxes.
#include "MenuClicks.h"
#include "SamplePlan.h"
#include "app/MainForm.h"
#include "common/EventLoop.h"
#include "common/HangCeiling.h"
#include "common/TestSupport.h"
#include "components/FontComboBox.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using orvtest::RunLoopUntil;

namespace {

// A chart date as a person reads it.
std::string Day(double date)
{
    return QDate(1899, 12, 30).addDays(qint64(std::floor(date))).toString(Qt::ISODate).toStdString();
}

class SamplePlanWindowTest : public ::testing::Test
{
protected:
    QTemporaryDir Folder;
    std::unique_ptr<TMainForm> Form;

    // The program as it starts with the sample named on its command line.
    void SetUp() override
    {
        ASSERT_TRUE(Folder.isValid());
        Form = std::make_unique<TMainForm>();
        Form->HookIdleWork();
        Form->OpenCommandLineDocument({orvapp::CopySample(Folder, QStringLiteral("workshop.orv"))});
        Form->resize(1200, 760);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get(), orvtest::HangCeiling));
        ASSERT_TRUE(RunLoopUntil(
            [&] {
                int valid = 0;
                Form->ForEachEntryOfBothTables(esAll, [&](TEntryData* entry) { valid += entry->Valid() ? 1 : 0; });
                return valid == 35 && orvtest::IdleWorkDone(*Form);
            },
            orvtest::HangCeiling));
    }

    // Lets the idle work and the scrolling animation finish.
    void Settle()
    {
        ASSERT_TRUE(RunLoopUntil([&] { return orvtest::IdleWorkDone(*Form) && !Form->SliderTimer().isActive(); },
                                 orvtest::HangCeiling));
        QTest::qWait(50);
    }

    QRect BarRect(TEntryData* entry) const
    {
        return Form->EntryRect(entry, Form->FirstRow(), Form->ChartOrigin(), Form->GetChartEndDate(),
                               Form->RowHeight(0), Form->TimeChart()->width(), false);
    }

    // A Tasks bar lying wholly in the chart, right of the row captions.
    TEntryData* BarInView(int minLeft) const
    {
        TEntryData* found = nullptr;
        const QRect chart = Form->TimeChart()->rect();
        Form->ForEachEntry(tbTable, esAll, [&](TEntryData* entry) {
            const QRect r = BarRect(entry);
            if (!found && Form->IsEntryValid(entry) && r.width() > 20 && r.left() >= minLeft &&
                chart.contains(r.adjusted(0, 0, 200, 0)))
                found = entry;
        });
        return found;
    }
};

} // namespace

// The chart stays where the user scrolled it when the first edit makes the
// document compute its date range again: only the dragged bar moves (the
// chart does not follow a dragged bar while autoscroll is unchecked).
TEST_F(SamplePlanWindowTest, TheFirstDragMovesTheBarAndNotTheChart)
{
    QAction* autoscroll = Form->ViewItem(QStringLiteral("autoscroll"));
    ASSERT_NE(autoscroll, nullptr);
    if (autoscroll->isChecked())
        autoscroll->trigger();
    // Scrolled as a user does: the horizontal scroll bar dragged a little to
    // the right, then the chart panned with the right button.
    QScrollBar* bar = Form->TimeChartScrollBarBox()->ScrollBar(0);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    const double before = Form->ChartOrigin();
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    Settle();
    ASSERT_NE(Form->ChartOrigin(), before) << "the scroll bar moved the chart";
    const double scrolled = Form->ChartOrigin();

    TEntryData* entry = BarInView(Form->TimeChart()->width() / 5);
    ASSERT_NE(entry, nullptr) << Day(Form->ChartOrigin());
    const double start = Form->EntryStart(entry);
    const QRect r = BarRect(entry);
    const QPoint grip(r.left() + 10, r.center().y());
    QMouseEvent hover(QEvent::MouseMove, grip, Form->TimeChart()->mapToGlobal(grip), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(Form->TimeChart(), &hover);
    Form->UpdateHoverInfo();
    orvtest::DragWithMouse(Form->TimeChart(), grip, QPoint(3 * Form->GetDayWidth(), 0), 6);
    Settle();
    orvtest::SaveImage(Form->grab().toImage(), QStringLiteral("window-after-first-drag.png"));

    EXPECT_EQ(Form->EntryStart(entry), start + 3) << "the bar moved three days";
    EXPECT_EQ(Form->ChartOrigin(), scrolled) << Day(Form->ChartOrigin()) << " instead of " << Day(scrolled);
    EXPECT_EQ(BarRect(entry).left(), r.left() + 3 * Form->GetDayWidth()) << "the bar is where it was dropped";

    // With autoscroll checked, a bar dragged out over the chart's left edge
    // is followed: the chart brings it back towards its centre, as far as
    // the plan's range lets it.
    autoscroll->trigger();
    ASSERT_TRUE(autoscroll->isChecked());
    const QRect moved = BarRect(entry);
    const QPoint grip2(moved.left() + 10, moved.center().y());
    QMouseEvent onBar(QEvent::MouseMove, grip2, Form->TimeChart()->mapToGlobal(grip2), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(Form->TimeChart(), &onBar);
    ASSERT_EQ(Form->DragEntry(), entry);
    orvtest::DragWithMouse(Form->TimeChart(), grip2, QPoint(-moved.left() - 5 * Form->GetDayWidth(), 0), 6);
    Settle();
    EXPECT_LT(Form->ChartOrigin(), scrolled);
    EXPECT_GE(BarRect(entry).left(), 0);
}

// "Editor as Window" opens the editor at its full size, every row of the
// sample's Tasks table in view without scrolling.
// The program goes idle many times a second and tests what lies under the
// pointer each time; while the pointer rests on a bar and nothing changes,
// the entries are not walked again, but another user's edit of the bar is
// seen at once.
TEST_F(SamplePlanWindowTest, APointerRestingOnABarIsTestedAgainOnlyWhenTheChartChanges)
{
    TEntryData* entry = BarInView(Form->TimeChart()->width() / 5);
    ASSERT_NE(entry, nullptr) << Day(Form->ChartOrigin());
    const QRect r = BarRect(entry);
    const QPoint on(r.left() + 10, r.center().y());
    QMouseEvent hover(QEvent::MouseMove, on, Form->TimeChart()->mapToGlobal(on), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(Form->TimeChart(), &hover);
    Settle();
    ASSERT_EQ(Form->DragEntry(), entry);
    EXPECT_EQ(Form->ChartPointer(), TMainForm::TPointerShape::Open);

    // The program wakes for events that change nothing on the chart (a
    // clock's tick, a poll), each time going idle again.
    const int64_t walks = Form->HoverWalks();
    int ticks = 0;
    // A waiting loop, as the program's: it goes idle before each wait.
    RunLoopUntil([&] { return ++ticks < 0; }, 1000);
    ASSERT_GT(ticks, 20);
    EXPECT_LE(Form->HoverWalks() - walks, 2) << "walks in " << ticks << " ticks while the pointer rested";

    // A text column the bar's hint lists, none of the columns of its dates.
    int column = -1;
    for (int c = 0; c < Form->GetColumnCount(tbTable) && column < 0; ++c)
        if (Form->GetColumnType(tbTable, c) == TColumnType::Text &&
            Form->RoleOfColumn(tbTable, c) >= TColumnRole::TextLeftTop &&
            Form->RoleOfColumn(tbTable, c) <= TColumnRole::TextRightBottom)
            column = c;
    if (column < 0)
        for (int c = 0; c < Form->GetColumnCount(tbTable) && column < 0; ++c)
            if (Form->GetColumnType(tbTable, c) == TColumnType::Text &&
                Form->RoleOfColumn(tbTable, c) == TColumnRole::None)
                column = c;
    ASSERT_GE(column, 0);
    Form->SetCellText(entry, column, QStringLiteral("Edited elsewhere"), eoNetwork);
    ASSERT_TRUE(RunLoopUntil([&] { return Form->ChartHint().contains(QStringLiteral("Edited elsewhere")); },
                             orvtest::HangCeiling))
        << Form->ChartHint().toStdString();

    // The bar moves away from under the resting pointer.
    const int start = Form->ColumnOfRole(tbTable, TColumnRole::Start);
    Form->SetCellText(entry, start, Form->DateTimeToCellText(Form->EntryStart(entry) + 60), eoNetwork);
    ASSERT_TRUE(RunLoopUntil([&] { return Form->DragEntry() == nullptr; }, orvtest::HangCeiling));
    EXPECT_EQ(Form->ChartPointer(), TMainForm::TPointerShape::Default);
    EXPECT_TRUE(Form->ChartHint().isEmpty()) << Form->ChartHint().toStdString();
}

TEST_F(SamplePlanWindowTest, TheEditorWindowOpensAtItsFullSizeWithEveryRowInView)
{
    TDocumentGridTree* tree = Form->TreeOfTable(tbTable);
    const PGridNode first = tree->GetFirstVisible(nullptr, true);
    ASSERT_NE(first, nullptr);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->GetDisplayRect(first, 1, false).center());
    ASSERT_TRUE(tree->Selected(first));
    QAction* asWindow = orvapp::BarMenuItem(*Form, QStringLiteral("Editor as Window"), orvapp::TCaptionMatch::Exact);
    ASSERT_NE(asWindow, nullptr);
    asWindow->trigger();
    QWidget* window = Form->EditorForm();
    ASSERT_TRUE(RunLoopUntil([&] { return window->isVisible(); }, orvtest::HangCeiling));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, orvtest::HangCeiling));
    QCoreApplication::processEvents();
    orvtest::SaveImage(window->grab().toImage(), QStringLiteral("editor-window.png"));

    EXPECT_EQ(window->size(), QSize(300, 300));
    QScrollArea* box = Form->EditorScrollBox();
    EXPECT_EQ(box->verticalScrollBar()->maximum(), 0) << "nothing to scroll to";
    const QRect view = box->viewport()->rect();
    int rows = 0;
    for (int c = 0; c < Form->GetColumnCount(tbTable); ++c) {
        QWidget* control = Form->EditorControl(QStringLiteral("__edit"), c);
        if (!control)
            control = Form->EditorControl(QStringLiteral("__date"), c);
        ASSERT_NE(control, nullptr) << "column " << c;
        const QRect place(control->mapTo(box->viewport(), QPoint(0, 0)), control->size());
        EXPECT_TRUE(view.contains(place)) << "column " << c << " at y " << place.top() << ".." << place.bottom()
                                          << " in a view " << view.height() << " high";
        ++rows;
    }
    EXPECT_EQ(rows, 7);
}

// A selected row is drawn bold in cells wide enough for it, and the
// columns fill the table's width.
TEST_F(SamplePlanWindowTest, ASelectedRowFitsItsCellsAndTheColumnsFillTheTable)
{
    TDocumentGridTree* tree = Form->TreeOfTable(tbTable);
    TGridTreeColumns& columns = tree->Header()->Columns();
    const int gridLine = (tree->TreeOptions().PaintOptions() & toShowVertGridLines) ? 1 : 0;
    // Every row selected in turn: each must fit, whichever is the widest.
    for (PGridNode node = tree->GetFirstVisible(nullptr, true); node; node = tree->GetNextVisible(node, true)) {
        const QRect row = tree->GetDisplayRect(node, 1, false);
        tree->ScrollIntoView(node, false);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->GetDisplayRect(node, 1, false).center());
        ASSERT_TRUE(tree->Selected(node)) << row.top();
        // Measured as the tree paints: on an image, in the tree's font, bold.
        QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
        TCanvas canvas(&scratch);
        canvas.Font().Assign(tree->font());
        canvas.Font().SetStyle(fsBold);
        for (TColumnIndex c = 0; c < columns.Count(); ++c) {
            const QString text = tree->Text(node, c);
            const int room = columns.Items(c).Width() - tree->Margin() - 2 * tree->TextMargin() - gridLine;
            EXPECT_LE(canvas.TextWidth(text), room) << '"' << text.toStdString() << "\" in column " << c;
        }
    }
    const TGridTreeColumn& last = columns.Items(columns.GetLastVisibleColumn());
    EXPECT_EQ(last.Left() + last.Width(), tree->viewport()->width()) << "no empty band at the right";
    tree->ScrollIntoView(tree->GetFirstVisible(nullptr, true), false);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->GetDisplayRect(tree->GetFirstVisible(nullptr, true), 1, false).center());
    QCoreApplication::processEvents();
    orvtest::SaveImage(tree->grab().toImage(), QStringLiteral("table-selected-row.png"));
}

// A bar that starts at the chart's left edge stays visible under its row's
// caption: the caption's face lets it show through.
TEST_F(SamplePlanWindowTest, ABarUnderARowCaptionStaysVisible)
{
    // Tasks of rows that show a caption, earliest first.
    std::vector<TEntryData*> candidates;
    Form->ForEachEntry(tbTable, esAll, [&](TEntryData* each) {
        const int row = Form->EntryRow(each);
        if (Form->IsEntryValid(each) && row >= 0 && row < 6 && !Form->IsContinuationRow(row) &&
            Form->EntryEndDate(each) - Form->EntryStart(each) >= 3)
            candidates.push_back(each);
    });
    std::sort(candidates.begin(), candidates.end(),
              [&](TEntryData* a, TEntryData* b) { return Form->EntryStart(a) < Form->EntryStart(b); });
    const auto distance = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
    };
    bool checked = false;
    for (TEntryData* entry : candidates) {
        // The chart scrolled with its arrow keys, a day each, until the task
        // starts at the left edge.
        Settle();
        Form->TimeChart()->setFocus();
        const double start = std::trunc(Form->EntryStart(entry));
        for (int guard = 0; Form->ChartOrigin() != start && guard < 400; ++guard)
            QTest::keyClick(Form->TimeChart(), Form->ChartOrigin() < start ? Qt::Key_Right : Qt::Key_Left);
        Settle();
        if (Form->ChartOrigin() != start)
            continue;
        QImage chart = Form->TimeChart()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        TCanvas measure(&chart);
        measure.Font().SetName(Form->ChartFontName());
        measure.Font().SetHeight(-Form->ChartFontSize(0, 0));
        const QRect box = Form->ResourceCaptionRect(measure, Form->FirstRow(), Form->RowHeight(0), chart.width(),
                                                    Form->EntryRow(entry));
        const QRect r = BarRect(entry);
        // Just inside the caption's left edge, where no caption text lies,
        // and the bar's own colour just below the caption.
        const QPoint inside(box.left() + 3, box.top() + box.height() / 2);
        if (r.left() > inside.x() || r.right() < inside.x() || r.bottom() < box.bottom() + 6)
            continue;
        const QRgb barFill = chart.pixel(inside.x(), box.bottom() + 4);
        if (distance(barFill, qRgb(255, 255, 255)) < 90)
            continue;
        orvtest::SaveImage(chart, QStringLiteral("captions-over-bars.png"));
        // The caption's face as the style draws it, over white.
        QImage face(box.size(), QImage::Format_RGB32);
        face.fill(Qt::white);
        {
            QPainter painter(&face);
            QStyleOptionButton option;
            option.rect = face.rect();
            option.state = QStyle::State_Enabled | QStyle::State_Raised;
            option.palette = QApplication::palette();
            QApplication::style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter);
        }
        // A strip inside the caption's left edge, where no caption text
        // lies: over the bar it shows the bar through the face (the bar's
        // own text lets the face show plainly here and there).
        int through = 0;
        int total = 0;
        for (int y = box.top() + 2; y <= box.bottom() - 2; ++y) {
            for (int x = box.left() + 1; x <= box.left() + 3; ++x) {
                ++total;
                through += distance(chart.pixel(x, y), face.pixel(QPoint(x, y) - box.topLeft())) > 30 ? 1 : 0;
            }
        }
        EXPECT_GT(through, total / 2) << through << " of " << total << " pixels show the bar";
        checked = true;
        break;
    }
    ASSERT_TRUE(checked) << "a coloured bar under a caption";
}

// At start the font boxes show the font the chart really draws in and that
// font's sizes; the wheel over the closed name box changes the chart's font
// to the name the box shows, one font further per notch.
TEST_F(SamplePlanWindowTest, TheFontBoxesShowTheChartsFontAndTheWheelChangesIt)
{
    auto* names = Form->findChild<TFontNameComboBox*>(QStringLiteral("FontNameComboBox1"));
    auto* sizes = Form->findChild<TFontSizeComboBox*>(QStringLiteral("FontSizeComboBox1"));
    ASSERT_NE(names, nullptr);
    ASSERT_NE(sizes, nullptr);
    const QString drawn = QFontInfo(Form->TimeChart()->font()).family();
    EXPECT_EQ(names->currentText(), drawn);
    EXPECT_EQ(sizes->FontName(), drawn);
    EXPECT_EQ(sizes->count(), 16) << "a scalable font's sizes";
    EXPECT_EQ(sizes->currentText(), QString::number(Form->FontSize()));
    auto* bar = qobject_cast<QToolBar*>(names->parentWidget());
    ASSERT_NE(bar, nullptr);
    const QRect boxes = names->geometry().united(sizes->geometry()).adjusted(-4, -3, 4, 3);
    orvtest::SaveImage(bar->grab(boxes).toImage(), QStringLiteral("font-boxes-at-start.png"));

    const auto wheel = [&](int notches) {
        const QPoint at = names->rect().center();
        QWheelEvent event(at, names->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(names, &event);
        QCoreApplication::processEvents();
    };
    QStringList shown{names->currentText()};
    for (int notch = 0; notch < 3; ++notch) {
        wheel(1);
        shown.append(names->currentText());
        EXPECT_EQ(Form->ChartFontName(), names->currentText()) << "notch " << notch + 1;
        EXPECT_EQ(Form->TimeChart()->font().family(), names->currentText()) << "notch " << notch + 1;
        EXPECT_EQ(sizes->FontName(), names->currentText());
    }
    // Each notch a font not shown before: the wheel walks down the list.
    EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), shown.size()) << shown.join(u',').toStdString();
    EXPECT_TRUE(Form->Modified()) << "the chart's font is the document's";
}
