// The tree worked from the keyboard: navigation and range selection,
// expanding and collapsing, check boxes held by the space bar, Tab between
// cells, the context menu key and the incremental search.
#include "InputTestSupport.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QMenu>

#include <map>
#include <stdexcept>
#include <string>

namespace {

// One key click for a case table. The default modifiers let a row write just {Qt::Key_Down} for a
// plain key.
struct Stroke
{
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers = Qt::NoModifier;
};

// A list of 100 rows "Row 0" .. "Row 99" in a viewport 10 rows high.
struct ListWindow : InputWindow
{
    // The nodes in tree order, so an index here is the row number that RowOf and SelectedRows give
    // back and that the case tables name.
    std::vector<PGridNode> Rows;

    // The selection argument replaces the tree's whole set of selection options, so 0 turns
    // multi-selection off. A count of 0 leaves Rows empty for a derived window to fill with its
    // own nodes.
    ListWindow(int count = 100, TVTSelectionOptions selection = toMultiSelect)
    {
        for (int i = 0; i < count; ++i)
            Rows.push_back(Tree->Add(QStringLiteral("Row %1").arg(i)));
        Tree->TreeOptions().SetSelectionOptions(selection);
    }

    // Makes the row both the focused node and the only selected one, whatever was selected before.
    // Range keys then extend from this row. The row must be a valid index into Rows.
    void FocusRow(int row)
    {
        Tree->ClearSelection();
        Tree->SetFocusedNode(Rows[size_t(row)]);
        Tree->SetSelected(Rows[size_t(row)], true);
    }
};

// Each case builds its own window, so neither the focus, the selection nor the scroll offset
// carries over from the case before it.
TEST(KeyboardNavigation, KeysMoveTheFocusAndExtendTheSelection)
{
    struct Case
    {
        const char* Name;
        int Start;
        std::vector<Stroke> Keys;
        int Focused;
        std::vector<int> Selected;
        // Scrolling down makes the offset negative, so the checked values are 0 or below and 1 is
        // free to mean "not checked".
        int OffsetY; // 1: not checked
    };
    const std::vector<int> lastFive{95, 96, 97, 98, 99};
    // Rows are 18 high, so the 180 high viewport shows ten. PgDn goes from 0 to 9 and PgUp from 20
    // to 11, one row less than a full page. A range keeps the row it started from: Shift+End from
    // 2 selects 2 to 99, and Shift+Home then turns it round to 0 to 2. Ctrl with a key only
    // scrolls: one row gives -18, one page -180, and the end 100 * 18 - 180 = 1620, so -1620.
    const Case cases[] = {
        {"Down", 0, {{Qt::Key_Down}}, 1, {1}, 1},
        {"Up", 5, {{Qt::Key_Up}}, 4, {4}, 1},
        {"End", 0, {{Qt::Key_End}}, 99, {99}, 1},
        {"Home", 50, {{Qt::Key_Home}}, 0, {0}, 0},
        {"PgDn walks one page less one row", 0, {{Qt::Key_PageDown}}, 9, {9}, 1},
        {"PgUp", 20, {{Qt::Key_PageUp}}, 11, {11}, 1},
        {"Shift+Down twice",
         3,
         {{Qt::Key_Down, Qt::ShiftModifier}, {Qt::Key_Down, Qt::ShiftModifier}},
         5,
         {3, 4, 5},
         1},
        {"Shift+Down, Shift+Down, Shift+Up",
         3,
         {{Qt::Key_Down, Qt::ShiftModifier}, {Qt::Key_Down, Qt::ShiftModifier}, {Qt::Key_Up, Qt::ShiftModifier}},
         4,
         {3, 4},
         1},
        {"Shift+End", 95, {{Qt::Key_End, Qt::ShiftModifier}}, 99, lastFive, 1},
        {"Shift+End then Shift+Home",
         2,
         {{Qt::Key_End, Qt::ShiftModifier}, {Qt::Key_Home, Qt::ShiftModifier}},
         0,
         {0, 1, 2},
         0},
        {"Down after a range drops the range", 3, {{Qt::Key_Down, Qt::ShiftModifier}, {Qt::Key_Down}}, 5, {5}, 1},
        {"Ctrl+Down scrolls and keeps the focus", 0, {{Qt::Key_Down, Qt::ControlModifier}}, 0, {0}, -18},
        {"Ctrl+PgDn scrolls a page", 0, {{Qt::Key_PageDown, Qt::ControlModifier}}, 0, {0}, -180},
        {"Ctrl+End scrolls to the end and keeps the focus",
         0,
         {{Qt::Key_End, Qt::ControlModifier}},
         0,
         {0},
         -(100 * 18 - 180)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ListWindow window;
        ASSERT_TRUE(window.ShowActive());
        // The page and offset figures in the table count on exactly ten visible rows, so a
        // viewport of another height stops the test here.
        ASSERT_EQ(window.Tree->ClientHeight(), 180);
        window.FocusRow(c.Start);
        window.Tree->SetOffsetY(0);
        // Rows 0 to 9 are in view at offset 0. A later start row, such as 95, is scrolled in first
        // so that the keys start from a visible focus.
        if (c.Start > 9)
            window.Tree->ScrollIntoView(window.Rows[size_t(c.Start)], false);
        for (const Stroke& stroke : c.Keys)
            QTest::keyClick(window.Tree, stroke.Key, stroke.Modifiers);
        EXPECT_EQ(RowOf(window.Tree->FocusedNode(), window.Rows), c.Focused);
        EXPECT_EQ(SelectedRows(*window.Tree, window.Rows), c.Selected);
        // Where no offset is given, the focused row must at least be partly in view, which shows
        // that the tree scrolled after the focus. The Ctrl cases give an offset instead, because
        // there the focused row 0 may be scrolled out of sight.
        if (c.OffsetY != 1)
            EXPECT_EQ(window.Tree->OffsetY(), c.OffsetY);
        else
            EXPECT_TRUE(window.Tree->GetDisplayRect(window.Tree->FocusedNode(), NoColumn, false)
                            .intersects(window.Viewport()->rect()));
    }
}

// With multi-selection off, Shift has no range to extend: Shift+Down goes from 3 to 4 and
// Shift+End on to 19, and each move takes the selection along instead of adding to it.
TEST(KeyboardNavigation, WithoutMultiSelectShiftMovesASingleSelection)
{
    ListWindow window(20, 0);
    ASSERT_TRUE(window.ShowActive());
    window.FocusRow(3);
    QTest::keyClick(window.Tree, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(window.Tree, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(RowOf(window.Tree->FocusedNode(), window.Rows), 19);
    EXPECT_EQ(SelectedRows(*window.Tree, window.Rows), std::vector<int>{19});
}

// A parent with two children, one of which has a child, above a plain row.
struct FamilyWindow : InputWindow
{
    // The node Other hides the line edit of the same name in InputWindow. ShowActive belongs to
    // the base and still measures the line edit; code that needs it through a FamilyWindow must
    // write InputWindow::Other.
    PGridNode Parent, Child1, Child2, Grandchild, Other;

    FamilyWindow()
    {
        Parent = Tree->Add(QStringLiteral("Parent"));
        Child1 = Tree->Add(QStringLiteral("Child 1"), Parent);
        Child2 = Tree->Add(QStringLiteral("Child 2"), Parent);
        Grandchild = Tree->Add(QStringLiteral("Grandchild"), Child2);
        Other = Tree->Add(QStringLiteral("Other"));
    }
};

// The keys act on the focused parent. Child2 is the second node checked because it has a child of
// its own, so its state tells whether a key reached one level or the whole branch.
TEST(KeyboardNavigation, PlusMinusStarAndSlashExpandAndCollapse)
{
    struct Case
    {
        const char* Name;
        bool ExpandFirst; // the parent starts expanded, its children collapsed
        Qt::Key Key;
        // The text travels in the key event apart from the key code. In the Key_Equal case only
        // the text is "+", so the tree must go by what was typed, as on a keyboard where plus is
        // Shift and the equals key.
        const char* Text;
        Qt::KeyboardModifiers Modifiers;
        // The expanded states expected after the key.
        bool Parent, Child2;
    };
    const Case cases[] = {
        {"+ expands", false, Qt::Key_Plus, "+", Qt::NoModifier, true, false},
        {"keypad + expands", false, Qt::Key_Plus, "+", Qt::KeypadModifier, true, false},
        {"a key that types + expands", false, Qt::Key_Equal, "+", Qt::ShiftModifier, true, false},
        {"- collapses only the node", true, Qt::Key_Minus, "-", Qt::NoModifier, false, true},
        {"* expands everything below", false, Qt::Key_Asterisk, "*", Qt::NoModifier, true, true},
        {"/ collapses everything below", true, Qt::Key_Slash, "/", Qt::NoModifier, false, false},
        {"Ctrl+Shift++ expands the whole tree", false, Qt::Key_Plus, "+", Qt::ControlModifier | Qt::ShiftModifier, true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FamilyWindow window;
        ASSERT_TRUE(window.ShowActive());
        window.Tree->SetExpanded(window.Parent, c.ExpandFirst);
        // With ExpandFirst both levels start open. That is what separates "-" from "/": after "-"
        // Child2 is still expanded under its collapsed parent, after "/" it is not.
        if (c.ExpandFirst)
            window.Tree->SetExpanded(window.Child2, true);
        window.Tree->SetFocusedNode(window.Parent);
        // sendKeyEvent is used because it takes the key code and the text separately. A press and
        // a release together make one full click.
        QTest::sendKeyEvent(QTest::Press, window.Tree, c.Key, QString::fromLatin1(c.Text), c.Modifiers);
        QTest::sendKeyEvent(QTest::Release, window.Tree, c.Key, QString::fromLatin1(c.Text), c.Modifiers);
        EXPECT_EQ(window.Tree->Expanded(window.Parent), c.Parent);
        EXPECT_EQ(window.Tree->Expanded(window.Child2), c.Child2);
    }
}

// The steps build on each other. Right opens the collapsed parent, and once it is open Right moves
// to its first child. Left on that childless node goes back up to the parent, and Left on the open
// parent closes it.
TEST(KeyboardNavigation, LeftAndRightCollapseExpandAndWalkTheLevels)
{
    FamilyWindow window;
    ASSERT_TRUE(window.ShowActive());
    window.Tree->SetFocusedNode(window.Parent);
    QTest::keyClick(window.Tree, Qt::Key_Right);
    EXPECT_TRUE(window.Tree->Expanded(window.Parent));
    QTest::keyClick(window.Tree, Qt::Key_Right);
    EXPECT_EQ(window.Tree->FocusedNode(), window.Child1);
    QTest::keyClick(window.Tree, Qt::Key_Left);
    EXPECT_EQ(window.Tree->FocusedNode(), window.Parent);
    QTest::keyClick(window.Tree, Qt::Key_Left);
    EXPECT_FALSE(window.Tree->Expanded(window.Parent));
}

// --- Check boxes and the space bar -------------------------------------------------------------------------------

struct CheckWindow : ListWindow
{
    // Counts OnChecked calls, so a test can tell one toggle from several even when the final state
    // would look the same.
    int Checked = 0;

    CheckWindow() : ListWindow(5)
    {
        // The option is added to those already set, and each node also gets a check type of its
        // own.
        Tree->TreeOptions().SetMiscOptions(Tree->TreeOptions().MiscOptions() | toCheckSupport);
        for (PGridNode node : Rows)
            Tree->SetCheckType(node, ctCheckBox);
        Tree->OnChecked = [this](TBaseGridTree*, PGridNode) { ++Checked; };
    }

    // What a held key sends: auto-repeated releases and presses.
    void Repeat(Qt::Key key, const QString& text, int pairs)
    {
        // Each pair is a release followed by a press, so the series ends with the key still down
        // and the real release is left to the caller. The last constructor argument marks the
        // events as auto-repeated; QTest::keyPress offers no way to set that.
        for (int i = 0; i < pairs; ++i) {
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text, true);
            QApplication::sendEvent(Tree, &release);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text, true);
            QApplication::sendEvent(Tree, &press);
        }
    }
};

// A press only puts the box into its pressed state; the real release commits the change. Repeated
// events in between must do neither, or a held bar would flip the box again and again.
TEST(KeyboardChecks, SpaceTogglesTheBoxOnceWhileHeld)
{
    // No pairs is a short tap, one pair a single repeat, and four pairs a bar held for longer. The
    // outcome must be the same for all three.
    for (int pairs : {0, 1, 4}) {
        SCOPED_TRACE(pairs);
        CheckWindow window;
        ASSERT_TRUE(window.ShowActive());
        window.FocusRow(1);
        QTest::keyPress(window.Tree, Qt::Key_Space);
        EXPECT_EQ(window.Tree->CheckState(window.Rows[1]), csUncheckedPressed);
        window.Repeat(Qt::Key_Space, QStringLiteral(" "), pairs);
        EXPECT_EQ(window.Tree->CheckState(window.Rows[1]), csUncheckedPressed);
        QTest::keyRelease(window.Tree, Qt::Key_Space);
        EXPECT_EQ(window.Tree->CheckState(window.Rows[1]), csCheckedNormal);
        EXPECT_EQ(window.Checked, 1);
    }
}

// A release only counts if the press it belongs to is still pending on the same node. Down moves
// the focus from row 1 to row 2 and gives up row 1's pressed box, so the release that follows
// changes neither row.
TEST(KeyboardChecks, AnotherKeyOrAMovedFocusAbandonsTheHeldBox)
{
    CheckWindow window;
    ASSERT_TRUE(window.ShowActive());
    window.FocusRow(1);
    QTest::keyPress(window.Tree, Qt::Key_Space);
    QTest::keyClick(window.Tree, Qt::Key_Down);
    QTest::keyRelease(window.Tree, Qt::Key_Space);
    EXPECT_EQ(window.Tree->CheckState(window.Rows[1]), csUncheckedNormal);
    EXPECT_EQ(window.Tree->CheckState(window.Rows[2]), csUncheckedNormal);

    // The focus moves by mouse while the bar is held.
    QTest::keyPress(window.Tree, Qt::Key_Space);
    QTest::mouseClick(window.Viewport(), Qt::LeftButton, {}, window.Tree->LabelPoint(window.Rows[4]));
    // Without this move the release would be an ordinary toggle of row 2, and the checks below
    // would say nothing about an abandoned press.
    ASSERT_EQ(window.Tree->FocusedNode(), window.Rows[4]);
    QTest::keyRelease(window.Tree, Qt::Key_Space);
    EXPECT_EQ(window.Tree->CheckState(window.Rows[2]), csUncheckedNormal);
    EXPECT_EQ(window.Tree->CheckState(window.Rows[4]), csUncheckedNormal);
    // Covers both halves of the test: neither abandoned press may report a check.
    EXPECT_EQ(window.Checked, 0);
}

// --- Tab ---------------------------------------------------------------------------------------------------------

TEST(KeyboardTabs, TabMovesBetweenCellsOnlyWhenTheTreeWantsIt)
{
    struct Case
    {
        const char* Name;
        bool WantTabs;
        std::vector<Stroke> Keys;
        int Row;
        TColumnIndex Column;
        bool TreeKeepsFocus;
    };
    // With three columns and the start in row 0, column 0, three Tabs go to columns 1 and 2 and
    // then wrap to row 1, column 0. Shift+Tab from there wraps back to row 0, column 2. Qt names
    // that key Key_Backtab, not Key_Tab with Shift.
    const Case cases[] = {
        {"Tab to the next cell", true, {{Qt::Key_Tab}}, 0, 1, true},
        {"Tab past the last cell to the next row", true, {{Qt::Key_Tab}, {Qt::Key_Tab}, {Qt::Key_Tab}}, 1, 0, true},
        {"Shift+Tab back to the previous row",
         true,
         {{Qt::Key_Tab}, {Qt::Key_Tab}, {Qt::Key_Tab}, {Qt::Key_Backtab, Qt::ShiftModifier}},
         0,
         2,
         true},
        {"without WantTabs Tab leaves the tree", false, {{Qt::Key_Tab}}, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The constructor replaces the selection options, so toMultiSelect has to be named again
        // beside toExtendedFocus, which the cell-wise focus needs.
        ListWindow window(5, toMultiSelect | toExtendedFocus);
        for (int i = 0; i < 3; ++i)
            window.Tree->Header()->Columns().Add()->SetWidth(90);
        window.Tree->SetWantTabs(c.WantTabs);
        ASSERT_TRUE(window.ShowActive());
        window.FocusRow(0);
        // FocusRow sets only the node, so the start column is given here.
        window.Tree->SetFocusedColumn(0);
        for (const Stroke& stroke : c.Keys)
            QTest::keyClick(window.Tree, stroke.Key, stroke.Modifiers);
        EXPECT_EQ(RowOf(window.Tree->FocusedNode(), window.Rows), c.Row);
        EXPECT_EQ(window.Tree->FocusedColumn(), c.Column);
        EXPECT_EQ(window.Tree->hasFocus(), c.TreeKeepsFocus);
        // The line edit is the only other widget in the window that takes the focus, so a Tab the
        // tree doesn't want must land there.
        EXPECT_EQ(window.Other->hasFocus(), !c.TreeKeepsFocus);
    }
}

// --- Context menu ---------------------------------------------------------------------------------------------------

TEST(KeyboardMenu, MenuKeyAndShiftF10OpenOneMenu)
{
    struct Case
    {
        const char* Name;
        Stroke Key;
        bool NodeMenu; // from OnGetPopupMenu, else the control's own
    };
    const Case cases[] = {
        {"Menu key, node menu", {Qt::Key_Menu}, true},
        {"Menu key, control menu", {Qt::Key_Menu}, false},
        {"Shift+F10, node menu", {Qt::Key_F10, Qt::ShiftModifier}, true},
        {"Shift+F10, control menu", {Qt::Key_F10, Qt::ShiftModifier}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both menus are declared before the window and so outlive it; the tree holds plain
        // pointers to them.
        QMenu nodeMenu;
        QMenu ownMenu;
        nodeMenu.addAction(QStringLiteral("Node"));
        ownMenu.addAction(QStringLiteral("Own"));
        // Counts the openings of both menus together, so a second opening shows up no matter which
        // menu it is.
        int shown = 0;
        ListWindow window(5);
        QObject::connect(&nodeMenu, &QMenu::aboutToShow, [&] { ++shown; });
        QObject::connect(&ownMenu, &QMenu::aboutToShow, [&] { ++shown; });
        if (c.NodeMenu)
            window.Tree->OnGetPopupMenu = [&](TBaseGridTree*, PGridNode node, TColumnIndex, QPoint, bool&,
                                              QMenu*& menu) {
                // A menu is offered for row 2 only, the focused one. The node menu can therefore
                // appear only if the tree asks about the focused node.
                if (node == window.Rows[2])
                    menu = &nodeMenu;
            };
        else
            window.Tree->SetPopupMenu(&ownMenu);
        ASSERT_TRUE(window.ShowActive());
        window.FocusRow(2);
        QTest::keyPress(window.Tree, c.Key.Key, c.Key.Modifiers);
        // The platform's own context-menu request that follows the key.
        QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                  window.Viewport()->mapToGlobal(QPoint(5, 5)));
        // One menu key can reach the tree twice, as a key press and as this request. Whichever of
        // the two opens the menu, the other must not open it again, hence the count of 1 below.
        QApplication::sendEvent(window.Viewport(), &request);
        QTest::keyRelease(window.Tree, c.Key.Key, c.Key.Modifiers);
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE((c.NodeMenu ? nodeMenu : ownMenu).isVisible());
        // The menu is still open at this point, so the tree must have shown it without waiting for
        // it to close, and must already have left its menu state.
        EXPECT_FALSE(window.Tree->InState(tsPopupMenuShown));
        // An open popup takes the input, so both are closed before the next case shows its window.
        nodeMenu.hide();
        ownMenu.hide();
    }
}

// --- Incremental search ---------------------------------------------------------------------------------------------

struct FruitWindow : ListWindow
{
    // Starts from an empty list and adds its own texts. Their order matters: the two B words are
    // neighbours, and Avocado comes last, far from Apple, so a hit shows where a search started
    // and which way it went.
    FruitWindow() : ListWindow(0)
    {
        for (const char* text : {"Apple", "Banana", "Blueberry", "Cherry", "Avocado"})
            Rows.push_back(Tree->Add(QString::fromUtf8(text)));
        Tree->SetIncrementalSearch(TBaseGridTree::isAll);
    }

    // With no focused node this gives an empty string, since the map has no entry for null.
    QString FocusedText() const { return Tree->Texts.value(Tree->FocusedNode()); }
};

TEST(IncrementalSearch, ContinuesWithinTheTimeoutAndStartsOverAfterIt)
{
    struct Case
    {
        const char* Typed; // '|' fires the search timer
        const char* Focused;
        const char* Buffer;
    };
    // A search goes on from the focused node. In "Bl|A" the focus is on Blueberry when the timer
    // clears the text, so "A" finds Avocado further down and not Apple at the top. In "Bl" the
    // second letter narrows the same search, and the focus moves from Banana to Blueberry.
    const Case cases[] = {
        {"B", "Banana", "B"},     {"Bl", "Blueberry", "Bl"}, {"B|C", "Cherry", "C"},
        {"Bl|A", "Avocado", "A"}, {"BC", "Banana", "B"}, // nothing matches "BC": the text stays
        {"BB", "Blueberry", "B"},                        // a repeated letter moves to the next node with it
        {"Bl\b", "Banana", "B"},                         // Backspace searches backwards with the shorter text
        {"bl", "Apple", ""},                             // the comparison counts case: nothing found
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        FruitWindow window;
        ASSERT_TRUE(window.ShowActive());
        window.FocusRow(0);
        for (const char* p = c.Typed; *p; ++p) {
            if (*p == '|') {
                ASSERT_TRUE(window.Tree->TimerActive(TBaseGridTree::SearchTimer));
                // Runs the timeout by hand, so the test neither waits nor depends on how long the
                // interval is. The check above makes sure that a timer was really pending.
                window.Tree->Fire(TBaseGridTree::SearchTimer);
                EXPECT_TRUE(window.Tree->SearchBuffer().isEmpty());
                EXPECT_FALSE(window.Tree->InState(tsIncrementalSearching));
            } else if (*p == '\b') {
                QTest::keyClick(window.Tree, Qt::Key_Backspace);
            } else {
                QTest::keyClick(window.Tree, *p);
            }
        }
        EXPECT_EQ(window.FocusedText(), QString::fromUtf8(c.Focused));
        EXPECT_EQ(window.Tree->SearchBuffer(), QString::fromUtf8(c.Buffer));
        // A hit takes the selection along: the row selected at the start must not stay selected
        // beside it.
        EXPECT_EQ(SelectedRows(*window.Tree, window.Rows).size(), 1u);
    }
}

// The handler rejects every node, so the search has to find its own end. With four nodes and no
// starting node it offers all four; from a focused node it offers the other three. Starting over,
// or having no last hit, also makes it four, even with a focused node.
TEST(IncrementalSearch, SearchWithoutMatchEndsAfterOfferingEachNodeOnce)
{
    struct Case
    {
        const char* Name;
        int Nodes;
        TBaseGridTree::TVTSearchStart Start;
        TBaseGridTree::TVTIncrementalSearch Mode;
        bool Focus;
        size_t Offered; // a search from a node offers the others, then stops at it
    };
    const Case cases[] = {
        {"empty tree", 0, TBaseGridTree::ssFocusedNode, TBaseGridTree::isAll, false, 0},
        {"no focused node", 4, TBaseGridTree::ssFocusedNode, TBaseGridTree::isAll, false, 4},
        {"always start over", 4, TBaseGridTree::ssAlwaysStartOver, TBaseGridTree::isAll, true, 4},
        {"no last hit", 4, TBaseGridTree::ssLastHit, TBaseGridTree::isAll, true, 4},
        {"visible only, no focused node", 4, TBaseGridTree::ssFocusedNode, TBaseGridTree::isVisibleOnly, false, 4},
        {"initialised only, focused", 4, TBaseGridTree::ssFocusedNode, TBaseGridTree::isInitializedOnly, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::map<PGridNode, int> offered;
        ListWindow window(c.Nodes);
        window.Tree->SetIncrementalSearch(c.Mode);
        window.Tree->SetIncrementalSearchStart(c.Start);
        if (c.Focus)
            window.FocusRow(0);
        window.Tree->OnIncrementalSearch = [&](TBaseGridTree*, PGridNode node, const QString&, int& result) {
            // A walk that never ends shows up as a node offered twice.
            if (++offered[node] > 1)
                throw std::runtime_error("node offered twice");
            result = 1;
        };
        EXPECT_NO_THROW(window.Tree->HandleIncrementalSearch(QStringLiteral("x")));
        EXPECT_EQ(offered.size(), c.Offered);
        // The unmatched "x" is not kept, yet the timer runs: a failed search still counts as one
        // in progress until its timeout.
        EXPECT_TRUE(window.Tree->SearchBuffer().isEmpty());
        EXPECT_TRUE(window.Tree->TimerActive(TBaseGridTree::SearchTimer));
    }
}

// The smiley takes two UTF-16 units, so the text "Z" plus smiley is three units long, and
// Backspace must cut it to one, not two. The search then runs backwards from row 5 with "Z",
// passes the fruit rows up to row 0, wraps to the end and stops at "Zb" in row 6.
TEST(IncrementalSearch, BackspaceRemovesAWholeCodePoint)
{
    FruitWindow window;
    window.Rows.push_back(window.Tree->Add(QStringLiteral("Z\U0001F600x")));
    window.Rows.push_back(window.Tree->Add(QStringLiteral("Zb")));
    ASSERT_TRUE(window.ShowActive());
    window.FocusRow(0);
    const QString smiley = QStringLiteral("\U0001F600");
    QTest::keyClick(window.Tree, 'Z');
    // There is no key code for this character, so it is sent as the text of an unknown key.
    QTest::sendKeyEvent(QTest::Click, window.Tree, Qt::Key_unknown, smiley, Qt::NoModifier);
    ASSERT_EQ(window.Tree->SearchBuffer(), QStringLiteral("Z") + smiley);
    ASSERT_EQ(window.FocusedText(), QStringLiteral("Z\U0001F600x"));
    QTest::keyClick(window.Tree, Qt::Key_Backspace);
    EXPECT_EQ(window.Tree->SearchBuffer(), QStringLiteral("Z"));
    // Half of the smiley left behind would be a lone surrogate, which makes the string invalid.
    EXPECT_TRUE(window.Tree->SearchBuffer().isValidUtf16());
    EXPECT_EQ(window.FocusedText(), QStringLiteral("Zb"));
}

// Two letters give two entries into the pending state, one for each key. It must be left again
// each time without a search starting, so the focus stays where it was.
TEST(IncrementalSearch, WithoutSearchTheKeysStillPassThroughThePendingState)
{
    std::vector<bool> pendingOnEnter;
    FruitWindow window;
    window.Tree->SetIncrementalSearch(TBaseGridTree::isNone);
    window.Tree->OnStateChange = [&](TBaseGridTree*, TGridTreeStates enter, TGridTreeStates) {
        if (enter & tsIncrementalSearchPending)
            pendingOnEnter.push_back(true);
    };
    ASSERT_TRUE(window.ShowActive());
    window.FocusRow(0);
    QTest::keyClicks(window.Tree, QStringLiteral("ch"));
    EXPECT_EQ(pendingOnEnter.size(), 2u);
    EXPECT_FALSE(window.Tree->InState(tsIncrementalSearchPending | tsIncrementalSearching));
    EXPECT_EQ(window.FocusedText(), QStringLiteral("Apple"));
}

// Setting the focus delivers the focus change at once, so the checks need no event loop. The timer
// has to stop as well, or it would fire later for a search that is already over.
TEST(IncrementalSearch, LosingTheFocusEndsTheSearchAtOnce)
{
    FruitWindow window;
    ASSERT_TRUE(window.ShowActive());
    window.FocusRow(0);
    QTest::keyClick(window.Tree, 'B');
    ASSERT_TRUE(window.Tree->InState(tsIncrementalSearching));
    window.Other->setFocus();
    EXPECT_FALSE(window.Tree->InState(tsIncrementalSearching));
    EXPECT_TRUE(window.Tree->SearchBuffer().isEmpty());
    EXPECT_FALSE(window.Tree->TimerActive(TBaseGridTree::SearchTimer));
}

} // namespace

// The lookup goes from the child to its parent, then to the tree and last to the window, and stops
// at the first topic that isn't 0.
TEST(KeyboardHelp, F1AsksTheFocusedNodeThenItsParentsThenTheControls)
{
    struct Case
    {
        const char* Name;
        bool Handler;
        int ChildTopic, ParentTopic, TreeTopic, WindowTopic;
        int Shown; // 0: no help shown
    };
    const Case cases[] = {
        {"the focused node's own topic", true, 11, 22, 5, 9, 11},
        {"the parent's topic when the node has none", true, 0, 22, 5, 9, 22},
        {"the tree's topic when no node has one", true, 0, 0, 5, 9, 5},
        {"the window's topic last", true, 0, 0, 0, 9, 9},
        {"no topic anywhere", true, 0, 0, 0, 0, 0},
        {"nothing without the handler", false, 11, 22, 5, 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        InputWindow window;
        PGridNode parent = window.Tree->Add(QStringLiteral("parent"));
        PGridNode child = window.Tree->Add(QStringLiteral("child"), parent);
        // The child needs a visible label, because it gets the focus by a mouse click below.
        window.Tree->SetExpanded(parent, true);
        window.Tree->SetHelpContext(c.TreeTopic);
        window.setProperty("HelpContext", c.WindowTopic);
        std::vector<PGridNode> asked;
        if (c.Handler) {
            window.Tree->OnGetHelpContext = [&](TBaseGridTree*, PGridNode node, TColumnIndex, int& topic) {
                asked.push_back(node);
                // A node other than these two would answer -1, a topic no case expects.
                topic = node == child ? c.ChildTopic : node == parent ? c.ParentTopic : -1;
            };
        }
        std::vector<int> shown;
        // The handler is static, shared by all trees, and refers to the local list of this case.
        // It is taken away after the key, before that list goes out of scope.
        TBaseGridTree::ContextHelpHandler = [&](int topic) { shown.push_back(topic); };
        ASSERT_TRUE(window.ShowActive());
        QTest::mouseClick(window.Viewport(), Qt::LeftButton, Qt::NoModifier, window.Tree->LabelPoint(child));
        ASSERT_EQ(window.Tree->FocusedNode(), child);
        // F1 goes where a person's key goes: to the focused widget.
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_F1);
        TBaseGridTree::ContextHelpHandler = nullptr;
        EXPECT_EQ(shown, c.Shown ? std::vector<int>{c.Shown} : std::vector<int>{});
        if (c.Handler) {
            // The walk must end with the first answer: topic 11 at the child means the parent is
            // never asked. With 0 at the child both are asked, in that order, whether or not the
            // parent has a topic.
            const std::vector<PGridNode> expected =
                c.ChildTopic ? std::vector<PGridNode>{child} : std::vector<PGridNode>{child, parent};
            EXPECT_EQ(asked, expected);
        }
    }
}
