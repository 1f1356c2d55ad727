#pragma once
// Counts the paint events a widget receives, as an event filter installed on it.
#include <QEvent>
#include <QObject>

namespace orvtest {

class TPaintCounter : public QObject
{
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace orvtest
