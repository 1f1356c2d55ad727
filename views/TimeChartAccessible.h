#pragma once
// What a screen reader learns of the time chart: a named chart whose
// children are the selected bars of the active table, each read as its
// resource, its start and end, its state and its texts. The bars are looked
// up at each question, so an item never holds on to an entry that is gone.
#include "platform/AccessibleLeaf.h"

#include <QAccessibleWidget>
#include <QPointer>

class TMainFormViews;
struct TEntryData;

class TTimeChartAccessible : public QAccessibleWidget
{
public:
    TTimeChartAccessible(QWidget* chart, TMainFormViews& views);
    ~TTimeChartAccessible() override;

    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* focusChild() const override;

    TMainFormViews& Views() const { return FViews; }
    TEntryData* BarAt(int index) const;

private:
    TMainFormViews& FViews;
    mutable QList<QAccessible::Id> FBars;
};

class TTimeChartBarAccessible : public TAccessibleLeaf
{
public:
    TTimeChartBarAccessible(QWidget* chart, int index) : FChart(chart), FIndex(index) {}

    bool isValid() const override { return Entry() != nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Graphic; }
    QAccessible::State state() const override;

private:
    TEntryData* Entry() const;

    QPointer<QWidget> FChart;
    int FIndex;
};

// Makes the chart's interface for Qt's accessibility; installed once.
void InstallTimeChartAccessibility();
