/*
 * Translates between QColor and packed colour values that hold red in the lowest byte, looking
 * system colours up in the application palette at each call.
 */
#include "base/Graphics.h"

#include <QGuiApplication>
#include <QPalette>

TColor ColorToRGB(TColor color)
{
    // The top byte alone decides: clBtnFace (0x8000000F) goes on to case 15, while clNone
    // (0x1FFFFFFF) is no system colour and comes out as 0xFFFFFF.
    if ((color & 0xFF000000u) != clSystemColor)
        return color & 0x00FFFFFFu;
    const QPalette palette = QGuiApplication::palette();
    QColor c;
    switch (color & 0xFF) {
    case 5: c = palette.color(QPalette::Base); break;
    case 8: c = palette.color(QPalette::Text); break;
    case 13: c = palette.color(QPalette::Highlight); break;
    case 14: c = palette.color(QPalette::HighlightedText); break;
    case 15: c = palette.color(QPalette::Button); break;
    case 16: c = palette.color(QPalette::Dark); break;
    case 17: c = palette.color(QPalette::Disabled, QPalette::Text); break;
    case 20: c = palette.color(QPalette::Light); break;
    default: c = palette.color(QPalette::Window); break;
    }
    return QColorToColor(c);
}

QColor ColorToQColor(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

TColor QColorToColor(const QColor &color)
{
    const QColor c = color.toRgb();
    return TColor(c.red()) | TColor(c.green()) << 8 | TColor(c.blue()) << 16;
}
