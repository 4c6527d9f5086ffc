#pragma once
// Transcription mode on the transport's events: the segment's start when playback starts, its end
// after each position tick (the automatic pause with its timer), and a Pause command taking over
// an automatic pause. The window's transport host and position timer call these.
class TKIVForm;

// Playback started or ended, recording started or ended.
void TranscriptionPlaybackChanged(TKIVForm &form);
// After each position tick: ends the segment when it has played long enough.
void TranscriptionTick(TKIVForm &form);
// A Pause command during an automatic pause makes it an ordinary one; true when it did.
bool TranscriptionTakesPause(TKIVForm &form);
