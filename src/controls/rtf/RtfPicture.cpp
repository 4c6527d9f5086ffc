/*
 * Turns picture bytes into images through Qt's image reader and keeps images as named resources of
 * a text document. Decoding compares the size declared in the picture's header with a fixed limit
 * and the caller's remaining budget, and lowers that budget only after a successful read. Bitmaps
 * that come without a file header get one put in front of them. The name handed out at
 * registration is the key for finding the image again.
 */
#include "controls/rtf/RtfPicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

#include <atomic>
#include <cstring>

namespace rtf {

namespace {

// Image dimensions beyond this are refused before any pixel memory is allocated.
constexpr qint64 kMaxPixels = 40LL * 1000 * 1000;

// The size is read from the picture's header first, so that no pixel memory is allocated for a
// picture beyond the limits.
QImage loadChecked(const QByteArray &data, const char *format, qint64 *pixelBudget)
{
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QSize size = reader.size();
    if (!size.isValid())
        return {};
    // Widened before multiplying, since 100000 x 100000 pixels would overflow an int.
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels > kMaxPixels || (pixelBudget && pixels > *pixelBudget))
        return {};
    QImage image;
    if (!reader.read(&image) || qint64(image.width()) * image.height() > kMaxPixels)
        return {};
    // The budget pays for the size actually decoded, not for the one the header declared.
    if (pixelBudget)
        *pixelBudget -= qint64(image.width()) * image.height();
    return image;
}

// Reads four bytes, lowest first; a read that would pass the end gives 0.
quint32 le32(const QByteArray &d, int at)
{
    if (at + 4 > d.size())
        return 0;
    const uchar *p = reinterpret_cast<const uchar *>(d.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

} // namespace

QImage DecodePicture(PictureKind kind, const QByteArray &data, qint64 *pixelBudget)
{
    switch (kind) {
    case PictureKind::Png: return loadChecked(data, "PNG", pixelBudget);
    case PictureKind::Jpeg: return loadChecked(data, "JPEG", pixelBudget);
    case PictureKind::Dib: {
        // A device-independent bitmap lacks the file header that BMP readers expect.
        if (data.size() < 40)
            return {};
        const quint32 headerSize = le32(data, 0);
        const quint32 bitCount = quint32(uchar(data[14])) | quint32(uchar(data[15])) << 8;
        quint32 colours = le32(data, 32);
        // Zero colours at 8 bits or fewer stands for a full palette: 8 bits give 256 entries.
        if (colours == 0 && bitCount <= 8)
            colours = 1u << bitCount;
        // Pixels follow the 14-byte file header, the info header and the palette of 4-byte
        // entries: 14 + 40 + 256 * 4 = 1078.
        const quint32 offset = 14 + headerSize + colours * 4;
        QByteArray file("BM");
        const quint32 fileSize = quint32(data.size()) + 14;
        char header[12];
        for (int i = 0; i < 4; ++i) header[i] = char(fileSize >> (8 * i));
        std::memset(header + 4, 0, 4);
        for (int i = 0; i < 4; ++i) header[8 + i] = char(offset >> (8 * i));
        file.append(header, 12);
        file.append(data);
        return loadChecked(file, "BMP", pixelBudget);
    }
    default:
        return {};
    }
}

QString RegisterPicture(QTextDocument *document, const QImage &image, QSize size)
{
    // One counter serves all documents, and being atomic it gives concurrent callers different
    // names.
    static std::atomic<int> counter{0};
    QImage shown = image;
    if (shown.isNull()) {
        // Each side is forced into 1..2000, so 0 x 5000 becomes 1 x 2000 and the placeholder can
        // be painted.
        size = size.boundedTo(QSize(2000, 2000)).expandedTo(QSize(1, 1));
        shown = QImage(size, QImage::Format_RGB32);
        shown.fill(QColor(0xD0, 0xD0, 0xD0));
        QPainter p(&shown);
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawRect(0, 0, size.width() - 1, size.height() - 1);
    }
    const QString name = QStringLiteral("quorvel-picture:%1").arg(++counter);
    if (document)
        document->addResource(QTextDocument::ImageResource, QUrl(name), QVariant(shown));
    return name;
}

QImage PictureOf(const QTextDocument *document, const QString &name)
{
    if (!document)
        return {};
    QVariant v = document->resource(QTextDocument::ImageResource, QUrl(name));
    if (v.canConvert<QImage>())
        return v.value<QImage>();
    return {};
}

} // namespace rtf
