/*
 * Builds the filter window and turns what is set in it into a TFilterParams. The radio buttons
 * share one parent and so exclude one another; the checked one decides both which inputs are
 * enabled and what ReadChoice writes. The number, date and list groups lie in the same place, and
 * the methods that show or hide them pick the one to be seen. Finish and a loss of activation both
 * report through OnDeactivate, and the stored result tells them apart.
 */
#include "views/FilterPopup.h"

#include "components/AutocompletingEdit.h"
#include "document/CommaText.h"
#include "document/Language.h"
#include "views/TextListModel.h"

#include <QDateEdit>
#include <QFontMetrics>
#include <QFrame>
#include <QHash>
#include <QItemSelection>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

QFrame* Line(QWidget* parent, int y)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(8, y, 242, 2);
    return line;
}

// How wide the widest of the texts is drawn, at most a little more. Shaping
// every text of a big column would take longer than all else the filter's
// list does: each text's width is taken as the sum of its characters'
// advances (shaping and kerning rarely widen a text), and the text widest so
// is measured whole as well.
int WidestText(const QStringList& texts, const QFontMetrics& metrics)
{
    // -1 marks a character not measured yet; 0 would not do, since a character may have no width
    // of its own.
    std::array<int, 256> latin;
    latin.fill(-1);
    QHash<char16_t, int> others;
    const auto advance = [&](QChar c) {
        // Each character is measured once, at its first use. Codes below 256 are looked up in the
        // array without hashing, the rest in the hash.
        const char16_t code = c.unicode();
        if (code < latin.size()) {
            int& known = latin[code];
            if (known < 0)
                known = metrics.horizontalAdvance(c);
            return known;
        }
        auto it = others.constFind(code);
        if (it == others.cend())
            it = others.insert(code, metrics.horizontalAdvance(c));
        return *it;
    };
    int widest = 0;
    const QString* widestText = nullptr;
    for (const QString& text : texts) {
        int width = 0;
        for (const QChar c : text)
            width += advance(c);
        // The first text is taken even when its width is 0, so that widestText is null only for an
        // empty list.
        if (width > widest || !widestText) {
            widest = width;
            widestText = &text;
        }
    }
    // The larger of the two widths counts: a sum of 100 with 97 measured whole gives 100, with 103
    // measured it gives 103.
    return widestText ? std::max(widest, metrics.horizontalAdvance(*widestText)) : 0;
}

} // namespace

TFilterPopup::TFilterPopup(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(TranslateText(QStringLiteral("Set Filter")));
    resize(258, 281);
    // The number is the button's index in FRadio as well as part of its object name. The click
    // handlers and ReadChoice go by it, and 4 to 7 must stay in this order because ReadChoice
    // derives the mode from them.
    const auto radio = [this](int number, const char* caption, int x, int y) {
        auto* button = new QRadioButton(TranslateText(QLatin1String(caption)), this);
        button->setObjectName(QStringLiteral("RadioButton%1").arg(number));
        button->move(x, y);
        button->adjustSize();
        FRadio[number] = button;
        return button;
    };
    const auto label = [this](const char* caption, int x, int y) {
        auto* text = new QLabel(TranslateText(QLatin1String(caption)), this);
        text->move(x, y);
        text->adjustSize();
        return text;
    };
    radio(2, "no Filter", 8, 6)->setToolTip(TranslateText(QStringLiteral("Do not filter this column")));
    FRadio[2]->setChecked(true);
    Line(this, 30);
    label("Text", 8, 36);
    radio(1, "only empty fields", 16, 54);
    radio(0, "equal to", 16, 76);
    FTextEdit = new TAutocompletingEdit(this);
    FTextEdit->setObjectName(QStringLiteral("AutocompletingEdit1"));
    FTextEdit->setGeometry(120, 74, 130, 22);
    FTextEdit->setToolTip(TranslateText(QStringLiteral("(you can use wildcards * and ?)")));
    Line(this, 104);
    // The number group; the date and list groups take the same place.
    FNumberLabel = label("Number", 8, 110);
    radio(4, "smaller than", 16, 128);
    radio(5, "bigger than", 16, 150);
    radio(6, "equal to", 16, 172);
    FEdit4 = new QLineEdit(this);
    FEdit4->setObjectName(QStringLiteral("Edit4"));
    FEdit4->setGeometry(130, 125, 120, 22);
    radio(7, "from", 16, 196);
    FEdit2 = new QLineEdit(this);
    FEdit2->setObjectName(QStringLiteral("Edit2"));
    FEdit2->setGeometry(80, 194, 70, 22);
    FToLabel = label("to", 156, 198);
    FEdit3 = new QLineEdit(this);
    FEdit3->setObjectName(QStringLiteral("Edit3"));
    FEdit3->setGeometry(180, 194, 70, 22);
    radio(3, "Date", 8, 110);
    FFromDateLabel = label("from", 16, 134);
    FDate1 = new QDateEdit(this);
    FDate1->setObjectName(QStringLiteral("DateTimePicker1"));
    FDate1->setCalendarPopup(true);
    FDate1->setGeometry(80, 130, 170, 22);
    FTillDateLabel = label("till", 16, 162);
    FDate2 = new QDateEdit(this);
    FDate2->setObjectName(QStringLiteral("DateTimePicker2"));
    FDate2->setCalendarPopup(true);
    FDate2->setGeometry(80, 158, 170, 22);
    radio(8, "List", 8, 110);
    FListBox = new QListView(this);
    FListBox->setObjectName(QStringLiteral("ListBox1"));
    FListModel = new TTextListModel(FListBox);
    FListBox->setModel(FListModel);
    // The rows are choices to pick, not texts to edit.
    FListBox->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Every item is one line of text: the list measures one (its last), not
    // each of what may be a million (the window widens it to the widest).
    FListBox->setUniformItemSizes(true);
    FListBox->setToolTip(TranslateText(QStringLiteral("Select with left Mouseclick (+Shift/Ctrl)")));
    FListBox->setGeometry(16, 132, 234, 108);
    FOkButton = new QPushButton(TranslateText(QStringLiteral("OK")), this);
    FOkButton->setObjectName(QStringLiteral("Button1"));
    FOkButton->setDefault(true);
    FOkButton->setGeometry(90, 250, 76, 25);
    FCancelButton = new QPushButton(TranslateText(QStringLiteral("Cancel")), this);
    FCancelButton->setObjectName(QStringLiteral("Button2"));
    FCancelButton->setGeometry(174, 250, 76, 25);
    connect(FOkButton, &QPushButton::clicked, this, [this] { Finish(mrOk); });
    connect(FCancelButton, &QPushButton::clicked, this, [this] { Finish(mrCancel); });
    // These react to clicks by the user; setChecked from code does not emit clicked, so
    // RadioButtonClick has to be called after it where the inputs should follow.
    for (int number : {0, 1, 2, 3, 7, 8})
        connect(FRadio[number], &QRadioButton::clicked, this, [this] { RadioButtonClick(); });
    // These three share the field FEdit4, so their click also moves it beside the button clicked.
    for (int number : {4, 5, 6})
        connect(FRadio[number], &QRadioButton::clicked, this, [this, number] { RadioButton4Click(FRadio[number]); });
    // Of the three groups in the same place, the number group is the one left visible at first.
    // The last call brings the inputs in line with button 2, checked above, and must come after
    // every button and input exists.
    ShowDateControls(false);
    ShowListControls(false);
    RadioButtonClick();
}

const QStringList& TFilterPopup::ListTexts() const
{
    return FListModel->Texts();
}

// The texts are moved into the model, so everything after that reads them back from there. An
// empty list returns early, as it has no last row to measure.
void TFilterPopup::SetListTexts(QStringList texts)
{
    FListModel->SetTexts(std::move(texts));
    const QStringList& rows = FListModel->Texts();
    if (rows.isEmpty())
        return;
    // The list lays out one row for all (a column may have a million texts),
    // the size of its last: that row is made as wide as the widest text, so
    // that none is cut.
    const QFontMetrics metrics(FListBox->font());
    const int widest = WidestText(rows, metrics);
    const QSize hint = FListBox->sizeHintForIndex(FListModel->index(int(rows.size() - 1)));
    // The hint less the last text's own width is what the row needs around its text. A hint of 50
    // for a text of 40 and a widest text of 120 give 50 - 40 + 120 = 130.
    FListModel->SetLastRowSize(QSize(hint.width() - metrics.horizontalAdvance(rows.last()) + widest, hint.height()));
}

// Replaces the selection by the rows whose text is in `chosen`. Texts that no row has are ignored,
// rows with equal texts are all selected, and an empty `chosen` clears the selection.
void TFilterPopup::SelectListTexts(const QStringList& chosen)
{
    // One pass over the rows, each run of chosen rows one range.
    QItemSelection selection;
    if (!chosen.isEmpty()) {
        const QSet<QString> wanted(chosen.begin(), chosen.end());
        const QStringList& rows = FListModel->Texts();
        const int count = int(rows.size());
        int first = -1;
        // Goes one step past the last row, where `take` is false without reading a text, so that a
        // run reaching the end is closed too. With rows 1, 2 and 4 of five chosen, the range 1..2
        // is closed at row 3 and 4..4 at row 5.
        for (int row = 0; row <= count; ++row) {
            const bool take = row < count && wanted.contains(rows.at(row));
            if (take && first < 0) {
                first = row;
            } else if (!take && first >= 0) {
                selection.select(FListModel->index(first), FListModel->index(row - 1));
                first = -1;
            }
        }
    }
    FListBox->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// Numbers 0 to 8 are those the constructor fills in; any other gives null.
QRadioButton* TFilterPopup::RadioButton(int number) const
{
    return number >= 0 && number < 9 ? FRadio[number] : nullptr;
}

QLineEdit* TFilterPopup::Edit(int number) const
{
    switch (number) {
    case 2:
        return FEdit2;
    case 3:
        return FEdit3;
    case 4:
        return FEdit4;
    default:
        return nullptr;
    }
}

// 1 is the first day of the range, 2 the last; any other number gives null.
QDateEdit* TFilterPopup::DateTimePicker(int number) const
{
    return number == 1 ? FDate1 : number == 2 ? FDate2 : nullptr;
}

// Changes only what is seen: a checked button stays checked when hidden, and the other groups in
// this place have to be hidden by their own calls.
void TFilterPopup::ShowDateControls(bool visible)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{FRadio[3], FFromDateLabel, FTillDateLabel, FDate1, FDate2})
        widget->setVisible(visible);
}

void TFilterPopup::ShowListControls(bool visible)
{
    FRadio[8]->setVisible(visible);
    FListBox->setVisible(visible);
}

void TFilterPopup::ShowNumberControls(bool visible)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{FNumberLabel, FToLabel, FRadio[4], FRadio[5], FRadio[6],
                                                            FRadio[7], FEdit2, FEdit3, FEdit4})
        widget->setVisible(visible);
}

// Works out every input's state anew from the buttons, so it may be called at any time and does
// not depend on which button was checked before.
void TFilterPopup::RadioButtonClick()
{
    FListBox->setEnabled(FRadio[8]->isChecked());
    FDate1->setEnabled(FRadio[3]->isChecked());
    FDate2->setEnabled(FRadio[3]->isChecked());
    FTextEdit->setEnabled(FRadio[0]->isChecked());
    FEdit2->setEnabled(FRadio[7]->isChecked());
    FEdit3->setEnabled(FRadio[7]->isChecked());
    FEdit4->setEnabled(FRadio[4]->isChecked() || FRadio[5]->isChecked() || FRadio[6]->isChecked());
}

void TFilterPopup::RadioButton4Click(QRadioButton* sender)
{
    // Keeps the field level with its button: the button at 128 puts it at 125, the one at 150 at
    // 147. Without a sender it stays where it is.
    if (sender)
        FEdit4->move(FEdit4->x(), sender->y() - 3);
    RadioButtonClick();
}

void TFilterPopup::showEvent(QShowEvent* event)
{
    // A choice made at an earlier showing is not taken again.
    FModalResult = 0;
    QWidget::showEvent(event);
}

void TFilterPopup::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Hiding the window also changes its activation, and so may whatever OnDeactivate does while
    // Finish runs; the checks for visibility and FFinishing keep those from being reported as a
    // second end.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible() && !FFinishing && OnDeactivate)
        OnDeactivate();
}

void TFilterPopup::keyPressEvent(QKeyEvent* event)
{
    // Pressing the default button on Enter is done by QDialog, and this window is a plain QWidget,
    // so the key is handled here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Finish(mrOk);
        return;
    }
    QWidget::keyPressEvent(event);
}

// The result is set before the callback so that it can be read there. The window is not hidden
// here, and it must outlive the callback, since FFinishing is written after it.
void TFilterPopup::Finish(int result)
{
    FModalResult = result;
    FFinishing = true;
    if (OnDeactivate)
        OnDeactivate();
    FFinishing = false;
}

// Writes only the fields that belong to the checked button; the others keep what the caller had in
// them. With button 2 that is Kind alone.
void TFilterPopup::ReadChoice(TFilterParams& filter, const std::function<QString(const QDate&)>& dateToText) const
{
    if (FRadio[2]->isChecked()) {
        filter.Kind = fkNone;
    } else if (FRadio[8]->isChecked()) {
        filter.Kind = fkList;
        // The selected rows in list order; ranges may overlap.
        std::vector<int> rows;
        for (const QItemSelectionRange& range : FListBox->selectionModel()->selection()) {
            for (int row = range.top(); row <= range.bottom(); ++row)
                rows.push_back(row);
        }
        // Sorting comes first because unique drops only equal neighbours. Ranges 2..4 and 3..5
        // become the rows 2, 3, 4, 5.
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        const QStringList& texts = FListModel->Texts();
        TCommaText selected = TCommaText::Create();
        for (const int row : rows)
            selected.Add(texts.at(row));
        // With no row selected, Mode and Value1 stay as they were. Otherwise all selected texts go
        // into Value1 as one comma text.
        if (selected.Count() > 0) {
            filter.Mode = TFilterMode(2);
            filter.Value1 = selected.GetCommaText();
        }
    } else if (FRadio[3]->isChecked()) {
        filter.Kind = fkDate;
        filter.Mode = TFilterMode(3);
        // How a date is written is up to the caller's function; the two days are passed on as
        // entered, without putting them in order.
        filter.Value1 = dateToText(FDate1->date());
        filter.Value2 = dateToText(FDate2->date());
    } else if (FRadio[1]->isChecked() || FRadio[0]->isChecked()) {
        filter.Kind = fkText;
        // The mode tells "equal to" (4) from "only empty fields" (5); Value1 gets the field's text
        // in both cases.
        filter.Mode = TFilterMode(FRadio[0]->isChecked() ? 4 : 5);
        filter.Value1 = FTextEdit->text();
    } else {
        filter.Kind = fkNumber;
        // Buttons 4 to 7 stand for modes 0 to 3. "bigger than" is button 5, so mode 1 with the
        // text of FEdit4; "from" is button 7, so mode 3 with FEdit2 and FEdit3. The texts are
        // taken as typed, not checked to be numbers.
        for (int mode = 0; mode < 4; ++mode) {
            if (!FRadio[4 + mode]->isChecked())
                continue;
            filter.Mode = TFilterMode(mode);
            filter.Value1 = mode < 3 ? FEdit4->text() : FEdit2->text();
            if (mode == 3)
                filter.Value2 = FEdit3->text();
        }
    }
}
