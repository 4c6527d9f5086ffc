#pragma once
// Items that their control draws itself: the state an item is drawn in, the events that draw and
// measure one item, and the item delegate that hands a view's items to them.
#include "Components/Uc/UcGraphics.h"

#include <QAbstractItemDelegate>
#include <QRect>

#include <cstdint>
#include <functional>

class QWidget;

// What an owner-drawn item is, as a set of bits.
enum TOwnerDrawStateBit : uint32_t {
    odSelected = 0x1,
    odGrayed = 0x2,
    odDisabled = 0x4,
    odChecked = 0x8,
    odFocused = 0x10,
    odDefault = 0x20,
    // The item stands in a combo box's own face, not in its list.
    odComboBoxEdit = 0x1000,
};
using TOwnerDrawState = uint32_t;

// Draws item index in rect on the control's canvas (the control's Canvas() while it draws).
using TDrawItemEvent = std::function<void(QWidget &control, int index, const QRect &rect, TOwnerDrawState state)>;
// Gives item index its height in pixels (height holds the fixed item height on entry).
using TMeasureItemEvent = std::function<void(QWidget &control, int index, int &height)>;

// A view's item delegate that lets its control draw every item. The canvas it gives the drawer
// has the brush and pen the item's state asks for: highlight colours for a selected item, the
// view's base and text colours otherwise.
class TUcOwnerDrawDelegate : public QAbstractItemDelegate {
public:
    using Drawer = std::function<void(TUcCanvas &canvas, int index, const QRect &rect, TOwnerDrawState state)>;
    // The height of an item: the fixed height, or what the measurer makes of it.
    using Measurer = std::function<int(int index)>;

    TUcOwnerDrawDelegate(QObject *parent, Drawer drawer, Measurer measurer);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    Drawer FDrawer;
    Measurer FMeasurer;
};

// Sets a canvas's brush, pen, font and text flags for an item drawn in this state on this widget.
void PrepareItemCanvas(TUcCanvas &canvas, const QWidget &widget, TOwnerDrawState state);

// What a combo box or list box that can draw its items itself adds: the draw and measure events,
// the item height and the canvas the items are drawn on.
class TUcOwnerDrawControl {
public:
    virtual ~TUcOwnerDrawControl() = default;

    TDrawItemEvent OnDrawItem;
    // Asked for each item's height when the heights vary.
    TMeasureItemEvent OnMeasureItem;

    // The height of every item when the heights are fixed, and each item's height before
    // measuring when they vary; 0 (the default) takes the font's line height and 2 more.
    int ItemHeight() const;
    void SetItemHeight(int height);
    // The canvas while an item is drawn; none at any other time.
    TUcCanvas *Canvas() const { return FCanvas; }

    // Draws one item: OnDrawItem when set, else the control's own way.
    virtual void DrawItem(int index, const QRect &rect, TOwnerDrawState state) = 0;
    // One item's height: OnMeasureItem's word when set; height comes in as ItemHeight().
    virtual void MeasureItem(int index, int &height);

protected:
    virtual QWidget &OwnerDrawWidget() = 0;
    const QWidget &OwnerDrawWidget() const { return const_cast<TUcOwnerDrawControl *>(this)->OwnerDrawWidget(); }
    // Runs DrawItem with the canvas as the control's canvas.
    void DrawOn(TUcCanvas &canvas, int index, const QRect &rect, TOwnerDrawState state);
    // An item delegate, owned by parent, that draws each item through DrawItem; its heights are
    // measured when variable, else ItemHeight().
    TUcOwnerDrawDelegate *MakeDelegate(QObject *parent, bool variable);

private:
    TUcCanvas *FCanvas = nullptr;
    int FItemHeight = 0;
};
