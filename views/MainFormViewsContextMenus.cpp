// The context menus of the tables' rows and of the chart's bars. Both offer
// the same entry commands; the bar menu acts on the selection the press made.
#include "document/Language.h"
#include "views/MainFormViews.h"

#include <QAction>
#include <QMenu>

QMenu* TMainFormViews::BuildRowMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    QObject::connect(menu->addAction(TranslateText(QStringLiteral("Add Task"))), &QAction::triggered, menu,
                     [this] { ActionAddNodeExecute(nullptr); });
    QObject::connect(menu->addAction(TranslateText(QStringLiteral("copy this Task"))), &QAction::triggered, menu,
                     [this] { ActionCopyNodeExecute(nullptr); });
    QObject::connect(menu->addAction(TranslateText(QStringLiteral("Delete Selected Tasks"))), &QAction::triggered,
                     menu, [this] { ActionDeleteNodeExecute(nullptr); });
    menu->addSeparator();
    QObject::connect(menu->addAction(TranslateText(QStringLiteral("Optimize width of Table"))), &QAction::triggered,
                     menu, [this] { AutoFitColumns(GetActiveTable()); });
    return menu;
}

void TMainFormViews::ExecPopupMenu(QMenu* menu, const QPoint& globalPos)
{
    menu->exec(globalPos);
}

void TMainFormViews::PopupRowMenu(const QPoint& globalPos)
{
    QMenu* menu = BuildRowMenu(this);
    ExecPopupMenu(menu, globalPos);
    // A command may have run a dialog loop; the menu goes once control is back here.
    menu->deleteLater();
}

void TMainFormViews::PopupEntryMenu(const QPoint& globalPos)
{
    PopupRowMenu(globalPos);
}
