#pragma once
// The right-to-left rules every Unicode control's caption follows: on a right-to-left control
// the alignment is mirrored (left becomes right, right left, centred stays) and the text reads
// right to left.
#include "Components/Uc/UcClasses.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

// Paints a control, white where the caption leaves no ink, with that caption, alignment and
// layout direction; 200 pixels wide.
using CaptionPainter = std::function<QImage(const WideString &caption, Qt::Alignment, Qt::LayoutDirection)>;

inline void ExpectRightToLeftCaptionRules(const CaptionPainter &paint)
{
    // The columns where the caption left ink, as (first, last).
    const auto ink = [](const QImage &image) {
        int first = image.width(), last = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        return std::pair(first, last);
    };
    const struct {
        const char *what;
        Qt::Alignment alignment;
        Qt::LayoutDirection direction;
        bool leftHalf, rightHalf;
    } cases[] = {
        {"left", Qt::AlignLeft, Qt::LeftToRight, true, false},
        {"left, right to left", Qt::AlignLeft, Qt::RightToLeft, false, true},
        {"right", Qt::AlignRight, Qt::LeftToRight, false, true},
        {"right, right to left", Qt::AlignRight, Qt::RightToLeft, true, false},
        {"centred, right to left", Qt::AlignHCenter, Qt::RightToLeft, true, true},
    };
    for (const auto &c : cases) {
        const auto [first, last] = ink(paint(u"W", c.alignment, c.direction));
        ASSERT_LE(first, last) << c.what;
        EXPECT_EQ(first < 100, c.leftHalf) << c.what;
        EXPECT_EQ(last >= 100, c.rightHalf) << c.what;
    }
    // Read right to left, a full stop after a Latin word stands on the word's left.
    EXPECT_EQ(paint(u"Ab.", Qt::AlignHCenter, Qt::RightToLeft), paint(u".Ab", Qt::AlignHCenter, Qt::LeftToRight));
    EXPECT_NE(paint(u"Ab.", Qt::AlignHCenter, Qt::LeftToRight), paint(u".Ab", Qt::AlignHCenter, Qt::LeftToRight));
}
