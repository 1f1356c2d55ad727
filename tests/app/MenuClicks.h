#pragma once
// What a person does with the main window's menus and its event loop: opens
// a menu of the menu bar with the mouse, moves to a submenu, clicks an item;
// and waits in a real event loop, so that the window's idle work runs.
#include "common/EventLoop.h"
#include "common/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

namespace orvapp {

// A caption as a person reads it: without the mark of its access key.
inline QString PlainCaption(const QString& text)
{
    QString plain = text;
    plain.remove(QLatin1Char('&'));
    return plain;
}

// How a caption is compared: as a person reads it, without the mark of its
// access key; or letter for letter, where the mark itself is what is checked.
enum class TCaptionMatch
{
    AsRead,
    Exact
};

inline bool SameCaption(const QString& text, const QString& caption, TCaptionMatch match)
{
    return match == TCaptionMatch::Exact ? text == caption : PlainCaption(text) == PlainCaption(caption);
}

// The item of a menu by its caption; nullptr when there is none (or no menu).
inline QAction* MenuItem(const QMenu* menu, const QString& caption, TCaptionMatch match = TCaptionMatch::AsRead)
{
    if (!menu)
        return nullptr;
    for (QAction* item : menu->actions()) {
        if (SameCaption(item->text(), caption, match))
            return item;
    }
    return nullptr;
}

// The menu of the window's menu bar by its title; nullptr when there is none.
inline QMenu* BarMenu(const QMainWindow& window, const QString& title, TCaptionMatch match = TCaptionMatch::AsRead)
{
    for (QAction* item : window.menuBar()->actions()) {
        if (item->menu() && SameCaption(item->text(), title, match))
            return item->menu();
    }
    return nullptr;
}

// The item with the caption in whichever menu of the bar holds it; nullptr
// when none does.
inline QAction* BarMenuItem(const QMainWindow& window, const QString& caption,
                            TCaptionMatch match = TCaptionMatch::AsRead)
{
    for (QAction* top : window.menuBar()->actions()) {
        if (QAction* item = MenuItem(top->menu(), caption, match))
            return item;
    }
    return nullptr;
}

// Closes every menu left open.
inline void CloseMenus()
{
    for (int i = 0; i < 8 && QApplication::activePopupWidget(); ++i)
        QApplication::activePopupWidget()->close();
}

// Opens a menu of the bar with a click on its title; the open menu, or
// nullptr when it did not open.
inline QMenu* OpenBarMenu(QMainWindow& window, const QString& title)
{
    QMenu* menu = BarMenu(window, title);
    if (!menu)
        return nullptr;
    QMenuBar* bar = window.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(menu->menuAction()).center());
    return QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000) ? menu : nullptr;
}

// Opens the bar's menu path[0], moves through the submenus path[1..n-2] and
// clicks the item path[n-1], as a person does with the mouse. True when the
// click ran the item's command: false for an item that is missing or
// disabled (the click does nothing then; the menus are closed).
inline bool ClickMenuPath(QMainWindow& window, const QStringList& path)
{
    QMenu* menu = OpenBarMenu(window, path.value(0));
    for (qsizetype i = 1; menu && i < path.size(); ++i) {
        QAction* item = MenuItem(menu, path[i]);
        if (!item)
            break;
        const QPoint at = menu->actionGeometry(item).center();
        if (i + 1 < path.size()) {
            QMenu* sub = item->menu();
            if (!sub)
                break;
            QTest::mouseMove(menu, at);
            if (!QTest::qWaitFor([sub] { return sub->isVisible(); }, 2000))
                break;
            menu = sub;
            continue;
        }
        bool ran = false;
        const QMetaObject::Connection seen = QObject::connect(item, &QAction::triggered, [&ran] { ran = true; });
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, at);
        QObject::disconnect(seen);
        CloseMenus();
        return ran;
    }
    CloseMenus();
    return false;
}

// Once a context menu pops up: saves its picture, then clicks the item with
// the caption, as a person does. `shown` tells whether it came and had the item.
inline void ClickInPopupWhenShown(const QString& caption, const QString& picture, bool& shown, int attempts = 2000)
{
    QTimer::singleShot(0, qApp, [caption, picture, &shown, attempts] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) {
            if (attempts > 0)
                ClickInPopupWhenShown(caption, picture, shown, attempts - 1);
            return;
        }
        QAction* item = MenuItem(menu, caption);
        if (!picture.isEmpty())
            orvtest::SaveImage(menu->grab().toImage(), picture);
        shown = item != nullptr;
        // A disabled item does nothing when clicked: the menu is closed instead.
        if (!item || !item->isEnabled()) {
            menu->close();
            return;
        }
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
    });
}

} // namespace orvapp
