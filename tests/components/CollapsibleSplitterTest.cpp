// The collapsible splitter used with the mouse: a click on the handle's
// button collapses the neighbouring pane and a second click restores it; a
// drag is a drag, also when it begins on the button.
#include "components/CollapsibleSplitter.h"
#include "common/HangCeiling.h"

#include "common/TestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct TWindow
{
    std::unique_ptr<TCollapsibleSplitter> Splitter;
    QWidget* Top = new QWidget;
    QWidget* Bottom = new QWidget;
    int Maximized = 0;
    int Restored = 0;

    explicit TWindow(TSplitterNeighbour neighbour, int width = 300)
        : Splitter(std::make_unique<TCollapsibleSplitter>(Qt::Vertical, neighbour))
    {
        Splitter->setChildrenCollapsible(false);
        Splitter->setHandleWidth(10);
        Splitter->addWidget(Top);
        Splitter->addWidget(Bottom);
        Splitter->SetMinSize(17);
        Splitter->OnMaximize = [this](TCollapsibleSplitter*) { ++Maximized; };
        Splitter->OnRestore = [this](TCollapsibleSplitter*) { ++Restored; };
        Splitter->resize(width, 410);
        Splitter->setSizes({150, 250});
        Splitter->show();
        static_cast<void>(QTest::qWaitForWindowExposed(Splitter.get()));
    }

    QSplitterHandle* Handle() const { return Splitter->Handle(); }
    QPoint OnButton() const { return Splitter->ButtonRect().center(); }
    void ClickButton() const { QTest::mouseClick(Handle(), Qt::LeftButton, {}, OnButton()); }
};

} // namespace

TEST(CollapsibleSplitterTest, AClickOnTheButtonCollapsesTheNeighbourAndASecondRestoresIt)
{
    struct Case
    {
        TSplitterNeighbour neighbour;
        int topCollapsed;
        int bottomCollapsed;
    };
    // 400 pixels to share; the neighbour keeps its least size.
    const Case cases[] = {{TSplitterNeighbour::Before, 17, 383}, {TSplitterNeighbour::After, 383, 17}};
    for (const Case& c : cases) {
        TWindow w(c.neighbour);
        ASSERT_FALSE(w.Splitter->ButtonRect().isEmpty());
        const int neighbourBefore = w.Splitter->NeighbourSize();
        w.ClickButton();
        EXPECT_TRUE(w.Splitter->Maximized());
        EXPECT_EQ(w.Top->height(), c.topCollapsed);
        EXPECT_EQ(w.Bottom->height(), c.bottomCollapsed);
        EXPECT_EQ(w.Maximized, 1);
        EXPECT_EQ(w.Splitter->RestorePos(), neighbourBefore);
        w.ClickButton();
        EXPECT_FALSE(w.Splitter->Maximized());
        EXPECT_EQ(w.Top->height(), 150);
        EXPECT_EQ(w.Bottom->height(), 250);
        EXPECT_EQ(w.Restored, 1);
    }
}

TEST(CollapsibleSplitterTest, DraggingTheNeighbourToItsLeastSizeCollapsesItAndLargerAgainRemembersTheSize)
{
    TWindow w(TSplitterNeighbour::Before);
    // A press on the button followed by a drag of 6 pixels or more is a drag.
    orvtest::DragWithMouse(w.Handle(), w.OnButton(), QPoint(0, 6));
    EXPECT_EQ(w.Top->height(), 156);
    EXPECT_FALSE(w.Splitter->Maximized());
    EXPECT_EQ(w.Splitter->RestorePos(), 156);

    orvtest::DragWithMouse(w.Handle(), QPoint(10, 5), QPoint(0, -1000));
    EXPECT_EQ(w.Top->height(), 17);
    EXPECT_TRUE(w.Splitter->Maximized());
    EXPECT_EQ(w.Maximized, 1);

    orvtest::DragWithMouse(w.Handle(), QPoint(10, 5), QPoint(0, 100));
    EXPECT_EQ(w.Top->height(), 117);
    EXPECT_FALSE(w.Splitter->Maximized());
    EXPECT_EQ(w.Restored, 1);
    // The button now gives back the size the drag left.
    w.ClickButton();
    w.ClickButton();
    EXPECT_EQ(w.Top->height(), 117);

    // A small wobble during a click is still a click.
    orvtest::DragWithMouse(w.Handle(), w.OnButton(), QPoint(0, 5));
    EXPECT_TRUE(w.Splitter->Maximized());
}

TEST(CollapsibleSplitterTest, TheButtonSitsInTheMiddleAndStaysInsideAShortHandle)
{
    struct Case
    {
        int width;
        int buttonWidth;
        QRect expected;
    };
    const Case cases[] = {
        {300, 100, QRect(100, 1, 100, 8)}, {101, 100, QRect(1, 1, 99, 8)}, {300, 0, QRect()}, {300, -5, QRect()}};
    for (const Case& c : cases) {
        TWindow w(TSplitterNeighbour::Before, c.width);
        w.Splitter->SetButtonWidth(c.buttonWidth);
        EXPECT_EQ(w.Splitter->ButtonRect(), c.expected) << c.width << " " << c.buttonWidth;
    }
}

TEST(CollapsibleSplitterTest, AButtonWidthGivenAsAShareFollowsTheHandleAndABevelNarrowsTheButton)
{
    struct Case
    {
        int width;
        int share;
        bool beveled;
        int storedShare;
        QRect expected;
    };
    const Case cases[] = {{300, 50, false, 50, QRect(75, 1, 150, 8)},
                          {200, 50, false, 50, QRect(50, 1, 100, 8)},
                          {300, 150, false, 100, QRect(1, 1, 298, 8)},
                          {300, 50, true, 50, QRect(75, 4, 150, 2)},
                          {300, 0, false, 0, QRect()}};
    for (const Case& c : cases) {
        TWindow w(TSplitterNeighbour::Before, c.width);
        w.Splitter->SetButtonWidthType(btwPercentage);
        w.Splitter->SetButtonWidth(c.share);
        w.Splitter->SetBeveled(c.beveled);
        EXPECT_EQ(w.Splitter->ButtonWidth(), c.storedShare);
        EXPECT_EQ(w.Splitter->ButtonRect(), c.expected) << c.width << " " << c.share;
    }
    // The bevel is drawn raised around the handle.
    TWindow w(TSplitterNeighbour::Before);
    w.Splitter->SetBeveled(true);
    const QImage image = w.Handle()->grab().toImage();
    const QPalette& pal = w.Handle()->palette();
    EXPECT_EQ(image.pixel(20, 0), pal.color(QPalette::Light).rgb());
    EXPECT_EQ(image.pixel(20, image.height() - 1), pal.color(QPalette::Dark).rgb());
}

TEST(CollapsibleSplitterTest, TheSizeToGiveBackIsTheNeighboursOnceTheSplitterIsLaidOut)
{
    TWindow w(TSplitterNeighbour::After);
    EXPECT_EQ(w.Splitter->RestorePos(), 250);
}

TEST(CollapsibleSplitterTest, WithoutDraggingTheHandleStaysButItsButtonStillFoldsTheNeighbour)
{
    TWindow w(TSplitterNeighbour::Before);
    w.Splitter->SetAllowDrag(false);
    w.Splitter->SetButtonCursor(Qt::PointingHandCursor);
    orvtest::DragWithMouse(w.Handle(), QPoint(10, 5), QPoint(0, 60));
    EXPECT_EQ(w.Top->height(), 150);
    EXPECT_FALSE(w.Splitter->Maximized());
    // Off the button the pointer is the plain arrow, over it the button's.
    QTest::mouseMove(w.Handle(), QPoint(10, 5));
    EXPECT_EQ(w.Handle()->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseMove(w.Handle(), w.OnButton());
    EXPECT_EQ(w.Handle()->cursor().shape(), Qt::PointingHandCursor);
    w.ClickButton();
    EXPECT_TRUE(w.Splitter->Maximized());
    EXPECT_EQ(w.Top->height(), 17);
    w.ClickButton();
    EXPECT_EQ(w.Top->height(), 150);

    // With dragging, off the button the pointer says the handle moves.
    w.Splitter->SetAllowDrag(true);
    QTest::mouseMove(w.Handle(), QPoint(10, 5));
    EXPECT_EQ(w.Handle()->cursor().shape(), Qt::SplitVCursor);
    orvtest::DragWithMouse(w.Handle(), QPoint(10, 5), QPoint(0, 60));
    EXPECT_EQ(w.Top->height(), 210);
}

TEST(CollapsibleSplitterTest, CaptionButtonsPushTheSplitterToEitherSideAndAskToClose)
{
    struct Case
    {
        TSplitterNeighbour neighbour;
        int topMinimized; // the pane above after the minimise button
        int topMaximized; // and after the maximise button
    };
    // Whichever pane is the neighbour, minimising pushes a lying handle
    // down and maximising pushes it up, each pane keeping its least size.
    const Case cases[] = {{TSplitterNeighbour::Before, 383, 17}, {TSplitterNeighbour::After, 383, 17}};
    for (const Case& c : cases) {
        TWindow w(c.neighbour);
        int minimized = 0;
        int closed = 0;
        w.Splitter->OnMinimize = [&](TCollapsibleSplitter*) { ++minimized; };
        w.Splitter->OnClose = [&](TCollapsibleSplitter*) { ++closed; };
        w.Splitter->SetButtonStyle(bsWindows);
        const auto squares = w.Splitter->WindowsButtonRects();
        ASSERT_EQ(squares.size(), 3);
        // Minimise, maximise and close in a row at the handle's right end.
        EXPECT_EQ(squares[0].first, wbMin);
        EXPECT_EQ(squares[2].first, wbClose);
        EXPECT_EQ(squares[2].second.right(), w.Handle()->width() - 2);
        const auto click = [&](TSplitterWindowsButton kind) {
            for (const auto& [k, square] : squares)
                if (k == kind)
                    QTest::mouseClick(w.Handle(), Qt::LeftButton, {}, square.center());
        };
        click(wbMin);
        EXPECT_TRUE(w.Splitter->Minimized());
        EXPECT_EQ(w.Top->height(), c.topMinimized);
        EXPECT_EQ(minimized, 1);
        // From minimised straight to maximised, then back to where it began.
        click(wbMax);
        EXPECT_FALSE(w.Splitter->Minimized());
        EXPECT_TRUE(w.Splitter->Maximized());
        EXPECT_EQ(w.Top->height(), c.topMaximized);
        click(wbMax);
        EXPECT_FALSE(w.Splitter->Maximized());
        EXPECT_EQ(w.Top->height(), 150);
        EXPECT_EQ(w.Restored, 1);
        click(wbClose);
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(w.Top->height(), 150);
        const QImage image = w.Handle()->grab().toImage();
        orvtest::SaveImage(image, QStringLiteral("collapsible-splitter-caption-buttons.png"));
        // The squares are drawn, the rest of the handle is not.
        EXPECT_NE(orvtest::InkBounds(image.copy(squares[0].second), image.pixel(5, 5)), QRect());
    }
    // Only the buttons asked for, in the order of a vertical handle.
    TSplitterNeighbour neighbour = TSplitterNeighbour::After;
    TCollapsibleSplitter splitter(Qt::Horizontal, neighbour);
    splitter.addWidget(new QWidget);
    splitter.addWidget(new QWidget);
    splitter.setHandleWidth(10);
    splitter.resize(300, 200);
    splitter.SetButtonStyle(bsWindows);
    splitter.SetWindowsButtons(wbMin | wbClose);
    splitter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splitter, orvtest::HangCeiling));
    const auto squares = splitter.WindowsButtonRects();
    ASSERT_EQ(squares.size(), 2);
    EXPECT_EQ(squares[0].first, wbClose);
    EXPECT_EQ(squares[1].first, wbMin);
    EXPECT_EQ(squares[1].second.bottom(), splitter.Handle()->height() - 2);
}

TEST(CollapsibleSplitterTest, TheButtonShowsItsFrameArrowsAndTextureAndTheArrowsTurnWhenCollapsed)
{
    TWindow w(TSplitterNeighbour::Before);
    const QRect button = w.Splitter->ButtonRect();
    const auto arrowPixel = [&](const QImage& image) {
        // The arrow 4 pixels from the button's left end, its base across the handle's middle.
        int found = 0;
        for (int x = button.left() + 4; x < button.left() + 14; ++x)
            for (int y = button.top(); y <= button.bottom(); ++y)
                found += image.pixel(x, y) == qRgb(0, 0, 0x80) ? 1 : 0;
        return found;
    };
    QImage image = w.Handle()->grab().toImage();
    orvtest::SaveImage(image, QStringLiteral("collapsible-splitter-handle.png"));
    EXPECT_EQ(image.pixel(button.topLeft()), qRgb(0x80, 0x80, 0x80));
    EXPECT_EQ(image.pixel(button.left() + 1, button.top() + 1), qRgb(0xFF, 0xFF, 0xFF));
    EXPECT_GT(arrowPixel(image), 4);
    // Up, toward the pane above: the arrow's top row is its tip.
    const int tipRow = button.top() + 2;
    const int baseRow = button.bottom() - 1;
    const auto row = [&](const QImage& im, int y) {
        int n = 0;
        for (int x = button.left() + 4; x < button.left() + 14; ++x)
            n += im.pixel(x, y) == qRgb(0, 0, 0x80) ? 1 : 0;
        return n;
    };
    EXPECT_LT(row(image, tipRow), row(image, baseRow));
    w.ClickButton();
    image = w.Handle()->grab().toImage();
    EXPECT_GT(row(image, tipRow), row(image, baseRow));
}
