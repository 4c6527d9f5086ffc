#pragma once
// The combo box with wide text and wide items. Clearing the items keeps the typed text, and
// adding items to an empty box selects none of them.
#include "Components/Uc/UcClasses.h"
#include "Components/Uc/UcControls.h"
#include "Components/Uc/UcOwnerDraw.h"
#include "Components/Uc/UcSystem.h"

#include <QComboBox>

class QListView;

#include <memory>

class TUcCustomComboBox;

// The combo box's items as a wide string list; each item's object is kept beside it.
class TUcComboBoxStrings : public TUcStrings {
public:
    explicit TUcComboBoxStrings(TUcCustomComboBox &combo) : FCombo(combo) {}

    // A missing item reads empty.
    WideString Get(int index) const override;
    int GetCount() const override;
    void *GetObject(int index) const override;
    void PutObject(int index, void *object) override;
    int Add(const WideString &s) override;
    // Empties the list; the text in the edit field stays.
    void Clear() override;
    // Raises the list's index error for an index outside the items.
    void Delete(int index) override;
    // Exact match, ignoring case; -1 when absent.
    int IndexOf(const WideString &s) const override;
    void Insert(int index, const WideString &s) override;

protected:
    void SetUpdateState(bool updating) override;

private:
    TUcCustomComboBox &FCombo;
};

class TUcCustomComboBox : public QComboBox, public TUcOwnerDrawControl {
    Q_OBJECT

public:
    // csDropDown: an edit field with a list that drops down; csSimple: an edit field with the list
    // standing open under it, filling the rest of the box; csDropDownList: no edit field, the text
    // is always the selected item's; csOwnerDrawFixed and csOwnerDrawVariable: as csDropDownList,
    // with every item (and the box's own face) drawn by DrawItem, all ItemHeight() high or each
    // as MeasureItem says.
    enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

    explicit TUcCustomComboBox(QWidget *owner = nullptr);
    ~TUcCustomComboBox() override;

    TComboBoxStyle Style() const { return FStyle; }
    // Keeps the items, the selected item and, while there is an edit field, the text.
    void SetStyle(TComboBoxStyle style);

    // The edit field's text (the selected item's text when there is no edit field).
    WideString GetText() const;
    void SetText(const WideString &text);
    WideString GetHint() const { return UcControl_GetHint(this); }
    void SetHint(const WideString &hint) { UcControl_SetHint(this, hint); }

    TUcStrings &Items() { return *FItems; }
    void SetItems(const TUcStrings &items) { FItems->Assign(items); }
    void AddItem(const WideString &item, void *object) { FItems->AddObject(item, object); }
    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int index) { setCurrentIndex(index); }

    // Selection in the edit field, counted in UTF-16 units; empty without an edit field.
    int GetSelStart() const;
    void SetSelStart(int start);
    int GetSelLength() const;
    void SetSelLength(int length);
    WideString GetSelText() const;
    void SetSelText(const WideString &text);

    // Fills rect with the canvas's brush and writes the item, for the owner-drawn styles, unless
    // OnDrawItem draws it.
    void DrawItem(int index, const QRect &rect, TOwnerDrawState state) override;
    // The list that stands open under the edit field in the csSimple style; none in the others.
    QListView *SimpleList() const { return FSimpleList; }
    // Opens the drop-down list; the csSimple style's list is always open.
    void showPopup() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A person picked an item: the text is already that item's.
    void Click();
    void Change();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    QWidget &OwnerDrawWidget() override { return *this; }

private:
    friend class TUcComboBoxStrings;
    void ItemPicked(int index);
    bool OwnerDrawn() const { return FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable; }
    // The height of the edit field of the csSimple style.
    int SimpleEditHeight() const;
    void LayOutSimpleList();
    void ShowCurrentInSimpleList();

    std::unique_ptr<TUcComboBoxStrings> FItems;
    TComboBoxStyle FStyle = csDropDown;
    QAbstractItemDelegate *FStandardDelegate = nullptr;
    QListView *FSimpleList = nullptr;
};

// The owner-drawn item's default look: rect filled with the canvas's brush, and for an index of
// 0 or more the item's text at (rect's left + 2, rect's top).
void UcCombo_DefaultDrawItem(TUcCanvas &canvas, int index, const QRect &rect, TOwnerDrawState state,
                             const TUcStrings &items);

class TUcComboBox : public TUcCustomComboBox {
    Q_OBJECT

public:
    using TUcCustomComboBox::TUcCustomComboBox;
};
