/*
 * Scrolls a line of coloured text items through a box, or shows some of them standing still.
 * SetText splits the text into items, each timer step moves the start of the line and asks for a
 * repaint, and paintEvent places a ready-made picture of the whole line there. The text widths and
 * that picture are cached, and whatever changes the text, font, box size or background colour has
 * to drop the caches it affects. Speed and direction can be set by code or from the context menu.
 */
#include "skins/Marquee.h"

#include "Components/Uc/UcGraphics.h"
#include "base/Graphics.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QTimer>

// ---- colours and tokens ----

uint32_t GetColor(int64_t code)
{
    // Codes 1 to 3 stand for green, yellow and red in 0x00BBGGRR order; other codes are colour
    // values themselves. A negative code keeps its low 32 bits, so its top bit is set, which
    // ColorFromValue looks for.
    switch (code) {
    case 1: return 0x00FF00;
    case 2: return 0x00FFFF;
    case 3: return 0x0000FF;
    default: return static_cast<uint32_t>(code);
    }
}

QColor ColorFromValue(uint32_t value)
{
    // Values with the top bit set are not read as blue, green and red: -1, stored as 0xFFFFFFFF,
    // is drawn in the palette's window text colour.
    if (value & 0x80000000u)
        return QPalette().color(QPalette::WindowText);
    return ColorToQColor(value);
}

// Cuts the first piece and its separator off the caller's string: "a|b" returns "a" and leaves
// "b". Without a separator the whole string is returned and text ends up empty, so callers can
// loop until it is empty.
QString w_strToken(QString &text, QChar separator)
{
    const qsizetype at = text.indexOf(separator);
    if (at < 0) {
        QString all = text;
        text.clear();
        return all;
    }
    QString piece = text.left(at);
    text.remove(0, at + 1);
    return piece;
}

// Works on its own copy, so the caller's text survives. An empty piece in the middle counts but a
// trailing separator adds none: "a||b" gives 3 and "a|b|" gives 2.
int w_strTokenCount(QString text, QChar separator)
{
    int count = 0;
    while (!text.isEmpty()) {
        w_strToken(text, separator);
        ++count;
    }
    return count;
}

// Counts from 0. An index out of range gives an empty string, just as an empty piece does.
QString w_strTokenAt(const QString &text, QChar separator, int index)
{
    QString piece;
    int current = 0;
    for (const QChar c : text) {
        if (c == separator) {
            if (current == index)
                return piece;
            ++current;
            piece.clear();
            continue;
        }
        piece += c;
    }
    return current == index ? piece : QString();
}

void w_strTokenToStrings(const QString &text, QChar separator, QStringList &list)
{
    list.clear();
    QString rest = text;
    while (!rest.isEmpty()) {
        const QString piece = w_strToken(rest, separator);
        // The list ends at the first empty piece, so "a||b" yields only "a", although
        // w_strTokenCount counts three.
        if (piece.isEmpty())
            break;
        list.append(piece);
    }
}

namespace {

// A colour code: an optionally signed decimal number of the class library's integer range.
bool decimalCode(const QString &text, int64_t &value)
{
    // value is written only on success, so a caller's default survives a failed parse.
    qsizetype p = 0;
    bool negative = false;
    if (p < text.size() && (text[p] == u'+' || text[p] == u'-'))
        negative = text[p++] == u'-';
    // Rejects an empty text and a sign with no digits after it.
    if (p >= text.size())
        return false;
    int64_t v = 0;
    for (; p < text.size(); ++p) {
        if (text[p] < u'0' || text[p] > u'9')
            return false;
        v = v * 10 + (text[p].unicode() - u'0');
        // Checked after each digit, so a long run of digits cannot overflow v. The limit still
        // admits 2147483648, which is valid only with a minus sign; the test after the sign is
        // applied rejects the positive one.
        if (v > 0x80000000LL)
            return false;
    }
    v = negative ? -v : v;
    if (v > 0x7FFFFFFFLL)
        return false;
    value = v;
    return true;
}

// Wide text on a painter: the ticker's items are Unicode and drawn as they stand.
int wideTextWidth(const QFontMetrics &metrics, const QString &text) { return metrics.horizontalAdvance(text); }

// Draws text with the top-left corner of its cell at (x, y); returns where the text ends.
int wideTextOut(TUcCanvas &canvas, int x, int y, const QString &text)
{
    WideCanvasTextOut(canvas, x, y, QStringToWide(text));
    return canvas.PenPos.x();
}

} // namespace

// Splits the text at "|" and takes a leading "code%" off each piece: "255%Intro|Notes" gives
// "Intro" in red and "Notes" in the default green.
std::vector<TMarqueeItem> ParseTickerText(const QString &text)
{
    std::vector<TMarqueeItem> items;
    QStringList pieces;
    w_strTokenToStrings(text, u'|', pieces);
    for (const QString &item : pieces) {
        TMarqueeItem entry{item, GetColor(1)};
        const qsizetype at = item.indexOf(u'%');
        int64_t code = 0;
        // Only a valid number before the first "%" counts as a code, and only with text after it;
        // "Take 5%x" and "255%" are kept whole as plain text.
        if (at >= 0 && at + 1 < item.size() && decimalCode(item.left(at), code)) {
            entry.Text = item.mid(at + 1);
            entry.Color = GetColor(code);
        }
        items.push_back(entry);
    }
    return items;
}

// Recolours a ticker text and builds its hint. "1%Title|2%Ann" becomes colours[0] + "Title|" +
// colours[1] + "Ann", so each colour string must bring its own "%". Text up to the first "%" is
// dropped as the old code.
TickerTitle ComposeTickerTitle(const QString &text, const QString (&colours)[4])
{
    if (text.isEmpty())
        return {};
    QString rest = text;
    const qsizetype firstCode = rest.indexOf(u'%');
    if (firstCode >= 0)
        rest.remove(0, firstCode + 1);
    QStringList fields;
    // At most four fields are cut off; what follows stays together in rest, further bars included.
    while (fields.size() < 4) {
        const qsizetype bar = rest.indexOf(u'|');
        if (bar < 0)
            break;
        fields.append(rest.left(bar));
        // Skip the separator and the next field's colour code; a "%" inside the field itself
        // (file names may hold one) is not taken for it.
        const qsizetype code = rest.indexOf(u'%', bar + 1);
        rest.remove(0, (code >= 0 ? code : bar) + 1);
    }
    TickerTitle title;
    for (qsizetype i = 0; i < fields.size(); ++i)
        title.Text += colours[i] + fields[i] + u'|';
    // The remainder takes the next colour, and after four fields the modulo returns to the first.
    title.Text += colours[fields.size() % 4] + rest;
    // Missing fields still add their blank, so the hint has four blanks before the remainder even
    // when there was only one field.
    for (int i = 0; i < 4; ++i)
        title.Hint += fields.value(i) + u' ';
    title.Hint += rest;
    return title;
}

// ---- TMarquee ----

TMarquee::TMarquee(QWidget *parent) : QFrame(parent)
{
    // The ticker paints its whole box itself, so nothing beneath it is painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The 250 ms match the slow speed, which BuildMenu ticks. SetSpeed uses the timer and the menu
    // actions without a null check, so both must exist once the constructor ends.
    FTimer = new QTimer(this);
    FTimer->setInterval(250);
    connect(FTimer, &QTimer::timeout, this, &TMarquee::TimerFired);
    BuildMenu();
    // Without tracking, Qt sends move events only while a button is held, and OnMouseMove would
    // miss plain hovering.
    setMouseTracking(true);
}

TMarquee::~TMarquee()
{
    // The timer is a child and outlives this body, so it is stopped and disconnected before the
    // members go.
    FActive = false;
    FTimer->stop();
    disconnect(FTimer, nullptr, this, nullptr);
}

void TMarquee::BuildMenu()
{
    FMenu = new QMenu(this);
    QMenu *speed = FMenu->addMenu(QStringLiteral("S&peed"));
    FSlow = speed->addAction(QStringLiteral("&Slow"), this, &TMarquee::SlowClick);
    FMedium = speed->addAction(QStringLiteral("&Medium"), this, &TMarquee::MediumClick);
    FFast = speed->addAction(QStringLiteral("&Fast"), this, &TMarquee::FastClick);
    QMenu *direction = FMenu->addMenu(QStringLiteral("&Direction"));
    FLeft = direction->addAction(QStringLiteral("&Left"), this, &TMarquee::LeftClick);
    FRight = direction->addAction(QStringLiteral("&Right"), this, &TMarquee::RightClick);
    FMenu->addSeparator();
    FExit = FMenu->addAction(QStringLiteral("E&xit"), this, &TMarquee::ExitClick);
    for (QAction *a : {FSlow, FMedium, FFast, FLeft, FRight})
        a->setCheckable(true);
    FSlow->setChecked(true);
}

// Stopping keeps the scroll position, so the line resumes where it stood.
void TMarquee::SetActive(bool active)
{
    if (active == FActive)
        return;
    if (active)
        FTimer->start();
    else
        FTimer->stop();
    FActive = active;
}

int TMarquee::TimerInterval() const { return FTimer->interval(); }
bool TMarquee::TimerRunning() const { return FTimer->isActive(); }
// -1 means that no step is coming, the value LevelFramePacer expects for a ticker that does not
// move.
int TMarquee::TimeToNextStep() const { return FTimer->isActive() ? FTimer->remainingTime() : -1; }

// FActive is left alone, so a stopped ticker stays stopped at its new speed; a running one starts
// a fresh interval.
void TMarquee::SetSpeed(TSpeed speed)
{
    if (FActive)
        FTimer->stop();
    if (speed != FSpeed) {
        // Every step is 5 pixels, so the intervals give about 20, 83 and 167 pixels a second.
        FTimer->setInterval(speed == tsSlow ? 250 : speed == tsMedium ? 60 : 30);
        FSlow->setChecked(speed == tsSlow);
        FMedium->setChecked(speed == tsMedium);
        FFast->setChecked(speed == tsFast);
    }
    FSpeed = speed;
    if (FActive)
        FTimer->start();
}

// Replaces the items but keeps the scroll position, so a new title carries on from where the old
// one was.
void TMarquee::SetText(const QString &text)
{
    if (FActive)
        FTimer->stop();
    FItems.clear();
    FText = text;
    FFullText.clear();
    FItems = ParseTickerText(text);
    for (const TMarqueeItem &item : FItems)
        FFullText += item.Text + QLatin1Char(' ');
    // -1 marks a width as not measured; it is worked out at its next use, with the font of that
    // moment.
    FFullTextWidth = -1;
    FLineWidth = -1;
    FLinePicture = QImage();
    update();
    if (FActive)
        FTimer->start();
}

void TMarquee::SetColor(const QColor &color)
{
    FColor = color;
    // The background is painted into the line's picture, so a new colour needs a new picture.
    FLinePicture = QImage();
    update();
}

// The area inside border and bevels, which sets the turning points for scrolling right. With
// BorderWidth 1 and no bevels the inset is 5, so a box 200 wide spans 5 to 194.
QRect TMarquee::ClearRect() const
{
    int inset = BorderWidth + 4;
    if (BevelOuter != bvNone)
        inset += BevelWidth;
    if (BevelInner != bvNone)
        inset += BevelWidth;
    return rect().adjusted(inset, inset, -inset, -inset);
}

int TMarquee::FullTextWidth() const
{
    if (FFullTextWidth < 0)
        FFullTextWidth = wideTextWidth(QFontMetrics(font()), FFullText);
    return FFullTextWidth;
}

// Adds a 5-pixel gap after each item, as LinePicture does when drawing; the two must stay equal or
// the picture is cut short or too wide. FullTextWidth measures blanks instead and serves only the
// turning points.
int TMarquee::LineWidth() const
{
    if (FLineWidth < 0) {
        const QFontMetrics metrics(font());
        FLineWidth = 0;
        for (const TMarqueeItem &item : FItems)
            FLineWidth += wideTextWidth(metrics, item.Text) + 5;
    }
    return FLineWidth;
}

// The margins count because the picture paints them too. TimerFired uses this to skip repaints
// while the line is wholly outside the box.
bool TMarquee::LineShows(int lineStart) const
{
    if (FItems.empty())
        return false;
    return lineStart - LinePictureMargin < width() && lineStart + LineWidth() + LinePictureMargin > 0;
}

void TMarquee::TimerFired()
{
    // What the box showed before this step: the same picture again is not painted again.
    const bool wasDrawn = FDrawn;
    const TTickerDirection drawnDirection = FDrawnDirection;
    const int drawnStart = FLineStart;
    FDrawnDirection = Direction;
    FDrawn = true;
    switch (Direction) {
    case tdLeft:
        // Drawn from the position before it advances. With a box 200 wide and a text of 100, the
        // starts run 200, 195 and so on to -95, then the position returns to 0.
        FLineStart = width() - FScrollPos;
        FScrollPos += 5;
        if (FScrollPos >= FullTextWidth() + width())
            FScrollPos = 0;
        break;
    case tdRight:
        FLineStart = FScrollPos + 3;
        FScrollPos += 5;
        if (FScrollPos >= ClearRect().right() + 1)
            FScrollPos = ClearRect().left() - FullTextWidth();
        break;
    case tdNone:
        break;
    }
    // Still items need painting only at the first step or after a change of direction; a moving
    // line only if it shows before or after the step.
    bool changed = !wasDrawn || drawnDirection != FDrawnDirection;
    if (!changed && FDrawnDirection != tdNone)
        changed = FLineStart != drawnStart && (LineShows(drawnStart) || LineShows(FLineStart));
    // Called at every step, even when the ticker itself needs no repaint.
    if (OnStep)
        OnStep(this);
    // Painted with whatever else changed in this pass of the event loop (the level display's
    // picture due with the step), in one frame: painting at once would flush the window to the
    // display server on its own, a round trip each time.
    if (changed)
        update();
}

const QImage &TMarquee::LinePicture() const
{
    // The items are laid out and drawn once per text, font or height; each step of the scroll
    // then only places this picture.
    if (!FLinePicture.isNull())
        return FLinePicture;
    const qreal ratio = devicePixelRatioF();
    const int w = LinePictureMargin + LineWidth() + LinePictureMargin;
    // Sized in device pixels: at ratio 2 a line of 300 by 20 gets 600 by 40, while setting the
    // ratio before painting keeps the drawing in logical units. The minimum height of 1 avoids a
    // null image, which here means that no picture has been made.
    QImage picture(QSize(w, std::max(1, height())) * ratio, QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    picture.fill(FColor);
    QPainter painter(&picture);
    painter.setFont(font());
    TUcCanvas canvas(&painter);
    int x = LinePictureMargin;
    for (const TMarqueeItem &item : FItems) {
        painter.setPen(ColorFromValue(item.Color));
        x = wideTextOut(canvas, x, 0, item.Text) + 5;
    }
    // The painter must let go of the picture before the assignment, so that the copy can share its
    // pixels.
    painter.end();
    FLinePicture = picture;
    return FLinePicture;
}

void TMarquee::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Uses the direction of the last step, not Direction, so a menu choice shows from the next
    // step on, together with its matching FLineStart.
    if (FDrawn && FDrawnDirection != tdNone && !FItems.empty()) {
        // The line's picture covers its own stretch of the box in full height: only the box on
        // either side of it is filled.
        const int left = FLineStart - LinePictureMargin;
        const int right = left + LinePictureMargin + LineWidth() + LinePictureMargin;
        painter.drawImage(left, 0, LinePicture());
        if (left > 0)
            painter.fillRect(0, 0, left, height(), FColor);
        if (right < width())
            painter.fillRect(right, 0, width() - right, height(), FColor);
        return;
    }
    painter.fillRect(rect(), FColor);
    if (!FDrawn)
        return;
    if (FDrawnDirection == tdNone) {
        painter.setFont(font());
        TUcCanvas canvas(&painter);
        const QFontMetrics metrics(font());
        // Takes the first n items in either order: with n = 3, toDescend draws items 2, 1, 0.
        const int n = std::min<int>(StillItemsNumber, static_cast<int>(FItems.size()));
        int x = 0;
        for (int k = 0; k < n; ++k) {
            const TMarqueeItem &item = FItems[static_cast<size_t>(StillItemsOrder == toDescend ? n - 1 - k : k)];
            painter.setPen(ColorFromValue(item.Color));
            wideTextOut(canvas, x, 0, item.Text);
            x += wideTextWidth(metrics, item.Text + QLatin1Char(' '));
        }
    }
}

void TMarquee::resizeEvent(QResizeEvent *)
{
    // The turning points depend on the box, so scrolling starts afresh, and the picture is dropped
    // because it has the old height. The widths stay valid, as they depend only on text and font.
    FScrollPos = 0;
    FLinePicture = QImage();
}

void TMarquee::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        FFullTextWidth = -1;
        FLineWidth = -1;
        FLinePicture = QImage();
    }
}

void TMarquee::contextMenuEvent(QContextMenuEvent *event)
{
    // popup returns at once, so the ticker goes on moving behind the open menu.
    FMenu->popup(event->globalPos());
}

void TMarquee::mousePressEvent(QMouseEvent *event)
{
    FPressed = event->button() == Qt::LeftButton;
    if (OnMouseDown) {
        const QPoint p = event->position().toPoint();
        OnMouseDown(this, event->button(), event->modifiers(), p.x(), p.y());
    }
}

void TMarquee::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs the left button pressed here and released inside the box; dragging out cancels
    // it. The press is forgotten before OnClick runs.
    const bool click = FPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    FPressed = false;
    if (click && OnClick)
        OnClick(this);
}

void TMarquee::mouseMoveEvent(QMouseEvent *event)
{
    if (OnMouseMove) {
        const QPoint p = event->position().toPoint();
        OnMouseMove(this, event->modifiers(), p.x(), p.y());
    }
}

void TMarquee::SlowClick() { SetSpeed(tsSlow); }
void TMarquee::MediumClick() { SetSpeed(tsMedium); }
void TMarquee::FastClick() { SetSpeed(tsFast); }

void TMarquee::LeftClick()
{
    // The timer is not touched: the next step reads the new direction.
    Direction = tdLeft;
    FLeft->setChecked(true);
    FRight->setChecked(false);
}

void TMarquee::RightClick()
{
    Direction = tdRight;
    FRight->setChecked(true);
    FLeft->setChecked(false);
}

void TMarquee::ExitClick()
{
    // The ticker closes nothing itself; it hands the menu action to the handler as sender, and
    // without a handler the entry does nothing.
    if (OnExitRequest)
        OnExitRequest(FExit);
}
