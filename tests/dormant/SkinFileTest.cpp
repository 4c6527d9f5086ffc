// The binary skin file: golden bytes, a full round trip through a file on disk (tree, strips and
// layers), block addresses, refusals, blocks kept across single-window saves, and every damaged
// prefix and flipped byte read without a crash.
#include <gtest/gtest.h>

#include "dormant/LeBytes.h"
#include "dormant/MvBackgroundLayer.h"
#include "dormant/MvPicContainer.h"
#include "dormant/MvSkinFile.h"
#include "dormant/MvSkinStruct.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// A file that cannot be opened gives an empty array, not a failure of its own.
QByteArray fileBytes(const std::string &path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The top right pixel differs from the rest, so a mirrored or shifted picture does not compare
// equal. In a picture wider than one pixel the top left keeps the fill colour, which the strip
// block checks read back.
QImage picture(int w, int h, QRgb c)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    image.setPixel(w - 1, 0, qRgb(1, 2, 3));
    return image;
}

// A tree of two windows with controls, properties, events and picture indexes.
void fill(TMvSkinStruct &tree)
{
    tree.SetName("Quorvel");
    tree.AppTag = 77;
    tree.AddWindow("Main", "TKIVForm");
    tree.AddWindow("Notes", "TNotesForm");
    tree.AddProperty("Main", "Color", "TColor", "65535");
    tree.AddEvent("Main", "OnShow");
    TMvSkinWindow &m = tree.WindowSlot(0);
    m.EventSlot(0).AddPicIndex(1);
    m.EventSlot(0).EventTag1 = 5;
    // A negative tag shows that the sign survives the 32-bit field.
    m.EventSlot(0).EventTag2 = -9;
    m.AddPicIndex(0);
    tree.AddControl("Main", "Play", "TButton");
    tree.AddControl("Main", "Skin", "TMvSkin");
    tree.AddProperty("Main", "Play", "Left", "Integer", "12");
    tree.AddProperty("Main", "Play", "Caption", "String", "Sp\xC3\xA9len");
    tree.AddEvent("Main", "Play", "OnClick");
    // The indexes are added as 1, then 0, so a reader that sorted them or changed their order
    // would be noticed.
    m.ControlSlot(0).AddPicIndex(1);
    m.ControlSlot(0).AddPicIndex(0);
    tree.AddControl("Notes", "Memo", "TMemo");
}

// Every count is asserted before the loop that uses it, so a mismatch ends the comparison instead
// of reading slots the other tree does not have. An ASSERT returns only from the function or
// lambda it stands in, so the caller goes on after a failure here. File positions can be compared
// because building a file also records them in the tree being saved.
void expectSameTree(const TMvSkinStruct &a, const TMvSkinStruct &b)
{
    ASSERT_EQ(a.AppName, b.AppName);
    EXPECT_EQ(a.AppTag, b.AppTag);
    ASSERT_EQ(a.WindowCount, b.WindowCount);
    // Takes windows as well as controls, so a window's own properties, events and picture indexes
    // go through the same checks.
    auto sameNode = [](const TMvSkinControl &x, const TMvSkinControl &y) {
        EXPECT_EQ(x.ControlName, y.ControlName);
        EXPECT_EQ(x.ControlClass, y.ControlClass);
        EXPECT_EQ(x.FilePos, y.FilePos);
        ASSERT_EQ(x.PicIndexCount, y.PicIndexCount);
        for (int i = 0; i < x.PicIndexCount; ++i)
            EXPECT_EQ(x.PicIndexes[size_t(i)], y.PicIndexes[size_t(i)]);
        ASSERT_EQ(x.PropertyCount, y.PropertyCount);
        for (int i = 0; i < x.PropertyCount; ++i) {
            EXPECT_EQ(x.PropertySlot(i).PropertyName, y.PropertySlot(i).PropertyName);
            EXPECT_EQ(x.PropertySlot(i).PropertyType, y.PropertySlot(i).PropertyType);
            EXPECT_EQ(x.PropertySlot(i).PropertyValue, y.PropertySlot(i).PropertyValue);
            EXPECT_EQ(x.PropertySlot(i).FilePos, y.PropertySlot(i).FilePos);
        }
        ASSERT_EQ(x.EventCount, y.EventCount);
        for (int i = 0; i < x.EventCount; ++i) {
            EXPECT_EQ(x.EventSlot(i).EventName, y.EventSlot(i).EventName);
            EXPECT_EQ(x.EventSlot(i).EventTag1, y.EventSlot(i).EventTag1);
            EXPECT_EQ(x.EventSlot(i).EventTag2, y.EventSlot(i).EventTag2);
            EXPECT_EQ(x.EventSlot(i).PicIndexCount, y.EventSlot(i).PicIndexCount);
            EXPECT_EQ(x.EventSlot(i).FilePos, y.EventSlot(i).FilePos);
        }
    };
    for (int w = 0; w < a.WindowCount; ++w) {
        const TMvSkinWindow &x = a.WindowSlot(w), &y = b.WindowSlot(w);
        EXPECT_EQ(x.WindowName, y.WindowName);
        EXPECT_EQ(x.PicDataAddr, y.PicDataAddr);
        EXPECT_EQ(x.PicDataSize, y.PicDataSize);
        EXPECT_EQ(x.BmpDataAddr, y.BmpDataAddr);
        EXPECT_EQ(x.BmpDataSize, y.BmpDataSize);
        sameNode(x, y);
        ASSERT_EQ(x.ControlCount, y.ControlCount);
        for (int c = 0; c < x.ControlCount; ++c)
            sameNode(x.ControlSlot(c), y.ControlSlot(c));
    }
}

} // namespace

TEST(SkinFile, GoldenBytesOfAnEmptyTreeAndAnEmptyWindow)
{
    TMvSkinStruct tree;
    tree.SetName("A");
    TMvSkinFile file;
    QByteArray bytes = file.BuildFile(tree, nullptr, true, QByteArray());
    // After the 32 header bytes come the application tag, -1 when none was set, the name as a
    // length byte and its text, and a 16-bit window count: 4 + 2 + 2 = 8 bytes for the name "A".
    EXPECT_EQ(bytes, QByteArray("MV Skin File 1.0                ") + QByteArray::fromHex("FFFFFFFF 0141 0000"));

    tree.AddWindow("W", "TF");
    bytes = file.BuildFile(tree, nullptr, true, QByteArray());
    const QByteArray window = QByteArray::fromHex("01 0157 025446 0000 0000 0000 FFFFFFFF 00000000 0000"
                                                  "FFFFFFFF00000000 FFFFFFFF00000000 FFFFFFFF00000000") +
                              QByteArray(16, '\0');
    // The window record starts after the 32-byte header and the 8-byte application record. It
    // holds its kind byte 1, name, class, three counts, the strip's address and size, the index
    // count, three more address and size pairs and 16 reserved bytes. An address of -1 with size 0
    // means that there is no such block.
    EXPECT_EQ(bytes.mid(32 + 8), window);
    EXPECT_EQ(tree.WindowSlot(0).FilePos, 40);

    TMvSkinStruct back;
    EXPECT_TRUE(TMvSkinFile::ReadStructure(bytes, back, ""));
    EXPECT_EQ(back.WindowCount, 1);
}

TEST(SkinFile, TreeStripsAndLayersComeBackFromTheFile)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("skin.msk").toStdString();
    TMvSkinStruct tree;
    fill(tree);
    TMvPicContainer strip0, strip1;
    strip0.AddBitmap(picture(5, 4, qRgb(10, 20, 30)));
    strip0.AddBitmap(picture(3, 2, qRgb(40, 50, 60)));
    strip0.SetTransparent(1, true);
    strip1.AddBitmap(picture(2, 2, qRgb(70, 80, 90)));
    TMvBackgroundLayer layer0, layer1;
    {
        QImage bg = picture(6, 3, qRgb(100, 110, 120));
        QByteArray bmp;
        LeWriter bw(bmp);
        TMvBackgroundLayer maker;
        maker.ColorBitmap = bg;
        maker.SaveToBMPStream(bw);
        // Each layer needs its own reader over the same bytes, since reading moves the position to
        // the end of the picture.
        LeReader br(bmp);
        layer0.LoadFromBMPStream(br);
        LeReader br1(bmp);
        layer1.LoadFromBMPStream(br1);
    }
    tree.WindowSlot(0).SetPicContainer(&strip0);
    tree.WindowSlot(0).Layer = &layer0;
    tree.WindowSlot(1).SetPicContainer(&strip1);
    tree.WindowSlot(1).Layer = &layer1;

    TMvSkinFile file;
    file.SetFileName(path);
    // Saving also fills in the block addresses and sizes in the tree, and the checks below use
    // these to find the blocks in the file.
    file.SaveSkinAll(tree);
    const QByteArray bytes = fileBytes(path);

    // Each window's bitmap address points at its tag, and address + size is the end stored after it.
    for (int w = 0; w < 2; ++w) {
        const TMvSkinWindow &win = tree.WindowSlot(w);
        LeReader in(bytes, win.BmpDataAddr);
        EXPECT_EQ(in.U32(), MvTagBitmap);
        // The end position is stored right after the tag and counts from the start of the file,
        // not from the block.
        EXPECT_EQ(in.I32(), win.BmpDataAddr + win.BmpDataSize);
        LeReader sin(bytes, win.PicDataAddr);
        EXPECT_EQ(sin.U32(), MvTagStrip);
        // WriteMaskBlock was not switched on for this file, so the window has a layer but no mask
        // block.
        EXPECT_EQ(win.MskDataAddr, -1);
    }

    TMvSkinStruct back;
    TMvPicContainer backStrip0, backStrip1;
    TMvBackgroundLayer backLayer0, backLayer1;
    TMvSkinFile reader;
    reader.SetFileName(path);
    // This reads the tree alone. The strips and layers are attached to its windows afterwards, and
    // LoadSkinAll then fills the attached objects from the blocks.
    ASSERT_TRUE(reader.LoadSkinStruct(back));
    expectSameTree(tree, back);
    back.WindowSlot(0).SetPicContainer(&backStrip0);
    back.WindowSlot(0).Layer = &backLayer0;
    back.WindowSlot(1).SetPicContainer(&backStrip1);
    back.WindowSlot(1).Layer = &backLayer1;
    ASSERT_TRUE(reader.LoadSkinAll(back));
    EXPECT_EQ(backStrip0.PictureStrip, strip0.PictureStrip);
    EXPECT_EQ(backStrip0.MaskStrip, strip0.MaskStrip);
    EXPECT_EQ(backStrip0.PicTransparent, strip0.PicTransparent);
    EXPECT_EQ(backStrip1.PictureStrip, strip1.PictureStrip);
    EXPECT_EQ(backLayer0.Layer, layer0.Layer);
    EXPECT_EQ(backLayer1.ColorBitmap, layer1.ColorBitmap);
    // Saved again, the file is the same.
    const std::string again = dir.filePath("again.msk").toStdString();
    TMvSkinFile writer2;
    writer2.SetFileName(again);
    writer2.SaveSkinAll(back);
    EXPECT_EQ(fileBytes(again), bytes);
}

TEST(SkinFile, SingleWindowSaveKeepsTheOtherWindowsBlocks)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("skin.msk").toStdString();
    TMvSkinStruct tree;
    fill(tree);
    TMvPicContainer strip0, strip1;
    strip0.AddBitmap(picture(5, 4, qRgb(10, 20, 30)));
    strip1.AddBitmap(picture(2, 2, qRgb(70, 80, 90)));
    tree.WindowSlot(0).SetPicContainer(&strip0);
    tree.WindowSlot(1).SetPicContainer(&strip1);
    TMvSkinFile file;
    file.SetFileName(path);
    file.SaveSkinAll(tree);

    // Window 1 loses its strip in memory (as after loading only the tree) and window 0 is saved
    // alone: window 1's strip block must still be in the file where its record says.
    tree.WindowSlot(1).SetPicContainer(nullptr);
    // The second picture makes window 0's block longer than the one in the file, so the save
    // cannot simply overwrite the old block in place.
    strip0.AddBitmap(picture(1, 1, qRgb(0, 0, 0)));
    file.SaveSkinWin(tree, tree.WindowSlot(0));

    TMvSkinStruct back;
    TMvPicContainer got0, got1;
    ASSERT_TRUE(file.LoadSkinStruct(back));
    back.WindowSlot(0).SetPicContainer(&got0);
    back.WindowSlot(1).SetPicContainer(&got1);
    EXPECT_TRUE(file.LoadSkinAll(back));
    EXPECT_EQ(got0.PicCount, 2);
    // Window 1 had no strip in memory at the second save, so these pictures can only have come
    // from the block already in the file.
    EXPECT_EQ(got1.PictureStrip, strip1.PictureStrip);
}

TEST(SkinFile, RefusalsLeaveTheTreeAsTheySay)
{
    TMvSkinStruct tree;
    fill(tree);
    TMvSkinFile file;
    const QByteArray good = file.BuildFile(tree, nullptr, true, QByteArray());

    // A tab in the last header byte: refused before the tree is touched.
    QByteArray tab = good;
    // Index 31 is the last byte of the 32-byte header, where a space belongs.
    tab[31] = '\t';
    TMvSkinStruct untouched;
    untouched.AddWindow("Keep", "X");
    EXPECT_FALSE(TMvSkinFile::ReadStructure(tab, untouched, ""));
    EXPECT_EQ(untouched.WindowCount, 1);

    // An expected name differing in case: no windows, the tag already read.
    TMvSkinStruct other;
    // The application record is read before the name is compared, which is why the tag is set
    // although the result is false and there are no windows.
    EXPECT_FALSE(TMvSkinFile::ReadStructure(good, other, "quorvel"));
    EXPECT_EQ(other.WindowCount, 0);
    EXPECT_EQ(other.AppTag, 77);
    // The same tree is used again, so a refused read must not hinder a later good one.
    EXPECT_TRUE(TMvSkinFile::ReadStructure(good, other, "Quorvel"));

    // A window announcing 70 picture indexes keeps 60 and stays aligned.
    TMvSkinStruct many;
    many.SetName("A");
    many.AddWindow("W", "C");
    many.AddProperty("W", "After", "t", "v");
    for (int i = 0; i < MvMaxPicIndexes; ++i)
        many.WindowSlot(0).AddPicIndex(uint16_t(i));
    QByteArray bytes = file.BuildFile(many, nullptr, false, QByteArray());
    // Patch K from 60 to 70 and insert 10 more indexes after the 60th.
    const int kAt = 32 + 8 + 1 + 2 + 2 + 6 + 8;
    // The offset is 59: 32 for the header, 8 for the application record, 1 for the kind byte, 2
    // each for the name "W" and the class "C", 6 for three counts and 8 for the strip's address
    // and size. Reading 60 there confirms the sum before anything is patched.
    LeReader k(bytes, kAt);
    ASSERT_EQ(k.U16(), 60);
    // The count is little-endian and its high byte is 0, so changing the low byte is enough.
    bytes[kAt] = 70;
    // The 60 indexes take 120 bytes after the 2-byte count, so the extra 10 go in at 59 + 2 + 120
    // = 181 and take 20 bytes.
    bytes.insert(kAt + 2 + 120, QByteArray(20, '\x01'));
    TMvSkinStruct read;
    ASSERT_TRUE(TMvSkinFile::ReadStructure(bytes, read, ""));
    EXPECT_EQ(read.WindowSlot(0).PicIndexCount, 60);
    // The property follows the indexes, so its name comes out right only if the reader also passed
    // over the 10 indexes it did not keep.
    EXPECT_EQ(read.WindowSlot(0).PropertySlot(0).PropertyName, "After");

    // A name over 255 bytes is refused before any file is written.
    QTemporaryDir dir;
    const std::string path = dir.filePath("long.msk").toStdString();
    TMvSkinStruct longName;
    // Names are stored behind a single length byte, so 255 is the longest that fits.
    longName.SetName(std::string(300, 'x'));
    TMvSkinFile writer;
    writer.SetFileName(path);
    EXPECT_THROW(writer.SaveSkinAll(longName), EMvFormatError);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
    TMvSkinFile missing;
    missing.SetFileName(dir.filePath("none.msk").toStdString());
    // A file that cannot be opened throws, unlike a file with a wrong header or name, which gives
    // false.
    EXPECT_THROW(missing.LoadSkinStruct(read), EFOpenError);
}

TEST(SkinFile, EveryPrefixAndFlippedByteReadsWithoutHarm)
{
    TMvSkinStruct tree;
    fill(tree);
    TMvPicContainer strip;
    strip.AddBitmap(picture(3, 3, qRgb(9, 8, 7)));
    TMvBackgroundLayer layer;
    layer.ColorBitmap = picture(4, 2, qRgb(1, 1, 1));
    layer.FixPixels(true, bcFromBMP, mcNoCopy);
    tree.WindowSlot(0).SetPicContainer(&strip);
    tree.WindowSlot(0).Layer = &layer;
    TMvSkinFile file;
    // Both optional blocks are switched on so that the cut and changed bytes fall in them too.
    file.WriteMaskBlock = true;
    file.WriteAlphaBlock = true;
    const QByteArray good = file.BuildFile(tree, nullptr, true, QByteArray());

    TMvSkinStruct read;
    TMvPicContainer readStrip;
    TMvBackgroundLayer readLayer;
    // A false result can still leave windows read before the damage, so their data blocks are
    // tried as well. The same tree, strip and layer serve every call, so each read starts from
    // whatever the previous damaged input left behind.
    auto readAll = [&](const QByteArray &bytes) {
        if (TMvSkinFile::ReadStructure(bytes, read, "") || read.WindowCount > 0) {
            for (int w = 0; w < read.WindowCount; ++w) {
                read.WindowSlot(w).SetPicContainer(&readStrip);
                read.WindowSlot(w).Layer = &readLayer;
                TMvSkinFile::ReadWindowData(bytes, read.WindowSlot(w));
            }
        }
    };
    for (int n = 0; n < good.size(); ++n)
        readAll(good.left(n));
    // Each byte in turn becomes 0x00, 0xFF and 0x7F. In the top byte of a signed 32-bit field,
    // 0xFF makes the value negative and 0x7F makes it very large, which tries lengths, counts and
    // addresses at both extremes.
    for (int i = 0; i < good.size(); ++i)
        for (uint8_t v : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x7F)}) {
            QByteArray bad = good;
            bad[i] = char(v);
            readAll(bad);
        }
    // The whole file comes last, after all the damaged ones, to show that nothing from them
    // remains. Both windows share one strip and one layer, so the comparisons also need the second
    // window, which has no blocks, to leave them alone.
    readAll(good);
    EXPECT_EQ(readStrip.PictureStrip, strip.PictureStrip);
    EXPECT_EQ(readLayer.Layer, layer.Layer); // the alpha block is read after the mask block
}

// A round trip passes even when reader and writer share the same mistake about the layout; a file
// this writer did not make does not have that blind spot.
TEST(SkinFile, ReadsAFileWrittenByAnotherWriter)
{
    // A file laid out by hand (the fuzz seed): one window, its bitmap block and its strip block.
    TMvSkinFile file;
    file.SetFileName(QUORVEL_FIXTURES_DIR "/fuzz/SkinFile/two-blocks.bin");
    TMvSkinStruct tree;
    ASSERT_TRUE(file.LoadSkinStruct(tree));
    ASSERT_EQ(tree.WindowCount, 1);
    const TMvSkinWindow &w = tree.WindowSlot(0);
    EXPECT_EQ(w.WindowName, "Main");
    EXPECT_EQ(w.ControlSlot(0).PropertySlot(0).PropertyValue, "12");
    TMvPicContainer strip;
    TMvBackgroundLayer layer;
    tree.WindowSlot(0).SetPicContainer(&strip);
    tree.WindowSlot(0).Layer = &layer;
    ASSERT_TRUE(file.LoadSkinAll(tree));
    EXPECT_EQ(strip.PicCount, 2);
    EXPECT_EQ(strip.StripWidth(), 6);
    EXPECT_EQ(strip.PicLeft[1], 5);
    EXPECT_EQ(layer.GetWidth(), 3);
    EXPECT_EQ(layer.GetHeight(), 2);
}

namespace {

// The skin file read with nothing but its written layout: header, application record, then per
// window its record, own properties and events, and its controls with theirs.
struct LaidOut {
    struct Property {
        QByteArray name, type, value;
    };
    // Serves for windows and for controls. A control record has no block address, so its picAddr
    // and picSize keep their defaults and its own list of controls stays empty.
    struct Node {
        QByteArray name, cls;
        int32_t picAddr = -1, picSize = 0;
        std::vector<Property> properties;
        std::vector<Node> controls;
    };
    QByteArray appName;
    std::vector<Node> windows;
};

// Reads little-endian values and moves on past each one. It does not check for the end of the
// data, so it is meant for complete files, and it keeps a reference, so the bytes must outlive it.
struct Cursor {
    const QByteArray &b;
    int64_t at = 0;
    uint32_t u8() { return uint8_t(b.at(qsizetype(at++))); }
    // The low byte is read in a statement of its own because the order of two calls inside one
    // expression is not fixed. The bytes 2C 01 give 0x2C | 0x01 << 8 = 300.
    uint32_t u16() { const uint32_t v = u8(); return v | (u8() << 8); }
    int32_t i32() { const uint32_t v = u16(); return int32_t(v | (u16() << 16)); }
    // The position moves past the text first, and the text is then taken from n bytes back. A
    // length of 0 gives an empty text and moves past the length byte alone.
    QByteArray str() { const int n = int(u8()); at += n; return b.mid(qsizetype(at - n), n); }
    // The count is read before the sum is stored, so the skip of 2 bytes per index starts behind
    // the count itself.
    void indexes() { at += 2 * int64_t(u16()); }
    void reserved()
    {
        EXPECT_EQ(b.mid(qsizetype(at), 16), QByteArray(16, '\0'));
        at += 16;
    }
};

// All properties come before all events, each record opening with its kind byte: 3 for a property,
// 4 for an event. The records carry no total length, so one field of the wrong size shifts
// everything after it and shows up at the next kind byte or reserved area.
void readLists(Cursor &c, LaidOut::Node &node, uint32_t properties, uint32_t events)
{
    for (uint32_t i = 0; i < properties; ++i) {
        EXPECT_EQ(c.u8(), 3u);
        LaidOut::Property p;
        p.name = c.str();
        p.type = c.str();
        p.value = c.str();
        c.reserved();
        node.properties.push_back(p);
    }
    for (uint32_t i = 0; i < events; ++i) {
        EXPECT_EQ(c.u8(), 4u);
        c.str();
        c.i32();
        c.i32();
        c.indexes();
        c.reserved();
    }
}

LaidOut layOut(const QByteArray &bytes)
{
    LaidOut file;
    EXPECT_EQ(bytes.left(32), QByteArray("MV Skin File 1.0") + QByteArray(16, ' '));
    Cursor c{bytes, 32};
    c.i32();
    file.appName = c.str();
    const uint32_t windows = c.u16();
    for (uint32_t w = 0; w < windows; ++w) {
        LaidOut::Node win;
        EXPECT_EQ(c.u8(), 1u);
        win.name = c.str();
        win.cls = c.str();
        // The order of these three reads is the order in the file, since declarators in one
        // declaration are evaluated from left to right.
        const uint32_t props = c.u16(), events = c.u16(), controls = c.u16();
        win.picAddr = c.i32();
        win.picSize = c.i32();
        c.indexes();
        // Three address and size pairs of 8 bytes each, which these tests do not need.
        c.at += 24;
        c.reserved();
        readLists(c, win, props, events);
        for (uint32_t k = 0; k < controls; ++k) {
            LaidOut::Node ctl;
            EXPECT_EQ(c.u8(), 2u);
            ctl.name = c.str();
            ctl.cls = c.str();
            // A control has no count of controls and no block addresses, so its indexes follow
            // these two counts directly.
            const uint32_t cprops = c.u16(), cevents = c.u16();
            c.indexes();
            c.reserved();
            readLists(c, ctl, cprops, cevents);
            win.controls.push_back(ctl);
        }
        file.windows.push_back(win);
    }
    return file;
}

// The picture-strip block at a window's address: tag, end position, then the strip's own stream
// (magic, count, 21 bytes per picture, the pictures as a BMP file). Gives the picture count, the
// strip's height and its top-left pixel.
struct StripBlock {
    int32_t count = -1, height = 0;
    QRgb topLeft = 0;
};

// Walks the block by offset, without the strip class, so its result does not depend on the code
// being tested. The address and size come from the window's record; their sum must equal the end
// position stored in the block.
StripBlock stripBlockAt(const QByteArray &bytes, int32_t addr, int32_t size)
{
    StripBlock s;
    Cursor c{bytes, addr};
    EXPECT_EQ(uint32_t(c.i32()), 0xFEFEFEFAu);
    EXPECT_EQ(c.i32(), addr + size);
    EXPECT_EQ(uint32_t(c.i32()), 0xFCFCFCFCu);
    s.count = c.i32();
    // The per-picture entries lie between the count and the BMP file: 6300 bytes for 300 pictures.
    c.at += 21 * int64_t(s.count);
    const int64_t bmp = c.at;
    // In a BMP file, offset 10 holds the start of the pixels counted from the start of the BMP,
    // and the width and height stand at 18 and 22.
    c.at = bmp + 10;
    const int32_t offBits = c.i32();
    c.at = bmp + 18;
    const int32_t width = c.i32();
    s.height = c.i32();
    // BMP rows are padded to a multiple of 4 bytes: at 24 bits a width of 5 needs 15 bytes and
    // takes (120 + 31) / 32 * 4 = 16.
    const int64_t stride = ((int64_t(width) * 24 + 31) / 32) * 4;
    // With a positive height the rows are stored from the bottom up, so the top row is the last
    // one, height - 1 strides after the first.
    const auto *top = reinterpret_cast<const uint8_t *>(bytes.constData()) + bmp + offBits + stride * (s.height - 1);
    // The pixel's bytes are stored as blue, green, red.
    s.topLeft = qRgb(top[2], top[1], top[0]);
    return s;
}

} // namespace

TEST(SkinFile, TextIsWrittenAndReadInTheAnsiCodePage)
{
    TMvSkinStruct tree;
    tree.SetName("Quorvel");
    tree.AddWindow("Fen\xC3\xAAtre", "TForm");
    tree.AddControl("Fen\xC3\xAAtre", "Title", "TLabel");
    tree.AddProperty("Fen\xC3\xAAtre", "Title", "Caption", "String", "Caf\xC3\xA9");
    TMvSkinFile file;
    const QByteArray bytes = file.BuildFile(tree, nullptr, true, QByteArray());

    const LaidOut laid = layOut(bytes);
    ASSERT_EQ(laid.windows.size(), 1u);
    // In memory the letter is the two UTF-8 bytes C3 AA; in the file it is the single byte EA, and
    // the length byte counts the converted text.
    EXPECT_EQ(laid.windows[0].name, QByteArray("Fen\xEAtre"));
    ASSERT_EQ(laid.windows[0].controls.size(), 1u);
    ASSERT_EQ(laid.windows[0].controls[0].properties.size(), 1u);
    EXPECT_EQ(laid.windows[0].controls[0].properties[0].value, QByteArray("Caf\xE9"));

    TMvSkinStruct back;
    ASSERT_TRUE(TMvSkinFile::ReadStructure(bytes, back, ""));
    // Reading converts back to UTF-8, so names from a file match the ones used in memory.
    EXPECT_EQ(back.WindowSlot(0).WindowName, "Fen\xC3\xAAtre");
    EXPECT_EQ(back.WindowSlot(0).ControlSlot(0).PropertySlot(0).PropertyValue, "Caf\xC3\xA9");
    EXPECT_TRUE(TMvSkinFile::ReadStructure(bytes, back, "Quorvel"));

    // A text the code page cannot hold is refused before anything is written.
    tree.AddProperty("Fen\xC3\xAAtre", "Title", "Hint", "String", "\xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_THROW(file.BuildFile(tree, nullptr, true, QByteArray()), EMvFormatError);
}

TEST(SkinFile, ATreeSavedOverAnotherFileCarriesTheBlocksOfTheFileItWasReadFrom)
{
    QTemporaryDir dir;
    const std::string pathA = dir.filePath("a.msk").toStdString();
    const std::string pathB = dir.filePath("b.msk").toStdString();
    auto twoWindows = [](TMvSkinStruct &tree) {
        tree.SetName("Quorvel");
        tree.AddWindow("Main", "TKIVForm");
        tree.AddWindow("Notes", "TNotesForm");
    };
    // File A: Main with one red picture, Notes with 300 pictures of 60 rows.
    TMvPicContainer a0, a1;
    a0.AddBitmap(picture(2, 2, qRgb(200, 0, 0)));
    // 300 pictures of 60 rows make a strip 18000 rows high, which is checked below. The first one
    // is filled with (0, 0, 90), the colour expected at the strip's top left.
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(a1.AddBitmap(picture(8, 60, qRgb(0, i % 256, 90)))) << a1.LastError;
    {
        TMvSkinStruct treeA;
        twoWindows(treeA);
        treeA.WindowSlot(0).SetPicContainer(&a0);
        treeA.WindowSlot(1).SetPicContainer(&a1);
        TMvSkinFile writer;
        writer.SetFileName(pathA);
        writer.SaveSkinAll(treeA);
    }
    // File B: other pictures for both windows.
    TMvPicContainer b0, b1;
    b0.AddBitmap(picture(3, 3, qRgb(0, 0, 200)));
    b1.AddBitmap(picture(4, 1, qRgb(250, 250, 0)));
    {
        TMvSkinStruct treeB;
        twoWindows(treeB);
        treeB.WindowSlot(0).SetPicContainer(&b0);
        treeB.WindowSlot(1).SetPicContainer(&b1);
        TMvSkinFile writer;
        writer.SetFileName(pathB);
        writer.SaveSkinAll(treeB);
    }

    // The tree of A is read, Main gets a new picture, and Main alone is saved over B.
    TMvSkinStruct tree;
    TMvSkinFile file;
    file.SetFileName(pathA);
    // The tree now holds A's block addresses, while the pictures of Notes are not in memory
    // because no strip is attached to that window.
    ASSERT_TRUE(file.LoadSkinStruct(tree));
    TMvPicContainer fresh;
    fresh.AddBitmap(picture(5, 5, qRgb(10, 250, 10)));
    tree.WindowSlot(0).SetPicContainer(&fresh);
    // The name changes after the tree was read, so the addresses in the tree still refer to A.
    // Looking them up in B would give the wrong bytes for Notes.
    file.SetFileName(pathB);
    file.SaveSkinWin(tree, tree.WindowSlot(0));

    const QByteArray bytes = fileBytes(pathB);
    // The saved file is first taken apart by the independent walk, so a wrong address in a record
    // is seen even if the reader were to accept it.
    const LaidOut laid = layOut(bytes);
    ASSERT_EQ(laid.windows.size(), 2u);
    const StripBlock main = stripBlockAt(bytes, laid.windows[0].picAddr, laid.windows[0].picSize);
    EXPECT_EQ(main.count, 1);
    EXPECT_EQ(main.topLeft, qRgb(10, 250, 10));
    const StripBlock notes = stripBlockAt(bytes, laid.windows[1].picAddr, laid.windows[1].picSize);
    EXPECT_EQ(notes.count, 300) << "Notes keeps A's strip, not B's old one";
    EXPECT_EQ(notes.height, 18000);
    EXPECT_EQ(notes.topLeft, qRgb(0, 0, 90));

    // And B loads back with A's 300 pictures for Notes.
    TMvSkinStruct back;
    TMvPicContainer got0, got1;
    TMvSkinFile reader;
    reader.SetFileName(pathB);
    ASSERT_TRUE(reader.LoadSkinStruct(back));
    back.WindowSlot(0).SetPicContainer(&got0);
    back.WindowSlot(1).SetPicContainer(&got1);
    EXPECT_TRUE(reader.LoadSkinAll(back));
    EXPECT_EQ(got0.PictureStrip, fresh.PictureStrip);
    EXPECT_EQ(got1.PicCount, 300);
    EXPECT_EQ(got1.PictureStrip, a1.PictureStrip);
    // fresh is declared after tree and so destroyed before it; detaching it leaves no pointer to a
    // dead strip in the tree.
    tree.WindowSlot(0).SetPicContainer(nullptr);
}
