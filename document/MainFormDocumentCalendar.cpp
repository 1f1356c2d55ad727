// The working-day calendar fed from the document (end dates, working
// minutes, free days) and the overlap detection over the Tasks table. The
// calendar is keyed by position index, never by chart row: which resource
// group is shown changes no end date.
#include "document/MainFormDocument.h"

#include "document/DateRoutines.h"
#include "document/PositionEntries.h"
#include "platform/ScopeExit.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <numeric>
#include <optional>
#include <tuple>

// --- Holidays ------------------------------------------------------------------------------------------------

void TMainFormDocument::SetHolidays(std::vector<THolidayData> rules)
{
    TDocument::TChangeBracket changes(*FDocument);
    FDocument->NoteSettingsChanged();
    FHolidays = std::move(rules);
    HolidaysChanged();
    MarkAllEntriesStale();
}

// --- Date range and free days ---------------------------------------------------------------------------------

namespace {

// Whole days are kept as doubles; the range is held inside the dates a cell can hold.
constexpr double FirstChartDay = -693593;
constexpr double LastChartDay = 2958465;
constexpr double ChartMargin = 14;

double ClampDay(double day)
{
    return std::clamp(day, FirstChartDay, LastChartDay);
}

} // namespace

void TMainFormDocument::UpdateDateRange()
{
    if (IsBusy())
        return;
    // Validity depends on the range (dates far outside it are not drawn) and
    // the range on the valid tasks. When the range moves, validity is derived
    // again, and while that changes which entries are valid the range follows
    // with the ends that this changes: a document read before any range
    // existed starts out with nothing valid at all. Only absences whose
    // validity changed move ends, and the calendar marks the tasks they meet;
    // every other end stays as computed, so that a plan spanning decades
    // (several passes) costs a walk per pass, not every end again.
    for (int pass = 0; pass < MaxDateRangePasses; ++pass) {
        const double first = FFirstDate;
        const double last = FLastDate;
        if (!FitDateRangeToEntries() || !RederiveEntriesCrossingWindow(first, last))
            break;
    }
    RebuildFreeDays(FFirstDate, FLastDate);
    // No end depends on the range (the calendar knows every day): a range
    // that moved shows the bars elsewhere and changes the validity of the
    // entries it passed, which the fit above derived again; no end is
    // computed anew, and the bars are drawn again over the free days.
    RelayoutAllEntries();
}

void TMainFormDocument::RelayoutAllEntries()
{
    AllBarsStale();
    InvalidateTimeCharts(true);
}

bool TMainFormDocument::RederiveEntriesCrossingWindow(double first, double last)
{
    const auto crosses = [&](double date) {
        return IsDateInWindowOf(date, first, last) != IsDateInWindow(date);
    };
    bool validity = false;
    const TCalendarBatch batch(*this);
    ForEachEntryOfBothTables(esAll, [&](TEntryData* entry) {
        const bool dropped = entry->Termin() == 0 && !GetRoleCellText(entry, TColumnRole::Termin).isEmpty();
        if (!crosses(entry->Start()) && !crosses(entry->End()) && !crosses(entry->Termin()) && !dropped)
            return;
        const bool valid = entry->Valid();
        UpdateEntryFields(entry);
        validity = validity || entry->Valid() != valid;
    });
    if (validity)
        InvalidateTimeCharts(false);
    return validity;
}

TPositionEntries& TMainFormDocument::PositionEntries()
{
    if (!FPositionEntries)
        FPositionEntries = std::make_shared<TPositionEntries>(*this);
    return *FPositionEntries;
}

void TMainFormDocument::ForgetKeptRangeAndOverlaps()
{
    PositionEntries().MarkAll();
}

bool TMainFormDocument::TasksDateSpan(double& first, double& last)
{
    TPositionEntries& index = PositionEntries();
    TCalendarBatch batch(*this);
    FFittingDateRange = true;
    const auto fitted = ScopeExit([this] { FFittingDateRange = false; });
    // Absences changed since the calendar last looked mark the tasks they
    // meet now, before the marks are taken.
    if (FCalendar)
        Calendar();
    ApplyPendingTaskMarks();
    const auto spanOf = [this](TEntryData* entry, TPositionEntries::TSpan& span) {
        // The end first: writing it is what makes a new entry valid.
        const double end = EntryEndDate(entry);
        if (!entry->Valid())
            return;
        span.Add(entry->Start(), end, entry);
        if (entry->Termin() != 0)
            span.Add(entry->Termin(), entry->Termin(), entry);
    };
    TPositionEntries::TTaken taken = index.Take(TPositionEntries::puSpan);
    // Within a bracket the index has not heard of the changes yet.
    const bool inBracket = FDocument->ChangeDepth() > 0;
    if (taken.All || inBracket) {
        taken.All = true;
        taken.Positions.clear();
        std::vector<TPositionEntries::TSpan> spans;
        TPositionEntries::TSpan elsewhere;
        ForEachEntry(tbTable, esAll, [&](TEntryData* entry) {
            const int32_t p = TPositionEntries::PositionOf(entry);
            if (p == TPositionEntries::Elsewhere)
                return spanOf(entry, elsewhere);
            if (size_t(p) >= spans.size())
                spans.resize(size_t(p) + 1);
            spanOf(entry, spans[size_t(p)]);
        });
        index.Spans = std::move(spans);
        index.ElsewhereSpan = elsewhere;
        if (!inBracket)
            index.Done(TPositionEntries::puSpan, taken);
    } else {
        // Only the positions a change touched are looked at again, and of a
        // position only the entries that changed, unless one of them set
        // an end of its span: then it may have shrunk.
        std::vector<const TEntryData*> changed;
        std::vector<std::pair<int32_t, TEntryData*>> changedAt;
        if (taken.EntriesKnown) {
            changed = taken.Entries;
            std::sort(changed.begin(), changed.end());
            changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
            for (const TEntryData* key : changed) {
                int32_t p = 0;
                if (TEntryData* entry = index.FiledAt(key, p))
                    changedAt.emplace_back(p, entry);
            }
            std::sort(changedAt.begin(), changedAt.end());
        }
        const auto setBy = [&](const TEntryData* by) {
            return by && std::binary_search(changed.begin(), changed.end(), by);
        };
        for (const int32_t p : taken.Positions) {
            if (p != TPositionEntries::Elsewhere && size_t(p) >= index.Spans.size())
                index.Spans.resize(size_t(p) + 1);
            TPositionEntries::TSpan& kept =
                p == TPositionEntries::Elsewhere ? index.ElsewhereSpan : index.Spans[size_t(p)];
            TPositionEntries::TSpan span;
            if (taken.EntriesKnown && !setBy(kept.FirstBy) && !setBy(kept.LastBy)) {
                span = kept;
                const auto first = std::make_pair(p, static_cast<TEntryData*>(nullptr));
                for (auto at = std::lower_bound(changedAt.begin(), changedAt.end(), first);
                     at != changedAt.end() && at->first == p; ++at)
                    spanOf(at->second, span);
            } else {
                for (TEntryData* entry : index.EntriesOf(p))
                    spanOf(entry, span);
            }
            kept = span;
        }
        index.Done(TPositionEntries::puSpan, taken);
    }
    TPositionEntries::TSpan all = index.ElsewhereSpan;
    for (const TPositionEntries::TSpan& span : index.Spans) {
        if (span.Any)
            all.Add(span.First, span.Last);
    }
    if (all.Any) {
        first = all.First;
        last = all.Last;
    }
    return all.Any;
}

bool TMainFormDocument::FitDateRangeToEntries()
{
    const double today = std::trunc(DateClockNow());
    double first = today;
    double last = today;
    TasksDateSpan(first, last);
    // At least as many days as the chart shows.
    const int shownDays = TimeChartWidth() / std::max(GetDayWidth(), 1);
    if (last - first < shownDays)
        last = first + shownDays;
    first = ClampDay(first - ChartMargin);
    last = ClampDay(last + ChartMargin);
    FEntrySpanFirst = first;
    FEntrySpanLast = last;
    // An anchor far from the old range is forgotten rather than stretching the range to it.
    if (FAnchorDate < FFirstDate - 7300 || FAnchorDate > FLastDate + 7300)
        FAnchorDate = first;
    first = std::min(first, FAnchorDate);
    last = std::max(last, FAnchorDate);
    return SetDateRange(first, last);
}

bool TMainFormDocument::SetDateRange(double first, double last)
{
    first = std::trunc(first);
    last = std::trunc(last);
    if (first == FFirstDate && last == FLastDate)
        return false;
    FFirstDate = first;
    FLastDate = last;
    InvalidateTimeCharts(true);
    UpdateScrollBars(1);
    TimeChartHorzScroll(nullptr);
    return true;
}

void TMainFormDocument::RebuildFreeDays(double first, double last)
{
    FFreeHolidays.Clear();
    const double firstDay = ClampDay(std::trunc(first));
    last = ClampDay(last);
    FFreeDaysFirst = firstDay;
    FFreeDaysLast = std::max(firstDay, last);
    // The rows' free weekdays change only with the rows: a range moved by
    // an edit does not walk every resource again.
    const int32_t rows = std::max(GetShownPositionCount(), 0);
    if (FFreeWeekdaysEpoch != FPositionRowsEpoch || FFreeWeekdays.size() != size_t(rows)) {
        FFreeWeekdaysEpoch = FPositionRowsEpoch;
        FFreeWeekdays.assign(size_t(rows), 0);
        FFreeWeekdays.shrink_to_fit();
        FFreeWeekdaysOfAny = 0;
        for (int32_t row = 0; row < rows; ++row) {
            const std::span<const int32_t> positions = PositionsOfRow(row);
            const TWeekWorkTimes& week = WorkTimesOf(positions.empty() ? -1 : positions.front());
            uint8_t mask = 0;
            for (size_t weekday = 0; weekday < week.size(); ++weekday) {
                if (!week[weekday].Enabled)
                    mask = uint8_t(mask | (1u << weekday));
            }
            FFreeWeekdays[size_t(row)] = mask;
            FFreeWeekdaysOfAny = uint8_t(FFreeWeekdaysOfAny | mask);
        }
    }
    if (firstDay < last) {
        const int firstYear = YearOfDate(firstDay);
        const int lastYear = YearOfDate(std::max(firstDay, std::trunc(last)));
        TWorkingCalendar::ForEachHolidayOfYears(FHolidays, firstYear, lastYear, [this](int64_t day, size_t rule) {
            FFreeHolidays.Add(
                TDateListItem(double(day), double(day + 1), TWorkingCalendar::NoPosition, 0, FHolidays[rule].Name));
        });
    }
    FFreeHolidays.SortByDate();
}

tDateList TMainFormDocument::FreeDays() const
{
    tDateList list;
    ForEachFreeDay(-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                   [&](const TDateListItem& item) { list.Add(item); });
    return list;
}

void TMainFormDocument::AddAbsencesOfRow(TWhichTable table, tDateList& list, int32_t row)
{
    // Absences end on their last whole day; so do Tasks in days mode.
    const double gap = EndGap(table);
    TCalendarBatch batch(*this);
    ForEachEntry(table, esAll, [&](TEntryData* entry) {
        const double end = EntryEndDate(entry);
        if (!entry->Valid())
            return;
        bool blocks = EntryRow(entry) == UnassignedPosition;
        if (!blocks) {
            const std::vector<int32_t> rows = GetEntryRows(table, entry);
            blocks = std::find(rows.begin(), rows.end(), row) != rows.end();
        }
        if (blocks)
            list.Add(TDateListItem(entry->Start(), end + gap, 0, 0, QString()));
    });
    list.SortByDate();
}

void TMainFormDocument::AddHolidaysOfPosition(tDateList& list, int32_t row) const
{
    ForEachFreeDayOfRow(-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), row,
                        [&](const TDateListItem& item) { list.Add(TDateListItem(item.Start, item.End, 0, 0, QString())); });
}

// --- The calendar ----------------------------------------------------------------------------------------------

TMainFormDocument::TCalendarBatch::TCalendarBatch(TMainFormDocument& document) : FDocument(document)
{
    ++FDocument.FCalendarBatchDepth;
    // The outermost lookup stays in force; an inner batch adds none.
    if (!FDocument.FPositionLookup) {
        FLookup = FDocument.KeptPositionLookup();
        FDocument.FPositionLookup = FLookup.get();
    }
}

TMainFormDocument::TCalendarBatch::~TCalendarBatch()
{
    if (FLookup && FDocument.FPositionLookup == FLookup.get())
        FDocument.FPositionLookup = nullptr;
    --FDocument.FCalendarBatchDepth;
}

void TMainFormDocument::HolidaysChanged()
{
    if (FCalendar)
        FCalendar->SetHolidays(FHolidays);
}

void TMainFormDocument::AbsenceChanged(const TEntryData* entry)
{
    // Without a calendar nothing was taken in; the absence being refreshed
    // is taken in as it is once its refresh ends.
    if (!FCalendar || FAllAbsencesStale || entry == FRefreshingAbsence || entry->Table() != tbExclude)
        return;
    FStaleAbsences.insert(const_cast<TEntryData*>(entry));
}

void TMainFormDocument::SyncCalendarWeeks()
{
    FCalendarWeeksStale = false;
    std::vector<std::pair<int32_t, int32_t>> resourceRows(FWorkTimes.size());
    for (size_t p = 0; p < FWorkTimes.size(); ++p) {
        const std::vector<int32_t>& rows = RowPositionsOf(int32_t(p));
        resourceRows[p] = rows.empty() ? std::pair<int32_t, int32_t>{-1, 0}
                                       : std::pair<int32_t, int32_t>{rows.front(), int32_t(rows.size())};
    }
    if (FWorkTimes.size() != FCalendarWeeks.size() || resourceRows != FCalendarResourceRows) {
        // Position indexes mean other rows now: everything is taken in anew.
        FCalendar->SetPositionCount(int32_t(FWorkTimes.size()));
        FCalendarWeeks.clear();
        FCalendarWeeks.reserve(FWorkTimes.size());
        for (size_t p = 0; p < FWorkTimes.size(); ++p) {
            FCalendarWeeks.push_back(WorkTimesOf(int32_t(p)));
            FCalendar->SetWorkTimes(int32_t(p), FCalendarWeeks.back());
        }
        FCalendarAbsences.clear();
        FAllAbsencesStale = true;
        FCalendarResourceRows = std::move(resourceRows);
        FDocument->NoteAllEndsMarked();
        ForEachEntry(tbTable, esAll, [](TEntryData* entry) { entry->FEndDateDirty = true; });
        return;
    }
    std::vector<int32_t> changed;
    for (size_t p = 0; p < FWorkTimes.size(); ++p) {
        const TWeekWorkTimes week = WorkTimesOf(int32_t(p));
        if (week == FCalendarWeeks[p])
            continue;
        FCalendar->SetWorkTimes(int32_t(p), week);
        FCalendarWeeks[p] = week;
        changed.push_back(int32_t(p));
    }
    if (changed.empty())
        return;
    // Every end on these positions walks other days now, absences' too.
    MarkTasksMeeting(-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), changed);
    const std::unordered_set<int32_t> weeks(changed.begin(), changed.end());
    ForEachEntry(tbExclude, esAll, [&](TEntryData* absence) {
        if (weeks.count(absence->PositionIndex()) > 0) {
            MarkEndDirty(absence);
            AbsenceChanged(absence);
        }
    });
}

void TMainFormDocument::RefreshCalendarAbsence(TEntryData* absence, bool markTasks)
{
    // Its own end needs only the week and the holidays, which the calendar
    // has already; writing it is what makes a new absence valid.
    if (absence->EndDateDirty() && absence->Start() != 0) {
        FRefreshingAbsence = absence;
        const auto done = ScopeExit([this] { FRefreshingAbsence = nullptr; });
        std::optional<double> end;
        try {
            if (const std::optional<int64_t> minutes = ComputeEndMinutes(absence, *FCalendar))
                end = MinutesToDateTime(*minutes);
        } catch (const std::exception&) {
        }
        StoreEntryEnd(absence, end);
    }
    std::optional<TCalendarAbsence> now;
    if (absence->Valid() && absence->Start() != 0) {
        now.emplace();
        now->Start = absence->Start();
        now->End = absence->End();
        // Whole days from the first the absence reaches to its last one.
        now->FirstDay = DayOfMinutes(DateTimeToMinutes(absence->Start()) + TWorkingCalendar::MinutesPerDay - 1);
        now->LastDay = DayOfMinutes(DateTimeToMinutes(absence->End()));
        if (absence->PositionIndex() == UnassignedPosition)
            now->Positions = {TWorkingCalendar::NoPosition};
        else
            now->Positions = RowPositionsOf(absence->PositionIndex());
        if (now->Positions.empty() || now->LastDay < now->FirstDay)
            now.reset();
    }
    const auto known = FCalendarAbsences.find(absence);
    if (known == FCalendarAbsences.end() ? !now : now && known->second == *now)
        return;
    if (known != FCalendarAbsences.end())
        ForgetCalendarAbsence(absence);
    if (!now)
        return;
    for (int32_t p : now->Positions)
        FCalendar->AddAbsence(p, now->FirstDay, now->LastDay);
    // Tasks whose walk meets the days blocked now must walk again.
    if (markTasks)
        MarkTasksBlockedBy(*now);
    FCalendarAbsences.emplace(absence, std::move(*now));
}

void TMainFormDocument::MarkTasksBlockedBy(const TCalendarAbsence& days)
{
    std::vector<int32_t> every;
    if (days.Positions.front() == TWorkingCalendar::NoPosition) {
        every.resize(FWorkTimes.size());
        std::iota(every.begin(), every.end(), 0);
    }
    // An absence blocks the whole of its last day.
    MarkTasksMeeting(days.Start, days.End + EndGap(tbExclude), every.empty() ? days.Positions : every);
}

void TMainFormDocument::ForgetCalendarAbsence(const TEntryData* absence)
{
    const auto known = FCalendarAbsences.find(absence);
    if (known == FCalendarAbsences.end())
        return;
    const TCalendarAbsence days = std::move(known->second);
    FCalendarAbsences.erase(known);
    if (!FCalendar)
        return;
    for (int32_t p : days.Positions)
        FCalendar->RemoveAbsence(p, days.FirstDay, days.LastDay);
    // The days it blocked are free again for the tasks that walked around them.
    MarkTasksBlockedBy(days);
}

const TWorkingCalendar& TMainFormDocument::Calendar()
{
    if (!FCalendar) {
        FCalendar = std::make_unique<TWorkingCalendar>();
        FCalendar->SetHolidays(FHolidays);
        FCalendarWeeks.clear();
        FCalendarResourceRows.clear();
        FCalendarAbsences.clear();
        FCalendarWeeksStale = true;
        FAllAbsencesStale = true;
    }
    // An absence's refresh may ask for the calendar again (writing its end
    // reaches the views); it gets the calendar as it stands.
    if (FSyncingCalendar)
        return *FCalendar;
    FSyncingCalendar = true;
    const auto done = ScopeExit([this] { FSyncingCalendar = false; });
    if (FCalendarWeeksStale)
        SyncCalendarWeeks();
    if (FAllAbsencesStale) {
        // Taken in from scratch: whoever depended on them was marked already.
        FAllAbsencesStale = false;
        FStaleAbsences.clear();
        ForEachEntry(tbExclude, esAll, [this](TEntryData* absence) { RefreshCalendarAbsence(absence, false); });
    }
    // Many absences changed at once mark their tasks in one walk.
    const TTaskMarkBatch marks(*this);
    while (!FStaleAbsences.empty()) {
        TEntryData* absence = *FStaleAbsences.begin();
        FStaleAbsences.erase(FStaleAbsences.begin());
        RefreshCalendarAbsence(absence, true);
    }
    return *FCalendar;
}

// --- End dates ----------------------------------------------------------------------------------------------

std::optional<int64_t> TMainFormDocument::ComputeEndMinutes(const TEntryData* entry,
                                                            const TWorkingCalendar& calendar) const
{
    return ComputeEndMinutes(entry->Table(), entry->PositionIndex(), DateTimeToMinutes(entry->Start()),
                             entry->LengthMinutes(), WalksWorkingDays(entry), calendar);
}

std::optional<int64_t> TMainFormDocument::ComputeEndMinutes(TWhichTable table, int32_t position, int64_t start,
                                                            int64_t minutes, bool walksWorkingDays,
                                                            const TWorkingCalendar& calendar) const
{
    const bool task = table == tbTable;
    // Absences are counted in whole days; Tasks too unless in hours mode.
    const bool days = !FHoursMode || !task;
    if (!walksWorkingDays) {
        // Calendar days of 480 minutes each.
        const int64_t end =
            start + minutes * (TWorkingCalendar::MinutesPerDay / TWorkingCalendar::MinutesPerWorkingDay);
        return days ? (DayOfMinutes(end) - 1) * TWorkingCalendar::MinutesPerDay : end;
    }
    const bool withAbsences = task;
    if (days) {
        const std::optional<int64_t> day =
            calendar.LastWorkingDay(position, DayOfMinutes(start), minutes, withAbsences);
        if (!day)
            return std::nullopt;
        return *day * TWorkingCalendar::MinutesPerDay;
    }
    return calendar.EndOfWork(position, start, minutes, withAbsences);
}

bool TMainFormDocument::WalksWorkingDays(const TEntryData* entry) const
{
    // Without a position there is no week to walk: every day counts.
    if (entry->PositionIndex() == UnassignedPosition)
        return false;
    return entry->Table() == tbTable || GetRoleCellText(entry, TColumnRole::LengthWithWeekend) == YesNoTexts[1];
}

std::optional<double> TMainFormDocument::CalculateEntryEnd(const TEntryData* entry)
{
    if (!entry || entry->Start() == 0)
        return std::nullopt;
    ++FEndComputations;
    if (FPaintingCharts > 0)
        ++FEndComputationsInPaint;
    try {
        const std::optional<int64_t> minutes = ComputeEndMinutes(entry, Calendar());
        if (minutes)
            return MinutesToDateTime(*minutes);
    } catch (const std::exception&) {
        // A start that is no date: there is no end either.
    }
    return std::nullopt;
}

std::optional<double> TMainFormDocument::NewEntryEnd(TWhichTable table, int32_t positionIndex, double start,
                                                     int64_t minutes)
{
    // A new absence counts working days as the document's default says.
    const bool walks = positionIndex != UnassignedPosition && (table == tbTable || DefaultCalcWorkdays() == 1);
    try {
        if (const std::optional<int64_t> end =
                ComputeEndMinutes(table, positionIndex, DateTimeToMinutes(start), minutes, walks, Calendar()))
            return MinutesToDateTime(*end);
    } catch (const std::exception&) {
        // A start that is no date: there is no end either.
    }
    return std::nullopt;
}

double TMainFormDocument::StoreEntryEnd(TEntryData* entry, std::optional<double> end)
{
    // The flag goes even when the computation failed: a failed walk costs a
    // hundred years of days, and it would fail again until an edit marks it.
    entry->FEndDateDirty = false;
    AbsenceChanged(entry);
    const bool failedBefore = entry->EndUncomputable();
    entry->FEndUncomputable = true;
    if (!end)
        return StoreNoEnd(entry);
    try {
        if (entry->End() != *end)
            FDocument->NoteDerivedChanged(entry);
        entry->FEnd = *end;
        entry->FEndUncomputable = false;
        SetEntryEndText(entry, *end);
    } catch (const std::exception&) {
        // An end beyond the dates a cell can hold.
        entry->FEndUncomputable = true;
        return StoreNoEnd(entry);
    }
    // An End cell that kept its text is not derived again by writing it.
    if (failedBefore)
        UpdateEntryFields(entry);
    return entry->End();
}

double TMainFormDocument::StoreNoEnd(TEntryData* entry)
{
    if (entry->Valid() || entry->End() != 0)
        FDocument->NoteDerivedChanged(entry);
    entry->FValid = false;
    entry->FEnd = 0;
    // The End cell shows no end either: a date left there from an earlier
    // computation would be read back as the end by the next edit of the row.
    SetRoleCellText(entry, TColumnRole::End, QString());
    return 0;
}

double TMainFormDocument::EntryEndDate(TEntryData* entry)
{
    if (!entry)
        return 0;
    // Absences changed since the calendar last looked mark the tasks they
    // touch. A walk of many entries asks for each: when nothing is pending
    // there is nothing to sync.
    const bool inStep = FPendingTaskMarks.empty() &&
                        (!FCalendar || (!FCalendarWeeksStale && !FAllAbsencesStale && FStaleAbsences.empty()));
    if (entry->Table() == tbTable && !inStep) {
        if (FCalendar)
            Calendar();
        ApplyPendingTaskMarks();
    }
    if (!entry->EndDateDirty())
        return entry->End();
    if (entry->Start() == 0)
        return 0;
    return StoreEntryEnd(entry, CalculateEntryEnd(entry));
}

void TMainFormDocument::SetEntryEndText(TEntryData* entry, double date)
{
    SetRoleCellText(entry, TColumnRole::End, DateTimeToCellText(date));
}

int64_t TMainFormDocument::WorkingMinutesBetween(TWhichTable table, int32_t positionIndex, double start, double end)
{
    const int64_t from = DateTimeToMinutes(start);
    const int64_t to = DateTimeToMinutes(end);
    if (table == tbExclude && DefaultCalcWorkdays() == 0) {
        // Calendar time, whole days counting 480 minutes each.
        const int64_t span = to - from;
        return span / TWorkingCalendar::MinutesPerDay * TWorkingCalendar::MinutesPerWorkingDay +
               span % TWorkingCalendar::MinutesPerDay;
    }
    const bool withAbsences = table == tbTable && positionIndex != UnassignedPosition;
    const TWorkingCalendar& calendar = Calendar();
    if (table == tbTable && FHoursMode)
        return calendar.WorkingMinutes(positionIndex, from, to, withAbsences);
    return calendar.WorkingDayMinutes(positionIndex, from, to, withAbsences);
}

bool TMainFormDocument::IsFreeDay(int32_t positionIndex, double date, bool withAbsences)
{
    return Calendar().IsFreeDay(positionIndex, DayOfMinutes(DateTimeToMinutes(date)), withAbsences);
}

// --- Overlaps --------------------------------------------------------------------------------------------------

namespace {

struct TOverlapItem
{
    int64_t Start;
    int64_t End;
    int32_t Row;
    int32_t Id;
    size_t Order;
};

// Each row's entries together, rows from the last down, each by start and
// end; equal ones keep the tables' order.
void SortOverlapItems(std::vector<TOverlapItem>& items)
{
    std::sort(items.begin(), items.end(), [](const TOverlapItem& a, const TOverlapItem& b) {
        if (a.Row != b.Row)
            return a.Row > b.Row;
        if (a.Start != b.Start)
            return a.Start < b.Start;
        if (a.End != b.End)
            return a.End < b.End;
        return a.Order < b.Order;
    });
}

// Lists the overlapping pairs of one row's sorted items [first, last).
template <typename TItem, typename F> void ListRowOverlaps(const TItem* first, const TItem* last, int64_t gap, F&& list)
{
    if (first == last)
        return;
    const TItem* ref = first;
    for (const TItem* item = first + 1; item != last; ++item) {
        const bool overlaps = ref->End + gap > item->Start;
        if (overlaps) {
            list(ref->Id);
            list(item->Id);
        }
        // An entry that reaches at least as far stays the reference.
        if (!(overlaps && ref->End >= item->End))
            ref = item;
    }
}

std::vector<int32_t> SortedUnique(std::vector<int32_t> ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// Stamps ids as present in one row's part, to ask of others whether they
// are: a walk of the part instead of a sort of it.
class TIdStamps
{
public:
    // Ids past this are rare enough to be sorted instead.
    static constexpr int32_t MaxStampedId = 1 << 26;

    explicit TIdStamps(TPositionEntries::TOverlapParts& parts) : FStamps(parts.IdStamps), FLast(parts.LastStamp) {}

    // Stamps every id of [first, last) afresh; false when one cannot be.
    bool StampAll(const int32_t* first, const int32_t* last)
    {
        if (++FLast == 0) {
            std::fill(FStamps.begin(), FStamps.end(), 0);
            FLast = 1;
        }
        for (const int32_t* id = first; id != last; ++id) {
            if (*id < 0 || *id > MaxStampedId)
                return false;
            if (size_t(*id) >= FStamps.size())
                FStamps.resize(size_t(*id) + 1, 0);
            FStamps[size_t(*id)] = FLast;
        }
        return true;
    }
    bool Stamped(int32_t id) const { return size_t(id) < FStamps.size() && FStamps[size_t(id)] == FLast; }

private:
    std::vector<uint32_t>& FStamps;
    uint32_t& FLast;
};

// Adds what one row's part of the overlap list lost to `gone` and what it
// gained to `come` (some maybe twice). A bar moved a day changes the part
// only near where it was and is: the ends both parts share are left out,
// and the ids between are looked up in the other part, so a crowded row
// costs a walk of its part, not a sort.
void NoteRowPartChange(const int32_t* was, const int32_t* wasEnd, const std::vector<int32_t>& part,
                       TIdStamps& stamps, std::vector<int32_t>& gone, std::vector<int32_t>& come)
{
    const int32_t* is = part.data();
    const int32_t* isEnd = is + part.size();
    const auto [wasFrom, isFrom] = std::mismatch(was, wasEnd, is, isEnd);
    if (wasFrom == wasEnd && isFrom == isEnd)
        return;
    const int32_t* wasTo = wasEnd;
    const int32_t* isTo = isEnd;
    while (wasTo != wasFrom && isTo != isFrom && wasTo[-1] == isTo[-1]) {
        --wasTo;
        --isTo;
    }
    if (!stamps.StampAll(is, isEnd)) {
        // Both parts whole: the caller sorts them.
        gone.insert(gone.end(), was, wasEnd);
        come.insert(come.end(), is, isEnd);
        return;
    }
    std::copy_if(wasFrom, wasTo, std::back_inserter(gone), [&](int32_t id) { return !stamps.Stamped(id); });
    if (!stamps.StampAll(was, wasEnd)) {
        gone.insert(gone.end(), was, wasEnd);
        come.insert(come.end(), is, isEnd);
        return;
    }
    std::copy_if(isFrom, isTo, std::back_inserter(come), [&](int32_t id) { return !stamps.Stamped(id); });
}

using TRowItem = TPositionEntries::TOverlapParts::TRowItem;
using TKeptRow = TPositionEntries::TOverlapParts::TKeptRow;

bool RowItemBefore(const TRowItem& a, const TRowItem& b)
{
    return std::tie(a.Start, a.End, a.Order) < std::tie(b.Start, b.End, b.Order);
}

// The entry as the check orders it; false when it is not valid.
bool ReadRowItem(TMainFormDocument& document, TEntryData* entry, TRowItem& item)
{
    // The end first: writing it is what makes a new entry valid.
    const double end = document.EntryEndDate(entry);
    if (!entry->Valid())
        return false;
    item = {DateTimeToMinutes(entry->Start()), DateTimeToMinutes(end), entry, entry->Id(),
            entry->Tree() && entry->Node() ? entry->Tree()->GetNodeIndex(entry->Node()) : 0u};
    return true;
}

// Brings a kept row up to date with the entries named as changed: they
// leave it, and those filed on it now come back in their place.
void UpdateKeptRow(TMainFormDocument& document, TPositionEntries& index, TKeptRow& row,
                   std::vector<const TEntryData*> named)
{
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    const auto isNamed = [&](const TRowItem& item) {
        return std::binary_search(named.begin(), named.end(), item.Entry);
    };
    std::erase_if(row.Items, isNamed);
    for (const TEntryData* key : named) {
        int32_t position = 0;
        TEntryData* entry = index.FiledAt(key, position);
        TRowItem item;
        if (entry && position == row.Position && ReadRowItem(document, entry, item))
            row.Items.insert(std::upper_bound(row.Items.begin(), row.Items.end(), item, RowItemBefore), item);
    }
}

// The valid tasks of a position in the check's order: the kept ones when
// every change since is named and the table's order stands, else read anew.
const std::vector<TRowItem>& OrderedRowItems(TMainFormDocument& document, TPositionEntries& index,
                                             int32_t position, const TPositionEntries::TTaken& taken,
                                             uint64_t orderChanges)
{
    TPositionEntries::TOverlapParts& parts = index.Overlaps;
    std::vector<TKeptRow>& kept = parts.KeptRows;
    auto row = std::find_if(kept.begin(), kept.end(), [&](const TKeptRow& r) { return r.Position == position; });
    if (row != kept.end() && (row->OrderChanges != orderChanges || !taken.EntriesKnown)) {
        kept.erase(row);
        row = kept.end();
    }
    if (row != kept.end()) {
        UpdateKeptRow(document, index, *row, taken.Entries);
    } else {
        if (kept.size() >= TPositionEntries::TOverlapParts::MaxKeptRows) {
            kept.erase(std::min_element(kept.begin(), kept.end(), [](const TKeptRow& a, const TKeptRow& b) {
                return a.LastUsed < b.LastUsed;
            }));
        }
        TKeptRow fresh;
        fresh.Position = position;
        fresh.OrderChanges = orderChanges;
        const std::vector<TEntryData*>& entries = index.EntriesOf(position);
        fresh.Items.reserve(entries.size());
        for (TEntryData* entry : entries) {
            TRowItem item;
            if (ReadRowItem(document, entry, item))
                fresh.Items.push_back(item);
        }
        std::sort(fresh.Items.begin(), fresh.Items.end(), RowItemBefore);
        kept.push_back(std::move(fresh));
        row = kept.end() - 1;
    }
    row->LastUsed = ++parts.KeptUses;
    return row->Items;
}

} // namespace

void TMainFormDocument::DetectOverlaps()
{
    SettleGoneOverlaps();
    if (IsBusy())
        return;
    if (!DetectOverlapsOfTouchedRows())
        DetectOverlapsOfWholePlan();
}

void TMainFormDocument::DetectOverlapsOfWholePlan()
{
    std::vector<TOverlapItem> items;
    items.reserve(size_t(std::max(GetEntryCount(tbTable), 0)));
    const int32_t rows = GetShownPositionCount();
    const bool inBracket = FDocument->ChangeDepth() > 0;
    TPositionEntries& index = PositionEntries();
    // What the rows kept were read after may not have been named.
    index.Overlaps.KeptRows.clear();
    TPositionEntries::TTaken taken;
    {
        TCalendarBatch batch(*this);
        // Absences changed since the calendar last looked mark the tasks they
        // meet now: marks made after this look are taken next time.
        if (FCalendar)
            Calendar();
        ApplyPendingTaskMarks();
        taken = index.Take(TPositionEntries::puOverlaps);
        taken.All = true;
        taken.Positions.clear();
        ForEachEntry(tbTable, esAll, [&](TEntryData* entry) {
            if (entry->PositionIndex() < 0)
                return;
            // The end first: writing it is what makes a new entry valid.
            const double end = EntryEndDate(entry);
            const int32_t row = EntryRow(entry);
            // Rows the group does not show are never compared.
            if (!entry->Valid() || row < 0 || row >= rows)
                return;
            items.push_back(
                {DateTimeToMinutes(entry->Start()), DateTimeToMinutes(end), row, entry->Id(), items.size()});
        });
    }

    const bool hadOverlaps = !FOverlapList.empty();
    std::vector<int32_t> before;
    before.swap(FOverlapIds);
    FOverlapList.clear();

    SortOverlapItems(items);
    // Days mode: an end is the last whole day, so the next entry may start a day later.
    const int64_t gap = EndGapMinutes(tbTable);
    const bool ignoring = !FOverlapIgnoreList.empty();
    TPositionEntries::TOverlapParts& parts = index.Overlaps;
    parts.RowLengths.assign(size_t(std::max(rows, 0)), 0);
    for (size_t first = 0; first < items.size();) {
        size_t last = first + 1;
        while (last < items.size() && items[last].Row == items[first].Row)
            ++last;
        size_t& length = parts.RowLengths[size_t(items[first].Row)];
        ListRowOverlaps(&items[first], items.data() + last, gap, [&](int32_t id) {
            if (!ignoring || FOverlapIgnoreList.count(id) == 0) {
                FOverlapList.push_back(id);
                ++length;
            }
        });
        first = last;
    }
    // What the parts were computed for: a change of any of it is a change of every row.
    parts.PositionRows = FPositionRows;
    parts.ShownRows = rows;
    parts.Gap = gap;
    parts.Ignored = FOverlapIgnoreList;
    parts.Known = !inBracket;
    if (!inBracket)
        index.Done(TPositionEntries::puOverlaps, taken);

    // Each id once, sorted, for the membership test and the re-layout.
    FOverlapIds = SortedUnique(FOverlapList);
    std::vector<int32_t> changed;
    std::set_symmetric_difference(before.begin(), before.end(), FOverlapIds.begin(), FOverlapIds.end(),
                                  std::back_inserter(changed));
    RelayoutOverlapChanges(hadOverlaps, changed);
}

bool TMainFormDocument::DetectOverlapsOfTouchedRows()
{
    // Within a bracket the index has not heard of the changes yet.
    if (FDocument->ChangeDepth() > 0)
        return false;
    TPositionEntries& index = PositionEntries();
    TPositionEntries::TOverlapParts& parts = index.Overlaps;
    const int32_t rows = GetShownPositionCount();
    const int64_t gap = EndGapMinutes(tbTable);
    if (!parts.Known || parts.ShownRows != rows || parts.Gap != gap || parts.PositionRows != FPositionRows ||
        parts.Ignored != FOverlapIgnoreList || parts.RowLengths.size() != size_t(std::max(rows, 0)))
        return false;
    // The list may have been emptied with its entries (a new document).
    size_t listed = 0;
    for (const size_t length : parts.RowLengths)
        listed += length;
    if (listed != FOverlapList.size())
        return false;

    TCalendarBatch batch(*this);
    // Absences changed since the calendar last looked mark the tasks they
    // meet now, before the marks are taken.
    if (FCalendar)
        Calendar();
    ApplyPendingTaskMarks();
    const TPositionEntries::TTaken taken = index.Take(TPositionEntries::puOverlaps);
    if (taken.All)
        return false;
    // The rows shown of the touched positions, from the last down.
    std::vector<std::pair<int32_t, int32_t>> touched;
    for (const int32_t p : taken.Positions) {
        const int32_t row = p >= 0 && size_t(p) < FPositionRows.size() ? FPositionRows[size_t(p)] : -1;
        if (row >= 0 && row < rows)
            touched.emplace_back(row, p);
    }
    // Past half of the rows, one sort of the plan costs no more.
    if (touched.size() > 8 && touched.size() * 2 > size_t(rows))
        return false;
    std::sort(touched.begin(), touched.end(), std::greater<>());
    // Two positions on one row would be one row's part twice.
    if (std::adjacent_find(touched.begin(), touched.end(),
                           [](const auto& a, const auto& b) { return a.first == b.first; }) != touched.end())
        return false;

    const bool hadOverlaps = !FOverlapList.empty();
    const bool ignoring = !FOverlapIgnoreList.empty();
    std::vector<int32_t> gone;
    std::vector<int32_t> come;
    std::vector<int32_t> part;
    TIdStamps stamps(parts);
    const TDocumentGridTree* tree = TreeOfTable(tbTable);
    const uint64_t orderChanges = tree ? tree->SiblingOrderChangesBeforeTheEnd() : 0;
    for (const auto& [row, position] : touched) {
        const std::vector<TRowItem>& items = OrderedRowItems(*this, index, position, taken, orderChanges);
        part.clear();
        ListRowOverlaps(items.data(), items.data() + items.size(), gap, [&](int32_t id) {
            if (!ignoring || FOverlapIgnoreList.count(id) == 0)
                part.push_back(id);
        });
        // The rows after this one come first in the list.
        size_t at = 0;
        for (size_t r = size_t(row) + 1; r < parts.RowLengths.size(); ++r)
            at += parts.RowLengths[r];
        size_t& length = parts.RowLengths[size_t(row)];
        const auto from = FOverlapList.begin() + std::ptrdiff_t(at);
        NoteRowPartChange(FOverlapList.data() + at, FOverlapList.data() + at + length, part, stamps, gone, come);
        if (part.size() == length) {
            std::copy(part.begin(), part.end(), from);
        } else {
            const auto erased = FOverlapList.erase(from, from + std::ptrdiff_t(length));
            FOverlapList.insert(erased, part.begin(), part.end());
        }
        length = part.size();
    }
    index.Done(TPositionEntries::puOverlaps, taken);

    // An entry is listed on one row at most, before and after: what left
    // one row and joined another still overlaps.
    gone = SortedUnique(std::move(gone));
    come = SortedUnique(std::move(come));
    std::vector<int32_t> removed;
    std::vector<int32_t> added;
    std::set_difference(gone.begin(), gone.end(), come.begin(), come.end(), std::back_inserter(removed));
    std::set_difference(come.begin(), come.end(), gone.begin(), gone.end(), std::back_inserter(added));
    if (removed.size() + added.size() <= 64) {
        for (const int32_t id : removed) {
            const auto it = std::lower_bound(FOverlapIds.begin(), FOverlapIds.end(), id);
            if (it != FOverlapIds.end() && *it == id)
                FOverlapIds.erase(it);
        }
        for (const int32_t id : added) {
            const auto it = std::lower_bound(FOverlapIds.begin(), FOverlapIds.end(), id);
            if (it == FOverlapIds.end() || *it != id)
                FOverlapIds.insert(it, id);
        }
    } else {
        std::vector<int32_t> kept;
        kept.reserve(FOverlapIds.size());
        std::set_difference(FOverlapIds.begin(), FOverlapIds.end(), removed.begin(), removed.end(),
                            std::back_inserter(kept));
        FOverlapIds.clear();
        std::set_union(kept.begin(), kept.end(), added.begin(), added.end(), std::back_inserter(FOverlapIds));
    }
    std::vector<int32_t> changed = std::move(removed);
    changed.insert(changed.end(), added.begin(), added.end());
    RelayoutOverlapChanges(hadOverlaps, changed);
    return true;
}

void TMainFormDocument::RelayoutOverlapChanges(bool hadOverlaps, const std::vector<int32_t>& changed)
{
    // The first overlap, or the last one gone, changes the colour of every
    // task's bar: the charts are drawn anew, whole, from fresh pictures.
    // Nothing else of a row changes, so the tables need no more than below.
    if (hadOverlaps != !FOverlapList.empty()) {
        AllBarsStale();
        InvalidateTimeCharts(false);
    }
    // Only the bars that began or ceased to overlap look different: in a
    // plan where many overlap, one moved bar changes a few of them, and
    // only their rows in the table change colour. Many at once repaint the
    // tables once rather than looking for each row on screen.
    constexpr size_t ManyRows = 64;
    std::optional<TTreesUpdateGuard> repaint;
    if (changed.size() > ManyRows)
        repaint.emplace(*this);
    for (int32_t id : changed) {
        if (TEntryData* entry = FindEntryById(id))
            RelayoutEntry(entry);
    }
}

const std::vector<int32_t>& TMainFormDocument::OverlapList() const
{
    SettleGoneOverlaps();
    return FOverlapList;
}

bool TMainFormDocument::HasOverlapList() const
{
    // Asked before each entry a delete takes: known without settling.
    return FOverlapIds.size() > FOverlapIdsGone;
}

std::vector<TEntryData*> TMainFormDocument::OverlapEntries() const
{
    SettleGoneOverlaps();
    std::vector<TEntryData*> entries;
    entries.reserve(FOverlapList.size());
    for (int32_t id : FOverlapList) {
        if (TEntryData* entry = FindEntryById(id))
            entries.push_back(entry);
    }
    return entries;
}

bool TMainFormDocument::IsInOverlapList(const TEntryData* entry) const
{
    // Asked for every bar painted: known without settling.
    if (!entry)
        return false;
    const auto it = std::lower_bound(FOverlapIds.begin(), FOverlapIds.end(), entry->Id());
    if (it == FOverlapIds.end() || *it != entry->Id())
        return false;
    return FOverlapIdGone.empty() || !FOverlapIdGone[size_t(it - FOverlapIds.begin())];
}

void TMainFormDocument::ForgetOverlapsOf(int32_t id)
{
    // The sorted ids hold what the list holds: an entry that overlaps
    // nothing, as most do, costs one look-up. One that is listed is marked
    // gone beside its id; the list drops the marked ids when next read, so
    // that entries going by the thousand (a delete of a selection, an Undo
    // step that replaces the document) cost one pass over it, not one each.
    const auto it = std::lower_bound(FOverlapIds.begin(), FOverlapIds.end(), id);
    if (it != FOverlapIds.end() && *it == id) {
        if (FOverlapIdGone.empty())
            FOverlapIdGone.assign(FOverlapIds.size(), 0);
        char& gone = FOverlapIdGone[size_t(it - FOverlapIds.begin())];
        if (!gone) {
            gone = 1;
            ++FOverlapIdsGone;
        }
    }
    FOverlapIgnoreList.erase(id);
}

void TMainFormDocument::SettleGoneOverlaps() const
{
    if (FOverlapIdsGone == 0)
        return;
    // The ids that went, sorted as the ids are.
    std::vector<int32_t> gone;
    gone.reserve(FOverlapIdsGone);
    size_t keptIds = 0;
    for (size_t i = 0; i < FOverlapIds.size(); ++i) {
        if (FOverlapIdGone[i])
            gone.push_back(FOverlapIds[i]);
        else
            FOverlapIds[keptIds++] = FOverlapIds[i];
    }
    FOverlapIds.resize(keptIds);
    FOverlapIdGone.clear();
    FOverlapIdsGone = 0;
    const auto went = [&gone](int32_t id) { return std::binary_search(gone.begin(), gone.end(), id); };

    // The rows' parts of the list lose what the list loses.
    std::vector<size_t>* lengths = nullptr;
    if (FPositionEntries && FPositionEntries->Overlaps.Known)
        lengths = &FPositionEntries->Overlaps.RowLengths;
    size_t listed = 0;
    if (lengths) {
        for (const size_t length : *lengths)
            listed += length;
    }
    if (!lengths || listed != FOverlapList.size()) {
        FOverlapList.erase(std::remove_if(FOverlapList.begin(), FOverlapList.end(), went), FOverlapList.end());
        return;
    }
    // Rows from the last down, as the list holds them.
    size_t kept = 0;
    size_t read = 0;
    for (size_t r = lengths->size(); r-- > 0;) {
        const size_t end = read + (*lengths)[r];
        for (; read < end; ++read) {
            if (went(FOverlapList[read]))
                --(*lengths)[r];
            else
                FOverlapList[kept++] = FOverlapList[read];
        }
    }
    FOverlapList.resize(kept);
}

void TMainFormDocument::ForgetEveryOverlap()
{
    FOverlapList.clear();
    FOverlapIds.clear();
    FOverlapIdGone.clear();
    FOverlapIdsGone = 0;
    FOverlapIgnoreList.clear();
}
