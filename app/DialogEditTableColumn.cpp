/*
 * Lets the user change a column's name, type and items, with the items kept in one of two places.
 * Fill puts the item list into the hidden Edit2 and calls ComboBox1Change, which moves it into
 * Memo1 as lines while the type is Pulldown and back into Edit2 when another type is chosen.
 * FMemoHoldsItems records which of the two is current, and ItemsCommaText reads from that one.
 * CaptionsOfItems and ItemsOfCaptions translate between comma text and lines.
 */
#include "app/DialogEditTableColumn.h"

#include "app/DialogMnemonics.h"

#include "document/CommaText.h"
#include "document/HeaderData.h"
#include "document/Language.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TEditTableColumnDialog::TEditTableColumnDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditTableColumnDialog"));
    setWindowTitle(TranslateText(QStringLiteral("Edit Column")));
    const auto named = [](auto* widget, const char* name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    Label1 = named(new QLabel(TranslateText(QStringLiteral("Name")), this), "Label1");
    Label2 = named(new QLabel(TranslateText(QStringLiteral("Type")), this), "Label2");
    Label3 = named(new QLabel(TranslateText(QStringLiteral("Format")), this), "Label3");
    Edit1 = named(new QLineEdit(this), "Edit1");
    ComboBox1 = named(new QComboBox(this), "ComboBox1");
    // The entries must stand in the order of TColumnType, since ComboBox1Change compares the
    // current index with the value of TColumnType::Pulldown.
    for (const QLatin1String& type : ColumnTypeNames)
        ComboBox1->addItem(QString(type));
    Edit2 = named(new QLineEdit(this), "Edit2");
    Memo1 = named(new QPlainTextEdit(this), "Memo1");
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on to the next field; a tab character has no place in these lines.
    Memo1->setTabChangesFocus(true);
    Button3 = named(new QPushButton(TranslateText(QStringLiteral("Edit resources...")), this), "Button3");
    Button1 = named(new QPushButton(TranslateText(QStringLiteral("OK")), this), "Button1");
    Button2 = named(new QPushButton(TranslateText(QStringLiteral("Cancel")), this), "Button2");
    Button1->setDefault(true);
    LabelField(Label1, Edit1);
    LabelField(Label2, ComboBox1);
    LabelField(Label3, Memo1);
    // Label3 has Memo1 as its buddy, so Edit2 gets the name directly, and before GiveMnemonics can
    // put an '&' into the label's text.
    Edit2->setAccessibleName(Label3->text());

    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(ComboBox1, 1, 1);
    grid->addWidget(Label3, 2, 0, Qt::AlignTop);
    // Edit2, Memo1 and the resources button share one place.
    grid->addWidget(Edit2, 2, 1, Qt::AlignTop);
    grid->addWidget(Memo1, 2, 1);
    grid->addWidget(Button3, 2, 1, Qt::AlignTop | Qt::AlignLeft);
    grid->setRowStretch(2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // activated comes from a choice by the user, not from setCurrentIndex, so Fill has to call
    // ComboBox1Change itself.
    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Close(QDialog::Accepted); });
    connect(Button2, &QPushButton::clicked, this, [this] { Close(QDialog::Rejected); });
    connect(Button3, &QPushButton::clicked, this, [this] {
        if (OnEditResources)
            OnEditResources();
    });
    resize(320, 260);
    GiveMnemonics(this);
}

// Button3's visibility must be set before ComboBox1Change runs, because that decides from it
// whether the memo is shown.
void TEditTableColumnDialog::Fill(const QString& name, int typeIndex, const QString& items, bool resources,
                                  bool typeLocked)
{
    Edit1->setText(name);
    Edit1->selectAll();
    Edit2->setText(items);
    Button3->setVisible(resources);
    Label3->setVisible(!resources);
    ComboBox1->setEnabled(!typeLocked);
    ComboBox1->setCurrentIndex(typeIndex >= 0 && typeIndex < ComboBox1->count() ? typeIndex : 0);
    // Edit2 holds the column's items until the type is Pulldown; the change
    // handler then shows them in the memo.
    FMemoHoldsItems = false;
    ComboBox1Change();
    Edit1->setFocus();
}

void TEditTableColumnDialog::ComboBox1Change()
{
    const bool pulldown = ComboBox1->currentIndex() == static_cast<int>(TColumnType::Pulldown);
    if (pulldown) {
        // Choosing Pulldown again while the memo holds the items leaves the typed lines alone;
        // reloading from Edit2 would bring back the older list.
        if (!FMemoHoldsItems)
            Memo1->setPlainText(CaptionsOfItems(Edit2->text()).join(QLatin1Char('\n')));
        // isVisibleTo answers as if the dialog were already shown; isVisible would be false for
        // both widgets when Fill runs before that.
        Memo1->setVisible(!Button3->isVisibleTo(this));
        Label3->setVisible(Memo1->isVisibleTo(this));
    } else {
        // Only items the user edited are written back; a format text the
        // column was filled with passes through untouched.
        if (FMemoHoldsItems)
            Edit2->setText(ItemsOfCaptions(Memo1->toPlainText().split(QLatin1Char('\n'))));
        Memo1->setVisible(false);
        Label3->setVisible(false);
    }
    Edit2->setVisible(false);
    FMemoHoldsItems = pulldown;
}

QString TEditTableColumnDialog::ItemsCommaText() const
{
    if (FMemoHoldsItems)
        return ItemsOfCaptions(Memo1->toPlainText().split(QLatin1Char('\n')));
    return Edit2->text();
}

QStringList TEditTableColumnDialog::CaptionsOfItems(const QString& items)
{
    const TCommaText list = TCommaText::CreateFromCommaText(items);
    QStringList captions;
    for (int i = 0; i < list.Count(); ++i)
        captions.append(list.GetSubSubItem(i, 0, 0));
    return captions;
}

QString TEditTableColumnDialog::ItemsOfCaptions(const QStringList& lines)
{
    // Each line goes in as the first field of the first field of its item,
    // quoted at each level as the comma-text rules need, so that blanks,
    // commas and quotes come back as typed.
    TCommaText list;
    // A line of no length adds nothing, and Count() gives the next free index: "A", "", "B" become
    // items 0 and 1. A line of blanks is not empty and becomes an item.
    for (const QString& line : lines) {
        if (!line.isEmpty())
            list.SetSubSubItem(list.Count(), 0, 0, line);
    }
    return list.GetCommaText();
}

// OK and Cancel both end here, with the focus moved to the name before done() hides the dialog and
// sets the result.
void TEditTableColumnDialog::Close(int result)
{
    Edit1->setFocus();
    done(result);
}
