// The instant rewind's distance and landing point.
#include "recorder/PreRewindStep.h"

#include <gtest/gtest.h>

namespace {
PreRewindInput Pcm(int rate, int channels, int bits, int64_t pos, int64_t start)
{
    PreRewindInput in;
    in.sampleRate = rate;
    in.channels = channels;
    in.bits = bits;
    in.currentPos = pos;
    in.messageStart = start;
    return in;
}
} // namespace

TEST(PreRewindStep, DistanceIsWholeFrames)
{
    const struct {
        int rate, channels, bits, tenths;
        int64_t expected;
    } rows[] = {
        {44100, 2, 16, 3, 52920},  // 0.3 s, already whole frames
        {11025, 2, 16, 1, 4408},   // 4410 bytes would split a frame: two bytes less
        {11025, 1, 8, 1, 1102},    // 1102.5 bytes, truncated
        {22050, 2, 8, 3, 13230},
        {8000, 1, 16, 0, 0},
    };
    for (const auto &r : rows) {
        PreRewindInput in = Pcm(r.rate, r.channels, r.bits, 0, 0);
        in.instantRewindTenths = r.tenths;
        const int64_t d = PreRewindStep::Distance(in);
        EXPECT_EQ(d, r.expected) << r.rate << "/" << r.channels << "/" << r.bits;
        EXPECT_EQ(d % (r.channels * r.bits / 8), 0);
    }
}

TEST(PreRewindStep, VorbisAndTranscriptionPause)
{
    PreRewindInput in = Pcm(44100, 2, 16, 0, 0);
    in.vorbis = true;
    in.vorbisOneSecondRawBytes = 176402; // not a multiple of the frame
    EXPECT_EQ(PreRewindStep::Distance(in), 52920);
    in.vorbis = false;
    in.transcriptionPause = true;
    // The transcription step back is set in tenths of a second.
    for (const auto &[seconds, bytes] : {std::pair{2.0, 352800}, {0.5, 88200}, {1.3, 229320}}) {
        in.transcriptionRewindSeconds = seconds;
        EXPECT_EQ(PreRewindStep::Distance(in), bytes) << seconds;
    }
}

TEST(PreRewindStep, NeverBeforeTheSectionStart)
{
    PreRewindInput in = Pcm(44100, 2, 16, 1000000, 990000); // 0.3 s = 52920 bytes back
    EXPECT_EQ(PreRewindStep::NewPosition(in), 990000);
    in.currentPos = 990000 + 52920;
    EXPECT_EQ(PreRewindStep::NewPosition(in), 990000);
    in.currentPos = 2000000;
    EXPECT_EQ(PreRewindStep::NewPosition(in), 2000000 - 52920);
    // Positions past 4 GiB.
    in.messageStart = int64_t(5) << 32;
    in.currentPos = in.messageStart + 100000;
    EXPECT_EQ(PreRewindStep::NewPosition(in), in.currentPos - 52920);
}
