#pragma once
// Windows BMP files read and written by the skin components: pixel strips (24 bits) and masks
// (1 bit, black = opaque, white = transparent). The reader checks the header against the size cap
// below and the bytes that remain before it allocates; a 0 x 0 bitmap is written and read back as a
// null image.
#include "LeBytes.h"

#include <QImage>

namespace BmpCodec {

// The one cap on a bitmap's size, for reading and for building what will be written: the pixel
// count bounds the memory, so a side may be as long as the count allows (a picture strip is a
// narrow, very tall bitmap).
inline constexpr int64_t MaxPixels = int64_t(8192) * 8192;

// Whether a bitmap of this size is within the cap (and so can be written and read back).
constexpr bool Fits(int64_t width, int64_t height)
{
    return width >= 0 && height >= 0 && width <= MaxPixels && height <= MaxPixels && width * height <= MaxPixels;
}

// Reads one BMP file from the reader's position (uncompressed 1, 4, 8, 24 or 32 bits per pixel,
// bottom-up or top-down) and leaves the position right after it. Gives Format_RGB32, or a null image
// for a 0 x 0 bitmap. Raises EMvFormatError for anything else.
QImage Read(LeReader &in);
// A 24-bit BMP of the image (a null image as 0 x 0).
void Write24(LeWriter &out, const QImage &image);
// A 1-bit BMP with the palette black, white: a pixel is white when its grey value is above 127.
void WriteMask(LeWriter &out, const QImage &image);

} // namespace BmpCodec
