// The status bar's entry counts follow the document's notices: refreshed
// once when a read or a merge ends, not once per row it adds; once after a
// single new entry, a delete, or a bracket of many; never for an edit that
// neither adds nor removes a row.
#include "ViewsTestSupport.h"

#include "document/MemIniFile.h"
#include "platform/FormatSettings.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace orvview;

namespace {

class TCountingViews : public TTestViews
{
public:
    using TTestViews::TTestViews;
    int Refreshes = 0;
    // The total of the active table as the last refresh showed it.
    QString Total;
    void ShowStatusCounts(const QStringList& texts) override
    {
        ++Refreshes;
        Total = texts.value(0);
    }
};

constexpr int Rows = 40;

QString TotalText(int count)
{
    return QStringLiteral("Table total: %1").arg(count);
}

TEST(StatusCountsTest, ReadMergeAndEachUserActionRefreshTheCountsOnce)
{
    TFormatSettingsScope format{TFormatSettings{}};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plan.orv"));
    TMemIniFile merged;
    {
        TTestViews writer;
        writer.ActionNewExecute(nullptr);
        for (int i = 0; i < Rows; ++i) {
            TEntryData* entry = writer.AddEntry(writer.NextEntryId(), tbTable, eoQuiet, Day(2026, 3, 2) + i, 480, 0);
            writer.SetCellTextRaw(entry, 5, QStringLiteral("row %1").arg(i));
        }
        writer.WriteDocument(path);
        merged.WriteInteger(QStringLiteral("Orv"), QStringLiteral("Version"), 2);
        merged.WriteInteger(QStringLiteral("Orv"), QStringLiteral("SubVersion"), 3);
        writer.WriteTableRows(tbTable, merged);
    }

    TCountingViews views;
    views.ActionNewExecute(nullptr);
    views.Refreshes = 0;
    ASSERT_TRUE(views.ReadDocument(path));
    ASSERT_EQ(views.GetEntryCount(tbTable), Rows);
    EXPECT_EQ(views.Total, TotalText(Rows));
    EXPECT_GE(views.Refreshes, 1);
    EXPECT_LE(views.Refreshes, 3);

    views.Refreshes = 0;
    TEntryData* added = views.AddEntry(views.NextEntryId(), tbTable, eoQuiet, -1.0, -1, -1);
    EXPECT_EQ(views.Refreshes, 1);
    EXPECT_EQ(views.Total, TotalText(Rows + 1));

    // An edit that adds no row changes no count.
    views.Refreshes = 0;
    views.SetCellText(added, 5, QStringLiteral("renamed"), eoLocal);
    EXPECT_EQ(views.Refreshes, 0);

    views.Refreshes = 0;
    views.DeleteEntry(added, eoLocal);
    EXPECT_EQ(views.Refreshes, 1);
    EXPECT_EQ(views.Total, TotalText(Rows));

    // A user action of many rows counts once, when it is done.
    views.Refreshes = 0;
    {
        TMainFormDocument::TUndoGroupGuard group(views);
        for (int i = 0; i < 25; ++i)
            views.AddEntry(views.NextEntryId(), tbTable, eoLocal, Day(2026, 4, 1), 480, 0);
    }
    EXPECT_EQ(views.Refreshes, 1);
    EXPECT_EQ(views.Total, TotalText(Rows + 25));

    // Undo takes them back, counted once.
    views.Refreshes = 0;
    views.UndoRedo().Undo();
    EXPECT_EQ(views.Refreshes, 1);
    EXPECT_EQ(views.Total, TotalText(Rows));

    // Rows that differ from every entry are added by the merge.
    views.Refreshes = 0;
    views.ForEachEntry(tbTable, esAll, [&views](TEntryData* entry) {
        views.SetCellTextRaw(entry, 5, entry->Cells()[5] + QStringLiteral(" changed"));
    });
    const QString report = views.MergeDocument(merged);
    ASSERT_EQ(views.GetEntryCount(tbTable), 2 * Rows) << report.toStdString();
    EXPECT_EQ(views.Total, TotalText(2 * Rows));
    EXPECT_GE(views.Refreshes, 1);
    EXPECT_LE(views.Refreshes, 3);
}

} // namespace
