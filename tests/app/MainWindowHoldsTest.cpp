// Press-and-hold through the main window: Alt+arrow keys and the panel's buttons start a hold that
// repeats on Timer1, and the arrow's release ends it even after Alt went up first.
#include "app/KIVMainForm.h"
#include "skins/ProControls.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
void Send(TKIVForm &form, QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers mods)
{
    QKeyEvent event(type, key, mods);
    QCoreApplication::sendEvent(&form, &event);
}
} // namespace

TEST(MainWindowHolds, AltArrowHoldEndsAtTheArrowsRelease)
{
    TKIVForm form;
    ASSERT_FALSE(form.Window.FStartFailed);
    Send(form, QEvent::KeyPress, Qt::Key_Right, Qt::AltModifier);
    EXPECT_TRUE(form.Keys.FHolds.Held(HoldButton::Forward));
    ASSERT_NE(form.Keys.Timer1, nullptr);
    EXPECT_TRUE(form.Keys.Timer1->isActive());
    EXPECT_EQ(form.Keys.Timer1->interval(), 55);
    Send(form, QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(form.Keys.FHolds.Held(HoldButton::Forward));
    Send(form, QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
    EXPECT_FALSE(form.Keys.FHolds.Held(HoldButton::Forward));
    EXPECT_FALSE(form.Keys.Timer1->isActive());
}

TEST(MainWindowHolds, VolumeButtonRampsTheGaugeValueWhileHeld)
{
    TKIVForm form;
    ASSERT_FALSE(form.Window.FStartFailed);
    ASSERT_NE(form.Panel.VolPlusButton, nullptr);
    ASSERT_TRUE(form.Panel.VolPlusButton->OnMouseDown);
    form.Volume.FOutVolume = 63000;
    form.Panel.VolPlusButton->OnMouseDown(form.Panel.VolPlusButton, Qt::LeftButton, Qt::NoModifier, 1, 1);
    EXPECT_TRUE(form.Keys.Timer1->isActive());
    form.Timer1Timer();
    EXPECT_EQ(form.Volume.FOutVolume, 65535);
    // A busy window still ends the hold at the release.
    form.Doc().FBusy = true;
    form.Panel.VolPlusButton->OnMouseUp(form.Panel.VolPlusButton, Qt::LeftButton, Qt::NoModifier, 1, 1);
    form.Doc().FBusy = false;
    EXPECT_FALSE(form.Keys.FHolds.AnyHeld());
    EXPECT_FALSE(form.Keys.Timer1->isActive());
}
