// Where the hint window appears: below the pointer, and kept on the screen near its edges.
#include "Components/Uc/UcControls.h"
#include "Components/Uc/UcForms.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

TEST(UcHintPlacement, HintStaysOnTheScreenNearItsEdges)
{
    TUcHintManager::Install();
    TUcForm form;
    form.resize(200, 100);
    auto *button = new QPushButton(&form);
    // Long enough to need more than a quarter of the screen's width.
    UcControl_SetHint(button, u"Records the lecture from the microphone into a new section at the end of the document");
    form.show();
    const QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    TUcHintManager &hints = TUcHintManager::Instance();

    // The pointer positions lie 2 pixels from an edge, so a hint placed 20 below cannot fit at the
    // bottom. On a screen whose last row is 1079, the pointer is at 1077 and the hint would start
    // at 1097, so it is flipped above.
    const struct {
        const char *where;
        QPoint pointer;
        bool above; // flipped above the pointer
    } cases[] = {
        {"middle", area.center(), false},
        {"bottom edge", QPoint(area.center().x(), area.bottom() - 2), true},
        {"right edge", QPoint(area.right() - 2, area.center().y()), false},
        {"bottom-right corner", area.bottomRight() - QPoint(2, 2), true},
        {"top-left corner", area.topLeft(), false},
    };
    for (const auto &c : cases) {
        // The same hint is shown again for each position without being cancelled, so a window that
        // is already visible has to move too.
        ASSERT_TRUE(hints.ShowHintFor(button, c.pointer)) << c.where;
        const QRect shown = hints.HintWindow()->geometry();
        EXPECT_TRUE(area.contains(shown)) << c.where << ": " << shown.x() << "," << shown.y() << " "
                                          << shown.width() << "x" << shown.height();
        if (c.above)
            EXPECT_LT(shown.bottom(), c.pointer.y()) << c.where << ": the text under the pointer stays clear";
        else
            EXPECT_EQ(shown.top(), c.pointer.y() + 20) << c.where;
        // The left edge is only compared when the hint fits to the right of the pointer. At the
        // right edge there are 2 pixels of room, so the hint has to move left and just the
        // containment check applies.
        if (shown.width() < area.right() - c.pointer.x()) {
            EXPECT_EQ(shown.left(), c.pointer.x()) << c.where << ": moved only when it does not fit";
        }
    }
    hints.CancelHint();
}
