/*
 * Moves the focus itself when Tab or Shift+Tab is pressed in the main window, in place of Qt's own
 * tab chain. Each press builds the list of stops afresh, so controls that were hidden, disabled or
 * added since need no bookkeeping. The filter finds the stop that holds the focus and focuses its
 * neighbour, going round at both ends. Whatever it does not handle returns false and takes its
 * usual course.
 */
#include "app/WindowTabOrder.h"

#include "app/MainForm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QToolBar>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <vector>

namespace {

class TWindowTabOrder : public QObject
{
public:
    explicit TWindowTabOrder(TMainForm& form) : QObject(&form), FForm(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl, Alt or Meta with Tab is left to others; Shift gives the direction, and the keypad
        // flag does not matter.
        if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) ||
            (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)))
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // The filter sees the events of the whole application, and one key press may be offered to
        // several objects, such as the window and then a widget's parents. Acting for the focus
        // widget alone moves the focus once per press.
        if (!widget || widget != QApplication::focusWidget() || widget->window() != &FForm)
            return false;
        TDocumentGridTree* tree = FForm.TreeOfTable(FForm.GetActiveTable());
        if (tree && tree->WantTabs() && (widget == tree || tree->isAncestorOf(widget)))
            return false;
        const std::vector<QWidget*> order = Order();
        // The focus may sit on an inner part of a stop, so a stop that contains the focus widget
        // matches too.
        const auto at = std::find_if(order.begin(), order.end(),
                                     [widget](QWidget* stop) { return stop == widget || stop->isAncestorOf(widget); });
        if (at == order.end())
            return false;
        // Shift+Tab may come as Key_Backtab or as Key_Tab with Shift; both go backward.
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        const size_t count = order.size();
        const size_t index = size_t(at - order.begin());
        // Adding count - 1 steps back without taking the unsigned index below zero: of 5 stops,
        // going back from 0 gives 4 % 5 = 4, and going forward from 4 gives 0.
        QWidget* next = order[forward ? (index + 1) % count : (index + count - 1) % count];
        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

private:
    static bool Stop(const QWidget* widget)
    {
        // A null widget is no stop, so the result of a getter can be passed on unchecked.
        // StrongFocus and WheelFocus contain the TabFocus bit; ClickFocus alone does not.
        return widget && widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
    }

    // The controls Tab stops at, in the order they are read.
    std::vector<QWidget*> Order() const
    {
        std::vector<QWidget*> order;
        const auto add = [&order](QWidget* widget) {
            if (Stop(widget))
                order.push_back(widget);
        };
        add(FForm.TabControl1());
        if (QTabWidget* pages = FForm.PageControl1())
            add(pages->tabBar());
        add(FForm.TreeOfTable(FForm.GetActiveTable()));
        // The editor's fields by their rows, while it is docked beside the
        // table; in a window of its own it has a Tab order of its own.
        if (QWidget* editor = FForm.EditorPanel(); editor && editor->isVisible()) {
            std::vector<QWidget*> fields;
            for (QWidget* field : editor->findChildren<QWidget*>()) {
                if (field->property("row").isValid() && Stop(field))
                    fields.push_back(field);
            }
            // Being stable, the sort leaves fields of the same row in the order findChildren gave.
            std::stable_sort(fields.begin(), fields.end(), [](const QWidget* a, const QWidget* b) {
                return a->property("row").toInt() < b->property("row").toInt();
            });
            order.insert(order.end(), fields.begin(), fields.end());
        }
        add(FForm.TimeChart());
        // The tool bar from left to right; a control's inner parts are the control.
        if (QWidget* bar = FForm.ToolBar1()) {
            // A control with a focus proxy is left out, since setFocus on it would put the focus
            // on the proxy instead.
            std::vector<QWidget*> controls;
            for (QWidget* control : bar->findChildren<QWidget*>()) {
                // The group tabs lie in the bar too; they come first.
                if (Stop(control) && !control->focusProxy() &&
                    std::find(order.begin(), order.end(), control) == order.end())
                    controls.push_back(control);
            }
            std::erase_if(controls, [&controls](const QWidget* control) {
                return std::any_of(controls.begin(), controls.end(),
                                   [control](const QWidget* other) { return other != control && other->isAncestorOf(control); });
            });
            std::stable_sort(controls.begin(), controls.end(), [bar](const QWidget* a, const QWidget* b) {
                // Controls may have different parents, so their positions compare only in the
                // bar's own coordinates.
                const QPoint pa = a->mapTo(bar, QPoint(0, 0));
                const QPoint pb = b->mapTo(bar, QPoint(0, 0));
                // Tops in the same band of 8 pixels count as one line: 9 and 14 are both in band 1
                // and go by x, while 7 and 9 are in bands 0 and 1 and go by y.
                return pa.y() / 8 != pb.y() / 8 ? pa.y() < pb.y() : pa.x() < pb.x();
            });
            order.insert(order.end(), controls.begin(), controls.end());
        }
        return order;
    }

    TMainForm& FForm;
};

} // namespace

void InstallWindowTabOrder(TMainForm& form)
{
    // The form is the filter's parent and deletes it; a deleted QObject drops out of the
    // application's filters by itself.
    QApplication::instance()->installEventFilter(new TWindowTabOrder(form));
}
