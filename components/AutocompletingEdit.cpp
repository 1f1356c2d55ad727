/*
 * Completes typed text from a list, in a line edit and in a combo box. The line edit builds a
 * candidate from the key pressed, and CompleteText looks for an item starting with it, shows that
 * item and selects the added tail, so that the next key replaces it. Its list is given whole or
 * gathered from a source on first need or when idle; reading goes through ItemList, which sorts
 * late. The combo box completes on key release from its own items and keeps a lookup of their
 * texts that model changes invalidate.
 */
#include "components/AutocompletingEdit.h"

#include <QKeyEvent>
#include <QTimer>

#include <algorithm>

namespace {

// The user's locale order, never blind to case: texts the locale's order
// calls equal are ordered by their characters.
int LocaleCompare(const QString& a, const QString& b)
{
    const int order = QString::localeAwareCompare(a, b);
    return order != 0 ? order : QString::compare(a, b, Qt::CaseSensitive);
}

bool LocaleLess(const QString& a, const QString& b)
{
    return LocaleCompare(a, b) < 0;
}

bool InLocaleOrder(const QStringList& items)
{
    return std::is_sorted(items.begin(), items.end(), LocaleLess);
}

// A list that comes in order already (a column's distinct texts, sorted) is
// only checked: one comparison per item instead of a sort of them all.
void SortInLocaleOrder(QStringList& items)
{
    if (!InLocaleOrder(items))
        std::stable_sort(items.begin(), items.end(), LocaleLess);
}

} // namespace

TAutocompletingEdit::TAutocompletingEdit(QWidget* parent) : QLineEdit(parent) {}

void TAutocompletingEdit::SetItems(const QStringList& items)
{
    // A source still waiting would otherwise replace these items at the next read.
    FItemsSource = nullptr;
    FItems = items;
    SortInLocaleOrder(FItems);
    FItemsInOrder = true;
}

void TAutocompletingEdit::SetItemsSource(std::function<QStringList()> source)
{
    // The empty list counts as in order; the source is not called until something reads the items.
    FItems.clear();
    FItemsInOrder = true;
    FItemsSource = std::move(source);
}

// The zero timer fires from the event loop, and with the edit as its context it is dropped if the
// edit is destroyed first.
void TAutocompletingEdit::GatherItemsWhenIdle()
{
    // Given whole or gathered by then: nothing left to do.
    QTimer::singleShot(0, this, [this] { GatherFromSource(); });
}

void TAutocompletingEdit::GatherFromSource() const
{
    if (!FItemsSource)
        return;
    // Taken out before the call, so a source that leads back here is not run again. The explicit
    // null is needed because a moved-from std::function has no specified state.
    const std::function<QStringList()> source = std::move(FItemsSource);
    FItemsSource = nullptr;
    FItems = source();
    // Only checked here; a sort, if needed, waits for ItemList.
    FItemsInOrder = InLocaleOrder(FItems);
}

QStringList& TAutocompletingEdit::ItemList() const
{
    GatherFromSource();
    if (!FItemsInOrder) {
        std::stable_sort(FItems.begin(), FItems.end(), LocaleLess);
        FItemsInOrder = true;
    }
    return FItems;
}

const QStringList& TAutocompletingEdit::Items() const
{
    return ItemList();
}

void TAutocompletingEdit::AddItem(const QString& item)
{
    QStringList& items = ItemList();
    // Needs the list in order and keeps it so; an equal text goes in after those already there.
    items.insert(std::upper_bound(items.begin(), items.end(), item, LocaleLess), item);
}

void TAutocompletingEdit::SetItemIndex(int index)
{
    const QStringList& items = ItemList();
    if (index >= 0 && index < items.size()) {
        FItemIndex = index;
        setText(items[index]);
    } else {
        FItemIndex = -1;
        setText(QString());
    }
}

void TAutocompletingEdit::Clear()
{
    setText(QString());
    FItems.clear();
    FItemsInOrder = true;
    FItemsSource = nullptr;
}

void TAutocompletingEdit::SetText(const QString& text)
{
    setText(text);
    // Text from outside goes through the same check as a typed key.
    if (FLimitToList && FCompletion)
        CompleteText(text);
}

void TAutocompletingEdit::Change()
{
    if (OnChange)
        OnChange();
}

// True means the text has been set here and the key is used up; false leaves the key to the plain
// edit. When limited to the list, a candidate without a match empties the edit and still returns
// true.
bool TAutocompletingEdit::CompleteText(QString candidate)
{
    const qsizetype zero = candidate.indexOf(QChar(0));
    if (zero >= 0)
        candidate.remove(zero, 1);
    if (candidate.isEmpty()) {
        SetItemIndex(-1);
        Change();
        return false;
    }
    int match = -1;
    const qsizetype n = candidate.size();
    const QStringList& items = ItemList();
    // Items are cut to the candidate's length and compared, and the order lets the search stop at
    // the first not below it. For "Ber" in Anna, Bernd, Berta, Anna is below and Bernd matches at
    // index 1. Case counts: "ber" does not match Bernd.
    for (int i = 0; i < items.size(); ++i) {
        const int order = LocaleCompare(items[i].left(n), candidate);
        if (order == 0)
            match = i;
        if (order >= 0)
            break;
    }
    if (match < 0 && !FLimitToList)
        return false;
    SetItemIndex(match);
    FAutoCompleted = true;
    // With "Ber" completed to "Bernd", the selection starts at 3 and covers "nd". The minimum
    // matters when no match left the text empty.
    const qsizetype start = std::min(n, text().size());
    setSelection(int(start), int(text().size() - start));
    Change();
    return true;
}

void TAutocompletingEdit::keyPressEvent(QKeyEvent* event)
{
    FAutoCompleted = false;
    if (!FCompletion) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Backspace) {
        if (!FLimitToList) {
            QLineEdit::keyPressEvent(event);
            return;
        }
        // When limited to the list, Backspace widens the part to be replaced instead of leaving a
        // text no item has. From "Bernd" with "nd" selected, the tail goes, the caret 5 is capped
        // to 3, and "r" is selected; the next key then follows "Be".
        const int caret = cursorPosition();
        if (hasSelectedText()) {
            const int start = selectionStart();
            QString t = text();
            t.remove(start, selectedText().size());
            setText(t);
            setModified(true);
            setCursorPosition(start);
        }
        const int p = std::min(caret, int(text().size()));
        if (p > 0)
            setSelection(p - 1, 99);
        return;
    }
    const QString typed = event->text();
    // The test for empty text must come before typed[0], since keys such as the arrows carry no
    // text.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Escape || typed.isEmpty() || !typed[0].isPrint() ||
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // A selected tail gives way to the key: "Bernd" with "nd" selected and "t" typed asks for
    // "Bert".
    const QString candidate = hasSelectedText() ? text().left(selectionStart()) + typed : text() + typed;
    if (CompleteText(candidate)) {
        // The completed text is the user's typing, though set whole.
        setModified(true);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TAutocompletingEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Reports a completion once more on leaving the edit; the flag is cleared first, so a handler
    // that moves the focus cannot repeat it.
    if (FAutoCompleted) {
        FAutoCompleted = false;
        Change();
    }
}

// --- Completing combo box ------------------------------------------------------------------------------------

TCompletingComboBox::TCompletingComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Qt's own completer would compete with keyReleaseEvent. It hangs on the line edit, so
    // setEditable has to come first.
    setCompleter(nullptr);
    // Any change of the items forgets the index of their texts.
    const auto forget = [this] { FIndexValid = false; };
    QAbstractItemModel* items = model();
    connect(items, &QAbstractItemModel::rowsInserted, this, forget);
    connect(items, &QAbstractItemModel::rowsRemoved, this, forget);
    connect(items, &QAbstractItemModel::rowsMoved, this, forget);
    connect(items, &QAbstractItemModel::dataChanged, this, forget);
    connect(items, &QAbstractItemModel::layoutChanged, this, forget);
    connect(items, &QAbstractItemModel::modelReset, this, forget);
}

int TCompletingComboBox::IndexOfText(const QString& text) const
{
    // Rebuilt at the first lookup after a change, so adding many items costs one rebuild.
    if (!FIndexValid) {
        FIndexOfText.clear();
        FIndexOfText.reserve(count());
        // Backwards: of equal texts, the first item's index is kept.
        for (int i = count() - 1; i >= 0; --i)
            FIndexOfText.insert(itemText(i), i);
        FIndexValid = true;
    }
    return FIndexOfText.value(text, -1);
}

// The combo box hands its keys to its edit itself; the completion follows
// once the edit has taken the key.
void TCompletingComboBox::keyReleaseEvent(QKeyEvent* event)
{
    QComboBox::keyReleaseEvent(event);
    const int key = event->key();
    // Completing after Backspace or Delete would bring back what was just removed; Shift let go
    // after a capital is no typing.
    if (!FTextCompletion || key == Qt::Key_Backspace || key == Qt::Key_Delete || key == Qt::Key_Shift)
        return;
    QLineEdit* edit = lineEdit();
    const QString typed = edit ? edit->text() : QString();
    if (typed.isEmpty())
        return;
    // This match ignores case, unlike the line edit's: "ber" finds "Bernd" and takes on its
    // spelling.
    const int found = findText(typed, Qt::MatchStartsWith);
    if (found < 0)
        return;
    const int length = int(typed.size());
    setCurrentIndex(found);
    edit->setText(itemText(found));
    edit->setModified(true);
    if (OnChange)
        OnChange();
    // Comes last because setText drops a selection; "Be" completed to "Berlin" selects 4
    // characters from 2.
    edit->setSelection(length, int(edit->text().size()) - length);
}
