#pragma once
// The string list of the classic class library: QString items, each with an
// optional object pointer; optionally sorted; with the line-text, name=value
// and comma-text rules that stored documents depend on byte for byte.
//
// Decisions kept here:
// - Case-insensitive comparison (the default) is QString::compare(a, b,
//   Qt::CaseInsensitive), for sorting and finding alike, so that Find on a
//   sorted list agrees with Sort; case-sensitive comparison compares UTF-16
//   code units.
// - Sort and CustomSort are stable (the classic quicksort was not): equal
//   items keep their order, so the result is deterministic.
// - Find returns the first of several equal items. A sorted list with
//   dupAccept therefore inserts a new duplicate before its equals.
// - A text (line text or delimited text) ends at its first NUL character, as
//   the classic texts were NUL-terminated; nothing after it is read.
// - The list is not copyable (owned objects would be deleted twice); use
//   Assign. Moving transfers the items, their ownership and the settings.
#include "platform/Exceptions.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <vector>

// Raised on a bad index, on an operation a sorted list forbids and on a
// duplicate that dupError rejects.
ORV_DECLARE_EXCEPTION(EStringListError, Exception);

// What a sorted list does when Add meets an item equal to one it holds.
enum class TDuplicates
{
    dupIgnore, // the item is not added; Add returns the index of the equal one
    dupAccept, // the item is added before its equals
    dupError   // EStringListError "String list does not allow duplicates"
};

class TStringList
{
public:
    using TNotifyEvent = std::function<void(TStringList& sender)>;
    using TObjectDeleter = std::function<void(void* object)>;
    // Compares the items at two indexes: negative, zero or positive. It must
    // not change the list; the list holds still while CustomSort runs.
    using TListSortCompare = std::function<int(const TStringList& list, int index1, int index2)>;

    TStringList() = default;
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;
    TStringList(TStringList&& other) noexcept;
    TStringList& operator=(TStringList&& other) noexcept;
    // Frees owned objects; OnChange and OnChanging are not called.
    ~TStringList();

    // Events, called when assigned and no update bracket is open: OnChanging
    // before a change, OnChange after it. BeginUpdate calls OnChanging and
    // the matching EndUpdate calls OnChange once for the whole bracket.
    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

    // --- items ---
    int Count() const { return static_cast<int>(FItems.size()); }
    // Taken anew by every change of the list, and never shared by two lists:
    // a result derived from the items can tell they are still the ones it
    // was derived from without comparing them.
    uint64_t Revision() const { return FRevision; }
    const QString& operator[](int index) const { return Strings(index); }
    const QString& Strings(int index) const;
    void SetStrings(int index, const QString& s);
    void* Objects(int index) const;
    // Replaces the object; an owned object that is replaced is freed.
    void SetObjects(int index, void* object);
    // Returns the object and leaves nullptr in its place; the caller owns it.
    void* TakeObject(int index);

    // Adds at the end, or in order on a sorted list; returns the index. On a
    // sorted list an item equal to one already there is handled as
    // Duplicates says; with dupIgnore it is not added (nor is its object,
    // which stays the caller's) and the index of the equal item is returned.
    int Add(const QString& s);
    int AddObject(const QString& s, void* object);
    void Insert(int index, const QString& s);
    void InsertObject(int index, const QString& s, void* object);
    // Removes the item; an owned object is freed.
    void Delete(int index);
    // Removes every item; owned objects are freed.
    void Clear();
    void Exchange(int index1, int index2);
    void Move(int curIndex, int newIndex);
    // Adds every item (with its object) of `strings`. Raises when this list
    // owns its objects and `strings` has any (they would be freed twice).
    void AddStrings(const TStringList& strings);
    void AddStrings(const QStringList& strings);
    // Replaces the items by those of `source` (same rule for objects).
    void Assign(const TStringList& source);
    QStringList ToStringList() const;

    // --- search and order ---
    // Index of the first item equal to `s`; binary search on a sorted list.
    int IndexOf(const QString& s) const;
    // Index of the first item whose name (see Names) equals `name`.
    int IndexOfName(const QString& name) const;
    int IndexOfObject(const void* object) const;
    // Binary search, meaningful on a sorted list: whether `s` is there, and in
    // `index` its first position or the position where it would be inserted.
    bool Find(const QString& s, int& index) const;
    void Sort();
    void CustomSort(const TListSortCompare& compare);
    // Compares like the list does (follows CaseSensitive).
    int CompareStrings(QStringView s1, QStringView s2) const;

    bool Sorted() const { return FSorted; }
    // Setting true sorts the list; Insert, Exchange, Move and SetStrings then
    // raise "Operation not allowed on sorted list".
    void SetSorted(bool value);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates value) { FDuplicates = value; }
    bool CaseSensitive() const { return FCaseSensitive; }
    // Changing it sorts a sorted list again.
    void SetCaseSensitive(bool value);

    // --- updates and capacity ---
    void BeginUpdate();
    void EndUpdate();
    int Capacity() const { return static_cast<int>(FItems.capacity()); }
    // A reserve hint; less than Count raises "List capacity out of bounds".
    void SetCapacity(int value);

    // --- object ownership ---
    bool OwnsObjects() const { return FOwnsObjects; }
    // Raises when set to true before a deleter is set.
    void SetOwnsObjects(bool value);
    // How an owned object is freed.
    void SetObjectDeleter(TObjectDeleter deleter);
    // Owns its objects and frees them as T.
    template <typename T> void SetOwnsObjectsAs()
    {
        SetObjectDeleter([](void* object) { delete static_cast<T*>(object); });
        SetOwnsObjects(true);
    }

    // --- line text ---
    // Every item followed by CRLF.
    QString Text() const;
    // Replaces the items by the lines of `value`: a line ends at CRLF, LF or a
    // lone CR; a last line without a break is an item too.
    void SetText(const QString& value);

    // --- name=value items ---
    QChar NameValueSeparator() const { return FNameValueSeparator; }
    void SetNameValueSeparator(QChar value) { FNameValueSeparator = value; }
    // The part before the first separator; empty when there is none.
    QString Names(int index) const;
    // The part after the first separator; empty when there is none.
    QString ValueFromIndex(int index) const;
    // The value of the first item named `name`; empty when there is none.
    QString Values(const QString& name) const;
    // Sets the value of the item named `name`, adding one when there is none;
    // an empty value deletes the item. On a sorted list the item is deleted
    // and added again in order.
    void SetValues(const QString& name, const QString& value);

    // --- delimited text ---
    QChar Delimiter() const { return FDelimiter; }
    void SetDelimiter(QChar value) { FDelimiter = value; }
    QChar QuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(QChar value) { FQuoteChar = value; }
    // When true only the delimiter separates items: blanks and control
    // characters stay in unquoted items and do not cause quoting.
    bool StrictDelimiter() const { return FStrictDelimiter; }
    void SetStrictDelimiter(bool value) { FStrictDelimiter = value; }

    // Writing: items joined with the delimiter; an item holding the quote
    // character, the delimiter or a character of code 1 to 32 is quoted with
    // its quotes doubled. One empty item is written as two quote characters.
    QString DelimitedText() const;
    // Reading, after the list is emptied (one update bracket for it all); the
    // text ends at its first NUL:
    // - characters of code 1 to 32 before the first item are skipped;
    // - an item that begins with the quote character runs to the matching
    //   closing quote, a doubled quote standing for one (without a closing
    //   quote it runs to the end); text after the closing quote is not part
    //   of it: `"ab"cd` reads as `ab` and `cd`;
    // - any other item runs up to the next delimiter or the next character of
    //   code 0 to 32, so an unquoted blank separates items too;
    // - after an item characters of code 1 to 32 are skipped; a delimiter there
    //   is passed with the characters of code 1 to 32 after it, and when that
    //   delimiter is the very last character of the text a final empty item
    //   follows: `a,` reads as `a` and an empty item, `a, ` as `a` alone,
    //   `,` as two empty items, `""` as one.
    // With StrictDelimiter nothing is skipped and an unquoted item runs up to
    // the next delimiter only. A delimiter of code 1 to 32 only makes sense
    // with StrictDelimiter. Items are added as by Add (in order when sorted).
    void SetDelimitedText(const QString& value);
    // DelimitedText with ',' and '"' whatever Delimiter and QuoteChar say
    // (StrictDelimiter applies).
    QString CommaText() const;
    void SetCommaText(const QString& value);

private:
    struct TItem
    {
        QString String;
        void* Object = nullptr;
    };

    static uint64_t NextRevision();
    void Changing();
    void Changed();
    void CheckIndex(int index) const;
    void CheckNotSorted() const;
    void InsertItem(int index, QString s, void* object);
    // Adds a parsed item: appended, or in order on a sorted list.
    void AddParsed(QString s);
    void FreeObject(void* object) const;
    void CheckCanCopyObjects(const TStringList& source) const;
    void SortItems();
    QString WriteDelimited(QChar delimiter, QChar quote) const;
    void ReadDelimited(const QString& value, QChar delimiter, QChar quote);

    std::vector<TItem> FItems;
    uint64_t FRevision = NextRevision();
    int FUpdateCount = 0;
    bool FSorted = false;
    bool FCaseSensitive = false;
    bool FOwnsObjects = false;
    bool FStrictDelimiter = false;
    TDuplicates FDuplicates = TDuplicates::dupIgnore;
    QChar FDelimiter = QLatin1Char(',');
    QChar FQuoteChar = QLatin1Char('"');
    QChar FNameValueSeparator = QLatin1Char('=');
    TObjectDeleter FObjectDeleter;
};
