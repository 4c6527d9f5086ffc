#include "recorder/TransportButtons.h"

// At rest: play and record offered, nothing to pause or stop.
TSkinButtonState PlayButtonState = sbsEnabled, RecButtonState = sbsEnabled, PauseButtonState = sbsDisabled,
                 StopButtonState = sbsDisabled, ForwButtonState = sbsEnabled, RewButtonState = sbsEnabled,
                 ForwEButtonState = sbsEnabled, RewSButtonState = sbsEnabled, MoreButtonState = sbsEnabled,
                 ExitButtonState = sbsEnabled, PrevSectionState = sbsDisabled, NextSectionState = sbsDisabled;

namespace {
constexpr auto R = sbsRunning, E = sbsEnabled, D = sbsDisabled;
}

void TransportButtons::PlaybackStarted()
{
    PlayButtonState = R, RecButtonState = D, PauseButtonState = E, StopButtonState = E, ForwButtonState = D;
    RewButtonState = D, ForwEButtonState = E, RewSButtonState = E, ExitButtonState = E, MoreButtonState = D;
    NextSectionState = D, PrevSectionState = D;
}

void TransportButtons::PlaybackBlockQueued()
{
    PlayButtonState = R, RecButtonState = D, PauseButtonState = E, StopButtonState = E, ForwButtonState = E;
    RewButtonState = E, ForwEButtonState = E, RewSButtonState = E, ExitButtonState = E, MoreButtonState = D;
}

void TransportButtons::PlaybackEnded()
{
    PlayButtonState = E, RecButtonState = E, PauseButtonState = D, StopButtonState = D, ForwButtonState = E;
    RewButtonState = E, ForwEButtonState = E, RewSButtonState = E, ExitButtonState = E, MoreButtonState = E;
}

void TransportButtons::RecordingStarted()
{
    PlayButtonState = D, RecButtonState = R, PauseButtonState = E, StopButtonState = E, ForwButtonState = D;
    RewButtonState = D, ForwEButtonState = D, RewSButtonState = D, ExitButtonState = E, MoreButtonState = D;
}

void TransportButtons::RecordingStopped()
{
    PlayButtonState = E, RecButtonState = E, PauseButtonState = D, StopButtonState = D, ForwButtonState = E;
    RewButtonState = E, ForwEButtonState = E, RewSButtonState = E, ExitButtonState = E, MoreButtonState = E;
}

void TransportButtons::SetSectionStates(int current, int count)
{
    NextSectionState = (count > 1 && current < count) ? E : D;
    PrevSectionState = (count > 1 && current > 1) ? E : D;
}

void TransportButtons::DisableAll()
{
    PlayButtonState = RecButtonState = PauseButtonState = StopButtonState = ForwButtonState = D;
    RewButtonState = ForwEButtonState = RewSButtonState = MoreButtonState = PrevSectionState = NextSectionState = D;
    ExitButtonState = E;
}
