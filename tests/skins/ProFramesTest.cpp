// The frames with selectable sides, the bevel colours, the border drawn with them, and the set's
// small routines: installed fonts and free component names.
#include "skins/ProBorder.h"
#include "skins/ProFrames.h"
#include "skins/ProUtils.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPushButton>

namespace {

// Draws frames on 20 by 20 white images, grabs a border control, and reads single pixels back.
// FramePalette gives the roles used colours that differ, so the pixel found tells which role was
// drawn, and White marks a place left untouched. The frame functions are run from tables of cases,
// each on a fresh image. The border test then stacks the same bevels and changes one control step
// by step, so its later checks rest on the earlier settings. The last test draws nothing: it looks
// up fonts and finds free object names.
constexpr QRgb White = 0xFFFFFFFF;

// Distinct colours for the roles the frames use.
QPalette FramePalette()
{
    QPalette palette;
    // setColor without a colour group sets the role for active, inactive and disabled widgets
    // alike, so the colours hold whatever state the border is grabbed in.
    palette.setColor(QPalette::Dark, QColor(0, 0, 128));        // shadow
    palette.setColor(QPalette::Light, QColor(255, 255, 0));     // highlight
    palette.setColor(QPalette::ButtonText, QColor(0, 0, 0));    // button text
    palette.setColor(QPalette::Button, QColor(0, 128, 0));      // button face
    palette.setColor(QPalette::Midlight, QColor(255, 0, 255));  // 3-D light
    palette.setColor(QPalette::Window, Qt::white);
    return palette;
}

QImage Blank()
{
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

} // namespace

TEST(ProFrames, Frame3DSidesDrawsTheChosenSidesAndShrinksThem)
{
    const QColor top(255, 0, 0), bottom(0, 0, 255);
    struct Case {
        // A set of bits, one per side, each at the position given by its sd value; 0 chooses no
        // side.
        TSides sides;
        int width;
        // The rectangle as the call leaves it. It moves in only where a side was drawn: left and
        // bottom at width 1 turn (0, 0, 20, 20) into (1, 0, 19, 19).
        QRect after;
        // The colour at (0,10), (10,0), (19,10), (10,19) and at the same places one pixel in.
        QRgb left, topEdge, right, bottomEdge, secondLeft;
    };
    // secondLeft tells the widths apart: at width 1 the pixel (1, 10) stays white, at width 2 it
    // has the top colour. The last case has a width of 3 but no sides, so it neither draws nor
    // shrinks.
    const Case cases[] = {
        {AllSides, 1, {1, 1, 18, 18}, top.rgb(), top.rgb(), bottom.rgb(), bottom.rgb(), White},
        {AllSides, 2, {2, 2, 16, 16}, top.rgb(), top.rgb(), bottom.rgb(), bottom.rgb(), top.rgb()},
        {1u << sdLeft | 1u << sdBottom, 1, {1, 0, 19, 19}, top.rgb(), White, White, bottom.rgb(), White},
        {1u << sdTop | 1u << sdRight, 2, {0, 2, 18, 18}, White, top.rgb(), bottom.rgb(), White, White},
        {0, 3, {0, 0, 20, 20}, White, White, White, White, White},
    };
    for (const Case &c : cases) {
        QImage image = Blank();
        // Made anew for each case, because Frame3DSides changes the rectangle it is given.
        QRect r(0, 0, 20, 20);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter painter(&image);
            Frame3DSides(painter, r, c.sides, top, bottom, c.width);
        }
        EXPECT_EQ(r, c.after) << int(c.sides) << " width " << c.width;
        EXPECT_EQ(image.pixel(0, 10), c.left) << int(c.sides);
        EXPECT_EQ(image.pixel(10, 0), c.topEdge) << int(c.sides);
        EXPECT_EQ(image.pixel(19, 10), c.right) << int(c.sides);
        EXPECT_EQ(image.pixel(10, 19), c.bottomEdge) << int(c.sides);
        EXPECT_EQ(image.pixel(1, 10), c.secondLeft) << int(c.sides);
    }
}

TEST(ProFrames, Ctl3DFramesAndBevelColours)
{
    const QPalette palette = FramePalette();
    const QRgb shadow = palette.color(QPalette::Dark).rgb(), highlight = palette.color(QPalette::Light).rgb();
    const QRgb text = palette.color(QPalette::ButtonText).rgb(), face = palette.color(QPalette::Button).rgb();
    const QRgb light = palette.color(QPalette::Midlight).rgb();
    struct Case {
        const char *what;
        // Takes a const rectangle, unlike Frame3DSides: these two frames leave the caller's
        // rectangle as it was.
        std::function<void(QPainter &, const QRect &)> draw;
        // outer top-left, outer bottom-right, inner top-left, inner bottom-right
        QRgb outerTL, outerBR, innerTL, innerBR;
    };
    // The first two cases differ only at the inner bottom right: FrameCtl3D uses the button face
    // there, FrameCtl3DSides the 3-D light. Raised, the outer pair becomes highlight and text, the
    // inner pair light and shadow.
    const Case cases[] = {
        {"ctl3d", [&](QPainter &p, const QRect &r) { FrameCtl3D(p, r, palette); }, shadow, highlight, text, face},
        {"sides down", [&](QPainter &p, const QRect &r) { FrameCtl3DSides(p, r, AllSides, true, palette); }, shadow,
         highlight, text, light},
        {"sides up", [&](QPainter &p, const QRect &r) { FrameCtl3DSides(p, r, AllSides, false, palette); },
         highlight, text, light, shadow},
    };
    for (const Case &c : cases) {
        QImage image = Blank();
        const QRect r(0, 0, 20, 20);
        {
            QPainter painter(&image);
            c.draw(painter, r);
        }
        // The outer ring is read at the left and right edges and the inner ring at the top and
        // bottom, so four pixels touch all four sides and both rings.
        EXPECT_EQ(image.pixel(0, 10), c.outerTL) << c.what;
        EXPECT_EQ(image.pixel(19, 10), c.outerBR) << c.what;
        EXPECT_EQ(image.pixel(10, 1), c.innerTL) << c.what;
        EXPECT_EQ(image.pixel(10, 18), c.innerBR) << c.what;
        EXPECT_EQ(image.pixel(10, 10), White) << c.what << ": the frame draws on a copy and fills nothing";
    }

    // For a lowered bevel ctl3D changes nothing; for a raised one it turns the outer bottom right
    // from shadow into text.
    const struct {
        TBevelCut cut;
        bool ctl3D;
        QRgb outerTL, outerBR, innerTL, innerBR;
    } bevels[] = {
        {bvLowered, false, shadow, highlight, text, light},
        {bvLowered, true, shadow, highlight, text, light},
        {bvRaised, false, highlight, shadow, light, shadow},
        {bvRaised, true, highlight, text, light, shadow},
    };
    for (const auto &b : bevels) {
        const TBevelColors colors = BevelColors(b.cut, b.ctl3D, palette);
        EXPECT_EQ(colors.OuterTopLeft.rgb(), b.outerTL) << b.cut << b.ctl3D;
        EXPECT_EQ(colors.OuterBottomRight.rgb(), b.outerBR) << b.cut << b.ctl3D;
        EXPECT_EQ(colors.InnerTopLeft.rgb(), b.innerTL) << b.cut << b.ctl3D;
        EXPECT_EQ(colors.InnerBottomRight.rgb(), b.innerBR) << b.cut << b.ctl3D;
    }
    // bvNone gives an invalid colour, so a caller can ask isValid() to find out that there is no
    // bevel.
    EXPECT_FALSE(BevelColors(bvNone, false, palette).OuterTopLeft.isValid());
}

TEST(ProBorder, DrawsOuterBevelBorderAndInnerBevelOnItsSides)
{
    TProBorder border;
    EXPECT_EQ(border.size(), QSize(50, 50));
    border.setPalette(FramePalette());
    const QPalette palette = border.palette();
    const QRgb shadow = palette.color(QPalette::Dark).rgb(), highlight = palette.color(QPalette::Light).rgb();
    const QRgb text = palette.color(QPalette::ButtonText).rgb(), light = palette.color(QPalette::Midlight).rgb();
    const QRgb red = qRgb(255, 0, 0);

    // Defaults: a lowered outer bevel one pixel wide on all sides, nothing inside it.
    QImage image = border.grab().toImage();
    EXPECT_EQ(image.pixel(0, 25), shadow);
    EXPECT_EQ(image.pixel(49, 25), highlight);
    EXPECT_EQ(image.pixel(1, 25), palette.color(QPalette::Window).rgb());

    // The parts lie one inside the other: 2 pixels of outer bevel, 2 of border and 2 of inner
    // bevel take x 0 to 5 on the left, and the background starts at 6.
    border.SetBevelWidth(2);
    border.SetBorderWidth(2);
    border.SetBorderColor(red);
    border.SetBevelInner(bvRaised);
    border.SetBevelSides(1u << sdLeft | 1u << sdBottom);
    image = border.grab().toImage();
    // Left: two of the outer bevel, two of border, two of the inner bevel, then no fill.
    EXPECT_EQ(image.pixel(0, 25), shadow);
    EXPECT_EQ(image.pixel(1, 25), shadow);
    EXPECT_EQ(image.pixel(2, 25), red);
    EXPECT_EQ(image.pixel(3, 25), red);
    EXPECT_EQ(image.pixel(4, 25), highlight);
    EXPECT_EQ(image.pixel(5, 25), highlight);
    EXPECT_EQ(image.pixel(6, 25), palette.color(QPalette::Window).rgb());
    // Lit from the top left, a lowered bevel has its highlight at the bottom, where a raised one
    // has its shadow.
    EXPECT_EQ(image.pixel(25, 49), highlight);
    // Counted from the bottom edge: 49 and 48 are outer bevel, 47 and 46 border, so 45 is the
    // first row of the inner bevel.
    EXPECT_EQ(image.pixel(25, 45), shadow) << "the raised inner bevel's bottom";
    // Sides not chosen stay bare.
    EXPECT_EQ(image.pixel(25, 0), palette.color(QPalette::Window).rgb());
    EXPECT_EQ(image.pixel(49, 25), palette.color(QPalette::Window).rgb());

    // A 3-D bevel is two pixels: outer then inner colours; its width cannot be set.
    border.SetBevelInner(bvNone);
    border.SetBorderWidth(0);
    border.SetBevelOuter(bvLowered);
    border.SetBevelCtl3D(true);
    EXPECT_EQ(border.Style().BevelWidth, 2);
    border.SetBevelWidth(5);
    EXPECT_EQ(border.Style().BevelWidth, 2);
    image = border.grab().toImage();
    // Only the left and bottom sides are still chosen, so the two rings are read there: x 0 and 1,
    // and y 48 for the inner one.
    EXPECT_EQ(image.pixel(0, 25), shadow);
    EXPECT_EQ(image.pixel(1, 25), text);
    EXPECT_EQ(image.pixel(25, 48), light);
    border.SetBevelCtl3D(false);
    // Switching the 3-D look off sets the width to 1; the 2 set earlier does not come back.
    EXPECT_EQ(border.Style().BevelWidth, 1);
    border.SetBevelWidth(0);
    EXPECT_EQ(border.Style().BevelWidth, 1) << "at least 1";
}

TEST(ProUtils, InstalledFontsAndFreeComponentNames)
{
    const QStringList families = QFontDatabase::families();
    // Stops the test here, since first() must not be called on an empty list.
    ASSERT_FALSE(families.isEmpty());
    EXPECT_TRUE(FontInstalled(families.first()));
    EXPECT_TRUE(FontInstalled(families.first().toUpper()));
    EXPECT_FALSE(FontInstalled(QStringLiteral("No Such Face \u8b1b")));
    // The expected value comes from the same font list, so the check holds with or without the
    // font.
    EXPECT_EQ(FontTahomaInstalled(), families.contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive));

    QWidget form;
    EXPECT_EQ(GetNewComponentName(&form, QStringLiteral("Button")), QStringLiteral("Button1"));
    auto *first = new QPushButton(&form);
    first->setObjectName(QStringLiteral("Button1"));
    auto *inner = new QWidget(&form);
    auto *deeper = new QPushButton(inner);
    deeper->setObjectName(QStringLiteral("Button2"));
    // Button2 is a grandchild of the form, so the search has to go through all levels; direct
    // children alone would give Button2 again.
    EXPECT_EQ(GetNewComponentName(&form, QStringLiteral("Button")), QStringLiteral("Button3"));
    form.setObjectName(QStringLiteral("Edit1"));
    // The form's own name counts as taken too.
    EXPECT_EQ(GetNewComponentName(&form, QStringLiteral("Edit")), QStringLiteral("Edit2"));
}
