/*
 * Turns Qt's mouse events into optional callbacks and builds a picture control and a styled text
 * label on top of them. In the image, changed properties meet in PictureChanged, which drops the
 * cached pixmap; the next paint makes it again. The label's setters store a value and ask for a
 * repaint or a new size, and its paintEvent places the text once and then draws it in several
 * passes, from the shadow at the bottom to the face on top.
 */
#include "skins/ProControls.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <cmath>

// ---- TProControl ----

TProControl::TProControl(QWidget *parent) : QWidget(parent)
{
    // Without tracking, Qt reports moves only while a button is held, and OnMouseMove would stay
    // silent as the pointer hovers.
    setMouseTracking(true);
}

void TProControl::MouseEnter()
{
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TProControl::MouseLeave()
{
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TProControl::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    MouseEnter();
}

void TProControl::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    MouseLeave();
}

void TProControl::mousePressEvent(QMouseEvent *event)
{
    // Set for whichever button was pressed; the release decides whether it counts as a click.
    FPressed = true;
    // Calling an empty std::function throws, so a handler is tested before it is called.
    if (OnMouseDown) {
        const QPoint p = event->position().toPoint();
        OnMouseDown(this, event->button(), event->modifiers(), p.x(), p.y());
    }
}

// A click needs an earlier press here and a left-button release inside the bounds. In a control
// 105 wide the last inside position is x = 104, so a release at 105 raises OnMouseUp alone. The
// decision is taken before FPressed is cleared, and OnMouseUp comes before OnClick.
void TProControl::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    const bool click = FPressed && event->button() == Qt::LeftButton && rect().contains(p);
    FPressed = false;
    if (OnMouseUp)
        OnMouseUp(this, event->button(), event->modifiers(), p.x(), p.y());
    if (click && OnClick)
        OnClick(this);
}

// Qt sends this event in place of the second press, so it has to set FPressed and raise
// OnMouseDown itself; the release that follows then gives a second OnClick. QWidget's own handler
// is not called, since it forwards to mousePressEvent and OnMouseDown would be raised twice.
void TProControl::mouseDoubleClickEvent(QMouseEvent *event)
{
    FPressed = true;
    if (OnMouseDown) {
        const QPoint p = event->position().toPoint();
        OnMouseDown(this, event->button(), event->modifiers(), p.x(), p.y());
    }
    if (event->button() == Qt::LeftButton && OnDblClick)
        OnDblClick(this);
}

void TProControl::mouseMoveEvent(QMouseEvent *event)
{
    if (OnMouseMove) {
        const QPoint p = event->position().toPoint();
        OnMouseMove(this, event->modifiers(), p.x(), p.y());
    }
}

// ---- TProImage ----

TProImage::TProImage(QWidget *parent) : TProControl(parent)
{
    resize(105, 105);
    // The callback captures this without owning it, which holds because the picture is a member
    // and goes together with the control.
    FPicture.OnChange = [this] { PictureChanged(); };
}

void TProImage::SetAutoSize(bool value)
{
    if (FAutoSize == value)
        return;
    FAutoSize = value;
    // This setter and the ones below end in PictureChanged and not just in update(), because the
    // size, the cached pixmap and the opaque attribute can depend on these flags.
    PictureChanged();
}

void TProImage::SetStretch(bool value)
{
    if (FStretch == value)
        return;
    FStretch = value;
    PictureChanged();
}

void TProImage::SetCenter(bool value)
{
    if (FCenter == value)
        return;
    FCenter = value;
    PictureChanged();
}

void TProImage::SetTiled(bool value)
{
    if (FTiled == value)
        return;
    FTiled = value;
    PictureChanged();
}

void TProImage::SetTransparent(bool value)
{
    if (FTransparent == value)
        return;
    FTransparent = value;
    PictureChanged();
}

// Stretching wins over centring. A picture larger than the control gets a negative origin when
// centred: 140 wide in 100 gives (100 - 140) / 2 = -20, which cuts off 20 pixels on each side.
QRect TProImage::DestRect() const
{
    if (FStretch)
        return rect();
    const int w = FPicture.Width(), h = FPicture.Height();
    if (FCenter)
        return QRect((width() - w) / 2, (height() - h) / 2, w, h);
    return QRect(0, 0, w, h);
}

QImage &TProImage::GetCanvas()
{
    if (FPicture.Empty()) {
        // A QImage with a zero side is null and cannot be drawn on, hence at least one pixel each
        // way.
        QImage image(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
        image.fill(Qt::white);
        FPicture.SetImage(image);
    }
    // The reference leads to the stored image itself. Drawing through it does not run
    // PictureChanged, so the caller has to ask for the repaint; DrawnPixmap then notices the new
    // pixels by their key.
    return const_cast<QImage &>(FPicture.Image());
}

void TProImage::PictureChanged()
{
    FDrawn = QPixmap();
    // The top left corner stays in place. A picture without a size leaves the control as it is and
    // does not shrink it to nothing.
    if (FAutoSize && FPicture.Width() >= 1 && FPicture.Height() >= 1)
        setGeometry(x(), y(), FPicture.Width(), FPicture.Height());
    if (!FPicture.Empty()) {
        // The opaque attribute tells Qt that it need not paint what lies beneath, so it may be set
        // only if the picture fills the control. A 100 x 100 picture in a 105 x 105 control leaves
        // a strip open unless it is stretched.
        const bool covers = FStretch || (FPicture.Width() >= width() && FPicture.Height() >= height());
        setAttribute(Qt::WA_OpaquePaintEvent, !FTransparent && covers);
    } else {
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }
    // A change reported in the middle of a paint must not queue another one, or the control could
    // go on repainting itself.
    if (!FPaintActive)
        update();
}

const QPixmap &TProImage::DrawnPixmap()
{
    // The image's key changes with every change of its pixels, drawing on GetCanvas included.
    const qint64 key = FPicture.Image().cacheKey();
    if (!FDrawn.isNull() && key == FDrawnKey)
        return FDrawn;
    // This copy shares its pixels with the stored picture until it is written to, so taking out
    // the see-through colour leaves the original as it was.
    QImage picture = FPicture.Image();
    if (FTransparent) {
        // The colour of the bottom-left pixel is see-through.
        picture = picture.convertToFormat(QImage::Format_ARGB32);
        // Read before the loop, which overwrites this very pixel with 0, the fully transparent
        // value in ARGB32.
        const QRgb transparent = picture.pixel(0, picture.height() - 1);
        for (int y = 0; y < picture.height(); ++y) {
            QRgb *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                if (row[x] == transparent)
                    row[x] = 0;
        }
    }
    FDrawn = QPixmap::fromImage(picture);
    FDrawnKey = key;
    return FDrawn;
}

void TProImage::Draw(QPainter &painter)
{
    if (FPicture.Empty())
        return;
    const QPixmap &pixmap = DrawnPixmap();
    if (!FTiled) {
        painter.drawPixmap(DestRect(), pixmap);
        return;
    }
    // Tiles start at the top left in natural size: a 40 wide picture in a 105 wide control is
    // drawn at x = 0, 40 and 80, the last one clipped. The steps must not be zero or the loops
    // would not end, which is why an empty picture returns above.
    const int w = pixmap.width(), h = pixmap.height();
    for (int x = 0; x < width(); x += w)
        for (int y = 0; y < height(); y += h)
            painter.drawPixmap(x, y, pixmap);
}

void TProImage::paintEvent(QPaintEvent *)
{
    const bool old = FPaintActive;
    FPaintActive = true;
    // Puts the flag back on every way out of the function, exceptions included. It restores the
    // former value and not simply false, so a nested paint does not end the outer one's
    // protection.
    struct Restore {
        bool &flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{FPaintActive, old};
    QPainter painter(this);
    Draw(painter);
}

// ---- TProCustomLabel ----

TProCustomLabel::TProCustomLabel(QWidget *parent) : TProControl(parent)
{
    FHighlightColor = palette().color(QPalette::Light);
    FShadowColor = palette().color(QPalette::Dark);
    FColor = palette().color(QPalette::Window);
    resize(65, 17);
}

QPoint TProCustomLabel::DirectionStep(TDirection direction)
{
    switch (direction) {
    case drUp: return {0, -1};
    case drDown: return {0, 1};
    case drLeft: return {-1, 0};
    case drRight: return {1, 0};
    case drUpLeft: return {-1, -1};
    case drUpRight: return {1, -1};
    case drDownLeft: return {-1, 1};
    case drDownRight: return {1, 1};
    // No direction gives a zero step, so a depth multiplied by it moves nothing.
    case drNone: break;
    }
    return {0, 0};
}

void TProCustomLabel::SetCaption(const QString &caption)
{
    // Callers may set the same text again and again, as a ticking clock does, without a new
    // measurement or repaint.
    if (FCaption == caption)
        return;
    FCaption = caption;
    AdjustSize();
    update();
}

void TProCustomLabel::SetAlignment(TAlignment value)
{
    if (FAlignment == value)
        return;
    FAlignment = value;
    update();
}

void TProCustomLabel::SetAutoSize(bool value)
{
    if (FAutoSize == value)
        return;
    FAutoSize = value;
    AdjustSize();
}

void TProCustomLabel::SetTransparent(bool value)
{
    if (FTransparent == value)
        return;
    FTransparent = value;
    update();
}

void TProCustomLabel::SetWordWrap(bool value)
{
    if (FWordWrap == value)
        return;
    FWordWrap = value;
    AdjustSize();
    update();
}

void TProCustomLabel::SetColor(const QColor &color)
{
    FColor = color;
    update();
}

void TProCustomLabel::SetFontColor(const QColor &color)
{
    FFontColor = color;
    update();
}

void TProCustomLabel::SetFont(const QFont &font)
{
    // Qt answers a real change with a FontChange event, and changeEvent then fits the size. A font
    // inherited from the parent takes the same way.
    setFont(font);
}

void TProCustomLabel::changeEvent(QEvent *event)
{
    TProControl::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        AdjustSize();
}

void TProCustomLabel::AdjustSize()
{
    // The height of wrapped text depends on the width, so a wrapping label keeps the size it was
    // given.
    if (!FAutoSize || FWordWrap)
        return;
    const QFontMetrics fm(font());
    // The very large rectangle keeps the present size from limiting the measurement. An empty
    // caption is measured as one space, so the label keeps the height of a line.
    const QRect r = fm.boundingRect(QRect(0, 0, 100000, 100000), TextFlags(), FCaption.isEmpty() ? QStringLiteral(" ") : FCaption);
    resize(r.width(), r.height());
}

void TProCustomLabel::SetAngle(int value)
{
    // The remainder keeps the sign of the value in C++, so -90 is lifted to 270, while 450 becomes
    // 90. The stored angle thus stays within 0 to 359, as the quadrant tests in paintEvent expect.
    value %= 360;
    if (value < 0)
        value += 360;
    if (value == FAngle)
        return;
    FAngle = value;
    FAngleCos = std::cos(value * M_PI / 180.0);
    FAngleSin = std::sin(value * M_PI / 180.0);
    // AdjustSize measures the text unrotated, so a turned label gives up automatic sizing. Going
    // back to 0 does not switch it on again.
    if (value > 0)
        FAutoSize = false;
    update();
}

void TProCustomLabel::SetOffsetX(int value)
{
    if (value == FOffsetX)
        return;
    FOffsetX = value;
    // AdjustSize leaves no room for a shift, so a positive offset ends automatic sizing; zero or a
    // negative one leaves the setting alone.
    if (value > 0)
        FAutoSize = false;
    update();
}

void TProCustomLabel::SetOffsetY(int value)
{
    if (value == FOffsetY)
        return;
    FOffsetY = value;
    if (value > 0)
        FAutoSize = false;
    update();
}

// A highlight or shadow value changed by hand no longer matches a preset, so the style becomes
// ssCustom. While SetShadowStyle applies a preset through the same setters, FApplyingStyle
// prevents this.
void TProCustomLabel::Customised()
{
    if (!FApplyingStyle)
        FShadowStyle = ssCustom;
    update();
}

void TProCustomLabel::SetHighlightDirection(TDirection value)
{
    if (value == FHighlightDirection)
        return;
    FHighlightDirection = value;
    Customised();
}

void TProCustomLabel::SetHighlightDepth(int value)
{
    if (value == FHighlightDepth)
        return;
    FHighlightDepth = value;
    Customised();
}

void TProCustomLabel::SetHighlightColor(const QColor &value)
{
    if (value == FHighlightColor)
        return;
    FHighlightColor = value;
    Customised();
}

void TProCustomLabel::SetShadowDirection(TDirection value)
{
    if (value == FShadowDirection)
        return;
    FShadowDirection = value;
    Customised();
}

void TProCustomLabel::SetShadowDepth(int value)
{
    // Limited before the comparison, so -3 on a depth of 0 counts as no change.
    value = std::clamp(value, 0, 1280);
    if (value == FShadowDepth)
        return;
    FShadowDepth = value;
    Customised();
}

void TProCustomLabel::SetShadowSize(int value)
{
    value = std::clamp(value, 0, 1280);
    if (value == FShadowSize)
        return;
    FShadowSize = value;
    Customised();
}

void TProCustomLabel::SetShadowColor(const QColor &value)
{
    if (value == FShadowColor)
        return;
    FShadowColor = value;
    Customised();
}

void TProCustomLabel::SetShadowStyle(TShadowStyle value)
{
    if (value == FShadowStyle)
        return;
    FShadowStyle = value;
    // The custom style has no preset and keeps the current highlight and shadow values.
    if (value == ssCustom)
        return;
    struct Preset {
        TDirection hDir;
        int hDepth;
        TDirection sDir;
        int sDepth, sSize;
        bool faceColour;
    };
    // Indexed by the value of TShadowStyle, so the rows must stay in the order of the enum, and a
    // new style needs its row at the same position.
    static const Preset presets[] = {
        {drNone, 0, drNone, 0, 0, false},             // ssNone
        {drNone, 0, drNone, 0, 0, false},             // ssCustom (not used)
        {drUpLeft, 1, drNone, 0, 0, false},           // ssRaised
        {drUpLeft, 1, drDownRight, 1, 1, true},       // ssRaisedColor
        {drUpLeft, 1, drDownRight, 1, 1, false},      // ssRaisedShadow
        {drUpLeft, 1, drDownRight, 1, 4, false},      // ssRaisedThickShadow
        {drDownRight, 1, drNone, 0, 0, false},        // ssRecessed
        {drDownRight, 1, drUpLeft, 1, 1, true},       // ssRecessedColor
        {drDownRight, 1, drUpLeft, 1, 1, false},      // ssRecessedShadow
        {drNone, 0, drDownRight, 2, 1, false},        // ssShadow
        {drNone, 0, drDownRight, 1, 4, false},        // ssThickShadow
    };
    const Preset &p = presets[value];
    // Without the flag the first setter that changes a value would turn the style just stored into
    // ssCustom.
    FApplyingStyle = true;
    SetHighlightDirection(p.hDir);
    SetHighlightDepth(p.hDepth);
    SetHighlightColor(palette().color(QPalette::Light));
    SetShadowDirection(p.sDir);
    SetShadowDepth(p.sDepth);
    SetShadowSize(p.sSize);
    SetShadowColor(palette().color(QPalette::Dark));
    // Writes over the colour given to SetFontColor, so a caller who wants another one with this
    // style sets it afterwards.
    if (p.faceColour)
        FFontColor = palette().color(QPalette::Button);
    FApplyingStyle = false;
    update();
}

void TProCustomLabel::SetVerticalAlignment(TVerticalAlignment value)
{
    if (value == FVerticalAlignment)
        return;
    FVerticalAlignment = value;
    update();
}

// Shared by AdjustSize and paintEvent, so that measuring and drawing agree. Vertical alignment is
// absent because paintEvent gets it by moving the rectangle.
int TProCustomLabel::TextFlags() const
{
    int flags = Qt::TextExpandTabs;
    flags |= FAlignment == taRightJustify ? Qt::AlignRight : FAlignment == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    if (FWordWrap)
        flags |= Qt::TextWordWrap;
    if (ShowAccelChar)
        flags |= Qt::TextShowMnemonic;
    return flags;
}

// First finds the rectangle r for the text, rotated or not, then shifts it by the offsets and
// draws the caption there, once for each layer. The layers differ just in colour and displacement.
void TProCustomLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    const int flags = TextFlags();
    QRect r = rect();
    if (!FTransparent)
        painter.fillRect(r, FColor);
    // The caption as drawn: "&&" stands for "&" and a single "&" marks the accelerator.
    QString text = FCaption;
    QPoint origin; // where rotated text starts, relative to the rectangle
    const QFontMetrics fm(font());
    if (FAngle != 0) {
        QString plain = text;
        // The drawText call used for rotated text does not interpret "&", so this is done by hand.
        // Double ones are parked as character 1 while single ones are removed: "R&&D &Go" becomes
        // "R&D Go".
        if (ShowAccelChar)
            plain.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QChar(1), QLatin1Char('&'));
        text = plain;
        const int w = fm.horizontalAdvance(text), h = fm.height();
        // The sides of the text projected on the axes: a and b come from its width, c and d from
        // its height. The signs of sine and cosine change with the quadrant, and each branch below
        // combines them into a positive box. At 90 degrees, a text of 100 x 20 has a = 0, b = 100,
        // c = 0 and d = 20, which makes a box 20 wide and 100 high.
        const int a = static_cast<int>(std::trunc(w * FAngleCos)), b = static_cast<int>(std::trunc(w * FAngleSin));
        const int c = static_cast<int>(std::trunc(h * FAngleCos)), d = static_cast<int>(std::trunc(h * FAngleSin));
        int bw, bh;
        if (FAngle < 90) {
            bw = a + d;
            bh = b + c;
        } else if (FAngle < 180) {
            bw = d - a;
            bh = b - c;
        } else if (FAngle < 270) {
            bw = -a - d;
            bh = -b - c;
        } else {
            bw = a - d;
            bh = c - b;
        }
        // QRect's right() is left + width - 1, so adding 1 gives the full width here, and likewise
        // for the height. The box is not allowed to outgrow the control.
        bw = std::min(bw, r.right() + 1);
        bh = std::min(bh, r.bottom() + 1);
        const QRect r0 = r;
        r = QRect(r0.left(), r0.top(), bw, bh);
        if (FAlignment == taCenter)
            r.translate((r0.right() + 1 - bw) / 2, 0);
        else if (FAlignment == taRightJustify)
            r.translate(r0.right() + 1 - bw, 0);
        if (FVerticalAlignment == vaCenter)
            r.translate(0, (r0.bottom() + 1 - bh) / 2);
        else if (FVerticalAlignment == vaBottom)
            r.translate(0, r0.bottom() + 1 - bh);
        // The point of the box where the text's own top left corner lands. For the 100 x 20 text
        // at 90 degrees it is (0, 100), the bottom left, from where the text runs upwards.
        if (FAngle < 90)
            origin = {0, b};
        else if (FAngle < 180)
            origin = {-a, bh};
        else if (FAngle < 270)
            origin = {bw, -c};
        else
            origin = {-d, 0};
    } else if (FVerticalAlignment != vaTop) {
        // The rectangle is cut to the height of the text and then moved down by the free space or
        // half of it. With 20 high text in a 100 high label, diff is 80, so centring moves it by
        // 40 and bottom alignment by 80.
        const int t = painter.boundingRect(r, flags, text).height();
        const int oldBottom = r.bottom() + 1;
        r.setBottom(r.top() + t - 1);
        const int diff = oldBottom - (r.bottom() + 1);
        r.translate(0, FVerticalAlignment == vaCenter ? diff / 2 : diff);
    }
    r.translate(FOffsetX, FOffsetY);

    // Draws the caption once in one colour. Qt turns clockwise for positive angles while FAngle
    // counts the other way, hence the minus. This drawText takes the baseline, so the ascent
    // brings the top of the line to the origin, and save and restore keep the rotation out of the
    // next pass.
    auto pass = [&](const QRect &at, const QColor &colour) {
        painter.setPen(colour);
        if (FAngle != 0) {
            painter.save();
            painter.translate(at.topLeft() + origin);
            painter.rotate(-FAngle);
            painter.drawText(0, fm.ascent(), text);
            painter.restore();
        } else {
            painter.drawText(at, flags, text);
        }
    };

    // A disabled label looks engraved, with a light copy one pixel to the lower right beneath the
    // dark text. Its own colours and shadow style are not used.
    if (!isEnabled()) {
        pass(r.translated(1, 1), palette().color(QPalette::Light));
        pass(r, palette().color(QPalette::Dark));
        return;
    }
    if (FShadowStyle != ssNone) {
        const QPoint shadowStep = DirectionStep(FShadowDirection);
        // The first copy lies FShadowDepth steps away and each further one a step beyond it.
        // ssThickShadow, with depth 1 and size 4, puts copies at 1, 2, 3 and 4 pixels right and
        // down.
        QRect s = r.translated(shadowStep * FShadowDepth);
        for (int i = 0; i < FShadowSize; ++i) {
            pass(s, FShadowColor);
            s.translate(shadowStep);
        }
        // Drawn after the shadow and before the face, so it covers the one and is covered by the
        // other.
        pass(r.translated(DirectionStep(FHighlightDirection) * FHighlightDepth), FHighlightColor);
    }
    pass(r, FFontColor);
}

// ---- TProMouseRegion ----

TProMouseRegion::TProMouseRegion(QWidget *parent) : TProControl(parent)
{
    // Only a starting size; the region paints nothing and serves for the mouse events inherited
    // from TProControl.
    resize(105, 105);
}
