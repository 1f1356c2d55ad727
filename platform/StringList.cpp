/*
 * Keeps an ordered list of strings, each with an optional object pointer, and converts it to and
 * from line text, name=value items and delimited text. Editing methods change the items between
 * Changing and Changed, which renew the revision and raise the events; an open update bracket
 * holds the events back so that a group of edits raises them once. In a sorted list Find chooses
 * where a new string goes, and edits that place a string by index raise instead. The text readers
 * clear the list and pass each piece to AddParsed inside one bracket. Objects are freed through
 * the deleter only while the list owns them.
 */
#include "platform/StringList.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <utility>

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("TStringList", text);
}

[[noreturn]] void ListIndexError(int index)
{
    throw EStringListError(Tr("List index out of bounds (%1)").arg(index));
}

// Characters of code 1 to 32: the control characters and the blank.
bool IsBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

// The end of the part of `value` that is read: its first NUL, or its end.
const QChar* TextEnd(const QString& value)
{
    const qsizetype nul = value.indexOf(QChar(u'\0'));
    return value.constData() + (nul < 0 ? value.size() : nul);
}

// Without strict mode a blank also calls for quotes, because ReadDelimited would end an unquoted
// item there.
bool NeedsQuotes(const QString& s, QChar delimiter, QChar quote, bool strict)
{
    for (const QChar c : s) {
        if (c == delimiter || c == quote || (!strict && IsBlank(c)))
            return true;
    }
    return false;
}

// Appends `s` enclosed in quotes, each quote inside it doubled.
void AppendQuoted(QString& result, const QString& s, QChar quote)
{
    result.append(quote);
    const QStringView view(s);
    qsizetype from = 0;
    for (;;) {
        // Each pass copies up to and including a quote, then adds its twin: a"b becomes "a""b".
        const qsizetype at = view.indexOf(quote, from);
        if (at < 0)
            break;
        result.append(view.mid(from, at + 1 - from));
        result.append(quote);
        from = at + 1;
    }
    result.append(view.mid(from));
    result.append(quote);
}

// The text between two quotes with each doubled quote made one.
QString Undouble(QStringView body, QChar quote)
{
    qsizetype at = body.indexOf(quote);
    if (at < 0)
        return body.toString();
    QString result;
    result.reserve(body.size());
    qsizetype from = 0;
    while (at >= 0) {
        result.append(body.mid(from, at + 1 - from));
        // Steps over both quotes of a pair after copying the first. This holds because ReadQuoted
        // ends an item at the first single quote, so quotes inside the body come in pairs: a""b
        // gives a"b.
        from = at + 2;
        at = from < body.size() ? body.indexOf(quote, from) : -1;
    }
    result.append(body.mid(from));
    return result;
}

// Reads a quoted item starting at the opening quote `p`; leaves `p` after the
// closing quote. A doubled quote stands for one quote; without a closing quote
// the item runs to the end.
QString ReadQuoted(const QChar*& p, const QChar* end, QChar quote)
{
    ++p;
    const QChar* const body = p;
    for (;;) {
        const qsizetype at = QStringView(p, end - p).indexOf(quote);
        if (at < 0) {
            p = end;
            return Undouble(QStringView(body, end - body), quote);
        }
        const QChar* const q = p + at;
        // A quote followed by another is content, so the search goes on behind the pair. From
        // "a""b",c the item is a"b and `p` stops at the comma.
        if (q + 1 < end && q[1] == quote) {
            p = q + 2;
            continue;
        }
        p = q + 1;
        return Undouble(QStringView(body, q - body), quote);
    }
}

// Runs `body` inside one update bracket of `list`, closing it on an exception.
template <typename F> void Updating(TStringList& list, F&& body)
{
    // Stays outside the try: if OnChanging throws here, the count has not been raised yet, and
    // EndUpdate must not lower it.
    list.BeginUpdate();
    try {
        body();
    } catch (...) {
        // Changes made before the exception remain, so closing the outermost bracket still raises
        // OnChange for them.
        list.EndUpdate();
        throw;
    }
    list.EndUpdate();
}

} // namespace

// ---------------------------------------------------------------------------
// Life time

TStringList::TStringList(TStringList&& other) noexcept
{
    *this = std::move(other);
}

// Takes over items, events, deleter, ownership and any open update count, and copies the settings.
// Neither list raises an event, but both get a new revision.
TStringList& TStringList::operator=(TStringList&& other) noexcept
{
    if (this == &other)
        return *this;
    // The old objects must go before FObjectDeleter is replaced below, since they belong to the
    // old deleter.
    if (FOwnsObjects) {
        for (const TItem& item : FItems)
            FreeObject(item.Object);
    }
    FItems = std::move(other.FItems);
    other.FItems.clear();
    FRevision = NextRevision();
    other.FRevision = NextRevision();
    OnChange = std::move(other.OnChange);
    OnChanging = std::move(other.OnChanging);
    other.OnChange = nullptr;
    other.OnChanging = nullptr;
    FObjectDeleter = std::move(other.FObjectDeleter);
    other.FObjectDeleter = nullptr;
    // The source stops owning, so its destructor will not free the objects that now live here.
    FOwnsObjects = std::exchange(other.FOwnsObjects, false);
    FUpdateCount = std::exchange(other.FUpdateCount, 0);
    FSorted = other.FSorted;
    FCaseSensitive = other.FCaseSensitive;
    FStrictDelimiter = other.FStrictDelimiter;
    FDuplicates = other.FDuplicates;
    FDelimiter = other.FDelimiter;
    FQuoteChar = other.FQuoteChar;
    FNameValueSeparator = other.FNameValueSeparator;
    return *this;
}

TStringList::~TStringList()
{
    if (!FOwnsObjects)
        return;
    // The items are taken out first, so a deleter that looks at the list finds it empty.
    std::vector<TItem> items;
    items.swap(FItems);
    for (const TItem& item : items)
        FreeObject(item.Object);
}

// ---------------------------------------------------------------------------
// Events and checks

void TStringList::BeginUpdate()
{
    // Changing must run while the count is still 0, or it would hold its own event back. EndUpdate
    // mirrors this by lowering the count before it calls Changed.
    if (FUpdateCount == 0)
        Changing();
    ++FUpdateCount;
}

void TStringList::EndUpdate()
{
    Q_ASSERT(FUpdateCount > 0);
    // Where assertions are compiled out, an EndUpdate without its BeginUpdate is ignored and the
    // count stays at 0.
    if (FUpdateCount == 0)
        return;
    --FUpdateCount;
    if (FUpdateCount == 0)
        Changed();
}

uint64_t TStringList::NextRevision()
{
    // One counter serves all lists, so a number handed to one list is not handed to another.
    // Relaxed order is enough because only uniqueness matters, not the order of other memory
    // accesses.
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void TStringList::Changing()
{
    // The revision is renewed even while a bracket holds the event back, and before the items
    // change.
    FRevision = NextRevision();
    if (FUpdateCount == 0 && OnChanging)
        OnChanging(*this);
}

void TStringList::Changed()
{
    if (FUpdateCount == 0 && OnChange)
        OnChange(*this);
}

void TStringList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        ListIndexError(index);
}

void TStringList::CheckNotSorted() const
{
    if (FSorted)
        throw EStringListError(Tr("Operation not allowed on sorted list"));
}

void TStringList::FreeObject(void* object) const
{
    if (object != nullptr && FObjectDeleter)
        FObjectDeleter(object);
}

void TStringList::CheckCanCopyObjects(const TStringList& source) const
{
    // Two lists holding the same pointer could free it twice, so an owning list refuses a source
    // with any object in it. Items with null objects pass.
    if (!FOwnsObjects)
        return;
    for (const TItem& item : source.FItems) {
        if (item.Object != nullptr)
            throw EStringListError(Tr("A list that owns its objects cannot take objects of another list"));
    }
}

// ---------------------------------------------------------------------------
// Items

const QString& TStringList::Strings(int index) const
{
    CheckIndex(index);
    return FItems[static_cast<size_t>(index)].String;
}

void TStringList::SetStrings(int index, const QString& s)
{
    // New text at a fixed index could break the order that Find depends on. The checks come before
    // Changing, so a refused call raises no event and leaves the revision alone.
    CheckNotSorted();
    CheckIndex(index);
    Changing();
    FItems[static_cast<size_t>(index)].String = s;
    Changed();
}

void* TStringList::Objects(int index) const
{
    CheckIndex(index);
    return FItems[static_cast<size_t>(index)].Object;
}

void TStringList::SetObjects(int index, void* object)
{
    // Allowed on a sorted list too, since the order depends on the strings alone.
    CheckIndex(index);
    Changing();
    void* old = std::exchange(FItems[static_cast<size_t>(index)].Object, object);
    // Setting the pointer that is already there must not free it, or the item would keep a
    // dangling pointer.
    if (FOwnsObjects && old != object)
        FreeObject(old);
    Changed();
}

void* TStringList::TakeObject(int index)
{
    CheckIndex(index);
    // The object is handed to the caller without being freed, even when the list owns its objects.
    Changing();
    void* object = std::exchange(FItems[static_cast<size_t>(index)].Object, nullptr);
    Changed();
    return object;
}

int TStringList::Add(const QString& s)
{
    return AddObject(s, nullptr);
}

int TStringList::AddObject(const QString& s, void* object)
{
    // An unsorted list appends and does not look at FDuplicates; duplicates are judged only where
    // Find can detect them.
    if (!FSorted) {
        const int index = Count();
        InsertItem(index, s, object);
        return index;
    }
    int index = 0;
    if (Find(s, index)) {
        switch (FDuplicates) {
        case TDuplicates::dupIgnore:
            // The existing item keeps its own object; the one passed in is neither stored nor
            // freed and stays with the caller.
            return index;
        case TDuplicates::dupError:
            throw EStringListError(Tr("String list does not allow duplicates"));
        case TDuplicates::dupAccept:
            break;
        }
    }
    // Find gives the first of equal items, so an accepted duplicate goes in front of them: adding
    // b to a, b, b, c inserts at index 1.
    InsertItem(index, s, object);
    return index;
}

void TStringList::AddParsed(QString s)
{
    // A sorted list needs the search and the duplicate rule of AddObject; otherwise the parsed
    // string is moved to the end without a copy.
    if (FSorted) {
        AddObject(s, nullptr);
        return;
    }
    Changing();
    FItems.push_back(TItem{std::move(s), nullptr});
    Changed();
}

void TStringList::Insert(int index, const QString& s)
{
    InsertObject(index, s, nullptr);
}

void TStringList::InsertObject(int index, const QString& s, void* object)
{
    CheckNotSorted();
    // An index equal to Count() is valid and appends.
    if (index < 0 || index > Count())
        ListIndexError(index);
    InsertItem(index, s, object);
}

// Takes the string by value because the caller's reference may point into this list, where the
// insertion could move or overwrite it. The index is not checked here; callers have done so.
void TStringList::InsertItem(int index, QString s, void* object)
{
    Changing();
    FItems.insert(FItems.begin() + index, TItem{std::move(s), object});
    Changed();
}

void TStringList::Delete(int index)
{
    CheckIndex(index);
    Changing();
    // The pointer is kept aside because the erase destroys the item; the object is freed once the
    // list no longer refers to it.
    void* object = FItems[static_cast<size_t>(index)].Object;
    FItems.erase(FItems.begin() + index);
    if (FOwnsObjects)
        FreeObject(object);
    Changed();
}

void TStringList::Clear()
{
    // Clearing an empty list raises no event and keeps the revision.
    if (FItems.empty())
        return;
    Changing();
    std::vector<TItem> items;
    items.swap(FItems);
    if (FOwnsObjects) {
        for (const TItem& item : items)
            FreeObject(item.Object);
    }
    Changed();
}

void TStringList::Exchange(int index1, int index2)
{
    CheckNotSorted();
    CheckIndex(index1);
    CheckIndex(index2);
    Changing();
    std::swap(FItems[static_cast<size_t>(index1)], FItems[static_cast<size_t>(index2)]);
    Changed();
}

void TStringList::Move(int curIndex, int newIndex)
{
    CheckNotSorted();
    CheckIndex(curIndex);
    CheckIndex(newIndex);
    if (curIndex == newIndex)
        return;
    // The new index counts in the list after removal: moving 0 to 2 in a, b, c, d gives b, c, a,
    // d.
    Updating(*this, [&] {
        TItem item = std::move(FItems[static_cast<size_t>(curIndex)]);
        FItems.erase(FItems.begin() + curIndex);
        FItems.insert(FItems.begin() + newIndex, std::move(item));
    });
}

void TStringList::AddStrings(const TStringList& strings)
{
    CheckCanCopyObjects(strings);
    // Copied first: `strings` may be this list.
    const std::vector<TItem> items = strings.FItems;
    Updating(*this, [&] {
        // A sorted list may drop duplicates, so its final size is not known in advance.
        if (!FSorted)
            FItems.reserve(FItems.size() + items.size());
        for (const TItem& item : items)
            AddObject(item.String, item.Object);
    });
}

void TStringList::AddStrings(const QStringList& strings)
{
    Updating(*this, [&] {
        if (!FSorted)
            FItems.reserve(FItems.size() + static_cast<size_t>(strings.size()));
        for (const QString& s : strings)
            AddObject(s, nullptr);
    });
}

void TStringList::Assign(const TStringList& source)
{
    if (&source == this)
        return;
    // Checked before Clear, so a refused copy leaves the list as it was. Only items are copied;
    // sorting, delimiters and events stay those of this list.
    CheckCanCopyObjects(source);
    Updating(*this, [&] {
        // Clear and AddStrings open or join this bracket, so listeners get one pair of events for
        // the whole replacement.
        Clear();
        AddStrings(source);
    });
}

QStringList TStringList::ToStringList() const
{
    QStringList result;
    result.reserve(Count());
    for (const TItem& item : FItems)
        result.append(item.String);
    return result;
}

// ---------------------------------------------------------------------------
// Search and order

int TStringList::CompareStrings(QStringView s1, QStringView s2) const
{
    // Compares by character code, not by the rules of a locale. Sorting and Find must both use
    // this function, or the binary search would miss items.
    return s1.compare(s2, FCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

int TStringList::IndexOf(const QString& s) const
{
    if (FSorted) {
        int index = 0;
        return Find(s, index) ? index : -1;
    }
    for (size_t i = 0; i < FItems.size(); ++i) {
        if (CompareStrings(FItems[i].String, s) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

int TStringList::IndexOfName(const QString& name) const
{
    for (size_t i = 0; i < FItems.size(); ++i) {
        const QString& s = FItems[i].String;
        // Only the first separator counts, so with = as separator a=b=c has the name a. Items
        // without a separator are passed over, and the scan is linear even in a sorted list.
        const qsizetype separator = s.indexOf(FNameValueSeparator);
        if (separator >= 0 && CompareStrings(QStringView(s).left(separator), name) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

int TStringList::IndexOfObject(const void* object) const
{
    // A null `object` finds the first item that has none.
    for (size_t i = 0; i < FItems.size(); ++i) {
        if (FItems[i].Object == object)
            return static_cast<int>(i);
    }
    return -1;
}

bool TStringList::Find(const QString& s, int& index) const
{
    // Lower bound: the first item not less than `s`.
    bool found = false;
    int low = 0;
    int high = Count() - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const int c = CompareStrings(FItems[static_cast<size_t>(middle)].String, s);
        if (c < 0) {
            low = middle + 1;
        } else {
            // A match does not end the search; it goes on to the left so that `index` ends at the
            // first of equal items. In a, b, b, c the search for b matches at 1, then rejects 0
            // and returns 1. Without a match `index` is where `s` belongs.
            high = middle - 1;
            if (c == 0)
                found = true;
        }
    }
    index = low;
    return found;
}

void TStringList::SortItems()
{
    // Stable, so strings that compare equal, such as those differing only in case, keep their
    // order.
    std::stable_sort(FItems.begin(), FItems.end(),
                     [this](const TItem& a, const TItem& b) { return CompareStrings(a.String, b.String) < 0; });
}

void TStringList::Sort()
{
    // A sorted list is in order already.
    if (FSorted || Count() < 2)
        return;
    Changing();
    SortItems();
    Changed();
}

void TStringList::CustomSort(const TListSortCompare& compare)
{
    CheckNotSorted();
    if (Count() < 2)
        return;
    // Sorts the indexes, so that `compare` sees the list unchanged throughout.
    std::vector<int> order(FItems.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
    // Reached only after all comparisons, so a `compare` that throws leaves the list untouched.
    Changing();
    std::vector<TItem> items;
    items.reserve(FItems.size());
    // Each entry of `order` is the old index of the item that goes next: for c, a, b sorted by
    // letter it is 1, 2, 0.
    for (const int i : order)
        items.push_back(std::move(FItems[static_cast<size_t>(i)]));
    FItems.swap(items);
    Changed();
}

void TStringList::SetSorted(bool value)
{
    if (value == FSorted)
        return;
    // Must come before the flag is set, because Sort returns at once on a list marked as sorted.
    // Duplicates already present stay, whatever FDuplicates says.
    if (value)
        Sort();
    FSorted = value;
}

void TStringList::SetCaseSensitive(bool value)
{
    if (value == FCaseSensitive)
        return;
    // Set before sorting, since SortItems compares through this flag. Without the new sort, Find
    // would search an order made by the other rule.
    FCaseSensitive = value;
    if (FSorted && Count() > 1) {
        Changing();
        SortItems();
        Changed();
    }
}

// ---------------------------------------------------------------------------
// Capacity and ownership

void TStringList::SetCapacity(int value)
{
    if (value < Count())
        throw EStringListError(Tr("List capacity out of bounds (%1)").arg(value));
    // Only raises the capacity: a value between the count and the present capacity changes
    // nothing.
    FItems.reserve(static_cast<size_t>(value));
}

void TStringList::SetOwnsObjects(bool value)
{
    // FreeObject does nothing without a deleter, so owned objects would leak. SetObjectDeleter
    // guards the same rule from its side.
    if (value && !FObjectDeleter)
        throw EStringListError(Tr("A list that owns its objects needs a deleter"));
    FOwnsObjects = value;
}

void TStringList::SetObjectDeleter(TObjectDeleter deleter)
{
    if (FOwnsObjects && !deleter)
        throw EStringListError(Tr("A list that owns its objects needs a deleter"));
    FObjectDeleter = std::move(deleter);
}

// ---------------------------------------------------------------------------
// Line text

QString TStringList::Text() const
{
    qsizetype size = 0;
    // Two more characters per item for the line break, which follows the last item too: a, b gives
    // a\r\nb\r\n.
    for (const TItem& item : FItems)
        size += item.String.size() + 2;
    QString result;
    result.reserve(size);
    for (const TItem& item : FItems) {
        result.append(item.String);
        result.append(u"\r\n");
    }
    return result;
}

void TStringList::SetText(const QString& value)
{
    Updating(*this, [&] {
        Clear();
        const QChar* p = value.constData();
        const QChar* const end = TextEnd(value);
        while (p < end) {
            const QChar* start = p;
            while (p < end && *p != u'\r' && *p != u'\n')
                ++p;
            AddParsed(QString(start, p - start));
            // CR, LF and the pair CR LF each end one line, and a break at the very end adds no
            // empty item: a\n\nb\r\n reads as a, an empty item and b.
            if (p < end && *p == u'\r')
                ++p;
            if (p < end && *p == u'\n')
                ++p;
        }
    });
}

// ---------------------------------------------------------------------------
// Name=value items

QString TStringList::Names(int index) const
{
    const QString& s = Strings(index);
    const qsizetype separator = s.indexOf(FNameValueSeparator);
    // An item without a separator and one with nothing before it both give an empty name.
    return separator < 0 ? QString() : s.left(separator);
}

QString TStringList::ValueFromIndex(int index) const
{
    const QString& s = Strings(index);
    const qsizetype separator = s.indexOf(FNameValueSeparator);
    return separator < 0 ? QString() : s.mid(separator + 1);
}

QString TStringList::Values(const QString& name) const
{
    const int index = IndexOfName(name);
    // An unknown name gives an empty string, just like a name whose value is empty.
    return index < 0 ? QString() : ValueFromIndex(index);
}

void TStringList::SetValues(const QString& name, const QString& value)
{
    const int index = IndexOfName(name);
    // An empty value removes the item, so SetValues never stores a bare name=.
    if (value.isEmpty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    const QString line = name + FNameValueSeparator + value;
    if (index < 0) {
        Add(line);
    } else if (!FSorted) {
        SetStrings(index, line);
    } else {
        // SetStrings refuses a sorted list, and the new value may sort elsewhere; the item is
        // removed and added again at its proper place, with one pair of events.
        Updating(*this, [&] {
            Delete(index);
            Add(line);
        });
    }
}

// ---------------------------------------------------------------------------
// Delimited text

QString TStringList::DelimitedText() const
{
    return WriteDelimited(FDelimiter, FQuoteChar);
}

void TStringList::SetDelimitedText(const QString& value)
{
    ReadDelimited(value, FDelimiter, FQuoteChar);
}

QString TStringList::CommaText() const
{
    // The comma and the double quote are fixed here, but FStrictDelimiter still decides how blanks
    // are treated.
    return WriteDelimited(QLatin1Char(','), QLatin1Char('"'));
}

void TStringList::SetCommaText(const QString& value)
{
    ReadDelimited(value, QLatin1Char(','), QLatin1Char('"'));
}

QString TStringList::WriteDelimited(QChar delimiter, QChar quote) const
{
    // One empty item must differ from the empty list.
    if (FItems.size() == 1 && FItems.front().String.isEmpty())
        return QString(2, quote);
    qsizetype size = 0;
    for (const TItem& item : FItems)
        size += item.String.size() + 1;
    QString result;
    // The extra eighth leaves room for quotes; a text that needs more just grows.
    result.reserve(size + size / 8);
    bool first = true;
    for (const TItem& item : FItems) {
        if (!first)
            result.append(delimiter);
        first = false;
        // Without strict mode the items a, b c and d"e are written with comma and double quote as
        // a,"b c","d""e"; in strict mode b c stays unquoted.
        if (NeedsQuotes(item.String, delimiter, quote, FStrictDelimiter))
            AppendQuoted(result, item.String, quote);
        else
            result.append(item.String);
    }
    return result;
}

// The reading rules are described at SetDelimitedText in the header.
void TStringList::ReadDelimited(const QString& value, QChar delimiter, QChar quote)
{
    const bool strict = FStrictDelimiter;
    Updating(*this, [&] {
        Clear();
        const QChar* p = value.constData();
        const QChar* const end = TextEnd(value);
        // Items are at most one more than the delimiters; blanks may add some.
        if (!FSorted)
            FItems.reserve(static_cast<size_t>(QStringView(p, end).count(delimiter)) + 1);
        if (!strict) {
            while (p < end && IsBlank(*p))
                ++p;
        }
        while (p < end) {
            // An item counts as quoted only if the quote is its first character. Text right behind
            // the closing quote starts another item: "a"b gives a and b.
            if (*p == quote) {
                AddParsed(ReadQuoted(p, end, quote));
            } else {
                const QChar* start = p;
                if (strict) {
                    while (p < end && *p != delimiter)
                        ++p;
                } else {
                    // Blanks end an unquoted item as the delimiter does, so a b,c gives three
                    // items; in strict mode the same text gives a b and c.
                    while (p < end && p->unicode() > 32 && *p != delimiter)
                        ++p;
                }
                AddParsed(QString(start, p - start));
            }
            if (!strict) {
                while (p < end && IsBlank(*p))
                    ++p;
            }
            if (p < end && *p == delimiter) {
                // The loop ends with the text, so the empty item behind a final delimiter is added
                // here: a lone comma gives two empty items.
                if (p + 1 == end)
                    AddParsed(QString());
                ++p;
                if (!strict) {
                    while (p < end && IsBlank(*p))
                        ++p;
                }
            }
        }
    });
}
