#pragma once
// Lists of values stored as one comma text (resource records, pull-down item
// lists, colour lists, filters), with access to comma texts nested two and
// three levels deep inside items; and a resource's weekly working times with
// their stored form of 70 numbers.
//
// The comma-text rules themselves live in TStringList (one implementation for
// every stored list): items joined with ","; an item holding a quote, a comma
// or a character of code 1 to 32 is quoted with its quotes doubled; one empty
// item is written as ""; when reading, an unquoted blank also separates items
// and a trailing comma adds an empty item.
#include "platform/StringList.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

class QListWidget;

// A list of texts read from and written to comma-text form. A value type:
// copies are independent lists.
//
// Indexes are zero-based. Reading item I "as a comma text" parses its text
// into a list of its own. Reads out of range give the empty text; writes
// through Set*Item grow the list as needed; Insert and Delete need a valid
// index (EStringListError otherwise).
class TCommaText
{
public:
    TCommaText() = default;
    TCommaText(const TCommaText& other);
    TCommaText& operator=(const TCommaText& other);
    TCommaText(TCommaText&& other) noexcept = default;
    TCommaText& operator=(TCommaText&& other) noexcept = default;
    ~TCommaText() = default;

    static TCommaText Create() { return TCommaText(); }
    static TCommaText CreateFromStrings(const TStringList& strings);
    // The usual way a stored setting is opened.
    static TCommaText CreateFromCommaText(const QString& text);

    int Count() const { return FList.Count(); }
    int SubCount(int i) const;
    int SubSubCount(int i, int j) const;
    // First item equal to `text` regardless of case; -1 when there is none.
    int IndexOf(const QString& text) const;
    QString GetItem(int i) const;
    QString GetSubItem(int i, int j) const;
    QString GetSubSubItem(int i, int j, int k) const;
    void Add(const QString& text);
    void Insert(int i, const QString& text);
    void Delete(int i);
    // Appends empty items until item I exists, then replaces it.
    void SetItem(int i, const QString& text);
    // Sets item J of item I read as a comma text (with the SetItem rule on
    // both levels) and writes it back as item I.
    void SetSubItem(int i, int j, const QString& text);
    void SetSubSubItem(int i, int j, int k, const QString& text);
    QString GetCommaText() const { return FList.CommaText(); }
    void Clear() { FList.Clear(); }
    // Selects exactly the rows whose text is an item.
    void SelectInListBox(QListWidget* listBox) const;
    void AssignArray(const QStringList& texts);
    void Assign(const TStringList& strings);
    void SetCommaText(const QString& text) { FList.SetCommaText(text); }
    // Replaces the items by the texts of the selected rows, in row order.
    void AssignSelected(const QListWidget* listBox);

    const TStringList& List() const { return FList; }

private:
    TStringList FList;
};

// `text` read as a comma text with `item` appended, written back.
QString CommaTextAppend(const QString& text, const QString& item);

// One weekday's working time. Times of day are date-times without a date.
struct TDayWorkTime
{
    bool Enabled = false;
    double StartTime = 0;
    double EndTime = 0;
    // Net working minutes of the day.
    std::int32_t Minutes = 0;
    // Three breaks; an unused one starts at 00:00 and lasts 0 minutes.
    std::array<double, 3> BreakStart{};
    std::array<std::int32_t, 3> BreakMinutes{};

    bool operator==(const TDayWorkTime&) const = default;
};

// A resource's week, index 0 = Sunday .. 6 = Saturday.
using TWeekWorkTimes = std::array<TDayWorkTime, 7>;

// Whole days count 480 minutes (a working day), plus the hours and minutes of
// the time of day; seconds are dropped; the result wraps at 65536.
std::uint16_t TimeToMinutes(double t);
// Monday to Friday 7:00 to 15:45, 480 minutes, breaks at 9:00 for 15 and at
// 12:00 for 30 minutes; Saturday and Sunday off.
TWeekWorkTimes DefaultWorkTimes();
// The stored form: 70 integers, per day Enabled (1 or 0), start, end, Minutes
// and start and length of each break, times in minutes after midnight.
QString StoreWorkTimes(const TWeekWorkTimes& days);
// Reads the stored form; anything but 70 integers that give valid times of
// day yields the default week.
TWeekWorkTimes ParseWorkTimes(const QString& text);
