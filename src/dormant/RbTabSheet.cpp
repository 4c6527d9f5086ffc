/*
 * Holds one page's glyphs, colours and background, and paints the page from a cached buffer. The
 * setters store a value, drop the buffer where the value goes into it, and call InvalidateFull,
 * which also notifies the page control. On the next paint RefreshBuffer rebuilds the buffer at the
 * size of the whole page control, and the page draws its own section of it. PageControl is looked
 * up through the parents on each use, so a page outside a page control still works and is filled
 * with its plain colour.
 */
#include "RbTabSheet.h"

#include "RbPageControl.h"

#include <QPainter>

#include <algorithm>

TRbTabSheet::TRbTabSheet(QWidget *parent) : QWidget(parent)
{
    for (QImage &copy : FCopies) {
        // A new QImage has undefined pixels, so each copy is filled before it can be read.
        copy = QImage(16, 16, QImage::Format_RGB32);
        copy.fill(Qt::black);
    }
}

TRbPageControl *TRbTabSheet::PageControl() const
{
    // A page sits in the page control's stack of pages.
    for (QWidget *w = parentWidget(); w != nullptr; w = w->parentWidget())
        if (auto *pc = dynamic_cast<TRbPageControl *>(w))
            return pc;
    return nullptr;
}

void TRbTabSheet::SetGlyph(TRbGlyphKind kind, const QImage &picture)
{
    const auto k = size_t(kind);
    FGlyphs[k] = picture;
    // Cleared first, so that a picture smaller than 16 x 16 leaves nothing of the previous glyph
    // around it.
    FCopies[k].fill(Qt::black);
    if (!picture.isNull()) {
        QPainter p(&FCopies[k]);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, picture, 0, 0, 16, 16);
    }
    if (TRbPageControl *pc = PageControl())
        pc->UpdateGlyphs();
}

bool TRbTabSheet::HasBackground() const
{
    return !FBackground.isNull() && FBackground.width() > 0 && FBackground.height() > 0;
}

void TRbTabSheet::SetBackgroundBitmap(const QImage &picture)
{
    FBackground = picture;
    // RefreshBuffer reuses a buffer of the right size without looking at the picture, so the old
    // one has to go before the repaint.
    FBuffer = QImage();
    InvalidateFull();
}

void TRbTabSheet::SetBackgroundStyle(TBackgroundStyle style)
{
    if (style == FStyle)
        return;
    FStyle = style;
    FBuffer = QImage();
    InvalidateFull();
}

void TRbTabSheet::SetTransparent(bool on)
{
    if (on == FTransparent)
        return;
    FTransparent = on;
    FBuffer = QImage();
    InvalidateFull();
}

void TRbTabSheet::SetTransparentLevel(int level)
{
    level = std::clamp(level, 1, 100);
    if (level == FLevel)
        return;
    FLevel = level;
    // The level is used only when a transparent page's buffer is built; otherwise it is just
    // stored for later.
    if (FTransparent) {
        FBuffer = QImage();
        InvalidateFull();
    }
}

void TRbTabSheet::SetColor(TColor color)
{
    if (color == FColor)
        return;
    FColor = color;
    if (FTransparent)
        FBuffer = QImage();
    InvalidateFull();
}

void TRbTabSheet::SetHotTrackCloudColor(TColor color)
{
    if (color == FHotTrackCloudColor)
        return;
    FHotTrackCloudColor = color;
    InvalidateFull();
}

QRegion TRbTabSheet::ParentBorder() const
{
    TRbPageControl *pc = PageControl();
    if (pc == nullptr || pc->TabStyle() != tsTabs)
        return {};
    const TTabPosition pos = pc->TabPos();
    const QRect r(mapTo(pc, QPoint(0, 0)), size());
    // QRect's right and bottom are the last pixels inside, hence the + 1 in the strips below. A
    // page at x = 4 with width 100 has right() = 103, so its right strip covers 104 and 105.
    QRegion strips(r.left() - 2, r.top() - 2, r.width() + 4, 2); // top
    if (pos != tpLeft)
        strips += QRect(r.left() - 2, r.top() - 2, 2, r.height() + 4);
    if (pos != tpRight)
        strips += QRect(r.right() + 1, r.top() - 2, 2, r.height() + 4);
    if (pos != tpBottom)
        strips += QRect(r.left() - 2, r.bottom() + 1, r.width() + 4, 2);
    else
        strips.translate(0, -2);
    return strips;
}

void TRbTabSheet::InvalidateFull()
{
    update();
    if (TRbPageControl *pc = PageControl()) {
        pc->Invalidate();
        pc->ViewChange();
    }
}

QImage TRbTabSheet::picturedInto(const QSize &size) const
{
    QImage out(size, QImage::Format_RGB32);
    out.fill(ColorToQColor(FColor));
    // A picture without pixels is no picture: tiling it would never cover the buffer.
    if (!HasBackground())
        return out;
    QPainter p(&out);
    if (FStyle == bgsTailed) {
        for (int y = 0; y < size.height(); y += FBackground.height())
            for (int x = 0; x < size.width(); x += FBackground.width())
                p.drawImage(x, y, FBackground);
    } else {
        // The 2 pixels left free on each side show the page's colour from the fill above.
        p.drawImage(QRect(2, 2, size.width() - 4, size.height() - 4), FBackground);
    }
    return out;
}

const QImage *TRbTabSheet::RefreshBuffer(const QSize &size, const QImage &parentImage)
{
    if (!HasBackground() && !FTransparent)
        return nullptr;
    // Only the size is compared, not parentImage. Whatever changes the parent's picture must drop
    // the buffer first, as the view-change event and a move of a transparent page do.
    if (!FBuffer.isNull() && FBuffer.size() == size)
        return &FBuffer;
    if (!FTransparent) {
        FBuffer = picturedInto(size);
        return &FBuffer;
    }
    FBuffer = QImage(size, QImage::Format_RGB32);
    // Where the parent's image is smaller than the buffer, the uncovered part stays black.
    FBuffer.fill(Qt::black);
    {
        QPainter p(&FBuffer);
        p.drawImage(0, 0, parentImage);
    }
    if (FLevel < 100) {
        // Each channel mixed with the same channel of the page's colour or picture.
        const int off = (100 - FLevel) * 255 / 100;
        const QImage other = picturedInto(size);
        for (int y = 0; y < size.height(); ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(FBuffer.scanLine(y));
            const QRgb *q = reinterpret_cast<const QRgb *>(other.constScanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                // At level 60, off is 40 * 255 / 100 = 102, so a parent channel of 200 and a page
                // channel of 100 give 120 + 39 = 159. Each term is rounded down on its own.
                auto mix = [&](int pc, int qc) { return (pc * (256 - off)) / 256 + (qc * off) / 256; };
                line[x] = qRgb(mix(qRed(line[x]), qRed(q[x])), mix(qGreen(line[x]), qGreen(q[x])),
                               mix(qBlue(line[x]), qBlue(q[x])));
            }
        }
    }
    return &FBuffer;
}

bool TRbTabSheet::event(QEvent *e)
{
    // The page control's appearance may have changed, so the buffer is rebuilt on the next paint.
    // The event is consumed here and does not reach QWidget.
    if (e->type() == RbViewChangeEventType()) {
        FBuffer = QImage();
        update();
        return true;
    }
    return QWidget::event(e);
}

void TRbTabSheet::paintEvent(QPaintEvent *)
{
    TRbPageControl *pc = PageControl();
    // The frame around the page is drawn again with it, so that it matches the page's colouring.
    // The strips lie outside the page, so their repaint does not repaint the page.
    if (pc != nullptr)
        if (const QRegion border = ParentBorder(); !border.isEmpty())
            pc->update(border);
    QPainter p(this);
    const QImage *buffer = pc ? RefreshBuffer(pc->size(), pc->ParentImage()) : nullptr;
    if (buffer == nullptr) {
        p.fillRect(rect(), ColorToQColor(FColor));
        return;
    }
    // The page control's background drawn from the control's corner: page and tabs show one surface.
    p.drawImage(-mapTo(pc, QPoint(0, 0)), *buffer);
}

void TRbTabSheet::moveEvent(QMoveEvent *e)
{
    if (HasBackground() || FTransparent) {
        // A moved transparent page has its buffer rebuilt from the parent's image. An opaque
        // picture stays valid and is only drawn again at the new offset.
        if (FTransparent)
            FBuffer = QImage();
        update();
    }
    QWidget::moveEvent(e);
}

void TRbTabSheet::resizeEvent(QResizeEvent *e)
{
    // The buffer need not be dropped here: it follows the page control's size, which RefreshBuffer
    // checks on each paint.
    if (HasBackground())
        update();
    QWidget::resizeEvent(e);
}
