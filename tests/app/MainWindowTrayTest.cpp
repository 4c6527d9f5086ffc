// The main window's tray icon on a desktop without a tray: the icon follows the NoTray setting,
// the window is never hidden without a tray to bring it back from, and the tray menu's items
// follow the recorder.
#include "app/KIVMainForm.h"
#include "app/TrayIconEx.h"

#include <QAction>
#include <QMenu>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>

TEST(MainWindowTray, IconFollowsTheSettingAndTheWindowStaysReachable)
{
    // The icon gets its picture before it is shown: shown without one, the tray warns.
    static QStringList warnings;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { warnings << text; });
    TKIVForm form;
    form.SetNoTray(false);
    qInstallMessageHandler(previous);
    ASSERT_FALSE(form.Window.FStartFailed);
    const QStringList trayWarnings = warnings.filter(QStringLiteral("QSystemTrayIcon"));
    EXPECT_TRUE(trayWarnings.isEmpty()) << trayWarnings.join('\n').toStdString();
    ASSERT_NE(form.Tray.SysTrayIcon, nullptr);
    EXPECT_TRUE(form.Tray.SysTrayIcon->IconVisible());
    EXPECT_EQ(form.Tray.SysTrayIcon->Hint(), QStringLiteral("Quorvel"));
    EXPECT_FALSE(form.Tray.SysTrayIcon->Icon().isNull()) << "idle1.ico from the program folder";
    form.SetNoTray(true);
    EXPECT_FALSE(form.Tray.SysTrayIcon->IconVisible());
    EXPECT_FALSE(form.Tray.Available());

    form.SetNoTray(false);
    if (TTrayIconEx::Available())
        GTEST_SKIP() << "this desktop has a tray";
    EXPECT_FALSE(form.Tray.Available()) << "an icon with no tray to show it counts as no tray";
    form.show();
    form.HideMainForm();
    EXPECT_TRUE(form.isVisible());
}

TEST(MainWindowTray, MenuFollowsTheRecorderAndPlayWaitsForTheMenuToClose)
{
    TKIVForm form;
    ASSERT_FALSE(form.Window.FStartFailed);
    form.TrayIcon();
    auto item = [&](const char *name) { return form.Tray.PopupMenu1->findChild<QAction *>(QString::fromLatin1(name)); };
    form.PopupMenu1Popup();
    EXPECT_EQ(item("Play1")->text(), QStringLiteral("Play Section"));
    EXPECT_EQ(item("Record1")->text(), QStringLiteral("Start Recording"));
    EXPECT_TRUE(item("Record1")->isEnabled());
    form.FPlaying = true;
    form.PopupMenu1Popup();
    EXPECT_EQ(item("Play1")->text(), QStringLiteral("Stop Section"));
    EXPECT_FALSE(item("Record1")->isEnabled());
    form.FPlaying = false;

    form.Play1Click();
    EXPECT_TRUE(form.Tray.Timer4->isActive());
    EXPECT_EQ(form.Tray.Timer4->interval(), 1000);
    EXPECT_EQ(form.Tray.FTimer4Tag, 2);
    form.Tray.Timer4->stop();
    form.PopupMenu1Popup();
    form.Record1Click();
    EXPECT_EQ(form.Tray.FTimer4Tag, 1);
    form.Tray.Timer4->stop();
}
