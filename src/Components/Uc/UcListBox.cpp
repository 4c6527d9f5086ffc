/*
 * Presents a QListWidget as a string list and draws its rows. TUcListBoxStrings works directly on
 * the widget: texts and object pointers live in the widget's items, so a change made on either
 * side shows on the other. TUcCustomListBox switches item delegates by style, and its DrawItem
 * hands a row to OnDrawItem or, without a handler, to the standard text drawing.
 */
#include "Components/Uc/UcListBox.h"

#include "Components/Uc/UcOutOfResources.h"
#include "Components/Uc/Ucwindows.h"

#include <QPainter>

namespace {

constexpr int ObjectRole = Qt::UserRole;

void *ObjectOf(const QListWidgetItem *item) { return reinterpret_cast<void *>(item->data(ObjectRole).value<quintptr>()); }

// The pointer is kept as a plain integer and the list does not own the object: removing the item
// does not delete it. An item that was never given one reads as null.
void SetObjectOf(QListWidgetItem *item, void *object)
{
    item->setData(ObjectRole, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
}

} // namespace

QListWidgetItem *TUcListBoxStrings::Item(int index) const
{
    QListWidgetItem *item = index >= 0 ? FListBox->item(index) : nullptr;
    // The accessors use the result without a null test, so they rely on Error not returning.
    if (!item)
        Error(u"List index out of bounds (%d)", index);
    return item;
}

WideString TUcListBoxStrings::Get(int index) const { return QStringToWide(Item(index)->text()); }

int TUcListBoxStrings::GetCount() const { return FListBox->count(); }

void *TUcListBoxStrings::GetObject(int index) const { return ObjectOf(Item(index)); }

void TUcListBoxStrings::Put(int index, const WideString &s) { Item(index)->setText(WideToQString(s)); }

void TUcListBoxStrings::PutObject(int index, void *object) { SetObjectOf(Item(index), object); }

int TUcListBoxStrings::Add(const WideString &s)
{
    const int index = FListBox->count();
    Insert(index, s);
    return index;
}

void TUcListBoxStrings::Clear() { FListBox->clear(); }

// takeItem hands the item over to the caller, hence the delete. Out of range it gives null, so a
// bad index is ignored here instead of reported.
void TUcListBoxStrings::Delete(int index) { delete FListBox->takeItem(index); }

void TUcListBoxStrings::Exchange(int index1, int index2)
{
    // Both indexes are checked before anything changes. Only text and object trade places while
    // the items stay, so the current row is moved by hand: with row 2 current, exchanging 2 and 5
    // makes row 5 current.
    QListWidgetItem *first = Item(index1);
    QListWidgetItem *second = Item(index2);
    const int selected = FListBox->currentRow();
    const QString text = first->text();
    void *object = ObjectOf(first);
    first->setText(second->text());
    SetObjectOf(first, ObjectOf(second));
    second->setText(text);
    SetObjectOf(second, object);
    if (selected == index1)
        FListBox->setCurrentRow(index2);
    else if (selected == index2)
        FListBox->setCurrentRow(index1);
}

int TUcListBoxStrings::IndexOf(const WideString &s) const
{
    // MatchFixedString compares the whole text and ignores case, so "abc" finds "ABC". Taking the
    // lowest row makes the result independent of the order of the matches.
    const auto found = FListBox->findItems(WideToQString(s), Qt::MatchFixedString);
    int best = -1;
    for (const QListWidgetItem *item : found) {
        const int row = FListBox->row(item);
        if (best < 0 || row < best)
            best = row;
    }
    return best;
}

void TUcListBoxStrings::Insert(int index, const WideString &s)
{
    // -1 appends, as the control's own insert message does; any other place outside the list
    // is refused.
    if (index == -1)
        index = FListBox->count();
    if (index < 0 || index > FListBox->count())
        throw EOutOfResources("Unable to insert a line");
    FListBox->insertItem(index, WideToQString(s));
}

void TUcListBoxStrings::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex)
        return;
    // Called only for its check: both indexes must be valid before takeItem, or the item would be
    // left outside the list.
    Item(curIndex);
    if (newIndex < 0 || newIndex >= FListBox->count())
        Error(u"List index out of bounds (%d)", newIndex);
    QListWidgetItem *selected = FListBox->currentItem();
    QListWidgetItem *item = FListBox->takeItem(curIndex);
    // newIndex is the place after the removal: moving 0 to 2 in A B C D gives B C A D.
    FListBox->insertItem(newIndex, item);
    if (selected)
        FListBox->setCurrentItem(selected);
}

void TUcListBoxStrings::SetUpdateState(bool updating) { FListBox->setUpdatesEnabled(!updating); }

TUcCustomListBox::TUcCustomListBox(QWidget *owner)
    : QListWidget(owner), FItems(std::make_unique<TUcListBoxStrings>(*this)), FStandardDelegate(itemDelegate())
{
}

void TUcCustomListBox::SetStyle(TListBoxStyle style)
{
    if (style == FStyle)
        return;
    FStyle = style;
    QAbstractItemDelegate *const previous = itemDelegate();
    setItemDelegate(style == lbStandard ? FStandardDelegate : MakeDelegate(this, style == lbOwnerDrawVariable));
    // The standard delegate is kept for a return to lbStandard. Another one is deleted later,
    // since it may still be running when a draw handler changes the style.
    if (previous != FStandardDelegate)
        previous->deleteLater();
    doItemsLayout();
    viewport()->update();
}

void TUcCustomListBox::DrawItem(int index, const QRect &rect, TOwnerDrawState state)
{
    if (OnDrawItem)
        OnDrawItem(*this, index, rect, state);
    else
        UcListBox_DrawItem_Text(*this, *FItems, index, rect);
}

void UcListBox_DrawItem_Text(TUcCustomListBox &listBox, const TUcStrings &items, int index, QRect rect)
{
    TUcCanvas *canvas = listBox.Canvas();
    if (!canvas)
        return;
    // Filled before the index test, so a row past the last item still gets its background.
    canvas->Painter->fillRect(rect, canvas->Painter->brush());
    if (index >= items.GetCount())
        return;
    const uint32_t flags = DrawTextBiDiModeFlags(listBox, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // The two pixels come off the side where reading starts; rect is a copy, so the caller's
    // rectangle stays as it was.
    if (listBox.layoutDirection() == Qt::RightToLeft)
        rect.setRight(rect.right() - 2);
    else
        rect.setLeft(rect.left() + 2);
    const WideString text = items.Get(index);
    Uc_DrawTextW(canvas->Painter, text.c_str(), int(text.size()), &rect, flags);
}

TUcCustomListBox::~TUcCustomListBox() = default;
