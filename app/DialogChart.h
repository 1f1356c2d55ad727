#pragma once
// "Utilization": one step curve over a date-time axis, with two title lines.
#include "app/Utilization.h"

#include <QDialog>

#include <vector>

class QPushButton;
class QAreaSeries;
class QChart;
class QChartView;
class QLineSeries;

class TChartDialog : public QDialog
{
public:
    explicit TChartDialog(QWidget* parent = nullptr);

    // The curve's points as stairs up to `lastDate`, under the two title lines.
    void SetSeries(const QString& title, const QString& subtitle, const std::vector<TUtilizationPoint>& points,
                   double lastDate);
    // The stairs as drawn: each change rises or falls straight up or down.
    const QLineSeries* Stairs() const { return FStairs; }
    QChart* Chart1() const { return FChart; }
    QChartView* ChartView() const { return FView; }
    QPushButton* Button1 = nullptr;

private:
    QChart* FChart = nullptr;
    QChartView* FView = nullptr;
    QLineSeries* FStairs = nullptr;
    QAreaSeries* FSeries1 = nullptr;
};

// A date of the program (days since 30 December 1899) as milliseconds since
// the Unix epoch, which the chart's date-time axis counts in.
double ChartMilliseconds(double days);
