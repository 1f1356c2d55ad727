#pragma once
// JPEG pictures through libjpeg: checks a size before anything is drawn,
// and codes an image in memory.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>

class TJpegImage
{
public:
    // The largest width and height the coder takes.
    static int MaxDimension();
    // Why a picture of that size cannot be made: empty, wider or higher than
    // the coder takes, or needing more memory than `availableBytes` (the
    // machine's free memory when negative). The message is translated;
    // empty when the size is fine.
    static QString SizeProblem(const QSize& size, int64_t availableBytes = -1);
    // The image as JPEG bytes with that quality (1 .. 100); raises
    // EWriteError (translated) when the coder fails.
    static QByteArray Encode(const QImage& image, int quality = 75);
};
