#include "skins/Picture.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include "base/Exceptions.h"
#include "skins/SkinErrors.h"
#include "skins/SkinFiles.h"

namespace {

uint32_t le32(const QByteArray &b, int at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t le16(const QByteArray &b, int at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

// The bytes an uncompressed BMP's header says its pixels take, counted to the end of the last
// row; 0 when the file is no BMP, is compressed, or the header cannot tell.
int64_t bmpBytesNeeded(const QByteArray &head)
{
    if (head.size() < 26 || head[0] != 'B' || head[1] != 'M')
        return 0;
    const int64_t offset = le32(head, 10);
    const uint32_t infoSize = le32(head, 14);
    int64_t width = 0, height = 0;
    uint16_t bits = 0;
    uint32_t compression = 0;
    if (infoSize == 12) {
        width = le16(head, 18);
        height = le16(head, 20);
        bits = le16(head, 24);
    } else if (infoSize >= 40 && head.size() >= 34) {
        width = int32_t(le32(head, 18));
        height = int32_t(le32(head, 22));
        bits = le16(head, 28);
        compression = le32(head, 30);
    } else {
        return 0;
    }
    // Only plain rows (no run-length or embedded compression) have a size the header fixes.
    if (compression != 0 && compression != 3 && compression != 6)
        return 0;
    if (width <= 0 || bits == 0)
        return 0;
    const int64_t rowBytes = (width * bits + 31) / 32 * 4;
    return offset + rowBytes * (height < 0 ? -height : height);
}

} // namespace

void TPicture::LoadFromFile(const std::string &path)
{
    // A FIFO or a device would block the reader (or feed it without end).
    if (!IsRegularFile(path))
        throw EFOpenError(FormatMessageText(SFOpenError, path));
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(FormatMessageText(SFOpenError, path));
    const int64_t fileSize = file.size();
    const QByteArray head = file.read(64);
    if (!file.seek(0))
        throw EFOpenError(FormatMessageText(SFOpenError, path));
    // The format comes from the content. A BMP, what every skin picture is, goes straight to
    // the built-in reader: guessing would load and ask each image plugin (GIF, JPEG, ...) first.
    QImageReader reader(&file);
    if (head.startsWith("BM")) {
        reader.setFormat("bmp");
        reader.setAutoDetectImageFormat(false);
    } else {
        reader.setAutoDetectImageFormat(true);
        reader.setDecideFormatFromContent(true);
    }
    if (!reader.canRead())
        throw EInvalidGraphic(SInvalidGraphic);
    // The size the file claims decides before anything is decoded: within the limits, and no
    // more pixels than the file can hold (a plain BMP exactly; any other format at the best
    // compression a picture file reaches, one bit a pixel packed a thousand to one).
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > MaxSkinPictureSide || size.height() > MaxSkinPictureSide ||
        int64_t(size.width()) * size.height() > MaxSkinPicturePixels)
        throw EInvalidGraphic(SInvalidGraphic);
    if (int64_t(size.width()) * size.height() > fileSize * 8 * 1032)
        throw EInvalidGraphic(SInvalidGraphic);
    const int64_t needed = bmpBytesNeeded(head);
    if (needed > fileSize)
        throw EInvalidGraphic(SInvalidGraphic);
    QImage image;
    if (!reader.read(&image) || image.isNull() || image.size() != size)
        throw EInvalidGraphic(SInvalidGraphic);
    FImage = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    Changed();
}

void TPicture::Assign(const TPicture &other)
{
    FImage = other.FImage;
    Changed();
}

void TPicture::SetImage(const QImage &image)
{
    FImage = image;
    Changed();
}

void TPicture::Clear()
{
    FImage = QImage();
    Changed();
}

void TPicture::Changed()
{
    if (OnChange)
        OnChange();
}
