#pragma once
// The combo box with wide text and wide items. Clearing the items keeps the typed text, and
// adding items to an empty box selects none of them.
#include "Components/Uc/UcClasses.h"
#include "Components/Uc/UcControls.h"
#include "Components/Uc/UcSystem.h"

#include <QComboBox>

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

class TUcCustomComboBox : public QComboBox {
    Q_OBJECT

public:
    // csDropDown: an edit field with a list that drops down; csSimple: an edit field whose items
    // Up and Down step through (its list drops down as well here); csDropDownList: no edit field,
    // the text is always the selected item's.
    enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };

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

signals:
    // A person picked an item: the text is already that item's.
    void Click();
    void Change();

private:
    friend class TUcComboBoxStrings;
    void ItemPicked(int index);

    std::unique_ptr<TUcComboBoxStrings> FItems;
    TComboBoxStyle FStyle = csDropDown;
};

class TUcComboBox : public TUcCustomComboBox {
    Q_OBJECT

public:
    using TUcCustomComboBox::TUcCustomComboBox;
};
