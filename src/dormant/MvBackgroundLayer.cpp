/*
 * Keeps one background picture in three forms, the premultiplied Layer, the straight ColorBitmap
 * and the black and white MaskBitmap, and moves it between files, streams and dialogs. A TGA load
 * fills Layer first and derives the two bitmaps from it; BMP and JPEG loads fill the bitmaps first
 * and derive Layer from them. FixPixels does both conversions and the premultiplying. The picture
 * dialogs sit on top of the file methods and keep the last folder in the registry.
 */
#include "MvBackgroundLayer.h"

#include "BmpCodec.h"
#include "JpegCodec.h"
#include "LeBytes.h"
#include "SkinColors.h"
#include "StripImage.h"
#include "Components/Uc/UcDialogs.h"
#include "base/SysUtils.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"

#include <QFile>
#include <QSaveFile>

#include <memory>

namespace {

// The largest picture file the layer reads into memory.
constexpr int64_t MaxFileBytes = int64_t(512) << 20;

// The one layout taken: uncompressed true colour, 32 bits with 8 of alpha, bottom row first.
// ReadStream and WriteStream copy raw rows and flip their order on the strength of this test.
bool acceptedHeader(const TgaImage::Header &h)
{
    return h.IdLength == 0 && h.ColorMapType == 0 && h.ImageType == 2 && h.PixelDepth == 32 && h.Descriptor == 8;
}

std::string endingOf(const std::string &name)
{
    return LowerCase(ExtractFileExt(name));
}

} // namespace

TMvBackgroundLayer::TMvBackgroundLayer(QObject *owner) : QObject(owner), ChooseFile(&ChooseWithDialogs) {}

bool TMvBackgroundLayer::ChooseWithDialogs(bool save, const std::string &title, const std::string &filter,
                                           const std::string &folder, std::string &chosen)
{
    // The overwrite question is SavePicture's own, so the dialog does not ask it too.
    std::unique_ptr<TUcOpenDialog> dialog = save ? std::make_unique<TUcSaveDialog>() : std::make_unique<TUcOpenDialog>();
    dialog->SetTitle(QStringToWide(QString::fromStdString(title)));
    dialog->SetFilter(QStringToWide(QString::fromStdString(filter)));
    dialog->SetFilterIndex(1);
    dialog->SetDefaultExt(u"tga");
    if (!folder.empty())
        dialog->SetInitialDir(QStringToWide(QString::fromStdString(folder)));
    if (!dialog->Execute())
        return false;
    chosen = WideToQString(dialog->GetFileName()).toStdString();
    return true;
}

void TMvBackgroundLayer::Create32DIB()
{
    Layer = QImage();
    if (GetEmpty())
        return;
    Layer = QImage(FWidth, FHeight, QImage::Format_ARGB32);
    if (Layer.isNull())
        throw EMvFormatError("Not enough memory for the background layer.");
    // A new QImage holds undefined bytes; zero makes every pixel fully transparent.
    Layer.fill(0);
}

// Copies colours and mask between Layer and the two bitmaps in the directions given, then
// optionally multiplies the colours by alpha. With bcFromBMP the colour bitmap decides the size;
// otherwise the layer's size stands. Premultiplying must start from straight colours: a second
// pass over the same pixels would darken the translucent ones again.
void TMvBackgroundLayer::FixPixels(bool premultiply, TMvBMPCopyMode colorMode, TMvMSKCopyMode maskMode)
{
    if (colorMode == bcToBMP) {
        ColorBitmap = StripImage::Resized(ColorBitmap, FWidth, FHeight);
    } else if (colorMode == bcFromBMP) {
        const int w = StripImage::Width(ColorBitmap), h = StripImage::Height(ColorBitmap);
        // A layer of the right size is kept with its alpha, which SaveToTGAStream depends on; a
        // rebuilt one starts with alpha 0.
        if (w != FWidth || h != FHeight || Layer.isNull()) {
            FWidth = w;
            FHeight = h;
            Create32DIB();
        }
    }
    // MaskBitmap is resized when it is the target; as a source of another size it is ignored,
    // since the loop reads it at the layer's coordinates.
    if (maskMode == mcToMSK)
        MaskBitmap = StripImage::Resized(MaskBitmap, FWidth, FHeight);
    else if (maskMode == mcFromMSK &&
             (StripImage::Width(MaskBitmap) != FWidth || StripImage::Height(MaskBitmap) != FHeight))
        maskMode = mcNoCopy;
    if (GetEmpty() || Layer.isNull())
        return;
    if (colorMode != bcNoCopy)
        ColorBitmap = ColorBitmap.convertToFormat(QImage::Format_RGB32);
    if (maskMode != mcNoCopy)
        MaskBitmap = MaskBitmap.convertToFormat(QImage::Format_RGB32);

    for (int y = 0; y < FHeight; ++y) {
        auto *px = reinterpret_cast<uint8_t *>(Layer.scanLine(y)); // B, G, R, A
        QRgb *colour = colorMode != bcNoCopy ? reinterpret_cast<QRgb *>(ColorBitmap.scanLine(y)) : nullptr;
        QRgb *mask = maskMode != mcNoCopy ? reinterpret_cast<QRgb *>(MaskBitmap.scanLine(y)) : nullptr;
        for (int x = 0; x < FWidth; ++x, px += 4) {
            if (colorMode == bcToBMP) {
                colour[x] = qRgb(px[2], px[1], px[0]);
            } else if (colorMode == bcFromBMP) {
                px[0] = uint8_t(qBlue(colour[x]));
                px[1] = uint8_t(qGreen(colour[x]));
                px[2] = uint8_t(qRed(colour[x]));
            }
            // Alpha is settled here, before premultiplying uses it. Alpha 1 already counts as
            // opaque black in the mask; the other way, grey 127 gives alpha 255 and grey 128 gives
            // 0, so partial alpha does not survive a trip through the mask.
            if (maskMode == mcToMSK)
                mask[x] = px[3] == 0 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
            else if (maskMode == mcFromMSK)
                px[3] = qGray(mask[x]) > 127 ? 0 : 255;
            // Integer division rounds down: colour 200 at alpha 128 becomes 25600 / 255 = 100.
            if (premultiply) {
                for (int c = 0; c < 3; ++c)
                    px[c] = uint8_t(px[c] * px[3] / 255);
            }
        }
    }
    if (OnBackgroundChanged)
        OnBackgroundChanged(this);
}

// Checks the size against the caps and the remaining bytes before allocating, and assigns the
// members only after the last row is read. A refusal therefore leaves them untouched, though the
// reader may have moved past the header.
bool TMvBackgroundLayer::ReadStream(LeReader &in)
{
    if (in.Remaining() < TgaImage::HeaderSize)
        return false;
    const std::optional<TgaImage::Header> h = TgaImage::ReadHeader(in.Bytes(TgaImage::HeaderSize));
    // The header is kept only when it is accepted: a refused file must not stop later saves.
    if (!h || !acceptedHeader(*h))
        return false;
    if (h->Width > TgaImage::MaxSide || h->Height > TgaImage::MaxSide ||
        int64_t(h->Width) * h->Height > TgaImage::MaxPixels)
        return false;
    const int64_t pixelBytes = int64_t(h->Width) * h->Height * 4;
    if (pixelBytes > in.Remaining())
        return false;
    QImage pixels;
    if (pixelBytes > 0) {
        pixels = QImage(h->Width, h->Height, QImage::Format_ARGB32);
        if (pixels.isNull())
            return false;
        const int rowBytes = h->Width * 4;
        for (int row = 0; row < h->Height; ++row) {
            const QByteArray line = in.Bytes(rowBytes);
            memcpy(pixels.scanLine(h->Height - 1 - row), line.constData(), size_t(rowBytes));
        }
    }
    TgaHeader = *h;
    Layer = pixels;
    // A zero side in the header makes both sides 0 and still counts as success.
    FWidth = pixels.isNull() ? 0 : h->Width;
    FHeight = pixels.isNull() ? 0 : h->Height;
    return true;
}

bool TMvBackgroundLayer::WriteStream(LeWriter &out) const
{
    if (GetEmpty() || Layer.isNull() || !acceptedHeader(TgaHeader))
        return false;
    TgaImage::Header h = TgaHeader;
    h.Width = uint16_t(FWidth);
    h.Height = uint16_t(FHeight);
    out.Bytes(TgaImage::WriteHeader(h));
    for (int row = FHeight - 1; row >= 0; --row)
        out.Bytes(QByteArray(reinterpret_cast<const char *>(Layer.constScanLine(row)), qsizetype(FWidth) * 4));
    return true;
}

void TMvBackgroundLayer::LoadFromAlphaStream(LeReader &in)
{
    // Cleared before reading, so refused data ends in an empty layer without an exception; the two
    // bitmaps are not touched here.
    Layer = QImage();
    FWidth = FHeight = 0;
    if (!ReadStream(in)) {
        Layer = QImage();
        FWidth = FHeight = 0;
    }
}

void TMvBackgroundLayer::SaveToAlphaStream(LeWriter &out)
{
    // Written aside first, so that a refused write leaves the stream as it was.
    QByteArray bytes;
    LeWriter aside(bytes);
    if (WriteStream(aside))
        out.Bytes(bytes);
}

void TMvBackgroundLayer::LoadFromTGAStream(LeReader &in)
{
    LoadFromAlphaStream(in);
    // The stream's colours are straight, so they go to ColorBitmap before the layer is
    // premultiplied.
    FixPixels(true, bcToBMP, mcToMSK);
}

void TMvBackgroundLayer::SaveToTGAStream(LeWriter &out)
{
    // An empty layer or a refused header writes nothing, as the alpha stream does.
    if (GetEmpty() || !acceptedHeader(TgaHeader))
        return;
    // Premultiplied values cannot be turned back exactly, so the straight colours come from
    // ColorBitmap, which must match the layer's size or the alpha is lost. The last call below
    // makes the layer premultiplied again.
    FixPixels(false, bcFromBMP, mcNoCopy);
    SaveToAlphaStream(out);
    FixPixels(true, bcNoCopy, mcNoCopy);
}

void TMvBackgroundLayer::LoadFromBMPStream(LeReader &in)
{
    ColorBitmap = BmpCodec::Read(in);
    MaskBitmap = StripImage::MaskForColor(ColorBitmap, RgbFromColor(BitmapTransparentColor(ColorBitmap)));
    FixPixels(true, bcFromBMP, mcFromMSK);
}

void TMvBackgroundLayer::SaveToBMPStream(LeWriter &out) const
{
    BmpCodec::Write24(out, ColorBitmap);
}

void TMvBackgroundLayer::LoadFromJPGStream(LeReader &in)
{
    ColorBitmap = JpegCodec::Decode(in.Bytes(in.Remaining()));
    // The mask needs the picture's own size, or FixPixels would skip it and take no alpha from it.
    MaskBitmap = StripImage::Resized(QImage(), ColorBitmap.width(), ColorBitmap.height());
    FixPixels(true, bcFromBMP, mcFromMSK);
}

void TMvBackgroundLayer::SaveToJPGStream(LeWriter &out) const
{
    out.Bytes(JpegCodec::Encode(ColorBitmap));
}

void TMvBackgroundLayer::LoadFromMSKStream(LeReader &in)
{
    const QImage mask = BmpCodec::Read(in);
    if (StripImage::Width(mask) != StripImage::Width(ColorBitmap) ||
        StripImage::Height(mask) != StripImage::Height(ColorBitmap))
        return;
    MaskBitmap = StripImage::ToMask(mask);
    FixPixels(false, bcNoCopy, mcFromMSK);
}

void TMvBackgroundLayer::SaveToMSKStream(LeWriter &out) const
{
    BmpCodec::WriteMask(out, MaskBitmap);
}

void TMvBackgroundLayer::LoadFromFile(const std::string &name)
{
    QFile file(QString::fromStdString(name));
    // Opening comes before the ending test, so a missing file raises even under an unsupported
    // name.
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(FormatMessageText(SFOpenError, name));
    const std::string ending = endingOf(name);
    if (ending != ".tga" && ending != ".bmp" && ending != ".jpg" && ending != ".jpeg")
        return;
    if (file.size() > MaxFileBytes)
        throw EMvFormatError("The picture file is too large: " + name);
    const QByteArray bytes = file.readAll();
    LeReader in(bytes);
    if (ending == ".tga")
        LoadFromTGAStream(in);
    else if (ending == ".bmp")
        LoadFromBMPStream(in);
    else
        LoadFromJPGStream(in);
}

void TMvBackgroundLayer::SaveToFile(const std::string &name)
{
    // The bytes are made first; the file is replaced only when they are complete.
    QByteArray bytes;
    LeWriter out(bytes);
    const std::string ending = endingOf(name);
    // A TGA file of nothing would replace a picture with no bytes: the old file stays.
    if (ending == ".tga" && (GetEmpty() || !acceptedHeader(TgaHeader)))
        throw EWriteError("The background layer is empty; no TGA file was written.");
    if (ending == ".tga")
        SaveToTGAStream(out);
    else if (ending == ".bmp")
        SaveToBMPStream(out);
    else if (ending == ".jpg" || ending == ".jpeg")
        SaveToJPGStream(out);
    // QSaveFile writes to a temporary file; leaving without commit keeps the old one. An encoder
    // error above is raised before this point.
    QSaveFile file(QString::fromStdString(name));
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(FormatMessageText(SFCreateError, name));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw EWriteError(SWriteError);
}

// A missing value reads as empty text and the result is still true; ChooseWithDialogs then sets no
// initial folder.
bool TMvBackgroundLayer::ReadRegKey(const std::string &name, std::string &value) const
{
    value.clear();
    if (const std::optional<std::string> v = Registry::ReadString(Hive::CurrentUser, RegistryKey, name))
        value = *v;
    return true;
}

bool TMvBackgroundLayer::WriteRegKey(const std::string &name, const std::string &value) const
{
    return Registry::WriteString(Hive::CurrentUser, RegistryKey, name, value, true);
}

void TMvBackgroundLayer::LoadPicture()
{
    std::string folder, chosen;
    ReadRegKey("OpenDialog.InitialDir", folder);
    if (!ChooseFile || !ChooseFile(false, "Open Background Layer", Filter, folder, chosen))
        return;
    LoadFromFile(chosen);
    // Reached only if the load did not raise, so a failing file does not change the remembered
    // folder.
    WriteRegKey("OpenDialog.InitialDir", ExtractFilePath(chosen));
}

void TMvBackgroundLayer::SavePicture()
{
    if (GetEmpty()) {
        Dialogs::MessageBox(nullptr, QString::fromUtf8(EmptySaveMessage), QStringLiteral("Save Background Layer"), mbOK,
                            TMsgDlgType::mtError);
        return;
    }
    // Another pass follows only a declined overwrite; cancelling or a finished save returns.
    for (;;) {
        std::string folder, chosen;
        ReadRegKey("SaveDialog.InitialDir", folder);
        if (!ChooseFile || !ChooseFile(true, "Save Background Layer", Filter, folder, chosen))
            return;
        // Added before the existence test, so for "sky" the question concerns "sky.tga", the name
        // actually written.
        if (ExtractFileExt(chosen).empty())
            chosen += ".tga";
        if (FileExists(chosen) &&
            Dialogs::MessageBox(nullptr, QString::fromStdString("Overwrite existing file: " + chosen),
                                QStringLiteral("File Exists"), mbYesNo, TMsgDlgType::mtWarning) != mrYes)
            continue;
        SaveToFile(chosen);
        WriteRegKey("SaveDialog.InitialDir", ExtractFilePath(chosen));
        return;
    }
}
