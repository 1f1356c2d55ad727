// Arbitrary bytes loaded as a node stream (first byte even) or pasted as the
// tree's clipboard payload (first byte odd) never crash. A rejected input
// raises only the tree's stream errors and leaves the tree exactly as it was;
// an accepted one leaves totals that equal a full walk and saves again to a
// stream that loads to the same tree.
#include "../components/GridTrees/ClipboardTestSupport.h"
#include "FuzzApplication.h"
#include "platform/Streams.h"

#include <QMimeData>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The totals the tree keeps, recounted by walking every node.
bool TotalsMatchWalk(TBaseGridTree& tree)
{
    uint32_t count = 0;
    for (PGridNode run = tree.GetFirstNoInit(); run; run = tree.GetNextNoInit(run))
        ++count;
    uint32_t visible = 0;
    for (PGridNode run = tree.GetFirstVisibleNoInit(); run; run = tree.GetNextVisibleNoInit(run))
        ++visible;
    return count == tree.TotalCountNoInit() && visible == tree.VisibleCount();
}

void Fill(TMemoryStream& stream, const uint8_t* data, size_t size)
{
    if (size > 0)
        stream.WriteBuffer(data, static_cast<int64_t>(size));
    stream.SetPosition(0);
}

std::string Snapshot(orvtest::CaptionTree& tree)
{
    TMemoryStream saved;
    tree.SaveToStream(saved);
    return std::string(reinterpret_cast<const char*>(saved.Memory()), size_t(saved.Size())) + tree.Outline();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureFuzzApplication();
    orvtest::CaptionTree tree;
    tree.TreeOptions().SetSelectionOptions(toMultiSelect);
    PGridNode parent = tree.Add(nullptr, QStringLiteral("a"));
    tree.Add(parent, QStringLiteral("b"));
    tree.Add(nullptr, QStringLiteral("c"));
    tree.SetFocusedNode(parent);
    const std::string before = Snapshot(tree);

    const bool paste = size > 0 && (data[0] & 1);
    if (size > 0) {
        ++data;
        --size;
    }
    bool accepted = true;
    try {
        if (paste) {
            QMimeData mime;
            mime.setData(QStringLiteral("application/x-orv-grid-tree-data"),
                         QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
            tree.ProcessMimeData(nullptr, &mime, tree.FocusedNode(), amInsertAfter, false);
        } else {
            TMemoryStream input;
            Fill(input, data, size);
            tree.LoadFromStream(input);
        }
    } catch (const EGridTreeError& e) {
        if (e.HelpContext() < 2002 || e.HelpContext() > 2006)
            std::abort();
        accepted = false;
    }
    if (!TotalsMatchWalk(tree))
        std::abort();
    if (!accepted) {
        if (Snapshot(tree) != before)
            std::abort();
        return 0;
    }
    TMemoryStream saved;
    tree.SaveToStream(saved);
    const std::string outline = tree.Outline();
    orvtest::CaptionTree copy;
    saved.SetPosition(0);
    copy.LoadFromStream(saved);
    if (copy.Outline() != outline || !TotalsMatchWalk(copy))
        std::abort();
    return 0;
}
