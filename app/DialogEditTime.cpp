/*
 * Builds a form of plain text fields for one day's times and leaves the texts as typed: OK and
 * Cancel only end the dialog with accept or reject. The constructor creates the fields first, then
 * lays them out, reaching the break fields by number through PauseBeginn and PauseDauer.
 */
#include "app/DialogEditTime.h"

#include "app/DialogMnemonics.h"

#include "document/Language.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TEditTimeDialog::TEditTimeDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditTimeDialog"));
    setWindowTitle(TranslateText(QStringLiteral("Edit working hours")));
    const auto label = [this](const char* text) { return new QLabel(TranslateText(QString::fromLatin1(text)), this); };
    const auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setFixedWidth(70);
        return e;
    };
    // The fields have to exist before the layout below: PauseBeginn and PauseDauer read these
    // members, and LabelField would dereference a null field.
    EditBegin = edit("EditBegin");
    EditEnde = edit("EditEnde");
    EditPauseBeginn1 = edit("EditPauseBeginn1");
    EditPauseBeginn2 = edit("EditPauseBeginn2");
    EditPauseBeginn3 = edit("EditPauseBeginn3");
    EditPauseDauer1 = edit("EditPauseDauer1");
    EditPauseDauer2 = edit("EditPauseDauer2");
    EditPauseDauer3 = edit("EditPauseDauer3");

    auto* grid = new QGridLayout;
    const auto caption = [&](const char* text, QLineEdit* field) {
        QLabel* l = label(text);
        LabelField(l, field);
        return l;
    };
    grid->addWidget(caption("Begin", EditBegin), 0, 0);
    grid->addWidget(EditBegin, 0, 1);
    grid->addWidget(caption("End", EditEnde), 1, 0);
    grid->addWidget(EditEnde, 1, 1);
    // Row 2 stays empty as a gap of at least 8 pixels; the column headings follow in row 3 and the
    // breaks in rows 4 to 6.
    grid->setRowMinimumHeight(2, 8);
    // The headings stand over several fields, so they are made without a buddy and get no letter.
    QLabel* timeLabel = label("time");
    QLabel* lengthLabel = label("Length (min)");
    grid->addWidget(timeLabel, 3, 1);
    grid->addWidget(lengthLabel, 3, 2);
    const char* breaks[3] = {"1st work break", "2nd work break", "3rd work break"};
    for (int i = 0; i < 3; ++i) {
        // A break's row caption reaches its time; each field is named by
        // its row and its column.
        QLabel* row = caption(breaks[i], PauseBeginn(i));
        // The texts are joined before GiveMnemonics adds '&' marks, so the names stay free of
        // them: the first field is "1st work break time" when untranslated.
        PauseBeginn(i)->setAccessibleName(row->text() + QLatin1Char(' ') + timeLabel->text());
        PauseDauer(i)->setAccessibleName(row->text() + QLatin1Char(' ') + lengthLabel->text());
        grid->addWidget(row, 4 + i, 0);
        grid->addWidget(PauseBeginn(i), 4 + i, 1);
        grid->addWidget(PauseDauer(i), 4 + i, 2);
    }

    ButtonOK = new QPushButton(TranslateText(QStringLiteral("OK")), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(TranslateText(QStringLiteral("Cancel")), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);
    GiveMnemonics(this);
}

// The number counts from 0 while the member names count from 1: 0 gives EditPauseBeginn1, 2 gives
// EditPauseBeginn3, and -1 or 3 gives null.
QLineEdit* TEditTimeDialog::PauseBeginn(int i) const
{
    QLineEdit* const edits[3] = {EditPauseBeginn1, EditPauseBeginn2, EditPauseBeginn3};
    return i >= 0 && i < 3 ? edits[i] : nullptr;
}

QLineEdit* TEditTimeDialog::PauseDauer(int i) const
{
    QLineEdit* const edits[3] = {EditPauseDauer1, EditPauseDauer2, EditPauseDauer3};
    return i >= 0 && i < 3 ? edits[i] : nullptr;
}
