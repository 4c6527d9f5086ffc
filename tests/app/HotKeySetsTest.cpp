// The main window's hot-key sets: the keys each set holds, the modifier codes, and
// re-registration only for a set that is on.
#include "app/HotKeySets.h"
#include "fakes/FakeHotKeys.h"
#include "platform/GlobalHotKey.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

// Code 1 puts the main set on Ctrl+Shift while the extended set, on code 0, takes Ctrl+Alt. The
// grab counts show that the two sets add up, 8 + 6 = 14, so switching one on leaves the other's
// grabs in place.
TEST(HotKeySets, CodeOneGivesTheMainSetCtrlShift)
{
    FakeHotKeysInstalled desktop;
    TKIVHotKeys keys;
    EXPECT_TRUE(desktop.fake->grabs.empty()) << "the keys start unregistered";
    keys.MainSet().Reapply(1, true);
    const unsigned ctrlShift = hkControl | hkShift;
    for (uint32_t sym : {XK_Return, XK_Insert, XK_p, XK_BackSpace, XK_Up, XK_Down, XK_Left, XK_Right})
        EXPECT_TRUE(desktop.fake->Holds(sym, ctrlShift)) << sym;
    EXPECT_EQ(desktop.fake->grabs.size(), 8u);

    keys.ExtendedSet().Reapply(0, true);
    const unsigned ctrlAlt = hkControl | hkAlt;
    for (uint32_t sym : {XK_KP_4, XK_KP_6, XK_KP_8, XK_KP_2, XK_KP_9, XK_KP_3})
        EXPECT_TRUE(desktop.fake->Holds(sym, ctrlAlt)) << sym;
    EXPECT_EQ(desktop.fake->grabs.size(), 14u);

    keys.UnRegisterAll();
    EXPECT_TRUE(desktop.fake->grabs.empty());
}

TEST(HotKeySets, ChangingTheCodeReRegistersOnlyASetThatIsOn)
{
    FakeHotKeysInstalled desktop;
    TKIVHotKeys keys;
    keys.MainSet().Reapply(0, true);
    // A set that is already on must let go of its old combinations before it grabs the new ones:
    // the count stays at 8 instead of growing to 16.
    keys.MainSet().Reapply(2, true);
    EXPECT_TRUE(desktop.fake->Holds(XK_Return, hkControl | hkAlt | hkShift));
    EXPECT_FALSE(desktop.fake->Holds(XK_Return, hkControl | hkAlt));
    EXPECT_EQ(desktop.fake->grabs.size(), 8u);

    // Passing false releases the grabs but still stores the modifiers of code 1 in the keys, so a
    // later switch-on needs no code.
    keys.MainSet().Reapply(1, false);
    EXPECT_TRUE(desktop.fake->grabs.empty());
    EXPECT_TRUE(keys.HKEnter->Ctrl() && keys.HKEnter->Shift() && !keys.HKEnter->Alt()) << "the code is kept";
}

TEST(HotKeySets, AnUnknownCodeGivesTheDefaultSet)
{
    FakeHotKeysInstalled desktop;
    TKIVHotKeys keys;
    keys.ExtendedSet().Reapply(7, true);
    EXPECT_TRUE(desktop.fake->Holds(XK_KP_4, hkControl | hkAlt)) << "never the bare keys";
    // Code 1 comes in between so that the check of -1 proves something: after code 7 the keys
    // would hold Ctrl+Alt already.
    keys.ExtendedSet().Reapply(1, true);
    keys.ExtendedSet().Reapply(-1, true);
    EXPECT_TRUE(desktop.fake->Holds(XK_KP_4, hkControl | hkAlt));
    EXPECT_EQ(desktop.fake->grabs.size(), 6u);
    // Nor does a key that lost its modifiers some other way.
    keys.HKRewind->SetCtrl(false);
    keys.HKRewind->SetAlt(false);
    // Switching the set off and on makes each key register afresh. The one stripped of its
    // modifiers is refused, which leaves 5 of the 6 grabs.
    keys.ExtendedSet().SetEnabled(false);
    keys.ExtendedSet().SetEnabled(true);
    EXPECT_FALSE(keys.HKRewind->Registered());
    EXPECT_FALSE(desktop.fake->Holds(XK_KP_4, 0));
    EXPECT_EQ(desktop.fake->grabs.size(), 5u);
}

TEST(HotKeySets, StoredCodeIsReadWithinTheDialogsChoices)
{
    // 4294967297 is 2^32 + 1 and would pass for code 1 if it were cut to 32 bits; "1x" must not
    // count as its leading digit.
    const struct {
        const char *stored;
        int32_t code;
    } cases[] = {
        {"0", 0}, {"1", 1}, {"2", 2}, {"", 0}, {"3", 0}, {"5", 0}, {"-1", 0}, {"4294967297", 0}, {"1x", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StoredHotKeySetCode(c.stored), c.code) << '"' << c.stored << '"';
}

TEST(HotKeySets, TranscriptionKeysHoldCtrlAltOnlyWhenRegisteredSo)
{
    FakeHotKeysInstalled desktop;
    TKIVHotKeys keys;
    keys.MainSet().Reapply(0, false);
    EXPECT_FALSE(HoldsExactlyCtrlAlt(*keys.HKTransRew)) << "off";
    // Marking the combination as taken before the switch-on makes the grab fail for this one key;
    // its neighbour still registers.
    desktop.fake->takenElsewhere.insert({XK_Left, hkControl | hkAlt});
    keys.MainSet().Reapply(0, true);
    EXPECT_FALSE(HoldsExactlyCtrlAlt(*keys.HKTransRew)) << "the desktop holds it";
    EXPECT_TRUE(HoldsExactlyCtrlAlt(*keys.HKTransFwd));
    keys.MainSet().Reapply(2, true);
    EXPECT_FALSE(HoldsExactlyCtrlAlt(*keys.HKTransFwd)) << "Shift added";
}

TEST(HotKeySets, PressReachesTheKeysHandler)
{
    FakeHotKeysInstalled desktop;
    TKIVHotKeys keys;
    const TGlobalHotKey *pressed = nullptr;
    keys.HKVolUp->OnHotKey = [&](TGlobalHotKey &key) { pressed = &key; };
    keys.ExtendedSet().Reapply(0, true);
    // The press must carry the same modifiers as the grab, or no key would match it and the
    // handler would not run.
    ASSERT_TRUE(desktop.fake->Press(XK_KP_8, hkControl | hkAlt));
    EXPECT_EQ(pressed, keys.HKVolUp);
    EXPECT_EQ(keys.HKVolUp->KeyID(), 8);
}
