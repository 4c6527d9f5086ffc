// The volume gauge and the level display at rest, as drawn.
#include <gtest/gtest.h>

#include <QImage>

#include "skins/LevelDisplay.h"
#include "skins/VolumeGauge.h"

TEST(VolumeGauge, BarFollowsTheValueWithinItsRange)
{
    VolumeGauge gauge;
    gauge.resize(100, 8);
    QPalette palette = gauge.palette();
    palette.setColor(QPalette::Window, QColor(0x10, 0x20, 0x30));
    palette.setColor(QPalette::Highlight, QColor(0x40, 0xC0, 0xFF));
    gauge.setPalette(palette);
    // The bar is the value's share of the range times the widget width, rounded down: 32767 * 100
    // / 65535 is 49.99, so 49 pixels. Values outside the range are clamped to 0 or to the full
    // 100.
    const struct { int64_t value; int bar; } cases[] = {
        {0, 0}, {-1, 0}, {32767, 49}, {65535, 100}, {1000000, 100},
    };
    for (const auto &c : cases) {
        gauge.SetProgress(c.value);
        EXPECT_EQ(gauge.BarWidth(), c.bar) << c.value;
        const QImage shot = gauge.grab().toImage();
        // The bar fills columns 0 to bar - 1, so the pixels on either side of its end pin the
        // edge. An empty bar has no last column and a full one has no column after it.
        if (c.bar > 0) {
            EXPECT_EQ(shot.pixelColor(c.bar - 1, 4), QColor(0x40, 0xC0, 0xFF)) << c.value;
        }
        if (c.bar < 100) {
            EXPECT_EQ(shot.pixelColor(c.bar, 4), QColor(0x10, 0x20, 0x30)) << c.value;
        }
    }
    gauge.MaxValue = 0; // no range: nothing to show, no division by zero
    EXPECT_EQ(gauge.BarWidth(), 0);
}

TEST(LevelDisplay, AtRestShowsTheCentreLineOnTheBackground)
{
    LevelDisplay display;
    display.resize(50, 21);
    display.SetColors(0x18140A, 0x80FF40); // 0x00BBGGRR
    const QImage shot = display.grab().toImage();
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(0x0A, 0x14, 0x18));
    // With 21 rows the middle is row 10; row 9 must still be background.
    EXPECT_EQ(shot.pixelColor(25, 9), QColor(0x0A, 0x14, 0x18));
    EXPECT_EQ(shot.pixelColor(0, 10), QColor(0x40, 0xFF, 0x80));
    EXPECT_EQ(shot.pixelColor(49, 10), QColor(0x40, 0xFF, 0x80));
}
