// A table keeps each cell text once, counted by the cells that hold it: the
// cells read back what was written through every change of columns, and a
// text no cell holds any more is let go.
#include "OrdersPlan.h"

#include "document/CellTexts.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <map>
#include <set>
#include <random>

namespace orvdoc {
namespace {

TEST(CellTextsTest, NullEmptyAndRepeatedTexts)
{
    TCellTexts texts;
    EXPECT_EQ(texts.Take(QString()), TCellTexts::NoText);
    EXPECT_TRUE(texts.At(TCellTexts::NoText).isNull());

    // An empty text is not the null one, though the two compare equal.
    const uint32_t empty = texts.Take(QStringLiteral(""));
    ASSERT_NE(empty, TCellTexts::NoText);
    EXPECT_FALSE(texts.At(empty).isNull());
    EXPECT_TRUE(texts.At(empty).isEmpty());

    const uint32_t a = texts.Take(QStringLiteral("Halle 1"));
    EXPECT_EQ(texts.Take(QStringLiteral("Halle 1")), a) << "a text written into many cells in a row";
    EXPECT_EQ(texts.Holders(a), 2u);
    const uint32_t b = texts.Take(QStringLiteral("Halle 2"));
    EXPECT_NE(a, b);
    EXPECT_EQ(texts.TextCount(), 3u);

    // The last holder lets the text go and its slot serves the next text.
    texts.Release(a);
    EXPECT_EQ(texts.At(a), QStringLiteral("Halle 1"));
    texts.Release(a);
    EXPECT_TRUE(texts.At(a).isNull());
    EXPECT_EQ(texts.TextCount(), 2u);
    EXPECT_EQ(texts.Take(QStringLiteral("Halle 3")), a);
    EXPECT_EQ(texts.At(b), QStringLiteral("Halle 2"));
}

// A text held stays where it is while the table takes many more: a
// reference to it survives the table's growth.
TEST(CellTextsTest, AHeldTextStaysPutWhileTheTableGrows)
{
    TCellTexts texts;
    const uint32_t first = texts.Take(QStringLiteral("first"));
    const QString& held = texts.At(first);
    for (int i = 0; i < 20000; ++i)
        texts.Take(QString::number(i));
    EXPECT_EQ(&texts.At(first), &held);
    EXPECT_EQ(held, QStringLiteral("first"));
    // A text taken from a slot's own string is kept whole.
    const uint32_t again = texts.Take(texts.At(first));
    EXPECT_EQ(texts.At(again), QStringLiteral("first"));
}

// Cells changed, inserted, removed and resized in a random order read what a
// list of strings changed the same way reads, and every slot is held by
// exactly the cells that name it; once the cells are gone no text is left.
TEST(CellTextsTest, CellsFollowAListOfStringsThroughEveryChange)
{
    TCellTexts texts;
    std::mt19937 random(7);
    const QStringList words{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral(""), QString(),
                            QStringLiteral("Halle 1"), QStringLiteral("5 Jan 2026")};
    std::vector<std::unique_ptr<TEntryCells>> cells;
    std::vector<QStringList> lists;
    for (int e = 0; e < 4; ++e) {
        cells.push_back(std::make_unique<TEntryCells>());
        cells.back()->Attach(&texts);
        cells.back()->Resize(5);
        lists.emplace_back(5, QString());
    }
    for (int step = 0; step < 4000; ++step) {
        const size_t e = random() % cells.size();
        TEntryCells& entry = *cells[e];
        QStringList& list = lists[e];
        const int count = entry.Count();
        switch (random() % 6) {
        case 0:
        case 1:
            if (count > 0) {
                const int column = int(random() % unsigned(count));
                // Half of the time the text is another cell's own string.
                const QString& text = random() % 2 ? words[random() % words.size()]
                                                   : cells[random() % cells.size()]->At(column);
                const QString copy = text;
                entry.Set(column, text);
                list[column] = copy;
            }
            break;
        case 2:
            if (count > 0) {
                const int source = int(random() % unsigned(count));
                const int column = int(random() % unsigned(count));
                entry.SetSlot(column, entry.Slot(source));
                list[column] = list[source];
            }
            break;
        case 3: {
            const int column = int(random() % unsigned(count + 1));
            entry.Insert(column);
            list.insert(column, QString());
            break;
        }
        case 4:
            if (count > 0) {
                const int column = int(random() % unsigned(count));
                const int removed = 1 + int(random() % 2);
                entry.Remove(column, removed);
                list.remove(column, std::min(removed, count - column));
            }
            break;
        default: {
            const int size = int(random() % 8);
            entry.Resize(size);
            list.resize(size);
            break;
        }
        }
        ASSERT_EQ(entry.List(), list) << "step " << step;
        for (int column = 0; column < list.size(); ++column)
            ASSERT_EQ(entry.At(column).isNull(), list[column].isNull()) << "step " << step;
        std::map<uint32_t, uint32_t> holders;
        for (const auto& other : cells) {
            for (int column = 0; column < other->Count(); ++column) {
                if (other->Slot(column) != TCellTexts::NoText)
                    ++holders[other->Slot(column)];
            }
        }
        ASSERT_EQ(texts.TextCount(), holders.size()) << "step " << step;
        for (const auto& [slot, count] : holders)
            ASSERT_EQ(texts.Holders(slot), count) << "step " << step;
    }
    cells.clear();
    EXPECT_EQ(texts.TextCount(), 0u);
}

// A plan read from its file holds each repeated text in one slot; editing
// the cells over and over again keeps no more texts than cells hold, and
// the entries deleted take their texts with them.
TEST(CellTextsTest, ADocumentKeepsOnlyTheTextsItsCellsHold)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("texts.orv"));
    TRecordingDocument reader;
    const std::vector<TEntryData*> entries = ReadBackPlanOfOrders(reader, path, 600);
    ASSERT_EQ(entries.size(), 600u);
    EXPECT_EQ(entries.front()->CellSlot(0), entries.back()->CellSlot(0)) << "the resource column repeats one text";
    EXPECT_NE(entries.front()->CellSlot(5), entries.back()->CellSlot(5));
    EXPECT_EQ(entries.back()->Cell(5), QStringLiteral("Order 599"));

    const auto heldTexts = [&reader] {
        std::set<uint32_t> held;
        reader.ForEachEntry(tbTable, esAll, [&held](TEntryData* e) {
            for (int column = 0; column < e->CellCount(); ++column) {
                if (e->CellSlot(column) != TCellTexts::NoText)
                    held.insert(e->CellSlot(column));
            }
        });
        return held.size();
    };
    const TCellTexts& texts = reader.CellTexts(tbTable);
    EXPECT_EQ(texts.TextCount(), heldTexts());
    for (int round = 0; round < 5; ++round) {
        for (size_t i = 0; i < entries.size(); ++i)
            reader.SetCellText(entries[i], 5, QStringLiteral("Round %1 order %2").arg(round).arg(i), eoQuiet);
        ASSERT_EQ(texts.TextCount(), heldTexts()) << "round " << round;
    }
    EXPECT_EQ(entries[17]->Cell(5), QStringLiteral("Round 4 order 17"));
    EXPECT_EQ(entries[18]->Cell(0), entries[19]->Cell(0));

    reader.ClearTable(tbTable);
    EXPECT_EQ(texts.TextCount(), 0u);
}

} // namespace
} // namespace orvdoc
