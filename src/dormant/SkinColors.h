#pragma once
// Colours of the skin components: 0x00BBGGRR values as the class library stores them, and the one
// rule for a bitmap's own transparent colour (its bottom-left pixel).
#include "base/Graphics.h"

#include <QImage>

inline TColor ColorFromRgb(QRgb c)
{
    return TColor(qRed(c)) | (TColor(qGreen(c)) << 8) | (TColor(qBlue(c)) << 16);
}

inline QRgb RgbFromColor(TColor c)
{
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The colour a bitmap treats as transparent: its bottom-left pixel; black for an empty bitmap.
inline TColor BitmapTransparentColor(const QImage &image)
{
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return clBlack;
    return ColorFromRgb(image.pixel(0, image.height() - 1));
}
