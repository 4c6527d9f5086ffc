/*
 * Converts between TGA bytes and QImage, in memory or through files. Load parses the header,
 * checks it against the limits and the byte count, and only then allocates the image and copies
 * the pixels; LoadFile makes cheap size checks first and leaves the full ones to Load. Save builds
 * the header and pixel bytes that SaveFile writes out. Refusals come back as a LoadResult with an
 * error text and no image.
 */
#include "TgaImage.h"

#include <QFile>
#include <QSaveFile>

#include <cstring>

namespace TgaImage {
namespace {

constexpr char FooterSignature[] = "TRUEVISION-XFILE.";  // followed by a zero byte
constexpr int FooterSize = 26;
// The most bytes a file may hold beyond the pixels (extension and developer areas plus footer).
constexpr int64_t MaxTrailing = 1 << 20;

// The uint8_t casts matter where char is signed: a byte of 0x80 or more would otherwise extend its
// sign into the high bits. Bytes 2C 01 give 300. The caller must ensure that at + 1 lies inside
// the array.
uint16_t le16(const QByteArray &b, int at)
{
    return uint16_t(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8));
}

void put16(QByteArray &b, uint16_t v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

bool endsInFooter(const QByteArray &bytes)
{
    if (bytes.size() < FooterSize)
        return false;
    // The footer's last 18 bytes are the 17 signature characters and a zero byte; the 8 bytes
    // before them are not examined.
    const char *tail = bytes.constData() + bytes.size() - 18;
    return std::memcmp(tail, FooterSignature, 17) == 0 && tail[17] == '\0';
}

// Image stays empty, which marks the failure; the header is passed along so that a caller can
// still see what the file claimed.
LoadResult refused(const Header &header, const char *why)
{
    LoadResult result;
    result.FileHeader = header;
    result.Error = QString::fromLatin1(why);
    return result;
}

} // namespace

std::optional<Header> ReadHeader(const QByteArray &bytes)
{
    if (bytes.size() < HeaderSize)
        return std::nullopt;
    Header h;
    h.IdLength = uint8_t(bytes[0]);
    h.ColorMapType = uint8_t(bytes[1]);
    h.ImageType = uint8_t(bytes[2]);
    h.ColorMapStart = le16(bytes, 3);
    h.ColorMapLength = le16(bytes, 5);
    h.ColorMapEntrySize = uint8_t(bytes[7]);
    h.XOrigin = le16(bytes, 8);
    h.YOrigin = le16(bytes, 10);
    h.Width = le16(bytes, 12);
    h.Height = le16(bytes, 14);
    h.PixelDepth = uint8_t(bytes[16]);
    h.Descriptor = uint8_t(bytes[17]);
    return h;
}

// Field order and widths must mirror ReadHeader, since the two together define the 18-byte layout.
QByteArray WriteHeader(const Header &h)
{
    QByteArray b;
    b.reserve(HeaderSize);
    b.append(char(h.IdLength));
    b.append(char(h.ColorMapType));
    b.append(char(h.ImageType));
    put16(b, h.ColorMapStart);
    put16(b, h.ColorMapLength);
    b.append(char(h.ColorMapEntrySize));
    put16(b, h.XOrigin);
    put16(b, h.YOrigin);
    put16(b, h.Width);
    put16(b, h.Height);
    b.append(char(h.PixelDepth));
    b.append(char(h.Descriptor));
    return b;
}

LoadResult Load(const QByteArray &bytes)
{
    const std::optional<Header> read = ReadHeader(bytes);
    if (!read)
        return refused(Header{}, "The file is shorter than a TGA header.");
    const Header h = *read;
    if (h.ColorMapType != 0 || h.ColorMapLength != 0)
        return refused(h, "The TGA has a colour map.");
    if (h.ImageType != 2)
        return refused(h, "The TGA is not an uncompressed true-colour image.");
    // The low four descriptor bits hold the number of alpha bits per pixel.
    if (h.PixelDepth != 32 || (h.Descriptor & 0x0F) != 8)
        return refused(h, "The TGA is not a 32-bit image with alpha.");
    // Refuses bit 4 (right-to-left rows) and the top two bits. Bit 5, the row order, is let
    // through and handled while copying, so 0x08 and 0x28 both pass.
    if ((h.Descriptor & 0xD0) != 0)
        return refused(h, "The TGA's pixel order is not supported.");
    if (h.Width == 0 || h.Height == 0)
        return refused(h, "The TGA has no pixels.");
    // Both limits are needed: 16384 x 4096 is exactly MaxPixels and passes, while 16384 x 8192 has
    // permitted sides but too many pixels. The product is taken in 64 bits because two 16-bit
    // sides can overflow an int.
    if (h.Width > MaxSide || h.Height > MaxSide || int64_t(h.Width) * h.Height > MaxPixels)
        return refused(h, "The TGA is too large.");

    const int64_t pixelStart = HeaderSize + int64_t(h.IdLength);
    const int64_t pixelBytes = int64_t(h.Width) * h.Height * 4;
    const int64_t available = int64_t(bytes.size()) - pixelStart;
    // This check keeps the copy loop below inside the byte array.
    if (available < pixelBytes)
        return refused(h, "The TGA is shorter than its header says.");
    const int64_t trailing = available - pixelBytes;
    // No trailing bytes is fine; 1 to 25 cannot hold a footer and are refused; from 26 up to
    // MaxTrailing the signature must close the file.
    if (trailing != 0 && (trailing > MaxTrailing || trailing < FooterSize || !endsInFooter(bytes)))
        return refused(h, "The TGA is longer than its header says.");

    QImage image(h.Width, h.Height, QImage::Format_ARGB32);
    if (image.isNull())
        return refused(h, "Not enough memory for the TGA.");
    const char *pixels = bytes.constData() + pixelStart;
    const int rowBytes = h.Width * 4;
    for (int row = 0; row < h.Height; ++row) {
        // File row 0 is the bottom of the picture unless the descriptor says otherwise: with
        // height 10 it goes to image row 9.
        const int imageRow = h.TopRowFirst() ? row : h.Height - 1 - row;
        uchar *line = image.scanLine(imageRow);
        const uchar *src = reinterpret_cast<const uchar *>(pixels) + int64_t(row) * rowBytes;
        for (int x = 0; x < h.Width; ++x) {
            const uchar *p = src + x * 4; // B, G, R, A
            reinterpret_cast<QRgb *>(line)[x] = qRgba(p[2], p[1], p[0], p[3]);
        }
    }
    LoadResult result;
    result.Image = std::move(image);
    result.FileHeader = h;
    return result;
}

LoadResult LoadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(Header{}, "The TGA file cannot be opened.");
    // The largest size Load could accept: header, longest possible image ID (255 bytes), most
    // pixels and most trailing bytes.
    const int64_t largest = HeaderSize + 255 + MaxPixels * 4 + MaxTrailing;
    if (file.size() > largest)
        return refused(Header{}, "The TGA is too large.");
    // The header first: a file whose header asks for more than the file holds is refused unread.
    const QByteArray head = file.peek(HeaderSize);
    // A file too short for a header skips this check and is refused by Load. The peek above does
    // not move the read position, so readAll still starts at the header.
    if (const std::optional<Header> h = ReadHeader(head)) {
        // The sides have not been checked against the limits yet, so the product must be 64-bit:
        // 65535 x 65535 x 4 far exceeds an int.
        const int64_t needed = HeaderSize + int64_t(h->IdLength) + int64_t(h->Width) * h->Height * 4;
        if (needed > file.size())
            return refused(*h, "The TGA is shorter than its header says.");
    }
    return Load(file.readAll());
}

std::optional<QByteArray> Save(const QImage &source)
{
    if (source.isNull() || source.width() > MaxSide || source.height() > MaxSide)
        return std::nullopt;
    // Brings other formats, premultiplied ones included, to straight alpha, so the loop can read
    // each pixel as a QRgb.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    Header h;
    // The cast loses nothing, since the sides were limited to MaxSide above. The Header defaults
    // supply the type, depth and descriptor.
    h.Width = uint16_t(image.width());
    h.Height = uint16_t(image.height());
    QByteArray bytes = WriteHeader(h);
    bytes.reserve(HeaderSize + int64_t(image.width()) * image.height() * 4);
    // Runs from the last row up because the default descriptor, 8, announces bottom row first;
    // changing one without the other would flip the picture.
    for (int row = image.height() - 1; row >= 0; --row) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(row));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            const char px[4] = {char(qBlue(c)), char(qGreen(c)), char(qRed(c)), char(qAlpha(c))};
            bytes.append(px, 4);
        }
    }
    return bytes;
}

bool SaveFile(const QImage &image, const QString &path)
{
    const std::optional<QByteArray> bytes = Save(image);
    if (!bytes)
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write counts as failure too; cancelling discards the temporary file, so the existing
    // target stays as it was.
    if (file.write(*bytes) != bytes->size()) {
        file.cancelWriting();
        return false;
    }
    // Only here does the new file replace the target, so the result of commit decides success.
    return file.commit();
}

} // namespace TgaImage
