/*
 * Loads and recolours pictures, paints cells and gradients, places windows and turns system
 * failures into exceptions. A picture is looked up in an in-memory table first and in the Qt
 * resources second; the transparent drawing routines then share one keying step that turns a
 * colour into alpha before QPainter sees the image. Cell text follows a similar path: one function
 * works out the vertical offset, another clips and draws. The picture table, the record of cursor
 * indexes handed out and the wait count are process-wide and have no lock, so keep their use on
 * one thread and pair each StartWait with a StopWait.
 */
#include "controls/CtlUtils.h"

#include "controls/LrRichEdit.h"
#include "controls/LrConst.h"
#include "platform/Dialogs.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QBitmap>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <QScreen>
#include <QWidget>

#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

// ----- resources -------------------------------------------------------------------------------

namespace {
// The table is a local static, built on the first call, so a picture registered during static
// initialisation finds it ready whatever order the source files are initialised in.
std::map<std::string, QImage> &bitmapResources()
{
    static std::map<std::string, QImage> table;
    return table;
}
} // namespace

// Always throws. The loaders below answer a missing picture with a null image or icon instead, so
// raising this is the choice of a caller that cannot go on without the picture.
void ResourceNotFound(const std::string &resourceName)
{
    throw EResNotFound(FormatMessageText(SResNotFound, resourceName));
}

// A second registration under the same name replaces the first. Images handed out earlier keep
// their old pixels, because QImage shares its data and copies it on write.
void RegisterBitmapResource(const std::string &name, const QImage &image) { bitmapResources()[name] = image; }

QImage MakeBitmap(const std::string &resourceName) { return MakeModuleBitmap(resourceName); }

// A registered picture hides a Qt resource of the same name. Otherwise the bare name is tried,
// then ".bmp", then ".png"; a resource that exists but does not decode is passed over and the next
// suffix gets its turn.
QImage MakeModuleBitmap(const std::string &resourceName)
{
    auto it = bitmapResources().find(resourceName);
    if (it != bitmapResources().end())
        return it->second;
    const QString base = QStringLiteral(":/") + QString::fromStdString(resourceName);
    for (const QString &path : {base, base + ".bmp", base + ".png"}) {
        if (QFile::exists(path)) {
            QImage image(path);
            if (!image.isNull())
                return image;
        }
    }
    return {};
}

// Tests for null before converting, so a missing picture gives an icon whose isNull() is true. The
// conversion goes through QPixmap, which needs the GUI application to exist.
QIcon MakeIcon(const std::string &resourceName)
{
    const QImage image = MakeModuleBitmap(resourceName);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

// ----- bitmaps ---------------------------------------------------------------------------------

namespace {

// Turns every pixel of the key colour into a fully transparent one, on a converted copy that
// leaves the caller's image alone. A null bitmap or clNone comes back unchanged. ChangeBitmapColor
// and CreateIconFromBitmap call this directly, so the white rule for monochrome bitmaps does not
// apply to them.
QImage withTransparency(const QImage &bitmap, TColor transparentColor)
{
    if (bitmap.isNull() || transparentColor == clNone)
        return bitmap;
    // clDefault is a marker, not a colour, so it has to be caught before the conversion to QColor.
    // The bottom-left pixel is read from the original bitmap.
    const QColor key = transparentColor == clDefault ? bitmap.pixelColor(0, bitmap.height() - 1)
                                                     : ColorToQColor(transparentColor);
    // The 32-bit format lets the loop below treat a row as an array of QRgb. It is the
    // non-premultiplied one, so the colour bits are compared as they are, unscaled by alpha.
    QImage out = bitmap.convertToFormat(QImage::Format_ARGB32);
    // Alpha is masked off on both sides of the comparison: a half-transparent pixel of the key
    // colour is cleared too.
    const QRgb k = key.rgb() & 0xFFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] & 0xFFFFFF) == k)
                line[x] = 0;
    }
    return out;
}

// The drawing routines' rule: a monochrome bitmap is drawn with white as its transparent colour,
// whatever colour is asked for (none still draws it opaque).
QImage drawnWithTransparency(const QImage &bitmap, TColor transparentColor)
{
    const bool monochrome = bitmap.format() == QImage::Format_Mono || bitmap.format() == QImage::Format_MonoLSB;
    return withTransparency(bitmap, monochrome && transparentColor != clNone ? clWhite : transparentColor);
}

} // namespace

void DrawBitmapTransparent(QPainter &painter, int x, int y, const QImage &bitmap, TColor transparentColor)
{
    painter.drawImage(QPoint(x, y), drawnWithTransparency(bitmap, transparentColor));
}

void DrawBitmapRectTransparent(QPainter &painter, int x, int y, const QRect &rect, const QImage &bitmap,
                               TColor transparentColor)
{
    painter.drawImage(QPoint(x, y), drawnWithTransparency(bitmap, transparentColor), rect);
}

// An empty source rectangle stands for the whole bitmap. A width or height below 1 falls back to
// the size of the whole bitmap, not of the source rectangle, and each is decided separately.
void StretchBitmapRectTransparent(QPainter &painter, int x, int y, int w, int h, const QRect &rect,
                                  const QImage &bitmap, TColor transparentColor)
{
    QRect source = rect;
    if (source.width() < 1 || source.height() < 1)
        source = bitmap.rect();
    if (w < 1) w = bitmap.width();
    if (h < 1) h = bitmap.height();
    painter.drawImage(QRect(x, y, w, h), drawnWithTransparency(bitmap, transparentColor), source);
}

QImage TransparentBitmap(const QImage &bitmap, TColor transparentColor)
{
    return drawnWithTransparency(bitmap, transparentColor);
}

// Fills the result with the new colour and draws the keyed bitmap over it, so the new colour shows
// through exactly where the old one was cleared. With clNone nothing is keyed and an opaque
// picture keeps its colours.
QImage ChangeBitmapColor(const QImage &bitmap, TColor color, TColor newColor)
{
    QImage out(bitmap.size(), QImage::Format_RGB32);
    out.fill(ColorToQColor(newColor));
    QPainter p(&out);
    p.drawImage(0, 0, withTransparency(bitmap, color));
    return out;
}

// Builds the embossed look of a disabled picture from one shape, the pixels that equal the outline
// colour. Every other pixel of the source is dropped and shows the back colour.
QImage CreateDisabledBitmapEx(const QImage &bitmap, TColor outlineColor, TColor backColor, TColor highlightColor,
                              TColor shadowColor, bool drawHighlight)
{
    QImage out(bitmap.size(), QImage::Format_RGB32);
    out.fill(ColorToQColor(backColor));
    if (bitmap.isNull())
        return out;
    // The mask: pixels of the outline colour make the shape; everything else is background.
    const QRgb outline = ColorToQColor(outlineColor).rgb() & 0xFFFFFF;
    // RGB32 drops any alpha, so the shape is found by colour alone.
    const QImage source = bitmap.convertToFormat(QImage::Format_RGB32);
    auto paintShape = [&](int dx, int dy, const QColor &colour) {
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                if ((source.pixel(x, y) & 0xFFFFFF) == outline) {
                    // Only the upper bounds need a test, as the offsets passed below are 0 or 1. A
                    // shape touching the right or bottom edge loses the part of its highlight that
                    // would fall outside.
                    const int tx = x + dx, ty = y + dy;
                    if (tx < out.width() && ty < out.height())
                        out.setPixelColor(tx, ty, colour);
                }
    };
    // The highlight goes down first, one pixel right and down, and the shadow then covers the
    // overlap. In the other order the highlight would eat into the shape and leave only a thin rim
    // of shadow.
    if (drawHighlight)
        paintShape(1, 1, ColorToQColor(highlightColor));
    paintShape(0, 0, ColorToQColor(shadowColor));
    return out;
}

QImage CreateDisabledBitmap(const QImage &bitmap, TColor outlineColor)
{
    return CreateDisabledBitmapEx(bitmap, outlineColor, clBtnFace, clBtnHighlight, clBtnShadow, true);
}

// A one-pixel checkerboard with color2 at (0, 0). The side is even, so tiles laid next to each
// other continue the pattern without a seam.
QImage CreateTwoColorsBrushPattern(TColor color1, TColor color2)
{
    QImage out(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            out.setPixelColor(x, y, ColorToQColor((x % 2) == (y % 2) ? color2 : color1));
    return out;
}

QImage CreateBitmapFromIcon(const QIcon &icon, QSize size, TColor backColor)
{
    QImage out(size, QImage::Format_RGB32);
    out.fill(ColorToQColor(backColor));
    QPainter p(&out);
    icon.paint(&p, QRect(QPoint(0, 0), size));
    return out;
}

QIcon CreateIconFromBitmap(const QImage &bitmap, TColor transparentColor)
{
    return QIcon(QPixmap::fromImage(withTransparency(bitmap, transparentColor)));
}

// Cells are numbered from 0 along the rows. In a 64 x 32 picture of 4 columns and 2 rows a cell is
// 16 x 16, and index 6 is column 2, row 1, copied from (32, 16). Counts below 1 become 1 and a
// negative index becomes 0. Pixels left over by the integer division belong to no cell.
QImage AssignBitmapCell(const QImage &source, int columns, int rows, int index)
{
    if (source.isNull())
        return {};
    columns = std::max(columns, 1);
    rows = std::max(rows, 1);
    index = std::max(index, 0);
    const int w = source.width() / columns, h = source.height() / rows;
    return source.copy((index % columns) * w, (index / columns) * h, w, h);
}

namespace {

// A graphic control: a widget drawn on its parent that takes no focus and holds no widgets (a
// label, an image, a shape), as opposed to a windowed control such as an edit or a list.
bool isGraphicControl(const QWidget &widget)
{
    // findChildren searches the whole subtree, so one nested widget at any depth rules a container
    // out. A panel that takes no focus and holds no widgets does pass.
    return widget.focusPolicy() == Qt::NoFocus && widget.findChildren<QWidget *>().isEmpty();
}

} // namespace

// Lets a control look transparent by painting what is behind it. The work is done in the parent's
// coordinates, and only the final draw converts to the control's own. Without a parent, or when
// the control lies wholly outside it, nothing is painted.
void CopyParentImage(QWidget *control, QPainter &painter)
{
    if (!control || !control->parentWidget())
        return;
    QWidget *parent = control->parentWidget();
    const QRect area = control->geometry().intersected(parent->rect());
    if (area.isEmpty())
        return;
    // Render the parent without its children into an image, then the graphic controls beneath
    // the control on it, and copy the part under the control.
    QImage image(parent->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so the window colour goes in first for a parent
    // that does not paint all of its background.
    image.fill(parent->palette().color(QPalette::Window));
    // A rendered region lands with its top left corner at the offset given.
    parent->render(&image, area.topLeft(), QRegion(area), QWidget::DrawWindowBackground);
    for (QObject *child : parent->children()) {
        // Qt keeps children in stacking order, bottom first, so reaching the control itself means
        // that the remaining siblings lie above it and must not show through.
        if (child == control)
            break;
        auto *sibling = qobject_cast<QWidget *>(child);
        if (!sibling || sibling->isWindow() || !sibling->isVisibleTo(parent) || !isGraphicControl(*sibling))
            continue;
        // The overlap is in the parent's coordinates, while render() takes the region in the
        // sibling's own; hence the target offset stays as it is and the region is shifted back by
        // the sibling's position.
        const QRect under = sibling->geometry().intersected(area);
        if (!under.isEmpty())
            sibling->render(&image, under.topLeft(), QRegion(under.translated(-sibling->pos())), {});
    }
    // The target is the offset of the visible part inside the control. A control at x = -5 has its
    // area start at 0, so the image is drawn at x = 5, under the pixels it belongs to.
    painter.drawImage(QPoint(area.left() - control->x(), area.top() - control->y()), image, area);
}


// ----- geometry and colours --------------------------------------------------------------------

int WidthOf(const QRect &r) { return r.right() + 1 - r.left(); }
int HeightOf(const QRect &r) { return r.bottom() + 1 - r.top(); }

// QRect::right() is left + width - 1, so the added 1 gives the edge itself. For a rectangle at 0
// of width 10, x from 0 to 10 is accepted, one column more than QRect::contains allows; rectangles
// that touch share their common edge.
bool PointInRect(const QPoint &p, const QRect &r)
{
    return p.x() >= r.left() && p.x() <= r.right() + 1 && p.y() >= r.top() && p.y() <= r.bottom() + 1;
}

// The winding rule keeps regions enclosed more than once in the same direction: the centre of a
// five-pointed star drawn in one stroke counts as inside, where the odd-even rule would leave a
// hole.
bool PointInPolyRgn(const QPoint &p, const std::vector<QPoint> &points)
{
    QPolygon polygon;
    for (const QPoint &q : points)
        polygon << q;
    return QRegion(polygon, Qt::WindingFill).contains(p);
}

void ShadeRect(QPainter &painter, const QRect &rect)
{
    // The pattern's set bits take the background colour, black, and black ANDed over the pixel
    // darkens it; the clear bits take white, which leaves it: two pixels of eight in a row,
    // along diagonals.
    static const uchar pattern[8] = {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88};
    QImage hatch(8, 8, QImage::Format_ARGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            hatch.setPixel(x, y, (pattern[y] >> (7 - x)) & 1 ? qRgba(0, 0, 0, 255) : qRgba(0, 0, 0, 0));
    painter.save();
    // The hatch relies on its clear pixels leaving the target alone, so the mode is set here in
    // case the caller's painter uses another. The restore below gives the caller's mode back.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(rect, QBrush(hatch));
    painter.restore();
}

// Paints a row of solid bands from the top or left, then one strip for the pixels that do not
// divide evenly. With an extent of 100 and 30 colours the bands are 3 pixels each and cover 90,
// and the strip takes the last 10. Fewer than 2 colours gives a plain fill in the start colour.
void GradientFillRect(QPainter &painter, const QRect &rect, TColor startColor, TColor endColor,
                      TFillDirection direction, int colors)
{
    if (rect.isEmpty())
        return;
    if (colors < 2) {
        painter.fillRect(rect, ColorToQColor(startColor));
        return;
    }
    const bool forward = direction == fdTopToBottom || direction == fdLeftToRight;
    const bool vertical = direction == fdTopToBottom || direction == fdBottomToTop;
    // The two reversed directions swap the colours rather than the loop, so the bands below are
    // laid out the same way for all four.
    const TColor first = ColorToRGB(forward ? startColor : endColor);
    const TColor second = ColorToRGB(forward ? endColor : startColor);
    // A TColor holds red in its low byte, then green, then blue. The differences may be negative,
    // which MulDiv handles by rounding halves away from zero.
    const int r1 = int(first & 0xFF), g1 = int((first >> 8) & 0xFF), b1 = int((first >> 16) & 0xFF);
    const int dr = int(second & 0xFF) - r1, dg = int((second >> 8) & 0xFF) - g1, db = int((second >> 16) & 0xFF) - b1;
    const int extent = vertical ? rect.height() : rect.width();
    // At least 2 bands, so that count - 1 below is never a zero divisor, and otherwise no more
    // bands than there are pixels.
    const int count = std::max(2, std::min(colors, extent));
    const int size = extent / count;
    // The size is 0 only for an extent of 1, where the minimum of 2 bands exceeds the pixels. The
    // strip below then paints the whole rectangle.
    if (size > 0) {
        for (int i = 0; i < count; ++i) {
            // The first band is exactly the first colour and the last exactly the second. Red
            // going from 255 to 0 in 3 bands gives 255, 127 and 0: the middle step is -127.5,
            // rounded to -128.
            const QColor c(r1 + MulDiv(i, dr, count - 1), g1 + MulDiv(i, dg, count - 1), b1 + MulDiv(i, db, count - 1));
            const QRect band = vertical ? QRect(rect.left(), rect.top() + i * size, rect.width(), size)
                                        : QRect(rect.left() + i * size, rect.top(), size, rect.height());
            painter.fillRect(band, c);
        }
    }
    const int rest = extent % count;
    if (rest > 0) {
        const QRect strip = vertical ? QRect(rect.left(), rect.top() + extent - rest, rect.width(), rest)
                                     : QRect(rect.left() + extent - rest, rect.top(), rest, rect.height());
        // This is the colour of the last band, so the strip simply widens it.
        painter.fillRect(strip, ColorToQColor(forward ? endColor : startColor));
    }
}

// Copies the listed attributes into a fresh QFont rather than the whole font, so anything else set
// on the source, such as letter spacing, is not carried over. An angle of 90 gives an escapement
// of 900.
TRotatedFont CreateRotatedFont(const QFont &font, int angle)
{
    TRotatedFont rotated;
    QFont &f = rotated.Font;
    const QString name = font.family().compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0
        ? QApplication::font().family()
        : font.family().left(31);
    f.setFamily(name);
    // A QFont has its size in pixels or in points, and pixelSize() is -1 when points were used;
    // copying the wrong one would lose the size.
    if (font.pixelSize() > 0)
        f.setPixelSize(font.pixelSize());
    else
        f.setPointSizeF(font.pointSizeF());
    // Intermediate weights collapse to two: demi-bold counts as bold, medium as normal.
    f.setWeight(font.bold() ? QFont::Bold : QFont::Normal);
    f.setItalic(font.italic());
    f.setUnderline(font.underline());
    f.setStrikeOut(font.strikeOut());
    // A pitch the font leaves open stays open.
    if (font.resolveMask() & QFont::FixedPitchResolved)
        f.setFixedPitch(font.fixedPitch());
    rotated.Escapement = angle * 10;
    return rotated;
}

// ----- text ------------------------------------------------------------------------------------

void WriteText(QPainter &painter, const QRect &rect, int dx, int dy, const QString &text, TAlignment alignment,
               bool wordWrap, bool rightToLeft)
{
    int flags = alignment == taRightJustify ? Qt::AlignRight : alignment == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    if (wordWrap)
        flags |= Qt::TextWordWrap;
    flags |= Qt::TextExpandTabs;
    painter.save();
    painter.setClipRect(rect);
    painter.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // The text keeps 1 pixel free at the right, or 3 when right-justified. In a cell 100 wide with
    // dx = 2 a right-justified text gets 95 pixels and ends 3 short of the edge.
    const QRect inner(rect.left() + dx, rect.top() + dy, rect.width() - dx - (alignment == taRightJustify ? 3 : 1),
                      rect.height() - dy - 1);
    painter.drawText(inner, flags, text);
    painter.restore();
}

// The vertical offset comes from the height of a single line, also when the text wraps. In a cell
// 20 high with a 15-pixel font it is 2 at the top, 2 centred (5 / 2) and 5 at the bottom. The
// lower limits of 1 and 2 keep the start of a text taller than the cell visible, and the clip cuts
// its end.
void DrawCellTextEx(QPainter &painter, const QRect &rect, const QString &text, TAlignment alignment,
                    TVertAlignment vertAlignment, bool wordWrap, bool rightToLeft)
{
    const int h = painter.fontMetrics().height();
    int dy = 2;
    if (vertAlignment == vaCenter)
        dy = std::max(1, (rect.height() - h) / 2);
    else if (vertAlignment == vaBottomJustify)
        dy = std::max(2, rect.height() - h);
    WriteText(painter, rect, 2, dy, text, alignment, wordWrap, rightToLeft);
}

void DrawCellText(QPainter &painter, const QRect &rect, const QString &text, TAlignment alignment,
                  TVertAlignment vertAlignment, bool rightToLeft)
{
    DrawCellTextEx(painter, rect, text, alignment, vertAlignment, false, rightToLeft);
}

void DrawCellBitmap(QPainter &painter, const QRect &rect, const QImage &image)
{
    if (image.isNull())
        return;
    painter.save();
    // Intersecting keeps a clip the caller has already set, so a partly exposed cell does not
    // paint beyond it.
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.drawImage(rect.left() + (rect.width() - image.width()) / 2, rect.top() + (rect.height() - image.height()) / 2,
                      image);
    painter.restore();
}

// Cuts from the end until the text fits. The first attempt already drops two characters: "Hello"
// becomes "Hel...", then "He...", and at last "...", which is returned even if it is still too
// wide. A text of one character is never shortened.
QString MinimizeText(const QString &text, const QFontMetrics &metrics, int maxWidth)
{
    QString result = text;
    for (int n = 2; metrics.horizontalAdvance(result) > maxWidth && n <= text.size(); ++n)
        result = text.left(std::max<qsizetype>(0, text.size() - n)) + QStringLiteral("...");
    return result;
}

QPoint GetAveCharSize(const QFontMetrics &metrics)
{
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return QPoint(metrics.horizontalAdvance(letters) / 52, metrics.height());
}

namespace {
QPoint dialogBaseUnits() { return GetAveCharSize(QFontMetrics(QApplication::font())); }
} // namespace

// A horizontal dialog unit is a quarter of the average character width, a vertical one an eighth
// of the character height, both measured in the application font. With an average width of 7, 10
// units give 70 / 4 = 17 pixels.
int DialogUnitsToPixelsX(int units) { return int(unsigned(units & 0xFFFF) * unsigned(dialogBaseUnits().x()) / 4); }
int DialogUnitsToPixelsY(int units) { return int(unsigned(units & 0xFFFF) * unsigned(dialogBaseUnits().y()) / 8); }
// The inverse also rounds down, so a round trip can lose a unit: 17 pixels at an average width of
// 7 give 68 / 7 = 9, not 10. The lower limit of 1 prevents a division by zero.
int PixelsToDialogUnitsX(int pixels) { return int(unsigned(pixels & 0xFFFF) * 4 / unsigned(std::max(1, dialogBaseUnits().x()))); }
int PixelsToDialogUnitsY(int pixels) { return int(unsigned(pixels & 0xFFFF) * 8 / unsigned(std::max(1, dialogBaseUnits().y()))); }

// ----- windows ---------------------------------------------------------------------------------

QRect ScreenWorkArea()
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return {};
}

void CenterControl(QWidget *control)
{
    if (!control)
        return;
    const QRect space = control->isWindow() ? ScreenWorkArea() : control->parentWidget()->rect();
    // A control larger than its space starts at the space's top left corner instead of at a
    // negative offset.
    const int x = std::max(0, (space.width() - control->width()) / 2);
    const int y = std::max(0, (space.height() - control->height()) / 2);
    control->move(space.left() + x, space.top() + y);
}

void MergeForm(QWidget *control, QWidget *form, TAlign align, bool show)
{
    if (!control || !form)
        return;
    form->hide();
    // Giving the flag Qt::Widget removes the window frame, and setParent also moves the form to
    // (0, 0), so the default case below puts it at the corner of the contents area.
    form->setParent(control, Qt::Widget);
    const QRect area = control->contentsRect();
    switch (align) {
    case alClient: form->setGeometry(area); break;
    case alTop: form->setGeometry(area.left(), area.top(), area.width(), form->height()); break;
    case alBottom: form->setGeometry(area.left(), area.bottom() + 1 - form->height(), area.width(), form->height()); break;
    case alLeft: form->setGeometry(area.left(), area.top(), form->width(), area.height()); break;
    case alRight: form->setGeometry(area.right() + 1 - form->width(), area.top(), form->width(), area.height()); break;
    default: form->move(form->pos() + area.topLeft()); break;
    }
    form->setVisible(show);
}

// Uses the frame's size, since move() places a top-level window by its frame. The right and bottom
// limits are applied before the left and top ones, so an oversized window keeps its title bar
// reachable: 2000 wide on a work area of 1920 goes from -40 to -80 and then to 0.
void CenterWindow(QWidget *window)
{
    if (!window)
        return;
    const QRect screen = ScreenWorkArea();
    const QRect frame = window->frameGeometry();
    int x = screen.left() + (screen.width() - frame.width()) / 2;
    int y = screen.top() + (screen.height() - frame.height()) / 2;
    if (x + frame.width() > screen.right() + 1) x = screen.right() + 1 - frame.width();
    if (x < screen.left()) x = screen.left();
    if (y + frame.height() > screen.bottom() + 1) y = screen.bottom() + 1 - frame.height();
    if (y < screen.top()) y = screen.top();
    window->move(x, y);
}

QString WindowClassName(const QWidget *window)
{
    return window ? QString::fromLatin1(window->metaObject()->className()) : QString();
}

// False means that the window is null or disabled. True means that activation was asked for; the
// window system may still decide otherwise.
bool SwitchToWindow(QWidget *window, bool restore)
{
    if (!window || !window->isEnabled())
        return false;
    if (restore && window->isVisible() && window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
    if (restore)
        window->setFocus();
    return true;
}

void ActivateWindow(QWidget *window)
{
    if (!window)
        return;
    window->show();
    window->raise();
    window->activateWindow();
}

bool IsForegroundTask() { return QApplication::activeWindow() != nullptr; }

// Event handlers run inside this call, so the caller must expect its own objects to change or the
// function to be entered again. Each pass is limited to 50 ms, and the time left is computed
// afresh from the clock. Zero or a negative time returns at once without handling events.
void Delay(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    for (qint64 left = milliseconds; left > 0; left = milliseconds - clock.elapsed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(std::min<qint64>(left, 50)));
}

bool FindPrevInstance(const std::string &instanceName)
{
    if (instanceName.empty())
        return false;
    NamedMutex probe(instanceName);
    return probe.AlreadyExists();
}

// Posts only when the name is found to be taken, so the result is false both when there is no
// other copy and when the message could not be posted.
bool ActivatePrevInstance(const std::string &instanceName, const std::string &handleText, int showMessage)
{
    if (!FindPrevInstance(instanceName))
        return false;
    return PostWindowMessage(handleText, showMessage);
}

// ----- cursors ---------------------------------------------------------------------------------

namespace {
std::map<int, bool> &definedCursors()
{
    static std::map<int, bool> used;
    return used;
}
int waitCount = 0;
} // namespace

// An index is free when it was not handed out here and its screen cursor is still an arrow. The
// record is needed besides the shape test: a caller may define a cursor that is itself an arrow,
// and its index would otherwise be given out again.
int DefineCursor(const QCursor &cursor)
{
    for (int index = 100; index <= 32767; ++index) {
        if (!definedCursors()[index] && ScreenCursor(index).shape() == Qt::ArrowCursor) {
            definedCursors()[index] = true;
            SetScreenCursor(index, cursor);
            return index;
        }
    }
    throw EOutOfResources(SOutOfResources);
}

// Calls nest. Qt stacks override cursors, so only the first start pushes one and only the matching
// last stop pops it.
void StartWait()
{
    if (waitCount == 0)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ++waitCount;
}

void StopWait()
{
    // A stop without a start is ignored; going below zero would make the next StartWait skip
    // setting the cursor.
    if (waitCount == 0)
        return;
    if (--waitCount == 0)
        QGuiApplication::restoreOverrideCursor();
}

int WaitCount() { return waitCount; }

// ----- libraries and errors --------------------------------------------------------------------

void *LoadDLL(const std::string &name)
{
    // RTLD_NOW resolves the library's functions at once, so a missing one fails here and not in a
    // later call; RTLD_LOCAL keeps its symbols out of other libraries' lookups. The caller owns
    // the handle and closes it with dlclose.
    void *handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        throw EOSError(std::string("System Error.  Code: 2.\n") + (why ? why : "cannot load library"), 2);
    }
    return handle;
}

// The result tells whether the library exports the function, not what the function returned. A
// library that does not load leaves as the EOSError of LoadDLL.
bool RegisterServer(const std::string &name)
{
    void *handle = LoadDLL(name);
    using RegisterFunction = long (*)();
    auto function = reinterpret_cast<RegisterFunction>(dlsym(handle, "DllRegisterServer"));
    if (function)
        function();
    dlclose(handle);
    return function != nullptr;
}

// Code 0 means no error and returns quietly.
void RaiseWin32Error(int code)
{
    if (code == 0)
        return;
    std::string message = SWin32Error;
    const size_t d = message.find("%d");
    // Both markers must stay in SWin32Error: without one, find() gives npos and replace() throws
    // std::out_of_range instead of the intended exception.
    message.replace(d, 2, std::to_string(code));
    const size_t s = message.find("%s");
    message.replace(s, 2, std::strerror(code));
    throw EWin32Error(message, static_cast<uint32_t>(code));
}

// Call it directly after the operation it checks, because any library call in between may
// overwrite errno. For the same reason errno is saved before the message is built.
void CheckWin32(bool ok)
{
    if (ok)
        return;
    const int code = errno;
    throw EOSError("System Error.  Code: " + std::to_string(code) + ".\n" + std::strerror(code), code);
}

void Beep() { QApplication::beep(); }

int MsgBox(const QString &caption, const QString &text, unsigned flags)
{
    return Dialogs::MessageBox(nullptr, text, caption, flags, TMsgDlgType::mtInformation);
}

int MsgDlg(const QString &text, int type, unsigned buttons)
{
    return Dialogs::MessageDlg(text, TMsgDlgType(type), buttons);
}

void NotImplemented()
{
    // Takes a wait cursor off first, so that the box is shown with a normal pointer.
    QGuiApplication::restoreOverrideCursor();
    Dialogs::MessageDlg(QString::fromUtf8(SNotImplemented), TMsgDlgType::mtInformation, mbOK);
    Abort();
}

// ----- strings and values ----------------------------------------------------------------------

std::string ResStr(const std::string &text) { return text; }

// Lower-cases the rest as well: "hELLO" becomes "Hello".
QString AnsiUpperFirstChar(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString out = text.toLower();
    out[0] = out[0].toUpper();
    return out;
}

// Goes by the first letter alone: "TButton" gives "Button", and "table" gives "able". A lone "T"
// stays, so the result is empty only for an empty text.
std::string DropT(const std::string &text)
{
    if (text.size() > 1 && (text[0] == 'T' || text[0] == 't'))
        return text.substr(1);
    return text;
}

// Takes the first word as the command and joins the others with single spaces. Quotes group and
// are removed, also inside a word: a"b c"d is the one word ab cd. An unclosed quote runs to the
// end of the line. The line "my app" /f "x y" gives the command my app and the parameters /f "x
// y".
void SplitCommandLine(const std::string &line, std::string &command, std::string &params)
{
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < line.size()) {
        // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would be
        // negative and pass for blanks.
        while (i < line.size() && uchar(line[i]) <= ' ')
            ++i;
        if (i >= line.size())
            break;
        if (line.compare(i, 2, "\"\"") == 0)
            i += 2;
        std::string token;
        while (i < line.size() && uchar(line[i]) > ' ') {
            if (line[i] == '"') {
                ++i;
                while (i < line.size() && line[i] != '"')
                    token += line[i++];
                if (i < line.size())
                    ++i;
            } else {
                token += line[i++];
            }
        }
        tokens.push_back(token);
    }
    command = tokens.empty() ? std::string() : tokens.front();
    params.clear();
    for (size_t t = 1; t < tokens.size(); ++t) {
        if (!params.empty())
            params += ' ';
        // The quotes were lost in the split, so a word with a space gets them back and stays one
        // argument when the parameters are split again.
        params += tokens[t].find(' ') != std::string::npos ? "\"" + tokens[t] + "\"" : tokens[t];
    }
}

// A variable that is not set and one that is set but empty both give an empty string.
std::string GetEnvVar(const std::string &name)
{
    const char *value = std::getenv(name.c_str());
    return value ? std::string(value) : std::string();
}

// Only two or more values make a list. A single value comes back as itself, so a caller must not
// expect a list of one, and no values give an invalid QVariant.
QVariant MakeVariant(const QVariantList &values)
{
    if (values.size() >= 2)
        return QVariant(values);
    if (values.size() == 1)
        return values.front();
    return QVariant();
}
