#include "platform/AudioPortAudio.h"
#include "platform/Resampler.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

std::vector<int16_t> tone(int rate, int frames, unsigned channels)
{
    std::vector<int16_t> out(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (unsigned c = 0; c < channels; ++c)
            out[static_cast<size_t>(i) * channels + c] =
                static_cast<int16_t>(10000 * std::sin(2 * M_PI * 440.0 * i / rate));
    return out;
}

// Feeds input in pieces, drains, and returns everything made.
std::vector<int16_t> convert(Resampler &r, const std::vector<int16_t> &in, size_t piece)
{
    const unsigned ch = r.Channels();
    std::vector<int16_t> out, buffer(4096 * ch);
    const size_t frames = in.size() / ch;
    for (size_t at = 0; at < frames;) {
        size_t used = 0;
        const size_t n = std::min(piece, frames - at);
        const size_t made = r.Process(in.data() + at * ch, n, buffer.data(), 4096, &used);
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(made * ch));
        at += used;
        if (used == 0 && made == 0)
            break;
    }
    while (const size_t made = r.Drain(buffer.data(), 4096))
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(made * ch));
    return out;
}

} // namespace

// A stream fed in pieces comes out at the new rate, whole, once drained; after Clear the next
// stream starts afresh and comes out the same.
TEST(Resampler, AStreamInPiecesComesOutWholeAtTheNewRate)
{
    const struct { int from, to; unsigned channels; size_t piece; } cases[] = {
        {44100, 22050, 1, 1000}, {22050, 48000, 2, 333}, {48000, 44100, 2, 4096}, {8000, 11025, 1, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        Resampler r(c.from, c.to, c.channels);
        ASSERT_TRUE(r.Valid()) << r.Error();
        const auto in = tone(c.from, c.from / 2, c.channels); // half a second
        const auto first = convert(r, in, c.piece);
        const double expected = c.to / 2.0;
        EXPECT_NEAR(static_cast<double>(first.size() / c.channels), expected, 2.0);
        r.Clear();
        const auto second = convert(r, in, c.piece);
        EXPECT_EQ(second.size(), first.size());
        EXPECT_TRUE(r.Error().empty());
    }
}

TEST(Resampler, RefusedRatesAndWrongSampleTypesMakeNothing)
{
    Resampler bad(44100, -5, 2);
    EXPECT_FALSE(bad.Valid());
    EXPECT_FALSE(bad.Error().empty());
    std::vector<int16_t> in(200), out(400);
    size_t used = 7;
    EXPECT_EQ(bad.Process(in.data(), 100, out.data(), 200, &used), 0u);
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(bad.Drain(out.data(), 200), 0u);

    // A float converter takes no 16-bit samples, and the other way round.
    Resampler floats(44100, 22050, 1, Resampler::TSamples::Float32);
    ASSERT_TRUE(floats.Valid());
    EXPECT_EQ(floats.Process(in.data(), 100, out.data(), 200, &used), 0u);
    std::vector<float> f(44100, 0.25f), g(30000);
    size_t made = floats.Process(f.data(), f.size(), g.data(), g.size(), &used);
    EXPECT_EQ(used, f.size());
    while (const size_t more = floats.Drain(g.data() + made, g.size() - made))
        made += more;
    EXPECT_NEAR(static_cast<double>(made), 22050.0, 2.0);
    EXPECT_NEAR(g[made / 2], 0.25f, 0.01f);
}

// Input that the sound system lost before the capture callback ran is counted, from the open on.
TEST(Resampler, TheWaveInCountsReportedInputOverflows)
{
    PortAudioWaveIn in;
    EXPECT_EQ(in.InputOverflows(), 0);
    in.CountInputOverflow();
    in.CountInputOverflow();
    EXPECT_EQ(in.InputOverflows(), 2);
    const WaveIn &device = in;
    EXPECT_EQ(device.InputOverflows(), 2);
}
