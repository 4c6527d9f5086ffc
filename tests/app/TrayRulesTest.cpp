// The tray icon's picture and hint in every state, and the window that must stay reachable.
#include "app/TrayRules.h"

#include <gtest/gtest.h>

using namespace TrayRules;

TEST(TrayRules, PictureAndHintForEveryState)
{
    // Each row serves two checks: its state as written gives `active`, and the same state with
    // appActive off gives `inactive`. The hint is the same in both.
    const struct {
        const char *name;
        TrayState state;
        const char *active, *inactive, *hint;
    } rows[] = {
        {"stopped", {true, false, false, false, false, false, false}, "idle1.ico", "idle4.ico", "Quorvel"},
        {"playing", {true, true, false, false, false, false, false}, "play.ico", "idle5.ico", "Quorvel"},
        {"playback paused", {true, true, false, true, false, false, false}, "pause.ico", "idle7.ico", "Quorvel"},
        {"transcription pause", {true, true, false, true, false, true, false}, "play.ico", "idle5.ico", "Quorvel"},
        {"recording", {true, false, true, false, false, false, false}, "record.ico", "idle8.ico",
         "Recording in Normal mode"},
        {"recording vor", {true, false, true, false, false, false, true}, "record.ico", "idle8.ico",
         "Recording in Vor mode"},
        {"recording paused", {true, false, true, false, true, false, false}, "pause.ico", "idle7.ico",
         "Recording in Normal mode"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A copy, as the table is const. Only appActive changes between the two checks, so
        // "playing" goes from play.ico to idle5.ico while its hint stays "Quorvel".
        TrayState state = row.state;
        EXPECT_EQ(PictureFor(state), (TrayPicture{row.active, row.hint}));
        state.appActive = false;
        EXPECT_EQ(PictureFor(state), (TrayPicture{row.inactive, row.hint}));
    }
}

TEST(TrayRules, WindowStaysReachableWithoutATray)
{
    // Of the four combinations only one counts as in use: the tray not turned off and the desktop
    // having one.
    EXPECT_TRUE(TrayInUse(false, true));
    EXPECT_FALSE(TrayInUse(true, true));
    EXPECT_FALSE(TrayInUse(false, false)) << "no tray on the desktop counts as the tray turned off";
    EXPECT_FALSE(TrayInUse(true, false));

    // The show/hide hot key toggles; without a tray it minimises instead of hiding.
    EXPECT_EQ(ShowHideFor(true, false, true), ShowHideAction::HideToTray);
    EXPECT_EQ(ShowHideFor(true, false, false), ShowHideAction::Minimize);
    EXPECT_EQ(ShowHideFor(false, false, true), ShowHideAction::ShowAndRaise);
    // A minimised window still counts as visible to Qt, so the second argument has to win over the
    // first. Otherwise a window minimised for want of a tray would be minimised again by the next
    // key press instead of coming back.
    EXPECT_EQ(ShowHideFor(true, true, false), ShowHideAction::ShowAndRaise);
}
