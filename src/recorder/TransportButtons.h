#pragma once
// The states of the control panel's transport buttons. The transport and section commands write
// them; the control panel, keys and hot keys read them: a button's picture changes only when its
// state is not sbsRunning, and its action runs only when it is sbsEnabled.
#include <cstdint>

enum TSkinButtonState : uint8_t { sbsRunning = 0, sbsEnabled = 1, sbsDisabled = 2 };

extern TSkinButtonState PlayButtonState, RecButtonState, PauseButtonState, StopButtonState, ForwButtonState,
    RewButtonState, ForwEButtonState, RewSButtonState, MoreButtonState, ExitButtonState, PrevSectionState,
    NextSectionState;

namespace TransportButtons {
// The rows of the playback and recording tables.
void PlaybackStarted();
void PlaybackBlockQueued();
void PlaybackEnded();
void RecordingStarted();
void RecordingStopped();
// Next/previous section availability for section `current` of `count`.
void SetSectionStates(int current, int count);
// Everything off except the minimise button.
void DisableAll();
} // namespace TransportButtons
