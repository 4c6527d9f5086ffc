#include "recorder/TransportButtons.h"

namespace {
constexpr auto R = sbsRunning, E = sbsEnabled, D = sbsDisabled;
}

void TTransportButtons::PlaybackStarted()
{
    PlayButtonState = R, RecButtonState = D, PauseButtonState = E, StopButtonState = E, ForwButtonState = D;
    RewButtonState = D, ForwEButtonState = E, RewSButtonState = E, ExitButtonState = E, MoreButtonState = D;
    NextSectionState = D, PrevSectionState = D;
}

void TTransportButtons::PlaybackBlockQueued()
{
    PlayButtonState = R, RecButtonState = D, PauseButtonState = E, StopButtonState = E, ForwButtonState = E;
    RewButtonState = E, ForwEButtonState = E, RewSButtonState = E, ExitButtonState = E, MoreButtonState = D;
}

void TTransportButtons::PlaybackEnded()
{
    PlayButtonState = E, RecButtonState = E, PauseButtonState = D, StopButtonState = D, ForwButtonState = E;
    RewButtonState = E, ForwEButtonState = E, RewSButtonState = E, ExitButtonState = E, MoreButtonState = E;
}

void TTransportButtons::RecordingStarted()
{
    PlayButtonState = D, RecButtonState = R, PauseButtonState = E, StopButtonState = E, ForwButtonState = D;
    RewButtonState = D, ForwEButtonState = D, RewSButtonState = D, ExitButtonState = E, MoreButtonState = D;
}

void TTransportButtons::RecordingStopped()
{
    PlayButtonState = E, RecButtonState = E, PauseButtonState = D, StopButtonState = D, ForwButtonState = E;
    RewButtonState = E, ForwEButtonState = E, RewSButtonState = E, ExitButtonState = E, MoreButtonState = E;
}

void TTransportButtons::SetSectionStates(int current, int count)
{
    NextSectionState = (count > 1 && current < count) ? E : D;
    PrevSectionState = (count > 1 && current > 1) ? E : D;
}

void TTransportButtons::DisableAll()
{
    PlayButtonState = RecButtonState = PauseButtonState = StopButtonState = ForwButtonState = D;
    RewButtonState = ForwEButtonState = RewSButtonState = MoreButtonState = PrevSectionState = NextSectionState = D;
    ExitButtonState = E;
}

void TTransportButtons::Sectionless(bool play)
{
    DisableAll();
    PlayButtonState = play ? E : D;
    RecButtonState = MoreButtonState = ExitButtonState = E;
}
