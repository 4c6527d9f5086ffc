// The main window on a real X server: the shaped, skinned window with its controls where the
// skin puts them. Runs only where an X display is present (the test command provides Xvfb).
#include "app/KIVMainForm.h"
#include "fakes/TempDir.h"
#include "base/Graphics.h"
#include "skins/ProControls.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QImage skinBitmap(const TKIVForm &form, const char *file)
{
    return QImage(QString::fromStdString(form.SkinPicturePath(file)));
}

bool sameColour(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 && std::abs(qBlue(a) - qBlue(b)) <= 8;
}

// The share of a bitmap's pixels (every third in each direction) that the shot shows at `at`.
double matchingShare(const QImage &shot, const QPoint &at, const QImage &picture)
{
    int matching = 0, checked = 0;
    for (int y = 1; y < picture.height() - 1; y += 3)
        for (int x = 1; x < picture.width() - 1; x += 3) {
            ++checked;
            const QPoint p(at.x() + x, at.y() + y);
            matching += shot.rect().contains(p) && sameColour(shot.pixel(p), picture.pixel(x, y));
        }
    return checked ? double(matching) / checked : 0.0;
}

} // namespace

TEST(MainWindowScreen, SkinnedShapedWindowShowsEveryControlAtItsSkinPosition)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    TKIVForm form;
    ASSERT_FALSE(form.Window.FStartFailed);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::qWait(300);
    QScreen *screen = form.screen();
    const QImage shot = screen->grabWindow(0, form.x(), form.y(), form.width(), form.height()).toImage();
    ASSERT_EQ(shot.size(), QSize(641, 461));
    const QString keep = qEnvironmentVariable("QUORVEL_SCREENSHOT");
    if (!keep.isEmpty())
        shot.save(keep);

    // The outline: outside the stepped corner the desktop shows, inside the skin's background.
    const QImage background = skinBitmap(form, "KIVA.bmp");
    ASSERT_FALSE(background.isNull());
    EXPECT_TRUE(sameColour(shot.pixel(320, 230), background.pixel(320, 230)) ||
                !sameColour(shot.pixel(320, 230), shot.pixel(0, 0)));
    EXPECT_FALSE(sameColour(shot.pixel(0, 0), background.pixel(0, 0)) && sameColour(shot.pixel(0, 0), shot.pixel(320, 230)));

    // Each transport button shows its normal picture at its skin position.
    const struct { TProImage *button; const char *bitmap; } buttons[] = {
        {form.Panel.playButton, "PlayM.bmp"}, {form.Panel.recButton, "RecM.bmp"}, {form.Panel.stopButton, "StopM.bmp"},
        {form.Panel.PauseButton, "PauseM.bmp"}, {form.Panel.fileButton, "FileM.bmp"}, {form.Panel.VolPlusButton, "VolPlusM.bmp"},
    };
    for (const auto &b : buttons) {
        SCOPED_TRACE(b.bitmap);
        ASSERT_TRUE(b.button);
        const QImage picture = skinBitmap(form, b.bitmap);
        ASSERT_FALSE(picture.isNull());
        EXPECT_GT(matchingShare(shot, b.button->pos(), picture), 0.9);
    }

    // The level display at rest in the skin's colours, its centre line across it.
    const QWidget *levels = form.findChild<QWidget *>(QStringLiteral("PaintBox1"));
    const QWidget *line = form.findChild<QWidget *>(QStringLiteral("Shape2"));
    ASSERT_TRUE(levels && line);
    const QRgb levelBackground = ColorToQColor(form.Panel.FGraphicAnalyserBGColor).rgb();
    const QRgb pen = ColorToQColor(form.Panel.FGraphicAnalyserPlFGColor).rgb();
    EXPECT_TRUE(sameColour(shot.pixel(levels->x() + 10, levels->y() + 4), levelBackground));
    EXPECT_TRUE(sameColour(shot.pixel(levels->x() + levels->width() - 10, levels->y() + 4), levelBackground));
    EXPECT_TRUE(sameColour(shot.pixel(line->x() + line->width() / 2, line->y()), pen));
}


namespace {

// Starts the program with settings, data and runtime folders of its own under fresh, on the X
// server and without a sound device.
void StartWithFreshSettings(QProcess &program, const TempDir &fresh)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QUORVEL_AUDIO", "none");
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "HOME"}) {
        const QString dir = QString::fromStdString(fresh.file(name));
        QDir().mkpath(dir);
        env.insert(name, dir);
    }
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(QUORVEL_BIN_DIR "/quorvel"), {});
}

} // namespace

TEST(MainWindowScreen, TheProgramStartsOnAnEmptyConfigurationWithItsSkinnedWindow)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    // Where the Default skin puts the Play button, and its picture.
    TKIVForm layout;
    const QPoint play = layout.Panel.playButton->pos();
    const QImage picture = skinBitmap(layout, "PlayM.bmp");
    ASSERT_FALSE(picture.isNull());
    // A moment after the window is first drawn, the start-up box covers it in its outline.
    const QImage infoBox = skinBitmap(layout, "InfoRec.bmp");
    ASSERT_FALSE(infoBox.isNull());

    TempDir fresh;
    QProcess program;
    StartWithFreshSettings(program, fresh);
    ASSERT_TRUE(program.waitForStarted());
    // On an empty configuration the window stands at 30, 30.
    QScreen *screen = QGuiApplication::primaryScreen();
    QImage shot;
    QElapsedTimer waited;
    waited.start();
    bool shown = false;
    while (!shown && waited.elapsed() < 20000 && program.state() == QProcess::Running) {
        QTest::qWait(200);
        shot = screen->grabWindow(0, 30, 30, 641, 461).toImage();
        shown = matchingShare(shot, play, picture) > 0.9 || matchingShare(shot, QPoint(0, 0), infoBox) > 0.8;
    }
    program.kill();
    program.waitForFinished();
    EXPECT_TRUE(shown) << "the program's window with the skin's Play button did not appear at 30, 30";
}

// Where the machine has no sound card, the start says nothing about it on the terminal (the
// mixer simply stays closed); the window's later start work has run by the time the program
// registered its document type.
TEST(MainWindowScreen, AStartWithoutASoundCardPrintsNothingAboutTheCard)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    TempDir fresh;
    QProcess program;
    StartWithFreshSettings(program, fresh);
    ASSERT_TRUE(program.waitForStarted());
    const QString registered = QString::fromStdString(fresh.file("XDG_DATA_HOME")) + "/applications/quorvel.desktop";
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(registered) && waited.elapsed() < 20000 && program.state() == QProcess::Running)
        QTest::qWait(100);
    ASSERT_TRUE(QFile::exists(registered));
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(10000));
    const QString printed = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_FALSE(printed.contains(QLatin1String("cannot find card"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QLatin1String("ALSA lib"))) << printed.toStdString();
}
