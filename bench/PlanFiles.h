#pragma once
// Generated plans as files, written once per size and run and shared by the
// benchmarks that open or send them.
#include "tests/common/GeneratedPlan.h"

#include <QString>
#include <QTemporaryDir>

#include <map>

namespace orvbench {

// The folder the benchmarks' files live in for the run.
inline QTemporaryDir& BenchFolder()
{
    static QTemporaryDir folder;
    return folder;
}

// The plan of `entries` entries over 100 resources, written on first use.
inline QString PlanFile(int entries)
{
    static std::map<int, QString> files;
    QString& file = files[entries];
    if (file.isEmpty()) {
        file = BenchFolder().filePath(QStringLiteral("plan-%1.orv").arg(entries));
        orvtest::TPlanShape shape;
        shape.Entries = entries;
        orvtest::WriteGeneratedPlan(shape, file);
    }
    return file;
}

} // namespace orvbench
