#pragma once
// Flat menus: the menu bar and every popup menu of the program drawn flat,
// with an icon strip on the left, a framed selection, framed check and radio
// marks, and shortcuts right-aligned. TFlatMenuPainter holds the settings and does
// the measuring and drawing of one item; TFlatMenuStyle hands Qt's menu
// items to it, so that every menu of every window that has no style of its
// own is drawn alike, items added at run time included.
#include "platform/Colors.h"

#include <QFont>
#include <QImage>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include <functional>
#include <vector>

class QPainter;
class QPalette;

// --- Colour helpers (system colours resolve through the palette) --------------------------------------------------
// Lightens: each channel moves `percent` (at most 100) of the way to 255.
TColor NewColor(TColor color, int percent, const QPalette& palette);
// Darkens: red and blue less `value`, green less `value` - 2, clamped to 0..255.
TColor GetShadeColor(TColor color, int value, const QPalette& palette);
// A grey as bright as the colour's mean plus `value`, at most 240.
TColor GrayColor(TColor color, int value, const QPalette& palette);

// The colours an item is painted in, derived from the settings and the
// palette once per change of either.
struct TFlatMenuColors
{
    TColor PaintColor = clNone;         // item background
    TColor PaintIconBackColor = clNone; // icon strip
    TColor PaintSelectColor = clNone;   // selection fill
    TColor PaintSelectBorderColor = clNone;
    TColor PaintSelectFontColor = clNone;
    TColor CheckBoxFillColor = clNone;
    TColor CheckBoxFillSelectedColor = clNone;
    TColor PaintCheckedColor = clNone;
    TColor PaintMenuBarColor = clNone;
    TColor PaintDisabledColor = clNone;
    TColor PaintSeparatorColor = clNone;
    TColor PopupBorderColor = clNone;
    TColor PopupShadowColor = clNone;
};

// One item as it is measured and drawn.
struct TFlatMenuItem
{
    QString Caption;  // "&" marks the access key
    QString ShortCut; // the shortcut's text; empty without one
    bool Separator = false;
    bool OnMenuBar = false;
    bool HasSubMenu = false;
    bool Enabled = true;
    bool Selected = false; // popup: the highlighted item; menu bar: its menu is open
    bool Hot = false;      // menu bar only: the mouse is over it
    bool Checked = false;
    bool Radio = false;
    bool Default = false;
    bool RightToLeft = false; // the menu reads from the right: every horizontal rule is mirrored
    QImage Icon;              // null: none
};

class TFlatMenuPainter
{
public:
    // The main window's settings: a small "Arial" font, colours from the system.
    TFlatMenuPainter();

    int DimLevel = 30;  // percent by which the icons of items at rest are lightened
    int GrayLevel = 10; // brightness added to the greyed icons of disabled items
    QFont Font;
    TColor FontColor = clWindowText;
    TColor Color = clBtnFace;
    bool DrawMenuBar = true;
    TColor IconBackColor = clBtnFace;
    TColor MenuBarColor = clBtnFace;
    TColor SelectColor = clHighlight;
    TColor SelectBorderColor = clHighlight;
    TColor SelectFontColor = clWindowText;
    TColor DisabledColor = clInactiveCaption;
    TColor SeparatorColor = clBtnFace;
    TColor CheckedColor = clHighlight;
    int IconWidth = 24;
    bool DrawSelect = true;
    bool UseSystemColors = true;
    bool UseDimColor = false;
    bool Gradient = false; // popup items fade from the icon strip across the item
    bool FlatMenu = false; // popup windows get a flat frame and a shadow

    // `highColor`: the surface has 16 bits per pixel or more.
    TFlatMenuColors DeriveColors(const QPalette& palette, bool highColor) const;
    // The item's size; never less than `incoming` (but a separator is 4 high).
    QSize MeasureItem(const TFlatMenuItem& item, QSize incoming) const;
    // Paints the item into `rect`, background included.
    void DrawItem(QPainter& painter, const QRect& rect, const TFlatMenuItem& item, const TFlatMenuColors& colors,
                  const QPalette& palette) const;
    // Columns lightening from the icon strip's colour across `rect`.
    void DrawGradient(QPainter& painter, const QRect& rect, const TFlatMenuColors& colors, const QPalette& palette,
                      bool rightToLeft) const;
    // A flat popup window's frame in `window`, two pixels short at the right
    // and bottom, where its shadow lies.
    void DrawWindowBorder(QPainter& painter, const QRect& window, const TFlatMenuColors& colors,
                          const QPalette& palette, bool rightToLeft) const;
    // A text colour that reads on `background`.
    TColor GetTextColor(TColor background, const QPalette& palette) const;

private:
    void DrawPopupItem(QPainter& painter, const QRect& rect, const TFlatMenuItem& item, const TFlatMenuColors& colors,
                       const QPalette& palette) const;
    void DrawMenuBarItem(QPainter& painter, const QRect& rect, const TFlatMenuItem& item, const TFlatMenuColors& colors,
                         const QPalette& palette) const;
    void DrawItemFrame(QPainter& painter, const QRect& rect, const TFlatMenuColors& colors,
                       const QPalette& palette) const;
    void DrawCheckedItem(QPainter& painter, const QRect& area, const TFlatMenuItem& item, bool withIcon,
                         const TFlatMenuColors& colors, const QPalette& palette) const;
    // `mirrorAxis`: left + right of a right-to-left item, 0 otherwise.
    void DrawIcon(QPainter& painter, const QRect& strip, const TFlatMenuItem& item, bool highlighted,
                  const TFlatMenuColors& colors, const QPalette& palette, int mirrorAxis = 0) const;
    void DrawItemText(QPainter& painter, const QRect& rect, const TFlatMenuItem& item, bool highlighted,
                      QColor background, const TFlatMenuColors& colors, const QPalette& palette) const;
};

// Qt's menus and menu bars drawn by a TFlatMenuPainter; everything else by the base style.
class TFlatMenuStyle : public QProxyStyle
{
public:
    explicit TFlatMenuStyle(const TFlatMenuPainter& menu, QStyle* base = nullptr);

    // Where the settings come from at each use, so that later changes of a
    // component's settings take effect: `source` answers the settings, or
    // nothing while the component is inactive, which hands the menus to the
    // base style. `fallback` stands in once the component is gone.
    void SetSource(std::function<const TFlatMenuPainter*(bool& gone)> source, const TFlatMenuPainter& fallback);
    // The settings in force; nullptr while the menus are the base style's.
    const TFlatMenuPainter* Painter() const;
    const TFlatMenuPainter& Menu() const
    {
        const TFlatMenuPainter* painter = Painter();
        return painter ? *painter : FMenu;
    }
    // Tells every menu and menu bar that their look changed: sizes and
    // pictures are taken anew.
    static void RefreshMenus();
    // The derived colours for a palette on a surface of that depth.
    const TFlatMenuColors& Colors(const QPalette& palette, bool highColor) const;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    // The item a style option of a menu or menu bar describes.
    static TFlatMenuItem ItemOfOption(const QStyleOptionMenuItem& option, bool onMenuBar);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The item under an option of a menu's item, when it is to keep the
    // base style's look ("Tag" 999).
    static bool KeepsOwnLook(const QStyleOption* option, const QWidget* widget);

    TFlatMenuPainter FMenu;
    std::function<const TFlatMenuPainter*(bool& gone)> FSource;
    mutable TFlatMenuColors FColors;
    mutable qint64 FPaletteKey = -1;
    mutable bool FHighColor = true;
    // The colour settings the derived colours were made from.
    mutable std::vector<TColor> FColorSettings;
};

// Makes the flat menus the application's: a style over the current one
// that draws only menus, and the menus' font. Does nothing when installed.
void InstallFlatMenus(const TFlatMenuPainter& menu = TFlatMenuPainter());
