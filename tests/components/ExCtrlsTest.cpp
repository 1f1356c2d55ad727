/*
 * Checks a panel that is painted by a handler and a box with two scroll bars. For the panel,
 * grabbed images and recorded paint events show what the handler drew, on which device, and when
 * many small updates become one. For the box, the tests set parameters through HorzScrollInfo and
 * VertScrollInfo, move the bars by scroll code or by slider action, and compare the positions and
 * events that come back. Index 0 is the horizontal bar and index 1 the vertical one.
 */
#include "components/ExCtrls.h"
#include "common/HangCeiling.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>

namespace {

// Drops the alpha byte, so a pixel compares equal to a plain 0xRRGGBB value.
QRgb At(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}

} // namespace

TEST(CanvasPanelTest, OnPaintDrawsEveryPixelThroughTheCanvas)
{
    TCanvasPanel panel;
    panel.resize(60, 30);
    int calls = 0;
    QWidget* sender = nullptr;
    panel.OnPaint = [&](QWidget* s) {
        ++calls;
        sender = s;
        TCanvas* canvas = panel.Canvas();
        ASSERT_NE(canvas, nullptr);
        // The canvas takes TColor, with red in the low byte, while At gives red in the high byte:
        // what is set as 0x0000FF here is expected as 0xFF0000 below.
        canvas->Brush().Color = 0x0000FF; // red
        canvas->FillRect(QRect(0, 0, 60, 30));
        canvas->Brush().Color = 0xFF0000; // blue
        canvas->FillRect(QRect(10, 5, 20, 10));
    };
    const QImage image = panel.grab().toImage();
    EXPECT_GE(calls, 1);
    EXPECT_EQ(sender, &panel);
    EXPECT_EQ(panel.Canvas(), nullptr) << "the canvas exists only during a paint";
    EXPECT_EQ(At(image, 0, 0), 0xFF0000u);
    EXPECT_EQ(At(image, 59, 29), 0xFF0000u);
    // The blue rectangle starts at (10, 5) and is 20 by 10, so (29, 14) is its last pixel and (30,
    // 15) is red again.
    EXPECT_EQ(At(image, 10, 5), 0x0000FFu);
    EXPECT_EQ(At(image, 29, 14), 0x0000FFu);
    EXPECT_EQ(At(image, 30, 15), 0xFF0000u);
}

TEST(CanvasPanelTest, WithoutOnPaintItPaintsAsAPanelWithBevelAndCaption)
{
    TCanvasPanel panel;
    panel.resize(120, 40);
    panel.SetCaption(QStringLiteral("Panel"));
    const QImage image = panel.grab().toImage();
    orvtest::SaveImage(image, QStringLiteral("canvas-panel-plain.png"));
    const QRgb face = ColorToQColor(clBtnFace).rgb() & 0xFFFFFF;
    const QRgb light = ColorToQColor(clBtnHighlight).rgb() & 0xFFFFFF;
    const QRgb shadow = ColorToQColor(clBtnShadow).rgb() & 0xFFFFFF;
    // The bevel is one pixel wide: light on the left and top, shadow on the right and bottom.
    EXPECT_EQ(At(image, 0, 20), light);
    EXPECT_EQ(At(image, 60, 0), light);
    EXPECT_EQ(At(image, 119, 20), shadow);
    EXPECT_EQ(At(image, 60, 39), shadow);
    EXPECT_EQ(At(image, 5, 5), face);
    // The caption's ink lies in the middle.
    QImage inner = image.copy(1, 1, 118, 38);
    // The cut leaves out the bevel, which would otherwise count as ink. It measures 118 by 38, so
    // a centred caption has its middle near (59, 19); the 6 pixels of tolerance allow for the
    // shapes of the letters.
    const QRect ink = orvtest::InkBounds(inner, face);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_NEAR(ink.center().x(), 59, 6);
    EXPECT_NEAR(ink.center().y(), 19, 6);
}

TEST(CanvasPanelTest, EnterAndLeaveReachOnlyTheAssignedHandler)
{
    struct Case
    {
        bool enter;
        bool leave;
    };
    for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
        TCanvasPanel panel;
        int entered = 0, left = 0;
        if (c.enter)
            panel.OnMouseEnter = [&](QWidget*) { ++entered; };
        if (c.leave)
            panel.OnMouseLeave = [&](QWidget*) { ++left; };
        // The events are sent directly, so the panel needn't be shown and the real pointer plays
        // no part.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(&panel, &enter);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&panel, &leave);
        EXPECT_EQ(entered, c.enter ? 1 : 0);
        EXPECT_EQ(left, c.leave ? 1 : 0);
    }
}

TEST(ScrollBarBoxTest, ScrollCodesMovePositionAsTheClassicBar)
{
    struct Case
    {
        int code;
        int32_t expected;
    };
    // Min 5, Max 100, page 10, position 50: positions run 5 .. 91.
    const Case cases[] = {
        {SB_LINEUP, 49}, {SB_LINEDOWN, 51}, {SB_PAGEUP, 40}, {SB_PAGEDOWN, 60},
        {SB_TOP, 5},     // asks for 0; the bar keeps its minimum
        {SB_BOTTOM, 90}, // Max - PageSize
        {SB_ENDSCROLL, 50},
    };
    for (const Case& c : cases) {
        // A fresh box for each code, so each one starts from 50.
        TScrollBarBox box;
        box.resize(200, 100);
        box.HorzScrollInfo->SetParams(5, 100, 10, 50);
        box.HorzScrollInfo->Scroll(c.code);
        box.HorzScrollInfo->ReadScrollInfo();
        EXPECT_EQ(box.HorzScrollInfo->Position, c.expected) << "code " << c.code;
        EXPECT_EQ(box.HorzScrollInfo->Min, 5);
        EXPECT_EQ(box.HorzScrollInfo->Max, 100);
        EXPECT_EQ(box.HorzScrollInfo->PageSize, 10);
    }
}

TEST(ScrollBarBoxTest, TopAsksForZeroNotMin)
{
    TScrollBarBox box;
    // With a minimum of -20 the 0 is inside the range and isn't corrected, which tells a request
    // for 0 from a request for Min.
    box.VertScrollInfo->SetParams(-20, 100, 10, 50);
    box.VertScrollInfo->Scroll(SB_TOP);
    box.VertScrollInfo->ReadScrollInfo();
    EXPECT_EQ(box.VertScrollInfo->Position, 0);
}

TEST(ScrollBarBoxTest, UserActionsOnTheBarsRaiseTheirEvents)
{
    TScrollBarBox box;
    box.resize(300, 200);
    box.HorzScrollInfo->SetParams(0, 365, 30, 100);
    box.VertScrollInfo->SetParams(0, 1000, 200, 0);
    int horz = 0, vert = 0;
    int32_t seen = -1;
    box.OnHorzScroll = [&](QWidget* sender) {
        EXPECT_EQ(sender, &box);
        ++horz;
        // The handler reads the info object, so the new position must be stored there before the
        // event is raised.
        seen = box.HorzScrollInfo->Position;
    };
    box.OnVertScroll = [&](QWidget*) { ++vert; };
    // Acts as a user's click in the bar's trough would: one page of 30 from 100 gives 130.
    box.ScrollBar(0)->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(horz, 1);
    EXPECT_EQ(vert, 0);
    EXPECT_EQ(seen, 130);
    EXPECT_EQ(box.ScrollBar(0)->value(), 130);
    box.ScrollBar(1)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(vert, 1);
    EXPECT_EQ(box.VertScrollInfo->Position, 1);
    // Values set by the program are no user scrolling.
    box.HorzScrollInfo->SetPosition(10);
    EXPECT_EQ(horz, 1);
}

TEST(ScrollBarBoxTest, ScrollBarsOptionDecidesWhichBarShows)
{
    struct Case
    {
        TScrollStyle style;
        bool horz;
        bool vert;
    };
    for (const Case c : {Case{ssNone, false, false}, Case{ssHorizontal, true, false}, Case{ssVertical, false, true},
                         Case{ssBoth, true, true}}) {
        TScrollBarBox box;
        box.ScrollBarOptions().SetScrollBars(c.style);
        box.HorzScrollInfo->SetParams(0, 50, 10, 7);
        box.VertScrollInfo->SetParams(0, 50, 10, 3);
        // The box itself is never shown, so isVisible() would be false for both bars; isHidden()
        // tells whether the bar was hidden explicitly.
        EXPECT_EQ(!box.ScrollBar(0)->isHidden(), c.horz);
        EXPECT_EQ(!box.ScrollBar(1)->isHidden(), c.vert);
        // The values are stored whether or not a bar shows.
        EXPECT_EQ(box.HorzScrollInfo->Position, 7);
        EXPECT_EQ(box.VertScrollInfo->Position, 3);
    }
}

TEST(ScrollBarBoxTest, ClientCoversTheWholeBoxUnderTheBars)
{
    TScrollBarBox box;
    box.resize(300, 200);
    // Qt holds back the resize event of a widget that isn't shown, so the box must be visible for
    // the client to follow the second resize at once.
    box.show();
    auto* client = new TCanvasPanel;
    box.SetClient(client);
    // The full 300 by 200: the bars take no room away from the client.
    EXPECT_EQ(client->geometry(), QRect(0, 0, 300, 200));
    box.resize(400, 250);
    EXPECT_EQ(client->geometry(), QRect(0, 0, 400, 250));
    EXPECT_EQ(box.width(), 400);
}

TEST(ScrollBarBoxTest, DefaultsAndAssign)
{
    TScrollBarBox box;
    // Checked before any resize, so this is the size the constructor gives.
    EXPECT_EQ(box.size(), QSize(185, 41));
    EXPECT_EQ(box.BorderStyle(), bsSingle);
    EXPECT_EQ(box.ScrollBarOptions().ScrollBars(), ssBoth);
    EXPECT_EQ(box.HorzScrollInfo->Kind, 0);
    EXPECT_EQ(box.VertScrollInfo->Kind, 1);
    TScrollBarBox other;
    other.resize(300, 200);
    box.resize(300, 200);
    other.HorzScrollInfo->SetParams(2, 80, 8, 30);
    other.HorzScrollInfo->ReadScrollInfo();
    // All four values are set to other than the defaults of the source box, so they can only reach
    // this one through Assign.
    box.HorzScrollInfo->Assign(*other.HorzScrollInfo);
    box.HorzScrollInfo->ReadScrollInfo();
    EXPECT_EQ(box.HorzScrollInfo->Min, 2);
    EXPECT_EQ(box.HorzScrollInfo->Max, 80);
    EXPECT_EQ(box.HorzScrollInfo->PageSize, 8);
    EXPECT_EQ(box.HorzScrollInfo->Position, 30);
}

TEST(CanvasPanelTest, PaintingOntoAGivenPainterOrWithoutBufferRunsTheSameHandler)
{
    TCanvasPanel panel;
    panel.resize(40, 20);
    QPaintDevice* seen = nullptr;
    panel.OnPaint = [&](QWidget*) {
        // Records where the handler really paints, which is how the two ways of painting are told
        // apart.
        seen = panel.Canvas()->Handle()->device();
        panel.Canvas()->Brush().Color = 0x00FF00;
        panel.Canvas()->FillRect(QRect(0, 0, 40, 20));
    };
    // Onto another device: straight onto it, no off-screen image between.
    QImage page(40, 20, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    {
        // The painter lives in a block of its own, so it has finished with the page before the
        // page's pixels are read.
        QPainter painter(&page);
        panel.PaintTo(painter);
    }
    EXPECT_EQ(seen, &page);
    EXPECT_EQ(page.pixel(20, 10) & 0xFFFFFF, 0x00FF00u);
    // Without double buffering the widget itself is the device.
    panel.SetDoubleBuffered(false);
    const QImage grabbed = panel.grab().toImage();
    EXPECT_EQ(grabbed.pixel(20, 10) & 0xFFFFFF, 0x00FF00u);
    // Also shows that the handler ran again for the grab, since seen still held the page before
    // it.
    EXPECT_NE(seen, &page);
}

TEST(CanvasPanelTest, ManyRectUpdatesBeforeAPaintRepaintThePanelOnceWhole)
{
    TCanvasPanel panel;
    panel.resize(400, 200);
    panel.OnPaint = [&](QWidget*) { panel.Canvas()->FillRect(panel.rect()); };
    // The region each paint covers, as the paint event brings it.
    struct TRegions : QObject
    {
        std::vector<QRegion> Painted;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                Painted.push_back(static_cast<QPaintEvent*>(event)->region());
            return QObject::eventFilter(watched, event);
        }
    } regions;
    panel.installEventFilter(&regions);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, orvtest::HangCeiling));
    // The first paint covers the whole panel. It has to be over before the list is cleared, or it
    // would mix with the small updates that follow.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !regions.Painted.empty(); }, orvtest::HangCeiling));

    // A few rectangles are repainted as they are.
    regions.Painted.clear();
    panel.UpdateRect(QRect(10, 10, 5, 5));
    panel.UpdateRect(QRect(100, 50, 5, 5));
    EXPECT_FALSE(panel.WholeUpdatePending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !regions.Painted.empty(); }, orvtest::HangCeiling));
    // Both rectangles come in one paint event, since no event loop runs between the two calls.
    EXPECT_EQ(regions.Painted.front(), QRegion(10, 10, 5, 5) + QRegion(100, 50, 5, 5));

    // A thousand of them, one per bar of a long plan, make one whole repaint.
    regions.Painted.clear();
    // Lays the rectangles out in 100 columns and 10 rows, the last one at (396, 180), so all of
    // them lie inside the 400 by 200 panel.
    for (int i = 0; i < 1000; ++i)
        panel.UpdateRect(QRect((i % 100) * 4, (i / 100) * 20, 2, 2));
    // Checked before the event loop runs again, while the paint is still outstanding.
    EXPECT_TRUE(panel.WholeUpdatePending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !regions.Painted.empty(); }, orvtest::HangCeiling));
    // Gives a second paint time to arrive; without the pause the count of 1 could be taken too
    // early.
    QTest::qWait(50);
    ASSERT_EQ(regions.Painted.size(), 1u);
    EXPECT_TRUE(regions.Painted.front().contains(panel.rect()));
    EXPECT_FALSE(panel.WholeUpdatePending()) << "the whole paint settles it";

    // After it, a rectangle is repainted alone again.
    regions.Painted.clear();
    panel.UpdateRect(QRect(20, 20, 5, 5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !regions.Painted.empty(); }, orvtest::HangCeiling));
    // An exact match, so a leftover whole update would fail here.
    EXPECT_EQ(regions.Painted.front(), QRegion(20, 20, 5, 5));
}
