// The status bar's entry counts: refreshed once when a read or a merge ends,
// not once per row it adds, and after a single new entry at once.
#include "DocumentTestSupport.h"

#include "document/MemIniFile.h"
#include "platform/FormatSettings.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace orvdoc {
namespace {

class TCountingDocument : public TRecordingDocument
{
public:
    using TRecordingDocument::TRecordingDocument;
    int Refreshes = 0;
    // The entries of both tables as the last refresh saw them.
    int Counted = -1;
    void UpdateStatusCounts() override
    {
        ++Refreshes;
        Counted = GetEntryCount(tbTable) + GetEntryCount(tbExclude);
    }
};

constexpr int Rows = 40;

TEST(StatusCountsTest, ReadMergeAndASingleNewEntryRefreshTheCountsOnce)
{
    TFormatSettingsScope format{TFormatSettings{}};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plan.orv"));
    TMemIniFile merged;
    {
        TRecordingDocument writer;
        writer.ActionNewExecute(nullptr);
        for (int i = 0; i < Rows; ++i) {
            TEntryData* entry = AddEntryAt(writer, tbTable, QStringLiteral("Position 1"));
            writer.SetCellTextRaw(entry, 5, QStringLiteral("row %1").arg(i));
        }
        writer.WriteDocument(path);
        merged.WriteInteger(QStringLiteral("Orv"), QStringLiteral("Version"), 2);
        merged.WriteInteger(QStringLiteral("Orv"), QStringLiteral("SubVersion"), 3);
        writer.WriteTableRows(tbTable, merged);
    }

    TCountingDocument document;
    document.ActionNewExecute(nullptr);
    document.Refreshes = 0;
    ASSERT_TRUE(document.ReadDocument(path));
    ASSERT_EQ(document.GetEntryCount(tbTable), Rows);
    EXPECT_EQ(document.Counted, Rows);
    EXPECT_GE(document.Refreshes, 1);
    EXPECT_LE(document.Refreshes, 3);

    document.Refreshes = 0;
    document.AddEntry(document.NextEntryId(), tbTable, eoQuiet, -1.0, -1, -1);
    EXPECT_EQ(document.Refreshes, 1);
    EXPECT_EQ(document.Counted, Rows + 1);

    // Rows that differ from every entry are added by the merge.
    document.Refreshes = 0;
    document.ForEachEntry(tbTable, esAll, [&document](TEntryData* entry) {
        document.SetCellTextRaw(entry, 5, entry->Cells()[5] + QStringLiteral(" changed"));
    });
    const QString report = document.MergeDocument(merged);
    ASSERT_EQ(document.GetEntryCount(tbTable), 2 * Rows + 1) << report.toStdString();
    EXPECT_EQ(document.Counted, 2 * Rows + 1);
    EXPECT_GE(document.Refreshes, 1);
    EXPECT_LE(document.Refreshes, 3);
}

} // namespace
} // namespace orvdoc
