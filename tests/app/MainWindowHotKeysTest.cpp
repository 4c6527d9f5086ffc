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
    ASSERT_FALSE(form.Window.FStartFailed);
    form.Settings.FOFFShortcuts = 1;
    form.Settings.FOFFShortcutsEnabled = true;
    form.Settings.FOFFShortcutsEx = 0;
    form.Settings.FOFFShortcutsExEnabled = false;
    form.ApplyHotKeySettings();
    EXPECT_TRUE(desktop.fake->Holds(XK_Return, hkControl | hkShift));
    EXPECT_TRUE(desktop.fake->Holds(XK_Up, hkControl | hkShift));
    EXPECT_FALSE(desktop.fake->Holds(XK_KP_4, hkControl | hkAlt));
    EXPECT_EQ(desktop.fake->grabs.size(), 8u);

    form.Settings.FOFFShortcuts = 2;
    form.Settings.FOFFShortcutsExEnabled = true;
    form.ApplyHotKeySettings();
    EXPECT_TRUE(desktop.fake->Holds(XK_Return, hkControl | hkAlt | hkShift));
    EXPECT_TRUE(desktop.fake->Holds(XK_KP_4, hkControl | hkAlt));
    EXPECT_EQ(desktop.fake->grabs.size(), 14u);
}

TEST(MainWindowHotKeys, ShowKeyShowsAndHidesTheWindowAndNeverLosesIt)
{
    FakeHotKeysInstalled desktop;
    TKIVForm form;
    ASSERT_FALSE(form.Window.FStartFailed);
    form.Settings.FOFFShortcuts = 0;
    form.Settings.FOFFShortcutsEnabled = true;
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
    ASSERT_FALSE(form.Window.FStartFailed);
    form.Settings.FOFFShortcutsEnabled = true;
    form.ApplyHotKeySettings();
    ASSERT_TRUE(desktop.fake->Press(XK_BackSpace, hkControl | hkAlt)); // stopped: nothing happens
    EXPECT_FALSE(form.FPlaying);
    EXPECT_FALSE(form.FRecording);
}

TEST(MainWindowHotKeys, KeypadSeekKeysStepOnceAndLightTheButtonUntilHKTimerEnds)
{
    FakeHotKeysInstalled desktop;
    TKIVForm form;
    ASSERT_FALSE(form.Window.FStartFailed);
    form.Settings.FOFFShortcutsEx = 0;
    form.Settings.FOFFShortcutsExEnabled = true;
    form.ApplyHotKeySettings();
    ASSERT_TRUE(desktop.fake->Press(XK_KP_4, hkControl | hkAlt));
    ASSERT_NE(form.Keys.HKTimer, nullptr);
    EXPECT_TRUE(form.Keys.HKTimer->isActive());
    EXPECT_EQ(form.Keys.HKTimer->interval(), 100);
    EXPECT_FALSE(form.Keys.FHolds.AnyHeld()) << "a hot key steps once; its own repeat steps again";
    form.HKTimerTimer();
    EXPECT_FALSE(form.Keys.HKTimer->isActive());
    // The speed keys act only while playing.
    ASSERT_TRUE(desktop.fake->Press(XK_KP_9, hkControl | hkAlt));
    EXPECT_FALSE(form.Keys.HKTimer->isActive());
}
