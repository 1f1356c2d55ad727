#pragma once
// Asks in which table a range marked on the time chart becomes an entry:
// a task or an absent day.
#include "document/EntryData.h"

#include <QDialog>

class QLabel;
class QPushButton;

class TNewEntryDialog : public QDialog
{
public:
    explicit TNewEntryDialog(QWidget* parent = nullptr);

    QLabel* LabelBegin = nullptr;
    QLabel* LabelEnd = nullptr;
    QLabel* LabelPos = nullptr;
    QPushButton* Button1 = nullptr; // Tasks
    QPushButton* Button2 = nullptr; // Absent Days
    QPushButton* Button3 = nullptr; // Cancel

    // The table chosen; set by the caller before showing, which also makes
    // that table's button the default one.
    TWhichTable Table() const { return FTable; }
    void SetTable(TWhichTable table);

    // Fills the labels, shows the dialog modally and answers the table
    // chosen, or nothing when cancelled.
    std::optional<TWhichTable> Ask(const QString& begin, const QString& end, const QString& position,
                                   TWhichTable table);

private:
    void Choose(TWhichTable table);
    TWhichTable FTable = tbTable;
};
