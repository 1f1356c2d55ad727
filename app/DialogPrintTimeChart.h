#pragma once
// The time chart's print dialog: a date range split over a number of pages,
// the page frame (title, footer, file name, punch margin) and whether today
// is marked. OK records the pages into the print preview, each page painted
// by the chart painter, and shows it; cancelling the preview keeps the
// dialog open with its settings.
#include "app/DialogPrintPreview.h"
#include "app/PrintFrameControls.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TMainForm;

class TPrintTimeChartDialog : public QDialog
{
public:
    TPrintTimeChartDialog(TMainForm& form, QPrinter& printer);
    ~TPrintTimeChartDialog() override;

    QRadioButton* RadioButton1 = nullptr; // "Print Summary": the chart's whole range
    QRadioButton* RadioButton2 = nullptr; // "Print current view"
    QRadioButton* RadioButton3 = nullptr; // "Free input"
    QDateEdit* startpicker = nullptr;
    QDateEdit* endepicker = nullptr;
    QSpinBox* tage = nullptr;  // days of the range
    QSpinBox* pages = nullptr; // pages the range is split over
    QCheckBox* heutehervorheben = nullptr;
    QFrame* Panel = nullptr;
    QWidget* pb = nullptr; // the page miniature
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QPushButton* ButtonSetup = nullptr;
    TPrintPreviewDialog& PrintPreviewDialog1() { return *FPreview; }
    // Title, footer text, file name and punch margin.
    TPrintFrameControls& Frame() { return FFrame; }

    // The answer to the quality question of the last OK.
    bool LowQuality() const { return FLowQuality; }
    // The size in screen pixels of the whole range's chart at zoom offset z.
    QSize PageChartSize(int zoomOffset) const;
    // The room of the chart on a page: the body less the band of the page
    // title above the chart.
    QSize ChartRoom() const;
    // The largest zoom offset at which the range's chart fits `room`; below
    // 0 when the chart at the current zoom is too large (the zoom is cut
    // down to 1 % at the least).
    int FitZoomOffset(const QSize& room) const;
    // The band above the chart that holds the page title.
    int TitleBand() const;
    // The range in days as date-times.
    double StartDate() const;
    double EndDate() const;
    void SetRange(double first, double last);
    // Records the pages and shows the preview; what OK does.
    void ButtonOKClick();
    // The chart of one page into `rect` of the current page.
    void PrintChartPage(TCanvas& canvas, const QRect& rect, int zoomOffset, double first, double last);
    void PaintMiniature(QPainter& painter);

protected:
    void showEvent(QShowEvent* event) override;

private:
    TMainForm& FForm;
    QPrinter& FPrinter;
    std::unique_ptr<TPrintPreviewDialog> FPreview;
    TPrintFrameControls FFrame;
    bool FLowQuality = false;
    QList<QWidget*> FFreeInputControls;

    void BuildControls();
    void ConnectControls();
    void EnableFreeInput(bool enabled);
    void RangeClick();
    void startpickerChange();
    void endepickerChange();
    void EditTageChange();
    void formatchange();
};
