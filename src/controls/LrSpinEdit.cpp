/*
 * A number field with up and down buttons: a line edit for integer, hexadecimal or floating-point
 * text, stepped by an increment and held inside an optional range. The number lives in the text
 * itself: GetValue parses it, SetValue clamps and rewrites it, and property setters call
 * SetValue(GetValue()) to apply a new setting. The spin button works out which half was pressed,
 * calls that half's callback at once, then repeats it from a timer; these callbacks, like the
 * arrow keys, end in UpClick or DownClick. Both steps set FChanging to mute the textChanged
 * handler and report the change themselves. Losing focus runs CheckRange.
 */
#include "controls/LrSpinEdit.h"

#include "controls/CtlUtils.h"
#include "controls/LrSlider.h"
#include "controls/StrUtils.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <cmath>
#include <sstream>

namespace {

const QColor kFace(192, 192, 192), kShadow(128, 128, 128), kHighlight(255, 255, 255), kFrame(0, 0, 0);

// The second pair of lines is drawn last, so the bottom-left and top-right corner pixels, which
// both pairs share, take the second colour.
void softEdge(QPainter &p, const QRect &r, bool sunken)
{
    p.setPen(sunken ? kShadow : kHighlight);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(sunken ? kHighlight : kShadow);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

// Built-in glyphs: small arrows on a transparent key colour.
QImage arrowGlyph(int w, int h, bool up)
{
    // Each row is a line centred on mid and clamped to the picture. For the 6 x 6 up arrow mid is
    // 2: row 0 covers column 2, row 2 covers columns 0 to 4, and rows 3 to 5 fill the whole width.
    // The down arrow runs the same spans in reverse.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    QPainter p(&image);
    p.setPen(Qt::black);
    for (int row = 0; row < h; ++row) {
        const int span = up ? row : h - 1 - row;
        const int mid = (w - 1) / 2;
        p.drawLine(std::max(0, mid - span), row, std::min(w - 1, mid + span), row);
    }
    return image;
}

// The built-in glyphs, drawn once: the default style's 6 x 6 and the classic style's 7 x 4 arrows.
const QImage &builtInGlyph(bool classic, bool up)
{
    // Built on the first call, then shared. The first index is the style and the second the
    // direction, so the down arrow must come before the up arrow in each row.
    static const QImage glyphs[2][2] = {{arrowGlyph(6, 6, false), arrowGlyph(6, 6, true)},
                                        {arrowGlyph(7, 4, false), arrowGlyph(7, 4, true)}};
    return glyphs[classic][up];
}

// The colour left out of a glyph: the built-in arrows' key colour (their bottom-left pixel may be
// part of the arrow), or a user glyph's bottom-left pixel.
TColor glyphKey(const QImage &userGlyph) { return userGlyph.isNull() ? clFuchsia : clDefault; }

// Gives up to 15 significant digits without trailing zeros, so 100 reads "100" and 0.5 reads
// "0.5"; from 1e15 on the exponent form is used.
QString formatGeneral(long double v)
{
    std::ostringstream s;
    s.precision(15);
    s << double(v);
    return QString::fromStdString(s.str());
}

} // namespace

// Takes the style's scroll bar width, capped at 15 pixels: 17 gives 15, while 12 stays 12.
int DefaultSpinButtonWidth()
{
    return std::min(QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent), 15);
}

// ----- spin button -----------------------------------------------------------------------------

TLrSpinButton::TLrSpinButton(QWidget *parent) : QWidget(parent)
{
    resize(20, 20);
    FRepeatTimer.setInterval(400);
    connect(&FRepeatTimer, &QTimer::timeout, this, [this] { TimerExpired(); });
}

// The style also steers InLowerHalf, so hit testing and drawing switch together.
void TLrSpinButton::SetButtonStyle(TrSpinButtonStyle value)
{
    FButtonStyle = value;
    update();
}

// In the default style the halves meet at the diagonal from bottom left to top right. On a 20 x 20
// button the point (15, 10) is in the lower half, since 10 > 20 - 15; the point (5, 10) is not,
// since 10 < 20 - 5. Testing w first avoids a division by zero. Other styles split at mid-height.
bool TLrSpinButton::InLowerHalf(double x, double y) const
{
    const double w = width(), h = height();
    if (FButtonStyle == sbsDefault)
        return w > 0 && y > h - (h / w) * x;
    return y > height() / 2;
}

void TLrSpinButton::TopClick()
{
    if (OnTopClick)
        OnTopClick(this);
    // During a mouse press FDragging is set and the button stays drawn as pressed. A click raised
    // without a press has no release event to follow it, so the state is reset here.
    if (!(QApplication::mouseButtons() & Qt::LeftButton) && !FDragging) {
        FState = sbNotDown;
        update();
    }
}

void TLrSpinButton::BottomClick()
{
    if (OnBottomClick)
        OnBottomClick(this);
    if (!(QApplication::mouseButtons() & Qt::LeftButton) && !FDragging) {
        FState = sbNotDown;
        update();
    }
}

void TLrSpinButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    // Focus moves before the click is raised, so the control that loses it handles its focus-out
    // before the value steps.
    if (FocusControl && FocusControl->focusPolicy() != Qt::NoFocus && !FocusControl->hasFocus())
        FocusControl->setFocus(Qt::MouseFocusReason);
    if (FState == sbNotDown) {
        // Must be set before the click call, or TopClick and BottomClick could take the press for
        // finished and reset FState.
        FDragging = true;
        // FInvalidTop remembers the half where the press began; mouseMoveEvent compares against it
        // until the release.
        FInvalidTop = InLowerHalf(event->position().x(), event->position().y()) ? sbBottomDown : sbTopDown;
        FState = FInvalidTop;
        try {
            if (FState == sbTopDown)
                TopClick();
            else
                BottomClick();
        } catch (...) {
            // A throwing handler ends the press here, before the timer is started, so the failing
            // click is not repeated.
            FDragging = false;
            FState = sbNotDown;
            throw;
        }
        update();
        // TimerExpired leaves the interval at 100, so the longer first delay has to be set again
        // for each press.
        FRepeatTimer.setInterval(400);
        FRepeatTimer.start();
    }
    FDragging = true;
}

// The first tick comes 400 ms after the press and shortens the following ones to 100 ms. While the
// pointer is off the pressed half FState is sbNotDown: ticks then do nothing, but the timer runs
// on, so repeating resumes when the pointer returns.
void TLrSpinButton::TimerExpired()
{
    FRepeatTimer.setInterval(100);
    if (FState != sbNotDown && FDragging) {
        try {
            if (FState == sbBottomDown)
                BottomClick();
            else
                TopClick();
        } catch (...) {
            FRepeatTimer.stop();
            throw;
        }
    }
}

void TLrSpinButton::mouseMoveEvent(QMouseEvent *event)
{
    if (!FDragging)
        return;
    const QPointF p = event->position();
    TSpinButtonState state = sbNotDown;
    if (rect().contains(p.toPoint())) {
        const TSpinButtonState half = InLowerHalf(p.x(), p.y()) ? sbBottomDown : sbTopDown;
        // Only the half where the press began can show as pressed; dragging into the other half
        // releases the picture instead of switching direction.
        state = half == FInvalidTop ? half : sbNotDown;
    }
    if (state != FState) {
        FState = state;
        update();
    }
}

void TLrSpinButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (FDragging) {
        FDragging = false;
        FRepeatTimer.stop();
        FState = sbNotDown;
        FInvalidTop = sbNotDown;
        update();
    }
}

void TLrSpinButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        // Disabling in the middle of a press ends it here, without waiting for a release event, so
        // the repeat timer cannot go on clicking a disabled button.
        if (!isEnabled()) {
            FDragging = false;
            FRepeatTimer.stop();
            FState = sbNotDown;
        }
        update();
    }
    QWidget::changeEvent(event);
}

void TLrSpinButton::DrawState(QPainter &p, TSpinButtonState state)
{
    const int W = width(), H = height();
    p.fillRect(rect(), kFace);
    if (FButtonStyle == sbsDefault) {
        softEdge(p, QRect(0, 0, W, H), false);
        // The row is picked by the numeric value of the state, so the order of rows must follow
        // TSpinButtonState. Each row holds the pens of the three parallel lines that divide the
        // halves.
        const QColor colours[3][3] = {
            {kShadow, kFrame, kHighlight}, {kFace, kFrame, kHighlight}, {kShadow, kFrame, kShadow}};
        const QColor *c = colours[state];
        for (int i = 0; i < 3; ++i) {
            p.setPen(c[i]);
            // Each line is one pixel further to the lower right. At 20 x 20 they run from (1, 17)
            // to (17, 1), from (1, 18) to (18, 1) and from (1, 19) to (19, 1).
            p.drawLine(1, H - 2 + i - 1, W - 2 + i - 1, 1);
        }
        const QImage &up = UpGlyph.isNull() ? builtInGlyph(false, true) : UpGlyph;
        const QImage &down = DownGlyph.isNull() ? builtInGlyph(false, false) : DownGlyph;
        const int shift = state == sbTopDown ? 2 : 1;
        // The up glyph is centred on the quarter point of the upper-left half and moves one pixel
        // right and down while pressed. With a 6 x 6 glyph at 20 x 20 its corner is at 5 - 3 + 1 =
        // 3, or 4 when pressed.
        DrawBitmapTransparent(p, W / 4 - up.width() / 2 + shift, H / 4 - up.height() / 2 + shift, up,
                              glyphKey(UpGlyph));
        DrawBitmapTransparent(p, 3 * W / 4 - down.width() / 2 - 1, 3 * H / 4 - down.height() / 2 - 1, down,
                              glyphKey(DownGlyph));
    } else {
        const int half = H / 2;
        // The lower part takes the odd pixel: a height of 21 splits into 10 and 11.
        const QRect top(0, 0, W, half), bottom(0, half, W, H - half);
        softEdge(p, top, state == sbTopDown);
        softEdge(p, bottom, state == sbBottomDown);
        const QImage &up = UpGlyph.isNull() ? builtInGlyph(true, true) : UpGlyph;
        const QImage &down = DownGlyph.isNull() ? builtInGlyph(true, false) : DownGlyph;
        p.save();
        // Clipping keeps a user glyph taller than its half from painting over the other one; the
        // restore below drops the clip again.
        p.setClipRect(top);
        DrawBitmapTransparent(p, (W - up.width()) / 2, (half - up.height()) / 2, up, glyphKey(UpGlyph));
        p.setClipRect(bottom);
        DrawBitmapTransparent(p, (W - down.width()) / 2, half + (H - half - down.height()) / 2, down,
                              glyphKey(DownGlyph));
        p.restore();
    }
}

void TLrSpinButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    DrawState(p, FState);
}

TLrUpDown::TLrUpDown(QWidget *parent) : TLrSpinButton(parent)
{
    SetButtonStyle(sbsClassic);
    // The two base callbacks are taken up by this class to feed OnClick. Code that assigns its own
    // OnTopClick or OnBottomClick cuts OnClick off for that direction.
    OnTopClick = [this](TLrSpinButton *) {
        if (OnClick)
            OnClick(this, btNext);
    };
    OnBottomClick = [this](TLrSpinButton *) {
        if (OnClick)
            OnClick(this, btPrev);
    };
}

// ----- spin edit -------------------------------------------------------------------------------

TLrCustomSpinEdit::TLrCustomSpinEdit(QWidget *parent) : QLineEdit(parent)
{
    // Typing, pasting and SetValue all arrive here through the text. UpClick and DownClick set
    // FChanging and call Change themselves.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!FChanging)
            Change();
    });
    RecreateButton();
}

TLrCustomSpinEdit::~TLrCustomSpinEdit()
{
    // Mutes the textChanged handler for the rest of the destruction, so Change is not run on a
    // partly destroyed edit.
    FChanging = true;
}

void TLrCustomSpinEdit::Change()
{
    if (OnChange)
        OnChange(this);
}

// Replaces the button by one of the current kind and wires its clicks to UpClick and DownClick.
// The standard kind takes focus in its OnClick handler, the other kinds through FocusControl.
void TLrCustomSpinEdit::RecreateButton()
{
    delete FButton;
    if (FButtonKind == bkStandard) {
        auto *upDown = new TLrUpDown(this);
        upDown->OnClick = [this](TLrUpDown *, TUDBtnType kind) {
            if (focusPolicy() != Qt::NoFocus)
                setFocus();
            if (kind == btNext)
                UpClick();
            else
                DownClick();
        };
        FButton = upDown;
    } else {
        FButton = new TLrSpinButton(this);
        FButton->SetButtonStyle(FButtonKind == bkClassic ? sbsClassic : sbsDefault);
        FButton->FocusControl = this;
        FButton->OnTopClick = [this](TLrSpinButton *) { UpClick(); };
        FButton->OnBottomClick = [this](TLrSpinButton *) { DownClick(); };
    }
    FButton->setCursor(Qt::ArrowCursor);
    FButton->show();
    ResizeButton();
}

void TLrCustomSpinEdit::ResizeButton()
{
    if (!FButton)
        return;
    // In a 100 x 22 field with B = 15, the standard and classic buttons are 15 x 20 at x = 84, and
    // the default one is a 20 x 20 square at x = 79. Both end one pixel short of the right edge.
    const int W = width(), H = height(), B = DefaultSpinButtonWidth();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QRect r;
    if (FButtonKind == bkStandard || FButtonKind == bkClassic)
        r = QRect(rtl ? 0 : W - B - 1, 1, B, H - 2);
    else
        r = QRect(rtl ? 0 : W - H + 1, 1, H - 2, H - 2);
    FButton->setGeometry(r);
    // The text margin on the button's side is one pixel wider than the button, so text never runs
    // beneath it.
    if (rtl)
        setTextMargins(r.width() + 1, 0, 0, 0);
    else
        setTextMargins(0, 0, r.width() + 1, 0);
}

void TLrCustomSpinEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    if (height() < GetMinHeight()) {
        // The corrected size brings its own resize event, and that one places the button, so this
        // call stops here.
        resize(width(), GetMinHeight());
        return;
    }
    ResizeButton();
}

int TLrCustomSpinEdit::GetMinHeight() const
{
    return 4 * 1 + fontMetrics().height() + 1;
}

void TLrCustomSpinEdit::SetAlignment(TAlignment value)
{
    FAlignment = value;
    ApplyAlignment();
}

void TLrCustomSpinEdit::ApplyAlignment()
{
    TAlignment a = FAlignment;
    // Left and right are swapped by hand for right-to-left layouts, and AlignAbsolute below keeps
    // Qt from mirroring them a second time.
    if (layoutDirection() == Qt::RightToLeft && a != taCenter)
        a = a == taLeftJustify ? taRightJustify : taLeftJustify;
    const Qt::Alignment horizontal = a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    setAlignment(horizontal | Qt::AlignAbsolute | Qt::AlignVCenter);
}

void TLrCustomSpinEdit::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange && FButton)
        FButton->setEnabled(isEnabled());
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange) {
        ResizeButton();
        ApplyAlignment();
    }
    QLineEdit::changeEvent(event);
}

void TLrCustomSpinEdit::SetButtonKind(TSpinButtonKind value)
{
    if (value == FButtonKind)
        return;
    FButtonKind = value;
    RecreateButton();
}

void TLrCustomSpinEdit::SetValueType(TValueType value)
{
    if (value == FValueType)
        return;
    FValueType = value;
    SetValue(GetValue());
    if (value == vtInt || value == vtHex) {
        // Whole-number types need a whole step. An increment that rounds to 0, such as 0.25,
        // becomes 1, so that the buttons still move the value.
        FIncrement = (long double)RoundHalfEven(FIncrement);
        if (FIncrement == 0)
            FIncrement = 1;
    }
}

// The text is rewritten at the new precision and dropped digits are gone for good: 1.26 cut to one
// decimal becomes 1.3, and going back to two gives 1.30.
void TLrCustomSpinEdit::SetDecimal(int value)
{
    if (value == FDecimal)
        return;
    FDecimal = value;
    SetValue(GetValue());
}

// Tells whether the check flag differs from what the bounds imply. With minimum 0 and maximum 100
// the implied flag is on, so only an off flag counts. A nonzero minimum forces the flag on and
// leaves nothing to store.
bool TLrCustomSpinEdit::StoredCheckMinValue() const
{
    return FMinValue == 0 && FCheckMinValue != (FMaxValue != 0);
}

bool TLrCustomSpinEdit::StoredCheckMaxValue() const
{
    return FMaxValue == 0 && FCheckMaxValue != (FMinValue != 0);
}

void TLrCustomSpinEdit::SetCheckMinValue(bool value)
{
    // A nonzero bound is checked whatever the caller asks; the flag is a free choice only for a
    // bound of 0, where it tells a real limit of 0 from no limit.
    FCheckMinValue = FMinValue != 0 ? true : value;
    SetValue(GetValue());
}

void TLrCustomSpinEdit::SetCheckMaxValue(bool value)
{
    FCheckMaxValue = FMaxValue != 0 ? true : value;
    SetValue(GetValue());
}

void TLrCustomSpinEdit::SetMinValue(long double value)
{
    if (value == FMinValue)
        return;
    // Must be read before FMinValue changes, because StoredCheckMinValue depends on it.
    const bool wasDefault = !StoredCheckMinValue();
    const long double old = FMinValue;
    FMinValue = value;
    // The flags are worked out again only when the bound moves to or away from 0. Starting from
    // bounds 0 and 0 with checks off and both automatic flags on, a minimum of -10 turns both
    // checks on and gives the range -10 to 0.
    if ((old == 0) != (value == 0) && FAutoMinCheck) {
        const bool any = FMinValue != 0 || FMaxValue != 0;
        SetCheckMinValue(any);
        if (wasDefault && FAutoMaxCheck)
            SetCheckMaxValue(any);
    }
    SetValue(GetValue());
}

void TLrCustomSpinEdit::SetMaxValue(long double value)
{
    if (value == FMaxValue)
        return;
    const bool wasDefault = !StoredCheckMaxValue();
    const long double old = FMaxValue;
    FMaxValue = value;
    // Mirrors SetMinValue: from bounds 0 and 0 with checks off, a maximum of 100 turns both checks
    // on and gives the range 0 to 100.
    if ((old == 0) != (value == 0) && FAutoMaxCheck) {
        const bool any = FMinValue != 0 || FMaxValue != 0;
        SetCheckMaxValue(any);
        if (wasDefault && FAutoMinCheck)
            SetCheckMinValue(any);
    }
    SetValue(GetValue());
}

// Both bounds are inclusive, and a side whose check is off is open.
long double TLrCustomSpinEdit::CheckValue(long double value) const
{
    long double result = value;
    if (FCheckMinValue && value < FMinValue)
        result = FMinValue;
    if (FCheckMaxValue && value > FMaxValue)
        result = FMaxValue;
    return result;
}

long double TLrCustomSpinEdit::CheckValueRange(long double value, bool raiseOnError) const
{
    const long double result = CheckValue(value);
    if ((FCheckMinValue || FCheckMaxValue) && raiseOnError && result != value) {
        // The shared message is written for integers, so its placeholders are turned into %g and
        // then replaced as one piece. SOutOfRange must therefore keep the wording "%d and %d".
        std::string message = ReplaceStr(ResStr(SOutOfRange), "%d", "%g");
        message = ReplaceStr(message, "%g and %g",
                             formatGeneral(FMinValue).toStdString() + " and " + formatGeneral(FMaxValue).toStdString());
        throw ERangeError(message);
    }
    return result;
}

// With CheckOnExit an out-of-range value raises the error, which is shown here, and the text stays
// selected for correction. Without it the value is clamped silently. On success the text is also
// rewritten in its normal form, so unreadable text turns into the fallback of GetValue.
bool TLrCustomSpinEdit::CheckRange()
{
    try {
        if (CheckOnExit)
            CheckValueRange(GetValue(), true);
        SetValue(CheckValue(GetValue()));
    } catch (const Exception &e) {
        selectAll();
        if (focusPolicy() != Qt::NoFocus && isVisible())
            setFocus();
        Dialogs::MessageDlg(QString::fromStdString(e.Message()), TMsgDlgType::mtError, mbOK, this);
        return false;
    }
    return true;
}

bool TLrCustomSpinEdit::IsValidChar(QChar key) const
{
    const QChar separator = QLocale().decimalPoint().at(0);
    // isDigit also accepts digits of other scripts, hence the limit to codes below 128.
    bool valid = key == '+' || key == '-' || (key.isDigit() && key.unicode() < 128);
    if (FValueType == vtFloat) {
        // A point is accepted beside the locale's own separator because keyPressEvent replaces it;
        // a second separator is refused.
        if ((key == '.' || key == separator) && !text().contains(separator))
            valid = true;
        if ((key == 'E' || key == 'e') && !text().toUpper().contains('E'))
            valid = true;
    } else if (FValueType == vtHex) {
        if ((key >= 'A' && key <= 'F') || (key >= 'a' && key <= 'f'))
            valid = true;
    }
    // The order of these last two tests matters: control characters pass for every type, then a
    // disabled editor refuses printable characters and backspace (8) whatever was decided before.
    if (key.unicode() < 32)
        valid = true;
    if (!EditorEnabled && (key.unicode() >= 32 || key.unicode() == 8 || key == '.'))
        valid = false;
    return valid;
}

// Steps the value with the text handler muted, then reports one change if the text differs. Case
// is ignored, so at a checked maximum of 255 a hexadecimal "ff" rewritten as "FF" is no change.
// OnTopClick is called even for a read-only field.
void TLrCustomSpinEdit::UpClick()
{
    if (isReadOnly()) {
        QApplication::beep();
    } else {
        FChanging = true;
        const QString old = text();
        try {
            SetValue(GetValue() + FIncrement);
        } catch (...) {
            FChanging = false;
            throw;
        }
        FChanging = false;
        if (text().compare(old, Qt::CaseInsensitive) != 0) {
            // setText clears the modified flag, so it has to be set after SetValue.
            setModified(true);
            Change();
        }
    }
    if (OnTopClick)
        OnTopClick(this);
}

// The counterpart of UpClick. At a checked minimum of 0 a step of 1 gives -1, which SetValue
// clamps back to 0, so no change is reported.
void TLrCustomSpinEdit::DownClick()
{
    if (isReadOnly()) {
        QApplication::beep();
    } else {
        FChanging = true;
        const QString old = text();
        try {
            SetValue(GetValue() - FIncrement);
        } catch (...) {
            FChanging = false;
            throw;
        }
        FChanging = false;
        if (text().compare(old, Qt::CaseInsensitive) != 0) {
            setModified(true);
            Change();
        }
    }
    if (OnBottomClick)
        OnBottomClick(this);
}

void TLrCustomSpinEdit::PasteChecked()
{
    if (!EditorEnabled || isReadOnly())
        return;
    // The number is saved, not the text, so undoing a bad paste writes it back in normal form. The
    // test covers the whole resulting text, since a fragment can be valid alone and still spoil
    // the number around it.
    const long double before = GetValue();
    paste();
    // The pasted text must read as a number of this field's type.
    if (!TextIsNumber(text()))
        SetValue(before);
}

void TLrCustomSpinEdit::CutChecked()
{
    if (!EditorEnabled || isReadOnly())
        return;
    cut();
}

void TLrCustomSpinEdit::keyPressEvent(QKeyEvent *event)
{
    // Paste and cut are caught before the base class sees them, so that the EditorEnabled and
    // number checks cannot be bypassed from the keyboard.
    if (event->matches(QKeySequence::Paste)) {
        PasteChecked();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        CutChecked();
        event->accept();
        return;
    }
    if (FArrowKeys && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        event->accept();
        if (event->key() == Qt::Key_Up)
            UpClick();
        else
            DownClick();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        // Passed on to the window so that its default and cancel buttons work.
        event->ignore();
        return;
    }
    const QString typed = event->text();
    // Combinations with Ctrl or Alt skip the character filter and reach the base class as
    // shortcuts.
    if (!typed.isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QChar key = typed.at(0);
        // Gives IsValidChar the code 8 it tests for, whatever text the platform attaches to the
        // key.
        if (event->key() == Qt::Key_Backspace)
            key = QChar(8);
        if (!IsValidChar(key)) {
            QApplication::beep();
            event->accept();
            return;
        }
        if (key == '.' && FValueType == vtFloat) {
            // A typed point enters the locale's separator, a comma in a German locale, because
            // GetValue parses with that locale.
            insert(QLocale().decimalPoint());
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TLrCustomSpinEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // Selecting everything suits focus by keyboard; with the left button down it would override
    // the caret position chosen by the click.
    if (!(QApplication::mouseButtons() & Qt::LeftButton))
        selectAll();
}

void TLrCustomSpinEdit::focusOutEvent(QFocusEvent *event)
{
    // After a failed check the base class is not told of the focus loss, as CheckRange has asked
    // for the focus back.
    if (!CheckRange())
        return;
    QLineEdit::focusOutEvent(event);
}

TLrSpinEdit::TLrSpinEdit(QWidget *parent) : TLrCustomSpinEdit(parent)
{
    // The starting text is not a change, so the handler stays muted while it is set.
    FChanging = true;
    setText(QStringLiteral("0"));
    FChanging = false;
}

// Empty or unreadable text yields the minimum, which is 0 when none is set. Integers must fit 32
// bits, so 3000000000 counts as unreadable; hexadecimal text may not carry a sign, and a
// floating-point value must be finite.
long double TLrSpinEdit::GetValue()
{
    const QString t = text().trimmed();
    bool ok = false;
    switch (FValueType) {
    case vtFloat: {
        const double v = QLocale().toDouble(t, &ok);
        return ok && std::isfinite(v) ? (long double)v : FMinValue;
    }
    case vtHex: {
        const qlonglong v = t.toLongLong(&ok, 16);
        return ok && !t.startsWith('-') && !t.startsWith('+') ? (long double)v : (long double)RoundHalfEven(FMinValue);
    }
    default: {
        const qlonglong v = t.toLongLong(&ok, 10);
        return ok && v >= INT32_MIN && v <= INT32_MAX ? (long double)v : (long double)RoundHalfEven(FMinValue);
    }
    }
}

void TLrSpinEdit::SetValue(long double value)
{
    const long double y = CheckValue(value);
    QString t;
    switch (FValueType) {
    case vtFloat: {
        QLocale locale;
        // Without this, 1234.5 could be written with a group separator, a character that
        // IsValidChar refuses when typed.
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        t = locale.toString(double(y), 'f', std::clamp(FDecimal, 0, 18));
        break;
    }
    case vtHex: t = QString::number(qlonglong(RoundHalfEven(y)), 16).toUpper(); break;
    default: t = QString::number(qlonglong(RoundHalfEven(y))); break;
    }
    // Unless FChanging is set, a text that differs from the old one triggers Change through
    // textChanged.
    setText(t);
}

void TLrSpinEdit::SetValueType(TValueType value) { TLrCustomSpinEdit::SetValueType(value); }

// Parses just for the verdict and drops the number. Blank text fails for every type, so a paste
// that leaves only spaces is undone.
bool TLrSpinEdit::TextIsNumber(const QString &text) const
{
    bool ok = false;
    const QString t = text.trimmed();
    switch (FValueType) {
    case vtHex: t.toLongLong(&ok, 16); break;
    case vtInt: t.toLongLong(&ok, 10); if (!ok) QLocale().toDouble(t, &ok); break;
    default: QLocale().toDouble(t, &ok); break;
    }
    return ok;
}
