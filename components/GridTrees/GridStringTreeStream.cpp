// The string tree's part of the node stream: the caption of the main column.
#include "components/GridTrees/GridStringTree.h"

void TCustomGridStringTree::WriteChunks(TMemoryStream& stream, PGridNode node)
{
    TBaseGridTree::WriteChunks(stream, node);
    // Only an initialised node below the root has its caption saved, and an empty caption writes
    // no chunk at all, so a node read back without one gets no DoNewText call.
    if (!(StringTreeOptions().StringOptions() & toSaveCaptions) || node == FRoot || !node->Has(vsInitialized))
        return;
    const QString caption = Text(node, MainColumn());
    if (caption.isEmpty())
        return;
    TGridChunkWriter writer(stream);
    writer.WriteInt32(CaptionChunk);
    // The size is in bytes, two for each UTF-16 unit: "Grid" writes 8, then four units.
    writer.WriteInt32(static_cast<int32_t>(caption.size() * 2));
    for (QChar c : caption)
        writer.WriteUInt16(c.unicode());
}

bool TCustomGridStringTree::ReadChunk(TGridChunkReader& reader, int version, PGridNode node, int32_t chunkType,
                                      int32_t chunkSize, int depth)
{
    if (chunkType != CaptionChunk)
        return TBaseGridTree::ReadChunk(reader, version, node, chunkType, chunkSize, depth);
    const int32_t length = chunkSize / 2;
    // The bytes are only set aside here; the caption reaches the node when ApplyChunk is given
    // this chunk.
    DeferChunk(node, CaptionChunk, reader.Bytes(int64_t(length) * 2), length * 2);
    return true;
}

void TCustomGridStringTree::ApplyChunk(const TDeferredChunk& chunk)
{
    if (chunk.Type != CaptionChunk) {
        TBaseGridTree::ApplyChunk(chunk);
        return;
    }
    const int32_t length = chunk.Size / 2;
    QString caption(length, Qt::Uninitialized);
    // Each unit is put together low byte first, whatever the machine's byte order: 0x41, 0x04
    // gives 0x0441.
    for (int32_t i = 0; i < length; ++i)
        caption[i] = QChar(char16_t(chunk.Bytes[2 * i] | (chunk.Bytes[2 * i + 1] << 8)));
    DoNewText(chunk.Node, MainColumn(), caption);
}
