// Measuring the widths of many cell texts, as fitting a column does: each
// text once in the table's font and once in bold. The canvas (summing
// per-character figures where the font allows, shaping the rest) beside
// shaping every text with QFontMetrics, and beside shaping a batch of texts
// in one text layout, one line each. `sum` adds up the widths: every way
// must come to the same.
#include "platform/Canvas.h"
#include "platform/TextAdvances.h"

#include <benchmark/benchmark.h>

#include <QFontMetrics>
#include <QImage>
#include <QStringList>
#include <QTextLayout>

#include <iterator>

namespace {

constexpr int TextCount = 10'000;

// 0: a plan's cells (orders, resources, states, dates, absences);
// 1: kerning pairs and German letters; 2: scripts that are always shaped.
QStringList Texts(int kind)
{
    QStringList texts;
    texts.reserve(TextCount);
    for (int i = 0; i < TextCount; ++i) {
        switch (kind) {
        case 0: {
            const QString cells[] = {
                QStringLiteral("Order %1").arg(4711 + i), QStringLiteral("Resource %1").arg(i % 100),
                QStringLiteral("State %1").arg(i % 4),
                QStringLiteral("%1.%2.2026").arg(1 + i % 28, 2, 10, QLatin1Char('0')).arg(1 + i % 12),
                QStringLiteral("Leave %1").arg(i)};
            texts << cells[i % std::size(cells)];
            break;
        }
        case 1:
            texts << QStringLiteral("AV To Wa %1 Größe Ärger (%2)").arg(i).arg(i % 7);
            break;
        default: {
            const QString cells[] = {QStringLiteral("مرحبا %1").arg(i), QStringLiteral("計画 %1").arg(i),
                                     QStringLiteral("café\u0301 %1").arg(i), QStringLiteral("✓ %1").arg(i)};
            texts << cells[i % std::size(cells)];
        }
        }
    }
    return texts;
}

QFont TableFont(bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    font.setBold(bold);
    return font;
}

const char* KindLabel(int kind)
{
    return kind == 0 ? "plan" : kind == 1 ? "kerning" : "shaped scripts";
}

void Report(benchmark::State& state, int64_t sum)
{
    state.counters["sum"] = double(sum);
    state.counters["texts"] = benchmark::Counter(2.0 * TextCount * double(state.iterations()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(KindLabel(int(state.range(0))));
}

// Today's yardstick: every text shaped by QFontMetrics.
void BM_TextWidth_HorizontalAdvance(benchmark::State& state)
{
    const QStringList texts = Texts(int(state.range(0)));
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    const QFontMetrics normal(QFont(TableFont(false), &device));
    const QFontMetrics bold(QFont(TableFont(true), &device));
    int64_t sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (const QString& text : texts)
            sum += normal.horizontalAdvance(text) + bold.horizontalAdvance(text);
    }
    Report(state, sum);
}
BENCHMARK(BM_TextWidth_HorizontalAdvance)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The canvas as a column fit uses it (texts kept, the font switched to bold
// and back for each text); with summing off (summed:0) it shapes as before.
void BM_TextWidth_Canvas(benchmark::State& state)
{
    const QStringList texts = Texts(int(state.range(0)));
    const bool wasEnabled = TTextAdvances::Enabled();
    TTextAdvances::SetEnabled(state.range(1) != 0);
    int64_t sum = 0;
    for (auto _ : state) {
        QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
        TCanvas canvas(&device);
        canvas.Font().Assign(TableFont(false));
        canvas.SetRememberTextExtents(true);
        sum = 0;
        for (const QString& text : texts) {
            sum += canvas.TextWidth(text);
            canvas.Font().SetStyle(fsBold);
            sum += canvas.TextWidth(text);
            canvas.Font().SetStyle(0);
        }
    }
    TTextAdvances::SetEnabled(wasEnabled);
    Report(state, sum);
}
BENCHMARK(BM_TextWidth_Canvas)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"texts", "summed"})
    ->Unit(benchmark::kMillisecond);

// One text layout shapes a batch of texts, each on a line of its own: the
// cost of building each text's shaping engine is shared, the shaping is not.
void BM_TextWidth_LayoutBatch(benchmark::State& state)
{
    const QStringList texts = Texts(int(state.range(0)));
    constexpr int Batch = 64;
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    const QFont fonts[] = {QFont(TableFont(false), &device), QFont(TableFont(true), &device)};
    int64_t sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (const QFont& font : fonts) {
            for (qsizetype first = 0; first < texts.size(); first += Batch) {
                const qsizetype count = std::min<qsizetype>(Batch, texts.size() - first);
                QString batch;
                for (qsizetype k = 0; k < count; ++k) {
                    if (k > 0)
                        batch += QChar(QChar::LineSeparator);
                    batch += texts[first + k];
                }
                QTextLayout layout(batch, font, &device);
                layout.beginLayout();
                for (qsizetype k = 0; k < count; ++k) {
                    QTextLine line = layout.createLine();
                    line.setLineWidth(0x01000000);
                    sum += qRound(line.horizontalAdvance());
                }
                layout.endLayout();
            }
        }
    }
    Report(state, sum);
}
BENCHMARK(BM_TextWidth_LayoutBatch)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace
