/*
 * Exposes the selected, valid entries of the active table to Qt's accessibility as children of the
 * chart widget. Qt calls the factory with a widget, which gets a chart interface only if its views
 * object names it as the time chart. The chart interface creates bar interfaces on demand, and
 * each of them stores just the chart and a position. To answer a question, a bar goes back through
 * the chart's interface to turn that position into an entry.
 */
#include "views/TimeChartAccessible.h"

#include "document/Language.h"
#include "views/MainFormViews.h"

#include <QAccessible>

namespace {

const char* const ViewsProperty = "timeChartViews";

// The views travel as a QObject pointer in a dynamic property of the chart; a null chart, an unset
// property or an object of another type gives null.
TMainFormViews* ViewsOf(const QObject* chart)
{
    return chart ? dynamic_cast<TMainFormViews*>(chart->property(ViewsProperty).value<QObject*>()) : nullptr;
}

QAccessibleInterface* TimeChartFactory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    TMainFormViews* views = ViewsOf(widget);
    // Null for any other widget leaves it to Qt's remaining factories.
    return views && widget == views->TimeChart() ? new TTimeChartAccessible(widget, *views) : nullptr;
}

} // namespace

void InstallTimeChartAccessibility()
{
    // The static's initializer runs on the first call only, so repeated calls don't register the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(TimeChartFactory);
        return true;
    }();
    (void)installed;
}

// --- The chart ---------------------------------------------------------------------------------------------

TTimeChartAccessible::TTimeChartAccessible(QWidget* chart, TMainFormViews& views)
    : QAccessibleWidget(chart, QAccessible::Chart), FViews(views)
{
}

TTimeChartAccessible::~TTimeChartAccessible()
{
    // Registered interfaces stay in Qt's cache until deleted by id.
    for (const QAccessible::Id id : FBars)
        QAccessible::deleteAccessibleInterface(id);
}

QString TTimeChartAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return widget()->accessibleName().isEmpty() ? TranslateText(QStringLiteral("Time chart"))
                                                     : widget()->accessibleName();
    return QAccessibleWidget::text(t);
}

TEntryData* TTimeChartAccessible::BarAt(int index) const
{
    if (index < 0)
        return nullptr;
    TEntryData* found = nullptr;
    int at = 0;
    // Invalid entries take no number: with A valid, B invalid and C valid, index 1 gives C.
    // childCount() must filter the same way, or the count and the positions disagree.
    FViews.ForEachEntry(FViews.GetActiveTable(), esSelected, [&](TEntryData* entry) {
        if (!found && FViews.IsEntryValid(entry) && at++ == index)
            found = entry;
    });
    return found;
}

int TTimeChartAccessible::childCount() const
{
    int count = 0;
    FViews.ForEachEntry(FViews.GetActiveTable(), esSelected,
                        [&](TEntryData* entry) { count += FViews.IsEntryValid(entry) ? 1 : 0; });
    return count;
}

QAccessibleInterface* TTimeChartAccessible::child(int index) const
{
    if (!BarAt(index))
        return nullptr;
    // Fills the list up to index, so that a bar's place in FBars equals its FIndex: child(2) on an
    // empty list registers 0, 1 and 2. The list doesn't shrink with the selection; surplus items
    // turn invalid and serve again when it grows.
    while (FBars.size() <= index)
        FBars.append(QAccessible::registerAccessibleInterface(new TTimeChartBarAccessible(widget(), int(FBars.size()))));
    return QAccessible::accessibleInterface(FBars[index]);
}

int TTimeChartAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    for (int i = 0; i < FBars.size(); ++i) {
        if (QAccessible::accessibleInterface(FBars[i]) == child)
            return child->isValid() ? i : -1;
    }
    return -1;
}

QAccessibleInterface* TTimeChartAccessible::focusChild() const
{
    // The first bar stands for the chart's focus, matching state(); without a selected bar this is
    // null.
    return widget()->hasFocus() ? child(0) : nullptr;
}

// --- A bar -------------------------------------------------------------------------------------------------

TEntryData* TTimeChartBarAccessible::Entry() const
{
    TMainFormViews* views = ViewsOf(FChart.data());
    if (!views)
        return nullptr;
    auto* chart = dynamic_cast<TTimeChartAccessible*>(QAccessible::queryAccessibleInterface(FChart.data()));
    return chart ? chart->BarAt(FIndex) : nullptr;
}

QWindow* TTimeChartBarAccessible::window() const
{
    return FChart ? FChart->window()->windowHandle() : nullptr;
}

QAccessibleInterface* TTimeChartBarAccessible::parent() const
{
    return FChart ? QAccessible::queryAccessibleInterface(FChart.data()) : nullptr;
}

QString TTimeChartBarAccessible::text(QAccessible::Text t) const
{
    TEntryData* entry = Entry();
    if (!entry || (t != QAccessible::Name && t != QAccessible::Description))
        return QString();
    // Safe to dereference, since Entry() is null whenever the views are.
    TMainFormViews& views = *ViewsOf(FChart.data());
    const TWhichTable table = entry->Table();
    const auto cell = [&](TColumnRole role) {
        const int column = views.ColumnOfRole(table, role);
        return column >= 0 ? views.GetCellText(entry, column) : QString();
    };
    // As the eye reads a bar: where, when, in which state, then its texts.
    QStringList parts;
    const auto add = [&parts](const QString& text) {
        if (!text.isEmpty() && !parts.contains(text))
            parts.append(text);
    };
    add(cell(TColumnRole::Position));
    const QString start = cell(TColumnRole::Start);
    const QString end = cell(TColumnRole::End);
    add(end.isEmpty() ? start : start + QStringLiteral(" - ") + end);
    add(cell(TColumnRole::Color));
    // Relies on the text roles having consecutive enumerator values.
    for (int role = int(TColumnRole::TextLeftTop); role <= int(TColumnRole::TextRightBottom); ++role)
        add(cell(TColumnRole(role)));
    return parts.join(QStringLiteral(", "));
}

QRect TTimeChartBarAccessible::rect() const
{
    TEntryData* entry = Entry();
    if (!entry || !FChart)
        return QRect();
    TMainFormViews& views = *ViewsOf(FChart.data());
    const QRect r = views.EntryRect(entry, views.FirstRow(), views.ChartOrigin(), views.GetChartEndDate(),
                                    views.RowHeight(0), FChart->width(), false);
    // Clipped to the chart in global coordinates: a bar from x -50, 200 wide, keeps 150 pixels.
    // One scrolled fully out becomes empty, which state() reports as offscreen.
    return QRect(FChart->mapToGlobal(r.topLeft()), r.size()).intersected(
        QRect(FChart->mapToGlobal(QPoint(0, 0)), FChart->size()));
}

QAccessible::State TTimeChartBarAccessible::state() const
{
    QAccessible::State s;
    if (!Entry()) {
        s.invalid = true;
        return s;
    }
    s.selectable = true;
    // Only selected entries become bars, so this holds for every valid one.
    s.selected = true;
    s.focusable = true;
    s.focused = FIndex == 0 && FChart && FChart->hasFocus();
    s.offscreen = rect().isEmpty();
    return s;
}
