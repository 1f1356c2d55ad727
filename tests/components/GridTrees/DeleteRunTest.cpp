// A run of deletes made one by one, outside an update bracket, leaves the
// tree exactly as the same deletes inside one bracket do: indexes, tops, hit
// tests, scrolling, painting, the freed nodes' order, the accessibility
// notices and the totals. The renumbering of the following siblings and the
// position cache's validation are left to the event loop, once for the run.
#include "StringTestTree.h"
#include "TreeTestSupport.h"
#include "common/HangCeiling.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// Leaves 5,000 shown rows after the deletes: more than the position cache's
// threshold, so that lookups go through the cache once it is usable.
constexpr int kRows = 6000;
constexpr int kDeletes = 1000;

class DeleteRunTree : public StringTestTree
{
public:
    std::vector<intptr_t> Freed;
    std::vector<QAccessible::Event> Notices;
    int ValidationsStarted = 0;

    DeleteRunTree()
    {
        TreeOptions().SetSelectionOptions(toMultiSelect);
        // The row's text is its number among the siblings, read from the
        // field itself, as handlers in the program do.
        OnGetText = [](TBaseGridTree*, PGridNode node, TColumnIndex, TVSTTextType, QString& text) {
            text = QStringLiteral("Row %1").arg(node->Index);
        };
        OnFreeNode = [this](TBaseGridTree*, PGridNode node) { Freed.push_back(*GetNodeData<intptr_t>(node)); };
        OnStateChange = [this](TBaseGridTree*, TGridTreeStates enter, TGridTreeStates) {
            if (enter & tsValidating)
                ++ValidationsStarted;
        };
        BeginUpdate();
        SetRootNodeCount(kRows);
        intptr_t number = 0;
        // Initialised, so that every freed row is reported.
        for (PGridNode node = GetFirst(); node; node = GetNext(node), ++number) {
            *GetNodeData<intptr_t>(node) = number;
            SetNodeHeight(node, static_cast<uint16_t>(14 + number % 7));
        }
        EndUpdate();
    }

    // The handlers write into this object's members, which go before the
    // base class frees the nodes.
    ~DeleteRunTree() override
    {
        OnFreeNode = nullptr;
        OnStateChange = nullptr;
    }

    intptr_t Number(PGridNode node) const { return *GetNodeData<intptr_t>(node); }

    // Every other row among the first 2 * kDeletes, in tree order.
    std::vector<PGridNode> Doomed()
    {
        std::vector<PGridNode> doomed;
        for (PGridNode node = GetFirstNoInit(); node && doomed.size() < size_t(kDeletes); node = GetNextNoInit(node)) {
            if (Number(node) % 2 == 0)
                doomed.push_back(node);
        }
        return doomed;
    }

    // The run of deletes, each on its own or all in one bracket; the focused
    // row and some selected rows go with it.
    void DeleteRun(bool bracketed)
    {
        const std::vector<PGridNode> doomed = Doomed();
        SetFocusedNode(doomed[300]);
        for (size_t i = 0; i < doomed.size(); i += 97)
            SetSelected(doomed[i], true);
        Notices.clear();
        Freed.clear();
        if (bracketed)
            BeginUpdate();
        for (PGridNode node : doomed)
            DeleteNode(node);
        if (bracketed)
            EndUpdate();
    }

    bool CacheUsable() { return InState(tsUseCache) && !InState(tsValidationNeeded); }

protected:
    void UpdateAccessibility(QAccessibleEvent& event) override
    {
        Notices.push_back(event.type());
        StringTestTree::UpdateAccessibility(event);
    }
};

std::unique_ptr<DeleteRunTree> ShownTree()
{
    auto tree = std::make_unique<DeleteRunTree>();
    tree->resize(300, 400);
    // No scroll bars to paint: Qt fills their gradients on pooled threads of
    // its own, which the thread sanitizer cannot follow. The scroll range
    // and offset are kept all the same.
    tree->ScrollBarOptions().SetScrollBars(ssNone);
    tree->show();
    return tree;
}

// Waits, running the event loop, until the tree's position cache is usable.
bool CacheBecomesUsable(DeleteRunTree& tree)
{
    return QTest::qWaitFor([&] { return tree.CacheUsable(); }, orvtest::HangCeiling);
}

// The node covering an absolute vertical position, found by a walk from the
// first row.
PGridNode BruteNodeAt(TBaseGridTree& tree, int64_t y, int64_t& top)
{
    top = 0;
    for (PGridNode node = tree.GetFirstVisibleNoInit(nullptr, true); node;
         node = tree.GetNextVisibleNoInit(node, true)) {
        if (top + node->NodeHeight > y)
            return node;
        top += node->NodeHeight;
    }
    return nullptr;
}

} // namespace

TEST(DeleteRun, SingleDeletesEndAsTheSameDeletesInABracket)
{
    auto single = ShownTree();
    auto bracketed = ShownTree();
    ASSERT_TRUE(CacheBecomesUsable(*single));
    ASSERT_TRUE(CacheBecomesUsable(*bracketed));

    single->DeleteRun(false);
    bracketed->DeleteRun(true);

    // Painted before the event loop has run: the texts show the rows' new numbers.
    const QImage singleImage = single->Render(QSize(300, 400));
    const QImage bracketedImage = bracketed->Render(QSize(300, 400));
    EXPECT_TRUE(singleImage == bracketedImage) << "the painted rows differ";

    EXPECT_EQ(single->Freed, bracketed->Freed);
    ASSERT_EQ(single->Freed.size(), size_t(kDeletes));
    EXPECT_EQ(single->Notices, bracketed->Notices);
    EXPECT_FALSE(single->Notices.empty()); // the focused row went
    EXPECT_EQ(single->RootNodeCount(), uint32_t(kRows - kDeletes));
    EXPECT_EQ(single->RootNodeCount(), bracketed->RootNodeCount());
    EXPECT_EQ(single->TotalCount(), bracketed->TotalCount());
    EXPECT_EQ(single->VisibleCount(), bracketed->VisibleCount());
    EXPECT_EQ(single->TotalHeight(), bracketed->TotalHeight());
    EXPECT_EQ(single->SelectedCount(), bracketed->SelectedCount());
    EXPECT_EQ(orvtest::CheckTreeInvariants(*single), "");
    EXPECT_EQ(orvtest::CheckSelectionInvariants(*single), "");

    ASSERT_TRUE(CacheBecomesUsable(*single));
    ASSERT_TRUE(CacheBecomesUsable(*bracketed));
    PGridNode a = single->GetFirstNoInit();
    PGridNode b = bracketed->GetFirstNoInit();
    uint32_t position = 0;
    for (; a && b; a = a->NextSibling, b = b->NextSibling, ++position) {
        ASSERT_EQ(single->Number(a), bracketed->Number(b)) << position;
        ASSERT_EQ(a->Index, position); // the field itself, after the event loop has run
        ASSERT_EQ(single->GetNodeIndex(a), bracketed->GetNodeIndex(b)) << position;
        const QRect rect = single->GetDisplayRect(a, NoColumn, false, true);
        ASSERT_EQ(rect, bracketed->GetDisplayRect(b, NoColumn, false, true)) << position;
        // Hit tests at the row's top and bottom pixel row, through the cache.
        for (int y : {rect.top(), rect.bottom()}) {
            int topA = -1, topB = -1;
            ASSERT_EQ(single->GetNodeAt(0, y - single->OffsetY(), false, topA), a) << position;
            ASSERT_EQ(bracketed->GetNodeAt(0, y - bracketed->OffsetY(), false, topB), b) << position;
            ASSERT_EQ(topA, topB) << position;
        }
    }
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);

    for (int number : {1, 1999, 2001, 4321, kRows - 1}) {
        SCOPED_TRACE(number);
        auto byNumber = [number](DeleteRunTree& tree) {
            PGridNode node = tree.GetFirstNoInit();
            while (node && tree.Number(node) != number)
                node = node->NextSibling;
            return node;
        };
        single->ScrollIntoView(byNumber(*single), true);
        bracketed->ScrollIntoView(byNumber(*bracketed), true);
        EXPECT_EQ(single->OffsetY(), bracketed->OffsetY());
        EXPECT_EQ(single->TopNode() ? single->Number(single->TopNode()) : -1,
                  bracketed->TopNode() ? bracketed->Number(bracketed->TopNode()) : -1);
        EXPECT_TRUE(single->grab().toImage() == bracketed->grab().toImage()) << "the shown rows differ";
    }
}

// The run asks for one validation, started once control is back in the event
// loop, instead of one per delete; until then indexes and hit tests are
// answered without the cache, and still right.
TEST(DeleteRun, ValidationStartsOnceAfterTheRun)
{
    auto tree = ShownTree();
    ASSERT_TRUE(CacheBecomesUsable(*tree));
    tree->ValidationsStarted = 0;
    const std::vector<PGridNode> doomed = tree->Doomed();
    for (PGridNode node : doomed)
        tree->DeleteNode(node);
    EXPECT_EQ(tree->ValidationsStarted, 0);
    EXPECT_FALSE(tree->InState(tsUseCache));

    uint32_t position = 0;
    int64_t top = 0;
    for (PGridNode node = tree->GetFirstNoInit(); node && position < 1200; node = node->NextSibling, ++position) {
        ASSERT_EQ(tree->GetNodeIndex(node), position);
        int found = -1;
        ASSERT_EQ(tree->GetNodeAt(0, int(top), false, found), node) << position;
        ASSERT_EQ(found, top);
        top += node->NodeHeight;
    }

    ASSERT_TRUE(CacheBecomesUsable(*tree));
    EXPECT_EQ(tree->ValidationsStarted, 1);
}

// Without a window to paint, the fields are renumbered by the event loop.
TEST(DeleteRun, FieldsAreRenumberedOnceTheEventLoopHasRun)
{
    DeleteRunTree tree;
    for (PGridNode node : tree.Doomed())
        tree.DeleteNode(node);
    QCoreApplication::processEvents();
    uint32_t position = 0;
    for (PGridNode node = tree.GetFirstNoInit(); node; node = node->NextSibling, ++position)
        ASSERT_EQ(node->Index, position);
    EXPECT_EQ(position, uint32_t(kRows - kDeletes));
}

// Scrolled to the middle, the run deletes rows above the top row, the top row
// itself and rows below it; every lookup on the way, made before the event
// loop has run, lands where a walk from the first row lands.
TEST(DeleteRun, LookupsDuringTheRunFollowDeletesAboveAndBelowTheTopRow)
{
    auto tree = ShownTree();
    ASSERT_TRUE(CacheBecomesUsable(*tree));
    tree->SetOffsetY(-int(tree->TotalHeight() / 2));
    ASSERT_NE(tree->TopNode(), nullptr);
    const intptr_t topNumber = tree->Number(tree->TopNode());
    std::vector<PGridNode> doomed = tree->Doomed();
    for (PGridNode node = tree->GetFirstNoInit(); node; node = node->NextSibling) {
        const intptr_t number = tree->Number(node);
        if (number >= topNumber - 40 && number <= topNumber + 60 && number % 3 == 0)
            doomed.push_back(node);
    }
    int deletes = 0;
    for (PGridNode node : doomed) {
        tree->DeleteNode(node);
        if (++deletes % 50 != 0 && deletes != int(doomed.size()))
            continue;
        for (int y = 0; y < tree->ClientHeight(); y += 7) {
            int top = -1;
            int64_t bruteTop = 0;
            PGridNode brute = BruteNodeAt(*tree, y - int64_t(tree->OffsetY()), bruteTop);
            ASSERT_EQ(tree->GetNodeAt(0, y, true, top), brute) << "delete " << deletes << " y " << y;
            ASSERT_EQ(top, bruteTop + tree->OffsetY()) << "delete " << deletes << " y " << y;
        }
    }
    EXPECT_GT(deletes, kDeletes); // above, at and below the top row
}
