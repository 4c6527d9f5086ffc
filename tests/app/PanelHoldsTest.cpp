// Press-and-hold on the control panel: a press steps once at once, a hold repeats on every tick
// after the repeat delay, and a release always ends its hold.
#include "app/PanelHolds.h"

#include <gtest/gtest.h>

using enum HoldAction;
using B = HoldButton;

namespace {
// The state a tick or release sees once a press has woken the stream. Each call builds a fresh
// value, so a test can change its copy without touching the others.
HoldContext Stopped()
{
    HoldContext c;
    c.streamAsleep = false; // the press woke it
    return c;
}
HoldContext Playing()
{
    HoldContext c = Stopped();
    c.playing = true;
    return c;
}
// Ticks through the repeat delay, during which a held button does nothing more.
void PastTheDelay(TPanelHolds &holds, const HoldContext &c, int32_t &volume)
{
    // Uses up exactly the delay, so the caller's next Tick is the first one that can repeat. The
    // ticks must all count from the press: a Tick made earlier would shift the end of the delay.
    for (int tick = 0; tick < TPanelHolds::RepeatDelayTicks; ++tick)
        EXPECT_TRUE(holds.Tick(c, volume).empty()) << "tick " << tick + 1;
}
} // namespace

// Follows one hold from press to release. The context goes in with every call, so the same hold
// can step, skip or do nothing as the recorder's state changes under it.
TEST(PanelHolds, HoldingForwardWhileStoppedStepsAtThePressThenOncePerTickAfterTheDelay)
{
    TPanelHolds holds;
    HoldContext asleep;
    int32_t volume = 1000;
    // The order of the steps matters to whoever carries them out: the stream has to be awake
    // before the position is stepped.
    EXPECT_EQ(holds.Press(B::Forward, asleep, volume),
              (HoldSteps{{ActivePicture, B::Forward}, {WakeStream, B::Forward}, {StepForward, B::Forward}}));
    EXPECT_TRUE(holds.Press(B::Forward, asleep, volume).empty()) << "a key's auto-repeat adds nothing";
    EXPECT_TRUE(holds.Timer1Enabled());
    PastTheDelay(holds, Stopped(), volume);
    for (int tick = 0; tick < 3; ++tick)
        EXPECT_EQ(holds.Tick(Stopped(), volume), (HoldSteps{{StepForward, B::Forward}}));
    // The hold began while stopped, yet this tick skips: the step is chosen from the context of
    // the tick, not from that of the press.
    EXPECT_EQ(holds.Tick(Playing(), volume), (HoldSteps{{SkipForward, B::Forward}}));
    HoldContext end = Stopped();
    end.forwState = sbsDisabled; // at the section end
    // A disabled button gives no step, but its hold stays; the release below still returns the
    // normal picture.
    EXPECT_TRUE(holds.Tick(end, volume).empty());
    EXPECT_EQ(holds.Release(B::Forward, Stopped()),
              (HoldSteps{{NormalPicture, B::Forward}, {SleepStream, B::Forward}}));
    EXPECT_FALSE(holds.Timer1Enabled());
    EXPECT_TRUE(holds.Tick(Stopped(), volume).empty());
}

// While playing, the press changes the speed once and leaves no hold behind, so Timer1 has nothing
// to repeat. While stopped the same kind of button starts a hold that repeats after the delay.
TEST(PanelHolds, FastForwardWhilePlayingIsOneSpeedStepWhileStoppedWalksSections)
{
    TPanelHolds holds;
    int32_t volume = 0;
    EXPECT_EQ(holds.Press(B::FastForward, Playing(), volume),
              (HoldSteps{{ActivePicture, B::FastForward}, {PlayFaster, B::FastForward}}));
    EXPECT_FALSE(holds.Held(B::FastForward));
    EXPECT_FALSE(holds.Timer1Enabled());

    EXPECT_EQ(holds.Press(B::FastBackward, Stopped(), volume),
              (HoldSteps{{ActivePicture, B::FastBackward}, {WakeStream, B::FastBackward}, {PlaySlower, B::FastBackward}}));
    PastTheDelay(holds, Stopped(), volume);
    EXPECT_EQ(holds.Tick(Stopped(), volume), (HoldSteps{{PlaySlower, B::FastBackward}}));
    HoldContext first = Stopped();
    // The fast backward hold is gated by rewSState, as the forward hold is by forwState.
    first.rewSState = sbsDisabled; // no previous section
    EXPECT_TRUE(holds.Tick(first, volume).empty());
}

// The volume is the caller's variable, changed in place. The press takes 59000 to 63000, a step of
// 4000; another such step would give 67000, so the tick stops at 65535.
TEST(PanelHolds, VolumeRampsClampAtTheEnds)
{
    TPanelHolds holds;
    int32_t volume = 59000;
    EXPECT_EQ(holds.Press(B::VolumeUp, Stopped(), volume),
              (HoldSteps{{ActivePicture, B::VolumeUp}, {ApplyOutVolume, B::VolumeUp}}));
    EXPECT_EQ(volume, 63000);
    HoldContext asleep; // volume holds tick with the stream asleep too
    PastTheDelay(holds, asleep, volume);
    EXPECT_EQ(holds.Tick(asleep, volume), (HoldSteps{{ApplyOutVolume, B::VolumeUp}}));
    EXPECT_EQ(volume, 65535);
    holds.Tick(asleep, volume);
    EXPECT_EQ(volume, 65535);
    holds.Release(B::VolumeUp, asleep);
    // Starts below one step: 3000 - 4000 would be negative, and the result is held at 0.
    volume = 3000;
    holds.Press(B::VolumeDown, asleep, volume);
    EXPECT_EQ(volume, 0);
}

TEST(PanelHolds, PressWhileRecordingOrPausedChangesNothing)
{
    HoldContext recording = Stopped(), playPaused = Playing(), recordPaused = Stopped();
    recording.recording = true;
    playPaused.playPaused = true;
    recordPaused.recording = recordPaused.recordPaused = true;
    for (const HoldContext &c : {recording, playPaused, recordPaused}) {
        // A new object for each context, so a hold started under one cannot hide a wrong answer
        // under the next.
        TPanelHolds holds;
        int32_t volume = 0;
        for (B b : {B::Forward, B::Rewind, B::FastBackward, B::FastForward}) {
            EXPECT_TRUE(holds.Press(b, c, volume).empty());
            EXPECT_FALSE(holds.Held(b));
        }
    }
}

// Forward held while playing, then paused with P: the release must still end the hold, or the
// position would keep skipping every tick after the button is up.
TEST(PanelHolds, ReleaseEndsTheHoldWhateverTheRecorderDoes)
{
    TPanelHolds holds;
    int32_t volume = 0;
    holds.Press(B::Forward, Playing(), volume);
    HoldContext paused = Playing();
    paused.playPaused = true;
    // With playback paused the release gives back the picture but no SleepStream, unlike a release
    // while stopped.
    EXPECT_EQ(holds.Release(B::Forward, paused), (HoldSteps{{NormalPicture, B::Forward}})) << "stream left alone";
    EXPECT_FALSE(holds.Held(B::Forward));
    // A hold still running would be silent during the delay too, so only the tick after it shows
    // that the hold is gone.
    PastTheDelay(holds, Playing(), volume);
    EXPECT_TRUE(holds.Tick(Playing(), volume).empty());
}

TEST(PanelHolds, ReleasingOneButtonKeepsAnotherHoldRunning)
{
    TPanelHolds holds;
    int32_t volume = 0;
    holds.Press(B::VolumeUp, Stopped(), volume);
    holds.Press(B::Forward, Stopped(), volume);
    holds.Release(B::Forward, Stopped());
    EXPECT_TRUE(holds.Timer1Enabled()) << "the volume button is still down";
    HoldContext asleep;
    PastTheDelay(holds, asleep, volume);
    EXPECT_EQ(holds.Tick(asleep, volume), (HoldSteps{{ApplyOutVolume, B::VolumeUp}}));

    holds.Press(B::Rewind, Stopped(), volume);
    // The steps come in a fixed order, not that of the presses: Rewind was pressed last and is
    // released first. Only the seek button puts the stream to sleep; the volume button just gets
    // its picture back.
    const HoldSteps all = holds.ReleaseAll(Stopped());
    EXPECT_EQ(all, (HoldSteps{{NormalPicture, B::Rewind}, {SleepStream, B::Rewind}, {NormalPicture, B::VolumeUp}}));
    EXPECT_FALSE(holds.Timer1Enabled());
}

TEST(PanelHolds, TickOrderAndAsleepStream)
{
    TPanelHolds holds;
    int32_t volume = 10000;
    // The buttons are pressed in a mixed order to show that the tick below sorts its steps itself.
    // Volume down takes 10000 to 6000 and volume up brings it back.
    for (B b : {B::FastForward, B::VolumeDown, B::Rewind, B::FastBackward, B::VolumeUp, B::Forward})
        holds.Press(b, Stopped(), volume);
    EXPECT_EQ(volume, 10000);
    PastTheDelay(holds, Stopped(), volume);
    EXPECT_EQ(holds.Tick(Stopped(), volume),
              (HoldSteps{{StepForward, B::Forward},
                         {StepBackward, B::Rewind},
                         {ApplyOutVolume, B::VolumeUp},
                         {ApplyOutVolume, B::VolumeDown},
                         {PlaySlower, B::FastBackward},
                         {PlayFaster, B::FastForward}}));
    // Both volume steps are made in one tick and cancel out: 10000 to 14000 and back to 10000.
    EXPECT_EQ(volume, 10000);

    TPanelHolds seekOnly;
    seekOnly.Press(B::Forward, Stopped(), volume);
    PastTheDelay(seekOnly, Stopped(), volume);
    HoldContext asleep;
    // A seek hold does nothing while the stream is asleep, whereas a volume hold ticks on.
    EXPECT_TRUE(seekOnly.Tick(asleep, volume).empty());
}

// These functions are static and keep no hold: one call returns a whole click, so a hot key needs
// no release. While stopped the list ends by putting the stream back to sleep; while playing it
// does not.
TEST(PanelHolds, GlobalHotKeySteps)
{
    EXPECT_EQ(TPanelHolds::HotKeySeek(B::Rewind, Stopped(), false),
              (HoldSteps{{ActivePicture, B::Rewind}, {WakeStream, B::Rewind}, {StepBackward, B::Rewind},
                         {SleepStream, B::Rewind}}));
    EXPECT_EQ(TPanelHolds::HotKeySeek(B::Forward, Playing(), false),
              (HoldSteps{{ActivePicture, B::Forward}, {WakeStream, B::Forward}, {SkipForward, B::Forward}}));
    // With true as the last argument a seek that would otherwise skip returns no steps.
    EXPECT_TRUE(TPanelHolds::HotKeySeek(B::Forward, Playing(), true).empty());

    EXPECT_TRUE(TPanelHolds::HotKeySpeed(B::FastForward, Stopped(), false).empty()) << "only while playing";
    EXPECT_EQ(TPanelHolds::HotKeySpeed(B::FastBackward, Playing(), false),
              (HoldSteps{{ActivePicture, B::FastBackward}, {PlaySlower, B::FastBackward}}));
    HoldContext running = Stopped();
    running.rewState = sbsRunning;
    // Rewind is missing from the list because its state is sbsRunning; the other three get their
    // normal picture back.
    EXPECT_EQ(TPanelHolds::HotKeyTimerTick(running),
              (HoldSteps{{NormalPicture, B::Forward}, {NormalPicture, B::FastForward}, {NormalPicture, B::FastBackward}}));
}
