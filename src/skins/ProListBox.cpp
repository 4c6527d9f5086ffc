/*
 * Tracks the widest item's text width and turns it, with the fixed extent, into a size hint set on
 * every item, which gives the list its scroll range. Inserting can only raise the maximum, while
 * deleting a widest item or changing the font measures everything again. Items changed through
 * QListWidget's own methods bypass this bookkeeping until ResetHorizontalExtent is called.
 */
#include "skins/ProListBox.h"

#include <QEvent>
#include <QFontMetrics>
#include <QScrollBar>

#include <algorithm>

TProCustomListBox::TProCustomListBox(QWidget *parent) : QListWidget(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void TProCustomListBox::SetAutoHorzScroll(bool value)
{
    FAutoHorzScroll = value;
    SetHorizontalExtent();
}

void TProCustomListBox::SetHorzScrollExtent(uint32_t value)
{
    FHorzScrollExtent = value;
    SetHorizontalExtent();
}

int TProCustomListBox::ItemWidth(const QString &text) const
{
    return fontMetrics().horizontalAdvance(text + QLatin1Char('I'));
}

void TProCustomListBox::SetHorizontalExtent()
{
    // Both the value and the sum wrap at 65536: an extent of 70000 counts as 4464, and 65000 plus
    // a width of 1000 gives 464.
    uint16_t extent = static_cast<uint16_t>(FHorzScrollExtent);
    if (FAutoHorzScroll)
        extent = static_cast<uint16_t>(extent + static_cast<uint16_t>(FMaxItemWidth));
    FHorizontalExtent = extent;
    // Items are at least as wide as the extent, so the list's own range covers it.
    for (int i = 0; i < count(); ++i)
        item(i)->setSizeHint(QSize(FHorizontalExtent, fontMetrics().height() + 2));
}

void TProCustomListBox::ResetHorizontalExtent()
{
    FMaxItemWidth = 0;
    for (int i = 0; i < count(); ++i)
        FMaxItemWidth = std::max(FMaxItemWidth, ItemWidth(item(i)->text()));
    SetHorizontalExtent();
}

void TProCustomListBox::AddItem(const QString &text) { InsertItem(count(), text); }

void TProCustomListBox::InsertItem(int index, const QString &text)
{
    FMaxItemWidth = std::max(FMaxItemWidth, ItemWidth(text));
    // The item has to be in the list before the extent is handed over, or it would miss its size
    // hint.
    insertItem(index, text);
    SetHorizontalExtent();
}

void TProCustomListBox::DeleteItem(int index)
{
    QListWidgetItem *gone = item(index);
    if (!gone)
        return;
    // Measured before the item is deleted. A narrower item cannot change the maximum, so its
    // removal needs no new measuring.
    const bool widest = ItemWidth(gone->text()) == FMaxItemWidth;
    // takeItem gives up the list's ownership, so the item is deleted here.
    delete takeItem(index);
    if (widest)
        ResetHorizontalExtent();
}

void TProCustomListBox::ClearItems()
{
    FMaxItemWidth = 0;
    SetHorizontalExtent();
    clear();
}

void TProCustomListBox::changeEvent(QEvent *event)
{
    QListWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        ResetHorizontalExtent();
}
