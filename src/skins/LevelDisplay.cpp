#include "LevelDisplay.h"

#include <QPainter>

LevelDisplay::LevelDisplay(QWidget *parent) : QWidget(parent) {}

void LevelDisplay::SetColors(TColor background, TColor pen)
{
    FBackground = background;
    FPen = pen;
    update();
}

void LevelDisplay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ColorToQColor(FBackground));
    painter.setPen(ColorToQColor(FPen));
    painter.drawLine(0, height() / 2, width() - 1, height() / 2);
}
