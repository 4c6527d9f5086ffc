// The image, label and mouse-region controls of skinned windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "skins/ProControls.h"
#include "skins/SkinErrors.h"
#include "fakes/TempDir.h"

namespace {

// Builds one-colour pictures, gives them to the controls and checks the resulting geometry or the
// pixels of a grabbed image. solid makes the input and render reads the output; both use
// Format_RGB32, so a pixel compares equal to a plain qRgb value. The colours of picture,
// background and shadow differ, so a single pixel tells which layer was painted. Settings pile up
// within a test, so its steps depend on their order, while each test makes its own controls. The
// mouse region gets its events directly and counts the callbacks.
QImage solid(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// grab() paints the widget and its children even when no window is shown. The conversion fixes the
// pixel format, which otherwise depends on the platform.
QImage render(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST(ProImage, AutoSizeTakesThePictureSize)
{
    // The window comes first so that it is destroyed last: a parent deletes its remaining
    // children, and image is on the stack.
    QWidget window;
    TProImage image(&window);
    image.move(5, 6);
    image.SetAutoSize(true);
    EXPECT_EQ(image.size(), QSize(105, 105)); // empty picture: bounds kept
    // A change made through the reference from Picture() must reach the control: auto size takes
    // 17 by 17 while the position 5, 6 stays.
    image.Picture().SetImage(solid(17, 17, Qt::red));
    EXPECT_EQ(image.geometry(), QRect(5, 6, 17, 17));
}

TEST(ProImage, LoadingAMissingOrBrokenFileKeepsThePicture)
{
    TempDir dir;
    const std::string good = dir.file("good.bmp"), broken = dir.file("broken.bmp");
    ASSERT_TRUE(solid(4, 3, Qt::blue).save(QString::fromStdString(good), "BMP"));
    QFile f(QString::fromStdString(broken));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The text starts with BM, the signature of a BMP file, so the load has to fail on what
    // follows it.
    f.write("BM not really a bitmap");
    f.close();

    TProImage image;
    image.Picture().LoadFromFile(good);
    EXPECT_EQ(image.Picture().Width(), 4);
    EXPECT_THROW(image.Picture().LoadFromFile(dir.file("missing.bmp")), EFOpenError);
    EXPECT_THROW(image.Picture().LoadFromFile(broken), EInvalidGraphic);
    // Both loads threw and the four pixel wide picture is still there: a load may replace the
    // picture only once it has succeeded.
    EXPECT_EQ(image.Picture().Width(), 4);
}

TEST(ProImage, DestRectAndOpacity)
{
    TProImage image;
    image.resize(10, 10);
    image.Picture().SetImage(solid(30, 20, Qt::green));
    EXPECT_EQ(image.DestRect(), QRect(0, 0, 30, 20));
    EXPECT_TRUE(image.Opaque());
    image.SetCenter(true); // larger than the control: negative, truncated toward zero
    // (10 - 30) / 2 = -10 and (10 - 20) / 2 = -5.
    EXPECT_EQ(image.DestRect(), QRect(-10, -5, 30, 20));
    image.resize(25, 15);
    image.SetCenter(false);
    image.SetCenter(true);
    // (25 - 30) / 2 and (15 - 20) / 2 are both -2.5, which becomes -2; rounding down would give
    // -3.
    EXPECT_EQ(image.DestRect(), QRect(-2, -2, 30, 20));
    image.SetStretch(true);
    // Center is still on here, so Stretch takes precedence over it.
    EXPECT_EQ(image.DestRect(), image.rect());

    image.SetStretch(false);
    image.SetCenter(false);
    image.Picture().SetImage(solid(5, 5, Qt::green)); // smaller than the control
    // 5 by 5 pixels leave part of the 25 by 15 control uncovered, so what lies behind it still has
    // to be painted.
    EXPECT_FALSE(image.Opaque());
    image.resize(5, 5);
    image.Picture().SetImage(solid(5, 5, Qt::green));
    EXPECT_TRUE(image.Opaque());
    image.SetTransparent(true);
    EXPECT_FALSE(image.Opaque());
}

TEST(ProImage, TiledRepeatsThePicture)
{
    QImage tile = solid(10, 10, Qt::blue);
    tile.setPixel(0, 0, qRgb(255, 0, 0));
    TProImage image;
    image.resize(25, 15);
    image.Picture().SetImage(tile);
    image.SetTiled(true);
    const QImage shot = render(image);
    // 25 by 15 pixels over a tile of 10 put the red corner at x 0, 10, 20 and y 0, 10: six red
    // pixels, with the last tiles cut off.
    for (int x = 0; x < 25; ++x)
        for (int y = 0; y < 15; ++y) {
            const bool corner = x % 10 == 0 && y % 10 == 0;
            EXPECT_EQ(shot.pixel(x, y), corner ? qRgb(255, 0, 0) : qRgb(0, 0, 255)) << x << "," << y;
        }
}

TEST(ProImage, GetCanvasMakesABitmap)
{
    TProImage image;
    image.resize(12, 8);
    // The picture is empty, so asking for a canvas creates a bitmap of the control's size.
    QImage &canvas = image.GetCanvas();
    EXPECT_EQ(canvas.size(), QSize(12, 8));
    EXPECT_FALSE(image.Picture().Empty());
}

TEST(ProImage, EveryPaintShowsThePictureAsItIsNow)
{
    QWidget window;
    window.resize(10, 10);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::magenta);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    auto *image = new TProImage(&window);
    image->setGeometry(0, 0, 10, 10);
    image->Picture().SetImage(solid(10, 10, Qt::green));
    EXPECT_EQ(render(window).pixel(5, 5), qRgb(0, 255, 0));
    // Drawing on the canvas, without a change notice, shows at the next paint.
    QPainter(&image->GetCanvas()).fillRect(0, 0, 10, 10, Qt::red);
    EXPECT_EQ(render(window).pixel(5, 5), qRgb(255, 0, 0));
    image->Picture().SetImage(solid(10, 10, Qt::blue));
    EXPECT_EQ(render(window).pixel(5, 5), qRgb(0, 0, 255));
    // The see-through colour (the bottom-left pixel's) follows the Transparent switch.
    image->SetTransparent(true);
    // The whole picture is blue, as is its bottom-left pixel, so all of it turns see-through and
    // the window's magenta shows.
    EXPECT_EQ(render(window).pixel(5, 5), qRgb(255, 0, 255));
    image->SetTransparent(false);
    EXPECT_EQ(render(window).pixel(5, 5), qRgb(0, 0, 255));
}

TEST(ProLabel, AngleAndPresets)
{
    TProLabel label;
    // Angles are brought into one turn: -90 + 360 = 270, and 725 - 2 * 360 = 5.
    label.SetAngle(-90);
    EXPECT_EQ(label.Angle(), 270);
    label.SetAngle(725);
    EXPECT_EQ(label.Angle(), 5);
    EXPECT_FALSE(label.AutoSize()); // a positive angle switches auto size off

    label.SetShadowStyle(ssRaisedThickShadow);
    EXPECT_EQ(label.HighlightDirection(), drUpLeft);
    EXPECT_EQ(label.ShadowDirection(), drDownRight);
    EXPECT_EQ(label.ShadowSize(), 4);
    // Changing one value by hand turns a preset into ssCustom; choosing the preset again
    // overwrites that value.
    label.SetShadowColor(Qt::magenta);
    EXPECT_EQ(label.ShadowStyle(), ssCustom);
    label.SetShadowStyle(ssRaisedThickShadow);
    EXPECT_EQ(label.ShadowStyle(), ssRaisedThickShadow);
    EXPECT_NE(label.ShadowColor(), QColor(Qt::magenta));

    // Layout and VerticalAlignment are two views of one setting, so a change to either shows in
    // the other.
    label.SetLayout(tlBottom);
    EXPECT_EQ(label.VerticalAlignment(), vaBottom);
    label.SetVerticalAlignment(vaCenter);
    EXPECT_EQ(label.Layout(), tlCenter);
    // y grows downwards, so one step down and left is (-1, 1).
    EXPECT_EQ(TProCustomLabel::DirectionStep(drDownLeft), QPoint(-1, 1));
}

TEST(ProLabel, DrawsShadowAndDisabledLook)
{
    TProLabel label;
    label.SetAutoSize(false);
    label.resize(60, 30);
    label.SetColor(Qt::white);
    label.SetFontColor(Qt::black);
    QFont font = label.font();
    font.setPixelSize(20);
    label.SetFont(font);
    label.SetCaption(QStringLiteral("W"));
    // Counts exact matches only. Smoothed glyph edges have mixed colours, so the checks ask for
    // more than zero and not for a fixed number.
    auto count = [](const QImage &image, QRgb colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == colour;
        return n;
    };
    EXPECT_GT(count(render(label), qRgb(0, 0, 0)), 0);
    label.SetShadowStyle(ssShadow);
    label.SetShadowColor(QColor(255, 0, 255));
    EXPECT_GT(count(render(label), qRgb(255, 0, 255)), 0);

    // Rotated text still lands inside the control.
    label.SetShadowStyle(ssNone);
    for (const int angle : {90, 180, 270, 45}) {
        label.SetAngle(angle);
        EXPECT_GT(count(render(label), qRgb(0, 0, 0)), 0) << angle;
    }
    label.SetAngle(0);

    // Disabled: always the engraved two passes, never the shadow colour or the font colour.
    label.setEnabled(false);
    const QImage disabled = render(label);
    EXPECT_EQ(count(disabled, qRgb(255, 0, 255)), 0);
    EXPECT_GT(count(disabled, label.palette().color(QPalette::Dark).rgb()), 0);
}

TEST(ProMouseRegion, PaintsNothingButTakesTheMouse)
{
    QWidget window;
    window.resize(50, 50);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::green);
    window.setPalette(palette);
    TProMouseRegion region(&window);
    region.setGeometry(10, 10, 20, 20);
    window.show();
    // (15, 15) lies inside the region, which covers 10 to 29 both ways, so green there means it
    // painted nothing.
    EXPECT_EQ(window.grab().toImage().pixel(15, 15), QColor(Qt::green).rgb());

    int clicks = 0, downs = 0, ups = 0, enters = 0, leaves = 0;
    region.OnClick = [&](void *sender) { clicks += sender == &region; };
    // Counts only a press reported at (3, 4), the position in the region's own coordinates and not
    // the window's.
    region.OnMouseDown = [&](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) { downs += x == 3 && y == 4; };
    region.OnMouseUp = [&](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ++ups; };
    region.OnMouseEnter = [&](void *) { ++enters; };
    region.OnMouseLeave = [&](void *) { ++leaves; };
    const QPointF at(3, 4);
    QMouseEvent press(QEvent::MouseButtonPress, at, region.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, region.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once, so the counters can be read without running an event loop.
    QApplication::sendEvent(&region, &press);
    QApplication::sendEvent(&region, &release);
    QEnterEvent enter(at, at, region.mapToGlobal(at));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&region, &enter);
    QApplication::sendEvent(&region, &leave);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(leaves, 1);
}
