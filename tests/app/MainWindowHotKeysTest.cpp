// The main window's global hot keys: registered from the settings, re-registered with a new
// modifier code, and the show/hide key that keeps the window reachable without a tray.
#include "app/HotKeySets.h"
#include "app/KIVMainForm.h"
#include "fakes/FakeHotKeys.h"

#include <QTimer>
#include <X11/keysym.h>
#include <gtest/gtest.h>

TEST(MainWindowHotKeys, SettingsDecideWhichSetsAreRegisteredAndWithWhichModifiers)
{
    FakeHotKeysInstalled desktop;
    TKIVForm form;
    ASSERT_FALSE(form.FStartFailed);
    form.FOFFShortcuts = 1;
    form.FOFFShortcutsEnabled = true;
    form.FOFFShortcutsEx = 0;
    form.FOFFShortcutsExEnabled = false;
    form.ApplyHotKeySettings();
    EXPECT_TRUE(desktop.fake->Holds(XK_Return, hkControl | hkShift));
    EXPECT_TRUE(desktop.fake->Holds(XK_Up, hkControl | hkShift));
    EXPECT_FALSE(desktop.fake->Holds(XK_KP_4, hkControl | hkAlt));
    EXPECT_EQ(desktop.fake->grabs.size(), 8u);

    form.FOFFShortcuts = 2;
    form.FOFFShortcutsExEnabled = true;
    form.ApplyHotKeySettings();
    EXPECT_TRUE(desktop.fake->Holds(XK_Return, hkControl | hkAlt | hkShift));
    EXPECT_TRUE(desktop.fake->Holds(XK_KP_4, hkControl | hkAlt));
    EXPECT_EQ(desktop.fake->grabs.size(), 14u);
}

TEST(MainWindowHotKeys, ShowKeyShowsAndHidesTheWindowAndNeverLosesIt)
{
    FakeHotKeysInstalled desktop;
    TKIVForm form;
    ASSERT_FALSE(form.FStartFailed);
    form.FOFFShortcuts = 0;
    form.FOFFShortcutsEnabled = true;
    form.ApplyHotKeySettings();
    form.hide();
    ASSERT_TRUE(desktop.fake->Press(XK_Up, hkControl | hkAlt));
    EXPECT_TRUE(form.isVisible());
    // No tray on this desktop: the second press minimises instead of hiding.
    ASSERT_TRUE(desktop.fake->Press(XK_Up, hkControl | hkAlt));
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.isMinimized());
    ASSERT_TRUE(desktop.fake->Press(XK_Up, hkControl | hkAlt));
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isMinimized());
}

TEST(MainWindowHotKeys, StopKeyActsOnlyWhilePlayingOrRecording)
{
    FakeHotKeysInstalled desktop;
    TKIVForm form;
    ASSERT_FALSE(form.FStartFailed);
    form.FOFFShortcutsEnabled = true;
    form.ApplyHotKeySettings();
    ASSERT_TRUE(desktop.fake->Press(XK_BackSpace, hkControl | hkAlt)); // stopped: nothing happens
    EXPECT_FALSE(form.FPlaying);
    EXPECT_FALSE(form.FRecording);
}

TEST(MainWindowHotKeys, KeypadSeekKeysStepOnceAndLightTheButtonUntilHKTimerEnds)
{
    FakeHotKeysInstalled desktop;
    TKIVForm form;
    ASSERT_FALSE(form.FStartFailed);
    form.FOFFShortcutsEx = 0;
    form.FOFFShortcutsExEnabled = true;
    form.ApplyHotKeySettings();
    ASSERT_TRUE(desktop.fake->Press(XK_KP_4, hkControl | hkAlt));
    ASSERT_NE(form.HKTimer, nullptr);
    EXPECT_TRUE(form.HKTimer->isActive());
    EXPECT_EQ(form.HKTimer->interval(), 100);
    EXPECT_FALSE(form.FHolds.AnyHeld()) << "a hot key steps once; its own repeat steps again";
    form.HKTimerTimer();
    EXPECT_FALSE(form.HKTimer->isActive());
    // The speed keys act only while playing.
    ASSERT_TRUE(desktop.fake->Press(XK_KP_9, hkControl | hkAlt));
    EXPECT_FALSE(form.HKTimer->isActive());
}
