// The commands on the plan as a person reaches them in the window: the two
// overlap solvers in the Edit menu, "Split Task here" on a bar's menu,
// "Goto Date..." with its dialog and key, bars dragged onto another group's
// tab, the tool bar's recent files and the un-archive dialog.
#include "AnsweredForm.h"
#include "MenuClicks.h"
#include "PlanStart.h"
#include "SamplePlan.h"
#include "app/DialogGoto.h"
#include "app/DialogUnArchiv.h"
#include "app/MainForm.h"
#include "app/PrintDates.h"
#include "common/HangCeiling.h"
#include "common/ModalAnswer.h"
#include "common/TestSupport.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

using orvapp::ClickInPopupWhenShown;
using orvapp::ClickMenuPath;
using orvapp::CloseMenus;
using orvapp::MenuItem;
using orvapp::OpenBarMenu;
using orvapp::PlainCaption;
using orvtest::RunLoopUntil;

const QString Edit = QStringLiteral("&Edit");
const QString Solve = QStringLiteral("Solve Interleaving");
const QString SolveEach = QStringLiteral("Solve Interleaving in each resource");

// Each entry's cells by id: what one Undo has to bring back.
std::map<int, QStringList> CellsById(TMainForm& form)
{
    std::map<int, QStringList> cells;
    form.ForEachEntryOfBothTables(esAll, [&](TEntryData* entry) { cells[entry->Id()] = entry->Cells(); });
    return cells;
}

// The enabled state of an item of a bar menu, read while the menu is open.
bool OpenedEnabled(TMainForm& form, const QString& title, const QString& caption)
{
    bool enabled = false;
    if (QMenu* menu = OpenBarMenu(form, title)) {
        if (const QAction* item = MenuItem(menu, caption))
            enabled = item->isEnabled();
    }
    CloseMenus();
    return enabled;
}

class PlanCommandsTest : public testing::Test
{
protected:
    QTemporaryDir Folder;
    QString Plan;
    std::unique_ptr<orvapp::TAnsweredForm> Form;

    void SetUp() override
    {
        ASSERT_TRUE(Folder.isValid());
        Plan = orvapp::CopySample(Folder, QStringLiteral("plan.orv"));
        QFile::setPermissions(Plan, QFile::ReadOwner | QFile::WriteOwner);
        Form = std::make_unique<orvapp::TAnsweredForm>();
        // As the program starts with the document; then the overlaps known.
        orvapp::StartWithPlan(*Form, Plan, [this] { return Form->HasOverlapList(); });
    }

    void TearDown() override
    {
        CloseMenus();
        if (Form) {
            Form->SetModified(false);
            Form->close();
        }
    }

    QWidget* Chart() const { return Form->TimeChart(); }

    // A Tasks bar whose middle is in sight, at least `days` wide, and a point on it.
    TEntryData* BarInSight(int days, QPoint& grip)
    {
        // The chart at the first entries, its bars in sight, and standing
        // still: a slide still under way would move the bars under the mouse.
        EXPECT_TRUE(RunLoopUntil([&] { return orvtest::IdleWorkDone(*Form); }, orvtest::HangCeiling));
        Form->ScrollTimeChartToDate(Form->EntrySpanFirst());
        QCoreApplication::processEvents();
        EXPECT_TRUE(RunLoopUntil([&] { return orvtest::IdleWorkDone(*Form); }, orvtest::HangCeiling));
        TEntryData* found = nullptr;
        Form->ForEachEntry(tbTable, esAll, [&](TEntryData* entry) {
            if (found || !Form->IsEntryValid(entry))
                return;
            const QRect r = Form->EntryRect(entry, Form->FirstRow(), Form->ChartOrigin(), Form->GetChartEndDate(),
                                            Form->RowHeight(0), Chart()->width(), false);
            if (r.width() >= days * Form->GetDayWidth() && Chart()->rect().adjusted(20, 10, -20, -10).contains(r)) {
                found = entry;
                grip = r.center();
            }
        });
        return found;
    }

    void MoveOnChart(const QPoint& p, Qt::MouseButtons buttons)
    {
        QMouseEvent event(QEvent::MouseMove, p, Chart()->mapToGlobal(p), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(Chart(), &event);
    }
};

} // namespace

// Both solvers sit in the Edit menu, enabled while overlaps are listed; a
// click solves, and one Undo brings every entry back.
TEST_F(PlanCommandsTest, TheSolversOfTheEditMenuAreEachOneUndoStep)
{
    struct Case
    {
        QString Caption;
        std::vector<int> Answers;
    };
    // The overlap lies on a single-row resource: the per-resource solver asks to add a row.
    for (const Case& c : {Case{Solve, {}}, Case{SolveEach, {mrYes}}}) {
        SCOPED_TRACE(c.Caption.toStdString());
        ASSERT_TRUE(Form->HasOverlapList());
        EXPECT_TRUE(OpenedEnabled(*Form, Edit, Solve));
        EXPECT_TRUE(OpenedEnabled(*Form, Edit, SolveEach));
        const std::map<int, QStringList> before = CellsById(*Form);
        const QStringList positions = Form->GetColumnItems(tbTable, Form->ColumnOfRole(tbTable, TColumnRole::Position))
                                          .ToStringList();
        Form->Answers = c.Answers;
        Form->Messages.clear();
        ASSERT_TRUE(ClickMenuPath(*Form, {Edit, c.Caption}));
        ASSERT_TRUE(RunLoopUntil([&] { return !Form->HasOverlapList(); }, orvtest::HangCeiling));
        EXPECT_NE(CellsById(*Form), before);
        EXPECT_EQ(Form->Messages.size(), c.Answers.size()) << Form->Messages.join(u'|').toStdString();
        // Nothing left to solve: both items are disabled.
        EXPECT_FALSE(OpenedEnabled(*Form, Edit, Solve));
        EXPECT_FALSE(OpenedEnabled(*Form, Edit, SolveEach));

        QTest::keyClick(Form.get(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(CellsById(*Form), before);
        EXPECT_EQ(Form->GetColumnItems(tbTable, Form->ColumnOfRole(tbTable, TColumnRole::Position)).ToStringList(),
                  positions);
        ASSERT_TRUE(RunLoopUntil([&] { return Form->HasOverlapList(); }, orvtest::HangCeiling));
    }
}

// A right click on a bar opens its menu; "Split Task here" cuts that bar at
// the day under the mouse into two entries, undone in one step.
TEST_F(PlanCommandsTest, SplitTaskHereCutsTheBarAtTheDayUnderTheMouse)
{
    // Split waits until nothing overlaps.
    ASSERT_TRUE(ClickMenuPath(*Form, {Edit, Solve}));
    ASSERT_TRUE(RunLoopUntil([&] { return !Form->HasOverlapList(); }, orvtest::HangCeiling));
    QPoint grip;
    TEntryData* bar = BarInSight(4, grip);
    ASSERT_NE(bar, nullptr);
    const int id = bar->Id();
    const double start = Form->EntryStart(bar);
    const int64_t length = Form->EntryLengthMinutes(bar);
    const int entries = Form->GetEntryCount(tbTable);
    const std::map<int, QStringList> before = CellsById(*Form);
    // Two days into the bar, on its row.
    const QRect r = Form->EntryRect(bar, Form->FirstRow(), Form->ChartOrigin(), Form->GetChartEndDate(),
                                    Form->RowHeight(0), Chart()->width(), false);
    const QPoint at(r.left() + 2 * Form->GetDayWidth() + Form->GetDayWidth() / 2, grip.y());
    const double day = std::floor(Form->ChartOrigin() + double(at.x()) / Form->GetDayWidth());
    ASSERT_GT(day, start);
    Form->Messages.clear();

    MoveOnChart(at, Qt::NoButton);
    QApplication::processEvents();
    bool shown = false;
    ClickInPopupWhenShown(QStringLiteral("Split Task here"), QStringLiteral("bar-menu-split.png"), shown);
    QTest::mousePress(Chart(), Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(Chart(), Qt::RightButton, Qt::NoModifier, at);
    ASSERT_TRUE(RunLoopUntil([&] { return shown; }, orvtest::HangCeiling));
    ASSERT_TRUE(RunLoopUntil([&] { return Form->GetEntryCount(tbTable) == entries + 1; }, orvtest::HangCeiling));

    EXPECT_EQ(Form->FindEntryById(id), nullptr) << "the split entry is gone";
    ASSERT_EQ(Form->Messages.size(), 1);
    EXPECT_EQ(Form->Messages[0], QStringLiteral("Split task at this position (%1)?").arg(Form->DateTimeToCellText(day)));
    std::vector<TEntryData*> parts;
    Form->ForEachEntry(tbTable, esAll, [&](TEntryData* entry) {
        if (!before.count(entry->Id()))
            parts.push_back(entry);
    });
    ASSERT_EQ(parts.size(), 2u);
    std::sort(parts.begin(), parts.end(),
              [&](TEntryData* a, TEntryData* b) { return Form->EntryStart(a) < Form->EntryStart(b); });
    EXPECT_DOUBLE_EQ(Form->EntryStart(parts[0]), start);
    EXPECT_DOUBLE_EQ(Form->EntryStart(parts[1]), day);
    EXPECT_EQ(Form->EntryLengthMinutes(parts[0]) + Form->EntryLengthMinutes(parts[1]), length);

    orvtest::ReturnToWindow(Form.get());
    QTest::keyClick(Form.get(), Qt::Key_Z, Qt::ControlModifier);
    const std::map<int, QStringList> after = CellsById(*Form);
    for (const auto& [id, cells] : before) {
        const auto found = after.find(id);
        EXPECT_TRUE(found != after.end()) << "entry " << id << " missing after undo";
        if (found != after.end()) {
            EXPECT_EQ(found->second.join('|').toStdString(), cells.join('|').toStdString()) << "entry " << id;
        }
    }
    EXPECT_EQ(after.size(), before.size());
}

// While overlaps are listed the bar menu offers the split disabled.
TEST_F(PlanCommandsTest, SplitIsDisabledWhileOverlapsAreListed)
{
    QPoint grip;
    TEntryData* bar = BarInSight(2, grip);
    ASSERT_NE(bar, nullptr);
    const int entries = Form->GetEntryCount(tbTable);
    MoveOnChart(grip, Qt::NoButton);
    QApplication::processEvents();
    bool shown = false;
    ClickInPopupWhenShown(QStringLiteral("Split Task here"), QString(), shown);
    QTest::mousePress(Chart(), Qt::RightButton, Qt::NoModifier, grip);
    QTest::mouseRelease(Chart(), Qt::RightButton, Qt::NoModifier, grip);
    ASSERT_TRUE(RunLoopUntil([&] { return shown; }, orvtest::HangCeiling));
    CloseMenus();
    QApplication::processEvents();
    EXPECT_EQ(Form->GetEntryCount(tbTable), entries);
    EXPECT_TRUE(Form->Messages.isEmpty());
}

// Ctrl+G and the View menu's "Goto Date..." show the go-to dialog with the
// chart's left date; OK moves the chart there, Cancel changes nothing.
TEST_F(PlanCommandsTest, GotoDateMovesTheChartToTheChosenDay)
{
    const double origin = Form->ChartOrigin();
    // A day among the entries, where the chart can stand.
    double target = std::floor(Form->EntrySpanFirst()) + 10;
    if (target == std::floor(origin))
        target += 7;
    double offered = 0;
    orvtest::AnswerWhenModal<TGotoDialog>([&](TGotoDialog* dialog) {
        offered = dialog->Date();
        dialog->DateTimePicker1->setDate(QDateOfDate(target));
        orvtest::SaveImage(dialog->grab().toImage(), QStringLiteral("goto-dialog.png"));
        QTest::mouseClick(dialog->Button1, Qt::LeftButton);
    });
    QTest::keyClick(Form.get(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(offered, std::floor(origin));
    ASSERT_TRUE(RunLoopUntil([&] { return Form->ChartOrigin() == target; }, orvtest::HangCeiling))
        << Form->ChartOrigin() - target;
    EXPECT_LE(Form->FirstDate(), target);

    // Cancel leaves the chart where it is.
    orvtest::AnswerWhenModal<TGotoDialog>([&](TGotoDialog* dialog) {
        dialog->DateTimePicker1->setDate(QDateOfDate(target - 20));
        QTest::mouseClick(dialog->Button2, Qt::LeftButton);
    });
    ASSERT_TRUE(ClickMenuPath(*Form, {QStringLiteral("&View"), QStringLiteral("Goto Date...")}));
    QTest::qWait(200);
    EXPECT_EQ(Form->ChartOrigin(), target);
}

// A day far beyond the plan's tasks, and one far before them: the chart
// goes there and stays, whatever span the tasks cover.
TEST_F(PlanCommandsTest, GotoDateOutsideTheTasksSpanShowsTheChosenDay)
{
    for (const double target : {std::floor(Form->EntrySpanLast()) + 240, std::floor(Form->EntrySpanFirst()) - 170}) {
        ASSERT_TRUE(RunLoopUntil([&] { return orvtest::IdleWorkDone(*Form); }, 10000));
        orvtest::AnswerWhenModal<TGotoDialog>([&](TGotoDialog* dialog) {
            dialog->DateTimePicker1->setDate(QDateOfDate(target));
            QTest::mouseClick(dialog->Button1, Qt::LeftButton);
        });
        QTest::keyClick(Form.get(), Qt::Key_G, Qt::ControlModifier);
        ASSERT_TRUE(RunLoopUntil([&] { return Form->ChartOrigin() == target; }, 5000))
            << QDateOfDate(Form->ChartOrigin()).toString().toStdString() << " instead of "
            << QDateOfDate(target).toString().toStdString();
        // And it stays there once the deferred work is done.
        ASSERT_TRUE(RunLoopUntil([&] { return orvtest::IdleWorkDone(*Form); }, 10000));
        QTest::qWait(100);
        EXPECT_EQ(Form->ChartOrigin(), target);
        // The closed dialog hands the keys back to the window.
        orvtest::ReturnToWindow(Form.get());
    }
}

// A click on a group tab names that group in the status bar's count.
TEST_F(PlanCommandsTest, TheStatusBarNamesTheGroupTabChosenWithTheMouse)
{
    QTabBar* tabs = Form->TabControl1();
    ASSERT_NE(tabs, nullptr);
    ASSERT_GE(tabs->count(), 2);
    const QString group = tabs->tabText(1);
    ASSERT_NE(Form->findChild<QLabel*>(QStringLiteral("StatusPanel1")), nullptr);
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
    ASSERT_EQ(Form->GetGroupTabIndex(), 1);
    ASSERT_TRUE(RunLoopUntil([&] { return orvtest::IdleWorkDone(*Form); }, 10000));
    EXPECT_TRUE(Form->findChild<QLabel*>(QStringLiteral("StatusPanel1"))->text().startsWith(QStringLiteral("in ") + group + QStringLiteral(":")))
        << Form->findChild<QLabel*>(QStringLiteral("StatusPanel1"))->text().toStdString();
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(0).center());
    ASSERT_TRUE(RunLoopUntil([&] { return orvtest::IdleWorkDone(*Form); }, 10000));
    EXPECT_TRUE(Form->findChild<QLabel*>(QStringLiteral("StatusPanel1"))->text().startsWith(QStringLiteral("in ") + tabs->tabText(0) + QStringLiteral(":")))
        << Form->findChild<QLabel*>(QStringLiteral("StatusPanel1"))->text().toStdString();
}

// Bars dragged with the mouse onto another group's tab switch the chart to
// that group after the countdown, and keep being dragged there.
TEST_F(PlanCommandsTest, DraggingBarsOntoAnotherGroupsTabSwitchesTheGroup)
{
    QTabBar* tabs = Form->TabControl1();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 3);
    ASSERT_EQ(Form->GetGroupTabIndex(), 0);
    QPoint grip;
    TEntryData* bar = BarInSight(1, grip);
    ASSERT_NE(bar, nullptr);
    MoveOnChart(grip, Qt::NoButton);
    QApplication::processEvents();
    QTest::mousePress(Chart(), Qt::LeftButton, Qt::NoModifier, grip);
    ASSERT_EQ(Form->DragMode(), 3);
    // The chart holds the mouse: the moves onto the tab bar come to it.
    const QPoint onTab = Chart()->mapFrom(Form.get(), tabs->mapTo(Form.get(), tabs->tabRect(2).center()));
    ASSERT_LT(onTab.y(), 0);
    QTest::mouseMove(Chart(), grip + QPoint(0, -5));
    QTest::mouseMove(Chart(), onTab);
    EXPECT_TRUE(Form->ChangeGroupTimer().isActive());
    const QCursor grabbed = Chart()->cursor();
    ASSERT_TRUE(RunLoopUntil([&] { return Form->GetGroupTabIndex() == 2; }, orvtest::HangCeiling));
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_TRUE(Form->IsEntrySelected(bar));
    EXPECT_FALSE(Form->IsEntryHidden(bar)) << "the dragged bar is shown in the new group";
    (void)grabbed;
    QTest::mouseRelease(Chart(), Qt::LeftButton, Qt::NoModifier, onTab);
}

// Resting over the own tab does not switch anything.
TEST_F(PlanCommandsTest, DraggingOverTheCurrentTabSwitchesNothing)
{
    QTabBar* tabs = Form->TabControl1();
    QPoint grip;
    TEntryData* bar = BarInSight(1, grip);
    ASSERT_NE(bar, nullptr);
    MoveOnChart(grip, Qt::NoButton);
    QApplication::processEvents();
    QTest::mousePress(Chart(), Qt::LeftButton, Qt::NoModifier, grip);
    const QPoint onTab = Chart()->mapFrom(Form.get(), tabs->mapTo(Form.get(), tabs->tabRect(0).center()));
    QTest::mouseMove(Chart(), onTab);
    EXPECT_FALSE(Form->ChangeGroupTimer().isActive());
    QTest::qWait(700);
    EXPECT_EQ(Form->GetGroupTabIndex(), 0);
    QTest::mouseRelease(Chart(), Qt::LeftButton, Qt::NoModifier, onTab);
}

// The tool bar's "Open" button drops the recent files down; choosing one opens it.
TEST_F(PlanCommandsTest, TheToolBarDropsTheRecentFilesDown)
{
    const QString second = orvapp::CopySample(Folder, QStringLiteral("second.orv"));
    Form->OpenDocument(second);
    ASSERT_EQ(Form->DocumentFileName(), second);
    auto* button = Form->findChild<QToolButton*>(QStringLiteral("ToolButtonOpen"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    ASSERT_NE(button->menu(), nullptr);
    QStringList listed;
    for (const QAction* item : button->menu()->actions())
        listed.append(item->text());
    EXPECT_EQ(listed, (QStringList{QStringLiteral("1. ") + second, QStringLiteral("2. ") + Plan}));

    bool shown = false;
    ClickInPopupWhenShown(QStringLiteral("2. ") + Plan, QString(), shown);
    // The arrow at the button's right edge.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(button->width() - 3, button->height() / 2));
    ASSERT_TRUE(RunLoopUntil([&] { return shown; }, orvtest::HangCeiling));
    ASSERT_TRUE(RunLoopUntil([&] { return Form->DocumentFileName() == Plan; }, orvtest::HangCeiling));
}

// The archive's submenu, laid out hidden, also holds the un-archive dialog.
TEST_F(PlanCommandsTest, TheArchiveSubmenuShowsTheUnArchiveDialog)
{
    QMenu* extras = orvapp::BarMenu(*Form, QStringLiteral("Extras"));
    ASSERT_NE(extras, nullptr);
    QAction* archive = MenuItem(extras, QStringLiteral("Archive"));
    ASSERT_NE(archive, nullptr);
    ASSERT_NE(archive->menu(), nullptr);
    QStringList captions;
    for (const QAction* item : archive->menu()->actions())
        captions.append(PlainCaption(item->text()));
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Tabelle archivieren..."),
                                     QString::fromUtf8("Archivierung rückgängig machen..."),
                                     QString::fromUtf8("Archiv löschen")}));
    EXPECT_FALSE(archive->isVisible());
    bool seen = false;
    orvtest::AnswerWhenModal<TUnArchivDialog>([&](TUnArchivDialog* dialog) {
        seen = dialog->isVisible();
        QTest::mouseClick(dialog->Button2, Qt::LeftButton);
    });
    MenuItem(archive->menu(), QString::fromUtf8("Archivierung rückgängig machen..."))->trigger();
    EXPECT_TRUE(seen);
    // Clearing the archive does nothing.
    const std::map<int, QStringList> before = CellsById(*Form);
    MenuItem(archive->menu(), QString::fromUtf8("Archiv löschen"))->trigger();
    EXPECT_EQ(CellsById(*Form), before);
}
