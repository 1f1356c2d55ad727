/*
 * Puts two auto-repeating tool buttons edge to edge and turns each click into a call of
 * OnChangingEx with the step bound to that button.
 */
#include "components/UpDown.h"

#include <QBoxLayout>

TUpDown::TUpDown(Qt::Orientation orientation, QWidget* parent) : QWidget(parent)
{
    const bool horizontal = orientation == Qt::Horizontal;
    auto* layout = new QBoxLayout(horizontal ? QBoxLayout::LeftToRight : QBoxLayout::BottomToTop, this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const auto make = [this, layout, horizontal](Qt::ArrowType arrow, const char* name, int direction) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setArrowType(arrow);
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(horizontal ? QSize(16, 22) : QSize(16, 11));
        connect(button, &QToolButton::clicked, this, [this, direction] {
            // Read at the moment of the click, so the handler may be set after construction;
            // without one the click does nothing.
            if (OnChangingEx)
                OnChangingEx(this, direction);
        });
        layout->addWidget(button);
        return button;
    };
    // The lower value first: left of a horizontal pair, below in a vertical one.
    FDown = make(horizontal ? Qt::LeftArrow : Qt::DownArrow, "DownButton", -1);
    FUp = make(horizontal ? Qt::RightArrow : Qt::UpArrow, "UpButton", +1);
    // Both buttons must be in the layout by now: the hint is 32 by 22 horizontally, 16 by 22
    // vertically.
    setFixedSize(layout->sizeHint());
}
