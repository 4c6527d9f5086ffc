// The glyph tab sheet: glyph copies, level clamping, blending with the parent, and tiling.
#include <gtest/gtest.h>

#include "dormant/RbTabSheet.h"

TEST(RbTabSheet, GlyphCopiesAndBackgrounds)
{
    TRbTabSheet sheet;
    // A glyph that was never set is copied as black pixels, not as a null image.
    EXPECT_EQ(sheet.GlyphCopy(rgGlyph).pixel(0, 0), qRgb(0, 0, 0));
    QImage glyph(20, 20, QImage::Format_RGB32);
    glyph.fill(qRgb(9, 9, 9));
    glyph.setPixel(15, 15, qRgb(200, 0, 0));
    glyph.setPixel(16, 16, qRgb(0, 200, 0));
    sheet.SetGlyph(rgHighlighted, glyph);
    // The copy is cut from the top left, not scaled: (15, 15) is the last pixel kept and (16, 16)
    // is lost.
    EXPECT_EQ(sheet.GlyphCopy(rgHighlighted).size(), QSize(16, 16));
    EXPECT_EQ(sheet.GlyphCopy(rgHighlighted).pixel(15, 15), qRgb(200, 0, 0));
    sheet.SetGlyph(rgHighlighted, QImage());
    EXPECT_EQ(sheet.GlyphCopy(rgHighlighted).pixel(15, 15), qRgb(0, 0, 0));

    // Levels are held within 1 to 100, so 0 and -5 both become 1.
    for (const auto &c : {std::pair{0, 1}, std::pair{150, 100}, std::pair{-5, 1}, std::pair{40, 40}}) {
        sheet.SetTransparentLevel(c.first);
        EXPECT_EQ(sheet.TransparentLevel(), c.second) << c.first;
    }

    const QSize size(8, 4);
    // An opaque sheet without a background picture needs no buffer and returns null.
    EXPECT_FALSE(sheet.RefreshBuffer(size, QImage()));
    QImage parent(size, QImage::Format_RGB32);
    parent.fill(qRgb(4, 100, 200));
    sheet.SetTransparent(true);
    sheet.SetTransparentLevel(100);
    EXPECT_EQ(sheet.RefreshBuffer(size, parent)->pixel(3, 3), qRgb(4, 100, 200)); // level 100: the parent
    sheet.SetColor(clWhite);
    sheet.SetTransparentLevel(1); // off = 252
    const QRgb blended = sheet.RefreshBuffer(size, parent)->pixel(3, 3);
    // The parent weighs 4 and the page 252 out of 256, each term truncated: red is 0 + 251 = 251
    // and blue is 3 + 251 = 254.
    EXPECT_EQ(qRed(blended), 4 * 4 / 256 + 255 * 252 / 256);
    EXPECT_EQ(qBlue(blended), 200 * 4 / 256 + 255 * 252 / 256);

    // Tiling a picture without pixels ends (it counts as no picture).
    sheet.SetTransparent(false);
    sheet.SetBackgroundStyle(bgsTailed);
    sheet.SetBackgroundBitmap(QImage(0, 5, QImage::Format_RGB32));
    EXPECT_FALSE(sheet.RefreshBuffer(size, parent));
    QImage tile(3, 2, QImage::Format_RGB32);
    tile.fill(qRgb(1, 2, 3));
    tile.setPixel(0, 0, qRgb(90, 90, 90));
    sheet.SetBackgroundBitmap(tile);
    const QImage tiled = *sheet.RefreshBuffer(size, parent);
    // The tile repeats every 3 pixels across and 2 down, so (3, 2) is its pixel (0, 0) again, and
    // (7, 3) is its pixel (1, 1).
    EXPECT_EQ(tiled.pixel(3, 2), qRgb(90, 90, 90));
    EXPECT_EQ(tiled.pixel(7, 3), qRgb(1, 2, 3));
}
