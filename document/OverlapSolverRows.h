#pragma once
// What the per-resource overlap solver looks at to pick the task it moves
// next, kept between its steps: the tasks of each chart row in detection's
// order (start, end, table order), and per row the listed task to move. A
// step looks again at the rows it touched only, so that on a plan of a
// million tasks a step costs its rows, not the plan.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

class TEntryData;
class TMainFormDocument;

class TOverlapSolverRows
{
public:
    // Benchmarks compare the kept rows with a walk of the whole table at
    // every step (TMainFormDocument::NextTaskToMove), which the solver then
    // takes instead.
    static inline bool WalkWholeTableEachStep = false;

    explicit TOverlapSolverRows(TMainFormDocument& document);

    // The task the solver moves next, the one NextTaskToMove names: of the
    // listed tasks that an earlier one of their row overlaps, the earliest;
    // else the earliest listed one. Equal starts: the one listed first.
    // Nothing when no task is listed.
    TEntryData* Next();
    // The task stood on `rowBefore` when the step began, and may stand
    // elsewhere now, or be ignored: both rows are looked at again.
    void Touched(TEntryData* entry, int32_t rowBefore);
    // Rows were renumbered (a row added to a resource): every row is looked
    // at again.
    void Renumbered() { FWhole = true; }

private:
    struct TMember
    {
        size_t Order; // in the table's walk
        TEntryData* Entry;
    };
    // A row's candidate in the list's order: by start, then the rows from
    // the last up (the list holds each row's part together, the last row's
    // first), then within the row in detection's order.
    using TKey = std::tuple<double, int32_t, size_t, TEntryData*>;
    struct TRowKeys
    {
        bool Later = false;
        bool Earliest = false;
        TKey LaterKey;
        TKey EarliestKey;
    };

    void FileEveryTask();
    void Settle(int32_t row);
    void MarkDirty(int32_t row);

    TMainFormDocument& FDocument;
    bool FWhole = true;
    std::vector<std::vector<TMember>> FRows;
    std::vector<TRowKeys> FKeys;
    std::vector<int32_t> FDirty;
    std::vector<bool> FIsDirty;
    std::set<TKey> FLater;
    std::set<TKey> FEarliest;
};
