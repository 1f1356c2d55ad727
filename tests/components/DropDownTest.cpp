/*
 * Checks the drop-down base and the date popup built on it. The placement tests call static
 * functions with plain numbers: the top of the popup, the steps of its roll-down and the edges it
 * can be sized by. The fixture's tests open the popup with DropDown, which blocks until it closes,
 * so the input is queued first with a zero timer and runs inside that call. The outcome is then
 * read from ModalResult, GetDate and RollDownHeights, which keep their values after the close.
 */
#include "common/HangCeiling.h"
#include "components/DateTimePopup.h"

#include "common/TestSupport.h"
#include "platform/HintShadow.h"
#include "platform/ScopeExit.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

TEST(DropDownPlacement, FlipsAboveOnlyWhenTheBottomPassesTheWorkArea)
{
    const QRect workArea(0, 0, 800, 600);
    // Bottoms are compared with 600. 400 + 200 just fits; 450 + 200 doesn't, so the top becomes
    // 450 - 200 = 250. From 700 the flipped popup would still end at 700, so it is moved up to 600
    // - 200 = 400.
    struct Case
    {
        int Top, Height, WantTop;
        TfmDropDown::TDropDownPosition WantPosition;
    } cases[] = {
        {100, 200, 100, TfmDropDown::ddpBelow}, // fits below
        {400, 200, 400, TfmDropDown::ddpBelow}, // bottom exactly on the edge
        {450, 200, 250, TfmDropDown::ddpAbove}, // flipped: bottom on the asked top
        {700, 200, 400, TfmDropDown::ddpAbove}, // flipped but still too low: on the bottom
        {-50, 100, -50, TfmDropDown::ddpBelow}, // above the screen is left alone
    };
    for (const Case& c : cases) {
        // Starts as ddpAbove so that the ddpBelow cases fail if PlaceTop doesn't write it.
        TfmDropDown::TDropDownPosition position = TfmDropDown::ddpAbove;
        EXPECT_EQ(TfmDropDown::PlaceTop(c.Top, c.Height, workArea, position), c.WantTop) << c.Top;
        EXPECT_EQ(position, c.WantPosition) << c.Top;
    }
}

TEST(DropDownPlacement, RollDownStepsFollowTheResolution)
{
    // The step is the height divided by the resolution, rounded down but at least 1, and the count
    // is the height divided by the step, rounded up. For 100 and 16 that is a step of 6 and 17
    // steps, the last one shorter; for 10 and 16 it is 10 steps of 1. A height of 0 takes no
    // steps.
    struct Case
    {
        int Height, Resolution, WantCount, WantStep;
    } cases[] = {{10, 16, 10, 1}, {100, 16, 17, 6}, {0, 16, 0, 1}, {160, 16, 16, 10}, {7, 1, 1, 7}};
    for (const Case& c : cases) {
        int step = 0;
        EXPECT_EQ(TfmDropDown::RollDownStepCount(c.Height, c.Resolution, step), c.WantCount) << c.Height;
        EXPECT_EQ(step, c.WantStep) << c.Height;
    }
}

TEST(DropDownPlacement, SizingEdgesFollowTheSideOfTheDrop)
{
    const QRect frame(100, 100, 200, 100); // right edge at 300, bottom at 200
    // The popup is sized at its right edge and at the edge away from the control it drops from:
    // the bottom when it is below, the top when it is above. The edge next to the control gives
    // nothing, even for a point 2 pixels from it.
    struct Case
    {
        QPoint Point;
        TfmDropDown::TDropDownPosition Position;
        Qt::Edges Want;
    } cases[] = {
        {{295, 195}, TfmDropDown::ddpBelow, Qt::BottomEdge | Qt::RightEdge},
        {{150, 197}, TfmDropDown::ddpBelow, Qt::BottomEdge},
        {{298, 150}, TfmDropDown::ddpBelow, Qt::RightEdge},
        {{150, 102}, TfmDropDown::ddpBelow, Qt::Edges()},
        {{298, 102}, TfmDropDown::ddpAbove, Qt::TopEdge | Qt::RightEdge},
        {{150, 102}, TfmDropDown::ddpAbove, Qt::TopEdge},
        {{150, 197}, TfmDropDown::ddpAbove, Qt::Edges()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TfmDropDown::SizingEdgesAt(c.Point, frame, c.Position), c.Want) << c.Point.x() << "," << c.Point.y();
}

TEST(DropDown, WithoutAParentFormRaises)
{
    TfmDropDown popup;
    // The exception has to come before the popup is shown, which the next check confirms.
    EXPECT_THROW(popup.DropDown(nullptr, 0, 0), std::runtime_error);
    EXPECT_FALSE(popup.isVisible());
}

class DateTimePopupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FParent.resize(300, 200);
        FParent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&FParent, orvtest::HangCeiling));
        // Speed 0 doesn't switch the roll-down off: the tests below still see it pass through
        // several heights.
        FPopup.SetRollDownSpeed(0);
    }
    // QCalendarWidget shows its days in an inner table view, and that view is what takes the keys
    // and clicks on days.
    QTableView* DaysView() const { return FPopup.Calendar()->findChild<QTableView*>(); }

    QWidget FParent;
    TDateTimePopup FPopup;
};

TEST_F(DateTimePopupTest, AClickOnADayPicksIt)
{
    FPopup.SetDate(QDate(2026, 3, 10));
    bool clicked = false;
    QTimer::singleShot(0, &FPopup, [&] {
        // Waits for a second roll-down height, so the click comes when the popup is really
        // unrolling. An ASSERT in here leaves only the lambda, which is why clicked records that
        // it got to its end.
        ASSERT_TRUE(QTest::qWaitFor([&] { return FPopup.isVisible() && FPopup.RollDownHeights().size() > 1; },
                                    orvtest::HangCeiling));
        QTableView* view = DaysView();
        ASSERT_NE(view, nullptr);
        QTest::keyClick(view, Qt::Key_Right);
        // The key has moved the current day from the 10th to the 11th. visualRect gives viewport
        // coordinates, so the click must go to the viewport and not to the view.
        const QRect cell = view->visualRect(view->currentIndex());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        clicked = true;
    });
    FPopup.DropDown(&FParent, 10, 10);
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(FPopup.isVisible());
    EXPECT_EQ(FPopup.ModalResult(), TfmDropDown::mrOk);
    EXPECT_EQ(FPopup.GetDate(), QDate(2026, 3, 11));
}

TEST_F(DateTimePopupTest, EscapeGivesBackTheDateItWasGiven)
{
    FPopup.SetDate(QDate(2026, 3, 10));
    QTimer::singleShot(0, &FPopup, [&] {
        QTableView* view = DaysView();
        // Moves the selection to the 11th first; without that, getting the 10th back would show
        // nothing.
        QTest::keyClick(view, Qt::Key_Right);
        QTest::keyClick(view, Qt::Key_Escape);
    });
    FPopup.DropDown(&FParent, 10, 10);
    EXPECT_FALSE(FPopup.isVisible());
    EXPECT_EQ(FPopup.ModalResult(), TfmDropDown::mrCancel);
    EXPECT_EQ(FPopup.GetDate(), QDate(2026, 3, 10));
}

TEST_F(DateTimePopupTest, PagingTheMonthKeepsItOpenAndRollsDownFully)
{
    FPopup.SetDate(QDate(2026, 3, 10));
    bool stillOpen = false;
    QTimer::singleShot(0, &FPopup, [&] {
        int unused = 0;
        // Counted from FullHeight(), because height() is still growing when this runs.
        const size_t steps = size_t(TfmDropDown::RollDownStepCount(FPopup.FullHeight(), 16, unused));
        ASSERT_TRUE(QTest::qWaitFor([&] { return FPopup.RollDownHeights().size() == steps; }, orvtest::HangCeiling));
        FPopup.Calendar()->showNextMonth();
        // Lets events posted by the month change run, so that a close among them would be seen in
        // the next line.
        QCoreApplication::processEvents();
        stillOpen = FPopup.isVisible();
        FPopup.Close();
    });
    FPopup.DropDown(&FParent, 10, 10);
    EXPECT_TRUE(stillOpen);
    const std::vector<int>& heights = FPopup.RollDownHeights();
    int step = 0;
    const int count = TfmDropDown::RollDownStepCount(FPopup.height(), 16, step);
    ASSERT_FALSE(heights.empty());
    EXPECT_EQ(int(heights.size()), count);
    // The last step ends exactly on the full height even when the step doesn't divide it: with 100
    // and steps of 6, sixteen steps reach 96 and the seventeenth 100.
    EXPECT_EQ(heights.back(), FPopup.height());
    EXPECT_TRUE(std::is_sorted(heights.begin(), heights.end()));
    // Paging shows another month but picks no day, so the date stays the one given.
    EXPECT_EQ(FPopup.GetDate(), QDate(2026, 3, 10));
}

TEST_F(DateTimePopupTest, WithoutTheAnimationItShowsAtFullHeightAtOnce)
{
    struct Case
    {
        bool Animate;
        bool WantRollDown;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        FPopup.SetAnimateDropDown(c.Animate);
        int shownHeight = -1;
        QTimer::singleShot(0, &FPopup, [&] {
            // Taken in the first callback after the popup opens, when an animated one may still be
            // short.
            shownHeight = FPopup.height();
            FPopup.Close();
        });
        FPopup.DropDown(&FParent, 10, 10);
        const std::vector<int>& heights = FPopup.RollDownHeights();
        ASSERT_FALSE(heights.empty()) << c.Animate;
        int step = 0;
        // The next check needs a popup that takes more than one step; with a single step the first
        // height would be the full one even when animated.
        ASSERT_GT(TfmDropDown::RollDownStepCount(FPopup.FullHeight(), 16, step), 1);
        EXPECT_EQ(heights.front() < FPopup.FullHeight(), c.WantRollDown) << c.Animate;
        if (!c.WantRollDown) {
            // The pass before this one rolled down in several steps, so a single entry also shows
            // that the list starts anew with each drop.
            EXPECT_EQ(heights.size(), 1u);
            EXPECT_EQ(shownHeight, FPopup.FullHeight());
        }
    }
}

TEST_F(DateTimePopupTest, TheCloseLeavesNoLoopBehindAndTheSamePopupDropsAgain)
{
    // The second round uses the same popup with another date, so a state left over from the first
    // close would show.
    for (int round = 0; round < 2; ++round) {
        FPopup.SetDate(QDate(2026, 1, 1 + round));
        QTimer::singleShot(0, &FPopup, [&] { FPopup.Close(); });
        FPopup.DropDown(&FParent, 10, 10);
        EXPECT_FALSE(FPopup.IsDroppedDown());
        EXPECT_EQ(FPopup.GetDate(), QDate(2026, 1, 1 + round));
    }
}

TEST_F(DateTimePopupTest, AClickOutsideClosesItWithTheDateItWasGiven)
{
    FPopup.SetDate(QDate(2026, 3, 10));
    bool closedByClick = false;
    QTimer::singleShot(0, &FPopup, [&] {
        // Changes the selected day, so that the 10th at the end can only be the date given back.
        QTest::keyClick(DaysView(), Qt::Key_Right);
        // A click on the parent window, outside the popup, as the window system delivers it.
        QTest::mouseClick(FParent.windowHandle(), Qt::LeftButton, {}, QPoint(290, 190));
        // Read right after the click, before the fallback timer can close the popup and hide a
        // click that had no effect.
        closedByClick = !FPopup.isVisible();
        // Should the click not reach the popup, the test ends instead of waiting.
        QTimer::singleShot(0, &FPopup, [&] { FPopup.Close(); });
    });
    // DropDown takes screen coordinates. The popup opens at the parent's top left corner, while
    // the click goes to (290, 190), close to the opposite corner of the 300 by 200 parent.
    FPopup.DropDown(&FParent, FParent.mapToGlobal(QPoint(0, 0)).x(), FParent.mapToGlobal(QPoint(0, 0)).y());
    EXPECT_FALSE(FPopup.isVisible());
    EXPECT_EQ(FPopup.GetDate(), QDate(2026, 3, 10));
    EXPECT_TRUE(closedByClick);
}

TEST_F(DateTimePopupTest, APressInsideReleasedOutsideKeepsItOpen)
{
    FPopup.SetDate(QDate(2026, 3, 10));
    bool stillOpen = false;
    QTimer::singleShot(0, &FPopup, [&] {
        // The events go to the window and not to a widget, so Qt itself decides which widget gets
        // the press and the release.
        QWindow* popup = FPopup.windowHandle();
        const QPoint inside(0, FPopup.height() / 2); // on the frame, beside the calendar
        const QPoint outside(FPopup.width() + 40, FPopup.height() + 40);
        QTest::mousePress(popup, Qt::LeftButton, {}, inside);
        QTest::mouseMove(popup, outside);
        QTest::mouseRelease(popup, Qt::LeftButton, {}, outside);
        stillOpen = FPopup.isVisible();
        FPopup.Close();
    });
    FPopup.DropDown(&FParent, FParent.mapToGlobal(QPoint(0, 0)).x(), FParent.mapToGlobal(QPoint(0, 0)).y());
    EXPECT_TRUE(stillOpen);
}

TEST_F(DateTimePopupTest, TheApplicationsQuitEndsThePopupAndTheApplicationLoop)
{
    FPopup.SetDate(QDate(2026, 3, 10));
    bool returned = false;
    bool visibleAfter = true;
    // Runs inside QApplication::exec and opens the popup from there, so two loops are nested. The
    // inner timer is queued before DropDown blocks and so calls quit within the popup's loop.
    QTimer::singleShot(0, &FPopup, [&] {
        QTimer::singleShot(0, &FPopup, [] { QCoreApplication::quit(); });
        FPopup.DropDown(&FParent, 10, 10);
        returned = true;
        visibleAfter = FPopup.isVisible();
    });
    // The quit must reach the application's own loop too: exec returns.
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(returned);
    EXPECT_FALSE(visibleAfter);
    // A quit is no choice of a date, so the result must not read as accepted.
    EXPECT_NE(FPopup.ModalResult(), TfmDropDown::mrOk);
}

} // namespace

TEST_F(DateTimePopupTest, ItsShadowShowsBesideItOnlyWhereTheDisplayBlendsWindows)
{
    struct Case
    {
        bool blends;
        bool dropShadow; // the base's option; the calendar casts its shadow anyway
        bool shadowShown;
    };
    const Case cases[] = {{true, false, true}, {false, true, false}};
    for (const Case& c : cases) {
        TShadowedHintWindow::SetDisplayBlendsWindows(c.blends);
        // The setting is static and would carry over into later tests. The guard undoes it at the
        // end of each pass, also on the continue below, and it needs a name: a temporary would
        // undo it at once.
        auto reset = ScopeExit([] { TShadowedHintWindow::SetDisplayBlendsWindows(std::nullopt); });
        bool seen = false;
        QRect shadow, popup;
        QImage image;
        QTimer::singleShot(0, &FPopup, [&] {
            ASSERT_TRUE(QTest::qWaitFor([&] { return FPopup.isVisible() && FPopup.height() == FPopup.FullHeight(); },
                                        orvtest::HangCeiling));
            // Visibility, geometry and image are taken while the popup is open, because the shadow
            // is hidden again when it closes.
            seen = FPopup.Shadow()->isVisible();
            shadow = FPopup.Shadow()->geometry();
            popup = FPopup.geometry();
            if (seen)
                image = FPopup.Shadow()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            QTest::keyClick(DaysView(), Qt::Key_Escape);
        });
        FPopup.DropDown(&FParent, 10, 10);
        EXPECT_EQ(seen, c.shadowShown) << c.blends;
        EXPECT_FALSE(FPopup.Shadow()->isVisible());
        if (!seen)
            continue;
        // The shadow shares the popup's top left corner and reaches DropShadowDepth further to the
        // right and down, so popup coordinates can be used directly in its image.
        EXPECT_EQ(shadow, popup.adjusted(0, 0, DropShadowDepth, DropShadowDepth));
        orvtest::SaveImage(image, QStringLiteral("date-popup-shadow.png"));
        // Dark and translucent below the popup, nothing over it.
        EXPECT_GT(qAlpha(image.pixel(popup.width() / 2, popup.height() + 1)), 0);
        EXPECT_LT(qAlpha(image.pixel(popup.width() / 2, popup.height() + 1)), 255);
        // The mask leaves out the popup's area, so the shadow window can't cover the calendar.
        EXPECT_FALSE(FPopup.Shadow()->mask().contains(QPoint(popup.width() / 2, popup.height() / 2)));
    }
    // The base popup casts none unless asked.
    TfmDropDown plain;
    EXPECT_FALSE(plain.DropShadow());
}
