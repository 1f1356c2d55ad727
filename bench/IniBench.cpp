// The ini storage with 400,000 keys: parse the text and look every key up,
// as 20,000 document sections of 20 keys (target < 100 ms) and, as a worst
// case of the hash index, as one section of 400,000 keys; and loading the
// document form from a plain and a compressed file.
#include "document/MemIniFile.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <utility>
#include <vector>

namespace {

// Both section counts in use divide this evenly: 400,000 / 20 gives 20,000 sections of 20 keys,
// and one section takes all 400,000. A count that left a remainder would build fewer keys than the
// item rates claim.
constexpr int KeyCount = 400000;

struct TIniData
{
    QString Text;
    // Runs in step with Values: the value expected for Keys[i] is Values[i], so the two must be
    // appended together.
    std::vector<std::pair<QString, QString>> Keys; // section, key
    std::vector<QString> Values;
};

// `sections` sections of KeyCount / sections keys each, every value unique.
TIniData MakeIni(int sections)
{
    TIniData data;
    const int perSection = KeyCount / sections;
    data.Keys.reserve(KeyCount);
    data.Values.reserve(KeyCount);
    static const char* const names[] = {"Position", "Start",    "End",   "Length", "Termin", "Color",   "Text",
                                        "Done",     "Customer", "Order", "Hall",   "Crane",  "Team",    "Note",
                                        "Check",    "Paint",    "Frame", "Weld",   "Review", "Interval"};
    for (int s = 0; s < sections; ++s) {
        const QString section = sections == 1 ? QStringLiteral("translated") : QStringLiteral("Tasks%1").arg(s);
        data.Text += u'[' + section + QStringLiteral("]\r\n");
        for (int k = 0; k < perSection; ++k) {
            // The bound keeps k inside names, which has exactly 20 entries; larger sections number
            // their keys instead, so no key repeats within a section.
            const QString key =
                perSection <= 20 ? QString::fromLatin1(names[k]) : QStringLiteral("Source text number %1").arg(k);
            const QString value = QStringLiteral("value %1 of %2").arg(k).arg(s);
            data.Text += key + u'=' + value + QStringLiteral("\r\n");
            data.Keys.emplace_back(section, key);
            data.Values.push_back(value);
        }
        data.Text += QStringLiteral("\r\n");
    }
    return data;
}

const TIniData& DocumentIni()
{
    // Built on the first call and kept. The callers fetch it before their timed loops, so building
    // the text is never measured.
    static const TIniData data = MakeIni(KeyCount / 20);
    return data;
}

const TIniData& LanguageIni()
{
    static const TIniData data = MakeIni(1);
    return data;
}

void ParseAndLookUp(benchmark::State& state, const TIniData& data)
{
    // One pass covers splitting the text, filling the storage and looking up each key, and also
    // the destruction of both objects at the end of the pass.
    for (auto _ : state) {
        TStringList lines;
        lines.SetText(data.Text);
        TMemIniFile ini;
        ini.SetStrings(lines);
        for (size_t i = 0; i < data.Keys.size(); ++i) {
            // The default is an empty string while every stored value has text, such as "value 3
            // of 7", so a key that is not found fails this test just as a wrong value does.
            if (ini.ReadString(data.Keys[i].first, data.Keys[i].second, QString()) != data.Values[i]) {
                state.SkipWithError("wrong value");
                break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * KeyCount);
}

void BM_IniParseAndLookUp400kKeysIn20kSections(benchmark::State& state)
{
    ParseAndLookUp(state, DocumentIni());
}
BENCHMARK(BM_IniParseAndLookUp400kKeysIn20kSections)->Unit(benchmark::kMillisecond);

void BM_IniParseAndLookUp400kKeysInOneSection(benchmark::State& state)
{
    ParseAndLookUp(state, LanguageIni());
}
BENCHMARK(BM_IniParseAndLookUp400kKeysInOneSection)->Unit(benchmark::kMillisecond);

void BM_IniLoadFile(benchmark::State& state)
{
    const bool compressed = state.range(0) != 0;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.orv"));
    {
        // The inner block ends this writer's life before the loop starts, so each timed pass opens
        // the finished file with a storage of its own.
        TMemIniFile ini(path);
        TStringList lines;
        lines.SetText(DocumentIni().Text);
        ini.SetStrings(lines);
        ini.UpdateFile(compressed);
    }
    for (auto _ : state) {
        TMemIniFile ini(path);
        // The generated text has this key: section 0 is "Tasks0" and its key 1 is "Start", with
        // the value "value 1 of 0".
        benchmark::DoNotOptimize(ini.ReadString(QStringLiteral("Tasks0"), QStringLiteral("Start"), QString()));
    }
    // Counts the keys in the file, not the lookups: a pass makes just one.
    state.SetItemsProcessed(state.iterations() * KeyCount);
    state.SetLabel(compressed ? "compressed" : "plain");
}
BENCHMARK(BM_IniLoadFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
