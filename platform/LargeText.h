#pragma once
// Sizes for large text. The window's fixed sizes (the tables' row height,
// the chart's text at a zoom, the tool bar's box widths) were drawn for
// application fonts up to 12 points; a larger application font, as people
// who need large text choose, scales them in proportion, so that nothing
// drawn in that font is cut off. Up to 12 points every size stays exactly
// as drawn.
#include <functional>

class QFont;
class QObject;

// 1 for fonts up to 12 points (16 pixels at 96 logical DPI), else the
// font's pixel size over 16.
double LargeTextFactor(const QFont& font);
// LargeTextFactor of the application's font; cheap enough for every paint
// (it is worked out again only when that font changed).
double ApplicationLargeTextFactor();
// `size` scaled by LargeTextFactor, rounded up.
int ScaledForLargeText(int size, const QFont& font);
// Calls `changed` whenever the widget's font changes (the application's
// font reaches every widget that has no font of its own), for as long as
// `watched` lives.
void OnFontChange(QObject* watched, std::function<void()> changed);
