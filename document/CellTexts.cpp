#include "document/CellTexts.h"

#include <QHash>

#include <algorithm>

TCellTexts::TCellTexts() : FRecent(std::make_unique<uint32_t[]>(RecentCount))
{
    // Slot 0 is the null text, held by every empty cell and never counted.
    (void)NewSlot();
}

uint32_t TCellTexts::NewSlot()
{
    if (!FFree.empty()) {
        const uint32_t slot = FFree.back();
        FFree.pop_back();
        return slot;
    }
    const auto slot = static_cast<uint32_t>(FHolders.size());
    if ((slot & ChunkMask) == 0)
        FChunks.push_back(std::make_unique<QString[]>(size_t(ChunkMask) + 1));
    FHolders.push_back(0);
    return slot;
}

uint32_t TCellTexts::Take(const QString& text)
{
    if (text.isNull())
        return NoText;
    uint32_t& recent = FRecent[qHash(text) & (RecentCount - 1)];
    if (recent != NoText) {
        const QString& known = At(recent);
        // A slot let go holds the null text, which is no text given here;
        // an empty text is not the null one, though they compare equal.
        if (!known.isNull() && known.size() == text.size() && (known.constData() == text.constData() || known == text)) {
            ++FHolders[recent];
            return recent;
        }
    }
    // `text` may be a slot's own string: copied before any slot changes.
    QString copy = text;
    const uint32_t slot = NewSlot();
    FChunks[slot >> ChunkBits][slot & ChunkMask] = std::move(copy);
    FHolders[slot] = 1;
    recent = slot;
    return slot;
}

void TCellTexts::Release(uint32_t slot)
{
    if (slot == NoText || --FHolders[slot] != 0)
        return;
    FChunks[slot >> ChunkBits][slot & ChunkMask] = QString();
    FFree.push_back(slot);
}

const QString& TEntryCells::NoCell()
{
    static const QString none;
    return none;
}

QStringList TEntryCells::List() const
{
    QStringList cells;
    cells.reserve(FCount);
    for (int column = 0; column < FCount; ++column)
        cells.append(FTexts->At(FSlots[column]));
    return cells;
}

void TEntryCells::Set(int column, const QString& text)
{
    // Taken before the old slot is let go: the text may be that slot's own.
    const uint32_t slot = FTexts->Take(text);
    FTexts->Release(FSlots[column]);
    FSlots[column] = slot;
}

void TEntryCells::SetSlot(int column, uint32_t slot)
{
    FTexts->Hold(slot);
    FTexts->Release(FSlots[column]);
    FSlots[column] = slot;
}

void TEntryCells::Replace(std::unique_ptr<uint32_t[]> held, int count)
{
    FSlots = std::move(held);
    FCount = count;
}

void TEntryCells::Resize(int count)
{
    count = std::max(count, 0);
    if (count == FCount)
        return;
    for (int column = count; column < FCount; ++column)
        FTexts->Release(FSlots[column]);
    std::unique_ptr<uint32_t[]> held;
    if (count > 0) {
        held = std::make_unique<uint32_t[]>(size_t(count)); // zeroed: no text
        std::copy_n(FSlots.get(), std::min(count, FCount), held.get());
    }
    Replace(std::move(held), count);
}

void TEntryCells::Insert(int column)
{
    column = std::clamp(column, 0, FCount);
    auto held = std::make_unique<uint32_t[]>(size_t(FCount) + 1);
    std::copy_n(FSlots.get(), column, held.get());
    std::copy_n(FSlots.get() + column, FCount - column, held.get() + column + 1);
    Replace(std::move(held), FCount + 1);
}

void TEntryCells::Remove(int column, int count)
{
    if (column < 0 || column >= FCount || count <= 0)
        return;
    count = std::min(count, FCount - column);
    for (int i = column; i < column + count; ++i)
        FTexts->Release(FSlots[i]);
    std::copy(FSlots.get() + column + count, FSlots.get() + FCount, FSlots.get() + column);
    FCount -= count;
    if (FCount == 0)
        FSlots.reset();
}
