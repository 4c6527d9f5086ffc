#pragma once
// Press-and-hold on the control panel: four transport buttons and the two volume buttons keep
// acting while held, driven by one repeat timer. A press acts once at once, so a click is exactly
// one step however long the button was down; a button still held after the repeat delay acts
// again on every tick. Plain rules: the window passes the recorder's state in and carries out the
// returned steps in order (pictures, stream, transport, volume).
#include <cstdint>
#include <vector>

#include "recorder/TransportButtons.h"

enum class HoldButton { Forward, Rewind, FastBackward, FastForward, VolumeUp, VolumeDown };

enum class HoldAction {
    ActivePicture, NormalPicture, // the button's "A" or "M" bitmap
    WakeStream, SleepStream,      // the cassette stream
    StepForward, StepBackward, SkipForward, SkipBackward, PlaySlower, PlayFaster,
    ApplyOutVolume,               // show and apply the new playback volume
};

struct HoldStep {
    HoldAction action;
    HoldButton button;
    bool operator==(const HoldStep &) const = default;
};
using HoldSteps = std::vector<HoldStep>;

struct HoldContext {
    bool playing = false, recording = false, playPaused = false, recordPaused = false;
    bool streamAsleep = true;
    TSkinButtonState forwState = sbsEnabled, rewState = sbsEnabled;     // ForwButtonState, RewButtonState
    TSkinButtonState rewSState = sbsEnabled, forwEState = sbsEnabled;   // RewSButtonState, ForwEButtonState
};

class TPanelHolds {
public:
    static constexpr int Timer1Interval = 55; // ms
    // Ticks a held button waits after its press before it repeats: a click (up to about a third
    // of a second) stays one step.
    static constexpr int RepeatDelayTicks = 5;
    static constexpr int HKTimerInterval = 100;
    static constexpr int32_t VolumeStep = 4000;
    static constexpr int32_t VolumeMax = 65535;

    // A press on a button (mouse or keyboard): its first step at once; `outVolume` is the playback
    // volume, changed by the volume buttons. Ignored while recording or paused; a further press
    // of a button already held (a key's auto-repeat) adds nothing.
    HoldSteps Press(HoldButton button, const HoldContext &context, int32_t &outVolume);
    // A release always ends the button's hold, whatever the recorder does meanwhile; only the
    // stream is left alone while recording or paused.
    HoldSteps Release(HoldButton button, const HoldContext &context);
    // Ends every hold (the window lost the focus, so no release would come).
    HoldSteps ReleaseAll(const HoldContext &context);
    // One repeat tick: every button held past the repeat delay steps once.
    HoldSteps Tick(const HoldContext &context, int32_t &outVolume);

    bool Held(HoldButton button) const { return FHeld[int(button)]; }
    bool AnyHeld() const;
    // The repeat timer runs while any hold is in force, so releasing one button does not stop
    // another that is still held.
    bool Timer1Enabled() const { return AnyHeld(); }

    // A global hot key's press of Rewind or Forward: one step at once (the key's own repeat
    // repeats it), the active picture until HKTimer restores it.
    static HoldSteps HotKeySeek(HoldButton button, const HoldContext &context, bool busy);
    // A global hot key's press of the speed keys: one speed step, only while playing.
    static HoldSteps HotKeySpeed(HoldButton button, const HoldContext &context, bool busy);
    // HKTimer's tick: the four transport buttons get their normal pictures back.
    static HoldSteps HotKeyTimerTick(const HoldContext &context);

private:
    // The step a held button makes (none when its state does not allow it).
    static void StepOf(HoldButton button, const HoldContext &context, int32_t &outVolume, HoldSteps &steps);

    bool FHeld[6] = {};
    int FTicks[6] = {}; // ticks since the button's press
};
