// The context menus of the tables' rows, of the chart's bars and of the
// chart's resource captions. Rows and bars offer the same entry commands; the
// bar menu acts on the selection the press made.
#include "document/Language.h"
#include "views/MainFormViews.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

QMenu* TMainFormViews::BuildRowMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    QObject::connect(menu->addAction(TranslateText(QStringLiteral("Add Task"))), &QAction::triggered, menu,
                     [this] { ActionAddNodeExecute(nullptr); });
    QAction* copy = menu->addAction(TranslateText(QStringLiteral("copy this Task")));
    QObject::connect(copy, &QAction::triggered, menu, [this] { ActionCopyNodeExecute(nullptr); });
    copy->setEnabled(ActionCopyNodeUpdate());
    QAction* remove = menu->addAction(TranslateText(QStringLiteral("Delete Selected Tasks")));
    QObject::connect(remove, &QAction::triggered, menu, [this] { ActionDeleteNodeExecute(nullptr); });
    remove->setEnabled(ActionUseNodeUpdate());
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

QMenu* TMainFormViews::BuildBarMenu(QWidget* parent)
{
    QMenu* menu = BuildRowMenu(parent);
    // Beside the entry commands: the split acts on the bar and the day under the mouse.
    auto* split = new QAction(TranslateText(QStringLiteral("Split Task here")), menu);
    QObject::connect(split, &QAction::triggered, menu, [this] { ActionSplitExecute(nullptr); });
    split->setEnabled(ActionSplitUpdate());
    const QList<QAction*> items = menu->actions();
    const auto separator = std::find_if(items.begin(), items.end(), [](QAction* a) { return a->isSeparator(); });
    menu->insertAction(separator == items.end() ? nullptr : *separator, split);
    return menu;
}

void TMainFormViews::PopupEntryMenu(const QPoint& globalPos)
{
    QMenu* menu = BuildBarMenu(this);
    ExecPopupMenu(menu, globalPos);
    menu->deleteLater();
}

void TMainFormViews::GridStringTreeGetPopupMenu(TBaseGridTree* sender, PGridNode node, const QPoint& pos)
{
    if (!node && pos.y() < 0)
        return;
    // The tables do not select on a right press, so they ask only when the
    // menu is to open: it runs here, as every context menu of the window
    // does, and the tree is handed none to open a second time.
    PopupRowMenu(sender->viewport()->mapToGlobal(pos));
}

QMenu* TMainFormViews::BuildPlacesMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    QObject::connect(menu->addAction(TranslateText(QStringLiteral("Edit resources..."))), &QAction::triggered, menu,
                     [this] { Arbeitspltzebearbeiten1Click(); });
    QObject::connect(menu->addAction(TranslateText(QStringLiteral("Group resources..."))), &QAction::triggered, menu,
                     [this] { ositionengruppieren1Click(); });
    return menu;
}

void TMainFormViews::PopupPlacesMenu(const QPoint& globalPos)
{
    QMenu* menu = BuildPlacesMenu(this);
    ExecPopupMenu(menu, globalPos);
    menu->deleteLater();
}
