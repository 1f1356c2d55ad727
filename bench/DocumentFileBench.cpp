// The document file with 50,000 entries: loading (target < 1.5 s) and saving
// (target < 1 s), plain and compressed. Beside them the obvious
// alternatives for the same data: QSettings' own ini format writing and
// reading the same sections and keys, and a plain QFile write of the same
// bytes with a flush to the device (the floor any atomic save stands on).
#include "document/MemIniFile.h"
#include "platform/FormatSettings.h"
#include "tests/document/DocumentFileTestSupport.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>
#include <unistd.h>

namespace {

constexpr int EntryCount = 50000;

orvdoc::TRecordingDocument& Sample()
{
    // The sample's dates are month/day/year: the format in force must read
    // them, as a user's own documents are read.
    static TFormatSettingsScope format{TFormatSettings{}};
    static orvdoc::TRecordingDocument* document = [] {
        auto* result = new orvdoc::TRecordingDocument;
        orvdoc::BuildSampleDocument(*result, EntryCount);
        return result;
    }();
    return *document;
}

QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

QString SampleFile(bool compressed)
{
    const QString path =
        Folder().filePath(compressed ? QStringLiteral("sample-compressed.orv") : QStringLiteral("sample-plain.orv"));
    if (!QFile::exists(path)) {
        Sample().SetSaveCompressed(compressed);
        Sample().WriteDocument(path);
    }
    return path;
}

void BM_SaveDocument(benchmark::State& state)
{
    const bool compressed = state.range(0) != 0;
    orvdoc::TRecordingDocument& document = Sample();
    document.SetSaveCompressed(compressed);
    const QString path = Folder().filePath(QStringLiteral("save.orv"));
    for (auto _ : state)
        document.WriteDocument(path);
    state.SetLabel(compressed ? "compressed" : "plain");
    state.counters["bytes"] = static_cast<double>(QFile(path).size());
}
BENCHMARK(BM_SaveDocument)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LoadDocument(benchmark::State& state)
{
    const bool compressed = state.range(0) != 0;
    const QString path = SampleFile(compressed);
    orvdoc::TRecordingDocument document;
    for (auto _ : state) {
        if (!document.ReadDocument(path))
            state.SkipWithError("the sample did not read");
    }
    state.SetLabel(compressed ? "compressed" : "plain");
    state.counters["entries"] = double(document.GetEntryCount(tbTable) + document.GetEntryCount(tbExclude));
    state.counters["bytes"] = double(QFile(path).size());
}
BENCHMARK(BM_LoadDocument)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same sections and keys through QSettings. Its read is a floor rather
// than a peer: it parses the same file and reads every value as text, but
// builds no entries, checks no counts and derives nothing.
void BM_QSettingsWrite(benchmark::State& state)
{
    const TMemIniFile source(SampleFile(false));
    TStringList sections;
    source.ReadSections(sections);
    const QString path = Folder().filePath(QStringLiteral("qsettings.ini"));
    for (auto _ : state) {
        QFile::remove(path);
        QSettings settings(path, QSettings::IniFormat);
        TStringList lines;
        for (int s = 0; s < sections.Count(); ++s) {
            settings.beginGroup(sections[s]);
            source.ReadSectionValues(sections[s], lines);
            for (int i = 0; i < lines.Count(); ++i) {
                const QString& line = lines[i];
                const qsizetype separator = line.indexOf(u'=');
                settings.setValue(line.left(separator), line.mid(separator + 1));
            }
            settings.endGroup();
        }
        settings.sync();
    }
}
BENCHMARK(BM_QSettingsWrite)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_QSettingsRead(benchmark::State& state)
{
    const QString path = Folder().filePath(QStringLiteral("qsettings.ini"));
    if (!QFile::exists(path)) {
        state.SkipWithError("run BM_QSettingsWrite first");
        return;
    }
    for (auto _ : state) {
        QSettings settings(path, QSettings::IniFormat);
        int64_t characters = 0;
        for (const QString& group : settings.childGroups()) {
            settings.beginGroup(group);
            for (const QString& key : settings.childKeys())
                characters += settings.value(key).toString().size();
            settings.endGroup();
        }
        benchmark::DoNotOptimize(characters);
    }
    state.counters["bytes"] = double(QFile(path).size());
}
BENCHMARK(BM_QSettingsRead)->Unit(benchmark::kMillisecond)->Iterations(2);

// The document's plain bytes written once and flushed, without rendering: the
// floor under BM_SaveDocument's plain case (same bytes, no temporary file,
// no rename, no previous version kept).
void BM_PlainFileWrite(benchmark::State& state)
{
    const QByteArray bytes = Sample().RenderDocument(false);
    const QString path = Folder().filePath(QStringLiteral("bytes.orv"));
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
            state.SkipWithError("cannot write");
            break;
        }
        file.flush();
        ::fsync(file.handle());
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_PlainFileWrite)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
