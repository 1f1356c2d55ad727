// What each save and opening pays for finding the temporary files that
// killed saves left beside a document: one walk of the document's folder.
// Beside it, the floor: the same folder walked with nothing looked at, and
// the plain atomic write of a 64 KiB document that the walk accompanies.
#include "document/AtomicFile.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <dirent.h>

namespace {

// A folder of `files` other documents and one plan.
struct TFolder
{
    QTemporaryDir Dir;
    QString Plan;

    explicit TFolder(int files)
    {
        for (int i = 0; i < files; ++i) {
            QFile file(Dir.filePath(QStringLiteral("other %1.orv").arg(i)));
            file.open(QIODevice::WriteOnly);
        }
        Plan = Dir.filePath(QStringLiteral("plan.orv"));
        WriteFileAtomically(Plan, QByteArray(65536, 'x'), false);
    }
};

void BM_RemoveLeftoverTemporaryFiles(benchmark::State& state)
{
    const TFolder folder(static_cast<int>(state.range(0)));
    for (auto _ : state)
        RemoveLeftoverTemporaryFiles(folder.Plan);
    state.SetLabel("folder of " + std::to_string(state.range(0)) + " files");
}
BENCHMARK(BM_RemoveLeftoverTemporaryFiles)->Arg(10)->Arg(1000)->Arg(10000);

void BM_FolderWalkFloor(benchmark::State& state)
{
    const TFolder folder(static_cast<int>(state.range(0)));
    const QByteArray path = QFile::encodeName(folder.Dir.path());
    for (auto _ : state) {
        DIR* entries = opendir(path.constData());
        int count = 0;
        while (readdir(entries))
            ++count;
        closedir(entries);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_FolderWalkFloor)->Arg(10)->Arg(1000)->Arg(10000);

void BM_AtomicWriteOf64KiB(benchmark::State& state)
{
    const TFolder folder(10);
    const QByteArray bytes(65536, 'y');
    for (auto _ : state)
        WriteFileAtomically(folder.Plan, bytes, true);
}
BENCHMARK(BM_AtomicWriteOf64KiB);

} // namespace
