#pragma once
// A horizontal bar with a tab at its left edge: a click on the tab
// collapses the bar to a thin strip that shows only the tab and the bar's
// caption, and a second click expands it to the height it had. Content goes
// into Client().
#include "platform/Colors.h"

#include <QWidget>

#include <functional>

class TCollapsibleToolBar : public QWidget
{
public:
    explicit TCollapsibleToolBar(QWidget* parent = nullptr);

    // The widget that holds the bar's content; hidden while collapsed.
    QWidget* Client() const { return FClient; }

    // Expanded (true) or collapsed.
    bool Maximized() const { return FMaximized; }
    void SetMaximized(bool value);
    // The full height: while collapsed, the height to expand to. Setting it
    // while collapsed only changes that.
    int Height() const;
    void SetHeight(int value);
    // Expanded, the height follows the content's instead of Height().
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);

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
    // The content's place and the bar's height for the state.
    void UpdateFrame();
    void PaintExpandedTab(QPainter& painter, const QRect& tab, const QColor& face);
    void PaintCollapsedTab(QPainter& painter, const QRect& tab, const QColor& face);

    QWidget* FClient;
    bool FMaximized = true;
    bool FAutoSize = false;
    int FFullHeight = 0;
    int FTabSizeMaximized = 10;
    int FTabSizeMinimized = 62;
    int FTabIndent = 4;
    QString FCaption;
    bool FPressed = false;
    bool FHot = false;
};
