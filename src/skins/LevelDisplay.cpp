/*
 * Draws the latest sound buffer as a line across the widget, or a flat line at rest. ShowLevels
 * fills the shown picture directly, while KeepLevels parks one that ShowKeptLevels later swaps in.
 * These methods only change state and request an update; all drawing happens in paintEvent. Each
 * picture carries its own colours, which win over the rest colours until Clear.
 */
#include "LevelDisplay.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <utility>

LevelDisplay::LevelDisplay(QWidget *parent) : QWidget(parent)
{
    // The display fills its whole box itself, so nothing beneath it is painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Sets the rest colours only: while levels are shown, paintEvent goes on using the colours that
// came with them.
void LevelDisplay::SetColors(TColor background, TColor pen)
{
    if (background == FBackground && pen == FPen)
        return;
    FBackground = background;
    FPen = pen;
    update();
}

void LevelDisplay::Clear(TColor background, TColor pen)
{
    FKept = false;
    FKeptLevels.Samples.clear();
    // The repaint is requested here because SetColors returns early when the rest colours are
    // unchanged, and the old levels would then stay on screen.
    if (FShowsLevels) {
        FShowsLevels = false;
        FShown.Samples.clear();
        update();
    }
    SetColors(background, pen);
}

void LevelDisplay::ShowLevels(const uint8_t *data, size_t size, int bits, bool recording, TColor background,
                              TColor pen)
{
    // A buffer shown directly is newer than a kept one, which is dropped so that it cannot appear
    // afterwards.
    FKept = false;
    // The display at rest shown again in the same colours is the same picture.
    if ((!data || size == 0) && FShowsLevels && FShown.Samples.empty() && background == FShown.Background &&
        pen == FShown.Pen)
        return;
    FShowsLevels = true;
    FShown.Take(data, size, bits, recording, background, pen);
    // Painted with whatever else changed in this pass of the event loop, in one frame: painting
    // at once would flush the window to the display server on its own, a round trip each time.
    update();
}

void LevelDisplay::KeepLevels(const uint8_t *data, size_t size, int bits, bool recording, TColor background,
                              TColor pen)
{
    // A second call before ShowKeptLevels replaces the first buffer; nothing is queued.
    FKeptLevels.Take(data, size, bits, recording, background, pen);
    FKept = true;
}

void LevelDisplay::ShowKeptLevels()
{
    if (!FKept)
        return;
    FKept = false;
    FShowsLevels = true;
    // Swapping avoids copying the samples, and the old buffer's memory is reused by the next
    // KeepLevels.
    std::swap(FShown, FKeptLevels);
    update();
}

void LevelDisplay::Levels::Take(const uint8_t *data, size_t size, int bits, bool recording, TColor background,
                                TColor pen)
{
    // The bytes are copied, so the caller may reuse its buffer at once. A null pointer gives an
    // empty picture whatever size says.
    if (data)
        Samples.assign(data, data + size);
    else
        Samples.clear();
    Bits = bits;
    Recording = recording;
    Background = background;
    Pen = pen;
}

void LevelDisplay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int w = width(), h = height();
    p.fillRect(rect(), ColorToQColor(FShowsLevels ? FShown.Background : FBackground));
    p.setPen(ColorToQColor(FShowsLevels ? FShown.Pen : FPen));
    // The width test also protects the divisions by w below.
    if (FShown.Samples.empty() || w <= 0) {
        p.drawLine(0, h / 2, w - 1, h / 2);
        return;
    }
    const size_t n = FShown.Samples.size();
    QPolygon line;
    if (FShown.Bits == 8) {
        // The step is a whole number of samples per column: 2048 samples over 200 columns give 10,
        // so the last column reads sample 1990.
        const double step = static_cast<double>(n / static_cast<size_t>(w));
        double at = 0;
        for (int x = 0; x < w; ++x, at += step) {
            const int v = FShown.Samples[std::min(n - 1, static_cast<size_t>(at))];
            // Scales 0..255 to the height. At height 50 a value of 255 gives y 50 when recorded
            // and 49 when played.
            line << QPoint(x, FShown.Recording ? v * h / 255 : (v * h - 1) / 255);
        }
    } else {
        const size_t samples = n / 2;
        const double step =
            static_cast<double>(FShown.Recording ? n / static_cast<size_t>(w) / 2 : samples / static_cast<size_t>(w));
        double at = 0;
        // A one-byte buffer holds no whole sample; the test skips the loop, where samples - 1
        // would wrap around.
        for (int x = 0; x < w && samples > 0; ++x, at += step) {
            const size_t i = std::min(samples - 1, static_cast<size_t>(at));
            // Low byte first; the cast restores the sign, so bytes 0x00 0x80 become -32768.
            const int v = static_cast<int16_t>(FShown.Samples[2 * i] | (FShown.Samples[2 * i + 1] << 8));
            // Zero lies at half height. At height 100 the value 32767 gives y 99 and -32768 gives
            // y 0.
            line << QPoint(x, (FShown.Recording ? v * h : v * h - 1) / 65535 + h / 2);
        }
    }
    p.drawPolyline(line);
}
