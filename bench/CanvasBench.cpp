// Painting grid rows through TCanvas against the same calls on a bare
// QPainter, to keep the canvas's own overhead in view.
#include "platform/Canvas.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

namespace {

// Two benchmarks paint the same 40 rows into an off-screen image: a banded fill, a shortened text,
// a line below and a column line at x = 210. Each iteration makes its canvas or painter anew, so
// that setup is timed too, and both count rows as items. What one paints has to change together
// with the other, or the rates stop being comparable.
constexpr int RowHeight = 18;
constexpr int Width = 600;

void BM_CanvasGridRows(benchmark::State& state)
{
    QImage image(Width, 40 * RowHeight, QImage::Format_RGB32);
    const QString text = QStringLiteral("Task 1234 – assembly");
    for (auto _ : state) {
        TCanvas canvas(&image);
        canvas.Font().SetName(QStringLiteral("DejaVu Sans"));
        canvas.Font().SetSize(9);
        for (int row = 0; row < 40; ++row) {
            const int y = row * RowHeight;
            canvas.Brush().Color = row % 2 ? clWindow : clCream;
            canvas.FillRect(QRect(0, y, Width, RowHeight));
            canvas.Brush().Style = bsClear;
            QRect cell(4, y, 200, RowHeight);
            canvas.DrawText(text, cell, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
            // The next row fills with this same brush, so it must not stay clear.
            canvas.Brush().Style = bsSolid;
            canvas.Pen().Color = clBtnFace;
            canvas.MoveTo(0, y + RowHeight - 1);
            canvas.LineTo(Width, y + RowHeight - 1);
            canvas.MoveTo(210, y);
            canvas.LineTo(210, y + RowHeight);
        }
    }
    state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_CanvasGridRows);

void BM_BarePainterGridRows(benchmark::State& state)
{
    QImage image(Width, 40 * RowHeight, QImage::Format_RGB32);
    const QString text = QStringLiteral("Task 1234 – assembly");
    QFont font(QStringLiteral("DejaVu Sans"));
    // 9 points at 96 dots per inch: 9 * 96 / 72 = 12 pixels.
    font.setPixelSize(12);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setFont(font);
        for (int row = 0; row < 40; ++row) {
            const int y = row * RowHeight;
            painter.fillRect(QRect(0, y, Width, RowHeight), row % 2 ? QColor(Qt::white) : QColor(255, 251, 240));
            painter.setPen(Qt::black);
            // QPainter::drawText adds no ellipsis itself, so the text is cut to 200 pixels first,
            // in every row.
            const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, 200);
            painter.drawText(QRect(4, y, 200, RowHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
            painter.setPen(QColor(240, 240, 240));
            // drawLine includes its end point, hence Width - 1. The last row starts at y = 702, so
            // its line falls on 719, the image's bottom.
            painter.drawLine(0, y + RowHeight - 1, Width - 1, y + RowHeight - 1);
            painter.drawLine(210, y, 210, y + RowHeight - 1);
        }
    }
    state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_BarePainterGridRows);

} // namespace
