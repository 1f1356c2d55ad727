#pragma once
// TDateTimePopup: the drop-down month calendar with which a date cell's
// date is picked. The caller sets the date, drops the popup below the cell
// and reads the date back: the picked day, or the date it gave when the
// popup was closed with Esc or by a click outside.
#include "components/DropDown.h"

#include <QDate>

class QCalendarWidget;

class TDateTimePopup : public TfmDropDown
{
public:
    explicit TDateTimePopup(QWidget* parent = nullptr);

    void SetDate(const QDate& date);
    QDate GetDate() const;
    bool DatePicked() const { return FDatePicked; }
    QCalendarWidget* Calendar() const { return FCalendar; }

protected:
    // Esc closes the popup as cancelled.
    void EscapePressed() override;

private:
    void DateSelected();

    QCalendarWidget* FCalendar = nullptr;
    QDate FDate;
    bool FDatePicked = false;
};
