/*
 * Checks the colour popup in two ways. The first tests call it without running it: which cell a
 * colour selects, the colours and positions of the mixer cells, the arrow keys and the placement
 * by an anchor. The later ones run it through Exec, which blocks until the popup closes, so their
 * input is queued beforehand with a zero timer and arrives inside Exec's own loop. Each of those
 * callbacks has to end with something that closes the popup. The colours are TColor values with
 * blue in the high byte, so 0xFF0000 is blue.
 */
#include "components/ColorPickerPopup.h"
#include "../common/TestSupport.h"
#include "common/HangCeiling.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(ColorPickerPopup, SelectedColorFindsItsCellOrMixerCell)
{
    TColorPickerPopup popup;
    // WantMixer is 0 when no mixer cell is selected; a grey counts from -1 downwards, so -3 is
    // GreyCells()[2]. A colour found only in the mixer has MixButton as its index.
    struct Case
    {
        TColor Color;
        int WantIndex;
        int WantMixer;
    } cases[] = {
        {0xFF0000, 13, 0},                          // "Blue"
        {0xFF00FF, 24, 0},                          // "Pink"
        {0xF0F0F0, TColorPickerPopup::NoCell, 0},   // nowhere
        {0xD2D2D2, TColorPickerPopup::MixButton, -3}, // grey 210: the third grey cell
        {0x000000, 0, 0},                           // black is a standard cell before a grey
        {clNone, TColorPickerPopup::NoCell, 0},
        {clDefault, TColorPickerPopup::DefaultButton, 0},
    };
    for (const Case& c : cases) {
        // The same popup takes all the cases in turn, so each one also checks that nothing of the
        // previous selection stays behind.
        popup.SetSelectedColor(c.Color);
        EXPECT_EQ(popup.SelectedIndex(), c.WantIndex) << std::hex << c.Color;
        EXPECT_EQ(popup.MixerSelection(), c.WantMixer) << std::hex << c.Color;
        // The colour is kept as given even when no cell shows it, as with 0xF0F0F0.
        EXPECT_EQ(popup.SelectedColor(), c.Color);
    }
}

TEST(ColorPickerPopup, TheMixerHasAHexagonOfBlendsAndAGreyRow)
{
    TColorPickerPopup popup;
    EXPECT_EQ(popup.HexagonHalfWidth(), 63);
    EXPECT_EQ(popup.MixCellStep(), 11);
    const auto& cells = popup.HexagonCells();
    // One white centre and six sectors of 21 cells: 1 + 6 * 21 = 127.
    ASSERT_EQ(cells.size(), 127u);
    EXPECT_EQ(cells[0].Color, 0xFFFFFF);
    EXPECT_EQ(cells[0].X, 0);
    // The outer ring starts each sector at a pure corner colour: magenta on the right.
    const TColor corners[] = {0xFF00FF, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000};
    const size_t perSector = 21; // 1 + 2 + ... + 6
    // Read as TColor, the corners run magenta, red, yellow, green, cyan, blue.
    for (size_t k = 0; k < 6; ++k) {
        // The cells lie sector by sector and, within one, ring by ring outwards. The last 6 of the
        // 21 are the outer ring, so its first cell is 15 into the sector: index 16 for k = 0 and
        // 121 for k = 5.
        const auto& corner = cells[1 + k * perSector + perSector - 6];
        EXPECT_EQ(corner.Color, corners[k]) << k;
    }
    // Positions count from the centre cell, so Y 0 with a large X is the corner straight to the
    // right.
    EXPECT_GT(cells[1 + perSector - 6].X, 50);
    EXPECT_EQ(cells[1 + perSector - 6].Y, 0);
    const auto& greys = popup.GreyCells();
    ASSERT_EQ(greys.size(), 17u);
    EXPECT_EQ(greys.front().Color, 0xFFFFFF);
    // The greys go from 255 straight to 225 and then down by 15 to 0. The step at 240 is left out,
    // which is why 0xF0F0F0 has no cell in the first test.
    EXPECT_EQ(greys[1].Color, 0xE1E1E1);
    EXPECT_EQ(greys[15].Color, 0x0F0F0F);
    EXPECT_EQ(greys.back().Color, 0x000000);
}

TEST(ColorPickerPopup, ArrowKeysMoveTheHoverAroundTheGrid)
{
    // The 40 cells stand in rows of 8, so Up and Down change the index by 8: 13 goes to 5 and 5 to
    // 13. Leaving the grid at the top or bottom leads to the mix button, as 35 + 8 is past 39.
    // Left and Right run on through the row ends, with the mix button between 39 and 0.
    struct Case
    {
        int From;
        Qt::Key Key;
        int Want;
    } cases[] = {
        {0, Qt::Key_Left, TColorPickerPopup::MixButton},
        {8, Qt::Key_Left, 7},
        {3, Qt::Key_Up, TColorPickerPopup::MixButton},
        {13, Qt::Key_Up, 5},
        {7, Qt::Key_Right, 8},
        {39, Qt::Key_Right, TColorPickerPopup::MixButton},
        {5, Qt::Key_Down, 13},
        {35, Qt::Key_Down, TColorPickerPopup::MixButton},
        {TColorPickerPopup::MixButton, Qt::Key_Left, 39},
        {TColorPickerPopup::MixButton, Qt::Key_Right, 0},
    };
    for (const Case& c : cases) {
        // A fresh popup: the position is the selection (a grey selects the mix button).
        TColorPickerPopup fresh;
        fresh.SetSelectedColor(c.From >= 0 ? TColorPickerPopup::StandardColor(c.From) : TColor(0xD2D2D2));
        // The expected hover holds only from the right start, so the selection is checked before
        // the key is sent.
        ASSERT_EQ(fresh.SelectedIndex(), c.From);
        QTest::keyClick(&fresh, c.Key);
        EXPECT_EQ(fresh.HoverIndex(), c.Want) << c.From << " key " << c.Key;
    }
}

TEST(ColorPickerPopup, TheAnchorPlacementStaysOnTheScreen)
{
    const QRect screen(0, 0, 1000, 800);
    const QSize size(164, 130);
    // The popup's left is the anchor's and its top is 100 + 17 = 117. In the second case 777 + 130
    // passes 800, so it goes above, to 760 - 130 = 630. In the third 950 + 164 passes 1000, so it
    // moves to 1000 - 164 = 836.
    struct Case
    {
        QRect Anchor;
        QPoint Want;
    } cases[] = {
        {QRect(100, 100, 60, 17), QPoint(100, 117)},   // below the anchor
        {QRect(100, 760, 60, 17), QPoint(100, 630)},   // near the bottom: above it
        {QRect(950, 100, 60, 17), QPoint(836, 117)},   // near the right edge: shifted left
        {QRect(-40, 100, 60, 17), QPoint(0, 117)},     // never past the left edge
    };
    for (const Case& c : cases)
        EXPECT_EQ(TColorPickerPopup::PlaceByAnchor(c.Anchor, size, screen), c.Want) << c.Anchor.x() << "," << c.Anchor.y();
}

// Gives the run tests a visible owner and a popup anchored on it. Owner is declared first, so
// Popup is destroyed before it; in the other order the owner would delete a child that is itself a
// member. A failed ASSERT in SetUp keeps the test body from running.
class ColorPickerRunTest : public ::testing::Test
{
protected:
    QWidget Owner;
    TColorPickerPopup Popup{&Owner};
    void SetUp() override
    {
        Owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Owner, orvtest::HangCeiling));
        Popup.SetAnchor(QRect(20, 20, 100, 17));
    }
};

TEST_F(ColorPickerRunTest, AClickOnACellAcceptsItsColour)
{
    // Green is not the colour of the cell clicked below, so the result can't be the starting
    // selection.
    Popup.SetSelectedColor(0x00FF00);
    Popup.AdjustWindow();
    // Must be queued before Exec, which doesn't return until the popup closes; the callback then
    // runs in its loop.
    QTimer::singleShot(0, &Popup, [&] {
        const QPoint cell = Popup.CellRect(13).center();
        QTest::mouseMove(&Popup, cell);
        QTest::mouseClick(&Popup, Qt::LeftButton, {}, cell);
    });
    EXPECT_EQ(Popup.Exec(), TColorPickerPopup::mrOk);
    EXPECT_EQ(Popup.SelectedColor(), 0xFF0000);
    EXPECT_FALSE(Popup.isVisible());
}

TEST_F(ColorPickerRunTest, AGreyOpensTheMixerAndTheKeyboardPicksACell)
{
    Popup.SetSelectedColor(0xD2D2D2);
    Popup.AdjustWindow();
    // The grey has its cell in the mixer, so the popup opens with the mixer shown and is higher
    // than without it.
    EXPECT_GT(Popup.height(), Popup.NormalHeight());
    QTimer::singleShot(0, &Popup, [&] {
        orvtest::SaveImage(Popup.grab().toImage(), QStringLiteral("color_picker_mixer.png"));
        // From the mix button: Right goes to cell 0, Down to cell 8; Enter takes it.
        QTest::keyClick(&Popup, Qt::Key_Right);
        QTest::keyClick(&Popup, Qt::Key_Down);
        QTest::keyClick(&Popup, Qt::Key_Return);
    });
    EXPECT_EQ(Popup.Exec(), TColorPickerPopup::mrOk);
    EXPECT_EQ(Popup.SelectedColor(), TColorPickerPopup::StandardColor(8));
}

TEST_F(ColorPickerRunTest, DraggingTheBrightnessToTheBottomDarkensTheCentreOnly)
{
    Popup.SetSelectedColor(0xD2D2D2);
    Popup.AdjustWindow();
    QTimer::singleShot(0, &Popup, [&] {
        const QRect bar = Popup.BrightnessBar();
        QTest::mousePress(&Popup, Qt::LeftButton, {}, QPoint(bar.left() + 3, bar.top() + 2));
        // A drag is a move with no button of its own and the left one held, so the event is built
        // by hand. It ends 30 pixels below the bar, where the brightness has to stop at 0.
        QMouseEvent move(QEvent::MouseMove, QPointF(bar.left() + 3, bar.bottom() + 30),
                         Popup.mapToGlobal(QPointF(bar.left() + 3, bar.bottom() + 30)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&Popup, &move);
        QTest::mouseRelease(&Popup, Qt::LeftButton, {}, QPoint(bar.left() + 3, bar.bottom() + 30));
        QTest::keyClick(&Popup, Qt::Key_Escape);
    });
    EXPECT_EQ(Popup.Exec(), TColorPickerPopup::mrCancel);
    // Escape refuses the colour but leaves the brightness where the drag put it, so the cells can
    // still be examined after Exec.
    EXPECT_DOUBLE_EQ(Popup.Brightness(), 0.0);
    const auto& cells = Popup.HexagonCells();
    EXPECT_EQ(cells[0].Color, 0x000000);
    // Index 16 is the magenta corner of the outer ring, which keeps its full colour while the
    // centre goes from white to black.
    EXPECT_EQ(cells[1 + 21 - 6].Color, 0xFF00FF);
    EXPECT_EQ(Popup.SelectedColor(), 0xD2D2D2);
}

} // namespace

// The mix text is translated when the popup shows, each time: a language
// changed since the last use shows at once.
TEST_F(ColorPickerRunTest, TheMixTextIsTranslatedEachTimeThePopupShows)
{
    QString language = QStringLiteral("en");
    // The function looks at language when it is called, so changing the variable is enough to
    // change the answer without setting the function again.
    Popup.SetTranslate([&](const QString& text) {
        return language == u"de" && text == u"mix colour" ? QStringLiteral("Mischfarbe") : text;
    });
    EXPECT_EQ(Popup.MixText(), QStringLiteral("mix colour"));
    language = QStringLiteral("de");
    Popup.SetSelectedColor(0x00FF00);
    Popup.AdjustWindow();
    QString shown;
    QTimer::singleShot(0, &Popup, [&] {
        // Read while the popup is open, because the text must already be the new one at that time.
        shown = Popup.MixText();
        QTest::keyClick(&Popup, Qt::Key_Escape);
    });
    EXPECT_EQ(Popup.Exec(), TColorPickerPopup::mrCancel);
    EXPECT_EQ(shown, QStringLiteral("Mischfarbe"));
}

// Alt with a button's accelerator: the mix text's opens the mixer, the
// default text's takes the default and closes the popup.
TEST_F(ColorPickerRunTest, AltWithAnAcceleratorOpensTheMixerOrTakesTheDefault)
{
    Popup.SetMixText(QStringLiteral("&mix colour"));
    Popup.SetDefaultText(QStringLiteral("&Automatic"));
    Popup.SetSelectedColor(0x00FF00);
    Popup.AdjustWindow();
    bool mixerOpened = false;
    QTimer::singleShot(0, &Popup, [&] {
        // M without Alt comes first as the counter-check: it must leave the mixer closed, or the
        // Alt+M after it would prove nothing.
        QTest::keyClick(&Popup, Qt::Key_M);
        const bool withoutAlt = Popup.MixerOpen();
        QTest::keyClick(&Popup, Qt::Key_M, Qt::AltModifier);
        mixerOpened = !withoutAlt && Popup.MixerOpen();
        // Comes last because taking the default ends Exec, with mrOk and DefaultButton as the
        // selection.
        QTest::keyClick(&Popup, Qt::Key_A, Qt::AltModifier);
    });
    EXPECT_EQ(Popup.Exec(), TColorPickerPopup::mrOk);
    EXPECT_TRUE(mixerOpened);
    EXPECT_EQ(Popup.SelectedIndex(), TColorPickerPopup::DefaultButton);
    Popup.SetDefaultText(QString());
    Popup.SetMixText(QStringLiteral("mix colour"));
}
