#pragma once
// A plan of any size as a planner's document grows: resources in two
// groups, a run of tasks on each resource one after the other (some
// overlapping, some with a deadline), absences of a few days between them
// (a few for every resource), holidays, and End cells as the calendar
// computes them. Written once to a file, for opening it the way a user does.
#include "document/CommaText.h"
#include "document/DateRoutines.h"
#include "document/MainFormDocument.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>

namespace orvtest {

struct TPlanShape
{
    int Entries = 5000;
    int Resources = 100;
    // One entry in this many is an absence.
    int AbsenceEvery = 10;
};

inline void WriteGeneratedPlan(const TPlanShape& shape, const QString& fileName)
{
    TMainFormDocument document;
    document.ActionNewExecute(nullptr);
    // Position, Start, End, Length, State, Comment as new tables have them; a deadline beside.
    const int deadline = document.GetColumnCount(tbTable);
    document.SetTableColumnCount(tbTable, deadline + 1);
    document.SetColumnCaption(tbTable, deadline, QStringLiteral("Deadline"));
    document.SetColumnType(tbTable, deadline, TColumnType::Date);
    document.SetColumnOfRole(tbTable, TColumnRole::Termin, deadline);

    TWeekWorkTimes saturdays = DefaultWorkTimes();
    saturdays[6] = saturdays[1];
    QStringList records;
    QStringList hall;
    QStringList fitters;
    for (int r = 0; r < shape.Resources; ++r) {
        TCommaText record;
        record.SetSubSubItem(0, 0, 0, QStringLiteral("Resource %1").arg(r));
        record.SetSubItem(0, 1, StoreWorkTimes(r % 2 == 0 ? saturdays : DefaultWorkTimes()));
        records.append(record.GetItem(0));
        (r < shape.Resources / 2 ? hall : fitters).append(record.GetItem(0));
    }
    TStringList& items = document.GetColumnItems(tbTable, document.ColumnOfRole(tbTable, TColumnRole::Position));
    items.Clear();
    items.AddStrings(records);
    const auto members = [](const QStringList& list) {
        TCommaText text;
        for (const QString& record : list)
            text.Add(record);
        return text.GetCommaText();
    };
    document.ClearResourceGroups();
    document.AddResourceGroup(QStringLiteral("Hall"), members(hall));
    document.AddResourceGroup(QStringLiteral("Fitters"), members(fitters));
    document.ClearHolidays();
    for (int i = 0; i < 10; ++i)
        document.AddDefaultHolidays(i, true);

    const TStringList& reasons = document.GetColumnItems(tbExclude, document.ColumnOfRole(tbExclude, TColumnRole::Color));
    const double firstDay = EncodeDateChecked(2026, 1, 5);
    {
        TUndoSuspendGuard quiet(document.UndoRedo());
        TMainFormDocument::TBusyGuard busy(document, QString());
        std::vector<double> nextStart(size_t(shape.Resources), firstDay);
        for (int i = 0; i < shape.Entries; ++i) {
            const int r = i % shape.Resources;
            // The resource's name as its record holds it (a record is one item,
            // not a comma text of its own: read as one, "Resource 1" would be two).
            const QString position = QStringLiteral("Resource %1").arg(r);
            double& start = nextStart[size_t(r)];
            if (i % shape.AbsenceEvery == shape.AbsenceEvery - 1) {
                TEntryData* absence = document.InsertEntry(document.NextEntryId(), tbExclude);
                // Now and then an absence of everyone.
                document.SetCellTextRaw(absence, 0,
                                        i % (shape.AbsenceEvery * 50) == shape.AbsenceEvery - 1 ? QStringLiteral("*")
                                                                                                : position);
                document.SetCellTextRaw(absence, 1, document.DateTimeToCellText(start));
                document.SetCellTextRaw(absence, 3, QString::number(1 + i % 5));
                document.SetCellTextRaw(absence, 4, YesNoTexts[i % 3 == 0 ? 0 : 1]);
                document.SetCellTextRaw(
                    absence, 5,
                    reasons.Count() > 0
                        ? TCommaText::CreateFromCommaText(reasons[i % reasons.Count()]).GetSubSubItem(0, 0, 0)
                        : QString());
                document.SetCellTextRaw(absence, 6, QStringLiteral("Leave %1").arg(i));
                start += 2 + i % 5;
                continue;
            }
            TEntryData* task = document.InsertEntry(document.NextEntryId(), tbTable);
            const int days = 1 + i % 4;
            document.SetCellTextRaw(task, 0, position);
            document.SetCellTextRaw(task, 1, document.DateTimeToCellText(start));
            document.SetCellTextRaw(task, 3, QString::number(days));
            document.SetCellTextRaw(task, 4, QStringLiteral("State %1").arg(1 + i % 3));
            document.SetCellTextRaw(task, 5, QStringLiteral("Order %1").arg(4711 + i));
            if (i % 3 == 0)
                document.SetCellTextRaw(task, deadline, document.DateTimeToCellText(start + days + 7));
            // One task in seven starts before the one before it ends.
            start += i % 7 == 0 ? days / 2.0 : days * 1.5;
        }
    }
    // Every End cell as the calendar computes it, as a saved plan has them.
    document.UpdateDateRange();
    document.ForEachEntryOfBothTables(esAll, [&](TEntryData* entry) { document.EntryEndDate(entry); });
    document.SetSaveCompressed(true);
    document.WriteDocument(fileName);
}

// The file of a generated plan of that many entries (other values as
// TPlanShape has them), written on first use into a folder that lasts as
// long as the process.
inline QString GeneratedPlanFile(int entries)
{
    static QTemporaryDir folder;
    static std::map<int, QString> files;
    QString& file = files[entries];
    if (file.isEmpty()) {
        file = folder.filePath(QStringLiteral("plan-%1.orv").arg(entries));
        TPlanShape shape;
        shape.Entries = entries;
        WriteGeneratedPlan(shape, file);
    }
    return file;
}

} // namespace orvtest
