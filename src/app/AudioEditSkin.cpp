#include "app/AudioEditSkin.h"

#include <QFile>
#include <QFont>
#include <QPainter>

#include "skins/TgaImage.h"

namespace AudioEditSkin {

QImage Load(const QString &path, const std::function<void(const QString &)> &tell)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(TgaImage::HeaderSize);
    file.close();
    const auto header = TgaImage::ReadHeader(head);
    if (!header || header->IdLength != 0 || header->ColorMapType != 0 || header->ImageType != 2
        || header->PixelDepth != 32 || header->Descriptor != 8) {
        if (tell)
            tell(QString::fromLatin1(FormatMessage));
        return {};
    }
    if (header->Width != Width || header->Height != Height)
        return {};
    const TgaImage::LoadResult loaded = TgaImage::LoadFile(path);
    if (!loaded.Image)
        return {};
    return loaded.Image->convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QRegion Shape(const QImage &skin)
{
    QRegion region;
    if (skin.isNull())
        return region;
    const QImage image = skin.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = image.pixel(0, 0) & 0xFFFFFF;
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        int x = 0;
        while (x < w) {
            while (x < w && (line[x] & 0xFFFFFF) == key)
                ++x;
            const int start = x;
            while (x < w && (line[x] & 0xFFFFFF) != key)
                ++x;
            const int end = x == w ? w - 1 : x;
            if (end > start)
                region += QRect(start, y, end - start, 1);
        }
    }
    return region;
}

QImage Ruler(double totalTime)
{
    QImage ruler(AudioEditModel::FRulerWidth + 1, AudioEditModel::FBarHeight, QImage::Format_ARGB32_Premultiplied);
    ruler.fill(QColor(177, 177, 177));
    QPainter p(&ruler);
    p.setPen(QPen(QColor(96, 96, 96), 1));
    const auto layout = AudioEditRuler::Layout(totalTime);
    for (const auto &t : layout.Ticks)
        p.drawLine(t.X, t.Y1, t.X, t.Y2);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(10);
    p.setFont(font);
    p.setPen(Qt::black);
    const QFontMetrics metrics(font);
    for (const auto &l : layout.Labels) {
        const QString text = QString::fromStdString(l.Text);
        const int width = metrics.horizontalAdvance(text);
        p.drawText(QRect(l.Right - width, -1, width, AudioEditModel::FBarHeight + 1), Qt::AlignRight | Qt::AlignTop,
                   text);
    }
    return ruler;
}

QImage Marker(bool begin, bool selected)
{
    QImage marker(15, 32, QImage::Format_ARGB32_Premultiplied);
    marker.fill(Qt::transparent);
    QPainter p(&marker);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor fill = selected ? QColor(255, 214, 64) : (begin ? QColor(64, 200, 96) : QColor(230, 80, 70));
    const QColor edge(20, 20, 20);
    // The marker's line stands at its pixel: 10 from the left edge for the begin marker, 3 for
    // the end marker; its flag points into the selection.
    const int x = begin ? 10 : 3;
    p.fillRect(QRect(x, 2, 1, 30), edge);
    QPolygon flag;
    if (begin)
        flag << QPoint(x, 2) << QPoint(x - 9, 2) << QPoint(x - 9, 12) << QPoint(x, 12);
    else
        flag << QPoint(x, 2) << QPoint(x + 10, 2) << QPoint(x + 10, 12) << QPoint(x, 12);
    p.setPen(edge);
    p.setBrush(fill);
    p.drawPolygon(flag);
    return marker;
}

} // namespace AudioEditSkin
