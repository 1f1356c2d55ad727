#include "components/DateTimePopup.h"

#include <QCalendarWidget>

TDateTimePopup::TDateTimePopup(QWidget* parent) : TfmDropDown(parent)
{
    // The calendar casts its shadow whatever the base's option says.
    SetDropShadow(true);
    FCalendar = new QCalendarWidget(this);
    FCalendar->setGridVisible(false);
    FCalendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    FCalendar->move(1, 1);
    FCalendar->adjustSize();
    // A click on a day picks it, even the day already shown as selected;
    // paging through the months leaves the popup open.
    connect(FCalendar, &QCalendarWidget::clicked, this, [this](const QDate&) { DateSelected(); });
    connect(FCalendar, &QCalendarWidget::activated, this, [this](const QDate&) { DateSelected(); });
    resize(FCalendar->width() + 2, FCalendar->height() + 2);
    setFocusProxy(FCalendar);
}

void TDateTimePopup::SetDate(const QDate& date)
{
    FDate = date;
    FDatePicked = false;
    if (date.isValid())
        FCalendar->setSelectedDate(date);
}

QDate TDateTimePopup::GetDate() const
{
    return FDatePicked ? FCalendar->selectedDate() : FDate;
}

void TDateTimePopup::DateSelected()
{
    FDatePicked = true;
    SetModalResult(mrOk);
    Close();
}

void TDateTimePopup::EscapePressed()
{
    SetModalResult(mrCancel);
}
