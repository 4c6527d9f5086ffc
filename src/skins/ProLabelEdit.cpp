/*
 * Joins a label and a line edit into one control that forwards text, colour and key handling to
 * its two children. Size changes pass through SetBounds or resizeEvent to AdjustControls, which
 * places both children from the label width and the gap. The private edit class turns Qt's focus
 * and key events into the owner's handlers, and textChanged leads to OnChange once the letter case
 * is right. While Loading is set the children are not laid out, so a loader that sets it has to
 * finish with Loaded.
 */
#include "skins/ProLabelEdit.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

// The edit part: reports focus and keys to the control's handlers and selects its text on entry
// as AutoSelect says.
class TProLabelEditBox : public QLineEdit {
public:
    TProLabelEditBox(TProLabelEdit *owner) : QLineEdit(owner), FOwner(owner) {}

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        // The base class comes first because it may select the text itself, for instance on Tab;
        // the choice below then has the last word, and OnEnter sees the final selection.
        QLineEdit::focusInEvent(event);
        // A mouse click sets the cursor itself, so AutoSelect is not applied then. Every other
        // focus reason is treated like the keyboard.
        if (event->reason() != Qt::MouseFocusReason) {
            if (FOwner->AutoSelect)
                selectAll();
            else
                deselect();
        }
        if (FOwner->OnEnter)
            FOwner->OnEnter(FOwner);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QLineEdit::focusOutEvent(event);
        if (FOwner->OnExit)
            FOwner->OnExit(FOwner);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        int key = event->key();
        if (FOwner->OnKeyDown) {
            FOwner->OnKeyDown(FOwner, key, event->modifiers());
            // Only 0 has an effect: with any other value the edit still receives the key of the
            // original event.
            if (key == 0)
                return;
        }
        const QString text = event->text();
        // Keys without text, such as the arrows, and texts longer than one QChar skip OnKeyPress
        // and go straight to the edit.
        if (FOwner->OnKeyPress && text.size() == 1) {
            QChar typed = text[0];
            FOwner->OnKeyPress(FOwner, typed);
            if (typed.isNull())
                return;
            if (typed != text[0]) {
                // The handler replaced the character, so the edit gets a new event that differs
                // from the typed one only in its text.
                QKeyEvent changed(event->type(), event->key(), event->modifiers(), QString(typed),
                                  event->isAutoRepeat(), ushort(event->count()));
                QLineEdit::keyPressEvent(&changed);
                return;
            }
        }
        QLineEdit::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent *event) override
    {
        int key = event->key();
        if (FOwner->OnKeyUp) {
            FOwner->OnKeyUp(FOwner, key, event->modifiers());
            if (key == 0)
                return;
        }
        QLineEdit::keyReleaseEvent(event);
    }

private:
    TProLabelEdit *FOwner;
};

TProLabelEdit::TProLabelEdit(QWidget *parent)
    : QWidget(parent), FLabel(new TProLabel(this)), FEdit(new TProLabelEditBox(this))
{
    FLabel->SetAutoSize(false);
    FLabel->SetLayout(tlCenter);
    FLabel->SetCaption(QStringLiteral("LabelEdit:"));
    SetHideSelection(true);
    // Focus given to the label or to the control as a whole ends up in the edit.
    FLabel->setFocusProxy(FEdit);
    setFocusProxy(FEdit);
    connect(FEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        // A text in the wrong case is set again in the right one, and reported then.
        const QString cased = FCharCase == ecUpperCase ? text.toUpper() : FCharCase == ecLowerCase ? text.toLower() : text;
        if (cased != text) {
            // setText puts the cursor at the end, so its place is restored. With ecUpperCase, a b
            // typed between A and C gives AbC with the cursor at 2; after setText it is at 3 and
            // goes back to 2. The nested textChanged finds the case right and calls OnChange,
            // hence the return here without a second call.
            const int cursor = FEdit->cursorPosition();
            FEdit->setText(cased);
            FEdit->setCursorPosition(cursor);
            return;
        }
        if (OnChange)
            OnChange(this);
    });
    // FAutoSize is on by default, so the edit's size hint replaces the 21. With the default label
    // width of 100 and no gap, the edit starts at 100 and is 150 wide.
    SetBounds(0, 0, 250, 21);
}

void TProLabelEdit::SetBounds(int left, int top, int width, int height)
{
    if (FAutoSize)
        height = FEdit->sizeHint().height();
    setGeometry(left, top, width, height);
    // setGeometry brings no immediate resize event if the size is unchanged or the control is
    // hidden, so the children are placed here as well.
    AdjustControls();
}

void TProLabelEdit::AdjustControls()
{
    if (Loading)
        return;
    FLabel->setGeometry(0, 0, FLabelWidth, height());
    // A control narrower than label plus gap gives an edit of width 0: 80 - 100 - 0 is raised from
    // -20 to 0.
    FEdit->setGeometry(FLabelWidth + FGap, 0, std::max(0, width() - FLabelWidth - FGap), height());
}

void TProLabelEdit::Loaded()
{
    // Must be cleared before SetBounds, as AdjustControls returns early while it is set.
    Loading = false;
    SetBounds(x(), y(), width(), height());
}

void TProLabelEdit::SetAutoSize(bool value)
{
    FAutoSize = value;
    // Turning AutoSize off keeps the present height.
    if (value)
        SetBounds(x(), y(), width(), height());
}

void TProLabelEdit::SetGap(int value)
{
    FGap = value;
    AdjustControls();
}

int TProLabelEdit::LabelWidth() const { return FLabelPosition == lpAbove ? width() : FLabelWidth; }

void TProLabelEdit::SetLabelWidth(int value)
{
    FLabelWidth = value;
    FEdit->move(value, FEdit->y());
    AdjustControls();
}

int TProLabelEdit::LabelHeight() const { return FLabelPosition == lpLeft ? height() : FLabelHeight; }

void TProLabelEdit::SetLabelHeight(int value)
{
    // Beside the edit the label is as high as the control, so a height given then is dropped, not
    // stored.
    if (FLabelPosition != lpAbove)
        return;
    FLabelHeight = value;
    FEdit->move(FEdit->x(), value);
    AdjustControls();
}

void TProLabelEdit::SetLabelPosition(TProLabelPosition value) { FLabelPosition = value; }

QString TProLabelEdit::Text() const { return FEdit->text(); }
void TProLabelEdit::SetText(const QString &text) { FEdit->setText(text); }
bool TProLabelEdit::ReadOnly() const { return FEdit->isReadOnly(); }
void TProLabelEdit::SetReadOnly(bool value) { FEdit->setReadOnly(value); }
int TProLabelEdit::MaxLength() const { return FEdit->maxLength(); }
// 0 or less means no limit of its own: the edit gets 32767, QLineEdit's default, and MaxLength
// returns that number afterwards.
void TProLabelEdit::SetMaxLength(int value) { FEdit->setMaxLength(value > 0 ? value : 32767); }

void TProLabelEdit::SetPasswordChar(QChar value)
{
    FPasswordChar = value;
    // Only null or not null counts for the display; the mask character drawn is the style's, not
    // this one.
    FEdit->setEchoMode(value.isNull() ? QLineEdit::Normal : QLineEdit::Password);
}

QColor TProLabelEdit::Color() const { return FEdit->palette().color(QPalette::Base); }

void TProLabelEdit::SetColor(const QColor &value)
{
    QPalette palette = FEdit->palette();
    palette.setColor(QPalette::Base, value);
    FEdit->setPalette(palette);
    // A hidden selection is painted in a copy of the Base colour, so the copy has to be renewed or
    // the old background would show behind unfocused selected text.
    SetHideSelection(FHideSelection);
}

TEditBorderStyle TProLabelEdit::BorderStyle() const { return FEdit->hasFrame() ? bsSingle : bsNone; }

void TProLabelEdit::SetBorderStyle(TEditBorderStyle value) { FEdit->setFrame(value == bsSingle); }

void TProLabelEdit::SetCharCase(TEditCharCase value)
{
    FCharCase = value;
    // The text already there takes the case too.
    const QString text = FEdit->text();
    const QString cased = value == ecUpperCase ? text.toUpper() : value == ecLowerCase ? text.toLower() : text;
    if (cased != text)
        FEdit->setText(cased);
}

void TProLabelEdit::SetHideSelection(bool value)
{
    FHideSelection = value;
    QPalette palette = FEdit->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
        // Hidden: an unfocused selection looks like the rest of the text.
        const QColor shown = palette.color(QPalette::Active, role);
        const QColor hidden = palette.color(QPalette::Active, role == QPalette::Highlight ? QPalette::Base : QPalette::Text);
        // Only the Inactive group is written. The Active colours stay intact, so switching back to
        // a visible selection can copy them again.
        palette.setColor(QPalette::Inactive, role, value ? hidden : shown);
    }
    FEdit->setPalette(palette);
}

void TProLabelEdit::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        FLabel->SetFont(font());
        FEdit->setFont(font());
    }
}

void TProLabelEdit::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    AdjustControls();
}

void TProLabelEdit::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TProLabelEdit::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (OnMouseLeave)
        OnMouseLeave(this);
}
