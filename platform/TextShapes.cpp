#include "platform/TextShapes.h"
#include "platform/TextAdvances.h"

#include <QPainter>

#include <QTextLine>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <optional>

TTextShapes::TTextShapes(size_t capacity) : FCapacity(std::max<size_t>(capacity, 1)) {}

TTextShapes::~TTextShapes() = default;

TTextShapes::TFontShapes* TTextShapes::Find(TGeneration& generation, const QFont& font, int dpi,
                                            Qt::LayoutDirection direction)
{
    // A canvas keeps handing over the same font object; comparing fonts
    // attribute by attribute is the slow way to find it.
    for (TFontShapes& shapes : generation) {
        if (shapes.Dpi == dpi && shapes.Direction == direction && shapes.Font.isCopyOf(font))
            return &shapes;
    }
    for (TFontShapes& shapes : generation) {
        if (shapes.Dpi == dpi && shapes.Direction == direction && shapes.Font == font) {
            shapes.Font = font;
            return &shapes;
        }
    }
    return nullptr;
}

const TTextShapes::TShape& TTextShapes::Shape(const QFont& font, int dpi, Qt::LayoutDirection direction,
                                              const QString& text)
{
    // A string sharing the last one's characters is that string: the copy
    // kept here keeps them from being freed and reused.
    if (FLastShape && text.constData() == FLastText.constData() && text.size() == FLastText.size() &&
        FLastFont->Dpi == dpi && FLastFont->Direction == direction && FLastFont->Font.isCopyOf(font))
        return *FLastShape;
    TFontShapes* newer = Find(FNewer, font, dpi, direction);
    if (newer) {
        const auto it = newer->Texts.find(text);
        if (it != newer->Texts.end())
            return Remember(*newer, text, *it->second);
    }
    std::unique_ptr<TShape> shape;
    if (TFontShapes* older = Find(FOlder, font, dpi, direction)) {
        const auto it = older->Texts.find(text);
        if (it != older->Texts.end()) {
            shape = std::move(it->second);
            older->Texts.erase(it);
        }
    }
    // Summed texts hold no right-to-left letter, so a direction left to their
    // letters sets them left to right too.
    if (!shape && direction != Qt::RightToLeft) {
        if (std::optional<TTextAdvances::TLine> line = TTextAdvances::Line(font, dpi, text)) {
            shape = std::make_unique<TShape>();
            shape->Glyphs = std::move(line->Glyphs);
            shape->NaturalWidth = line->NaturalWidth;
            shape->Advance = line->Advance;
            shape->Height = line->Ascent + line->Descent;
        }
    }
    if (!shape) {
        shape = std::make_unique<TShape>();
        shape->Layout = std::make_unique<QTextLayout>();
        QTextLayout& layout = *shape->Layout;
        layout.setText(text);
        layout.setFont(font);
        QTextOption option;
        option.setTextDirection(direction);
        layout.setTextOption(option);
        const QTextLine line = LayOutOneLine(layout);
        shape->NaturalWidth = line.naturalTextWidth();
        shape->Advance = line.horizontalAdvance();
        shape->Height = line.ascent() + line.descent();
    }
    if (FNewerSize >= FCapacity) {
        FLastShape = nullptr;
        FOlder = std::move(FNewer);
        FNewer.clear();
        FNewerSize = 0;
        newer = nullptr;
    }
    if (!newer) {
        FNewer.push_back(TFontShapes{font, dpi, direction, {}});
        newer = &FNewer.back();
    }
    ++FNewerSize;
    const auto inserted = newer->Texts.emplace(text, std::move(shape));
    return Remember(*newer, text, *inserted.first->second);
}

const TTextShapes::TShape& TTextShapes::Remember(const TFontShapes& font, const QString& text, const TShape& shape)
{
    FLastText = text;
    FLastFont = &font;
    FLastShape = &shape;
    return shape;
}

size_t TTextShapes::Size() const
{
    size_t size = 0;
    for (const TGeneration* generation : {&FNewer, &FOlder}) {
        for (const TFontShapes& shapes : *generation)
            size += shapes.Texts.size();
    }
    return size;
}

void TTextShapes::Clear()
{
    FLastShape = nullptr;
    FLastText.clear();
    FNewer.clear();
    FOlder.clear();
    FNewerSize = 0;
}

void TTextShapes::TShape::Draw(QPainter& painter, const QPointF& topLeft) const
{
    if (!Glyphs) {
        Layout->lineAt(0).draw(&painter, topLeft);
        return;
    }
    // Qt's layout puts the line's origin on its 1/64 pixel grid, cutting
    // toward zero, and then adds whole advances; glyphs placed from anywhere
    // else would land a fraction of a pixel off.
    const auto onGrid = [](qreal v) { return std::trunc(v * 64) / 64; };
    painter.drawGlyphRun(QPointF(onGrid(topLeft.x()), onGrid(topLeft.y())), *Glyphs);
}
