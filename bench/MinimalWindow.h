#pragma once
// The minimal window a plan's rows could be shown in: a menu bar and a table
// view over the rows of the plan's Tasks section as the ini storage holds
// them, cells read when shown. The floor beside the program's own window.
#include "document/MemIniFile.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenuBar>
#include <QTableView>

namespace orvbench {

class TIniRowsModel : public QAbstractTableModel
{
public:
    explicit TIniRowsModel(const TMemIniFile& ini)
        : FIni(ini), FRows(ini.ReadInteger(QStringLiteral("tbTable"), QStringLiteral("RowCount"), 0)),
          FColumns(ini.ReadInteger(QStringLiteral("tbTable"), QStringLiteral("ColCount"), 0))
    {
    }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : FRows; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : FColumns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return FIni.ReadString(QStringLiteral("tbTableItem%1").arg(index.row()), QString::number(index.column()),
                               QString());
    }

private:
    const TMemIniFile& FIni;
    int FRows;
    int FColumns;
};

// Fills `window` with the menu bar and the table over `model`; returns the table.
inline QTableView* BuildMinimalWindow(QMainWindow& window, QAbstractItemModel& model)
{
    window.menuBar()->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Open"));
    auto* table = new QTableView(&window);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->setModel(&model);
    window.setCentralWidget(table);
    window.resize(1200, 800);
    return table;
}

} // namespace orvbench
