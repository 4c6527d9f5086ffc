/*
 * Reads uncompressed bitmaps of 1, 4, 8, 24 or 32 bits into RGB32 images, and writes 24-bit images
 * and 1-bit masks. Read checks the header fields and extents before it touches the pixels, because
 * it takes those through a raw pointer into the reader's data. Its offsets count from where the
 * bitmap starts, so a bitmap may lie in the middle of a stream, and the reader ends up behind it.
 * Both writers share writeHeaders and emit rows bottom-up, which the positive height in the header
 * declares.
 */
#include "BmpCodec.h"

#include <vector>

namespace BmpCodec {
namespace {

constexpr int FileHeaderSize = 14;
constexpr int InfoHeaderSize = 40;

// Rows are filled up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, which take 3 words or
// 12 bytes.
int64_t rowBytes(int64_t width, int bits)
{
    return ((width * bits + 31) / 32) * 4;
}

// Throws in every case, so the checks in Read need no return after it.
[[noreturn]] void bad(const char *why)
{
    throw EMvFormatError(std::string("Invalid bitmap: ") + why);
}

void writeHeaders(LeWriter &out, int width, int height, int bits, int paletteEntries)
{
    // The pixels follow the palette directly: 54 without one, 62 with the two entries of a mask.
    // The caller must then write exactly that many palette entries before the rows.
    const int64_t offset = FileHeaderSize + InfoHeaderSize + 4 * paletteEntries;
    const int64_t pixels = rowBytes(width, bits) * height;
    out.U8('B');
    out.U8('M');
    out.U32(uint32_t(offset + pixels));
    out.U32(0);
    out.U32(uint32_t(offset));
    out.U32(InfoHeaderSize);
    out.I32(width);
    out.I32(height);
    out.U16(1);
    out.U16(uint16_t(bits));
    out.U32(0);
    out.U32(uint32_t(pixels));
    out.I32(2835);
    out.I32(2835);
    out.U32(uint32_t(paletteEntries));
    out.U32(0);
}

} // namespace

QImage Read(LeReader &in)
{
    const int64_t start = in.Position();
    if (in.Remaining() < FileHeaderSize + InfoHeaderSize)
        bad("shorter than its headers");
    if (in.U8() != 'B' || in.U8() != 'M')
        bad("no BM signature");
    const uint32_t fileSize = in.U32();
    in.Skip(4);
    const uint32_t offBits = in.U32();
    const uint32_t infoSize = in.U32();
    if (infoSize < InfoHeaderSize || infoSize > 256)
        bad("unknown info header");
    const int32_t width = in.I32();
    int32_t height = in.I32();
    const uint16_t planes = in.U16();
    const uint16_t bits = in.U16();
    const uint32_t compression = in.U32();
    in.Skip(12);
    const uint32_t colorsUsed = in.U32();
    in.Skip(4);
    // Longer info headers begin with the same 40 bytes; their additional fields are passed over so
    // that the palette is read from the right place.
    in.Skip(int64_t(infoSize) - InfoHeaderSize);

    const bool topDown = height < 0;
    // Tested before the sign is turned, since the negation of INT32_MIN does not fit an int32_t.
    if (height == INT32_MIN)
        bad("height out of range");
    if (topDown)
        height = -height;
    if (planes != 1)
        bad("planes");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        bad("bits per pixel");
    if (compression != 0)
        bad("compressed");
    if (!Fits(width, height))
        bad("size out of range");

    std::vector<QRgb> palette;
    if (bits <= 8) {
        // A count of 0 stands for the full palette, 2 entries at 1 bit and 256 at 8 bits.
        const int64_t entries = colorsUsed == 0 ? (int64_t(1) << bits) : int64_t(colorsUsed);
        if (entries > (int64_t(1) << bits))
            bad("palette too large");
        in.Need(entries * 4);
        palette.reserve(size_t(entries));
        for (int64_t i = 0; i < entries; ++i) {
            const uint8_t b = in.U8(), g = in.U8(), r = in.U8();
            in.Skip(1);
            palette.push_back(qRgb(r, g, b));
        }
    }
    const int64_t headersEnd = in.Position() - start;
    // A gap between headers and pixels is allowed, an overlap is not.
    if (offBits < headersEnd)
        bad("pixel offset inside the headers");
    const int64_t stride = rowBytes(width, bits);
    const int64_t pixelEnd = int64_t(offBits) + stride * height;
    // The right side is the number of bytes from the bitmap's start to the end of the stream,
    // whatever has been read so far.
    if (pixelEnd > in.Remaining() + (in.Position() - start))
        bad("shorter than its header says");
    // The stated file size may include padding after the pixels, never less than them or more
    // than the stream holds.
    int64_t end = pixelEnd;
    if (fileSize != 0) {
        if (fileSize < pixelEnd || int64_t(fileSize) > in.Remaining() + (in.Position() - start))
            bad("file size disagrees with the header");
        end = fileSize;
    }

    QImage image;
    // A bitmap with no width or no height gives a null image, yet the reader still moves past it.
    if (width > 0 && height > 0) {
        image = QImage(width, height, QImage::Format_RGB32);
        if (image.isNull())
            bad("not enough memory");
        const auto *data = reinterpret_cast<const uint8_t *>(in.Data().constData()) + start + offBits;
        for (int row = 0; row < height; ++row) {
            const uint8_t *src = data + int64_t(row) * stride;
            // The first stored row is the bottom line unless the height was negative.
            QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(topDown ? row : height - 1 - row));
            for (int x = 0; x < width; ++x) {
                QRgb c;
                if (bits == 24) {
                    c = qRgb(src[x * 3 + 2], src[x * 3 + 1], src[x * 3]);
                } else if (bits == 32) {
                    c = qRgb(src[x * 4 + 2], src[x * 4 + 1], src[x * 4]);
                } else {
                    const int perByte = 8 / bits;
                    // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 lies in byte 1
                    // with shift (2 - 1 - 1) * 4 = 0, the low half.
                    const int shift = (perByte - 1 - x % perByte) * bits;
                    const size_t index = (src[x / perByte] >> shift) & ((1 << bits) - 1);
                    // The palette may be shorter than the pixel values allow; an index beyond it
                    // becomes black.
                    c = index < palette.size() ? palette[index] : qRgb(0, 0, 0);
                }
                line[x] = c;
            }
        }
    }
    // The seek is needed because the pixels were read without moving the reader; it also passes
    // padding counted in the stated file size.
    in.Seek(start + end);
    return image;
}

void Write24(LeWriter &out, const QImage &source)
{
    // RGB32 makes each line an array of QRgb, which the loop relies on. A null source yields the
    // headers alone, with size 0 by 0.
    const QImage image = source.isNull() ? QImage() : source.convertToFormat(QImage::Format_RGB32);
    const int w = image.isNull() ? 0 : image.width();
    const int h = image.isNull() ? 0 : image.height();
    writeHeaders(out, w, h, 24, 0);
    const int64_t stride = rowBytes(w, 24);
    // One buffer serves all rows: the pixel bytes are overwritten each time, and the fill bytes at
    // the end stay 0.
    QByteArray row(stride, '\0');
    for (int y = h - 1; y >= 0; --y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            row[x * 3] = char(qBlue(line[x]));
            row[x * 3 + 1] = char(qGreen(line[x]));
            row[x * 3 + 2] = char(qRed(line[x]));
        }
        out.Bytes(row);
    }
}

void WriteMask(LeWriter &out, const QImage &source)
{
    const QImage image = source.isNull() ? QImage() : source.convertToFormat(QImage::Format_RGB32);
    const int w = image.isNull() ? 0 : image.width();
    const int h = image.isNull() ? 0 : image.height();
    writeHeaders(out, w, h, 1, 2);
    // Entry 0 is black and entry 1 white, so a set bit means a light pixel.
    out.U32(0x00000000);
    out.U32(0x00FFFFFF);
    const int64_t stride = rowBytes(w, 1);
    for (int y = h - 1; y >= 0; --y) {
        // Cleared for each line because bits are only ever set below; those of the previous line
        // would remain otherwise.
        QByteArray row(stride, '\0');
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        // A grey value of 128 sets the bit and 127 does not. Pixel 10 goes to byte 1 with 0x80 >>
        // 2 = 0x20.
        for (int x = 0; x < w; ++x)
            if (qGray(line[x]) > 127)
                row[x / 8] = char(uint8_t(row[x / 8]) | (0x80 >> (x % 8)));
        out.Bytes(row);
    }
}

} // namespace BmpCodec
