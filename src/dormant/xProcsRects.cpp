// The utility unit's rectangle arithmetic.
#include "xProcsSystem.h"

#include <algorithm>

TRectL rectSet(int32_t l, int32_t t, int32_t r, int32_t b)
{
    return {l, t, r, b};
}
TRectL rectSetPoint(const TPointL &topLeft, const TPointL &bottomRight)
{
    return {topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y};
}
// Right and Bottom are sums, so rectBounds(10, 20, 30, 40) gives Right 40 and Bottom 60.
TRectL rectBounds(int32_t l, int32_t t, int32_t w, int32_t h)
{
    return {l, t, l + w, t + h};
}
int32_t rectWidth(const TRectL &r)
{
    return r.Right - r.Left;
}
int32_t rectHeight(const TRectL &r)
{
    return r.Bottom - r.Top;
}
// Each side moves by d, so width and height change by 2 * d. A negative d shrinks and can cross
// the edges: width 10 with d = -6 becomes -2, which rectIsValid rejects.
void rectGrow(TRectL &r, int32_t d)
{
    r = {r.Left - d, r.Top - d, r.Right + d, r.Bottom + d};
}
void rectRelativeMove(TRectL &r, int32_t dx, int32_t dy)
{
    r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}
void rectMoveTo(TRectL &r, int32_t x, int32_t y)
{
    r = rectBounds(x, y, rectWidth(r), rectHeight(r));
}
bool rectInclude(const TRectL &inner, const TRectL &outer)
{
    return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
           inner.Bottom <= outer.Bottom;
}
// All four edges count as outside: with Left 0 and Right 10, X must be 1 to 9.
bool rectPoint(const TRectL &r, const TPointL &p)
{
    return p.X > r.Left && p.X < r.Right && p.Y > r.Top && p.Y < r.Bottom;
}
bool rectPoint(const TRectL &r, int32_t x, int32_t y)
{
    return rectPoint(r, TPointL{x, y});
}
// Equal edges pass, so a rectangle of zero width or height is valid.
bool rectIsValid(const TRectL &r)
{
    return r.Right >= r.Left && r.Bottom >= r.Top;
}
bool rectsAreValid(const std::vector<TRectL> &rects)
{
    return std::all_of(rects.begin(), rects.end(), rectIsValid);
}
TRectL rectIntersection(const TRectL &a, const TRectL &b)
{
    // Where the two are apart, the larger Left or Top passes the smaller Right or Bottom and the
    // null rectangle is returned. Sharing just an edge gives zero width or height, which is still
    // valid.
    const TRectL r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                   std::min(a.Bottom, b.Bottom)};
    return rectIsValid(r) ? r : TRectL{};
}
bool rectIsIntersection(const TRectL &a, const TRectL &b)
{
    return !rectIsNull(rectIntersection(a, b));
}
TRectL rectNull()
{
    return TRectL{};
}
bool rectIsNull(const TRectL &r)
{
    return r == TRectL{};
}
bool rectIsSquare(const TRectL &r)
{
    return rectWidth(r) == rectHeight(r);
}
TPointL rectCentralPoint(const TRectL &r)
{
    // The halves truncate: Left 10 and width 5 give X 12.
    return {r.Left + rectWidth(r) / 2, r.Top + rectHeight(r) / 2};
}
void rectCentralPoint(const TRectL &r, int32_t &x, int32_t &y)
{
    const TPointL p = rectCentralPoint(r);
    x = p.X;
    y = p.Y;
}
