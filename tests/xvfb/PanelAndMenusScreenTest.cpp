// The main window driven as a person drives it, with real pointer events on an X server: the
// skin's Record, Stop and Play buttons make and play a section, and "Save As ..." chosen from the
// File menu (opened from its skin button) saves the document. On failure a screenshot is kept
// in the test's working folder and its path printed.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>

#include "ScreenTestSupport.h"
#include "XTestKeyboard.h"
#include "app/FormFolders.h"
#include "app/KIVMainForm.h"
#include "base/SysUtils.h"
#include "platform/AudioPending.h"
#include "platform/AudioVirtualCard.h"

namespace {

class PanelAndMenusScreen : public WindowInTestFolders {
protected:
    void TearDown() override
    {
        if (HasFailure())
            SaveFailureScreenshot("PanelAndMenusScreen");
        Audio::DeliverPending();
        WindowInTestFolders::TearDown();
        card.Reset();
    }

    // Clicks the middle of a control of the window with the X server's pointer.
    void ClickControl(const char *name)
    {
        if (const std::optional<QPoint> at = ControlCentre(*form, name)) {
            x.Click(at->x(), at->y());
            QTest::qWait(150);
        }
    }

    VirtualSoundCard &card = VirtualSoundCard::Instance();
    XTestKeyboard x;
};

} // namespace

TEST_F(PanelAndMenusScreen, RecordStopPlayAndSaveAsFromTheFileMenu)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !x.Ok())
        GTEST_SKIP() << "needs an X server with XTest";
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->activateWindow();
    QTest::qWait(200);

    // Record a second and stop: one section.
    ClickControl("recButton");
    ASSERT_TRUE(form->FRecording);
    card.RunFor(1000);
    ClickControl("stopButton");
    ASSERT_FALSE(form->FRecording);
    ASSERT_EQ(form->Doc().FSectionCount, 1);
    const int64_t bytes = form->Doc().GetMessageEnd() - form->Doc().GetMessageStart();
    EXPECT_EQ(bytes, int64_t(form->Doc().FSampleRate) * form->Doc().CassChannels * form->Doc().CassBits / 8);

    // Play it to its end.
    card.Output.clear();
    ClickControl("playButton");
    // The click waits in the queue while Stop's last writes finish with the window going on.
    ASSERT_TRUE(WaitFor([&] { return form->FPlaying; }));
    card.RunFor(1500);
    EXPECT_TRUE(WaitFor([&] { return !form->FPlaying; }));
    EXPECT_EQ(static_cast<int64_t>(card.Output.size()), bytes);

    // File menu from its button, then "Save As ..." clicked in it.
    const std::string target = docs.path() + "/Clicked.kiv";
    boxes->saveFile = [&](std::string &fileName) {
        fileName = target;
        return true;
    };
    QMenu *shown = nullptr;
    QTimer chooser;
    chooser.setInterval(50);
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || shown)
            return;
        shown = menu;
        QAction *item = menu->findChild<QAction *>(QStringLiteral("SaveAs1"));
        const QPoint at = menu->mapToGlobal(menu->actionGeometry(item).center());
        x.Click(at.x(), at.y());
    });
    chooser.start();
    ClickControl("fileButton");
    EXPECT_TRUE(WaitFor([&] { return FileExists(target); }));
    chooser.stop();
    EXPECT_EQ(shown, form->FMenus.FileMenu);
    EXPECT_FALSE(form->Doc().FModified);
    EXPECT_EQ(form->Doc().CurrentKIVFile, target);
}
