#pragma once
// TColorPickerPopup: a popup of 40 standard colours in eight columns, with
// an optional default button and system colours, and a "mix colour" button
// that unfolds a mixer (a hexagon of blended cells, a row of greys and a
// brightness bar). The caller sets the current colour and an anchor
// rectangle, adjusts the window, runs it and, on OK, reads SelectedColor.
#include <functional>
#include "platform/Colors.h"

#include <QFrame>
#include <QRect>

#include <array>
#include <vector>

class QEventLoop;

class TColorPickerPopup : public QFrame
{
public:
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;
    static constexpr int StandardCount = 40;
    static constexpr int SystemCount = 25;
    static constexpr int CellSize = 18;
    static constexpr int Columns = 8;
    // Selection indexes besides the cells.
    static constexpr int NoCell = -1;
    static constexpr int MixButton = -2;
    static constexpr int DefaultButton = -3;

    struct TMixCell
    {
        int X = 0;
        int Y = 0;
        TColor Color = 0;
    };

    explicit TColorPickerPopup(QWidget* parent = nullptr);
    ~TColorPickerPopup() override;

    static TColor StandardColor(int index);
    static const char* StandardColorName(int index);

    TColor SelectedColor() const { return FSelectedColor; }
    // Chooses the cell (or mixer cell) of the colour; stores the colour unchanged.
    void SetSelectedColor(TColor color);
    int SelectedIndex() const { return FSelectedIndex; }
    int HoverIndex() const { return FHoverIndex; }
    // 0 none, k > 0 hexagon cell k - 1, k < 0 grey cell -(k + 1).
    int MixerSelection() const { return FMixerSelection; }
    bool MixerOpen() const { return FSelectedIndex == MixButton; }
    double Brightness() const { return FBrightness; }
    void SetAnchor(const QRect& anchor) { FAnchor = anchor; }
    const QRect& Anchor() const { return FAnchor; }
    bool ShowSystemColors() const { return FShowSystemColors; }
    void SetShowSystemColors(bool value);
    void SetDefaultText(const QString& text);
    const QString& MixText() const { return FMixText; }
    // The mix button's text, in the language in force.
    void SetMixText(const QString& text);
    // Gives the program's translation of a text; the mix text is "mix colour"
    // translated when this is set and each time the popup shows.
    void SetTranslate(std::function<QString(const QString&)> translate);

    // The height for the current selection and the place by the anchor,
    // kept on the screen.
    void AdjustWindow();
    // Where a popup of `size` shows by `anchor` on a screen of `screen`.
    static QPoint PlaceByAnchor(const QRect& anchor, const QSize& size, const QRect& screen);
    // Shows the popup and returns its result once it has closed.
    int Exec();
    int ModalResult() const { return FModalResult; }

    // Geometry, for painting and for a test that clicks a cell.
    QRect CellRect(int index) const;
    // The cell under a client point: 0..64, MixButton, DefaultButton or NoCell.
    int HitTest(const QPoint& point) const;
    const QRect& MixButtonRect() const { return FMixButtonRect; }
    const QRect& HexagonArea() const { return FHexagonArea; }
    const QRect& GreyArea() const { return FGreyArea; }
    const QRect& BrightnessBar() const { return FBrightnessBar; }
    int NormalHeight() const { return FClientRect.height(); }
    int HexagonHalfWidth() const { return FHexWidth; }
    int MixCellStep() const { return FCellStep; }
    const std::vector<TMixCell>& HexagonCells();
    const std::vector<TMixCell>& GreyCells();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Alt with the accelerator of the default text accepts the default
    // button; with that of the mix text it opens the mixer.
    bool AcceleratorPressed(const QKeyEvent* event);
    void hideEvent(QHideEvent* event) override;

    // The popup's shadow window; it shows where the display blends windows.
    class TDropShadow* Shadow() const { return FShadow; }

private:
    class TDropShadow* FShadow;
    void Layout();
    void BuildMixerCells();
    void Accept();
    void Cancel();
    int LastIndex() const { return FShowSystemColors ? StandardCount + SystemCount - 1 : StandardCount - 1; }
    bool CellExists(int index) const;
    int MoveHover(int key) const;
    bool HandleMixer(const QPoint& point, bool pressed);
    void PaintCell(class QPainter& painter, const QRect& rect, TColor color, bool selected, bool hovered);
    TColor CellColor(int index) const;

    TColor FSelectedColor = 0;
    int FSelectedIndex = NoCell;
    int FHoverIndex = NoCell;
    bool FShowSystemColors = false;
    QString FDefaultText;
    QString FMixText;
    std::function<QString(const QString&)> FTranslate;
    QRect FAnchor;
    int FModalResult = 0;
    QEventLoop* FLoop = nullptr;
    bool FLeftDown = false;

    int FMargin = 2;
    int FSpacing = 8;
    QRect FClientRect;
    QRect FDefaultButtonRect;
    QRect FMixButtonRect;
    QRect FSampleRect;
    QRect FHexagonArea;
    QRect FGreyArea;
    QRect FBrightnessBar;

    int FRings = 7;
    int FHexWidth = 66;
    int FCellStep = 11;
    std::array<double, 3> FCentre{1.0, 1.0, 1.0};
    double FBrightness = 1.0;
    std::vector<TMixCell> FHexCells;
    std::vector<TMixCell> FGreyCells;
    int FMixerSelection = 0;
    int FDragState = 0;
};
