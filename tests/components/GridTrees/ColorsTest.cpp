/*
 * Checks that a setting changed on a tree's option objects is stored and has just the effect on
 * the widget that it should. For colours, event filters count the paints of frame and rows, and an
 * overridden method counts requests for a new line pattern. The shown fixture drains the event
 * queue before counting, since a paint left over from showing the window would look like an effect
 * of the setter. Scroll bar options are read back from the Qt policies, and the loading flag must
 * hold back such effects. The clipboard format tests replace the shared registration check and put
 * it back afterwards.
 */
#include "TestTree.h"
#include "common/HangCeiling.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QTest>

namespace {

// Counts paint events of one widget.
class PaintCounter : public QObject
{
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints;
        // False lets the event go on to the widget. True would swallow it, and the widget would
        // not be painted.
        return false;
    }
};

// Counts requests for the line pattern and makes the loading flag settable. The override does not
// call the inherited method, so such a request has no other effect in these tests.
class ColorTree : public TestTree
{
public:
    int LinePatternRebuilds = 0;
    using TBaseGridTree::FLoading;

protected:
    void PrepareBitmaps(bool needButtons, bool needLines) override
    {
        // Requests that also want the buttons are left out, so the counter stands for a rebuild of
        // the lines alone.
        if (needLines && !needButtons)
            ++LinePatternRebuilds;
    }
};

// A shown tree with paint counters on its frame (the tree widget) and on its rows (the viewport).
class ShownColorTree : public testing::Test
{
protected:
    // Both counters are declared before the tree and so are destroyed after it: the filter objects
    // exist as long as the widget they watch.
    PaintCounter FramePaints;
    PaintCounter RowPaints;
    ColorTree Tree;

    void SetUp() override
    {
        Tree.resize(200, 120);
        Tree.show();
        // A window that is not exposed yet gets no regular paints, so the tests would wait in
        // vain. When this fails, googletest does not run the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Tree, orvtest::HangCeiling));
        // The frame and the viewport are separate widgets with paint events of their own, which is
        // what lets a test tell a frame repaint from a row repaint.
        Tree.installEventFilter(&FramePaints);
        Tree.viewport()->installEventFilter(&RowPaints);
        Settle();
    }
    void TearDown() override
    {
        Tree.removeEventFilter(&FramePaints);
        Tree.viewport()->removeEventFilter(&RowPaints);
    }
    // Delivers every pending repaint, then starts counting afresh.
    void Settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // The counters are reset last, so the paints delivered just above are not counted.
        FramePaints.Paints = 0;
        RowPaints.Paints = 0;
    }
};

} // namespace

TEST(Colors, DefaultsAndTheirAccessors)
{
    // One row ties a slot number to its default and to its named getter and setter, held as member
    // pointers so that one loop can check them all.
    struct Case
    {
        const char* Name;
        TVTColors::TColorIndex Index;
        TColor Default;
        TColor (TVTColors::*Get)() const;
        void (TVTColors::*Set)(TColor);
    };
    const Case cases[] = {
        {"DisabledColor", TVTColors::DisabledColorIndex, clBtnShadow, &TVTColors::DisabledColor,
         &TVTColors::SetDisabledColor},
        {"DropMarkColor", TVTColors::DropMarkColorIndex, clHighlight, &TVTColors::DropMarkColor,
         &TVTColors::SetDropMarkColor},
        {"DropTargetColor", TVTColors::DropTargetColorIndex, clHighlight, &TVTColors::DropTargetColor,
         &TVTColors::SetDropTargetColor},
        {"FocusedSelectionColor", TVTColors::FocusedSelectionColorIndex, clHighlight, &TVTColors::FocusedSelectionColor,
         &TVTColors::SetFocusedSelectionColor},
        {"GridLineColor", TVTColors::GridLineColorIndex, clBtnFace, &TVTColors::GridLineColor,
         &TVTColors::SetGridLineColor},
        {"TreeLineColor", TVTColors::TreeLineColorIndex, clBtnShadow, &TVTColors::TreeLineColor,
         &TVTColors::SetTreeLineColor},
        {"UnfocusedSelectionColor", TVTColors::UnfocusedSelectionColorIndex, clBtnFace,
         &TVTColors::UnfocusedSelectionColor, &TVTColors::SetUnfocusedSelectionColor},
        {"BorderColor", TVTColors::BorderColorIndex, clBtnFace, &TVTColors::BorderColor, &TVTColors::SetBorderColor},
        {"HotColor", TVTColors::HotColorIndex, clWindowText, &TVTColors::HotColor, &TVTColors::SetHotColor},
        {"FocusedSelectionBorderColor", TVTColors::FocusedSelectionBorderColorIndex, clHighlight,
         &TVTColors::FocusedSelectionBorderColor, &TVTColors::SetFocusedSelectionBorderColor},
        {"UnfocusedSelectionBorderColor", TVTColors::UnfocusedSelectionBorderColorIndex, clBtnFace,
         &TVTColors::UnfocusedSelectionBorderColor, &TVTColors::SetUnfocusedSelectionBorderColor},
        {"DropTargetBorderColor", TVTColors::DropTargetBorderColorIndex, clHighlight, &TVTColors::DropTargetBorderColor,
         &TVTColors::SetDropTargetBorderColor},
        {"SelectionRectangleBlendColor", TVTColors::SelectionRectangleBlendColorIndex, clHighlight,
         &TVTColors::SelectionRectangleBlendColor, &TVTColors::SetSelectionRectangleBlendColor},
        {"SelectionRectangleBorderColor", TVTColors::SelectionRectangleBorderColorIndex, clHighlight,
         &TVTColors::SelectionRectangleBorderColor, &TVTColors::SetSelectionRectangleBorderColor},
        {"HeaderHotColor", TVTColors::HeaderHotColorIndex, clBtnShadow, &TVTColors::HeaderHotColor,
         &TVTColors::SetHeaderHotColor},
    };
    // A colour added to the class without a row here fails at once instead of staying untested.
    ASSERT_EQ(std::size(cases), size_t(TVTColors::ColorCount));
    TestTree tree;
    TVTColors& colors = tree.Colors();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Kept as stored: a system colour stays symbolic until it is painted.
        EXPECT_EQ(colors.Color(c.Index), c.Default);
        // The named getter must read the same slot that was just read by number.
        EXPECT_EQ((colors.*c.Get)(), c.Default);
        // Each named setter writes its own slot and no other.
        const TColor mark = RGBToColor(c.Index, 0x12, 0x34);
        (colors.*c.Set)(mark);
        // Compares two truth values: the mark must be in slot c.Index and nowhere else. A setter
        // that wrote slot 5 instead of 4 would fail at both. The mark contains the slot number,
        // and the default is put back afterwards, so rows do not disturb each other.
        for (int index = 0; index < TVTColors::ColorCount; ++index)
            EXPECT_EQ(colors.Color(index) == mark, index == c.Index) << "slot " << index;
        (colors.*c.Set)(c.Default);
    }
}

TEST_F(ShownColorTree, AChangedColourRepaintsTheRows)
{
    Tree.Colors().SetGridLineColor(clRed);
    // The setter only schedules the repaint, so the event loop has to run until it arrives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return RowPaints.Paints > 0; }, orvtest::HangCeiling));
    // Grid lines do not use the tree line pattern, so their colour must not cause a rebuild.
    EXPECT_EQ(Tree.LinePatternRebuilds, 0);

    // The same value again changes nothing.
    Settle();
    Tree.Colors().SetGridLineColor(clRed);
    // There is no event to wait for when nothing should happen, so the queue is drained by hand.
    // Settle would not do here, because it also sets the counter back to zero.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(RowPaints.Paints, 0);
}

TEST_F(ShownColorTree, TheTreeLineColourRebuildsTheLinePattern)
{
    Tree.Colors().SetTreeLineColor(clBlue);
    // Checked before any event is processed: the rebuild happens inside the setter, while the
    // repaint follows later.
    EXPECT_EQ(Tree.LinePatternRebuilds, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return RowPaints.Paints > 0; }, orvtest::HangCeiling));
}

TEST_F(ShownColorTree, TheBorderColourRedrawsOnlyTheFrame)
{
    // Without a frame there would be no border to redraw, and the wait below could not show
    // anything.
    ASSERT_GT(Tree.frameWidth(), 0);
    Tree.Colors().SetBorderColor(clLime);
    ASSERT_TRUE(QTest::qWaitFor([&] { return FramePaints.Paints > 0; }, orvtest::HangCeiling));
    // Settle set this counter to zero, so a row repaint delivered during the wait would show here.
    EXPECT_EQ(RowPaints.Paints, 0);
}

TEST_F(ShownColorTree, WhileLoadingAColourIsOnlyStored)
{
    Tree.FLoading = true;
    // Outside loading this colour would rebuild the pattern and repaint the rows, and the next one
    // would repaint them, so both effects are covered.
    Tree.Colors().SetTreeLineColor(clBlue);
    Tree.Colors().SetGridLineColor(clRed);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // Clearing the flag by hand does not make up for the effects held back: the new colour is
    // there, but both counters stay at zero.
    Tree.FLoading = false;
    EXPECT_EQ(Tree.Colors().TreeLineColor(), clBlue);
    EXPECT_EQ(Tree.LinePatternRebuilds, 0);
    EXPECT_EQ(RowPaints.Paints, 0);
}

TEST_F(ShownColorTree, AssignCopiesAllColoursAndRepaints)
{
    TestTree other;
    // Every slot gets its own grey, for example (3, 3, 3) in slot 3, so a skipped or swapped slot
    // shows up in the comparison.
    for (int index = 0; index < TVTColors::ColorCount; ++index)
        other.Colors().SetColor(index, RGBToColor(index, index, index));
    Tree.SetColors(other.Colors());
    for (int index = 0; index < TVTColors::ColorCount; ++index)
        EXPECT_EQ(Tree.Colors().Color(index), RGBToColor(index, index, index)) << "slot " << index;
    // One rebuild for the whole assignment, although every slot was replaced.
    EXPECT_EQ(Tree.LinePatternRebuilds, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return RowPaints.Paints > 0; }, orvtest::HangCeiling));
}

TEST(ScrollBarOptions, DefaultsAndAssign)
{
    TestTree tree;
    // A reference taken before the assignment. The checks after it read the new values through the
    // same object, so the tree must copy into its options and not replace them.
    const TScrollBarOptions& options = tree.ScrollBarOptions();
    EXPECT_EQ(options.Owner(), &tree);
    EXPECT_FALSE(options.AlwaysVisible());
    EXPECT_EQ(options.ScrollBars(), ssBoth);
    EXPECT_EQ(options.ScrollBarStyle(), sbmRegular);
    EXPECT_EQ(options.HorizontalIncrement(), 20);
    EXPECT_EQ(options.VerticalIncrement(), 20);

    TestTree other;
    // The four values differ from the defaults checked above, so a field left out of the
    // assignment is noticed.
    other.ScrollBarOptions().SetAlwaysVisible(true);
    other.ScrollBarOptions().SetScrollBars(ssVertical);
    other.ScrollBarOptions().SetHorizontalIncrement(7);
    other.ScrollBarOptions().SetVerticalIncrement(9);
    tree.SetScrollBarOptions(other.ScrollBarOptions());
    EXPECT_TRUE(options.AlwaysVisible());
    EXPECT_EQ(options.ScrollBars(), ssVertical);
    EXPECT_EQ(options.HorizontalIncrement(), 7);
    EXPECT_EQ(options.VerticalIncrement(), 9);
    // The assignment also reaches the widget: a vertical bar that is wanted and always visible
    // gives the policy AlwaysOn.
    EXPECT_EQ(tree.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST(ScrollBarOptions, WhichBarsShow)
{
    struct Case
    {
        TScrollStyle Bars;
        bool AlwaysVisible;
        Qt::ScrollBarPolicy Horizontal;
        Qt::ScrollBarPolicy Vertical;
    };
    // A bar missing from the style is off whatever AlwaysVisible says; for a bar that is included,
    // the flag chooses between AsNeeded and AlwaysOn. So ssVertical with true gives off for the
    // horizontal bar and on for the vertical one.
    const Case cases[] = {
        {ssNone, false, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOff},
        {ssHorizontal, false, Qt::ScrollBarAsNeeded, Qt::ScrollBarAlwaysOff},
        {ssVertical, false, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAsNeeded},
        {ssBoth, true, Qt::ScrollBarAlwaysOn, Qt::ScrollBarAlwaysOn},
        {ssVertical, true, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOn},
        {ssNone, true, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bars " << int(c.Bars) << " always " << c.AlwaysVisible);
        // A new tree for each case, so that no policy is carried over from the case before.
        TestTree tree;
        tree.ScrollBarOptions().SetScrollBars(c.Bars);
        tree.ScrollBarOptions().SetAlwaysVisible(c.AlwaysVisible);
        EXPECT_EQ(tree.horizontalScrollBarPolicy(), c.Horizontal);
        EXPECT_EQ(tree.verticalScrollBarPolicy(), c.Vertical);
    }

    // While loading the options are only stored.
    ColorTree loading;
    loading.FLoading = true;
    loading.ScrollBarOptions().SetScrollBars(ssNone);
    // The policy is still that of a new tree with both bars and AlwaysVisible off; applying ssNone
    // would have given AlwaysOff.
    EXPECT_EQ(loading.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

TEST(ScrollBarOptions, FlatStylesFailAndLeaveTheStyle)
{
    TestTree tree;
    for (TScrollBarStyle style : {sbmFlat, sbm3D}) {
        SCOPED_TRACE(int(style));
        try {
            tree.ScrollBarOptions().SetScrollBarStyle(style);
            // ADD_FAILURE does not leave the function, so the second style is still tried when the
            // first one raises nothing.
            ADD_FAILURE() << "no assertion";
        } catch (const EGridTreeAssertion& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Flat scroll bars are disabled."));
        }
        // The style is still the regular one, so the setter must raise before it stores the new
        // value.
        EXPECT_EQ(tree.ScrollBarOptions().ScrollBarStyle(), sbmRegular);
    }
}

namespace {

// Stands for a descendant class that registered formats of its own.
class DerivedTree : public TestTree
{
};

// Registers "Grid Tree Data" for every tree and the text formats only for
// the derived class, for the duration of a test.
class ClipboardFormats : public testing::Test
{
protected:
    void SetUp() override
    {
        // The trees' own registration runs first, so that it does not replace this check.
        EnsureTreeClipboardFormats();
        // The registry compares descriptions case-insensitively.
        SetClipboardFormatCheck([](const QString& description, const TBaseGridTree& tree) {
            auto is = [&description](const char* name) {
                return description.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
            };
            if (is("Grid Tree Data"))
                return true;
            const bool text = is("CSV") || is("HTML Format") || is("Rich Text Format");
            // The run-time class decides, although the check is handed a plain TBaseGridTree. CSV
            // is thus accepted for a DerivedTree and refused for a TestTree.
            return text && dynamic_cast<const DerivedTree*>(&tree) != nullptr;
        });
    }
    // The registry of the trees answers again.
    void TearDown() override { InstallTreeClipboardFormatCheck(); }
};

} // namespace

TEST_F(ClipboardFormats, SortedWithoutDuplicatesAndOnlyRegistered)
{
    DerivedTree tree;
    TClipboardFormats& formats = tree.ClipboardFormats();
    EXPECT_EQ(formats.Owner(), &tree);
    EXPECT_EQ(formats.Count(), 0);
    // Two of the five are duplicates, one of them in another case. They return a valid index too,
    // since Add answers with the entry that is already there.
    for (const char* description : {"HTML Format", "Grid Tree Data", "CSV", "Grid Tree Data", "grid tree data"})
        EXPECT_GE(formats.Add(QString::fromLatin1(description)), 0) << description;
    EXPECT_EQ(formats.Add(QStringLiteral("Unknown Format")), -1);
    // The position is no more than a request: the list stays sorted, so this entry ends up last
    // despite the 0. The unregistered one below is dropped without an error.
    formats.Insert(0, QStringLiteral("Rich Text Format"));
    formats.Insert(0, QStringLiteral("Never Registered"));
    EXPECT_EQ(formats.ToStringList(), QStringList({"CSV", "Grid Tree Data", "HTML Format", "Rich Text Format"}));
    EXPECT_EQ(formats.Add(QStringLiteral("csv")), 0); // the one already there
}

TEST_F(ClipboardFormats, TheOwnersClassDecides)
{
    TestTree tree;
    EXPECT_EQ(tree.ClipboardFormats().Add(QStringLiteral("CSV")), -1);
    EXPECT_EQ(tree.ClipboardFormats().Add(QStringLiteral("Grid Tree Data")), 0);

    // A plain string list takes any text, so the filtering has to happen when it is assigned to a
    // tree.
    TStringList wanted;
    wanted.AddStrings(QStringList({"CSV", "Grid Tree Data", "Nothing"}));
    DerivedTree derived;
    // This entry is gone after the assignment, which shows that the list is replaced and not
    // merged.
    derived.ClipboardFormats().Add(QStringLiteral("HTML Format"));
    derived.SetClipboardFormats(wanted);
    EXPECT_EQ(derived.ClipboardFormats().ToStringList(), QStringList({"CSV", "Grid Tree Data"}));
    // The same source gives a shorter list here, because CSV is refused for this class.
    tree.SetClipboardFormats(wanted);
    EXPECT_EQ(tree.ClipboardFormats().ToStringList(), QStringList({"Grid Tree Data"}));
}

// Runs without the fixture, so the trees' own registration answers. Creating a tree is enough to
// have it in place; the test makes no call to set it up.
TEST(ClipboardFormatList, TheRegistryAnswersFromTheFirstTreeOn)
{
    TestTree tree;
    EXPECT_EQ(tree.ClipboardFormats().Add(QStringLiteral("Grid Tree Data")), 0);
    EXPECT_EQ(tree.ClipboardFormats().Add(QStringLiteral("CSV")), -1);
    // The refused CSV leaves no entry behind.
    EXPECT_EQ(tree.ClipboardFormats().Count(), 1);
}
