#pragma once
// A small plan written for the evaluation and export tests: three resources
// (Anna, Ben, Clara), a group "Back" of Ben and Clara, a number column
// "Amount" after the Tasks table's usual columns, and the tasks and
// absences a test lists, from Monday 5 January 2026 on.
#include "common/EventLoop.h"
#include "common/HangCeiling.h"
#include "document/CommaText.h"
#include "document/DateRoutines.h"
#include "document/MainFormDocument.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace orvapp {

struct TSmallTask
{
    int Resource;
    int StartDay; // days after the first Monday
    int Days;
    QString Amount;
    QString Comment;
};

struct TSmallAbsence
{
    int Resource;
    int StartDay;
    int Days;
    int Reason; // Holiday, Sick, Other
};

inline const QStringList SmallPlanResources{QStringLiteral("Anna"), QStringLiteral("Ben"), QStringLiteral("Clara")};

inline double SmallPlanMonday()
{
    return EncodeDateChecked(2026, 1, 5);
}

// Column of the Amount in the Tasks table.
inline int SmallPlanAmountColumn(const TMainFormDocument& document)
{
    return document.GetColumnCount(tbTable) - 1;
}

// `resources` names the three resources in place of Anna, Ben and Clara.
inline void WriteSmallPlan(const QString& fileName, const std::vector<TSmallTask>& tasks,
                           const std::vector<TSmallAbsence>& absences,
                           const QStringList& resources = SmallPlanResources)
{
    TMainFormDocument document;
    document.ActionNewExecute(nullptr);
    const int amount = document.GetColumnCount(tbTable);
    document.SetTableColumnCount(tbTable, amount + 1);
    document.SetColumnCaption(tbTable, amount, QStringLiteral("Amount"));
    document.SetColumnType(tbTable, amount, TColumnType::Number);
    QStringList records;
    for (const QString& name : resources) {
        TCommaText record;
        record.SetSubSubItem(0, 0, 0, name);
        record.SetSubItem(0, 1, StoreWorkTimes(DefaultWorkTimes()));
        records.append(record.GetItem(0));
    }
    TStringList& items = document.GetColumnItems(tbTable, document.ColumnOfRole(tbTable, TColumnRole::Position));
    items.Clear();
    items.AddStrings(records);
    TCommaText back;
    back.Add(records[1]);
    back.Add(records[2]);
    document.ClearResourceGroups();
    document.AddResourceGroup(QStringLiteral("Back"), back.GetCommaText());
    const TCommaText reasons = TCommaText::CreateFromStrings(
        document.GetColumnItems(tbExclude, document.ColumnOfRole(tbExclude, TColumnRole::Color)));
    {
        TUndoSuspendGuard quiet(document.UndoRedo());
        TMainFormDocument::TBusyGuard busy(document, QString());
        for (const TSmallTask& task : tasks) {
            TEntryData* entry = document.InsertEntry(document.NextEntryId(), tbTable);
            document.SetCellTextRaw(entry, 0, resources[task.Resource]);
            document.SetCellTextRaw(entry, 1, document.DateTimeToCellText(SmallPlanMonday() + task.StartDay));
            document.SetCellTextRaw(entry, 3, QString::number(task.Days));
            document.SetCellTextRaw(entry, 5, task.Comment);
            document.SetCellTextRaw(entry, amount, task.Amount);
        }
        for (const TSmallAbsence& absence : absences) {
            TEntryData* entry = document.InsertEntry(document.NextEntryId(), tbExclude);
            document.SetCellTextRaw(entry, 0, resources[absence.Resource]);
            document.SetCellTextRaw(entry, 1, document.DateTimeToCellText(SmallPlanMonday() + absence.StartDay));
            document.SetCellTextRaw(entry, 3, QString::number(absence.Days));
            document.SetCellTextRaw(entry, 5, reasons.GetSubSubItem(absence.Reason, 0, 0));
        }
    }
    document.UpdateDateRange();
    document.ForEachEntryOfBothTables(esAll, [&](TEntryData* entry) { document.EntryEndDate(entry); });
    document.SetSaveCompressed(false);
    document.WriteDocument(fileName);
}

// Opens the plan in the window as start-up does and lets the idle work
// (row map, date range) run in a real event loop; false when it never ended.
template <typename Form> bool OpenSmallPlan(Form& form, const QString& fileName)
{
    form.HookIdleWork();
    form.OpenDocument(fileName);
    return orvtest::RunLoopUntil([&] { return orvtest::IdleWorkDone(form); }, orvtest::HangCeiling);
}

} // namespace orvapp
