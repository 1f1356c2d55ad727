// Cut, copy and paste through the clipboard, the insertion of tree data
// that arrives from the clipboard or a drop, and moving nodes within a tree
// or between trees of this process.
#include "components/GridTrees/BaseGridTree.h"
#include "platform/ScopeExit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QtEndian>

#include <optional>
#include <unistd.h>
#include <unordered_map>

namespace {

// Trees of this process by token. Data objects name their tree by token,
// never by address, so a stale or foreign reference finds nothing.
struct TTreeRegistry
{
    // The pointers do not own their trees. Each entry is made by RegisterTreeInstance and must be
    // erased by UnregisterTreeInstance before the tree dies, because lookups hand the pointer out
    // unchecked.
    std::unordered_map<uint64_t, TBaseGridTree*> ByToken;
};

TTreeRegistry& Trees()
{
    // Built on first use, so a tree can register however early it is created.
    static TTreeRegistry registry;
    return registry;
}

} // namespace

// Gives the tree its token and enters it in the registry, which is what lets a data object lead
// back to it.
void TBaseGridTree::RegisterTreeInstance()
{
    EnsureTreeClipboardFormats();
    TTreeRegistry& trees = Trees();
    // Draws again on zero or on a token another live tree holds. A repeated token would overwrite
    // that tree's entry, and its data objects would then lead to this tree.
    do
        FTreeToken = QRandomGenerator::system()->generate64();
    while (FTreeToken == 0 || trees.ByToken.count(FTreeToken));
    trees.ByToken[FTreeToken] = this;
    viewport()->setAcceptDrops(FOptions->MiscOptions() & toAcceptOLEDrop);
}

void TBaseGridTree::UnregisterTreeInstance()
{
    Trees().ByToken.erase(FTreeToken);
}

TBaseGridTree* TBaseGridTree::TreeOfNode(PGridNode node)
{
    // The hidden root knows its tree; a node not linked into one has none.
    return node ? ::TreeOfNode(node) : nullptr;
}

// Resolves the reference in a data object to a live tree of this process. Missing or undecodable
// data, another process or a tree that has unregistered all give null, which callers take as "no
// source tree".
TBaseGridTree* TBaseGridTree::GetTreeFromDataObject(const QMimeData* data)
{
    if (!data || !data->hasFormat(MimeTreeReference))
        return nullptr;
    TTreeReference reference;
    // Tokens are unique only within one process, so the process id must match before the token is
    // looked up.
    if (!DecodeTreeReference(data->data(MimeTreeReference), reference) ||
        reference.Process != static_cast<uint32_t>(::getpid()))
        return nullptr;
    const auto& byToken = Trees().ByToken;
    const auto it = byToken.find(reference.Tree);
    return it == byToken.end() ? nullptr : it->second;
}

// --- Formats and rendering -------------------------------------------------------------------------------

std::vector<const TClipboardFormatEntry*> TBaseGridTree::GetNativeClipboardFormats() const
{
    // An empty list of allowed formats offers every format of the class.
    const QStringList allowed = FClipboardFormats->ToStringList();
    std::vector<const TClipboardFormatEntry*> formats = EnumerateTreeClipboardFormats(*this, &allowed);
    // Runs after the filter of allowed formats, so the handler gets the filtered list and can add
    // to it or take from it.
    DoGetUserClipboardFormats(formats);
    return formats;
}

void TBaseGridTree::DoGetUserClipboardFormats(std::vector<const TClipboardFormatEntry*>& formats) const
{
    if (OnGetUserClipboardFormats)
        OnGetUserClipboardFormats(const_cast<TBaseGridTree*>(this), formats);
}

// Writes the cut or copied nodes, or else the selected ones, one after another behind a 4-byte
// little-endian length that does not count itself. With 20 bytes of nodes the result has 24 bytes
// and starts with the number 20; ProcessMimeData reads this layout back.
QByteArray TBaseGridTree::RenderNativeData(bool forClipboard)
{
    const TNodeArray nodes = forClipboard ? GetSortedCutCopySet(true) : GetSortedSelection(true);
    TMemoryStream stream;
    // Leaves room for the length, which is known only after the nodes are written.
    stream.SetSize(4);
    stream.SetPosition(4);
    for (PGridNode node : nodes)
        WriteNode(stream, node);
    // No node was written, so the result is a null array and not a bare length of zero.
    if (stream.Size() == 4)
        return QByteArray();
    qToLittleEndian<uint32_t>(static_cast<uint32_t>(stream.Size() - 4), stream.Memory());
    return QByteArray(reinterpret_cast<const char*>(stream.Memory()), static_cast<qsizetype>(stream.Size()));
}

// Replaces this tree's live data object on the clipboard, which renders on request, with plain
// data rendered now, so the contents no longer depend on the tree.
void TBaseGridTree::FlushClipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    // Only an object of this very tree is replaced; whatever another program or tree has put there
    // since stays.
    const auto* data = dynamic_cast<const TGridDataObject*>(clipboard->mimeData());
    if (!data || data->Owner() != this)
        return;
    // What other programs can still use without this tree: its texts.
    auto* texts = new QMimeData;
    DoStateChange(tsClipboardFlushing);
    auto leave = ScopeExit([this] { DoStateChange(0, tsClipboardFlushing); });
    for (const QString& mimeType : data->formats()) {
        if (mimeType == MimeTreeData || mimeType == MimeTreeReference)
            continue;
        QByteArray bytes;
        // A format that fails to render is left out, and the others still reach the clipboard.
        try {
            bytes = RenderMimeData(mimeType, true);
        } catch (const std::exception&) {
            continue;
        }
        if (!bytes.isNull())
            texts->setData(mimeType, bytes);
    }
    // The clipboard takes ownership of the new data and drops the old data object, all while the
    // flushing state is still set.
    clipboard->setMimeData(texts);
}

// --- Cut, copy and paste ------------------------------------------------------------------------------

void TBaseGridTree::CopyToClipboard()
{
    if (SelectedCount() == 0)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The previous data object goes now; a cut or copy of this tree it stood for ends with it.
    clipboard->setMimeData(CreateDataObject(true));
    // Marks and state are set after the exchange, because ending an earlier cut or copy clears
    // them across the whole tree.
    MarkCutCopyNodes();
    DoStateChange(tsCopyPending);
    Invalidate();
}

void TBaseGridTree::CutToClipboard()
{
    if (SelectedCount() == 0 || (FOptions->MiscOptions() & toReadOnly))
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(CreateDataObject(true));
    MarkCutCopyNodes();
    // A cut takes the place of a pending copy. PasteFromClipboard looks at this state of the
    // source tree to decide between moving and copying.
    DoStateChange(tsCutPending, tsCopyPending);
    Invalidate();
}

bool TBaseGridTree::PasteFromClipboard()
{
    if (FOptions->MiscOptions() & toReadOnly)
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data)
        throw EGridTreeError(QStringLiteral("Clipboard operation failed."), 2007);
    TBaseGridTree* source = GetTreeFromDataObject(data);
    // Read before the paste, since the moves and their handlers run in between and the clean-up
    // below must match the way the paste was done.
    const bool isCut = source && source->InState(tsCutPending);
    const bool result = ProcessMimeData(source, data, FFocusedNode, FDefaultPasteMode, isCut);
    if (source) {
        if (isCut) {
            // The moved nodes left the cut set; the ones whose move was
            // refused stay where they are, no longer marked.
            source->CancelCutOrCopy();
        } else {
            // With no cut pending this returns at once, so the copied nodes keep their marks and
            // can be pasted again.
            source->FinishCutOrCopy();
        }
    }
    return result;
}

void TBaseGridTree::CancelCutOrCopy()
{
    if (InState(tsCutPending | tsCopyPending)) {
        for (PGridNode run = GetFirstNoInit(); run; run = GetNextNoInit(run))
            run->Exclude(vsCutOrCopy);
        Invalidate();
    }
    DoStateChange(0, tsCutPending | tsCopyPending);
}

// Deletes the marked nodes with their subtrees and ends the cut; without a pending cut it does
// nothing, so a pending copy never loses nodes.
void TBaseGridTree::FinishCutOrCopy()
{
    if (!InState(tsCutPending))
        return;
    TGridTreeUpdateScope update(*this);
    PGridNode run = GetFirstNoInit();
    while (run) {
        if (run->Has(vsCutOrCopy)) {
            // The node after the subtree that goes.
            PGridNode next = run;
            // The successor must be found before the delete, and outside the subtree. If the
            // marked node is the last child of A and B follows A, the climb stops at A and the
            // walk goes on with B; if nothing follows up to the root, next becomes null and the
            // loop ends.
            while (next && !next->NextSibling && next->Parent != FRoot)
                next = next->Parent;
            next = next ? next->NextSibling : nullptr;
            DeleteNode(run);
            run = next;
        } else {
            run = GetNextNoInit(run);
        }
    }
    DoStateChange(0, tsCutPending);
}

// --- Inserting tree data ---------------------------------------------------------------------------------

bool TBaseGridTree::ProcessMimeData(TBaseGridTree* source, const QMimeData* data, PGridNode target,
                                    TVTNodeAttachMode mode, bool optimized)
{
    if (!data || !data->hasFormat(MimeTreeData) || (FOptions->MiscOptions() & toReadOnly) || mode == amNoWhere)
        return false;
    TGridTreeUpdateScope update(*this);
    if (!target)
        target = FRoot;
    // The root has no siblings, so "before" turns into its first child and "after" into its last.
    if (target == FRoot) {
        if (mode == amInsertBefore)
            mode = amAddChildFirst;
        else if (mode == amInsertAfter)
            mode = amAddChildLast;
    }
    if (optimized && source) {
        TNodeArray nodes = source->InState(tsOLEDragging) ? source->DragSelection() : source->GetSortedCutCopySet(true);
        // One bracket on the source for all moves: its repaint and cache work runs once.
        std::optional<TGridTreeUpdateScope> sourceUpdate;
        if (source != this)
            sourceUpdate.emplace(*source);
        // The target stays fixed, so the order of the moves decides the order of the result.
        // Inserting A, B, C before the target or at the end works forward; placing them after
        // target T goes C, B, A, each directly behind T, which gives T, A, B, C.
        const bool forward = mode == amInsertBefore || mode == amAddChildLast;
        for (size_t i = 0; i < nodes.size(); ++i) {
            PGridNode node = nodes[forward ? i : nodes.size() - 1 - i];
            // Entries of the drag selection that an earlier move took along are gone.
            if (!node || (source->InState(tsOLEDragging) && !source->IsInDragSelection(node)))
                continue;
            // A node cannot go to itself or below itself. Such nodes are passed over here, as
            // MoveTo would throw for a target inside the moved subtree and break off the remaining
            // moves.
            if (node != target && !HasAsParent(target, node))
                source->MoveTo(node, target, mode, false);
        }
        // True says that the request was handled, not that every node moved: handlers may have
        // refused some.
        return true;
    }

    const QByteArray bytes = data->data(MimeTreeData);
    if (bytes.size() < 4)
        return false;
    const uint32_t length = qFromLittleEndian<uint32_t>(bytes.constData());
    // A length beyond the bytes present is an error, while extra bytes after the stated length are
    // ignored. The size check above keeps the subtraction from going below zero.
    if (length > uint32_t(bytes.size() - 4))
        RaiseGridStreamError(gseTruncated);
    TGridChunkReader reader(reinterpret_cast<const uint8_t*>(bytes.constData()) + 4, length);
    // Everything is parsed before the first node is linked.
    const TDetachedNodes parsed = ReadDetachedNodes(reader, 2);
    LinkDetachedNodes(parsed, target, mode);
    for (PGridNode node : parsed.Nodes) {
        // The handler is asked about nodes that are already linked, so a refusal has to delete the
        // node again.
        if (!DoNodeCopying(node, target)) {
            DeleteNode(node);
            continue;
        }
        DoNodeCopied(node);
        StructureChanged(node, crNodeCopied);
        // The next node is reported against the one accepted before it. For A and B after T the
        // handler sees A with T, then B with A; if A is refused, B is still asked with T.
        if (mode == amInsertAfter)
            target = node;
    }
    return true;
}

// --- Moving --------------------------------------------------------------------------------------------------

bool TBaseGridTree::DoNodeMoving(PGridNode node, PGridNode target)
{
    bool allowed = true;
    if (OnNodeMoving)
        OnNodeMoving(this, node, target, allowed);
    return allowed;
}

void TBaseGridTree::DoNodeMoved(PGridNode node)
{
    if (OnNodeMoved)
        OnNodeMoved(this, node);
}

// Moves a node, or just its children, to a place in this tree or another one. Within the tree the
// nodes are relinked and pointers to them stay valid; for another tree they are written to a
// stream, read there as new nodes and deleted here, so old pointers die. Must be called on the
// tree that holds the source.
void TBaseGridTree::MoveTo(PGridNode source, PGridNode target, TVTNodeAttachMode mode, bool childrenOnly)
{
    if (source)
        GridTreeAssert(TreeOfNode(source) == this, "The source tree must contain the source node.");
    // Source and target may be the same node only here: its children then move out to become its
    // siblings.
    const bool siblingsOfItself = childrenOnly && (mode == amInsertBefore || mode == amInsertAfter);
    if ((source == target && !siblingsOfItself) || mode == amNoWhere || !source || source == FRoot ||
        (FOptions->MiscOptions() & toReadOnly))
        return;
    TBaseGridTree* targetTree = this;
    // Without a target the nodes go to the front of this tree's root, whatever mode was passed.
    if (!target) {
        target = FRoot;
        mode = amAddChildFirst;
    } else {
        targetTree = TreeOfNode(target);
        GridTreeAssert(targetTree != nullptr, "Invalid parameter.");
    }
    if (target == targetTree->FRoot) {
        if (mode == amInsertBefore)
            mode = amAddChildFirst;
        else if (mode == amInsertAfter)
            mode = amAddChildLast;
    } else if (!target->Has(vsInitialized)) {
        targetTree->InitNode(target);
    } else if (target->Has(vsHasChildren) && target->ChildCount == 0) {
        // Announced children are created before the move. Otherwise the moved nodes would make the
        // child count non-zero, and a check for zero like this one would no longer create them.
        targetTree->InitChildren(target);
    }

    // The hidden root is not shown to handlers; they get null for the top level.
    const bool allowed = DoNodeMoving(source, target == targetTree->FRoot ? nullptr : target);
    bool sourceGone = false;
    if (allowed) {
        if (targetTree == this) {
            if (HasAsParent(target, source))
                throw EGridTreeError(QStringLiteral("Target node cannot be a child node of the node to be moved."),
                                     2001);
            // Moved nodes leave the drag selection: nothing deletes them after the drop.
            if (!FDragSelectionSet.empty()) {
                FDragSelectionSet.erase(source);
                for (PGridNode run = source->FirstChild; childrenOnly && run; run = run->NextSibling)
                    FDragSelectionSet.erase(run);
            }
            if (!childrenOnly) {
                InternalDisconnectNode(source, true);
                InternalConnectNode(source, target, this, mode);
                DoNodeMoved(source);
            } else if (mode == amAddChildFirst) {
                // Each child goes in front of those moved before it, so the walk starts at the
                // last: 3, then 2, then 1 ends as 1, 2, 3.
                for (PGridNode run = source->LastChild; run;) {
                    // Taken before the node is disconnected, because relinking changes its sibling
                    // pointers.
                    PGridNode previous = run->PrevSibling;
                    InternalDisconnectNode(run, true);
                    InternalConnectNode(run, target, this, mode);
                    DoNodeMoved(run);
                    run = previous;
                }
            } else {
                for (PGridNode run = source->FirstChild; run;) {
                    PGridNode next = run->NextSibling;
                    InternalDisconnectNode(run, true);
                    InternalConnectNode(run, target, this, mode);
                    DoNodeMoved(run);
                    run = next;
                }
            }
        } else {
            TMemoryStream stream;
            if (childrenOnly) {
                for (PGridNode run = source->FirstChild; run; run = run->NextSibling)
                    WriteNode(stream, run);
            } else {
                WriteNode(stream, source);
            }
            {
                TGridTreeUpdateScope update(*targetTree);
                TGridChunkReader reader(stream.Memory(), stream.Size());
                // The whole stream is parsed before anything is linked, and the source is deleted
                // only afterwards, so an error while reading leaves the source nodes in place.
                const TDetachedNodes parsed = targetTree->ReadDetachedNodes(reader, 2);
                targetTree->LinkDetachedNodes(parsed, target, mode);
                for (PGridNode node : parsed.Nodes)
                    targetTree->DoNodeMoved(node);
            }
            TGridTreeUpdateScope update(*this);
            if (childrenOnly) {
                DeleteChildren(source);
            } else {
                DeleteNode(source);
                sourceGone = true;
            }
        }
    }
    InvalidateCache();
    // Inside an update bracket this is left to its final EndUpdate, so a series of moves does not
    // pay for it each time.
    if (FUpdateCount == 0 && allowed) {
        ValidateCache();
        UpdateScrollBars(true);
        Invalidate();
        if (targetTree != this)
            targetTree->Invalidate();
    }
    // After a move to another tree the source node is deleted, so null is passed instead of a dead
    // pointer. When only its children moved, the node still exists and is named.
    StructureChanged(sourceGone ? nullptr : source, crNodeMoved);
}
