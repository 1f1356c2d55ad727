/*
 * Drives a grid tree's check boxes through SetCheckState and SetCheckType and compares the
 * resulting states, event order and image indexes with tables of expected values. The propagation
 * test describes a six-node family by strings with one letter per node, so a row holds input and
 * outcome in the same compact form. Its handlers write firing order into a log that is compared
 * after the call. Starting states are usually written straight into the nodes, before the call
 * under test, so that setup triggers no propagation. The image tests then tie state and type to an
 * index, and that index to pixels in the shared lists.
 */
#include "TestTree.h"
#include "common/TestSupport.h"
#include "components/GridTrees/GridTreeServices.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <array>
#include <string>

namespace {

// The using declarations make these three members callable from the tests. Handlers receive a
// TBaseGridTree pointer and must cast it to CheckTree to reach them, which holds because the tests
// create their trees as CheckTree.
class CheckTree : public TestTree
{
public:
    using TBaseGridTree::ChangeCheckState;
    using TBaseGridTree::GetCheckImage;
    using TBaseGridTree::GetCheckImageListFor;
};

// Events seen, as node letters in firing order.
struct EventLog
{
    // A letter is added before the handler decides, so nodes that refuse appear here too.
    std::string Checking;
    // Filled by OnChecked, so a node can be in Checking and absent here when its change was
    // refused.
    std::string Checked;
};

// G (tri-state) holds P (tri-state) and Q (check box); P holds A, B and C.
struct Family
{
    // Slot i belongs to letter i of Names. Lookup, state strings and BuildFamily all rely on this
    // shared order.
    std::array<PGridNode, 6> Nodes{};
    static constexpr const char* Names = "GPABCQ";

    // The letter must be one of Names. For another letter find returns npos, which would index far
    // outside the array.
    PGridNode operator[](char name) const { return Nodes[std::string(Names).find(name)]; }
    // Searches by pointer; a node outside the family logs as '?', which no expected string
    // contains, so a stray event fails the comparison.
    char NameOf(PGridNode node) const
    {
        for (size_t i = 0; i < Nodes.size(); ++i) {
            if (Nodes[i] == node)
                return Names[i];
        }
        return '?';
    }
    // Only the two normal states have their own letters. Everything else, pressed states included,
    // reads as 'u'.
    std::string States() const
    {
        std::string result;
        for (PGridNode node : Nodes)
            result += node->CheckState == csCheckedNormal ? 'c' : node->CheckState == csMixedNormal ? 'm' : 'u';
        return result;
    }
};

// Letters not listed give ctNone, so a typing slip in a table row yields a node without a check
// box instead of an error.
TCheckType TypeOf(char c)
{
    switch (c) {
    case 'b':
        return ctCheckBox;
    case 't':
        return ctTriStateCheckBox;
    case 'r':
        return ctRadioButton;
    case 'p':
        return ctButton;
    default:
        return ctNone;
    }
}

TCheckState StateOf(char c)
{
    return c == 'c' ? csCheckedNormal : c == 'm' ? csMixedNormal : csUncheckedNormal;
}

// Builds the family; types and states are stored directly, without events.
Family BuildFamily(CheckTree& tree, const char* childTypes, const char* states)
{
    // childTypes needs three letters and states six, in the order of Names. With "brp" the type
    // string becomes "ttbrpb": G and P tri-state, A a box, B a radio button, C a button, Q a box.
    Family family;
    PGridNode g = tree.AddChild(nullptr);
    PGridNode p = tree.AddChild(g);
    // A braced list is evaluated from left to right, so A, B and C become children of P in that
    // order before Q is added under G. The expected event strings depend on this sibling order.
    family.Nodes = {g, p, tree.AddChild(p), tree.AddChild(p), tree.AddChild(p), tree.AddChild(g)};
    const std::string types = std::string("tt") + childTypes + "b";
    for (size_t i = 0; i < family.Nodes.size(); ++i) {
        family.Nodes[i]->CheckType = TypeOf(types[i]);
        family.Nodes[i]->CheckState = StateOf(states[i]);
    }
    return family;
}

} // namespace

// Node order in every string: G P A B C Q.
TEST(CheckStates, PropagationTable)
{
    // In the first row P is asked, then A, B, C, and finally G; the OnChecked order is A, B, C, G,
    // with P last because its change encloses the others. G ends mixed, since P is checked but Q
    // is not.
    struct Case
    {
        const char* Name;
        const char* ChildTypes; // A, B, C: b box, t tri-state, r radio, p button
        const char* Before;     // u unchecked, c checked, m mixed
        bool Tracking;
        bool ReadOnly;
        const char* Disabled;
        const char* Refusing; // nodes whose OnChecking refuses
        char Target;
        TCheckState Value;
        // States of the whole family, so an unwanted change to a node other than the target also
        // fails the row.
        const char* After;
        const char* Checking; // OnChecking in order
        const char* Checked;  // OnChecked in order
    };
    const Case cases[] = {
        {"checking a tri-state parent checks its boxes", "bbb", "uuuuuu", true, false, "", "", 'P', csCheckedNormal,
         "mccccu", "PABCG", "ABCGP"},
        {"one refusing child leaves the parent mixed", "bbb", "uuuuuu", true, false, "", "B", 'P', csCheckedNormal,
         "mmcucu", "PABCG", "ACGP"},
        {"children that all refuse keep the parent unchecked", "bbb", "uuuuuu", true, false, "", "ABC", 'P',
         csCheckedNormal, "uuuuuu", "PABCG", "GP"},
        {"children that all refuse keep the parent checked", "bbb", "cccccc", true, false, "", "ABC", 'P',
         csUncheckedNormal, "cccccc", "PABCG", "GP"},
        {"unchecking the last checked child unchecks the parents", "bbb", "mmcuuu", true, false, "", "", 'A',
         csUncheckedNormal, "uuuuuu", "APG", "GPA"},
        {"checking one child of three", "bbb", "uuuuuu", true, false, "", "", 'B', csCheckedNormal, "mmucuu", "BPG",
         "GPB"},
        {"checking the last child completes the parent", "bbb", "mmccuu", true, false, "", "", 'C', csCheckedNormal,
         "mccccu", "CPG", "GPC"},
        {"unchecking a parent unchecks its boxes", "bbb", "cccccc", true, false, "", "", 'P', csUncheckedNormal,
         "muuuuc", "PABCG", "ABCGP"},
        {"a sibling box completes the grandparent", "bbb", "mccccu", true, false, "", "", 'Q', csCheckedNormal,
         "cccccc", "QG", "GQ"},
        {"a refusing parent keeps its state; the child's change stands", "bbb", "uuuuuu", true, false, "", "P", 'A',
         csCheckedNormal, "uucuuu", "AP", "A"},
        {"a radio button unchecks its siblings without their events", "rrr", "uucuuu", true, false, "", "", 'C',
         csCheckedNormal, "uuuucu", "C", "C"},
        {"buttons and radio buttons do not count for the parent", "brp", "uuuuuu", true, false, "", "", 'P',
         csCheckedNormal, "mccuuu", "PAG", "AGP"},
        {"a disabled node ignores changes", "bbb", "uuuuuu", true, false, "B", "", 'B', csCheckedNormal, "uuuuuu", "",
         ""},
        {"a disabled child keeps its state during propagation", "bbb", "uuuuuu", true, false, "B", "", 'P',
         csCheckedNormal, "mmcucu", "PACG", "ACGP"},
        {"a read-only tree refuses every change", "bbb", "uuuuuu", true, true, "", "", 'P', csCheckedNormal, "uuuuuu",
         "", ""},
        {"without tracking nothing propagates", "bbb", "uuuuuu", false, false, "", "", 'P', csCheckedNormal, "ucuuuu",
         "P", "P"},
        {"an unchanged state fires nothing", "bbb", "uuuuuu", true, false, "", "", 'A', csUncheckedNormal, "uuuuuu", "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The log, the family and the refusing letters are declared before the tree because its
        // handlers capture them by reference. Locals are destroyed in reverse order, so they
        // outlive the tree.
        EventLog log;
        Family family;
        std::string refusing = c.Refusing;
        CheckTree tree;
        // Built before the handlers are attached, which keeps events from the setup out of the
        // log.
        family = BuildFamily(tree, c.ChildTypes, c.Before);
        // Sets allowed in both directions. For "B" the find succeeds only at node B, so B is
        // refused and the others are let through.
        tree.OnChecking = [&](TBaseGridTree*, PGridNode node, TCheckState&, bool& allowed) {
            const char name = family.NameOf(node);
            log.Checking += name;
            allowed = refusing.find(name) == std::string::npos;
        };
        tree.OnChecked = [&](TBaseGridTree*, PGridNode node) { log.Checked += family.NameOf(node); };
        // The tracking bit is cleared first and added back only when the row asks for it, so the
        // tree's starting options cannot influence the result.
        TVTAutoOptions autoOptions = tree.TreeOptions().AutoOptions() & ~toAutoTristateTracking;
        tree.TreeOptions().SetAutoOptions(c.Tracking ? autoOptions | toAutoTristateTracking : autoOptions);
        // Walks the letters up to the terminating zero; an empty string disables nothing.
        for (const char* d = c.Disabled; *d; ++d)
            family[*d]->Include(vsDisabled);
        // Switched on after the family exists, so it bears only on the change under test.
        if (c.ReadOnly)
            tree.TreeOptions().SetMiscOptions(tree.TreeOptions().MiscOptions() | toReadOnly);

        tree.SetCheckState(family[c.Target], c.Value);

        EXPECT_EQ(family.States(), c.After);
        EXPECT_EQ(log.Checking, c.Checking);
        EXPECT_EQ(log.Checked, c.Checked);
        // The mark must be gone from all six nodes after the call, also when a node refused or the
        // tree was read-only.
        for (PGridNode node : family.Nodes)
            EXPECT_FALSE(node->Has(vsChecking));
        // This state is set while children are being changed, so here it must have been dropped
        // again, whichever way the call ended.
        EXPECT_FALSE(tree.InState(tsCheckPropagation));
    }
}

TEST(CheckStates, OnCheckingMayChangeTheNewState)
{
    CheckTree tree;
    PGridNode node = tree.AddChild(nullptr);
    tree.SetCheckType(node, ctTriStateCheckBox);
    // The handler receives the new state by reference and replaces checked with mixed. It leaves
    // the last argument alone, so the test relies on permission being granted by default.
    tree.OnChecking = [](TBaseGridTree*, PGridNode, TCheckState& newState, bool&) { newState = csMixedNormal; };
    tree.SetCheckState(node, csCheckedNormal);
    EXPECT_EQ(tree.CheckState(node), csMixedNormal);
}

TEST(CheckStates, ANodeBeingChangedRefusesASecondChange)
{
    // Both flags start with the opposite of the expected value, so the test fails if the handler
    // never runs for the child.
    bool nestedResult = true;
    bool propagatingInside = false;
    PGridNode parent = nullptr;
    PGridNode child = nullptr;
    CheckTree tree;
    parent = tree.AddChild(nullptr);
    child = tree.AddChild(parent);
    tree.SetCheckType(parent, ctTriStateCheckBox);
    tree.SetCheckType(child, ctCheckBox);
    // The handler also fires for the parent, where it does nothing. It acts on the child's event,
    // which arrives while the parent's change is still open.
    tree.OnChecking = [&](TBaseGridTree* sender, PGridNode node, TCheckState&, bool&) {
        if (node != child)
            return;
        propagatingInside = sender->InState(tsCheckPropagation);
        // The parent is in the middle of its own change.
        nestedResult = static_cast<CheckTree*>(sender)->ChangeCheckState(parent, csUncheckedNormal);
    };
    // Tracking is not set here, so the test relies on the tree's starting options passing the
    // change on to the child.
    tree.SetCheckState(parent, csCheckedNormal);
    EXPECT_TRUE(propagatingInside);
    EXPECT_FALSE(nestedResult);
    // The refused inner call must leave the outer change intact: the parent still ends checked,
    // not unchecked.
    EXPECT_EQ(tree.CheckState(parent), csCheckedNormal);
    EXPECT_EQ(tree.CheckState(child), csCheckedNormal);
    EXPECT_FALSE(tree.InState(tsCheckPropagation));
}

TEST(CheckStates, ChangingTheCheckType)
{
    struct Case
    {
        const char* Name;
        TCheckState ParentState;
        bool Tracking;
        bool ReadOnly;
        TCheckType NewType;
        TCheckType ExpectedType;
        TCheckState Expected;
        // Losing the old state is not reported: rows that go from the checked button to an
        // unchecked node expect 0. Only following the parent brings events.
        int CheckedEvents;
    };
    const Case cases[] = {
        // The node's change and the parent's recount each report.
        {"a box under a checked tri-state parent follows it", csCheckedNormal, true, false, ctCheckBox, ctCheckBox,
         csCheckedNormal, 2},
        {"a tri-state box follows too", csCheckedNormal, true, false, ctTriStateCheckBox, ctTriStateCheckBox,
         csCheckedNormal, 2},
        {"an unchecked parent leaves it unchecked", csUncheckedNormal, true, false, ctCheckBox, ctCheckBox,
         csUncheckedNormal, 0},
        {"a mixed parent is not followed", csMixedNormal, true, false, ctCheckBox, ctCheckBox, csUncheckedNormal, 0},
        {"a radio button does not follow", csCheckedNormal, true, false, ctRadioButton, ctRadioButton,
         csUncheckedNormal, 0},
        {"without tracking nothing is followed", csCheckedNormal, false, false, ctCheckBox, ctCheckBox,
         csUncheckedNormal, 0},
        {"a read-only tree keeps the type", csCheckedNormal, true, true, ctCheckBox, ctButton, csCheckedNormal, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        int checkedEvents = 0;
        CheckTree tree;
        // Attached before the nodes are added, so the rows expecting 0 also require that adding
        // them reports nothing.
        tree.OnChecked = [&](TBaseGridTree*, PGridNode) { ++checkedEvents; };
        PGridNode parent = tree.AddChild(nullptr);
        PGridNode node = tree.AddChild(parent);
        // Written directly because SetCheckType is the call under test and would itself reset or
        // adjust the state.
        parent->CheckType = ctTriStateCheckBox;
        parent->CheckState = c.ParentState;
        // The node starts as a pressed-down button so that a reset shows.
        node->CheckType = ctButton;
        node->CheckState = csCheckedNormal;
        TVTAutoOptions autoOptions = tree.TreeOptions().AutoOptions() & ~toAutoTristateTracking;
        tree.TreeOptions().SetAutoOptions(c.Tracking ? autoOptions | toAutoTristateTracking : autoOptions);
        if (c.ReadOnly)
            tree.TreeOptions().SetMiscOptions(tree.TreeOptions().MiscOptions() | toReadOnly);

        tree.SetCheckType(node, c.NewType);

        EXPECT_EQ(tree.CheckType(node), c.ExpectedType);
        EXPECT_EQ(tree.CheckState(node), c.Expected);
        EXPECT_EQ(checkedEvents, c.CheckedEvents);
        // The recount must arrive at the state the parent already had; a checked parent whose only
        // child is now checked stays checked.
        EXPECT_EQ(tree.CheckState(parent), c.ParentState);
    }
}

TEST(CheckStates, NextStateOfAClick)
{
    struct Case
    {
        TCheckType Type;
        TCheckState State;
        TCheckState Next;
    };
    // A mixed box goes to checked, not unchecked. A pressed checked box goes to normal checked,
    // unlike an unpressed one, and a radio button cannot be clicked off.
    const Case cases[] = {
        {ctTriStateCheckBox, csMixedNormal, csCheckedNormal},
        {ctTriStateCheckBox, csCheckedNormal, csUncheckedNormal},
        {ctTriStateCheckBox, csUncheckedNormal, csCheckedNormal},
        {ctCheckBox, csCheckedNormal, csUncheckedNormal},
        {ctCheckBox, csCheckedPressed, csCheckedNormal},
        {ctRadioButton, csCheckedNormal, csCheckedNormal},
        {ctButton, csCheckedNormal, csUncheckedNormal},
        {ctNone, csUncheckedNormal, csMixedNormal},
    };
    // One tree serves all rows because type and state are passed as arguments and no node is
    // involved.
    CheckTree tree;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.Type) << " state " << int(c.State));
        EXPECT_EQ(tree.DetermineNextCheckState(c.Type, c.State), c.Next);
    }
}

// The index table of the check image lists, by state, then type (check box,
// radio button, button), then disabled / enabled / enabled and hot.
TEST(CheckImages, IndexTable)
{
    // Indexes come in groups of four: normal, hot, pressed, disabled. Groups start at 1 (radio
    // off), 5 (radio on), 9 (box off), 13 (box on), 17 (mixed) and 21 (button). A pressed checked
    // radio button is 5 + 2 = 7, and disabled 5 + 3 = 8. Disabled wins over pressed, pressed hides
    // hot, mixed ignores the type, and a button looks the same checked or not.
    const int table[6][3][3] = {
        {{12, 9, 10}, {4, 1, 2}, {24, 21, 22}},     // csUncheckedNormal
        {{12, 11, 11}, {4, 3, 3}, {24, 23, 23}},    // csUncheckedPressed
        {{16, 13, 14}, {8, 5, 6}, {24, 21, 22}},    // csCheckedNormal
        {{16, 15, 15}, {8, 7, 7}, {24, 23, 23}},    // csCheckedPressed
        {{20, 17, 18}, {20, 17, 18}, {20, 17, 18}}, // csMixedNormal
        {{20, 19, 19}, {20, 19, 19}, {20, 19, 19}}, // csMixedPressed
    };
    // The order must match the second dimension of the table.
    const TCheckType types[3] = {ctCheckBox, ctRadioButton, ctButton};
    CheckTree tree;
    PGridNode node = tree.AddChild(nullptr);
    // A second node to take the hot mark, so that the first can be tested without it.
    PGridNode other = tree.AddChild(nullptr);
    for (int state = 0; state < 6; ++state) {
        for (int t = 0; t < 3; ++t) {
            // A tri-state box shares the check box row.
            const TCheckType rowTypes[2] = {types[t], types[t] == ctCheckBox ? ctTriStateCheckBox : types[t]};
            // For radio buttons and buttons both entries are equal, so those checks just run
            // twice.
            for (TCheckType type : rowTypes) {
                SCOPED_TRACE(testing::Message() << "state " << state << " type " << int(type));
                const auto s = static_cast<TCheckState>(state);
                node->CheckType = type;
                node->CheckState = s;

                // The previous pass left the node hot; without moving the mark, the plain enabled
                // column would be compared with the hot image.
                tree.SetHot(other);
                EXPECT_EQ(tree.GetCheckImage(node), table[state][t][1]);
                // The overload without a node takes enabled as an argument and expects the plain
                // image, never the hot one.
                EXPECT_EQ(tree.GetCheckImage(nullptr, type, s, true), table[state][t][1]);
                tree.SetHot(node);
                EXPECT_EQ(tree.GetCheckImage(node), table[state][t][2]);

                // The node is still hot here, so this also checks that disabled takes precedence
                // over hot.
                node->Include(vsDisabled);
                EXPECT_EQ(tree.GetCheckImage(node), table[state][t][0]);
                // Removed before the tree itself is disabled, so the next check shows that the
                // tree's own setting is enough.
                node->Exclude(vsDisabled);
                tree.setEnabled(false);
                EXPECT_EQ(tree.GetCheckImage(node), table[state][t][0]);
                // Enabled again for the next pass, whose first checks expect enabled images.
                tree.setEnabled(true);
                EXPECT_EQ(tree.GetCheckImage(nullptr, type, s, false), table[state][t][0]);
            }
        }
    }
    node->CheckType = ctNone;
    // No image is -1, which is distinct from index 0, the empty picture in the shared lists.
    EXPECT_EQ(tree.GetCheckImage(node), -1);
    EXPECT_EQ(tree.GetCheckImage(nullptr, ctNone, csCheckedNormal, true), -1);
}

TEST(CheckImages, KindSelectsTheList)
{
    // Declared before the tree, so it outlives the tree that is given a pointer to it.
    TImageList custom(12, 12);
    CheckTree tree;
    EXPECT_EQ(tree.CheckImageKind(), ckSystemDefault);
    // Compares pointers: the tree must hand out the shared list itself, not an equal copy.
    EXPECT_EQ(tree.CheckImages(), SharedCheckImages(ckSystemDefault));
    tree.SetCheckImageKind(ckFlat);
    EXPECT_EQ(tree.CheckImages(), SharedCheckImages(ckFlat));
    EXPECT_NE(SharedCheckImages(ckFlat), SharedCheckImages(ckSystemDefault));

    // ckCustom has no shared list: the tree's own is used, or none.
    EXPECT_EQ(tree.GetCheckImageListFor(ckCustom), nullptr);
    tree.SetCheckImageKind(ckCustom);
    EXPECT_EQ(tree.CheckImages(), nullptr);
    tree.SetCustomCheckImages(&custom);
    EXPECT_EQ(tree.CheckImages(), &custom);
    // Leaving ckCustom changes which list is used but does not forget the custom one, as the last
    // check shows.
    tree.SetCheckImageKind(ckXP);
    EXPECT_EQ(tree.CheckImages(), SharedCheckImages(ckXP));
    EXPECT_EQ(tree.CustomCheckImages(), &custom);
}

// Every shared list: 25 images of 16 x 16 laid out as the index table
// expects. Saved as check_images.png (one row per kind, magnified) to look at.
TEST(CheckImages, SharedListsHoldTheStatesAtTheirIndexes)
{
    struct Kind
    {
        TCheckImageKind Kind;
        const char* Name;
    };
    // The order here decides the rows of the saved picture.
    const Kind kinds[] = {{ckLightCheck, "light check"},
                          {ckDarkCheck, "dark check"},
                          {ckLightTick, "light tick"},
                          {ckDarkTick, "dark tick"},
                          {ckFlat, "flat"},
                          {ckXP, "xp"},
                          {ckSystemFlat, "system flat"},
                          {ckSystemDefault, "system default"}};
    CheckTree tree; // builds the shared resources
    ASSERT_TRUE(SharedResourcesReady());

    // With 25 images of 16 pixels and eight kinds, the sheet measures 1200 x 384 pixels.
    const int scale = 3;
    QImage sheet(CheckImageCount * CheckImageSize * scale, int(std::size(kinds)) * CheckImageSize * scale,
                 QImage::Format_ARGB32);
    sheet.fill(QColor(0xF0, 0xF0, 0xF0));
    QPainter painter(&sheet);
    // Drawing below uses unmagnified coordinates. Image 3 of row 1 is placed at (48, 16) and lands
    // at (144, 48).
    painter.scale(scale, scale);

    // Pixels that differ clearly between two images inside the centre 8 x 8.
    auto centreDifference = [](const QImage& a, const QImage& b) {
        int count = 0;
        for (int y = 4; y < 12; ++y) {
            for (int x = 4; x < 12; ++x) {
                const QColor ca = a.pixelColor(x, y), cb = b.pixelColor(x, y);
                // Adds up the differences of all four channels. A shift of 24 in each gives 96 and
                // does not count, while 25 in each gives 100 and does, so faint shading
                // differences are ignored.
                const int d = std::abs(ca.red() - cb.red()) + std::abs(ca.green() - cb.green()) +
                              std::abs(ca.blue() - cb.blue()) + std::abs(ca.alpha() - cb.alpha());
                count += d > 96 ? 1 : 0;
            }
        }
        return count;
    };

    for (size_t row = 0; row < std::size(kinds); ++row) {
        SCOPED_TRACE(kinds[row].Name);
        const TImageList* list = SharedCheckImages(kinds[row].Kind);
        ASSERT_NE(list, nullptr);
        // Fatal on purpose in effect: the lookups below index the vector directly and need the
        // full number of images.
        ASSERT_EQ(list->Count(), CheckImageCount);
        EXPECT_EQ(list->Width(), CheckImageSize);
        EXPECT_EQ(list->Height(), CheckImageSize);
        std::vector<QImage> images;
        for (int index = 0; index < CheckImageCount; ++index) {
            // One common format matters because QImage comparison also takes the format into
            // account.
            images.push_back(list->Image(index).toImage().convertToFormat(QImage::Format_ARGB32));
            painter.drawImage(index * CheckImageSize, int(row) * CheckImageSize, images.back());
        }
        // Index 0 stays empty.
        EXPECT_TRUE(orvtest::InkBounds(images[0], 0).isEmpty() && images[0].pixelColor(8, 8).alpha() == 0);
        // Stepping through the variants relies on their values being consecutive from civNormal to
        // civDisabled.
        for (int variant = civNormal; variant <= civDisabled; ++variant) {
            const auto v = static_cast<TCheckImageVariant>(variant);
            SCOPED_TRACE(testing::Message() << "variant " << variant);
            const QImage& unchecked = images[CheckImageIndex(cigBoxUnchecked, v)];
            const QImage& checked = images[CheckImageIndex(cigBoxChecked, v)];
            const QImage& mixed = images[CheckImageIndex(cigBoxMixed, v)];
            const QImage& radioOff = images[CheckImageIndex(cigRadioUnchecked, v)];
            const QImage& radioOn = images[CheckImageIndex(cigRadioChecked, v)];
            // A mark where the unchecked box has none; mixed is a third look.
            EXPECT_GE(centreDifference(unchecked, checked), 4);
            // At least 4 of the 64 centre pixels must differ. All three pairs are compared, since
            // mixed could differ from unchecked and still look like checked.
            EXPECT_GE(centreDifference(unchecked, mixed), 4);
            EXPECT_GE(centreDifference(checked, mixed), 4);
            EXPECT_GE(centreDifference(radioOff, radioOn), 4);
            // Every state image has ink; a box and a radio button look different.
            EXPECT_FALSE(orvtest::InkBounds(unchecked, 0).isEmpty());
            EXPECT_FALSE(orvtest::InkBounds(images[CheckImageIndex(cigButton, v)], 0).isEmpty());
            // Whole images are compared here, because the outlines that separate the two shapes
            // can lie outside the centre area.
            EXPECT_NE(unchecked, radioOff);
        }
        // Disabled and pressed are told apart from normal.
        const QImage& normal = images[CheckImageIndex(cigBoxUnchecked, civNormal)];
        EXPECT_NE(normal, images[CheckImageIndex(cigBoxUnchecked, civDisabled)]);
        EXPECT_NE(images[CheckImageIndex(cigButton, civNormal)], images[CheckImageIndex(cigButton, civPressed)]);
    }
    // Drawing must be finished before the sheet is read for saving.
    painter.end();
    orvtest::SaveImage(sheet, QStringLiteral("check_images.png"));
}
