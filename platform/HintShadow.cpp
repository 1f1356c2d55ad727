/*
 * Shows tool tips in one reusable window with a painted shadow, and gives other popups a shadow
 * window of their own. An application-wide event filter turns a widget's tool-tip request into
 * HintWindow::ShowText, which sizes and places the face, then calls SetFaceGeometry to add the
 * shadow margins before showing. The same filter hides the hint when its owner gets a leave,
 * press, key or wheel event, or a mouse move outside the hint's area. TDropShadow instead listens
 * to its popup and follows when that is shown, hidden, moved or resized. Both kinds ask
 * DisplayBlendsWindows whether a shadow can be shown.
 */
#include "platform/HintShadow.h"

#include "platform/Colors.h"
#include "platform/X11Display.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>

namespace {

std::optional<bool> ForcedBlending;

} // namespace

TShadowedHintWindow::TShadowedHintWindow()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::WindowTransparentForInput | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

bool TShadowedHintWindow::DisplayBlendsWindows()
{
    if (ForcedBlending)
        return *ForcedBlending;
    // Wayland always composes; on X11 only a running compositor blends.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return true;
    return orvx11::CompositorRunning();
}

void TShadowedHintWindow::SetDisplayBlendsWindows(std::optional<bool> value)
{
    ForcedBlending = value;
}

void TShadowedHintWindow::SetFaceGeometry(const QRect& face)
{
    // Decided at each showing: a compositor may have started or stopped.
    const bool blends = DisplayBlendsWindows();
    if (blends != testAttribute(Qt::WA_TranslucentBackground)) {
        // A window's translucency is fixed when its native window is made.
        if (windowHandle())
            destroy();
        setAttribute(Qt::WA_TranslucentBackground, blends);
    }
    // Without margins the face fills the whole window, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent, !blends);
    // A face of 100 x 20 gets a window of 104 x 24. FaceRect and FaceGeometry subtract these
    // margins again, so they must change together with the geometry.
    FShadowMargins = blends ? QMargins(0, 0, DropShadowDepth, DropShadowDepth) : QMargins();
    setGeometry(face.marginsAdded(FShadowMargins));
}

void TShadowedHintWindow::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    if (!FShadowMargins.isNull()) {
        // Source replaces the pixels, alpha included; drawing transparent over them in the usual
        // mode would change nothing.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        PaintShadow(painter);
    }
    PaintFace(painter, FaceRect());
}

void TShadowedHintWindow::PaintShadow(QPainter& painter)
{
    PaintDropShadow(painter, FaceRect());
}

void PaintDropShadow(QPainter& painter, const QRect& face)
{
    // Soft toward its edges: layers that grow darker toward the face; the
    // face itself is left as it is.
    painter.save();
    // united() gives the bounding rectangle of both, so taking the face away leaves an L along its
    // right and bottom edges.
    painter.setClipRegion(QRegion(face.translated(DropShadowDepth, DropShadowDepth).united(face)) - QRegion(face));
    // Alpha runs 24, 36, 48, 60 from the outermost layer in. The layers overlap, so a pixel right
    // beside the face lies under all four, and one at the outer edge under the first alone.
    for (int i = DropShadowDepth; i >= 1; --i)
        painter.fillRect(face.translated(i, i), QColor(0, 0, 0, 24 + 12 * (DropShadowDepth - i)));
    painter.restore();
}

TDropShadow::TDropShadow(QWidget* popup)
    : QWidget(nullptr,
              Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput),
      FPopup(popup)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    popup->installEventFilter(this);
    // The shadow has no parent widget, so this connection is what ends it; the deletion waits for
    // the event loop.
    connect(popup, &QObject::destroyed, this, &QObject::deleteLater);
}

void TDropShadow::SetEnabled(bool value)
{
    FEnabled = value;
    Follow();
}

bool TDropShadow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FPopup) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
            Follow();
            break;
        default:
            break;
        }
    }
    return false;
}

void TDropShadow::Follow()
{
    // Only a display that blends windows shows a translucent band; any
    // other would show it black.
    if (!FEnabled || !FPopup->isVisible() || !TShadowedHintWindow::DisplayBlendsWindows()) {
        hide();
        return;
    }
    const QRect popup = FPopup->geometry();
    setGeometry(popup.adjusted(0, 0, DropShadowDepth, DropShadowDepth));
    // The band beside the popup only: nothing of it lies over the popup.
    setMask(QRegion(rect()) - QRegion(QRect(QPoint(0, 0), popup.size())));
    show();
    // Showing the shadow may put it above the popup, so the popup is raised again.
    FPopup->raise();
    update();
}

void TDropShadow::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    PaintDropShadow(painter, QRect(QPoint(0, 0), FPopup->size()));
}

void TShadowedHintWindow::PaintFace(QPainter& painter, const QRect& face)
{
    painter.fillRect(face, ColorToQColor(clInfoBk));
    painter.setPen(Qt::black);
    // A one-pixel pen also draws at the right and bottom coordinates, hence one less each way to
    // stay inside the face.
    painter.drawRect(face.adjusted(0, 0, -1, -1));
}

namespace {

// The shared window of text hints: the face paints the text.
class TTextHintWindow : public TShadowedHintWindow
{
public:
    QString Text;
    // Clears itself when the widget is deleted, so the filter no longer matches a dead owner.
    QPointer<QWidget> Owner;
    QRect Area; // global

protected:
    void PaintFace(QPainter& painter, const QRect& face) override
    {
        TShadowedHintWindow::PaintFace(painter, face);
        painter.setPen(ColorToQColor(clInfoText));
        painter.setFont(font());
        // These insets belong with the extra size that ShowText adds to the measured text; change
        // both together.
        painter.drawText(face.adjusted(4, 2, -3, -2), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextExpandTabs, Text);
    }
};

QPointer<TTextHintWindow> SharedWindow;
bool InstalledFilter = false;

// Every widget's tool tip, and the hint's end when the mouse leaves what
// it explains or the user acts.
class THintFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ToolTip: {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (!widget)
                break;
            // Widgets that explain their parts themselves answer first; a
            // plain tool tip goes to the hint window.
            const QString tip = widget->toolTip();
            if (tip.isEmpty())
                break;
            const auto* help = static_cast<QHelpEvent*>(event);
            // A rich-text tool tip shows as the text a reader sees.
            QString text = tip;
            if (Qt::mightBeRichText(tip)) {
                QTextDocument document;
                document.setHtml(tip);
                text = document.toPlainText();
            }
            HintWindow::ShowText(help->globalPos(), text, widget);
            // Stops the event here, or Qt's default handling would show its own tool tip as well.
            return true;
        }
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::Wheel:
            if (SharedWindow && SharedWindow->isVisible() && SharedWindow->Owner == watched)
                HintWindow::HideText();
            break;
        case QEvent::MouseMove:
            // Qt sends moves without a pressed button only to widgets with mouse tracking; for
            // others the Leave case ends the hint.
            if (SharedWindow && SharedWindow->isVisible() && SharedWindow->Owner == watched &&
                !SharedWindow->Area.contains(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()))
                HintWindow::HideText();
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

namespace HintWindow {

void Install()
{
    if (InstalledFilter || !qApp)
        return;
    InstalledFilter = true;
    qApp->installEventFilter(new THintFilter(qApp));
}

bool Installed()
{
    return InstalledFilter;
}

void ShowText(const QPoint& globalPos, const QString& text, QWidget* widget, const QRect& rect)
{
    if (text.isEmpty()) {
        HideText();
        return;
    }
    if (!SharedWindow) {
        SharedWindow = new TTextHintWindow;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, SharedWindow, &QObject::deleteLater);
    }
    TTextHintWindow& window = *SharedWindow;
    window.Text = text;
    window.Owner = widget;
    // Kept in screen coordinates, to compare directly with mouse positions. Without a widget there
    // is no owner, so no event in the filter hides the hint.
    window.Area = widget ? (rect.isEmpty() ? QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size())
                                           : QRect(widget->mapToGlobal(rect.topLeft()), rect.size()))
                         : QRect();
    window.setFont(QApplication::font("QTipLabel"));
    const QFontMetrics metrics(window.font());
    const QRect bounds = metrics.boundingRect(QRect(0, 0, 600, 10000), Qt::TextExpandTabs | Qt::TextWordWrap, text);
    // Text measuring 100 x 14 gives a face of 108 x 18, just below and right of the point.
    QRect face(globalPos + QPoint(2, 16), bounds.size() + QSize(4 + 3 + 1, 2 + 2));
    // On the screen that shows the point.
    if (QScreen* screen = QGuiApplication::screenAt(globalPos)) {
        const QRect room = screen->availableGeometry();
        if (face.right() > room.right())
            face.moveRight(room.right());
        // Flipped above the point rather than pushed up, which could put the hint under the mouse:
        // for a point at y = 1070 the face ends at 1066.
        if (face.bottom() > room.bottom())
            face.moveBottom(globalPos.y() - 4);
        // Left and top come last, so a face too big for the screen shows its beginning.
        face.moveLeft(std::max(face.left(), room.left()));
        face.moveTop(std::max(face.top(), room.top()));
    }
    window.SetFaceGeometry(face);
    if (widget && widget->window()->windowHandle()) {
        // SetFaceGeometry may have destroyed the previous native window, so this step has to
        // follow it.
        window.winId(); // the native window, to be given its parent
        window.windowHandle()->setTransientParent(widget->window()->windowHandle());
    }
    window.show();
    window.raise();
    // A hint already visible with the same geometry could otherwise keep showing the old text.
    window.update();
}

void HideText()
{
    if (SharedWindow) {
        SharedWindow->hide();
        SharedWindow->Text.clear();
    }
}

QString Text()
{
    return SharedWindow && SharedWindow->isVisible() ? SharedWindow->Text : QString();
}

TShadowedHintWindow* Window()
{
    return SharedWindow;
}

} // namespace HintWindow
