// Entries of the two tables: creation, the id lookup, the walks over the
// entries and the trees' node handlers.
#include "document/Language.h"
#include "document/MainFormDocument.h"
#include "document/WorkProgress.h"
#include "platform/ScopeExit.h"

#include <algorithm>
#include <cstring>
#include <limits>

TEntryData* TMainFormDocument::InsertEntry(int32_t id, TWhichTable table)
{
    TDocumentGridTree* tree = TreeOfTable(table);
    if (!tree)
        return nullptr;
    auto entry = std::make_unique<TEntryData>();
    entry->FId = id;
    entry->FTable = table;
    entry->FTree = tree;
    entry->FCells.Attach(&FCellTexts[table]);
    entry->FCells.Resize(GetColumnCount(table));
    // Registered before the node exists: the tree's handlers may look the
    // entry up while the node is added (sorting, change events).
    TEntryData* raw = entry.get();
    const auto registered = FEntriesById.emplace(id, raw);
    PGridNode node = nullptr;
    BracketWalkedTrees();
    try {
        node = tree->AddChild(nullptr, raw);
    } catch (...) {
        // A handler failed after the node was made: then the tree owns the
        // entry and frees it with the node; otherwise it is still ours.
        for (PGridNode run = tree->GetFirstNoInit(); run; run = tree->GetNextNoInit(run)) {
            if (EntryOfNode(tree, run) == raw) {
                raw->FNode = run;
                (void)entry.release();
                throw;
            }
        }
        FEntriesById.erase(registered);
        throw;
    }
    if (!node) {
        FEntriesById.erase(registered);
        return nullptr;
    }
    (void)entry.release();
    raw->FNode = node;
    FDocument->NoteAdded(raw);
    return raw;
}

TEntryData* TMainFormDocument::EntryOfNode(const TBaseGridTree* tree, PGridNode node) const
{
    if (!tree || !node || node == tree->RootNode() || tree->NodeDataSize() < static_cast<int>(sizeof(TEntryData*)))
        return nullptr;
    TEntryData* entry = nullptr;
    std::memcpy(&entry, tree->GetNodeData(node), sizeof(entry));
    return entry;
}

bool TMainFormDocument::FindEntryById(int32_t id, TWhichTable& table, TEntryData*& entry) const
{
    entry = nullptr;
    const auto [first, last] = FEntriesById.equal_range(id);
    for (auto it = first; it != last; ++it) {
        TEntryData* candidate = it->second;
        if (!entry || candidate->FTable < entry->FTable) {
            entry = candidate;
            continue;
        }
        // Two entries with one id in one table: the first in tree order wins,
        // as a walk over the tree would find it.
        if (candidate->FTable == entry->FTable && candidate->FTree && candidate->FNode && entry->FNode &&
            candidate->FTree->GetNodeIndex(candidate->FNode) < entry->FTree->GetNodeIndex(entry->FNode))
            entry = candidate;
    }
    if (!entry)
        return false;
    table = entry->FTable;
    return true;
}

TEntryData* TMainFormDocument::FindEntryById(int32_t id) const
{
    TWhichTable table = tbTable;
    TEntryData* entry = nullptr;
    FindEntryById(id, table, entry);
    return entry;
}

int32_t TMainFormDocument::NextEntryId()
{
    // The counter wraps to 1 instead of overflowing; ids stay positive, since
    // a client sends 0 for "the server picks the id".
    int32_t candidate = FLastEntryId;
    int64_t tried = 0;
    do {
        candidate = candidate >= std::numeric_limits<int32_t>::max() || candidate < 0 ? 1 : candidate + 1;
        if (++tried > int64_t(std::numeric_limits<int32_t>::max()))
            throw Exception(TranslateText(QStringLiteral("No free entry id left")));
    } while (FEntriesById.count(candidate) > 0);
    FLastEntryId = candidate;
    return candidate;
}

// --- Walks -----------------------------------------------------------------------------------------------------

bool TMainFormDocument::IsEntrySelectedBy(const TEntryData* entry, int mode) const
{
    switch (mode) {
    case esAll:
        return true;
    case esInChart:
        return EntryRow(entry) >= 0;
    case esInChartUnfiltered:
        return !IsEntryHidden(entry) && EntryRow(entry) >= 0;
    case esOverlapping:
        return IsOverlapping(entry);
    case esSelected:
        return IsEntrySelected(entry);
    case esFiltered:
        return IsEntryHidden(entry);
    default:
        return false;
    }
}

namespace {

// The selected entries of `tree` in its order, taken from its selection;
// false, with nothing taken, when walking the tree costs less or the
// selection holds nodes below others.
bool SelectedInTreeOrder(const TMainFormDocument& document, TDocumentGridTree* tree,
                         std::vector<TEntryData*>& entries)
{
    // What a click or a few Ctrl+clicks selected is found in the tree's
    // selection, not by walking every node; most of a big plan selected is
    // walked, which costs less than sorting it.
    if (tree->SelectedCount() > std::max<uint32_t>(1, tree->TotalCountNoInit() / 16))
        return false;
    std::vector<PGridNode> nodes;
    nodes.reserve(tree->SelectedCount());
    for (PGridNode node : tree->SelectionArray()) {
        // Inside an update bracket a node taken out of the selection stays
        // in the array with its low bit set until the bracket ends, and it
        // may be freed already: it is never looked at.
        if (IsMarked(node) || !tree->Selected(node))
            continue;
        // The entries are the root's children; anything else is walked.
        if (node->Parent != tree->RootNode())
            return false;
        nodes.push_back(node);
    }
    // The selection is kept in the order of the nodes' addresses.
    std::sort(nodes.begin(), nodes.end(),
              [tree](PGridNode a, PGridNode b) { return tree->GetNodeIndex(a) < tree->GetNodeIndex(b); });
    for (PGridNode node : nodes) {
        if (TEntryData* entry = document.EntryOfNode(tree, node))
            entries.push_back(entry);
    }
    return true;
}

} // namespace

void TMainFormDocument::ForEachEntry(TWhichTable table, int mode, const TEntryCallback& callback)
{
    TDocumentGridTree* tree = TreeOfTable(table);
    if (!tree || !callback || mode < esAll || mode > esFiltered)
        return;
    // The entries are taken before the first call: a callback may delete any
    // of them, and a change of a cell may re-sort the tree under the walk.
    std::vector<TEntryData*> entries;
    if (mode != esSelected || !SelectedInTreeOrder(*this, tree, entries)) {
        entries.reserve(tree->TotalCountNoInit());
        for (PGridNode node = tree->GetFirstNoInit(); node; node = tree->GetNextNoInit(node)) {
            if (TEntryData* entry = EntryOfNode(tree, node))
                entries.push_back(entry);
        }
    }
    TEntryWalk walk;
    FEntryWalks.push_back(&walk);
    const auto end = ScopeExit([this] { FEntryWalks.pop_back(); });
    for (TEntryData* entry : entries) {
        OpenStep(TOpenStage::Deriving, &entry - entries.data(), int64_t(entries.size()));
        if (walk.Freed.count(entry) > 0)
            continue;
        bool selected = false;
        try {
            selected = IsEntrySelectedBy(entry, mode);
        } catch (...) {
            selected = false;
        }
        if (!selected)
            continue;
        try {
            callback(entry);
        } catch (const EWorkAbandoned&) {
            // Long work stopped at a loop point within the walk: the walk
            // ends with it.
            throw;
        } catch (...) {
            // A failing entry must not stop the work on the others.
        }
    }
    if (walk.Update)
        walk.Update->End();
}

void TMainFormDocument::BracketWalkedTrees()
{
    if (!FEntryWalks.empty() && !FEntryWalks.front()->Update)
        FEntryWalks.front()->Update = std::make_unique<TTreesUpdateGuard>(*this);
}

TMainFormDocument::TUndoGroupGuard::~TUndoGroupGuard()
{
    FDocument.FDocument->EndChanges();
    FDocument.FUndoGroupId = FSaved;
    try {
        FDocument.FUndoRedo->ReleaseActions();
    } catch (...) {
        // The actions' state is cosmetic; it is brought up to date by the
        // next change, and a guard left by an exception must not throw.
    }
}

TMainFormDocument::TTreesUpdateGuard::TTreesUpdateGuard(const TMainFormDocument& document)
    : FTrees{document.GridStringTree1, document.GridStringTree2}
{
    for (TDocumentGridTree* tree : FTrees) {
        if (tree)
            tree->BeginUpdate();
    }
}

bool TMainFormDocument::TTreesUpdateGuard::End() noexcept
{
    bool ended = true;
    for (QPointer<TDocumentGridTree>& tree : FTrees) {
        // A tree that went meanwhile has nothing left to lay out.
        if (TDocumentGridTree* each = tree.data()) {
            tree.clear();
            try {
                each->EndUpdate();
            } catch (...) {
                ended = false;
            }
        }
    }
    return ended;
}

void TMainFormDocument::ForEachEntryOfBothTables(int mode, const TEntryCallback& callback)
{
    ForEachEntry(tbTable, mode, callback);
    ForEachEntry(tbExclude, mode, callback);
}

// --- Selection and visibility ------------------------------------------------------------------------------------

bool TMainFormDocument::IsEntrySelected(const TEntryData* entry) const
{
    return entry && entry->FTree && entry->FTree->Selected(entry->FNode);
}

bool TMainFormDocument::IsEntryHidden(const TEntryData* entry) const
{
    return entry && entry->FNode && !entry->FNode->Has(vsVisible);
}

// --- Node handlers ---------------------------------------------------------------------------------------------

void TMainFormDocument::GridStringTreeFreeNode(TBaseGridTree* sender, PGridNode node)
{
    TEntryData* entry = EntryOfNode(sender, node);
    if (!entry)
        return;
    EntryFreed(entry);
    const auto [first, last] = FEntriesById.equal_range(entry->FId);
    for (auto it = first; it != last; ++it) {
        if (it->second == entry) {
            FEntriesById.erase(it);
            break;
        }
    }
    for (TEntryWalk* walk : FEntryWalks)
        walk->Freed.insert(entry);
    TEntryData* none = nullptr;
    std::memcpy(sender->GetNodeData(node), &none, sizeof(none));
    delete entry;
}

void TMainFormDocument::GridStringTreeGetText(TBaseGridTree* sender, PGridNode node, TColumnIndex column,
                                              TVSTTextType textType, QString& cellText)
{
    if (textType != ttNormal)
        return;
    const TEntryData* entry = EntryOfNode(sender, node);
    if (!entry || column < 0) {
        cellText.clear();
        return;
    }
    cellText = GetCellText(entry, column);
    if (GetColumnType(entry->FTable, column) == TColumnType::CheckBox)
        cellText = TranslateText(cellText == YesNoTexts[1] ? QStringLiteral("yes") : QStringLiteral("no"));
}
