#pragma once
// The record behind every row of the two tables: the cell texts, which are
// all a document stores of an entry, and the fields derived from them for
// the time chart. The tree node that shows the row holds a pointer to it;
// the document creates it and the tree's free-node handler deletes it.
#include "components/GridTrees/GridTreeTypes.h"

#include <QImage>
#include <QLatin1String>
#include <QStringList>

#include <array>
#include <cstdint>

class TGridStringTree;
class TMainFormDocument;

// The two tables of a document. The numbers travel in undo records and
// network events.
enum TWhichTable : uint8_t
{
    tbTable = 0,   // "Tasks"
    tbExclude = 1, // "Absent Days"
};

// The keywords that prefix each table's sections in a document file.
inline constexpr std::array<QLatin1String, 2> WhichTableNames{QLatin1String("tbTable"), QLatin1String("tbExclude")};

// Position index of an entry that is assigned to no resource ("*"): it counts
// for every row.
inline constexpr int32_t UnassignedPosition = -9;
// Chart row of a position that the current resource group does not show.
inline constexpr int32_t HiddenPositionRow = -2;

class TEntryData
{
public:
    // Derived by the document from the cells; invalid entries are not drawn.
    bool Valid = false;
    double Start = 0;
    // Cached end; recomputed from start and length while EndDateDirty is set.
    double End = 0;
    // The deadline; 0 when the table has none.
    double Termin = 0;
    int32_t LengthMinutes = 0;
    // Index into the expanded list of all resource rows; UnassignedPosition
    // for "*". Unknown (-1) until the position cell has been read.
    int32_t PositionIndex = -1;
    // Index of the colour-giving cell in its column's items; unknown until read.
    int32_t ColorIndex = -1;
    bool EndDateDirty = false;
    bool EndCellChanged = false;
    // The last computation found no end (no working time, a start beyond
    // the dates a cell holds): the entry is invalid until one is found.
    bool EndUncomputable = false;
    // One text per column of the table, in column index order.
    QStringList Cells;
    bool BarStale = false;
    // Cached picture of the entry's bar in the time chart.
    QImage Bar;
    // Keys used when documents are merged; 0 until computed.
    int32_t TextKey = 0;
    int32_t FullKey = 0;
    // When a cell last changed (date-time).
    double LastChanged = 0;

    // Identity and place, fixed by the document when it creates the entry:
    // the id is the key of the document's id lookup, so it never changes.
    int32_t Id() const { return FId; }
    TWhichTable Table() const { return FTable; }
    PGridNode Node() const { return FNode; }
    TGridStringTree* Tree() const { return FTree; }

private:
    friend class TMainFormDocument;

    int32_t FId = 0;
    TWhichTable FTable = tbTable;
    PGridNode FNode = nullptr;
    TGridStringTree* FTree = nullptr;
};

// List-sort comparer: -1 when a starts before b, 0 when both start at once,
// 1 otherwise.
int CompareEntriesByStart(const TEntryData* a, const TEntryData* b);
