/*
 * Maps the Pro cursor numbers to Qt's stock shapes; the two point numbers share one shape, as do
 * the two grab numbers.
 */
#include "skins/ProCursors.h"

QCursor ProCursor(int id)
{
    switch (id) {
    case crProHandPoint:
    case crProSmallHandPoint:
        return QCursor(Qt::PointingHandCursor);
    case crProGrabHand:
    case crProGrabHandArrow:
        return QCursor(Qt::OpenHandCursor);
    case crProDragHand:
        return QCursor(Qt::ClosedHandCursor);
    default:
        return QCursor(Qt::ArrowCursor);
    }
}
