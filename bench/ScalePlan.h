#pragma once
// The plan the scale benchmarks of the chart and of the table share: 10,000,
// 500,000 or 1,000,000 tasks over three years, "Order n" in each bar, in a
// window whose chart is 1600 x 214 pixels at the plan's start, the Tasks
// table below it. Two shapes of a big plan:
// - dense: 100 machines, so the chart's screen holds 100 times the bars at a
//   million that it holds at 10,000;
// - wide: 100 tasks per machine (5,000 or 10,000 machines), so the screen
//   holds what it holds at 10,000 (about 140 bars) and only the plan grows.
// One plan is kept at a time, for every benchmark that asks for its size: a
// million takes long to make, and two would hold twice the memory.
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
constexpr int DenseMachines = 100;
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
inline int64_t plannedMachines = 0;

inline TScaleViews& Plan(int64_t tasks, int64_t machines)
{
    if (views && planned == tasks && plannedMachines == machines)
        return *views;
    views.reset();
    views = std::make_unique<TScaleViews>();
    planned = tasks;
    plannedMachines = machines;
    qAddPostRoutine([] { views.reset(); });
    TScaleViews& v = *views;
    NewPlanWithMachines(v, int(machines));
    v.ColorsTasks() = {0x00C000, 0xFF8000, 0x00FFFF};
    ShowChart(v, ChartWidth, ChartHeight);
    v.SetChartRange(FirstDay - 14, FirstDay + Days + 14, FirstDay);
    const int text = v.ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle);
    {
        TMainFormDocument::TBusyGuard busy(v, QString());
        for (int64_t i = 0; i < tasks; ++i) {
            const int machine = int(i % machines);
            const double start = FirstDay + double((i / machines) * 7919 % Days);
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

// The plan of a benchmark's arguments: tasks and machines.
inline TScaleViews& Plan(const benchmark::State& state)
{
    return Plan(state.range(0), state.range(1));
}

// The plans every scale benchmark runs on, timed in milliseconds: the dense
// shape at every size, then the wide one.
inline void ScaleSizes(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"tasks", "machines"});
    for (const int64_t tasks : {10000, 500000, 1000000})
        bench->Args({tasks, DenseMachines});
    for (const int64_t tasks : {500000, 1000000})
        bench->Args({tasks, tasks / 100});
    bench->Unit(benchmark::kMillisecond);
}

// The chart painted into an image of its size, as its paint event would.
inline void PaintChart(TScaleViews& v)
{
    static QImage image(ChartWidth, ChartHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    v.TimeChart()->PaintTo(painter);
}

} // namespace orvbench::scale
