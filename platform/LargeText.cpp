/*
 * Derives a scale factor, never below 1, from a font's real pixel size and applies it to sizes; a
 * separate event filter calls back when a watched object's font changes.
 */
#include "platform/LargeText.h"

#include <QEvent>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QObject>

#include <algorithm>
#include <cmath>

namespace {

constexpr double DrawnForPixels = 16.0;

// Hears the font change of the widget it watches.
class TFontChangeFilter : public QObject
{
public:
    TFontChangeFilter(QObject* watched, std::function<void()> changed)
        : QObject(watched), FChanged(std::move(changed))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::FontChange && FChanged)
            FChanged();
        return false;
    }

private:
    std::function<void()> FChanged;
};

} // namespace

double LargeTextFactor(const QFont& font)
{
    const int pixels = QFontInfo(font).pixelSize();
    return std::max(1.0, pixels / DrawnForPixels);
}

double ApplicationLargeTextFactor()
{
    thread_local QFont measured;
    thread_local double factor = 0.0;
    const QFont font = QGuiApplication::font();
    // Measuring is repeated only for a changed font; 0.0 marks the first call. QFont's == leaves
    // out the resolve mask, so that is compared separately.
    if (factor == 0.0 || !(font == measured) || font.resolveMask() != measured.resolveMask()) {
        measured = font;
        factor = LargeTextFactor(font);
    }
    return factor;
}

int ScaledForLargeText(int size, const QFont& font)
{
    const double factor = LargeTextFactor(font);
    // Rounds up: at 20 pixels the factor is 1.25, so 15 becomes 18.75 and then 19.
    return factor <= 1.0 ? size : static_cast<int>(std::ceil(size * factor));
}

void OnFontChange(QObject* watched, std::function<void()> changed)
{
    // Owned by the watched object and deleted with it.
    new TFontChangeFilter(watched, std::move(changed));
}
