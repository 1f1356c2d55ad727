// The main window's tool bar, splitters and layout as a person uses them:
// choosing items of the zoom and transparency boxes and of the row-set
// button's menu, clicking the column-width arrows, typing into the search
// box, dragging the splitter handles with the mouse, and the window's shape
// with fresh settings, with the editor in a window of its own.
#include "AnsweredForm.h"
#include "SamplePlan.h"
#include "common/EventLoop.h"
#include "common/HangCeiling.h"
#include "common/TestSupport.h"

#include "app/MainForm.h"
#include "components/Clock.h"
#include "components/UpDown.h"
#include "document/MemIniFile.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace orvapp;
using orvtest::RunLoopUntil;

namespace {

// Drives the main window with simulated mouse and keyboard input and checks what the form reports
// afterwards. Start builds a form around a settings file in the test's own temporary folder, so a
// test that wants stored settings calls WriteSettings before it. The other helpers look up widgets
// by object name, pick items from drop-down lists, drag splitter handles and list the tasks. A
// test for a popup menu sets up AnswerWhenPopup first and only then clicks the button that opens
// the menu. Folder is declared before Form, so the form is destroyed while its files still exist.
class ToolBarTest : public ::testing::Test
{
protected:
    QTemporaryDir Folder;
    std::unique_ptr<TAnsweredForm> Form;

    // The subfolder does not exist in a new temporary folder, so a test that writes nothing starts
    // without stored settings.
    QString SettingsFile() const { return Folder.path() + QStringLiteral("/config/Orv/Orv.ini"); }

    // As the program starts: the settings read (none unless a test wrote
    // them), the sample plan opened, the window shown at `size`.
    void Start(QSize size = QSize(1024, 700), bool withPlan = true)
    {
        // A failed ASSERT in a helper returns from the helper only; the test that called it runs
        // on.
        ASSERT_TRUE(Folder.isValid());
        // The new form is built before the assignment destroys an old one. Tests that call Start
        // in a loop reset Form between passes, so that two windows are not alive together.
        Form = std::make_unique<TAnsweredForm>();
        // The name has to be set before LoadSettings, so that the settings come from the test's
        // folder.
        Form->SetSettingsFileName(SettingsFile());
        Form->HookIdleWork();
        Form->LoadSettings();
        if (withPlan)
            Form->OpenCommandLineDocument({CopySample(Folder, QStringLiteral("workshop.orv"))});
        Form->resize(size);
        Form->show();
        // Mouse input and the measuring of geometry need a window that is really on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get(), orvtest::HangCeiling));
    }

    // Stores integers in the "setup" section. It has to run before Start, which loads the settings
    // once.
    void WriteSettings(const QList<std::pair<QString, int>>& setupKeys)
    {
        // The folder of the settings file is made first, with its missing parents.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(SettingsFile()).absolutePath()));
        TMemIniFile ini(SettingsFile());
        for (const auto& [key, value] : setupKeys)
            ini.WriteInteger(QStringLiteral("setup"), key, value);
        ini.UpdateFile(false);
    }

    // Searches all descendants of the form, not just its direct children. The result is null when
    // no widget has both the name and the type, so callers check it before use.
    template <typename T> T* Find(const char* name) const { return Form->findChild<T*>(QLatin1String(name)); }

    // Opens the box's list with the mouse and clicks the item.
    static void ChooseItem(QComboBox* box, const QString& text)
    {
        QTest::mouseClick(box, Qt::LeftButton);
        QAbstractItemView* view = box->view();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, orvtest::HangCeiling));
        // findText gives -1 for a text the box does not hold; row -1 makes an invalid index, and
        // the next check fails with the missing text in its message.
        const QModelIndex index = view->model()->index(box->findText(text), 0);
        ASSERT_TRUE(index.isValid()) << text.toStdString();
        // visualRect answers in the viewport's coordinates, so the move and the click below go to
        // the viewport and not to the view itself.
        const QPoint at = view->visualRect(index).center();
        QTest::mouseMove(view->viewport(), at);
        // A release right after the list opened is taken for the opening click.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isVisible(); }, orvtest::HangCeiling));
    }

    // Grabs the handle beside its button, which a short drag would click.
    static void DragHandle(QSplitterHandle* handle, int dy)
    {
        // Only y changes: a positive `dy` drags down and makes the pane above the handle taller, a
        // negative one makes it lower.
        orvtest::DragWithMouse(handle, QPoint(10, handle->height() / 2), QPoint(0, dy));
    }

    // Lists the entries in the order ForEachEntry visits them, which the search test relies on for
    // its indexes. The pointers are borrowed from the form and must not be used after Form is
    // reset.
    std::vector<TEntryData*> Tasks() const
    {
        std::vector<TEntryData*> entries;
        Form->ForEachEntry(tbTable, esAll, [&](TEntryData* e) { entries.push_back(e); });
        return entries;
    }

    // The height of the splitter's second pane; value(1) gives 0 if there is no such pane.
    int TableAreaHeight() const { return Form->Splitter1()->sizes().value(1); }
};

// Runs `answer` on the popup menu as soon as it shows; zero-delay timers only.
void AnswerWhenPopup(std::function<void(QMenu*)> answer, int attempts = 2000)
{
    // Call this before the click that opens the menu: if that click runs the menu's own event
    // loop, only a timer already waiting can get in. The answer is copied into the timer's
    // function because this function returns at once. Whatever the answer captures by reference
    // has to live until the menu is gone, so callers wait for that before they return.
    QTimer::singleShot(0, qApp, [answer, attempts] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            answer(menu);
            return;
        }
        // Each look that finds no menu sets a new timer with one attempt less. With the default of
        // 2000 there are at most 2001 looks, and then the test fails instead of trying forever.
        if (attempts > 0)
            AnswerWhenPopup(answer, attempts - 1);
        else
            ADD_FAILURE() << "the menu never showed";
    });
}

// QIcon has no comparison of its own, so icons are drawn at one size and in one pixel format, and
// the images are compared.
QImage IconImage(const QIcon& icon)
{
    return icon.pixmap(QSize(44, 22)).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST_F(ToolBarTest, TheBarHoldsItsControlsInOrderBeforeTheLegends)
{
    Start();
    QToolBar* bar = Form->ToolBar1();
    ASSERT_NE(bar, nullptr);
    // The order is read from the bar's actions, so it covers hidden widgets too; visibility is
    // checked separately below.
    QStringList order;
    for (QAction* action : bar->actions()) {
        if (QWidget* widget = bar->widgetForAction(action); widget && !action->isSeparator())
            order << widget->objectName();
    }
    EXPECT_EQ(order, (QStringList{"ToolButtonOpen", "RowSetHolder", "ZoomComboBox", "TransparenceComboBox", "FontNameComboBox1",
                                  "FontSizeComboBox1", "UpDownColumnWidth2", "Edit2", "ToolButton17", "Clock1",
                                  "LegendPanel"}));
    struct Hint
    {
        const char* name;
        const char* hint;
    };
    // This button is not among the bar's own items listed above, so it is looked up by name and
    // checked by itself.
    EXPECT_TRUE(Find<QToolButton>("ToolButton12")->isVisible());
    for (const Hint& h : {Hint{"FontNameComboBox1", "Font name"}, Hint{"FontSizeComboBox1", "Font size"},
                          Hint{"UpDownColumnWidth2", "Column width"}, Hint{"Edit2", "Find this text"},
                          Hint{"ToolButton17", "Find next"}}) {
        auto* widget = Find<QWidget>(h.name);
        ASSERT_NE(widget, nullptr) << h.name;
        EXPECT_EQ(widget->toolTip(), QLatin1String(h.hint)) << h.name;
        EXPECT_TRUE(widget->isVisible()) << h.name;
    }
    auto* clock = Find<TClock>("Clock1");
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->size(), QSize(17, 17));
    // The clock's hint is the time it shows.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{1,2}:\\d\\d")).match(clock->toolTip()).hasMatch())
        << clock->toolTip().toStdString();
    const QImage image = bar->grab().toImage();
    orvtest::SaveImage(image, QStringLiteral("toolbar.png"));
}

// At the window's first size and narrower, the colour legends stay in the
// bar, in sight: cut to the bar's width, their slots shrink.
TEST_F(ToolBarTest, TheColourLegendsStayInSightAndNarrowToTheBar)
{
    for (const int width : {1024, 800}) {
        Start(QSize(width, 700));
        QToolBar* bar = Form->ToolBar1();
        ASSERT_NE(bar, nullptr);
        auto* legends = Find<QWidget>("LegendPanel");
        ASSERT_NE(legends, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return legends->isVisible(); })) << width;
        // Gives the layout time to settle, since the legends may still be resized after they first
        // become visible.
        QTest::qWait(50);
        QCoreApplication::processEvents();
        if (width == 1024)
            orvtest::SaveImage(Form->grab().toImage(), QStringLiteral("window-first-size.png"));
        for (QWidget* legend : {static_cast<QWidget*>(Form->ItemColorPanel()),
                                static_cast<QWidget*>(Form->HolidayColorPanel())}) {
            ASSERT_TRUE(legend->isVisible()) << width;
            // The legend's corner is translated into the bar's coordinates, so the check also
            // holds for a legend nested deeper in the bar.
            const QRect inBar(legend->mapTo(bar, QPoint(0, 0)), legend->size());
            EXPECT_TRUE(bar->rect().contains(inBar)) << width << " " << legend->objectName().toStdString();
        }
        // Each state keeps a slot of its own.
        const int n = Form->LegendItemCount(tbTable);
        ASSERT_GT(n, 0);
        // Whole pixels per state, rounded down. With 5 states, panel widths from 20 to 104 pass
        // the two limits below: 20 / 5 is 4 and 104 / 5 is 20.
        const int slot = Form->ItemColorPanel()->width() / n;
        EXPECT_LE(slot, 20);
        EXPECT_GE(slot, 4);
        // The next width needs a new window, because the test is about the size a window starts
        // with.
        Form.reset();
    }
}

TEST_F(ToolBarTest, ChoosingAZoomItemZoomsMarksTheDocumentAndFollowsTheMenu)
{
    Start();
    auto* box = Find<QComboBox>("ZoomComboBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->currentText(), QStringLiteral("100"));
    EXPECT_EQ(box->toolTip(), QStringLiteral("Timechart zoom (100 %)"));
    // The flag has to be clear here, as the loop does not reset it: the first choice must be what
    // sets it.
    ASSERT_FALSE(Form->Modified());
    // The box starts at 100 and each value differs from the one before, so every choice is a real
    // change, both up and down.
    for (const int percent : {150, 25, 200}) {
        const QString text = QString::number(percent);
        ChooseItem(box, text);
        EXPECT_EQ(Form->GetZoom(), percent);
        EXPECT_TRUE(Form->Modified());
        EXPECT_TRUE(Form->ViewItem(QStringLiteral("zoom") + text)->isChecked());
        EXPECT_EQ(box->toolTip(), QStringLiteral("Timechart zoom (%1 %)").arg(percent));
        EXPECT_EQ(Form->GetDayWidth(), Form->GetDayWidthAtZoom(0));
    }
    // The menu's choice shows in the box.
    Form->ViewItem(QStringLiteral("zoom50"))->trigger();
    EXPECT_EQ(box->currentText(), QStringLiteral("50"));
    EXPECT_EQ(box->toolTip(), QStringLiteral("Timechart zoom (50 %)"));
}

TEST_F(ToolBarTest, ChoosingATransparencyItemIsNoChangeOfTheDocument)
{
    Start();
    auto* box = Find<QComboBox>("TransparenceComboBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->currentText(), QStringLiteral("50"));
    for (const int percent : {70, 100}) {
        ChooseItem(box, QString::number(percent));
        EXPECT_EQ(Form->GetTransparency(), percent);
        EXPECT_EQ(box->toolTip(), QStringLiteral("Transparency for filtered Tasks (%1 %)").arg(percent));
        EXPECT_TRUE(Form->ViewItem(QStringLiteral("transparency%1").arg(percent))->isChecked());
    }
    // Relies on 100 being the last choice of the loop: full transparency leaves an alpha of 0.
    EXPECT_EQ(Form->FilteredBarAlpha(), 0);
    // Unlike the zoom, the transparency must leave the document unmodified, even after several
    // choices.
    EXPECT_FALSE(Form->Modified());
}

TEST_F(ToolBarTest, TheRowSetButtonsMenuSetsTheRowSetAndTheButtonShowsItsPicture)
{
    Start();
    auto* button = Find<QToolButton>("ToolButton12");
    ASSERT_NE(button, nullptr);
    // An item's index in this menu is also the number of its row set, which the loop below uses
    // for both.
    const QList<QAction*> items = Form->ItemStructDropdownMenu()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(IconImage(button->icon()), IconImage(items[0]->icon()));
    const int threeLines = Form->RowHeight(0);
    // The form starts with row set 0, so going 2, 1, 0 makes each choice a change and ends where
    // it began; the row height can then be compared with the first one.
    for (const int tag : {2, 1, 0}) {
        AnswerWhenPopup([tag](QMenu* menu) {
            QAction* item = menu->actions().value(tag);
            // value() gives null for an index past the end, and the ASSERT then leaves only this
            // function, not the test.
            ASSERT_NE(item, nullptr);
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        });
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !QApplication::activePopupWidget(); }, orvtest::HangCeiling));
        EXPECT_EQ(Form->GetRowSet(), static_cast<TRowSet>(tag));
        EXPECT_EQ(IconImage(button->icon()), IconImage(items.value(tag)->icon())) << tag;
    }
    // One text line is a third of the row.
    EXPECT_EQ(Form->RowHeight(0), threeLines);
}

// The row-set choices show their pictures whole (96 x 40, wider than the
// menu's icon strip): each item is as high as its picture and 6 pixels more.
TEST_F(ToolBarTest, TheRowSetMenuShowsItsPicturesWhole)
{
    Start();
    auto* button = Find<QToolButton>("ToolButton12");
    ASSERT_NE(button, nullptr);
    // Both results stay 0 if the menu never shows, so the checks at the end fail then too.
    int itemHeight = 0;
    int longestGreen = 0;
    AnswerWhenPopup([&](QMenu* menu) {
        QAction* item = menu->actions().value(0);
        ASSERT_NE(item, nullptr);
        const QRect r = menu->actionGeometry(item);
        itemHeight = r.height();
        // The loops use the item's widget coordinates as pixel positions in the image, which fits
        // a device pixel ratio of 1.
        const QImage image = menu->grab().toImage();
        orvtest::SaveImage(image, QStringLiteral("row-set-menu.png"));
        // The picture's green ground, lightened at rest: one run across its width.
        for (int y = r.top() + 4; y < r.bottom() - 4; ++y) {
            int run = 0;
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // A pixel counts as green when its green exceeds both red and blue by more than
                // 50. (120, 200, 140) lengthens the run; (160, 200, 140) sets it back to 0, as 200
                // is not above 210.
                run = c.green() > c.red() + 50 && c.green() > c.blue() + 50 ? run + 1 : 0;
                longestGreen = std::max(longestGreen, run);
            }
        }
        // Closes the menu without a choice; otherwise the wait after the click would run out.
        menu->close();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QApplication::activePopupWidget(); }));
    EXPECT_EQ(itemHeight, 40 + 6);
    // The picture is 96 pixels wide, so a run of 80 allows for some edge but not for a picture cut
    // to a narrow icon strip.
    EXPECT_GE(longestGreen, 80);
}

TEST_F(ToolBarTest, TheRowSetChoicesAreNamedForAReaderAndStillShowOnlyTheirPictures)
{
    Start();
    auto* button = Find<QToolButton>("ToolButton12");
    ASSERT_NE(button, nullptr);
    QStringList names;
    QList<int> widths;
    int menuWidth = 0;
    AnswerWhenPopup([&](QMenu* menu) {
        // Asks for the names the way a screen reader gets them, through the menu's accessible
        // interface.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(menu);
        ASSERT_NE(accessible, nullptr);
        for (int i = 0; i < accessible->childCount(); ++i) {
            QAccessibleInterface* item = accessible->child(i);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->role(), QAccessible::MenuItem);
            names.append(item->text(QAccessible::Name));
            auto* action = qobject_cast<QAction*>(item->object());
            ASSERT_NE(action, nullptr);
            // Nothing but the picture is drawn: the item has no caption.
            EXPECT_TRUE(action->text().isEmpty());
            widths.append(menu->actionGeometry(action).width());
        }
        menuWidth = menu->width();
        menu->close();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QApplication::activePopupWidget(); }));
    EXPECT_EQ(names, QStringList({QStringLiteral("Three text lines"), QStringLiteral("Two text lines"),
                                  QStringLiteral("One text line")}));
    // The menu is as narrow as a picture with its margins, no wider.
    ASSERT_EQ(widths.size(), 3);
    // The size check before this loop matters: with an empty list the loop would check nothing and
    // pass.
    for (int width : widths)
        EXPECT_LT(width, 96 + 60);
    EXPECT_LT(menuWidth, 96 + 70);
}

TEST_F(ToolBarTest, TheColumnWidthArrowsStepTheDayWidth)
{
    Start();
    auto* upDown = Find<TUpDown>("UpDownColumnWidth2");
    ASSERT_NE(upDown, nullptr);
    const int width = Form->ColWidth();
    struct Case
    {
        QToolButton* button;
        int width;
    };
    // The clicks build on each other, so each width is the expected total: from 20 they give 21,
    // 22 and then 21 again.
    for (const Case& c : {Case{upDown->UpButton(), width + 1}, Case{upDown->UpButton(), width + 2},
                          Case{upDown->DownButton(), width + 1}}) {
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(Form->ColWidth(), c.width);
    }
}

TEST_F(ToolBarTest, TypingInTheSearchBoxSelectsMatchesAndEnterFindsTheNext)
{
    Start();
    const std::vector<TEntryData*> entries = Tasks();
    ASSERT_GE(entries.size(), 10u);
    // The texts go into a column found by its role, so the test does not depend on the column
    // order.
    const int comment = Form->ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle);
    Form->SetCellText(entries[3], comment, QStringLiteral("Needle one"), eoQuiet);
    Form->SetCellText(entries[7], comment, QStringLiteral("needle two"), eoQuiet);
    TDocumentGridTree* tree = Form->TreeOfTable(tbTable);
    auto* edit = Find<QLineEdit>("Edit2");
    auto* findNext = Find<QToolButton>("ToolButton17");
    ASSERT_TRUE(edit && findNext);

    // The typed text matches neither cell's case, so finding "Needle one" shows that the search
    // ignores case.
    QTest::keyClicks(edit, QStringLiteral("NEEDLE"));
    EXPECT_TRUE(Form->IsEntrySelected(entries[3]));
    EXPECT_EQ(tree->SelectedCount(), 1u);
    EXPECT_EQ(tree->FocusedNode(), entries[3]->Node());
    // Return and the keypad's Enter are different keys in Qt, and both must search on. The
    // selection goes from entry 3 to 7, round to 3, and with the button to 7 again.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(Form->IsEntrySelected(entries[7]));
    QTest::keyClick(edit, Qt::Key_Enter);
    EXPECT_TRUE(Form->IsEntrySelected(entries[3])) << "from the top again";
    QTest::mouseClick(findNext, Qt::LeftButton);
    EXPECT_TRUE(Form->IsEntrySelected(entries[7]));
    // An emptied box, and text no cell holds, leave the selection.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    ASSERT_EQ(edit->text(), QString());
    EXPECT_TRUE(Form->IsEntrySelected(entries[7]));
    QTest::keyClicks(edit, QStringLiteral("~~~"));
    EXPECT_TRUE(Form->IsEntrySelected(entries[7]));
}

TEST_F(ToolBarTest, DraggingTheOverviewSplitterSnapsToWholeRowsAndIsAChange)
{
    Start();
    QSplitterHandle* handle = Form->Splitter3()->handle(1);
    // A splitter's handle(1) lies between its first two panes; handle(0) is always hidden.
    ASSERT_TRUE(handle && handle->isVisible());
    const int rows = Form->GetShownPositionCount();
    // With a single row, the one-pixel drag below would already be a whole row.
    ASSERT_GT(rows, 1);
    const int caption = Form->SmallTimeChartCaption()->height();
    const int start = Form->SmallTimeChartRowHeight();
    // Leaves room for the second case: from at most 5, two pixels more give 7, still under the
    // limit of 8.
    ASSERT_LT(start, 6);
    struct Case
    {
        int dy;
        int rowHeight;
        bool modified;
    };
    // Less than a row per resource changes nothing.
    const Case cases[] = {{1, start, false}, {2 * rows, start + 2, true}, {1000, 8, true}, {-1000, 1, true}};
    for (const Case& c : cases) {
        // Cleared for each case, so that the flag tells about this drag alone.
        Form->SetModified(false);
        DragHandle(handle, c.dy);
        EXPECT_EQ(Form->SmallTimeChartRowHeight(), c.rowHeight) << c.dy;
        // No pixels are left over: 12 rows of 5 under a caption of 20 make 80, for the bar and for
        // its pane alike.
        EXPECT_EQ(Form->SmallTimeChartBar()->height(), caption + rows * c.rowHeight) << c.dy;
        EXPECT_EQ(Form->Splitter3()->sizes().value(0), caption + rows * c.rowHeight) << c.dy;
        EXPECT_EQ(Form->Modified(), c.modified) << c.dy;
    }
    // The overview's bar and its splitter hide and show together.
    Form->ViewItem(QStringLiteral("smalltimechart"))->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !handle->isVisible(); }, orvtest::HangCeiling));
    EXPECT_FALSE(Form->SmallTimeChart()->isVisible());
    Form->ViewItem(QStringLiteral("smalltimechart"))->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return handle->isVisible(); }, orvtest::HangCeiling));
}

TEST_F(ToolBarTest, FreshSettingsGiveTheChartMostOfTheWindowAndAStoredHeightWins)
{
    struct Case
    {
        QSize window;
        int storedHeight; // 0: none stored
        // Null for the stored height, whose pass ends before the name is used.
        const char* png;
    };
    const Case cases[] = {{QSize(1024, 700), 0, "window-1024x700.png"},
                          {QSize(1600, 900), 0, "window-1600x900.png"},
                          {QSize(1600, 900), 260, nullptr}};
    for (const Case& c : cases) {
        // The folder is shared by all passes, so a file left by an earlier one must go. Removing a
        // missing file does no harm.
        QFile::remove(SettingsFile());
        if (c.storedHeight > 0)
            WriteSettings({{QStringLiteral("TimeChartHeight"), c.storedHeight}});
        Start(c.window);
        // The rows may not all be there when Start returns, and the heights below are measured
        // against a filled chart.
        ASSERT_TRUE(RunLoopUntil([&] { return Form->GetShownPositionCount() == 12; }, orvtest::HangCeiling));
        QSplitterHandle* handle = Form->Splitter1()->handle(1);
        EXPECT_TRUE(handle->isVisible());
        EXPECT_EQ(handle->height(), TMainFormViews::SplitterThickness);
        // A stored height is taken as it is; the proportions below are only for a window without
        // one.
        if (c.storedHeight > 0) {
            EXPECT_EQ(Form->TimeChartHeight(), c.storedHeight);
            continue;
        }
        const int chart = Form->TimeChartPanel()->height();
        EXPECT_GT(chart, 2 * TableAreaHeight()) << c.png;
        EXPECT_GE(TableAreaHeight(), 150) << c.png;
        // Several resource rows show at once.
        EXPECT_GE(Form->TimeChart()->height() / Form->RowHeight(0), 4) << c.png;
        orvtest::SaveImage(Form->grab().toImage(), QLatin1String(c.png));
        Form.reset();
    }
}

TEST_F(ToolBarTest, TheChartsSplitterKeepsTheChartsHeaderAndSomeRows)
{
    Start();
    // The space above the chart's rows inside the panel, which the smallest panel still has to
    // hold.
    const int above = Form->TimeChart()->mapTo(Form->TimeChartPanel(), QPoint(0, 0)).y();
    QSplitterHandle* handle = Form->Splitter1()->handle(1);
    // Much further than the 700 pixel window is high, so the splitter stops at its own limit.
    DragHandle(handle, -2000);
    const int least = Form->TimeChartPanel()->height();
    EXPECT_GE(least, above + 30);
    EXPECT_GE(Form->TimeChart()->height(), 20);
    EXPECT_FALSE(Form->TimeChartPanel()->isHidden());
    DragHandle(handle, 60);
    // This splitter follows the mouse to the pixel; it does not snap to whole rows like the
    // overview's.
    EXPECT_EQ(Form->TimeChartPanel()->height(), least + 60);
}

TEST_F(ToolBarTest, TheEditorWindowOpensBesideTheTablesOrWhereItWasStored)
{
    struct Case
    {
        std::optional<QPoint> stored;
    };
    for (const Case& c : {Case{std::nullopt}, Case{QPoint(150, 160)}}) {
        QFile::remove(SettingsFile());
        if (c.stored)
            WriteSettings(
                {{QStringLiteral("editorleft"), c.stored->x()}, {QStringLiteral("editortop"), c.stored->y()}});
        Start();
        Form->ViewItem(QStringLiteral("editorasform"))->trigger();
        // A click on a row selects it; the editor follows the selection.
        TDocumentGridTree* tree = Form->TreeOfTable(tbTable);
        // NoColumn asks for the rectangle of the whole row, and its centre is clicked in the
        // viewport's coordinates.
        const QPoint onRow = tree->GetDisplayRect(tree->GetFirst(), NoColumn, false).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, onRow);
        QWidget* editor = Form->EditorForm();
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor->isVisible(); }, orvtest::HangCeiling));
        EXPECT_EQ(editor->width(), 300);
        EXPECT_LE(editor->height(), 300);
        EXPECT_GE(editor->height(), 100);
        if (c.stored) {
            // A stored position is used exactly, so the checks on placement below do not apply to
            // it.
            EXPECT_EQ(editor->pos(), *c.stored);
            continue;
        }
        // Over the right end of the table area, on the screen, below the menus.
        const QWidget* tables = Form->PageControl1();
        // The editor is a window of its own, so the table area, the screen and the menu bar's
        // lower edge are all compared in global coordinates.
        const QRect area(tables->mapToGlobal(QPoint(0, 0)), tables->size());
        const QRect screen = Form->screen()->availableGeometry();
        // The frame includes the title bar, which has to be on the screen and below the menus as
        // well.
        const QRect frame = editor->frameGeometry();
        EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y();
        EXPECT_GT(frame.top(), Form->menuBar()->mapToGlobal(QPoint(0, Form->menuBar()->height())).y());
        EXPECT_TRUE(frame.intersects(area)) << frame.x() << "," << frame.y();
        EXPECT_EQ(Form->GetEditorWindowPos(), editor->pos());
        orvtest::SaveImage(editor->grab().toImage(), QStringLiteral("editor-window.png"));
        Form.reset();
    }
}
