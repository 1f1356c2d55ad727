#pragma once
// Large plans for the tests that run the program over them, written fast:
// the program's own writer makes the frame of a new document, and the rows
// are the text a saved plan holds for them.
#include "document/DateRoutines.h"
#include "document/MainFormDocument.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvapp {

// A plan of `entries` tasks on ten resources over 120 days, written fast:
// the program's own writer makes the frame of a new document, and the rows
// are the text a saved plan holds for them.
inline QByteArray PlanText(int entries)
{
    const QTemporaryDir folder;
    const QString frameFile = folder.filePath(QStringLiteral("frame.orv"));
    TMainFormDocument document;
    document.ActionNewExecute(nullptr);
    document.SetSaveCompressed(false);
    document.WriteDocument(frameFile);
    QFile frame(frameFile);
    EXPECT_TRUE(frame.open(QIODevice::ReadOnly));
    QByteArray text = frame.readAll();

    QList<QByteArray> dates;
    const double firstDay = EncodeDateChecked(2026, 1, 5);
    for (int day = 0; day < 124; ++day)
        dates.append(document.DateTimeToCellText(firstDay + day).toUtf8());
    const QByteArray stamp = document.DateTimeToCellText(firstDay - 30).toUtf8();
    QByteArray rows;
    rows.reserve(qsizetype(entries) * 140);
    for (int i = 0; i < entries; ++i) {
        const int day = (i / 100) % 120;
        const int length = 1 + i % 3;
        rows += "[tbTableItem" + QByteArray::number(i) + "]\r\n0=Resource " + QByteArray::number(i % 10) +
                "\r\n1=" + dates[day] + "\r\n2=" + (i % 4 == 3 ? QByteArray() : dates[day + length]) +
                "\r\n3=" + QByteArray::number(length) + "\r\n4=State " + QByteArray::number(i % 3) + "\r\n5=Order " +
                QByteArray::number(4711 + i) + "\r\n__lastchanged__=" + stamp + "\r\n\r\n";
    }
    const qsizetype table = text.indexOf("[tbTable]\r\n");
    EXPECT_GE(table, 0);
    const qsizetype end = text.indexOf("\r\n\r\n", table) + 4;
    QByteArray section = text.mid(table, end - table);
    section.replace("RowCount=0", "RowCount=" + QByteArray::number(entries));
    text.replace(table, end - table, section + rows);
    return text;
}

inline QString WritePlan(const QTemporaryDir& folder, int entries)
{
    const QString name = folder.filePath(QStringLiteral("large.orv"));
    QFile file(name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(PlanText(entries));
    return name;
}

inline QByteArray BytesOf(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The large plan's tasks name resources the plan does not have, so neither
// the chart nor the Tasks table shows them; a printed table, or a selection
// of every task of the table, needs them on the plan's resources.
inline void PutTasksOnTheResources(const QString& plan)
{
    QString text = QString::fromUtf8(BytesOf(plan));
    const char* digits[] = {"[0369]", "[147]", "[258]"};
    for (int resource = 0; resource < 3; ++resource)
        text.replace(QRegularExpression(QStringLiteral("\r\n0=Resource %1\r\n").arg(QLatin1String(digits[resource]))),
                     QStringLiteral("\r\n0=Position %1\r\n").arg(resource + 1));
    QFile file(plan);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

} // namespace orvapp
