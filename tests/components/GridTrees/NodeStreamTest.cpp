// The node stream: exact bytes of a saved tree, reading back, and the
// bounded reader's answers to cut, corrupt and hostile streams.
#include "ClipboardTestSupport.h"
#include "TreeTestSupport.h"

#include "platform/Streams.h"

#include <gtest/gtest.h>

using namespace orvtest;

namespace {

// The default null node stands for the whole tree. The bytes are copied, because the stream and
// its memory end with this function.
QByteArray Save(TBaseGridTree& tree, PGridNode node = nullptr)
{
    TMemoryStream stream;
    tree.SaveToStream(stream, node);
    return QByteArray(reinterpret_cast<const char*>(stream.Memory()), qsizetype(stream.Size()));
}

// Writing leaves the position at the end, so it is put back to 0; otherwise the loader would find
// nothing to read.
void Fill(TMemoryStream& stream, const QByteArray& bytes)
{
    if (!bytes.isEmpty())
        stream.WriteBuffer(bytes.constData(), bytes.size());
    stream.SetPosition(0);
}

// The help context of the error the load raised, 0 when it succeeded.
int LoadError(TBaseGridTree& tree, const QByteArray& bytes)
{
    TMemoryStream stream;
    Fill(stream, bytes);
    // Only tree errors become a number. Another exception type passes through and fails the test
    // instead of looking like a load error.
    try {
        tree.LoadFromStream(stream);
    } catch (const EGridTreeError& e) {
        return e.HelpContext();
    }
    return 0;
}

// The exact state words expected in the stream. A node with children differs by vsHasChildren
// alone.
constexpr uint16_t Leaf = vsInitialized | vsVisible;
constexpr uint16_t Parent = vsInitialized | vsVisible | vsHasChildren;

// Three top-level nodes, the second with two children, non-ASCII captions.
void BuildSmallTree(CaptionTree& tree)
{
    tree.Add(nullptr, QStringLiteral("Äpfel"));
    PGridNode second = tree.Add(nullptr, QStringLiteral("Größe"));
    tree.Add(second, QStringLiteral("€uro"));
    tree.Add(second, QStringLiteral("日本"));
    tree.Add(nullptr, QStringLiteral("z"));
}

// Assembles the expected stream without the tree's own writer, so a mistake shared by saving and
// loading still shows. The number 3 counts the top-level nodes; the two children lie nested inside
// the second node's chunk.
QByteArray SmallTreeBytes()
{
    StreamBytes expected;
    expected.Header().I32(3);
    expected.Raw(NodeChunkBytes(Leaf, QStringLiteral("Äpfel")));
    expected.Raw(NodeChunkBytes(Parent, QStringLiteral("Größe"),
                                {NodeChunkBytes(Leaf, QStringLiteral("€uro")),
                                 NodeChunkBytes(Leaf, QStringLiteral("日本"))}));
    expected.Raw(NodeChunkBytes(Leaf, QStringLiteral("z")));
    return expected.Bytes();
}

} // namespace

TEST(NodeStream, SmallTreeSavesAsHandBuiltBytesAndReadsBack)
{
    CaptionTree tree;
    BuildSmallTree(tree);
    const QByteArray saved = Save(tree);
    // Compared as hex text, so that a mismatch prints readable bytes.
    EXPECT_EQ(saved.toHex().toStdString(), SmallTreeBytes().toHex().toStdString());

    CaptionTree copy;
    EXPECT_EQ(LoadError(copy, saved), 0);
    EXPECT_EQ(copy.Outline(), "Äpfel,Größe(€uro,日本),z");
    EXPECT_EQ(copy.TotalCountNoInit(), 5u);
    EXPECT_EQ(CheckTreeInvariants(copy), "");
    // Saving the copy must give the same bytes again, which would expose anything lost in loading
    // that the outline does not show.
    EXPECT_EQ(Save(copy), saved);
}

TEST(NodeStream, TransientStatesAreNeverWritten)
{
    CaptionTree tree;
    PGridNode node = tree.Add(nullptr, QStringLiteral("a"));
    // These bits describe passing conditions of the running tree. They are set directly, and the
    // saved word must come out as Leaf, without them.
    node->Include(vsCutOrCopy | vsHeightMeasured | vsFreeEventRequired | vsChecking);
    const QByteArray bytes = Save(tree);
    // Header 12, count 4, node header 8, base header 8, child count 4, height 4: states at 40.
    const uint16_t states = uint16_t(uint8_t(bytes[40]) | (uint8_t(bytes[41]) << 8));
    EXPECT_EQ(states, Leaf);
}

// Tries each prefix from 0 bytes to one short of the full stream. The same tree serves for all
// cuts, so whatever a failed load left behind would show in the next comparison as well.
TEST(NodeStream, StreamCutAtAnyOffsetRaisesNotEnoughDataAndLeavesTreeAsItWas)
{
    const QByteArray full = SmallTreeBytes();
    CaptionTree tree;
    tree.Add(nullptr, QStringLiteral("keep"));
    tree.Add(tree.Add(nullptr, QStringLiteral("me")), QStringLiteral("too"));
    const std::string before = tree.Outline();
    for (qsizetype cut = 0; cut < full.size(); ++cut) {
        SCOPED_TRACE(cut);
        ASSERT_EQ(LoadError(tree, full.left(cut)), 2004);
        ASSERT_EQ(tree.Outline(), before);
        ASSERT_EQ(CheckTreeInvariants(tree), "");
    }
}

// Each broken stream is loaded into a filled tree, which shows both the error number and that a
// failed load gives the old content back. Most cases break one field and keep the rest
// well-formed, so that the intended check is the one that answers.
TEST(NodeStream, CorruptStreamsRaiseTheirErrorsAndChangeNothing)
{
    // One valid node. Announced as two it runs out of data, which is error 2004 and not a format
    // error.
    const QByteArray good = NodeChunkBytes(Leaf, QStringLiteral("x"));
    struct Case
    {
        const char* name;
        QByteArray bytes;
        int error;
    };
    StreamBytes badBaseSize; // base chunk claims two bytes more than its record
    // The base record is 4 + 4 + 2 + 1 + 1 + 1 + 4 = 17 bytes but claims 19, and the outer size is
    // raised to match at 8 + 19 = 27. The two extra bytes are really there, so the size check has
    // to object, not the end of the stream.
    badBaseSize.I32(1).I32(8 + 19).I32(2).I32(19).I32(0).I32(18).U16(Leaf).U8(50).U8(0).U8(0).I32(0).U16(0);
    StreamBytes negativeSize;
    negativeSize.I32(1).I32(-8);
    StreamBytes badCheckState;
    // Sizes are right here, 17 for the record and 8 + 17 = 25 around it; just the check state of 9
    // is out of range.
    badCheckState.I32(1).I32(25).I32(2).I32(17).I32(0).I32(18).U16(Leaf).U8(50).U8(9).U8(0).I32(0);
    StreamBytes badHeight;
    // The height field has 32 bits in the stream but 16 in the node. Without a range check 70000
    // would be cut to 70000 - 65536 = 4464.
    badHeight.I32(1).I32(25).I32(2).I32(17).I32(0).I32(70000).U16(Leaf).U8(50).U8(0).U8(0).I32(0);
    StreamBytes subChunkPastNode; // a sub-chunk longer than its node chunk, more data behind
    // The node has 8 bytes, used up by the inner header, which then claims 100. The 120 bytes
    // behind it mean the stream itself does not run short, so the inner size must be held against
    // its node: 2006, not 2004.
    subChunkPastNode.I32(1).I32(8).I32(4).I32(100).Raw(QByteArray(120, '\0'));
    // Nested deeper than the reader accepts.
    QByteArray deep = NodeChunkBytes(Leaf, QString());
    // Each turn wraps the previous chunk in another parent, giving 601 levels. The reader has to
    // stop by its own limit and not go on recursing.
    for (int i = 0; i < 600; ++i)
        deep = NodeChunkBytes(Parent, QString(), {deep});
    const Case cases[] = {
        {"signature", StreamBytes().U16(0x2045).U16('V').U16('X').U16(2).U16(' ').U16(0x2046).I32(0).Bytes(), 2002},
        {"version 3", StreamBytes().Header(3).I32(0).Bytes(), 2003},
        {"ten bytes", StreamBytes().Header().Bytes().left(10), 2004},
        {"count beyond chunks", StreamBytes().Header().I32(2).Raw(good).Bytes(), 2004},
        {"not a node chunk", StreamBytes().Header().I32(1).I32(5).I32(0).Bytes(), 2005},
        {"base chunk with extra bytes", StreamBytes().Header().I32(1).Raw(badBaseSize.Bytes()).Bytes(), 2006},
        {"negative chunk size", StreamBytes().Header().I32(1).Raw(negativeSize.Bytes()).I32(0).Bytes(), 2006},
        {"check state out of range", StreamBytes().Header().I32(1).Raw(badCheckState.Bytes()).Bytes(), 2006},
        {"height beyond 16 bits", StreamBytes().Header().I32(1).Raw(badHeight.Bytes()).Bytes(), 2006},
        {"negative count", StreamBytes().Header().I32(-1).Bytes(), 2006},
        {"sub-chunk past its node", StreamBytes().Header().I32(1).Raw(subChunkPastNode.Bytes()).Bytes(), 2006},
        {"nesting too deep", StreamBytes().Header().I32(1).Raw(deep).Bytes(), 2006},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptionTree tree;
        BuildSmallTree(tree);
        EXPECT_EQ(LoadError(tree, c.bytes), c.error);
        EXPECT_EQ(tree.Outline(), "Äpfel,Größe(€uro,日本),z");
        EXPECT_EQ(CheckTreeInvariants(tree), "");
        // Counts the captions too, since nodes made and dropped during the failed load could leave
        // entries that the outline does not show.
        EXPECT_TRUE(tree.Captions.size() == 5u);
    }
}

TEST(NodeStream, NeverInitialisedNodeIsWrittenWithoutChildrenAndReadsBack)
{
    CaptionTree tree;
    // With toInitOnSave on, saving would initialise the node first and the case under test would
    // not arise.
    tree.TreeOptions().SetMiscOptions(tree.TreeOptions().MiscOptions() & ~toInitOnSave);
    PGridNode lazy = tree.AddChild(nullptr);
    // Gives the node three children while it stays uninitialised; the assertions below confirm
    // both before the save.
    tree.SetChildCount(lazy, 3);
    tree.Add(nullptr, QStringLiteral("after"));
    ASSERT_FALSE(lazy->Has(vsInitialized));
    ASSERT_EQ(lazy->ChildCount, 3u);
    const QByteArray bytes = Save(tree);
    // The lazy node's child count (offset 32) says what was written: none.
    EXPECT_EQ(uint8_t(bytes[32]), 0);

    CaptionTree copy;
    ASSERT_EQ(LoadError(copy, bytes), 0);
    EXPECT_EQ(copy.RootNodeCount(), 2u);
    EXPECT_EQ(copy.RootNode()->FirstChild->ChildCount, 0u);
    EXPECT_EQ(CheckTreeInvariants(copy), "");
}

TEST(NodeStream, ChildCountLargerThanTheBaseChunkTakesOnlyChildrenInside)
{
    // A node that claims three children but carries none, followed by a
    // sibling: the sibling stays a top-level node.
    StreamBytes stream;
    stream.Header().I32(2);
    // The last argument overrides the written child count, so the chunk says 3 but holds none. The
    // size of the base chunk limits the reader, not this number; otherwise "sibling" would be
    // taken in as a child.
    stream.Raw(NodeChunkBytes(Parent, QStringLiteral("claims"), {}, 3));
    stream.Raw(NodeChunkBytes(Leaf, QStringLiteral("sibling")));
    CaptionTree tree;
    ASSERT_EQ(LoadError(tree, stream.Bytes()), 0);
    EXPECT_EQ(tree.Outline(), "claims,sibling");
    EXPECT_EQ(CheckTreeInvariants(tree), "");
}

// Version 1 has no count after the header, so chunks are read until the stream ends; two chunks
// must give two nodes.
TEST(NodeStream, VersionOneLoadsEveryChunkToTheEnd)
{
    StreamBytes stream;
    stream.Header(1);
    for (uint8_t selectedBit : {uint8_t(0), uint8_t(0x80)}) {
        StreamBytes node;
        // The old record keeps its states in one byte: 4 + 4 + 1 + 1 + 1 + 1 = 12 bytes, and 8 +
        // 12 = 20 around it. Bit 0x80 marks selection there. Visibility is not written, yet the
        // loaded node has to come out visible.
        node.I32(1).I32(20).I32(2).I32(12).I32(0).I32(18).U8(uint8_t(vsInitialized | selectedBit)).U8(50).U8(0).U8(0);
        stream.Raw(node.Bytes());
    }
    CaptionTree tree;
    tree.TreeOptions().SetSelectionOptions(toMultiSelect);
    ASSERT_EQ(LoadError(tree, stream.Bytes()), 0);
    ASSERT_EQ(tree.RootNodeCount(), 2u);
    PGridNode first = tree.RootNode()->FirstChild;
    EXPECT_TRUE(first->Has(vsVisible));
    EXPECT_FALSE(first->Has(vsSelected));
    EXPECT_TRUE(first->NextSibling->Has(vsSelected));
    EXPECT_EQ(tree.SelectedCount(), 1u);
    EXPECT_EQ(CheckSelectionInvariants(tree), "");
}

// A stored selection may be taken over only if the tree allows several selected nodes; otherwise
// both flags are dropped, giving 0 and not 1. The parent is stored expanded, so both nodes count
// as visible in either case.
TEST(NodeStream, SelectedNodesArriveSelectedOnlyWithMultiSelect)
{
    StreamBytes stream;
    stream.Header().I32(1).Raw(NodeChunkBytes(Parent | vsExpanded | vsSelected, QStringLiteral("p"),
                                              {NodeChunkBytes(Leaf | vsSelected, QStringLiteral("c"))}));
    for (bool multi : {true, false}) {
        SCOPED_TRACE(multi);
        CaptionTree tree;
        if (multi)
            tree.TreeOptions().SetSelectionOptions(toMultiSelect);
        ASSERT_EQ(LoadError(tree, stream.Bytes()), 0);
        EXPECT_EQ(tree.SelectedCount(), multi ? 2u : 0u);
        EXPECT_EQ(tree.VisibleCount(), 2u);
        EXPECT_EQ(CheckSelectionInvariants(tree), "");
        EXPECT_EQ(CheckTreeInvariants(tree), "");
    }
}

// The writer stores 8 bytes per node. Reading 4 leaves a rest that must be skipped before the
// second node, reading 8 fits, and asking for 100 must not reach into what follows.
TEST(NodeStream, UserChunkReaderSeesOnlyItsChunk)
{
    struct Case
    {
        int request; // bytes the handler asks for
        int64_t got;
        int error;
    };
    const Case cases[] = {{4, 4, 0}, {8, 8, 0}, {100, 8, 2006}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        CaptionTree writer;
        writer.OnSaveNode = [](TBaseGridTree*, PGridNode, TStream& s) {
            const char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
            s.WriteBuffer(data, 8);
        };
        writer.Add(nullptr, QStringLiteral("first"));
        writer.Add(nullptr, QStringLiteral("second"));
        CaptionTree reader;
        // Starting at -1 shows whether the handler ran at all, since 0 would be a possible answer.
        int64_t got = -1;
        int64_t size = -1;
        reader.OnLoadNode = [&](TBaseGridTree*, PGridNode, TStream& s) {
            size = s.Size();
            std::vector<char> buffer(size_t(c.request), 0);
            // Read returns what it could get, so a request for 100 gives 8. ReadBuffer below
            // insists on the full amount and is what raises the error.
            got = s.Read(buffer.data(), c.request);
            if (c.request > 8)
                s.ReadBuffer(buffer.data(), c.request);
        };
        EXPECT_EQ(LoadError(reader, Save(writer)), c.error);
        EXPECT_EQ(size, 8);
        EXPECT_EQ(got, c.got);
        // The failing load started from an empty reader, so an empty outline means that the nodes
        // read so far were taken out again.
        EXPECT_EQ(reader.Outline(), c.error ? "" : "first,second");
    }
}

namespace {

// Where a handler found a node: its parent and level at that moment.
struct Arrival
{
    PGridNode Parent = nullptr;
    int Level = -1;
    bool operator==(const Arrival& other) const { return Parent == other.Parent && Level == other.Level; }
};

// Takes a picture of the node's place while a handler runs, to compare with its final place. A
// node not yet linked and a top-level node both give level 0, but the first has a null parent and
// the second the root, so they still differ.
Arrival ArrivalOf(TBaseGridTree& tree, PGridNode node)
{
    Arrival result{node->Parent, 0};
    // Counted by hand: a node that is not linked yet has no parent to walk.
    for (PGridNode run = node->Parent; run && run != tree.RootNode(); run = run->Parent)
        ++result.Level;
    return result;
}

// A tree whose nodes carry their caption as their own data, and which notes
// where each node was when its data and its caption were read.
class ArrivalTree : public CaptionTree
{
public:
    // Keyed by node address, so an entry means something only while that node lives. Two maps,
    // because data and text reach the tree through separate handlers.
    std::map<PGridNode, Arrival> SeenByLoad, SeenByText;

    ArrivalTree()
    {
        OnSaveNode = [this](TBaseGridTree*, PGridNode node, TStream& s) {
            const QByteArray bytes = Captions[node].toUtf8();
            s.WriteBuffer(bytes.constData(), bytes.size());
        };
        OnLoadNode = [this](TBaseGridTree*, PGridNode node, TStream& s) {
            SeenByLoad[node] = ArrivalOf(*this, node);
            std::vector<char> bytes(size_t(s.Size()));
            // Reads the chunk to its end and drops it. The caption is taken from OnNewText; this
            // handler is about when and where it is called.
            s.ReadBuffer(bytes.data(), s.Size());
        };
        OnNewText = [this](TBaseGridTree*, PGridNode node, TColumnIndex, const QString& text) {
            SeenByText[node] = ArrivalOf(*this, node);
            Captions[node] = text;
        };
    }

    // Every node that arrived was seen by both handlers where it is now.
    std::string CheckArrivals(size_t expected)
    {
        // The counts come first: a node that a handler missed has no entry, so the comparison
        // below could not notice it.
        if (SeenByLoad.size() != expected || SeenByText.size() != expected)
            return "handlers saw " + std::to_string(SeenByLoad.size()) + " and " +
                   std::to_string(SeenByText.size()) + " nodes";
        for (const auto* seen : {&SeenByLoad, &SeenByText}) {
            for (const auto& [node, arrival] : *seen) {
                // The place is worked out again from the finished tree. A node shown to a handler
                // before linking, or under a temporary parent, differs here.
                if (!(arrival == ArrivalOf(*this, node)))
                    return Captions[node].toStdString() + " was seen elsewhere than where it arrived";
            }
        }
        return "";
    }
};

} // namespace

// A handler may look at the parent or level of the node it is given, so both must be final by
// then, whichever way the node came. The chain x, y, z lands on levels 0 to 2 when loaded and 1 to
// 3 when put under d.
TEST(NodeStream, HandlersSeeEachNodeWhereItArrives)
{
    enum class Way
    {
        Load,
        Paste,
        MoveAcross
    };
    struct Case
    {
        const char* Name;
        Way How;
        const char* Outline;
    };
    const Case cases[] = {
        {"loading a stream", Way::Load, "x(y(z))"},
        {"pasting from the clipboard", Way::Paste, "d(x(y(z)))"},
        {"moving into another tree", Way::MoveAcross, "d(x(y(z)))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ArrivalTree source;
        PGridNode x = source.Add(nullptr, QStringLiteral("x"));
        PGridNode y = source.Add(x, QStringLiteral("y"));
        source.Add(y, QStringLiteral("z"));
        ArrivalTree target;
        PGridNode d = target.Add(nullptr, QStringLiteral("d"));
        // Drops what was noted while the test added d, so that just the three arriving nodes are
        // counted.
        target.SeenByText.clear();
        switch (c.How) {
        case Way::Load: {
            TMemoryStream stream;
            Fill(stream, Save(source));
            // Loading replaces the content, so d is gone from the expected outline; pasting and
            // moving keep it as the parent.
            target.LoadFromStream(stream);
            break;
        }
        case Way::Paste:
            // Copying works from the selection. Selecting x is enough, as its whole branch comes
            // along.
            source.SetSelected(x, true);
            source.CopyToClipboard();
            target.SetDefaultPasteMode(amAddChildLast);
            target.SetFocusedNode(d);
            ASSERT_TRUE(target.PasteFromClipboard());
            break;
        case Way::MoveAcross:
            source.MoveTo(x, d, amAddChildLast, false);
            break;
        }
        EXPECT_EQ(target.Outline(), c.Outline);
        // Three arrivals, for x, y and z. The existing d does not count.
        EXPECT_EQ(target.CheckArrivals(3), "");
        EXPECT_EQ(CheckTreeInvariants(target), "");
    }
}

// A paste has no replaced content to put back, so undoing it means removing the partly built
// nodes. The target must end as it began, with d alone and a consistent selection.
TEST(NodeStream, DataItsHandlerCannotReadLeavesAPasteUndone)
{
    ArrivalTree source;
    PGridNode x = source.Add(nullptr, QStringLiteral("x"));
    source.Add(x, QStringLiteral("y"));
    ArrivalTree target;
    PGridNode d = target.Add(nullptr, QStringLiteral("d"));
    // The handler wants more than its node's data holds.
    target.OnLoadNode = [](TBaseGridTree*, PGridNode, TStream& s) {
        char buffer[64];
        // Asks for 64 bytes where x stored the single byte of its caption, so the bounded stream
        // raises 2006 from inside the handler.
        s.ReadBuffer(buffer, sizeof(buffer));
    };
    source.SetSelected(x, true);
    source.CopyToClipboard();
    target.SetDefaultPasteMode(amAddChildLast);
    target.SetFocusedNode(d);
    // Stays 0 if the paste does not throw, which then fails the comparison with 2006.
    int error = 0;
    try {
        target.PasteFromClipboard();
    } catch (const EGridTreeError& e) {
        error = e.HelpContext();
    }
    EXPECT_EQ(error, 2006);
    EXPECT_EQ(target.Outline(), "d");
    EXPECT_EQ(CheckTreeInvariants(target), "");
    EXPECT_EQ(CheckSelectionInvariants(target), "");
}
