/*
 * Gives a QComboBox a wide string list for its items, several display styles and access to the
 * selection in its edit field. The string list stores nothing itself: texts and object pointers
 * live in the box's own items. SetStyle chooses between an edit field and a plain face, standard
 * and owner drawing, and for csSimple adds a list view that stays visible on the same model. Picks
 * from the popup and from that list meet in ItemPicked, which emits Click and then Change. In
 * csSimple the layout is redone whenever QComboBox moves its edit field.
 */
#include "Components/Uc/UcComboBox.h"

#include "Components/Uc/UcOutOfResources.h"

#include <QLineEdit>
#include <QListView>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStylePainter>

#include <algorithm>

WideString TUcComboBoxStrings::Get(int index) const
{
    // A bad index gives an empty text here, while GetObject, PutObject and Delete raise an error
    // for it.
    if (index < 0 || index >= FCombo.count())
        return {};
    return QStringToWide(FCombo.itemText(index));
}

int TUcComboBoxStrings::GetCount() const { return FCombo.count(); }

void *TUcComboBoxStrings::GetObject(int index) const
{
    if (index < 0 || index >= FCombo.count())
        Error(u"List index out of bounds (%d)", index);
    // The pointer is kept as an integer in the item's user data; an item that never got one yields
    // null.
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
    // QComboBox::clear also empties the edit field, so the typed text is saved first and put back.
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
    // Matches the whole text without regard to case and gives -1 when there is none.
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
        // Deselecting empties the edit field as well, so the saved text can only go back after it.
        FCombo.setCurrentIndex(-1);
        if (FCombo.isEditable())
            FCombo.setEditText(WideToQString(text));
    }
}

// Stops repainting during a batch of changes. BeginUpdate and EndUpdate call this only at the
// outermost level, so nested updates do not turn painting on too early.
void TUcComboBoxStrings::SetUpdateState(bool updating) { FCombo.setUpdatesEnabled(!updating); }

TUcCustomComboBox::TUcCustomComboBox(QWidget *owner)
    : QComboBox(owner), FItems(std::make_unique<TUcComboBoxStrings>(*this)), FStandardDelegate(view()->itemDelegate())
{
    setEditable(true);
    // Without this, Enter in the edit field would add the typed text to the items.
    setInsertPolicy(NoInsert);
    // Qt sends activated only for a choice by the user, so setting the index from code emits no
    // Click or Change. currentIndexChanged comes in both cases and keeps the visible list in step.
    connect(this, &QComboBox::activated, this, &TUcCustomComboBox::ItemPicked);
    connect(this, &QComboBox::currentIndexChanged, this, &TUcCustomComboBox::ShowCurrentInSimpleList);
}

TUcCustomComboBox::~TUcCustomComboBox() = default;

void TUcCustomComboBox::SetStyle(TComboBoxStyle style)
{
    if (style == FStyle)
        return;
    // Index and text are read first, because the calls below may remove the edit field or change
    // its text.
    const int index = currentIndex();
    const WideString text = GetText();
    const bool hadEdit = isEditable();
    FStyle = style;
    setEditable(style == csDropDown || style == csSimple);
    if (isEditable())
        setInsertPolicy(NoInsert);
    QAbstractItemDelegate *const previous = view()->itemDelegate();
    view()->setItemDelegate(OwnerDrawn() ? MakeDelegate(this, style == csOwnerDrawVariable) : FStandardDelegate);
    // The standard delegate is kept for a later return to a style that is not owner-drawn; a
    // delegate made for an owner-drawn style is given up.
    if (previous != FStandardDelegate)
        previous->deleteLater();
    if (style == csSimple && !FSimpleList) {
        FSimpleList = new QListView(this);
        // Box and list share one model, so changes to the items show in both without copying.
        FSimpleList->setModel(model());
        FSimpleList->setModelColumn(modelColumn());
        // The focus stays in the edit field, whose Up and Down keys step through the list.
        FSimpleList->setFocusPolicy(Qt::NoFocus);
        FSimpleList->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // setCurrentIndex does not send activated, so ItemPicked has to be called here by hand.
        connect(FSimpleList, &QAbstractItemView::clicked, this, [this](const QModelIndex &item) {
            setCurrentIndex(item.row());
            ItemPicked(item.row());
        });
        FSimpleList->show();
        // The combo box moves its edit field back to its drop-down place on many occasions (a new
        // current item, an icon, a style); each move is undone at once.
        lineEdit()->installEventFilter(this);
    } else if (style != csSimple && FSimpleList) {
        delete FSimpleList;
        FSimpleList = nullptr;
    }
    {
        // Restoring the index is no change for the outside. The blocked signal also would have
        // updated the visible list, hence the direct call of ShowCurrentInSimpleList below.
        const QSignalBlocker quiet(this);
        setCurrentIndex(index);
    }
    // Setting the index puts the item's text into the edit field; text typed under the old style
    // replaces it again.
    if (isEditable() && hadEdit)
        setEditText(WideToQString(text));
    ShowCurrentInSimpleList();
    // The edit field and the list take their places for the new style.
    QResizeEvent resize(size(), size());
    // The size has not changed, so Qt would send no resize event by itself.
    QComboBox::resizeEvent(&resize);
    LayOutSimpleList();
    updateGeometry();
    update();
}

void TUcCustomComboBox::DrawItem(int index, const QRect &rect, TOwnerDrawState state)
{
    // A handler replaces the default drawing altogether. Without a handler and without a canvas
    // nothing is drawn.
    if (OnDrawItem)
        OnDrawItem(*this, index, rect, state);
    else if (Canvas())
        UcCombo_DefaultDrawItem(*Canvas(), index, rect, state, *FItems);
}

void UcCombo_DefaultDrawItem(TUcCanvas &canvas, int index, const QRect &rect, TOwnerDrawState, const TUcStrings &items)
{
    // The background is filled even for index -1, so a box with nothing selected shows an empty
    // face.
    canvas.Painter->fillRect(rect, canvas.Painter->brush());
    if (index >= 0)
        WideCanvasTextOut(canvas, rect.left() + 2, rect.top(), items.Get(index));
}

void TUcCustomComboBox::showPopup()
{
    // In csSimple the list is already in view under the edit field.
    if (FStyle != csSimple)
        QComboBox::showPopup();
}

// Asks QComboBox for the hint, since this class's own includes the list in csSimple. A box lower
// than that gives all its height to the edit field.
int TUcCustomComboBox::SimpleEditHeight() const { return std::min(QComboBox::sizeHint().height(), height()); }

QSize TUcCustomComboBox::sizeHint() const
{
    QSize size = QComboBox::sizeHint();
    // With a font height of 16 and a frame of 1 this adds 6 * 18 + 2 = 110 pixels; the minimum
    // below has room for one item, 18 + 2 = 20.
    if (FStyle == csSimple) // room for six items under the edit field
        size.rheight() += 6 * (fontMetrics().height() + 2) + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    return size;
}

QSize TUcCustomComboBox::minimumSizeHint() const
{
    QSize size = QComboBox::minimumSizeHint();
    if (FStyle == csSimple)
        size.rheight() += fontMetrics().height() + 2 + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    return size;
}

void TUcCustomComboBox::LayOutSimpleList()
{
    if (!FSimpleList)
        return;
    // The edit field sits inside its frame at the top, and the list takes the rest. For 100 by 150
    // pixels, an edit height of 24 and a frame of 1, the field is 98 by 22 and the list 126 high.
    const int editHeight = SimpleEditHeight();
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    if (QLineEdit *edit = lineEdit())
        edit->setGeometry(QRect(0, 0, width(), editHeight).adjusted(frame, frame, -frame, -frame));
    FSimpleList->setGeometry(0, editHeight, width(), std::max(0, height() - editHeight));
}

void TUcCustomComboBox::ShowCurrentInSimpleList()
{
    if (!FSimpleList)
        return;
    // With no current item the index is -1 and the model index invalid, which clears the selection
    // in the list.
    const QModelIndex current = model()->index(currentIndex(), modelColumn(), rootModelIndex());
    if (current.isValid()) {
        FSimpleList->setCurrentIndex(current);
        FSimpleList->scrollTo(current);
    } else {
        FSimpleList->clearSelection();
    }
}

bool TUcCustomComboBox::event(QEvent *event)
{
    // The base class goes first, because its own layout has to be done before it can be corrected.
    const bool result = QComboBox::event(event);
    // The combo box puts its edit field back where its own drop-down layout has it after each of
    // these; the csSimple style has it above the list.
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Polish:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::LayoutDirectionChange:
        LayOutSimpleList();
        break;
    default:
        break;
    }
    return result;
}

bool TUcCustomComboBox::eventFilter(QObject *watched, QEvent *event)
{
    const bool result = QComboBox::eventFilter(watched, event);
    // Setting the geometry here causes further move and resize events, but they stop as soon as
    // the field has its place, since setting an unchanged geometry sends none.
    if (FSimpleList && watched == lineEdit() && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        LayOutSimpleList();
    return result;
}

void TUcCustomComboBox::paintEvent(QPaintEvent *event)
{
    if (FStyle == csSimple) {
        // An edit field's frame; the list paints itself.
        QStylePainter painter(this);
        QStyleOptionFrame frame;
        frame.initFrom(this);
        frame.rect = QRect(0, 0, width(), SimpleEditHeight());
        frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
        frame.midLineWidth = 0;
        frame.state |= QStyle::State_Sunken;
        painter.drawPrimitive(QStyle::PE_PanelLineEdit, frame);
        return;
    }
    if (!OwnerDrawn()) {
        QComboBox::paintEvent(event);
        return;
    }
    // The box's frame and button as the style draws them, and the selected item in its face.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The item is drawn by DrawOn, so the style gets no text or icon to show.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect face = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    TOwnerDrawState state = odComboBoxEdit;
    if (hasFocus())
        state |= odSelected | odFocused;
    if (!isEnabled())
        state |= odDisabled;
    // The canvas draws through this same painter; save and restore confine the pen, brush and font
    // changes made for the item.
    painter.save();
    TUcCanvas canvas(&painter);
    PrepareItemCanvas(canvas, *this, state);
    DrawOn(canvas, currentIndex(), face, state);
    painter.restore();
}

void TUcCustomComboBox::ItemPicked(int index)
{
    if (index < 0)
        return;
    if (isEditable())
        setEditText(itemText(index));
    // The edit field already holds the picked text when the two signals go out, so a handler that
    // calls GetText reads the new value.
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
    // Without a selection the cursor position counts as the start. Without an edit field the
    // selection getters give 0 or an empty text, and the setters do nothing.
    return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
}

void TUcCustomComboBox::SetSelStart(int start)
{
    if (QLineEdit *edit = lineEdit()) {
        edit->deselect();
        // A place outside the text moves to its nearest end: 9 in a text of 5 becomes 5.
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
        // The end stays between the start and the end of the text: from 2, a length of 10 in a
        // text of 5 selects 3, and a negative length selects nothing.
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
    // Replaces the selected text, or inserts at the cursor when nothing is selected.
    if (QLineEdit *edit = lineEdit())
        edit->insert(WideToQString(text));
}
