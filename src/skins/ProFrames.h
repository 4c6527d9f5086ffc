#pragma once
// Frames with selectable sides for the Pro panel and border: sides of a rectangle drawn one pixel
// wide in a top-left and a bottom-right colour, and the bevel colours of a cut.
#include <QColor>
#include <QRect>
#include <cstdint>

#include "skins/Marquee.h" // TBevelCut

class QPainter;
class QPalette;

enum TSide : uint8_t { sdLeft, sdTop, sdRight, sdBottom };
// A set of sides in one byte: bit 0 left, 1 top, 2 right, 3 bottom.
using TSides = uint8_t;
inline constexpr TSides AllSides = 0x0F;
inline constexpr bool HasSide(TSides sides, TSide side) { return (sides >> side) & 1u; }


// width times: the selected sides one pixel wide (left and top in topColor, right and bottom in
// bottomColor), then each selected side moved one pixel inwards.
void Frame3DSides(QPainter &painter, QRect &rect, TSides sides, const QColor &topColor, const QColor &bottomColor,
                  int width);
// The 3-D frame twice on a copy: shadow / highlight, then button text / button face.
void FrameCtl3D(QPainter &painter, const QRect &rect, const QPalette &palette);
// Frame3DSides twice on a copy, width 1: down: shadow / highlight, then button text / 3-D light;
// up: highlight / button text, then 3-D light / shadow.
void FrameCtl3DSides(QPainter &painter, const QRect &rect, TSides sides, bool down, const QPalette &palette);

// The colours of a bevel cut: outer top-left, outer bottom-right, inner top-left, inner
// bottom-right. A raised outer bevel with ctl3D ends in button text instead of shadow. The
// colours of bvNone and bvSpace are left unset (invalid).
struct TBevelColors {
    QColor OuterTopLeft, OuterBottomRight, InnerTopLeft, InnerBottomRight;
};
TBevelColors BevelColors(TBevelCut cut, bool ctl3D, const QPalette &palette);

// The frame of a panel or border: outer bevel, border, inner bevel, each on the given sides.
struct TFrameStyle {
    TBevelCut BevelInner = bvNone, BevelOuter = bvLowered;
    bool BevelCtl3D = false;
    TSides BevelSides = AllSides;
    int BevelWidth = 1, BorderWidth = 0;
    QColor BorderColor;
};
// Draws the frame on rect and leaves rect as the area inside it.
void DrawFrame(QPainter &painter, QRect &rect, const TFrameStyle &style, const QPalette &palette);
