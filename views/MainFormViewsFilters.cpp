// Column filters: which entries a table shows, and the filter marks in the
// table's header.
#include "views/MainFormViews.h"

#include "document/Helper.h"
#include "document/Language.h"
#include "platform/FormatSettings.h"

#include <QLocale>

#include <algorithm>

#include <cmath>

std::optional<double> TMainFormViews::CellNumber(const QString& text)
{
    QString plain = text.trimmed();
    if (plain.isEmpty())
        return std::nullopt;
    const QChar separator = FormatSettings().DecimalSeparator;
    if (separator != QLatin1Char('.')) {
        if (plain.contains(QLatin1Char('.')))
            return std::nullopt;
        plain.replace(separator, QLatin1Char('.'));
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(plain, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool TMainFormViews::FilterTestDate(const TFilterParams& filter, const QString& cellText) const
{
    try {
        const double d = CellTextToDateTime(cellText);
        const double a = CellTextToDateTime(filter.Value1);
        switch (filter.Mode) {
        case fmSmallerThan:
            return d <= a;
        case fmBiggerThan:
            return d >= a;
        case fmEqualTo:
            return d == a;
        case fmFromTo:
            return a <= d && d <= CellTextToDateTime(filter.Value2);
        default:
            return false;
        }
    } catch (const std::exception&) {
        return false;
    }
}

bool TMainFormViews::FilterTestNumber(const TFilterParams& filter, const QString& cellText)
{
    const std::optional<double> n = CellNumber(cellText);
    const std::optional<double> a = CellNumber(filter.Value1);
    if (!n || !a)
        return false;
    switch (filter.Mode) {
    case fmSmallerThan:
        return *n < *a;
    case fmBiggerThan:
        return *n > *a;
    case fmEqualTo:
        return *n == *a;
    case fmFromTo: {
        // Both ends excluded.
        const std::optional<double> b = CellNumber(filter.Value2);
        return b && *a < *n && *n < *b;
    }
    default:
        return false;
    }
}

bool TMainFormViews::FilterTestText(const TFilterParams& filter, const QString& cellText)
{
    if (filter.Mode == fmTextMatch)
        return MatchesWildcard(cellText, filter.Value1, false);
    if (filter.Mode == fmOnlyEmpty)
        return cellText.isEmpty();
    return false;
}

bool TMainFormViews::FilterTestEqual(const TFilterParams& filter, const QString& cellText)
{
    const TCommaText values = TCommaText::CreateFromCommaText(filter.Value1);
    // A list without values hides nothing.
    if (values.Count() == 0)
        return true;
    for (int i = 0; i < values.Count(); ++i) {
        if (values.GetItem(i) == cellText)
            return true;
    }
    return false;
}

void TMainFormViews::PassesFilter(TEntryData* entry)
{
    if (entry)
        PassesFilters(entry, ColumnFilters(entry->Table()));
}

std::vector<std::pair<int, const TFilterParams*>> TMainFormViews::ColumnFilters(TWhichTable table) const
{
    std::vector<std::pair<int, const TFilterParams*>> filters;
    const int columns = GetColumnCount(table);
    for (int column = 0; column < columns; ++column) {
        const THeaderData* header = HeaderDataOfColumn(table, column);
        if (header && header->IsFiltered())
            filters.emplace_back(column, &header->FilterParams);
    }
    return filters;
}

void TMainFormViews::PassesFilters(TEntryData* entry, const std::vector<std::pair<int, const TFilterParams*>>& filters)
{
    bool hidden = false;
    // Invalid rows stay in sight so that they can be corrected.
    if (IsEntryValid(entry)) {
        const int32_t row = EntryRow(entry);
        hidden = row < 0 && row != UnassignedPosition;
        for (size_t i = 0; i < filters.size() && !hidden; ++i) {
            const int column = filters[i].first;
            const TFilterParams& filter = *filters[i].second;
            const QString cell = GetCellText(entry, column);
            bool passes = true;
            switch (filter.Kind) {
            case fkDate:
                passes = FilterTestDate(filter, cell);
                break;
            case fkNumber:
                passes = FilterTestNumber(filter, cell);
                break;
            case fkText:
                passes = FilterTestText(filter, cell);
                break;
            case fkList:
                passes = FilterTestEqual(filter, cell);
                break;
            default:
                break;
            }
            hidden = !passes;
        }
    }
    if (hidden && IsEntrySelected(entry))
        entry->Tree()->SetSelected(entry->Node(), false);
    if (hidden != IsEntryHidden(entry))
        SetEntryHidden(entry, hidden);
}

QString TMainFormViews::FilterCaption(const TFilterParams& filter)
{
    const QStringList values{filter.Value1, filter.Value2};
    switch (filter.Kind) {
    case fkDate:
        if (filter.Mode == fmSmallerThan)
            return TranslateFormat(QStringLiteral("[before %s]"), {filter.Value1});
        if (filter.Mode == fmBiggerThan)
            return TranslateFormat(QStringLiteral("[after %s]"), {filter.Value1});
        if (filter.Mode == fmFromTo)
            return TranslateFormat(QStringLiteral("[from %s till %s]"), values);
        return {};
    case fkList: {
        const TCommaText items = TCommaText::CreateFromCommaText(filter.Value1);
        if (items.Count() == 0)
            return {};
        QStringList parts;
        for (int i = 0; i < items.Count(); ++i)
            parts.append(items.GetItem(i));
        return QStringLiteral("[= ") + parts.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    case fkText:
        if (filter.Mode == fmTextMatch)
            return TranslateFormat(QStringLiteral("[contains %s]"), {filter.Value1});
        if (filter.Mode == fmOnlyEmpty)
            return TranslateText(QStringLiteral("[empty fields]"));
        return {};
    case fkNumber:
        switch (filter.Mode) {
        case fmSmallerThan:
            return TranslateFormat(QStringLiteral("[smaller than %s]"), {filter.Value1});
        case fmBiggerThan:
            return TranslateFormat(QStringLiteral("[bigger than %s]"), {filter.Value1});
        case fmEqualTo:
            return TranslateFormat(QStringLiteral("[= %s]"), {filter.Value1});
        case fmFromTo:
            return TranslateFormat(QStringLiteral("[from %s to %s]"), values);
        default:
            return {};
        }
    default:
        return {};
    }
}

namespace {

// Rows per slice: a slice costs a few milliseconds, so a key typed meanwhile
// is answered at once.
int filterSliceRows = 20000;
// How long the event loop gets between two slices when the document is busy.
constexpr int BusyRetryMs = 50;

} // namespace

int TMainFormViews::FilterSliceRows()
{
    return filterSliceRows;
}

void TMainFormViews::SetFilterSliceRows(int rows)
{
    filterSliceRows = std::max(1, rows);
}

void TMainFormViews::ApplyFilters(TWhichTable table)
{
    if (IsBusy())
        return;
    if (!TreeOfTable(table))
        return;
    // A pass under way starts over with the filters as they are now.
    TFilterPass& pass = FFilterPasses[table == tbExclude];
    pass.Active = true;
    pass.Collect = true;
    ShowColumnFilterStates(table);
    // The first slice runs at once: a table that fits in it is done here.
    if (FilterSlice(table))
        return;
    if (!pass.Progress)
        pass.Progress =
            TWorkProgress::CreateDisplay(TranslateText(QStringLiteral("Set Filter")), TWorkProgress::TKind::ToTheEnd);
    if (!FFilterTimer) {
        FFilterTimer = new QTimer(this);
        FFilterTimer->setSingleShot(true);
        connect(FFilterTimer, &QTimer::timeout, this, [this] { RunFilterSlices(); });
        // An entry that went may be one a pass holds: the passes collect their entries anew.
        connect(&Document(), &TDocument::Changed, this, [this](const TDocumentChanges& changes) {
            if (changes.Replaced || !changes.Removed.empty() || !changes.Added.empty())
                RecollectFilterPasses();
        });
    }
    FFilterTimer->start(0);
}

void TMainFormViews::RecollectFilterPasses()
{
    for (TFilterPass& pass : FFilterPasses) {
        if (pass.Active)
            pass.Collect = true;
    }
}

void TMainFormViews::RunFilterSlices()
{
    // A progress window lets timers run while it repaints: no slice within a slice.
    if (FFilterSliceRunning)
        return;
    if (IsBusy() || Document().ChangeDepth() > 0 || DocumentBeingRead()) {
        FFilterTimer->start(BusyRetryMs);
        return;
    }
    FFilterSliceRunning = true;
    bool more = false;
    for (const TWhichTable table : {tbTable, tbExclude}) {
        TFilterPass& pass = FFilterPasses[table == tbExclude];
        // A pass that is to stop (the program is to end) stops before its slice.
        if (pass.Active && pass.Progress && !pass.Progress->Report(int64_t(pass.Next), int64_t(pass.Entries.size())))
            pass = TFilterPass();
        if (pass.Active && !FilterSlice(table))
            more = true;
    }
    FFilterSliceRunning = false;
    if (more && FFilterTimer)
        FFilterTimer->start(0);
}

bool TMainFormViews::FilterSlice(TWhichTable table)
{
    TFilterPass& pass = FFilterPasses[table == tbExclude];
    TDocumentGridTree* tree = TreeOfTable(table);
    if (!tree) {
        pass = TFilterPass();
        return true;
    }
    if (pass.Collect) {
        pass.Entries.clear();
        pass.Entries.reserve(tree->TotalCountNoInit());
        for (PGridNode node = tree->GetFirstNoInit(); node; node = tree->GetNextNoInit(node)) {
            if (TEntryData* entry = EntryOfNode(tree, node))
                pass.Entries.push_back(entry);
        }
        pass.Next = 0;
        pass.Collect = false;
    }
    const size_t end = std::min(pass.Entries.size(), pass.Next + size_t(filterSliceRows));
    {
        // The charts are repainted once the pass is done, not bar by bar
        // nor slice by slice: a chart's overview draws every bar.
        const auto filters = ColumnFilters(table);
        TTreeUpdateGuard update(*tree);
        FApplyingFilters = true;
        for (; pass.Next < end; ++pass.Next)
            PassesFilters(pass.Entries[pass.Next], filters);
        FApplyingFilters = false;
    }
    if (pass.Next < pass.Entries.size()) {
        // A filter keeps nothing: when its display says to stop (the program
        // is to end), the pass is dropped, and with it the display that held
        // the program's end back.
        if (pass.Progress && !pass.Progress->Report(int64_t(pass.Next), int64_t(pass.Entries.size()))) {
            pass = TFilterPass();
            return true;
        }
        return false;
    }
    FinishFilterPass(table);
    return true;
}

void TMainFormViews::FinishFilterPass(TWhichTable table)
{
    FFilterPasses[table == tbExclude] = TFilterPass();
    InvalidateTimeCharts(false);
    UpdateStatusCounts();
}

void TMainFormViews::ShowColumnFilterStates(TWhichTable table)
{
    TDocumentGridTree* tree = TreeOfTable(table);
    if (!tree)
        return;
    TGridTreeColumns& columns = tree->Header()->Columns();
    for (int column = 0; column < columns.Count(); ++column) {
        const THeaderData* header = HeaderDataOfColumn(table, column);
        const QString caption = header ? FilterCaption(header->FilterParams) : QString();
        TGridTreeColumn& item = columns.Items(column);
        item.SetImageIndex(caption.isEmpty() ? UnfilteredImage : FilteredImage);
        item.SetHint(caption);
        // The glyph goes where the click that opens the filter lands, at the
        // left edge, also over a column whose cells are right-aligned.
        item.SetCaptionAlignment(taLeftJustify);
    }
}

void TMainFormViews::SetColumnFilter(TWhichTable table, int column, const TFilterParams& filter)
{
    THeaderData* header = HeaderDataOfColumn(table, column);
    if (!header)
        return;
    header->FilterParams = filter;
    if (filter.Kind == fkList && TCommaText::CreateFromCommaText(filter.Value1).Count() == 0)
        header->FilterParams.Kind = fkNone;
    ApplyFilters(table);
}
