// The tray icon component without a desktop tray: hints, clicks told apart from double clicks,
// the menu, and a main window that is never hidden where no tray could bring it back.
#include "app/TrayIconEx.h"
#include "app/MainMenus.h"
#include "fakes/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

TEST(TrayIconEx, HintShowsItsFirst127Characters)
{
    QWidget owner;
    TTrayIconEx tray(&owner);
    tray.SetHint(QString(200, QLatin1Char('x')));
    // The cut applies to the shown text only; the component keeps all 200 characters.
    EXPECT_EQ(tray.Hint().size(), 200);
    EXPECT_EQ(tray.ShownHint().size(), 127);
    EXPECT_EQ(tray.Tray()->toolTip().size(), 127);
    tray.SetShowHint(false);
    // Turning the hint off empties the tooltip without the caller having to clear the hint itself.
    EXPECT_TRUE(tray.Tray()->toolTip().isEmpty());
    tray.SetShowHint(true);
    tray.SetHint(QStringLiteral("Quorvel"));
    EXPECT_EQ(tray.Tray()->toolTip(), QStringLiteral("Quorvel"));
}

TEST(TrayIconEx, PictureFromFileAndUnreadableFile)
{
    QWidget owner;
    TTrayIconEx tray(&owner);
    TempDir dir;
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const QString file = QString::fromStdString(dir.path() + "/play.png");
    ASSERT_TRUE(picture.save(file));
    EXPECT_TRUE(tray.LoadIcon(file));
    EXPECT_FALSE(tray.Tray()->icon().isNull());
    EXPECT_FALSE(tray.LoadIcon(QString::fromStdString(dir.path() + "/missing.ico")));
    // A failed load does not keep the earlier picture: the icon set from play.png just above is
    // gone as well.
    EXPECT_TRUE(tray.Tray()->icon().isNull()) << "sent without a picture";
}

TEST(TrayIconEx, SingleClickWaitsForTheDoubleClickTime)
{
    QWidget owner;
    TTrayIconEx tray(&owner);
    int clicks = 0, doubleClicks = 0;
    tray.OnClick = [&](TTrayIconEx &) { ++clicks; };
    tray.OnDblClick = [&](TTrayIconEx &) { ++doubleClicks; };

    // A first click may be half of a double click, so nothing is counted yet. The click comes once
    // the double click time has run out; the extra second leaves room for a slow machine.
    tray.Activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks == 1; }, QApplication::doubleClickInterval() + 1000));

    // A double click arrives as Trigger followed by DoubleClick, and the second must call off the
    // click the first left waiting. The wait outlasts the interval so that a click not called off
    // would still be counted.
    tray.Activated(QSystemTrayIcon::Trigger);
    tray.Activated(QSystemTrayIcon::DoubleClick);
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_EQ(clicks, 1) << "a double click is no click";
    EXPECT_EQ(doubleClicks, 1);

    // OnDblClick is still set here, so it is Enabled alone that keeps the count at 1.
    tray.Enabled = false;
    tray.Activated(QSystemTrayIcon::DoubleClick);
    EXPECT_EQ(doubleClicks, 1);
}

TEST(TrayIconEx, WithoutDoubleClickHandlerTheClickComesAtOnce)
{
    QWidget owner;
    TTrayIconEx tray(&owner);
    int clicks = 0;
    tray.OnClick = [&](TTrayIconEx &) { ++clicks; };
    // No OnDblClick is set, so there is nothing to wait for: the count is 1 before any event loop
    // has run.
    tray.Activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(clicks, 1);
}

TEST(TrayIconEx, WithoutATrayTheWindowIsMinimisedNotHidden)
{
    // Where a tray exists HideMainForm may really hide the window, so the expectations below hold
    // only without one.
    if (TTrayIconEx::Available())
        GTEST_SKIP() << "this desktop has a tray";
    QWidget owner;
    owner.show();
    TTrayIconEx tray(&owner);
    // Asking for the icon does not make a tray available, so HideMainForm must still choose to
    // minimise.
    tray.SetIconVisible(true);
    tray.HideMainForm();
    EXPECT_TRUE(owner.isVisible());
    EXPECT_TRUE(owner.isMinimized());
    tray.ShowMainForm();
    EXPECT_TRUE(owner.isVisible());
    EXPECT_FALSE(owner.isMinimized());
}

TEST(TrayIconEx, HiddenWindowComesBack)
{
    QWidget owner;
    TTrayIconEx tray(&owner);
    // The window is minimised and hidden at once. Merely showing it would bring it back still
    // minimised, so ShowMainForm has to undo both.
    owner.showMinimized();
    owner.hide();
    tray.ShowMainForm();
    EXPECT_TRUE(owner.isVisible());
    EXPECT_FALSE(owner.isMinimized());
}

TEST(TrayMenu, ItemsInOrder)
{
    QWidget owner;
    QMenu *menu = CreateTrayMenu(&owner);
    TTrayIconEx tray(&owner);
    tray.SetPopupMenu(menu);
    EXPECT_EQ(tray.Tray()->contextMenu(), menu);
    QStringList shown;
    // Each item becomes name=text and each separator "-", so one comparison covers the order, the
    // object names, the captions and the grouping.
    for (QAction *action : menu->actions())
        shown << (action->isSeparator() ? QStringLiteral("-") : action->objectName() + QLatin1Char('=') + action->text());
    EXPECT_EQ(shown.join(QLatin1Char('|')),
              QStringLiteral("ShowMainWindow1=Show KIV|AlwaysonTop2=Always on Top|-|Record1=Start Recording|-|"
                             "Play1=Play Section|Loop1=Loop Section|TranscriptionMode2=Transcription Mode|-|"
                             "Settings1=Settings ...|Help1=Help|-|About1=About KIV|-|Exit1=Exit"));
    EXPECT_EQ(menu->findChild<QAction *>(QStringLiteral("Help1"))->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_TRUE(menu->findChild<QAction *>(QStringLiteral("Loop1"))->isCheckable());
    // The menu goes while the tray still refers to it; PopupMenu() must then give null and not a
    // dangling pointer.
    delete menu;
    EXPECT_EQ(tray.PopupMenu(), nullptr);
}
