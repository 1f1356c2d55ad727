/*
 * Lets the user pick a date range as the whole chart, the current view or free input, and renders
 * the time chart of that range into FBitmap. Start date, end date and day count are kept in step:
 * the handler of one rewrites the others, with FSetting raised meanwhile so that the signals of
 * these writes are ignored. OK renders first and closes with result 1 only when that worked, so
 * the bitmap is complete by the time the dialog reports success.
 */
#include "app/DialogSaveGraphic.h"

#include "app/DialogMnemonics.h"

#include "app/EvaluationDates.h"
#include "app/JpegImage.h"
#include "app/MainForm.h"
#include "document/DateRoutines.h"
#include "document/Language.h"
#include "platform/Canvas.h"
#include "platform/FormatSettings.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <cmath>

TForm1::TForm1(TMainForm& form) : QDialog(&form), FForm(form)
{
    setObjectName(QStringLiteral("SaveGraphicDialog"));
    setWindowTitle(TranslateText(QStringLiteral("Save Graphics")));
    resize(225, 193);
    RadioButton1 = new QRadioButton(TranslateText(QStringLiteral("Draw Summary")), this);
    RadioButton2 = new QRadioButton(TranslateText(QStringLiteral("Draw current view")), this);
    RadioButton3 = new QRadioButton(TranslateText(QStringLiteral("Free input")), this);
    RadioButton1->setChecked(true);
    Label1 = new QLabel(TranslateText(QStringLiteral("Start Date")), this);
    Label3 = new QLabel(TranslateText(QStringLiteral("End Date")), this);
    Label2 = new QLabel(TranslateText(QStringLiteral("days")), this);
    startpicker = new QDateEdit(this);
    endepicker = new QDateEdit(this);
    for (QDateEdit* picker : {startpicker, endepicker}) {
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    tage = new QSpinBox(this);
    tage->setRange(1, 10000);
    tage->setValue(1);
    ButtonOK = new QPushButton(TranslateText(QStringLiteral("OK")), this);
    ButtonCancel = new QPushButton(TranslateText(QStringLiteral("Cancel")), this);
    LabelField(Label1, startpicker);
    LabelField(Label3, endepicker);
    LabelField(Label2, tage);

    auto* grid = new QGridLayout(this);
    grid->addWidget(RadioButton1, 0, 0, 1, 3);
    grid->addWidget(RadioButton2, 1, 0, 1, 3);
    grid->addWidget(RadioButton3, 2, 0, 1, 3);
    grid->addWidget(Label1, 3, 0);
    grid->addWidget(startpicker, 3, 1, 1, 2);
    grid->addWidget(Label3, 4, 0);
    grid->addWidget(endepicker, 4, 1, 1, 2);
    grid->addWidget(tage, 5, 1);
    grid->addWidget(Label2, 5, 2);
    grid->addWidget(ButtonOK, 6, 1);
    grid->addWidget(ButtonCancel, 6, 2);

    connect(RadioButton1, &QRadioButton::clicked, this, [this] { RadioButton1Click(); });
    connect(RadioButton2, &QRadioButton::clicked, this, [this] { RadioButton2Click(); });
    connect(RadioButton3, &QRadioButton::clicked, this, [this] { RadioButton3Click(); });
    connect(startpicker, &QDateEdit::dateChanged, this, [this] {
        if (!FSetting)
            startpickerChange();
    });
    connect(endepicker, &QDateEdit::dateChanged, this, [this] {
        if (!FSetting)
            endepickerChange();
    });
    // A day count that changes while the dialog is hidden leaves the end date alone.
    connect(tage, &QSpinBox::valueChanged, this, [this] {
        if (!FSetting && isVisible())
            EditTageChange();
    });
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    // Escape runs QDialog::reject and gives 0, so a cancelled dialog can return 2 or 0; only 1
    // means that a picture was rendered.
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(2); });
    SetFreeInput(false);
    GiveMnemonics(this);
}

// Applies the checked choice again on showing, since the chart's range or view may have moved
// since the last time. Free input keeps the dates that are in the pickers.
void TForm1::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (RadioButton1->isChecked())
        RadioButton1Click();
    else if (RadioButton2->isChecked())
        RadioButton2Click();
    else
        RadioButton3Click();
}

void TForm1::SetFreeInput(bool on)
{
    for (QWidget* control : std::initializer_list<QWidget*>{tage, startpicker, endepicker, Label1, Label2, Label3})
        control->setEnabled(on);
}

void TForm1::RadioButton1Click()
{
    SetFreeInput(false);
    // Both dates are set before anything reacts; otherwise the new start would be compared with
    // the old end. The day count is then derived by the direct call of endepickerChange, which
    // also works when neither date changed and no signal would have come.
    FSetting = true;
    startpicker->setDate(DateOfDays(FForm.FirstDate()));
    endepicker->setDate(DateOfDays(FForm.LastDate()));
    FSetting = false;
    endepickerChange();
}

void TForm1::RadioButton2Click()
{
    SetFreeInput(false);
    FSetting = true;
    startpicker->setDate(DateOfDays(FForm.ChartOrigin()));
    endepicker->setDate(DateOfDays(FForm.GetChartEndDate()));
    FSetting = false;
    endepickerChange();
}

void TForm1::RadioButton3Click()
{
    SetFreeInput(true);
}

// The start stays as entered and the end gives way. With the end on 10 March, a start of 15 March
// moves the end to 16 March and the count becomes 1.
void TForm1::startpickerChange()
{
    FSetting = true;
    if (endepicker->date() < startpicker->date())
        endepicker->setDate(startpicker->date().addDays(1));
    tage->setValue(int(startpicker->date().daysTo(endepicker->date())));
    FSetting = false;
}

// The mirror of startpickerChange: the end stays and the start gives way. With the start on 10
// March, an end of 5 March moves the start to 4 March.
void TForm1::endepickerChange()
{
    FSetting = true;
    if (endepicker->date() < startpicker->date())
        startpicker->setDate(endepicker->date().addDays(-1));
    tage->setValue(int(startpicker->date().daysTo(endepicker->date())));
    FSetting = false;
}

// The start is the fixed point: 1 March and 7 days give 8 March.
void TForm1::EditTageChange()
{
    FSetting = true;
    endepicker->setDate(startpicker->date().addDays(tage->value()));
    FSetting = false;
}

// The end date itself adds no width: 1 March to 11 March at 30 pixels a day is 10 * 30 = 300. The
// products are formed in 64 bits, because a long range at a wide zoom could overflow an int before
// the clamp sees it.
QSize TForm1::PictureSize() const
{
    const int64_t days = startpicker->date().daysTo(endepicker->date());
    const int64_t width = int64_t(FForm.GetDayWidth()) * days;
    const int64_t height = int64_t(FForm.RowHeight(0)) * FForm.GetShownPositionCount() + FForm.BaseRowHeight(0);
    // Anything beyond an int is beyond every limit too.
    return QSize(int(std::clamp<int64_t>(width, 0, INT32_MAX)), int(std::clamp<int64_t>(height, 0, INT32_MAX)));
}

void TForm1::ButtonOKClick()
{
    if (RenderImage())
        done(1);
}

bool TForm1::RenderImage()
{
    const QSize size = PictureSize();
    // The size is checked before the image is allocated. An empty text means that it can be made;
    // otherwise the dialog stays open, as ButtonOKClick closes it only on true.
    const QString problem = FForm.PictureSizeProblem(size);
    if (!problem.isEmpty()) {
        FForm.AskUser(problem, mtError, MsgButton(mbOK));
        return false;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const double start = DaysOfDate(startpicker->date());
    const double end = DaysOfDate(endepicker->date());
    FBitmap = QImage(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it needs a fill before painting.
    FBitmap.fill(Qt::white);
    {
        // The block ends the painter before the image is used elsewhere; the canvas, declared
        // later, goes first.
        QPainter painter(&FBitmap);
        TCanvas canvas(&painter);
        FForm.PaintTimeChartTo(canvas, size.width(), start, end, size.height(), 0, 0, false, 0, 0);
        const QString credit = TranslateText(QStringLiteral("Created with")) + u' ' + TMainForm::AboutCreditText() +
                               QStringLiteral(", ") + FForm.LockedFileName() + QStringLiteral(" (") +
                               FormatDateTimeText(DateClockNow()) + u')';
        // Drawn after the chart so that it lies on top, and measured first to end flush with the
        // lower right corner: in a picture 400 wide, a text 150 wide starts at 250.
        const QSize text = canvas.TextExtent(credit);
        canvas.TextOut(size.width() - text.width(), size.height() - text.height(), credit);
    }
    QGuiApplication::restoreOverrideCursor();
    return true;
}
