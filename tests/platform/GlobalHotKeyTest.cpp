// Hot keys against a fake desktop: registration follows the enabled flag, modifier changes wait
// for the next registration, a taken combination stays unregistered, and presses reach OnHotKey.
#include "fakes/FakeHotKeys.h"
#include "platform/GlobalHotKey.h"
#include "platform/HotKeyCodes.h"

#include <QGuiApplication>
#include <X11/keysym.h>
#include <gtest/gtest.h>

using namespace HotKeyCodes;

// Letters map to the lower-case keysym ('P' gives XK_p), and a code without a key gives 0, which
// the registration test further down relies on for 0xFF.
TEST(HotKeyCodes, VirtualKeysMapToKeySyms)
{
    const struct {
        int virtualKey;
        uint32_t keySym;
    } cases[] = {
        {VK_RETURN, XK_Return}, {VK_INSERT, XK_Insert}, {'P', XK_p},         {VK_BACK, XK_BackSpace},
        {VK_UP, XK_Up},         {VK_DOWN, XK_Down},     {VK_LEFT, XK_Left},  {VK_RIGHT, XK_Right},
        {100, XK_KP_4},         {102, XK_KP_6},         {104, XK_KP_8},      {98, XK_KP_2},
        {105, XK_KP_9},         {99, XK_KP_3},          {VK_ESCAPE, XK_Escape}, {0x7B, XK_F12},
        {'7', XK_7},            {0x100 | 'A', XK_a} /* only the low byte counts */, {0xFF, 0}, {0x07, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KeySymForVirtualKey(c.virtualKey), c.keySym) << c.virtualKey;
}

// A code on either side of 0 to 2 gives an empty optional, not some default set of modifiers.
TEST(HotKeyCodes, ModifierCodesAndOthers)
{
    EXPECT_EQ(ModifiersForCode(0), (Modifiers{true, true, false}));
    EXPECT_EQ(ModifiersForCode(1), (Modifiers{true, false, true}));
    EXPECT_EQ(ModifiersForCode(2), (Modifiers{true, true, true}));
    for (int other : {-1, 3, 1000})
        EXPECT_FALSE(ModifiersForCode(other).has_value()) << other;
}

TEST(GlobalHotKey, RegistersWhileEnabledAndReportsPresses)
{
    // Declared before the key and so destroyed after it: the key's destructor gives back its grab
    // while the fake desktop is still there.
    FakeHotKeysInstalled desktop;
    TGlobalHotKey key;
    // Disabled before the key and modifiers are set, so that Loaded below has a complete
    // combination and still must not grab it.
    key.SetEnabled(false);
    key.SetKey(VK_RETURN);
    key.SetCtrl(true);
    key.SetAlt(true);
    int pressed = 0;
    key.OnHotKey = [&](TGlobalHotKey &sender) {
        EXPECT_EQ(&sender, &key);
        ++pressed;
    };
    key.Loaded();
    EXPECT_FALSE(key.Registered());
    EXPECT_TRUE(desktop.fake->grabs.empty());

    // Enabling registers by itself; no call of RegisterKey is needed once the key is loaded.
    key.SetEnabled(true);
    ASSERT_TRUE(key.Registered());
    EXPECT_TRUE(desktop.fake->Press(XK_Return, hkControl | hkAlt));
    EXPECT_TRUE(desktop.fake->Press(XK_Return, hkControl | hkAlt));
    EXPECT_EQ(pressed, 2);

    key.SetEnabled(false);
    EXPECT_FALSE(key.Registered());
    // The press finds no grab any more, so it reports false and the count stays at 2.
    EXPECT_FALSE(desktop.fake->Press(XK_Return, hkControl | hkAlt));
    EXPECT_EQ(pressed, 2);
}

TEST(GlobalHotKey, ModifierChangesTakeEffectAtTheNextRegistration)
{
    FakeHotKeysInstalled desktop;
    TGlobalHotKey key;
    key.SetKey(VK_INSERT);
    key.SetCtrl(true);
    key.SetAlt(true);
    key.RegisterKey();
    ASSERT_TRUE(desktop.fake->Holds(XK_Insert, hkControl | hkAlt));

    key.SetAlt(false);
    key.SetShift(true);
    // The setters leave the live grab alone: Ctrl+Alt is still held although the key now stores
    // Ctrl+Shift.
    EXPECT_TRUE(desktop.fake->Holds(XK_Insert, hkControl | hkAlt)) << "store only";
    key.UnRegisterKey();
    key.RegisterKey();
    EXPECT_TRUE(desktop.fake->Holds(XK_Insert, hkControl | hkShift));
    // A single grab shows that the old combination was released and not left beside the new one.
    EXPECT_EQ(desktop.fake->grabs.size(), 1u);
}

TEST(GlobalHotKey, SetHotKeyReRegistersOnlyAChangedWord)
{
    FakeHotKeysInstalled desktop;
    TGlobalHotKey key;
    // One word carries the modifier flags and, or-ed to them, the virtual key; setting it
    // registers the key at once.
    key.SetHotKey(TGlobalHotKey::scCtrl | TGlobalHotKey::scShift | 'P');
    ASSERT_TRUE(key.Registered());
    EXPECT_TRUE(desktop.fake->Holds(XK_p, hkControl | hkShift));
    // The fake files its grabs by id, so finding the same id after the same word is set again
    // shows that the grab was left alone.
    const int firstId = desktop.fake->grabs.begin()->first;
    key.SetHotKey(TGlobalHotKey::scCtrl | TGlobalHotKey::scShift | 'P');
    EXPECT_EQ(desktop.fake->grabs.begin()->first, firstId);
    key.SetHotKey(TGlobalHotKey::scAlt | 'P');
    EXPECT_TRUE(desktop.fake->Holds(XK_p, hkAlt));
    // The changed word replaces the grab: Ctrl+Shift+P is gone and only Alt+P remains.
    EXPECT_EQ(desktop.fake->grabs.size(), 1u);
    EXPECT_EQ(key.HotKey(), TGlobalHotKey::scAlt | 'P');
}

TEST(GlobalHotKey, TakenCombinationOrUnknownKeyIsNotRegistered)
{
    FakeHotKeysInstalled desktop;
    // Keysym and modifiers both have to match what the key below asks for, or the grab would be
    // granted.
    desktop.fake->takenElsewhere.insert({XK_Left, hkControl | hkAlt});
    TGlobalHotKey taken, unknown, first, second;
    taken.SetKey(VK_LEFT);
    taken.SetCtrl(true);
    taken.SetAlt(true);
    taken.RegisterKey();
    EXPECT_FALSE(taken.Registered());
    unknown.SetKey(0xFF);
    unknown.RegisterKey();
    EXPECT_FALSE(unknown.Registered());
    // This program cannot hold one combination twice either.
    first.SetKey(VK_UP);
    second.SetKey(VK_UP);
    // The order decides who wins: both keys want Up without modifiers, and the first to register
    // holds it.
    first.RegisterKey();
    second.RegisterKey();
    EXPECT_TRUE(first.Registered());
    EXPECT_FALSE(second.Registered());
    second.UnRegisterKey(); // not registered: nothing to undo
    // Unregistering the refused key must not take away the grab that the first key holds on the
    // same combination.
    EXPECT_TRUE(desktop.fake->Holds(XK_Up, 0));
}

TEST(GlobalHotKey, DestroyingAKeyReleasesItsGrab)
{
    FakeHotKeysInstalled desktop;
    {
        // The inner scope ends the key's life while the desktop lives on to be asked.
        TGlobalHotKey key;
        key.SetKey(VK_DOWN);
        key.RegisterKey();
        ASSERT_EQ(desktop.fake->grabs.size(), 1u);
    }
    EXPECT_TRUE(desktop.fake->grabs.empty());
}

TEST(GlobalHotKey, WithoutAnXServerNothingRegisters)
{
    GlobalHotKeys::SetCurrent(nullptr);
    // On xcb a real server could grant the grab, so the expectation below holds only on other
    // platforms.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        GTEST_SKIP() << "runs on an X server";
    TGlobalHotKey key;
    key.SetKey(VK_RETURN);
    key.SetCtrl(true);
    key.SetAlt(true);
    key.RegisterKey();
    EXPECT_FALSE(key.Registered());
    // Undoing a registration that never took place has to be harmless without a desktop too.
    key.UnRegisterKey();
}
