#include "Components/Uc/UcComboBox.h"

#include "Components/Uc/UcOutOfResources.h"

#include <QLineEdit>
#include <QSignalBlocker>

#include <algorithm>

WideString TUcComboBoxStrings::Get(int index) const
{
    if (index < 0 || index >= FCombo.count())
        return {};
    return QStringToWide(FCombo.itemText(index));
}

int TUcComboBoxStrings::GetCount() const { return FCombo.count(); }

void *TUcComboBoxStrings::GetObject(int index) const
{
    if (index < 0 || index >= FCombo.count())
        Error(u"List index out of bounds (%d)", index);
    return reinterpret_cast<void *>(FCombo.itemData(index).value<quintptr>());
}

void TUcComboBoxStrings::PutObject(int index, void *object)
{
    if (index < 0 || index >= FCombo.count())
        Error(u"List index out of bounds (%d)", index);
    FCombo.setItemData(index, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
}

int TUcComboBoxStrings::Add(const WideString &s)
{
    const int index = FCombo.count();
    Insert(index, s);
    return index;
}

void TUcComboBoxStrings::Clear()
{
    const WideString text = FCombo.GetText();
    FCombo.clear();
    if (FCombo.isEditable())
        FCombo.setEditText(WideToQString(text));
    FCombo.update();
}

void TUcComboBoxStrings::Delete(int index)
{
    if (index < 0 || index >= FCombo.count())
        Error(u"List index out of bounds (%d)", index);
    FCombo.removeItem(index);
}

int TUcComboBoxStrings::IndexOf(const WideString &s) const
{
    return FCombo.findText(WideToQString(s), Qt::MatchFixedString);
}

void TUcComboBoxStrings::Insert(int index, const WideString &s)
{
    // -1 appends, as the control's own insert message does; any other place outside the list
    // is refused.
    if (index == -1)
        index = FCombo.count();
    if (index < 0 || index > FCombo.count())
        throw EOutOfResources("Unable to insert a line");
    // The box would select the first item put into an empty list and show its text: it keeps
    // its text and selects nothing instead.
    const bool wasEmpty = FCombo.count() == 0;
    const WideString text = FCombo.GetText();
    FCombo.insertItem(index, WideToQString(s));
    if (wasEmpty) {
        FCombo.setCurrentIndex(-1);
        if (FCombo.isEditable())
            FCombo.setEditText(WideToQString(text));
    }
}

void TUcComboBoxStrings::SetUpdateState(bool updating) { FCombo.setUpdatesEnabled(!updating); }

TUcCustomComboBox::TUcCustomComboBox(QWidget *owner)
    : QComboBox(owner), FItems(std::make_unique<TUcComboBoxStrings>(*this))
{
    setEditable(true);
    setInsertPolicy(NoInsert);
    connect(this, &QComboBox::activated, this, &TUcCustomComboBox::ItemPicked);
}

TUcCustomComboBox::~TUcCustomComboBox() = default;

void TUcCustomComboBox::SetStyle(TComboBoxStyle style)
{
    if (style == FStyle)
        return;
    const int index = currentIndex();
    const WideString text = GetText();
    const bool hadEdit = isEditable();
    FStyle = style;
    setEditable(style != csDropDownList);
    if (isEditable())
        setInsertPolicy(NoInsert);
    {
        const QSignalBlocker quiet(this);
        setCurrentIndex(index);
    }
    if (isEditable() && hadEdit)
        setEditText(WideToQString(text));
}

void TUcCustomComboBox::ItemPicked(int index)
{
    if (index < 0)
        return;
    if (isEditable())
        setEditText(itemText(index));
    emit Click();
    emit Change();
}

WideString TUcCustomComboBox::GetText() const { return QStringToWide(currentText()); }

void TUcCustomComboBox::SetText(const WideString &text)
{
    if (isEditable())
        setEditText(WideToQString(text));
    else
        setCurrentIndex(findText(WideToQString(text), Qt::MatchExactly));
}

int TUcCustomComboBox::GetSelStart() const
{
    const QLineEdit *edit = lineEdit();
    if (!edit)
        return 0;
    return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
}

void TUcCustomComboBox::SetSelStart(int start)
{
    if (QLineEdit *edit = lineEdit()) {
        edit->deselect();
        edit->setCursorPosition(std::clamp(start, 0, static_cast<int>(edit->text().size())));
    }
}

int TUcCustomComboBox::GetSelLength() const
{
    const QLineEdit *edit = lineEdit();
    return edit && edit->hasSelectedText() ? edit->selectionLength() : 0;
}

void TUcCustomComboBox::SetSelLength(int length)
{
    if (QLineEdit *edit = lineEdit()) {
        const int start = GetSelStart();
        const int end = std::clamp(start + std::max(length, 0), start, static_cast<int>(edit->text().size()));
        edit->setSelection(start, end - start);
    }
}

WideString TUcCustomComboBox::GetSelText() const
{
    const QLineEdit *edit = lineEdit();
    return edit ? QStringToWide(edit->selectedText()) : WideString();
}

void TUcCustomComboBox::SetSelText(const WideString &text)
{
    if (QLineEdit *edit = lineEdit())
        edit->insert(WideToQString(text));
}
