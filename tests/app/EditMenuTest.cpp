// The File and Edit menus, their shortcuts and enabled states, driven as a
// person drives them: keys pressed on the main window, menus opened and
// items clicked with the mouse, bars dragged on the chart.
#include "AnsweredForm.h"
#include "MenuClicks.h"
#include "PlanStart.h"
#include "SamplePlan.h"
#include "app/DialogGoto.h"
#include "app/MainForm.h"
#include "app/PrintDates.h"
#include "common/HangCeiling.h"
#include "common/ModalAnswer.h"
#include "common/TestSupport.h"
#include "document/DateRoutines.h"

#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QPushButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>

namespace {

using orvapp::ClickMenuPath;
using orvapp::CloseMenus;
using orvapp::MenuItem;
using orvapp::OpenBarMenu;
using orvapp::PlainCaption;
using orvapp::StartWithPlan;
using orvtest::RunLoopUntil;

// The window, with what the row menu offered each time it opened.
class TMenuForm : public orvapp::TAnsweredForm
{
public:
    // Caption to enabled state for the latest opening only. The keys are the items' raw texts, not
    // cleaned by PlainCaption as in OpenedStates.
    std::map<QString, bool> RowMenuStates;
    // Menus pop up as for a person, to be clicked.
    bool RealMenus = false;
    // A popup menu normally keeps its caller waiting until the user has chosen. Recording the
    // states and returning instead lets a test read them right after the right click. With
    // RealMenus set, the base class handles the menu.
    void ExecPopupMenu(QMenu* menu, const QPoint& globalPos) override
    {
        if (RealMenus) {
            orvapp::TAnsweredForm::ExecPopupMenu(menu, globalPos);
            return;
        }
        RowMenuStates.clear();
        for (const QAction* item : menu->actions())
            RowMenuStates[item->text()] = item->isEnabled();
    }
};

// A menu's captions in order; "-" for a separator.
QStringList Captions(const QMenu* menu)
{
    QStringList captions;
    for (const QAction* item : menu->actions())
        captions.append(item->isSeparator() ? QStringLiteral("-") : PlainCaption(item->text()));
    return captions;
}

// The enabled state of each item of a menu of the bar, read while the menu is open.
std::map<QString, bool> OpenedStates(QMainWindow& window, const QString& title)
{
    std::map<QString, bool> states;
    // If the menu does not open, the map stays empty and the callers notice the missing caption.
    // CloseMenus runs in both cases, so that no open menu takes the next clicks or keys.
    if (QMenu* menu = OpenBarMenu(window, title)) {
        for (const QAction* item : menu->actions())
            states[PlainCaption(item->text())] = item->isEnabled();
    }
    CloseMenus();
    return states;
}

int SelectedCount(TMainForm& form, TWhichTable table = tbTable)
{
    return int(form.TreeOfTable(table)->SelectedCount());
}

// Selection and focus are separate in the tree. Clearing comes first because SetSelected adds to
// what is selected, as the two-row tests use it.
void SelectAlone(TMainForm& form, TEntryData* entry)
{
    TDocumentGridTree* tree = form.TreeOfTable(tbTable);
    tree->ClearSelection();
    tree->SetSelected(entry->Node(), true);
    tree->SetFocusedNode(entry->Node());
}

// Gives an empty array both for an empty file and for one that cannot be opened, so a check for
// contained text fails in either case.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Shows the window on a writable copy of the sample. The members' order matters: Form is declared
// after Folder and is therefore destroyed first, while the document and its lock file still have
// their folder.
class EditMenuTest : public ::testing::Test
{
protected:
    QTemporaryDir Folder;
    QString Plan;
    TMenuForm Form;
    // The column the tests edit, looked up by its role once the plan is open. It stays -1 until
    // then, and SetUp stops if the plan has no such column.
    int Comment = -1;

    void SetUp() override
    {
        Plan = orvapp::CopySample(Folder, QStringLiteral("plan.orv"));
        QFile::setPermissions(Plan, QFile::ReadOwner | QFile::WriteOwner);
        Form.OpenDocument(Plan);
        ASSERT_EQ(Form.LockedFileName(), Plan);
        Comment = Form.ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle);
        ASSERT_GE(Comment, 0);
        Form.resize(1200, 760);
        Form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form, orvtest::HangCeiling));
        // Window shortcuts need an active window. Without this step and the wait after it, the
        // keys sent by the tests could be lost.
        QApplication::setActiveWindow(&Form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Form, orvtest::HangCeiling));
    }
    // An assertion that fails while a menu is open leaves the test early. Closing here keeps that
    // menu from disturbing what runs next.
    void TearDown() override { CloseMenus(); }

    // Counts from 0 in tree order. The list is collected anew on each call, so an index may mean
    // another entry after one was added or deleted. An index past the end throws from at().
    TEntryData* Task(int index)
    {
        std::vector<TEntryData*> entries;
        Form.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) { entries.push_back(entry); });
        return entries.at(size_t(index));
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The key goes to the window itself and not to the focused control, so it tests the
        // window's shortcuts and key handling.
        QTest::keyClick(&Form, key, modifiers);
    }
    // The property editor shown for the selection, as its timer shows it.
    QLineEdit* CommentEdit()
    {
        // The panel appears some time after the selection, hence the running event loop. The
        // result is nullptr if the panel does not come, or if the column's editor is not a line
        // edit, so callers assert on it first.
        if (!RunLoopUntil([this] { return Form.EditorPanel()->isVisible(); }, orvtest::HangCeiling))
            return nullptr;
        return qobject_cast<QLineEdit*>(Form.EditorControl(QStringLiteral("__edit"), Comment));
    }
    QLabel* StatusPanel3() const { return Form.statusBar()->findChild<QLabel*>(QStringLiteral("StatusPanel3")); }
};

} // namespace

// --- The menus -----------------------------------------------------------------------------------------------

TEST_F(EditMenuTest, FileAndEditMenusCarryTheirCommandsInOrderWithWindowShortcuts)
{
    QStringList titles;
    for (const QAction* item : Form.menuBar()->actions())
        titles.append(PlainCaption(item->text()));
    ASSERT_GE(titles.size(), 3);
    // Only the first three menus are fixed here, and others may follow them in the bar.
    EXPECT_EQ(titles.mid(0, 3), (QStringList{QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("View")}));
    // The whole list is compared, so a command that is added, renamed or moved has to be entered
    // here too. The item with an empty caption and the second "New" are entries of the menu like
    // the others.
    EXPECT_EQ(Captions(Form.FileMenu()),
              (QStringList{"New", "New", "Open...", "Revert", "Recent Files", "-", "Save", "Save As...",
                           "Save File compressed", "-", "Print Timechart...", "Print Table....", "Setup Printer...",
                           "-", "Save Graphics...", "Spreadsheet Export", "Spreadsheet Import...", "-",
                           "Setup Orv as server...", "", "Allow changes from clients", "Clients",
                           "Connect with server...", "-", "Close"}));
    EXPECT_EQ(Captions(Form.EditMenu()),
              (QStringList{"Undo", "Redo", "-", "Cut", "Copy", "Paste", "Select all", "-", "Add Task",
                           "copy this Task", "Delete Selected Tasks", "-", "Filter", "Sort", "Clear all Filters",
                           "-", "Solve Interleaving", "Solve Interleaving in each resource"}));
    // The submenus must be the very objects the form hands out elsewhere, not menus with equal
    // content.
    EXPECT_EQ(MenuItem(Form.EditMenu(), QStringLiteral("Filter"))->menu(), Form.FilterMenu());
    EXPECT_EQ(MenuItem(Form.EditMenu(), QStringLiteral("Sort"))->menu(), Form.SortMenu());

    const struct
    {
        QMenu* menu;
        const char* caption;
        QKeySequence shortcut;
    } cases[] = {
        {Form.FileMenu(), "Save", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {Form.EditMenu(), "Undo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {Form.EditMenu(), "Redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        {Form.EditMenu(), "Cut", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {Form.EditMenu(), "Copy", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {Form.EditMenu(), "Paste", QKeySequence(Qt::CTRL | Qt::Key_V)},
        {Form.EditMenu(), "Select all", QKeySequence(Qt::CTRL | Qt::Key_A)},
    };
    for (const auto& c : cases) {
        const QAction* item = MenuItem(c.menu, QString::fromLatin1(c.caption));
        ASSERT_NE(item, nullptr) << c.caption;
        EXPECT_EQ(item->shortcut(), c.shortcut) << c.caption;
        EXPECT_EQ(item->shortcutContext(), Qt::WindowShortcut) << c.caption;
        // Qt looks for a window shortcut on the widgets its action belongs to. With the action on
        // the window itself, the shortcut works while the menu is closed.
        EXPECT_TRUE(Form.actions().contains(item)) << c.caption << ": the window carries the shortcut";
    }
}

TEST_F(EditMenuTest, EnabledStatesFollowTheUndoStackTheModifiedStateTheSelectionAndTheFilters)
{
    using TStates = std::map<QString, bool>;
    // Checks just the captions it is given. The count comes first because at() would throw for a
    // missing caption, whereas the assertion names it.
    const auto expectStates = [&](const QString& menu, const TStates& expected, const char* when) {
        const TStates states = OpenedStates(Form, menu);
        for (const auto& [caption, enabled] : expected) {
            ASSERT_EQ(states.count(caption), 1u) << caption.toStdString();
            EXPECT_EQ(states.at(caption), enabled) << caption.toStdString() << " " << when;
        }
    };
    expectStates(QStringLiteral("File"), {{"Save", false}, {"Save As...", true}, {"Revert", false}}, "unchanged");
    expectStates(QStringLiteral("Edit"),
                 {{"Undo", false},
                  {"Redo", false},
                  {"Add Task", true},
                  {"copy this Task", false},
                  {"Delete Selected Tasks", false},
                  {"Clear all Filters", false},
                  {"Select all", true}},
                 "opened");

    Form.SetCellTextLocal(Task(0), Comment, QStringLiteral("changed"));
    expectStates(QStringLiteral("File"), {{"Save", true}, {"Revert", true}}, "after an edit");
    expectStates(QStringLiteral("Edit"), {{"Undo", true}, {"Redo", false}}, "after an edit");
    // There was one edit, so undoing it empties the undo side and fills the redo side: Undo goes
    // from true to false and Redo the other way.
    Key(Qt::Key_Z, Qt::ControlModifier);
    expectStates(QStringLiteral("Edit"), {{"Undo", false}, {"Redo", true}}, "after the undo");

    SelectAlone(Form, Task(1));
    expectStates(QStringLiteral("Edit"), {{"copy this Task", true}, {"Delete Selected Tasks", true}}, "one selected");
    // Adds a second row to the selection. Copying is offered for exactly one task, deleting for
    // one or more.
    Form.TreeOfTable(tbTable)->SetSelected(Task(2)->Node(), true);
    expectStates(QStringLiteral("Edit"), {{"copy this Task", false}, {"Delete Selected Tasks", true}},
                 "two selected");

    TFilterParams filter;
    filter.Kind = fkText;
    filter.Mode = fmOnlyEmpty;
    Form.SetColumnFilter(tbTable, Comment, filter);
    expectStates(QStringLiteral("Edit"), {{"Clear all Filters", true}}, "filtered");
}

TEST_F(EditMenuTest, TheRowMenuOffersCopyAndDeleteOnlyForASelection)
{
    TDocumentGridTree* tree = Form.TreeOfTable(tbTable);
    tree->ClearSelection();
    // A point near the top of the viewport, so that the click lands on a row and brings up the row
    // menu.
    const QPoint row(40, 5);
    // The old states are cleared first. An empty map afterwards therefore means that no menu came
    // up, and not that the previous one was read again.
    const auto rightClick = [&] {
        Form.RowMenuStates.clear();
        QTest::mouseClick(tree->viewport(), Qt::RightButton, Qt::NoModifier, row);
        return Form.RowMenuStates;
    };
    struct Case
    {
        int selected;
        bool copy;
        bool remove;
    };
    // No selection allows neither command, one row allows both, and two rows allow only the
    // delete. The right click itself must not select the row under it, or the first case would
    // find both enabled.
    for (const Case& c : {Case{0, false, false}, Case{1, true, true}, Case{2, false, true}}) {
        tree->ClearSelection();
        for (int i = 0; i < c.selected; ++i)
            tree->SetSelected(Task(i)->Node(), true);
        const std::map<QString, bool> states = rightClick();
        ASSERT_FALSE(states.empty()) << c.selected;
        EXPECT_EQ(states.at(QStringLiteral("copy this Task")), c.copy) << c.selected;
        EXPECT_EQ(states.at(QStringLiteral("Delete Selected Tasks")), c.remove) << c.selected;
        EXPECT_TRUE(states.at(QStringLiteral("Add Task"))) << c.selected;
    }
}

// --- Shortcuts on the window ---------------------------------------------------------------------------------

TEST_F(EditMenuTest, UndoAndRedoKeysFollowTheStackAndSelectAllKeepsToTheShownRows)
{
    TEntryData* entry = Task(0);
    const QString before = Form.GetCellText(entry, Comment);
    // The document was just opened and its undo stack is empty, so an undo that touched anything
    // would show as a modification.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(Form.Modified()) << "nothing to undo: the key does nothing";

    Form.SetCellTextLocal(entry, Comment, QStringLiteral("changed"));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Form.GetCellText(entry, Comment), before);
    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Form.GetCellText(entry, Comment), QStringLiteral("changed"));
    // The single undone edit has been redone already, so a second redo must leave the text alone.
    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Form.GetCellText(entry, Comment), QStringLiteral("changed")) << "nothing left to redo";

    TFilterParams filter;
    filter.Kind = fkText;
    filter.Mode = fmTextMatch;
    // The wildcards keep the rows whose comment has a 4 somewhere in it.
    filter.Value1 = QStringLiteral("*4*");
    Form.SetColumnFilter(tbTable, Comment, filter);
    int shown = 0;
    Form.ForEachEntry(tbTable, esAll, [&](TEntryData* each) { shown += Form.IsEntryHidden(each) ? 0 : 1; });
    // Both limits are needed: with no row shown, or with all of them shown, the count after Ctrl+A
    // could not tell whether hidden rows were left out.
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, Form.GetEntryCount(tbTable));
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(SelectedCount(Form), shown);
}

TEST_F(EditMenuTest, SaveKeyWritesOnlyAChangedDocument)
{
    // Without the file, a save shows itself by making it again.
    ASSERT_TRUE(QFile::remove(Plan));
    // The key press on an unchanged document must leave the folder without the file. After the
    // edit below, the same key has to create it again.
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(QFile::exists(Plan)) << "an unchanged document is not saved";

    Form.SetCellTextLocal(Task(0), Comment, QStringLiteral("saved by key"));
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(Form.Modified());
    EXPECT_TRUE(ReadBytes(Plan).contains("saved by key"));
    // The document already has a name, so its save must not have opened the dialog.
    EXPECT_EQ(Form.SaveDialogs, 0);

    // A new document has no file yet: the key asks for one.
    Form.ActionNewExecute(nullptr);
    // The entry makes the new document a changed one; unchanged, it would be skipped by the key as
    // the plan was above.
    Form.SetCellTextLocal(Form.AddEntry(Form.NextEntryId(), tbTable, eoLocal, -1.0, -1, -1), Comment,
                          QStringLiteral("new"));
    Form.SaveFileAnswer = Folder.path() + QStringLiteral("/new.orv");
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Form.SaveDialogs, 1);
    EXPECT_TRUE(QFile::exists(Form.SaveFileAnswer));
}

TEST_F(EditMenuTest, ClipboardKeysActOnTheFocusedEditOrCopyTheTablesRows)
{
    TEntryData* entry = Task(3);
    SelectAlone(Form, entry);
    // The editor belongs to the selected entry, so the selection has to come before the wait for
    // the panel.
    QLineEdit* edit = CommentEdit();
    ASSERT_NE(edit, nullptr);
    const QString text = edit->text();
    // Four characters leave something over when the first three are copied or cut, so a part can
    // be told from the whole.
    ASSERT_GE(text.size(), 4);
    TDocumentGridTree* tree = Form.TreeOfTable(tbTable);

    // Keys pressed on the window itself, and keys as the keyboard delivers
    // them to the focused control, where an edit takes its own editing keys.
    const std::function<void(Qt::Key)> deliveries[] = {
        [&](Qt::Key key) { QTest::keyClick(&Form, key, Qt::ControlModifier); },
        [&](Qt::Key key) { QTest::keyClick(Form.windowHandle(), key, Qt::ControlModifier); },
    };
    // Both ways of sending a key go through the same two situations: the edit has the focus, then
    // the table has it. The result depends on the focus and not on the way.
    for (const auto& press : deliveries) {
        edit->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == edit; }, orvtest::HangCeiling));
        edit->setSelection(0, 3);
        // Emptied before each copy, so text from the round before cannot make the check pass.
        QApplication::clipboard()->clear();
        press(Qt::Key_C);
        EXPECT_EQ(QApplication::clipboard()->text(), text.left(3)) << "the edit copies its selected text";
        EXPECT_EQ(edit->text(), text);

        tree->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == tree; }, orvtest::HangCeiling));
        // The row is selected again after the focus moved, so the copy from the table has exactly
        // this entry to take.
        SelectAlone(Form, entry);
        QApplication::clipboard()->clear();
        press(Qt::Key_C);
        const QString copied = QApplication::clipboard()->text();
        EXPECT_TRUE(copied.contains(Form.GetCellText(entry, Comment))) << copied.toStdString();
        EXPECT_TRUE(copied.contains(Form.GetCellText(entry, 0))) << "the whole row: " << copied.toStdString();
    }

    // Cut and paste in the edit change its text, which goes to the entry
    // once the user confirms it.
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == edit; }, orvtest::HangCeiling));
    // With a text "abcdef" the cut takes "abc" and leaves "def"; the cursor then goes to the end,
    // and the paste gives "defabc".
    edit->setSelection(0, 3);
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), text.left(3));
    edit->end(false);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), text.mid(3) + text.left(3));
    // The entry keeps its old text while the field shows the new one. Only the Return key below
    // passes it on.
    EXPECT_EQ(Form.GetCellText(entry, Comment), text);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Form.GetCellText(entry, Comment), edit->text());
}

TEST_F(EditMenuTest, PastingRowsIntoATableAddsAndMovesNoRows)
{
    TDocumentGridTree* tree = Form.TreeOfTable(tbTable);
    tree->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == tree; }, orvtest::HangCeiling));
    std::vector<TEntryData*> order;
    Form.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) { order.push_back(entry); });
    // Rows 1 and 4 are the source and row 6 has the focus, so the paste has a target apart from
    // its source. Rows that were moved or inserted would change the order compared below.
    SelectAlone(Form, order[1]);
    tree->SetSelected(order[4]->Node(), true);
    tree->SetFocusedNode(order[6]->Node());

    // Copy and cut are both followed by a paste. The cut must not remove rows either, so the
    // second round starts from the same order.
    for (const Qt::Key first : {Qt::Key_C, Qt::Key_X}) {
        Key(first, Qt::ControlModifier);
        ASSERT_TRUE(QApplication::clipboard()->mimeData()->hasText());
        Key(Qt::Key_V, Qt::ControlModifier);
        std::vector<TEntryData*> after;
        Form.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) { after.push_back(entry); });
        EXPECT_EQ(after, order) << "after " << QKeySequence(first).toString().toStdString();
        int rows = 0;
        // Walks the tree's nodes and not the entries, because a node pasted in without an entry
        // would be missed by ForEachEntry.
        for (PGridNode node = tree->GetFirst(); node; node = tree->GetNext(node))
            ++rows;
        EXPECT_EQ(rows, int(order.size())) << "no row without an entry";
        EXPECT_FALSE(Form.Modified());
    }
}

// --- Menu items clicked ------------------------------------------------------------------------------------------

TEST_F(EditMenuTest, EditMenuItemsRunTheirCommandsAndDisabledOnesDoNothing)
{
    const int tasks = Form.GetEntryCount(tbTable);
    TDocumentGridTree* tree = Form.TreeOfTable(tbTable);
    tree->ClearSelection();
    // ClickMenuPath returns false for an item that cannot be chosen. The count and the empty
    // messages below confirm that the clicks had no effect.
    EXPECT_FALSE(ClickMenuPath(Form, {"Edit", "copy this Task"})) << "disabled without a selection";
    EXPECT_FALSE(ClickMenuPath(Form, {"Edit", "Delete Selected Tasks"}));
    EXPECT_FALSE(ClickMenuPath(Form, {"Edit", "Undo"}));
    EXPECT_EQ(Form.GetEntryCount(tbTable), tasks);
    EXPECT_TRUE(Form.Messages.isEmpty());

    // The count can be followed from here: adding makes tasks + 1, copying + 2, deleting + 1,
    // undoing the delete + 2, and redoing it + 1 again.
    ASSERT_TRUE(ClickMenuPath(Form, {"Edit", "Add Task"}));
    EXPECT_EQ(Form.GetEntryCount(tbTable), tasks + 1);
    EXPECT_EQ(SelectedCount(Form), 1);
    // The newest entry carries the last id handed out. The text put into it lets the copy be
    // recognised by its content.
    TEntryData* added = Form.FindEntryById(Form.LastEntryId());
    Form.SetCellTextLocal(added, Comment, QStringLiteral("copied"));
    ASSERT_TRUE(ClickMenuPath(Form, {"Edit", "copy this Task"}));
    EXPECT_EQ(Form.GetEntryCount(tbTable), tasks + 2);
    EXPECT_EQ(Form.GetCellText(Form.FindEntryById(Form.LastEntryId()), Comment), QStringLiteral("copied"));

    // The delete command leaves the rows alone while an edit has the focus.
    tree->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == tree; }, orvtest::HangCeiling));
    Form.Answers = {mrOk};
    ASSERT_TRUE(ClickMenuPath(Form, {"Edit", "Delete Selected Tasks"}));
    EXPECT_EQ(Form.Messages.value(0), QStringLiteral("Delete selected task?"));
    EXPECT_EQ(Form.GetEntryCount(tbTable), tasks + 1);
    ASSERT_TRUE(ClickMenuPath(Form, {"Edit", "Undo"}));
    EXPECT_EQ(Form.GetEntryCount(tbTable), tasks + 2);
    ASSERT_TRUE(ClickMenuPath(Form, {"Edit", "Redo"}));
    EXPECT_EQ(Form.GetEntryCount(tbTable), tasks + 1);

    ASSERT_TRUE(ClickMenuPath(Form, {"Edit", "Select all"}));
    EXPECT_EQ(SelectedCount(Form), tasks + 1);

    // The Sort and Filter menus name their items after the columns, so the column's caption is the
    // last step of the menu path.
    const QString state = Form.GetColumnCaption(tbTable, Comment);
    ASSERT_TRUE(ClickMenuPath(Form, {"Edit", "Sort", state}));
    ASSERT_FALSE(Form.SortColumns(tbTable).empty());
    EXPECT_EQ(Form.SortColumns(tbTable).front().Column, Comment);
    ASSERT_TRUE(ClickMenuPath(Form, {"Edit", "Filter", state}));
    ASSERT_NE(Form.FilterPopup(), nullptr);
    EXPECT_TRUE(Form.FilterPopup()->isVisible());
    EXPECT_EQ(Form.HeaderColumn(), Comment);
    // The popup is put away before the menus are clicked again, so that it cannot take those
    // clicks.
    Form.FilterPopup()->hide();

    TFilterParams filter;
    filter.Kind = fkText;
    filter.Mode = fmOnlyEmpty;
    Form.SetColumnFilter(tbTable, Comment, filter);
    ASSERT_TRUE(ClickMenuPath(Form, {"Edit", "Clear all Filters"}));
    int hidden = 0;
    Form.ForEachEntry(tbTable, esFiltered, [&](TEntryData*) { ++hidden; });
    EXPECT_EQ(hidden, 0);
    // The same click that worked a moment ago is refused now, so the item follows the filters and
    // does not stay enabled.
    EXPECT_FALSE(ClickMenuPath(Form, {"Edit", "Clear all Filters"})) << "nothing left to clear";
}

TEST_F(EditMenuTest, ClipboardMenuItemsGoToTheFocusedEdit)
{
    // The form is the parent and deletes the edit. The field is no part of the property editor, so
    // the commands must go by the focus and not by a particular control.
    auto* edit = new QLineEdit(QStringLiteral("cut me"), &Form);
    edit->show();
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == edit; }, orvtest::HangCeiling));
    edit->selectAll();
    // Opening a menu with the mouse must not cost the edit its focus or its selection, or Cut
    // would have nothing to act on.
    ASSERT_TRUE(ClickMenuPath(Form, {"Edit", "Cut"}));
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("cut me"));
    ASSERT_TRUE(ClickMenuPath(Form, {"Edit", "Paste"}));
    ASSERT_TRUE(ClickMenuPath(Form, {"Edit", "Paste"}));
    EXPECT_EQ(edit->text(), QStringLiteral("cut mecut me"));
    edit->setSelection(0, 3);
    ASSERT_TRUE(ClickMenuPath(Form, {"Edit", "Copy"}));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("cut"));
}

TEST_F(EditMenuTest, SaveItemsOfTheFileMenu)
{
    EXPECT_FALSE(ClickMenuPath(Form, {"File", "Save"})) << "unchanged";
    Form.SetCellTextLocal(Task(0), Comment, QStringLiteral("saved from the menu"));
    ASSERT_TRUE(ClickMenuPath(Form, {"File", "Save"}));
    EXPECT_FALSE(Form.Modified());
    EXPECT_TRUE(ReadBytes(Plan).contains("saved from the menu"));

    const QString other = Folder.path() + QStringLiteral("/other.orv");
    // The dialog is answered with this path. Saving moves the form over to the new file: its lock
    // and its caption name other.orv afterwards.
    Form.SaveFileAnswer = other;
    ASSERT_TRUE(ClickMenuPath(Form, {"File", "Save As..."}));
    EXPECT_EQ(Form.SaveDialogs, 1);
    EXPECT_TRUE(ReadBytes(other).contains("saved from the menu"));
    EXPECT_EQ(Form.LockedFileName(), other);
    EXPECT_EQ(Form.windowTitle(), OrvCaptionPrefix + other);
}

// --- Keys of the window ------------------------------------------------------------------------------------------

TEST_F(EditMenuTest, WindowKeysMoveTheChartAlsoWithNoControlFocused)
{
    // The chart's range is brought up to date by idle work, which this window does not run until
    // it is hooked up here.
    Form.HookIdleWork();
    // Wide days: the chart shows a part of the plan's range and can move.
    Form.SetColumnWidth(40);
    // The chart's range follows the entries once the idle work has run.
    ASSERT_TRUE(RunLoopUntil(
        [this] { return Form.FirstDate() <= Form.EntrySpanFirst() && Form.EntrySpanFirst() < Form.LastDate(); },
        orvtest::HangCeiling));
    QCoreApplication::processEvents();
    // Created hidden, so it cannot take the focus in the cases that want none.
    auto* edit = new QLineEdit(&Form);
    struct Case
    {
        bool inEdit;
        Qt::KeyboardModifiers modifiers;
        int days; // -1: the days of the month the chart starts in
    };
    // The right arrow moves the chart by a month with Ctrl, by a week with Shift and by a day
    // alone. In an edit the arrow belongs to the text cursor, so the chart stays where it is.
    for (const Case& c : {Case{false, Qt::ControlModifier, -1}, Case{false, Qt::ShiftModifier, 7},
                          Case{false, Qt::NoModifier, 1}, Case{true, Qt::NoModifier, 0}}) {
        if (c.inEdit) {
            edit->show();
            edit->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == edit; }, orvtest::HangCeiling));
        } else if (QWidget* focused = QApplication::focusWidget()) {
            focused->clearFocus();
        }
        // Checks the starting condition for both kinds of case, since a control that still had the
        // focus would change what the arrow does.
        ASSERT_EQ(QApplication::focusWidget() != nullptr, c.inEdit);
        // Each case starts from the first date, which leaves room to the right and keeps the moves
        // from adding up.
        Form.ScrollTimeChartToDate(Form.FirstDate());
        const double before = Form.ChartOrigin();
        // A month has no fixed length, so it is taken from the date before the key press: a chart
        // that starts in January has to move 31 days.
        const int days = c.days < 0 ? DaysInMonthOf(before) : c.days;
        Key(Qt::Key_Right, c.modifiers);
        EXPECT_DOUBLE_EQ(Form.ChartOrigin() - before, days)
            << int(c.modifiers) << " " << c.inEdit << " from " << before << " in " << Form.FirstDate() << ".."
            << Form.LastDate();
    }

    // Delete with nothing focused asks about the selected rows.
    edit->clearFocus();
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    SelectAlone(Form, Task(0));
    // The question is answered with cancel, since this is about the key reaching the command and
    // not about the deletion.
    Form.Answers = {mrCancel};
    Key(Qt::Key_Delete);
    EXPECT_EQ(Form.Messages, QStringList{QStringLiteral("Delete selected task?")});
}

// --- Status bar ------------------------------------------------------------------------------------------------

TEST_F(EditMenuTest, StatusPanelTellsWhetherTheDocumentChanged)
{
    QLabel* panel = StatusPanel3();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->text().isEmpty());
    Form.SetCellTextLocal(Task(0), Comment, QStringLiteral("changed"));
    EXPECT_EQ(panel->text(), QStringLiteral("File has changed"));
    // The panel's size follows its text through the layout, which needs the pending events before
    // width and visibility can be measured.
    QApplication::processEvents();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_GE(panel->width(), panel->fontMetrics().horizontalAdvance(panel->text()));
    orvtest::SaveImage(Form.statusBar()->grab().toImage(), QStringLiteral("status-bar-changed.png"));
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(panel->text().isEmpty());
}

// --- As a person sees the menus ---------------------------------------------------------------------------------

TEST_F(EditMenuTest, OpenedMenusAsAPersonSeesThem)
{
    // A changed document and a selected task enable most of the commands, so the pictures show the
    // menus in use.
    Form.SetCellTextLocal(Task(0), Comment, QStringLiteral("changed"));
    SelectAlone(Form, Task(0));
    for (const char* title : {"Edit", "File"}) {
        QMenu* menu = OpenBarMenu(Form, QString::fromLatin1(title));
        ASSERT_NE(menu, nullptr) << title;
        const QImage image = menu->grab().toImage();
        orvtest::SaveImage(image, QStringLiteral("%1-menu.png").arg(QString::fromLatin1(title).toLower()));
        // Room for the longest caption and its shortcut.
        const QAction* redo = MenuItem(Form.EditMenu(), QStringLiteral("Redo"));
        // Redo serves as the measure for both menus. Its three-key shortcut is long, and captions
        // and shortcuts share the width.
        EXPECT_GE(image.width(), menu->fontMetrics().horizontalAdvance(redo->text() + redo->shortcut().toString()));
        CloseMenus();
    }
}

// --- One session end to end ------------------------------------------------------------------------------------

namespace {

// A plain document file's sections: name, then its lines in order.
std::map<QString, QStringList> Sections(const QByteArray& bytes)
{
    // Lines that stand before the first header are gathered under an empty name, and a section
    // name that comes twice has its lines joined. Empty lines are dropped, so spacing does not
    // count as a difference.
    std::map<QString, QStringList> sections;
    QString current;
    for (const QString& line : QString::fromUtf8(bytes).split(QStringLiteral("\r\n"))) {
        if (line.startsWith(u'[') && line.endsWith(u']'))
            current = line.mid(1, line.size() - 2);
        else if (!line.isEmpty())
            sections[current].append(line);
    }
    return sections;
}

// The entry rows of both tables, each as its lines; a row's section number
// is left out, so that rows written in another order still match.
// With `stamps` false, each row without its time of last change.
std::multiset<QStringList> Rows(const std::map<QString, QStringList>& sections, bool stamps)
{
    // A multiset, because two rows may have the same cells and both have to be counted.
    std::multiset<QStringList> rows;
    for (const auto& [name, lines] : sections) {
        if (!name.startsWith(QStringLiteral("tbTableItem")) && !name.startsWith(QStringLiteral("tbExcludeItem")))
            continue;
        QStringList row = lines;
        // A change rewrites this time as well, so comparing with it would mix the time with the
        // edits a test looks for.
        if (!stamps)
            row.removeIf([](const QString& line) { return line.startsWith(QStringLiteral("__lastchanged__=")); });
        rows.insert(row);
    }
    return rows;
}

// Counts duplicates: two equal rows without one such row leave one. set_difference needs both
// ranges sorted, which the iteration order of a multiset provides.
std::multiset<QStringList> Without(const std::multiset<QStringList>& rows, const std::multiset<QStringList>& others)
{
    std::multiset<QStringList> left;
    std::set_difference(rows.begin(), rows.end(), others.begin(), others.end(), std::inserter(left, left.end()));
    return left;
}

// The keys whose lines differ between two versions of one row.
std::set<QString> ChangedKeys(const QStringList& before, const QStringList& after)
{
    // Splits each line at its first equals sign, so a value may contain further ones: "4=a=b" has
    // the key "4" and the value "a=b".
    std::map<QString, QString> a;
    std::map<QString, QString> b;
    for (const QString& line : before)
        a[line.section(u'=', 0, 0)] = line.section(u'=', 1);
    for (const QString& line : after)
        b[line.section(u'=', 0, 0)] = line.section(u'=', 1);
    std::set<QString> keys;
    for (const auto& [key, value] : a) {
        // b is asked for the key before it is indexed, because operator[] would add a missing key,
        // and the second loop would then see it.
        if (b.count(key) == 0 || b[key] != value)
            keys.insert(key);
    }
    // Picks up the keys that exist only in the later version; changed and removed ones were found
    // above.
    for (const auto& [key, value] : b) {
        if (a.count(key) == 0)
            keys.insert(key);
    }
    return keys;
}

// The first valid task whose bar on the chart passes `fits`, with the bar's
// rectangle in `where`; nullptr when none does.
TEntryData* BarThatFits(TMenuForm& form, const std::function<bool(const QRect&)>& fits, QRect& where)
{
    // The rectangle is worked out from the chart's present first row and origin, so it holds only
    // until the chart is scrolled again.
    const QWidget* chart = form.TimeChart();
    TEntryData* bar = nullptr;
    form.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) {
        // The walk over the entries goes on to its end, so later ones are skipped here once a bar
        // is found.
        if (bar || !form.IsEntryValid(entry))
            return;
        const QRect r = form.EntryRect(entry, form.FirstRow(), form.ChartOrigin(), form.GetChartEndDate(),
                                       form.RowHeight(0), chart->width(), false);
        if (fits(r)) {
            bar = entry;
            where = r;
        }
    });
    return bar;
}

} // namespace

TEST(EditMenuSessionTest, DragUndoRedoEditSaveAndReopenKeepExactlyTheEdits)
{
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString plan = orvapp::CopySample(folder, QStringLiteral("plan.orv"));
    QFile::setPermissions(plan, QFile::ReadOwner | QFile::WriteOwner);
    // Read before the form opens the file, as the state the saved file is compared with at the
    // end.
    const QByteArray original = ReadBytes(plan);
    ASSERT_FALSE(original.isEmpty());

    // Held by pointer so that the window can be closed and destroyed before the file is read and
    // opened again.
    auto form = std::make_unique<TMenuForm>();
    // A fatal assertion in a helper ends only that helper. The macro turns it into the end of this
    // test, which would otherwise work on a plan that is not ready.
    ASSERT_NO_FATAL_FAILURE(StartWithPlan(*form, plan, [&] { return form->FirstDate() <= form->EntrySpanFirst(); }));
    form->ScrollTimeChartToDate(form->EntrySpanFirst());
    QCoreApplication::processEvents();

    // A bar in sight that stays in sight three days later.
    QWidget* chart = form->TimeChart();
    const int day = form->GetDayWidth();
    const QRect inner = chart->rect().adjusted(60, 10, -60, -10);
    QRect barRect;
    TEntryData* bar = BarThatFits(
        *form,
        [&](const QRect& r) {
            // A bar wider than three grab widths has its centre outside both edge zones, so the
            // press takes hold of the whole bar and not of one end. The centre must lie inside the
            // margins before and after the move.
            return r.width() > 3 * form->GetEdgeGrabWidth() && inner.contains(r.center()) &&
                   inner.contains(r.center() + QPoint(3 * day, 0));
        },
        barRect);
    ASSERT_NE(bar, nullptr);
    const QPoint grip = barRect.center();
    const int startColumn = form->ColumnOfRole(tbTable, TColumnRole::Start);
    const int endColumn = form->ColumnOfRole(tbTable, TColumnRole::End);
    const int comment = form->ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle);
    const double start = form->EntryStart(bar);
    const QString startText = form->GetCellText(bar, startColumn);
    const QString commentText = form->GetCellText(bar, comment);

    const auto move = [&](const QPoint& p, Qt::MouseButtons buttons) {
        // The held buttons are passed along, because the chart tells a drag from a mere hover by
        // them.
        QMouseEvent event(QEvent::MouseMove, p, chart->mapToGlobal(p), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(chart, &event);
    };
    // The mouse arrives over the bar before the press, as a real one would.
    move(grip, Qt::NoButton);
    QTest::mousePress(chart, Qt::LeftButton, Qt::NoModifier, grip);
    ASSERT_EQ(form->DragMode(), 3);
    // One day's width per step, so with days 20 pixels wide the mouse goes through 20 and 40 to
    // 60, three days to the right.
    for (int step = 1; step <= 3; ++step)
        move(grip + QPoint(step * day, 0), Qt::LeftButton);
    QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier, grip + QPoint(3 * day, 0));
    ASSERT_DOUBLE_EQ(form->EntryStart(bar), start + 3);
    const QString movedText = form->GetCellText(bar, startColumn);

    // The whole drag is a single undo step: one Ctrl+Z takes back all three days, although the
    // mouse moved in three steps.
    QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(form->EntryStart(bar), start);
    EXPECT_EQ(form->GetCellText(bar, startColumn), startText);
    QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(form->EntryStart(bar), start + 3);
    EXPECT_EQ(form->GetCellText(bar, startColumn), movedText);

    // The dragged bar is selected: its comment is typed on in the editor.
    ASSERT_TRUE(form->IsEntrySelected(bar));
    ASSERT_TRUE(RunLoopUntil([&] { return form->EditorPanel()->isVisible(); }, orvtest::HangCeiling));
    auto* edit = qobject_cast<QLineEdit*>(form->EditorControl(QStringLiteral("__edit"), comment));
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton);
    // The click may have put the cursor anywhere in the text, so End makes sure that the typing is
    // appended.
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, QStringLiteral(" checked"));
    // Not confirmed yet: the typing is still the field's own...
    EXPECT_EQ(form->GetCellText(bar, comment), commentText);

    // ... and a save with the field still open takes it along.
    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(form->GetCellText(bar, comment), commentText + QStringLiteral(" checked"));
    EXPECT_FALSE(form->Modified());
    EXPECT_TRUE(form->Messages.isEmpty()) << form->Messages.join(u'|').toStdString();
    // The document was saved just before, so closing has no question to ask.
    EXPECT_TRUE(form->close());
    form.reset();

    // The file holds the two edits and nothing else: every other row keeps
    // its cells byte for byte.
    const std::map<QString, QStringList> before = Sections(original);
    const std::map<QString, QStringList> after = Sections(ReadBytes(plan));
    // An edited row differs from its old version as a whole, so it turns up once in each
    // direction: the old cells in gone, the new ones in added.
    const std::multiset<QStringList> gone = Without(Rows(before, false), Rows(after, false));
    const std::multiset<QStringList> added = Without(Rows(after, false), Rows(before, false));
    ASSERT_EQ(gone.size(), 1u);
    ASSERT_EQ(added.size(), 1u);
    const std::set<QString> changed = ChangedKeys(*gone.begin(), *added.begin());
    std::set<QString> expected{QString::number(startColumn), QString::number(comment)};
    // The end may be stored in the row or not. Its key is allowed to differ, but it is not
    // required to.
    if (changed.count(QString::number(endColumn)))
        expected.insert(QString::number(endColumn));
    EXPECT_EQ(changed, expected);
    EXPECT_TRUE(added.begin()->contains(QString::number(comment) + u'=' + commentText + QStringLiteral(" checked")));
    EXPECT_TRUE(added.begin()->contains(QString::number(startColumn) + u'=' + movedText));
    // ... and its time of last change: only the edited row has a new one.
    EXPECT_EQ(Without(Rows(before, true), Rows(after, true)).size(), 1u) << "rows with a new time of last change";

    // Reopened, the document shows the edits.
    TMenuForm reopened;
    reopened.OpenDocument(plan);
    int found = 0;
    reopened.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) {
        // Both edits are looked for in the same entry, so one of them alone, or the two on
        // different rows, would not count.
        if (reopened.GetCellText(entry, comment) == commentText + QStringLiteral(" checked") &&
            reopened.GetCellText(entry, startColumn) == movedText)
            ++found;
    });
    EXPECT_EQ(found, 1);
}

// The plan commands in a user's session: the sample's overlap solved from
// the Edit menu, a bar split from its menu, the chart sent to a date with
// Ctrl+G; saved and reopened, the document holds exactly that work.
TEST(EditMenuSessionTest, SolveSplitGotoSaveAndReopenKeepTheWork)
{
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString plan = orvapp::CopySample(folder, QStringLiteral("plan.orv"));
    QFile::setPermissions(plan, QFile::ReadOwner | QFile::WriteOwner);

    auto form = std::make_unique<TMenuForm>();
    // The split command is chosen in a popup that is really shown, so recording the states is not
    // enough here.
    form->RealMenus = true;
    // The overlap list is made after the opening, so the start waits for it before the menu
    // command has anything to solve.
    ASSERT_NO_FATAL_FAILURE(StartWithPlan(*form, plan, [&] { return form->HasOverlapList(); }));
    const std::vector<TEntryData*> overlapping = form->OverlapEntries();
    ASSERT_EQ(overlapping.size(), 2u);

    // The overlap, solved from the menu: the later task moves behind the earlier one.
    ASSERT_TRUE(ClickMenuPath(*form, {QStringLiteral("&Edit"), QStringLiteral("Solve Interleaving")}));
    ASSERT_TRUE(RunLoopUntil([&] { return !form->HasOverlapList(); }, orvtest::HangCeiling));
    TEntryData* earlier = overlapping[0];
    TEntryData* later = overlapping[1];
    // The list's order does not say which task starts first, so the two are put in order by their
    // present starts.
    if (form->EntryStart(later) < form->EntryStart(earlier))
        std::swap(earlier, later);
    EXPECT_GT(form->EntryStart(later), form->EntryEndDate(earlier));

    // A bar split two days into it, on a chart standing still.
    ASSERT_TRUE(RunLoopUntil([&] { return orvtest::IdleWorkDone(*form); }, orvtest::HangCeiling));
    form->ScrollTimeChartToDate(form->EntrySpanFirst());
    QCoreApplication::processEvents();
    ASSERT_TRUE(RunLoopUntil([&] { return orvtest::IdleWorkDone(*form); }, orvtest::HangCeiling));
    QWidget* chart = form->TimeChart();
    const int day = form->GetDayWidth();
    QRect barRect;
    TEntryData* bar = BarThatFits(
        *form,
        [&](const QRect& r) { return r.width() >= 4 * day && chart->rect().adjusted(20, 10, -20, -10).contains(r); },
        barRect);
    ASSERT_NE(bar, nullptr);
    const QStringList barCells = bar->Cells();
    // The middle of the bar's third day, away from the day borders. With a day of 20 pixels and a
    // bar starting at 100 this is x = 150.
    const QPoint at(barRect.left() + 2 * day + day / 2, barRect.center().y());
    // Turns the pixel back into a whole day. With x = 150, a day of 20 pixels and an origin of
    // 1000, this is 1007.5, rounded down to 1007: two days after the bar's start at 1005.
    const double splitDay = std::floor(form->ChartOrigin() + double(at.x()) / day);
    const int tasks = form->GetEntryCount(tbTable);
    QMouseEvent hover(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &hover);
    QCoreApplication::processEvents();
    bool clicked = false;
    // Arranged before the press, since the popup holds the program in its own event loop and the
    // code after the press would come too late to click.
    orvapp::ClickInPopupWhenShown(QStringLiteral("Split Task here"), QString(), clicked);
    QTest::mousePress(chart, Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(chart, Qt::RightButton, Qt::NoModifier, at);
    // Waits for both the click and its effect. A split replaces one bar with two, so the table
    // gains one entry.
    ASSERT_TRUE(
        RunLoopUntil([&] { return clicked && form->GetEntryCount(tbTable) == tasks + 1; }, orvtest::HangCeiling));
    orvtest::ReturnToWindow(form.get());

    // Going to a date moves the chart and leaves the document as it is.
    const QStringList beforeGoto = form->Messages;
    const double target = std::floor(form->EntrySpanFirst()) + 10;
    // If the chart already stood at the target, reaching it would prove nothing about the command.
    ASSERT_NE(target, std::floor(form->ChartOrigin()));
    // Set up before Ctrl+G for the same reason as the popup click: the modal dialog keeps the key
    // press from returning until it is answered.
    orvtest::AnswerWhenModal<TGotoDialog>([&](TGotoDialog* dialog) {
        dialog->DateTimePicker1->setDate(QDateOfDate(target));
        QTest::mouseClick(dialog->Button1, Qt::LeftButton);
    });
    QTest::keyClick(form.get(), Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(RunLoopUntil([&] { return form->ChartOrigin() == target; }, orvtest::HangCeiling));
    EXPECT_EQ(form->Messages, beforeGoto);
    orvtest::ReturnToWindow(form.get());

    // Taken before the save as the state the reopened document has to match. The multiset leaves
    // the order of the rows out of the comparison.
    std::multiset<QStringList> rows;
    form->ForEachEntryOfBothTables(esAll, [&](TEntryData* entry) { rows.insert(entry->Cells()); });
    EXPECT_EQ(rows.count(barCells), 0u) << "the split bar is gone";
    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(form->Modified());
    EXPECT_TRUE(form->close());
    form.reset();

    // Reopened: the same rows, no overlap, the two parts of the split bar.
    TMenuForm reopened;
    reopened.OpenDocument(plan);
    std::multiset<QStringList> reread;
    reopened.ForEachEntryOfBothTables(esAll, [&](TEntryData* entry) { reread.insert(entry->Cells()); });
    EXPECT_EQ(reread, rows);
    // This window runs no idle work, so its steps are done by hand, in this order: the date range,
    // the entries' fields, then the overlaps. Without them an empty list would only mean that
    // nobody had looked.
    reopened.RecomputeDateRange();
    reopened.UpdateAllEntryFields();
    reopened.DetectOverlaps();
    EXPECT_TRUE(reopened.OverlapEntries().empty());
    // The two parts: the bar's cells but its dates and length, one from the
    // bar's start, one from the day under the mouse.
    const int startColumn = reopened.ColumnOfRole(tbTable, TColumnRole::Start);
    const auto withoutDates = [&](QStringList cells) {
        // The columns are looked up by role, and a role without a column, or with one past the
        // row's cells, is passed over.
        for (const TColumnRole role : {TColumnRole::Start, TColumnRole::End, TColumnRole::Length}) {
            const int column = reopened.ColumnOfRole(tbTable, role);
            if (column >= 0 && column < cells.size())
                cells[column].clear();
        }
        return cells;
    };
    QStringList starts;
    reopened.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) {
        // Each part keeps the bar's other cells, so with the dates cleared both equal the
        // original. Only their starts tell them apart.
        if (withoutDates(entry->Cells()) == withoutDates(barCells))
            starts.append(reopened.GetCellText(entry, startColumn));
    });
    QStringList expected{barCells.value(startColumn), reopened.DateTimeToCellText(splitDay)};
    // The parts may stand in either order in the table. Both lists are sorted as text, which need
    // not follow the calendar but is the same for both.
    starts.sort();
    expected.sort();
    EXPECT_EQ(starts, expected);
}
