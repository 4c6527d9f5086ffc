/*
 * Works out what a press, release, timer tick or hot key on the six panel buttons leads to, and
 * returns it as an ordered list of steps without touching the window. The object keeps just a held
 * flag and a tick count per button; the recorder's state comes in with each call through
 * HoldContext, and the volume is changed in place through outVolume. Press sets the flag and takes
 * the first step, Tick repeats it through the same StepOf once the delay is over, and Release
 * clears the flag. The hot-key functions are static, so they neither start nor end a hold.
 */
#include "app/PanelHolds.h"

#include <algorithm>

namespace {

bool Blocked(const HoldContext &c) { return c.recording || c.playPaused || c.recordPaused; }

bool IsVolume(HoldButton b) { return b == HoldButton::VolumeUp || b == HoldButton::VolumeDown; }

TSkinButtonState StateOf(HoldButton b, const HoldContext &c)
{
    switch (b) {
    case HoldButton::Forward: return c.forwState;
    case HoldButton::Rewind: return c.rewState;
    case HoldButton::FastBackward: return c.rewSState;
    case HoldButton::FastForward: return c.forwEState;
    default: return sbsEnabled; // the volume buttons always swap their pictures
    }
}

} // namespace

bool TPanelHolds::AnyHeld() const { return std::any_of(std::begin(FHeld), std::end(FHeld), [](bool h) { return h; }); }

HoldSteps TPanelHolds::Press(HoldButton b, const HoldContext &c, int32_t &outVolume)
{
    HoldSteps steps;
    if (FHeld[int(b)])
        return steps;
    // Volume is handled before the Blocked test, so it can be changed while recording or paused.
    if (IsVolume(b)) {
        steps.push_back({HoldAction::ActivePicture, b});
        FHeld[int(b)] = true;
        FTicks[int(b)] = 0;
        StepOf(b, c, outVolume, steps);
        return steps;
    }
    if (Blocked(c))
        return steps;
    if (StateOf(b, c) != sbsRunning)
        steps.push_back({HoldAction::ActivePicture, b});
    const bool speedButton = b == HoldButton::FastBackward || b == HoldButton::FastForward;
    // During playback a speed button steps once and returns before FHeld is set, so Tick does not
    // repeat it. Its active picture still goes back, since Release does not ask whether the button
    // was held.
    if (speedButton && c.playing && StateOf(b, c) == sbsEnabled) {
        steps.push_back({b == HoldButton::FastBackward ? HoldAction::PlaySlower : HoldAction::PlayFaster, b});
        return steps;
    }
    FHeld[int(b)] = true;
    FTicks[int(b)] = 0;
    // The wake must come before the step, because the steps are carried out in list order.
    steps.push_back({HoldAction::WakeStream, b});
    HoldContext awake = c;
    awake.streamAsleep = false;
    StepOf(b, awake, outVolume, steps);
    return steps;
}

HoldSteps TPanelHolds::Release(HoldButton b, const HoldContext &c)
{
    HoldSteps steps;
    if (StateOf(b, c) != sbsRunning)
        steps.push_back({HoldAction::NormalPicture, b});
    FHeld[int(b)] = false;
    // Playback still needs the stream after the button is up, so only a stopped, unblocked
    // recorder is sent to sleep.
    if (!IsVolume(b) && !Blocked(c) && !c.streamAsleep && !c.playing)
        steps.push_back({HoldAction::SleepStream, b});
    return steps;
}

HoldSteps TPanelHolds::ReleaseAll(const HoldContext &c)
{
    HoldSteps steps;
    HoldContext context = c;
    for (int i = 0; i < 6; ++i)
        if (FHeld[i]) {
            HoldSteps one = Release(HoldButton(i), context);
            // Each release sees what the one before did to the stream: with Forward and Rewind
            // both held while stopped and awake, the first adds SleepStream and the second only
            // its picture.
            for (const HoldStep &step : one)
                context.streamAsleep = context.streamAsleep || step.action == HoldAction::SleepStream;
            steps.insert(steps.end(), one.begin(), one.end());
        }
    return steps;
}

void TPanelHolds::StepOf(HoldButton b, const HoldContext &c, int32_t &outVolume, HoldSteps &steps)
{
    switch (b) {
    case HoldButton::Forward:
        // While playing, a seek ignores the button's own state; otherwise it needs sbsEnabled.
        if (c.playing)
            steps.push_back({HoldAction::SkipForward, b});
        else if (c.forwState == sbsEnabled)
            steps.push_back({HoldAction::StepForward, b});
        break;
    case HoldButton::Rewind:
        if (c.playing)
            steps.push_back({HoldAction::SkipBackward, b});
        else if (c.rewState == sbsEnabled)
            steps.push_back({HoldAction::StepBackward, b});
        break;
    case HoldButton::VolumeUp:
        // Clamped at the top: 64000 + 4000 gives 65535, not 68000.
        outVolume = std::min(outVolume + VolumeStep, VolumeMax);
        steps.push_back({HoldAction::ApplyOutVolume, b});
        break;
    case HoldButton::VolumeDown:
        outVolume = std::max(outVolume - VolumeStep, int32_t(0));
        steps.push_back({HoldAction::ApplyOutVolume, b});
        break;
    case HoldButton::FastBackward:
        if (c.rewSState == sbsEnabled)
            steps.push_back({HoldAction::PlaySlower, b});
        break;
    case HoldButton::FastForward:
        if (c.forwEState == sbsEnabled)
            steps.push_back({HoldAction::PlayFaster, b});
        break;
    }
}

HoldSteps TPanelHolds::Tick(const HoldContext &c, int32_t &outVolume)
{
    HoldSteps steps;
    // Ticks are counted before any test, so the first repeat comes on the sixth tick after the
    // press (6 > 5), about 330 ms at 55 ms a tick.
    for (int i = 0; i < 6; ++i)
        if (FHeld[i])
            ++FTicks[i];
    const bool volumeHeld = Held(HoldButton::VolumeUp) || Held(HoldButton::VolumeDown);
    if (c.streamAsleep && !volumeHeld)
        return steps;
    for (HoldButton b : {HoldButton::Forward, HoldButton::Rewind, HoldButton::VolumeUp, HoldButton::VolumeDown,
                         HoldButton::FastBackward, HoldButton::FastForward})
        if (Held(b) && FTicks[int(b)] > RepeatDelayTicks && (IsVolume(b) || !c.streamAsleep))
            StepOf(b, c, outVolume, steps);
    return steps;
}

HoldSteps TPanelHolds::HotKeySeek(HoldButton b, const HoldContext &c, bool busy)
{
    HoldSteps steps;
    if (busy || Blocked(c))
        return steps;
    const TSkinButtonState state = StateOf(b, c);
    if (state != sbsRunning)
        steps.push_back({HoldAction::ActivePicture, b});
    // Nothing marks the key as held, so no release will follow to end the wake: when not playing,
    // this one call returns wake and sleep together, with the step between them.
    steps.push_back({HoldAction::WakeStream, b});
    const bool forward = b == HoldButton::Forward;
    if (c.playing)
        steps.push_back({forward ? HoldAction::SkipForward : HoldAction::SkipBackward, b});
    else if (state == sbsEnabled)
        steps.push_back({forward ? HoldAction::StepForward : HoldAction::StepBackward, b});
    if (!c.playing)
        steps.push_back({HoldAction::SleepStream, b});
    return steps;
}

HoldSteps TPanelHolds::HotKeySpeed(HoldButton b, const HoldContext &c, bool busy)
{
    HoldSteps steps;
    if (busy || c.streamAsleep || Blocked(c) || !c.playing)
        return steps;
    const TSkinButtonState state = StateOf(b, c);
    if (state != sbsRunning)
        steps.push_back({HoldAction::ActivePicture, b});
    if (state == sbsEnabled)
        steps.push_back({b == HoldButton::FastBackward ? HoldAction::PlaySlower : HoldAction::PlayFaster, b});
    return steps;
}

HoldSteps TPanelHolds::HotKeyTimerTick(const HoldContext &c)
{
    HoldSteps steps;
    for (HoldButton b : {HoldButton::Rewind, HoldButton::Forward, HoldButton::FastForward, HoldButton::FastBackward})
        if (StateOf(b, c) != sbsRunning)
            steps.push_back({HoldAction::NormalPicture, b});
    return steps;
}
