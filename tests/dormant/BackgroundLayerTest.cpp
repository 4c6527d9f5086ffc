// The background layer: premultiplied pixels beside straight colours and mask, the TGA round trip
// through files, refused TGAs that do not poison later saves, BMP, JPEG and mask loading.
#include <gtest/gtest.h>

#include "dormant/BmpCodec.h"
#include "dormant/JpegCodec.h"
#include "dormant/LeBytes.h"
#include "dormant/MvBackgroundLayer.h"
#include "fakes/ScriptedDialogs.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <QFile>
#include <QTemporaryDir>

namespace {

// 2 x 2 TGA, bottom row first: (200,100,50,128) (1,2,3,0) / (10,20,30,255) (40,50,60,7).
QByteArray tga(uint8_t descriptor = 8, uint8_t depth = 32)
{
    TgaImage::Header h;
    h.Width = 2;
    h.Height = 2;
    h.Descriptor = descriptor;
    h.PixelDepth = depth;
    QByteArray b = TgaImage::WriteHeader(h);
    const uint8_t px[] = {200, 100, 50, 128, 1, 2, 3, 0, 10, 20, 30, 255, 40, 50, 60, 7};
    b.append(reinterpret_cast<const char *>(px), sizeof px);
    return b;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

uint32_t held(const TMvBackgroundLayer &layer, int x, int y)
{
    return reinterpret_cast<const uint32_t *>(layer.Layer.constScanLine(y))[x];
}

// Once the program's file dialog shows, checks its title and accepts the name typed into it.
void AnswerFileDialog(const QString &title, const QString &name, QString *seenFolder = nullptr)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [=] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            if (dialog == nullptr || !dialog->isVisible())
                continue;
            poll->stop();
            poll->deleteLater();
            EXPECT_EQ(dialog->windowTitle(), title);
            if (seenFolder)
                *seenFolder = dialog->directory().absolutePath();
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(name);
            QMetaObject::invokeMethod(dialog, "accept");
            return;
        }
    });
    poll->start(10);
}

} // namespace

TEST(BackgroundLayer, TgaIsHeldPremultipliedAndSavedBackStraight)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("in.TGA");
    writeBytes(in, tga());
    TMvBackgroundLayer layer;
    int changed = 0;
    layer.OnBackgroundChanged = [&](TMvBackgroundLayer *) { ++changed; };
    layer.LoadFromFile(in.toStdString());
    ASSERT_EQ(layer.GetWidth(), 2);
    EXPECT_EQ(changed, 1);
    // Bottom-left pixel is image row 1: premultiplied (100, 50, 25, 128) as B, G, R, A.
    EXPECT_EQ(held(layer, 0, 1), 0x80193264u);
    EXPECT_EQ(layer.ColorBitmap.pixel(0, 1), qRgb(50, 100, 200));
    EXPECT_EQ(layer.MaskBitmap.pixel(0, 1), qRgb(0, 0, 0));
    EXPECT_EQ(held(layer, 1, 1), 0u); // alpha 0: all zero, mask white
    EXPECT_EQ(layer.MaskBitmap.pixel(1, 1), qRgb(255, 255, 255));

    const QString out = dir.filePath("out.tga");
    layer.SaveToFile(out.toStdString());
    EXPECT_EQ(fileBytes(out), tga()); // straight colours and alpha, A = 0 pixels included
    EXPECT_EQ(held(layer, 0, 1), 0x80193264u); // premultiplied again afterwards
}

TEST(BackgroundLayer, RefusedTgaLeavesAnEmptyLayerAndLaterSavesWork)
{
    QByteArray withId = tga();
    withId[0] = 1;
    withId.insert(18, 'x');
    QByteArray colourMap = tga();
    colourMap[1] = 1;
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"top-left origin", tga(0x28)},
        {"24-bit", tga(8, 24)},
        {"image ID", withId},
        {"colour map", colourMap},
        {"short pixels", tga().left(30)},
        {"short header", tga().left(10)},
        {"65535 x 65535", [] { QByteArray b = tga(); b[12] = b[13] = b[14] = b[15] = char(0xFF); return b; }()},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        TMvBackgroundLayer layer;
        LeReader good(tga());
        const QByteArray goodBytes = tga();
        LeReader goodIn(goodBytes);
        layer.LoadFromTGAStream(goodIn);
        LeReader in(c.bytes);
        layer.LoadFromTGAStream(in);
        EXPECT_TRUE(layer.GetEmpty()) << c.what;
        // A later good load saves again.
        LeReader again(goodBytes);
        layer.LoadFromTGAStream(again);
        const QString out = dir.filePath("again.tga");
        layer.SaveToFile(out.toStdString());
        EXPECT_EQ(fileBytes(out), goodBytes) << c.what;
    }
    // Saving an empty layer as TGA refuses and leaves the old file.
    TMvBackgroundLayer empty;
    const QString keep = dir.filePath("keep.tga");
    writeBytes(keep, "old");
    EXPECT_THROW(empty.SaveToFile(keep.toStdString()), EWriteError);
    EXPECT_EQ(fileBytes(keep), QByteArray("old"));
    QByteArray stream = "x";
    LeWriter out(stream);
    empty.SaveToAlphaStream(out);
    EXPECT_EQ(stream, QByteArray("x"));
}

TEST(BackgroundLayer, BmpJpegAndMaskLoading)
{
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    picture.setPixel(0, 1, qRgb(255, 0, 255)); // bottom-left: the transparent colour
    picture.setPixel(2, 0, qRgb(255, 0, 255));
    QByteArray bmp;
    LeWriter bw(bmp);
    BmpCodec::Write24(bw, picture);

    TMvBackgroundLayer layer;
    LeReader bin(bmp);
    layer.LoadFromBMPStream(bin);
    ASSERT_EQ(layer.GetWidth(), 3);
    EXPECT_EQ(held(layer, 0, 1) >> 24, 0u);
    EXPECT_EQ(held(layer, 2, 0) >> 24, 0u);
    EXPECT_EQ(held(layer, 1, 0), 0xFF0AC81Eu);
    EXPECT_EQ(layer.ColorBitmap, picture.convertToFormat(QImage::Format_RGB32));

    // A mask of another size changes nothing; one of the right size sets alpha, not premultiplied.
    QImage small(2, 2, QImage::Format_RGB32);
    small.fill(Qt::white);
    QByteArray smallBmp;
    LeWriter sw(smallBmp);
    BmpCodec::WriteMask(sw, small);
    LeReader sin(smallBmp);
    const QImage before = layer.Layer;
    layer.LoadFromMSKStream(sin);
    EXPECT_EQ(layer.Layer, before);
    QImage mask(3, 2, QImage::Format_RGB32);
    mask.fill(Qt::black);
    mask.setPixel(1, 1, qRgb(255, 255, 255));
    QByteArray maskBmp;
    LeWriter mw(maskBmp);
    BmpCodec::WriteMask(mw, mask);
    LeReader min(maskBmp);
    layer.LoadFromMSKStream(min);
    EXPECT_EQ(held(layer, 1, 1) >> 24, 0u);
    EXPECT_EQ(held(layer, 0, 1) >> 24, 255u);

    // JPEG: fully opaque.
    QImage photo(16, 8, QImage::Format_RGB32);
    photo.fill(qRgb(120, 60, 30));
    LeReader jin(JpegCodec::Encode(photo));
    layer.LoadFromJPGStream(jin);
    ASSERT_EQ(layer.GetWidth(), 16);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(held(layer, x, y) >> 24, 255u);

    // A damaged JPEG raises the format error and does not crash.
    QByteArray broken = JpegCodec::Encode(photo);
    broken.truncate(broken.size() / 2);
    broken[3] = char(0x00);
    LeReader bad(broken);
    TMvBackgroundLayer other;
    EXPECT_THROW(other.LoadFromJPGStream(bad), EMvFormatError);
    LeReader garbage(QByteArray("not a jpeg at all"));
    EXPECT_THROW(other.LoadFromJPGStream(garbage), EMvFormatError);

    // Any other ending creates an empty file.
    QTemporaryDir dir;
    layer.SaveToFile(dir.filePath("x.png").toStdString());
    EXPECT_EQ(fileBytes(dir.filePath("x.png")), QByteArray());
}

TEST(BackgroundLayer, AlphaStreamRoundTripIsPixelExact)
{
    TMvBackgroundLayer layer;
    const QByteArray bytes = tga();
    LeReader in(bytes);
    layer.LoadFromTGAStream(in);
    QByteArray alpha;
    LeWriter out(alpha);
    layer.SaveToAlphaStream(out);
    TMvBackgroundLayer back;
    LeReader ain(alpha);
    back.LoadFromAlphaStream(ain);
    EXPECT_TRUE(ain.AtEnd());
    EXPECT_EQ(back.Layer, layer.Layer);
}

TEST(BackgroundLayer, PicturesAreChosenInTheProgramsFileDialogsAndAnEmptyLayerIsNotSaved)
{
    ScopedScriptedDialogs boxes;
    QTemporaryDir dir;
    const QString in = dir.filePath("in.tga");
    writeBytes(in, tga());

    TMvBackgroundLayer layer;
    AnswerFileDialog("Open Background Layer", in);
    layer.LoadPicture();
    EXPECT_EQ(layer.GetWidth(), 2);
    std::string folder;
    layer.ReadRegKey("OpenDialog.InitialDir", folder);
    EXPECT_EQ(folder, dir.path().toStdString() + "/");

    // Saved without an ending: the dialog's default extension gives a TGA file.
    QString seen;
    AnswerFileDialog("Save Background Layer", dir.filePath("out"), &seen);
    layer.SavePicture();
    EXPECT_EQ(fileBytes(dir.filePath("out.tga")), tga());
    EXPECT_TRUE(boxes->shown.empty());

    // An empty layer: a message, no dialog, no file; its TGA stream is empty and raises nothing.
    TMvBackgroundLayer empty;
    int asked = 0;
    empty.ChooseFile = [&](bool, const std::string &, const std::string &, const std::string &, std::string &) {
        ++asked;
        return false;
    };
    empty.SavePicture();
    EXPECT_EQ(asked, 0);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, TMvBackgroundLayer::EmptySaveMessage);
    QByteArray bytes;
    LeWriter out(bytes);
    EXPECT_NO_THROW(empty.SaveToTGAStream(out));
    EXPECT_TRUE(bytes.isEmpty());
}
