/*
 * Shows a picture as a window's background and cuts the window to its shape. A picture change runs
 * PictureUpdate, which fixes the window's size, rebuilds the region and sets it as the window's
 * mask. An event filter on the parent keeps the skin over the whole window while it is aligned to
 * it. The mouse handlers share the drag state and move the window by the pointer's distance from
 * the grabbed point.
 */
#include "skins/Skin.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include "skins/SkinErrors.h"

// The base gets no parent, so that a given one passes through SetParent with its window check,
// event filter and first fit.
TSkin::TSkin(QWidget *parent) : TProControl(nullptr)
{
    FPicture.OnChange = [this] { PictureUpdate(); };
    if (parent)
        SetParent(parent);
}

void TSkin::SetParent(QWidget *parent)
{
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    setParent(parent);
    if (!parent)
        return;
    if (!parent->isWindow())
        throw Exception(SDropOnForm);
    parent->installEventFilter(this);
    FollowParent();
    show();
}

void TSkin::SetAlign(TAlign align)
{
    FAlign = align;
    FollowParent();
}

void TSkin::FollowParent()
{
    if (FAlign == alClient && parentWidget())
        setGeometry(parentWidget()->rect());
}

bool TSkin::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        FollowParent();
    return TProControl::eventFilter(watched, event);
}

void TSkin::SetRegPointsCount(int count)
{
    FRegPointsCount = std::clamp(count, 0, MaxRegPoints);
    // RegPoints must be filled before this call, because the region is built here from its first
    // points. When the region is calculated from the picture, the count is only stored.
    if (!CalculateRegion && FRegPointsCount > 2) {
        BuildRegion();
        ApplyRegion();
    }
}

void TSkin::PictureUpdate()
{
    if (!FPicture.Empty()) {
        if (QWidget *form = parentWidget()) {
            // A skinned window has exactly the picture's size.
            form->setFixedSize(FPicture.Width(), FPicture.Height());
            form->resize(FPicture.Width(), FPicture.Height());
        }
        // Under alClient the window's own resize brings the skin along through the event filter.
        if (FAlign != alClient)
            resize(FPicture.Width(), FPicture.Height());
        BuildRegion();
        ApplyRegion();
    }
    update();
}

void TSkin::BuildRegion()
{
    // The window is frameless: its client area starts at its outer corner, so the region needs
    // no offset for border or caption.
    if (FPicture.Empty())
        return;
    if (CalculateRegion) {
        // One rectangle per run of pixels that differ from the bottom-left pixel's colour.
        const QImage image = FPicture.Image().convertToFormat(QImage::Format_RGB32);
        const QRgb transparent = image.pixel(0, image.height() - 1);
        QList<QRect> runs;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            int start = -1;
            for (int x = 0; x < image.width(); ++x) {
                const bool clear = row[x] == transparent;
                if (!clear && start < 0)
                    start = x;
                // A run ends before a clear pixel or after the row's last one. In a row 5 wide
                // with pixels 3 and 4 set, x = 4 gives end 5 and a width of 2.
                if (start >= 0 && (clear || x == image.width() - 1)) {
                    const int end = clear ? x : x + 1;
                    runs.append(QRect(start, y, end - start, 1));
                    start = -1;
                }
            }
        }
        FRegion = QRegion();
        // setRects needs rectangles sorted by row and then by column that neither overlap nor
        // touch sideways; the scan order and the clear pixel between two runs ensure it.
        FRegion.setRects(runs.constData(), static_cast<int>(runs.size()));
        FHasRegion = true;
    } else if (FRegPointsCount > 2) {
        QPolygon polygon;
        for (int i = 0; i < FRegPointsCount; ++i)
            polygon << RegPoints[static_cast<size_t>(i)];
        FRegion = QRegion(polygon, Qt::WindingFill);
        FHasRegion = true;
    }
}

void TSkin::ApplyRegion()
{
    if (FHasRegion && parentWidget())
        parentWidget()->setMask(FRegion);
}

void TSkin::paintEvent(QPaintEvent *)
{
    if (FPicture.Empty())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, FPicture.Image());
}

void TSkin::mousePressEvent(QMouseEvent *event)
{
    TProControl::mousePressEvent(event);
    // The left button must be the only one held, with no modifier key.
    if (event->buttons() == Qt::LeftButton && event->modifiers() == Qt::NoModifier) {
        FDragActive = true;
        FDragStartX = qRound(event->position().x());
        FDragStartY = qRound(event->position().y());
    }
}

void TSkin::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second click of a double click starts no drag.
    TProControl::mouseDoubleClickEvent(event);
}

void TSkin::mouseMoveEvent(QMouseEvent *event)
{
    TProControl::mouseMoveEvent(event);
    if (!Moveable || event->buttons() != Qt::LeftButton || event->modifiers() != Qt::NoModifier)
        return;
    const int x = qRound(event->position().x()), y = qRound(event->position().y());
    // After a double click no press has set the start, so the first move only records it. Later
    // moves keep that start, because the skin travels with the window: grabbed at x = 50 with the
    // pointer now at 57, the window moves by 7 and the pointer is over 50 again.
    if (!FDragActive) {
        FDragActive = true;
        FDragStartX = x;
        FDragStartY = y;
        return;
    }
    // A moved window keeps its pixels; what the move uncovers arrives as an ordinary expose.
    if (QWidget *form = window(); form && form != this)
        form->move(form->x() + x - FDragStartX, form->y() + y - FDragStartY);
}

void TSkin::mouseReleaseEvent(QMouseEvent *event)
{
    TProControl::mouseReleaseEvent(event);
    if (FDragActive && !(event->buttons() & Qt::LeftButton))
        FDragActive = false;
}
