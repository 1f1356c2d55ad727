/*
 * Lets the user pick a day, counts the form's entries that end by it, and has the form archive
 * them on OK. Dates come in and go out as day counts in doubles, while the pickers hold UTC
 * date-times, so the code converts at both edges. A change of the date picker recounts through the
 * form, and the two stored counts then set the text, the state of OK and whether OK first asks.
 */
#include "app/DialogArchiv.h"

#include "app/DialogMnemonics.h"

#include "app/MainForm.h"
#include "document/Language.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Day zero of the day counts. It is in UTC, where each day has 86400000 milliseconds, so no clock
// change can shift a date.
const QDateTime& Epoch()
{
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    return epoch;
}

QDateTime DateTimeOfDays(double days)
{
    // A value that is not finite, or 3 million days or more from day zero, becomes day zero, which
    // also keeps the product well inside qint64. For example, 2.5 gives noon on 1 January 1900.
    return std::isfinite(days) && std::fabs(days) < 3.0e6 ? Epoch().addMSecs(qint64(std::llround(days * 86400000.0)))
                                                          : Epoch();
}

} // namespace

TArchivDialog::TArchivDialog(TMainForm& form) : QDialog(&form), FForm(form)
{
    setObjectName(QStringLiteral("ArchivDialog"));
    setWindowTitle(TranslateText(QStringLiteral("Archiv Table")));
    resize(289, 201);
    DateTimePickerFrom = new QDateTimeEdit(this);
    DateTimePickerTo = new QDateTimeEdit(this);
    DateTimePicker1 = new QDateTimeEdit(this);
    for (QDateTimeEdit* picker : {DateTimePickerFrom, DateTimePickerTo, DateTimePicker1}) {
        // The pickers use UTC like Epoch(), so a date shows as the same day whatever the machine's
        // time zone.
        picker->setTimeSpec(Qt::UTC);
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    DateTimePickerFrom->setEnabled(false);
    DateTimePickerTo->setEnabled(false);
    DateTimePicker1->setCalendarPopup(true);
    Edit1 = new QLineEdit(this);
    Edit1->setEnabled(false);
    Edit1->setMinimumWidth(Edit1->fontMetrics().horizontalAdvance(QStringLiteral("9999 von 9999")) + 12);
    Button1 = new QPushButton(TranslateText(QStringLiteral("OK")), this);
    Button2 = new QPushButton(TranslateText(QStringLiteral("Cancel")), this);

    auto* grid = new QGridLayout(this);
    // The field is passed to LabelField along with its label, so it must exist before its row is
    // built.
    const auto caption = [this](const char* text, QWidget* field) {
        auto* label = new QLabel(TranslateText(QString::fromLatin1(text)), this);
        LabelField(label, field);
        return label;
    };
    grid->addWidget(caption("Tasks available from", DateTimePickerFrom), 0, 0);
    grid->addWidget(DateTimePickerFrom, 0, 1);
    grid->addWidget(caption("till", DateTimePickerTo), 1, 0);
    grid->addWidget(DateTimePickerTo, 1, 1);
    grid->addWidget(caption("all Tasks before ", DateTimePicker1), 2, 0);
    grid->addWidget(DateTimePicker1, 2, 1);
    grid->addWidget(new QLabel(TranslateText(QStringLiteral("archiv.")), this), 2, 2);
    grid->addWidget(caption("No. of selected Tasks: ", Edit1), 3, 0);
    grid->addWidget(Edit1, 3, 1);
    grid->addWidget(Button1, 4, 1);
    grid->addWidget(Button2, 4, 2);
    // Connected after the pickers are set up, so their set-up runs no count.
    connect(DateTimePicker1, &QDateTimeEdit::dateTimeChanged, this, [this] { DateTimePicker1Change(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { reject(); });
    GiveMnemonics(this);
}

void TArchivDialog::SetDates(double from, double to, double date)
{
    DateTimePickerFrom->setDateTime(DateTimeOfDays(from));
    DateTimePickerTo->setDateTime(DateTimeOfDays(to));
    DateTimePicker1->setDateTime(DateTimeOfDays(date));
}

double TArchivDialog::ChosenDate() const
{
    // The display format hides the time of day, but it still counts as a fraction: noon on 1
    // January 1900 gives 2.5.
    return double(Epoch().msecsTo(DateTimePicker1->dateTime())) / 86400000.0;
}

void TArchivDialog::DateTimePicker1Change()
{
    FArchiveCount = 0;
    FTotalCount = 0;
    const double chosen = ChosenDate();
    FForm.ForEachEntryOfBothTables(esAll, [&](TEntryData* entry) {
        ++FTotalCount;
        // The limit is inclusive: with 100.0 chosen, an entry ending at 100.0 counts and one
        // ending at 100.5 does not.
        if (FForm.EntryEndDate(entry) <= chosen)
            ++FArchiveCount;
    });
    Edit1->setText(QString::number(FArchiveCount) + QStringLiteral(" von ") + QString::number(FTotalCount));
    Button1->setEnabled(FArchiveCount > 0);
}

void TArchivDialog::Button1Click()
{
    // Only archiving everything asks first: 5 of 5 asks, 4 of 5 goes straight on. An answer other
    // than OK returns before anything is archived.
    if (FArchiveCount == FTotalCount && FForm.AskUser(TranslateFormat(QStringLiteral("Alle %s Einträge archivieren?"),
                                                                      {QString::number(FArchiveCount)}),
                                                      mtConfirmation, MsgButton(mbOK) | MsgButton(mbCancel)) != mrOk)
        return;
    FForm.ArchiveEntries(ChosenDate());
    accept();
}
