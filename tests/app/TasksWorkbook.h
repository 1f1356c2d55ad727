#pragma once
// A workbook of the program's own layout for the tests that import one.
#include "app/XlsxWriter.h"

#include <QString>
#include <QStringList>

namespace orvapp {

// The Tasks sheet under the given column captions, with `rows` tasks on ten
// resources, each of its own order (in the sixth column).
inline void WriteTasksWorkbook(const QString& fileName, int rows,
                               const QStringList& captions = {QStringLiteral("Resource"), QStringLiteral("Start"),
                                                              QStringLiteral("End"), QStringLiteral("Length"),
                                                              QStringLiteral("State"), QStringLiteral("Order")})
{
    TWorkbookSheet tasks{QStringLiteral("Orv Table"), {}};
    tasks.Rows.emplace_back(captions);
    for (int i = 0; i < rows; ++i) {
        QStringList row{QStringLiteral("Resource %1").arg(i % 10), QString(), QString(), QStringLiteral("2"),
                        QStringLiteral("State"), QStringLiteral("Order %1").arg(i)};
        while (row.size() < captions.size())
            row.append(QString());
        tasks.Rows.emplace_back(row.mid(0, captions.size()));
    }
    WriteWorkbook(fileName, {tasks});
}

} // namespace orvapp
