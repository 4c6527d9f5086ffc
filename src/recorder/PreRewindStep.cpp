/*
 * Converts a rewind time into whole-frame bytes, which NewPosition takes off the current position,
 * stopping at the section start.
 */
#include "recorder/PreRewindStep.h"

namespace PreRewindStep {

int64_t Distance(const PreRewindInput &in)
{
    const int64_t frame = int64_t(in.channels) * in.bits / 8;
    const int64_t bytesPerSecond = in.vorbis ? in.vorbisOneSecondRawBytes : int64_t(in.sampleRate) * frame;
    int64_t distance = in.transcriptionPause
                           ? static_cast<int64_t>(static_cast<double>(bytesPerSecond) * in.transcriptionRewindSeconds)
                           : bytesPerSecond * in.instantRewindTenths / 10;
    if (distance < 0)
        distance = 0;
    // At 11025 Hz, mono, 16 bits, three tenths come to 6615 bytes, cut to 6614; a zero frame must
    // skip the remainder.
    if (frame > 0)
        distance -= distance % frame;
    return distance;
}

int64_t NewPosition(const PreRewindInput &in)
{
    const int64_t distance = Distance(in);
    return in.currentPos < in.messageStart + distance ? in.messageStart : in.currentPos - distance;
}

} // namespace PreRewindStep
