#pragma once
// "Einträge zuordnen": the bar's fields beside a second list, with a line
// joining the selected row of each as they are shown. It only displays the
// two selections; nothing opens it or fills the second list yet.
#include <QDialog>
#include <QLine>

class QListWidget;
class TCanvasPanel;
class TCanvas;

class TReorderEntriesDialog : public QDialog
{
public:
    explicit TReorderEntriesDialog(QWidget* parent = nullptr);

    static constexpr int ItemHeight = 13;
    // The line across a drawing area `width` wide between the vertical
    // centres of the selected rows, each list scrolled to its top index.
    static QLine ConnectionLine(int leftIndex, int leftTop, int rightIndex, int rightTop, int width);
    // The line for the lists as they are now.
    QLine CurrentLine() const;

    void FormActivate();
    void PaintBox1Paint(TCanvas& canvas);

    QListWidget* connection = nullptr;
    QListWidget* selectedconnection = nullptr;
    TCanvasPanel* CanvasPanel1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};
