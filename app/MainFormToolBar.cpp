// The main window's tool bar: the row-set button, the zoom and transparency
// boxes, the chart's column-width arrows, the search box with its "Find
// next" button, the small clock and the colour legends; and the sizing of
// the splitter between the chart and the tables.
#include "app/MainForm.h"

#include "components/Clock.h"
#include "components/FontComboBox.h"
#include "components/UpDown.h"
#include "document/Language.h"
#include "platform/LargeText.h"

#include <QAbstractItemView>
#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QPainter>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>

namespace {

// A percentage box: its items are bare numbers, shown with "%" after them
// in the list and in the box.
class TPercentComboBox : public QComboBox
{
public:
    explicit TPercentComboBox(const QStringList& items, QWidget* parent = nullptr) : QComboBox(parent)
    {
        setItemDelegate(new TPercentDelegate(this));
        addItems(items);
        // Reached with Tab from the keyboard; a click leaves the focus where it was.
        setFocusPolicy(Qt::TabFocus);
        setSizeAdjustPolicy(QComboBox::AdjustToContents);
        setMinimumContentsLength(4);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        if (currentIndex() >= 0)
            option.currentText += u'%';
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }

private:
    class TPercentDelegate : public QStyledItemDelegate
    {
    public:
        using QStyledItemDelegate::QStyledItemDelegate;
        QString displayText(const QVariant& value, const QLocale& /*locale*/) const override
        {
            return value.toString() + u'%';
        }
    };
};

// A magnifying glass with an arrow: the search's "next" button.
QIcon FindNextIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x20, 0x20, 0x60), 1.6));
    painter.setBrush(QColor(0xD8, 0xE8, 0xFF));
    painter.drawEllipse(QRectF(1.5, 1.5, 8, 8));
    painter.setPen(QPen(QColor(0x20, 0x20, 0x60), 2.4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(8.5, 8.5), QPointF(11.5, 11.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x00, 0x80, 0x00));
    painter.drawPolygon(QPolygonF({QPointF(10, 11), QPointF(15.5, 13.5), QPointF(10, 16)}));
    return QIcon(pixmap);
}

// A box keeps the width it was drawn with, grown with large text.
void FixWidthForText(QWidget* box, int drawnWidth)
{
    const auto fit = [box, drawnWidth] { box->setFixedWidth(ScaledForLargeText(drawnWidth, box->font())); };
    fit();
    OnFontChange(box, fit);
}

// A reader names each control of the bar by what its hint says.
void NameToolBarControls(QToolBar* bar)
{
    for (QWidget* control : bar->findChildren<QWidget*>()) {
        if (control->accessibleName().isEmpty() && !control->toolTip().isEmpty())
            control->setAccessibleName(control->toolTip());
    }
    // The arrows of an up-down box are named by the box and their direction.
    for (TUpDown* box : bar->findChildren<TUpDown*>()) {
        for (QToolButton* arrow : box->findChildren<QToolButton*>()) {
            if (!arrow->accessibleName().isEmpty())
                continue;
            const bool up = arrow->objectName() == u"UpButton";
            arrow->setAccessibleName(box->toolTip() + (up ? QStringLiteral(" +") : QStringLiteral(" -")));
        }
    }
}

} // namespace

QToolBar* TMainForm::ToolBar1() const
{
    return findChild<QToolBar*>(QStringLiteral("ToolBar1"));
}

void TMainForm::CreateToolBar()
{
    QToolBar* bar = ToolBar1();
    if (!bar)
        return;
    // The legends are in the bar already; everything else goes before them
    // (and after the Open button, which may have come first).
    QAction* legends = bar->actions().value(0);
    for (QAction* action : bar->actions()) {
        if (QWidget* widget = bar->widgetForAction(action); widget && widget->objectName() == u"LegendPanel")
            legends = action;
    }
    const auto add = [bar, legends](QWidget* widget) { return bar->insertWidget(legends, widget); };

    // A tool button straight in the bar draws its picture at the bar's icon
    // size: this one sits in a holder of its own to show it larger.
    auto* holder = new QWidget(bar);
    holder->setObjectName(QStringLiteral("RowSetHolder"));
    auto* holderLayout = new QHBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    ToolButton12 = new QToolButton(holder);
    ToolButton12->setObjectName(QStringLiteral("ToolButton12"));
    ToolButton12->setAutoRaise(true);
    ToolButton12->setFixedSize(64, 28);
    // The pictures are as large as the button leaves room for beside the menu arrow.
    ToolButton12->setIconSize(QSize(ToolButton12->width() - 20, ToolButton12->height() - 6));
    ToolButton12->setPopupMode(QToolButton::InstantPopup);
    ToolButton12->setToolTip(TranslateText(QStringLiteral("Text lines on the bars")));
    ToolButton12->setMenu(ItemStructDropdownMenu());
    holderLayout->addWidget(ToolButton12);
    add(holder);

    ZoomComboBox = new TPercentComboBox({QStringLiteral("25"), QStringLiteral("50"), QStringLiteral("75"),
                                         QStringLiteral("100"), QStringLiteral("150"), QStringLiteral("200")},
                                        bar);
    ZoomComboBox->setObjectName(QStringLiteral("ZoomComboBox"));
    ZoomComboBox->setToolTip(TranslateText(QStringLiteral("Timechart Zoom")));
    connect(ZoomComboBox, &QComboBox::textActivated, this, [this](const QString& text) { ZoomComboBoxChange(text); });
    add(ZoomComboBox);

    TransparenceComboBox = new TPercentComboBox({QStringLiteral("100"), QStringLiteral("90"), QStringLiteral("80"),
                                                 QStringLiteral("70"), QStringLiteral("60"), QStringLiteral("50")},
                                                bar);
    TransparenceComboBox->setObjectName(QStringLiteral("TransparenceComboBox"));
    TransparenceComboBox->setToolTip(TranslateText(QStringLiteral("Transparency for filtered Tasks")));
    connect(TransparenceComboBox, &QComboBox::textActivated, this,
            [this](const QString& text) { SetTransparency(text.toInt()); });
    add(TransparenceComboBox);
    bar->insertSeparator(legends);
    CreateFontBoxes(legends);

    UpDownColumnWidth2 = new TUpDown(Qt::Horizontal, bar);
    UpDownColumnWidth2->setObjectName(QStringLiteral("UpDownColumnWidth2"));
    UpDownColumnWidth2->setToolTip(TranslateText(QStringLiteral("Column width")));
    UpDownColumnWidth2->OnChangingEx = [this](TUpDown*, int direction) { UpDownColumnWidthChangingEx(direction); };
    add(UpDownColumnWidth2);
    bar->insertSeparator(legends);

    Edit2 = new QLineEdit(bar);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setToolTip(TranslateText(QStringLiteral("Find this text")));
    FixWidthForText(Edit2, 140);
    connect(Edit2, &QLineEdit::textChanged, this, [this](const QString& text) { Edit2Change(text); });
    add(Edit2);
    ToolButton17 = new QToolButton(bar);
    ToolButton17->setObjectName(QStringLiteral("ToolButton17"));
    ToolButton17->setToolTip(TranslateText(QStringLiteral("Find next")));
    ToolButton17->setIcon(FindNextIcon());
    connect(ToolButton17, &QToolButton::clicked, this, [this] { ToolButton17Click(); });
    // Enter in the search box is "Find next".
    connect(Edit2, &QLineEdit::returnPressed, ToolButton17, &QToolButton::click);
    add(ToolButton17);
    bar->insertSeparator(legends);

    Clock1 = new TClock(bar);
    Clock1->setObjectName(QStringLiteral("Clock1"));
    Clock1->SetBounds(0, 0, 17, 17);
    Clock1->setFixedSize(17, 17);
    add(Clock1);
    bar->insertSeparator(legends);
    UpdateRowSetControls(GetRowSet());
    NameToolBarControls(bar);
}

void TMainForm::CreateFontBoxes(QAction* before)
{
    QToolBar* bar = ToolBar1();
    FontNameComboBox1 = new TFontNameComboBox(bar);
    FontNameComboBox1->setObjectName(QStringLiteral("FontNameComboBox1"));
    FontNameComboBox1->setToolTip(TranslateText(QStringLiteral("Font name")));
    FixWidthForText(FontNameComboBox1, 169);
    FontNameComboBox1->setFocusPolicy(Qt::TabFocus);
    FontNameComboBox1->ShowPreview = false;
    FontNameComboBox1->ItemHeight = 16;
    FontNameComboBox1->SetPreviewSize(QSize(240, 60));
    FontNameComboBox1->OnChange = [this](TFontNameComboBox*) { FontNameComboBox1Change(); };
    bar->insertWidget(before, FontNameComboBox1);
    FontSizeComboBox1 = new TFontSizeComboBox(bar);
    FontSizeComboBox1->setObjectName(QStringLiteral("FontSizeComboBox1"));
    FontSizeComboBox1->setToolTip(TranslateText(QStringLiteral("Font size")));
    FixWidthForText(FontSizeComboBox1, 48);
    FontSizeComboBox1->OnChange = [this](TFontSizeComboBox*) { FontSizeComboBox1Change(); };
    bar->insertWidget(before, FontSizeComboBox1);
    bar->insertSeparator(before);
    FontSizeComboBox1->setEditText(QString::number(FontSize()));
    ShowChartFontInBoxes();
    NameToolBarControls(bar);
}

void TMainForm::ShowChartFontInBoxes()
{
    if (!FontNameComboBox1 || !FontSizeComboBox1)
        return;
    // The family the chart really draws in, also when the document names
    // none or one the machine lacks.
    const QString shown = TFontNameComboBox::FamilyName(QFontInfo(QFont(ChartFontName())).family());
    // A font the user chose on the closed box is shown already: taking it
    // again would move it to the top and the wheel would start over.
    if (FontNameComboBox1->FontName() != shown || FontNameComboBox1->currentText() != shown)
        FontNameComboBox1->SetFontName(shown);
    FontSizeComboBox1->SetFontName(shown);
}

void TMainForm::ApplyWindowFontToChart()
{
    SetFontName(TFontNameComboBox::FamilyName(QFontInfo(font()).family()));
    SetFontSize(QFontInfo(font()).pointSize());
}

void TMainForm::FontNameComboBox1Change()
{
    if (FontNameComboBox1->view()->isVisible())
        return;
    SetFontName(FontNameComboBox1->FontName());
}

void TMainForm::FontSizeComboBox1Change()
{
    bool number = false;
    const int size = FontSizeComboBox1->currentText().toInt(&number);
    SetFontSize(number ? size : ScaledFontSize());
}

void TMainForm::SetFontName(const QString& name)
{
    if (name == FontName())
        return;
    TMainFormViews::SetFontName(name);
    ShowChartFontInBoxes();
}

void TMainForm::SetFontSize(int size)
{
    if (size == FontSize())
        return;
    TMainFormViews::SetFontSize(size);
    if (FontSizeComboBox1)
        FontSizeComboBox1->setEditText(QString::number(size));
}

void TMainForm::UpdateRowSetControls(TRowSet value)
{
    if (!ToolButton12 || !ItemStructDropdownMenu())
        return;
    if (const QAction* item = ItemStructDropdownMenu()->actions().value(int(value)))
        ToolButton12->setIcon(item->icon());
}

void TMainForm::ShowZoomInToolBar(int percent, const QString& caption)
{
    if (!ZoomComboBox)
        return;
    ZoomComboBox->setCurrentIndex(ZoomComboBox->findText(QString::number(percent)));
    ZoomComboBox->setToolTip(caption);
}

void TMainForm::ShowTransparencyInToolBar(int percent, const QString& caption)
{
    if (!TransparenceComboBox)
        return;
    TransparenceComboBox->setCurrentIndex(TransparenceComboBox->findText(QString::number(percent)));
    TransparenceComboBox->setToolTip(caption);
}

// --- The splitter between chart and tables ----------------------------------------------------------------------

void TMainForm::HookSplitters()
{
    if (Splitter1())
        Splitter1()->OnCanResize = [this](TSplitter*, int& newSize, bool&) { Splitter1CanResize(newSize); };
    if (SmallTimeChartBar()) {
        SmallTimeChartBar()->OnResize = [this](TCollapsibleToolBar*) { CollapsibleToolBar1Resize(); };
        SmallTimeChartBar()->OnMaximize = [this](TCollapsibleToolBar*) { CollapsibleToolBar1Resize(); };
    }
}

void TMainForm::Splitter1CanResize(int& newSize)
{
    // The chart keeps room for a few rows under everything above it.
    if (TimeChart() && TimeChartPanel() && Splitter1())
        newSize = std::max(newSize, TimeChart()->mapTo(TimeChartPanel(), QPoint(0, 0)).y() + Splitter1()->MinSize());
}

void TMainForm::CollapsibleToolBar1Resize()
{
    TCollapsibleToolBar* bar = SmallTimeChartBar();
    if (!bar || !Splitter3())
        return;
    const bool expanded = bar->Maximized() && !bar->isHidden();
    Splitter3()->SetHandleShown(expanded);
    // The splitter keeps the room its pane had: the bar's new height is given
    // to it, the chart takes the rest.
    QList<int> sizes = Splitter3()->sizes();
    if (!bar->isHidden() && sizes.size() == 2 && sizes[0] != bar->maximumHeight()) {
        const int total = sizes[0] + sizes[1];
        sizes[0] = std::min(bar->maximumHeight(), total);
        sizes[1] = total - sizes[0];
        Splitter3()->setSizes(sizes);
    }
    if (expanded)
        bar->SetTabSizeMinimized(bar->height());
}

int TMainForm::DefaultTimeChartHeight(int total)
{
    // The tables keep a third of the height, enough for a header and a few
    // rows; the chart takes the rest.
    constexpr int MinTableHeight = 150;
    return std::max(total - std::max(total * 3 / 10, MinTableHeight), 0);
}
