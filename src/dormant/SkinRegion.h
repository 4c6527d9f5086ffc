#pragma once
// The window region of a skin picture: the pixels that are not transparent, as a QRegion built
// from one-pixel-high runs, row by row. Transparent is either the picture's own transparent colour
// (its bottom-left pixel) or, for pictures with alpha, a fully transparent pixel.
#include <QImage>
#include <QRegion>

// Pictures wider or higher than this are refused, so that a damaged skin cannot ask for a region
// of millions of runs.
inline constexpr int MvMaxRegionSide = 4096;

enum class TMvRegionMode { TransparentColour, Alpha };

// True with the region in `region`; false (region empty) for a null, empty or oversized picture.
// A picture that is all transparent gives true and an empty region.
bool MvRegionFromImage(const QImage &picture, TMvRegionMode mode, QRegion &region);
