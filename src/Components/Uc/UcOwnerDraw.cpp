/*
 * Connects a view's items to a control that draws them itself. paint() turns the view's style
 * flags into state bits, prepares the canvas and calls the drawer, which leads through DrawOn to
 * the control's DrawItem; sizeHint() asks the measurer for the height. MakeDelegate supplies both
 * as lambdas that capture the control, so the control must outlive any use of the delegate.
 */
#include "Components/Uc/UcOwnerDraw.h"

#include <QPainter>
#include <QStyleOptionViewItem>
#include <QWidget>

TUcOwnerDrawDelegate::TUcOwnerDrawDelegate(QObject *parent, Drawer drawer, Measurer measurer)
    : QAbstractItemDelegate(parent), FDrawer(std::move(drawer)), FMeasurer(std::move(measurer))
{
}

void TUcOwnerDrawDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    TOwnerDrawState state = 0;
    if (option.state & QStyle::State_Selected)
        state |= odSelected;
    if (!(option.state & QStyle::State_Enabled))
        state |= odDisabled;
    if (option.state & QStyle::State_HasFocus)
        state |= odFocused;
    // Saved and restored so that the pen, brush and font set for one item do not leak into the
    // next.
    painter->save();
    TUcCanvas canvas(painter);
    if (option.widget)
        PrepareItemCanvas(canvas, *option.widget, state);
    FDrawer(canvas, index.row(), option.rect, state);
    painter->restore();
}

QSize TUcOwnerDrawDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QSize(option.rect.width(), FMeasurer(index.row()));
}

void PrepareItemCanvas(TUcCanvas &canvas, const QWidget &widget, TOwnerDrawState state)
{
    const QPalette &palette = widget.palette();
    const bool selected = (state & odSelected) != 0;
    canvas.Painter->setBrush(palette.color(selected ? QPalette::Highlight : QPalette::Base));
    canvas.Painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    canvas.Painter->setFont(widget.font());
    // The text flags follow the control's reading order.
    canvas.TextFlags = widget.layoutDirection() == Qt::RightToLeft ? ETO_RTLREADING : 0;
}

int TUcOwnerDrawControl::ItemHeight() const
{
    return FItemHeight > 0 ? FItemHeight : OwnerDrawWidget().fontMetrics().height() + 2;
}

void TUcOwnerDrawControl::SetItemHeight(int height)
{
    // Zero and negative heights are both stored as 0, which makes ItemHeight() follow the font
    // again.
    FItemHeight = height > 0 ? height : 0;
    OwnerDrawWidget().update();
}

void TUcOwnerDrawControl::MeasureItem(int index, int &height)
{
    if (OnMeasureItem)
        OnMeasureItem(OwnerDrawWidget(), index, height);
}

void TUcOwnerDrawControl::DrawOn(TUcCanvas &canvas, int index, const QRect &rect, TOwnerDrawState state)
{
    // Puts the previous canvas back on leaving, even when DrawItem throws; a nested DrawOn thus
    // returns the outer canvas.
    struct Restore {
        TUcCanvas *&slot;
        TUcCanvas *const previous;
        ~Restore() { slot = previous; }
    } restore{FCanvas, FCanvas};
    FCanvas = &canvas;
    DrawItem(index, rect, state);
}

TUcOwnerDrawDelegate *TUcOwnerDrawControl::MakeDelegate(QObject *parent, bool variable)
{
    const auto draw = [this](TUcCanvas &canvas, int index, const QRect &rect, TOwnerDrawState state) {
        DrawOn(canvas, index, rect, state);
    };
    // ItemHeight() is read at each request, so a later SetItemHeight applies without a new
    // delegate.
    if (!variable)
        return new TUcOwnerDrawDelegate(parent, draw, [this](int) { return ItemHeight(); });
    return new TUcOwnerDrawDelegate(parent, draw, [this](int index) {
        // This start value stands when no OnMeasureItem is set.
        int height = ItemHeight();
        MeasureItem(index, height);
        return height;
    });
}
