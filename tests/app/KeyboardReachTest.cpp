// The main window by keyboard alone: Tab walks it in the order it is seen,
// the entry commands show their keys in the Edit menu and the keys do what
// the items do, and the two "New" items of the File menu tell themselves apart.
#include "AnsweredForm.h"
#include "MenuClicks.h"
#include "PlanStart.h"
#include "SamplePlan.h"
#include "common/HangCeiling.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QToolBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using orvapp::MenuItem;
using orvtest::RunLoopUntil;

// Each test gets its own form and its own copy of the sample plan, so entries added or deleted in
// one test don't reach the next.
class KeyboardReachTest : public ::testing::Test
{
protected:
    // Declared before the form, so it is destroyed after it: the plan's folder still exists while
    // the form goes down.
    QTemporaryDir Folder;
    orvapp::TAnsweredForm Form;

    void SetUp() override
    {
        // An ASSERT that fails inside StartWithPlan only leaves that function; the wrapper makes
        // SetUp fail as well, and then the test body is not run.
        ASSERT_NO_FATAL_FAILURE(
            orvapp::StartWithPlan(Form, orvapp::CopySample(Folder, QStringLiteral("plan.orv")), [] { return true; }));
    }

    TDocumentGridTree& Tree() { return *Form.TreeOfTable(tbTable); }

    // Waits until the focus has really moved, because the keys that follow go to whichever widget
    // has it. A failed ASSERT leaves only this helper; the calling test goes on.
    void FocusOn(QWidget* widget)
    {
        widget->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(RunLoopUntil([&] { return QApplication::focusWidget() == widget; }, orvtest::HangCeiling));
    }

    // Clears the selection first so that exactly one row is selected; the entry counts expected
    // after copying and deleting rest on that.
    void SelectFirstRow()
    {
        PGridNode first = Tree().GetFirstVisible();
        Tree().ClearSelection();
        Tree().SetSelected(first, true);
        Tree().SetFocusedNode(first);
    }

    // Where a widget lies in the window, as a person names the parts.
    QString PartOf(const QWidget* widget)
    {
        if (!widget)
            return QStringLiteral("nothing");
        if (widget == Form.TabControl1())
            return QStringLiteral("groups");
        // isAncestorOf is false for the widget itself, so a container that takes the focus itself
        // is not counted as its part and falls through to the class name below.
        if (Form.PageControl1()->isAncestorOf(widget))
            return QStringLiteral("table");
        if (Form.EditorPanel()->isAncestorOf(widget))
            return QStringLiteral("editor");
        if (widget == Form.TimeChart())
            return QStringLiteral("chart");
        if (Form.ToolBar1()->isAncestorOf(widget))
            return QStringLiteral("tool bar");
        // An unexpected stop is listed by class and object name, so a failed comparison shows
        // which widget it was.
        return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName();
    }

    // The parts Tab (or Shift+Tab) passes through, once round the window
    // from the group tabs; each part once, however many stops it has.
    QStringList Walk(bool forward)
    {
        QStringList parts;
        FocusOn(Form.TabControl1());
        // The limit ends the walk if Tab never comes back to the group tabs.
        for (int step = 0; step < 200; ++step) {
            QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Tab : Qt::Key_Backtab,
                            forward ? Qt::NoModifier : Qt::ShiftModifier);
            QWidget* now = QApplication::focusWidget();
            const QString part = PartOf(now);
            // Checked before the append, so the starting point never appears in the list.
            if (now == Form.TabControl1())
                break;
            // Only neighbours are merged: table, table, editor gives table, editor, but table,
            // editor, table stays three entries and fails the comparison with the expected order.
            if (parts.isEmpty() || parts.last() != part)
                parts.append(part);
        }
        return parts;
    }
};

TEST_F(KeyboardReachTest, TabWalksTheWindowInTheOrderItIsSeen)
{
    ASSERT_TRUE(Form.TabControl1()->isVisible());
    SelectFirstRow();
    // Tab passes over hidden widgets, so the walk must not start before the editor is shown.
    ASSERT_TRUE(RunLoopUntil([&] { return Form.EditorPanel()->isVisible(); }, orvtest::HangCeiling));
    const QStringList seen{"table", "editor", "chart", "tool bar"};
    EXPECT_EQ(Walk(true), seen);
    QStringList back = seen;
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(Walk(false), back);
}

TEST_F(KeyboardReachTest, TheEditorsFieldsAreWalkedFromTopToBottom)
{
    SelectFirstRow();
    ASSERT_TRUE(RunLoopUntil([&] { return Form.EditorPanel()->isVisible(); }, orvtest::HangCeiling));
    // Focus given to a widget with a proxy lands on the proxy, and FocusOn waits for the very
    // widget it was given.
    FocusOn(Tree().viewport()->focusProxy() ? Tree().viewport()->focusProxy() : &Tree());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // One below the lowest row, so a first field in row 0 passes. Rows 0, 1, 3 are accepted; 0, 2,
    // 1 fails at the 1, and so does a repeated row.
    int lastRow = -1;
    int fields = 0;
    while (Form.EditorPanel()->isAncestorOf(QApplication::focusWidget()) && fields < 100) {
        const QVariant row = QApplication::focusWidget()->property("row");
        ASSERT_TRUE(row.isValid()) << QApplication::focusWidget()->metaObject()->className();
        EXPECT_GT(row.toInt(), lastRow);
        lastRow = row.toInt();
        ++fields;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // Without this, a Tab that never entered the editor would skip the loop and check no row at
    // all.
    EXPECT_GT(fields, 3);
    EXPECT_EQ(QApplication::focusWidget(), Form.TimeChart());
}

TEST_F(KeyboardReachTest, TheEntryCommandsShowTheirKeysInTheMenuAndTheKeysRunThem)
{
    const struct
    {
        const char* Caption;
        QKeySequence Key;
        int Added; // entries the key adds to the table
    } cases[] = {
        {"Add Task", QKeySequence(Qt::Key_Insert), 1},
        {"copy this Task", QKeySequence(Qt::CTRL | Qt::Key_D), 1},
        {"Delete Selected Tasks", QKeySequence(Qt::Key_Delete), -1},
    };
    // Each command runs once on the tree and once on the chart. From n entries the counts go n+1,
    // n+2, n+3, n+4, then back to n+3 and n+2, so the deletions take away no more than was added.
    for (const auto& c : cases) {
        QAction* item = MenuItem(Form.EditMenu(), QString::fromLatin1(c.Caption));
        ASSERT_NE(item, nullptr) << c.Caption;
        EXPECT_EQ(item->shortcut(), c.Key) << c.Caption;
        for (QWidget* where : {static_cast<QWidget*>(&Tree()), static_cast<QWidget*>(Form.TimeChart())}) {
            SelectFirstRow();
            FocusOn(where);
            // Read anew each round, since the rounds before have changed the table.
            const int before = Form.GetEntryCount(tbTable);
            QTest::keySequence(where, c.Key);
            EXPECT_EQ(Form.GetEntryCount(tbTable), before + c.Added) << c.Caption << " on " << PartOf(where).toStdString();
        }
    }
}

// Delete is also the shortcut of the Edit menu's delete command, so the focused field has to get
// the key ahead of the menu.
TEST_F(KeyboardReachTest, DeleteInAnEditorFieldEditsTheTextAndKeepsTheTask)
{
    SelectFirstRow();
    ASSERT_TRUE(RunLoopUntil([&] { return Form.EditorPanel()->isVisible(); }, orvtest::HangCeiling));
    QLineEdit* field = nullptr;
    for (QLineEdit* edit : Form.EditorPanel()->findChildren<QLineEdit*>()) {
        // The text must not be empty: Delete would change nothing there, and the comparison at the
        // end would hold without proving anything.
        if (edit->property("row").isValid() && edit->isEnabled() && !edit->isReadOnly() && !edit->text().isEmpty()) {
            field = edit;
            break;
        }
    }
    ASSERT_NE(field, nullptr);
    FocusOn(field);
    // Also drops any selection, so Delete takes just the first character: "abc" becomes "bc".
    field->setCursorPosition(0);
    const QString text = field->text();
    const int before = Form.GetEntryCount(tbTable);
    QTest::keyClick(field, Qt::Key_Delete);
    EXPECT_EQ(Form.GetEntryCount(tbTable), before);
    EXPECT_EQ(field->text(), text.mid(1));
}

TEST_F(KeyboardReachTest, TheTwoNewItemsOfTheFileMenuSayWhichIsWhich)
{
    QList<QAction*> news;
    for (QAction* item : Form.FileMenu()->actions()) {
        if (item->text() == QStringLiteral("&New"))
            news.append(item);
    }
    // Must hold before the items are indexed; they are kept in menu order, which the names
    // expected at the end follow.
    ASSERT_EQ(news.size(), 2);
    EXPECT_FALSE(news[0]->toolTip().isEmpty());
    EXPECT_FALSE(news[1]->toolTip().isEmpty());
    EXPECT_NE(news[0]->toolTip(), news[1]->toolTip());
    // An action without a tool tip of its own reports its caption without the access-key mark,
    // here "New", so being non-empty is not enough.
    EXPECT_NE(news[0]->toolTip(), QStringLiteral("New"));
    // A QMenu doesn't show its actions' tool tips unless this is switched on.
    EXPECT_TRUE(Form.FileMenu()->toolTipsVisible());

    // A reader walking the open menu hears two different names, each
    // starting with what the item shows; the captions stay as they are.
    Form.FileMenu()->popup(Form.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form.FileMenu()->isVisible(); }, orvtest::HangCeiling));
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(Form.FileMenu());
    ASSERT_NE(menu, nullptr);
    QStringList heard;
    for (int i = 0; i < menu->childCount(); ++i) {
        QAccessibleInterface* item = menu->child(i);
        ASSERT_NE(item, nullptr);
        // Past this check the object is one of the two actions, which is what allows the cast to
        // QAction below.
        if (item->object() != news[0] && item->object() != news[1])
            continue;
        EXPECT_EQ(item->role(), QAccessible::MenuItem);
        EXPECT_FALSE(item->state().invisible);
        // Where the item is drawn, so that a reader's pointer finds it.
        EXPECT_EQ(item->rect().size(), Form.FileMenu()->actionGeometry(static_cast<QAction*>(item->object())).size());
        heard.append(item->text(QAccessible::Name));
    }
    Form.FileMenu()->hide();
    ASSERT_EQ(heard.size(), 2);
    EXPECT_NE(heard[0], heard[1]);
    EXPECT_EQ(heard, QStringList({QStringLiteral("New Table"), QStringLiteral("New program window")}));
    EXPECT_EQ(news[0]->text(), QStringLiteral("&New"));
    EXPECT_EQ(news[1]->text(), QStringLiteral("&New"));
}

} // namespace
