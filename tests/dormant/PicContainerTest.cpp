// The picture strip: geometry of adding, inserting, overwriting and deleting, reordering with the
// six per-picture arrays, masks, and the stream (round trip and damaged streams).
#include <gtest/gtest.h>

#include "dormant/LeBytes.h"
#include "dormant/MvPicContainer.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Being one colour throughout, such a picture also has that colour in its bottom-left corner; once
// flagged transparent, its whole mask turns white.
QImage solid(int w, int h, QRgb c)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

// The writer appends to the array it was given, so the bytes are complete as soon as SaveToStream
// returns.
QByteArray saved(const TMvPicContainer &strip)
{
    QByteArray bytes;
    LeWriter out(bytes);
    strip.SaveToStream(out);
    return bytes;
}

} // namespace

TEST(PicContainer, AddInsertOverwriteDeleteKeepTheStripGeometry)
{
    TMvPicContainer strip;
    EXPECT_FALSE(strip.OverwriteBitmap(0, solid(5, 5, qRgb(1, 2, 3)))); // nothing to replace
    EXPECT_EQ(strip.StripHeight(), 0);

    ASSERT_TRUE(strip.AddBitmap(solid(40, 10, qRgb(255, 0, 0))));
    ASSERT_TRUE(strip.AddBitmap(solid(60, 20, qRgb(0, 255, 0))));
    // Pictures lie below each other: the strip is as wide as the widest, max(40, 60) = 60, and as
    // high as all together, 10 + 20 = 30. PicY is the sum of the heights before a picture.
    EXPECT_EQ(strip.StripWidth(), 60);
    EXPECT_EQ(strip.StripHeight(), 30);
    EXPECT_EQ(strip.PicY(1), 10);
    EXPECT_EQ(strip.PictureStrip.pixel(0, 10), qRgb(0, 255, 0));

    // Insert a 30-row picture at 0: pictures and masks move down by 30.
    strip.SetTransparent(1, true); // green picture: its own colour is green, so its mask is white
    EXPECT_EQ(strip.MaskStrip.pixel(0, 10), qRgb(255, 255, 255));
    // A negative index is taken as 0. Red then starts at row 30 and green at 30 + 10 = 40, and the
    // green picture's flag moves from index 1 to 2 along with its mask.
    ASSERT_TRUE(strip.InsertBitmap(-3, solid(20, 30, qRgb(0, 0, 255))));
    EXPECT_EQ(strip.PicCount, 3);
    EXPECT_EQ(strip.PictureStrip.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(strip.PictureStrip.pixel(0, 30), qRgb(255, 0, 0));
    EXPECT_EQ(strip.PictureStrip.pixel(0, 40), qRgb(0, 255, 0));
    EXPECT_EQ(strip.MaskStrip.pixel(0, 40), qRgb(255, 255, 255));
    EXPECT_EQ(strip.MaskStrip.pixel(0, 30), qRgb(0, 0, 0));
    EXPECT_TRUE(strip.GetTransparent(2));

    // Overwrite beyond the count replaces the last picture.
    ASSERT_TRUE(strip.OverwriteBitmap(7, solid(10, 5, qRgb(9, 9, 9))));
    EXPECT_EQ(strip.PicCount, 3);
    // The 20-row green picture at index 2 gave way to a 5-row one: 30 + 10 + 5 = 45, with row 44
    // as the last.
    EXPECT_EQ(strip.StripHeight(), 45);
    EXPECT_EQ(strip.PictureStrip.pixel(0, 44), qRgb(9, 9, 9));

    // Deleting the widest picture narrows the strip; only the 40-wide one is left beside 20 and 10.
    ASSERT_TRUE(strip.AddBitmap(solid(60, 2, qRgb(7, 7, 7))));
    ASSERT_TRUE(strip.DelBitmap(3));
    EXPECT_EQ(strip.StripWidth(), 40);
    // The slot behind the last picture is zeroed, not left holding the deleted width of 60.
    EXPECT_EQ(strip.PicWidth[3], 0);
    EXPECT_FALSE(strip.DelBitmap(3));
}

TEST(PicContainer, ReorderingMovesPixelsAndEveryArray)
{
    TMvPicContainer strip;
    const QRgb colours[] = {qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200)};
    const int heights[] = {3, 5, 7};
    for (int i = 0; i < 3; ++i) {
        // Colour, height, width, left and top all differ from picture to picture, so each value
        // tells which picture it came from.
        strip.AddBitmap(solid(4 + i, heights[i], colours[i]));
        strip.PicLeft[size_t(i)] = 100 + i;
        strip.PicTop[size_t(i)] = 200 + i;
    }
    strip.SetTransparent(0, true);
    // Lists the pictures in their present order. A number is added only if the pixels and all four
    // position and size arrays agree on the same picture, so an array that was not moved along
    // shortens the list and fails the comparison.
    auto order = [&] {
        std::vector<int> o;
        int y = 0;
        for (int i = 0; i < strip.PicCount; ++i) {
            const QRgb c = strip.PictureStrip.pixel(0, y);
            for (int k = 0; k < 3; ++k)
                if (c == colours[k] && strip.PicHeight[size_t(i)] == heights[k] && strip.PicLeft[size_t(i)] == 100 + k &&
                    strip.PicTop[size_t(i)] == 200 + k && strip.PicWidth[size_t(i)] == 4 + k)
                    o.push_back(k);
            y += strip.PicHeight[size_t(i)];
        }
        return o;
    };
    // Front is the end of the strip and back its start: picture 0 goes last and the other two
    // close up.
    strip.BringToFront(0);
    EXPECT_EQ(order(), (std::vector<int>{1, 2, 0}));
    EXPECT_TRUE(strip.GetTransparent(2));
    // Pictures 1 and 2 now stand before it with 5 + 7 rows, so its mask begins at row 12.
    EXPECT_EQ(strip.MaskStrip.pixel(0, 12), qRgb(255, 255, 255)); // its mask moved along
    strip.SendToBack(2);
    EXPECT_EQ(order(), (std::vector<int>{0, 1, 2}));
    strip.MoveDown(0);
    EXPECT_EQ(order(), (std::vector<int>{1, 0, 2}));
    strip.MoveUp(1);
    EXPECT_EQ(order(), (std::vector<int>{0, 1, 2}));
    // The first picture cannot go up and the last cannot go down; both calls must leave the order
    // as it is.
    strip.MoveUp(0);
    strip.MoveDown(2);
    EXPECT_EQ(order(), (std::vector<int>{0, 1, 2}));
}

TEST(PicContainer, MasksFollowFlagAndColour)
{
    TMvPicContainer strip;
    QImage picture = solid(4, 4, qRgb(10, 10, 10));
    picture.setPixel(0, 3, qRgb(255, 0, 255)); // bottom-left: the picture's own transparent colour
    // The mask is 2 x 2 for a 4 x 4 picture and is not stretched or placed in a corner; the
    // picture gets a fully black mask, that is, an opaque one.
    strip.AddBitmap(picture, solid(2, 2, qRgb(255, 255, 255))); // wrong-size mask: black
    strip.AddBitmap(solid(4, 2, qRgb(1, 1, 1)));
    EXPECT_EQ(strip.MaskStrip.pixel(0, 3), qRgb(0, 0, 0));
    int fired = 0;
    strip.OnTransparencyChanged = [&](TMvPicContainer *, int index) {
        EXPECT_EQ(index, 0);
        ++fired;
    };
    strip.SetTransparent(0, true);
    // The flag already has this value, so the event must not fire again; the count of 1 depends on
    // it.
    strip.SetTransparent(0, true);
    EXPECT_EQ(fired, 1);
    // Only the pixel with the picture's transparent colour turns white, and its neighbour stays
    // black.
    EXPECT_EQ(strip.MaskStrip.pixel(0, 3), qRgb(255, 255, 255));
    EXPECT_EQ(strip.MaskStrip.pixel(1, 3), qRgb(0, 0, 0));

    // A non-transparent picture's mask is blackened, the other pictures' masks stay.
    QImage white = solid(4, 2, qRgb(255, 255, 255));
    // A copy of a QImage shares its pixels until one of the two is written to, so this one keeps
    // the old content even if the call were to draw into white.
    const QImage before = white;
    EXPECT_TRUE(strip.SetMaskToBitmap(1, white));
    EXPECT_EQ(white, before); // the caller's bitmap is not changed
    // Row 4 is the first row of the second picture, since the first takes rows 0 to 3.
    EXPECT_EQ(strip.MaskStrip.pixel(0, 4), qRgb(0, 0, 0));
    EXPECT_EQ(strip.MaskStrip.pixel(0, 3), qRgb(255, 255, 255));
    // Only two pictures exist. An index past them reads as not transparent and colour 0 and does
    // not reach into the arrays.
    EXPECT_FALSE(strip.GetTransparent(5));
    EXPECT_EQ(strip.GetTransparentColor(5), 0u);
}

TEST(PicContainer, StreamRoundTripIsByteAndPixelExact)
{
    TMvPicContainer strip;
    QImage a = solid(7, 3, qRgb(1, 2, 3));
    // Three different channel values in the last column of the widest picture would reveal swapped
    // colour channels or a misread row end.
    a.setPixel(6, 0, qRgb(250, 128, 7));
    strip.AddBitmap(a);
    strip.AddBitmap(solid(2, 4, qRgb(40, 50, 60)));
    strip.SetTransparent(1, true);
    // A negative position checks that the field is read back as signed.
    strip.PicLeft[0] = -5;
    strip.PicTop[1] = 77;

    // Through a file on disk, followed by other data the reader must not touch.
    QTemporaryDir dir;
    QFile file(dir.filePath("strip.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(saved(strip) + "TAIL");
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    TMvPicContainer back;
    int loaded = 0;
    back.OnLoaded = [&](TMvPicContainer *) { ++loaded; };
    LeReader in(bytes);
    back.LoadFromStream(in);
    EXPECT_EQ(loaded, 1);
    // The reader must stop exactly behind the strip's own data, so that a container inside a
    // larger stream leaves the next item intact.
    EXPECT_EQ(bytes.mid(in.Position()), QByteArray("TAIL"));
    EXPECT_EQ(back.PicCount, 2);
    EXPECT_EQ(back.PictureStrip, strip.PictureStrip);
    EXPECT_EQ(back.MaskStrip, strip.MaskStrip);
    EXPECT_EQ(back.PicLeft, strip.PicLeft);
    EXPECT_EQ(back.PicTop, strip.PicTop);
    EXPECT_EQ(back.PicTransparent, strip.PicTransparent);
    EXPECT_EQ(back.PicTransparentColor, strip.PicTransparentColor);
    // Saving the loaded strip again must give the same bytes, which also covers fields not
    // compared one by one above.
    EXPECT_EQ(saved(back), saved(strip));

    // An empty strip too.
    TMvPicContainer empty, emptyBack;
    const QByteArray none = saved(empty);
    LeReader noneIn(none);
    emptyBack.LoadFromStream(noneIn);
    EXPECT_TRUE(noneIn.AtEnd());
    EXPECT_EQ(saved(emptyBack), none);
}

TEST(PicContainer, DamagedStreamsAreRefusedAndLeaveTheStripCleared)
{
    TMvPicContainer source;
    source.AddBitmap(solid(3, 3, qRgb(5, 5, 5)));
    source.AddBitmap(solid(2, 2, qRgb(6, 6, 6)));
    const QByteArray good = saved(source);

    // A magic one bit off: nothing changes, OnLoaded still fires.
    {
        TMvPicContainer strip;
        strip.AddBitmap(solid(1, 1, qRgb(1, 1, 1)));
        QByteArray bad = good;
        // The lowest bit of the first byte, FC, is flipped. Data that does not begin with the
        // magic is passed over without an error and the strip keeps its picture, unlike the damage
        // behind a correct magic further down.
        bad[0] = char(0xFD);
        int loaded = 0;
        strip.OnLoaded = [&](TMvPicContainer *) { ++loaded; };
        LeReader in(bad);
        strip.LoadFromStream(in);
        EXPECT_EQ(loaded, 1);
        EXPECT_EQ(strip.PicCount, 1);
    }
    // Works on a copy of the good stream, so each case holds exactly one wrong field.
    auto patchedI32 = [&](int at, int32_t v) {
        QByteArray b = good;
        LeWriter(b).PatchI32(at, v);
        return b;
    };
    // The strip BMP starts after 8 + 2 x 21 bytes; its width field is 18 bytes into it.
    const int bmp = 8 + 2 * 21;
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"count 513", patchedI32(4, 513)},
        {"count -1", patchedI32(4, -1)},
        {"truncated table", good.left(20)},
        {"truncated strip", good.left(good.size() - 10)},
        {"picture wider than the strip", patchedI32(8 + 8, 50)},
        {"rows without width", patchedI32(8 + 8, 0)},
        {"heights do not add up", patchedI32(8 + 12, 9)},
        {"negative height", patchedI32(8 + 21 + 12, -2)},
        {"strip width 100000", patchedI32(bmp + 18, 100000)},
        {"strip height lies", patchedI32(bmp + 22, 4000)},
        {"bmp file size lies", patchedI32(bmp + 2, 0x7FFFFFF0)},
        {"bmp 7 bits", [&] { QByteArray b = good; b[bmp + 28] = 7; return b; }()},
    };
    for (const auto &c : cases) {
        TMvPicContainer strip;
        // The picture put in first makes the clearing visible: after a failed load the count must
        // be 0, neither the old picture nor a half-read one. OnLoaded fires even though the call
        // throws.
        strip.AddBitmap(solid(1, 1, qRgb(1, 1, 1)));
        int loaded = 0;
        strip.OnLoaded = [&](TMvPicContainer *) { ++loaded; };
        LeReader in(c.bytes);
        EXPECT_THROW(strip.LoadFromStream(in), EReadError) << c.what;
        EXPECT_EQ(loaded, 1) << c.what;
        EXPECT_EQ(strip.PicCount, 0) << c.what;
        EXPECT_EQ(strip.StripHeight(), 0) << c.what;
    }
}

namespace {

// Little-endian fields of a byte array, read the way the stream's layout is written down.
struct Fields {
    const QByteArray &b;
    int64_t at = 0;
    uint32_t u8() { return uint8_t(b.at(qsizetype(at++))); }
    // The low byte is read in a statement of its own, because C++ does not fix the order of two
    // calls inside one expression.
    uint32_t u16() { const uint32_t v = u8(); return v | (u8() << 8); }
    uint32_t u32() { const uint32_t v = u16(); return v | (u16() << 16); }
    int32_t i32() { return int32_t(u32()); }
};

// One BMP file: its size, bits per pixel, pixel rows (bottom-up) and palette.
struct Bmp {
    int32_t width = 0, height = 0;
    uint32_t bits = 0;
    int64_t pixels = 0, stride = 0, end = 0;
    std::vector<QRgb> palette;
};

// Reads one file's headers and palette, works out where its rows lie, and leaves the cursor behind
// its last byte, so calling it twice reads the two bitmaps in a row.
Bmp readBmp(Fields &f)
{
    Bmp bmp;
    const int64_t start = f.at;
    EXPECT_EQ(f.u8(), uint32_t('B'));
    EXPECT_EQ(f.u8(), uint32_t('M'));
    const uint32_t fileSize = f.u32();
    f.u32();
    const uint32_t offBits = f.u32();
    EXPECT_EQ(f.u32(), 40u);
    bmp.width = f.i32();
    bmp.height = f.i32();
    EXPECT_EQ(f.u16(), 1u);
    bmp.bits = f.u16();
    EXPECT_EQ(f.u32(), 0u); // no compression
    // Skips the image size and the two resolution fields, 4 bytes each.
    f.at += 12;
    const uint32_t colours = f.u32();
    f.u32();
    // Only images of up to 8 bits have a palette here. A colour count of 0 means the full one, so
    // a 1-bit image then has 1 << 1 = 2 entries.
    for (uint32_t i = 0; i < (bmp.bits <= 8 ? (colours ? colours : 1u << bmp.bits) : 0u); ++i) {
        const uint32_t bgr = f.u32();
        bmp.palette.push_back(qRgb(int((bgr >> 16) & 255), int((bgr >> 8) & 255), int(bgr & 255)));
    }
    bmp.pixels = start + offBits;
    // Rows are padded to 4 bytes: 8 pixels of 24 bits are 192 bits or 24 bytes, while 8 pixels of
    // 1 bit still take 4 bytes.
    bmp.stride = ((int64_t(bmp.width) * bmp.bits + 31) / 32) * 4;
    bmp.end = start + fileSize;
    EXPECT_EQ(bmp.end, bmp.pixels + bmp.stride * bmp.height);
    f.at = bmp.end;
    return bmp;
}

// The pixel at (x, y), y counted from the top of the image.
QRgb bmpPixel(const QByteArray &b, const Bmp &bmp, int x, int y)
{
    // Rows are stored from the bottom up, so the top row, y = 0, is the last one in the file.
    const auto *row = reinterpret_cast<const uint8_t *>(b.constData()) + bmp.pixels +
                      bmp.stride * (int64_t(bmp.height) - 1 - y);
    if (bmp.bits == 24)
        return qRgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    // The leftmost pixel is the highest bit of its byte: x = 3 shifts by 7 - 3 = 4. The bit then
    // picks the palette entry.
    return bmp.palette.at((row[x / 8] >> (7 - x % 8)) & 1);
}

} // namespace

TEST(PicContainer, AStripTallerThan16384RowsRoundTripsAndAnOversizedOneIsRefusedWhenBuilt)
{
    // 300 pictures of 60 rows: an 8 x 18,000 strip.
    TMvPicContainer strip;
    auto colourOf = [](int i) { return qRgb(i % 256, (i * 7) % 256, 255 - i % 256); };
    for (int i = 0; i < 300; ++i) {
        QImage picture = solid(8, 60, colourOf(i));
        // The bottom-left pixel sets each picture's transparent colour. Stored with red in the low
        // byte, (1, 2, 3) becomes the 0x030201 expected in the table.
        picture.setPixel(0, 59, qRgb(1, 2, 3));
        ASSERT_TRUE(strip.AddBitmap(picture)) << i << ": " << strip.LastError;
        strip.PicLeft[size_t(i)] = i;
    }
    strip.SetTransparent(299, true);
    const QByteArray bytes = saved(strip);

    // Read with nothing but the stream's layout: magic, count, the table, then two BMP files.
    Fields f{bytes};
    EXPECT_EQ(f.u32(), 0xFCFCFCFCu);
    ASSERT_EQ(f.i32(), 300);
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(f.i32(), i);
        EXPECT_EQ(f.i32(), 0);
        EXPECT_EQ(f.i32(), 8);
        EXPECT_EQ(f.i32(), 60);
        EXPECT_EQ(f.u8(), i == 299 ? 1u : 0u);
        EXPECT_EQ(f.i32(), 0x030201);
    }
    const Bmp pictures = readBmp(f);
    ASSERT_EQ(pictures.bits, 24u);
    ASSERT_EQ(pictures.width, 8);
    ASSERT_EQ(pictures.height, 18000);
    // First, middle and last picture, probed in column 3 because column 0 holds the marker pixel
    // in the bottom row.
    for (int i : {0, 150, 299}) {
        EXPECT_EQ(bmpPixel(bytes, pictures, 3, 60 * i), colourOf(i)) << i;
        EXPECT_EQ(bmpPixel(bytes, pictures, 0, 60 * i + 59), qRgb(1, 2, 3)) << i;
    }
    const Bmp masks = readBmp(f);
    ASSERT_EQ(masks.bits, 1u);
    ASSERT_EQ(masks.height, 18000);
    EXPECT_EQ(bmpPixel(bytes, masks, 0, 60 * 299 + 59), qRgb(255, 255, 255)); // transparent corner
    EXPECT_EQ(bmpPixel(bytes, masks, 3, 60 * 299), qRgb(0, 0, 0));
    // The picture before the last has the same marker pixel, but its flag is off, so its mask
    // stays black there.
    EXPECT_EQ(bmpPixel(bytes, masks, 0, 60 * 298 + 59), qRgb(0, 0, 0));
    EXPECT_EQ(f.at, bytes.size());

    // What was written loads back.
    TMvPicContainer back;
    LeReader in(bytes);
    ASSERT_NO_THROW(back.LoadFromStream(in));
    EXPECT_EQ(back.PicCount, 300);
    EXPECT_EQ(back.PictureStrip, strip.PictureStrip);
    EXPECT_EQ(back.MaskStrip, strip.MaskStrip);

    // A picture that would take the strip past what the reader accepts is refused with a message
    // before anything changes. (The tall picture's pixels are never read.)
    TMvPicContainer small;
    ASSERT_TRUE(small.AddBitmap(solid(1, 1, qRgb(9, 9, 9))));
    EXPECT_TRUE(small.LastError.empty());
    // 67,108,864 rows of one 4-byte pixel need 256 MiB. If the memory cannot be had, the image is
    // null and would be refused for another reason, so that is ruled out first.
    const QImage tall(1, 8192 * 8192, QImage::Format_RGB32);
    ASSERT_FALSE(tall.isNull());
    EXPECT_FALSE(small.AddBitmap(tall));
    EXPECT_NE(small.LastError.find("picture strip"), std::string::npos) << small.LastError;
    EXPECT_FALSE(small.InsertBitmap(0, tall));
    EXPECT_EQ(small.PicCount, 1);
    EXPECT_EQ(small.StripHeight(), 1);
}

TEST(PicContainer, AStreamShorterThanTheMagicLoadsNothing)
{
    TMvPicContainer strip;
    strip.AddBitmap(solid(2, 2, qRgb(4, 4, 4)));
    int loaded = 0;
    strip.OnLoaded = [&](TMvPicContainer *) { ++loaded; };
    // No bytes at all, and three of the four magic bytes. Both end without an exception and keep
    // the picture, and each load reports through OnLoaded, which makes 2 in total.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("\xFC\xFC\xFC", 3)}) {
        LeReader in(bytes);
        EXPECT_NO_THROW(strip.LoadFromStream(in));
        EXPECT_EQ(strip.PicCount, 1);
    }
    EXPECT_EQ(loaded, 2);
}
