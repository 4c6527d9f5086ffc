#pragma once
// The list box with wide items. Replacing, exchanging and moving items keeps each item's
// object and keeps the selection on the same item.
#include "Components/Uc/UcClasses.h"
#include "Components/Uc/UcControls.h"
#include "Components/Uc/UcOwnerDraw.h"
#include "Components/Uc/UcSystem.h"

#include <QListWidget>

#include <memory>

class TUcCustomListBox;

// The list box's items as a wide string list; each item's object is kept beside it.
class TUcListBoxStrings : public TUcStrings {
public:
    explicit TUcListBoxStrings(TUcCustomListBox &listBox) : FListBox(&listBox) {}

    TUcCustomListBox &GetListBox() const { return *FListBox; }
    void SetListBox(TUcCustomListBox &listBox) { FListBox = &listBox; }

    // A missing item raises "List index out of bounds (%d)".
    WideString Get(int index) const override;
    int GetCount() const override;
    void *GetObject(int index) const override;
    void Put(int index, const WideString &s) override;
    void PutObject(int index, void *object) override;
    int Add(const WideString &s) override;
    void Clear() override;
    void Delete(int index) override;
    void Exchange(int index1, int index2) override;
    // Exact match, ignoring case; -1 when absent.
    int IndexOf(const WideString &s) const override;
    void Insert(int index, const WideString &s) override;
    void Move(int curIndex, int newIndex) override;

protected:
    void SetUpdateState(bool updating) override;

private:
    QListWidgetItem *Item(int index) const;

    TUcCustomListBox *FListBox;
};

class TUcCustomListBox : public QListWidget, public TUcOwnerDrawControl {
public:
    // lbStandard: the view draws the items; lbOwnerDrawFixed and lbOwnerDrawVariable: DrawItem
    // draws each item, all ItemHeight() high or each as MeasureItem says.
    enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };

    explicit TUcCustomListBox(QWidget *owner = nullptr);
    ~TUcCustomListBox() override;

    TListBoxStyle Style() const { return FStyle; }
    void SetStyle(TListBoxStyle style);
    // Fills rect and writes the item, for the owner-drawn styles, unless OnDrawItem draws it.
    void DrawItem(int index, const QRect &rect, TOwnerDrawState state) override;

    WideString GetHint() const { return UcControl_GetHint(this); }
    void SetHint(const WideString &hint) { UcControl_SetHint(this, hint); }

    TUcStrings &Items() { return *FItems; }
    void SetItems(const TUcStrings &items) { FItems->Assign(items); }
    void AddItem(const WideString &item, void *object) { FItems->AddObject(item, object); }
    int ItemIndex() const { return currentRow(); }
    void SetItemIndex(int index) { setCurrentRow(index); }

protected:
    QWidget &OwnerDrawWidget() override { return *this; }

private:
    std::unique_ptr<TUcListBoxStrings> FItems;
    TListBoxStyle FStyle = lbStandard;
    QAbstractItemDelegate *FStandardDelegate = nullptr;
};

// The owner-drawn item's default look on the list box's canvas: rect filled with the brush; for
// an existing item its text, on one line centred vertically, 2 pixels in from the side the
// list's reading starts at.
void UcListBox_DrawItem_Text(TUcCustomListBox &listBox, const TUcStrings &items, int index, QRect rect);

class TUcListBox : public TUcCustomListBox {
public:
    using TUcCustomListBox::TUcCustomListBox;
};
