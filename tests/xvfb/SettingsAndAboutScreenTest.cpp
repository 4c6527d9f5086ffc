// Options > "Settings ..." and Help > "About" chosen as a person chooses them, with xdotool on
// the X server: the skin's menu button clicked, the item clicked in the menu that opens, and Esc
// typed in the window that appears, each button and key held for about 80 ms. On failure a
// screenshot is kept in the test's working folder and its path printed.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>

#include "ScreenTestSupport.h"
#include "app/FormFolders.h"
#include "app/KIVMainForm.h"
#include "app/QxSettingsForm.h"
#include "skins/ProControls.h"

namespace {

class SettingsAndAboutScreen : public WindowInTestFolders {
protected:
    void TearDown() override
    {
        if (HasFailure())
            SaveFailureScreenshot("SettingsAndAboutScreen");
        WindowInTestFolders::TearDown();
    }
    // Runs xdotool with its arguments; the program waits for it while the X server queues what
    // it did.
    static bool Xdo(const QStringList &arguments)
    {
        QProcess xdo;
        xdo.start(QStringLiteral("xdotool"), arguments);
        return xdo.waitForFinished(5000) && xdo.exitCode() == 0;
    }
    static void Click(const QPoint &at)
    {
        Xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("sleep"),
             QStringLiteral("0.08"), QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"),
             QStringLiteral("0.08"), QStringLiteral("mouseup"), QStringLiteral("1")});
    }
    static void Press(const char *key)
    {
        Xdo({QStringLiteral("keydown"), QString::fromLatin1(key), QStringLiteral("sleep"), QStringLiteral("0.08"),
             QStringLiteral("keyup"), QString::fromLatin1(key)});
    }
    // Clicks the menu button, then the item in the menu it opens, then types Esc in the modal
    // window the item opened. Returns that window's title ("" when none opened) and whether it
    // closed again.
    std::pair<QString, bool> ChooseAndEscape(TProImage *menuButton, QMenu *expected, const char *item)
    {
        QString title;
        bool menuSeen = false, escaped = false;
        QTimer watch;
        watch.setInterval(50);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                if (menuSeen)
                    return;
                menuSeen = true;
                EXPECT_EQ(menu, expected);
                QAction *action = menu->findChild<QAction *>(QString::fromLatin1(item));
                if (!action) {
                    ADD_FAILURE() << item;
                    menu->close();
                    return;
                }
                Click(menu->mapToGlobal(menu->actionGeometry(action).center()));
                return;
            }
            QWidget *window = QApplication::activeModalWidget();
            if (!window || escaped)
                return;
            title = window->windowTitle();
            window->activateWindow();
            if (!WaitFor([window] { return window->isActiveWindow(); }, 2000))
                return; // not yet the focus: the next tick tries again
            escaped = true;
            Press("Escape");
        });
        watch.start();
        Click(menuButton->mapToGlobal(menuButton->rect().center()));
        WaitFor([&] { return escaped && !QApplication::activeModalWidget(); }, 10000);
        watch.stop();
        return {title, escaped && !QApplication::activeModalWidget()};
    }
};

} // namespace

TEST_F(SettingsAndAboutScreen, OptionsSettingsAndHelpAboutOpenAndEscCloses)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs xdotool";
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->activateWindow();
    QTest::qWait(200);

    const int packBefore = form->Settings.FPackCassette == "YES";
    auto [settings, settingsClosed] = ChooseAndEscape(form->Panel.optionsButton, form->FMenus.OptionsMenu, "Settings3");
    EXPECT_EQ(settings, QStringLiteral("Settings"));
    EXPECT_TRUE(settingsClosed);
    ASSERT_NE(QxSettingsForm, nullptr);
    EXPECT_FALSE(QxSettingsForm->isVisible());
    EXPECT_FALSE(QxSettingsForm->FOk);
    EXPECT_EQ(form->Settings.FPackCassette == "YES", packBefore);

    QTest::qWait(200);
    auto [about, aboutClosed] = ChooseAndEscape(form->Panel.helpButton, form->FMenus.HelpMenu, "About3");
    EXPECT_EQ(about, QStringLiteral("About Quorvel "));
    EXPECT_TRUE(aboutClosed);
}
