// The tree's node stream, CSV export and cut/paste between trees, each
// beside a floor: the same bytes copied with memcpy or written and read
// field by field with QDataStream, the same cells joined into one string,
// and the copy path (parse a payload, then delete the originals).
#include "components/GridTrees/BaseGridTree.h"
#include "components/GridTrees/GridStringTree.h"

#include <benchmark/benchmark.h>

#include <QClipboard>
#include <QDataStream>
#include <QIODevice>
#include <QGuiApplication>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// The QDataStream floors use this count, while MillionNodeTree spells out its own loop bounds:
// 1000 parents plus 1000 * 999 children is 1,000,000. Change both together or the floors no longer
// match the tree.
constexpr int kNodes = 1000000;

// Multi-selection is switched on here because the cut and paste runs select 100,000 nodes at once.
std::unique_ptr<TBaseGridTree> MakeTree()
{
    auto tree = std::make_unique<TBaseGridTree>();
    tree->SetNodeDataSize(sizeof(void*));
    tree->TreeOptions().SetSelectionOptions(toMultiSelect);
    return tree;
}

// 1000 top-level nodes with 999 children each: one million nodes, all initialised.
std::unique_ptr<TBaseGridTree> MillionNodeTree()
{
    auto tree = MakeTree();
    tree->BeginUpdate();
    for (int i = 0; i < 1000; ++i) {
        PGridNode parent = tree->AddChild(nullptr);
        for (int j = 0; j < 999; ++j)
            tree->AddChild(parent);
    }
    tree->EndUpdate();
    // The body is empty because the walk itself is the work: GetFirst and GetNext initialise the
    // nodes they reach, so a timed save doesn't pay for that.
    for (PGridNode run = tree->GetFirst(); run; run = tree->GetNext(run)) {
    }
    return tree;
}

// Built once on first use and shared by the load run and the memcpy floor. Callers get the one
// static stream, position included, so whoever reads it must rewind it first.
TMemoryStream& SavedMillion()
{
    static TMemoryStream stream;
    if (stream.Size() == 0)
        MillionNodeTree()->SaveToStream(stream);
    return stream;
}

void BM_NodeStream_Save_1M(benchmark::State& state)
{
    auto tree = MillionNodeTree();
    for (auto _ : state) {
        // A new stream for each pass, so growing its buffer from empty is part of the measured
        // save.
        TMemoryStream stream;
        tree->SaveToStream(stream);
        benchmark::DoNotOptimize(stream.Size());
    }
    state.counters["nodes"] = tree->TotalCountNoInit();
}
BENCHMARK(BM_NodeStream_Save_1M)->Unit(benchmark::kMillisecond);

void BM_NodeStream_Load_1M(benchmark::State& state)
{
    TMemoryStream& saved = SavedMillion();
    auto tree = MakeTree();
    for (auto _ : state) {
        // The save and each earlier load leave the position behind the data, so every pass has to
        // start again at zero.
        saved.SetPosition(0);
        // The tree is reused: from the second pass on it still holds the previous load when this
        // call starts, and dealing with those nodes is timed too.
        tree->LoadFromStream(saved);
        benchmark::DoNotOptimize(tree->TotalCountNoInit());
    }
    state.counters["nodes"] = tree->TotalCountNoInit();
}
BENCHMARK(BM_NodeStream_Load_1M)->Unit(benchmark::kMillisecond);

// The floor: copying the stream's bytes once.
void BM_NodeStreamFloor_Memcpy_1M(benchmark::State& state)
{
    TMemoryStream& saved = SavedMillion();
    // Allocated and zero-filled before the loop, which leaves only the copy on the clock.
    std::vector<uint8_t> copy(static_cast<size_t>(saved.Size()));
    for (auto _ : state) {
        std::memcpy(copy.data(), saved.Memory(), copy.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.counters["bytes"] = double(copy.size());
}
BENCHMARK(BM_NodeStreamFloor_Memcpy_1M)->Unit(benchmark::kMillisecond);

// The floor with Qt: the same fields of a million records through QDataStream.
void BM_NodeStreamFloor_QDataStreamWrite_1M(benchmark::State& state)
{
    for (auto _ : state) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::LittleEndian);
        // One record is six qint32, a quint16, three quint8 and a last qint32: 24 + 2 + 3 + 4 = 33
        // bytes, or 33,000,000 bytes per pass.
        for (int i = 0; i < kNodes; ++i)
            out << qint32(1) << qint32(33) << qint32(2) << qint32(25) << qint32(0) << qint32(18) << quint16(0x81)
                << quint8(50) << quint8(0) << quint8(0) << qint32(0);
        benchmark::DoNotOptimize(bytes.size());
    }
}
BENCHMARK(BM_NodeStreamFloor_QDataStreamWrite_1M)->Unit(benchmark::kMillisecond);

void BM_NodeStreamFloor_QDataStreamRead_1M(benchmark::State& state)
{
    QByteArray bytes;
    {
        // The scope ends the writer before the loop starts reading the array.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::LittleEndian);
        for (int i = 0; i < kNodes; ++i)
            out << qint32(1) << qint32(33) << qint32(2) << qint32(25) << qint32(0) << qint32(18) << quint16(0x81)
                << quint8(50) << quint8(0) << quint8(0) << qint32(0);
    }
    for (auto _ : state) {
        QDataStream in(bytes);
        // QDataStream defaults to big endian, so the reader must set the same order as the writer.
        in.setByteOrder(QDataStream::LittleEndian);
        qint64 sum = 0;
        qint32 a, b, c, d, e, f, g;
        quint16 states;
        quint8 align, checkState, checkType;
        for (int i = 0; i < kNodes; ++i) {
            in >> a >> b >> c >> d >> e >> f >> states >> align >> checkState >> checkType >> g;
            // Using some of the fields keeps the reads alive. Each record adds 1 + 33 + 129 = 163,
            // so the sum ends at 163,000,000.
            sum += a + b + states;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_NodeStreamFloor_QDataStreamRead_1M)->Unit(benchmark::kMillisecond);

// --- CSV --------------------------------------------------------------------------------------------------

constexpr int kRows = 100000;
constexpr int kColumns = 10;

// Both CSV sides take their text from here, so they build equal cells: row 3, column 4 gives "34",
// and the last cell gives "999999".
QString CellText(int row, int column)
{
    return QString::number(row * kColumns + column);
}

void BM_Csv_100kRowsx10Columns(benchmark::State& state)
{
    TGridStringTree tree;
    tree.SetNodeDataSize(sizeof(void*));
    for (int c = 0; c < kColumns; ++c)
        tree.Header()->Columns().Add()->SetText(QStringLiteral("Column %1").arg(c));
    // The node's index among its siblings serves as the row number, which works because every node
    // is top-level. A negative column is answered with the text of column 0.
    tree.OnGetText = [](TBaseGridTree*, PGridNode node, TColumnIndex column, TVSTTextType, QString& text) {
        text = CellText(int(node->Index), std::max(column, 0));
    };
    tree.SetRootNodeCount(kRows);
    for (auto _ : state) {
        const QString csv = tree.ExportText(TVSTTextSourceType::esAll, QLatin1Char(','));
        benchmark::DoNotOptimize(csv.size());
    }
}
BENCHMARK(BM_Csv_100kRowsx10Columns)->Unit(benchmark::kMillisecond);

// The floor: the same cells joined into one string, no tree.
void BM_CsvFloor_JoinStrings_100kRowsx10Columns(benchmark::State& state)
{
    for (auto _ : state) {
        QString csv;
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                csv += CellText(r, c);
                // Commas go between cells only: at c = 9 the test 10 < 10 fails and the row ends
                // without one.
                if (c + 1 < kColumns)
                    csv += QLatin1Char(',');
            }
            csv += QLatin1String("\r\n");
        }
        benchmark::DoNotOptimize(csv.size());
    }
}
BENCHMARK(BM_CsvFloor_JoinStrings_100kRowsx10Columns)->Unit(benchmark::kMillisecond);

// --- Cut and paste ------------------------------------------------------------------------------------------

constexpr int kSourceNodes = 200000;

// Every second top-level node of a 200,000-node source selected.
void FillHalfSelected(TBaseGridTree& source)
{
    source.SetRootNodeCount(kSourceNodes);
    source.BeginUpdate();
    int i = 0;
    for (PGridNode run = source.GetFirst(); run; run = source.GetNextSibling(run), ++i) {
        // Even positions 0 to 199,998 are selected, exactly 100,000 nodes, which the count check
        // after each move relies on.
        if (i % 2 == 0)
            source.SetSelected(run, true);
    }
    source.EndUpdate();
}

// Times move(source, target) on a fresh pair of trees each iteration; the
// halves must be where they belong afterwards.
template <typename Move>
void MoveHalfIntoAnotherTree(benchmark::State& state, Move move)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto source = MakeTree();
        auto target = MakeTree();
        FillHalfSelected(*source);
        state.ResumeTiming();
        move(*source, *target);
        state.PauseTiming();
        // Both trees must end with 100,000 nodes: the target has gained the selected half and the
        // source has kept the other.
        if (target->TotalCountNoInit() != kSourceNodes / 2 || source->TotalCountNoInit() != kSourceNodes / 2)
            state.SkipWithError("nodes lost");
        // Emptied while the clock is stopped and both trees still exist, so the next pair starts
        // with a clear clipboard.
        QGuiApplication::clipboard()->clear();
        // Destroyed explicitly here, since leaving it to the end of the scope would put the
        // destructors after ResumeTiming.
        source.reset();
        target.reset();
        state.ResumeTiming();
    }
}

void BM_CutPaste_100kOf200kIntoAnotherTree(benchmark::State& state)
{
    MoveHalfIntoAnotherTree(state, [](TBaseGridTree& source, TBaseGridTree& target) {
        source.CutToClipboard();
        target.PasteFromClipboard();
    });
}
// The count is fixed because each iteration also builds and fills an untimed pair of trees, which
// would make a library-chosen count slow.
BENCHMARK(BM_CutPaste_100kOf200kIntoAnotherTree)->Unit(benchmark::kMillisecond)->Iterations(3);

// The alternative: copy (one payload parsed into the target), then delete the originals.
void BM_CopyPasteDelete_100kOf200kIntoAnotherTree(benchmark::State& state)
{
    MoveHalfIntoAnotherTree(state, [](TBaseGridTree& source, TBaseGridTree& target) {
        source.CopyToClipboard();
        target.ProcessMimeData(nullptr, QGuiApplication::clipboard()->mimeData(), nullptr, amAddChildLast, false);
        // Deletion works from the selection, so it must still be the one that was copied.
        source.DeleteSelectedNodes();
    });
}
BENCHMARK(BM_CopyPasteDelete_100kOf200kIntoAnotherTree)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
