#pragma once
// Pictures inside rich text: decoding the picture kinds RTF carries and keeping decoded images
// as resources of the document that shows them.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class QTextDocument;

namespace rtf {

enum class PictureKind { Unknown, Png, Jpeg, Dib, Wmf, Emf };

// Decodes picture data; a null image for kinds Qt cannot draw (metafiles) or damaged data.
// pixelBudget, when given, is the number of pixels still allowed: a larger picture is not decoded
// (null image) and a decoded one takes its pixels from the budget.
QImage DecodePicture(PictureKind kind, const QByteArray &data, qint64 *pixelBudget = nullptr);

// Pixels one document read may decode in all (four bytes each).
inline constexpr qint64 kPicturePixelBudget = 64LL * 1000 * 1000;

// Adds the image (or, when it is null, a grey placeholder of the given size) to the document's
// resources and returns the name an image format refers to.
QString RegisterPicture(QTextDocument *document, const QImage &image, QSize size);

// The image a document holds under a name, or a null image.
QImage PictureOf(const QTextDocument *document, const QString &name);

} // namespace rtf
