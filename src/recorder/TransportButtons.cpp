/*
 * Turns each playback or recording event into a fixed row of ten button states, which one helper
 * copies into the table. The two section buttons lie outside the rows and are set separately, so
 * they keep their last value through most row changes.
 */
#include "recorder/TransportButtons.h"

#include <array>
#include <cstddef>

namespace {
constexpr auto R = sbsRunning, E = sbsEnabled, D = sbsDisabled;

// One row of the playback and recording tables: Play, Rec, Pause, Stop, Forw, Rew, ForwE, RewS,
// Exit, More.
using TRow = std::array<TSkinButtonState, 10>;
constexpr TRow playbackStarted{R, D, E, E, D, D, E, E, E, D};
// Differs from the row before only in Forw and Rew, which become enabled once a block is queued.
constexpr TRow playbackBlockQueued{R, D, E, E, E, E, E, E, E, D};
constexpr TRow atRest{E, E, D, D, E, E, E, E, E, E};
constexpr TRow recordingStarted{D, R, E, E, D, D, D, D, E, D};

void apply(TTransportButtons &b, const TRow &row)
{
    // The order here must match the columns of TRow, since states are paired with buttons by index
    // alone.
    TSkinButtonState *const columns[] = {&b.PlayButtonState,  &b.RecButtonState, &b.PauseButtonState,
                                         &b.StopButtonState,  &b.ForwButtonState, &b.RewButtonState,
                                         &b.ForwEButtonState, &b.RewSButtonState, &b.ExitButtonState,
                                         &b.MoreButtonState};
    for (std::size_t i = 0; i < row.size(); ++i)
        *columns[i] = row[i];
}
} // namespace

void TTransportButtons::PlaybackStarted()
{
    apply(*this, playbackStarted);
    // PlaybackEnded does not undo this; SetSectionStates has to be called to offer section steps
    // again.
    NextSectionState = D, PrevSectionState = D;
}

void TTransportButtons::PlaybackBlockQueued() { apply(*this, playbackBlockQueued); }
void TTransportButtons::PlaybackEnded() { apply(*this, atRest); }
void TTransportButtons::RecordingStarted() { apply(*this, recordingStarted); }
void TTransportButtons::RecordingStopped() { apply(*this, atRest); }

void TTransportButtons::SetSectionStates(int current, int count)
{
    // Section 1 of 3 gives next only, 3 of 3 previous only; a count of 0 or 1 disables both.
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
    // Comes first because it overwrites the whole table, including the states enabled below.
    DisableAll();
    PlayButtonState = play ? E : D;
    RecButtonState = MoreButtonState = ExitButtonState = E;
}
