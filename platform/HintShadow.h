#pragma once
// The one hint-window kind of the program: every tooltip (a control's hint,
// the tree's hint window, the chart's hints) is a window of this class. It
// is a tool-tip window, which the desktop shadows where it shadows such
// windows; it paints a shadow of its own only where the display blends
// windows (Wayland, or X11 with a compositor running). Elsewhere it draws
// no shadow and keeps no margin, since an unblended margin shows black.
#include <QFont>
#include <QPointer>
#include <QWidget>

#include <optional>

class TShadowedHintWindow : public QWidget
{
public:
    TShadowedHintWindow();

    // Whether the display blends windows now; tests may decide it.
    static bool DisplayBlendsWindows();
    static void SetDisplayBlendsWindows(std::optional<bool> value);

    // Where the shadow goes around the face: right and bottom, or nothing.
    QMargins ShadowMargins() const { return FShadowMargins; }
    // The hint's face in the window's coordinates.
    QRect FaceRect() const { return rect().marginsRemoved(FShadowMargins); }
    // The face in screen coordinates; the window grows by the shadow.
    QRect FaceGeometry() const { return geometry().marginsRemoved(FShadowMargins); }
    void SetFaceGeometry(const QRect& face);

protected:
    void paintEvent(QPaintEvent* event) override;
    // The face itself: a frame around the hint's text on the hint colour.
    virtual void PaintFace(QPainter& painter, const QRect& face);

private:
    void PaintShadow(QPainter& painter);

    QMargins FShadowMargins;
};

// The shadow a popup casts right and below it, where the display blends
// windows: a window of its own that follows the popup and covers only the
// band beside it. Made for a popup, it goes with it.
class TDropShadow : public QWidget
{
public:
    explicit TDropShadow(QWidget* popup);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Follow();

    QWidget* FPopup;
    bool FEnabled = false;
};

// A shadow band right and below `face`, darker toward it.
void PaintDropShadow(QPainter& painter, const QRect& face);
// How far the shadow reaches beyond the face.
constexpr int DropShadowDepth = 4;

// The text hints of controls and of owner-drawn surfaces (the chart, the
// legends, the header). Installed once at start-up, before any window, so
// that the first hint already shows in a shadowed hint window; every
// widget's tool tip goes there.
namespace HintWindow {

void Install();
bool Installed();
// Shows `text` (plain) for `widget` at `globalPos`; it hides when the mouse
// leaves `rect` (widget coordinates; the whole widget when empty).
void ShowText(const QPoint& globalPos, const QString& text, QWidget* widget, const QRect& rect = QRect());
void HideText();
// The text shown now, empty when none.
QString Text();
// The shared text hint window, or null before the first hint.
TShadowedHintWindow* Window();

} // namespace HintWindow
