#pragma once
// Transcription mode's arithmetic: segments of a set length, an automatic pause after each, a
// step back before the next one, and the segment back / forward keys. Positions are cassette
// bytes; the caller plays, pauses and moves. Every position it hands out is on a whole frame,
// and the segment step is never zero, so the stepping loops always end.
#include <cstdint>

class TranscriptionCycle {
public:
    int32_t Length = 5;      // seconds played per segment
    int32_t Pause = 12;      // seconds of each automatic pause
    double Rewind = 1.0;     // seconds stepped back before each new segment
    bool Playing = false;    // the caller's note that playback runs (a new one starts a segment)

    // The section and the audio format: bytes per second and bytes per frame.
    void SetSection(int64_t start, int64_t end, int64_t bytesPerSecond, int frameSize);

    // Playback started (or resumed) at position.
    void PlayStarted(int64_t position);
    // Called by the position timer with the seconds played since the output device was opened;
    // true when the segment is over: the caller pauses and runs the pause timer for PauseMs().
    bool SegmentOver(double playedSeconds);
    int PauseMs() const { return Pause * 1000; }
    bool Pausing() const { return FPausing; }
    // A user's Pause during an automatic pause makes it an ordinary one.
    void CancelPause() { FPausing = false; }
    // The automatic pause ended: the position to resume at (stepped back by Rewind, not before
    // the section start); the segment begins there.
    int64_t ResumePosition(int64_t position);

    // The segment step D: Length - Rewind seconds, on whole frames; one second when that is not
    // positive.
    int64_t Step() const;
    int64_t SegmentStart() const { return FSegmentStart; }
    // One segment back from position; an automatic pause is ended by the caller restarting
    // output there.
    int64_t StepBack(int64_t position);
    // One segment forward. During an automatic pause the caller only resumes (resumeOnly true,
    // the result is position).
    int64_t StepForward(int64_t position, bool &resumeOnly);

    // The rewind as the settings store it: tenths of a second, rounded.
    static int RewindTenths(double seconds);

private:
    int64_t align(int64_t position) const;
    int64_t FStart = 0, FEnd = 0, FBytesPerSecond = 1;
    int FFrame = 1;
    int64_t FSegmentStart = 0;
    bool FPausing = false;
};
