#pragma once
// A plan of tasks on the sample document's first resource, each with an
// order text of its own, written to a file and read back.
#include "DocumentFileTestSupport.h"

#include <vector>

namespace orvdoc {

// Writes `count` tasks to `path` and reads the file into `reader`; the tasks
// read, in table order (none where writing or reading failed).
inline std::vector<TEntryData*> ReadBackPlanOfOrders(TRecordingDocument& reader, const QString& path, int count)
{
    {
        TRecordingDocument writer;
        BuildSampleDocument(writer, 0);
        for (int i = 0; i < count; ++i) {
            TEntryData* entry = writer.AddEntry(writer.NextEntryId(), tbTable, eoQuiet, 46000 + i % 30, 480, 0);
            if (!entry)
                return {};
            writer.SetCellText(entry, 5, QStringLiteral("Order %1").arg(i), eoQuiet);
        }
        writer.WriteDocument(path);
    }
    if (!reader.ReadDocument(path))
        return {};
    std::vector<TEntryData*> entries;
    reader.ForEachEntry(tbTable, esAll, [&entries](TEntryData* e) { entries.push_back(e); });
    return entries;
}

} // namespace orvdoc
