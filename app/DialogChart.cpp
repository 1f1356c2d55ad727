/*
 * Draws dated values as a filled step curve. The constructor builds the chart, one line series,
 * the area that fills it and the two axes. SetSeries then turns the points into corners, replaces
 * the line's content and fits the axes, so it can be called again with new data.
 */
#include "app/DialogChart.h"

#include "app/DialogMnemonics.h"

#include "document/Language.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

// Day 25570.5 gives 1.5 * 86400000 = 129600000, noon on 2 January 1970. Dates before 1970 come out
// negative.
double ChartMilliseconds(double days)
{
    // 25569 days lie between 30 December 1899 and 1 January 1970.
    return (days - 25569.0) * 86400000.0;
}

TChartDialog::TChartDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ChartDialog"));
    setWindowTitle(TranslateText(QStringLiteral("Utilization")));
    resize(855, 599);
    FChart = new QChart;
    FChart->legend()->hide();
    FChart->setBackgroundBrush(Qt::white);
    FChart->setAnimationOptions(QChart::NoAnimation);
    FStairs = new QLineSeries(FChart);
    // The area draws from FStairs and does not own it; the chart is the parent of the line.
    // Replacing the line's points is therefore enough to change the area.
    FSeries1 = new QAreaSeries(FStairs);
    FSeries1->setName(TranslateText(QStringLiteral("Utilization")));
    FSeries1->setBrush(QColor(255, 0, 0));
    QPen border(QColor(255, 0, 0));
    border.setStyle(Qt::DashDotDotLine);
    FSeries1->setPen(border);
    FChart->addSeries(FSeries1);
    auto* dates = new QDateTimeAxis(FChart);
    dates->setFormat(QStringLiteral("yyyy-MM-dd"));
    FChart->addAxis(dates, Qt::AlignBottom);
    auto* values = new QValueAxis(FChart);
    FChart->addAxis(values, Qt::AlignLeft);
    // A series can be attached to an axis only after both have been added to the chart.
    FSeries1->attachAxis(dates);
    FSeries1->attachAxis(values);
    FView = new QChartView(FChart, this);
    FView->setRenderHint(QPainter::Antialiasing, false);
    // Named by the window until a series gives it its title.
    FView->setAccessibleName(windowTitle());

    Button1 = new QPushButton(TranslateText(QStringLiteral("OK")), this);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, [this] { done(1); });
    auto* panel = new QHBoxLayout;
    panel->addStretch(1);
    panel->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 8, 8);
    layout->addWidget(FView, 1);
    layout->addLayout(panel);
    GiveMnemonics(this);
}

void TChartDialog::SetSeries(const QString& title, const QString& subtitle,
                             const std::vector<TUtilizationPoint>& points, double lastDate)
{
    QList<QPointF> stairs;
    // Starting from 0 and 1 keeps the zero line in view and gives the axis some height even when
    // there are no points or all values are 0.
    double low = 0;
    double high = 1;
    for (size_t i = 0; i < points.size(); ++i) {
        const double x = ChartMilliseconds(points[i].Date);
        // The old value is first carried to the new date, then the curve jumps. Values 2 on day 1
        // and 5 on day 4 give the corners (1, 2), (4, 2), (4, 5).
        if (i > 0)
            stairs.append(QPointF(x, points[i - 1].Value));
        stairs.append(QPointF(x, points[i].Value));
        low = std::min(low, points[i].Value);
        high = std::max(high, points[i].Value);
    }
    // The last value holds until lastDate. If lastDate lies before the last point, the maximum
    // keeps the curve from running backwards.
    if (!points.empty())
        stairs.append(QPointF(ChartMilliseconds(std::max(lastDate, points.back().Date)), points.back().Value));
    FStairs->replace(stairs);
    // The title is shown as HTML for the sake of its line break, so both texts are escaped to keep
    // a "<" in them readable.
    FChart->setTitle(title.toHtmlEscaped() + QStringLiteral("<br>") + subtitle.toHtmlEscaped());
    // A reader hears what the chart shows; the picture itself it cannot read.
    FView->setAccessibleName(subtitle.isEmpty() ? title : title + QStringLiteral(": ") + subtitle);
    const QList<QAbstractAxis*> horizontal = FChart->axes(Qt::Horizontal);
    const QList<QAbstractAxis*> vertical = FChart->axes(Qt::Vertical);
    if (!stairs.isEmpty() && !horizontal.isEmpty()) {
        const double first = stairs.first().x();
        // The axis spans at least one day, because a single date would leave it without any width.
        const double last = std::max(stairs.last().x(), first + 86400000.0);
        horizontal.first()->setRange(QDateTime::fromMSecsSinceEpoch(qint64(first), Qt::UTC),
                                     QDateTime::fromMSecsSinceEpoch(qint64(last), Qt::UTC));
    }
    // A tenth of the top value is left free above the curve: a highest value of 2 gives an axis up
    // to 2.2.
    if (!vertical.isEmpty())
        vertical.first()->setRange(low, high * 1.1);
}
