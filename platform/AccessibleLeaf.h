#pragma once
// The part every accessible leaf shares: an item with no object and no
// children of its own (a table's row or cell, a bar of the chart), whose
// text a reader cannot change.
#include <QAccessibleInterface>

class TAccessibleLeaf : public QAccessibleInterface
{
public:
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
};
