#pragma once
// Helpers shared by the tests of every folder.
#include <QImage>
#include <QString>

namespace orvtest {

// Folder for pictures and files that tests write for a person to look at.
QString OutputDir();

// Saves an image under OutputDir() and returns its path.
QString SaveImage(const QImage& image, const QString& name);

// Bounding box of every pixel that differs from `background`; empty when none.
QRect InkBounds(const QImage& image, QRgb background);

} // namespace orvtest
