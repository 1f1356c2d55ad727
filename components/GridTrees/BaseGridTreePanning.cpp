// Wheel panning: a middle click on a tree larger than its window marks an
// origin with an overlay in the viewport; the content then moves the way the
// mouse points, the faster the further it is from the origin (timer 4 does
// the moving). The cursor shows the directions that can move.
#include "components/GridTrees/BaseGridTree.h"

#include <QBitmap>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cstdlib>

namespace {

// Compared on each axis alone: 8 pixels from the origin still counts as resting on it, 9 does not.
// DetermineScrollDirections works with its own constant of the same value, and the two must stay
// equal or the cursor would show a direction in which nothing moves.
constexpr int PanningDeadZone = 8;
constexpr int PanningWindowSize = 32;

// Arrow heads around a centre dot; `directions` holds compass letters
// ("N", "S", "E", "W" and the diagonals "NE" and so on), one per arrow.
QPixmap DrawPanningPicture(const QStringList& directions, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::black);
    const QPointF centre(size / 2.0, size / 2.0);
    painter.drawEllipse(centre, 2.5, 2.5);
    // At size 32 the tips lie 14 pixels from the centre, which leaves 2 pixels so that the outline
    // is not cut off, and each head is 6.4 pixels long.
    const double reach = size / 2.0 - 2;
    const double head = size / 5.0;
    for (const QString& direction : directions) {
        double dx = 0;
        double dy = 0;
        if (direction.contains(QLatin1Char('N')))
            dy = -1;
        if (direction.contains(QLatin1Char('S')))
            dy = 1;
        if (direction.contains(QLatin1Char('E')))
            dx = 1;
        if (direction.contains(QLatin1Char('W')))
            dx = -1;
        // Scales diagonals to unit length: "NE" gives (1, -1), which becomes about (0.71, -0.71),
        // so its tip is as far from the centre as that of "N". A direction needs at least one
        // compass letter, or this would divide by zero.
        const double length = std::hypot(dx, dy);
        dx /= length;
        dy /= length;
        const QPointF tip = centre + QPointF(dx, dy) * reach;
        const QPointF base = tip - QPointF(dx, dy) * head;
        // The direction turned by a right angle; the base corners lie this far to either side of
        // the arrow's axis.
        const QPointF side(-dy * head * 0.7, dx * head * 0.7);
        QPainterPath path;
        path.moveTo(tip);
        path.lineTo(base + side);
        path.lineTo(base - side);
        path.closeSubpath();
        painter.drawPath(path);
    }
    return pixmap;
}

// The arrows each panning cursor and origin picture shows, by name.
QStringList PanningArrows(const QString& name)
{
    static const QHash<QString, QStringList> arrows = {
        {QStringLiteral("VT_MOVEALL"),
         {QStringLiteral("N"), QStringLiteral("S"), QStringLiteral("E"), QStringLiteral("W")}},
        {QStringLiteral("VT_MOVEEW"), {QStringLiteral("E"), QStringLiteral("W")}},
        {QStringLiteral("VT_MOVENS"), {QStringLiteral("N"), QStringLiteral("S")}},
        {QStringLiteral("VT_MOVEN"), {QStringLiteral("N")}},
        {QStringLiteral("VT_MOVES"), {QStringLiteral("S")}},
        {QStringLiteral("VT_MOVEE"), {QStringLiteral("E")}},
        {QStringLiteral("VT_MOVEW"), {QStringLiteral("W")}},
        {QStringLiteral("VT_MOVENE"), {QStringLiteral("NE")}},
        {QStringLiteral("VT_MOVENW"), {QStringLiteral("NW")}},
        {QStringLiteral("VT_MOVESE"), {QStringLiteral("SE")}},
        {QStringLiteral("VT_MOVESW"), {QStringLiteral("SW")}},
    };
    // An unknown name yields an empty list, and the picture is then the centre dot alone.
    return arrows.value(name);
}

QCursor PanningCursor(const QString& name)
{
    // Each cursor is drawn on first use and kept until the program ends. No hot spot is given, so
    // Qt uses the picture's middle and the dot sits on the mouse position.
    static QHash<QString, QCursor> cursors;
    auto found = cursors.find(name);
    if (found == cursors.end())
        found = cursors.insert(name, QCursor(DrawPanningPicture(PanningArrows(name), 32)));
    return *found;
}

// The marker at the panning origin; the mouse passes through it.
class TPanningWindow : public QWidget
{
public:
    TPanningWindow(QWidget* parent, const QString& imageName)
        : QWidget(parent), FImage(DrawPanningPicture(PanningArrows(imageName), PanningWindowSize))
    {
        setObjectName(imageName);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        resize(PanningWindowSize, PanningWindowSize);
        // Shaped by the picture, so that the rows around it stay visible.
        setMask(FImage.createHeuristicMask());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, FImage);
    }

private:
    QPixmap FImage;
};

} // namespace

// The overlay is centred on the given position, but directions and speed are measured from
// FLastClickPos, so both must name the same point when this is called. StopWheelPanning undoes the
// states, the mouse grab, the timer and the overlay.
void TBaseGridTree::StartWheelPanning(QPoint position)
{
    // Auto-scrolling shares this timer, so a delay it may have left running ends before panning
    // starts its own.
    FTimers.KillTimer(ScrollTimer);
    DoStateChange(tsWheelPanning | tsWheelScrolling);
    const bool canX = FRangeX > ClientWidth();
    const bool canY = FRangeY > ClientHeight();
    const QString image = canX && canY ? QStringLiteral("VT_MOVEALL")
                          : canX       ? QStringLiteral("VT_MOVEEW")
                                       : QStringLiteral("VT_MOVENS");
    // An overlay left from an earlier start goes first, so that only one marks the origin.
    delete FPanningWindow.data();
    FPanningWindow = new TPanningWindow(viewport(), image);
    // Half the size is taken off to centre the picture: a click at (100, 60) puts its corner at
    // (84, 44).
    FPanningWindow->move(position - QPoint(PanningWindowSize / 2, PanningWindowSize / 2));
    FPanningWindow->show();
    FPanningWindow->raise();
    // With the grab, movements outside the viewport still arrive, so the user can pull far away
    // from the origin for more speed.
    viewport()->grabMouse();
    // Forgetting the last name makes AdjustPanningCursor set a cursor even when the same one was
    // shown last.
    FPanningCursorName.clear();
    AdjustPanningCursor(position.x(), position.y());
    FTimers.SetTimer(ScrollTimer, 20);
}

void TBaseGridTree::StopWheelPanning()
{
    // Losing the focus and hiding call this without asking whether panning runs. Without the test
    // they would release a mouse grab and reset a cursor that panning does not own.
    if (!InState(tsWheelPanning | tsWheelScrolling))
        return;
    FTimers.KillTimer(ScrollTimer);
    viewport()->releaseMouse();
    // The states go before UpdateTreeCursor runs, so that the ordinary cursor is chosen for a tree
    // that no longer pans.
    DoStateChange(0, tsWheelPanning | tsWheelScrolling);
    delete FPanningWindow.data();
    FPanningCursorName.clear();
    viewport()->unsetCursor();
    UpdateTreeCursor(FLastMousePos);
}

void TBaseGridTree::AdjustPanningCursor(int x, int y)
{
    const bool canX = FRangeX > ClientWidth();
    const bool canY = FRangeY > ClientHeight();
    const int dx = x - FLastClickPos.x();
    const int dy = y - FLastClickPos.y();
    QString name;
    if (std::abs(dx) <= PanningDeadZone && std::abs(dy) <= PanningDeadZone) {
        name = canX && canY ? QStringLiteral("VT_MOVEALL")
               : canX       ? QStringLiteral("VT_MOVEEW")
                            : QStringLiteral("VT_MOVENS");
    } else {
        QString vertical;
        QString horizontal;
        // An axis adds its letter only if the content exceeds the window there and the mouse has
        // left the dead zone on that axis. With both axes free, an offset of (20, -5) gives
        // "VT_MOVEE" and (20, -12) gives "VT_MOVENE"; the vertical letter comes first, as in the
        // names of the arrow table.
        if (canY && std::abs(dy) > PanningDeadZone)
            vertical = dy < 0 ? QStringLiteral("N") : QStringLiteral("S");
        if (canX && std::abs(dx) > PanningDeadZone)
            horizontal = dx < 0 ? QStringLiteral("W") : QStringLiteral("E");
        // Reached when the mouse is far away only along an axis that cannot scroll; the cursor
        // then looks as it does at the origin.
        if (vertical.isEmpty() && horizontal.isEmpty())
            name = canX && canY ? QStringLiteral("VT_MOVEALL")
                   : canX       ? QStringLiteral("VT_MOVEEW")
                                : QStringLiteral("VT_MOVENS");
        else
            name = QStringLiteral("VT_MOVE") + vertical + horizontal;
    }
    if (name != FPanningCursorName) {
        FPanningCursorName = name;
        viewport()->setCursor(PanningCursor(name));
    }
}
