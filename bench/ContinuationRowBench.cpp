// Whether a chart row is one of its resource's extra rows, asked once per
// painted row: on a plan of 100 resources of 1,000 rows each with
// 2,000-character captions. Beside it, the answer from the resources'
// captions read out of their records on every call.
#include "tests/document/BigPlanSupport.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

class TBenchDocument : public orvdoc::TRecordingDocument
{
public:
    using TMainFormDocument::PositionCaptions;
};

TBenchDocument& Plan()
{
    static std::unique_ptr<TBenchDocument> document;
    if (document)
        return *document;
    document = std::make_unique<TBenchDocument>();
    document->ActionNewExecute(nullptr);
    QStringList records;
    for (int r = 0; r < 100; ++r) {
        QString caption = QStringLiteral("Resource %1 ").arg(r);
        caption += QString(2000 - caption.size(), QChar(u'a' + r % 26));
        records.append(orvdoc::PositionRecord(caption, QStringLiteral("1000")));
    }
    orvdoc::SetPositions(*document, records);
    document->TabControl1Change(nullptr);
    return *document;
}

void BM_IsContinuationRow(benchmark::State& state)
{
    TBenchDocument& document = Plan();
    int row = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(document.IsContinuationRow(row));
        row = (row + 7919) % document.GroupPositions().Count();
    }
}
BENCHMARK(BM_IsContinuationRow);

void BM_IsContinuationRowByCaptions(benchmark::State& state)
{
    TBenchDocument& document = Plan();
    int row = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            !document.PositionCaptions().contains(document.GroupPositions().GetSubSubItem(row, 0, 0)));
        row = (row + 7919) % document.GroupPositions().Count();
    }
}
BENCHMARK(BM_IsContinuationRowByCaptions)->Unit(benchmark::kMicrosecond);

} // namespace
