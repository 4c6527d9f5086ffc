#include "RbTabBar.h"

#include "RbPageControl.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

TRbTabBar::TRbTabBar(TRbPageControl *owner) : QTabBar(owner), FOwner(owner)
{
    setMouseTracking(true);
    setDrawBase(false);
    setExpanding(false);
}

void TRbTabBar::paintEvent(QPaintEvent *)
{
    // A tab shown or hidden since the glyph lists were built: they are rebuilt after this paint.
    FOwner->RequestRelayout();
    QPainter painter(this);
    // The flat buttons stand on the control's colour: the strips around the unselected ones are
    // erased first.
    const QRegion erase = FOwner->FlatButtonErase();
    for (const QRect &r : erase)
        painter.fillRect(r, ColorToQColor(FOwner->Color()));
    // The selected tab last, so that it lies over its neighbours.
    for (int i = 0; i < count(); ++i)
        if (isTabVisible(i) && i != currentIndex())
            FOwner->DrawItem(painter, i);
    if (currentIndex() >= 0 && isTabVisible(currentIndex()))
        FOwner->DrawItem(painter, currentIndex());
}

void TRbTabBar::mouseMoveEvent(QMouseEvent *e)
{
    QTabBar::mouseMoveEvent(e);
    FOwner->TabRowMouseMove(e->position().toPoint());
}

void TRbTabBar::enterEvent(QEnterEvent *e)
{
    FOwner->MouseEntered();
    QTabBar::enterEvent(e);
}

void TRbTabBar::leaveEvent(QEvent *e)
{
    FOwner->MouseLeft();
    QTabBar::leaveEvent(e);
}

QSize TRbTabBar::tabSizeHint(int index) const
{
    const int captionWidth = fontMetrics().horizontalAdvance(tabText(index));
    const QSize along(captionWidth + (FOwner->ShowGlyphs() ? RbGlyphSize + 4 : 0) + 16,
                      std::max(fontMetrics().height() + 10, RbGlyphSize + 8));
    const bool vertical = shape() == QTabBar::RoundedWest || shape() == QTabBar::RoundedEast ||
                          shape() == QTabBar::TriangularWest || shape() == QTabBar::TriangularEast;
    return vertical ? along.transposed() : along;
}
