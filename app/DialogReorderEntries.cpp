/*
 * Shows two lists with a drawing panel between them and paints one thick line on the panel, from
 * the selected row of the left list to that of the right. A row change or a scroll in either list
 * only asks the panel for an update. The paint handler then reads rows, scroll positions and panel
 * width afresh through CurrentLine, so no line position is stored that could go stale.
 */
#include "app/DialogReorderEntries.h"

#include "app/DialogMnemonics.h"

#include "components/ExCtrls.h"
#include "document/Language.h"
#include "platform/Canvas.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

QListWidget* MakeList(QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setFrameShape(QFrame::NoFrame);
    list->setUniformItemSizes(true);
    // Scrolling by item makes the scroll bar's value a row number, which is how TopIndex reads it;
    // scrolling by pixel would throw the line far off.
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    return list;
}

int TopIndex(const QListWidget* list)
{
    return list->verticalScrollBar()->value();
}

} // namespace

TReorderEntriesDialog::TReorderEntriesDialog(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("ReorderEntriesDialog"));
    setWindowTitle(TranslateText(QString::fromUtf8("Einträge zuordnen")));
    resize(640, 480);
    connection = MakeList(this);
    selectedconnection = MakeList(this);
    for (const char* field :
         {"Position", "Starttermin", "Länge", "Termin", "Farbe", "Text links oben", "Text links mitte",
          "Text links unten", "Text rechts oben", "Text rechts mitte", "Text rechts unten"}) {
        auto* item = new QListWidgetItem(TranslateText(QString::fromUtf8(field)), connection);
        // The height has to stay ItemHeight, because ConnectionLine counts rows in that unit.
        item->setSizeHint(QSize(103, ItemHeight));
    }
    // The fields of the plan on the left, what they are joined to on the right.
    connection->setAccessibleName(windowTitle());
    selectedconnection->setAccessibleName(TranslateText(QStringLiteral("Connection: (drag'n'drop)")));
    QPalette white = connection->palette();
    white.setColor(QPalette::Base, Qt::white);
    connection->setPalette(white);
    CanvasPanel1 = new TCanvasPanel(this);
    CanvasPanel1->OnPaint = [this](QWidget*) {
        if (TCanvas* canvas = CanvasPanel1->Canvas())
            PaintBox1Paint(*canvas);
    };
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(connection);
    splitter->addWidget(CanvasPanel1);
    splitter->addWidget(selectedconnection);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setStretchFactor(2, 0);
    splitter->setSizes({103, 640 - 103 - 133, 133});
    auto* cancel = new QPushButton(TranslateText(QStringLiteral("Abbrechen")), this);
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);
    for (QListWidget* list : {connection, selectedconnection}) {
        connect(list, &QListWidget::currentRowChanged, CanvasPanel1, [this] { CanvasPanel1->update(); });
        connect(list->verticalScrollBar(), &QScrollBar::valueChanged, CanvasPanel1, [this] { CanvasPanel1->update(); });
    }
    GiveMnemonics(this);
}

void TReorderEntriesDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TReorderEntriesDialog::FormActivate()
{
    // The constructor has filled this list, so row 0 exists. The update below is still needed:
    // when row 0 is already current, no change signal comes.
    connection->setCurrentRow(0);
    CanvasPanel1->update();
}

// Row 5 in a list scrolled to row 2 gives (5 - 2) * 13 + 6 = 45. A row scrolled off the top gives
// a negative y, so that end of the line lies outside the panel. A list without a current row
// passes -1, which at top 0 gives -7, just above the first row.
QLine TReorderEntriesDialog::ConnectionLine(int leftIndex, int leftTop, int rightIndex, int rightTop, int width)
{
    return QLine(0, (leftIndex - leftTop) * ItemHeight + ItemHeight / 2, width,
                 (rightIndex - rightTop) * ItemHeight + ItemHeight / 2);
}

QLine TReorderEntriesDialog::CurrentLine() const
{
    return ConnectionLine(connection->currentRow(), TopIndex(connection), selectedconnection->currentRow(),
                          TopIndex(selectedconnection), CanvasPanel1->width());
}

void TReorderEntriesDialog::PaintBox1Paint(TCanvas& canvas)
{
    QPainter* painter = canvas.Handle();
    painter->fillRect(CanvasPanel1->rect(), palette().color(QPalette::Button));
    painter->setPen(QPen(palette().color(QPalette::Highlight), 3));
    painter->drawLine(CurrentLine());
    canvas.Refresh();
}
