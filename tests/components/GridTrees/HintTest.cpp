// Hints of the tree: the full text of a cut-off cell in a tooltip window that
// stays on the screen, shows plain text, never takes the focus and ends with
// its tree; and pictures of the tree while it is worked with the mouse.
#include "InputTestSupport.h"
#include "common/HangCeiling.h"
#include "components/GridTrees/GridHintWindow.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <vector>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QScreen>

namespace {

// Has to measure wider than the 120 pixels of column 0 in the tree's font. A shorter text would
// fit its cell, and the tests that wait for a tooltip over Long would find none.
const QString LongText = QStringLiteral("A rather long text that a narrow column cuts off");

// One column 120 pixels wide: a short and a long text, and a text with markup.
struct HintWindow : InputWindow
{
    PGridNode Short, Long, Markup;

    HintWindow()
    {
        // The tests point at cells of column 0, so its 120 pixels decide which of the three texts
        // are cut off.
        Tree->Header()->Columns().Add()->SetWidth(120);
        Tree->Header()->Columns().Add()->SetWidth(150);
        Short = Tree->Add(QStringLiteral("Short"));
        Long = Tree->Add(LongText);
        Markup = Tree->Add(QStringLiteral("<b>Bold</b> &amp; a text that is too long"));
        // A tooltip without animation is the starting state. Tests that need another mode or
        // animation set it again before they show the window.
        Tree->SetHintMode(TBaseGridTree::hmTooltip);
        Tree->SetHintAnimation(TBaseGridTree::hatNone);
    }

    // Placed with its right part off the screen's right edge.
    bool ShowAtTheRightEdge()
    {
        // Showing comes first, because the move below needs the screen the window landed on.
        if (!ShowActive(300, 120))
            return false;
        const QRect screen = this->screen()->availableGeometry();
        // With 300 pixels of width and 260 left to the edge, about 40 pixels lie off the screen.
        // On a screen whose right edge is at 1919 the window starts at 1659, so a hint that starts
        // at the cell and is wider than about 260 pixels has to be shifted left to stay visible.
        move(screen.right() - 260, screen.top() + 40);
        // The window system may apply a move later, so this waits until the frame is really there.
        // A timeout gives false, which the caller turns into a failed assertion before any
        // geometry is compared.
        return QTest::qWaitFor([&] { return frameGeometry().left() == screen.right() - 260; }, orvtest::HangCeiling);
    }
};

// The hint window can exist while hidden, so its existence alone proves nothing. Null here means
// that no hint is on the screen, whichever of the two reasons holds.
TGridTreeHintWindow* ShownHint()
{
    TGridTreeHintWindow* hint = TGridTreeHintWindow::Existing();
    return hint && hint->isVisible() ? hint : nullptr;
}

TEST(Hints, ACutOffCellShowsItsFullTextInsideTheScreen)
{
    struct Case
    {
        const char* Name;
        int Row; // 0 short, 1 long
        bool Shown;
    };
    const Case cases[] = {{"a text that fits shows no hint", 0, false}, {"a cut-off text shows in full", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new window for each case, so that no hint or mouse position carries over from the case
        // before.
        HintWindow window;
        ASSERT_TRUE(window.ShowAtTheRightEdge());
        PGridNode node = c.Row == 0 ? window.Short : window.Long;
        window.RestAt(window.Tree->LabelPoint(node, 0));
        TGridTreeHintWindow* hint = ShownHint();
        // Compares both ways: a hint where none belongs fails like a missing one. The check below
        // then leaves the case that rightly has no hint before the pointer is used.
        ASSERT_EQ(hint != nullptr, c.Shown);
        if (!hint)
            continue;
        EXPECT_EQ(hint->Text(), LongText);
        EXPECT_EQ(hint->Tree(), window.Tree);
        const QRect screen = window.screen()->availableGeometry();
        // The tree reaches past the right edge on purpose, so this holds only if the hint is
        // placed by the screen and not by the cell alone. The message gives its left edge and
        // width.
        EXPECT_TRUE(screen.contains(hint->geometry())) << hint->geometry().x() << "," << hint->geometry().width();
        // Wider than the column, so the hint is not clipped to the cell it explains.
        EXPECT_GT(hint->width(), 120);
        // The hint lies over the row it explains.
        const QRect row = window.Tree->GetDisplayRect(node, 0, false);
        // The row rectangle is in viewport coordinates and the hint's geometry in screen
        // coordinates, so the row's top is mapped before the two are compared.
        const int rowTop = window.Viewport()->mapToGlobal(row.topLeft()).y();
        EXPECT_LE(std::abs(hint->geometry().top() - rowTop), 2);
        // It never takes the focus from the tree.
        EXPECT_TRUE(window.Tree->hasFocus());
        // Keyboard focus and window activation are separate in Qt. A hint that is a window of its
        // own could take the activation, so both are checked.
        EXPECT_EQ(QApplication::activeWindow(), &window);
        // Moving off the cell ends it.
        QTest::mouseMove(window.Viewport(), window.Tree->LabelPoint(window.Short, 0));
        // There is no wait here: the hint has to be gone once the move to the fitting cell has
        // been handled.
        EXPECT_EQ(ShownHint(), nullptr);
    }
}

// Uses a bare mouse move instead of RestAt, so no resting time passes before the check. In tooltip
// mode the hint has to be there already, in hint mode not yet.
TEST(Hints, CellTooltipsComeWithoutThePauseOtherHintsTake)
{
    for (TBaseGridTree::TVTHintMode mode : {TBaseGridTree::hmTooltip, TBaseGridTree::hmHint}) {
        SCOPED_TRACE(int(mode));
        HintWindow window;
        window.Tree->SetHintMode(mode);
        // Gives the same text for every cell in both modes. A hint missing in hint mode therefore
        // comes from the pause and not from an empty text.
        window.Tree->OnGetHint = [](TBaseGridTree*, PGridNode, TColumnIndex, TBaseGridTree::TVTTooltipLineBreakStyle&,
                                    QString& text) { text = LongText; };
        ASSERT_TRUE(window.ShowActive(300, 120));
        QTest::mouseMove(window.Viewport(), window.Tree->LabelPoint(window.Long, 0));
        EXPECT_EQ(ShownHint() != nullptr, mode == TBaseGridTree::hmTooltip);
    }
}

TEST(Hints, HintsShowCellTextsAsPlainText)
{
    HintWindow window;
    ASSERT_TRUE(window.ShowActive(300, 120));
    window.RestAt(window.Tree->LabelPoint(window.Markup, 0));
    TGridTreeHintWindow* hint = ShownHint();
    ASSERT_NE(hint, nullptr);
    // The string as it was given to Add, with its tags and its entity, is what the hint has to
    // repeat.
    const QString raw = window.Tree->Texts.value(window.Markup);
    EXPECT_EQ(hint->Text(), raw);
    // Room for every character as typed: markup would have shrunk it.
    QFont font;
    QRect r;
    QString text;
    window.Tree->GetTextInfo(window.Markup, 0, font, r, text);
    // Read as markup, the text would lose the seven characters of the two tags and four of the
    // entity, and come out narrower than this. The font is the one GetTextInfo reports for the
    // cell; the rectangle and text it also fills are not needed.
    EXPECT_GE(hint->width(), QFontMetrics(font).horizontalAdvance(raw));
}

TEST(Hints, AnimationRunsFromATimerAndWithoutACompositorTheHintShowsAtOnce)
{
    struct Case
    {
        TBaseGridTree::THintAnimationType Animation;
        bool Animates;
    };
    // The fade row takes its expectation from CanFade, so the same table holds on a desktop that
    // can blend windows and on one that can't, where the hint has to show at once.
    const Case cases[] = {
        {TBaseGridTree::hatNone, false},
        {TBaseGridTree::hatFade, TGridTreeHintWindow::CanFade()},
        {TBaseGridTree::hatSlide, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Animation));
        HintWindow window;
        window.Tree->SetHintAnimation(c.Animation);
        ASSERT_TRUE(window.ShowActive(300, 120));
        window.RestAt(window.Tree->LabelPoint(window.Long, 0));
        TGridTreeHintWindow* hint = ShownHint();
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->Animating(), c.Animates);
        // The tree's state has to agree with the hint: set while the hint animates, and cleared
        // again once the last step is done.
        EXPECT_EQ(window.Tree->InState(tsInAnimation), c.Animates);
        // Drives the steps directly instead of waiting for the timer. The limit of 100 turns an
        // animation that doesn't end into a failed check below instead of a hanging test.
        for (int i = 0; i < 100 && hint->Animating(); ++i)
            hint->AnimationStep();
        EXPECT_FALSE(hint->Animating());
        EXPECT_FALSE(window.Tree->InState(tsInAnimation));
        EXPECT_TRUE(hint->isVisible());
        // Qt reports an empty region for a widget without a mask. A mask left over from the
        // animation would keep part of the finished hint hidden.
        EXPECT_TRUE(hint->mask().isEmpty());
    }
}

TEST(Hints, TypingWhileTheHintSlidesInReachesTheTree)
{
    HintWindow window;
    window.Tree->SetHintAnimation(TBaseGridTree::hatSlide);
    // Incremental search gives the typed keys a visible effect: they fill the search buffer and
    // move the focus to a matching node.
    window.Tree->SetIncrementalSearch(TBaseGridTree::isAll);
    ASSERT_TRUE(window.ShowActive(300, 120));
    // The focus starts on Short, which doesn't begin with the typed text. Finding it on Long
    // afterwards proves that the search ran.
    window.Tree->SetFocusedNode(window.Short);
    window.RestAt(window.Tree->LabelPoint(window.Long, 0));
    TGridTreeHintWindow* hint = ShownHint();
    ASSERT_NE(hint, nullptr);
    ASSERT_TRUE(hint->Animating());
    // One step puts the slide in progress, neither just started nor finished, when the keys
    // arrive.
    hint->AnimationStep();
    // These are the first three characters of LongText, with a space among them that has to reach
    // the search as well.
    QTest::keyClicks(window.Tree, QStringLiteral("A r"));
    EXPECT_EQ(window.Tree->SearchBuffer(), QStringLiteral("A r"));
    EXPECT_EQ(window.Tree->FocusedNode(), window.Long);
    // Typing must not cut the slide short, and the keys must have been handled without waiting for
    // its end.
    EXPECT_TRUE(hint->Animating());
    EXPECT_TRUE(window.Tree->hasFocus());
}

TEST(Hints, ATreeDestroyedWhileItsHintSlidesInEndsTheHint)
{
    HintWindow window;
    window.Tree->SetHintAnimation(TBaseGridTree::hatSlide);
    ASSERT_TRUE(window.ShowActive(300, 120));
    window.RestAt(window.Tree->LabelPoint(window.Long, 0));
    TGridTreeHintWindow* hint = ShownHint();
    ASSERT_NE(hint, nullptr);
    ASSERT_TRUE(hint->Animating());
    // The hint has to outlive the tree, since the pointer taken above is used after this line.
    delete window.Tree;
    // Clears the fixture's pointer, so that nothing can reach the deleted tree through it.
    window.Tree = nullptr;
    // Stands for a timer tick that arrives after the tree is gone. The step has to cope with the
    // missing tree and leave the hint ended and hidden.
    hint->AnimationStep();
    EXPECT_EQ(hint->Tree(), nullptr);
    EXPECT_FALSE(hint->Animating());
    EXPECT_FALSE(hint->isVisible());
}

TEST(Hints, HintModeHintShowsTheNodeHintBelowTheMouse)
{
    HintWindow window;
    window.Tree->SetHintMode(TBaseGridTree::hmHint);
    // Only Short gets a text. For other nodes the handler leaves the string as it came, which the
    // last check relies on.
    window.Tree->OnGetHint = [&](TBaseGridTree*, PGridNode node, TColumnIndex, TBaseGridTree::TVTTooltipLineBreakStyle&,
                                 QString& text) {
        if (node == window.Short)
            text = QStringLiteral("About <this> row");
    };
    ASSERT_TRUE(window.ShowActive(300, 120));
    const QPoint point = window.Tree->LabelPoint(window.Short, 0);
    window.RestAt(point);
    TGridTreeHintWindow* hint = ShownHint();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->Text(), QStringLiteral("About <this> row"));
    // Both values are screen coordinates. The hint's top has to lie below the mouse, so the
    // pointer doesn't cover the text.
    EXPECT_GT(hint->geometry().top(), window.Viewport()->mapToGlobal(point).y());
    window.RestAt(window.Tree->LabelPoint(window.Long, 0));
    // Long is cut off and would get a tooltip in the other mode. Here the handler's text decides,
    // and it gave none for this node.
    EXPECT_EQ(ShownHint(), nullptr);
}

namespace {

// The left edge of the ink in the rows [top, bottom) of an image on a light
// background; -1 when there is none.
int InkLeft(const QImage& image, int top, int bottom)
{
    // The outer loop runs over x, so the first dark pixel found is the leftmost in the band. Two
    // pixels are skipped at each side because the hint's dark border would otherwise count as ink.
    // The rows are clamped in the same way, so a band that runs past the bottom reads nothing
    // outside the image.
    for (int x = 2; x < image.width() - 2; ++x) {
        for (int y = std::max(top, 2); y < std::min(bottom, image.height() - 2); ++y) {
            if (qGray(image.pixel(x, y)) < 128)
                return x;
        }
    }
    return -1;
}

// The left edge of each text line's ink, lines `lineHeight` apart from the first inked row.
std::vector<int> LineLefts(const QImage& image, int lineHeight)
{
    // Stays -1 until a row with ink is found, which also ends the outer loop.
    int top = -1;
    for (int y = 2; y < image.height() - 2 && top < 0; ++y) {
        for (int x = 2; x < image.width() - 2; ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                top = y;
                break;
            }
        }
    }
    std::vector<int> lefts;
    // Bands follow from the first inked row: with top 5 and a line height of 15 they cover rows 5
    // to 19, 20 to 34 and so on. An image without ink leaves top at -1 and the result empty.
    for (int band = top; top >= 0 && band < image.height() - 2; band += lineHeight) {
        const int left = InkLeft(image, band, band + lineHeight);
        // The first band without ink ends the text, so the empty space below it adds no entries.
        if (left < 0)
            break;
        lefts.push_back(left);
    }
    return lefts;
}

// Lines of different lengths in the column: the last one holds a word more.
const QString WrappedText = QStringLiteral("abcdefghij abcdefghij abcdefghij abc");

} // namespace

// Checks the drawn picture as well as the text, because wrapping and alignment show only there.
// Each case reuses the node Short with its text replaced.
TEST(Hints, MultiLineTooltipsFollowTheLineBreakStyleAndTheReadingOrder)
{
    using TStyle = TBaseGridTree::TVTTooltipLineBreakStyle;
    struct Case
    {
        const char* Name;
        bool MultiLineNode;
        QString Text;
        TStyle Style; // what OnGetHint asks for
        bool RightToLeft;
        bool Shown;
        bool WrappedHint;
    };
    const Case cases[] = {
        {"a multi-line node whose text fits needs none", true, QStringLiteral("Fits"), TBaseGridTree::hlbDefault,
         false, false, false},
        {"a multi-line node whose text does not fit wraps", true, WrappedText, TBaseGridTree::hlbDefault, false, true,
         true},
        {"a single-line node forced to several lines", false, WrappedText, TBaseGridTree::hlbForceMultiLine, false,
         true, true},
        {"a multi-line node forced to one line", true, WrappedText, TBaseGridTree::hlbForceSingleLine, false, true,
         false},
        {"right-to-left lines align right", true, WrappedText, TBaseGridTree::hlbDefault, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        HintWindow window;
        PGridNode node = window.Short;
        window.Tree->Texts.insert(node, c.Text);
        if (c.MultiLineNode)
            window.Tree->OnInitNode = [&](TBaseGridTree*, PGridNode, PGridNode n, TGridNodeInitStates& states) {
                if (n == node)
                    states |= ivsMultiline;
            };
        // Supplies the node's own text, so the line break style is the only thing the handler
        // changes, and only for the column under test.
        window.Tree->OnGetHint = [&](TBaseGridTree*, PGridNode n, TColumnIndex column, TStyle& style, QString& text) {
            text = window.Tree->Texts.value(n);
            if (column == 0)
                style = c.Style;
        };
        if (c.RightToLeft)
            window.Tree->Header()->Columns().Items(0).SetBiDiMode(bdRightToLeft);
        ASSERT_TRUE(window.ShowActive(300, 120));
        window.RestAt(window.Tree->LabelPoint(node, 0));
        TGridTreeHintWindow* hint = ShownHint();
        ASSERT_EQ(hint != nullptr, c.Shown);
        if (!hint)
            continue;
        EXPECT_EQ(hint->Text(), c.Text);
        QFont font;
        QRect r;
        QString unused;
        window.Tree->GetTextInfo(node, 0, font, r, unused);
        const QFontMetrics metrics(font);
        const QImage picture = hint->DrawBuffer();
        if (!c.WrappedHint) {
            // Less than two line heights leaves room for one line only, and the full advance width
            // on the next check shows that this line is not cut.
            EXPECT_LT(picture.height(), 2 * metrics.height());
            EXPECT_GE(picture.width(), metrics.horizontalAdvance(c.Text));
            continue;
        }
        // Wrapped in the column's width: several lines, none wider than the cell.
        EXPECT_GE(picture.height(), 3 * metrics.height());
        // The wrapping width is the column's 120 pixels; 4 more are allowed.
        EXPECT_LE(picture.width(), 120 + 4);
        // The lines differ in length: left to right they start at one edge,
        // right to left they end at the other.
        const std::vector<int> lefts = LineLefts(picture, metrics.lineSpacing());
        // Three lines are needed to compare edges, and a list that isn't empty is what makes the
        // two iterators below valid to read.
        ASSERT_GE(lefts.size(), 3u);
        const auto [least, most] = std::minmax_element(lefts.begin(), lefts.end());
        if (c.RightToLeft) {
            // Lines that end at the right start at different places: the longest begins further
            // left than the others by about the width of its extra word. Left to right, each line
            // starts with the same letter, so the edges may differ by no more than 2 pixels.
            EXPECT_GT(*most, *least + 10);
            // Kept for a person to look at; the result of saving is not checked.
            picture.save(QDir(QDir::tempPath()).filePath(QStringLiteral("orv-tree-hint-rtl.png")));
        } else {
            EXPECT_LE(*most - *least, 2);
        }
    }
}

// --- Pictures -----------------------------------------------------------------------------------------------------

QString PictureFolder()
{
    // The folder is the same on every run, so new pictures replace the earlier ones of the same
    // name.
    const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("orv-tree-input"));
    QDir().mkpath(folder);
    return folder;
}

// Three columns of 100 pixels put Task at x 0 to 99, Owner at 100 to 199 and Notes at 200 to 299.
// The fixed x values in the test below depend on these widths.
struct PictureWindow : InputWindow
{
    std::vector<PGridNode> Rows;

    PictureWindow()
    {
        TGridTreeColumns& columns = Tree->Header()->Columns();
        for (const char* caption : {"Task", "Owner", "Notes"}) {
            TGridTreeColumn* column = columns.Add();
            column->SetWidth(100);
            column->SetText(QString::fromLatin1(caption));
        }
        // With the header shown, a picture of the whole tree has the rows lower than their
        // viewport coordinates say.
        Tree->Header()->SetOptions(Tree->Header()->Options() | hoVisible);
        for (int i = 0; i < 8; ++i)
            Rows.push_back(Tree->Add(QStringLiteral("Task number %1").arg(i + 1)));
        // Range and rubber band selection both need multiple selection. This sets the whole group
        // of options, so others in it are off.
        Tree->TreeOptions().SetSelectionOptions(toMultiSelect);
        Tree->SetHintMode(TBaseGridTree::hmTooltip);
        Tree->SetHintAnimation(TBaseGridTree::hatNone);
        // Replaces "Task number 6" by a text too long for 100 pixels, so that this row has a
        // tooltip to show.
        Tree->Texts.insert(Rows[5], QStringLiteral("Task with a name longer than its column"));
    }
};

TEST(InputPictures, RangeSelectionRubberBandAndHintAsAPersonSeesThem)
{
    PictureWindow window;
    ASSERT_TRUE(window.ShowActive(320, 170));
    InputTestTree& tree = *window.Tree;
    const QColor selection = ColorToQColor(tree.Colors().FocusedSelectionColor());

    // A range by click and Shift-click.
    QTest::mouseClick(window.Viewport(), Qt::LeftButton, {}, tree.LabelPoint(window.Rows[1], 0));
    QTest::mouseClick(window.Viewport(), Qt::LeftButton, Qt::ShiftModifier, tree.LabelPoint(window.Rows[3], 0));
    QImage range = window.Tree->grab().toImage();
    ASSERT_TRUE(range.save(PictureFolder() + QStringLiteral("/range-selection.png")));
    const int header = tree.Header()->Height();
    // Turns a node and an x into a pixel of the grabbed picture. The display rectangle counts from
    // the viewport's top, so the header's height is added to the row's middle.
    const auto at = [&](const QImage& image, PGridNode node, int x) {
        return image.pixelColor(x, header + tree.GetDisplayRect(node, 0, false).center().y());
    };
    // Row 2 lies between the two clicked rows and was not clicked itself, so its colour shows that
    // the range was filled.
    const int textRight = tree.GetDisplayRect(window.Rows[2], 0, true).right();
    const int selectedX = textRight - 1;
    // The selection fills behind the text; probe beside the glyphs, just inside the text's end.
    bool selectedInk = false;
    // Glyphs cover some of the pixels, so one match anywhere along the text is enough.
    for (int x = tree.GetDisplayRect(window.Rows[2], 0, true).left(); x <= selectedX && !selectedInk; ++x)
        selectedInk = at(range, window.Rows[2], x) == selection;
    EXPECT_TRUE(selectedInk);
    bool unselectedInk = false;
    // Row 5 is outside the range of rows 1 to 3. The scan has to find no pixel in the selection
    // colour there.
    for (int x = tree.GetDisplayRect(window.Rows[5], 0, true).left(); x <= selectedX && !unselectedInk; ++x)
        unselectedInk = at(range, window.Rows[5], x) == selection;
    EXPECT_FALSE(unselectedInk);

    // A rubber band from the notes column up into the task texts, still held.
    const QPoint from = tree.RowPoint(window.Rows[6], 260);
    // At x 40 the end point lies over the task texts, two rows above the start, so the band
    // crosses all three columns.
    const QPoint to = tree.RowPoint(window.Rows[4], 40);
    QTest::mousePress(window.Viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(window.Viewport(), (from + to) / 2);
    QTest::mouseMove(window.Viewport(), to);
    // The button is still down, so the picture below catches the band while it is being drawn.
    ASSERT_TRUE(tree.InState(tsDrawSelecting));
    QImage band = window.Tree->grab().toImage();
    ASSERT_TRUE(band.save(PictureFolder() + QStringLiteral("/rubber-band.png")));
    // The band's edge crosses the empty notes column: some pixel on it is not the window colour.
    const QColor window_ = band.pixelColor(290, header + from.y());
    bool edge = false;
    // Looks for the vertical edge at the x where the drag began, one pixel to either side. Two
    // rows are left out at each end, so the band's horizontal edges can't pass for it. The colour
    // to compare with comes from x 290, outside the band.
    for (int y = to.y() + 2; y <= from.y() - 2 && !edge; ++y) {
        for (int x = from.x() - 1; x <= from.x() + 1; ++x)
            edge = edge || band.pixelColor(x, header + y) != window_;
    }
    EXPECT_TRUE(edge);
    QTest::mouseRelease(window.Viewport(), Qt::LeftButton, {}, to);
    // The band touched rows 4 to 6, and the earlier range of rows 1 to 3 has to be gone.
    EXPECT_EQ(SelectedRows(tree, window.Rows), (std::vector<int>{4, 5, 6}));

    // The hint over the cut-off task, drawn where it shows on the screen.
    window.RestAt(tree.LabelPoint(window.Rows[5], 0));
    TGridTreeHintWindow* hint = ShownHint();
    ASSERT_NE(hint, nullptr);
    QImage composed = window.Tree->grab().toImage();
    {
        // The hint is a window of its own and missing from the tree's picture, so it is painted in
        // at its screen position mapped to the tree. The block ends the painter before the image
        // is saved.
        QPainter painter(&composed);
        painter.drawImage(window.Tree->mapFromGlobal(hint->geometry().topLeft()), hint->grab().toImage());
    }
    ASSERT_TRUE(composed.save(PictureFolder() + QStringLiteral("/hint.png")));
    const QImage hintImage = hint->grab().toImage();
    EXPECT_EQ(hintImage.pixelColor(0, 0), QColor(Qt::black));
    // The corner is black and the second pixel column already has the hint's background, so the
    // frame is one pixel wide.
    EXPECT_EQ(hintImage.pixelColor(1, hintImage.height() / 2), ColorToQColor(clInfoBk));
}

} // namespace
