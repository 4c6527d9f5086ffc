#include "skins/ProLabelEdit.h"

#include <QEvent>
#include <QLineEdit>

#include <algorithm>

TProLabelEdit::TProLabelEdit(QWidget *parent)
    : QWidget(parent), FLabel(new TProLabel(this)), FEdit(new QLineEdit(this))
{
    FLabel->SetAutoSize(false);
    FLabel->SetLayout(tlCenter);
    FLabel->SetCaption(QStringLiteral("LabelEdit:"));
    FLabel->setFocusProxy(FEdit);
    setFocusProxy(FEdit);
    connect(FEdit, &QLineEdit::textChanged, this, [this] {
        if (OnChange)
            OnChange(this);
    });
    SetBounds(0, 0, 250, 21);
}

void TProLabelEdit::SetBounds(int left, int top, int width, int height)
{
    if (FAutoSize)
        height = FEdit->sizeHint().height();
    setGeometry(left, top, width, height);
    AdjustControls();
}

void TProLabelEdit::AdjustControls()
{
    if (Loading)
        return;
    FLabel->setGeometry(0, 0, FLabelWidth, height());
    FEdit->setGeometry(FLabelWidth + FGap, 0, std::max(0, width() - FLabelWidth - FGap), height());
}

void TProLabelEdit::Loaded()
{
    Loading = false;
    SetBounds(x(), y(), width(), height());
}

void TProLabelEdit::SetAutoSize(bool value)
{
    FAutoSize = value;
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
void TProLabelEdit::SetMaxLength(int value) { FEdit->setMaxLength(value > 0 ? value : 32767); }

void TProLabelEdit::SetPasswordChar(QChar value)
{
    FPasswordChar = value;
    FEdit->setEchoMode(value.isNull() ? QLineEdit::Normal : QLineEdit::Password);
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
