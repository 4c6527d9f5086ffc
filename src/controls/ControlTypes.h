#pragma once
// Colour conversions and font style bits of the controls (the plain colour values are in
// base/Graphics.h).
#include "base/Graphics.h"

#include <cstdint>

#include <QColor>

// The RGB value of a colour: system colours resolve through the application palette.
TColor ColorToRGB(TColor color);
QColor ColorToQColor(TColor color);
TColor QColorToColor(const QColor &color);

// Font style bits, the class library's TFontStyle set.
using TFontStyles = uint8_t;
inline constexpr TFontStyles kFontBold = 1;
inline constexpr TFontStyles kFontItalic = 2;
inline constexpr TFontStyles kFontUnderline = 4;
inline constexpr TFontStyles kFontStrikeOut = 8;

// number * numerator / denominator rounded to the nearest, halves away from zero; -1 when the
// denominator is 0 (the platform routine's answer).
int MulDiv(int number, int numerator, int denominator);
