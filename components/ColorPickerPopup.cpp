/*
 * Shows a popup with a grid of standard and optional system colours, an optional default button
 * and a mix button that opens a colour mixer below. Layout computes the rectangles that painting
 * and hit tests share and drops the mixer's cells, which are rebuilt when next asked for. Mouse
 * and keyboard move FHoverIndex, a choice goes to FSelectedIndex and, in the mixer,
 * FMixerSelection, and Accept turns it into a colour. Exec blocks in its own event loop until the
 * popup is hidden; Accept and Cancel therefore set the result first and hide afterwards.
 */
#include "components/ColorPickerPopup.h"

#include "platform/HintShadow.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <cmath>
#include <numbers>

namespace {

// Red sits in the lowest byte of Color and blue in the third: Orange, 0x0066FF, is red 255, green
// 102 and blue 0.
struct TNamedColor
{
    const char* Name;
    TColor Color;
};

// The order is the order on screen, row by row, and an index into this table is also the cell's
// index. HitTest and Layout count on exactly five rows of these.
constexpr TNamedColor StandardColors[TColorPickerPopup::StandardCount] = {
    {"Black", 0x000000},
    {"Brown", 0x003399},
    {"Olive Green", 0x003333},
    {"Dark Green", 0x003300},
    {"Dark Teal", 0x663300},
    {"Dark blue", 0x800000},
    {"Indigo", 0x993333},
    {"Gray-80%", 0x333333},
    {"Dark Red", 0x000080},
    {"Orange", 0x0066FF},
    {"Dark Yellow", 0x008080},
    {"Green", 0x008000},
    {"Teal", 0x808000},
    {"Blue", 0xFF0000},
    {"Blue-Gray", 0x996666},
    {"Gray-50%", 0x808080},
    {"Red", 0x0000FF},
    {"Light Orange", 0x0099FF},
    {"Lime", 0x00CC99},
    {"Sea Green", 0x669933},
    {"Aqua", 0xCCCC33},
    {"Light Blue", 0xFF6633},
    {"Violet", 0x800080},
    {"Grey-40%", 0x969696},
    {"Pink", 0xFF00FF},
    {"Gold", 0x00CCFF},
    {"Yellow", 0x00FFFF},
    {"Bright Green", 0x00FF00},
    {"Turquoise", 0xFFFF00},
    {"Sky Blue", 0xFFCC00},
    {"Plum", 0x663399},
    {"Gray-25%", 0xC0C0C0},
    {"Rose", 0xCC99FF},
    {"Tan", 0x99CCFF},
    {"Light Yellow", 0x99FFFF},
    {"Light Green", 0xCCFFCC},
    {"Light Turquoise", 0xFFFFCC},
    {"Pale Blue", 0xFFCC99},
    {"Lavender", 0xFF99CC},
    {"White", 0xFFFFFF},
};

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int RoundEven(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

TColor FloatColor(const std::array<double, 3>& rgb)
{
    // Channels run from 0 to 1 and are clamped after scaling, so one cannot spill into the next
    // byte. {1, 0, 0.5} becomes 0x8000FF, since 127.5 rounds to 128.
    const auto channel = [](double v) { return std::clamp(RoundEven(v * 255), 0, 255); };
    return TColor(channel(rgb[0]) | (channel(rgb[1]) << 8) | (channel(rgb[2]) << 16));
}

const double Cos30 = std::cos(std::numbers::pi / 6);

} // namespace

TColorPickerPopup::TColorPickerPopup(QWidget* parent) : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    // Hovering needs moves without a pressed button, and the arrow keys need the focus that Exec
    // sets.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The text is set directly because Layout follows anyway; SetMixText would lay out twice.
    FMixText = QStringLiteral("mix colour");
    Layout();
    FShadow = new TDropShadow(this);
    FShadow->SetEnabled(true);
}

TColorPickerPopup::~TColorPickerPopup() = default;

TColor TColorPickerPopup::StandardColor(int index)
{
    return index >= 0 && index < StandardCount ? StandardColors[index].Color : clNone;
}

const char* TColorPickerPopup::StandardColorName(int index)
{
    return index >= 0 && index < StandardCount ? StandardColors[index].Name : "";
}

TColor TColorPickerPopup::CellColor(int index) const
{
    // Standard cells come first and system cells follow without a break in the numbering. Anything
    // else, the buttons included, has no colour of its own and gives clNone.
    if (index >= 0 && index < StandardCount)
        return StandardColors[index].Color;
    if (index >= StandardCount && index < StandardCount + SystemCount)
        return orv_colors_detail::SystemColor(index - StandardCount);
    return clNone;
}

void TColorPickerPopup::SetShowSystemColors(bool value)
{
    FShowSystemColors = value;
    Layout();
}

void TColorPickerPopup::SetMixText(const QString& text)
{
    FMixText = text;
    Layout();
}

void TColorPickerPopup::SetTranslate(std::function<QString(const QString&)> translate)
{
    FTranslate = std::move(translate);
    // Clearing the translator leaves the last text in place. The source text must match the one
    // Exec uses to ask again.
    if (FTranslate)
        SetMixText(FTranslate(QStringLiteral("mix colour")));
}

void TColorPickerPopup::SetDefaultText(const QString& text)
{
    FDefaultText = text;
    Layout();
}

// --- Layout
// -----------------------------------------------------------------------------------------------------------

void TColorPickerPopup::Layout()
{
    const int m = FMargin, s = FSpacing;
    const QFontMetrics metrics(font());
    QSize button(0, 0);
    // Both buttons get the size of the larger text, so they look alike and either may widen the
    // popup.
    for (const QString& text : {FMixText, FDefaultText}) {
        if (!text.isEmpty()) {
            const QSize extent = metrics.size(Qt::TextSingleLine | Qt::TextShowMnemonic, text);
            button = button.expandedTo(extent);
        }
    }
    button = QSize(button.width() + 2 * m, button.height() + 4 * m + 2);
    int width = Columns * CellSize + 2 * m + 2 * s;
    int height = 5 * CellSize + 4 * m;
    // The hexagon's area is twice this, seven eighths of the grid's width, which leaves room for
    // the brightness bar. A grid of 160 gives 70 and an area of 140.
    FHexWidth = Columns * CellSize * 7 / 16;
    // Adding a half makes a fraction round up, 10.2 to 11, so that neighbouring hexagons overlap a
    // little instead of leaving gaps.
    FCellStep = RoundEven(double(FHexWidth) / (FRings - 1) + 0.5);
    FDefaultButtonRect = QRect();
    if (!FDefaultText.isEmpty()) {
        width = std::max(width, button.width());
        // QRect takes its second point as the last pixel inside, so one is taken off the exclusive
        // corner.
        FDefaultButtonRect = QRect(QPoint(m + s, 2 * m), QPoint(width - m - s, 2 * m + button.height()) - QPoint(1, 1));
        height += button.height() + 2 * m;
    }
    if (FShowSystemColors)
        height += 4 * CellSize + 2 * m;
    FMixButtonRect = QRect();
    FSampleRect = QRect();
    if (!FMixText.isEmpty()) {
        width = std::max(width, button.width());
        FMixButtonRect = QRect(m + s, height, width - 2 * (m + s), button.height());
        FSampleRect = QRect(FMixButtonRect.right() + 1 - CellSize - m,
                            FMixButtonRect.top() + (button.height() - CellSize) / 2, CellSize, CellSize)
                          .adjusted(m + 1, m + 1, -(m + 1), -(m + 1));
        height += button.height() + 2 * m;
    }
    // The part above the mixer ends here. The mixer's areas start at this height and are computed
    // even while it is closed, so opening it only needs a larger window.
    FClientRect = QRect(0, 0, width, height);
    const int c = FCellStep, w = FHexWidth;
    FHexagonArea = QRect(m + s, height, 2 * w, 2 * w);
    // The grey strip begins 4 pixels inside the hexagon's area. HandleMixer and paintEvent
    // subtract the same 4 when they place the grey cells, so the three must change together.
    FGreyArea = QRect(QPoint(FHexagonArea.left(), FHexagonArea.bottom() + 1 - 4),
                      QPoint(RoundEven(Cos30 * c * 17 / 2) + 6 * c, FHexagonArea.bottom() + 1 + 2 * c) - QPoint(1, 1));
    FBrightnessBar = QRect(QPoint(FHexagonArea.right() + 1, FHexagonArea.top() + c),
                           QPoint(FHexagonArea.right() + 1 + 20, FHexagonArea.bottom() + 1 - c) - QPoint(1, 1));
    // Cell positions depend on the sizes computed above, so old cells would no longer fit the
    // areas.
    FHexCells.clear();
    FGreyCells.clear();
    resize(width, MixerOpen() ? FGreyArea.bottom() + 1 + 2 * m : height);
}

// --- The mixer's cells
// ------------------------------------------------------------------------------------------------

void TColorPickerPopup::BuildMixerCells()
{
    const int rings = std::max(FRings, 1);
    std::array<double, 6> dx{}, dy{};
    for (int k = 0; k < 6; ++k) {
        const double angle = (90.0 - 60.0 * k) * std::numbers::pi / 180.0;
        dx[size_t(k)] = 0.5 * std::cos(angle);
        dy[size_t(k)] = 0.5 * std::sin(angle);
    }
    // The six corners are the full hues. With the axes swapped below, they start with magenta at
    // the right and go clockwise through red, yellow, green, cyan and blue.
    static constexpr std::array<std::array<double, 3>, 6> corners{
        {{1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}};
    const double d = Cos30 * 2 * FHexWidth;
    FHexCells.clear();
    FHexCells.push_back({0, 0, FloatColor(FCentre)});
    // Each turn fills one of six sectors between two neighbouring corners. With a single ring only
    // the centre cell remains, and the division by rings - 1 is not reached.
    for (int k = 0; k < 6 && rings > 1; ++k) {
        const int next = (k + 1) % 6;
        const double sx = d * dy[size_t(k)], sy = d * dx[size_t(k)];
        const double ex = d * dy[size_t(next)], ey = d * dx[size_t(next)];
        for (int r = 1; r <= rings - 1; ++r) {
            // f is the share of the way from the centre to the rim, used for colour and position
            // alike. With 5 rings, ring 2 lies halfway and mixes the centre and the corner evenly.
            const double f = double(r) / (rings - 1);
            std::array<double, 3> from{}, to{};
            for (size_t ch = 0; ch < 3; ++ch) {
                from[ch] = FCentre[ch] + (corners[size_t(k)][ch] - FCentre[ch]) * f;
                to[ch] = FCentre[ch] + (corners[size_t(next)][ch] - FCentre[ch]) * f;
            }
            // The far corner is left out, since the next sector starts with it. Ring 2 thus gets
            // two cells per sector, at t = 0 and t = 0.5, twelve in all.
            for (int j = 0; j < r; ++j) {
                const double t = double(j) / r;
                std::array<double, 3> rgb{};
                for (size_t ch = 0; ch < 3; ++ch)
                    rgb[ch] = from[ch] + (to[ch] - from[ch]) * t;
                FHexCells.push_back(
                    {RoundEven(sx * f + (ex - sx) * f * t), RoundEven(sy * f + (ey - sy) * f * t), FloatColor(rgb)});
            }
        }
    }
    const int c = FCellStep;
    const int dxg = RoundEven(Cos30 * c / 2);
    const int dyg = RoundEven(1.5 * c / 2);
    FGreyCells.clear();
    // White and black stand at the ends at double size, and other code knows them by being first
    // and last. Between them 15 greys run from 225 down to 15 in two staggered rows. For c = 10
    // the first lies at (30, 6) and the second at (34, 14).
    FGreyCells.push_back({c, c, 0xFFFFFF});
    for (int i = 1; i <= 15; ++i) {
        const int grey = (16 - i) * 15;
        FGreyCells.push_back({RoundEven((i - 1) * dxg + 3 * c), (c / 4) * 3 + (i % 2 == 0 ? dyg : 0),
                              TColor(grey | (grey << 8) | (grey << 16))});
    }
    FGreyCells.push_back({RoundEven(16 * dxg + 3 * c + c), c, 0});
}

const std::vector<TColorPickerPopup::TMixCell>& TColorPickerPopup::HexagonCells()
{
    // One build fills both lists. The returned reference stays with the member, but its cells last
    // only until the next rebuild or clearing.
    if (FHexCells.empty())
        BuildMixerCells();
    return FHexCells;
}

const std::vector<TColorPickerPopup::TMixCell>& TColorPickerPopup::GreyCells()
{
    if (FGreyCells.empty())
        BuildMixerCells();
    return FGreyCells;
}

// --- Selection
// ----------------------------------------------------------------------------------------------------------

void TColorPickerPopup::SetSelectedColor(TColor color)
{
    // The first match wins, in the order system cell by identity, standard cell, system cell by
    // shade, greys, hexagon. White, for instance, selects the standard cell and not the mixer's. A
    // colour found nowhere is still kept, with no cell selected.
    FSelectedColor = color;
    const bool wasOpen = MixerOpen();
    FMixerSelection = 0;
    if (color == clNone) {
        FSelectedIndex = NoCell;
    } else if (color == clDefault) {
        FSelectedIndex = DefaultButton;
    } else {
        FSelectedIndex = NoCell;
        bool found = false;
        // Negative values are symbolic system colours and are compared unresolved, so that of two
        // system cells with the same shade the right one is chosen.
        if (FShowSystemColors && color < 0) {
            for (int i = 0; i < SystemCount && !found; ++i) {
                if (CellColor(StandardCount + i) == color) {
                    FSelectedIndex = StandardCount + i;
                    found = true;
                }
            }
        }
        const TColor rgb = ColorToRGB(color);
        for (int i = 0; i < StandardCount && !found; ++i) {
            if (StandardColors[i].Color == rgb) {
                FSelectedIndex = i;
                found = true;
            }
        }
        // Only a plain colour gets here with a chance to match; it is compared with what each
        // system colour stands for at present.
        for (int i = 0; FShowSystemColors && color >= 0 && i < SystemCount && !found; ++i) {
            if (ColorToRGB(CellColor(StandardCount + i)) == rgb) {
                FSelectedIndex = StandardCount + i;
                found = true;
            }
        }
        if (!found) {
            const std::vector<TMixCell>& greys = GreyCells();
            for (size_t i = 0; i < greys.size() && !found; ++i) {
                if (greys[i].Color == rgb) {
                    FSelectedIndex = MixButton;
                    // The sign tells the mixer's two lists apart and zero means nothing picked: -1
                    // is the first grey cell, 1 the hexagon's centre. Indexes are shifted by one
                    // to keep zero free.
                    FMixerSelection = -(int(i) + 1);
                    found = true;
                }
            }
            const std::vector<TMixCell>& cells = HexagonCells();
            for (size_t i = 0; i < cells.size() && !found; ++i) {
                if (cells[i].Color == rgb) {
                    FSelectedIndex = MixButton;
                    FMixerSelection = int(i) + 1;
                    found = true;
                }
            }
        }
    }
    if (wasOpen != MixerOpen())
        update();
}

void TColorPickerPopup::Accept()
{
    if (FSelectedIndex >= 0) {
        SetSelectedColor(CellColor(FSelectedIndex));
    } else if (FSelectedIndex == MixButton && FMixerSelection != 0) {
        const TColor color = FMixerSelection > 0 ? HexagonCells()[size_t(FMixerSelection - 1)].Color
                                                 : GreyCells()[size_t(-FMixerSelection - 1)].Color;
        // SetSelectedColor searches the grid before the mixer and would move the selection there:
        // the mixer's pure red equals the standard Red. The pick is put back so that the mixer
        // still shows it.
        const int keep = FMixerSelection;
        SetSelectedColor(color);
        FSelectedIndex = MixButton;
        FMixerSelection = keep;
    }
    // hide() ends Exec's loop through hideEvent, and Exec takes a result of 0 for a cancel, so the
    // result must be set before.
    FModalResult = mrOk;
    hide();
}

void TColorPickerPopup::Cancel()
{
    FModalResult = mrCancel;
    hide();
}

// --- Window
// ----------------------------------------------------------------------------------------------------------------

QPoint TColorPickerPopup::PlaceByAnchor(const QRect& anchor, const QSize& size, const QRect& screen)
{
    // The popup goes below the anchor, aligned at the left, or above it when the bottom of the
    // screen is too near. With an anchor from 700 to 719, a height of 200 and a screen of 800, the
    // top becomes 700 - 200 = 500.
    int left = anchor.left();
    int top = anchor.bottom() + 1;
    const int screenBottom = screen.y() + screen.height();
    const int screenRight = screen.x() + screen.width();
    if (top + size.height() > screenBottom) {
        top = screenBottom - size.height();
        if (top < anchor.bottom() + 1)
            top = anchor.top() - size.height();
    }
    if (left + size.width() > screenRight)
        left = screenRight - size.width();
    // This comes after the shift from the right edge, so a popup wider than the screen keeps its
    // left side visible.
    left = std::max(left, screen.x());
    return {left, top};
}

void TColorPickerPopup::AdjustWindow()
{
    const int height = MixerOpen() ? FGreyArea.bottom() + 1 + 2 * FMargin : FClientRect.height();
    // The new size has to be set before the placing, which reads it: a popup that fitted below the
    // anchor may have to move above once the mixer is open.
    resize(FClientRect.width(), height);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect bounds = screen ? screen->geometry() : QRect(0, 0, 1 << 20, 1 << 20);
    move(PlaceByAnchor(FAnchor, size(), bounds));
    update();
}

int TColorPickerPopup::Exec()
{
    // Zero stands for no answer yet, and the hover of an earlier run is forgotten.
    FModalResult = 0;
    FHoverIndex = NoCell;
    // The language may have changed since the popup showed last.
    if (FTranslate) {
        const QString mix = FTranslate(QStringLiteral("mix colour"));
        if (mix != FMixText) {
            SetMixText(mix);
            AdjustWindow();
        }
    }
    QEventLoop loop;
    FLoop = &loop;
    show();
    setFocus(Qt::PopupFocusReason);
    // If the popup is already hidden again, its hideEvent has quit a loop that was not yet
    // running, which has no effect; entering the loop now would wait without end.
    if (isVisible())
        loop.exec();
    // The loop is a local object, so the pointer is cleared before the hide below can reach
    // hideEvent.
    FLoop = nullptr;
    if (isVisible())
        hide();
    // A popup closed by other means than Accept or Cancel counts as cancelled.
    if (FModalResult == 0)
        FModalResult = mrCancel;
    return FModalResult;
}

void TColorPickerPopup::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    // Each way of closing passes through here, so this one place releases Exec.
    if (FLoop)
        FLoop->quit();
}

// --- Geometry and hit test
// -----------------------------------------------------------------------------------------------

QRect TColorPickerPopup::CellRect(int index) const
{
    if (index < 0)
        return {};
    int top = (index / Columns) * CellSize + 2 * FMargin;
    // The grid starts right below the default button. The two margins already in top are taken off
    // again, as the button's rectangle includes them.
    if (FDefaultButtonRect.isValid())
        top += FDefaultButtonRect.bottom() + 1 - 2 * FMargin;
    if (index >= StandardCount)
        top += 3 * FMargin;
    return {(index % Columns) * CellSize + FMargin + FSpacing, top, CellSize, CellSize};
}

int TColorPickerPopup::HitTest(const QPoint& point) const
{
    if (FMixButtonRect.contains(point))
        return MixButton;
    if (FDefaultButtonRect.contains(point))
        return DefaultButton;
    int x = point.x(), y = point.y();
    if (FDefaultButtonRect.isValid())
        y -= FDefaultButtonRect.height();
    // Points before the grid are turned away ahead of the division, which truncates toward zero
    // and would put them in column 0. The check on y1 does the same for the rows.
    if (x <= FSpacing)
        return NoCell;
    const int column = (x - FSpacing) / CellSize;
    int y1 = y - (5 * FMargin) / 2;
    if (y1 < 0 || column >= Columns)
        return NoCell;
    int row = y1 / CellSize;
    if (FShowSystemColors && row >= 5) {
        // The gap above the system colours is taken out, and a point that falls back under row 5
        // was inside it. With cells of 20 and a margin of 3, 105 becomes 96 and hits nothing,
        // while 112 becomes 103 and stays in row 5.
        y1 -= 3 * FMargin;
        if (y1 < 5 * CellSize)
            return NoCell;
        row = y1 / CellSize;
    }
    const int index = row < 5 ? row * Columns + column : StandardCount + (row - 5) * Columns + column;
    if (row < 5)
        return index;
    if (FShowSystemColors && index - StandardCount < SystemCount)
        return index;
    return NoCell;
}

bool TColorPickerPopup::CellExists(int index) const
{
    // A button exists only while it has a text. Callers check this before they use an index from
    // HitTest.
    if (index == MixButton)
        return !FMixText.isEmpty();
    if (index == DefaultButton)
        return !FDefaultText.isEmpty();
    return index >= 0 && index <= LastIndex();
}

// --- Keyboard
// ----------------------------------------------------------------------------------------------------------------

int TColorPickerPopup::MoveHover(int key) const
{
    // The arrows go round a ring of default button, cells and mix button, leaving out a button
    // that is not shown. Before any hover they start from the selection, and with neither they
    // enter at the first cell or, going back, at the last.
    const int position = FHoverIndex != NoCell ? FHoverIndex : FSelectedIndex;
    const int last = LastIndex();
    const bool hasMix = !FMixText.isEmpty();
    const bool hasDefault = !FDefaultText.isEmpty();
    const int mixElseLast = hasMix ? MixButton : last;
    const int wrapForward = hasMix ? MixButton : hasDefault ? DefaultButton : 0;
    const bool back = key == Qt::Key_Left || key == Qt::Key_Up;
    if (position == DefaultButton)
        return back ? mixElseLast : 0;
    if (position == MixButton)
        return back ? last : (hasDefault ? DefaultButton : 0);
    if (position < 0)
        return back ? last : 0;
    const int beforeFirst = hasDefault ? DefaultButton : mixElseLast;
    switch (key) {
    case Qt::Key_Left:
        return position == 0 ? beforeFirst : position - 1;
    case Qt::Key_Up:
        // Up from anywhere in the first row leaves the grid, and so does Down when no cell lies
        // beneath; neither keeps the column.
        return position < Columns ? beforeFirst : position - Columns;
    case Qt::Key_Right:
        return position >= last ? wrapForward : position + 1;
    case Qt::Key_Down:
        return position + Columns <= last ? position + Columns : wrapForward;
    default:
        return position;
    }
}

void TColorPickerPopup::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        Cancel();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // The hovered cell becomes the choice. With nothing hovered, the current selection is
        // confirmed.
        if (FHoverIndex != NoCell)
            FSelectedIndex = FHoverIndex;
        Accept();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        FHoverIndex = MoveHover(event->key());
        update();
        return;
    default:
        if ((event->modifiers() & Qt::AltModifier) && AcceleratorPressed(event))
            return;
        QFrame::keyPressEvent(event);
    }
}

namespace {

// The character after the single "&" of a caption; none without one.
QChar AcceleratorOf(const QString& text)
{
    // A doubled "&" is a literal one, and both are skipped: "A && &B" gives B. The loop stops one
    // short of the end, so a trailing "&" is ignored and the next character can be read.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return text[i + 1].toUpper();
        ++i;
    }
    return QChar();
}

} // namespace

bool TColorPickerPopup::AcceleratorPressed(const QKeyEvent* event)
{
    const QString typed = event->text();
    QChar key = typed.size() == 1 ? typed[0].toUpper() : QChar();
    // With Alt held some platforms give no text: the key's own letter.
    if (key.isNull() && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
        key = QChar(u'A' + (event->key() - Qt::Key_A));
    if (key.isNull())
        return false;
    // The default button's key chooses and closes, while the mix button's key only opens the mixer
    // and keeps the popup up.
    if (!FDefaultText.isEmpty() && AcceleratorOf(FDefaultText) == key) {
        FSelectedIndex = DefaultButton;
        Accept();
        return true;
    }
    if (!FMixText.isEmpty() && !MixerOpen() && AcceleratorOf(FMixText) == key) {
        FSelectedIndex = MixButton;
        AdjustWindow();
        update();
        return true;
    }
    return false;
}

// --- Mouse
// ---------------------------------------------------------------------------------------------------------------------

bool TColorPickerPopup::HandleMixer(const QPoint& p, bool leftDown)
{
    if (!MixerOpen() || !leftDown)
        return false;
    // Cells are hit by circles instead of their exact outlines; squared distances avoid a root.
    const auto within = [](const QPoint& a, int x, int y, int r) {
        const int dx = a.x() - x, dy = a.y() - y;
        return dx * dx + dy * dy <= r * r;
    };
    // FDragState holds a drag to the part it began in: 1 hexagon, 2 greys, 3 brightness, 0 none. A
    // drag on the bar checks only x, so the pointer may run past its ends.
    const bool onBar = FDragState == 0
                           ? FBrightnessBar.contains(p)
                           : FDragState == 3 && p.x() >= FBrightnessBar.left() && p.x() <= FBrightnessBar.right();
    if (onBar) {
        FDragState = 3;
        // The top gives 1, the middle 0.5, and the clamp covers a pointer beyond the ends. The
        // grey becomes the hexagon's centre, so its cells are dropped and built anew. The picked
        // position stays and takes on the new shade.
        FBrightness = std::clamp(1.0 - double(p.y() - FBrightnessBar.top()) / FBrightnessBar.height(), 0.0, 1.0);
        FCentre = {FBrightness, FBrightness, FBrightness};
        FHexCells.clear();
        update();
        return true;
    }
    const int c = FCellStep;
    // The greys are tested before the hexagon because their areas overlap by a few pixels.
    if ((FDragState == 0 || FDragState == 2) && FGreyArea.contains(p)) {
        FDragState = 2;
        const std::vector<TMixCell>& greys = GreyCells();
        const int baseY = FHexagonArea.top() + FHexagonArea.height() - 4;
        for (size_t i = 0; i < greys.size(); ++i) {
            const int radius = i == 0 || i + 1 == greys.size() ? c : c / 2;
            if (within(p, FHexagonArea.left() + greys[i].X, baseY + greys[i].Y, radius)) {
                FMixerSelection = -(int(i) + 1);
                update();
                return true;
            }
        }
        // Between two cells the last pick stays, and the point still counts as handled.
        return true;
    }
    if ((FDragState == 0 || FDragState == 1) && FHexagonArea.contains(p)) {
        FDragState = 1;
        const std::vector<TMixCell>& cells = HexagonCells();
        for (size_t i = 0; i < cells.size(); ++i) {
            if (within(p, FHexagonArea.left() + FHexWidth + cells[i].X, FHexagonArea.top() + FHexWidth + cells[i].Y,
                       c / 2)) {
                FMixerSelection = int(i) + 1;
                update();
                return true;
            }
        }
        return true;
    }
    // Outside the part being dragged the pick is dropped, so a release there does not accept a
    // colour.
    FMixerSelection = 0;
    update();
    return false;
}

void TColorPickerPopup::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // A popup also receives presses outside its window, and such a press dismisses it.
    if (!rect().contains(p)) {
        Cancel();
        return;
    }
    FLeftDown = event->button() == Qt::LeftButton;
    const int hit = HitTest(p);
    // A press on a cell only marks it; the choice falls on release, so the pointer may still move
    // to another cell.
    if (hit != NoCell && CellExists(hit))
        FHoverIndex = hit;
    else
        HandleMixer(p, FLeftDown);
    update();
}

void TColorPickerPopup::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const int hit = HitTest(p);
    const int hover = hit != NoCell && CellExists(hit) ? hit : NoCell;
    if (hover != FHoverIndex) {
        FHoverIndex = hover;
        update();
    }
    if (hover == NoCell && rect().contains(p) && (event->buttons() & Qt::LeftButton))
        HandleMixer(p, true);
}

void TColorPickerPopup::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // The state is reset for the next drag but needed below, where only drags in the hexagon or
    // the greys accept. After the brightness bar the popup stays open for a pick.
    const int drag = FDragState;
    FDragState = 0;
    FLeftDown = false;
    const int hit = HitTest(p);
    if (hit != NoCell && CellExists(hit)) {
        FSelectedIndex = hit;
        // The mix button has no colour to accept; the window is fitted to the mixer and the popup
        // stays up.
        if (hit == MixButton) {
            AdjustWindow();
            return;
        }
        Accept();
        return;
    }
    if (MixerOpen() && (drag == 1 || drag == 2) && FMixerSelection != 0)
        Accept();
}

// --- Painting
// ---------------------------------------------------------------------------------------------------------------

void TColorPickerPopup::PaintCell(QPainter& painter, const QRect& r, TColor color, bool selected, bool hovered)
{
    painter.fillRect(r, ColorToQColor(selected && !hovered ? clBtnHighlight : clBtnFace));
    const QColor light = ColorToQColor(clBtnHighlight), dark = ColorToQColor(clBtnShadow);
    if (selected || hovered) {
        // A selected or pressed cell looks sunk in, with the dark edge at the top and left; one
        // merely hovered looks raised.
        const bool sunken = selected || FLeftDown;
        painter.setPen(sunken ? dark : light);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(sunken ? light : dark);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    }
    const int inset = FMargin + 1;
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.setBrush(ColorToQColor(color));
    painter.drawRect(r.adjusted(inset, inset, -inset - 1, -inset - 1));
}

void TColorPickerPopup::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), ColorToQColor(clBtnFace));
    for (int i = 0; i <= LastIndex(); ++i)
        PaintCell(painter, CellRect(i), CellColor(i), i == FSelectedIndex, i == FHoverIndex);
    if (FMixButtonRect.isValid()) {
        painter.setPen(ColorToQColor(clBtnShadow));
        painter.drawLine(FMixButtonRect.left(), FMixButtonRect.top() - FMargin, FMixButtonRect.right(),
                         FMixButtonRect.top() - FMargin);
        PaintCell(painter, FMixButtonRect, clNone, FSelectedIndex == MixButton, FHoverIndex == MixButton);
        painter.setPen(ColorToQColor(clBtnText));
        painter.drawText(FMixButtonRect, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, FMixText);
        // The sample square is filled with the mixer's pick and stays an empty frame without one.
        if (MixerOpen() && FMixerSelection != 0) {
            const TColor mixed = FMixerSelection > 0 ? HexagonCells()[size_t(FMixerSelection - 1)].Color
                                                     : GreyCells()[size_t(-FMixerSelection - 1)].Color;
            painter.setPen(QColor(0x80, 0x80, 0x80));
            painter.setBrush(ColorToQColor(mixed));
        } else {
            painter.setPen(ColorToQColor(clBtnShadow));
            painter.setBrush(Qt::NoBrush);
        }
        painter.drawRect(FSampleRect);
    }
    if (MixerOpen()) {
        // The size is measured from corner to opposite corner, with one corner straight below the
        // centre: size 20 puts the first at (x, y + 10).
        const auto hexagon = [](int x, int y, int size) {
            QPolygon polygon;
            for (int k = 0; k < 6; ++k) {
                const double angle = (90.0 - 60.0 * k) * std::numbers::pi / 180.0;
                polygon << QPoint(RoundEven(x + size * 0.5 * std::cos(angle)),
                                  RoundEven(y + size * 0.5 * std::sin(angle)));
            }
            return polygon;
        };
        painter.setPen(Qt::NoPen);
        const std::vector<TMixCell>& cells = HexagonCells();
        const int cx = FHexagonArea.left() + FHexWidth, cy = FHexagonArea.top() + FHexWidth;
        for (const TMixCell& cell : cells) {
            painter.setBrush(ColorToQColor(cell.Color));
            painter.drawPolygon(hexagon(cx + cell.X, cy + cell.Y, FCellStep));
        }
        // Drawn after the hexagon, the greys lie on top where the two areas overlap, in keeping
        // with the order of the hit test.
        const std::vector<TMixCell>& greys = GreyCells();
        const int gy = FHexagonArea.top() + FHexagonArea.height() - 4;
        for (size_t i = 0; i < greys.size(); ++i) {
            const int size = i == 0 || i + 1 == greys.size() ? 2 * FCellStep : FCellStep;
            painter.setBrush(ColorToQColor(greys[i].Color));
            painter.drawPolygon(hexagon(FHexagonArea.left() + greys[i].X, gy + greys[i].Y, size));
        }
        if (FMixerSelection != 0) {
            painter.setPen(QPen(Qt::white, 2));
            painter.setBrush(Qt::NoBrush);
            // XOR with white inverts the pixels beneath, so the outline shows on light and dark
            // cells alike. The normal mode is restored at once, or the bar and the frames would be
            // inverted too.
            painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            if (FMixerSelection > 0) {
                const TMixCell& cell = cells[size_t(FMixerSelection - 1)];
                painter.drawPolygon(hexagon(cx + cell.X, cy + cell.Y, FCellStep));
            } else {
                const size_t i = size_t(-FMixerSelection - 1);
                const int size = i == 0 || i + 1 == greys.size() ? 2 * FCellStep : FCellStep;
                painter.drawPolygon(hexagon(FHexagonArea.left() + greys[i].X, gy + greys[i].Y, size));
            }
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        // Row 0 is 255 and row n is 0. The test for n > 0 keeps a bar one pixel high from dividing
        // by zero.
        const int n = FBrightnessBar.height() - 1;
        for (int i = 0; i <= n && n > 0; ++i) {
            const int grey = RoundEven(double(n - i) * 255 / n);
            painter.setPen(QColor(grey, grey, grey));
            painter.drawLine(FBrightnessBar.left(), FBrightnessBar.top() + i, FBrightnessBar.left() + 9,
                             FBrightnessBar.top() + i);
        }
        // The marker's tip points at the current brightness: with n = 100 and 0.5 it lies 50 rows
        // below the top.
        const int mx = FBrightnessBar.left() + 11, my = FBrightnessBar.top() + RoundEven((1 - FBrightness) * n);
        painter.setPen(Qt::black);
        painter.setBrush(Qt::black);
        painter.drawPolygon(QPolygon{QPoint(mx, my), QPoint(mx + 5, my - 3), QPoint(mx + 5, my + 3)});
        painter.setPen(QColor(255, 0, 0));
        painter.setBrush(Qt::NoBrush);
        for (const QRect& frame : {FHexagonArea, FGreyArea, FBrightnessBar})
            painter.drawRect(frame.adjusted(0, 0, -1, -1));
    }
    // The raised edge of the window comes last, so that nothing painted earlier covers it.
    painter.setPen(ColorToQColor(clBtnHighlight));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(0, 0, 0, height() - 1);
    painter.setPen(ColorToQColor(clBtnShadow));
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
}
