#pragma once
// What the document announces after a change, or after a bracket of
// changes: bulk work, an undo group, a busy spell. Listeners apply the
// removed entries first, then the added, then the changed ones.
#include "document/EntryData.h"

#include <array>
#include <cstdint>
#include <vector>

struct TDocumentChanges
{
    // An entry that went. Its record is freed: the pointer is a key to
    // forget, never to read.
    struct TRemoved
    {
        const TEntryData* Entry = nullptr;
        int32_t Id = 0;
        TWhichTable Table = tbTable;
    };
    struct TChanged
    {
        TEntryData* Entry = nullptr;
        // The cells whose texts changed, each once, in the order they changed.
        std::vector<int> Columns;
        // Start, end, row, colour or validity were derived anew.
        bool Derived = false;
    };

    // The whole document may be another one (New, an open, a snapshot, the
    // server's document, a merge): listeners build everything anew, and no
    // entry is listed.
    bool Replaced = false;
    // Too many entries changed to list them: every entry may have changed
    // (the added and removed ones are still listed).
    bool AllEntriesChanged = false;
    // The columns of a table: their count, captions, types, formats, items or roles.
    std::array<bool, 2> Columns{false, false};
    // The resources, their chart rows or the resource groups.
    bool Rows = false;
    // The document's settings: units, holidays, colours, fonts, zoom, print options.
    bool Settings = false;
    std::vector<TRemoved> Removed;
    // In the order they were added; an entry added and removed within the
    // bracket is in neither list.
    std::vector<TEntryData*> Added;
    // Entries that existed before the bracket and still exist.
    std::vector<TChanged> Changed;

    bool Empty() const
    {
        return !Replaced && !AllEntriesChanged && !Columns[0] && !Columns[1] && !Rows && !Settings &&
               Removed.empty() && Added.empty() && Changed.empty();
    }
};
