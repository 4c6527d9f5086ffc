/*
 * Draws frames ring by ring: the basic routine paints one-pixel lines on the selected sides and
 * shrinks the caller's rectangle, so that the next call starts just inside the last. DrawFrame
 * chains outer bevel, border and inner bevel through one rectangle this way, while the two
 * FrameCtl3D functions work on copies and leave the caller's rectangle alone. Bevel colours are
 * taken from the palette passed in; the border colour comes from the style.
 */
#include "skins/ProFrames.h"

#include <QPainter>
#include <QPalette>

void Frame3DSides(QPainter &painter, QRect &rect, TSides sides, const QColor &topColor, const QColor &bottomColor,
                  int width)
{
    painter.save();
    // A width of 0 runs no pass and leaves rect as it is, so a BorderWidth of 0 takes up no room.
    for (int i = 0; i < width; ++i) {
        const int l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
        painter.setPen(QPen(topColor, 1));
        if (HasSide(sides, sdLeft))
            painter.drawLine(l, t, l, b);
        if (HasSide(sides, sdTop))
            painter.drawLine(l, t, r, t);
        // The right and bottom lines come second, so the top-right and bottom-left corners end in
        // bottomColor when both of their sides are selected.
        painter.setPen(QPen(bottomColor, 1));
        if (HasSide(sides, sdRight))
            painter.drawLine(r, t, r, b);
        if (HasSide(sides, sdBottom))
            painter.drawLine(l, b, r, b);
        // An unselected side stays put: a 10 by 10 rect at 0,0 with width 2 becomes 2 to 7 both
        // ways with all sides, but 2 to 9 across and 0 to 9 down with sdLeft alone.
        rect.adjust(HasSide(sides, sdLeft) ? 1 : 0, HasSide(sides, sdTop) ? 1 : 0, HasSide(sides, sdRight) ? -1 : 0,
                    HasSide(sides, sdBottom) ? -1 : 0);
    }
    painter.restore();
}

void FrameCtl3D(QPainter &painter, const QRect &rect, const QPalette &palette)
{
    QRect r = rect;
    Frame3DSides(painter, r, AllSides, palette.color(QPalette::Dark), palette.color(QPalette::Light), 1);
    Frame3DSides(painter, r, AllSides, palette.color(QPalette::ButtonText), palette.color(QPalette::Button), 1);
}

void FrameCtl3DSides(QPainter &painter, const QRect &rect, TSides sides, bool down, const QPalette &palette)
{
    QRect r = rect;
    const QColor shadow = palette.color(QPalette::Dark), highlight = palette.color(QPalette::Light);
    const QColor text = palette.color(QPalette::ButtonText), light = palette.color(QPalette::Midlight);
    if (down) {
        Frame3DSides(painter, r, sides, shadow, highlight, 1);
        Frame3DSides(painter, r, sides, text, light, 1);
    } else {
        Frame3DSides(painter, r, sides, highlight, text, 1);
        Frame3DSides(painter, r, sides, light, shadow, 1);
    }
}

TBevelColors BevelColors(TBevelCut cut, bool ctl3D, const QPalette &palette)
{
    const QColor shadow = palette.color(QPalette::Dark), highlight = palette.color(QPalette::Light);
    const QColor text = palette.color(QPalette::ButtonText), light = palette.color(QPalette::Midlight);
    switch (cut) {
    case bvLowered:
        return {shadow, highlight, text, light};
    case bvRaised:
        // Only this outer bottom-right colour depends on ctl3D. The inner pair is used by the
        // second ring of a 3-D bevel; a flat bevel draws with the outer pair alone.
        return {highlight, ctl3D ? text : shadow, light, shadow};
    case bvNone:
    case bvSpace:
        break;
    }
    return {};
}

namespace {

void DrawBevel(QPainter &painter, QRect &rect, TBevelCut cut, const TFrameStyle &style, const QPalette &palette)
{
    if (cut == bvNone)
        return;
    const TBevelColors c = BevelColors(cut, style.BevelCtl3D, palette);
    if (style.BevelCtl3D) {
        Frame3DSides(painter, rect, style.BevelSides, c.OuterTopLeft, c.OuterBottomRight, 1);
        // BevelWidth plays no part here: a 3-D bevel is two one-pixel rings, the second inside the
        // first.
        Frame3DSides(painter, rect, style.BevelSides, c.InnerTopLeft, c.InnerBottomRight, 1);
    } else {
        Frame3DSides(painter, rect, style.BevelSides, c.OuterTopLeft, c.OuterBottomRight, style.BevelWidth);
    }
}

} // namespace

// With flat bevels of width 1 on both cuts and a BorderWidth of 3, each selected side moves in by
// 1 + 3 + 1 = 5 pixels, so a rect 100 wide comes back 90 wide.
void DrawFrame(QPainter &painter, QRect &rect, const TFrameStyle &style, const QPalette &palette)
{
    DrawBevel(painter, rect, style.BevelOuter, style, palette);
    Frame3DSides(painter, rect, style.BevelSides, style.BorderColor, style.BorderColor, style.BorderWidth);
    DrawBevel(painter, rect, style.BevelInner, style, palette);
}
