/*
 * Codes a QImage as JPEG bytes through libjpeg, and tells beforehand whether a size is too large
 * for the coder or for memory. Encode converts the image to RGB and hands it to EncodeRows, which
 * feeds libjpeg one row at a time. A fatal libjpeg error jumps back into EncodeRows, which answers
 * false, and Encode raises that as EWriteError. Encode does not look at free memory; SizeProblem
 * has to be asked for that first.
 */
#include "app/JpegImage.h"

#include "document/Language.h"
#include "platform/Exceptions.h"

#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return.
struct TJpegError
{
    // Must stay the first member: libjpeg hands back only a pointer to it, which JumpOnError casts
    // to the whole TJpegError.
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
};

[[noreturn]] void JumpOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<TJpegError*>(info->err)->Jump, 1);
}

int64_t AvailableMemory()
{
    // sysconf gives -1 for a value it cannot tell; the result is then INT64_MAX, which lets the
    // memory check in SizeProblem pass.
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? int64_t(pages) * pageSize : INT64_MAX;
}

// Encodes into `output`; false when libjpeg gave up. No object with a
// destructor lives in this function: longjmp would skip it.
bool EncodeRows(const QImage& rgb, int quality, unsigned char*& output, unsigned long& outputSize)
{
    jpeg_compress_struct info;
    TJpegError error;
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = JumpOnError;
    // Gives 0 when armed and 1 after JumpOnError, so it has to precede the first libjpeg call that
    // can fail.
    if (setjmp(error.Jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &output, &outputSize);
    info.image_width = JDIMENSION(rgb.width());
    info.image_height = JDIMENSION(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs in_color_space set already, and comes before jpeg_set_quality because it resets the
    // quality.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

int TJpegImage::MaxDimension()
{
    return int(JPEG_MAX_DIMENSION);
}

QString TJpegImage::SizeProblem(const QSize& size, int64_t availableBytes)
{
    if (size.width() > MaxDimension() || size.height() > MaxDimension() || size.width() <= 0 || size.height() <= 0)
        return TranslateFormat(QStringLiteral("A picture of %s x %s pixels cannot be saved as JPEG (at most %s x %s)."),
                               {QString::number(size.width()), QString::number(size.height()),
                                QString::number(MaxDimension()), QString::number(MaxDimension())});
    // The drawn picture (4 bytes a pixel) and its colour rows for the coder (3).
    const int64_t needed = int64_t(size.width()) * size.height() * 7;
    // 1000 x 500 pixels need 3,500,000 bytes; exactly that much available is still enough.
    if (needed > (availableBytes < 0 ? AvailableMemory() : availableBytes))
        return TranslateFormat(QStringLiteral("There is not enough memory for a picture of %s x %s pixels."),
                               {QString::number(size.width()), QString::number(size.height())});
    return {};
}

QByteArray TJpegImage::Encode(const QImage& image, int quality)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull() || rgb.width() > MaxDimension() || rgb.height() > MaxDimension())
        throw EWriteError(SizeProblem(image.size(), INT64_MAX));
    // Null makes libjpeg allocate the buffer with malloc, hence free below; the QByteArray holds
    // its own copy.
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
    const bool done = EncodeRows(rgb, quality, output, outputSize);
    QByteArray bytes;
    if (done && output)
        bytes = QByteArray(reinterpret_cast<const char*>(output), qsizetype(outputSize));
    std::free(output);
    if (!done)
        throw EWriteError(TranslateText(QStringLiteral("The picture could not be coded as JPEG.")));
    return bytes;
}
