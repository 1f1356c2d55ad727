// Clipboard formats, the data object, cut, copy and paste, and moving nodes
// within and between trees.
#include "ClipboardTestSupport.h"
#include "TreeTestSupport.h"

#include "platform/Streams.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QtEndian>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

using namespace orvtest;

namespace {

// The clipboard outlives each test, so it is emptied on both sides: a test can neither paste what
// an earlier one left behind nor leave its own data to the next.
class Clipboard : public ::testing::Test
{
protected:
    void SetUp() override { QGuiApplication::clipboard()->clear(); }
    void TearDown() override { QGuiApplication::clipboard()->clear(); }

    // "a", "b(b1,b2)", "c", "d" in a tree with multiple selection.
    static void Fill(CaptionTree& tree, const char* prefix = "")
    {
        tree.TreeOptions().SetSelectionOptions(toMultiSelect);
        const QString p = QString::fromUtf8(prefix);
        tree.Add(nullptr, p + "a");
        // b is the one node with children, so a copied or moved b shows whether a subtree travels
        // whole. With b1 and b2 the tree has six nodes, the 6 in the count checks below.
        PGridNode b = tree.Add(nullptr, p + "b");
        tree.Add(b, p + "b1");
        tree.Add(b, p + "b2");
        tree.Add(nullptr, p + "c");
        tree.Add(nullptr, p + "d");
    }
    // Steps from the first top-level node over index siblings, so 1 gives b and 3 gives d after
    // Fill. The index must be below the number of top-level nodes. It follows the current order:
    // after a move the same index can mean another node.
    static PGridNode Top(TBaseGridTree& tree, int index)
    {
        PGridNode run = tree.RootNode()->FirstChild;
        while (index-- > 0)
            run = run->NextSibling;
        return run;
    }
};

} // namespace

TEST_F(Clipboard, DataObjectOffersFormatsInPriorityOrderFilteredByTheTreesList)
{
    CaptionTree stringTree;
    TBaseGridTree baseTree;
    TGridDataObject stringData(&stringTree, false);
    EXPECT_EQ(stringData.Descriptions().join('|').toStdString(),
              "Grid Tree Data|HTML Format|Rich Text Format Without Objects|Rich Text Format|CSV|Unicode text|"
              "Plain text");
    // The two lists do not pair up one to one. Two Rich Text descriptions share one text/rtf and
    // two text descriptions share one text/plain, while HTML is offered under two types. The tree
    // reference comes last and has no description.
    EXPECT_EQ(stringData.formats().join('|').toStdString(),
              "application/x-orv-grid-tree-data|text/html|application/x-orv-html-format|text/rtf|text/csv|"
              "text/plain|application/x-orv-grid-tree-reference");
    TGridDataObject baseData(&baseTree, false);
    EXPECT_EQ(baseData.Descriptions().join('|').toStdString(), "Grid Tree Data");

    // The tree's own list takes only what is registered for its class.
    EXPECT_EQ(baseTree.ClipboardFormats().Add(QStringLiteral("CSV")), -1);
    EXPECT_GE(stringTree.ClipboardFormats().Add(QStringLiteral("csv")), 0);
    stringTree.ClipboardFormats().Add(QStringLiteral("Grid Tree Data"));
    // The list was filled with csv first, but the data object keeps its own priority, so Grid Tree
    // Data leads. The lower-case entry still selects the format described as CSV.
    TGridDataObject filtered(&stringTree, false);
    EXPECT_EQ(filtered.Descriptions().join('|').toStdString(), "Grid Tree Data|CSV");
}

TEST_F(Clipboard, OwnerAddsItsOwnFormatsAfterTheTrees)
{
    // The handler passes on a pointer to this entry, so it is declared before the tree and the
    // data objects and outlives them.
    const TClipboardFormatEntry plan{QStringLiteral("Plan rows"), QStringLiteral("application/x-test-plan-rows"),
                                     nullptr, 0};
    TBaseGridTree tree;
    int asked = 0;
    tree.OnGetUserClipboardFormats = [&](TBaseGridTree* sender, std::vector<const TClipboardFormatEntry*>& formats) {
        EXPECT_EQ(sender, &tree);
        // The tree's own formats are there already.
        ASSERT_EQ(formats.size(), 1u);
        formats.push_back(&plan);
        // A failed ASSERT returns from this lambda alone. The count then stays 0, and the check
        // after the construction fails as well.
        ++asked;
    };
    TGridDataObject data(&tree, true);
    // The formats are collected while the data object is constructed, once, before anyone asks for
    // them.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(data.Descriptions().join('|').toStdString(), "Grid Tree Data|Plan rows");
    EXPECT_EQ(data.formats().join('|').toStdString(),
              "application/x-orv-grid-tree-data|application/x-test-plan-rows|application/x-orv-grid-tree-reference");
    EXPECT_TRUE(data.hasFormat(QStringLiteral("application/x-test-plan-rows")));

    // Without the handler only the tree's own formats are offered.
    tree.OnGetUserClipboardFormats = nullptr;
    TGridDataObject plain(&tree, true);
    EXPECT_EQ(plain.Descriptions().join('|').toStdString(), "Grid Tree Data");
}

TEST_F(Clipboard, NativeFormatIsTheChunksAfterTheirLength)
{
    CaptionTree tree;
    Fill(tree);
    // Nothing is selected yet, so the result has no bytes at all, not even a length of zero.
    TGridDataObject empty(&tree, false);
    EXPECT_TRUE(empty.data(MimeTreeData).isEmpty());

    tree.SetSelected(Top(tree, 1), true);
    tree.SetSelected(Top(tree, 1)->FirstChild, true); // inside a selected node: left out
    // The expected stream is b written on its own. Were the selected b1 written a second time
    // beside it, the size and the bytes would both differ.
    TMemoryStream expected;
    tree.WriteNode(expected, Top(tree, 1));
    TGridDataObject data(&tree, false);
    const QByteArray bytes = data.data(MimeTreeData);
    // The four extra bytes are the little-endian length in front. This is an ASSERT because the
    // reads below rely on the size.
    ASSERT_EQ(bytes.size(), expected.Size() + 4);
    EXPECT_EQ(qFromLittleEndian<uint32_t>(bytes.constData()), uint32_t(expected.Size()));
    EXPECT_EQ(bytes.mid(4), QByteArray(reinterpret_cast<const char*>(expected.Memory()), bytes.size() - 4));
}

TEST_F(Clipboard, ReferenceNamesTheTreeOnlyInThisProcess)
{
    CaptionTree tree;
    TGridDataObject data(&tree, false);
    EXPECT_EQ(TBaseGridTree::GetTreeFromDataObject(&data), &tree);
    const QByteArray reference = data.data(MimeTreeReference);
    // Four bytes of process id come first, which leaves eight for the rest of the reference.
    ASSERT_EQ(reference.size(), 12);
    EXPECT_EQ(qFromLittleEndian<uint32_t>(reference.constData()), uint32_t(::getpid()));

    struct Case
    {
        const char* name;
        TTreeReference reference;
    };
    // Each case changes one field and keeps the other valid, so a lookup that compared just one of
    // them would return the tree in one case. The XOR with a non-zero value cannot give the real
    // token back.
    const Case cases[] = {
        {"other process", {uint32_t(::getpid()) + 1, tree.TreeToken()}},
        {"unknown token", {uint32_t(::getpid()), tree.TreeToken() ^ 0x5555}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData foreign;
        foreign.setData(MimeTreeReference, EncodeTreeReference(c.reference));
        EXPECT_EQ(TBaseGridTree::GetTreeFromDataObject(&foreign), nullptr);
    }
    // The first eight bytes keep the process id intact, so the missing tail has to be what makes
    // the lookup return null.
    QMimeData shortData;
    shortData.setData(MimeTreeReference, reference.left(8));
    EXPECT_EQ(TBaseGridTree::GetTreeFromDataObject(&shortData), nullptr);
}

TEST_F(Clipboard, CopyWithoutSelectionLeavesTheClipboardAlone)
{
    CaptionTree tree;
    Fill(tree);
    // SetUp left the clipboard empty, so without this text a copy that wrongly cleared it would go
    // unnoticed.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    tree.CopyToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    EXPECT_FALSE(tree.InState(tsCopyPending));
}

TEST_F(Clipboard, CopyThreeNodesAndPasteIntoAnotherTreeAfterItsFocusedNode)
{
    CaptionTree source;
    Fill(source);
    for (int i : {0, 2, 3})
        source.SetSelected(Top(source, i), true);
    // b is selected after d, and c is selected and dropped again. The copy must therefore follow
    // tree order rather than the order of selection, and take the selection as it stands at the
    // time of the call.
    source.SetSelected(Top(source, 1), true);
    source.SetSelected(Top(source, 2), false);
    source.CopyToClipboard(); // a, b(b1,b2), d
    EXPECT_TRUE(source.InState(tsCopyPending));
    const std::string sourceBefore = source.Outline();

    CaptionTree target;
    Fill(target, "t");
    target.SetDefaultPasteMode(amInsertAfter);
    // With ta focused, the three nodes go between ta and tb and keep their order. Inserting each
    // one directly after ta would turn them round to d, b, a.
    target.SetFocusedNode(Top(target, 0));
    ASSERT_TRUE(target.PasteFromClipboard());
    EXPECT_EQ(target.Outline(), "ta,a,b(b1,b2),d,tb(tb1,tb2),tc,td");
    EXPECT_EQ(source.Outline(), sourceBefore);
    EXPECT_EQ(CheckTreeInvariants(target), "");
    EXPECT_EQ(CheckSelectionInvariants(target), "");
    // Pasting a copy again gives a second copy.
    ASSERT_TRUE(target.PasteFromClipboard());
    // The target starts with six nodes, and each paste brings five: a, b, b1, b2 and d.
    EXPECT_EQ(target.TotalCountNoInit(), 6u + 5u + 5u);
}

TEST_F(Clipboard, CutAndPasteIntoAnotherTreeWithOneMoveRefused)
{
    CaptionTree source;
    Fill(source);
    for (int i : {0, 1, 3})
        source.SetSelected(Top(source, i), true);
    source.CutToClipboard();
    EXPECT_TRUE(source.InState(tsCutPending));
    // Cutting only marks the nodes. They stay in the source until the paste, so index 1 is still b
    // here.
    PGridNode refused = Top(source, 1);
    // The source tree is asked about its nodes leaving, so the handler is set there and not on the
    // target.
    source.OnNodeMoving = [refused](TBaseGridTree*, PGridNode node, PGridNode, bool& allowed) {
        allowed = node != refused;
    };

    CaptionTree target;
    Fill(target, "t");
    target.SetDefaultPasteMode(amAddChildLast);
    target.SetFocusedNode(Top(target, 2));
    ASSERT_TRUE(target.PasteFromClipboard());
    EXPECT_EQ(target.Outline(), "ta,tb(tb1,tb2),tc(a,d),td");
    // The refused node stays, whole and no longer marked; only moved nodes left.
    EXPECT_EQ(source.Outline(), "b(b1,b2),c");
    for (PGridNode run = source.GetFirstNoInit(); run; run = source.GetNextNoInit(run))
        EXPECT_FALSE(run->Has(vsCutOrCopy));
    // The pending state ends with the paste, even though one of the cut nodes could not move.
    EXPECT_FALSE(source.InState(tsCutPending | tsCopyPending));
    EXPECT_EQ(CheckTreeInvariants(source), "");
    EXPECT_EQ(CheckTreeInvariants(target), "");
    EXPECT_EQ(CheckSelectionInvariants(source), "");
}

TEST_F(Clipboard, CutAndPasteInTheSameTreeMovesTheNodes)
{
    CaptionTree tree;
    Fill(tree);
    tree.SetSelected(Top(tree, 0), true);
    tree.SetSelected(Top(tree, 2), true);
    tree.CutToClipboard();
    tree.SetDefaultPasteMode(amInsertAfter);
    // d is focused, so a and c land behind it in their old order. The unchanged total of six shows
    // that they were moved rather than copied.
    tree.SetFocusedNode(Top(tree, 3));
    ASSERT_TRUE(tree.PasteFromClipboard());
    EXPECT_EQ(tree.Outline(), "b(b1,b2),d,a,c");
    EXPECT_EQ(tree.TotalCountNoInit(), 6u);
    EXPECT_FALSE(tree.InState(tsCutPending));
    EXPECT_EQ(CheckTreeInvariants(tree), "");
}

TEST_F(Clipboard, RefusedCopyLeavesNoTrace)
{
    CaptionTree source;
    Fill(source);
    source.SetSelected(Top(source, 0), true);
    source.SetSelected(Top(source, 1), true);
    source.CopyToClipboard();
    CaptionTree target;
    // The handler reads the caption from the target's map, so the new node must already have its
    // caption when the question is asked.
    target.OnNodeCopying = [&](TBaseGridTree*, PGridNode node, PGridNode, bool& allowed) {
        allowed = target.Captions[node] != QStringLiteral("b");
    };
    // A refused node does not fail the paste: the call still returns true and a arrives.
    ASSERT_TRUE(target.PasteFromClipboard());
    EXPECT_EQ(target.Outline(), "a");
    // Freeing a node erases its caption through OnFreeNode. An entry left over from the refused b
    // would raise the size above 1.
    EXPECT_EQ(target.Captions.size(), 1u);
    EXPECT_EQ(CheckTreeInvariants(target), "");
}

TEST_F(Clipboard, MovingANodeIntoItsOwnSubtreeRaisesAndMovesNothing)
{
    CaptionTree tree;
    Fill(tree);
    PGridNode b = Top(tree, 1);
    try {
        tree.MoveTo(b, b->FirstChild, amAddChildLast, false);
        FAIL() << "no error";
    } catch (const EGridTreeError& e) {
        // The number identifies the error, so another EGridTreeError raised on the way would not
        // pass for this one.
        EXPECT_EQ(e.HelpContext(), 2001);
    }
    EXPECT_EQ(tree.Outline(), "a,b(b1,b2),c,d");
    // Onto itself with its children only: they follow it.
    tree.MoveTo(b, b, amInsertAfter, true);
    EXPECT_EQ(tree.TotalCountNoInit(), 6u);
    // b1 and b2 now stand beside b instead of below it, and the total above shows that neither was
    // lost.
    EXPECT_EQ(b->ChildCount, 0u);
    EXPECT_EQ(CheckTreeInvariants(tree), "");
}

TEST_F(Clipboard, ThousandsOfDamagedPayloadsPasteAllOrNothing)
{
    CaptionTree source;
    Fill(source);
    source.SelectAll(false);
    TGridDataObject data(&source, false);
    const QByteArray good = data.data(MimeTreeData);
    ASSERT_GT(good.size(), 40);

    CaptionTree target;
    Fill(target, "t");
    target.SetFocusedNode(Top(target, 1));
    const std::string before = target.Outline();
    // The fixed seed gives the same payloads on every run, so the round number printed with a
    // failed invariant is enough to find the payload again.
    QRandomGenerator random(17);
    int accepted = 0;
    for (int round = 0; round < 4000; ++round) {
        QByteArray payload = good;
        // One to four edits, because bounded(4) yields 0 to 3.
        const int edits = 1 + int(random.bounded(4));
        for (int e = 0; e < edits; ++e) {
            const int at = int(random.bounded(payload.size()));
            switch (random.bounded(3)) {
            case 0:
                // The position may fall into the length prefix as well as the node data, and the
                // new byte may equal the old one, which leaves the payload valid.
                payload[at] = char(random.bounded(256));
                break;
            case 1:
                // Keeps at least the prefix and then rewrites it to match, so the cut is met
                // inside the node data and not already by a length comparison. A payload cut to 60
                // bytes gets the length 56; a cut at 2 leaves four bytes and the length 0.
                payload.truncate(std::max(at, 4));
                qToLittleEndian<uint32_t>(uint32_t(std::max<qsizetype>(payload.size() - 4, 0)), payload.data());
                break;
            default:
                // The prefix is not adjusted here, so the data is one byte longer than it says. An
                // insertion at 0 to 3 shifts the prefix itself.
                payload.insert(at, char(random.bounded(256)));
                break;
            }
            // Only the prefix is left, so there is no node data to damage further. This ends the
            // edits, and the short payload is still pasted.
            if (payload.size() < 5)
                break;
        }
        QMimeData mime;
        mime.setData(MimeTreeData, payload);
        // Taken anew in each round, because the first accepted payload also takes tb1 and tb2 away
        // with the cleanup below.
        const uint32_t countBefore = target.TotalCountNoInit();
        try {
            target.ProcessMimeData(nullptr, &mime, target.FocusedNode(), amAddChildLast, false);
            ++accepted;
            // Empties tb again, so that accepted payloads do not pile up over the rounds.
            target.DeleteChildren(target.FocusedNode());
        } catch (const EGridTreeError& e) {
            // The allowed range leaves out 2001, the error for a move into the node's own subtree.
            // An exception of another type is not caught and fails the test.
            ASSERT_GE(e.HelpContext(), 2002);
            ASSERT_LE(e.HelpContext(), 2006);
            // A payload rejected halfway must not leave the nodes read before the damage.
            ASSERT_EQ(target.TotalCountNoInit(), countBefore);
        }
        ASSERT_EQ(CheckTreeInvariants(target), "") << round;
        ASSERT_EQ(CheckSelectionInvariants(target), "") << round;
    }
    // Only the children of tb are rebuilt, so an outline equal to the first one shows that no
    // round changed anything elsewhere.
    target.DeleteChildren(target.FocusedNode());
    target.Add(target.FocusedNode(), "tb1");
    target.Add(target.FocusedNode(), "tb2");
    EXPECT_EQ(target.Outline(), before);
    // If every payload were rejected, the loop would have tested the error path alone.
    EXPECT_GT(accepted, 0);
}
