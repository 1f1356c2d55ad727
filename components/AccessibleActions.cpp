/*
 * Lets a menu action carry a spoken name and description in dynamic properties, and answers Qt's
 * accessibility queries from them. NameForReaders stores the properties and, on its first call,
 * installs the factory. When Qt later asks for an interface to an object, the factory wraps a
 * named action in a TNamedMenuItem and declines other objects. The item holds only a guarded
 * pointer to the action and looks its menu up anew per query, so its answers follow the action's
 * present state.
 */
#include "components/AccessibleActions.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QString>

namespace {

// Keys shared by NameForReaders, which writes them, and the readers below; the mere presence of
// the name is what makes the factory take an action.
constexpr char ReaderName[] = "readerName";
constexpr char ReaderDescription[] = "readerDescription";

// The menu that shows the action: the first one it is on.
QMenu* MenuOf(const QAction* action)
{
    // An action can also sit on toolbars or buttons, so owners that are no menu are passed over.
    for (QObject* owner : action->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(owner))
            return menu;
    }
    return nullptr;
}

// A menu item as a reader sees it, with the name the action carries for
// readers; position, states and actions follow the menu.
class TNamedMenuItem : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    explicit TNamedMenuItem(QAction* action) : FAction(action) {}

    // Turns false once the action is destroyed or taken off its last menu.
    bool isValid() const override { return FAction && MenuOf(FAction); }
    QObject* object() const override { return FAction; }
    QWindow* window() const override
    {
        QMenu* menu = FAction ? MenuOf(FAction) : nullptr;
        return menu ? menu->windowHandle() : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override
    {
        QMenu* menu = FAction ? MenuOf(FAction) : nullptr;
        return menu ? QAccessible::queryAccessibleInterface(menu) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        if (!FAction)
            return {};
        switch (t) {
        case QAccessible::Name:
            return FAction->property(ReaderName).toString();
        case QAccessible::Description:
            return FAction->property(ReaderDescription).toString();
        case QAccessible::Accelerator: {
            // Without a shortcut the mnemonic of the drawn text stands in: "E&xit" gives Alt+X
            // where the platform has mnemonics. The reader name would not do, its ampersands being
            // gone.
            const QKeySequence key =
                FAction->shortcut().isEmpty() ? QKeySequence::mnemonic(FAction->text()) : FAction->shortcut();
            return key.toString(QKeySequence::NativeText);
        }
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        QMenu* menu = FAction ? MenuOf(FAction) : nullptr;
        if (!menu)
            return {};
        // The menu gives the geometry in its own coordinates, while readers expect the screen's.
        const QRect r = menu->actionGeometry(FAction);
        return QRect(menu->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override
    {
        return FAction && FAction->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        QMenu* menu = FAction ? MenuOf(FAction) : nullptr;
        if (!FAction || !menu) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        s.focused = menu->activeAction() == FAction;
        s.disabled = !FAction->isEnabled();
        s.invisible = !FAction->isVisible() || !menu->isVisible();
        s.checkable = FAction->isCheckable();
        s.checked = FAction->isChecked();
        s.hasPopup = FAction->menu() != nullptr;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The action interface is the second base, so the cast must adjust the pointer before it
        // becomes a void*.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        return FAction && FAction->isEnabled() && !FAction->isSeparator() ? QStringList{pressAction()}
                                                                          : QStringList();
    }
    void doAction(const QString& name) override
    {
        if (FAction && FAction->isEnabled() && name == pressAction())
            FAction->trigger();
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        if (name != pressAction())
            return {};
        const QString key = text(QAccessible::Accelerator);
        return key.isEmpty() ? QStringList() : QStringList{key};
    }

private:
    // Qt may keep this interface after the action is deleted; the pointer then reads null, which
    // the methods test for.
    QPointer<QAction> FAction;
};

QAccessibleInterface* NamedActionFactory(const QString& className, QObject* object)
{
    // Qt asks once per class up the object's inheritance chain, so a subclass of QAction is
    // answered when the chain reaches "QAction". Null leaves the object to other factories; a
    // returned item belongs to Qt's accessibility cache.
    auto* action = qobject_cast<QAction*>(object);
    if (className != QLatin1String("QAction") || !action || !action->property(ReaderName).isValid())
        return nullptr;
    return new TNamedMenuItem(action);
}

} // namespace

QString WithoutAmpersands(const QString& text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the marker and takes the next character unseen: "Save && E&xit" becomes "Save &
        // Exit". A lone '&' at the very end stays.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        plain.append(text[i]);
    }
    return plain;
}

void NameForReaders(QAction* action, const QString& name, const QString& description)
{
    static const bool installed = [] {
        QAccessible::installFactory(NamedActionFactory);
        return true;
    }();
    (void)installed;
    action->setProperty(ReaderName, WithoutAmpersands(name));
    if (!description.isEmpty())
        action->setProperty(ReaderDescription, description);
}
