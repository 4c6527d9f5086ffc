// The Help menu's links, the About box and the volume windows used as a person uses them, with the
// desktop's opener (xdg-open) and the volume window (pavucontrol) replaced on PATH by scripts that
// write down the arguments they were given.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <X11/keysym.h>

#include "XTestKeyboard.h"
#include "app/FormFolders.h"
#include "app/KIVMainForm.h"

namespace {

class LinksAndVolumeScreen : public WindowInTestFolders {
protected:
    void SetUp() override
    {
        bin = tools.path() + "/bin";
        QDir().mkpath(QString::fromStdString(bin));
        for (const char *name : {"xdg-open", "pavucontrol"}) {
            const QString script = QString::fromStdString(bin + "/" + name);
            QFile f(script);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '%1'\n")
                        .arg(QString::fromStdString(Log(name)))
                        .toUtf8());
            f.close();
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        savedPath = qgetenv("PATH");
        qputenv("PATH", QByteArray::fromStdString(bin) + ":" + savedPath);
        WindowInTestFolders::SetUp();
    }
    void TearDown() override
    {
        WindowInTestFolders::TearDown();
        qputenv("PATH", savedPath);
    }
    std::string Log(const char *name) const { return tools.path() + "/" + name + ".log"; }
    // The lines a replaced program wrote, once it has written some.
    QStringList Lines(const char *name, int ms = 5000) const
    {
        QElapsedTimer t;
        t.start();
        QStringList lines;
        do {
            QTest::qWait(50);
            QFile f(QString::fromStdString(Log(name)));
            if (f.open(QIODevice::ReadOnly))
                lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        } while (lines.isEmpty() && t.elapsed() < ms);
        return lines;
    }
    void Forget(const char *name) const { QFile::remove(QString::fromStdString(Log(name))); }
    void Choose(QMenu *menu, const char *item)
    {
        QAction *action = menu->findChild<QAction *>(QString::fromLatin1(item));
        ASSERT_TRUE(action) << item;
        action->trigger();
    }

    TempDir tools;
    std::string bin;
    QByteArray savedPath;
    XTestKeyboard x;
};

} // namespace

TEST_F(LinksAndVolumeScreen, HelpLinksAboutBoxAndVolumeWindows)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !x.Ok())
        GTEST_SKIP() << "needs an X server with XTest";
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    Choose(form->FMenus.HelpMenu, "Homepage2");
    QStringList lines = Lines("xdg-open");
    ASSERT_EQ(lines.size(), 1);
    const QUrl home(lines[0], QUrl::StrictMode);
    EXPECT_TRUE(home.isValid());
    EXPECT_TRUE(home.scheme() == "https" || home.scheme() == "http") << lines[0].toStdString();

    Forget("xdg-open");
    Choose(form->FMenus.HelpMenu, "Support2");
    lines = Lines("xdg-open");
    ASSERT_EQ(lines.size(), 1);
    const QUrl mail(lines[0], QUrl::StrictMode);
    EXPECT_EQ(mail.scheme(), "mailto");
    EXPECT_TRUE(QUrlQuery(mail).queryItemValue("subject", QUrl::FullyDecoded).startsWith("Support request:"));

    // About opens and Esc, typed on the X server, closes it.
    QString title;
    QTimer::singleShot(300, [&] {
        QWidget *about = QApplication::activeModalWidget();
        if (about) {
            title = about->windowTitle();
            about->activateWindow();
            QTest::qWait(200);
            x.Type({XK_Escape});
        }
    });
    QElapsedTimer t;
    t.start();
    Choose(form->FMenus.HelpMenu, "About3");
    EXPECT_EQ(title, "About Quorvel ");
    EXPECT_LT(t.elapsed(), 5000);

    // The volume windows, each on its tab.
    const std::pair<const char *, const char *> items[] = {{"Playback1", "--tab=3"}, {"Recording1", "--tab=4"}};
    for (const auto &[item, tab] : items) {
        Forget("pavucontrol");
        Choose(form->FMenus.OptionsMenu, item);
        EXPECT_EQ(Lines("pavucontrol"), QStringList{tab}) << item;
    }
}
