/*
 * Draws a slider from pictures, a thumb that travels over a stretched ruler, and translates
 * between pixel offsets and integer values. AdjustElements lays out the ruler, thumb and points
 * for the current size, and EnsureLayout repeats that when the size has changed unnoticed. Keys
 * and presses on the ruler go through ThumbJump to SetValue; a drag goes straight to
 * SetThumbOffset, which derives the value from the thumb's place. OnChange follows the value as it
 * changes, while OnChanged marks the end of a user action: a handled key, the end of paging or the
 * end of a drag.
 */
#include "controls/LrSlider.h"

#include "base/Exceptions.h"
#include "controls/CtlUtils.h"
#include "controls/LrConst.h"
#include "controls/MaxMin.h"
#include "controls/StrUtils.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QWheelEvent>

namespace {

// Built-in pictures are drawn on magenta, the colour their bottom-left pixel gives as transparent.
const QColor kKey(255, 0, 255);

// The second pair of lines overdraws the corners it shares with the first, so the order of the two
// pens decides the corner colours. Only a raised box gets the inner shadow.
void bevelBox(QPainter &p, const QRect &r, bool raised)
{
    const QColor light(255, 255, 255), dark(128, 128, 128), darker(64, 64, 64), face(192, 192, 192);
    p.fillRect(r, face);
    p.setPen(raised ? light : darker);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(raised ? darker : light);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.setPen(dark);
    if (raised) {
        p.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
        p.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
    }
}

// The keyed copy of a picture, made again when the picture has changed since the last call.
const QImage &keyedCopy(const QImage &source, QImage &copy, qint64 &copiedFrom)
{
    // QImage gives altered contents a new cacheKey, so a replaced picture, a rebuilt ruler or a
    // switch to the other orientation's thumb is noticed here without any explicit invalidation.
    if (copiedFrom != source.cacheKey()) {
        copy = TransparentBitmap(source, clDefault);
        copiedFrom = source.cacheKey();
    }
    return copy;
}

} // namespace

// Makes the picture used where the user has set none. A thumb picture holds two states side by
// side, raised then sunken: the 18 pixel wide horizontal thumb is two states of 9. The drawing
// leaves the bottom-left pixel in the key colour, for the thumbs by stopping one row short (16 of
// 17, 8 of 9), because that pixel defines what becomes transparent.
QImage SliderBuiltInImage(TSliderImage which)
{
    QImage image;
    switch (which) {
    case siHThumb: image = QImage(18, 17, QImage::Format_RGB32); break;
    case siHRuler: image = QImage(10, 8, QImage::Format_RGB32); break;
    case siVThumb: image = QImage(38, 9, QImage::Format_RGB32); break;
    case siVRuler: image = QImage(8, 10, QImage::Format_RGB32); break;
    }
    // A new QImage of a given size has undefined pixels, so the fill must come before the partial
    // drawing below.
    image.fill(kKey);
    QPainter p(&image);
    switch (which) {
    case siHThumb:
        bevelBox(p, QRect(0, 0, 9, 16), true);
        bevelBox(p, QRect(9, 0, 9, 16), false);
        break;
    case siVThumb:
        bevelBox(p, QRect(0, 0, 19, 8), true);
        bevelBox(p, QRect(19, 0, 19, 8), false);
        break;
    case siHRuler:
        p.fillRect(0, 2, 10, 4, QColor(255, 255, 255));
        p.setPen(QColor(128, 128, 128));
        p.drawLine(0, 2, 9, 2);
        p.setPen(QColor(0, 0, 0));
        p.drawLine(1, 3, 8, 3);
        p.drawLine(0, 2, 0, 5);
        break;
    case siVRuler:
        p.fillRect(2, 0, 4, 10, QColor(255, 255, 255));
        p.setPen(QColor(128, 128, 128));
        p.drawLine(2, 0, 2, 9);
        p.setPen(QColor(0, 0, 0));
        p.drawLine(3, 1, 3, 8);
        p.drawLine(2, 0, 5, 0);
        break;
    }
    return image;
}

TLrCustomSlider::TLrCustomSlider(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Move events must arrive without a pressed button too, for the hand cursor over the thumb.
    setMouseTracking(true);
    // Qt no longer erases the background with this attribute, so paintEvent has to fill the whole
    // client area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(150, 40);
    for (int i = 0; i < 4; ++i)
        FImages[i] = SliderBuiltInImage(TSliderImage(i));
    // The pause between two page steps while the button is held on the ruler.
    FTimer.setInterval(400);
    connect(&FTimer, &QTimer::timeout, this, [this] { TimerTrack(); });
    // EnsureLayout does nothing while this flag is set, so it is cleared only once the pictures
    // are there, just before the first layout.
    FConstructing = false;
    AdjustElements();
}

// The area inside the bevel. Right and bottom are exclusive, unlike those of QRect: 150 x 40 gives
// 0, 0, 150, 40 without a bevel and 1, 1, 149, 39 with one.
TLrCustomSlider::Bounds TLrCustomSlider::SliderRect() const
{
    Bounds r{0, 0, width(), height()};
    if (FBevelStyle != bvNone) {
        ++r.left;
        ++r.top;
        --r.right;
        --r.bottom;
    }
    return r;
}

const QImage &TLrCustomSlider::ThumbImage() const { return FImages[FOrientation == soHorizontal ? siHThumb : siVThumb]; }
const QImage &TLrCustomSlider::RulerImage() const { return FImages[FOrientation == soHorizontal ? siHRuler : siVRuler]; }
// The picture's width is shared equally by its states; the height is common to them.
int TLrCustomSlider::ThumbStateWidth() const { return ThumbImage().width() / std::max(1, FNumThumbStates); }
int TLrCustomSlider::ThumbHeight() const { return ThumbImage().height(); }

// The first offset of the travel along the slider, 6 pixels inside the bevel. It belongs to the
// minimum when horizontal and to the maximum when vertical.
int TLrCustomSlider::Base() const
{
    const Bounds r = SliderRect();
    return (FOrientation == soHorizontal ? r.left : r.top) + 6;
}

void TLrCustomSlider::BuildRuler()
{
    const Bounds r = SliderRect();
    const QImage &picture = RulerImage();
    const bool horizontal = FOrientation == soHorizontal;
    // Leaves the 6 pixel margin of Base at both ends.
    const int length = std::max(0, horizontal ? r.right - r.left - 12 : r.bottom - r.top - 12);
    if (length == 0 || picture.isNull()) {
        FRuler = QImage();
        return;
    }
    FRuler = horizontal ? QImage(length, picture.height(), QImage::Format_RGB32)
                        : QImage(picture.width(), length, QImage::Format_RGB32);
    // Places the copies don't reach keep the picture's bottom-left colour, which keyedCopy treats
    // as transparent.
    FRuler.fill(picture.pixelColor(0, picture.height() - 1));
    QPainter p(&FRuler);
    // E is the unrepeated edge, P the picture's length along the travel and M the middle part that
    // is repeated between the edges.
    const int E = FEdgeSize;
    const int P = horizontal ? picture.width() : picture.height();
    const int M = P - 2 * E;
    // Copies the picture's [from, from + size) along the travel to [to, to + size).
    auto copy = [&](int from, int to, int size) {
        if (size <= 0)
            return;
        if (horizontal)
            p.drawImage(QRect(to, 0, size, picture.height()), picture, QRect(from, 0, size, picture.height()));
        else
            p.drawImage(QRect(0, to, picture.width(), size), picture, QRect(0, from, picture.width(), size));
    };
    if (M <= 0) {
        // No repeatable middle: the picture is drawn once, unrepeated.
        copy(0, 0, std::min(P, length));
        return;
    }
    // Example with P 10, E 2 and length 30: M is 6, T 26, N 5 and Q 2. The first copy covers 0 to
    // 8 (edge and one middle), the loop adds middles at 8, 14 and 20, and the last copy takes the
    // picture's 6 to 10 to fill 26 to 30: two pixels of middle, then the far edge.
    const int T = length - 2 * E;
    const int N = T >= 0 ? T / M + 1 : 1;
    const int Q = T >= 0 ? T % M : 0;
    copy(0, 0, P - E);
    for (int i = 1; i < N - 1; ++i)
        copy(E, E + i * M, M);
    if (N > 1)
        copy(E + M - Q, E + (N - 1) * M, E + Q);
}

// Qt holds back the resize event of a hidden widget until it is shown, so the layout can be out of
// date when a value or offset is asked for. Const getters call this first, hence the cast.
void TLrCustomSlider::EnsureLayout() const
{
    if (!FConstructing && FLayoutSize != size())
        const_cast<TLrCustomSlider *>(this)->AdjustElements();
}

void TLrCustomSlider::AdjustElements()
{
    // Must be set before anything else: SetValue below calls EnsureLayout, which would otherwise
    // enter this method again without end.
    FLayoutSize = size();
    const int value = FValue;
    BuildRuler();
    const Bounds r = SliderRect();
    const int tw = ThumbStateWidth(), th = ThumbHeight();
    const int rw = FRuler.width(), rh = FRuler.height();
    // The thinner of thumb and ruler is centred on the thicker one. With the built-in horizontal
    // pictures the thumb is 17 high and the ruler 8, so the ruler starts (17 - 8) / 2 = 4 pixels
    // below the thumb's top.
    if (FOrientation == soHorizontal) {
        if (th > rh) {
            FThumbRect = QRect(r.left + 6, r.top + 6, tw, th);
            FRulerOrigin = QPoint(r.left + 6, r.top + 6 + (th - rh) / 2);
        } else {
            FThumbRect = QRect(r.left + 6, r.top + 6 + (rh - th) / 2, tw, th);
            FRulerOrigin = QPoint(r.left + 6, r.top + 6);
        }
        FPointsRect = QRect(QPoint(FRulerOrigin.x(), r.top + 7 + Max(th, rh)),
                            QPoint(FRulerOrigin.x() + rw, r.bottom - r.top - 1));
    } else {
        if (tw > rw) {
            FThumbRect = QRect(r.left + 6, r.top + 6, tw, th);
            FRulerOrigin = QPoint(r.left + 6 + (tw - rw) / 2, r.top + 6);
        } else {
            FThumbRect = QRect(r.left + 6 + (rw - tw) / 2, r.top + 6, tw, th);
            FRulerOrigin = QPoint(r.left + 6, r.top + 6);
        }
        FPointsRect = QRect(QPoint(r.left + 7 + Max(tw, rw), FRulerOrigin.y()),
                            QPoint(r.right - r.left - 1, FRulerOrigin.y() + rh));
    }
    // Moves the thumb to the remembered value.
    SetValue(value);
    update();
}

void TLrCustomSlider::Sized() { AdjustElements(); }

// The distance the thumb can travel: the ruler's length less the thumb's. A control 150 wide
// without a bevel has a ruler of 138 and, with a 9 pixel thumb, a travel of 129. It is zero or
// negative when the control is too small, so callers must check before dividing by it.
int TLrCustomSlider::GetRulerLength() const
{
    EnsureLayout();
    return FOrientation == soHorizontal ? FRuler.width() - ThumbStateWidth() : FRuler.height() - ThumbHeight();
}

// Maps a value to the thumb's leading edge without snapping to the increment. With base 6, travel
// 129 and range 0 to 100, value 25 gives 6 + 32 = 38. The range is computed in 64 bits because the
// difference of two ints can overflow an int.
int TLrCustomSlider::GetOffsetByValue(int value) const
{
    EnsureLayout();
    const int base = Base();
    const int L = GetRulerLength();
    int offset = base;
    // A control too small for its thumb, or an empty range, keeps the thumb at the start.
    if (L > 0 && FMaxValue != FMinValue)
        offset = base + int(RoundHalfEven((long double)L * ((long double)(int64_t(value) - FMinValue) / (int64_t(FMaxValue) - FMinValue))));
    // A vertical slider has its minimum at the bottom, so the offset is mirrored. At height 150
    // with a 9 pixel thumb the minimum's 6 becomes 150 - 6 - 9 = 135.
    if (FOrientation == soVertical) {
        const Bounds r = SliderRect();
        offset = r.top + r.bottom - offset - ThumbHeight();
    }
    // In a vertical control shorter than its thumb needs, the mirrored offset would fall before
    // the start of the travel.
    return Max(offset, base);
}

// The inverse of GetOffsetByValue. It mirrors with height(), which equals top + bottom of
// SliderRect with or without a bevel.
int TLrCustomSlider::GetValueByOffset(int offset) const
{
    EnsureLayout();
    const int base = Base();
    const int L = GetRulerLength();
    if (FOrientation == soVertical)
        offset = height() - offset - ThumbHeight();
    if (L <= 0)
        return FMinValue;
    // Without soSmooth the distance from the minimum is rounded to whole increments, so the steps
    // count from FMinValue, not from zero. With base 6, travel 129, range 0 to 100 and increment
    // 10, offset 40 gives 26 and then 30.
    int64_t d = RoundHalfEven((long double)(offset - base) * (long double)(int64_t(FMaxValue) - FMinValue) / L);
    if (!(FOptions & soSmooth) && FIncrement > 0)
        d = RoundHalfEven((long double)d / FIncrement) * FIncrement;
    // Rounding to an increment can overshoot when the range is no multiple of it, and an offset
    // before the base gives a negative distance; both are brought back into the range.
    const int64_t v = std::max<int64_t>(d, 0) + FMinValue;
    return int(std::min<int64_t>(v, FMaxValue));
}

// Also changes the caller's offset: it is held within the travel, then turned into a value and
// back so that the thumb rests where a reachable value lies. In the example of GetValueByOffset,
// offset 40 means value 30 and becomes 45.
QPoint TLrCustomSlider::GetThumbPosition(int &offset) const
{
    const int base = Base();
    const int L = std::max(0, GetRulerLength());
    offset = std::clamp(offset, base, base + L);
    offset = Min(GetOffsetByValue(GetValueByOffset(offset)), base + L);
    return FOrientation == soHorizontal ? QPoint(offset, FThumbRect.top()) : QPoint(FThumbRect.left(), offset);
}

int TLrCustomSlider::GetThumbOffset() const
{
    return FOrientation == soHorizontal ? FThumbRect.left() : FThumbRect.top();
}

// Moves the thumb and, in a drag only, takes the value from its new place. Outside a drag the
// value is left alone, so a value of 23 with increment 10 is kept while the thumb is shown at 20.
void TLrCustomSlider::SetThumbOffset(int offset)
{
    const int old = FValue;
    const QPoint p = GetThumbPosition(offset);
    // Both the old and the new place need repainting, so the area is marked before and after the
    // move.
    update(FThumbRect);
    FThumbRect.moveTopLeft(p);
    update(FThumbRect);
    if (FDragging) {
        FValue = GetValueByOffset(offset);
        if (FValue != old)
            Change();
    }
}

// Clamps the value to the range, moves the thumb, and reports only a real change, after the thumb
// has moved. Setting the current value again is the way other methods re-seat the thumb.
void TLrCustomSlider::SetValue(int value)
{
    EnsureLayout();
    value = Max(Min(value, FMaxValue), FMinValue);
    const int old = FValue;
    FValue = value;
    SetThumbOffset(GetOffsetByValue(value));
    if (value != old)
        Change();
}

void TLrCustomSlider::Change()
{
    if (OnChange)
        OnChange(this);
}

void TLrCustomSlider::Changed()
{
    if (OnChanged)
        OnChanged(this);
}

// An empty or reversed range is ignored without notice, so the minimum stays below the maximum.
// The current value is clamped to the new range, which can fire OnChange.
void TLrCustomSlider::SetRange(int minValue, int maxValue)
{
    if (!(minValue < maxValue))
        return;
    FMinValue = minValue;
    FMaxValue = maxValue;
    // An increment larger than the range shrinks to it: 10 becomes 5 for the range 0 to 5. The
    // difference fits an int here because it is smaller than FIncrement.
    if (int64_t(minValue) + FIncrement > maxValue)
        FIncrement = maxValue - minValue;
    if (FOptions & soShowPoints)
        update();
    SetValue(FValue);
    RangeChanged();
}

// Refused when the value isn't below the current maximum. To go from 0..10 to 20..30 set the
// maximum first, or use SetRange.
void TLrCustomSlider::SetMinValue(int value)
{
    if (value != FMinValue)
        SetRange(value, FMaxValue);
}

void TLrCustomSlider::SetMaxValue(int value)
{
    if (value != FMaxValue)
        SetRange(FMinValue, value);
}

// Throws when the increment isn't between 1 and the width of the range, so the range has to be set
// before a larger increment.
void TLrCustomSlider::SetIncrement(int value)
{
    const int64_t range = int64_t(FMaxValue) - FMinValue;
    if (value < 1 || value > range) {
        std::string message = ResStr(SOutOfRange);
        message = ReplaceStr(message, "%d and %d", std::to_string(1) + " and " + std::to_string(range));
        throw Exception(message);
    }
    if (value != FIncrement) {
        FIncrement = value;
        // The value stays; the thumb is placed again because the steps it snaps to have changed.
        SetValue(FValue);
        update();
    }
}

void TLrCustomSlider::SetOrientation(TSliderOrientation value)
{
    if (value == FOrientation)
        return;
    FOrientation = value;
    // The control turns: width and height trade places, the top-left corner stays.
    resize(height(), width());
    // Called even though resize may already have led here: a square or hidden control gets no
    // resize event at this point, yet its pictures and axis have changed.
    Sized();
}

void TLrCustomSlider::SetOptions(TSliderOptions value)
{
    FOptions = value;
    update();
}

void TLrCustomSlider::SetBevelStyle(TBevelCut value)
{
    FBevelStyle = value;
    Sized();
    repaint();
}

// An edge must leave at least one pixel of middle to repeat, so a ruler picture 10 long accepts 0
// to 4. Other values are ignored.
void TLrCustomSlider::SetEdgeSize(int value)
{
    const QImage &ruler = RulerImage();
    const int length = FOrientation == soVertical ? ruler.height() : ruler.width();
    if (2 * value < length && value != FEdgeSize && value >= 0) {
        FEdgeSize = value;
        Sized();
    }
}

void TLrCustomSlider::SetNumThumbStates(int value)
{
    value = std::clamp(value, 1, 2);
    if (value != FNumThumbStates) {
        FNumThumbStates = value;
        // The number of states changes the thumb's width and with it the travel.
        AdjustElements();
    }
}

void TLrCustomSlider::SetReadOnly(bool value)
{
    // A running paging or drag is ended before the flag is set, because ThumbMouseUp reports
    // OnChanged only while the slider isn't read-only.
    if (value) {
        StopTracking();
        if (FDragging)
            ThumbMouseUp();
    }
    FReadOnly = value;
}

// Sets one of the four pictures, the index wrapping at 4. A null image brings the built-in picture
// back and drops the matching opaque option, so that its key colour isn't painted.
void TLrCustomSlider::SetImage(int index, const QImage &image)
{
    index &= 3;
    if (!image.isNull()) {
        FImages[index] = image;
        FUserImages |= 1u << index;
    } else {
        FImages[index] = SliderBuiltInImage(TSliderImage(index));
        FUserImages &= ~(1u << index);
        FOptions &= index == siHThumb || index == siVThumb ? ~unsigned(soThumbOpaque) : ~unsigned(soRulerOpaque);
        update();
    }
    // A ruler picture too short for the edges keeps the edges in bounds.
    const QImage &ruler = RulerImage();
    const int length = FOrientation == soVertical ? ruler.height() : ruler.width();
    if (2 * FEdgeSize >= length)
        FEdgeSize = std::max(0, (length - 1) / 2);
    if (!FConstructing)
        Sized();
}

// Next and prior round the value to a multiple of the increment and then go one step on: from 23
// with increment 10 they lead to 30 and 10. The 64-bit result is clamped before the cast to int,
// then to the range. OnChanged is left to the caller, since paging makes many jumps in one action.
void TLrCustomSlider::ThumbJump(TJumpMode mode)
{
    int target;
    switch (mode) {
    case jmHome: target = FMinValue; break;
    case jmEnd: target = FMaxValue; break;
    case jmNext:
        target = int(std::clamp<int64_t>(RoundHalfEven((long double)FValue / FIncrement) * FIncrement + FIncrement,
                                         INT32_MIN, INT32_MAX));
        break;
    case jmPrior:
        target = int(std::clamp<int64_t>(RoundHalfEven((long double)FValue / FIncrement) * FIncrement - FIncrement,
                                         INT32_MIN, INT32_MAX));
        break;
    default: return;
    }
    if (target >= FMaxValue) target = FMaxValue;
    if (target <= FMinValue) target = FMinValue;
    if (target != FValue)
        SetValue(target);
}

// Tells which way the thumb must go to reach the point, or jmNone when it is level with the thumb.
// Above the thumb means a larger value when vertical.
TJumpMode TLrCustomSlider::JumpTo(int x, int y) const
{
    EnsureLayout();
    if (FOrientation == soHorizontal) {
        if (x < FThumbRect.left()) return jmPrior;
        if (x > FThumbRect.right()) return jmNext;
    } else {
        if (y < FThumbRect.top()) return jmNext;
        if (y > FThumbRect.bottom()) return jmPrior;
    }
    return jmNone;
}

// The values that get a tick mark, every k-th step, with k large enough to keep ticks apart. For
// range 0 to 100, step 1 and travel 129, k 3 leaves 129 / 33 = 3 pixels, k 4 leaves 129 / 25 = 5,
// so the ticks are 0, 4, 8 and on to 100.
std::vector<int> TLrCustomSlider::PointValues(int step) const
{
    std::vector<int> values;
    const int L = GetRulerLength();
    const int64_t range = int64_t(FMaxValue) - FMinValue;
    // A ruler with no length has no room for points (and would ask for one per step).
    if (step <= 0 || range <= 0 || L <= 0)
        return values;
    // The smallest k whose spacing is at least 4 pixels (or the whole ruler). The spacing only
    // grows with k, so it is found by halving instead of one round per k, which would take
    // millions of rounds for a wide range with a small step.
    auto countFor = [&](int64_t k) { return RoundHalfEven((long double)range / ((long double)step * k)) + 1; };
    auto fits = [&](int64_t k) {
        const int64_t n = countFor(k);
        const int64_t s = n <= 1 ? L : L / (n - 1);
        return s >= 4 || s >= L;
    };
    int64_t k = 1, last = range / step + 1; // the last k always fits: it leaves one gap at most
    while (k < last) {
        const int64_t middle = k + (last - k) / 2;
        if (fits(middle))
            last = middle;
        else
            k = middle + 1;
    }
    const int64_t n = countFor(k);
    // The last tick is put on the maximum whatever the step: range 0 to 10 with step 3 gives 0, 3,
    // 6, 10.
    for (int64_t i = 0; i < n; ++i)
        values.push_back(i == n - 1 ? FMaxValue : int(std::min<int64_t>(int64_t(FMinValue) + int64_t(step) * k * i, FMaxValue)));
    return values;
}

void TLrCustomSlider::DefaultDrawPoints(QPainter &painter, int step, int pointHeight, int extremePointHeight)
{
    painter.setPen(palette().color(QPalette::WindowText));
    const int tw = ThumbStateWidth(), th = ThumbHeight();
    for (int v : PointValues(step)) {
        // The ticks at both ends of the range have their own length.
        const int h = v == FMinValue || v == FMaxValue ? extremePointHeight : pointHeight;
        // Half the thumb's size is added to this offset below, so a tick lines up with the middle
        // of the thumb when it stands at that value.
        const int o = GetOffsetByValue(v);
        if (FOrientation == soHorizontal)
            painter.drawLine(o + tw / 2, FPointsRect.top(), o + tw / 2, FPointsRect.top() + h - 1);
        else
            painter.drawLine(FPointsRect.left(), o + th / 2, FPointsRect.left() + h - 1, o + th / 2);
    }
}

// For OnDrawPoints handlers, which receive the slider but no painter. FCanvas is set only during
// paintEvent, so a call at another time draws nothing.
void TLrCustomSlider::DefaultDrawPoints(int step, int pointHeight, int extremePointHeight)
{
    if (FCanvas)
        DefaultDrawPoints(*FCanvas, step, pointHeight, extremePointHeight);
}

void TLrCustomSlider::paintEvent(QPaintEvent *)
{
    EnsureLayout();
    QPainter p(this);
    FCanvas = &p;
    const QRect client = rect();
    p.fillRect(client, palette().color(QPalette::Window));
    if (FBevelStyle != bvNone) {
        const QColor shadow = palette().color(QPalette::Dark), light = palette().color(QPalette::Light);
        const bool lowered = FBevelStyle == bvLowered;
        p.setPen(lowered ? shadow : light);
        p.drawLine(0, 0, width() - 1, 0);
        p.drawLine(0, 0, 0, height() - 1);
        p.setPen(lowered ? light : shadow);
        p.drawLine(0, height() - 1, width() - 1, height() - 1);
        p.drawLine(width() - 1, 0, width() - 1, height() - 1);
    }
    if (!FRuler.isNull()) {
        if (FOptions & soRulerOpaque)
            p.drawImage(FRulerOrigin, FRuler);
        else
            p.drawImage(FRulerOrigin, keyedCopy(FRuler, FRulerKeyed, FRulerKeyedFrom));
    }
    if ((FOptions & soShowFocus) && hasFocus()) {
        const Bounds r = SliderRect();
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = QRect(QPoint(r.left + 2, r.top + 2), QPoint(r.right - 3, r.bottom - 3));
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }
    if (FOptions & soShowPoints) {
        if (OnDrawPoints)
            OnDrawPoints(this);
        else
            DefaultDrawPoints(p, FIncrement, 3, 5);
    }
    // The thumb is drawn last so that it covers the ruler and the ticks.
    const QImage &thumb = ThumbImage();
    const int tw = ThumbStateWidth();
    // The second state shows a pressed or disabled thumb; with a single state the picture stays
    // the same.
    const bool second = FNumThumbStates == 2 && (FThumbDown || !isEnabled());
    const QRect source(second ? tw : 0, 0, tw, thumb.height());
    if (FOptions & soThumbOpaque)
        p.drawImage(FThumbRect.topLeft(), thumb, source);
    else
        p.drawImage(FThumbRect.topLeft(), keyedCopy(thumb, FThumbKeyed, FThumbKeyedFrom), source);
    // The painter is local to this call, so the pointer must not outlive it.
    FCanvas = nullptr;
}

void TLrCustomSlider::resizeEvent(QResizeEvent *)
{
    if (!FConstructing)
        Sized();
}

void TLrCustomSlider::keyPressEvent(QKeyEvent *event)
{
    TJumpMode mode = jmNone;
    // Keypad keys carry their own modifier and count as plain; combinations with Shift, Ctrl or
    // Alt go on to the base class.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_Home: mode = jmHome; break;
        case Qt::Key_End: mode = jmEnd; break;
        case Qt::Key_Left: if (FOrientation == soHorizontal) mode = jmPrior; break;
        case Qt::Key_Right: if (FOrientation == soHorizontal) mode = jmNext; break;
        case Qt::Key_Up: if (FOrientation == soVertical) mode = jmNext; break;
        case Qt::Key_Down: if (FOrientation == soVertical) mode = jmPrior; break;
        default: break;
        }
    }
    if (mode != jmNone && CanModify() && !FReadOnly) {
        event->accept();
        ThumbJump(mode);
        // Reported for each handled key, even when the thumb was already at the end and OnChange
        // stayed silent.
        Changed();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TLrCustomSlider::mousePressEvent(QMouseEvent *event)
{
    EnsureLayout();
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    const QPoint p = event->pos();
    // The thumb is tested first, since it lies over the ruler and a press there starts a drag, not
    // paging.
    if (PointInRect(p, FThumbRect)) {
        ThumbMouseDown(p);
        return;
    }
    QRect ruler(FRulerOrigin, FRuler.size());
    // Widens the ruler by 3 pixels on both sides across the travel, to make a thin ruler easier to
    // hit.
    ruler = FOrientation == soHorizontal ? ruler.adjusted(0, -3, 0, 3) : ruler.adjusted(-3, 0, 3, 0);
    if (ruler.contains(p) && CanModify() && !FReadOnly) {
        grabMouse();
        FTracking = true;
        FPagingPoint = p;
        // The direction at the press is kept, so paging can't turn back once the thumb has passed
        // the pointer.
        FStartJump = JumpTo(p.x(), p.y());
        // The first jump comes at once; the timer it starts makes the later ones.
        TimerTrack();
    }
}

void TLrCustomSlider::TimerTrack()
{
    if (!FTracking)
        return;
    // Once the direction differs nothing moves, but the timer runs on: moving the held pointer
    // further along resumes the paging.
    const TJumpMode mode = JumpTo(FPagingPoint.x(), FPagingPoint.y());
    // The thumb has reached or passed the pointer: no more paging.
    if (mode != FStartJump)
        return;
    ThumbJump(mode);
    if (!FTimer.isActive())
        FTimer.start();
}

// Ends paging, gives the mouse back and reports OnChanged once for all its jumps. Without paging
// it does nothing, so it can be called on any left release.
void TLrCustomSlider::StopTracking()
{
    if (!FTracking)
        return;
    FTracking = false;
    FTimer.stop();
    releaseMouse();
    Changed();
}

void TLrCustomSlider::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->pos();
    setCursor(PointInRect(p, FThumbRect) ? ScreenCursor(crHandCursor) : QCursor(Qt::ArrowCursor));
    if (FTracking)
        FPagingPoint = p;
    else if (FDragging && (event->buttons() & Qt::LeftButton))
        ThumbMouseMove(p);
}

void TLrCustomSlider::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    StopTracking();
    if (FDragging)
        ThumbMouseUp();
}

void TLrCustomSlider::wheelEvent(QWheelEvent *event)
{
    // The slider takes no wheel input; the wheel goes on to the parent.
    event->ignore();
}

void TLrCustomSlider::ThumbMouseDown(const QPoint &p)
{
    if (!CanModify() || FReadOnly)
        return;
    FDragging = true;
    FThumbDown = true;
    // Remembers where the thumb was gripped so that it doesn't jump under the pointer: pressed at
    // 40 with its edge at 36 it keeps 4, and a move to 50 puts the edge at 46 before snapping.
    FGrabOffset = FOrientation == soHorizontal ? p.x() - FThumbRect.left() : p.y() - FThumbRect.top();
    repaint(FThumbRect);
}

void TLrCustomSlider::ThumbMouseMove(const QPoint &p)
{
    if (!CanModify() || FReadOnly)
        return;
    SetThumbOffset((FOrientation == soHorizontal ? p.x() : p.y()) - FGrabOffset);
}

// The flags are cleared before the repaint, so the thumb shows its released state before OnChanged
// runs.
void TLrCustomSlider::ThumbMouseUp()
{
    FDragging = false;
    FThumbDown = false;
    repaint(FThumbRect);
    if (CanModify() && !FReadOnly)
        Changed();
}

void TLrCustomSlider::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (FOptions & soShowFocus)
        update();
}

void TLrCustomSlider::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    if (FOptions & soShowFocus)
        update();
}

void TLrCustomSlider::changeEvent(QEvent *event)
{
    // Only the thumb looks different when disabled, so only its area is repainted.
    if (event->type() == QEvent::EnabledChange)
        update(FThumbRect);
    QWidget::changeEvent(event);
}
