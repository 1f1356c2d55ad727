// What assistive technology hears from a tree: the notices of a focus move
// and of expanding and collapsing, as the tree hands them to Qt.
#include "TestTree.h"

#include <gtest/gtest.h>

#include <QAccessible>

#include <vector>

namespace {

struct Notice
{
    QAccessible::Event Type;
    QAccessible::State Changed;
    const QObject* Object;
};

// Records every notice, then passes it on to Qt as the tree does.
class ListenedTree : public TestTree
{
public:
    std::vector<Notice> Notices;

    std::vector<QAccessible::Event> Types() const
    {
        std::vector<QAccessible::Event> types;
        for (const Notice& notice : Notices)
            types.push_back(notice.Type);
        return types;
    }

protected:
    void UpdateAccessibility(QAccessibleEvent& event) override
    {
        QAccessible::State changed;
        if (event.type() == QAccessible::StateChanged)
            changed = static_cast<QAccessibleStateChangeEvent&>(event).changedStates();
        Notices.push_back({event.type(), changed, event.object()});
        TestTree::UpdateAccessibility(event);
    }
};

class AccessibleTree : public testing::Test
{
protected:
    ListenedTree Tree;

    void SetUp() override
    {
        Tree.SetRootNodeCount(2);
        Tree.SetChildCount(Tree.GetFirst(), 2);
        Tree.Notices.clear();
    }
};

} // namespace

TEST_F(AccessibleTree, FocusMoveIsAnnouncedInFull)
{
    const std::vector<QAccessible::Event> focusMove{QAccessible::LocationChanged, QAccessible::NameChanged,
                                                    QAccessible::ValueChanged,    QAccessible::StateChanged,
                                                    QAccessible::Selection,       QAccessible::Focus};
    Tree.SetFocusedNode(Tree.GetFirst());
    EXPECT_EQ(Tree.Types(), focusMove);
    ASSERT_EQ(Tree.Notices.size(), 6u);
    EXPECT_TRUE(Tree.Notices[3].Changed.focused);
    for (const Notice& notice : Tree.Notices)
        EXPECT_EQ(notice.Object, &Tree);
    // No move, no notice; a column move is a focus move too.
    Tree.Notices.clear();
    Tree.SetFocusedNode(Tree.GetFirst());
    EXPECT_TRUE(Tree.Notices.empty());
    Tree.Header()->Columns().Add();
    Tree.Header()->Columns().Add();
    Tree.Notices.clear();
    Tree.SetFocusedColumn(1);
    EXPECT_EQ(Tree.Types(), focusMove);
}

TEST_F(AccessibleTree, ExpandingAndCollapsingChangeTheExpandedState)
{
    const PGridNode parent = Tree.GetFirst();
    for (const bool expand : {true, false}) {
        SCOPED_TRACE(expand);
        Tree.Notices.clear();
        Tree.SetExpanded(parent, expand);
        ASSERT_EQ(Tree.Types(), std::vector<QAccessible::Event>{QAccessible::StateChanged});
        EXPECT_TRUE(Tree.Notices[0].Changed.expanded);
        EXPECT_TRUE(Tree.Notices[0].Changed.collapsed);
        EXPECT_FALSE(Tree.Notices[0].Changed.focused);
    }
    // A refused expansion says nothing.
    Tree.Notices.clear();
    Tree.OnExpanding = [](TBaseGridTree*, PGridNode, bool& allowed) { allowed = false; };
    Tree.SetExpanded(parent, true);
    EXPECT_TRUE(Tree.Notices.empty());
}
