// The collapsible bar used with the mouse: a click on its tab collapses it
// to a strip and a second click expands it to the height it had.
#include "components/CollapsibleToolBar.h"
#include "common/HangCeiling.h"

#include "common/TestSupport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The bar sits above a plain widget that takes the rest of a 300 by 200 window. The outer layout
// has no margins or spacing, so window and bar coordinates agree and Below starts exactly where
// the bar ends. Window owns both widgets once the layout has taken them in, so the raw pointers
// stay valid as long as it lives. The handlers capture this, so the object must stay where it was
// built.
struct TWindow
{
    std::unique_ptr<QWidget> Window = std::make_unique<QWidget>();
    TCollapsibleToolBar* Bar = new TCollapsibleToolBar;
    QWidget* Below = new QWidget;
    // Counts expansions; Restored counts collapses, since the bar reports going down to the strip
    // as a restore.
    int Maximized = 0;
    int Restored = 0;

    TWindow()
    {
        auto* layout = new QVBoxLayout(Window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(Bar);
        layout->addWidget(Below, 1);
        auto* content = new QVBoxLayout(Bar->Client());
        content->setContentsMargins(0, 0, 0, 0);
        content->addWidget(new QLabel(QStringLiteral("Content")));
        Bar->SetHeight(41);
        Bar->SetCaption(QStringLiteral("Overview"));
        Bar->OnMaximize = [this](TCollapsibleToolBar*) { ++Maximized; };
        Bar->OnRestore = [this](TCollapsibleToolBar*) { ++Restored; };
        Window->resize(300, 200);
        Window->show();
        // A fatal assertion needs a function that returns void, so a constructor can't use
        // ASSERT_TRUE and the result is dropped explicitly.
        static_cast<void>(QTest::qWaitForWindowExposed(Window.get()));
    }

    // Asks for the tab's rectangle at each click, because the tab has another shape on the
    // collapsed bar than on the expanded one.
    void ClickTab() const { QTest::mouseClick(Bar, Qt::LeftButton, {}, Bar->TabRect().center()); }
};

} // namespace

TEST(CollapsibleToolBarTest, AClickOnTheTabCollapsesTheBarAndASecondExpandsItToItsHeight)
{
    TWindow w;
    EXPECT_EQ(w.Bar->height(), 41);
    // The tab takes the first 10 pixels and the contents begin 4 pixels after it.
    EXPECT_EQ(w.Bar->Client()->x(), 10 + 4);
    w.ClickTab();
    // An ASSERT, because the checks that follow mean nothing on a bar that didn't collapse.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Bar->height() == 10; }, orvtest::HangCeiling));
    EXPECT_FALSE(w.Bar->Maximized());
    EXPECT_FALSE(w.Bar->Client()->isVisible());
    // Height() is the height the bar expands to and height() the one the widget has now: 41 and 10
    // at this point.
    EXPECT_EQ(w.Bar->Height(), 41);
    EXPECT_EQ(w.Restored, 1);
    // Below moving up to 10 shows that the layout handed on the 31 freed pixels, not only that the
    // bar became smaller.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.Below->y() == 10; }, orvtest::HangCeiling));
    // A height set while collapsed is what the bar expands to.
    w.Bar->SetHeight(60);
    // No change is expected, so there is no condition to wait for; the pause gives an unwanted
    // resize time to happen.
    QTest::qWait(20);
    EXPECT_EQ(w.Bar->height(), 10);
    w.ClickTab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Bar->height() == 60; }, orvtest::HangCeiling));
    EXPECT_TRUE(w.Bar->Maximized());
    EXPECT_TRUE(w.Bar->Client()->isVisible());
    EXPECT_EQ(w.Maximized, 1);
    // A click beside the tab does nothing.
    QTest::mouseClick(w.Bar, Qt::LeftButton, {}, QPoint(12, 5));
    // x 12 lies between the tab, which ends at 10, and the contents, which begin at 14, so the
    // click hits the bar but neither of them.
    EXPECT_TRUE(w.Bar->Maximized());
}

TEST(CollapsibleToolBarTest, AnAutoSizedBarTakesItsContentsHeightAgainWhenExpanded)
{
    TWindow w;
    w.Bar->SetAutoSize(true);
    // Read while the bar is expanded, and used below as the height to return to after the
    // collapse.
    const int content = w.Bar->sizeHint().height();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Bar->height() == content; }, orvtest::HangCeiling));
    w.ClickTab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Bar->height() == 10; }, orvtest::HangCeiling));
    w.ClickTab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Bar->height() == content; }, orvtest::HangCeiling));
}

TEST(CollapsibleToolBarTest, TheTabShowsItsArrowTextureAndBevelAndTheCollapsedBarItsCaption)
{
    TWindow w;
    // The image holds RGB values, so the colour is built with qRgb and not written as a TColor,
    // whose red and blue bytes are the other way round.
    const QRgb navy = qRgb(0, 0, 0x80);
    QImage image = w.Bar->grab().toImage();
    orvtest::SaveImage(image, QStringLiteral("collapsible-bar-expanded.png"));
    // The arrow points down from 2 pixels below the top: a wide first line, a narrow last one.
    EXPECT_EQ(image.pixel(2, 2), navy);
    EXPECT_EQ(image.pixel(6, 2), navy);
    // By row 4 the arrow has narrowed to x 4, so x 2, still part of it in row 2, is outside it
    // here.
    EXPECT_EQ(image.pixel(4, 4), navy);
    EXPECT_NE(image.pixel(2, 4), navy);
    // The edge line at the tab's right.
    EXPECT_EQ(image.pixel(9, 20), ColorToQColor(clBtnShadow, w.Bar->palette()).rgb());

    w.ClickTab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Bar->height() == 10; }, orvtest::HangCeiling));
    // The bar is the top 10 rows of the window now, so this cut has the bar's own coordinates.
    image = w.Window->grab(QRect(0, 0, 300, 10)).toImage();
    orvtest::SaveImage(image, QStringLiteral("collapsible-bar-collapsed.png"));
    EXPECT_EQ(image.pixel(0, 0), ColorToQColor(cl3DDkShadow, w.Bar->palette()).rgb());
    // The collapsed tab is 62 pixels long and 10 high, which makes (61, 9) its bottom right
    // corner.
    EXPECT_EQ(image.pixel(61, 9), ColorToQColor(cl3DDkShadow, w.Bar->palette()).rgb());
    EXPECT_EQ(image.pixel(1, 1), qRgb(255, 255, 255));
    // The arrow points right: its first column is its base.
    EXPECT_EQ(image.pixel(2, 1), navy);
    EXPECT_EQ(image.pixel(2, 8), navy);
    // The caption 10 pixels after the tab.
    const QRect ink = orvtest::InkBounds(image.copy(62, 0, 238, 10), w.Bar->palette().color(QPalette::Window).rgb());
    // An empty rectangle has no meaningful left edge, so the position checks need ink to be there.
    ASSERT_FALSE(ink.isEmpty());
    // The ink is measured inside the cut that starts at x 62, so 62 is added back. Two pixels of
    // leeway remain for the blank a glyph may have at its left.
    EXPECT_GE(62 + ink.left(), 62 + 10);
    EXPECT_LE(62 + ink.left(), 62 + 12);
}

TEST(CollapsibleToolBarTest, CollapsingClearsTheAutoSizeAndExpandingGivesItBackOrTheOneSetMeanwhile)
{
    TWindow w;
    w.Bar->SetAutoSize(true);
    const int content = w.Bar->sizeHint().height();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Bar->height() == content; }, orvtest::HangCeiling));
    w.ClickTab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Bar->height() == 10; }, orvtest::HangCeiling));
    // The property reads false while the bar is collapsed, although the true set before is still
    // remembered for expanding.
    EXPECT_FALSE(w.Bar->AutoSize());
    // Set while collapsed, it is kept for expanding and acts only then.
    w.Bar->SetAutoSize(false);
    // With the auto size switched off meanwhile, this height and not that of the contents decides
    // the expanded bar.
    w.Bar->SetHeight(50);
    QTest::qWait(20);
    EXPECT_EQ(w.Bar->height(), 10);
    w.ClickTab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Bar->height() == 50; }, orvtest::HangCeiling));
    EXPECT_FALSE(w.Bar->AutoSize());
    // The click follows at once, so the collapse must remember the value just set, even if the bar
    // hasn't taken its new height yet.
    w.Bar->SetAutoSize(true);
    w.ClickTab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Bar->height() == 10; }, orvtest::HangCeiling));
    w.ClickTab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Bar->height() == content; }, orvtest::HangCeiling));
    EXPECT_TRUE(w.Bar->AutoSize());
}

TEST(CollapsibleToolBarTest, WithoutItsTabTheWholeBarIsContentAndNothingCollapsesIt)
{
    TWindow w;
    w.Bar->SetShowTab(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Bar->Client()->x() == 0; }, orvtest::HangCeiling));
    EXPECT_EQ(w.Bar->Client()->width(), w.Bar->width());
    EXPECT_TRUE(w.Bar->TabRect().isEmpty());
    // With the tab shown, (4, 20) would lie on it. QTest sends the event straight to the widget it
    // is given, so the second click reaches the bar itself although its contents cover that point.
    QTest::mouseClick(w.Bar->Client(), Qt::LeftButton, {}, QPoint(4, 20));
    QTest::mouseClick(w.Bar, Qt::LeftButton, {}, QPoint(4, 20));
    EXPECT_TRUE(w.Bar->Maximized());
    EXPECT_EQ(w.Bar->height(), 41);
    w.Bar->SetShowTab(true);
    // Bringing the tab back moves the contents to 10 + 4 again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Bar->Client()->x() == 14; }, orvtest::HangCeiling));
}

TEST(CollapsibleToolBarTest, ABarAlignedLeftStandsWithItsTabOnTopAndCollapsesInWidth)
{
    // Both sides get the same checks: the tab, its arrow and the caption don't mirror for a bar on
    // the right.
    for (const TAlign align : {alLeft, alRight}) {
        std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* bar = new TCollapsibleToolBar;
        auto* beside = new QWidget;
        bar->SetAlign(align);
        bar->SetWidth(60);
        bar->SetCaption(QStringLiteral("Tools"));
        auto* content = new QVBoxLayout(bar->Client());
        content->setContentsMargins(0, 0, 0, 0);
        content->addWidget(new QLabel(QStringLiteral("A")));
        // The bar goes to the side it is aligned to, and the stretch of 1 gives the neighbour all
        // the width that the bar leaves.
        if (align == alLeft) {
            layout->addWidget(bar);
            layout->addWidget(beside, 1);
        } else {
            layout->addWidget(beside, 1);
            layout->addWidget(bar);
        }
        window->resize(300, 200);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), orvtest::HangCeiling));
        ASSERT_TRUE(bar->Vertical());
        EXPECT_EQ(bar->width(), 60);
        EXPECT_EQ(bar->height(), 200);
        // The tab now spans the bar's width and is 10 high, so the contents start at y 14, as they
        // start at x 14 in a lying bar.
        EXPECT_EQ(bar->TabRect(), QRect(0, 0, 60, 10));
        EXPECT_EQ(bar->Client()->y(), 14);
        const QRgb navy = qRgb(0, 0, 0x80);
        QImage image = bar->grab().toImage();
        orvtest::SaveImage(image, QStringLiteral("collapsible-bar-standing-expanded.png"));
        // The arrow points right from 2 pixels after the tab's left end.
        EXPECT_EQ(image.pixel(2, 2), navy);
        EXPECT_EQ(image.pixel(2, 6), navy);
        EXPECT_EQ(image.pixel(4, 4), navy);
        EXPECT_NE(image.pixel(4, 2), navy);
        // The edge line under the tab.
        EXPECT_EQ(image.pixel(30, 9), ColorToQColor(clBtnShadow, bar->palette()).rgb());

        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->TabRect().center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->width() == 10; }, orvtest::HangCeiling));
        EXPECT_FALSE(bar->Client()->isVisible());
        EXPECT_EQ(bar->Width(), 60);
        // Collapsed, the tab is the lying one turned: 10 wide and 62 long.
        EXPECT_EQ(bar->TabRect(), QRect(0, 0, 10, 62));
        image = bar->grab().toImage();
        orvtest::SaveImage(image, QStringLiteral("collapsible-bar-standing-collapsed.png"));
        // The arrow points down: its first row is its base.
        EXPECT_EQ(image.pixel(1, 2), navy);
        EXPECT_EQ(image.pixel(8, 2), navy);
        EXPECT_EQ(image.pixel(0, 61), ColorToQColor(cl3DDkShadow, bar->palette()).rgb());
        // The caption runs down the strip below the tab.
        const QRect ink = orvtest::InkBounds(image.copy(0, 62, 10, image.height() - 62),
                                             bar->palette().color(QPalette::Window).rgb());
        ASSERT_FALSE(ink.isEmpty());
        // The cut starts at the tab's end, so ink.top() is already the distance from the tab and
        // needs no offset.
        EXPECT_GE(ink.top(), 10);
        EXPECT_LE(ink.top(), 12);
        // Five letters that take more height than width show that the text is turned and not just
        // moved below the tab.
        EXPECT_GT(ink.height(), ink.width());
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->TabRect().center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->width() == 60; }, orvtest::HangCeiling));
        EXPECT_TRUE(bar->Client()->isVisible());
    }
}
