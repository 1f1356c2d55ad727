#pragma once
// An edit that completes what the user types from its own sorted item list
// and can restrict its text to that list. A completion selects the added
// tail, so the next key replaces it.
#include <QLineEdit>
#include <QStringList>

#include <functional>

class TAutocompletingEdit : public QLineEdit
{
public:
    explicit TAutocompletingEdit(QWidget* parent = nullptr);

    // The completion list, kept sorted in the user's locale order
    // (case-sensitive); the setter copies the list.
    const QStringList& Items() const;
    void SetItems(const QStringList& items);
    // The list made by `source` the first time it is needed (a key typed,
    // an item chosen, the list read), not when it is given: a field that is
    // never typed into never gathers its completions from a large plan.
    void SetItemsSource(std::function<QStringList()> source);
    // For a field the user is about to type into (a popup just shown): the
    // source's list is gathered, and whether it comes in order checked, once
    // control returns to the event loop, so that the first key does not wait
    // for a check of every item. A list that is not in order is sorted when
    // first needed, as before.
    void GatherItemsWhenIdle();
    void AddItem(const QString& item);
    // Index of the item the text equals; -1 for none.
    int ItemIndex() const { return FItemIndex; }
    // An index in range shows that item; any other empties the text.
    void SetItemIndex(int index);
    bool LimitToList() const { return FLimitToList; }
    void SetLimitToList(bool value) { FLimitToList = value; }
    // The last key press completed the text.
    bool AutoCompleted() const { return FAutoCompleted; }
    // Empties the text and the items.
    void Clear();
    // Text set from outside; limited to the list, it is checked against it
    // as typed text would be.
    void SetText(const QString& text);
    // Runs completion on a candidate text; true when the text was set.
    bool CompleteText(QString candidate);

    // The text changed by completion, by an item index or on leaving after a completion.
    std::function<void()> OnChange;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Change();

    QStringList& ItemList() const;
    // Takes the list from its source, if one waits, and notes whether it is in order.
    void GatherFromSource() const;

    mutable QStringList FItems;
    mutable std::function<QStringList()> FItemsSource;
    // FItems is in the user's order (false only for a gathered list found out of order).
    mutable bool FItemsInOrder = true;
    int FItemIndex = -1;
    bool FLimitToList = false;
    bool FAutoCompleted = false;
    bool FCompletion = true;
};

// A combo box whose edit completes the typed text from the combo's items
// (case-insensitive prefix), except after Backspace, Delete and Shift, so
// that the user can shorten the text.
#include <QComboBox>
#include <QHash>

class TCompletingComboBox : public QComboBox
{
public:
    explicit TCompletingComboBox(QWidget* parent = nullptr);
    bool TextCompletion() const { return FTextCompletion; }
    void SetTextCompletion(bool value) { FTextCompletion = value; }
    std::function<void()> OnChange;
    // The first item whose text is exactly `text`, or -1: what
    // findText(text, Qt::MatchExactly) answers, from an index of the texts
    // kept while the items stay as they are (a list of ten thousand
    // resources is not walked for every selection shown).
    int IndexOfText(const QString& text) const;

protected:
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    bool FTextCompletion = false;
    mutable QHash<QString, int> FIndexOfText;
    mutable bool FIndexValid = false;
};
