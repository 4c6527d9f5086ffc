// The start-up information box as the user meets it: it opens a moment after the window was
// first drawn unless ShowInfo says "OFF", lies over the main window in its outline, its check box
// writes ShowInfo at once, and Enter, Esc, the OK button and the help keys do what they say;
// "Show Startup Dialog" opens it again. Around it, and around the exact time positioner, a window
// that stays on top leaves the topmost band; the positioner also holds the window still.
#include <gtest/gtest.h>

#include "app/ETPUnit1.h"
#include "app/InfoRecUnit.h"
#include "app/KIVMainForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <functional>

#include "FormFolders.h"
#include "platform/AudioPending.h"
#include "platform/AudioVirtualCard.h"
#include "platform/Shell.h"
#include "skins/ProControls.h"
#include "skins/Skin.h"

namespace {

class InfoRec : public WindowInTestFolders {
protected:
    void TearDown() override
    {
        // The store outlives the window: the next tests start from the defaults again.
        form->DeleteSetting("ShowInfo");
        form->WriteSetting("OnTop", "OFF");
        WindowInTestFolders::TearDown();
    }
    // Lets the box run modally; act gets the box once it shows and must close it.
    void RunBoxWith(std::function<void(TInfoRecForm &)> act)
    {
        boxes->runModal = [this, act](const std::function<int()> &run) {
            QTimer::singleShot(0, [this, act] {
                auto *box = qobject_cast<TInfoRecForm *>(QApplication::activeModalWidget());
                ASSERT_NE(box, nullptr) << "the box is not the modal window";
                mainOnTopWhileOpen = form->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                act(*box);
                if (box->isVisible()) {
                    ADD_FAILURE() << "the box is still open";
                    box->reject();
                }
            });
            return run();
        };
    }
    static void Key(QWidget *to, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = {}, bool repeat = false)
    {
        QKeyEvent event(type, key, modifiers, QString(), repeat);
        QApplication::sendEvent(to, &event);
    }
    QImage SkinImage(const char *file) { return QImage(QString::fromStdString(form->SkinPicturePath(file))).convertToFormat(QImage::Format_RGB32); }
    static QImage Shown(const TProImage *button) { return button->Picture().Image().convertToFormat(QImage::Format_RGB32); }

    bool mainOnTopWhileOpen = false;
};

} // namespace

TEST_F(InfoRec, StartUpStepShowsTheBoxUnlessShowInfoIsOff)
{
    const struct {
        const char *showInfo; // nullptr: not set
        bool shown;
    } cases[] = {{nullptr, true}, {"ON", true}, {"OFF", false}, {"YES", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.showInfo ? c.showInfo : "(unset)");
        if (c.showInfo)
            form->WriteSetting("ShowInfo", c.showInfo);
        else
            form->DeleteSetting("ShowInfo");
        form->DeleteSetting("KIVX");
        boxes->modals.clear();
        form->Window.FStartupInfoPending = true;
        form->Keys.FSkipNextKey = false;
        form->Timer9Timer();
        EXPECT_FALSE(form->Window.FStartupInfoPending);
        // Nobody is at the screen here: the box is not shown and takes no key from the window.
        EXPECT_FALSE(form->Keys.FSkipNextKey);
        EXPECT_EQ(boxes->modals, c.shown ? std::vector<std::string>{"Info"} : std::vector<std::string>{});
        // The settings are saved after the box only.
        EXPECT_EQ(!form->ReadSetting("KIVX").empty(), c.shown);
    }
}

TEST_F(InfoRec, BoxLiesOverTheMainWindowInItsOutlineAndEnterClosesIt)
{
    form->WriteSetting("OnTop", "ON");
    form->ApplyOnTop();
    form->move(70, 50);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    bool checked = false;
    RunBoxWith([&](TInfoRecForm &box) {
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Info"));
        EXPECT_TRUE(box.windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(box.pos(), form->pos());
        EXPECT_EQ(box.size(), form->size());
        // The picture fills the box, cut to the main window's outline.
        EXPECT_EQ(box.Skin1->Picture().Image().size(), box.size());
        EXPECT_EQ(box.Skin1->RegPointsCount(), form->Window.FShapePointCount);
        EXPECT_EQ(box.mask(), form->Panel.RbShapedForm1->Region());
        EXPECT_FALSE(box.mask().contains(QPoint(0, 0)));
        EXPECT_TRUE(box.mask().contains(QPoint(320, 230)));
        checked = box.showagain->isChecked();
        // Enter: the OK button lights while the key is down; its release closes the box, and a
        // repeat's release does not.
        EXPECT_EQ(Shown(box.infoOKButton), SkinImage("InfoOKM.bmp"));
        Key(box.showagain, QEvent::KeyPress, Qt::Key_Return);
        EXPECT_EQ(Shown(box.infoOKButton), SkinImage("InfoOKA.bmp"));
        Key(box.showagain, QEvent::KeyRelease, Qt::Key_Return, {}, true);
        EXPECT_TRUE(box.isVisible());
        Key(box.showagain, QEvent::KeyRelease, Qt::Key_Return);
        EXPECT_FALSE(box.isVisible());
        EXPECT_EQ(Shown(box.infoOKButton), SkinImage("InfoOKM.bmp"));
    });
    form->Keys.FSkipNextKey = false;
    form->AvailableSpace1Click();
    EXPECT_EQ(boxes->modals, std::vector<std::string>{"Info"});
    EXPECT_FALSE(checked);
    // The window left the topmost band while the box was open and is back in it.
    EXPECT_FALSE(mainOnTopWhileOpen);
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(form->Keys.FSkipNextKey);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(InfoRec, CheckBoxWritesShowInfoAtOnceAndTheNextStartShowsNoBox)
{
    std::vector<std::string> whileOpen;
    RunBoxWith([&](TInfoRecForm &box) {
        EXPECT_FALSE(box.showagain->isChecked());
        QTest::mouseClick(box.showagain, Qt::LeftButton);
        whileOpen.push_back(form->ReadSetting("ShowInfo"));
        // The click area beside it toggles the box as well.
        QTest::mouseClick(box.ProMouseRegion1, Qt::LeftButton);
        EXPECT_FALSE(box.showagain->isChecked());
        whileOpen.push_back(form->ReadSetting("ShowInfo"));
        QTest::mouseClick(box.ProMouseRegion1, Qt::LeftButton);
        EXPECT_TRUE(box.showagain->isChecked());
        whileOpen.push_back(form->ReadSetting("ShowInfo"));
        QTest::mouseClick(box.infoOKButton, Qt::LeftButton);
    });
    form->Timer9Timer();
    EXPECT_EQ(whileOpen, (std::vector<std::string>{"OFF", "ON", "OFF"}));
    EXPECT_EQ(form->ReadSetting("ShowInfo"), "OFF");

    // The next start: no box. Chosen from the menu it opens anyway, its box ticked.
    boxes->modals.clear();
    form->Window.FStartupInfoPending = true;
    form->Timer9Timer();
    EXPECT_TRUE(boxes->modals.empty());
    bool checked = false;
    RunBoxWith([&](TInfoRecForm &box) {
        checked = box.showagain->isChecked();
        Key(&box, QEvent::KeyPress, Qt::Key_Escape);
        Key(&box, QEvent::KeyRelease, Qt::Key_Escape);
    });
    form->AvailableSpace1Click();
    EXPECT_EQ(boxes->modals, std::vector<std::string>{"Info"});
    EXPECT_TRUE(checked);
}

// "Show Startup Dialog" chosen with the keyboard: Enter goes down in the menu and comes up in the
// box. Only Enter or Esc pressed in the box closes it.
TEST_F(InfoRec, OnlyAKeyPressedInTheBoxClosesIt)
{
    for (const int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        bool openAfterStrayRelease = false;
        RunBoxWith([&](TInfoRecForm &box) {
            Key(box.showagain, QEvent::KeyRelease, key);
            openAfterStrayRelease = box.isVisible();
            Key(box.showagain, QEvent::KeyPress, key);
            Key(box.showagain, QEvent::KeyRelease, key);
        });
        form->AvailableSpace1Click();
        EXPECT_TRUE(openAfterStrayRelease);
    }
}

TEST_F(InfoRec, HelpKeysOpenTheHelpPageAndBothMenuItemsOpenTheBox)
{
    std::vector<std::string> opened;
    Shell::SetOpener([&](const std::string &target) {
        opened.push_back(target);
        return true;
    });
    RunBoxWith([&](TInfoRecForm &box) {
        Key(box.showagain, QEvent::KeyRelease, Qt::Key_F1);
        Key(&box, QEvent::KeyRelease, Qt::Key_F11);
        Key(&box, QEvent::KeyRelease, Qt::Key_H, Qt::AltModifier);
        Key(&box, QEvent::KeyRelease, Qt::Key_H);
        EXPECT_TRUE(box.isVisible());
        box.infoOKButtonClick();
    });
    for (const char *name : {"AvailableSpace1", "AvailableSpace2"}) {
        SCOPED_TRACE(name);
        opened.clear();
        boxes->modals.clear();
        form->findChild<QAction *>(QString::fromLatin1(name))->trigger();
        EXPECT_EQ(boxes->modals, std::vector<std::string>{"Info"});
        EXPECT_EQ(opened, std::vector<std::string>(3, form->FProgramFolder + "Help/index.html"));
    }
    Shell::SetOpener(nullptr);
}

// While the positioner is open a window that stays on top is out of the topmost band, and the
// shaped window cannot be dragged until a moment after the positioner closed.
TEST_F(InfoRec, PositionerLiftsTheTopmostBandAndHoldsTheWindowStill)
{
    VirtualSoundCard &card = VirtualSoundCard::Instance();
    card.Reset();
    form->recButtonClick();
    card.RunFor(2000);
    form->stopButtonClick();
    Audio::DeliverPending();
    for (const char *onTop : {"ON", "OFF"}) {
        SCOPED_TRACE(onTop);
        form->WriteSetting("OnTop", onTop);
        form->ApplyOnTop();
        bool topmostWhileOpen = true, moveableWhileOpen = true;
        QTimer::singleShot(0, [&] {
            auto *etp = qobject_cast<TETPForm *>(QApplication::activeModalWidget());
            ASSERT_NE(etp, nullptr);
            topmostWhileOpen = form->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            moveableWhileOpen = form->Panel.RbShapedForm1->Moveable;
            etp->done(0);
        });
        form->CountClick();
        EXPECT_FALSE(topmostWhileOpen);
        EXPECT_FALSE(moveableWhileOpen);
        EXPECT_EQ(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint), std::string(onTop) == "ON");
        EXPECT_TRUE(form->Keys.FSkipNextKey);
        // Movable again 100 ms after the positioner closed.
        EXPECT_FALSE(form->Panel.RbShapedForm1->Moveable);
        ASSERT_NE(form->Window.MoveableTimer, nullptr);
        EXPECT_TRUE(form->Window.MoveableTimer->isActive());
        EXPECT_EQ(form->Window.MoveableTimer->interval(), 100);
        QTest::qWait(150);
        EXPECT_TRUE(form->Panel.RbShapedForm1->Moveable);
    }
    card.Reset();
}
