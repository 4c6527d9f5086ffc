#pragma once
// Row operations on the strip images of the skin components (Format_RGB32, null while 0 x 0).
// Copies within one image go through memmove, so overlapping areas are moved correctly.
#include <QImage>

namespace StripImage {

int Width(const QImage &image);
int Height(const QImage &image);
// The image at the new size, its old content kept at the top left and new areas black.
QImage Resized(const QImage &image, int width, int height);
// Moves rows [from, from + count) to start at row to, within one image.
void MoveRows(QImage &image, int from, int to, int count);
// Draws source at (0, y), clipped to the image.
void Draw(QImage &image, const QImage &source, int y);
// Fills (0, y, width, height) with a colour, clipped to the image.
void Fill(QImage &image, int y, int width, int height, QRgb colour);
// Rows [y, y + height) of the image, width columns from x 0.
QImage Copy(const QImage &image, int y, int width, int height);
// Black where the grey value is up to 127, white above: the two colours a mask holds.
QImage ToMask(const QImage &image);
// White where the pixel has the colour, black elsewhere.
QImage MaskForColor(const QImage &image, QRgb colour);

} // namespace StripImage
