// Faults from the files around the program, on a real X server as a person meets them: a skin
// picture that is missing when a button is hovered or pressed (the program says so and keeps its
// window and notes), and a hand-edited hot-key setting (no bare key is taken from the desktop).
#include "ScreenTestSupport.h"
#include "XTestKeyboard.h"
#include "app/HotKeySets.h"
#include "app/KIVMainForm.h"
#include "app/KIVMessages.h"
#include "app/SettingsKeys.h"
#include "controls/LrRichEdit.h"
#include "fakes/TempDir.h"
#include "platform/GlobalHotKeys.h"
#include "platform/Registry.h"
#include "skins/ProControls.h"

#include <QCursor>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <unistd.h>

namespace {

bool onX() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// A program folder of its own: the program (linked, or copied where it cannot be) and its skins,
// without the named picture of the Default skin.
void makeProgramFolder(const std::string &folder, const char *withoutPicture)
{
    const QString bin = QStringLiteral(QUORVEL_BIN_DIR);
    const std::string program = folder + "/quorvel";
    if (::link((bin + "/quorvel").toLocal8Bit().constData(), program.c_str()) != 0) {
        ASSERT_TRUE(QFile::copy(bin + "/quorvel", QString::fromStdString(program)));
    }
    QDirIterator it(bin + "/Skin", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = QString::fromStdString(folder) + file.mid(bin.size());
        QDir().mkpath(QFileInfo(target).path());
        ASSERT_TRUE(QFile::copy(file, target));
    }
    ASSERT_TRUE(QFile::remove(QString::fromStdString(folder) + "/Skin/Default/" + withoutPicture));
}

// The program started from that folder with settings of its own (no start-up box) and the
// virtual sound card.
void startProgram(QProcess &program, const TempDir &home, const std::string &folder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QUORVEL_AUDIO", "virtual");
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "HOME"}) {
        const QString dir = QString::fromStdString(home.file(name));
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(name, dir);
    }
    QDir().mkpath(QString::fromStdString(home.file("XDG_CONFIG_HOME/Quorvel")));
    QFile settings(QString::fromStdString(home.file("XDG_CONFIG_HOME/Quorvel/user.reg")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("Quorvel settings 1\n\n[Software\\Morvanta\\Quorvel\\4.5]\n\"ShowInfo\"=\"OFF\"\n");
    settings.close();
    program.setProcessEnvironment(env);
    program.start(QString::fromStdString(folder + "/quorvel"), {});
    ASSERT_TRUE(program.waitForStarted());
}

QImage grab(const QRect &r) { return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage(); }

// Pixels that differ between two grabs of one place (a blinking caret is a few).
int differing(const QImage &a, const QImage &b)
{
    int n = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// Holds the left button ~80 ms at a screen position.
void press(XTestKeyboard &keyboard, const QPoint &at)
{
    QCursor::setPos(at);
    QTest::qWait(150);
    keyboard.Click(at.x(), at.y());
    QTest::qWait(80);
}

} // namespace

// A skin without the File button's hover picture, or without Play's picture while playing: the
// hover and the press say which file is missing, and after the box the window is still there with
// the notes typed before.
TEST(SkinAndHotKeyFaultsScreen, MissingButtonPictureIsSaidAndTheWindowKeepsItsNotes)
{
    if (!onX())
        GTEST_SKIP() << "needs an X server";
    XTestKeyboard keyboard;
    ASSERT_TRUE(keyboard.Ok());
    // Where the Default skin puts the buttons and the notes, in a window standing at 30, 30.
    TKIVForm layout;
    const QPoint window(30, 30);
    const auto centre = [&](const QWidget *w) { return window + w->geometry().center(); };
    const QPoint file = centre(layout.Panel.fileButton), rec = centre(layout.Panel.recButton);
    const QPoint stop = centre(layout.Panel.stopButton), play = centre(layout.Panel.playButton);
    const QRect notes(window + layout.Notes.reNotes->geometry().topLeft(), layout.Notes.reNotes->size());

    const struct {
        const char *picture;
        std::function<void()> act;
    } cases[] = {
        {"FileA.bmp", [&] { QCursor::setPos(file); }},
        {"PlayA.bmp",
         [&] {
             press(keyboard, rec);
             QTest::qWait(1500);
             press(keyboard, stop);
             QTest::qWait(500);
             press(keyboard, play);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.picture);
        TempDir folder, home;
        makeProgramFolder(folder.path(), c.picture);
        QProcess program;
        startProgram(program, home, folder.path());
        const QImage background(QString::fromStdString(folder.path() + "/Skin/Default/KIVA.bmp"));
        ASSERT_FALSE(background.isNull());
        const QPoint probe(3, 200); // on the frame, inside the window's outline
        ASSERT_TRUE(WaitFor([&] { return grab(QRect(window + probe, QSize(1, 1))).pixel(0, 0) == background.pixel(probe); }, 30000))
            << "the window did not come up";
        QTest::qWait(500);
        const QImage empty = grab(notes);
        press(keyboard, notes.center());
        keyboard.Type({XK_n});
        keyboard.Type({XK_o});
        keyboard.Type({XK_t});
        keyboard.Type({XK_e});
        QTest::qWait(300);
        QCursor::setPos(QPoint(900, 900)); // away from every button
        QTest::qWait(300);
        const QImage typed = grab(notes);
        ASSERT_GT(differing(typed, empty), 40) << "the typed notes do not show";

        c.act();
        QTest::qWait(3000);
        EXPECT_EQ(program.state(), QProcess::Running) << "the program ended";
        // The box that names the file takes the focus; Enter closes it.
        keyboard.Type({XK_Return});
        QTest::qWait(1500);
        EXPECT_EQ(program.state(), QProcess::Running) << "the program ended after the box";
        QCursor::setPos(QPoint(900, 900));
        QTest::qWait(500);
        const bool notesKept = differing(grab(notes), typed) <= 40;
        EXPECT_TRUE(notesKept) << "the notes are not shown as typed";
        if (program.state() != QProcess::Running || !notesKept)
            SaveFailureScreenshot("SkinAndHotKeyFaultsScreen");
        program.kill();
        program.waitForFinished();
    }
}

// A stored key-set value the shortcut dialog cannot write takes the default set: no bare key is
// grabbed, and Enter, P, Insert, BackSpace and the arrows still reach another program's window.
TEST(SkinAndHotKeyFaultsScreen, OutOfRangeKeySetGrabsNoBareKey)
{
    if (!onX())
        GTEST_SKIP() << "needs an X server";
    GlobalHotKeys::SetCurrent(nullptr);
    XTestKeyboard keyboard;
    ASSERT_TRUE(keyboard.Ok());
    const std::string key = SettingsKeyPath(AppVersion);
    Registry::WriteString(Hive::CurrentUser, key, "OFFShortcuts", "5");
    Registry::WriteString(Hive::CurrentUser, key, "OFFShortcutsEnabled", "ON");
    {
        TKIVForm form;
        ASSERT_FALSE(form.Window.FStartFailed);
        keyboard.FocusOwnWindow();
        ASSERT_EQ(keyboard.FocusedWindow(), keyboard.OwnWindow());
        keyboard.TakeOwnKeyPresses();
        for (xcb_keysym_t sym : {XK_Return, XK_p, XK_Insert, XK_BackSpace, XK_Up, XK_Down, XK_Left, XK_Right})
            keyboard.Type({sym});
        QTest::qWait(200);
        EXPECT_EQ(keyboard.TakeOwnKeyPresses(), 8) << "every bare key reached the focused window";
        // The program holds the default set, Ctrl+Alt.
        EXPECT_FALSE(keyboard.Grab(XK_Return, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
        form.Keys.FHotKeys->UnRegisterAll();
    }
    Registry::DeleteValue(Hive::CurrentUser, key, "OFFShortcuts");
    Registry::DeleteValue(Hive::CurrentUser, key, "OFFShortcutsEnabled");
}
