/*
 * Turns picture files and the model's numbers into the images the audio editor paints. Load checks
 * and reads the skin, Shape derives a window region from such a picture, and LoadPictures fetches
 * the button and bar pictures from the skin's folder. Bar, Ruler and Marker draw a new image at
 * each call, and WithSkinAlpha then fits a finished bar to the translucent window. No state is
 * kept between calls; a null image stands for a picture that could not be had.
 */
#include "app/AudioEditSkin.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPainter>

#include <algorithm>

#include "skins/TgaImage.h"

namespace AudioEditSkin {

QImage Load(const QString &path, const std::function<void(const QString &)> &tell)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only the header is read here; the file is closed again because LoadFile opens it anew by its
    // path.
    const QByteArray head = file.read(TgaImage::HeaderSize);
    file.close();
    const auto header = TgaImage::ReadHeader(head);
    if (!header || header->IdLength != 0 || header->ColorMapType != 0 || header->ImageType != 2
        || header->PixelDepth != 32 || header->Descriptor != 8) {
        if (tell)
            tell(QString::fromLatin1(FormatMessage));
        return {};
    }
    // A wrong size is refused without a message, unlike a wrong format.
    if (header->Width != Width || header->Height != Height)
        return {};
    const TgaImage::LoadResult loaded = TgaImage::LoadFile(path);
    if (!loaded.Image)
        return {};
    return loaded.Image->convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

Pictures LoadPictures(const QString &skinPath)
{
    // The index is the editor's region number, by which DrawButtonLook picks the picture, so this
    // order must stay that of the regions.
    static const char *const pressed[ButtonCount] = {
        "Editor5sMinusDown.png", "Editor5sPlusDown.png",   "EditorPlayDown.png",    "EditorStopDown.png",
        "EditorRewindDown.png",  "EditorForwardDown.png",  "EditorMarkBeginDown.png", "EditorMarkEndDown.png",
        "EditorCutDown.png",     "EditorUndoDown.png",     "EditorOKOver.png"};
    const QString folder = QFileInfo(skinPath).absolutePath() + QLatin1Char('/');
    const auto load = [&folder](const char *name) {
        const QImage image(folder + QLatin1String(name));
        return image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    Pictures pictures;
    for (int i = 0; i < ButtonCount; ++i)
        pictures.Pressed[static_cast<size_t>(i)] = load(pressed[i]);
    pictures.Bar = load("EditorBar.png");
    pictures.BarSelected = load("EditorBarSelected.png");
    return pictures;
}

QImage Bar(const Pictures &pictures, int from, int to)
{
    const int width = AudioEditModel::FRulerWidth - 1;
    QImage bar(width, AudioEditModel::FBarHeight, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&bar);
    // A new QImage holds undefined pixels, so pictures must replace them, alpha included, rather
    // than blend with them.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (pictures.Bar.isNull())
        bar.fill(QColor(44, 86, 150));
    else
        p.drawImage(0, 0, pictures.Bar);
    from = std::max(from, 0);
    // With a width of 386, a selection from 100 to 400 ends at 386 and colours 286 columns. The 0,
    // 0 passed when nothing is marked selects none.
    to = std::min(to, width);
    if (to > from) {
        const QRect columns(from, 0, to - from, AudioEditModel::FBarHeight);
        if (pictures.BarSelected.isNull())
            p.fillRect(columns, QColor(190, 40, 40));
        else
            p.drawImage(columns, pictures.BarSelected, columns);
    }
    return bar;
}

QImage WithSkinAlpha(const QImage &picture, const QImage &skin, int x, int y)
{
    // Plain ARGB32 gives back the undimmed colours, so that the new alpha can be applied to them
    // afterwards.
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    // The alpha byte stands in the same place whether the skin is premultiplied or not.
    const QImage alpha = skin.format() == QImage::Format_ARGB32_Premultiplied || skin.format() == QImage::Format_ARGB32
                             ? skin
                             : skin.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < out.height(); ++row) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(row));
        const int sy = y + row;
        const bool rowInside = sy >= 0 && sy < alpha.height();
        const auto *skinLine = rowInside ? reinterpret_cast<const QRgb *>(alpha.constScanLine(sy)) : nullptr;
        for (int col = 0; col < out.width(); ++col) {
            const int sx = x + col;
            // Places outside the skin get alpha 0 and so become fully transparent.
            const int a = skinLine && sx >= 0 && sx < alpha.width() ? qAlpha(skinLine[sx]) : 0;
            const QRgb c = line[col];
            line[col] = qRgba(qRed(c), qGreen(c), qBlue(c), a);
        }
    }
    // This conversion multiplies the colours by the new alpha: a red of 200 under alpha 128 is
    // stored as about 100.
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QRegion Shape(const QImage &skin)
{
    QRegion region;
    if (skin.isNull())
        return region;
    const QImage image = skin.convertToFormat(QImage::Format_ARGB32);
    // The mask drops the alpha byte, so background is told by colour alone.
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
            // In a row 5 wide with a run in columns 2 to 4, x ends at 5 and end becomes 4, so
            // columns 2 and 3 are added. A run of just the last column, or a row ending in
            // background, gives end no greater than start and adds nothing.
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
    // A size in pixels keeps the labels fitting the fixed ruler height whatever the screen's
    // resolution.
    font.setPixelSize(10);
    p.setFont(font);
    p.setPen(Qt::black);
    const QFontMetrics metrics(font);
    for (const auto &l : layout.Labels) {
        const QString text = QString::fromStdString(l.Text);
        const int width = metrics.horizontalAdvance(text);
        // The box is as wide as the text and stops at the label's right edge; starting at -1 lifts
        // the text one pixel while the box still ends at the ruler's bottom row.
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
    // Selection overrides the kind's colour, so two selected markers differ only in the place of
    // their line and the side of their flag.
    const QColor fill = selected ? QColor(255, 214, 64) : (begin ? QColor(64, 200, 96) : QColor(230, 80, 70));
    const QColor edge(20, 20, 20);
    // The marker's line stands at its pixel: 10 from the left edge for the begin marker, 3 for
    // the end marker; its flag points into the selection.
    const int x = begin ? 10 : 3;
    p.fillRect(QRect(x, 2, 1, 30), edge);
    // The flag covers columns 1 to 10 for the begin marker and 3 to 13 for the end marker, which
    // keeps both inside the 15 pixel width.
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
