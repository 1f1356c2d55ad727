// Painting the tree: a rendered picture checked at known points, the order
// of the paint events, and the string tree's texts.
#include "StringTestTree.h"
#include "common/HangCeiling.h"
#include "common/TestSupport.h"
#include "components/GridTrees/GridTreePaintSupport.h"
#include "components/GridTrees/GridTreeServices.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <map>
#include <string>
#include <vector>

namespace {

// Paints small trees and compares single pixels, the texts handed to the drawing events and the
// order of those events with expected values. The fixture shows a real window, gives it the focus
// and grabs its viewport; the tests on single aspects mostly render an unshown tree into an image.
// Rgb and PixelAt bring a named colour and a picture's pixel to the same opaque form, so the two
// can be compared with ==. Handlers and options are set before the render that is checked, because
// the checks read only what that render produced. Fixed coordinates assume rows of 18 pixels
// unless a test sets another height.
QFont DejaVu(int pixels)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    return font;
}

// Forces the alpha byte to 0xFF, as PixelAt does, so that equality depends on red, green and blue
// alone. Results of qRgb() are opaque too and can be compared with either.
QRgb Rgb(TColor color)
{
    return ColorToQColor(color).rgb() | 0xFF000000u;
}

// The coordinates must lie inside the image, since QImage::pixel() has no meaningful result
// outside it. Viewport grabs and rendered pictures both start at their own (0, 0).
QRgb PixelAt(const QImage& image, int x, int y)
{
    return image.pixel(x, y) | 0xFF000000u;
}

// Turns brightness round so that more ink gives a larger number: black gives 255, white 0. A
// threshold such as "> 160" therefore means a grey value below 95.
int Darkness(QRgb pixel)
{
    return 255 - qGray(pixel);
}

// A three-level tree with check boxes of all three states, two columns with
// grid lines, a focused and selected row and a hot row, shown and focused.
class PictureTree : public testing::Test
{
protected:
    // Declared before Tree and so destroyed after it: the tree's OnGetText handler reads this map
    // and must not outlive it.
    std::map<PGridNode, QString> Names;
    StringTestTree Tree;
    // Each letter or digit after the first goes one level down: A1a and A1b are children of A1,
    // which is a child of A. With A and A1 expanded and B collapsed, the visible rows are A 0, A1
    // 1, A1a 2, A1b 3, A2 4 and B 5. The pixel checks count on these row numbers.
    PGridNode A = nullptr, A1 = nullptr, A1a = nullptr, A1b = nullptr, A2 = nullptr, B = nullptr, B1 = nullptr;

    // Builds the content first, then shows the window, and sets focus and selection last, once the
    // window is active. An ASSERT that fails here also keeps the test body from running, so no
    // picture of a half-prepared window is judged.
    void SetUp() override
    {
        // A size in pixels rather than points keeps the glyphs from growing with the screen's
        // resolution.
        Tree.setFont(DejaVu(12));
        Tree.resize(380, 220);
        TVTHeader& header = *Tree.Header();
        header.Columns().Add()->SetText(QStringLiteral("Name"));
        header.Columns().Add()->SetText(QStringLiteral("Value"));
        // The first column ends at x = 219 and the second covers 220 to 339, inside the 380 pixels
        // of the widget. The grid line points of the test are taken from these numbers.
        header.Columns().Items(0).SetWidth(220);
        header.Columns().Items(1).SetWidth(120);
        header.SetOptions(header.Options() | hoVisible);
        // The tree's own drawing, not the style's.
        Tree.TreeOptions().SetPaintOptions((Tree.TreeOptions().PaintOptions() & ~toThemeAware) | toShowHorzGridLines |
                                           toShowVertGridLines | toHotTrack);
        Tree.TreeOptions().SetMiscOptions(Tree.TreeOptions().MiscOptions() | toCheckSupport);
        // Leaves texts of other types than ttNormal alone. Names[node] adds an empty name for a
        // node it does not know yet, so a call that comes while Add is still running does no harm:
        // Add then overwrites the entry.
        Tree.OnGetText = [this](TBaseGridTree*, PGridNode node, TColumnIndex column, TVSTTextType type, QString& text) {
            if (type == ttNormal)
                text = column == 1 ? QStringLiteral("Value of ") + Names[node] : Names[node];
        };
        A = Add(nullptr, "Alpha");
        A1 = Add(A, "Alpha one");
        A1a = Add(A1, "Alpha one a");
        A1b = Add(A1, "Alpha one b");
        A2 = Add(A, "Alpha two");
        B = Add(nullptr, "Beta");
        B1 = Add(B, "Beta one");
        for (PGridNode node : {A, A1, A1a, A1b, A2, B, B1})
            Tree.SetCheckType(node, ctTriStateCheckBox);
        // Tri-state tracking makes A1 and A mixed.
        Tree.SetCheckState(A1a, csCheckedNormal);
        // Only A and A1 are opened. B keeps its child hidden, which gives the last visible row the
        // plus button the test looks for.
        Tree.SetExpanded(A, true);
        Tree.SetExpanded(A1, true);
        // Set directly instead of by moving the mouse, so the hot row does not depend on where the
        // pointer is.
        Tree.SetHot(A1b);
        Tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Tree, orvtest::HangCeiling));
        Tree.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Tree, orvtest::HangCeiling));
        Tree.setFocus();
        Tree.SetFocusedNode(A2);
        Tree.SetSelected(A2, true);
        // Handles the events that focus and selection have queued, before a test takes its
        // picture.
        QApplication::processEvents();
    }

    // Records the name only after the node exists, since the node is the map's key.
    PGridNode Add(PGridNode parent, const char* name)
    {
        PGridNode node = Tree.AddChild(parent);
        Names[node] = QString::fromLatin1(name);
        return node;
    }

    // Grabs the viewport and not the whole widget, so row 0 starts at y = 0 without the header and
    // GetDisplayRect's coordinates can be used as they are.
    QImage Rows() { return Tree.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// Takes one picture and checks each feature in it at a few points. The points come from the tree's
// own metrics where it offers them, and otherwise from the fixture's widths and 18-pixel rows.
TEST_F(PictureTree, LooksRightAtKnownPoints)
{
    // Stops at once if the focus is missing, because the focus rectangle and the selection colour
    // below are those of a focused tree.
    ASSERT_TRUE(Tree.hasFocus());
    const QImage rows = Rows();
    // Saves the whole widget, header included, for a person to look at; the checks use only the
    // viewport picture.
    orvtest::SaveImage(Tree.grab().toImage(), QStringLiteral("GridTreePicture.png"));
    const int height = Tree.DefaultNodeHeight();
    const QRgb window = Rgb(clWindow);

    // The focused, selected row: the selection colour between the text's left
    // edge and its first glyph, and the inverting focus rectangle on its edge.
    const QRect text = Tree.GetDisplayRect(A2, 0, true);
    // A2 is the fifth visible row. If expansion or row order differed, every later row number
    // would be wrong, hence an ASSERT.
    ASSERT_EQ(text.top(), 4 * height);
    EXPECT_EQ(PixelAt(rows, text.left() + 2, text.center().y()), Rgb(clHighlight));
    // Two neighbouring pixels on the top edge are compared, and exactly one must differ from the
    // selection colour. Whether the dots start on the first or the second pixel is left open.
    const bool firstInverted = PixelAt(rows, text.left(), text.top()) != Rgb(clHighlight);
    const bool secondInverted = PixelAt(rows, text.left() + 1, text.top()) != Rgb(clHighlight);
    EXPECT_NE(firstInverted, secondInverted) << "a dotted focus rectangle inverts every other pixel";
    // The same text unselected, in the other column, lies on the window colour.
    const QRect valueText = Tree.GetDisplayRect(A2, 1, true);
    EXPECT_EQ(PixelAt(rows, valueText.left() + 2, valueText.center().y()), window);

    // Grid lines, dotted in the grid line colour: the last pixel row of every
    // row and the last pixel column of the first column.
    for (const QPoint p : {QPoint(300, height - 1), QPoint(300, 3 * height - 1), QPoint(219, 5)}) {
        SCOPED_TRACE(testing::Message() << p.x() << "," << p.y());
        // x = 300 lies in the second column and marks the two horizontal lines; x = 219 is the
        // last pixel of the first column and marks the vertical one. The second pixel is taken
        // along the line, to the right or below, so that a dotted line shows one of each colour.
        const bool horizontal = p.x() == 300;
        const QRgb a = PixelAt(rows, p.x(), p.y());
        const QRgb b = horizontal ? PixelAt(rows, p.x() + 1, p.y()) : PixelAt(rows, p.x(), p.y() + 1);
        EXPECT_TRUE((a == Rgb(clBtnFace) && b == window) || (a == window && b == Rgb(clBtnFace)));
    }

    // The root level's tree line runs dotted through rows 1 to 4, its dots on
    // the tree's checkerboard so that it continues from row to row.
    const int lineX = Tree.Indent() / 2;
    // Starts below row 0, whose button covers the line, and ends before row 5, which has a button
    // too. The four rows between belong to A's descendants and have nothing else at this x.
    for (int y = height; y < 5 * height; ++y) {
        if (y % height == height - 1)
            continue; // grid line rows
        SCOPED_TRACE(y);
        // Traced with lineX = 9: y = 18 gives 27, odd, so background; y = 19 gives 28, even, so a
        // dot.
        EXPECT_EQ(PixelAt(rows, lineX, y), (lineX + y) % 2 == 0 ? Rgb(clBtnShadow) : window);
    }

    // Buttons: a minus on the expanded first row, a plus on the collapsed last one.
    const int buttonX = 4, buttonY = 5; // (Indent - 9) / 2 rounded to even; centred in 18 pixels
    // The button is a box of 9 by 9 pixels, so its centre is 4 pixels in from the corner. Two
    // pixels below the top edge is inside the frame but above the bar, which is where plus and
    // minus differ.
    EXPECT_EQ(PixelAt(rows, buttonX, buttonY), Rgb(clBtnShadow));                       // frame
    EXPECT_EQ(PixelAt(rows, buttonX + 4, buttonY + 4), Rgb(clWindowText));              // the bar
    EXPECT_EQ(PixelAt(rows, buttonX + 4, buttonY + 2), window);                         // no upright: minus
    EXPECT_EQ(PixelAt(rows, buttonX + 4, 5 * height + buttonY + 2), Rgb(clWindowText)); // plus

    // Check boxes: the check mark and the mixed mark leave ink where the
    // unchecked box has its plain face.
    const auto checkOrigin = [&](PGridNode node, int row) {
        // The level counts from 0 while the indent boxes before the check box count from 1: B at
        // level 0 has one box before it, A1a at level 2 has three. The row is the visible row
        // number, which the caller must match to the node.
        const int levels = int(Tree.GetNodeLevel(node)) + 1;
        return QPoint(Tree.Margin() + levels * Tree.Indent(), row * height + 1);
    };
    const auto inkAgainst = [&](QPoint box, QPoint plain) {
        // Compares the inner 8 by 8 pixels of two boxes and leaves out their frames. The result
        // runs from 0, the same face, to 64.
        int differing = 0;
        for (int y = 4; y < 12; ++y) {
            for (int x = 4; x < 12; ++x)
                differing += PixelAt(rows, box.x() + x, box.y() + y) != PixelAt(rows, plain.x() + x, plain.y() + y);
        }
        return differing;
    };
    const QPoint unchecked = checkOrigin(A1b, 3);
    // The states are checked before the pictures, so a failure tells whether the tracking or the
    // painting went wrong.
    EXPECT_EQ(Tree.CheckState(A1b), csUncheckedNormal);
    EXPECT_EQ(Tree.CheckState(A1a), csCheckedNormal);
    EXPECT_EQ(Tree.CheckState(A1), csMixedNormal);
    // Both boxes are unchecked, though one is in the hot row and at another level. Any difference
    // would mean that the reference face is not plain, and the two counts after it would prove
    // nothing.
    EXPECT_EQ(inkAgainst(checkOrigin(B, 5), unchecked), 0);
    EXPECT_GT(inkAgainst(checkOrigin(A1a, 2), unchecked), 8);
    EXPECT_GT(inkAgainst(checkOrigin(A1, 1), unchecked), 8);
    // A count of differing pixels would also accept a pale mark, so the darkest pixel is looked at
    // as well.
    int darkestMark = 0;
    const QPoint checked = checkOrigin(A1a, 2);
    for (int y = 4; y < 12; ++y) {
        for (int x = 4; x < 12; ++x)
            darkestMark = std::max(darkestMark, Darkness(PixelAt(rows, checked.x() + x, checked.y() + y)));
    }
    EXPECT_GT(darkestMark, 160) << "the check mark is drawn in a dark ink";

    // The hot row's text is underlined: one pixel row of ink spans the text.
    const auto longestInkRun = [&](const QRect& r) {
        // Finds the longest unbroken horizontal run in any pixel row. A pixel counts as ink with a
        // darkness above 96; a lighter one sets the run back to 0.
        int longest = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            int run = 0;
            for (int x = r.left(); x <= r.right(); ++x) {
                run = Darkness(PixelAt(rows, x, y)) > 96 ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        }
        return longest;
    };
    // Takes the text margin off both sides, since the underline spans the text and not the space
    // around it.
    const QRect hotText = Tree.GetDisplayRect(A1b, 0, true).adjusted(Tree.TextMargin(), 0, -Tree.TextMargin(), 0);
    const QRect plainText = Tree.GetDisplayRect(A1a, 0, true).adjusted(Tree.TextMargin(), 0, -Tree.TextMargin(), 0);
    // An underline 80 pixels wide must have a run of at least 72, which leaves room for faint
    // ends. Glyphs alone are broken by gaps and stay under half the width in the row that is not
    // hot.
    EXPECT_GE(longestInkRun(hotText), hotText.width() * 9 / 10);
    EXPECT_LT(longestInkRun(plainText), plainText.width() / 2);
}

// --- PaintTree itself -------------------------------------------------------------------------------------

TEST(PaintTree, PaintsOnlyInsideTheTargetRectangle)
{
    // Ten rows of 18 pixels end at y = 180. The third window, from 150 to 210, therefore holds 30
    // pixels of rows and 30 of empty area.
    StringTestTree tree;
    tree.SetRootNodeCount(10);
    // A window may start and end inside a row: the rows reach
    // past the window, but nothing reaches past the target rectangle.
    struct Case
    {
        // The part of the tree to paint, in the tree's coordinates. The first one starts 7 pixels
        // into row 0 and ends inside row 2.
        QRect Window;
        // Where the window's top left corner lands in the image. The window's size is kept, so
        // every case has to fit into 200 by 120 pixels.
        QPoint Target;
    };
    const Case cases[] = {
        {QRect(0, 7, 120, 40), QPoint(10, 10)},
        {QRect(5, 0, 60, 25), QPoint(30, 3)},
        {QRect(0, 150, 120, 60), QPoint(2, 40)}, // rows and the area below them
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Window.y() << " -> " << c.Target.y());
        QImage image(200, 120, QImage::Format_RGB32);
        // Magenta stands for "not painted": it works as a marker only as long as the tree itself
        // uses no such colour.
        image.fill(Qt::magenta);
        {
            // The canvas lives in a block of its own, so painting on the image has ended before
            // its pixels are read.
            TCanvas canvas(&image);
            tree.PaintTree(canvas, c.Window, c.Target, TBaseGridTree::poAllScreenOptions);
        }
        const QRect target(c.Target, c.Window.size());
        // Each flag starts at the value of a correct picture and changes at the first wrong pixel.
        // Gathering them gives one message per case instead of one per pixel.
        bool outside = false, inside = true;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const bool magenta = PixelAt(image, x, y) == qRgb(255, 0, 255);
                if (target.contains(x, y))
                    inside = inside && !magenta;
                else
                    outside = outside || !magenta;
            }
        }
        EXPECT_TRUE(inside) << "every target pixel is painted";
        EXPECT_FALSE(outside) << "no pixel outside the target is painted";
    }
}

TEST(PaintTree, DottedLinesContinueAcrossRowsOfOddHeight)
{
    StringTestTree tree;
    // With an odd height neighbouring rows start on opposite colours of the checkerboard. At x =
    // 9, row 1 starts at y = 17 with a dot (26 is even) and row 2 at y = 34 with background (43 is
    // odd). A pattern restarted in each row would fail here but could pass with a height of 18.
    tree.SetDefaultNodeHeight(17);
    PGridNode parent = tree.AddChild(nullptr);
    tree.SetChildCount(parent, 4);
    tree.AddChild(nullptr); // the root level's line runs past every child
    tree.SetExpanded(parent, true);
    const QImage image = tree.Render(QSize(120, 6 * 17));
    const int x = tree.Indent() / 2;
    // Covers the four children only. The first and the last row hold root nodes and are not part
    // of the check.
    for (int y = 17; y < 5 * 17; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(PixelAt(image, x, y), (x + y) % 2 == 0 ? Rgb(clBtnShadow) : Rgb(clWindow));
    }
}

TEST(PaintTree, LineStylesDrawTheirPatterns)
{
    struct Case
    {
        const char* Name;
        TBaseGridTree::TVTLineStyle Style;
        // Tells whether the line has a dot at a point of the picture, not of the row. A plain
        // function pointer is enough because the lambdas capture nothing.
        bool (*Drawn)(int x, int y);
    };
    const Case cases[] = {
        {"dotted", TBaseGridTree::lsDotted, [](int x, int y) { return (x + y) % 2 == 0; }},
        {"solid", TBaseGridTree::lsSolid, [](int, int) { return true; }},
        {"custom: every fourth pixel row", TBaseGridTree::lsCustomStyle, [](int, int y) { return y % 4 == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        StringTestTree tree;
        // Assigned for every style, so the first two cases also show that the handler's pattern
        // does not reach dotted and solid lines. Each entry of bits is one pixel row: 0xFF draws
        // it, 0x00 leaves it out.
        tree.OnGetLineStyle = [](TBaseGridTree*, TBaseGridTree::TLinePattern& bits) {
            for (size_t row = 0; row < bits.size(); ++row)
                bits[row] = row % 4 == 0 ? 0xFF : 0x00;
        };
        tree.SetLineStyle(c.Style);
        PGridNode parent = tree.AddChild(nullptr);
        tree.SetChildCount(parent, 3);
        tree.AddChild(nullptr);
        tree.SetExpanded(parent, true);
        const QImage image = tree.Render(QSize(120, 5 * 18));
        const int x = tree.Indent() / 2;
        // Rows of 18 pixels are no multiple of the pattern's 4, so the custom line must run on
        // across rows: y = 18 is empty, y = 20 is drawn, and row 2 starts at y = 36 with a drawn
        // one.
        for (int y = 18; y < 4 * 18; ++y) {
            SCOPED_TRACE(y);
            EXPECT_EQ(PixelAt(image, x, y), c.Drawn(x, y) ? Rgb(clBtnShadow) : Rgb(clWindow));
        }
    }
}

TEST(PaintTree, ButtonsSitInTheBoxOfTheirLevel)
{
    struct Case
    {
        bool FixedIndent;
        // Two indents of 18 beyond the first box give 40 on the third level. With toFixedIndent
        // the depth adds nothing and the button stays at 4.
        int ButtonLeft; // of the third-level node's button
    };
    for (const Case c : {Case{false, 4 + 2 * 18}, Case{true, 4}}) {
        SCOPED_TRACE(c.FixedIndent);
        StringTestTree tree;
        // Without this the style could draw the buttons, and the colours checked below are those
        // of the tree's own drawing.
        tree.TreeOptions().SetPaintOptions(tree.TreeOptions().PaintOptions() & ~toThemeAware);
        if (c.FixedIndent)
            tree.TreeOptions().SetPaintOptions(tree.TreeOptions().PaintOptions() | toFixedIndent);
        PGridNode top = tree.AddChild(nullptr);
        PGridNode middle = tree.AddChild(top);
        PGridNode bottom = tree.AddChild(middle);
        tree.AddChild(bottom); // gives the third level a button
        tree.SetExpanded(top, true);
        tree.SetExpanded(middle, true);
        const QImage image = tree.Render(QSize(150, 4 * 18));
        const int y = 2 * 18 + 5; // the button's top edge on the third row
        // Left edge, right edge and upright together fix the button's place: without fixed indent
        // these are x = 40, 48 and 44. One frame pixel alone could belong to a tree line.
        EXPECT_EQ(PixelAt(image, c.ButtonLeft, y), Rgb(clBtnShadow));
        EXPECT_EQ(PixelAt(image, c.ButtonLeft + 8, y), Rgb(clBtnShadow));
        EXPECT_EQ(PixelAt(image, c.ButtonLeft + 4, y + 2), Rgb(clWindowText)) << "the plus sign's upright";
    }
}

TEST(PaintTree, BlendedSelectionMixesByTheBlendFactor)
{
    for (const int factor : {0, 100, 255}) {
        SCOPED_TRACE(factor);
        StringTestTree tree;
        tree.TreeOptions().SetPaintOptions(tree.TreeOptions().PaintOptions() | toUseBlendedSelection | toPopupMode);
        // Replaces the whole set of selection options. Full row selection is needed because the
        // pixel checked, x = 190, lies far to the right of the text.
        tree.TreeOptions().SetSelectionOptions(toFullRowSelect);
        tree.SetSelectionBlendFactor(static_cast<uint8_t>(factor));
        tree.SetRootNodeCount(1);
        tree.SetSelected(tree.GetFirst(), true);
        const QImage image = tree.Render(QSize(200, 18));
        const QColor base = ColorToQColor(clWindow), selection = ColorToQColor(clHighlight);
        // Fixed-point mixing in 256ths, per channel and rounded down. Going from 255 to 0 with
        // factor 100 gives 255 * 156 >> 8 = 155. Factor 0 returns the background exactly, but 255
        // does not quite reach the selection: from 0 to 255 it gives 254.
        const auto mix = [factor](int d, int c) { return (d * (256 - factor) + c * factor) >> 8; };
        const QRgb expected = qRgb(mix(base.red(), selection.red()), mix(base.green(), selection.green()),
                                   mix(base.blue(), selection.blue()));
        EXPECT_EQ(PixelAt(image, 190, 9), expected);
    }
}

TEST(PaintTree, FixedColumnsStayWhileTheRestScrolls)
{
    StringTestTree tree;
    tree.setFont(DejaVu(12));
    TGridTreeColumns& columns = tree.Header()->Columns();
    // Three columns of 120 need 360 pixels, 100 more than the widget is wide, so an offset of -60
    // is within the scroll range.
    for (int i = 0; i < 3; ++i)
        columns.Add()->SetWidth(120);
    columns.Items(0).SetOptions(columns.Items(0).Options() | coFixed);
    tree.OnGetText = [](TBaseGridTree*, PGridNode node, TColumnIndex column, TVSTTextType, QString& text) {
        // Every cell gets its own text; with equal texts a shifted or mixed-up column could look
        // the same.
        text = QStringLiteral("Cell %1 %2").arg(node->Index).arg(column);
    };
    tree.SetRootNodeCount(5);
    tree.resize(260, 140);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree, orvtest::HangCeiling));
    const QImage before = tree.viewport()->grab().toImage();
    tree.SetOffsetX(-60);
    // An offset cut short by the tree would make the shifted comparison below meaningless.
    ASSERT_EQ(tree.OffsetX(), -60);
    const QImage after = tree.viewport()->grab().toImage();
    EXPECT_EQ(before.copy(0, 0, 120, 90), after.copy(0, 0, 120, 90));
    // The second column moved left by the offset.
    EXPECT_EQ(before.copy(120 + 60, 0, 40, 90), after.copy(120, 0, 40, 90));
    // Makes sure that something moved at this place: if the strip were plain background, the
    // comparison before it would hold without any scrolling.
    EXPECT_NE(before.copy(120, 0, 40, 90), after.copy(120, 0, 40, 90));
}

TEST(PaintTree, PaintEventsFireInOrderForOneNode)
{
    // Declared before the tree, since all the handlers write to it through a reference.
    std::vector<std::string> events;
    StringTestTree tree;
    PGridNode node = tree.AddChild(nullptr);
    // A drop target is what makes the DropMark event part of the sequence.
    tree.SetDropTarget(node, dmAbove);
    tree.OnBeforePaint = [&](TBaseGridTree*, TCanvas&) { events.push_back("BeforePaint"); };
    tree.OnAfterPaint = [&](TBaseGridTree*, TCanvas&) { events.push_back("AfterPaint"); };
    tree.OnBeforeItemPaint = [&](TBaseGridTree*, TCanvas&, PGridNode, const QRect&, bool&) {
        events.push_back("BeforeItemPaint");
    };
    tree.OnAfterItemPaint = [&](TBaseGridTree*, TCanvas&, PGridNode, const QRect&) {
        events.push_back("AfterItemPaint");
    };
    tree.OnBeforeItemErase = [&](TBaseGridTree*, TCanvas&, PGridNode, const QRect&, TColor&,
                                 TBaseGridTree::TItemEraseAction&) { events.push_back("BeforeItemErase"); };
    tree.OnAfterItemErase = [&](TBaseGridTree*, TCanvas&, PGridNode, const QRect&) {
        events.push_back("AfterItemErase");
    };
    tree.OnBeforeCellPaint = [&](TBaseGridTree*, TCanvas&, PGridNode, TColumnIndex,
                                 TBaseGridTree::TVTCellPaintMode mode, const QRect&, QRect&) {
        // The same event also comes in another mode. It is recorded under a name of its own, so
        // that a call which is not for painting would show up in the sequence.
        events.push_back(mode == TBaseGridTree::cpmPaint ? "BeforeCellPaint" : "ContentMargin");
    };
    tree.OnPaintText = [&](TBaseGridTree*, TCanvas&, PGridNode, TColumnIndex, TVSTTextType) {
        events.push_back("PaintText");
    };
    tree.OnDrawText = [&](TBaseGridTree*, TCanvas&, PGridNode, TColumnIndex, const QString&, const QRect&, bool&) {
        events.push_back("DrawText");
    };
    tree.OnAfterCellPaint = [&](TBaseGridTree*, TCanvas&, PGridNode, TColumnIndex, const QRect&) {
        events.push_back("AfterCellPaint");
    };
    tree.OnDropMark = [&](PGridNode) { events.push_back("DropMark"); };
    tree.OnPaintBackground = [&](TBaseGridTree*, TCanvas&, const QRect&, bool&) {
        events.push_back("PaintBackground");
    };

    // The first paint measures the text (which asks OnPaintText as well); the second uses the cached width.
    tree.Render(QSize(150, 40));
    // Drops what the measuring paint recorded, so that only the second paint is compared.
    events.clear();
    tree.Render(QSize(150, 40));
    // The node takes 18 of the 40 pixels. The rest is background, which is why PaintBackground
    // comes after the item and its drop mark.
    const std::vector<std::string> expected = {
        "BeforePaint", "BeforeItemPaint", "BeforeItemErase", "AfterItemErase", "BeforeCellPaint", "PaintText",
        "DrawText",    "AfterCellPaint",  "AfterItemPaint",  "DropMark",       "PaintBackground", "AfterPaint"};
    EXPECT_EQ(events, expected);

    // A window below every node paints the background only.
    events.clear();
    // The single node ends at y = 18, far above a window that starts at y = 100.
    QImage image(150, 40, QImage::Format_RGB32);
    {
        TCanvas canvas(&image);
        tree.PaintTree(canvas, QRect(0, 100, 150, 40), QPoint(0, 0), TBaseGridTree::poAllScreenOptions);
    }
    EXPECT_EQ(events, (std::vector<std::string>{"BeforePaint", "PaintBackground", "AfterPaint"}));
}

TEST(PaintTree, SelectedOnlySkipsRowsButKeepsTheirPlace)
{
    StringTestTree tree;
    tree.TreeOptions().SetSelectionOptions(toMultiSelect);
    tree.SetRootNodeCount(4);
    PGridNode second = tree.GetNext(tree.GetFirst());
    PGridNode fourth = tree.GetLast();
    tree.SetSelected(second, true);
    tree.SetSelected(fourth, true);
    std::vector<PGridNode> painted;
    std::vector<int> tops;
    tree.OnAfterItemPaint = [&](TBaseGridTree*, TCanvas&, PGridNode node, const QRect&) { painted.push_back(node); };
    const QImage image =
        tree.Render(QSize(120, 4 * 18), TBaseGridTree::poDrawSelection | TBaseGridTree::poSelectedOnly);
    // The order counts as well: selected rows are painted from top to bottom.
    EXPECT_EQ(painted, (std::vector<PGridNode>{second, fourth}));
    // Skipped rows leave the target untouched; painted rows sit at their own place.
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        const bool paintedRow = row == 1 || row == 3;
        // Relies on the picture being magenta wherever nothing was painted. The samples are at
        // mid-row, y = 27 and 63 for the selected rows; if the skipped rows were closed up, the
        // first selected one would appear at y = 9 instead.
        EXPECT_EQ(PixelAt(image, 100, row * 18 + 9) != qRgb(255, 0, 255), paintedRow);
    }
}

// --- String tree texts --------------------------------------------------------------------------------------

TEST(StringTreePainting, WithoutOnGetTextEveryCellShowsTheDefaultText)
{
    struct Case
    {
        const char* DefaultText; // nullptr: leave the default
        QString Expected;
    };
    const Case cases[] = {{nullptr, QStringLiteral("Node")}, {"Leer", QStringLiteral("Leer")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Expected.toStdString());
        std::vector<std::pair<TColumnIndex, QString>> drawn;
        StringTestTree tree;
        tree.setFont(DejaVu(12));
        for (int i = 0; i < 3; ++i)
            tree.Header()->Columns().Add()->SetWidth(80);
        if (c.DefaultText)
            tree.SetDefaultText(QString::fromLatin1(c.DefaultText));
        tree.SetRootNodeCount(2);
        // Only records and leaves the last parameter alone, so the tree still draws the text and
        // the ink check further down has something to find.
        tree.OnDrawText = [&](TBaseGridTree*, TCanvas&, PGridNode, TColumnIndex column, const QString& text,
                              const QRect&, bool&) { drawn.emplace_back(column, text); };
        const QImage image = tree.Render(QSize(240, 36));
        // Two rows of three columns. Without this check the loop over the texts would pass with
        // nothing drawn at all.
        ASSERT_EQ(drawn.size(), 6u);
        for (const auto& [column, text] : drawn)
            EXPECT_EQ(text, c.Expected) << "column " << column;
        // And each cell carries ink.
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 3; ++column) {
                const QImage cell = image.copy(column * 80, row * 18, 80, 17);
                EXPECT_FALSE(orvtest::InkBounds(cell, Rgb(clWindow)).isEmpty()) << row << "/" << column;
            }
        }
    }
}

TEST(StringTreePainting, StaticTextsOnlyBesideSingleLineTextsOfUncentredTrees)
{
    struct Case
    {
        const char* Name;
        TAlignment Alignment;
        bool Multiline;
        // True only for a single-line text that is aligned left or right; the last two cases each
        // break one of these conditions.
        bool Painted;
    };
    const Case cases[] = {
        {"left", taLeftJustify, false, true},
        {"right", taRightJustify, false, true},
        {"centred", taCenter, false, false},
        {"multi-line", taLeftJustify, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        int staticAsked = 0, staticPainted = 0;
        StringTestTree tree;
        tree.setFont(DejaVu(12));
        tree.StringTreeOptions().SetStringOptions(tree.StringTreeOptions().StringOptions() | toShowStaticText);
        tree.SetAlignment(c.Alignment);
        // Adds to the states it is given and keeps those already set. The handler must be assigned
        // before the node is initialised, or the multi-line case would test a single-line node.
        tree.OnInitNode = [&](TBaseGridTree*, PGridNode, PGridNode, TGridNodeInitStates& states) {
            if (c.Multiline)
                states |= ivsMultiline;
        };
        // Answers for the static text only; the normal text stays what the tree has put in.
        tree.OnGetText = [&](TBaseGridTree*, PGridNode, TColumnIndex, TVSTTextType type, QString& text) {
            if (type == ttStatic) {
                ++staticAsked;
                text = QStringLiteral("(static)");
            }
        };
        tree.OnPaintText = [&](TBaseGridTree*, TCanvas&, PGridNode, TColumnIndex, TVSTTextType type) {
            staticPainted += type == ttStatic;
        };
        tree.SetRootNodeCount(1);
        tree.Render(QSize(300, 18));
        // Asking may happen more than once, for measuring as well as painting, so only whether it
        // happened is checked. Painting must happen exactly once.
        EXPECT_EQ(staticAsked > 0, c.Painted);
        EXPECT_EQ(staticPainted, c.Painted ? 1 : 0);
    }
}

TEST(StringTreePainting, ShortensOnlyATextWiderThanItsCell)
{
    const QString text = QStringLiteral("Shortened when too wide");
    struct Case
    {
        // 0 is the exact fit, which must still count as wide enough, and -1 the smallest shortage.
        // These two catch a comparison that is off by one.
        int Extra; // pixels of room beyond the text
        bool Shortened;
    };
    const Case cases[] = {{0, false}, {-1, true}, {1, false}, {-20, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Extra);
        QString drawnText;
        StringTestTree tree;
        tree.setFont(DejaVu(13));
        // The first column only takes up space. The text is tested in the second, whose width can
        // be set once the text has been measured.
        tree.Header()->Columns().Add()->SetWidth(60);
        tree.Header()->Columns().Add();
        tree.OnGetText = [&](TBaseGridTree*, PGridNode, TColumnIndex column, TVSTTextType, QString& cellText) {
            cellText = column == 1 ? text : QStringLiteral("x");
        };
        tree.OnDrawText = [&](TBaseGridTree*, TCanvas&, PGridNode, TColumnIndex column, const QString& s, const QRect&,
                              bool&) {
            if (column == 1)
                drawnText = s;
        };
        tree.SetRootNodeCount(1);
        // Serves for measuring only; nothing is drawn on it, so one pixel is enough.
        QImage scratch(1, 1, QImage::Format_RGB32);
        TCanvas measure(&scratch);
        // The calculated width includes a text margin on both sides. They are taken off here to
        // get the bare text and added again in the cell's width.
        const int textWidth = tree.CalculateTextWidth(measure, tree.GetFirst(), 1, text) - 2 * tree.TextMargin();
        // The text's room: the cell less the margin and both text margins.
        const int cellWidth = textWidth + tree.Margin() + 2 * tree.TextMargin() + c.Extra;
        tree.Header()->Columns().Items(1).SetWidth(cellWidth);
        tree.Render(QSize(60 + cellWidth, 18));
        if (!c.Shortened) {
            EXPECT_EQ(drawnText, text);
            continue;
        }
        // Margins cancel out: were the text 150 pixels wide, with both margins 4, an Extra of -1
        // would make the cell 161 wide and leave 149 for the text.
        const int room = textWidth + c.Extra;
        measure.Font().Assign(DejaVu(13));
        // Compares with the helper's result for the same room. The checks after it hold whatever
        // the helper does: the text ends in dots, fits, and keeps at least one character of its
        // own.
        EXPECT_EQ(drawnText, EllipsizeText(measure, text, room, tree.EllipsisWidth()));
        EXPECT_TRUE(drawnText.endsWith(QStringLiteral("...")));
        EXPECT_LE(measure.TextWidth(drawnText), room);
        EXPECT_GT(drawnText.size(), 3);
    }
}

TEST(StringTreePainting, AutoSpanningTextRunsOnOverEmptyCells)
{
    for (const bool span : {false, true}) {
        SCOPED_TRACE(span);
        QString drawn;
        QRect drawnRect;
        StringTestTree tree;
        tree.setFont(DejaVu(12));
        for (int i = 0; i < 3; ++i)
            tree.Header()->Columns().Add()->SetWidth(60);
        if (span)
            tree.TreeOptions().SetAutoOptions(tree.TreeOptions().AutoOptions() | toAutoSpanColumns);
        const QString text = QStringLiteral("A text far too wide for one cell");
        tree.OnGetText = [&](TBaseGridTree*, PGridNode, TColumnIndex column, TVSTTextType, QString& cellText) {
            // The empty third column is the condition for spanning; a text there would stop the
            // long one at x = 120.
            cellText = column == 1 ? text : QString(); // the third column stays empty
        };
        tree.OnDrawText = [&](TBaseGridTree*, TCanvas&, PGridNode, TColumnIndex column, const QString& s,
                              const QRect& r, bool&) {
            if (column == 1) {
                drawn = s;
                drawnRect = r;
            }
        };
        tree.SetRootNodeCount(1);
        tree.Render(QSize(180, 18));
        // The spanning cell reaches to the end of the third column, and the text is shortened to that.
        EXPECT_EQ(gridpaint::Right(drawnRect), (span ? 180 : 120) - tree.TextMargin());
        // Even the joined cell of 120 pixels is too narrow, so the text is shortened in both runs
        // and only its length tells them apart.
        EXPECT_TRUE(drawn.endsWith(QStringLiteral("...")));
        // Twelve characters are nine of the text and three dots. One cell of 60 pixels holds no
        // more than that, two cells hold more.
        EXPECT_EQ(drawn.size() > 12, span);
    }
}

TEST(StringTreePainting, MultiLineHeightFollowsTheColumnWidth)
{
    StringTestTree tree;
    tree.setFont(DejaVu(12));
    tree.Header()->Columns().Add()->SetWidth(300);
    tree.Header()->Columns().Add()->SetWidth(60);
    tree.SetRootNodeCount(1);
    QImage scratch(1, 1, QImage::Format_RGB32);
    TCanvas canvas(&scratch);
    // The canvas needs the tree's font, because the line height measured on it is the unit for
    // both heights below.
    canvas.Font().Assign(DejaVu(12));
    const int line = canvas.TextHeight(QStringLiteral("Wg"));
    const QString words = QStringLiteral("several short words in a row");
    EXPECT_EQ(tree.ComputeNodeHeight(canvas, tree.GetFirst(), 0, words), line);
    // A lower bound instead of an exact count, since where the lines break depends on the glyph
    // widths. The same words fit on one line in the 300 pixels of the first column.
    EXPECT_GE(tree.ComputeNodeHeight(canvas, tree.GetFirst(), 1, words), 3 * line);
}

TEST(StringTreePainting, TooltipIsTheCellTextUnlessOnGetHintAnswers)
{
    struct Case
    {
        // Whether OnGetHint is assigned. One handler answers both questions, so tooltip and hint
        // are then the same; without it they come from different places, the cell and the widget's
        // own tooltip.
        bool Handler;
        QString Tooltip;
        QString Hint;
    };
    const Case cases[] = {
        {false, QStringLiteral("Cell"), QStringLiteral("Tree hint")},
        {true, QStringLiteral("Own hint"), QStringLiteral("Own hint")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Handler);
        StringTestTree tree;
        tree.setToolTip(QStringLiteral("Tree hint"));
        tree.OnGetText = [](TBaseGridTree*, PGridNode, TColumnIndex, TVSTTextType, QString& text) {
            text = QStringLiteral("Cell");
        };
        if (c.Handler) {
            tree.OnGetHint = [](TBaseGridTree*, PGridNode, TColumnIndex, TBaseGridTree::TVTTooltipLineBreakStyle& style,
                                QString& hint) {
                hint = QStringLiteral("Own hint");
                style = TBaseGridTree::hlbForceMultiLine;
            };
        }
        PGridNode node = tree.AddChild(nullptr);
        TBaseGridTree::TVTTooltipLineBreakStyle style = TBaseGridTree::hlbDefault;
        EXPECT_EQ(tree.DoGetNodeTooltip(node, NoColumn, style), c.Tooltip);
        // Starts from a value that neither case expects, to show that DoGetNodeHint sets the style
        // itself: back to hlbDefault without a handler, or to the handler's choice.
        style = TBaseGridTree::hlbForceSingleLine;
        EXPECT_EQ(tree.DoGetNodeHint(node, NoColumn, style), c.Hint);
        EXPECT_EQ(style, c.Handler ? TBaseGridTree::hlbForceMultiLine : TBaseGridTree::hlbDefault);
    }
}

} // namespace
