#pragma once
// A large plan for the memory tests and benchmarks: many resources with long
// captions and many rows each, a task on the last row of every resource, and
// the process's memory figures around reading it.
#include "DocumentTestSupport.h"
#include "document/CommaText.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <malloc.h>

namespace orvdoc {

struct TBigPlan
{
    int Resources = 100;
    int RowsPerResource = 1000;
    int CaptionLength = 20000;
};

// Writes the plan as a document file (uncompressed, so that its size is the
// text's); answers the file's size in bytes.
inline int64_t WriteBigPlan(const TBigPlan& plan, const QString& fileName)
{
    TRecordingDocument document;
    document.ActionNewExecute(nullptr);
    QStringList records;
    QStringList captions;
    for (int r = 0; r < plan.Resources; ++r) {
        QString caption = QStringLiteral("Resource %1 ").arg(r);
        caption += QString(plan.CaptionLength - caption.size(), QChar(u'a' + r % 26));
        captions.append(caption);
        records.append(
            PositionRecord(caption, QString::number(plan.RowsPerResource), StoreWorkTimes(DefaultWorkTimes())));
    }
    SetPositions(document, records);
    const int position = document.ColumnOfRole(tbTable, TColumnRole::Position);
    const int start = document.ColumnOfRole(tbTable, TColumnRole::Start);
    const int length = document.ColumnOfRole(tbTable, TColumnRole::Length);
    for (int r = 0; r < plan.Resources; ++r) {
        TEntryData* entry = document.InsertEntry(document.NextEntryId(), tbTable);
        document.SetCellTextRaw(entry, position,
                                plan.RowsPerResource > 1
                                    ? captions[r] + QStringLiteral(" (%1)").arg(plan.RowsPerResource - 1)
                                    : captions[r]);
        document.SetCellTextRaw(entry, start, document.DateTimeToCellText(Day(2024, 3, 4) + r % 20));
        document.SetCellTextRaw(entry, length, QStringLiteral("3"));
    }
    document.SetSaveCompressed(false);
    document.WriteDocument(fileName);
    return QFile(fileName).size();
}

// Bytes the heap holds now.
inline int64_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return int64_t(info.uordblks + info.hblkhd);
}

// The process's resident peak since the last ResetResidentPeak, in bytes;
// -1 when the system does not tell.
inline int64_t ResidentPeak()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

inline int64_t ResidentNow()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Gives freed heap back and starts a new resident peak at what is resident now.
inline void ResetResidentPeak()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace orvdoc
