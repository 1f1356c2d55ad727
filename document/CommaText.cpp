/*
 * Keeps a list of texts in which an item can itself be a list in comma text, down to three levels.
 * Only the outer list is stored: reading a deeper item parses its way down on each call, and
 * writing one rebuilds the enclosing texts from the inside out. The free functions use the same
 * format for a week of working times, a flat run of seventy numbers. TimeToMinutes turns times
 * into numbers on the way out, StoredTime turns them back on the way in, and a text that fails to
 * read yields the default week.
 */
#include "document/CommaText.h"

#include "document/DateRoutines.h"

#include <QListWidget>

#include <cmath>
#include <optional>

namespace {

// Item `i` of `list`, or the empty text when there is no such item.
QString ItemOf(const TStringList& list, int i)
{
    return i >= 0 && i < list.Count() ? list[i] : QString();
}

// The result is a detached copy: a change to it reaches `list` only when the caller writes its
// comma text back.
TStringList ParsedItem(const TStringList& list, int i)
{
    TStringList items;
    items.SetCommaText(ItemOf(list, i));
    return items;
}

// Grows the list with empty texts until `i` exists: setting item 3 of a one-item list adds items
// 1, 2 and 3 first.
void SetItemOf(TStringList& list, int i, const QString& text)
{
    while (list.Count() <= i)
        list.Add(QString());
    list.SetStrings(i, text);
}

constexpr int MinutesPerDay = 1440;
constexpr int StoredDayLength = 480;
// Per day: the enabled flag, start, end, working minutes, then three pairs of break start and
// break length.
constexpr int NumbersPerDay = 10;
constexpr int StoredNumberCount = 7 * NumbersPerDay;

// A fraction of a day, so 07:00 is 420 / 1440, about 0.2917.
double TimeOfDay(int hour, int minute)
{
    return (hour * 60 + minute) / double(MinutesPerDay);
}

// A time of day stored as minutes after midnight; none when it is not one.
std::optional<double> StoredTime(int minutes)
{
    if (minutes < 0 || minutes >= MinutesPerDay)
        return std::nullopt;
    return TimeOfDay(minutes / 60, minutes % 60);
}

std::optional<std::int32_t> StoredInteger(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<std::int32_t>(value) : std::nullopt;
}

// All or nothing: a wrong count, an item that is no integer or a time outside 0 to 1439 rejects
// the whole week. Of each day's numbers only the five times are checked for range.
std::optional<TWeekWorkTimes> ReadWorkTimes(const TStringList& items)
{
    if (items.Count() != StoredNumberCount)
        return std::nullopt;
    std::array<std::int32_t, StoredNumberCount> numbers{};
    for (int i = 0; i < StoredNumberCount; ++i) {
        const auto number = StoredInteger(items[i]);
        if (!number)
            return std::nullopt;
        numbers[i] = *number;
    }
    TWeekWorkTimes days;
    for (int d = 0; d < 7; ++d) {
        const std::int32_t* n = &numbers[d * NumbersPerDay];
        TDayWorkTime& day = days[d];
        // Compared as text, so an integer such as 2 or 01 passes the check above but leaves the
        // day disabled.
        day.Enabled = items[d * NumbersPerDay] == QLatin1String("1");
        const auto start = StoredTime(n[1]);
        const auto end = StoredTime(n[2]);
        if (!start || !end)
            return std::nullopt;
        day.StartTime = *start;
        day.EndTime = *end;
        day.Minutes = n[3];
        for (int b = 0; b < 3; ++b) {
            // The pairs start at offset 4: the last break, b = 2, reads its start from n[8] and
            // its length from n[9].
            const auto breakStart = StoredTime(n[4 + 2 * b]);
            if (!breakStart)
                return std::nullopt;
            day.BreakStart[b] = *breakStart;
            day.BreakMinutes[b] = n[5 + 2 * b];
        }
    }
    return days;
}

} // namespace

TCommaText::TCommaText(const TCommaText& other)
{
    FList.Assign(other.FList);
}

TCommaText& TCommaText::operator=(const TCommaText& other)
{
    if (this != &other)
        FList.Assign(other.FList);
    return *this;
}

TCommaText TCommaText::CreateFromStrings(const TStringList& strings)
{
    TCommaText result;
    result.Assign(strings);
    return result;
}

TCommaText TCommaText::CreateFromCommaText(const QString& text)
{
    TCommaText result;
    result.SetCommaText(text);
    return result;
}

int TCommaText::SubCount(int i) const
{
    return ParsedItem(FList, i).Count();
}

int TCommaText::SubSubCount(int i, int j) const
{
    return ParsedItem(ParsedItem(FList, i), j).Count();
}

int TCommaText::IndexOf(const QString& text) const
{
    return FList.IndexOf(text);
}

QString TCommaText::GetItem(int i) const
{
    return ItemOf(FList, i);
}

QString TCommaText::GetSubItem(int i, int j) const
{
    return ItemOf(ParsedItem(FList, i), j);
}

QString TCommaText::GetSubSubItem(int i, int j, int k) const
{
    return ItemOf(ParsedItem(ParsedItem(FList, i), j), k);
}

void TCommaText::Add(const QString& text)
{
    FList.Add(text);
}

void TCommaText::Insert(int i, const QString& text)
{
    FList.Insert(i, text);
}

void TCommaText::Delete(int i)
{
    FList.Delete(i);
}

void TCommaText::SetItem(int i, const QString& text)
{
    SetItemOf(FList, i, text);
}

void TCommaText::SetSubItem(int i, int j, const QString& text)
{
    TStringList sub = ParsedItem(FList, i);
    SetItemOf(sub, j, text);
    SetItemOf(FList, i, sub.CommaText());
}

// The order of the writes matters: each level's comma text goes into its parent before the
// parent's own text is made. Missing items are created at all three levels.
void TCommaText::SetSubSubItem(int i, int j, int k, const QString& text)
{
    TStringList sub = ParsedItem(FList, i);
    TStringList subSub = ParsedItem(sub, j);
    SetItemOf(subSub, k, text);
    SetItemOf(sub, j, subSub.CommaText());
    SetItemOf(FList, i, sub.CommaText());
}

void TCommaText::SelectInListBox(QListWidget* listBox) const
{
    if (!listBox)
        return;
    for (int row = 0; row < listBox->count(); ++row) {
        QListWidgetItem* item = listBox->item(row);
        // Rows whose text is not in the list are deselected, so an earlier selection is not added
        // to.
        item->setSelected(IndexOf(item->text()) != -1);
    }
}

void TCommaText::AssignArray(const QStringList& texts)
{
    FList.Clear();
    FList.AddStrings(texts);
}

void TCommaText::Assign(const TStringList& strings)
{
    FList.Clear();
    for (int i = 0; i < strings.Count(); ++i)
        FList.Add(strings[i]);
}

// A null list box leaves the list empty rather than unchanged.
void TCommaText::AssignSelected(const QListWidget* listBox)
{
    FList.Clear();
    if (!listBox)
        return;
    for (int row = 0; row < listBox->count(); ++row) {
        const QListWidgetItem* item = listBox->item(row);
        if (item->isSelected())
            FList.Add(item->text());
    }
}

QString CommaTextAppend(const QString& text, const QString& item)
{
    TStringList list;
    list.SetCommaText(text);
    list.Add(item);
    return list.CommaText();
}

// A whole day counts as 480 minutes, not 1440, while the fraction counts by the clock: 1.5 gives
// 480 + 720 = 1200. The sign belongs to the days alone, so -1.25 is -480 + 360 = -120, which wraps
// to 65416. Infinities and NaN raise the invalid date error.
std::uint16_t TimeToMinutes(double t)
{
    if (!std::isfinite(t))
        RaiseInvalidDate();
    // Rounded to the millisecond first, so that a time a hair below a full
    // minute (07:00 computed as 06:59:59.9999) counts as that minute; a time
    // that rounds up to midnight carries into the days.
    double days = std::trunc(t);
    double msOfDay = std::nearbyint(std::abs(t - days) * 86400000.0);
    if (msOfDay >= 86400000.0) {
        msOfDay -= 86400000.0;
        days += t < 0 ? -1.0 : 1.0;
    }
    // Only the days modulo 65536 matter for a result that wraps there; fmod
    // is exact, so no out-of-range value reaches an integer.
    const auto wrappedDays = static_cast<std::int64_t>(std::fmod(days, 65536.0));
    // Integer division drops the seconds: 07:00:59 is still 420.
    const auto minutesOfDay = static_cast<std::int64_t>(msOfDay) / 60000;
    const std::int64_t total = wrappedDays * StoredDayLength + minutesOfDay;
    // The remainder of a negative total is negative in C++; adding 65536 and reducing again brings
    // it into range.
    return static_cast<std::uint16_t>(((total % 65536) + 65536) % 65536);
}

TWeekWorkTimes DefaultWorkTimes()
{
    TDayWorkTime day;
    day.StartTime = TimeOfDay(7, 0);
    day.EndTime = TimeOfDay(15, 45);
    // Agrees with the times around it: 07:00 to 15:45 is 525 minutes, less 45 of breaks leaves
    // 480.
    day.Minutes = StoredDayLength;
    day.BreakStart = {TimeOfDay(9, 0), TimeOfDay(12, 0), TimeOfDay(0, 0)};
    day.BreakMinutes = {15, 30, 0};
    TWeekWorkTimes days;
    for (int d = 0; d < 7; ++d) {
        days[d] = day;
        // The first and last day are off but keep the same times, so enabling one gives it usable
        // hours.
        days[d].Enabled = d != 0 && d != 6;
    }
    return days;
}

// The order of the items must match the offsets ReadWorkTimes uses, since the numbers carry no
// labels.
QString StoreWorkTimes(const TWeekWorkTimes& days)
{
    TStringList items;
    items.SetCapacity(StoredNumberCount);
    for (const TDayWorkTime& day : days) {
        items.Add(day.Enabled ? QStringLiteral("1") : QStringLiteral("0"));
        items.Add(QString::number(TimeToMinutes(day.StartTime)));
        items.Add(QString::number(TimeToMinutes(day.EndTime)));
        items.Add(QString::number(day.Minutes));
        for (int b = 0; b < 3; ++b) {
            items.Add(QString::number(TimeToMinutes(day.BreakStart[b])));
            items.Add(QString::number(day.BreakMinutes[b]));
        }
    }
    return items.CommaText();
}

TWeekWorkTimes ParseWorkTimes(const QString& text)
{
    TStringList items;
    items.SetCommaText(text);
    if (const auto days = ReadWorkTimes(items))
        return *days;
    return DefaultWorkTimes();
}
