/*
 * Shows a borderless window with a picture drawn in code, and lays a framed version text and a
 * status line over it. The constructor creates the child widgets and then shows the window itself;
 * showing runs FormShow, which sizes the version text, stacks the layers and centres the window.
 * The timer is only prepared here: once started elsewhere, its first timeout hides the window
 * without destroying it.
 */
#include "app/FormSplash.h"

#include "document/Language.h"
#include "document/Version.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

namespace {

// Four pixels more than the picture each way, so the centred picture keeps a two-pixel margin in
// which the box line is drawn.
constexpr int ClientWidth = 404;
constexpr int ClientHeight = 304;
constexpr int PictureWidth = 400;
constexpr int PictureHeight = 300;

// The rounded frame behind the version text.
class TRoundedFrame : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QColor(0x49, 0x64, 0x70));
        painter.setBrush(QColor(0xCC, 0xE5, 0xF0));
        // The half-pixel inset puts the one-pixel outline on pixel centres, so it stays sharp and
        // is not clipped at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
};

} // namespace

TSplashForm::TSplashForm(QWidget* mainWindow)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FMainWindow(mainWindow)
{
    setWindowTitle(TranslateText(QStringLiteral("Information")));
    // Closing the main window ends the program even while this one shows.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(ClientWidth, ClientHeight);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    setPalette(colours);

    FPicture = new QLabel(this);
    FPicture->setFrameShape(QFrame::Box);
    FPicture->setLineWidth(1);
    FPicture->setGeometry(0, 0, ClientWidth, ClientHeight);
    FPicture->setAlignment(Qt::AlignCenter);
    FPicture->setPixmap(Picture());

    FVersionFrame = new TRoundedFrame(this);
    FVersionLabel = new QLabel(this);
    FVersionLabel->setAttribute(Qt::WA_TranslucentBackground);
    FStatusLabel = new QLabel(QStringLiteral("Orv wird initialisiert..."), this);
    FStatusLabel->setGeometry(10, ClientHeight - 26, ClientWidth - 20, 20);

    FTimer = new QTimer(this);
    FTimer->setInterval(2000);
    connect(FTimer, &QTimer::timeout, this, [this] { TimerTimer(); });

    // Must come after the children are created, since showEvent leads to FormShow, which uses the
    // labels and the frame. The repaint draws at once, without waiting for an event loop.
    show();
    repaint();
}

void TSplashForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FormShow();
}

// Runs at each show, so a main window set later counts from the next show on.
void TSplashForm::FormShow()
{
    FVersionLabel->setText(TranslateFormat(QStringLiteral("Version %s"), {GetVersionString()}));
    FVersionLabel->adjustSize();
    // Read only after adjustSize, as the text sets the width. A label 100 wide starts at 404 - 100
    // - 16 = 288, its frame at 285 with width 105.
    const int labelWidth = FVersionLabel->width();
    FVersionLabel->move(ClientWidth - labelWidth - 16, 236);
    FVersionFrame->setGeometry(FVersionLabel->x() - 3, FVersionLabel->y() - 2, labelWidth + 5,
                               FVersionLabel->height() + 4);
    // The order matters: the picture, lowered last, ends up at the very bottom with the frame just
    // above it. The other way round the picture would cover the frame.
    FVersionFrame->lower();
    FPicture->lower();

    QRect area;
    if (FMainWindow)
        area = FMainWindow->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // With neither a main window nor a screen the area stays invalid and the window is not moved.
    if (area.isValid())
        move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
}

void TSplashForm::keyPressEvent(QKeyEvent* event)
{
    // Start-up's window is not for the user to dismiss; the modal about box is.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && isModal()) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TSplashForm::TimerTimer()
{
    // The timer repeats, so without the stop it would hide the window again two seconds after a
    // later show.
    FTimer->stop();
    hide();
}

QPixmap TSplashForm::Picture()
{
    QPixmap picture(PictureWidth, PictureHeight);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);

    // A small plan: day columns, free days and a few bars on five rows.
    const QRect chart(24, 96, 352, 120);
    const int days = 16;
    const double dayWidth = chart.width() / double(days);
    for (int day = 0; day < days; ++day) {
        const QRectF column(chart.left() + day * dayWidth, chart.top(), dayWidth, chart.height());
        // Shades the last two columns of each run of seven: 5, 6, 12 and 13 of the 16.
        if (day % 7 == 5 || day % 7 == 6)
            painter.fillRect(column, QColor(0xCC, 0xE5, 0xF0));
        painter.setPen(QColor(0x92, 0xCA, 0xE0));
        painter.drawLine(column.topLeft(), column.bottomLeft());
    }
    const int rows = 5;
    const double rowHeight = chart.height() / double(rows);
    const struct
    {
        int Row;
        int First;
        int Length;
        QColor Colour;
    } bars[] = {
        {0, 0, 5, QColor(0x80, 0xC0, 0xE0)}, {0, 7, 4, QColor(0xF0, 0xC0, 0x40)}, {1, 2, 7, QColor(0x60, 0xC0, 0x60)},
        {2, 1, 3, QColor(0xF0, 0x80, 0x80)}, {2, 8, 6, QColor(0x80, 0xC0, 0xE0)}, {3, 4, 5, QColor(0xF0, 0xC0, 0x40)},
        {4, 0, 2, QColor(0x60, 0xC0, 0x60)}, {4, 9, 5, QColor(0xF0, 0x80, 0x80)},
    };
    for (const auto& bar : bars) {
        // A column is 352 / 16 = 22 wide and a row 120 / 5 = 24 high, so the bar {0, 7, 4} starts
        // at x = 24 + 154 + 1 = 179, y = 100 and measures 86 by 16.
        const QRectF box(chart.left() + bar.First * dayWidth + 1, chart.top() + bar.Row * rowHeight + 4,
                         bar.Length * dayWidth - 2, rowHeight - 8);
        painter.setPen(bar.Colour.darker(140));
        painter.setBrush(bar.Colour);
        painter.drawRoundedRect(box, 3, 3);
    }
    painter.setPen(QColor(0x49, 0x64, 0x70));
    painter.setBrush(Qt::NoBrush);
    // Drawn after columns and bars so that the outline lies over their edges; the empty brush
    // keeps it from filling the chart.
    painter.drawRect(chart);

    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(44);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(QColor(0x62, 0x87, 0x97));
    painter.drawText(QRect(24, 20, 352, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Orv"));
    return picture;
}
