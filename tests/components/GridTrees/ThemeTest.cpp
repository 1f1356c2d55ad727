// Colours and themes: hot header captions in the colour the tree's colours
// give, and a themed tree that draws with the platform style as its header
// does, with buttons rebuilt when the theme options change.
#include "HeaderTestTree.h"
#include "common/HangCeiling.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <cstdlib>

namespace {

// Pixels close to `color` inside `area` (text is drawn antialiased).
int CountColor(const QImage& image, const QRect& area, QColor color)
{
    int count = 0;
    // QRect's bottom and right are the last pixels inside, hence the inclusive loops.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Each channel may differ by up to 60. For pure red, (200, 50, 50) counts, but (190,
            // 0, 0) does not, being 65 away in red.
            if (std::abs(pixel.red() - color.red()) <= 60 && std::abs(pixel.green() - color.green()) <= 60 &&
                std::abs(pixel.blue() - color.blue()) <= 60)
                ++count;
        }
    }
    return count;
}

} // namespace

TEST(TreeThemes, HotCaptionTakesTheHeaderHotColor)
{
    for (const bool themed : {false, true}) {
        // Two different colours show that the caption follows the setting and not a fixed colour.
        for (const QColor hot : {QColor(255, 0, 0), QColor(0, 160, 0)}) {
            SCOPED_TRACE(testing::Message() << (themed ? "themed " : "") << hot.name().toStdString());
            HeaderTestTree tree;
            tree.resize(420, 200);
            orvtest::AddColumns(tree, {{"Wide caption", 150}, {"Wide caption", 150}});
            TVTHeader& header = *tree.Header();
            header.SetOptions(header.Options() | hoVisible | hoHotTrack);
            const TVTPaintOptions paint = tree.TreeOptions().PaintOptions();
            tree.TreeOptions().SetPaintOptions(themed ? paint | toThemeAware : paint & ~toThemeAware);
            tree.Colors().SetHeaderHotColor(QColorToColor(hot));
            tree.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree, orvtest::HangCeiling));
            QWidget* widget = header.Widget();
            // Sent straight to the header widget, so the result does not depend on the real
            // pointer. Columns are 150 wide, which puts x 200 in the second one.
            QMouseEvent move(QEvent::MouseMove, QPointF(200, 8), widget->mapToGlobal(QPointF(200, 8)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(widget, &move);
            ASSERT_EQ(header.Columns().HoverIndex(), 1);
            const QImage image = widget->grab().toImage();
            const int height = header.Height();
            // Columns meet at x 150. The areas cover 152 to 297 and 0 to 147, keeping two pixels
            // clear of that border. Both captions have the same text, so only the hover can make
            // them differ.
            EXPECT_GT(CountColor(image, QRect(152, 0, 146, height), hot), 10) << "the hot caption";
            EXPECT_EQ(CountColor(image, QRect(0, 0, 148, height), hot), 0) << "the other caption";
        }
    }
}

TEST(TreeThemes, ThemedTreeUsesTheStyleFromTheStart)
{
    struct Case
    {
        bool ThemeAware;
        bool Themed;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.ThemeAware);
        // Theme-aware by default: themed as soon as it exists.
        TestTree tree;
        // Supplies the tree's own plus button for comparison. Its theme option is switched off
        // explicitly, while the tree under test is left at its defaults in the first case. Neither
        // is shown, so state and buttons must be right before any window exists.
        HeaderTestTree plain;
        plain.TreeOptions().SetPaintOptions(plain.TreeOptions().PaintOptions() & ~toThemeAware);
        const QImage ownPlus = plain.PlusBitmap();
        if (!c.ThemeAware)
            tree.TreeOptions().SetPaintOptions(tree.TreeOptions().PaintOptions() & ~toThemeAware);
        EXPECT_EQ(bool(tree.TreeOptions().PaintOptions() & toThemeAware), c.ThemeAware);
        EXPECT_EQ(tree.InState(tsUseThemes), c.Themed);
        EXPECT_EQ(tree.PlusBitmap() == ownPlus, !c.Themed);
    }
}

TEST(TreeThemes, SwitchingThemeOptionsRebuildsTheButtons)
{
    TestTree tree;
    tree.resize(200, 120);
    tree.SetRootNodeCount(2);
    tree.SetChildCount(tree.GetFirst(), 1);
    const TVTPaintOptions paint = tree.TreeOptions().PaintOptions();
    // Without the option set at the start, the comparisons below would have nothing to tell apart,
    // so the test stops here.
    ASSERT_TRUE(paint & toThemeAware);
    const QImage themedPlus = tree.PlusBitmap();
    const QImage themedMinus = tree.MinusBitmap();

    tree.TreeOptions().SetPaintOptions(paint & ~toThemeAware);
    EXPECT_FALSE(tree.InState(tsUseThemes));
    const QImage ownPlus = tree.PlusBitmap();
    EXPECT_NE(ownPlus, themedPlus);
    EXPECT_NE(tree.MinusBitmap(), themedMinus);
    // The tree's own plus: a frame in the shadow colour around the window colour.
    EXPECT_EQ(ownPlus.pixel(0, 0), ColorToQColor(clBtnShadow).rgb());
    // This point lies on the plus sign itself, which has the text colour, unlike the frame checked
    // at the corner.
    EXPECT_EQ(ownPlus.pixel(4, 4), ColorToQColor(clWindowText).rgb());

    // Restoring the saved options must bring back an identical button, so the rebuild depends on
    // the options and not on how often they changed.
    tree.TreeOptions().SetPaintOptions(paint);
    EXPECT_TRUE(tree.InState(tsUseThemes));
    EXPECT_EQ(tree.PlusBitmap(), themedPlus);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree, orvtest::HangCeiling));
    // Nothing is asserted about this picture; the checks above have already decided the test.
    orvtest::SaveImage(tree.grab().toImage(), QStringLiteral("GridTreeThemed.png"));
}
