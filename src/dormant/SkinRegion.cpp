/*
 * Builds a window region from a picture by collecting the runs of visible pixels in each row and
 * giving them to QRegion in a single call, instead of uniting rectangles one at a time.
 */
#include "SkinRegion.h"

#include <vector>

bool MvRegionFromImage(const QImage &picture, TMvRegionMode mode, QRegion &region)
{
    region = QRegion();
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0 || picture.width() > MvMaxRegionSide ||
        picture.height() > MvMaxRegionSide)
        return false;
    // Both formats hold a pixel in 32 bits, which lets the loop below read a scan line as QRgb
    // values.
    const QImage img = picture.convertToFormat(mode == TMvRegionMode::Alpha ? QImage::Format_ARGB32
                                                                            : QImage::Format_RGB32);
    const int w = img.width();
    const int h = img.height();
    const QRgb key = img.pixel(0, h - 1) & 0x00FFFFFFu;
    auto transparent = [&](QRgb p) {
        // In Alpha mode a pixel with alpha 1 already belongs to the region.
        return mode == TMvRegionMode::Alpha ? qAlpha(p) == 0 : (p & 0x00FFFFFFu) == key;
    };
    // One rectangle per run; rows are visited top to bottom and runs left to right, which is
    // the banded order QRegion::setRects expects.
    std::vector<QRect> runs;
    for (int y = 0; y < h; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        int x = 0;
        while (x < w) {
            while (x < w && transparent(row[x]))
                ++x;
            if (x >= w)
                break;
            // In a row whose pixels 2, 3 and 5 are visible, the runs are (2, y, 2, 1) and (5, y,
            // 1, 1).
            const int start = x;
            while (x < w && !transparent(row[x]))
                ++x;
            runs.emplace_back(start, y, x - start, 1);
        }
    }
    if (!runs.empty())
        region.setRects(runs.data(), int(runs.size()));
    return true;
}
