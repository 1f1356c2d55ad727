// The node stream: saving and loading whole trees, and the node chunks that
// the clipboard and drag and drop carry. Loading parses into nodes that are
// not yet part of the tree and links them only when everything was read, so
// a corrupt stream never leaves a half-loaded tree with wrong totals.
#include "components/GridTrees/BaseGridTree.h"
#include "platform/ScopeExit.h"

#include <QFileInfo>

#include <limits>

namespace {

// The header is six 16-bit units, 12 bytes in all: this start mark, V, T, the version, a space and
// the end mark. The version is stored as a plain number, not as a digit character.
constexpr char16_t StreamSignatureStart = 0x2045;
constexpr char16_t StreamSignatureEnd = 0x2046;
// The version that SaveToStream writes; LoadFromStream also accepts lower ones. Version 2 streams
// carry a count of top-level nodes after the header, 16-bit node states instead of 8-bit ones, and
// a reserved 32-bit field in each base chunk.
constexpr int StreamVersion = 2;
// Far above a million nodes with captions (about 60 MB).
constexpr int64_t MaxNodeStreamBytes = int64_t(1) << 30;

} // namespace

// Never returns: gseCorrupt and any value without a case of its own leave the switch and reach the
// last throw. The callers depend on this and go straight on to use the values they have just
// checked.
void RaiseGridStreamError(TGridStreamError error)
{
    switch (error) {
    case gseFormat:
        throw EGridTreeError(QStringLiteral("Unable to load tree structure, the format is wrong."), error);
    case gseVersion:
        throw EGridTreeError(QStringLiteral("Unable to load tree structure, the version is unknown."), error);
    case gseTruncated:
        throw EGridTreeError(QStringLiteral("Unable to load tree structure, not enough data available."), error);
    case gseAnchorMissing:
        throw EGridTreeError(QStringLiteral("Stream data corrupt. A node's anchor chunk is missing."), error);
    case gseCorrupt:
        break;
    }
    throw EGridTreeError(QStringLiteral("Stream data corrupt. Unexpected data after node's end position."), gseCorrupt);
}

// --- The chunk stream ------------------------------------------------------------------------------

int64_t TGridChunkStream::Read(void* buffer, int64_t count)
{
    // A request past the end is shortened, not refused: with 10 bytes and position 8, asking for 4
    // yields 2. A negative count reads nothing.
    const int64_t n = std::clamp<int64_t>(FSize - FPosition, 0, std::max<int64_t>(count, 0));
    if (n > 0)
        std::memcpy(buffer, FData + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

// The stream is a read-only view of bytes that belong to the load buffer, so writing and resizing
// both throw.
int64_t TGridChunkStream::Write(const void*, int64_t)
{
    throw EStreamError(QStringLiteral("Stream write error"));
}

// The result is the clamped position, not the requested one: in a chunk of 10 bytes, soEnd with
// offset 4 gives 10, and soCurrent with -20 from position 3 gives 0.
int64_t TGridChunkStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = 0;
    if (origin == TSeekOrigin::soCurrent)
        base = FPosition;
    else if (origin == TSeekOrigin::soEnd)
        base = FSize;
    // Kept inside the chunk: a reader cannot step out of it either way.
    FPosition = std::clamp<int64_t>(base + offset, 0, FSize);
    return FPosition;
}

void TGridChunkStream::SetSize(int64_t)
{
    throw EStreamError(QStringLiteral("Stream write error"));
}

// --- Writing -----------------------------------------------------------------------------------------

void TBaseGridTree::SaveToStream(TStream& stream, PGridNode node)
{
    // Everything is built in memory and handed over in one write. An exception from OnSaveNode or
    // an init handler therefore leaves the target stream untouched, and chunk sizes can be patched
    // without the target having to seek.
    TMemoryStream buffer;
    TGridChunkWriter writer(buffer);
    for (char16_t unit : {StreamSignatureStart, u'V', u'T', char16_t(StreamVersion), u' ', StreamSignatureEnd})
        writer.WriteUInt16(unit);
    // The hidden root itself is never written. Saving the whole tree stores its top-level nodes,
    // and the count must match the number of WriteNode calls that follow.
    writer.WriteInt32(node ? 1 : static_cast<int32_t>(FRoot->ChildCount));
    if (node) {
        WriteNode(buffer, node);
    } else {
        for (PGridNode run = FRoot->FirstChild; run; run = run->NextSibling)
            WriteNode(buffer, run);
    }
    stream.WriteBuffer(buffer.Memory(), buffer.Size());
}

void TBaseGridTree::WriteNode(TMemoryStream& stream, PGridNode node)
{
    // InitNode has to come first, because it can set the vsHasChildren flag that the second test
    // looks at. Without the option, a node that was never initialised is written as it stands,
    // with no children.
    if (FOptions->MiscOptions() & toInitOnSave) {
        if (!node->Has(vsInitialized))
            InitNode(node);
        if (node->Has(vsHasChildren) && node->ChildCount == 0)
            InitChildren(node);
    }
    const int64_t start = stream.Position();
    TGridChunkWriter writer(stream);
    writer.WriteInt32(NodeChunk);
    // A placeholder for the size, which is known only after the contents are written;
    // FinishChunkHeader fills it in.
    writer.WriteInt32(0);
    WriteChunks(stream, node);
    FinishChunkHeader(stream, start, stream.Position());
}

// Writes the contents of a node chunk: a base chunk, which also encloses the complete node chunks
// of the children, then an optional user chunk. The fixed fields of the base chunk take 17 bytes,
// so a leaf without user data has a 25-byte base chunk and a 33-byte node chunk, headers included.
void TBaseGridTree::WriteChunks(TMemoryStream& stream, PGridNode node)
{
    TGridChunkWriter writer(stream);
    const int64_t start = stream.Position();
    writer.WriteInt32(BaseChunk);
    writer.WriteInt32(0);
    // The children of a node that was never initialised are not written, so
    // the count says none: every stream written reads back as it was.
    const bool withChildren = node->Has(vsInitialized);
    // Counted along the sibling links, the same walk that writes the children below, so the stored
    // number cannot differ from the chunks that follow.
    int32_t childCount = 0;
    if (withChildren) {
        for (PGridNode run = node->FirstChild; run; run = run->NextSibling)
            ++childCount;
    }
    writer.WriteInt32(childCount);
    writer.WriteInt32(node->NodeHeight);
    // The order and width of these fields must stay in step with the BaseChunk case of ReadChunk.
    writer.WriteUInt16(node->States & StoredNodeStates);
    writer.WriteUInt8(node->Align);
    writer.WriteUInt8(node->CheckState);
    writer.WriteUInt8(node->CheckType);
    writer.WriteInt32(0);
    if (withChildren) {
        for (PGridNode run = node->FirstChild; run; run = run->NextSibling)
            WriteNode(stream, run);
    }
    FinishChunkHeader(stream, start, stream.Position());

    const int64_t userStart = stream.Position();
    writer.WriteInt32(UserChunk);
    writer.WriteInt32(0);
    DoSaveNode(node, stream);
    // Position and size both still at the end of the 8-byte header mean that the handler wrote
    // nothing. The header is then taken back, and the next chunk starts where it stood.
    if (stream.Position() == userStart + 8 && stream.Size() == userStart + 8) {
        stream.SetSize(userStart);
        stream.SetPosition(userStart);
    } else {
        FinishChunkHeader(stream, userStart, stream.Position());
    }
}

// The size field lies 4 bytes into the header and counts only what follows the header: a chunk
// from 100 to 133 gets 25 at offset 104. The position returns to the end so that the next chunk is
// appended there.
void TBaseGridTree::FinishChunkHeader(TMemoryStream& stream, int64_t startPos, int64_t endPos)
{
    stream.SetPosition(startPos + 4);
    TGridChunkWriter(stream).WriteInt32(static_cast<int32_t>(endPos - startPos - 8));
    stream.SetPosition(endPos);
}

void TBaseGridTree::DoSaveNode(PGridNode node, TStream& stream)
{
    if (OnSaveNode)
        OnSaveNode(this, node, stream);
}

// --- Reading -----------------------------------------------------------------------------------------

void TBaseGridTree::LoadFromFile(const QString& fileName)
{
    // Only a regular file: a FIFO or a device would block or never end.
    const QFileInfo info(fileName);
    // A missing file passes this test and is left to TFileStream.
    if (info.exists() && !info.isFile())
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". Not a regular file").arg(fileName));
    TFileStream stream(fileName, fmOpenRead);
    LoadFromStream(stream);
}

void TBaseGridTree::LoadFromStream(TStream& stream)
{
    // A read-only tree returns quietly, with the stream position and the nodes unchanged.
    if (FOptions->MiscOptions() & toReadOnly)
        return;
    // The tree data may start in the middle of a stream, so positions inside the buffer are
    // relative to this one.
    const int64_t start = stream.Position();
    const int64_t available = std::max<int64_t>(stream.Size() - start, 0);
    // The whole stream is held in memory while it is parsed.
    if (available > MaxNodeStreamBytes)
        RaiseGridStreamError(gseCorrupt);
    QByteArray bytes(static_cast<qsizetype>(available), Qt::Uninitialized);
    const int64_t got = available > 0 ? stream.Read(bytes.data(), available) : 0;
    // The reader is bounded by what was really read, which may be less than was asked for.
    // Deferred user chunks keep plain pointers to their data, so `bytes` and `reader` must live
    // until LinkDetachedNodes is done.
    TGridChunkReader reader(reinterpret_cast<const uint8_t*>(bytes.constData()), got);

    // Twelve bytes are the six header units; anything shorter, an empty stream included, is
    // reported as truncated rather than as a wrong format.
    if (got < 12)
        RaiseGridStreamError(gseTruncated);
    char16_t header[6];
    for (char16_t& unit : header)
        unit = reader.ReadUInt16();
    if (header[0] != StreamSignatureStart || header[1] != u'V' || header[2] != u'T' || header[5] != StreamSignatureEnd)
        RaiseGridStreamError(gseFormat);
    const int version = header[3];
    if (version >= 3)
        RaiseGridStreamError(gseVersion);
    // -1 stands for "no count stored", as in streams before version 2; nodes are then read until
    // the data ends.
    int64_t count = -1;
    if (version == 2) {
        count = reader.ReadInt32();
        if (count < 0)
            RaiseGridStreamError(gseCorrupt);
    }

    TDetachedNodes parsed;
    {
        TGridTreeUpdateScope update(*this);
        parsed = ReadDetachedNodes(reader, version, count);
    }
    // The read above took in the rest of the stream, so the position is set back to just behind
    // the tree, where a caller's own data may follow. From start 100, a header of 12, a count of 4
    // and one 33-byte leaf lead to 149.
    stream.SetPosition(start + reader.Position());
    // The old nodes go only after the structure was parsed without error. OnLoadNode runs later,
    // while linking, when they are already gone.
    Clear();
    {
        TGridTreeUpdateScope update(*this);
        LinkDetachedNodes(parsed, FRoot, amAddChildLast);
    }
    // nullptr tells the handler that a whole tree arrived, not a single node.
    DoNodeCopied(nullptr);
}

// A positive count is used up node by node, while a negative one never changes and lets the end of
// the data stop the loop. With a count of 3 and two chunks present, 1 remains and the data is
// reported as truncated.
TBaseGridTree::TDetachedNodes TBaseGridTree::ReadDetachedNodes(TGridChunkReader& reader, int version, int64_t count)
{
    TDetachedNodes parsed;
    std::vector<PGridNode>& nodes = parsed.Nodes;
    auto freeAll = ScopeExit([&] {
        for (PGridNode node : nodes)
            FreeDetachedNode(node);
    });
    // The owner's handlers wait until the nodes are linked where they arrive.
    FDeferredChunks = &parsed.Chunks;
    // The pointer refers to a local object, so it must be reset on every way out, exceptions
    // included.
    auto stopDeferring = ScopeExit([this] { FDeferredChunks = nullptr; });
    while (count != 0 && reader.Position() < reader.Size()) {
        if (count > 0)
            --count;
        PGridNode node = MakeNewNode();
        // Listed before it is read, so that an error inside ReadNode frees this node as well.
        nodes.push_back(node);
        ReadNode(reader, version, node, 0);
    }
    // A count larger than the chunks present: the data was cut short.
    if (count > 0)
        RaiseGridStreamError(gseTruncated);
    // From here on the caller owns the nodes and has to link or free them.
    freeAll.Release();
    return parsed;
}

// Works in two passes: all subtrees are connected first, then the user chunks are applied, so a
// handler finds its node in place with all its relatives. If a handler throws, every subtree that
// arrived is deleted again and the exception goes on. With amInsertAfter the destination moves
// along: A and B inserted after X give X, A, B.
void TBaseGridTree::LinkDetachedNodes(const TDetachedNodes& parsed, PGridNode destination, TVTNodeAttachMode mode)
{
    for (PGridNode node : parsed.Nodes) {
        InternalAddFromStream(node, destination, mode);
        // Several subtrees keep their order after the destination.
        if (mode == amInsertAfter)
            destination = node;
    }
    try {
        for (const TDeferredChunk& chunk : parsed.Chunks)
            ApplyChunk(chunk);
    } catch (...) {
        TGridTreeUpdateScope update(*this);
        for (PGridNode node : parsed.Nodes)
            DeleteNode(node);
        throw;
    }
}

// Queues the chunk while ReadDetachedNodes is running and applies it at once otherwise. Only the
// pointer is queued, not the data.
void TBaseGridTree::DeferChunk(PGridNode node, int32_t type, const uint8_t* bytes, int32_t size)
{
    const TDeferredChunk chunk{node, type, bytes, size};
    if (FDeferredChunks)
        FDeferredChunks->push_back(chunk);
    else
        ApplyChunk(chunk);
}

void TBaseGridTree::ApplyChunk(const TDeferredChunk& chunk)
{
    if (chunk.Type != UserChunk)
        return;
    // The handler gets a stream over its own chunk alone, so it cannot read into the next node
    // whatever it expects to find.
    TGridChunkStream stream(chunk.Bytes, chunk.Size);
    try {
        DoLoadNode(chunk.Node, stream);
    } catch (const EStreamError&) {
        // The owner's reader ran out of its chunk.
        RaiseGridStreamError(gseCorrupt);
    }
}

// Reads one node chunk and everything nested in it. PushLimit narrows the reader to the current
// chunk and returns the previous limit, which PopLimit restores, so the two must stay paired at
// both levels. ReadNode and ReadChunk call each other for the children.
void TBaseGridTree::ReadNode(TGridChunkReader& reader, int version, PGridNode node, int depth)
{
    int32_t type = 0;
    int32_t size = 0;
    const int64_t end = reader.ReadChunkHeader(type, size);
    if (type != NodeChunk)
        RaiseGridStreamError(gseAnchorMissing);
    const int64_t outer = reader.PushLimit(end);
    while (reader.Position() < end) {
        int32_t subType = 0;
        int32_t subSize = 0;
        const int64_t subEnd = reader.ReadChunkHeader(subType, subSize);
        const int64_t nodeLimit = reader.PushLimit(subEnd);
        ReadChunk(reader, version, node, subType, subSize, depth);
        // Whatever a chunk's reader left unread is passed over.
        reader.Skip(subEnd - reader.Position());
        reader.PopLimit(nodeLimit);
    }
    reader.PopLimit(outer);
}

bool TBaseGridTree::ReadChunk(TGridChunkReader& reader, int version, PGridNode node, int32_t chunkType,
                              int32_t chunkSize, int depth)
{
    switch (chunkType) {
    case BaseChunk: {
        const int32_t childCount = reader.ReadInt32();
        const int32_t height = reader.ReadInt32();
        uint16_t states;
        if (version < 2) {
            // Both cases end up visible, because bit 7 stays set beside the added flag: 0x81
            // becomes 0x181, selected and visible, and 0x01 becomes 0x81.
            const uint8_t old = reader.ReadUInt8();
            // Bit 7 meant "selected" once; it is "visible" now.
            states = old & 0x80 ? uint16_t(old | vsSelected) : uint16_t(old | vsVisible);
        } else {
            states = reader.ReadUInt16();
        }
        const uint8_t align = reader.ReadUInt8();
        const uint8_t checkState = reader.ReadUInt8();
        const uint8_t checkType = reader.ReadUInt8();
        if (version >= 2)
            reader.ReadInt32(); // reserved
        // Checked before anything is stored in the node. The height is 32 bits wide in the stream
        // but 16 in the node, so 70000 is refused instead of being cut down. A huge child count
        // costs nothing, as the loop below also stops at the end of the chunk.
        if (childCount < 0 || height < 0 || height > std::numeric_limits<uint16_t>::max() ||
            checkState > csMixedPressed || checkType > ctButton)
            RaiseGridStreamError(gseCorrupt);
        // Flags that only live while an operation runs never come from outside.
        node->States = states & StoredNodeStates & ~(vsClearing | vsToggling);
        node->NodeHeight = static_cast<uint16_t>(height);
        // Only the node's own height for now; InternalAddFromStream works out the totals once the
        // subtree is complete.
        node->TotalHeight = node->NodeHeight;
        node->Align = align;
        node->CheckState = checkState;
        node->CheckType = checkType;
        // Only children inside this chunk belong to the node.
        int32_t read = 0;
        while (read < childCount && reader.Position() < reader.Limit()) {
            // Top-level nodes have depth 0, so a stream may nest MaxNodeStreamDepth levels. This
            // bounds the recursion, which would otherwise go as deep as the data says.
            if (depth + 1 >= MaxNodeStreamDepth)
                RaiseGridStreamError(gseCorrupt);
            PGridNode child = MakeNewNode();
            // Linked before it is read, so that an error frees it with the rest.
            child->Index = static_cast<uint32_t>(read);
            node->LinkLastChild(child);
            NoteSiblingOrderChange();
            // Counts the children really read, not the number declared in the stream.
            ++node->ChildCount;
            ++read;
            ReadNode(reader, version, child, depth + 1);
        }
        // Bytes left after the declared children are an error here, although ReadNode would pass
        // over them.
        if (reader.Position() != reader.Limit())
            RaiseGridStreamError(gseCorrupt);
        if (node->ChildCount > 0)
            node->Include(vsHasChildren);
        return true;
    }
    case UserChunk:
        // An empty user chunk is dropped, so OnLoadNode is not called for it.
        if (chunkSize > 0)
            DeferChunk(node, UserChunk, reader.Bytes(chunkSize), chunkSize);
        return true;
    default:
        // Unknown chunk types are passed over, and false tells the caller that nothing was taken
        // from them.
        reader.Skip(chunkSize);
        return false;
    }
}

// Passes over a node with its whole subtree in one step, since the size of a node chunk covers all
// that is nested in it. No node is created.
void TBaseGridTree::SkipNode(TGridChunkReader& reader)
{
    int32_t type = 0;
    int32_t size = 0;
    reader.ReadChunkHeader(type, size);
    if (type != NodeChunk)
        RaiseGridStreamError(gseAnchorMissing);
    reader.Skip(size);
}

void TBaseGridTree::DoLoadNode(PGridNode node, TStream& stream)
{
    if (OnLoadNode)
        OnLoadNode(this, node, stream);
}

void TBaseGridTree::FreeDetachedNode(PGridNode node)
{
    // Without recursion: the subtree may be as deep as the reader allows.
    std::vector<PGridNode> order;
    order.push_back(node);
    // Goes by index because the vector grows during the walk, which could invalidate iterators.
    // Parents come before their children: A with children B and C, and D below B, gives A, B, C,
    // D.
    for (size_t i = 0; i < order.size(); ++i) {
        for (PGridNode run = order[i]->FirstChild; run; run = run->NextSibling)
            order.push_back(run);
    }
    // Backwards, so that children are freed before their parents: D, C, B, A. All links were read
    // beforehand, and no freed node is visited again.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        DoFreeNode(*it);
}

void TBaseGridTree::InternalAddFromStream(PGridNode node, PGridNode destination, TVTNodeAttachMode mode)
{
    GridTreeAssert(node != FRoot, "The root node cannot be loaded from stream.");
    // The totals are completed while the subtree still stands alone, before it becomes part of the
    // tree.
    FixupTotalCount(node);
    FixupTotalHeight(node);
    InternalConnectNode(node, destination, this, mode);
    // The selection array learns of the selected nodes that arrived.
    TNodeArray selected;
    // Without multiple selection the arriving nodes lose their selected flag and the current
    // selection stays as it is.
    const bool multiSelect = FOptions->SelectionOptions() & toMultiSelect;
    PGridNode run = node;
    // Visits the subtree in depth-first order without recursion: down to the first child,
    // otherwise to the next sibling, climbing while there is none. Climbing stops at `node`, so
    // its siblings in the tree are never touched.
    while (run) {
        if (run->Has(vsSelected)) {
            if (multiSelect)
                selected.push_back(run);
            else
                run->Exclude(vsSelected);
        }
        if (run->FirstChild) {
            run = run->FirstChild;
            continue;
        }
        while (run != node && !run->NextSibling)
            run = run->Parent;
        run = run == node ? nullptr : run->NextSibling;
    }
    if (!selected.empty()) {
        // Cleared first: InternalAddToSelection never inserts a selected node.
        for (PGridNode n : selected)
            n->Exclude(vsSelected);
        InternalAddToSelection(selected, static_cast<int>(selected.size()), true);
    }
    InvalidateCache();
}

bool TBaseGridTree::DoNodeCopying(PGridNode node, PGridNode target)
{
    // Copying is allowed unless a handler objects.
    bool allowed = true;
    if (OnNodeCopying)
        OnNodeCopying(this, node, target, allowed);
    return allowed;
}

void TBaseGridTree::DoNodeCopied(PGridNode node)
{
    if (OnNodeCopied)
        OnNodeCopied(this, node);
}
