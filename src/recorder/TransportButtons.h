#pragma once
// The states of the control panel's transport buttons. The transport and section commands write
// them; the control panel, keys and hot keys read them: a button's picture changes only when its
// state is not sbsRunning, and its action runs only when it is sbsEnabled. The open document
// owns one table; the playback engine and the transport change it through the rows below.
#include <cstdint>

enum TSkinButtonState : uint8_t { sbsRunning = 0, sbsEnabled = 1, sbsDisabled = 2 };

struct TTransportButtons {
    // At rest: play and record offered, nothing to pause or stop.
    TSkinButtonState PlayButtonState = sbsEnabled, RecButtonState = sbsEnabled, PauseButtonState = sbsDisabled,
                     StopButtonState = sbsDisabled, ForwButtonState = sbsEnabled, RewButtonState = sbsEnabled,
                     ForwEButtonState = sbsEnabled, RewSButtonState = sbsEnabled, MoreButtonState = sbsEnabled,
                     ExitButtonState = sbsEnabled, PrevSectionState = sbsDisabled, NextSectionState = sbsDisabled;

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
    // A document without a current section: recording is offered, playing only where the
    // directory holds (deleted) entries.
    void Sectionless(bool play);
};
