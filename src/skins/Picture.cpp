#include "skins/Picture.h"

#include <QFileInfo>
#include <QImageReader>

#include "base/Exceptions.h"
#include "skins/SkinErrors.h"
#include "skins/SkinFiles.h"

void TPicture::LoadFromFile(const std::string &path)
{
    // A FIFO or a device would block the reader (or feed it without end).
    if (!IsRegularFile(path))
        throw EFOpenError(FormatMessageText(SFOpenError, path));
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoDetectImageFormat(true);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) {
        if (!QFileInfo::exists(QString::fromStdString(path)))
            throw EFOpenError(FormatMessageText(SFOpenError, path));
        throw EInvalidGraphic(SInvalidGraphic);
    }
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > MaxSkinPictureSide || size.height() > MaxSkinPictureSide))
        throw EInvalidGraphic(SInvalidGraphic);
    QImage image;
    if (!reader.read(&image) || image.isNull())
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
