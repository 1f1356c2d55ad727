#pragma once
// A bar with a tab at its start: a click on the tab collapses the bar to a
// thin strip that shows only the tab and the bar's caption, and a second
// click expands it to the size it had. A bar aligned to the top or bottom
// lies horizontally, with the tab at its left edge, and collapses in
// height; one aligned left or right stands, with the tab at its top, and
// collapses in width. Content goes into Client().
#include "platform/Colors.h"

#include <QWidget>

#include <functional>

// Where the bar sits in its window; it decides which way the bar lies.
enum TAlign
{
    alNone,
    alTop,
    alBottom,
    alLeft,
    alRight,
    alClient,
};

class TCollapsibleToolBar : public QWidget
{
public:
    explicit TCollapsibleToolBar(QWidget* parent = nullptr);

    // The widget that holds the bar's content; hidden while collapsed.
    QWidget* Client() const { return FClient; }

    // Expanded (true) or collapsed.
    bool Maximized() const { return FMaximized; }
    void SetMaximized(bool value);
    // The full height of a lying bar: while collapsed, the height to expand
    // to. Setting it while collapsed only changes that. Width() is the same
    // for a standing bar.
    int Height() const;
    void SetHeight(int value);
    int Width() const;
    void SetWidth(int value);
    // Expanded, the bar's thickness follows the content's. Collapsing keeps
    // the value and clears it; expanding gives it back.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign value);
    // The bar stands: its tab at the top, collapsing in width.
    bool Vertical() const;
    // Without the tab the whole bar is content and nothing collapses it.
    bool ShowTab() const { return FShowTab; }
    void SetShowTab(bool value);

    // The tab's thickness across the bar; also the collapsed bar's height.
    int TabSizeMaximized() const { return FTabSizeMaximized; }
    void SetTabSizeMaximized(int value);
    // The tab's length along the collapsed bar.
    int TabSizeMinimized() const { return FTabSizeMinimized; }
    void SetTabSizeMinimized(int value);
    // The gap between the tab and the content while expanded.
    int TabIndent() const { return FTabIndent; }
    void SetTabIndent(int value);
    // Drawn beside the tab while collapsed.
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& value);

    TColor TabColor = clBtnFace;
    TColor TabHighlightColor = RGBToColor(0xCF, 0xCF, 0xFF);
    TColor ArrowColor = RGBToColor(0, 0, 0x80);
    TColor TextureColor1 = RGBToColor(0xFF, 0xFF, 0xFF);
    TColor TextureColor2 = RGBToColor(0, 0, 0x80);

    // The tab in the bar's coordinates.
    QRect TabRect() const;

    // After expanding and after collapsing; after every change of size.
    std::function<void(TCollapsibleToolBar* sender)> OnMaximize;
    std::function<void(TCollapsibleToolBar* sender)> OnRestore;
    std::function<void(TCollapsibleToolBar* sender)> OnResize;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The content's place and the bar's thickness for the state.
    void UpdateFrame();
    // The bar's extent across and along itself.
    int Thickness() const { return Vertical() ? width() : height(); }
    int FullSize() const;
    void SetFullSize(int value);
    void PaintExpandedTab(QPainter& painter, const QRect& tab, const QColor& face);
    void PaintCollapsedTab(QPainter& painter, const QRect& tab, const QColor& face);
    void PaintCaption(QPainter& painter, const QRect& tab);

    QWidget* FClient;
    bool FMaximized = true;
    bool FAutoSize = false;
    // The auto-size to give back on expanding.
    bool FSavedAutoSize = false;
    bool FShowTab = true;
    TAlign FAlign = alTop;
    int FFullSize = 0;
    int FTabSizeMaximized = 10;
    int FTabSizeMinimized = 62;
    int FTabIndent = 4;
    QString FCaption;
    bool FPressed = false;
    bool FHot = false;
};
