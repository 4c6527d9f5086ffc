#pragma once
// Uncompressed 32-bit Targa images (image type 2, 8 alpha bits): the one reader and writer of the
// program. The reader takes bytes from outside and refuses every file whose header and size
// disagree, before anything of the image's size is allocated. Pixels come back as straight
// (not premultiplied) ARGB32, top row first, whatever the file's row order.
#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>

namespace TgaImage {

// The largest side and the most pixels a TGA may have; larger files are refused unread.
inline constexpr int MaxSide = 16384;
inline constexpr int64_t MaxPixels = int64_t(8192) * 8192;
inline constexpr int HeaderSize = 18;

// The 18 header values, little-endian in the file.
struct Header {
    uint8_t IdLength = 0;
    uint8_t ColorMapType = 0;
    uint8_t ImageType = 2;
    uint16_t ColorMapStart = 0;
    uint16_t ColorMapLength = 0;
    uint8_t ColorMapEntrySize = 0;
    uint16_t XOrigin = 0;
    uint16_t YOrigin = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t PixelDepth = 32;
    uint8_t Descriptor = 8; // 8 alpha bits, bottom row first

    bool operator==(const Header &) const = default;
    bool TopRowFirst() const { return (Descriptor & 0x20) != 0; }
};

// The header of the bytes, or nothing when fewer than 18 bytes are given.
std::optional<Header> ReadHeader(const QByteArray &bytes);
// The header's 18 bytes.
QByteArray WriteHeader(const Header &header);

// Why a TGA was refused, for messages; empty when it was read.
struct LoadResult {
    std::optional<QImage> Image; // Format_ARGB32, straight alpha
    Header FileHeader;
    QString Error;
};

// Reads a 32-bit uncompressed TGA: no colour map, image type 2, depth 32, 8 alpha bits, left-to-right
// rows; an image ID is skipped. The bytes must hold the whole image; bytes beyond it are accepted only
// when they end in the TGA 2.0 footer. Sides of 0 or over MaxSide and images over MaxPixels are refused.
LoadResult Load(const QByteArray &bytes);
// The same from a file; a file larger than any acceptable TGA is refused before it is read.
LoadResult LoadFile(const QString &path);

// The image as a TGA (header as given but with the image's size, depth 32, descriptor 8 and no ID or
// colour map), bottom row first, straight alpha. Nothing for a null image or a side over MaxSide.
std::optional<QByteArray> Save(const QImage &image);
// Writes Save's bytes to the file through a temporary file renamed into place; false (the old file
// untouched) when the image cannot be saved or the write fails.
bool SaveFile(const QImage &image, const QString &path);

} // namespace TgaImage
