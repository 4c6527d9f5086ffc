// The shaped background: window shape from a polygon or from the picture, resizing, dragging.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "skins/Skin.h"
#include "skins/SkinErrors.h"

namespace {

void mouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, modifiers);
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(Skin, RegionFromThePictureColour)
{
    QWidget form;
    TSkin skin(&form);
    // 3 x 2, all white except (1, 0): the region is that one pixel.
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(1, 0, qRgb(0, 0, 0));
    skin.Picture().SetImage(image);
    EXPECT_EQ(form.size(), QSize(3, 2)); // the window takes the picture's size
    EXPECT_EQ(skin.Region(), QRegion(1, 0, 1, 1));
    EXPECT_EQ(form.mask(), QRegion(1, 0, 1, 1));

    // A row whose last pixel is opaque includes it; the bottom-left colour is always cut away.
    image.fill(Qt::red);
    image.setPixel(0, 1, qRgb(0, 0, 255));
    image.setPixel(2, 0, qRgb(0, 0, 255));
    skin.Picture().SetImage(image);
    EXPECT_EQ(skin.Region(), QRegion(0, 0, 2, 1) + QRegion(1, 1, 2, 1));
}

TEST(Skin, PolygonRegionNeedsThreePointsAndAPicture)
{
    QWidget form;
    TSkin skin(&form);
    skin.CalculateRegion = false;
    const QPoint square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (size_t i = 0; i < 4; ++i)
        skin.RegPoints[i] = square[i];
    skin.SetRegPointsCount(4); // points first, picture later, as the main window does
    EXPECT_EQ(skin.RegPointsCount(), 4);
    EXPECT_FALSE(skin.HasRegion()); // no picture yet
    skin.Picture().SetImage(QImage(12, 12, QImage::Format_RGB32));
    EXPECT_TRUE(skin.HasRegion());
    EXPECT_EQ(form.mask(), QRegion(QPolygon(QList<QPoint>(std::begin(square), std::end(square))), Qt::WindingFill));

    QWidget other;
    TSkin second(&other);
    second.CalculateRegion = false;
    second.Picture().SetImage(QImage(20, 20, QImage::Format_RGB32));
    second.RegPoints[0] = {0, 0};
    second.RegPoints[1] = {5, 5};
    second.SetRegPointsCount(2);
    EXPECT_EQ(second.RegPointsCount(), 2);
    EXPECT_FALSE(second.HasRegion());
    EXPECT_TRUE(other.mask().isEmpty());
    second.SetRegPointsCount(1000); // beyond the array: kept to its size
    EXPECT_EQ(second.RegPointsCount(), TSkin::MaxRegPoints);

    QWidget third;
    TSkin calculated(&third);
    calculated.SetRegPointsCount(53); // picture mode: nothing rebuilt
    EXPECT_FALSE(calculated.HasRegion());
}

TEST(Skin, MustSitOnAWindow)
{
    QWidget form;
    QWidget child(&form);
    EXPECT_THROW(TSkin bad(&child), Exception);
    try {
        TSkin bad(&child);
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), SDropOnForm);
    }
}

TEST(Skin, DraggingMovesTheWindow)
{
    QWidget form;
    form.move(100, 100);
    TSkin skin(&form);
    skin.Picture().SetImage(QImage(50, 40, QImage::Format_RGB32));
    int moves = 0;
    skin.OnMouseMove = [&](QObject *, Qt::KeyboardModifiers, int, int) { ++moves; };

    mouse(&skin, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(skin.DragActive());
    mouse(&skin, QEvent::MouseMove, {15, 13}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(form.pos(), QPoint(105, 103));
    EXPECT_EQ(moves, 1); // the window's own handler runs too
    mouse(&skin, QEvent::MouseButtonRelease, {15, 13}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(skin.DragActive());

    // Shift held during the press: no drag, and moves with Shift do nothing.
    mouse(&skin, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_FALSE(skin.DragActive());
    mouse(&skin, QEvent::MouseMove, {20, 20}, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(form.pos(), QPoint(105, 103));
    mouse(&skin, QEvent::MouseButtonRelease, {20, 20}, Qt::LeftButton, Qt::NoButton);

    // The second click of a double click starts no drag.
    mouse(&skin, QEvent::MouseButtonDblClick, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(skin.DragActive());
    mouse(&skin, QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton);

    // Not moveable: the flag is set and cleared, the window stays.
    skin.Moveable = false;
    mouse(&skin, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(skin.DragActive());
    mouse(&skin, QEvent::MouseMove, {30, 30}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(form.pos(), QPoint(105, 103));
    mouse(&skin, QEvent::MouseButtonRelease, {30, 30}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(skin.DragActive());
}
