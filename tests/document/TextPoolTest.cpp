// Cells that read the same text share one copy of it; a column whose texts
// do not repeat is read as before.
#include "OrdersPlan.h"

#include "document/TextPool.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace orvdoc {
namespace {

TEST(TextPoolTest, RepeatedTextsShareOneCopyAndUniqueTextsStopBeingKept)
{
    TTextPool repeated;
    const QString first = repeated.At(repeated.Index(u"Halle 1"));
    for (uint64_t i = 0; i < 2 * TTextPool::TrialTexts; ++i) {
        const QString text = repeated.At(repeated.Index(i % 2 ? QStringView(u"Halle 1") : QStringView(u"Halle 2")));
        ASSERT_EQ(text, i % 2 ? QStringLiteral("Halle 1") : QStringLiteral("Halle 2"));
        if (i % 2) {
            ASSERT_EQ(text.constData(), first.constData()) << i;
        }
    }
    EXPECT_TRUE(repeated.Sharing());

    TTextPool unique;
    std::vector<uint32_t> numbers;
    for (uint64_t i = 0; i < 2 * TTextPool::TrialTexts; ++i) {
        numbers.push_back(unique.Index(QString::number(i)));
        ASSERT_EQ(unique.At(numbers.back()), QString::number(i));
    }
    EXPECT_FALSE(unique.Sharing());
    // Texts still come back whole once the pool has stopped sharing, those
    // given before as well as after.
    EXPECT_EQ(unique.At(unique.Index(u"Order 7")), QStringLiteral("Order 7"));
    for (uint64_t i = 0; i < numbers.size(); ++i)
        ASSERT_EQ(unique.At(numbers[i]), QString::number(i)) << i;
    // No text is the null string; an empty text is a text of its own.
    EXPECT_TRUE(unique.At(TTextPool::NoText).isNull());
    const uint32_t empty = repeated.Index(QStringView(u""));
    EXPECT_NE(empty, TTextPool::NoText);
    EXPECT_TRUE(repeated.At(empty).isEmpty());
}

// A plan read from its file keeps one copy of a text its rows repeat, and a
// change to one entry's cell leaves the entries that shared it alone.
TEST(TextPoolTest, ReadRowsShareRepeatedCellsAndAnEditStaysWithItsEntry)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("shared.orv"));
    TRecordingDocument reader;
    const std::vector<TEntryData*> entries = ReadBackPlanOfOrders(reader, path, 3 * int(TTextPool::TrialTexts));
    ASSERT_EQ(entries.size(), 3 * TTextPool::TrialTexts);
    TEntryData* a = entries.front();
    TEntryData* b = entries.back();
    ASSERT_EQ(a->Cells()[0], b->Cells()[0]);
    EXPECT_EQ(a->Cells()[0].constData(), b->Cells()[0].constData()) << "the resource column repeats one text";
    EXPECT_NE(a->Cells()[5], b->Cells()[5]);

    const QString before = b->Cells()[0];
    reader.SetCellText(a, 0, QStringLiteral("Changed"), eoLocal);
    EXPECT_EQ(a->Cells()[0], QStringLiteral("Changed"));
    EXPECT_EQ(b->Cells()[0], before);
    EXPECT_EQ(entries[1]->Cells()[0], before);
}

} // namespace
} // namespace orvdoc
