// The lines between resources in the time chart: each paint decides for
// every shown row whether it is one of its resource's extra rows (no line
// above it). On a plan of 500 resources of two rows each, whose records
// carry their weekly working times: the whole paint of a 1600 x 900 chart
// without bars; the set of resource captions read out of every record, as a
// paint once built it; the row map's answer for the rows a paint shows; and
// the floor, a plain vector of flags.
#include "BenchViews.h"
#include "document/DateRoutines.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>

#include <memory>
#include <vector>

namespace {

constexpr int ChartWidth = 1600;
constexpr int ChartHeight = 900;
constexpr int Resources = 500;

class TBenchViews : public orvview::TRangeViews
{
public:
    using orvview::TRangeViews::TRangeViews;
    using TMainFormDocument::PositionCaptions;
};

std::unique_ptr<TBenchViews> views;

TBenchViews& Plan()
{
    if (views)
        return *views;
    views = std::make_unique<TBenchViews>();
    qAddPostRoutine([] { views.reset(); });
    TBenchViews& v = *views;
    v.ActionNewExecute(nullptr);
    v.SetColumnWidth(20);
    TStringList& items = v.GetColumnItems(tbTable, v.ColumnOfRole(tbTable, TColumnRole::Position));
    items.Clear();
    for (int r = 0; r < Resources; ++r)
        items.Add(QStringLiteral("\"\"\"Machine %1\"\"\",,2").arg(r + 1));
    v.ResetPositionWorkTimes();
    v.TabControl1Change(nullptr);
    orvbench::ShowChart(v, ChartWidth, ChartHeight);
    const double first = EncodeDateChecked(2026, 1, 5);
    v.SetChartRange(first - 14, first + 400, first);
    v.ScrollTimeChartToDate(first);
    return v;
}

// The rows one paint of the chart shows.
int ShownRows(TBenchViews& v)
{
    return std::min(ChartHeight / std::max(v.RowHeight(0), 1) + 1, v.GroupPositions().Count());
}

void BM_ChartPaintWithRowLines(benchmark::State& state)
{
    TBenchViews& v = Plan();
    QImage image(ChartWidth, ChartHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        v.TimeChart()->PaintTo(painter);
    }
}
BENCHMARK(BM_ChartPaintWithRowLines)->Unit(benchmark::kMicrosecond);

void BM_ResourceCaptionSetPerPaint(benchmark::State& state)
{
    TBenchViews& v = Plan();
    const int rows = ShownRows(v);
    for (auto _ : state) {
        const QSet<QString> captions = v.PositionCaptions();
        int extra = 0;
        for (int row = 1; row < rows; ++row)
            extra += !captions.contains(v.GroupPositions().GetSubSubItem(row, 0, 0));
        benchmark::DoNotOptimize(extra);
    }
}
BENCHMARK(BM_ResourceCaptionSetPerPaint)->Unit(benchmark::kMicrosecond);

void BM_RowMapPerPaint(benchmark::State& state)
{
    TBenchViews& v = Plan();
    const int rows = ShownRows(v);
    for (auto _ : state) {
        int extra = 0;
        for (int row = 1; row < rows; ++row)
            extra += v.IsContinuationRow(row);
        benchmark::DoNotOptimize(extra);
    }
}
BENCHMARK(BM_RowMapPerPaint)->Unit(benchmark::kMicrosecond);

void BM_PlainFlagsPerPaintFloor(benchmark::State& state)
{
    TBenchViews& v = Plan();
    const int rows = ShownRows(v);
    std::vector<char> flags(size_t(v.GroupPositions().Count()));
    for (size_t row = 0; row < flags.size(); ++row)
        flags[row] = char(row % 2);
    for (auto _ : state) {
        int extra = 0;
        for (int row = 1; row < rows; ++row)
            extra += flags[size_t(row)];
        benchmark::DoNotOptimize(extra);
    }
}
BENCHMARK(BM_PlainFlagsPerPaintFloor)->Unit(benchmark::kMicrosecond);

} // namespace
