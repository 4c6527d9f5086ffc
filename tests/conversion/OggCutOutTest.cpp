#include "OggTestSupport.h"
#include "conversion/OggCutOut.h"
#include "conversion/OggJoinSeam.h"
#include "fakes/TempDir.h"

#include <gtest/gtest.h>

using namespace oggtest;

namespace {

const PcmFormat Stereo44 {44100, 2, 16};

enum class Source { Encoded, TrimmedStart };

struct CutOutCase {
    const char *Name;
    Source From;
    double First;   // fractions of the source's length
    double Last;
};

class OggCutOutOnce : public ::testing::TestWithParam<CutOutCase> {};

// One pass gives the same audio as the head split off, the tail split off and the two joined: the
// samples outside the stretch, with the seam's overlap in between. The granules tell the decoded
// length and the reference tools accept the file.
TEST_P(OggCutOutOnce, DecodesLikeTheSplitPiecesJoined)
{
    const CutOutCase &c = GetParam();
    TempDir dir;
    std::string source = EncodeFile(dir.file("encoded.ogg"), Generate(Signal::Noise, Stereo44, 3.0), Stereo44);
    TMvOggVorbis ogg;
    if (c.From == Source::TrimmedStart) {
        // The rest of a file cut a little way in starts with a trimmed packet.
        ASSERT_TRUE(ogg.FileSplit(source, std::string(), dir.file("rest.ogg"), 12345, cutPCMSamples));
        source = dir.file("rest.ogg");
    }
    const int64_t total = DecodeFile(source).TotalFrames;
    const auto first = static_cast<int64_t>(c.First * static_cast<double>(total));
    const auto last = static_cast<int64_t>(c.Last * static_cast<double>(total));

    const std::string once = dir.file("once.ogg");
    int64_t samples = 0;
    ASSERT_EQ(ogg.FileCutOut(source, once, first, last, samples), TOggCutOut::Done);
    ASSERT_TRUE(ogg.FileSplit(source, dir.file("head.ogg"), std::string(), first, cutPCMSamples));
    ASSERT_TRUE(ogg.FileSplit(source, std::string(), dir.file("tail.ogg"), last, cutPCMSamples));
    TStringList list;
    list.Add(dir.file("head.ogg"));
    list.Add(dir.file("tail.ogg"));
    ASSERT_TRUE(ogg.Merge(list, dir.file("joined.ogg")));

    const Decoded got = DecodeFile(once);
    const Decoded joined = DecodeFile(dir.file("joined.ogg"));
    ASSERT_TRUE(got.Ok);
    EXPECT_EQ(got.Frames, samples);
    EXPECT_EQ(got.TotalFrames, samples);
    EXPECT_EQ(got.Frames, joined.Frames);
    EXPECT_TRUE(got.Pcm16 == joined.Pcm16);
    // Only the seam's overlap is added.
    EXPECT_GE(samples, first + total - last);
    EXPECT_LE(samples, first + total - last + OggJoinSeamLimit(once));
    EXPECT_TRUE(ToolsAccept(once));
}

INSTANTIATE_TEST_SUITE_P(Cuts, OggCutOutOnce,
                         ::testing::Values(CutOutCase {"Middle", Source::Encoded, 0.3, 0.6},
                                           CutOutCase {"NearTheEnd", Source::Encoded, 0.5, 0.995},
                                           CutOutCase {"AfterATrimmedStart", Source::TrimmedStart, 0.25, 0.5}),
                         [](const auto &info) { return std::string(info.param.Name); });

// A stretch within one or two packets, and a file of two streams one after the other, are left to
// the split and the join, and nothing is claimed done.
TEST(OggCutOut, LeavesWhatItCannotTakeToTheSplitAndTheJoin)
{
    TempDir dir;
    const std::vector<uint8_t> pcm = Generate(Signal::Sine, Stereo44, 2.0);
    const std::string source = EncodeFile(dir.file("encoded.ogg"), pcm, Stereo44);
    std::vector<uint8_t> chained = ReadAll(source);
    const std::vector<uint8_t> second = ReadAll(EncodeFile(dir.file("second.ogg"), pcm, Stereo44, 0.3f, 42));
    chained.insert(chained.end(), second.begin(), second.end());
    WriteAll(dir.file("chained.ogg"), chained);
    TMvOggVorbis ogg;
    int64_t samples = -1;
    EXPECT_EQ(ogg.FileCutOut(source, dir.file("a.ogg"), 44100, 44101, samples), TOggCutOut::Unsuited);
    EXPECT_EQ(ogg.FileCutOut(dir.file("chained.ogg"), dir.file("b.ogg"), 22050, 44100, samples),
              TOggCutOut::Unsuited);
    EXPECT_EQ(samples, 0);
}

} // namespace
