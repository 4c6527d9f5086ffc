// The progress window of a long operation on a real X server: the operation runs on the GUI
// thread without returning to the event loop, yet the window must be on the screen with its
// caption and a gauge that moves, while no timer, posted event or input runs inside it.
#include "XWindowPixels.h"
#include "app/ChangeClothesUnit1.h"
#include "app/QtUserInterface.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr QRgb BarColour = qRgb(0xFF, 0x80, 0x00); // the gauge's default bar colour

// Width of the bar on a row of the gauge that the percentage text does not cross.
int BarWidth(const QImage &window)
{
    int width = 0;
    for (int x = 0; x < window.width(); ++x)
        width += (window.pixel(x, 5) & 0xFFFFFF) == (BarColour & 0xFFFFFF);
    return width;
}

// Share of the window's pixels that are not black (an X window nobody painted is black here).
double PaintedShare(const QImage &window)
{
    int painted = 0;
    for (int y = 0; y < window.height(); ++y)
        for (int x = 0; x < window.width(); ++x)
            painted += (window.pixel(x, y) & 0xFFFFFF) != 0;
    return window.isNull() ? 0 : double(painted) / (window.width() * window.height());
}

struct Look {
    int percent; // how far the operation was
    bool viewable;
    double painted;
    int barWidth; // in pixels, of 221
    QString title;
};

// The operation: 100 steps of 15 ms each; the screen is looked at from a second X client right
// after the window is shown and at a few points of the work.
std::vector<Look> RunOperation(XWindowPixels &screen, TChangeClothes &window, const std::function<void()> &step)
{
    const xcb_window_t id = xcb_window_t(window.winId());
    std::vector<Look> looks;
    auto look = [&](int percent) {
        const QImage image = screen.Grab(id, window.width(), window.height());
        looks.push_back({percent, screen.Viewable(id), PaintedShare(image), image.isNull() ? -1 : BarWidth(image),
                         screen.Title(id)});
    };
    look(0);
    for (int done = 1; done <= 100; ++done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        step();
        if (done == 10 || done == 50 || done == 90)
            look(done);
    }
    return looks;
}

void ExpectOnScreen(const std::vector<Look> &looks, const QString &caption)
{
    for (const Look &look : looks) {
        SCOPED_TRACE(look.percent);
        EXPECT_TRUE(look.viewable);
        EXPECT_GT(look.painted, 0.9);
        EXPECT_EQ(look.title, caption);
        // The bar follows the work, at most a couple of steps behind (repaints are spaced out).
        EXPECT_NEAR(look.barWidth, 221 * look.percent / 100, 221 * 6 / 100);
    }
}

} // namespace

// A new window for each operation, as the document commands show it.
TEST(ProgressWindowScreen, LongOperationShowsCaptionAndMovingGaugeWithNothingElseRunning)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    XWindowPixels screen;
    ASSERT_TRUE(screen.Ok());
    QWidget owner;
    owner.resize(300, 200);
    owner.show();
    QCoreApplication::processEvents();

    // Things that must wait until the operation is over.
    bool timerRan = false, postedRan = false;
    QTimer::singleShot(0, &owner, [&] { timerRan = true; });
    QMetaObject::invokeMethod(&owner, [&] { postedRan = true; }, Qt::QueuedConnection);

    std::unique_ptr<IProgress> progress = QtUserInterface().MakeProgress(&owner);
    progress->Begin("Saving...", 100);
    auto *window = owner.findChild<TChangeClothes *>();
    ASSERT_NE(window, nullptr);
    const std::vector<Look> looks = RunOperation(screen, *window, [&] { progress->Advance(1); });
    EXPECT_FALSE(timerRan);
    EXPECT_FALSE(postedRan);
    progress->End();
    ExpectOnScreen(looks, QStringLiteral("Saving..."));

    QCoreApplication::processEvents();
    EXPECT_TRUE(timerRan);
    EXPECT_TRUE(postedRan);
}

// A window kept from an earlier job, which the event loop has already exposed, paints as well.
TEST(ProgressWindowScreen, WindowExposedBeforeTheOperationKeepsPainting)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    XWindowPixels screen;
    ASSERT_TRUE(screen.Ok());
    TChangeClothes window;
    window.Gauge->MaxValue = 100;
    window.ShowStatusNumber(pcDecompressingSection, QStringLiteral("2"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.Refresh();
    const std::vector<Look> looks = RunOperation(screen, window, [&] {
        window.Gauge->AddProgress(1);
        window.Refresh();
    });
    ExpectOnScreen(looks, QStringLiteral("Decompressing Section #2"));
}
