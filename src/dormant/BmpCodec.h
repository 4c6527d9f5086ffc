#pragma once
// Windows BMP files read and written by the skin components: pixel strips (24 bits) and masks
// (1 bit, black = opaque, white = transparent). The reader checks the header against a size cap and
// the bytes that remain before it allocates; a 0 x 0 bitmap is written and read back as a null image.
#include "LeBytes.h"

#include <QImage>

namespace BmpCodec {

inline constexpr int MaxSide = 16384;
inline constexpr int64_t MaxPixels = int64_t(8192) * 8192;

// Reads one BMP file from the reader's position (uncompressed 1, 4, 8, 24 or 32 bits per pixel,
// bottom-up or top-down) and leaves the position right after it. Gives Format_RGB32, or a null image
// for a 0 x 0 bitmap. Raises EMvFormatError for anything else.
QImage Read(LeReader &in);
// A 24-bit BMP of the image (a null image as 0 x 0).
void Write24(LeWriter &out, const QImage &image);
// A 1-bit BMP with the palette black, white: a pixel is white when its grey value is above 127.
void WriteMask(LeWriter &out, const QImage &image);

} // namespace BmpCodec
