#include "RbTabSheet.h"

#include <QPainter>

#include <algorithm>

TRbTabSheet::TRbTabSheet(QWidget *parent) : QWidget(parent)
{
    for (QImage &copy : FCopies) {
        copy = QImage(16, 16, QImage::Format_RGB32);
        copy.fill(Qt::black);
    }
}

void TRbTabSheet::SetGlyph(TRbGlyphKind kind, const QImage &picture)
{
    const auto k = size_t(kind);
    FGlyphs[k] = picture;
    FCopies[k].fill(Qt::black);
    if (!picture.isNull()) {
        QPainter p(&FCopies[k]);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, picture, 0, 0, 16, 16);
    }
    update();
}

void TRbTabSheet::SetBackgroundBitmap(const QImage &picture)
{
    FBackground = picture;
    FBuffer = QImage();
    update();
}

void TRbTabSheet::SetBackgroundStyle(TBackgroundStyle style)
{
    if (style == FStyle)
        return;
    FStyle = style;
    FBuffer = QImage();
    update();
}

void TRbTabSheet::SetTransparent(bool on)
{
    if (on == FTransparent)
        return;
    FTransparent = on;
    FBuffer = QImage();
    update();
}

void TRbTabSheet::SetTransparentLevel(int level)
{
    level = std::clamp(level, 1, 100);
    if (level == FLevel)
        return;
    FLevel = level;
    if (FTransparent) {
        FBuffer = QImage();
        update();
    }
}

QImage TRbTabSheet::picturedInto(const QSize &size) const
{
    QImage out(size, QImage::Format_RGB32);
    out.fill(QColor(int(Color & 0xFF), int((Color >> 8) & 0xFF), int((Color >> 16) & 0xFF)));
    // A picture without pixels is no picture: tiling it would never cover the buffer.
    if (FBackground.isNull() || FBackground.width() < 1 || FBackground.height() < 1)
        return out;
    QPainter p(&out);
    if (FStyle == bgsTailed) {
        for (int y = 0; y < size.height(); y += FBackground.height())
            for (int x = 0; x < size.width(); x += FBackground.width())
                p.drawImage(x, y, FBackground);
    } else {
        p.drawImage(QRect(2, 2, size.width() - 4, size.height() - 4), FBackground);
    }
    return out;
}

std::optional<QImage> TRbTabSheet::RefreshBuffer(const QSize &size, const QImage &parentImage)
{
    const bool picture = !FBackground.isNull() && FBackground.width() > 0 && FBackground.height() > 0;
    if (!picture && !FTransparent)
        return std::nullopt;
    if (!FBuffer.isNull() && FBuffer.size() == size)
        return FBuffer;
    if (!FTransparent) {
        FBuffer = picturedInto(size);
        return FBuffer;
    }
    FBuffer = QImage(size, QImage::Format_RGB32);
    FBuffer.fill(Qt::black);
    {
        QPainter p(&FBuffer);
        p.drawImage(0, 0, parentImage);
    }
    if (FLevel < 100) {
        const int off = (100 - FLevel) * 255 / 100;
        const QImage other = picturedInto(size);
        for (int y = 0; y < size.height(); ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(FBuffer.scanLine(y));
            const QRgb *q = reinterpret_cast<const QRgb *>(other.constScanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                auto mix = [&](int pc, int qc) { return (pc * (256 - off)) / 256 + (qc * off) / 256; };
                line[x] = qRgb(mix(qRed(line[x]), qRed(q[x])), mix(qGreen(line[x]), qGreen(q[x])),
                               mix(qBlue(line[x]), qBlue(q[x])));
            }
        }
    }
    return FBuffer;
}
