#include "conversion/PcmConverter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

std::vector<uint8_t> Sine16(int rate, int channels, double seconds, double hz = 440.0)
{
    const size_t frames = static_cast<size_t>(rate * seconds);
    std::vector<uint8_t> out;
    out.reserve(frames * channels * 2);
    for (size_t i = 0; i < frames; ++i) {
        const auto s = static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * hz * i / rate)));
        for (int c = 0; c < channels; ++c) {
            out.push_back(static_cast<uint8_t>(s & 0xFF));
            out.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
        }
    }
    return out;
}

int16_t At16(const std::vector<uint8_t> &b, size_t i) { return static_cast<int16_t>(b[2 * i] | (b[2 * i + 1] << 8)); }

std::vector<uint8_t> ConvertInPieces(PcmConverter &c, const std::vector<uint8_t> &in, size_t piece)
{
    std::vector<uint8_t> out;
    for (size_t at = 0; at < in.size(); at += piece)
        c.Convert(in.data() + at, std::min(piece, in.size() - at), out);
    c.Finish(out);
    return out;
}

} // namespace

TEST(PcmConverter, SameFormatIsByteExact)
{
    const auto in = Sine16(8000, 2, 0.1);
    PcmConverter c({8000, 2, 16}, {8000, 2, 16});
    EXPECT_EQ(ConvertInPieces(c, in, 1023), in);
}

TEST(PcmConverter, WidthsAndChannels)
{
    // 8-bit unsigned to 16-bit signed is exact; mono is copied to both sides of stereo.
    const std::vector<uint8_t> eight{0, 64, 128, 200, 255};
    PcmConverter widen({8000, 1, 8}, {8000, 2, 16});
    std::vector<uint8_t> out;
    widen.Convert(eight.data(), eight.size(), out);
    ASSERT_EQ(out.size(), eight.size() * 4);
    for (size_t i = 0; i < eight.size(); ++i) {
        EXPECT_EQ(At16(out, 2 * i), (eight[i] - 128) * 256);
        EXPECT_EQ(At16(out, 2 * i + 1), (eight[i] - 128) * 256);
    }
    // Stereo to mono averages; a frame split across calls is completed by the next call.
    const std::vector<uint8_t> stereo{0x00, 0x10, 0x00, 0x20, 0x00, 0xF0, 0x00, 0xE0};
    PcmConverter narrow({8000, 2, 16}, {8000, 1, 16});
    out.clear();
    narrow.Convert(stereo.data(), 3, out);
    narrow.Convert(stereo.data() + 3, 5, out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(At16(out, 0), 0x1800);
    EXPECT_EQ(At16(out, 1), -0x1800);
    // 24-bit and float inputs read as the same signal.
    const std::vector<uint8_t> wide{0x00, 0x00, 0x40, 0x00, 0x00, 0x80, 0x3F};
    PcmConverter from24({8000, 1, 24}, {8000, 1, 16});
    out.clear();
    from24.Convert(wide.data(), 3, out);
    EXPECT_EQ(At16(out, 0), 0x4000);
    PcmConverter fromFloat({8000, 1, 32, true}, {8000, 1, 16});
    out.clear();
    fromFloat.Convert(wide.data() + 3, 4, out);
    EXPECT_EQ(At16(out, 0), 32767);
}

TEST(PcmConverter, RateChangeKeepsDurationAcrossOddPieces)
{
    struct Case { int from, to, channels; };
    for (const Case k : {Case{44100, 22050, 1}, Case{22050, 48000, 2}, Case{11025, 44100, 1}, Case{48000, 8000, 2}}) {
        SCOPED_TRACE(std::to_string(k.from) + "->" + std::to_string(k.to));
        const auto in = Sine16(k.from, k.channels, 1.5);
        PcmConverter c({k.from, k.channels, 16}, {k.to, k.channels, 16});
        const auto out = ConvertInPieces(c, in, 1023);
        const double expected = static_cast<double>(in.size() / (2 * k.channels)) * k.to / k.from;
        const double got = static_cast<double>(out.size()) / (2 * k.channels);
        EXPECT_NEAR(got, expected, 1.0);
        EXPECT_GE(PcmConverter({k.from, k.channels, 16}, {k.to, k.channels, 16}).EstimateOutput(in.size()), out.size());

        // Piecewise conversion gives the same bytes as one call, and a second run after Finish
        // starts fresh.
        PcmConverter whole({k.from, k.channels, 16}, {k.to, k.channels, 16});
        EXPECT_EQ(ConvertInPieces(whole, in, in.size()), out);
        EXPECT_EQ(ConvertInPieces(whole, in, 4096), out);
        // A stream given up half way (Reset) leaves nothing in the next one, and a Finish with
        // nothing fed since the last one gives nothing.
        std::vector<uint8_t> dropped, none;
        whole.Convert(in.data(), in.size() / 2 + 1, dropped);
        whole.Reset();
        EXPECT_EQ(ConvertInPieces(whole, in, 4096), out);
        whole.Finish(none);
        EXPECT_TRUE(none.empty());
    }
}

TEST(PcmConverter, RefusesFormatsItCannotConvert)
{
    EXPECT_THROW(PcmConverter({44100, 1, 12}, {44100, 1, 16}), PcmConversionError);
    EXPECT_THROW(PcmConverter({44100, 0, 16}, {44100, 1, 16}), PcmConversionError);
    EXPECT_THROW(PcmConverter({44100, 1, 16, true}, {44100, 1, 16}), PcmConversionError);
}
