/*
 * Paints a panel in three steps: DrawFrame draws the frame and shrinks the rectangle to its
 * inside, that inside is filled, and the caption is placed in it by CaptionRect. The setters
 * change the shared frame style and ask for a repaint; Caption, Alignment and Color are plain
 * fields, so whoever changes them has to call update.
 */
#include "skins/ProPanel.h"

#include <QPainter>

#include <algorithm>

TProCustomPanel::TProCustomPanel(QWidget *parent) : QWidget(parent)
{
    FStyle.BevelOuter = bvRaised;
    // Border and fill colours are read from the palette once, here, while the bevel colours are
    // looked up at each paint.
    FStyle.BorderColor = palette().color(QPalette::Button);
    Color = palette().color(QPalette::Button);
    resize(185, 41);
}

void TProCustomPanel::SetBevelInner(TBevelCut value) { FStyle.BevelInner = value; update(); }
void TProCustomPanel::SetBevelOuter(TBevelCut value) { FStyle.BevelOuter = value; update(); }
// Bits above the four sides are dropped: 0x1F becomes 0x0F.
void TProCustomPanel::SetBevelSides(TSides value) { FStyle.BevelSides = value & AllSides; update(); }
void TProCustomPanel::SetBevelWidth(int value) { FStyle.BevelWidth = std::max(1, value); update(); }
void TProCustomPanel::SetBorderWidth(int value) { FStyle.BorderWidth = std::max(0, value); update(); }
void TProCustomPanel::SetBorderColor(const QColor &value) { FStyle.BorderColor = value; update(); }
void TProCustomPanel::SetVerticalAlignment(TVerticalAlignment value) { FVerticalAlignment = value; update(); }

void TProCustomPanel::SetBevelCtl3D(bool value)
{
    FStyle.BevelCtl3D = value;
    // Replaces a width set earlier: a flat width of 5 is 1 after switching 3-D on and off again.
    FStyle.BevelWidth = value ? 2 : 1;
    update();
}

void TProCustomPanel::AlignControls()
{
    if (FStyle.BevelCtl3D)
        FStyle.BevelWidth = 2;
}

QRect TProCustomPanel::CaptionRect(const QRect &inside) const
{
    QRect r = inside;
    if (FVerticalAlignment == vaTop)
        return r;
    // Uses the same wrap and tab flags as the drawing, so the measured height matches the lines
    // painted.
    const QRect measured = fontMetrics().boundingRect(r, Qt::TextWordWrap | Qt::TextExpandTabs, Caption);
    const int oldBottom = r.bottom();
    r.setBottom(r.top() + measured.height() - 1);
    // With an inside from 1 to 39 and a text 15 high, the bottom becomes 15 and the shift 24;
    // centred, that is 12, giving rows 13 to 27. A text taller than the inside gives a negative
    // shift and moves up.
    int shift = oldBottom - r.bottom();
    if (FVerticalAlignment == vaCenter)
        shift /= 2;
    r.translate(0, shift);
    return r;
}

void TProCustomPanel::paintEvent(QPaintEvent *)
{
    AlignControls();
    QPainter painter(this);
    QRect r = rect();
    DrawFrame(painter, r, FStyle, palette());
    painter.fillRect(r, Color);
    painter.setPen(palette().color(QPalette::WindowText));
    const int horizontal = Alignment == taLeftJustify ? Qt::AlignLeft : Alignment == taRightJustify ? Qt::AlignRight : Qt::AlignHCenter;
    painter.drawText(CaptionRect(r), horizontal | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs, Caption);
}

void TProCustomPanel::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TProCustomPanel::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (OnMouseLeave)
        OnMouseLeave(this);
}
