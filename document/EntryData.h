#pragma once
// The record behind every row of the two tables: the cell texts, which are
// all a document stores of an entry, and the fields derived from them for
// the time chart. The tree node that shows the row holds a pointer to it;
// the document creates it and the tree's free-node handler deletes it.
#include "components/GridTrees/GridTreeTypes.h"
#include "document/CellTexts.h"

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

// The fields are private to the document, so that every change to them goes
// through the document's operations, which announce it; everyone else reads.
class TEntryData
{
public:
    // Derived by the document from the cells; invalid entries are not drawn.
    bool Valid() const { return FValid; }
    double Start() const { return FStart; }
    // Cached end; recomputed from start and length while EndDateDirty is set.
    double End() const { return FEnd; }
    // The deadline; 0 when the table has none.
    double Termin() const { return FTermin; }
    int32_t LengthMinutes() const { return FLengthMinutes; }
    // Index into the expanded list of all resource rows; UnassignedPosition
    // for "*". Unknown (-1) until the position cell has been read.
    int32_t PositionIndex() const { return FPositionIndex; }
    // Index of the colour-giving cell in its column's items; unknown until read.
    int32_t ColorIndex() const { return FColorIndex; }
    bool EndDateDirty() const { return FEndDateDirty; }
    bool EndCellChanged() const { return FEndCellChanged; }
    // The last computation found no end (no working time, a start beyond
    // the dates a cell holds): the entry is invalid until one is found.
    bool EndUncomputable() const { return FEndUncomputable; }
    // One text per column of the table, in column index order. The text's
    // reference is good until the document next changes; a null text beyond
    // the last column.
    int CellCount() const { return FCells.Count(); }
    const QString& Cell(int column) const { return FCells.At(column); }
    // The number of the cell's text among its table's texts: cells that
    // hold one text hold one number (TCellTexts).
    uint32_t CellSlot(int column) const { return FCells.Slot(column); }
    // Where the slots lie, for walks over many entries that fetch them ahead.
    const uint32_t* CellSlots() const { return FCells.Slots(); }
    // A copy of every cell.
    QStringList Cells() const { return FCells.List(); }
    // Keys used when documents are merged; 0 until computed.
    int32_t TextKey() const { return FTextKey; }
    int32_t FullKey() const { return FFullKey; }
    // When a cell last changed (date-time).
    double LastChanged() const { return FLastChanged; }

    // Identity and place, fixed by the document when it creates the entry:
    // the id is the key of the document's id lookup, so it never changes.
    int32_t Id() const { return FId; }
    TWhichTable Table() const { return FTable; }
    PGridNode Node() const { return FNode; }
    TGridStringTree* Tree() const { return FTree; }

private:
    friend class TMainFormDocument;

    bool FValid = false;
    double FStart = 0;
    double FEnd = 0;
    double FTermin = 0;
    int32_t FLengthMinutes = 0;
    int32_t FPositionIndex = -1;
    int32_t FColorIndex = -1;
    bool FEndDateDirty = false;
    bool FEndCellChanged = false;
    bool FEndUncomputable = false;
    TEntryCells FCells;
    int32_t FTextKey = 0;
    int32_t FFullKey = 0;
    double FLastChanged = 0;

    int32_t FId = 0;
    TWhichTable FTable = tbTable;
    PGridNode FNode = nullptr;
    TGridStringTree* FTree = nullptr;
};

// List-sort comparer: -1 when a starts before b, 0 when both start at once,
// 1 otherwise.
int CompareEntriesByStart(const TEntryData* a, const TEntryData* b);
