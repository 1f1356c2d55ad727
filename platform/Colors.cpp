#include "platform/Colors.h"

#include <QGuiApplication>

#include <array>

namespace {

struct PaletteEntry
{
    bool Known;
    QPalette::ColorGroup Group;
    QPalette::ColorRole Role;
};

constexpr PaletteEntry Role(QPalette::ColorRole role, QPalette::ColorGroup group = QPalette::Active)
{
    return {true, group, role};
}

constexpr PaletteEntry NoRole{false, QPalette::Active, QPalette::NoRole};

// The palette role that best plays each system colour's part. Caption colours
// become the selection colours (a caption is the "selected" window), inactive
// ones their inactive-group counterparts; menus are drawn on the window colour;
// the bevel colours keep Qt's light-to-shadow order.
constexpr std::array<PaletteEntry, 31> SystemRoles{{
    Role(QPalette::Midlight),                            // 0 scroll bar
    Role(QPalette::Dark),                                // 1 desktop background
    Role(QPalette::Highlight),                           // 2 active caption
    Role(QPalette::Highlight, QPalette::Inactive),       // 3 inactive caption
    Role(QPalette::Window),                              // 4 menu
    Role(QPalette::Base),                                // 5 window
    Role(QPalette::Shadow),                              // 6 window frame
    Role(QPalette::WindowText),                          // 7 menu text
    Role(QPalette::Text),                                // 8 window text
    Role(QPalette::HighlightedText),                     // 9 caption text
    Role(QPalette::Window),                              // 10 active border
    Role(QPalette::Window, QPalette::Inactive),          // 11 inactive border
    Role(QPalette::Dark),                                // 12 application work space
    Role(QPalette::Highlight),                           // 13 highlight
    Role(QPalette::HighlightedText),                     // 14 highlight text
    Role(QPalette::Button),                              // 15 button face
    Role(QPalette::Dark),                                // 16 button shadow
    Role(QPalette::Text, QPalette::Disabled),            // 17 gray text
    Role(QPalette::ButtonText),                          // 18 button text
    Role(QPalette::HighlightedText, QPalette::Inactive), // 19 inactive caption text
    Role(QPalette::Light),                               // 20 button highlight
    Role(QPalette::Shadow),                              // 21 3D dark shadow
    Role(QPalette::Midlight),                            // 22 3D light
    Role(QPalette::ToolTipText),                         // 23 info text
    Role(QPalette::ToolTipBase),                         // 24 info background
    NoRole,                                              // 25 unused index
    Role(QPalette::Link),                                // 26 hot light
    Role(QPalette::Highlight),                           // 27 gradient active caption
    Role(QPalette::Highlight, QPalette::Inactive),       // 28 gradient inactive caption
    Role(QPalette::Highlight),                           // 29 menu highlight
    Role(QPalette::Window),                              // 30 menu bar
}};

QColor SystemColorToQColor(TColor c, const QPalette& palette)
{
    const auto index = static_cast<size_t>(static_cast<uint32_t>(c) & 0x00FFFFFFu);
    if (index >= SystemRoles.size() || !SystemRoles[index].Known)
        return QColor(Qt::black);
    const PaletteEntry& entry = SystemRoles[index];
    // A TColor has no alpha, so a translucent palette entry is used opaque:
    // the conversion to $00BBGGRR and back must not change what is drawn.
    QColor color = palette.color(entry.Group, entry.Role);
    color.setAlpha(255);
    return color;
}

QColor NonSystemToQColor(TColor c)
{
    if (c == clNone)
        return QColor(0, 0, 0, 0);
    if (c == clDefault)
        return QColor();
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

} // namespace

QColor ColorToQColor(TColor c)
{
    if (IsSystemColor(c))
        return SystemColorToQColor(c, QGuiApplication::palette());
    return NonSystemToQColor(c);
}

QColor ColorToQColor(TColor c, const QPalette& palette)
{
    if (IsSystemColor(c))
        return SystemColorToQColor(c, palette);
    return NonSystemToQColor(c);
}

TColor ColorToRGB(TColor c)
{
    return IsSystemColor(c) ? QColorToColor(ColorToQColor(c)) : c;
}

TColor ColorToRGB(TColor c, const QPalette& palette)
{
    return IsSystemColor(c) ? QColorToColor(ColorToQColor(c, palette)) : c;
}

TColor QColorToColor(const QColor& color)
{
    if (!color.isValid())
        return clDefault;
    if (color.alpha() == 0)
        return clNone;
    const QColor rgb = color.toRgb();
    return RGBToColor(rgb.red(), rgb.green(), rgb.blue());
}
