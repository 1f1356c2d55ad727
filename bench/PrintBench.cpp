// Printing a year's time chart of 10,000 bars (100 rows of 100 bars) on
// twelve A4 landscape pages to a PDF file, the way the print dialog does
// it: pages recorded once as pictures, then replayed onto the printer;
// beside it, the same pages painted straight onto the printer without
// recording. And the preview's page turn: the next recorded page replayed
// into the preview's sheet, beside painting the chart for that page afresh
// into a picture of the sheet's size.
#include "BenchViews.h"
#include "app/DialogPrintPreview.h"
#include "app/DialogPrintTimeChart.h"
#include "app/MainForm.h"
#include "document/DateRoutines.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

constexpr int Rows = 100;
constexpr int BarsPerRow = 100;
constexpr int Days = 365;
constexpr int Pages = 12;

class TBenchForm : public TMainForm
{
public:
    int AskUser(const QString& /*text*/, TMsgDlgType /*type*/, TMsgDlgButtons /*buttons*/) override { return mrNo; }
};

struct TPrintPlan
{
    QTemporaryDir Folder;
    TBenchForm Form;
    double First = EncodeDateChecked(2026, 1, 5);
    TPrintTimeChartDialog* Dialog = nullptr;

    TPrintPlan()
    {
        orvbench::NewPlanWithMachines(Form, Rows);
        orvbench::AddOrderBars(Form, Rows, BarsPerRow, [&](int, int k) { return First + k * Days / BarsPerRow; });
        Form.UpdateDateRange();
        QPrinter& printer = Form.Printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Folder.filePath(QStringLiteral("chart.pdf")));
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Landscape);
        Dialog = Form.PrintTimeChartDialog();
        Dialog->show();
        Dialog->RadioButton3->click();
        Dialog->startpicker->setDate(QDate(2026, 1, 5));
        Dialog->endepicker->setDate(QDate(2026, 1, 5).addDays(Days));
        Dialog->pages->setValue(Pages);
    }
};

std::unique_ptr<TPrintPlan> plan;

TPrintPlan& Plan()
{
    if (!plan) {
        plan = std::make_unique<TPrintPlan>();
        qAddPostRoutine([] { plan.reset(); });
    }
    return *plan;
}

// Presses a button of the preview once it shows.
void AnswerPreview(std::function<void(TPrintPreviewForm*)> answer)
{
    QTimer::singleShot(0, qApp, [answer] {
        if (auto* preview = dynamic_cast<TPrintPreviewForm*>(QApplication::activeModalWidget()))
            answer(preview);
        else
            AnswerPreview(answer);
    });
}

void BM_PrintChartRecordedPagesToPdf(benchmark::State& state)
{
    TPrintPlan& p = Plan();
    for (auto _ : state) {
        p.Dialog->show();
        AnswerPreview([](TPrintPreviewForm* preview) { preview->ButtonPrintAll->click(); });
        p.Dialog->ButtonOK->click();
    }
    state.counters["pages"] = p.Dialog->PrintPreviewDialog1().GetPageCount();
}
BENCHMARK(BM_PrintChartRecordedPagesToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same pages, each painted by the chart painter straight onto the
// printer: no pictures, so no preview either.
void BM_PrintChartStraightToPdfYardstick(benchmark::State& state)
{
    TPrintPlan& p = Plan();
    QPrinter& printer = p.Form.Printer();
    p.Dialog->PrintPreviewDialog1().BeginDoc();
    const int zoomOffset = p.Dialog->FitZoomOffset(p.Dialog->ChartRoom());
    const QSize size = p.Dialog->PageChartSize(zoomOffset);
    const int perPage = Days / Pages;
    for (auto _ : state) {
        QPainter painter(&printer);
        TCanvas canvas(&painter);
        for (int page = 0; page < Pages; ++page) {
            if (page > 0)
                printer.newPage();
            const double first = p.First + page * perPage;
            p.Form.PaintTimeChartTo(canvas, size.width(), first, first + perPage, size.height(), 0, 0, false,
                                    zoomOffset, printer.resolution());
        }
    }
}
BENCHMARK(BM_PrintChartStraightToPdfYardstick)->Unit(benchmark::kMillisecond)->Iterations(3);

// The next page replayed into the preview's sheet, as the scroll bar turns it.
void BM_PreviewPageTurn(benchmark::State& state)
{
    TPrintPlan& p = Plan();
    TPrintPreviewDialog& preview = p.Dialog->PrintPreviewDialog1();
    TPrintPreviewForm* form = nullptr;
    AnswerPreview([&](TPrintPreviewForm* shown) {
        form = shown;
        QImage sheet(form->PaintBox->size(), QImage::Format_RGB32);
        int page = 1;
        for (auto _ : state) {
            page = page % preview.GetPageCount() + 1;
            form->ScrollBar->setValue(page);
            // What the sheet's paint event draws, into a picture of its size.
            form->PaintBox->render(&sheet);
        }
        state.counters["sheet_width"] = sheet.width();
        form->ButtonCancel->click();
    });
    p.Dialog->show();
    p.Dialog->ButtonOK->click();
    p.Dialog->hide();
}
BENCHMARK(BM_PreviewPageTurn)->Unit(benchmark::kMillisecond);

// The yardstick of a page turn: the page's chart painted afresh at the
// sheet's scale into a picture of the sheet's size.
void BM_PreviewPageTurnRepaintYardstick(benchmark::State& state)
{
    TPrintPlan& p = Plan();
    QImage sheet(369 - 16, 250, QImage::Format_RGB32);
    const int perPage = Days / Pages;
    int page = 0;
    for (auto _ : state) {
        page = (page + 1) % Pages;
        sheet.fill(Qt::white);
        TCanvas canvas(&sheet);
        const double first = p.First + page * perPage;
        p.Form.PaintTimeChartTo(canvas, sheet.width(), first, first + perPage, sheet.height(), 0, 0, false, -90, 0);
    }
}
BENCHMARK(BM_PreviewPageTurnRepaintYardstick)->Unit(benchmark::kMillisecond);

} // namespace
