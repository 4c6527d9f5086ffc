/*
 * Draws a bare frame from one stored style: setters change the style and ask Qt for a repaint, and
 * painting passes the whole widget area to DrawFrame.
 */
#include "skins/ProBorder.h"

#include <QPainter>

#include <algorithm>

TProBorder::TProBorder(QWidget *parent) : QWidget(parent)
{
    // Read once here, so a later palette change leaves this colour as it is.
    FStyle.BorderColor = palette().color(QPalette::Button);
    resize(50, 50);
}

void TProBorder::SetBevelCtl3D(bool value)
{
    FStyle.BevelCtl3D = value;
    // Overwrites any width set before: 5 becomes 2 with 3-D on, then 1 with it off.
    FStyle.BevelWidth = value ? 2 : 1;
    update();
}

void TProBorder::SetBevelInner(TBevelCut value) { FStyle.BevelInner = value; update(); }
void TProBorder::SetBevelOuter(TBevelCut value) { FStyle.BevelOuter = value; update(); }
// Bits outside AllSides are dropped.
void TProBorder::SetBevelSides(TSides value) { FStyle.BevelSides = value & AllSides; update(); }
void TProBorder::SetBorderColor(const QColor &value) { FStyle.BorderColor = value; update(); }
void TProBorder::SetBorderWidth(int value) { FStyle.BorderWidth = std::max(0, value); update(); }

void TProBorder::SetBevelWidth(int value)
{
    if (FStyle.BevelCtl3D)
        return;
    FStyle.BevelWidth = std::max(1, value);
    update();
}

void TProBorder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QRect r = rect();
    DrawFrame(painter, r, FStyle, palette());
}

void TProBorder::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TProBorder::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (OnMouseLeave)
        OnMouseLeave(this);
}
