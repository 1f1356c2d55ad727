// The resource groups dialog, driven as a user does: tabs and buttons clicked,
// names typed, check boxes clicked through the window.
#include "app/DialogOrganizePositions.h"
#include "common/HangCeiling.h"
#include "common/TestSupport.h"
#include "components/GridTrees/GridStringTree.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Four resources and four pages, built anew on every call, so a test may change its copy freely.
// The lists overlap: "Drill" belongs to both "Machines" and "Others". "All" is given an empty list
// although it reads back full, which is why expectations pass through WithFirstPageFull().
TGroupSetup SampleGroups()
{
    TGroupSetup values;
    values.ResourceNames = {QStringLiteral("Lathe"), QStringLiteral("Press 1"), QStringLiteral("Hall B welder"),
                            QStringLiteral("Drill")};
    values.Pages = {
        {QStringLiteral("All"), {}},
        {QStringLiteral("Machines"), {true, true, false, true}},
        {QStringLiteral("Welding"), {false, false, true, false}},
        {QStringLiteral("Others"), {false, false, false, true}},
    };
    return values;
}

// Page 0 always reads as every resource checked.
TGroupSetup WithFirstPageFull(TGroupSetup values)
{
    // The page's own list is replaced, not extended: with four resources, {} and {false, false}
    // both become four times true. Without any page there is nothing to fill, and Pages[0] would
    // be out of range.
    if (!values.Pages.empty())
        values.Pages[0].Checked.assign(size_t(values.ResourceNames.size()), true);
    return values;
}

// Compares names, page order, captions and check lists. The ASSERT on the page count protects the
// indexing below, but it leaves just this function: the calling test carries on after such a
// failure.
void ExpectSameGroups(const TGroupSetup& actual, const TGroupSetup& expected)
{
    EXPECT_EQ(actual.ResourceNames, expected.ResourceNames);
    ASSERT_EQ(actual.Pages.size(), expected.Pages.size());
    for (size_t i = 0; i < expected.Pages.size(); ++i) {
        // Adds the page index to the message of a failed comparison in this round.
        SCOPED_TRACE(i);
        EXPECT_EQ(actual.Pages[i].Caption, expected.Pages[i].Caption);
        EXPECT_EQ(actual.Pages[i].Checked, expected.Pages[i].Checked);
    }
}

// Each test gets its own dialog, already filled with SampleGroups(), visible and active, with page
// 0 in front. Edits made by one test therefore cannot reach the next.
class DialogOrganizePositionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Dialog.LoadValues(SampleGroups());
        Dialog.show();
        // Clicks sent through the window need it on screen, and focus checks such as hasFocus()
        // need it active, so both are awaited. A failure here keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog, orvtest::HangCeiling));
        Dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Dialog, orvtest::HangCeiling));
    }

    // A mouse click that enters through the window, as real input does, so
    // that a disabled control does not get it.
    void ClickThroughWindow(QWidget* widget, QPoint pos)
    {
        // The native window exists once the dialog has been shown; before that windowHandle() is
        // null.
        QWindow* window = Dialog.windowHandle();
        // The position arrives in the widget's coordinates and is converted to the dialog's, which
        // are also the window's because the dialog is the top level.
        const QPoint at = widget->mapTo(&Dialog, pos);
        QTest::mouseMove(window, at);
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    }

    void ClickTab(int page)
    {
        // The tab's rectangle is in the coordinates of the tab bar, so the bar and not the tab
        // widget is handed over as the clicked widget.
        QTabBar* bar = Dialog.PageControl1->tabBar();
        ClickThroughWindow(bar, bar->tabRect(page).center());
    }

    // Clicks the check box of a resource on the active page; false when the
    // box was not found.
    bool ClickCheckBox(int page, int resource)
    {
        // Walks from the first node to the resource's node, so resource 2 takes two steps; running
        // out of siblings ends the walk with null. The page must be the active one, because the
        // click lands on whatever the window shows at that point.
        TGridStringTree* tree = Dialog.PageTree(page);
        PGridNode node = tree->GetFirstChild(tree->RootNode());
        for (int i = 0; node && i < resource; ++i)
            node = tree->GetNextSibling(node);
        if (!node)
            return false;
        // The middle of the row fixes the height, which leaves just the horizontal place of the
        // box to be found.
        const int y = tree->GetDisplayRect(node, NoColumn, false).center().y();
        // Tries the first 80 pixels from the left until the hit test reports the check box. That x
        // is the box's left edge, so the click goes two pixels further in. The result true says
        // that the box was found and clicked, not that its state changed: on the disabled first
        // page it is true as well.
        for (int x = 0; x < 80; ++x) {
            TBaseGridTree::THitInfo hit;
            tree->GetHitTestInfoAt(x, y, true, hit);
            if (hit.HitPositions & TBaseGridTree::hiOnItemCheckbox) {
                ClickThroughWindow(tree->viewport(), QPoint(x + 2, y));
                return true;
            }
        }
        return false;
    }

    // Asks the dialog resource by resource, so the result is as long as the resource list, however
    // short the check list was that LoadValues() received.
    std::vector<bool> CheckStates(int page)
    {
        std::vector<bool> states;
        for (int j = 0; j < Dialog.ResourceNames().size(); ++j)
            states.push_back(Dialog.IsChecked(page, j));
        return states;
    }

    TOrganizePositionsDialog Dialog;
};

} // namespace

// Checks the state right after SetUp(): tabs, name fields and trees agree with the sample, and the
// delete button SpeedButton2 is off because page 0 is in front.
TEST_F(DialogOrganizePositionsTest, FillingBuildsOnePagePerGroupWithItsMembersAndLeavesTheFirstActive)
{
    EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Group resources..."));
    ASSERT_EQ(Dialog.PageCount(), 4);
    EXPECT_EQ(Dialog.PageControl1->currentIndex(), 0);
    EXPECT_FALSE(Dialog.SpeedButton2->isEnabled());
    const QStringList captions = {QStringLiteral("All"), QStringLiteral("Machines"), QStringLiteral("Welding"),
                                  QStringLiteral("Others")};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Dialog.PageControl1->tabText(i), captions[i]);
        EXPECT_EQ(Dialog.PageNameEdit(i)->text(), captions[i]);
        TGridStringTree* tree = Dialog.PageTree(i);
        // An ASSERT, because the loop below takes four nodes without testing for null.
        ASSERT_EQ(tree->RootNodeCount(), 4u);
        PGridNode node = tree->GetFirstChild(tree->RootNode());
        for (int j = 0; j < 4; ++j, node = tree->GetNextSibling(node)) {
            // Node order has to match the order of ResourceNames, since the check lists refer to a
            // resource by its position alone.
            EXPECT_EQ(tree->Text(node, NoColumn), SampleGroups().ResourceNames[j]);
            EXPECT_EQ(tree->CheckType(node), ctCheckBox);
        }
    }
    // The full round trip: page 0 went in with an empty list and comes out with four times true,
    // while the other pages return as given.
    ExpectSameGroups(Dialog.Values(), WithFirstPageFull(SampleGroups()));
}

TEST_F(DialogOrganizePositionsTest, CheckStatesBeyondTheGivenOnesAndMissingNodesReadUnchecked)
{
    TGroupSetup values = SampleGroups();
    // One entry for four resources: the remaining three read as unchecked, giving true, false,
    // false, false.
    values.Pages[1].Checked = {true};
    // Page 0 ignores the states it is given, so even explicit false entries read back as true.
    values.Pages[0].Checked = {false, false};
    Dialog.LoadValues(values);
    EXPECT_EQ(CheckStates(0), std::vector<bool>(4, true));
    EXPECT_EQ(CheckStates(1), (std::vector<bool>{true, false, false, false}));
    // Four resources have the indexes 0 to 3, so 4 is one past the end, -1 lies before the start,
    // and page 7 does not exist. All three read as unchecked.
    EXPECT_FALSE(Dialog.IsChecked(1, 4));
    EXPECT_FALSE(Dialog.IsChecked(1, -1));
    EXPECT_FALSE(Dialog.IsChecked(7, 0));
    // Resource 2 gets its check, while setting resource 9 changes nothing, so the states end as
    // true, false, true, false.
    Dialog.SetChecked(1, 2, true);
    Dialog.SetChecked(1, 9, true);
    EXPECT_EQ(CheckStates(1), (std::vector<bool>{true, false, true, false}));
}

TEST_F(DialogOrganizePositionsTest, ANewGroupStartsWithNothingCheckedUnderItsDefaultName)
{
    // The new page goes behind the four existing ones, at index 4, and comes to the front. Unlike
    // page 0, its name field and tree can be used at once.
    QTest::mouseClick(Dialog.SpeedButton1, Qt::LeftButton);
    ASSERT_EQ(Dialog.PageCount(), 5);
    EXPECT_EQ(Dialog.PageControl1->currentIndex(), 4);
    EXPECT_EQ(Dialog.PageControl1->tabText(4), QStringLiteral("new Group"));
    EXPECT_EQ(Dialog.PageNameEdit(4)->text(), QStringLiteral("new Group"));
    EXPECT_TRUE(Dialog.PageNameEdit(4)->isEnabled());
    EXPECT_TRUE(Dialog.PageTree(4)->isEnabled());
    EXPECT_EQ(Dialog.PageTree(4)->RootNodeCount(), 4u);
    const TGroupSetup values = Dialog.Values();
    ASSERT_EQ(values.Pages.size(), 5u);
    EXPECT_EQ(values.Pages[4].Caption, QStringLiteral("new Group"));
    EXPECT_EQ(values.Pages[4].Checked, std::vector<bool>(4, false));
    // Its boxes answer clicks.
    ASSERT_TRUE(ClickCheckBox(4, 2));
    EXPECT_EQ(Dialog.Values().Pages[4].Checked, (std::vector<bool>{false, false, true, false}));
}

TEST_F(DialogOrganizePositionsTest, DeleteIsEnabledExactlyWhileAGroupPageIsActive)
{
    // One user action with the page that should be in front afterwards. The steps share one dialog
    // and build on each other, so their order matters.
    struct Step
    {
        const char* what;
        std::function<void()> act;
        int activePage;
    };
    // The new group lands at index 4 behind the four loaded ones. The right arrow key reaches page
    // 1 because the step before it went back to page 0. Refilling drops the added group and
    // returns to page 0.
    const Step steps[] = {
        {"a tab clicked", [&] { ClickTab(2); }, 2},
        {"the first tab clicked", [&] { ClickTab(0); }, 0},
        {"new Group", [&] { QTest::mouseClick(Dialog.SpeedButton1, Qt::LeftButton); }, 4},
        {"chosen by program", [&] { Dialog.PageControl1->setCurrentIndex(0); }, 0},
        {"with the keyboard",
         [&] {
             Dialog.PageControl1->tabBar()->setFocus();
             QTest::keyClick(Dialog.PageControl1->tabBar(), Qt::Key_Right);
         },
         1},
        {"refilled", [&] { Dialog.LoadValues(SampleGroups()); }, 0},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(Dialog.PageControl1->currentIndex(), step.activePage) << step.what;
        // The button's state must follow the page however the change came about, by mouse, key,
        // program or refill: off on page 0, on for any later one.
        EXPECT_EQ(Dialog.SpeedButton2->isEnabled(), step.activePage > 0) << step.what;
    }
}

TEST_F(DialogOrganizePositionsTest, DeletingTheSecondOfThreeGroupsKeepsTheOthersWithTheirMembers)
{
    ClickTab(2);
    ASSERT_TRUE(Dialog.SpeedButton2->isEnabled());
    QTest::mouseClick(Dialog.SpeedButton2, Qt::LeftButton);
    TGroupSetup expected = WithFirstPageFull(SampleGroups());
    // Index 2 is "Welding". With it gone, "Others" moves from 3 to 2 and must bring its own check
    // list along.
    expected.Pages.erase(expected.Pages.begin() + 2);
    ExpectSameGroups(Dialog.Values(), expected);
    // Deleting the last group leaves the first page active and nothing to delete.
    ClickTab(2);
    // Tab 2 is now "Others". Tab 1, "Machines", goes next, and is clicked first so that the
    // deletion does not depend on which page came to the front.
    QTest::mouseClick(Dialog.SpeedButton2, Qt::LeftButton);
    ClickTab(1);
    QTest::mouseClick(Dialog.SpeedButton2, Qt::LeftButton);
    ASSERT_EQ(Dialog.PageCount(), 1);
    EXPECT_FALSE(Dialog.SpeedButton2->isEnabled());
    // With just page 0 left the button is disabled, so this click must leave the count at 1.
    QTest::mouseClick(Dialog.SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(Dialog.PageCount(), 1);
    EXPECT_EQ(Dialog.PageCaption(0), QStringLiteral("All"));
}

TEST_F(DialogOrganizePositionsTest, AGroupWithEveryBoxClearedHasNoMembers)
{
    ClickTab(1);
    for (int j = 0; j < 4; ++j) {
        // A click toggles, so boxes that are already clear are skipped: "Machines" gets clicks on
        // 0, 1 and 3, while one on 2 would add a member.
        if (Dialog.IsChecked(1, j)) {
            ASSERT_TRUE(ClickCheckBox(1, j));
        }
    }
    // A group without members stays a page with its caption and a list of four false entries, and
    // its neighbour "Welding" is untouched.
    const TGroupSetup values = Dialog.Values();
    EXPECT_EQ(values.Pages[1].Checked, std::vector<bool>(4, false));
    EXPECT_EQ(values.Pages[1].Caption, QStringLiteral("Machines"));
    EXPECT_EQ(values.Pages[2].Checked, (std::vector<bool>{false, false, true, false}));
}

TEST_F(DialogOrganizePositionsTest, TheFirstPageCannotBeDeletedRenamedOrChanged)
{
    ASSERT_EQ(Dialog.PageControl1->currentIndex(), 0);
    EXPECT_FALSE(Dialog.PageNameEdit(0)->isEnabled());
    EXPECT_FALSE(Dialog.PageTree(0)->isEnabled());
    // A click on a box and typing into the name leave everything as it was.
    ASSERT_TRUE(ClickCheckBox(0, 1));
    ClickThroughWindow(Dialog.PageNameEdit(0), QPoint(5, 5));
    // The keys go to whichever widget has the focus, as real typing does. The disabled name field
    // cannot take it from the click above, so the text must not end up there.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("xy"));
    QTest::mouseClick(Dialog.SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(Dialog.PageCount(), 4);
    ExpectSameGroups(Dialog.Values(), WithFirstPageFull(SampleGroups()));
}

TEST_F(DialogOrganizePositionsTest, TypingANameRenamesTheTabAtOnce)
{
    ClickTab(1);
    QLineEdit* edit = Dialog.PageNameEdit(1);
    ClickThroughWindow(edit, QPoint(5, 5));
    ASSERT_TRUE(edit->hasFocus());
    // Selecting all and deleting empties the field first; the tab follows even to an empty text.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(Dialog.PageControl1->tabText(1), QString());
    const QString name = QStringLiteral("R&D presses");
    for (int i = 0; i < name.size(); ++i) {
        // The caption is compared after every key, so it must keep pace: "R", then "R&", then
        // "R&D" and so on. PageCaption() gives the ampersand back single.
        QTest::keyClick(edit, name[i].toLatin1());
        EXPECT_EQ(Dialog.PageCaption(1), name.left(i + 1));
    }
    EXPECT_EQ(Dialog.Values().Pages[1].Caption, name);
    // The ampersand shows as itself, not as a shortcut mark.
    EXPECT_EQ(Dialog.PageControl1->tabText(1), QStringLiteral("R&&D presses"));
    EXPECT_EQ(Dialog.PageCaption(2), QStringLiteral("Welding"));
}

TEST_F(DialogOrganizePositionsTest, EditsComeBackFromValues)
{
    ClickTab(3);
    // "Others" starts with just resource 3 checked. Clicking 0 checks it and clicking 3 clears it,
    // which leaves true, false, false, false.
    ASSERT_TRUE(ClickCheckBox(3, 0));
    ASSERT_TRUE(ClickCheckBox(3, 3));
    // The new page comes to the front at index 4, so the clicks below reach its field and its
    // boxes.
    QTest::mouseClick(Dialog.SpeedButton1, Qt::LeftButton);
    QLineEdit* edit = Dialog.PageNameEdit(4);
    ClickThroughWindow(edit, QPoint(5, 5));
    // Selects the default name so that the typed one replaces it instead of being added to it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QStringLiteral("Night shift"));
    ASSERT_TRUE(ClickCheckBox(4, 1));
    TGroupSetup expected = WithFirstPageFull(SampleGroups());
    expected.Pages[3].Checked = {true, false, false, false};
    expected.Pages.push_back({QStringLiteral("Night shift"), {false, true, false, false}});
    ExpectSameGroups(Dialog.Values(), expected);
}

TEST_F(DialogOrganizePositionsTest, OkConfirmsAndCancelLeavesTheNextFillAlone)
{
    // One way to close the dialog, with the result exec() should return and the number of
    // OnConfirm calls it should cause.
    struct Case
    {
        const char* what;
        std::function<void(TOrganizePositionsDialog*)> answer;
        int result;
        int confirmations;
    };
    const Case cases[] = {
        {"OK", [](TOrganizePositionsDialog* d) { QTest::mouseClick(d->Button3, Qt::LeftButton); }, QDialog::Accepted,
         1},
        {"Cancel", [](TOrganizePositionsDialog* d) { QTest::mouseClick(d->Button4, Qt::LeftButton); },
         QDialog::Rejected, 0},
        {"Escape", [](TOrganizePositionsDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, QDialog::Rejected, 0},
    };
    // SetUp() has already shown the dialog; it is hidden so that exec() can open it itself in each
    // round.
    Dialog.hide();
    for (const Case& c : cases) {
        Dialog.LoadValues(SampleGroups());
        // Filling resets Activated(), even after an earlier round has run the dialog.
        EXPECT_FALSE(Dialog.Activated()) << c.what;
        int confirmations = 0;
        bool activatedAtConfirm = false;
        // Set anew in each round, because it holds references to that round's local variables.
        Dialog.OnConfirm = [&] {
            ++confirmations;
            activatedAtConfirm = Dialog.Activated();
        };
        // exec() does not return until the dialog closes, so the user's actions are queued
        // beforehand and run inside its event loop. The last one has to close the dialog, or the
        // test would hang.
        QTimer::singleShot(0, &Dialog, [this, &c] {
            ClickTab(2);
            QTest::mouseClick(Dialog.SpeedButton2, Qt::LeftButton);
            c.answer(&Dialog);
        });
        EXPECT_EQ(Dialog.exec(), c.result) << c.what;
        EXPECT_EQ(confirmations, c.confirmations) << c.what;
        // Activated() is already true while OnConfirm runs. Without a confirmation the flag keeps
        // its initial false.
        EXPECT_EQ(activatedAtConfirm, c.confirmations > 0) << c.what;
        EXPECT_TRUE(Dialog.Activated()) << c.what;
        // The deleted group is missing after Cancel and Escape too: closing does not undo edits,
        // and it is the next LoadValues() that brings all four pages back.
        EXPECT_EQ(Dialog.PageCount(), 3) << c.what;
        Dialog.LoadValues(SampleGroups());
        ExpectSameGroups(Dialog.Values(), WithFirstPageFull(SampleGroups()));
    }
}

TEST_F(DialogOrganizePositionsTest, RendersEveryControlInsideTheDialog)
{
    ClickTab(1);
    // Lets pending layout and paint events finish before the picture is taken.
    QApplication::processEvents();
    const QImage image = Dialog.grab().toImage();
    orvtest::SaveImage(image, QStringLiteral("DialogOrganizePositions.png"));
    Dialog.PageControl1->setCurrentIndex(0);
    orvtest::SaveImage(Dialog.grab().toImage(), QStringLiteral("DialogOrganizePositionsAll.png"));
    // Back to page 1 after the picture of page 0, since the measurements below are about page 1
    // and take its size from the current widget.
    Dialog.PageControl1->setCurrentIndex(1);
    const QRect inside = Dialog.rect();
    // Its size gives the expected tree area: a page of 300 by 200 would need a tree at (16, 48) of
    // 268 by 136, leaving 16 pixels at the right and at the bottom.
    QWidget* page = Dialog.PageControl1->currentWidget();
    for (QWidget* w : {static_cast<QWidget*>(Dialog.PageNameEdit(1)), static_cast<QWidget*>(Dialog.PageTree(1)),
                       static_cast<QWidget*>(Dialog.SpeedButton1), static_cast<QWidget*>(Dialog.SpeedButton2),
                       static_cast<QWidget*>(Dialog.Button3), static_cast<QWidget*>(Dialog.Button4)}) {
        // Each control sits in a parent of its own, so its corner is mapped to the dialog before
        // the two rectangles are compared.
        const QRect r(w->mapTo(&Dialog, QPoint(0, 0)), w->size());
        EXPECT_TRUE(inside.contains(r)) << w->metaObject()->className();
    }
    // The tree fills the page below the name, 16 pixels from its sides and bottom.
    EXPECT_EQ(Dialog.PageTree(1)->geometry(), QRect(16, 48, page->width() - 32, page->height() - 64));
    // Every resource row shows its name.
    TGridStringTree* tree = Dialog.PageTree(1);
    // The last row is the lowest one, so if it fits into the viewport, the rows above it do as
    // well.
    PGridNode last = tree->GetLastChild(tree->RootNode());
    const QRect lastRow = tree->GetDisplayRect(last, NoColumn, true);
    EXPECT_LE(lastRow.bottom(), tree->viewport()->height());
    const QImage rows = tree->viewport()->grab().toImage();
    EXPECT_FALSE(orvtest::InkBounds(rows.copy(lastRow), rows.pixel(rows.width() - 2, rows.height() - 2)).isEmpty());
}
