// The 32-bit TGA reader and writer: pixels and row order, and every file whose header and size
// disagree refused without allocating the image.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "skins/TgaImage.h"

namespace {

// A 2x2 TGA, bottom row first: bottom (B200 G100 R50 A128), (1,2,3,0); top (10,20,30,255), (40,50,60,7).
QByteArray twoByTwo(uint8_t descriptor = 8)
{
    TgaImage::Header h;
    h.Width = 2;
    h.Height = 2;
    h.Descriptor = descriptor;
    // The 18-byte header comes first, then 16 pixel bytes, 34 in all; the tests below patch header
    // bytes by offset in this array.
    QByteArray b = TgaImage::WriteHeader(h);
    const uint8_t px[] = {200, 100, 50, 128, 1, 2, 3, 0, 10, 20, 30, 255, 40, 50, 60, 7};
    b.append(reinterpret_cast<const char *>(px), sizeof px);
    return b;
}

} // namespace

TEST(TgaImage, ReadsStraightAlphaWithTheBottomRowFirst)
{
    const TgaImage::LoadResult r = TgaImage::Load(twoByTwo());
    // ASSERT rather than EXPECT, so the test ends here instead of dereferencing an empty Image.
    ASSERT_TRUE(r.Image) << r.Error.toStdString();
    EXPECT_EQ(r.Image->size(), QSize(2, 2));
    // Pixels are stored as B, G, R, A, and QImage counts y from the top, so the first four bytes,
    // 200 100 50 128, land at (0, 1) as red 50, green 100, blue 200.
    EXPECT_EQ(r.Image->pixel(0, 1), qRgba(50, 100, 200, 128));
    EXPECT_EQ(r.Image->pixel(1, 1), qRgba(3, 2, 1, 0));
    EXPECT_EQ(r.Image->pixel(0, 0), qRgba(30, 20, 10, 255));
    EXPECT_EQ(r.Image->pixel(1, 0), qRgba(60, 50, 40, 7));

    // Top-left origin reverses the rows.
    const TgaImage::LoadResult top = TgaImage::Load(twoByTwo(0x28));
    // 0x28 is 8 alpha bits plus 0x20, the top-left origin bit: the same first four bytes now
    // belong to y = 0.
    ASSERT_TRUE(top.Image);
    EXPECT_EQ(top.Image->pixel(0, 0), qRgba(50, 100, 200, 128));
    EXPECT_EQ(top.FileHeader.Descriptor, 0x28);
}

TEST(TgaImage, SaveThenLoadGivesTheSameBytesAndPixels)
{
    const QByteArray original = twoByTwo();
    const TgaImage::LoadResult r = TgaImage::Load(original);
    ASSERT_TRUE(r.Image);
    const std::optional<QByteArray> saved = TgaImage::Save(*r.Image);
    ASSERT_TRUE(saved);
    // Save is given only the image, so equal bytes also pin its layout: descriptor 8, bottom row
    // first, no ID and no footer.
    EXPECT_EQ(*saved, original); // alpha-0 pixels keep their colours

    QTemporaryDir dir;
    const QString path = dir.filePath("a.tga");
    ASSERT_TRUE(TgaImage::SaveFile(*r.Image, path));
    const TgaImage::LoadResult back = TgaImage::LoadFile(path);
    ASSERT_TRUE(back.Image);
    EXPECT_EQ(*back.Image, *r.Image);
}

TEST(TgaImage, RefusesDamagedAndLyingFiles)
{
    const QByteArray good = twoByTwo();
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    // Each call damages one byte of a fresh copy, so a refusal can be traced to that field.
    auto patched = [&](int at, uint8_t value) {
        QByteArray b = good;
        b[at] = char(value);
        return b;
    };
    // Width is at bytes 12-13 and height at 14-15, low byte first; at 4 bytes a pixel this header
    // asks for about 16 GiB.
    QByteArray huge = good;
    huge[12] = char(0xFF);
    huge[13] = char(0xFF);
    huge[14] = char(0xFF);
    huge[15] = char(0xFF);
    QByteArray wideButShort = good;
    wideButShort[12] = char(0x00);
    wideButShort[13] = char(0x20); // 8192 wide, 2 high: 64 KiB promised, 16 bytes given
    std::vector<Case> cases = {
        {"empty", QByteArray()},
        {"header only part", good.left(10)},
        {"truncated pixels", good.left(good.size() - 1)},
        {"trailing garbage", good + QByteArray(3, 'x')},
        {"24-bit", patched(16, 24)},
        {"colour map", patched(1, 1)},
        {"RLE", patched(2, 10)},
        {"no alpha bits", patched(17, 0)},
        {"right-to-left", patched(17, 0x18)},
        {"ID longer than the file", patched(0, 200)},
        {"65535 x 65535", huge},
        {"lying width", wideButShort},
        {"zero width", patched(12, 0)},
    };
    for (const Case &c : cases) {
        const TgaImage::LoadResult r = TgaImage::Load(c.bytes);
        EXPECT_FALSE(r.Image) << c.what;
        EXPECT_FALSE(r.Error.isEmpty()) << c.what;
    }

    // A TGA 2.0 footer after the pixels is accepted.
    QByteArray footer(8, '\0');
    // 8 zero bytes, 17 characters and the closing zero make the 26-byte footer; the zero is
    // appended separately because append stops at the string's terminator.
    footer.append("TRUEVISION-XFILE.");
    footer.append('\0');
    EXPECT_TRUE(TgaImage::Load(good + footer).Image);
    // An image ID is skipped.
    QByteArray withId = good;
    // Byte 0 holds the ID length, and the ID sits between the header and the pixels, hence the
    // insert at 18.
    withId[0] = 3;
    withId.insert(18, "abc");
    EXPECT_TRUE(TgaImage::Load(withId).Image);
}

TEST(TgaImage, FileWhoseHeaderAsksForMoreThanItHoldsIsRefusedUnread)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("lie.tga"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray b = twoByTwo();
    b[12] = char(0x00);
    b[13] = char(0x40); // 16384 x 2
    file.write(b);
    // Closing flushes the bytes to disk before LoadFile opens the same path.
    file.close();
    const TgaImage::LoadResult r = TgaImage::LoadFile(file.fileName());
    EXPECT_FALSE(r.Image);
    // The header is reported even on refusal; 0x4000 is 16384, which would need 128 KiB of pixels
    // against the 16 bytes present.
    EXPECT_EQ(r.FileHeader.Width, 16384);
    EXPECT_FALSE(TgaImage::LoadFile(dir.filePath("missing.tga")).Image);
}
