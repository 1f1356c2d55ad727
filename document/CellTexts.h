#pragma once
// The cell texts of a table, each distinct text held once and named by a
// number (its slot), and the cells of one entry as slots. A large plan's
// cells repeat a handful of texts per column (resources, dates, states): a
// list of strings per entry cost 24 bytes a cell and a list header, where a
// slot costs 4. Slots count the cells that hold them, so a text no cell
// holds any more is let go and its slot taken again: editing a plan all day
// does not grow it.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class TCellTexts
{
public:
    // The slot of no text at all: a null string. It is never let go.
    static constexpr uint32_t NoText = 0;

    TCellTexts();
    TCellTexts(const TCellTexts&) = delete;
    TCellTexts& operator=(const TCellTexts&) = delete;

    // The text of a slot. Its characters stay where they are while any cell
    // holds the slot; the reference is to a string that is replaced once
    // the slot is let go and taken for another text.
    const QString& At(uint32_t slot) const { return FChunks[slot >> ChunkBits][slot & ChunkMask]; }

    // A slot holding `text` (a null text: NoText), held once more. A text
    // taken lately is found again: the dates, resources and states that
    // edits write repeat as much as a file's do.
    uint32_t Take(const QString& text);
    // One more cell holds `slot`.
    void Hold(uint32_t slot)
    {
        if (slot != NoText)
            ++FHolders[slot];
    }
    // One cell less holds `slot`; when none is left its text is let go.
    void Release(uint32_t slot);

    // Slots that hold a text (for tests and figures).
    size_t TextCount() const { return FHolders.size() - 1 - FFree.size(); }
    // The number of cells that hold `slot`.
    uint32_t Holders(uint32_t slot) const { return slot < FHolders.size() ? FHolders[slot] : 0; }

private:
    static constexpr unsigned ChunkBits = 12;
    static constexpr uint32_t ChunkMask = (1u << ChunkBits) - 1;

    uint32_t NewSlot();

    // Strings in chunks that never move, so that a reference to a text stays
    // good while the table grows.
    std::vector<std::unique_ptr<QString[]>> FChunks;
    std::vector<uint32_t> FHolders;
    std::vector<uint32_t> FFree;
    // Slots taken lately, by their text's hash; a slot let go or taken again
    // for another text is told by its text.
    static constexpr size_t RecentCount = 4096;
    std::unique_ptr<uint32_t[]> FRecent;
};

// The cells of one entry: a slot per column of its table.
class TEntryCells
{
public:
    TEntryCells() = default;
    ~TEntryCells() { Resize(0); }
    TEntryCells(const TEntryCells&) = delete;
    TEntryCells& operator=(const TEntryCells&) = delete;

    // The table's texts; set once, before the first cell.
    void Attach(TCellTexts* texts) { FTexts = texts; }

    int Count() const { return FCount; }
    // The text of a cell; a null string beyond the last one.
    const QString& At(int column) const
    {
        return FTexts && column >= 0 && column < FCount ? FTexts->At(FSlots[column]) : NoCell();
    }
    uint32_t Slot(int column) const { return FSlots[column]; }
    // The slots, for walks over many entries that fetch them ahead.
    const uint32_t* Slots() const { return FSlots.get(); }
    QStringList List() const;

    void Set(int column, const QString& text);
    void SetSlot(int column, uint32_t slot);
    // New cells hold no text; cells beyond `count` go.
    void Resize(int count);
    void Insert(int column);
    void Remove(int column, int count = 1);

private:
    static const QString& NoCell();
    void Replace(std::unique_ptr<uint32_t[]> held, int count);

    TCellTexts* FTexts = nullptr;
    std::unique_ptr<uint32_t[]> FSlots;
    int32_t FCount = 0;
};
