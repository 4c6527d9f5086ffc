// The main window's global hot keys: registered from the settings, re-registered with a new
// modifier code, and the show/hide key that keeps the window reachable without a tray.
#include "app/HotKeySets.h"
#include "app/KIVMainForm.h"
#include "app/KIVMessages.h"
#include "app/SettingsKeys.h"
#include "fakes/FakeHotKeys.h"
#include "platform/Registry.h"

#include <QTimer>
#include <X11/keysym.h>
#include <gtest/gtest.h>

// Runs the main window against a fake hot key desktop and looks at which key and modifier pairs it
// grabs and what a press does. Each test installs the fake before it creates the form, so the
// form's registrations land in the fake. Most tests then write the settings fields and call
// ApplyHotKeySettings. The stored-code test writes the values to the registry first and relies on
// the form to load and register them while it is created.
TEST(MainWindowHotKeys, SettingsDecideWhichSetsAreRegisteredAndWithWhichModifiers)
{
    FakeHotKeysInstalled desktop;
    TKIVForm form;
    ASSERT_FALSE(form.Window.FStartFailed);
    // Code 1 stands for Ctrl+Shift in the main set. The extended set has a valid code but is
    // switched off, so its keypad keys must not be grabbed.
    form.Settings.FOFFShortcuts = 1;
    form.Settings.FOFFShortcutsEnabled = true;
    form.Settings.FOFFShortcutsEx = 0;
    form.Settings.FOFFShortcutsExEnabled = false;
    form.ApplyHotKeySettings();
    EXPECT_TRUE(desktop.fake->Holds(XK_Return, hkControl | hkShift));
    EXPECT_TRUE(desktop.fake->Holds(XK_Up, hkControl | hkShift));
    EXPECT_FALSE(desktop.fake->Holds(XK_KP_4, hkControl | hkAlt));
    EXPECT_EQ(desktop.fake->grabs.size(), 8u);

    // Code 2 adds Alt to Ctrl+Shift. Applying again has to replace the old grabs: 8 main plus 6
    // extended keys make 14, while leftovers from the first round would raise the count to 22.
    form.Settings.FOFFShortcuts = 2;
    form.Settings.FOFFShortcutsExEnabled = true;
    form.ApplyHotKeySettings();
    EXPECT_TRUE(desktop.fake->Holds(XK_Return, hkControl | hkAlt | hkShift));
    EXPECT_TRUE(desktop.fake->Holds(XK_KP_4, hkControl | hkAlt));
    EXPECT_EQ(desktop.fake->grabs.size(), 14u);
}

// A settings file edited by hand (or damaged) may hold any number for a set's modifiers: a value
// the shortcut dialog cannot write is the default set, and no bare key is ever grabbed.
TEST(MainWindowHotKeys, StoredCodeOutsideTheDialogsChoicesGivesTheDefaultSet)
{
    const std::string key = SettingsKeyPath(AppVersion);
    const unsigned ctrlAlt = hkControl | hkAlt;
    // Each set falls back on its own. In the second row "-1" turns the main set into Ctrl+Alt,
    // while the valid "2" beside it still gives the extended set all three modifiers.
    const struct {
        const char *main, *extended;
        unsigned mainModifiers, extendedModifiers;
    } cases[] = {
        {"5", "3", ctrlAlt, ctrlAlt},
        {"-1", "2", ctrlAlt, ctrlAlt | hkShift},
        {"1", "65536", hkControl | hkShift, ctrlAlt},
        {"two", "", ctrlAlt, ctrlAlt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.main) + " / " + c.extended);
        // These writes must come before the form is created, because no ApplyHotKeySettings call
        // follows in this test. Both sets are switched on so that the modifiers of both can be
        // seen in the grabs.
        Registry::WriteString(Hive::CurrentUser, key, "OFFShortcuts", c.main);
        Registry::WriteString(Hive::CurrentUser, key, "OFFShortcutsEx", c.extended);
        Registry::WriteString(Hive::CurrentUser, key, "OFFShortcutsEnabled", "ON");
        Registry::WriteString(Hive::CurrentUser, key, "OFFShortcutsExEnabled", "ON");
        FakeHotKeysInstalled desktop;
        TKIVForm form;
        ASSERT_FALSE(form.Window.FStartFailed);
        // The loaded fields themselves must lie in 0 to 2, so the bad number is replaced on
        // loading and not merely worked around at registration.
        EXPECT_GE(form.Settings.FOFFShortcuts, 0);
        EXPECT_LE(form.Settings.FOFFShortcuts, 2);
        EXPECT_GE(form.Settings.FOFFShortcutsEx, 0);
        EXPECT_LE(form.Settings.FOFFShortcutsEx, 2);
        for (uint32_t sym : {XK_Return, XK_Insert, XK_p, XK_BackSpace, XK_Up, XK_Down, XK_Left, XK_Right})
            EXPECT_TRUE(desktop.fake->Holds(sym, c.mainModifiers)) << sym;
        for (uint32_t sym : {XK_KP_4, XK_KP_6, XK_KP_8, XK_KP_2, XK_KP_9, XK_KP_3})
            EXPECT_TRUE(desktop.fake->Holds(sym, c.extendedModifiers)) << sym;
        // Looks at every grab, not just the keys listed above. A global grab without modifiers
        // would take that key away from all other programs.
        for (const auto &[id, grab] : desktop.fake->grabs)
            EXPECT_NE(grab.modifiers, 0u) << "bare key " << grab.keySym;
        // Gives up the grabs while form and fake both still exist; at the end of the pass the form
        // is destroyed first, then the fake.
        form.Keys.FHotKeys->UnRegisterAll();
    }
    // Removes the stored values so that forms created by later tests do not load this test's last
    // case.
    for (const char *name : {"OFFShortcuts", "OFFShortcutsEx", "OFFShortcutsEnabled", "OFFShortcutsExEnabled"})
        Registry::DeleteValue(Hive::CurrentUser, key, name);
}

TEST(MainWindowHotKeys, ShowKeyShowsAndHidesTheWindowAndNeverLosesIt)
{
    FakeHotKeysInstalled desktop;
    TKIVForm form;
    ASSERT_FALSE(form.Window.FStartFailed);
    form.Settings.FOFFShortcuts = 0;
    form.Settings.FOFFShortcutsEnabled = true;
    form.ApplyHotKeySettings();
    // Starts from a hidden window, so the first press has to show it.
    form.hide();
    ASSERT_TRUE(desktop.fake->Press(XK_Up, hkControl | hkAlt));
    EXPECT_TRUE(form.isVisible());
    // No tray on this desktop: the second press minimises instead of hiding.
    ASSERT_TRUE(desktop.fake->Press(XK_Up, hkControl | hkAlt));
    // Qt counts a minimised window as visible, so isVisible alone cannot tell the two states
    // apart; isMinimized is checked with it.
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.isMinimized());
    // The third press must restore the window: being minimised counts as out of sight, although
    // isVisible is true.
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
    // Checks that the key did not start anything either; both flags must still be false after the
    // press.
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
    // The timer is checked for null after the press and before its first use, so a missing timer
    // ends the test instead of crashing it.
    ASSERT_NE(form.Keys.HKTimer, nullptr);
    EXPECT_TRUE(form.Keys.HKTimer->isActive());
    EXPECT_EQ(form.Keys.HKTimer->interval(), 100);
    EXPECT_FALSE(form.Keys.FHolds.AnyHeld()) << "a hot key steps once; its own repeat steps again";
    // Calls the timer's handler directly instead of waiting out the 100 ms; the handler has to
    // stop the timer itself.
    form.HKTimerTimer();
    EXPECT_FALSE(form.Keys.HKTimer->isActive());
    // The speed keys act only while playing.
    ASSERT_TRUE(desktop.fake->Press(XK_KP_9, hkControl | hkAlt));
    // Meaningful because the handler call above left the timer stopped: if it runs now, the speed
    // key acted although nothing is playing.
    EXPECT_FALSE(form.Keys.HKTimer->isActive());
}
