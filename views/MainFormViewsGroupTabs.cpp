// The resource group tabs above the time chart: choosing one makes that
// group's rows the chart's rows and refreshes what depends on them.
#include "document/Language.h"
#include "views/MainFormViews.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

void TMainFormViews::CreateGroupTabs()
{
    FTabControl1 = new QTabBar;
    FTabControl1->setObjectName(QStringLiteral("TabControl1"));
    FTabControl1->setDrawBase(true);
    FTabControl1->addTab(TranslateText(QStringLiteral("Gesamtansicht")));
    if (auto* layout = qobject_cast<QVBoxLayout*>(FTimeChartPanel->layout()))
        layout->insertWidget(0, FTabControl1);
    connect(FTabControl1, &QTabBar::currentChanged, this, [this](int index) {
        if (index < 0 || index == GetGroupTabIndex())
            return;
        TMainFormDocument::SetGroupTabIndex(index);
        TabControl1Change(FTabControl1);
    });
}

int TMainFormViews::GroupTabAt(const QPoint& windowPoint) const
{
    if (!FTabControl1 || !FTabControl1->isVisible())
        return -1;
    return FTabControl1->tabAt(FTabControl1->mapFrom(this, windowPoint));
}

void TMainFormViews::SetGroupTabIndex(int index)
{
    TMainFormDocument::SetGroupTabIndex(index);
    if (FTabControl1 && FTabControl1->currentIndex() != GetGroupTabIndex()) {
        const QSignalBlocker quiet(FTabControl1);
        FTabControl1->setCurrentIndex(GetGroupTabIndex());
    }
}

void TMainFormViews::AddResourceGroup(const QString& name, const QString& filter)
{
    TMainFormDocument::AddResourceGroup(name, filter);
    if (FTabControl1) {
        const QSignalBlocker quiet(FTabControl1);
        FTabControl1->addTab(name);
    }
}

void TMainFormViews::ClearResourceGroups()
{
    TMainFormDocument::ClearResourceGroups();
    if (!FTabControl1)
        return;
    const QSignalBlocker quiet(FTabControl1);
    while (FTabControl1->count() > 1)
        FTabControl1->removeTab(FTabControl1->count() - 1);
    FTabControl1->setCurrentIndex(0);
}

void TMainFormViews::TabControl1Change(QObject* sender)
{
    // The group's rows, the row maps and the filters.
    TMainFormDocument::TabControl1Change(sender);
    // The headers show the filters just applied, on columns a new or opened
    // document has only now.
    ShowColumnFilterStates(tbTable);
    ShowColumnFilterStates(tbExclude);
    UpdateSmallTimeChartHeight();
    UpdateScrollBars(2);
    // The busy state's catch-up derives the entries' fields only after this.
    if (CatchingUp()) {
        LeaveRangeAndOverlapsToCatchUp();
    } else {
        RecomputeDateRange();
        RecomputeOverlaps();
    }
    // The editor's resource list follows the group; "*" is not offered here.
    const int column = ColumnOfRole(GetActiveTable(), TColumnRole::Position);
    if (auto* combo = qobject_cast<QComboBox*>(EditorControl(QStringLiteral("__edit"), column))) {
        const QSignalBlocker quiet(combo);
        const QString text = combo->currentText();
        combo->clear();
        const TPositionList& rows = GroupPositions();
        for (int i = 0; i < rows.Count(); ++i)
            combo->addItem(rows.GetSubSubItem(i, 0, 0));
        combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly));
    }
    const int tab = GetGroupTabIndex();
    if (tab >= 0 && size_t(tab) < RowSets().size())
        SetRowSet(RowSets()[size_t(tab)]);
    // The counts name the group now shown: the document's notice of the
    // rows changed refreshes them, once, with any other change it brackets.
}
