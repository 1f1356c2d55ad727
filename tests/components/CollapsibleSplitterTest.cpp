// The collapsible splitter used with the mouse: a click on the handle's
// button collapses the neighbouring pane and a second click restores it; a
// drag is a drag, also when it begins on the button.
#include "components/CollapsibleSplitter.h"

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
    const Case cases[] = {{300, 100, QRect(100, 1, 100, 8)},
                          {101, 100, QRect(1, 1, 99, 8)},
                          {300, 0, QRect()},
                          {300, -5, QRect()}};
    for (const Case& c : cases) {
        TWindow w(TSplitterNeighbour::Before, c.width);
        w.Splitter->SetButtonWidth(c.buttonWidth);
        EXPECT_EQ(w.Splitter->ButtonRect(), c.expected) << c.width << " " << c.buttonWidth;
    }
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
