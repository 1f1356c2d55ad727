#pragma once
// A list of equally sized images drawn by index (glyphs of trees, headers
// and menus).
#include <QObject>
#include <QPixmap>
#include <QVector>

class QPainter;

// A QObject so that the controls showing a list can watch for its
// destruction instead of keeping a dangling pointer.
class TImageList : public QObject
{
public:
    TImageList(int width = 16, int height = 16) : FWidth(width), FHeight(height) {}

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return static_cast<int>(FImages.size()); }

    // Adds an image, scaled to the list's size when it differs; returns its index.
    int Add(const QPixmap& image);
    // Cuts a strip of images, each Width() wide, into the list.
    void AddStrip(const QPixmap& strip);
    void Clear() { FImages.clear(); }
    QPixmap Image(int index) const;
    // Draws an image; disabled images are drawn faded. Nothing for a bad index.
    void Draw(QPainter& painter, int x, int y, int index, bool enabled = true) const;

private:
    int FWidth;
    int FHeight;
    QVector<QPixmap> FImages;
};
