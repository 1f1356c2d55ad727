// The table section readers that other parts reuse (the network's full
// state, merging): each row they read is an entry made and filled through
// the quiet mutators, so it has its derived fields (position, start, end,
// colour, valid) at once, as a read document has them after its catch-up.
#include "EditingTestSupport.h"

#include "document/FileLayout.h"
#include "document/MemIniFile.h"

#include <gtest/gtest.h>

namespace orvdoc {
namespace {

class DocumentSectionReadersTest : public TEditingFixture
{
protected:
    // Both tables of a source with the same layout, as a storage: current
    // sections, or the older layout keyed by column names.
    void WriteSource(TMemIniFile& ini, bool oldLayout)
    {
        TEditingDocument source;
        source.InitDefaultTable(tbTable);
        source.InitDefaultTable(tbExclude);
        source.TabControl1Change(nullptr);
        source.SetChartRange(45292, 45657, 45292);
        for (int i = 0; i < 4; ++i)
            source.AddEntry(source.NextEntryId(), tbTable, eoQuiet, 45300.0 + 3 * i, 480 * (1 + i), i % 3);
        source.AddEntry(source.NextEntryId(), tbExclude, eoQuiet, 45310.0, 960, 1);
        // Their ends written, as a saved document has them.
        source.ForEachEntryOfBothTables(esAll, [&](TEntryData* entry) {
            source.EntryEndDate(entry);
            source.UpdateEntryFields(entry);
        });
        for (TWhichTable table : {tbTable, tbExclude}) {
            if (!oldLayout) {
                source.WriteTableRows(table, ini);
                continue;
            }
            const QString keyword = table == tbTable ? QStringLiteral("tbTable") : QStringLiteral("tbExclude");
            ini.WriteInteger(keyword, QStringLiteral("RowCount"), source.GetEntryCount(table));
            int row = 0;
            source.ForEachEntry(table, esAll, [&](TEntryData* entry) {
                for (int column = 0; column < entry->Cells().size(); ++column)
                    ini.WriteString(keyword + QStringLiteral("Item") + QString::number(row),
                                    table == tbTable ? source.GetColumnCaption(table, column)
                                                     : OldAbsenceKeys()[column],
                                    entry->Cells()[column]);
                ++row;
            });
        }
        Expected = DerivedFields(source);
    }

    // Per entry of both tables: its cells and the fields derived from them.
    static std::vector<std::string> DerivedFields(TMainFormDocument& document)
    {
        std::vector<std::string> fields;
        document.ForEachEntryOfBothTables(esAll, [&](TEntryData* entry) {
            fields.push_back(QStringLiteral("%1|%2 valid %3 start %4 end %5 position %6 colour %7 minutes %8")
                                 .arg(entry->Table())
                                 .arg(entry->Cells().join(u','))
                                 .arg(entry->Valid())
                                 .arg(entry->Start())
                                 .arg(entry->End())
                                 .arg(entry->PositionIndex())
                                 .arg(entry->ColorIndex())
                                 .arg(entry->LengthMinutes())
                                 .toStdString());
        });
        return fields;
    }

    std::vector<std::string> Expected;
};

TEST_F(DocumentSectionReadersTest, RowsReadHaveTheirDerivedFields)
{
    for (const bool oldLayout : {false, true}) {
        SCOPED_TRACE(oldLayout ? "older layout" : "current layout");
        Document.InitDefaultTable(tbTable);
        Document.InitDefaultTable(tbExclude);
        TMemIniFile ini;
        WriteSource(ini, oldLayout);
        ASSERT_EQ(Expected.size(), 5u);
        for (TWhichTable table : {tbTable, tbExclude}) {
            if (oldLayout)
                Document.ReadTableRowsOld(table, ini);
            else
                Document.ReadTableRows(table, ini);
        }
        EXPECT_EQ(DerivedFields(Document), Expected);
        Document.ForEachEntryOfBothTables(esAll, [](TEntryData* entry) { EXPECT_TRUE(entry->Valid()); });
        // Quiet: nothing recorded, nothing sent.
        EXPECT_TRUE(Document.UndoRedo().UndoList().empty());
        EXPECT_TRUE(Document.Events.empty());
    }
}

} // namespace
} // namespace orvdoc
