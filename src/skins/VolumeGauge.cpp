/*
 * Draws a value as a bar across the widget, repainting only when SetProgress brings a different
 * value.
 */
#include "VolumeGauge.h"

#include <QPainter>
#include <algorithm>

VolumeGauge::VolumeGauge(QWidget *parent) : QWidget(parent) {}

void VolumeGauge::SetProgress(int64_t value)
{
    if (value == FProgress)
        return;
    FProgress = value;
    update();
}

int VolumeGauge::BarWidth() const
{
    if (MaxValue <= 0 || FProgress <= 0)
        return 0;
    // Capping at MaxValue keeps the bar inside the widget: 0x8000 of 0xFFFF at width 200 gives
    // 100.
    return static_cast<int>(std::min(FProgress, MaxValue) * width() / MaxValue);
}

void VolumeGauge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.fillRect(QRect(0, 0, BarWidth(), height()), palette().color(QPalette::Highlight));
}
