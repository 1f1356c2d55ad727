#pragma once
// The plan the scale benchmarks of the chart and of the table share: 10,000,
// 500,000 or 1,000,000 tasks over 100 machines and three years, "Order n" in
// each bar, in a window whose chart is 1600 x 214 pixels at the plan's start
// (about 140 bars show), the Tasks table below it. One plan is kept at a
// time, for every benchmark that asks for its size: a million takes long to
// make, and two would hold twice the memory.
#include "BenchViews.h"
#include "document/DateRoutines.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <memory>

namespace orvbench::scale {

constexpr int ChartWidth = 1600;
constexpr int ChartHeight = 214;
constexpr int Machines = 100;
constexpr int Days = 1095;
inline const double FirstDay = EncodeDateChecked(2026, 1, 5);

class TScaleViews : public orvview::TRangeViews
{
public:
    using TRangeViews::TRangeViews;
    int AskUser(const QString&, TMsgDlgType, TMsgDlgButtons) override { return mrNo; }
};

inline std::unique_ptr<TScaleViews> views;
inline int64_t planned = 0;

inline TScaleViews& Plan(int64_t tasks)
{
    if (views && planned == tasks)
        return *views;
    views.reset();
    views = std::make_unique<TScaleViews>();
    planned = tasks;
    qAddPostRoutine([] { views.reset(); });
    TScaleViews& v = *views;
    NewPlanWithMachines(v, Machines);
    v.ColorsTasks() = {0x00C000, 0xFF8000, 0x00FFFF};
    ShowChart(v, ChartWidth, ChartHeight);
    v.SetChartRange(FirstDay - 14, FirstDay + Days + 14, FirstDay);
    const int text = v.ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle);
    {
        TMainFormDocument::TBusyGuard busy(v, QString());
        for (int64_t i = 0; i < tasks; ++i) {
            const int machine = int(i % Machines);
            const double start = FirstDay + double((i / Machines) * 7919 % Days);
            TEntryData* entry = v.AddEntry(v.NextEntryId(), tbTable, eoQuiet, start, 480 * 2, machine);
            v.SetCellText(entry, text, QStringLiteral("Order %1").arg(i), eoQuiet);
        }
    }
    v.UpdateDateRange();
    v.SliderTimer().stop();
    v.ScrollTimeChartToDate(FirstDay);
    v.SetScrollTarget(0, FirstDay);
    v.SliderTimer().stop();
    v.UpdateScrollBars(3);
    v.SetPageIndex(0);
    QApplication::processEvents();
    return v;
}

// The plan sizes every scale benchmark runs at, timed in milliseconds.
inline void ScaleSizes(benchmark::internal::Benchmark* bench)
{
    bench->ArgName("tasks")->Arg(10000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

// The chart painted into an image of its size, as its paint event would.
inline void PaintChart(TScaleViews& v)
{
    static QImage image(ChartWidth, ChartHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    v.TimeChart()->PaintTo(painter);
}

} // namespace orvbench::scale
