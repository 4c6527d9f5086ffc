#pragma once
// JPEG pictures through libjpeg, in memory. The decoder refuses images over the size cap after
// reading the header and before allocating the pixels; library errors become EMvFormatError.
#include "LeBytes.h"

#include <QByteArray>
#include <QImage>

namespace JpegCodec {

inline constexpr int MaxSide = 16384;
inline constexpr int64_t MaxPixels = int64_t(8192) * 8192;

// Decodes a JPEG (greyscale or colour) into Format_RGB32.
QImage Decode(const QByteArray &bytes);
// Encodes the image's colours (alpha dropped) at the given quality.
QByteArray Encode(const QImage &image, int quality = 90);

} // namespace JpegCodec
