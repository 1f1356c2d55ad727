// The main window's collapsible bars and splitters as a person uses them:
// a click on a bar's tab or a splitter's button folds a part of the window
// away and a second click brings it back; what was folded, and the sizes,
// come back after a restart through the settings file. The window's menus
// are drawn flat, those built at run time too, and the chart font follows
// the font boxes of the tool bar.
#include "AnsweredForm.h"
#include "MenuClicks.h"
#include "SamplePlan.h"
#include "common/EventLoop.h"
#include "common/HangCeiling.h"
#include "common/TestSupport.h"

#include "app/MainForm.h"
#include "components/FlatMenu.h"
#include "components/FontComboBox.h"
#include "components/ScreenDocker.h"
#include "platform/Exceptions.h"

#include <QAbstractItemView>
#include <QLineEdit>

#include <QMenuBar>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>

using namespace orvapp;
using orvtest::RunLoopUntil;

namespace {

class CollapsibleLayoutTest : public ::testing::Test
{
protected:
    QTemporaryDir Folder;
    std::unique_ptr<TAnsweredForm> Form;

    QString SettingsFile() const { return Folder.path() + QStringLiteral("/config/Orv/Orv.ini"); }

    // As the program starts: the settings read, the sample plan opened, the window shown.
    void Start(bool withPlan = true)
    {
        ASSERT_TRUE(Folder.isValid());
        Form = std::make_unique<TAnsweredForm>();
        Form->SetSettingsFileName(SettingsFile());
        Form->HookIdleWork();
        Form->resize(1024, 700);
        Form->LoadSettings();
        if (withPlan)
            Form->OpenCommandLineDocument({CopySample(Folder, QStringLiteral("workshop.orv"))});
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get(), orvtest::HangCeiling));
        if (withPlan) {
            ASSERT_TRUE(RunLoopUntil([&] { return Form->GetShownPositionCount() == 12; }, orvtest::HangCeiling));
        }
    }

    // As the program ends: the settings written, the window gone.
    void Stop()
    {
        Form->SaveSettings();
        Form->SetModified(false);
        Form.reset();
    }

    void Restart()
    {
        Stop();
        Start();
    }

    static void ClickButton(TCollapsibleSplitter* splitter)
    {
        QTest::mouseClick(splitter->Handle(), Qt::LeftButton, {}, splitter->ButtonRect().center());
    }
    static void ClickTab(TCollapsibleToolBar* bar)
    {
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->TabRect().center());
    }
    // Where the chart's area begins under the overview's bar and splitter.
    int ChartAreaTop() const { return Form->Splitter3()->widget(1)->y(); }
    int ChartHeight() const { return Form->Splitter1()->NeighbourSize(); }
    int TableHeight() const { return Form->Splitter1()->sizes().value(1); }
    int OverviewHeight(int rowHeight) const
    {
        return Form->SmallTimeChartCaption()->height() + Form->GetShownPositionCount() * rowHeight;
    }
};

} // namespace

TEST_F(CollapsibleLayoutTest, TheChartsSplitterButtonFoldsTheChartSoTheTablesTakeTheWindowAndItStaysFoldedAfterARestart)
{
    Start();
    TCollapsibleSplitter* splitter = Form->Splitter1();
    const int tables = TableHeight();
    const int chart = ChartHeight();
    ASSERT_GT(chart, 200);
    // Above the chart's rows: the overview strip, its splitter and the chart's header.
    const int above = Form->TimeChart()->mapTo(Form->TimeChartPanel(), QPoint(0, 0)).y();
    int maximized = 0;
    splitter->OnMaximize = [&](TCollapsibleSplitter*) { ++maximized; };
    ClickButton(splitter);
    EXPECT_TRUE(splitter->Maximized());
    EXPECT_EQ(maximized, 1);
    // The chart keeps its header and the splitter's least rows; the tables
    // take everything else, their tabs, header and rows in full.
    EXPECT_EQ(ChartHeight(), splitter->LeastNeighbourSize());
    EXPECT_GE(ChartHeight(), above + splitter->MinSize());
    EXPECT_LE(ChartHeight(), above + 2 * splitter->MinSize());
    EXPECT_EQ(TableHeight(), tables + chart - ChartHeight());
    const QPoint handle = splitter->Handle()->mapTo(Form.get(), QPoint(0, 0));
    EXPECT_LT(handle.y(), Form->height() / 2);
    const QImage window = Form->grab().toImage();
    orvtest::SaveImage(window, QStringLiteral("main-window-chart-folded.png"));
    ClickButton(splitter);
    EXPECT_FALSE(splitter->Maximized());
    EXPECT_EQ(ChartHeight(), chart);
    EXPECT_EQ(TableHeight(), tables);

    // Folded when the program ends, folded when it starts again; one click
    // brings the chart back at its usual share.
    ClickButton(splitter);
    const int folded = ChartHeight();
    Restart();
    splitter = Form->Splitter1();
    EXPECT_EQ(ChartHeight(), folded);
    EXPECT_TRUE(splitter->Maximized());
    ClickButton(splitter);
    EXPECT_FALSE(splitter->Maximized());
    int total = 0;
    for (const int size : splitter->sizes())
        total += size;
    EXPECT_EQ(ChartHeight(), TMainForm::DefaultTimeChartHeight(total));

    // A size the user dragged to comes back too, unfolded.
    orvtest::DragWithMouse(splitter->Handle(), QPoint(10, 5), QPoint(0, -40));
    const int dragged = ChartHeight();
    EXPECT_EQ(dragged, TMainForm::DefaultTimeChartHeight(total) - 40);
    Restart();
    EXPECT_EQ(ChartHeight(), dragged);
    EXPECT_FALSE(Form->Splitter1()->Maximized());
}

TEST_F(CollapsibleLayoutTest, WithTheChartFoldedTheViewMenusTableItemStillGivesTheChartTheWholeWindow)
{
    Start();
    TCollapsibleSplitter* splitter = Form->Splitter1();
    ClickButton(splitter);
    ASSERT_TRUE(splitter->Maximized());
    QAction* table = Form->ViewItem(QStringLiteral("table"));
    ASSERT_TRUE(table && table->isChecked());
    table->trigger();
    EXPECT_FALSE(Form->PageControl1()->isVisible());
    // The splitter lays itself out anew once the loop runs.
    ASSERT_TRUE(RunLoopUntil([&] { return ChartHeight() == splitter->height(); }, orvtest::HangCeiling));
    EXPECT_FALSE(splitter->Handle()->isVisible());
    EXPECT_GT(Form->TimeChart()->height(), 300);
    table->trigger();
    EXPECT_TRUE(Form->PageControl1()->isVisible());
    ASSERT_TRUE(RunLoopUntil([&] { return splitter->Handle()->isVisible(); }, orvtest::HangCeiling));
}

TEST_F(CollapsibleLayoutTest, TheEditorsSplitterFoldsThePropertyEditorToAStripAndBringsItBack)
{
    Start();
    TCollapsibleSplitter* splitter = Form->Splitter2();
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->ButtonWidth(), 60);
    // A click on a row selects it; the editor shows beside the tables.
    TDocumentGridTree* tree = Form->TreeOfTable(tbTable);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->GetDisplayRect(tree->GetFirst(), NoColumn, false).center());
    QWidget* editor = Form->EditorPanel();
    ASSERT_TRUE(RunLoopUntil([&] { return editor->isVisible(); }, orvtest::HangCeiling));
    // The handle takes its full height once the layout the editor asked for has run.
    EXPECT_TRUE(RunLoopUntil([&] { return splitter->ButtonRect().height() == 60; }, orvtest::HangCeiling))
        << splitter->ButtonRect().height();
    const int width = editor->width();
    ASSERT_GE(width, 260);
    const int tables = Form->PageControl1()->width();
    ClickButton(splitter);
    EXPECT_TRUE(splitter->Maximized());
    EXPECT_EQ(editor->width(), splitter->MinSize());
    EXPECT_EQ(Form->PageControl1()->width(), tables + width - splitter->MinSize());
    orvtest::SaveImage(Form->grab().toImage(), QStringLiteral("main-window-editor-folded.png"));
    ClickButton(splitter);
    EXPECT_FALSE(splitter->Maximized());
    EXPECT_EQ(editor->width(), width);
    EXPECT_EQ(Form->PageControl1()->width(), tables);
}

TEST_F(CollapsibleLayoutTest, TheOverviewSplitterButtonShrinksTheStripToItsLeastRowsAndRestoresThem)
{
    Start();
    TCollapsibleSplitter* splitter = Form->Splitter3();
    // Rows of 5 pixels, dragged with the handle.
    const int start = Form->SmallTimeChartRowHeight();
    orvtest::DragWithMouse(splitter->Handle(), QPoint(10, 5), QPoint(0, (5 - start) * Form->GetShownPositionCount()));
    ASSERT_EQ(Form->SmallTimeChartRowHeight(), 5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return splitter->NeighbourSize() == OverviewHeight(5); }, orvtest::HangCeiling));
    ClickButton(splitter);
    EXPECT_TRUE(splitter->Maximized());
    EXPECT_EQ(Form->SmallTimeChartRowHeight(), 1);
    EXPECT_EQ(Form->SmallTimeChartBar()->height(), OverviewHeight(1));
    ClickButton(splitter);
    EXPECT_FALSE(splitter->Maximized());
    EXPECT_EQ(Form->SmallTimeChartRowHeight(), 5);
    EXPECT_EQ(Form->SmallTimeChartBar()->height(), OverviewHeight(5));

    // The strip's row height is the document's too: a start without one
    // takes the size the settings file kept.
    Stop();
    Start(false);
    EXPECT_EQ(Form->SmallTimeChartRowHeight(), 5);
    EXPECT_EQ(Form->SmallTimeChartBar()->height(), OverviewHeight(5));
}

TEST_F(CollapsibleLayoutTest, TheOverviewBarsTabFoldsTheStripAwayAndItStaysFoldedAfterARestart)
{
    Start();
    TCollapsibleToolBar* bar = Form->SmallTimeChartBar();
    const int expanded = bar->height();
    ASSERT_EQ(expanded, OverviewHeight(Form->SmallTimeChartRowHeight()));
    ClickTab(bar);
    EXPECT_FALSE(bar->Maximized());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->height() == bar->TabSizeMaximized(); }, orvtest::HangCeiling));
    EXPECT_FALSE(Form->SmallTimeChart()->isVisible());
    // The overview's splitter goes while the bar is folded: the chart's area follows the bar.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ChartAreaTop() == bar->height(); }, orvtest::HangCeiling));

    Restart();
    bar = Form->SmallTimeChartBar();
    EXPECT_FALSE(bar->Maximized());
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->height() == bar->TabSizeMaximized(); }, orvtest::HangCeiling));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ChartAreaTop() == bar->height(); }, orvtest::HangCeiling));
    ClickTab(bar);
    EXPECT_TRUE(bar->Maximized());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->height() == expanded; }, orvtest::HangCeiling));
    EXPECT_TRUE(Form->SmallTimeChart()->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ChartAreaTop() == expanded + TMainFormViews::SplitterThickness; },
                                orvtest::HangCeiling));
    // Collapsed, the tab is as long as the bar was high.
    EXPECT_EQ(bar->TabSizeMinimized(), expanded);
}

TEST_F(CollapsibleLayoutTest, TheToolBarsTabFoldsTheToolBarToAStripAndBack)
{
    Start();
    TCollapsibleToolBar* bar = Form->ToolBarBar();
    QToolBar* toolBar = Form->ToolBar1();
    ASSERT_TRUE(bar && toolBar && toolBar->isVisible());
    const int expanded = bar->height();
    const int chartTop = Form->TimeChartPanel()->mapTo(Form.get(), QPoint(0, 0)).y();
    ClickTab(bar);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->height() == bar->TabSizeMaximized(); }, orvtest::HangCeiling));
    EXPECT_FALSE(toolBar->isVisible());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Form->TimeChartPanel()->mapTo(Form.get(), QPoint(0, 0)).y() == chartTop - expanded + 10; },
        orvtest::HangCeiling));
    ClickTab(bar);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->height() == expanded; }, orvtest::HangCeiling));
    EXPECT_TRUE(toolBar->isVisible());
}

TEST_F(CollapsibleLayoutTest, TheMainMenuAndMenusBuiltAtRunTimeAreDrawnFlat)
{
    Start();
    auto* style = dynamic_cast<TFlatMenuStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    QMenu* file = OpenBarMenu(*Form, QStringLiteral("&File"));
    ASSERT_NE(file, nullptr);
    const TFlatMenuColors& colors = style->Colors(file->palette(), true);
    const auto rgb = [&](TColor c) { return ColorToQColor(c, file->palette()).rgb(); };
    QImage menu = file->grab().toImage();
    orvtest::SaveImage(menu, QStringLiteral("main-menu-file.png"));
    EXPECT_EQ(menu.pixel(5, menu.height() / 2), rgb(colors.PaintIconBackColor));
    EXPECT_EQ(menu.pixel(menu.width() - 5, 2), rgb(colors.PaintColor));
    // The bar's item of the open menu is framed, open at the bottom.
    QMenuBar* menuBar = Form->menuBar();
    const QRect item = menuBar->actionGeometry(file->menuAction());
    const QImage bar = menuBar->grab().toImage();
    orvtest::SaveImage(bar, QStringLiteral("main-menu-bar.png"));
    EXPECT_EQ(bar.pixel(item.left(), item.center().y()), rgb(colors.PaintSelectBorderColor));
    EXPECT_EQ(bar.pixel(item.left() + 2, item.bottom()), rgb(colors.PaintSelectColor));
    CloseMenus();

    // The Window menu's items are made while the program runs, once the
    // lookup of the running windows has answered.
    ASSERT_TRUE(Form->StartInstanceChannel());
    QMenu* windows = Form->WindowMenu();
    ASSERT_TRUE(RunLoopUntil([&] { return !windows->actions().isEmpty(); }, orvtest::HangCeiling));
    windows->popup(QPoint(20, 20));
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows->isVisible(); }, orvtest::HangCeiling));
    const QImage image = windows->grab().toImage();
    const QRect first = windows->actionGeometry(windows->actions().first());
    EXPECT_EQ(image.pixel(first.left() + 3, first.top() + 1), rgb(colors.PaintIconBackColor));
    TFlatMenuItem probe;
    probe.Caption = windows->actions().first()->text();
    EXPECT_EQ(first.height(), style->Menu().MeasureItem(probe, QSize()).height());
    CloseMenus();
}

namespace {

// Opens the box's list with a click on its arrow, moves to the item with
// the arrow keys and takes it with Enter.
void ChooseItem(QComboBox* box, const QString& text)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
    QAbstractItemView* view = box->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, orvtest::HangCeiling));
    const int wanted = box->findText(text);
    ASSERT_GE(wanted, 0) << text.toStdString();
    for (int i = 0; i < box->count() && view->currentIndex().row() != wanted; ++i)
        QTest::keyClick(view, view->currentIndex().row() < wanted ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(view->currentIndex().row(), wanted);
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isVisible(); }, orvtest::HangCeiling));
}

} // namespace

TEST_F(CollapsibleLayoutTest, TheChartFontFollowsTheFontBoxesAndTheBoxesShowTheDocumentsFont)
{
    Start();
    TFontNameComboBox* names = Form->FontNameComboBox();
    TFontSizeComboBox* sizes = Form->FontSizeComboBox();
    ASSERT_TRUE(names && sizes && names->isVisible());
    EXPECT_EQ(sizes->currentText(), QString::number(Form->FontSize()));
    // A font the document sets, as reading one does, is shown in the boxes.
    Form->SetFontName(QStringLiteral("Liberation Sans"));
    Form->SetFontSize(11);
    EXPECT_EQ(names->currentText(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(sizes->FontName(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(sizes->currentText(), QStringLiteral("11"));
    const QString other = QStringLiteral("DejaVu Serif");
    Form->SetModified(false);
    ChooseItem(names, other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->FontName() == other; }, orvtest::HangCeiling));
    EXPECT_EQ(Form->TimeChart()->font().family(), other);
    EXPECT_TRUE(Form->Modified());
    EXPECT_EQ(names->itemText(0), other);
    EXPECT_EQ(sizes->FontName(), other);

    const int pixels = Form->TimeChart()->font().pixelSize();
    ChooseItem(sizes, QStringLiteral("14"));
    EXPECT_EQ(Form->FontSize(), 14);
    EXPECT_GT(Form->TimeChart()->font().pixelSize(), pixels);
    // A size typed in the box counts too; a text that is no number keeps the size.
    sizes->lineEdit()->selectAll();
    QTest::keyClicks(sizes->lineEdit(), QStringLiteral("9"));
    EXPECT_EQ(Form->FontSize(), 9);
    sizes->lineEdit()->selectAll();
    QTest::keyClicks(sizes->lineEdit(), QStringLiteral("x"));
    EXPECT_EQ(Form->FontSize(), 9);
    const QImage bar = Form->ToolBar1()->grab().toImage();
    orvtest::SaveImage(bar, QStringLiteral("tool-bar-font-boxes.png"));
}

TEST_F(CollapsibleLayoutTest, TheMainWindowAndTheEditorWindowEachHaveOneScreenDocker)
{
    Start(false);
    TScreenDocker* docker = Form->MainScreenDocker();
    ASSERT_NE(docker, nullptr);
    EXPECT_EQ(docker->DockDistance(), 20);
    EXPECT_TRUE(docker->Active());
    TScreenDocker* editor = Form->EditorScreenDocker();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->parent(), Form->EditorForm());
    EXPECT_EQ(editor->DockDistance(), 10);
    EXPECT_EQ(editor->DockArea(), daWorkArea);
    // Each window holds only the one.
    EXPECT_THROW(TScreenDocker second(Form.get()), Exception);
    EXPECT_THROW(TScreenDocker second(Form->EditorForm()), Exception);
}
