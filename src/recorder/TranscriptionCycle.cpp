/*
 * Computes where each transcription segment starts, working in byte offsets and keeping the
 * current segment's start and a pausing flag between calls. SetSection comes first, since the
 * other calculations use its bounds and rates. SegmentOver then raises the flag, and
 * ResumePosition or StepBack clears it and moves the segment start.
 */
#include "recorder/TranscriptionCycle.h"

#include <algorithm>
#include <cmath>

void TranscriptionCycle::SetSection(int64_t start, int64_t end, int64_t bytesPerSecond, int frameSize)
{
    FStart = start;
    FEnd = std::max(start, end);
    FBytesPerSecond = std::max<int64_t>(1, bytesPerSecond);
    FFrame = std::max(1, frameSize);
    // Keeps an old segment start inside the new bounds; clamp needs FStart <= FEnd, which the max
    // above ensures.
    FSegmentStart = std::clamp(FSegmentStart, FStart, FEnd);
}

int64_t TranscriptionCycle::align(int64_t position) const
{
    // Frames count from the section start, which lies on a frame of the cassette.
    return FStart + (position - FStart) / FFrame * FFrame;
}

void TranscriptionCycle::PlayStarted(int64_t position)
{
    FSegmentStart = position;
    FPausing = false;
}

bool TranscriptionCycle::SegmentOver(double playedSeconds)
{
    if (FPausing || playedSeconds <= Length)
        return false;
    // Latched so that later timer ticks during the pause return false.
    FPausing = true;
    return true;
}

int64_t TranscriptionCycle::ResumePosition(int64_t position)
{
    const int64_t back = static_cast<int64_t>(Rewind * static_cast<double>(FBytesPerSecond)) / FFrame * FFrame;
    const int64_t resumed = std::max(FStart, align(position) - back);
    FSegmentStart = resumed;
    FPausing = false;
    return resumed;
}

int64_t TranscriptionCycle::Step() const
{
    const int64_t d = static_cast<int64_t>(static_cast<double>(FBytesPerSecond) * (Length - Rewind)) / FFrame * FFrame;
    if (d > 0)
        return d;
    // Reached when Rewind is at least Length; never below one frame, as callers divide by the
    // step.
    return std::max<int64_t>(FFrame, FBytesPerSecond / FFrame * FFrame);
}

int64_t TranscriptionCycle::StepBack(int64_t position)
{
    const int64_t d = Step();
    const int64_t second = FBytesPerSecond;
    const int64_t p = position, s = FSegmentStart;
    int64_t n;
    // More than a second into the segment returns to its start, otherwise to the one before. From
    // behind the start, whole steps land before p: s=100, p=90, d=4 gives 88.
    if (p > s)
        n = p > s + second ? s : s - d;
    else
        n = s - d * ((s - p) / d + 1);
    n = align(std::max(n, FStart));
    FPausing = false;
    FSegmentStart = n;
    return n;
}

int64_t TranscriptionCycle::StepForward(int64_t position, bool &resumeOnly)
{
    resumeOnly = FPausing;
    if (FPausing)
        return position;
    const int64_t d = Step();
    const int64_t p = position, s = FSegmentStart;
    int64_t n = p < s ? s : s + d * ((p - s) / d + 1);
    // Below the section end, without stepping one D at a time.
    if (n >= FEnd)
        n -= d * ((n - FEnd) / d + 1);
    n = align(std::max(n, FStart));
    FSegmentStart = n;
    return n;
}

int TranscriptionCycle::RewindTenths(double seconds) { return static_cast<int>(std::lround(seconds * 10.0)); }
