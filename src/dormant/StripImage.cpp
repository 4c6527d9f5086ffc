/*
 * Edits strip images by copying raw rows of four-byte pixels, cutting widths to what both sides
 * hold. Resized, MoveRows and Copy do not convert their input, so callers must pass 32-bit images;
 * Draw converts its source but not its target. Resized also serves Copy as the maker of a black
 * canvas.
 */
#include "StripImage.h"

#include <algorithm>
#include <cstring>

namespace StripImage {

int Width(const QImage &image)
{
    return image.isNull() ? 0 : image.width();
}

int Height(const QImage &image)
{
    return image.isNull() ? 0 : image.height();
}

QImage Resized(const QImage &image, int width, int height)
{
    if (width <= 0 || height <= 0)
        return QImage();
    QImage out(width, height, QImage::Format_RGB32);
    out.fill(qRgb(0, 0, 0));
    // Going from 10 x 4 to 6 x 8 copies 4 rows of 6 pixels and leaves rows 4 to 7 black. A null
    // image gives 0 rows, so nothing is read from it.
    const int rows = std::min(height, Height(image));
    const int cols = std::min(width, Width(image));
    for (int y = 0; y < rows; ++y)
        std::memcpy(out.scanLine(y), image.constScanLine(y), size_t(cols) * 4);
    return out;
}

void MoveRows(QImage &image, int from, int to, int count)
{
    if (count <= 0 || image.isNull())
        return;
    const int h = image.height();
    // A range that does not fit is refused whole, not clipped.
    if (from < 0 || to < 0 || from + count > h || to + count > h)
        return;
    const qsizetype stride = image.bytesPerLine();
    uchar *bits = image.bits();
    // Rows left behind keep their old content: moving 3 rows from 2 to 0 in a 5-row image leaves
    // rows 3 and 4 as they were.
    std::memmove(bits + to * stride, bits + from * stride, size_t(count) * size_t(stride));
}

void Draw(QImage &image, const QImage &source, int y)
{
    if (image.isNull() || source.isNull())
        return;
    const QImage src = source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
    const int cols = std::min(image.width(), src.width());
    for (int row = 0; row < src.height(); ++row) {
        // With y = -2 a 5-row source loses its first two rows, and rows 2 to 4 land on 0 to 2.
        const int target = y + row;
        if (target < 0 || target >= image.height())
            continue;
        std::memcpy(image.scanLine(target), src.constScanLine(row), size_t(cols) * 4);
    }
}

void Fill(QImage &image, int y, int width, int height, QRgb colour)
{
    if (image.isNull())
        return;
    const int cols = std::min(width, image.width());
    // For y = -3 and height 5 this fills rows 0 and 1, as the part above the image still uses up
    // height.
    for (int row = std::max(0, y); row < std::min(image.height(), y + height); ++row) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(row));
        // Format_RGB32 expects 0xFF in its unused top byte, whatever alpha the caller's colour
        // has.
        std::fill(line, line + cols, colour | 0xFF000000u);
    }
}

// The result has the requested size even where the image ends: 4 rows from row 8 of a 10-row image
// give two copied rows and two black ones.
QImage Copy(const QImage &image, int y, int width, int height)
{
    QImage out = Resized(QImage(), width, height);
    if (out.isNull())
        return out;
    const int cols = std::min(width, Width(image));
    for (int row = 0; row < height; ++row)
        if (y + row >= 0 && y + row < Height(image))
            std::memcpy(out.scanLine(row), image.constScanLine(y + row), size_t(cols) * 4);
    return out;
}

QImage ToMask(const QImage &image)
{
    if (image.isNull())
        return QImage();
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = qGray(line[x]) > 127 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }
    return out;
}

QImage MaskForColor(const QImage &image, QRgb colour)
{
    if (image.isNull())
        return QImage();
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    // The top byte is masked off on both sides, so the alpha of the given colour does not affect
    // the match.
    const QRgb key = colour & 0xFFFFFFu;
    for (int y = 0; y < out.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = (line[x] & 0xFFFFFFu) == key ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }
    return out;
}

} // namespace StripImage
