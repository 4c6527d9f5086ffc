/*
 * Turns the accelerator letters of captioned controls into focus moves, clicks and toggles, and
 * draws and measures the label. Painting and sizing of a label share one route: DrawFlags turns
 * the widget's layout into flags and UcLabel_DoDrawText applies them, so the measured size matches
 * what is drawn. Each CMDialogChar first tests the letter against the caption and whether its
 * target can take the focus, and returns false without side effects if either fails.
 */
#include "Components/Uc/UcStdCtrls.h"

#include "Components/Uc/Ucwindows.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

// In an active window the application's focus decides; in an inactive one, the widget that the
// window remembers. A null control gives false.
bool UcReceivedFocus(const QWidget *control)
{
    if (!control)
        return false;
    const QWidget *window = control->window();
    if (window->isActiveWindow())
        return QApplication::focusWidget() == control;
    return window->focusWidget() == control;
}

// ---- Label --------------------------------------------------------------------------------------

TUcCustomLabel::TUcCustomLabel(QWidget *owner) : QLabel(owner) { setTextFormat(Qt::PlainText); }

void TUcCustomLabel::SetShowAccelChar(bool value)
{
    if (value == FShowAccelChar)
        return;
    FShowAccelChar = value;
    // Turning the marks on or off changes the width too: "A&B" takes two characters with them and
    // three without.
    updateGeometry();
    update();
}

uint32_t TUcCustomLabel::DrawFlags() const
{
    uint32_t flags = DT_EXPANDTABS;
    const Qt::Alignment a = alignment();
    if (a & Qt::AlignRight)
        flags |= DT_RIGHT;
    else if (a & Qt::AlignHCenter)
        flags |= DT_CENTER;
    if (wordWrap())
        flags |= DT_WORDBREAK;
    return flags;
}

// The text comes by value, so the padding space below never reaches the caption.
bool UcLabel_DoDrawText(const TUcCustomLabel &label, QPainter &painter, QRect &rect, uint32_t flags, WideString text)
{
    // A measured empty label (or one showing only its "&" mark) keeps the height of one line.
    if ((flags & DT_CALCRECT) && (text.empty() || (label.ShowAccelChar() && text == u"&")))
        text += u' ';
    if (!label.ShowAccelChar())
        flags |= DT_NOPREFIX;
    // A right-to-left label mirrors its alignment and reads right to left.
    flags = DrawTextBiDiModeFlags(label, flags);
    painter.setFont(label.font());
    const QPalette &palette = label.palette();
    if (label.isEnabled()) {
        painter.setPen(palette.color(QPalette::WindowText));
        Uc_DrawTextW(&painter, text.c_str(), static_cast<int>(text.size()), &rect, flags);
        return true;
    }
    // The light copy goes first so that the dark one lies over it. Shifting back by the same pixel
    // also leaves the caller's rect at its own origin, which matters when measuring.
    rect.translate(1, 1);
    painter.setPen(palette.color(QPalette::Light));
    Uc_DrawTextW(&painter, text.c_str(), static_cast<int>(text.size()), &rect, flags);
    rect.translate(-1, -1);
    painter.setPen(palette.color(QPalette::Dark));
    Uc_DrawTextW(&painter, text.c_str(), static_cast<int>(text.size()), &rect, flags);
    return true;
}

void TUcCustomLabel::DoDrawText(QPainter &painter, QRect &rect, uint32_t flags) const
{
    UcLabel_DoDrawText(*this, painter, rect, flags, GetLabelText());
}

void TUcCustomLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    QRect r = contentsRect();
    DoDrawText(painter, r, DrawFlags());
}

QSize TUcCustomLabel::sizeHint() const
{
    QImage scratch(1, 1, QImage::Format_ARGB32);
    QPainter painter(&scratch);
    // With word wrap the height depends on the current width, kept at 1 or more; without it the
    // width starts at 0 and the measurement widens it.
    QRect r(0, 0, wordWrap() ? std::max(contentsRect().width(), 1) : 0, 0);
    DoDrawText(painter, r, DrawFlags() | DT_CALCRECT);
    const QMargins m = contentsMargins();
    return QSize(r.width() + m.left() + m.right(), r.height() + m.top() + m.bottom());
}

bool UcLabel_CMDialogChar(QLabel &label, bool showAccelChar, WideChar code, const WideString &caption)
{
    QWidget *focus = label.buddy();
    if (!focus || !label.isEnabled() || !showAccelChar || !IsWideCharAccel(code, caption) || !UcCanFocus(focus))
        return false;
    focus->setFocus(Qt::ShortcutFocusReason);
    return true;
}

bool TUcCustomLabel::CMDialogChar(WideChar code) { return UcLabel_CMDialogChar(*this, FShowAccelChar, code, GetCaption()); }

void TUcCustomStaticText::SetBorderStyle(TStaticBorderStyle style)
{
    FBorderStyle = style;
    switch (style) {
    case sbsNone: setFrameStyle(QFrame::NoFrame); break;
    case sbsSingle: setFrameStyle(QFrame::Box | QFrame::Plain); break;
    case sbsSunken: setFrameStyle(QFrame::Panel | QFrame::Sunken); break;
    }
    updateGeometry();
}

// ---- Buttons ------------------------------------------------------------------------------------

bool UcButton_CMDialogChar(QAbstractButton &button, WideChar code)
{
    if (!IsWideCharAccel(code, QStringToWide(button.text())) || !UcCanFocus(&button))
        return false;
    // The button is not touched after the click, whose handlers may run any code.
    button.click();
    return true;
}

bool TUcCustomCheckBox::CMDialogChar(WideChar code)
{
    if (!IsWideCharAccel(code, GetCaption()) || !UcCanFocus(this))
        return false;
    setFocus(Qt::ShortcutFocusReason);
    // Setting the focus can run handlers that move it on; then the box keeps its state, yet the
    // letter still counts as handled. Toggling this way does not emit clicked.
    if (UcReceivedFocus(this))
        Toggle();
    return true;
}

bool TUcRadioButton::CMDialogChar(WideChar code)
{
    if (!IsWideCharAccel(code, GetCaption()) || !UcCanFocus(this))
        return false;
    setFocus(Qt::ShortcutFocusReason);
    return true;
}

// ---- Group box ----------------------------------------------------------------------------------

void TUcCustomGroupBox::SelectFirst()
{
    // The focus chain is a ring through the whole window, so the walk ends on returning to the
    // box. "First" therefore means tab order, and outside widgets are skipped, not taken as the
    // end.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (!isAncestorOf(w))
            continue;
        if (UcCanFocus(w) && w->focusPolicy() != Qt::NoFocus) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

bool TUcCustomGroupBox::CMDialogChar(WideChar code)
{
    if (!IsWideCharAccel(code, GetCaption()) || !UcCanFocus(this))
        return false;
    // The letter is used up even when no child can take the focus, which then stays where it was.
    SelectFirst();
    return true;
}
