/*
 * Paints and runs a set of Qt widgets: simple drawn controls, a scalable picture, a splitter, a
 * bar of draggable bands, a captioned panel and a radio group. The splitter turns a drag into a
 * requested size, which passes through SnappedSize and ResizeControl before the neighbour changes.
 * The control bar keeps a list of bands, and moves and setting changes end in ArrangeBands, which
 * alone places the controls. The radio group builds its buttons from FItems in UpdateButtons;
 * while FReading is set, that work waits until loading has ended.
 */
#include "Components/Uc/UcExtCtrls.h"

#include "Components/Uc/UcFiler.h"
#include "Components/Uc/Ucwindows.h"

#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

// ---- Hint-only controls -------------------------------------------------------------------------

void TUcShape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(PenColor);
    painter.setBrush(BrushColor);
    // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's width and
    // height, so the right and bottom edges are pulled in to stay visible.
    QRect r = rect().adjusted(0, 0, -1, -1);
    if (Shape == stSquare || Shape == stRoundSquare || Shape == stCircle) {
        // The equal-sided shapes use the shorter side and are centred: a 100 by 60 widget gives a
        // 99 by 59 rectangle, so a side of 59 starting at x 20.
        const int side = std::min(r.width(), r.height());
        r = QRect(r.left() + (r.width() - side) / 2, r.top() + (r.height() - side) / 2, side, side);
    }
    switch (Shape) {
    case stRectangle:
    case stSquare: painter.drawRect(r); break;
    case stRoundRect:
    case stRoundSquare: {
        const int radius = std::min(r.width(), r.height()) / 4;
        painter.drawRoundedRect(r, radius, radius);
        break;
    }
    case stEllipse:
    case stCircle: painter.drawEllipse(r); break;
    }
}

void TUcPaintBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (OnPaint)
        OnPaint(painter);
}

// ---- Image --------------------------------------------------------------------------------------

void TUcImage::SetPicture(const TUcPicture &picture)
{
    FPicture = picture;
    PictureChanged();
}

void TUcImage::LoadFromFile(const WideString &fileName)
{
    FPicture.LoadFromFile(fileName);
    PictureChanged();
}

void TUcImage::PictureChanged()
{
    // Without a picture the widget keeps its size instead of collapsing to nothing.
    if (FAutoSize && !FPicture.Graphic.isNull())
        resize(FPicture.Graphic.size());
    update();
}

void TUcImage::SetStretch(bool value)
{
    FStretch = value;
    update();
}

void TUcImage::SetCenter(bool value)
{
    FCenter = value;
    update();
}

void TUcImage::SetProportional(bool value)
{
    FProportional = value;
    update();
}

void TUcImage::SetTransparent(bool value)
{
    FTransparent = value;
    update();
}

void TUcImage::SetAutoSize(bool value)
{
    FAutoSize = value;
    // Only switching on resizes at once; switching off leaves the widget at the size it has.
    if (value)
        PictureChanged();
}

// Works out where the picture goes in widget coordinates. Stretch alone fills the widget and
// ignores the aspect ratio; proportional alone only shrinks a picture that is too large; both
// together also enlarge a small one. Centring comes last because it needs the final size.
QRect TUcImage::DestRect() const
{
    int w = FPicture.Graphic.width();
    int h = FPicture.Graphic.height();
    const int cw = width();
    const int ch = height();
    if (FStretch || (FProportional && (w > cw || h > ch))) {
        if (FProportional && w > 0 && h > 0) {
            const double aspect = double(w) / h;
            // The longer side is fitted first, then the other side is checked. A 200 by 100
            // picture in a 300 by 100 widget first becomes 300 by 150, which is too high, so it
            // ends as 200 by 100. In a 100 by 100 widget the first try, 100 by 50, already fits.
            if (w > h) {
                w = cw;
                h = int(cw / aspect);
                if (h > ch) {
                    h = ch;
                    w = int(ch * aspect);
                }
            } else {
                h = ch;
                w = int(ch * aspect);
                if (w > cw) {
                    w = cw;
                    h = int(cw / aspect);
                }
            }
        } else {
            w = cw;
            h = ch;
        }
    }
    QRect r(0, 0, w, h);
    if (FCenter)
        r.translate((cw - w) / 2, (ch - h) / 2);
    return r;
}

void TUcImage::paintEvent(QPaintEvent *)
{
    if (FPicture.Graphic.isNull())
        return;
    QImage picture = FPicture.Graphic;
    // A picture with its own alpha channel is drawn as it stands; the colour key applies only to
    // one without.
    if (FTransparent && !picture.hasAlphaChannel()) {
        // The bottom-left pixel's colour is the one left out.
        const QRgb key = picture.pixel(0, picture.height() - 1);
        // The loop below treats each scan line as an array of 32-bit QRgb values, so the format
        // must be fixed first. The conversion also yields a separate image, which leaves FPicture
        // as it was loaded.
        picture = picture.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < picture.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF))
                    line[x] = 0;
        }
    }
    QPainter painter(this);
    painter.drawImage(DestRect(), picture);
}

// ---- Bevel --------------------------------------------------------------------------------------

TUcBevel::TUcBevel(QWidget *owner) : QWidget(owner) {}

void TUcBevel::SetShape(TBevelShape shape)
{
    FShape = shape;
    update();
}

void TUcBevel::SetStyle(TBevelStyle style)
{
    FStyle = style;
    update();
}

void TUcBevel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor highlight = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);
    // The first colour goes to the top and left edges of a box. Dark there and light opposite
    // makes it look sunken; the other way round it looks raised.
    const QColor first = FStyle == bsLowered ? shadow : highlight;
    const QColor second = FStyle == bsLowered ? highlight : shadow;
    const int w = width(), h = height();
    // Top and left edges in one colour, right and bottom edges in the other; the corners as lines
    // from (left, bottom) over (left, top) to (right, top) and on to (right, bottom) and back.
    const auto rectangle = [&](int left, int top, int right, int bottom, const QColor &topLeft,
                               const QColor &bottomRight) {
        painter.setPen(topLeft);
        painter.drawLine(left, bottom, left, top);
        painter.drawLine(left, top, right, top);
        painter.setPen(bottomRight);
        painter.drawLine(right, top, right, bottom);
        painter.drawLine(right, bottom, left, bottom);
    };
    const auto line = [&](const QColor &color, int x1, int y1, int x2, int y2) {
        painter.setPen(color);
        painter.drawLine(x1, y1, x2, y2);
    };
    switch (FShape) {
    case bsBox: rectangle(0, 0, w - 1, h - 1, first, second); break;
    case bsFrame:
        // Two outlines one pixel apart make a groove or a ridge. They cross near the corners, so
        // the order decides which colour shows there: the one at the top left is drawn last and
        // wins.
        rectangle(1, 1, w - 1, h - 1, second, second);
        rectangle(0, 0, w - 2, h - 2, first, first);
        break;
    case bsTopLine:
        line(first, 0, 0, w - 1, 0);
        line(second, 0, 1, w - 1, 1);
        break;
    case bsBottomLine:
        line(first, 0, h - 2, w - 1, h - 2);
        line(second, 0, h - 1, w - 1, h - 1);
        break;
    case bsLeftLine:
        line(first, 0, 0, 0, h - 1);
        line(second, 1, 0, 1, h - 1);
        break;
    case bsRightLine:
        line(first, w - 2, 0, w - 2, h - 1);
        line(second, w - 1, 0, w - 1, h - 1);
        break;
    case bsSpacer: break;
    }
}

// ---- Splitter -----------------------------------------------------------------------------------

namespace {

// What a splitter shows where it would go while a person drags it: a solid line or a hatched bar.
class TSplitterFeedback : public QWidget {
public:
    TSplitterFeedback(QWidget *parent, bool pattern) : QWidget(parent), FPattern(pattern)
    {
        // The bar is raised above its siblings during a drag, so it must let mouse events through
        // to what lies below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor color = palette().color(QPalette::Shadow);
        if (FPattern)
            painter.fillRect(rect(), QBrush(color, Qt::Dense4Pattern));
        else
            painter.fillRect(rect(), color);
    }

private:
    bool FPattern;
};

} // namespace

TUcSplitter::TUcSplitter(QWidget *owner) : QWidget(owner) { SetAlign(alLeft); }

// The feedback bar is a child of the splitter's parent, not of the splitter, so it would stay on
// screen if the splitter went away in the middle of a drag.
TUcSplitter::~TUcSplitter() { HideFeedback(); }

void TUcSplitter::SetAlign(TAlign align)
{
    FAlign = align;
    setCursor(Horizontal() ? Qt::SplitHCursor : Qt::SplitVCursor);
}

int TUcSplitter::ControlSize() const
{
    if (!Control)
        return 0;
    return Horizontal() ? Control->width() : Control->height();
}

int TUcSplitter::MaxSize() const
{
    // Without a neighbour or a parent there is no room to measure, and the limit is 0.
    if (!Control || !parentWidget())
        return 0;
    // The room beyond the splitter, inside the parent, may shrink down to MinSize.
    const QRect parent = parentWidget()->rect();
    const QRect bar = geometry();
    int beyond = 0;
    switch (FAlign) {
    case alLeft: beyond = parent.right() - bar.right(); break;
    case alRight: beyond = bar.left() - parent.left(); break;
    case alTop: beyond = parent.bottom() - bar.bottom(); break;
    case alBottom: beyond = bar.top() - parent.top(); break;
    default: break;
    }
    // Leaves MinSize pixels on the far side. In a parent 400 wide, with a 100-wide neighbour at
    // the left, a 4-wide bar and MinSize 30, 296 pixels lie beyond the bar, so the limit is 100 +
    // 296 - 30 = 366. The limit does not fall below MinSize, even in a cramped parent.
    return std::max(MinSize, ControlSize() + beyond - MinSize);
}

// Turns a requested size into one the neighbour may take. The upper limit is applied first, then
// the lower one: with MinSize 30, a request for 20 gives 0 when AutoSnap is on, which closes the
// neighbour, and 30 when it is off.
int TUcSplitter::SnappedSize(int requested) const
{
    const int size = std::min(requested, MaxSize());
    if (size < MinSize)
        return AutoSnap ? 0 : MinSize;
    return size;
}

// Gives the bar's place for a neighbour of the given size, measured from the neighbour's edge that
// stays put. ShowFeedback and ResizeControl share it, so the bar shown in a drag matches the one
// set on release. Without a neighbour the bar stays where it is.
QRect TUcSplitter::BarRectFor(int size) const
{
    QRect bar = geometry();
    if (!Control)
        return bar;
    const QRect control = Control->geometry();
    switch (FAlign) {
    case alLeft: bar.moveLeft(control.left() + size); break;
    case alRight: bar.moveRight(control.right() - size); break;
    case alTop: bar.moveTop(control.top() + size); break;
    case alBottom: bar.moveBottom(control.bottom() - size); break;
    default: break;
    }
    return bar;
}

// Applies a size to the neighbour after snapping it and asking OnCanResize. It returns true even
// when the size comes out unchanged, which is why the mouse handlers compare ControlSize before
// and after. Alignments other than the four sides are refused.
bool TUcSplitter::ResizeControl(int newSize)
{
    if (!Control || !(Horizontal() || FAlign == alTop || FAlign == alBottom))
        return false;
    newSize = SnappedSize(newSize);
    bool accept = true;
    if (OnCanResize)
        OnCanResize(newSize, accept);
    if (!accept)
        return false;
    const QRect bar = BarRectFor(newSize);
    QRect control = Control->geometry();
    switch (FAlign) {
    case alLeft: control.setWidth(newSize); break;
    // QRect's right edge is left + width - 1, hence the + 1: with the right edge at 399 and a new
    // size of 100, the left edge becomes 300.
    case alRight: control.setLeft(control.right() + 1 - newSize); break;
    case alTop: control.setHeight(newSize); break;
    default: control.setTop(control.bottom() + 1 - newSize); break;
    }
    const bool inLayout = parentWidget() && parentWidget()->layout()
                          && parentWidget()->layout()->indexOf(Control) >= 0;
    if (inLayout) {
        // A layout places both; the neighbour's size is what it keeps.
        if (Horizontal())
            Control->setFixedWidth(newSize);
        else
            Control->setFixedHeight(newSize);
    } else {
        Control->setGeometry(control);
        setGeometry(bar);
    }
    return true;
}

void TUcSplitter::ShowFeedback(int size)
{
    // The other styles show no bar, so the mouse handlers can call this without testing for them.
    if (ResizeStyle != rsLine && ResizeStyle != rsPattern)
        return;
    if (!parentWidget())
        return;
    if (!FFeedback)
        FFeedback = new TSplitterFeedback(parentWidget(), ResizeStyle == rsPattern);
    FFeedback->setGeometry(BarRectFor(size));
    FFeedback->raise();
    FFeedback->show();
}

// ShowFeedback relies on FFeedback reading as null after this, so that the next drag creates a new
// bar in the style then set. Deleting when there is no bar does nothing.
void TUcSplitter::HideFeedback() { delete FFeedback.data(); }

int TUcSplitter::AxisPos(const QMouseEvent *event) const
{
    // Measured in the parent's coordinates because the splitter itself moves while the neighbour
    // follows the drag; a position relative to the splitter would shift with it.
    const QPoint p = mapToParent(event->position().toPoint());
    return Horizontal() ? p.x() : p.y();
}

int TUcSplitter::DragSize(const QMouseEvent *event) const
{
    // Moving away from the neighbour grows it for alLeft and alTop, shrinks it for the others.
    const int delta = AxisPos(event) - FDragStart;
    // The offset is always taken from the size at the press, so snapping on the way does not add
    // up. From 100, a move of 20 to the right asks for 120 with alLeft and 80 with alRight.
    return FStartSize + ((FAlign == alLeft || FAlign == alTop) ? delta : -delta);
}

void TUcSplitter::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !Control) {
        QWidget::mousePressEvent(event);
        return;
    }
    FDragging = true;
    FDragStart = AxisPos(event);
    FStartSize = ControlSize();
    ShowFeedback(FStartSize);
}

void TUcSplitter::mouseMoveEvent(QMouseEvent *event)
{
    if (!FDragging)
        return;
    // Only rsUpdate resizes during the drag. The other styles leave the neighbour alone until the
    // button is released, and OnCanResize is not asked before then.
    if (ResizeStyle != rsUpdate) {
        ShowFeedback(SnappedSize(DragSize(event)));
        return;
    }
    const int before = ControlSize();
    if (ResizeControl(DragSize(event)) && ControlSize() != before)
        emit Moved();
}

void TUcSplitter::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !FDragging)
        return;
    FDragging = false;
    HideFeedback();
    // With rsUpdate the moves have already resized the neighbour and emitted Moved.
    if (ResizeStyle == rsUpdate)
        return;
    const int before = ControlSize();
    if (ResizeControl(DragSize(event)) && ControlSize() != before)
        emit Moved();
}

// ---- Control bar --------------------------------------------------------------------------------

TUcCustomControlBar::TUcCustomControlBar(QWidget *owner) : QFrame(owner) {}

void TUcCustomControlBar::SetRowSize(int value)
{
    // The row size is a divisor when rows are worked out from positions, so it must be at least 1.
    FRowSize = std::max(value, 1);
    ArrangeBands();
}

void TUcCustomControlBar::SetRowSnap(bool value)
{
    if (value == FRowSnap)
        return;
    FRowSnap = value;
    for (Band &band : FBands) {
        if (!band.control)
            continue;
        // Each band starts from where it stands now.
        band.top = band.control->y();
        band.row = FreeRow(band);
    }
    ArrangeBands();
}

// The result points into FBands, so reordering, adding or removing bands makes it stale. MoveBand
// and DragBandTo finish writing through it before they reorder the list.
TUcCustomControlBar::Band *TUcCustomControlBar::FindBand(QWidget *control)
{
    for (Band &band : FBands)
        if (band.control == control)
            return &band;
    return nullptr;
}

const TUcCustomControlBar::Band *TUcCustomControlBar::FindBand(QWidget *control) const
{
    return const_cast<TUcCustomControlBar *>(this)->FindBand(control);
}

int TUcCustomControlBar::BandRow(QWidget *band) const
{
    const Band *found = FindBand(band);
    return found ? found->row : -1;
}

int TUcCustomControlBar::BandLeft(QWidget *band) const
{
    const Band *found = FindBand(band);
    return found ? found->left : -1;
}

int TUcCustomControlBar::LastRow() const
{
    // Gives -1 when there are no bands, so that LastRow() + 1 is row 0 for the first one.
    int last = -1;
    for (const Band &band : FBands)
        if (band.control)
            last = std::max(last, band.row);
    return last;
}

int TUcCustomControlBar::FreeRow(const Band &band) const
{
    // A band without snapping belongs to the row its middle lies in. With a row size of 26, a band
    // at top 30 with height 22 has its middle at 41 and so is in row 1. A middle above the bar
    // counts as row 0.
    const int middle = band.top + (band.control ? band.control->height() / 2 : 0);
    return std::max(middle, 0) / FRowSize;
}

void TUcCustomControlBar::MoveBand(QWidget *control, int row, int left)
{
    Band *band = FindBand(control);
    if (!band)
        return;
    // Another band keeps its row: the moved one goes to a row of its own only beyond the last.
    int lastOther = -1;
    for (const Band &other : FBands)
        if (other.control && other.control != control)
            lastOther = std::max(lastOther, other.row);
    // If the others reach row 1, a request for row 5 gives row 2. With snapping on, ArrangeBands
    // may still lower the number when the move leaves an empty row behind.
    band->row = std::clamp(row, 0, lastOther + 1);
    band->top = band->row * FRowSize + 2;
    band->left = std::max(left, 0);
    // The moved band takes its place first; the others of its row make room after it.
    std::stable_partition(FBands.begin(), FBands.end(), [control](const Band &b) { return b.control == control; });
    ArrangeBands();
    // Emitted after the arranging, so a listener sees the final row and left edge.
    emit BandMoved(control);
}

// Takes the wanted top-left corner of the grip, not of the control.
void TUcCustomControlBar::DragBandTo(QWidget *control, const QPoint &at)
{
    Band *band = FindBand(control);
    if (!band)
        return;
    if (FRowSnap) {
        // Adding half a row picks the nearest one: with a row size of 26, y 38 gives row 1 and y
        // 40 gives row 2.
        const int row = (at.y() + FRowSize / 2) / FRowSize;
        MoveBand(control, std::max(row, 0), at.x());
        return;
    }
    // The grip starts two pixels above its control, so the control's top is two below the given
    // point.
    band->top = std::max(at.y(), 0) + 2;
    band->row = FreeRow(*band);
    band->left = std::max(at.x(), 0);
    std::stable_partition(FBands.begin(), FBands.end(), [control](const Band &b) { return b.control == control; });
    ArrangeBands();
    emit BandMoved(control);
}

// Brings FBands in line with the bar's children and then places the controls row by row. The list
// order carries meaning: the first band listed in a row wins ties over position, which is how a
// band just moved gets its place.
void TUcCustomControlBar::ArrangeBands()
{
    // Dropped first because the placing below uses each band's control without testing it for
    // null.
    FBands.erase(std::remove_if(FBands.begin(), FBands.end(),
                                [this](const Band &b) { return !b.control || b.control->parent() != this; }),
                 FBands.end());
    for (QObject *object : children()) {
        auto *control = qobject_cast<QWidget *>(object);
        // Child windows such as popups are not bands, and a control already listed keeps its
        // stored place.
        if (!control || control->isWindow() || FindBand(control))
            continue;
        // A new band stands where it was put: its row from its top, its grip before its left.
        Band band;
        band.control = control;
        band.top = control->y();
        band.row = FRowSnap ? std::clamp(control->y() / FRowSize, 0, LastRow() + 1) : FreeRow(band);
        band.left = std::max(control->x() - GripWidth, 0);
        FBands.push_back(band);
    }
    // Snapped to rows, rows without bands close up.
    std::vector<int> rows;
    for (const Band &band : FBands)
        rows.push_back(band.row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Each row takes its position among the rows in use: rows 0, 2 and 5 become 0, 1 and 2. The
    // rows list keeps the old numbers, so the loop below translates them the same way.
    if (FRowSnap)
        for (Band &band : FBands)
            band.row = int(std::lower_bound(rows.begin(), rows.end(), band.row) - rows.begin());
    for (const int row : rows) {
        const int index = FRowSnap ? int(std::lower_bound(rows.begin(), rows.end(), row) - rows.begin()) : row;
        // The first band in the list keeps its place (a moved band is first); the others of the
        // row are placed by their left edges around it without overlapping.
        std::vector<Band *> inRow;
        for (Band &band : FBands)
            if (band.row == index)
                inRow.push_back(&band);
        // There is at least one band here, since each entry of rows came from a band.
        Band *fixed = inRow.front();
        std::stable_sort(inRow.begin(), inRow.end(), [fixed](const Band *a, const Band *b) {
            // Doubling the left edge makes room for a tie-break. With the fixed band at 50 its key
            // is 100; another band at 50 gets 101 and goes after it, while one at 49 gets 99 and
            // stays before it.
            const int al = a->left * 2 + (a == fixed ? 0 : 1);
            const int bl = b->left * 2 + (b == fixed ? 0 : 1);
            return al < bl;
        });
        int next = 0;
        for (Band *band : inRow) {
            // Bands are only pushed to the right, and gaps stay. If a band at 0 has an 80-wide
            // control, a neighbour at 40 moves to 80 + GripWidth, while one already further right
            // does not move.
            band->left = std::max(band->left, next);
            next = band->left + GripWidth + band->control->width();
        }
        for (Band *band : inRow) {
            if (FRowSnap) {
                // A snapped band takes its row's top and height.
                band->top = index * FRowSize + 2;
                band->control->setGeometry(band->left + GripWidth, band->top, band->control->width(),
                                           std::max(FRowSize - 4, 1));
            } else {
                // Without snapping a control keeps its own height and top; only its left edge is
                // settled by the row.
                band->control->move(band->left + GripWidth, band->top);
            }
        }
    }
    update();
}

TUcCustomControlBar::Band *TUcCustomControlBar::GripAt(const QPoint &point)
{
    // The grip area reaches two pixels above and below the control, the same two pixels the drag
    // offset allows for.
    for (Band &band : FBands)
        if (band.control
            && QRect(band.left, band.control->y() - 2, GripWidth, band.control->height() + 4).contains(point))
            return &band;
    return nullptr;
}

void TUcCustomControlBar::childEvent(QChildEvent *event)
{
    QFrame::childEvent(event);
    // A child just added may not be fully constructed yet, so its type and place are read only
    // once it has been polished.
    if (event->type() == QEvent::ChildPolished || event->type() == QEvent::ChildRemoved)
        ArrangeBands();
}

void TUcCustomControlBar::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    // Each grip: two raised bars beside its band.
    for (const Band &band : FBands) {
        if (!band.control)
            continue;
        const int top = band.control->y() + 1;
        const int bottom = band.control->y() + band.control->height() - 2;
        for (int x : {band.left + 3, band.left + 6}) {
            painter.setPen(palette().color(QPalette::Light));
            painter.drawLine(x, top, x, bottom);
            painter.setPen(palette().color(QPalette::Dark));
            painter.drawLine(x + 1, top, x + 1, bottom);
        }
    }
}

void TUcCustomControlBar::mousePressEvent(QMouseEvent *event)
{
    Band *band = event->button() == Qt::LeftButton ? GripAt(event->position().toPoint()) : nullptr;
    if (!band) {
        QFrame::mousePressEvent(event);
        return;
    }
    FDragged = band->control;
    // Remembers where inside the grip the press fell. Subtracting it on each move gives DragBandTo
    // the grip's corner, so the band does not jump to the pointer.
    FDragOffset = event->position().toPoint() - QPoint(band->left, band->control->y() - 2);
}

void TUcCustomControlBar::mouseMoveEvent(QMouseEvent *event)
{
    if (FDragged)
        DragBandTo(FDragged, event->position().toPoint() - FDragOffset);
}

void TUcCustomControlBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        FDragged = nullptr;
}

// ---- Panel --------------------------------------------------------------------------------------

TUcCustomPanel::TUcCustomPanel(QWidget *owner) : QWidget(owner) {}

void TUcCustomPanel::SetCaptionText(const QString &text)
{
    FCaption = QStringToWide(text);
    update();
}

namespace {

// Draws a frame of the given width inside r (top and left in one colour, bottom and right in the
// other) and shrinks r by that width.
void Frame3D(QPainter &painter, QRect &r, const QColor &topLeft, const QColor &bottomRight, int width)
{
    for (int i = 0; i < width; ++i) {
        painter.setPen(topLeft);
        painter.drawLine(r.left(), r.bottom(), r.left(), r.top());
        painter.drawLine(r.left(), r.top(), r.right(), r.top());
        painter.setPen(bottomRight);
        painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
        painter.drawLine(r.right(), r.bottom(), r.left(), r.bottom());
        r.adjust(1, 1, -1, -1);
    }
}

} // namespace

// Works from the outside in: outer bevel, border and inner bevel each shrink r by their width, and
// what remains is filled with the panel colour. The caption is drawn last so that the fill does
// not cover it.
void TUcCustomPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QRect r = rect();
    const QColor color = Color.isValid() ? Color : palette().color(QPalette::Button);
    const auto bevelColors = [&](TBevelCut cut, QColor &topLeft, QColor &bottomRight) {
        topLeft = palette().color(QPalette::Light);
        bottomRight = palette().color(QPalette::Dark);
        if (cut == bvLowered)
            std::swap(topLeft, bottomRight);
    };
    QColor topLeft, bottomRight;
    if (BevelOuter != bvNone) {
        bevelColors(BevelOuter, topLeft, bottomRight);
        Frame3D(painter, r, topLeft, bottomRight, BevelWidth);
    }
    // The border has the panel's own colour on all sides, so it shows as a plain gap between the
    // two bevels.
    Frame3D(painter, r, color, color, BorderWidth);
    if (BevelInner != bvNone) {
        bevelColors(BevelInner, topLeft, bottomRight);
        Frame3D(painter, r, topLeft, bottomRight, BevelWidth);
    }
    painter.fillRect(r, color);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::ButtonText));
    const int h = QFontMetrics(font()).height();
    // Centres a strip one text line high: with r from 2 to 31 and a line height of 16, the top is
    // (2 + 31 + 1 - 16) / 2 = 9, leaving 7 pixels above and below.
    r.setTop((r.top() + r.bottom() + 1 - h) / 2);
    r.setHeight(h);
    uint32_t flags = DT_EXPANDTABS | DT_VCENTER;
    if (Alignment & Qt::AlignRight)
        flags |= DT_RIGHT;
    else if (Alignment & Qt::AlignHCenter)
        flags |= DT_CENTER;
    Uc_DrawTextW(&painter, FCaption.c_str(), -1, &r, DrawTextBiDiModeFlags(*this, flags));
}

// ---- Radio group --------------------------------------------------------------------------------

TUcGroupButton::TUcGroupButton(TUcCustomRadioGroup &group) : TUcRadioButton(&group), FGroup(&group)
{
    // The button enters itself in the group's list and its destructor takes it out again, so
    // SetButtonCount needs only new and delete. It stays hidden until ArrangeButtons has given it
    // a place.
    group.FButtons.push_back(this);
    setVisible(false);
    setEnabled(group.isEnabled());
    // Qt emits clicked for a user's click or a call to click(), not for setChecked, so selecting
    // by code does not come back through here.
    connect(this, &QAbstractButton::clicked, this, [this] { FGroup->ButtonClick(this); });
}

TUcGroupButton::~TUcGroupButton()
{
    auto &buttons = FGroup->FButtons;
    buttons.erase(std::remove(buttons.begin(), buttons.end(), this), buttons.end());
}

void TUcGroupButton::nextCheckState()
{
    // Keeps the check mark where it is while the group may not be modified. The click is still
    // signalled, so ButtonClick makes the same test.
    if (FGroup->CanModify())
        TUcRadioButton::nextCheckState();
}

void TUcGroupButton::keyPressEvent(QKeyEvent *event)
{
    int key = event->key();
    FGroup->KeyDown(key, event->modifiers());
    // A handler swallows the key by setting it to 0. Any other change to key has no effect here,
    // because the base class receives the original event.
    if (key == 0) {
        event->accept();
        return;
    }
    const QString text = event->text();
    // Keys that yield no text, such as the arrows, skip the character step and go straight to the
    // base class.
    if (text.size() == 1) {
        QChar ch = text.front();
        FGroup->KeyPress(ch);
        // Space would press the button, so it is dropped along with backspace when the group may
        // not be modified.
        if ((ch == QChar(u'\b') || ch == QChar(u' ')) && !FGroup->CanModify())
            ch = QChar();
        if (ch.isNull()) {
            event->accept();
            return;
        }
    }
    TUcRadioButton::keyPressEvent(event);
}

void TUcCustomRadioGroup::KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
}

void TUcCustomRadioGroup::KeyPress(QChar &key)
{
    if (OnKeyPress)
        OnKeyPress(this, key);
}

TUcCustomRadioGroup::TUcCustomRadioGroup(QWidget *owner) : TUcCustomGroupBox(owner), FItems(std::make_unique<TUcStringList>())
{
    FItems->OnChange = [this](void *) { ItemsChange(); };
}

TUcCustomRadioGroup::~TUcCustomRadioGroup()
{
    // The buttons must go while FButtons still exists, because each button's destructor removes
    // itself from it. Left to the base class, they would be deleted after the list is gone. The
    // handler is cut first so that no item change reaches a group being torn down.
    FItems->OnChange = nullptr;
    SetButtonCount(0);
}

TUcGroupButton *TUcCustomRadioGroup::GetButtons(int index) const
{
    // An index outside the list, such as -1 for no selection, gives null, which SetButtonChecked
    // accepts.
    return index >= 0 && index < ButtonCount() ? FButtons[static_cast<size_t>(index)] : nullptr;
}

void TUcCustomRadioGroup::SetButtonChecked(TUcGroupButton *button, bool checked)
{
    if (!button)
        return;
    // An exclusive button cannot be cleared directly.
    const bool exclusive = button->autoExclusive();
    // While this is off, checking a button does not clear its siblings either, so SetItemIndex
    // clears the old button itself.
    button->setAutoExclusive(false);
    button->setChecked(checked);
    button->setAutoExclusive(exclusive);
}

void TUcCustomRadioGroup::SetItemIndex(int value)
{
    // The buttons may not exist yet while a stream is read, so clamping now would lose the value.
    // It is kept as read, and UpdateButtons brings it into range later.
    if (FReading) {
        FItemIndex = value;
        return;
    }
    // With three buttons, 7 becomes 2 and -5 becomes -1, which selects none. Changed and Click are
    // not emitted from here but from ButtonClick.
    value = std::clamp(value, -1, ButtonCount() - 1);
    if (value == FItemIndex)
        return;
    SetButtonChecked(GetButtons(FItemIndex), false);
    FItemIndex = value;
    SetButtonChecked(GetButtons(FItemIndex), true);
}

void TUcCustomRadioGroup::SetColumns(int value)
{
    value = std::clamp(value, 1, 16);
    if (value == FColumns)
        return;
    FColumns = value;
    ArrangeButtons();
    update();
}

void TUcCustomRadioGroup::SetButtonCount(int count)
{
    // Both loops end because creating or deleting a button changes FButtons itself.
    while (ButtonCount() < count)
        new TUcGroupButton(*this);
    while (ButtonCount() > count)
        delete FButtons.back();
}

void TUcCustomRadioGroup::UpdateButtons()
{
    SetButtonCount(FItems->GetCount());
    for (int i = 0; i < ButtonCount(); ++i)
        FButtons[static_cast<size_t>(i)]->SetCaption(FItems->Get(i));
    // An index that no button has (one read from a stream, say) becomes the last button's.
    FItemIndex = std::min(FItemIndex, ButtonCount() - 1);
    if (FItemIndex >= 0) {
        FUpdating = true;
        SetButtonChecked(FButtons[static_cast<size_t>(FItemIndex)], true);
        FUpdating = false;
    }
    ArrangeButtons();
    update();
}

void TUcCustomRadioGroup::ItemsChange()
{
    if (FReading)
        return;
    if (FItemIndex >= FItems->GetCount())
        FItemIndex = FItems->GetCount() - 1;
    UpdateButtons();
}

void TUcCustomRadioGroup::ButtonClick(TUcGroupButton *sender)
{
    // FUpdating is set while UpdateButtons applies the stored index, so that step cannot count as
    // a person's choice.
    if (FUpdating || !CanModify())
        return;
    const auto at = std::find(FButtons.begin(), FButtons.end(), sender);
    // A click on the button already selected changes nothing.
    if (at == FButtons.end() || static_cast<int>(at - FButtons.begin()) == FItemIndex)
        return;
    SetItemIndex(static_cast<int>(at - FButtons.begin()));
    emit Changed();
    emit Click();
}

void TUcCustomRadioGroup::ArrangeButtons()
{
    if (FButtons.empty() || FReading)
        return;
    const int fontHeight = QFontMetrics(font()).height();
    const int count = ButtonCount();
    // Rounded up, and at least 1 because there is a button and FColumns is not below 1. Five
    // buttons in two columns give three per column: 0 to 2 in the first, 3 and 4 in the second.
    const int buttonsPerCol = (count + FColumns - 1) / FColumns;
    const int buttonWidth = (width() - 10) / FColumns;
    const int free = std::max(height() - fontHeight - 5, 0);
    const int buttonHeight = free / buttonsPerCol;
    // Half of the pixels lost in the division go above the first button. With height 101, font
    // height 16 and three per column, 80 pixels are free, each button gets 26, and the margin is
    // 17 + 1 = 18.
    const int topMargin = fontHeight + 1 + (free % buttonsPerCol) / 2;
    for (int i = 0; i < count; ++i) {
        TUcGroupButton *button = FButtons[static_cast<size_t>(i)];
        button->setLayoutDirection(layoutDirection());
        int left = (i / buttonsPerCol) * buttonWidth + 8;
        // Mirrors the columns so that the first one is at the right: in a 210-wide group with
        // 100-wide buttons, a left edge of 8 becomes 102.
        if (button->layoutDirection() == Qt::RightToLeft)
            left = width() - left - buttonWidth;
        const int top = (i % buttonsPerCol) * buttonHeight + topMargin;
        button->setGeometry(left, top, buttonWidth, buttonHeight);
        button->setVisible(true);
    }
}

void TUcCustomRadioGroup::resizeEvent(QResizeEvent *event)
{
    TUcCustomGroupBox::resizeEvent(event);
    ArrangeButtons();
}

void TUcCustomRadioGroup::changeEvent(QEvent *event)
{
    TUcCustomGroupBox::changeEvent(event);
    // Text height and reading direction both enter the button layout, so a change of either means
    // placing the buttons again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
        ArrangeButtons();
    else if (event->type() == QEvent::EnabledChange)
        for (TUcGroupButton *button : FButtons)
            button->setEnabled(isEnabled());
}

void TUcCustomRadioGroup::DefineProperties(TUcFiler &filer)
{
    // Items is stored as a list of wide strings. The reader and the writer must keep the same
    // sequence of list begin, strings and list end, or saved groups no longer load.
    filer.DefineProperty(
        "Items",
        [this](TUcReader &reader) {
            const TUpdateScope update(*FItems);
            FItems->Clear();
            reader.ReadListBegin();
            while (!reader.EndOfList())
                FItems->Add(reader.ReadWideString());
            reader.ReadListEnd();
        },
        [this](TUcWriter &writer) {
            writer.WriteListBegin();
            for (int i = 0; i < FItems->GetCount(); ++i)
                writer.WriteWideString(FItems->Get(i));
            writer.WriteListEnd();
        },
        FItems->GetCount() > 0);
    UcPersistent_AfterInherited_DefineProperties(filer, this);
}

void TUcCustomRadioGroup::ReadState(TUcReader &reader)
{
    // The item index may arrive before the items it refers to. While this is set, SetItemIndex
    // stores without checking and ItemsChange does nothing, so the buttons are built once, from
    // the complete state.
    FReading = true;
    try {
        reader.ReadProperties(this, [this](TUcFiler &f) { DefineProperties(f); });
    } catch (...) {
        // A failed read still leaves a usable group: the flag is cleared and the buttons are
        // matched to the items that did arrive, before the exception goes on to the caller.
        FReading = false;
        UpdateButtons();
        throw;
    }
    // Must come before UpdateButtons, since ArrangeButtons returns at once while the flag is set
    // and new buttons would stay hidden.
    FReading = false;
    UpdateButtons();
}

void TUcCustomRadioGroup::WriteState(TUcWriter &writer)
{
    // Passes the same DefineProperties as ReadState, so what is written is what a later read
    // expects.
    writer.WriteProperties(this, [this](TUcFiler &f) { DefineProperties(f); });
}
