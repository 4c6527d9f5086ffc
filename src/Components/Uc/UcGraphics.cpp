/*
 * Measures and draws wide text through a canvas's painter, and loads and saves pictures. Both
 * drawing functions open a ChangeBracket around their work and use the painter's current font and
 * brush, so these must be set beforehand. TUcPicture is independent of the canvas and reports
 * failures by exception.
 */
#include "Components/Uc/UcGraphics.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QRandomGenerator>

#include "Components/Uc/UcSysUtils.h"
#include "Components/Uc/Ucwindows.h"

#include <cerrno>
#include <cstdio>

namespace {

// The destructor announces the end, so OnChange runs on whichever way the drawing function is
// left. The canvas is held by reference and must outlive the bracket.
struct ChangeBracket {
    explicit ChangeBracket(TUcCanvas &canvas) : FCanvas(canvas)
    {
        if (FCanvas.OnChanging)
            FCanvas.OnChanging();
    }
    ~ChangeBracket()
    {
        if (FCanvas.OnChange)
            FCanvas.OnChange();
    }
    TUcCanvas &FCanvas;
};

} // namespace

QSize WideDCTextExtent(const QFont &font, const WideString &text)
{
    // Empty text has no height either, rather than the height of one line.
    if (text.empty())
        return {0, 0};
    const QFontMetrics metrics(font);
    return {metrics.horizontalAdvance(WideToQString(text)), metrics.height()};
}

QSize WideCanvasTextExtent(TUcCanvas &canvas, const WideString &text)
{
    return WideDCTextExtent(canvas.Painter->font(), text);
}

int WideCanvasTextWidth(TUcCanvas &canvas, const WideString &text) { return WideCanvasTextExtent(canvas, text).width(); }

int WideCanvasTextHeight(TUcCanvas &canvas, const WideString &text)
{
    return WideCanvasTextExtent(canvas, text).height();
}

void WideCanvasTextOut(TUcCanvas &canvas, int x, int y, const WideString &text)
{
    ChangeBracket bracket(canvas);
    const int width = WideCanvasTextWidth(canvas, text);
    // With x at 100 and a width of 40, the text starts at 141 and the pen ends at 181.
    if (canvas.RightToLeft)
        x += width + 1;
    if (!text.empty()) {
        QPainter &p = *canvas.Painter;
        if (canvas.TextFlags & ETO_OPAQUE)
            p.fillRect(QRect(x, y, width, p.fontMetrics().height()), p.brush());
        // drawText expects the baseline, so the ascent is added to the top edge y.
        p.drawText(x, y + p.fontMetrics().ascent(), WideToQString(text));
    }
    canvas.PenPos = QPoint(x + width, y);
}

void WideCanvasTextRect(TUcCanvas &canvas, const QRect &rect, int x, int y, const WideString &text)
{
    ChangeBracket bracket(canvas);
    QPainter &p = *canvas.Painter;
    // The shift needs both the flag and the orientation here, while WideCanvasTextOut shifts by
    // orientation alone.
    if ((canvas.TextFlags & ETO_RTLREADING) && canvas.RightToLeft)
        x += WideCanvasTextWidth(canvas, text) + 1;
    p.save();
    // Narrows any clip the painter already has; restore() brings the earlier one back.
    p.setClipRect(rect, Qt::IntersectClip);
    if (p.brush().style() != Qt::NoBrush)
        p.fillRect(rect, p.brush());
    if (!text.empty())
        p.drawText(x, y + p.fontMetrics().ascent(), WideToQString(text));
    p.restore();
}

void TUcPicture::LoadFromFile(const WideString &fileName)
{
    // Loading into a local image leaves Graphic as it was when the file cannot be read.
    QImage image;
    if (!image.load(WideToQString(fileName)))
        throw EUcGeneralError(QStringToWide(QStringLiteral("Cannot load picture ")) + fileName);
    Graphic = image;
}

void TUcPicture::SaveToFile(const WideString &fileName) const
{
    if (Graphic.isNull())
        return;
    const QString target = WideToQString(fileName);
    const QFileInfo info(target);
    QString temp;
    do {
        // Using the target's folder keeps both names on one file system, which rename() needs.
        temp = info.absolutePath() + "/" + QString::number(QRandomGenerator::global()->bounded(0x7FFFFFFF)) + "." +
               info.suffix();
    } while (QFile::exists(temp));
    const QByteArray format = info.suffix().toLower().toLatin1();
    if (!Graphic.save(temp, format.isEmpty() ? nullptr : format.constData())) {
        QFile::remove(temp);
        throw EUcGeneralError(QStringToWide(QStringLiteral("Cannot save picture ")) + fileName);
    }
    // rename() replaces the target in one step: the previous file stays until the new one is whole.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        // errno is read first because removing the file can change it.
        const int error = errno;
        QFile::remove(temp);
        SetLastError(Win32ErrorFromErrno(error));
        RaiseLastOSError();
    }
}
